// The main window's small commands: which chips get a warning (their exact names only), the
// time-table flag sending the process again only when it changes, and the module's firmware
// updater with its arguments, its absence said and its end noticed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "burnstation/smallcommands.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"

namespace {

using namespace burnstation;

// The near misses pin an exact comparison. qx48v10 fails on case, QX66P2 is a prefix of two listed
// names, and QX66P200 is a listed name with one more character. Each must give an empty list, as
// must an empty chip name.
TEST(SpecialChipWarnings, OnlyTheExactNamesOfTheTablesWarn) {
    struct Case {
        const char* chip;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"QX66P20", {"STR_SPEICAL_IC_WARNING0"}}, {"QX66P21", {"STR_SPEICAL_IC_WARNING0"}},
        {"QX48V10", {"STR_SPEICAL_IC_WARNING1"}}, {"QX66V40", {"STR_SPEICAL_IC_WARNING1"}},
        {"qx48v10", {}},  {"QX66P2", {}},  {"QX66P200", {}}, {"QX48C10", {}}, {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SpecialChipWarningKeys(c.chip), c.keys) << c.chip;
}

class SmallCommandsTest : public ::testing::Test {
protected:
    // The order matters. XDG_CONFIG_HOME points into the temporary folder before the application
    // exists, and the dialog is built only after InitInstance has succeeded, because it works on
    // that application.
    void SetUp() override {
        config_ = std::make_unique<bltest::ScopedEnv>("XDG_CONFIG_HOME", dir_.path().c_str());
        app_ = std::make_unique<CProgrammerApp>(bstest::MakeProgramFolder(dir_), plat::Settings(dir_ / "registry.ini"));
        ASSERT_TRUE(app_->InitInstance());
        dlg_ = std::make_unique<CWriterMainDlg>(*app_, &block_);
        ASSERT_TRUE(dlg_->OnInitDialog());
    }
    // Members are destroyed in reverse order, so the folder outlives the application and the
    // environment override that use its path.
    bltest::TempDir dir_;
    std::unique_ptr<bltest::ScopedEnv> config_;
    std::unique_ptr<CProgrammerApp> app_;
    std::unique_ptr<CWriterMainDlg> dlg_;
    programming::ProgrammerStateBlock block_;
};

TEST_F(SmallCommandsTest, TheTimeTableFlagSendsTheProcessAgainOnlyWhenItChanges) {
    // Without a chip the process always goes again.
    dlg_->processState = 1;
    // The 1 set before the call is a marker: a 0 afterwards shows that the call asked for the
    // process again.
    SetTimeTableFlag(*dlg_);
    EXPECT_EQ(dlg_->processState, 0);
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    // The steps are built from the flag the chip loads with, so they hold for either value. From 0
    // they run set, set, clear, clear and expect 1, 1, 0, 0; from 1 they run clear, clear, set,
    // set. The second of each pair changes nothing and must not send again.
    const uint32_t start = dlg_->body()->timeTableBit0;
    struct Step {
        bool set;
        uint32_t flag;
        bool sentAgain;
    };
    const Step steps[] = {{start == 0, 1u - start, true}, {start == 0, 1u - start, false},
                          {start != 0, start, true}, {start != 0, start, false}};
    for (const Step& s : steps) {
        // Without this reset, the 0 left by a step that sent again would make the next one look
        // the same.
        dlg_->processState = 1;
        if (s.set) SetTimeTableFlag(*dlg_);
        else ClearTimeTableFlag(*dlg_);
        EXPECT_EQ(dlg_->body()->timeTableBit0, s.flag);
        EXPECT_EQ(dlg_->processState, s.sentAgain ? 0 : 1) << s.set << s.flag;
    }
}

TEST_F(SmallCommandsTest, TheAutoEraseBoxIsTheApplicationsFlag) {
    for (const bool on : {true, false, true}) {
        EXPECT_EQ(OnAutoEraseClicked(*dlg_, on), on);
        EXPECT_EQ(app_->eraseBeforeProgram, on ? 1 : 0);
        EXPECT_EQ(dlg_->choices.autoErase, on);
    }
}

TEST_F(SmallCommandsTest, TheModulesUpdaterGetsItsFilesAndIsWatchedToItsEnd) {
    // The recorder is in place before the first start, so the message about the absent program can
    // be compared as text.
    plat::MessageRecorder box;
    // The newest module firmware of the FW folder, as the start-up finds it.
    plat::MakeDirectories(app_->programFolder() + "/FW");
    // Two master versions make the choice visible: 0110 must win over 0102.
    for (const char* name : {"Tethera_Master_FW_0102.hex", "Tethera_Master_FW_0110.hex", "Tethera_Slave_FW_0105.hex"})
        plat::WriteFileAtomic(app_->programFolder() + "/FW/" + name, "x");
    // This has to follow the writing of the files, since the command below names what it finds.
    dlg_->FindWriterFiles();
    const std::vector<std::string> argv = FirmwareUpdaterCommand(*dlg_);
    const std::string fw = app_->programFolder() + "/FW/";
    EXPECT_EQ(argv, (std::vector<std::string>{app_->programFolder() + "/fwrefresh", "MFW=" + fw + "Tethera_Master_FW_0110.hex",
                                              "SFW=" + fw + "Tethera_Slave_FW_0105.hex", "LANG=" + app_->language}));

    // Atomic, because the loop below polls the end count while the callback may come from another
    // thread.
    std::atomic<int> started{0}, ended{0};
    // Nothing exists at argv[0] yet, so the start returns false and the started callback is not
    // called.
    EXPECT_FALSE(StartFirmwareUpdater(*dlg_, [&] { ++started; }, [&] { ++ended; }));
    EXPECT_EQ(box.texts(), std::vector<std::string>{"The update program does not exist!!!"});
    EXPECT_EQ(started, 0);

    // An updater that writes what it was given and ends.
    const std::string out = dir_ / "updater.txt";
    // The sleep keeps the updater running long enough for the check that the end has not yet been
    // reported. The quoted argument list prints each argument on its own line, even with blanks in
    // a path.
    plat::WriteFileAtomic(argv[0], "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + "'\n");
    chmod(argv[0].c_str(), 0755);
    ASSERT_TRUE(StartFirmwareUpdater(*dlg_, [&] { ++started; }, [&] { ++ended; }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 0) << "the window stays away while the updater runs";
    // Waits at most 500 times 10 ms, about five seconds, so a lost end fails the test instead of
    // hanging it.
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(plat::ReadFileBytes(out).value_or(""), argv[1] + "\n" + argv[2] + "\n" + argv[3] + "\n");
}

}  // namespace
