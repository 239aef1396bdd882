// The P-Timer panel's model over the main window's state: a new file and the chip it needs, the
// grid's changes in the image and the save prompt, the enable rules by process state, and the
// Set Writer block.
#include <gtest/gtest.h>

#include "burnstation/ptimerpanel.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "progfolder.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;
using D = CPTimerPanelDlg;

// Runs the panel's model without a window, over the application object and the main window's model
// in a temporary program folder. The panel reaches the main window through the host, so its option
// changes land in main.image, which Option() copies out. The enabled flags are worked out from the
// main window's process state, writer, busy and lock fields; a test that sets these directly must
// call UpdateMenus before it looks. Members are built in the order of their declaration, which
// here is also the order of the start: application, InitInstance, main window, its OnInitDialog,
// host, panel. Message boxes are answered by a recorder that has to exist before the call that
// shows them.
struct Panel {
    explicit Panel(const bltest::TempDir& dir, bool withPTimer = true)
        : app(withPTimer ? bstest::PTimerProgramFolder(dir) : bstest::MakeProgramFolder(dir),
              plat::Settings(dir / "registry.ini")),
          initialised(app.InitInstance()),
          main(app, &block),
          started(initialised && main.OnInitDialog()),
          panel(app, host) {}
    // Gives an empty vector while there is no option area, so a missing area cannot pass for one
    // of 32 zeros.
    std::vector<uint8_t> Option() const {
        const uint8_t* o = main.image.area(Area::Option);
        return o ? std::vector<uint8_t>(o, o + main.image.areaSize(Area::Option)) : std::vector<uint8_t>();
    }
    // Declared before main, which keeps its address, and so destroyed after it.
    programming::ProgrammerStateBlock block;
    CProgrammerApp app;
    // A member only so that InitInstance runs after app is built and before main is.
    bool initialised;
    CWriterMainDlg main;
    // OnInitDialog is skipped when InitInstance failed; a test asserts this flag to cover both
    // steps.
    bool started;
    // Holds on to main and is handed to panel, so it has to stay between the two.
    MainPanelHost host{main};
    CPTimerPanelDlg panel;
};

TEST(PTimerPanel, ANewFileChoosesThePTimerAndTheGridWritesTheImage) {
    bltest::TempDir dir;
    // Set before Panel is built, so that the user's own configuration directory is not used from
    // the start on.
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    Panel p(dir);
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.panel.OnInitDialog(D::kActionNew, {}));
    ASSERT_NE(p.main.body(), nullptr);
    EXPECT_EQ(p.main.body()->name, "VQ114");
    EXPECT_EQ(plat::FileNameOf(p.app.currentFile), "Untitle.OPN");
    EXPECT_EQ(p.Option(), std::vector<uint8_t>(32, 0));
    // L1MOD "One Shot" is 0x200 in word 6 and L1FREQ's 7 in the same word: both rows keep theirs.
    p.panel.OnOptionChanged(11, 3);
    p.panel.OnOptionChanged(13, 7);
    // Word 6 is bytes 12 and 13, high byte first: 0x0200 from row 11 and 0x0007 from row 13 make
    // 02 07.
    EXPECT_EQ(p.Option()[12], 0x02);
    EXPECT_EQ(p.Option()[13], 0x07);
    EXPECT_TRUE(p.panel.optionChanged);
    // Cancel at the save prompt keeps everything; No starts afresh.
    {
        // Each recorder lives in its own block with one answer, so an answer cannot reach a later
        // prompt.
        plat::MessageRecorder box({plat::IDCANCEL});
        EXPECT_FALSE(p.panel.NewPTimerFile());
        EXPECT_EQ(box.messages().at(0).caption, "Save Prompt");
        EXPECT_EQ(p.Option()[13], 0x07);
    }
    {
        plat::MessageRecorder box({plat::IDNO});
        EXPECT_TRUE(p.panel.NewPTimerFile());
        EXPECT_EQ(p.Option(), std::vector<uint8_t>(32, 0));
        EXPECT_FALSE(p.panel.optionChanged);
    }
    // Yes saves under the chosen name, which the title then shows.
    p.panel.OnOptionChanged(4, 18);
    const std::string path = dir / "saved";
    // Stands in for the file dialog. The name has no extension; saving adds ".opn", as the load
    // below shows.
    p.panel.askSavePath = [&] { return path; };
    {
        plat::MessageRecorder box({plat::IDYES});
        EXPECT_TRUE(p.panel.NewPTimerFile());
    }
    OpnContent read;
    ASSERT_EQ(LoadOpnFile(path + ".opn", 32, false, &read), 0);
    // Row 4's choice 18 is 0x102 in word 3. Finding it in the file shows that the save comes
    // before the image is cleared for the new one.
    EXPECT_EQ(read.data[6], 0x01);
    EXPECT_EQ(read.data[7], 0x02);
    // A file of another kind goes to the main window.
    EXPECT_TRUE(p.panel.Open(dir / "a.OTP", true));
    // The test never writes a.OTP: Open goes by the name, leaves the action for the main window in
    // handMode and closes the panel.
    EXPECT_EQ(p.panel.handMode, D::kActionOpenDownload);
    EXPECT_TRUE(p.panel.closing);
}

