// A user's road through the real mcubench on Xvfb, with real keys and clicks: a copy of an example
// project opened from the Project menu, a source opened from the Work Space tree, typed into and
// saved (its bytes on disk: only the typed change); File > Exit with a changed source, each answer
// to its question checked against the file on disk; the next start with the project and its
// document back, and no question about an unclean end.
#include <gtest/gtest.h>

#include <string>

#include "road.h"

namespace {

class BenchRoad : public road::RoadTest {
protected:
    // Project > Open Project... with the project file's path typed into the file dialog.
    bool OpenProjectFromMenu(const std::string& path) {
        Key("alt+p");
        Key("o");
        road::Window dialog = WaitDialog();
        if (!dialog) return false;
        Type(path);
        Key("Return");
        return WaitGone(dialog) && WaitTitle(path);
    }
    // File > Exit with a changed source: its question, answered with `key`.
    bool ExitAnswering(const std::string& name, const std::string& key) {
        Key("alt+f");
        Key("x");
        road::Window box = WaitDialog();
        if (!box) return false;
        const std::string text = BoxText(box);
        EXPECT_NE(text.find("Save changes to " + name + "?"), std::string::npos) << text;
        Shot("asked");
        Key(key);
        return WaitGone(box);
    }
    // The main window, with no box over it.
    bool NoBoxShown() {
        for (const road::Window& w : Windows())
            if (w.id != main_.id) {
                Fail("a window \"" + w.title + "\" is shown");
                return false;
            }
        return true;
    }
    // The Work Space tree of the main window, as mcubench lays it out at a first start.
    QPoint InTree() const { return {main_.rect.left() + 120, main_.rect.top() + 200}; }
};

TEST_F(BenchRoad, OpenEditSave) {
    const std::string project = CopyExample("QX48R30", "demo");
    const std::string source = project + "/demo.asm";
    const std::string before = Read(source);
    ASSERT_NE(before.find('\n'), std::string::npos);
    ASSERT_EQ(before.find('\r'), std::string::npos) << "the example is a file with LF line ends";

    // The user works on the simulator, without an emulator to connect at start.
    dir_.Write("home/.config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");

    Step("start");
    ASSERT_TRUE(StartBench());

    Step("open the project");
    ASSERT_TRUE(OpenProjectFromMenu(project + "/demo.pjtx"));

    Step("open the source from the tree");
    // Project, MCU, Source Files, demo.asm.
    QImage shown = Screen();
    ASSERT_TRUE(OpenTreeRow(InTree(), 3));
    const QRect right(InTree().x() + 150, main_.rect.top(), main_.rect.width() / 2, main_.rect.height() / 2);
    ASSERT_FALSE(WaitScreenChange(shown, right, "the source's window").isNull());

    Step("type and save");
    Type("; checked");
    Key("Return");
    Key("ctrl+s");
    ASSERT_TRUE(WaitUntil([&] { return Read(source) != before; }, "the source to be saved"));
    // Only the typed line is new: the rest keeps its bytes, LF line ends included.
    const std::string saved = "; checked\n" + before;
    EXPECT_EQ(Read(source), saved);

    Step("exit and cancel");
    Type("; dropped");
    Key("Return");
    ASSERT_TRUE(ExitAnswering("demo.asm", "Escape"));
    EXPECT_TRUE(BenchRunning());
    EXPECT_EQ(Read(source), saved);

    Step("exit without saving");
    // Only the source is asked about: the project itself was not changed.
    ASSERT_TRUE(ExitAnswering("demo.asm", "n"));
    ASSERT_TRUE(WaitBenchEnds());
    EXPECT_EQ(Read(source), saved);

    Step("start again");
    ASSERT_TRUE(StartBench());
    ASSERT_TRUE(WaitTitle(project + "/demo.pjtx"));
    EXPECT_TRUE(NoBoxShown());

    Step("the source is back and takes keys");
    Type("; kept");
    Key("Return");
    Shot();
    ASSERT_TRUE(ExitAnswering("demo.asm", "y"));
    ASSERT_TRUE(WaitBenchEnds());
    // Typed where the cursor was when the source closed: the start of its third line.
    const size_t third = saved.find('\n', saved.find('\n') + 1) + 1;
    EXPECT_EQ(Read(source), saved.substr(0, third) + "; kept\n" + saved.substr(third));
}

} // namespace
