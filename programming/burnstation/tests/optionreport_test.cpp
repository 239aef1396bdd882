// The option views of the programmer: the two option mask lists over a table of body classes, the
// checks before the report and the printout with their messages, the report and the printout of a
// saved file, and where the option table viewer is found and started.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "burnstation/optionreport.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "progfolder.h"
#include "testing/env.h"

namespace {

using namespace burnstation;

drvtable::DriverBody Body(uint8_t bodyClass, uint32_t optionWords, std::vector<drvtable::IgnoreMask> ignore) {
    drvtable::DriverBody b;
    b.bodyClass = bodyClass;
    b.optionWords = optionWords;
    b.ignore = std::move(ignore);
    return b;
}

TEST(OptionMaskLists, TheClassesTakeTheirBitsOutOrMaskTheHighWords) {
    // Every word the classes treat apart carries all sixteen bits in the ignore list.
    std::vector<drvtable::IgnoreMask> all;
    for (uint16_t w : {0, 3, 8, 15, 16, 21, 26, 27, 28, 31, 56, 63, 70}) all.push_back({w, 0xFFFF});
    struct Case {
        const char* what;
        uint8_t bodyClass;
        uint32_t words;
        std::vector<uint32_t> care;  // mask << 16 | word
        std::vector<uint32_t> mask;
    };
    auto entry = [](uint32_t mask, uint32_t word) { return mask << 16 | word; };
    std::vector<uint32_t> plainMask;  // an ordinary class: words 16-20 whole, 21-31 high bytes
    for (uint32_t w = 0; w < 32; ++w) {
        const bool listed = w == 0 || w == 3 || w == 8 || w == 15 || w == 16 || w == 21 || w == 26 || w == 27 ||
                            w == 28 || w == 31;
        const uint32_t m = listed ? 0xFFFF : w >= 16 && w <= 20 ? 0xFFFF : w >= 21 ? 0xFF00 : 0;
        if (m) plainMask.push_back(entry(m, w));
    }
    const std::vector<uint32_t> special32{entry(0xFFFF, 0),  entry(0xFFFF, 3),  entry(0xFFFF, 8),  entry(0xFFFF, 15),
                                          entry(0xFFFF, 16), entry(0xFFFF, 21), entry(0xFFFF, 26), entry(0xFFFF, 27),
                                          entry(0xFFFF, 28), entry(0xFFFF, 31)};
    const Case cases[] = {
        // 8 option words: the lists still cover 32, and the entries of words 56-70 are left out.
        {"plain, 8 words", 3, 8,
         {entry(0xFFFF, 0), entry(0xFFFF, 3), entry(0xFFFF, 8), entry(0xFFFF, 15), entry(0xFFFF, 16),
          entry(0xFFFF, 21), entry(0xFFFF, 26), entry(0xFFFF, 27), entry(0xFFFF, 28), entry(0xFF1F, 31)},
         plainMask},
        {"group B", 23, 8,
         {entry(0xFFFF, 0), entry(0xFFFF, 3), entry(0xFF00, 8), entry(0xFF00, 15), entry(0xFFFF, 16),
          entry(0xFFFF, 21), entry(0xFFFF, 26), entry(0xFFFF, 27), entry(0xFFFF, 28), entry(0x001F, 31)},
         special32},
        {"group C", 16, 16,
         {entry(0xFF00, 0), entry(0xFF00, 3), entry(0xFFFF, 8), entry(0xFF1F, 15), entry(0xFFFF, 16),
          entry(0xFFFF, 21), entry(0xFFFF, 26), entry(0xFFFF, 27), entry(0xFFFF, 28), entry(0xFFFF, 31)},
         special32},
        {"class 21", 21, 8,
         {entry(0xFFFF, 0), entry(0xFFFF, 3), entry(0xFFFF, 8), entry(0xFFFF, 15), entry(0xFFFF, 16),
          entry(0xFFFF, 21), entry(0xFF80, 26), entry(0xFF00, 27), entry(0xFF00, 28), entry(0xFF1F, 31)},
         special32},
    };
    for (const Case& c : cases) {
        const drvtable::DriverBody b = Body(c.bodyClass, c.words, all);
        std::vector<uint32_t> care{99}, mask{99};
        ASSERT_TRUE(BuildOptionCareList(&care, &b)) << c.what;
        ASSERT_TRUE(BuildOptionMaskList(&mask, &b)) << c.what;
        EXPECT_EQ(care, c.care) << c.what;
        EXPECT_EQ(mask, c.mask) << c.what;
    }
    // Group A and class 29 over 64 words: words 56-63 are the chip's own, word 70 is beyond them.
    for (uint8_t cls : {19, 29}) {
        const drvtable::DriverBody b = Body(cls, 64, all);
        std::vector<uint32_t> care;
        ASSERT_TRUE(BuildOptionCareList(&care, &b));
        EXPECT_EQ(care.back(), entry(0x001F, 31)) << int(cls);
        EXPECT_EQ(care.size(), 10u) << int(cls);
    }
    // Without a body or an ignore list there are no lists, and the caller's list stays.
    std::vector<uint32_t> kept{7};
    const drvtable::DriverBody none = Body(3, 8, {});
    EXPECT_FALSE(BuildOptionCareList(&kept, &none));
    EXPECT_FALSE(BuildOptionMaskList(&kept, nullptr));
    EXPECT_EQ(kept, std::vector<uint32_t>{7});
}

class OptionViewsTest : public ::testing::Test {
protected:
    void SetUp() override { config_ = std::make_unique<bltest::ScopedEnv>("XDG_CONFIG_HOME", dir_.path().c_str()); }
    // A started main window with QX48C10 loaded from a saved file.
    void Start(const std::set<std::string>& without = {}) {
        app_ = std::make_unique<CProgrammerApp>(bstest::MakeProgramFolder(dir_, bstest::kFullConfig, without),
                                                plat::Settings(dir_ / "registry.ini"));
        ASSERT_TRUE(app_->InitInstance());
        dlg_ = std::make_unique<CWriterMainDlg>(*app_, &block_);
        ASSERT_TRUE(dlg_->OnInitDialog());
    }
    void LoadFile() {
        ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
        for (uint32_t i = 0; i < 0x40; ++i) dlg_->image.area(Area::Program)[i] = uint8_t(i * 5 + 1);
        ASSERT_TRUE(dlg_->SaveFile(file_, false));
        ASSERT_TRUE(dlg_->LoadProgrammingFile(file_));
    }
    // A program that writes its arguments, one a line, into `out`.
    std::string Recorder(const std::string& path, const std::string& out) {
        dir_.Write(path.substr(dir_.path().size() + 1), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + "'\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    static std::string WaitFor(const std::string& path) {
        for (int i = 0; i < 500 && !plat::FileExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return plat::ReadFileBytes(path).value_or("");
    }
    bltest::TempDir dir_;
    std::unique_ptr<bltest::ScopedEnv> config_;
    std::unique_ptr<CProgrammerApp> app_;
    std::unique_ptr<CWriterMainDlg> dlg_;
    programming::ProgrammerStateBlock block_;
    std::string file_ = dir_ / "opt.OTP";
};

TEST_F(OptionViewsTest, TheChecksSayWhatIsMissing) {
    plat::MessageRecorder box;
    Start({"chipdb.ini", "fuseprint"});
    COptionPrinter printer(*dlg_);
    // No chip, then a chip without a file.
    EXPECT_FALSE(OptionReportText(*dlg_));
    ASSERT_EQ(dlg_->LoadIc("QX48C10", false), 1);
    EXPECT_FALSE(printer.PrintOptions());
    LoadFile();
    // The file there, but the chip database's settings and the printer missing.
    EXPECT_FALSE(OptionReportText(*dlg_));
    EXPECT_FALSE(printer.PrintOptions());
    const std::vector<std::string> texts = box.texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[texts.size() - 4], "This IC has no Option ROM !");
    EXPECT_EQ(texts[texts.size() - 3], "No any programming file is found !\nPlease save file or open another file firstly");
    EXPECT_EQ(texts[texts.size() - 2], "ERR_0035: Find no or Load optdigest.DLL Failed !");
    EXPECT_EQ(texts.back(), "ERR_0035: Find no or Load optdigest.DLL Failed !");
}

TEST_F(OptionViewsTest, TheReportAndThePrintoutOfASavedFile) {
    bltest::ScopedEnv log("QXMSGBOX", "log");
    plat::MessageRecorder box;
    Start();
    LoadFile();
    const std::optional<std::string> report = OptionReportText(*dlg_);
    ASSERT_TRUE(report) << testing::PrintToString(box.texts());
    EXPECT_NE(report->find("MCU        Name : QX48C10"), std::string::npos) << *report;
    EXPECT_NE(report->find("Program Checksum:[ 1AA0H ]"), std::string::npos) << *report;
    // The printer runs beside the window and leaves its text copy beside the file; no work copy
    // of the driver stays in the temporary folder.
    COptionPrinter printer(*dlg_);
    ASSERT_TRUE(printer.PrintOptions()) << testing::PrintToString(box.texts());
    EXPECT_FALSE(printer.PrintOptions()) << "one printout at a time";
    printer.Wait();
    EXPECT_FALSE(printer.running());
    const std::string copy = plat::ReadFileBytes(dir_ / "opt.PRN").value_or("");
    EXPECT_NE(copy.find("Option Approval Sheet"), std::string::npos) << copy << testing::PrintToString(box.texts());
    EXPECT_NE(copy.find("MCU        Name : QX48C10"), std::string::npos) << copy;
}

TEST_F(OptionViewsTest, TheViewerComesFromTheRegistryThenConfigIniThenTheUsersFolder) {
    plat::MessageRecorder box;
    Start();
    LoadFile();
    plat::Settings registry(dir_ / "registry.ini");
    // A key without "Dir" anywhere, and no Config.ini path: the folder question.
    registry.SetString("SOFTWARE\\VARNEL INC.\\Suite\\1.0", "Other", "x");
    bool ask = false;
    EXPECT_FALSE(OpenFusesheet(*dlg_, &ask));
    EXPECT_TRUE(ask);

    const std::string out = dir_ / "args.txt";
    const std::string configured = Recorder(dir_ / "tools/viewer", out);
    plat::ini::WriteString(app_->configPath(), "FUSESHEET_EXE", "Path", configured.c_str());
    EXPECT_TRUE(OpenFusesheet(*dlg_, &ask));
    EXPECT_FALSE(ask);
    EXPECT_EQ(WaitFor(out), file_ + "\n");
    std::remove(out.c_str());

    // An installation folder in the registry wins.
    plat::MakeDirectories(dir_ / "suite/BIN");
    Recorder(dir_ / "suite/BIN/fusesheet", out);
    registry.SetString("SOFTWARE\\VARNEL INC.\\Suite\\2.0", "Dir", dir_ / "suite");
    EXPECT_EQ(FindFusesheetFolder(*dlg_), dir_ / "suite");
    EXPECT_TRUE(OpenFusesheet(*dlg_, &ask));
    EXPECT_EQ(WaitFor(out), file_ + "\n");
    std::remove(out.c_str());
    // Installed here, the suite's programs are in its lower-case bin folder.
    plat::MakeDirectories(dir_ / "lower suite/bin");
    Recorder(dir_ / "lower suite/bin/fusesheet", dir_ / "lower.txt");
    registry.SetString("SOFTWARE\\VARNEL INC.\\Suite\\2.0", "Dir", dir_ / "lower suite");
    EXPECT_TRUE(OpenFusesheet(*dlg_, &ask));
    EXPECT_EQ(WaitFor(dir_ / "lower.txt"), file_ + "\n");

    // Nothing was said on the way.
    EXPECT_TRUE(box.texts().empty()) << testing::PrintToString(box.texts());
}

TEST_F(OptionViewsTest, TheUsersFolderBecomesTheViewersPathOrIsForgotten) {
    plat::MessageRecorder box;
    Start();
    LoadFile();
    const std::string out = dir_ / "args.txt";
    plat::MakeDirectories(dir_ / "suite/BIN");
    plat::MakeDirectories(dir_ / "my suite/bin");
    const std::string viewer = Recorder(dir_ / "suite/BIN/fusesheet", out);
    // This system's suite keeps its programs in a lower-case bin folder.
    const std::string lower = Recorder(dir_ / "my suite/bin/fusesheet", out);
    const struct {
        std::string folder, viewer;
    } chosen[] = {{dir_ / "suite", viewer}, {dir_ / "suite/BIN/", viewer}, {dir_ / "my suite", lower},
                  {dir_ / "my suite/bin", lower}};
    for (const auto& c : chosen) {
        SCOPED_TRACE(c.folder);
        std::remove(out.c_str());
        EXPECT_EQ(ApplyFusesheetFolder(*dlg_, c.folder), c.viewer);
        EXPECT_EQ(plat::ini::GetString(app_->settingsPath(), "FUSESHEET_EXE", "Path", ""), c.viewer);
        EXPECT_EQ(WaitFor(out), file_ + "\n");
    }
    EXPECT_EQ(ApplyFusesheetFolder(*dlg_, dir_ / "elsewhere"), "");
    EXPECT_EQ(plat::ini::GetString(app_->settingsPath(), "FUSESHEET_EXE", "Path", "x"), "");
    EXPECT_EQ(plat::ini::GetString(app_->configPath(), "FUSESHEET_EXE", "Path", "x"), "x") << "Config.ini stays as shipped";
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Can not find fusesheet.exe."});
}

}  // namespace