TEST(PTimerPanel, WithoutThePTimersDriverDownloadIsGrayed) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    Panel p(dir, false);
    ASSERT_TRUE(p.started);
    // A writer that is accepted and an unlocked upload leave the missing driver as the one reason
    // for a grayed Download.
    p.main.firmwareAccepted = 1;
    p.main.lockUpload = 0;  // unlocked in the Setting menu
    plat::MessageRecorder box;
    // The failed driver load is reported, but the panel still opens.
    EXPECT_TRUE(p.panel.OnInitDialog(D::kActionNew, {}));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0030: Find or Load Driver Failed !"});
    EXPECT_TRUE(p.panel.downloadDisabled);
    EXPECT_FALSE(p.panel.enabled[kCmdDownload]);
    EXPECT_FALSE(p.panel.enabled[kCmdOpenAndDownload]);
    EXPECT_TRUE(p.panel.enabled[kCmdUpload]);
}

TEST(PTimerPanel, ButtonsAndMenusFollowTheProcessStateAndTheWriter) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    Panel p(dir);
    ASSERT_TRUE(p.panel.OnInitDialog(D::kActionNew, {}));
    struct Case {
        int state;
        bool writer, busy, autoAllowed;
        // What the rows show: Blank Check and Read need a writer and a state other than 0; Program
        // and Set Writer need state 1 alone, even with the writer gone; Auto needs state 1 and a
        // writer; Download needs a writer that is not busy, whatever the state.
        bool blank, program, autoOn, download;
    } cases[] = {
        {0, true, false, false, false, false, false, true},
        {2, true, false, true, true, false, false, true},   // the panel's own chip download
        {1, true, false, true, true, true, true, true},
        {1, true, true, true, true, true, true, false},     // the writer busy: no download
        {1, false, false, false, true, true, false, false},
    };
    // Unlocked for the whole loop, so that Upload depends on the writer and busy alone.
    p.main.lockUpload = 0;
    for (const Case& c : cases) {
        p.main.processState = c.state;
        p.main.firmwareAccepted = c.writer;
        p.main.busy = c.busy;
        p.panel.autoAllowed = c.autoAllowed;
        // The fields set above have no effect on the flags until this call.
        p.panel.UpdateMenus();
        EXPECT_EQ(p.panel.enabled[D::kCtlBlankCheck], c.blank) << c.state;
        EXPECT_EQ(p.panel.enabled[D::kCtlRead], c.blank) << c.state;
        EXPECT_EQ(p.panel.enabled[D::kCtlProgram], c.program) << c.state;
        EXPECT_EQ(p.panel.enabled[D::kCtlSetWriter], c.program) << c.state;
        EXPECT_EQ(p.panel.enabled[D::kCtlAuto], c.autoOn) << c.state;
        EXPECT_EQ(p.panel.enabled[kCmdDownload], c.download) << c.state << c.busy;
        EXPECT_EQ(p.panel.enabled[kCmdSelectIc], c.writer && !c.busy);
        EXPECT_EQ(p.panel.enabled[kCmdUpload], c.writer && !c.busy);
        EXPECT_TRUE(p.panel.enabled[kCmdSave]);
    }
    // Upload runs the main window's, which its lock-upload byte and security mode refuse.
    p.main.firmwareAccepted = 1;
    p.main.busy = 0;
    struct Lock {
        uint8_t lock;
        // Upload wants the lock byte at 0 and no security mode, but engineering mode lifts the
        // security mode's refusal, as the last row shows.
        bool security, engineering, upload;
    } locks[] = {{0, false, false, true}, {0xFF, false, false, false}, {0, true, false, false}, {0, true, true, true}};
    for (const Lock& l : locks) {
        p.main.lockUpload = l.lock;
        p.main.securityMode = l.security;
        p.main.engineeringMode = l.engineering;
        p.panel.UpdateMenus();
        EXPECT_EQ(p.panel.enabled[kCmdUpload], l.upload) << int(l.lock) << l.security << l.engineering;
    }
    // The last row left the lock byte at 0, so with both modes off Upload again follows the writer
    // alone.
    p.main.securityMode = p.main.engineeringMode = false;
    // The poll's word on the writer (275) refreshes them; a writer gone takes the last result.
    p.panel.lastResult = true;
    for (const uint32_t value : {1u, 0u}) {
        p.main.firmwareAccepted = int32_t(value);
        // The message carries the value's four raw bytes. The explicit length is needed because
        // they include zeros, at which a C string would end.
        p.panel.OnStatusMessage(kStatusWriter, std::string(reinterpret_cast<const char*>(&value), 4));
        EXPECT_EQ(p.panel.enabled[kCmdUpload], value == 1);
        EXPECT_EQ(p.panel.lastResult, value == 1);
    }
    p.main.firmwareAccepted = 1;
    // A run grays what would start another, and the grid.
    p.main.busy = 0;
    p.main.processState = 1;
    // UpdateButtons sets the main window's busy flag itself, which is also what grays Download.
    p.panel.UpdateButtons(true);
    EXPECT_EQ(p.main.busy, 1);
    EXPECT_FALSE(p.panel.enabled[D::kCtlGridFrame]);
    EXPECT_FALSE(p.panel.enabled[D::kCtlBlankCheck]);
    EXPECT_FALSE(p.panel.enabled[kCmdDownload]);
    p.panel.UpdateButtons(false);
    EXPECT_EQ(p.main.busy, 0);
    EXPECT_TRUE(p.panel.enabled[D::kCtlProgram]);
}

