// The window state: restoring against a recorded window host, and the stored forms.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "project/windowstate.h"
#include "testing/tempdir.h"

using namespace project;

namespace {

// Calls that matter are written to one log, so a test can check their order across different
// methods. A document's handle is its index in `files`, and -1 stands for a file that cannot be
// opened.
class FakeWindows : public WindowHost {
public:
    std::vector<std::string> log;
    std::vector<std::string> files;  // openable paths, each of 100 lines of 10 characters
    WINDOWPLACEMENT main;

    WINDOWPLACEMENT MainPlacement() override { return main; }
    std::vector<SourceView> SourceViews() override { return {}; }
    void CloseAllWindows() override { log.push_back("close-all"); }
    Rect DesktopRect() override { return {0, 0, 1000, 500}; }
    void ApplyMainPlacement(const WINDOWPLACEMENT& wp) override { main = wp; }
    // Any other template name is unknown, which lets a test hold a state that must be skipped
    // although its file could be opened.
    bool HasTemplate(const std::string& name) override { return name == "Source" || name == "RAM Doc"; }
    int OpenDocument(const std::string&, const std::string& path) override {
        for (size_t i = 0; i < files.size(); ++i)
            if (files[i] == path) {
                log.push_back("open " + path);
                return static_cast<int>(i);
            }
        return -1;
    }
    bool IsSourceView(int) override { return true; }
    int32_t LineCount(int) override { return 100; }
    int32_t LineLength(int, int32_t) override { return 10; }
    void PlaceView(int, const WINDOWPLACEMENT&) override {}
    void SetViewPosition(int doc, int32_t top, int32_t x, int32_t y) override {
        log.push_back("pos " + std::to_string(doc) + " " + std::to_string(top) + " " + std::to_string(x) + " " +
                      std::to_string(y));
    }
};

// The order is top line, column, line, the same order in which the fake logs them after the
// document's handle.
CFrameState State(const char* name, const char* path, int32_t top, int32_t x, int32_t y) {
    CFrameState f(path, {}, name);
    f.m_Scroll_y = top;
    f.m_Cursor_x = x;
    f.m_Cursor_y = y;
    return f;
}

} // namespace

TEST(WindowState, RestoreClampsPositionsAndSkipsWhatItCannotOpen) {
    FakeWindows w;
    w.files = {"/p/a.c", "/p/b.c"};
    CWorkSpace ws;
    // Only the first and last states reach a view. RAM Doc logs no open, gone.c does not exist and
    // Other has no template. The last path lacks the leading dot and still resolves against the
    // project's folder.
    ws.m_listOfChildState = {State("Source", "./a.c", 5, 4, 120), State("RAM Doc", "./a.c", 0, 0, 0),
                             State("Source", "gone.c", 0, 0, 0), State("Other", "./b.c", 0, 0, 0),
                             State("Source", "b.c", 150, 11, 3)};
    int32_t modified = 0;
    ws.Restore(w, "/p/demo.pjtx", &modified);
    EXPECT_EQ(modified, 1) << "a file that could not be opened";
    EXPECT_EQ(w.log, (std::vector<std::string>{"close-all", "open /p/a.c", "open /p/b.c", "pos 0 5 4 0", "pos 1 0 0 3"}));
    // The workspace holds no stored main placement, so one is worked out from the desktop: left
    // 200 is a fifth of 1000, and bottom 400 is four fifths of 500.
    EXPECT_EQ(w.main, DefaultMainPlacement({0, 0, 1000, 500}));
    EXPECT_EQ(w.main.showCmd, 3u);
    EXPECT_EQ(w.main.rcNormalPositionLeft, 200);
    EXPECT_EQ(w.main.rcNormalPositionBottom, 400);
}

TEST(WindowState, StoredFormsRoundTrip) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CWorkSpace ws;
    ws.m_wndplMainFrame.showCmd = 1;
    // A negative coordinate, as a window partly off the screen has, must come back with its sign.
    ws.m_wndplMainFrame.rcNormalPositionLeft = -8;
    ws.m_listOfChildState = {State("Source", "./a.c", 5, 4, 12)};
    ASSERT_TRUE(SaveWorkspaceXml(ws, dir / "w.pjw"));
    EXPECT_EQ(dir.Read("w.pjw").rfind("<QXIDE>\n\t<WorkSpace>\n\t\t<CWorkSpace", 0), 0u);
    CWorkSpace back;
    ASSERT_TRUE(LoadWorkspaceXml(dir / "w.pjw", back));
    // The whole state is compared, so the XML form keeps the cursor and scroll values that the
    // archive below loses.
    EXPECT_EQ(back, ws);

    plat::ArchiveWriter ar;
    ws.Store(ar);
    store::ArchiveIn in(ar.data());
    CWorkSpace fromArchive;
    fromArchive.Load(in, 22);
    EXPECT_EQ(fromArchive.m_listOfChildState[0].m_sPath, "./a.c");
    EXPECT_EQ(fromArchive.m_listOfChildState[0].m_Cursor_y, 0) << "cursor and scroll are not archived";
    EXPECT_EQ(fromArchive.m_wndplMainFrame, ws.m_wndplMainFrame);

    dir.Write("empty.pjw", "<QXIDE><WorkSpace><CWorkSpace><m_listOfChildState Count=\"0\"/>"
                           "<m_wndplMainFrame showCmd=\"2\"/></CWorkSpace></WorkSpace></QXIDE>");
    // `back` still holds a child from the first load, so the empty list also shows that loading
    // replaces the old content.
    ASSERT_TRUE(LoadWorkspaceXml(dir / "empty.pjw", back));
    EXPECT_TRUE(back.m_listOfChildState.empty());
    EXPECT_EQ(back.m_wndplMainFrame.showCmd, 2u);
    // A missing file is reported through the return value alone; the recorder stays empty.
    EXPECT_FALSE(LoadWorkspaceXml(dir / "none.pjw", back));
    EXPECT_EQ(rec.count(), 0u);
}