TEST(PTimerPanel, SetWriterBuildsTheOperationBlockOfTheBoxes) {
    bltest::TempDir dir;
    bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
    Panel p(dir);
    struct Case {
        bool blank, program, verify, lock, calibration;
        // A refused choice gives a string number and an empty block; 0 comes with a block to send.
        int message;
        uint8_t operations, options, areas;
        // 96 bytes of header, 11 for the program group's record when there is one, and 2 for the
        // sum: 109 with Program, 98 for Lock alone.
        size_t size;
    } cases[] = {
        {false, false, false, false, false, 34, 0, 0, 0, 0},
        {false, false, false, false, true, 35, 0, 0, 0, 0},
        {true, true, true, false, false, 0, 0x0E, 0, 32, 96 + 11 + 2},
        {false, true, false, false, true, 0, 0x04, 0x04, 32, 96 + 11 + 2},
        {false, false, false, true, false, 0, 0x20, 0, 0, 96 + 2},
    };
    for (const Case& c : cases) {
        p.panel.checked = {{D::kCtlBlankBox, c.blank}, {D::kCtlProgramBox, c.program}, {D::kCtlVerifyBox, c.verify},
                           {D::kCtlLockBox, c.lock}, {D::kCtlCalibration, c.calibration}};
        // Not a value the cases expect, so an accepted choice must really store its 0.
        int message = -1;
        const std::vector<uint8_t> b = p.panel.SetWriterBlock(&message);
        EXPECT_EQ(message, c.message);
        // Stops the test on a wrong size, since the fixed offsets below rely on it.
        ASSERT_EQ(b.size(), c.size);
        if (b.empty()) continue;
        // The block opens with its whole length, low byte first: 109 is 6D 00.
        EXPECT_EQ(b[0] | b[1] << 8, int(c.size));
        EXPECT_EQ(b[2], c.operations);
        EXPECT_EQ(b[3], c.options);
        EXPECT_EQ(b[8], c.areas);
        // Where the record starts, right after the header, or 0 without a record.
        EXPECT_EQ(b[9], c.areas ? 96 : 0);
        EXPECT_EQ(b[11], c.areas ? 1 : 0);
        // The program group's record covers the option data (the writer refuses an empty one).
        if (c.areas) {
            EXPECT_GT(b[97] | b[98] << 8 | b[99] << 16, 0);
        }
        // The last two bytes hold the 16-bit complement of the sum of all before them, low byte
        // first: a sum of 0x0123 needs 0xFEDD. The casts to 16 bits matter, as int arithmetic
        // would give 0x10000 and not 0.
        uint16_t sum = 0;
        for (size_t i = 0; i + 2 < b.size(); ++i) sum = uint16_t(sum + b[i]);
        EXPECT_EQ(uint16_t(sum + (b[b.size() - 2] | b.back() << 8)), 0) << "the sum completes to zero";
    }
    // A choice that sets nothing sends nothing.
    p.panel.checked = {{D::kCtlCalibration, false}};
    plat::MessageRecorder box;
    EXPECT_EQ(p.panel.OnSetWriter(), -1);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"No operation is set"});
}

}  // namespace
