// The programmer's window against the virtual writer through the real sequencer: download, the
// chip operations and the upload that gives the file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "burnstation/app.h"
#include "burnstation/firmware.h"
#include "burnstation/fwupdate.h"
#include "burnstation/hexfile.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/lotwise.h"
#include "burnstation/mainpanelhost.h"
#include "burnstation/sipinfo.h"
#include "burnstation/mainwnd.h"
#include "burnstation/ptimer.h"
#include "burnstation/ptimerpanel.h"
#include "burnstation/smartsession.h"
#include "burnstation/writerrules.h"
#include "ddfmaker/exports.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "progfolder.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace burnstation {
namespace {

class WriterRunTest : public ::testing::Test {
protected:
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    bltest::ScopedEnv writer_{"QXVWRITER", "8007"};
    programming::ProgrammerStateBlock block_;

    // The writer stand-in `W` answers the window's writer calls from here on, with nothing noted
    // yet; the window gives its own sequencer back as it goes.
    template <class W>
    void StandIn(CWriterMainDlg& dlg) {
        W::block = &block_;
        W::Reset();
        dlg.link.funOperate = &W::FunOperate;
    }
};

// The Plus and the Pro model of the virtual writer (the Pro model also keeps a serial-data block).
struct WriterKind {
    const char* productId;
    int model;
    const char* label;
};

void PrintTo(const WriterKind& k, std::ostream* os) { *os << k.productId; }

class WriterRoundTripTest : public ::testing::TestWithParam<WriterKind> {
protected:
    bltest::TempDir dir_;
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    bltest::ScopedEnv writer_{"QXVWRITER", GetParam().productId};
    programming::ProgrammerStateBlock block_;
};

INSTANTIATE_TEST_SUITE_P(Models, WriterRoundTripTest,
                         ::testing::Values(WriterKind{"8007", 1, "F/W: Inkpress plus 0136_03"},
                                           WriterKind{"8009", 3, "F/W: InkpressPro 0136_03"}),
                         [](const auto& info) { return std::string("pid") + info.param.productId; });

TEST_P(WriterRoundTripTest, DownloadProgramVerifyAndUploadGiveTheFileBack) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    // The generic Pro firmware, which the bundled chips ask for.
    EXPECT_EQ(block_.writerModel, GetParam().model);
    EXPECT_EQ(dlg.texts[kCtlFirmwareLabel], GetParam().label);
    EXPECT_EQ(dlg.firmwareAccepted, 1);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 5 + 3);
    dlg.image.area(Area::Option)[0] = 0x02;
    const std::string source = dir_ / "a.mtp";
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));

    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg.processState, 1);
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpVerify), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.texts[kCtlVerifyCodeHidden], "QX48C10");
    // The Plus writer's firmware lacks the locked-checksum and identification-code functions: the
    // download and Program say so in a box (string 202) and go on; the Pro writer says nothing.
    EXPECT_EQ(box.texts(), std::vector<std::string>(GetParam().model == 1 ? 2 : 0, w.app.TranslateText(LoadString(202))));
    box.Clear();

    // The upload rebuilds the chip and its image; saved, it is the file downloaded. A host's
    // command hears the texts itself, as the module gives the application its block.
    w.app.block = &block_;
    block_.runMode = 1;
    dlg.uploadSavePath = dir_ / "up.mtp";
    ASSERT_EQ(dlg.runner.UploadWorker(), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.body()->name, "QX48C10");
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "up.mtp"), plat::ReadFileBytes(source));
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    // A host that names a file which cannot be written hears that the upload failed.
    dlg.uploadSavePath = dir_ / "a.mtp/up.mtp";
    EXPECT_EQ(dlg.runner.UploadWorker(), 0) << testing::PrintToString(dlg.messages);
    EXPECT_FALSE(plat::FileExists(dir_ / "a.mtp/up.mtp"));

    // The writer goes away: Program fails before it programs anything; once the writer is back,
    // the next poll finds it and Program runs again.
    {
        bltest::ScopedEnv fault("QXVWRITER_FAULT", "disconnect");
        EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 0);
    }
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
}

// The virtual writer behind the real sequencer, whose header (106 bytes, as its first word says)
// gives the boot-loader block it was sent: 4 (1024 bytes) at (length - 10), kind 1 at (length - 7).
struct BootHeaderWriter {
    static inline burnseq::FunOperateFn real = nullptr;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int b, int c, int d, int e) {
        const int r = real(op, a, b, c, d, e);
        const programming::DataArea& h = block->deviceDescription;
        if (r == 0 && op == 8 && a == 4 && h.data && h.size == 106) {
            plat::PutU16LE(h.data, 106);
            h.data[h.size - 10] = 4;
            h.data[h.size - 7] = 1;
        }
        return r;
    }
};

// A file that keeps its boot loader apart (class-18 settings of kind 'e', or a class-20 block of
// 1024 bytes the writer reports back) comes back from the writer as it was opened: the boot block
// split off the front of the program again and the program moved down, no question to save it,
// and Save says it saved nothing. A block the writer's header does not report, and a file without
// a boot loader, are offered as the writer holds them. A chip chosen after it downloads without a
// boot loader.
TEST_F(WriterRunTest, AnUploadHoldingTheBootLoaderKeepsItApartAndIsNotSaved) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    const struct {
        const char* name;
        bool settings, block, header;  // header: the writer's header gives the block's size
    } cases[] = {{"class-18 settings", true, false, false},
                 {"class-20 block", false, true, true},
                 {"class-20 block the header does not give", false, true, false},
                 {"no boot loader", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool boot = c.settings || (c.block && c.header);
        ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
        const uint32_t programBytes = dlg.image.areaSize(Area::Program);
        ASSERT_GE(programBytes, 2048u);
        uint8_t* p = dlg.image.area(Area::Program);
        for (uint32_t i = 0; i + 1024 < programBytes; ++i) p[i] = uint8_t(i * 5 + 3);
        std::vector<uint8_t> bootBlock(boot ? 1024 : 0, 0);  // the writer's own boot loader goes there
        if (c.settings) {
            dlg.fileComments.bootSettings = true;
            dlg.fileComments.bootBytes[0] = 'e';
            dlg.fileComments.bootHigh = 0x0100;
            for (size_t i = 0; i < bootBlock.size(); ++i) bootBlock[i] = uint8_t(i * 3 + 0x11);
            dlg.fileComments.bootLoader = bootBlock;
        }
        if (c.block) {
            dlg.fileComments.bootBlock = true;
            dlg.fileComments.bootKind = 1;
            dlg.fileComments.bootSize = 1024;
        }
        const std::string source = dir_ / (std::string(c.name) + ".mtp");
        ASSERT_TRUE(dlg.SaveFile(source, false));
        ASSERT_TRUE(dlg.LoadProgrammingFile(source));
        ASSERT_EQ(dlg.fileComments.BootLoaderMode(), c.settings || c.block ? 2 : 0);
        const std::vector<uint8_t> program(dlg.image.area(Area::Program), dlg.image.area(Area::Program) + programBytes);
        ASSERT_EQ(dlg.fileComments.bootLoader, c.settings ? bootBlock : std::vector<uint8_t>{});
        ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
        // The writer is told the boot loader's size in 256-byte pages, as its header gives it back.
        int pages = -1;
        ASSERT_TRUE(dlg.FindParamValue("ISPBLSize", &pages));
        EXPECT_EQ(pages, c.settings || c.block ? 4 : 0);
        const std::vector<uint8_t> sent = dlg.downloadImage();
        box.Clear();

        BootHeaderWriter::real = dlg.link.funOperate;
        BootHeaderWriter::block = &block_;
        if (c.header) dlg.link.funOperate = &BootHeaderWriter::FunOperate;
        if (!boot) box.QueueAnswer(plat::IDNO);
        ASSERT_EQ(dlg.runner.UploadWorker(), 1) << testing::PrintToString(dlg.messages);
        dlg.link.funOperate = BootHeaderWriter::real;
        EXPECT_EQ(dlg.uploadedImage, boot ? 1 : 0);
        // The Plus writer says first that its firmware lacks two functions (string 202).
        std::vector<std::string> said{dlg.app.TranslateText(LoadString(202))};
        if (!boot) said.push_back(LoadString(39));
        EXPECT_EQ(box.texts(), said);
        ASSERT_EQ(dlg.image.areaSize(Area::Program), programBytes);
        std::vector<uint8_t> held = program;  // as the writer holds it: behind the block's room
        if (c.block && !c.header) {
            held.insert(held.begin(), 1024, 0);
            held.resize(programBytes);
        }
        const std::vector<uint8_t> read(dlg.image.area(Area::Program), dlg.image.area(Area::Program) + programBytes);
        EXPECT_TRUE(read == held) << "the program in its place, its tail 0";
        EXPECT_EQ(dlg.fileComments.bootLoader, bootBlock);
        EXPECT_NE(dlg.app.currentFile.find('*'), std::string::npos);
        dlg.BuildDownloadImage(true);
        EXPECT_TRUE(dlg.downloadImage() == sent) << "a download sends what the writer held";

        // Save: for the read-back with the boot loader, string 67 and nothing written.
        box.Clear();
        const std::string other = dir_ / (std::string(c.name) + " again.mtp");
        if (boot) {
            EXPECT_FALSE(dlg.OnSave());
            EXPECT_FALSE(dlg.SaveFileAs(other, true));
            EXPECT_EQ(box.texts(), (std::vector<std::string>{LoadString(67), LoadString(67)}));
            EXPECT_FALSE(plat::FileExists(other));
            EXPECT_NE(dlg.app.currentFile.find('*'), std::string::npos);
        } else {
            // Left unsaved at the question, Save asks where the read-back goes, the writer's name
            // for it proposed, and writes it as the kind of file the writer was given.
            // A name longer than the writer keeps comes back without its kind: the chip's then.
            const bool kept = std::string(c.name).size() <= 15;
            const std::string chosen = dir_ / (std::string(c.name) + " kept");
            const std::string saved = chosen + (kept ? ".mtp" : ".otp");
            std::string proposed;
            dlg.askSavePath = [&](const std::string& name) {
                proposed = name;
                return chosen;
            };
            EXPECT_TRUE(dlg.OnSave());
            EXPECT_EQ(proposed.find('*'), std::string::npos) << proposed;
            EXPECT_EQ(GetFileKind(proposed), kept ? kKindMtp : kKindOtp) << proposed;
            EXPECT_EQ(dlg.app.currentFile, saved);
            EXPECT_TRUE(plat::FileExists(saved));
            dlg.askSavePath = nullptr;
            EXPECT_TRUE(box.texts().empty()) << testing::PrintToString(box.texts());
        }

        // The next chip chosen has no boot loader: its program goes to the writer where it stands.
        ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
        EXPECT_EQ(dlg.uploadedImage, 0);
        EXPECT_EQ(dlg.fileComments.BootLoaderMode(), 0);
        EXPECT_TRUE(dlg.fileComments.bootLoader.empty());
        box.Clear();
    }
}

// A sequencer that fails what the test names and does the rest.
struct FailingWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        ops.clear();
        failOp = -1;
        failResult = 1;
    }
    static inline std::vector<int> ops;
    static inline int failOp = -1, failResult = 1;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int, int, int, int) {
        ops.push_back(op);
        if (op == 10 && block) block->deviceType = 0x401;
        return op == failOp || (op == 8 && failOp == 0x108 && a == 4) ? failResult : 0;
    }
};

// A sequencer that notes each call with its operands.
struct OperandWriter {
    static inline std::vector<std::array<int, 4>> calls;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int b, int c, int, int) {
        calls.push_back({op, a, b, c});
        if (op == 10 && block) block->deviceType = 0x401;
        return 0;
    }
};

// "Auto Erase Before Program" on an OTP chip with an external flash erases that flash alone: the
// builder's ROM index of area 4 and the upper half of the voice size; a flash chip erases whole.
TEST_F(WriterRunTest, AutoEraseOfAnOtpChipsExternalFlashNamesItsRomIndexAndSize) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48E10,0,0x0401,0x0001,0,0x400,0x8000,8,0,0,0xF0000000,0x30000,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48E10", false), 1) << testing::PrintToString(box.texts());
    ASSERT_EQ(dlg.body()->kind, 1u);
    ASSERT_TRUE(dlg.body()->noDataArea);
    OperandWriter::block = &block_;
    OperandWriter::calls.clear();
    dlg.link.funOperate = &OperandWriter::FunOperate;
    dlg.link.ddfEntries["GetROMIndex"] = reinterpret_cast<void*>(+[](uint8_t area) { return area == 4 ? 7 : 1; });
    dlg.choices.autoErase = true;
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
    ASSERT_GE(OperandWriter::calls.size(), 2u);
    EXPECT_EQ(OperandWriter::calls[1], (std::array<int, 4>{0, 7, 0, 3})) << "erase: ROM index 7, size 0x30000 >> 16";
    EXPECT_EQ(OperandWriter::calls.back()[0], 2) << "then the program";
    // The bundled flash chip: the whole chip.
    ASSERT_EQ(dlg.LoadIc("QX48R30", false), 1);
    OperandWriter::calls.clear();
    dlg.link.funOperate = &OperandWriter::FunOperate;
    dlg.choices.autoErase = true;
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
    ASSERT_GE(OperandWriter::calls.size(), 2u);
    EXPECT_EQ(OperandWriter::calls[1], (std::array<int, 4>{0, 0xFF, 0, 0}));
}

TEST_F(WriterRunTest, AFailedStepEndsTheRunAndAnEmptyWriterSaysSo) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_);
    ASSERT_TRUE(w.started);
    CProgrammerApp& app = w.app;
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    StandIn<FailingWriter>(dlg);
    // An auto-erase that fails: no programming, one failure counted.
    dlg.choices.autoErase = true;
    FailingWriter::failOp = 0;
    const int32_t failed = app.failCount, ok = app.okCount;
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 0);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10, 0}));
    EXPECT_EQ(app.failCount, failed + 1);
    EXPECT_EQ(app.okCount, ok);
    // Without it Program runs and counts a success; the other operations count nothing.
    dlg.choices.autoErase = false;
    FailingWriter::failOp = -1;
    FailingWriter::ops.clear();
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1);
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpVerify), 1);
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpBlankCheck), 1);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10, 2, 10, 3, 10, 1}));
    EXPECT_EQ(app.okCount, ok + 1);
    // A chip the writer does not see stops every operation before the writer is touched.
    block_.deviceType = 0;
    FailingWriter::block = nullptr;
    FailingWriter::ops.clear();
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpErase), 0);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10}));
    EXPECT_EQ(dlg.messages.back(), "No IC in writer");
    // A writer holding no data: the upload says so and leaves no chip, nor its sums.
    dlg.RefreshChecksums();
    ASSERT_NE(dlg.texts[kCtlVerifyCode], "");
    FailingWriter::failOp = 0x108;
    FailingWriter::failResult = 0x7777;
    EXPECT_EQ(dlg.runner.UploadWorker(), 0);
    EXPECT_EQ(dlg.messages.back(), LoadString(19));
    EXPECT_EQ(dlg.body(), nullptr);
    EXPECT_EQ(dlg.texts[kCtlChecksum], "");
    EXPECT_EQ(dlg.texts[kCtlVerifyCode], "");
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A sequencer that notes each operation with its part and answers every one.
struct NotingWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        ops.clear();
    }
    static inline std::vector<std::pair<int, int>> ops;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int, int, int, int) {
        ops.emplace_back(op, a);
        if (op == 10 && block) block->deviceType = 0x401;
        return 0;
    }
};

TEST_F(WriterRunTest, TheDownloadTellsTheBuilderTheRunsSettingsAndSendsTheWritersBlocks) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    StandIn<NotingWriter>(dlg);
    const struct {
        int32_t firmware, buzzer, vdd;
        int flag45, flag3bit7;
        bool writeProtection;  // bit 6 of BodyPropertyFlag and its step (op 7 part 24)
    } cases[] = {
        {0x0105, 3, 1, 0, 0, false},
        {0x010D, 0, 0, 3, 1, true},
        {0x010D, 2, 1, 1, 0, true},
    };
    for (const auto& c : cases) {
        block_.writerModel = 3;
        block_.firmwareVersion = c.firmware;
        dlg.buzzer = c.buzzer;
        dlg.vddDetection = c.vdd;
        NotingWriter::ops.clear();
        ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
        int flag = 0, flag3 = 0, funcMap = 0;
        ASSERT_TRUE(dlg.FindParamValue("BodyPropertyFlag", &flag));
        ASSERT_TRUE(dlg.FindParamValue("BodyPropertyFlag3", &flag3));
        ASSERT_TRUE(dlg.FindParamValue("FuncMap", &funcMap));
        EXPECT_EQ((flag >> 4) & 3, c.flag45) << c.buzzer;
        EXPECT_EQ((flag3 >> 7) & 1, c.flag3bit7) << c.vdd;
        EXPECT_EQ((flag >> 6) & 1, c.writeProtection ? 1 : 0) << c.firmware;
        EXPECT_EQ(funcMap & 0x10, 0x10);  // IC lock detection off
        // The Pro model's serial-data block goes first, the write protection before the image.
        std::vector<std::pair<int, int>> want{{7, 32}};
        if (c.writeProtection) want.emplace_back(7, 24);
        want.emplace_back(7, 255);
        EXPECT_EQ(NotingWriter::ops, want) << c.firmware;
        EXPECT_EQ(dlg.processState, 1);
        // The writer's own runs: Blank Check, Program, Verify and Lock over the whole chip.
        ASSERT_TRUE(block_.autoCommand.present());
        EXPECT_EQ(block_.autoCommand.data[2], kOpBitBlankCheck | kOpBitProgram | kOpBitVerify | kOpBitLock);
        EXPECT_EQ(plat::GetU16LE(block_.autoCommand.data), block_.autoCommand.size);
    }
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

TEST_F(WriterRunTest, AChipChosenWithAWriterOnLineSendsItsProcessSettings) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    StandIn<NotingWriter>(dlg);
    // No writer on line: the chip is chosen and nothing is sent.
    NotingWriter::ops.clear();
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1);
    dlg.runner.WaitForWork();
    EXPECT_EQ(NotingWriter::ops, (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(dlg.processState, 0);
    dlg.writerInitialised = 1;
    dlg.connectionStatus = 0;
    // The writer runs the newest firmware the chip asks for.
    dlg.writerCode = dlg.ExpectedFirmware();
    dlg.writerVersion = NewestFirmwareVersion(dlg.writerCode);
    // The Pro model takes the area data in a block of its own before the device image.
    for (auto [model, want] : {std::pair{1, std::vector<std::pair<int, int>>{{7, 255}}},
                               std::pair{3, std::vector<std::pair<int, int>>{{7, 32}, {7, 255}}}}) {
        block_.writerModel = model;
        block_.firmwareVersion = 0x0105;
        NotingWriter::ops.clear();
        ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1) << model << testing::PrintToString(box.texts());
        dlg.runner.WaitForWork();
        EXPECT_EQ(NotingWriter::ops, want) << model;
        EXPECT_EQ(dlg.processState, 1) << model;
        EXPECT_EQ(dlg.busy, 0);
        ASSERT_TRUE(block_.autoCommand.present());
        EXPECT_EQ(block_.autoCommand.data[2], kOpBitBlankCheck | kOpBitProgram | kOpBitVerify | kOpBitLock);
        EXPECT_TRUE(block_.generalBuffer.present()) << "the area data stays the window's";
    }
    // A writer that refuses it: the view is reset.
    FailingWriter::Reset();
    dlg.link.funOperate = &FailingWriter::FunOperate;
    FailingWriter::block = &block_;
    FailingWriter::failOp = 7;
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1);
    dlg.runner.WaitForWork();
    EXPECT_EQ(dlg.body(), nullptr);
    EXPECT_EQ(dlg.processState, 0);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// Choosing a chip gives its image and builder settings before anything is downloaded: a chip of a
// time table older than 880 has its RC-trim option set at once; the writer on line must run the
// chip's firmware; on a Pro writer the connection method of a new chip is asked first, and Cancel
// keeps the chip but sends nothing.
TEST_F(WriterRunTest, ChoosingAChipSetsItsTrimAndAsksTheConnectionBeforeItsProcessGoes) {
    const std::string trim =
        "QXT79=0.1{2},0.1{1,2,3,4,0x10.0x20,0x30.0x40},9,{1,{2}},a,b,c,1,2,3,4,0x3.0x80,7.8{0x31,0x32}";
    const std::string chip = "QXT79,0,0x0484,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,9,0,0,0,0,0,0,0,0,A";
    for (auto [version, state, word3] : {std::tuple{"3.111", 1, 0x0080u}, {"3.112", 2, 0u}}) {
        bltest::TempDir dir;
        bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
        plat::MessageRecorder box;
        const std::string table = std::string("9=0,0,0,0,0,0,0,100,0,0,0,0,0,0,0x01,0,0,0,0,0,0,0,") + version + ",0.0,0.0,0.0,0";
        bstest::ProgrammerWindow w(dir, &block_, "ddfstub", chip, {{"TimeTable", table}, {"Trim_RC", trim}});
        ASSERT_TRUE(w.started);
        CWriterMainDlg& dlg = w.dlg;
        ASSERT_EQ(dlg.LoadIc("QXT79", false), 1) << testing::PrintToString(box.texts());
        EXPECT_EQ(dlg.rcTrimState, state) << version;
        const uint8_t* o = dlg.image.area(Area::Option);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(unsigned(o[6] | o[7] << 8), word3) << version;
        EXPECT_EQ(size_t(std::count(o, o + dlg.image.areaSize(Area::Option), 0)),
                  dlg.image.areaSize(Area::Option) - (word3 ? 1 : 0)) << version;
        EXPECT_EQ(dlg.writerTrim, 1);
        EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    }

    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    StandIn<NotingWriter>(dlg);
    dlg.writerInitialised = 1;
    dlg.connectionStatus = 0;
    block_.writerModel = 3;
    block_.firmwareVersion = 0x0105;
    // Another firmware in the writer: the update is asked for and the chip is not taken.
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 0);
    EXPECT_EQ(box.texts().front(), "Update Firmware to proceed");
    EXPECT_EQ(dlg.body(), nullptr);
    EXPECT_TRUE(NotingWriter::ops.empty());
    dlg.writerCode = dlg.ExpectedFirmware();
    dlg.writerVersion = NewestFirmwareVersion(dlg.writerCode);
    int asked = 0;
    bool answer = false;
    dlg.connectMethodDialog = [&](CWriterSession::ConnectMethod&) { return ++asked, answer; };
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1);
    dlg.runner.WaitForWork();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dlg.body()->name, "QX48C10");
    EXPECT_EQ(dlg.busy, 0);
    EXPECT_TRUE(NotingWriter::ops.empty());
    EXPECT_EQ(dlg.processState, 0);
    answer = true;
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1);
    dlg.runner.WaitForWork();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(NotingWriter::ops, (std::vector<std::pair<int, int>>{{7, 32}, {7, 255}}));
    EXPECT_EQ(dlg.processState, 1);
    // The firmware of this Pro writer does not know write IC protection.
    EXPECT_EQ(dlg.writeIcProtection, 2);
    // Without a process to follow nothing is asked.
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(asked, 2);
}

// The voice chip VQ115 cannot be identified: the writer is not asked and the status list says so.
TEST_F(WriterRunTest, TheVoiceChipVq115IsNotIdentified) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "VQ115,5,0x0115,0x0007,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("VQ115", false), 1) << testing::PrintToString(box.texts());
    StandIn<FailingWriter>(dlg);
    uint16_t id = 0;
    EXPECT_EQ(dlg.runner.IdentifyIc(false, &id), 1);
    EXPECT_EQ(id, 0x0007);
    EXPECT_TRUE(FailingWriter::ops.empty());
    EXPECT_EQ(dlg.texts[kCtlVerifyCodeHidden], "N/A");
    ASSERT_FALSE(dlg.messages.empty());
    EXPECT_EQ(dlg.messages.back(), "Not supported this function for this type of IC");
    const size_t lines = dlg.messages.size();
    EXPECT_EQ(dlg.runner.IdentifyIc(true, &id), 1);
    EXPECT_EQ(dlg.messages.size(), lines);
}

// "Check ID" is ticked as a chip is chosen for the chips that answer an identity: an OTP chip
// without the data flag, a flash chip with either identity bit; never VQ58, never while Internal
// Functions has the check closed. Program then checks the chip the writer answers.
TEST_F(WriterRunTest, CheckIdIsTickedForTheChipsThatAnswerAnIdentity) {
    const struct {
        const char* body;
        bool ticked;
    } cases[] = {
        {"QXT10,0,0x0901,0x0011,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A", true},
        // The data flag: field 11 names no data area.
        {"QXT11,0,0x0902,0x0012,0,0x400,0x8000,8,0,0,0xF0000000,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A", false},
        // Flash chips (field 2 is 1): bits 4-5 of field 31 are the identity bits.
        {"QXT12,1,0x0903,0x0013,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0x20,A", true},
        {"QXT13,1,0x0904,0x0014,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A", false},
        {"VQ58,0,0x0058,0x0015,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A", false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.body).substr(0, std::string(c.body).find(','));
        bltest::TempDir dir;
        bltest::ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
        plat::MessageRecorder box;
        bstest::ProgrammerWindow w(dir, &block_, "ddfstub", c.body);
        ASSERT_TRUE(w.started) << name;
        CWriterMainDlg& dlg = w.dlg;
        ASSERT_EQ(dlg.LoadIc(name, false), 1) << name << testing::PrintToString(box.texts());
        EXPECT_EQ(dlg.choices.checkId, c.ticked) << name;
        dlg.choices.checkId = !c.ticked;
        dlg.RefreshPanel();
        EXPECT_EQ(dlg.choices.checkId, !c.ticked) << name << ": a refresh keeps the user's choice";
        dlg.checkIdSetting = false;
        dlg.RefreshPanel();
        EXPECT_FALSE(dlg.choices.checkId) << name << ": the check closed";
    }
    // The OTP chip ticked, downloaded and programmed: the writer answers the chip it was given.
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    ASSERT_TRUE(dlg.choices.checkId);
    const std::string file = dir_ / "t.otp";
    ASSERT_TRUE(dlg.SaveFile(file, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(file));
    ASSERT_TRUE(dlg.choices.checkId);
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.runner.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.texts[kCtlVerifyCodeHidden], "QX48C10");
}

// The console's download of a raw V58 file takes it for a chip of the programming kinds only.
TEST_F(WriterRunTest, TheConsoleTakesARawFileOnlyForAProgrammingChip) {
    plat::MessageRecorder box;
    // VQ58 as a chip of kind 6 (field 2 is 8).
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "VQ58,8,0x0058,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    std::vector<std::string> lines;
    w.app.writeLine = [&](const std::string& l) { lines.push_back(l); };
    block_.runMode = 2;
    const std::string file = dir_.Write("a b/raw.v58", std::string(16, '\x5A'));
    EXPECT_EQ(w.dlg.console.Run(2, "/F \"" + file + "\" /M VQ58 /K DIP16", "", false), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Invalid or Not supported MCU Body Name !"});
    block_.runMode = 0;
}

// Internal Functions' Examine: the chip is let go and the builder's check of the chip
// descriptions is shown.
TEST_F(WriterRunTest, ExamineResetsTheViewAndShowsTheBuildersReport) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    ASSERT_EQ(w.dlg.LoadIc("QX48C10", false), 1);
    EXPECT_TRUE(w.dlg.OnExamineDescriptions());
    EXPECT_EQ(w.dlg.body(), nullptr);
    EXPECT_TRUE(w.app.currentFile.empty());
    ASSERT_EQ(box.count(), 1u);
    EXPECT_FALSE(box.texts().front().empty());
}

// Internal Functions' "Write Identify": off clears the option words' identification places,
// on writes the identification code there again.
TEST_F(WriterRunTest, WriteIdentifyPutsTheCodeIntoTheOptionWordsOrTakesItOut) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48W64,0,0x0490,0x0001,0,0x400,0x8000,64,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48W64", false), 1) << testing::PrintToString(box.texts());
    ASSERT_EQ(dlg.image.areaSize(Area::Option), 128u);
    dlg.idCodeEnabled = 1;
    dlg.idCode = "AB";
    // Words 26 to 29 hold the code in their bits 8 to 13.
    auto codePlaces = [&] {
        const uint8_t* o = dlg.image.area(Area::Option);
        int bits = 0;
        for (int word = 26; word <= 29; ++word) bits |= o[2 * word + 1] & 0x3F;
        return bits;
    };
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        CInternalFunctionsDlg page(w.app);
        dlg.FillInternalFunctions(page);
        page.values[CInternalFunctionsDlg::kWriteIdentify] = 1 - on;
        dlg.ApplyInternalFunctions(page);
        page.values[CInternalFunctionsDlg::kWriteIdentify] = on;
        dlg.ApplyInternalFunctions(page);
        EXPECT_EQ(dlg.writeIdentify, on);
        EXPECT_EQ(codePlaces() != 0, on == 1);
    }
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

TEST_F(WriterRunTest, TheWriterModelDecidesWhichChipsItTakes) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    auto& body = const_cast<drvtable::DriverBody&>(*dlg.body());
    const struct {
        int model;
        int32_t firmware;
        uint32_t kind;
        uint8_t code, bodyClass;
        const char* message;  // null: taken
    } cases[] = {
        {0, 0x0105, 1, 0, 0, nullptr},
        {0, 0x0105, 1, 14, 0, "This writer cannot support this IC! Please use InkpressPro"},
        {1, 0x0105, 2, 14, 0, nullptr},
        {1, 9, 1, 14, 0, "The writer's firmware does not support this IC, please update it first."},
        {1, 5, 1, 0, 0, "The writer's firmware does not support this IC, please update it first."},
        {1, 1, 1, 9, 0, nullptr},
        {1, 1, 2, 9, 0, "The writer's firmware does not support this IC, please update it first."},
        {5, 0x0136, 1, 0, 30, "This writer cannot support this IC! Please use InkpressPro"},
        {5, 0x0136, 1, 0, 1, nullptr},
        {3, 0x0136, 1, 14, 29, nullptr},
    };
    for (const auto& c : cases) {
        block_.writerModel = c.model;
        block_.firmwareVersion = c.firmware;
        body.kind = c.kind;
        body.powerOnKey = c.code;
        body.bodyClass = c.bodyClass;
        box.Clear();
        EXPECT_EQ(dlg.CheckWriterSupportsIc(), c.message ? 0 : 1) << c.model << " " << c.firmware;
        EXPECT_EQ(box.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.model << " " << c.firmware;
    }
}

TEST_F(WriterRunTest, TheConnectionMethodDialogAndThe3VRequestDecideWhetherTheDownloadRuns) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    StandIn<NotingWriter>(dlg);
    block_.writerModel = 3;
    block_.firmwareVersion = 0x0105;
    dlg.buzzer = 3;
    int shown = 0;
    bool answer = false;
    dlg.connectMethodDialog = [&](ConnectMethod& m) {
        ++shown;
        EXPECT_FALSE(m.threeVolt);
        m.buzzer = 0;
        m.vddDetection = 0;
        return answer;
    };
    // Cancel: nothing is sent and the settings stay.
    NotingWriter::ops.clear();
    EXPECT_EQ(dlg.runner.DownloadWorker(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(NotingWriter::ops.empty());
    EXPECT_EQ(dlg.buzzer, 3);
    EXPECT_EQ(dlg.vddDetection, 1);
    // OK: the settings are kept in the user's settings file and go with the download.
    answer = true;
    EXPECT_EQ(dlg.runner.DownloadWorker(), 1);
    EXPECT_EQ(dlg.buzzer, 0);
    ASSERT_NE(w.app.settingsPath(), w.app.configPath());
    const std::string config = plat::ReadFileBytes(w.app.settingsPath()).value_or("");
    EXPECT_NE(config.find("Buzzer_Sound=0"), std::string::npos) << config;
    EXPECT_NE(config.find("VDD Detection=Off"), std::string::npos) << config;
    // The prompt switched off: no dialog.
    dlg.promptBeforeDownload = 0;
    EXPECT_EQ(dlg.runner.DownloadWorker(), 1);
    EXPECT_EQ(shown, 2);
    // A 3 V request that the chip and writer cannot take says so and sends nothing.
    dlg.request3V = true;
    NotingWriter::ops.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(dlg.runner.DownloadWorker(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The package doesn't support 3V!\n");
    EXPECT_TRUE(NotingWriter::ops.empty());
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A sequencer that notes each transfer (kind, flag and the first byte of the buffer it sends);
// the transfer of `failKind` fails.
struct TransferWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        sent.clear();
        failKind = -1;
    }
    static inline std::vector<std::array<int, 3>> sent;
    static inline int failKind = -1;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int, int, int e, int) {
        if (op == 10) block->deviceType = 0x401;
        if (op != 7) return 0;
        const programming::DataArea area = a == 26   ? block->deviceDescription
                                           : a == 27 ? block->rcCalibration
                                           : a == 25 ? block->programData
                                           : a == 29 ? block->autoCommand
                                           : a == 28 ? block->generalBuffer
                                                     : programming::DataArea{};
        sent.push_back({a, e, area.data && area.size > 0 ? area.data[0] : -1});
        return a == failKind ? 1 : 0;
    }
};

// A system-in-package chip of the test's own (bits 14 and 15 of its second identification word):
// the download needs the slave's package, then sends the slave's blocks after the master's and
// gives the master's buffers back; a slave block that fails leaves the download undone.
TEST_F(WriterRunTest, ASystemInPackageChipSendsItsSlaveAfterTheMaster) {
    bltest::ScopedEnv temp("TMPDIR", dir_.path().c_str());
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48S10,0,0x0482,0xC001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    // The SIP driver names a slave whose file is not there: the chip is chosen without its slave.
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S10=QX48C10,0,gone.mtp\n"
                                                           "[SlaveICPinConfig]\nQX48C10=1,1\n"
                                                           "[SlaveIC PinConfigTable]\nconfig1=0,16DIP,0x10\n"));
    ASSERT_EQ(dlg.LoadIc("QX48S10", false), 1);
    EXPECT_EQ(dlg.sipFlag, 1);
    StandIn<TransferWriter>(dlg);
    block_.writerModel = 3;  // the Pro model: the slave's area data goes in a block of its own
    block_.firmwareVersion = 0x0105;
    dlg.promptBeforeDownload = 0;
    {
        // No slave was chosen: nothing goes.
        plat::MessageRecorder refused;
        TransferWriter::sent.clear();
        EXPECT_EQ(dlg.runner.DownloadWorker(), 0);
        EXPECT_EQ(refused.texts(), std::vector<std::string>{"Package not defined for Slave IC!"});
        EXPECT_TRUE(TransferWriter::sent.empty());
    }
    // The slave as its selection leaves it, its second package chosen.
    CSipInfo& sip = dlg.sip;
    sip.packageNames = {"16DIP", "8SOP"};
    sip.deviceImage.assign(16, 0x26);
    sip.rcData.assign(4, 0x27);
    sip.downloadImage.assign(8, 0x25);
    sip.autoCommand.assign(6, 0x29);
    sip.areaData.assign(10, 0x28);
    plat::ini::WriteString(sip.CommonPath(), "SIP_COMMON", "Pack", "0x10,0x110");
    plat::ini::WriteString(sip.CommonPath(), "SIP_COMMON", "ASIC_PACK_OFFSET", "0x3,0x2,0x10");
    dlg.packageName = "8sop";
    TransferWriter::sent.clear();
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.processState, 1);
    // The package's value in the slave's image, its sum made again.
    EXPECT_EQ(sip.deviceImage[3], 0x10);
    EXPECT_EQ(sip.deviceImage[4], 0x01);
    EXPECT_EQ(uint16_t(sip.deviceImage[14] | sip.deviceImage[15] << 8), uint16_t(-(12 * 0x26 + 0x10 + 0x01)));
    const auto master = std::find_if(TransferWriter::sent.begin(), TransferWriter::sent.end(),
                                     [](const auto& t) { return t[0] == 255; });
    ASSERT_NE(master, TransferWriter::sent.end());
    using Sent = std::vector<std::array<int, 3>>;
    EXPECT_EQ(Sent(master + 1, TransferWriter::sent.end()),
              (Sent{{28, block_.stepTexts, 0x28}, {26, 0, 0x26}, {27, 0, 0x27}, {25, 0, 0x25}, {29, 0, 0x29}}));
    for (const programming::DataArea& a : {block_.deviceDescription, block_.rcCalibration, block_.programData,
                                           block_.autoCommand, block_.generalBuffer})
        for (const std::vector<uint8_t>* v : {&sip.deviceImage, &sip.rcData, &sip.downloadImage, &sip.autoCommand,
                                              &sip.areaData})
            EXPECT_NE(a.data, v->data()) << "the master's buffers are back";
    for (int kind : {28, 26, 27, 25, 29}) {
        SCOPED_TRACE(kind);
        TransferWriter::failKind = kind;
        TransferWriter::sent.clear();
        dlg.processState = 0;
        EXPECT_EQ(dlg.runner.DownloadWorker(), 0);
        EXPECT_EQ(dlg.processState, 0);
        ASSERT_FALSE(TransferWriter::sent.empty());
        EXPECT_EQ(TransferWriter::sent.back()[0], kind) << "nothing after the failed block";
    }
    TransferWriter::failKind = -1;
    // A chip chosen with a writer on line: its process settings take the slave's blocks too.
    TransferWriter::sent.clear();
    EXPECT_EQ(dlg.DownloadProcessSettings(), 1);
    ASSERT_GE(TransferWriter::sent.size(), 5u);
    EXPECT_EQ(Sent(TransferWriter::sent.end() - 5, TransferWriter::sent.end()),
              (Sent{{28, block_.stepTexts, 0x28}, {26, 0, 0x26}, {27, 0, 0x27}, {25, 0, 0x25}, {29, 0, 0x29}}));
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A slave IC with an external flash is erased when the driver's process bits ask for Erase, as a
// flash slave is.
TEST_F(WriterRunTest, ASipSlaveWithAnExternalFlashIsErased) {
    bltest::ScopedEnv temp("TMPDIR", dir_.path().c_str());
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48S10,0,0x0482,0xC001,0,0x400,0x8000,8,0,0,0xF0000000,0x30000,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    block_.writerModel = 3;
    block_.firmwareVersion = 0x0105;
    // The slave: an OTP chip with an external flash (the chip itself, from its own file, saved
    // while the SIP driver names no slave for it).
    plat::MakeDirectories(dir_ / "prog/SIP");
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S99=QX48C10,0,slave.mtp\n"));
    ASSERT_EQ(dlg.LoadIc("QX48S10", false), 1) << testing::PrintToString(box.texts());
    ASSERT_EQ(dlg.body()->kind, 1u);
    ASSERT_TRUE(dlg.SaveFile(dir_ / "prog/SIP/slave.mtp", false));
    for (const auto& [process, erased] : std::vector<std::pair<const char*, bool>>{{"0x2D", true}, {"0x2C", false}}) {
        SCOPED_TRACE(process);
        dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes(std::string("[Sip Setting]\nQX48S10=QX48S10,0,slave.mtp\n"
                                                                            "[SlaveICPinConfig]\nQX48S10=1,1\n"
                                                                            "[SlaveIC PinConfigTable]\nconfig1=0,DIP16,0x10\n"
                                                                            "[Operation]\nQX48S10=") +
                                                                process + "\n"));
        dlg.sip.autoCommand.clear();
        dlg.LoadIc("QX48S10", false);
        ASSERT_GT(dlg.sip.autoCommand.size(), 2u) << testing::PrintToString(box.texts());
        EXPECT_EQ((dlg.sip.autoCommand[2] & kOpBitErase) != 0, erased);
        EXPECT_NE(dlg.sip.autoCommand[2] & kOpBitProgram, 0);
    }
}

// Choosing a system-in-package chip makes its slave ready from the SIP driver and the slave's
// file: its packages, its download image and its run; the builder is told the slave between the
// two "SLAVE" marks and the master again after them. Each way the slave can fail has its message.
TEST_F(WriterRunTest, ChoosingASystemInPackageChipPreparesItsSlave) {
    bltest::ScopedEnv temp("TMPDIR", dir_.path().c_str());
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48S10,0,0x0482,0xC001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    block_.writerModel = 3;
    block_.firmwareVersion = 0x0105;
    // The slave's file: a QX48C10 program saved in the SIP folder.
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    dlg.image.area(Area::Program)[0] = 0x5A;
    plat::MakeDirectories(dir_ / "prog/SIP");
    ASSERT_TRUE(dlg.SaveFile(dir_ / "prog/SIP/slave one.mtp", false));
    const std::string driver = "[Sip Setting]\nQX48S10 = QX48C10 , 0 , slave one.mtp\n"
                               "[SlaveICPinConfig]\nQX48C10=2,1,2\n"
                               "[SlaveIC PinConfigTable]\nconfig1=0,DIP16,0x10\nconfig2=0,SOP16,0x11\n"
                               "[Operation]\nQX48C10=0x2C\n";
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes(driver));

    // The test's builder gives the slave's packages no values: the chip stays chosen with its slave
    // made ready, the slave's package still to be found.
    dlg.packageName = "SOP16";
    EXPECT_EQ(dlg.LoadIc("QX48S10", false), 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"Package not defined for Slave IC!"});
    EXPECT_EQ(dlg.newIc, 1);
    EXPECT_EQ(dlg.sipFlag, 1);
    EXPECT_EQ(dlg.sipError, -1);
    CSipInfo& sip = dlg.sip;
    EXPECT_EQ(sip.packageNames, (std::vector<std::string>{"DIP16", "SOP16"})) << "the slave's packages";
    EXPECT_FALSE(sip.autoCommand.empty()) << "program, verify and lock";
    ASSERT_GT(sip.downloadImage.size(), 2u);
    EXPECT_EQ(sip.downloadImage[0], 0x5A) << "the slave file's program";
    EXPECT_EQ(plat::ini::GetString(sip.CommonPath(), "SIP_COMMON", "SLAVE", ""), "0");
    EXPECT_EQ(dlg.body()->name, "QX48S10");

    // A slave file of another chip, and a driver that leaves the slave incomplete: each its own
    // message, and the chip is not chosen.
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes(
                                       "[Sip Setting]\nQX48S10=QX48R30,0,slave one.mtp\n"
                                       "[SlaveICPinConfig]\nQX48R30=1,1\n[SlaveIC PinConfigTable]\nconfig1=0,DIP16,0x10\n"));
    {
        plat::MessageRecorder refused;
        EXPECT_EQ(dlg.LoadIc("QX48S10", false), 0);
        EXPECT_EQ(refused.texts(), std::vector<std::string>{"This SIP file is not supported by the IC."});
        EXPECT_EQ(dlg.sipError, 1);
    }
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S10=QX48C10,0,slave one.mtp\n"));
    {
        plat::MessageRecorder refused;
        EXPECT_EQ(dlg.LoadIc("QX48S10", false), 0);
        EXPECT_EQ(refused.texts(), std::vector<std::string>{"ERR_0043: Fail to get slave ic inforamtion."});
    }
    // No slave named for the chip: a plain chip.
    dir_.Write("prog/SIP/SIP.drv", chipdata::EncodeCfgBytes("[Sip Setting]\nQX48S99=QX48C10,0,slave one.mtp\n"));
    EXPECT_EQ(dlg.LoadIc("QX48S10", false), 1);
    EXPECT_EQ(dlg.sipFlag, 0);
}

TEST_F(WriterRunTest, AWritersTextShowsItsFailingAddressAsAreaAndOffset) {
    bstest::ProgrammerWindow w(dir_, &block_);
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    block_.writerModel = 1;
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Verify Error@@@10000@@@ROM", "Verify Error (Code:Address->0H)"},
        {"Verify Error@@@10246@@@ROM", "Verify Error (Code:Address->123H)"},  // word offsets
        {"Program Error@@@10802@@@ROM", "Program Error (Option:Address->1H)"},  // after 800H program bytes
        {"Verify Error@@@7FFFFF@@@ROM", "Verify Error (Unknown:Address->0H)"},
        {"Complete and ok", "Complete and ok"},
        {"Writer Error($$$0012", "Writer Error(ERR_?\?\?\?,SEL_?\?\?\?)"},
    };
    for (const auto& c : cases) EXPECT_EQ(dlg.DecodeStatusText(c.text), c.shown) << c.text;
    dlg.OnStatusMessage(256, cases[0].text);
    EXPECT_EQ(dlg.messages.back(), cases[0].shown);
    dlg.OnStatusMessage(257, cases[0].text);
    EXPECT_EQ(dlg.messages.back(), cases[0].text);
}

// A writer's error code after "$$$" comes with the selection code of the opened image's device
// image; a chip chosen without a file leaves both unknown, whatever file was open before.
TEST_F(WriterRunTest, AWritersErrorCodeComesWithTheOpenedImagesSelectionCode) {
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    const std::string unknown = "Writer Error(ERR_?\?\?\?,SEL_?\?\?\?)";
    EXPECT_EQ(dlg.DecodeStatusText("Writer Error ( $$$1A"), unknown);
    const std::string source = dir_ / "my files/a chip.mtp";
    plat::MakeDirectories(dir_ / "my files");
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));
    // The device image's preparation leaves the area data in the state block: the code the
    // decoding makes again.
    dlg.PrepareDeviceImage(0);
    const programming::DataArea& area = block_.generalBuffer;
    ASSERT_TRUE(area.present() && area.size >= 5);
    const unsigned at = 1u + unsigned(area.data[3] | area.data[4] << 8);
    ASSERT_LE(at + 2, unsigned(area.size));
    const std::string sel = plat::StrPrintf("SEL_%04X)", unsigned(area.data[at] | area.data[at + 1] << 8));
    EXPECT_EQ(dlg.DecodeStatusText("Writer Error ( $$$1A"), "Writer Error(ERR_001A," + sel);
    EXPECT_EQ(dlg.DecodeStatusText("Writer Error$$$FFFF"), "Writer Error(ERR_?\?\?\?," + sel);
    dlg.OnStatusMessage(256, "Writer Error ( $$$1A");
    EXPECT_EQ(dlg.messages.back(), "Writer Error(ERR_001A," + sel);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(dlg.DecodeStatusText("Writer Error ( $$$1A"), unknown);
}

// An OTP chip with an external flash names a writer error's address in the voice area "Data":
// the flash holds the chip's data.
TEST_F(WriterRunTest, AWritersAddressInTheExternalFlashIsNamedData) {
    bstest::ProgrammerWindow w(dir_, &block_, "ddfstub",
                               "QX48E10,0,0x0401,0x0001,0,0x400,0x8000,8,0,0,0xF0000000,0x30000,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48E10", false), 1);
    ASSERT_TRUE(dlg.body()->noDataArea);
    block_.writerModel = 1;
    EXPECT_EQ(dlg.DecodeStatusText("Verify Error@@@120@@@Voice"), "Verify Error (Data:Address->120H)");
}

// The engineering setting "Check ID" closed tells the builder that the writer checks no ID
// (FuncMap bit 2 cleared); open, the bit stays as the builder has it. IC lock detection off
// clears bit 4 either way.
TEST_F(WriterRunTest, CheckIdClosedClearsTheIdCheckOfTheDeviceImage) {
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    const auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(dlg.link.ddfEntries["ModifyInfo"]);
    ASSERT_TRUE(modify);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        dlg.checkIdSetting = open;
        ASSERT_TRUE(modify("FuncMap=31", 1));
        ASSERT_TRUE(dlg.PrepareDeviceImage(0));
        int funcMap = 0;
        ASSERT_TRUE(dlg.FindParamValue("FuncMap", &funcMap));
        EXPECT_EQ(funcMap, open ? 0x0F : 0x0B);
    }
}

// A Pro writer whose serial-data block (kind 32) is the test's.
struct SerialWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        stored.clear();
    }
    static inline std::vector<uint8_t> stored;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int, int, int, int) {
        if (op == 8 && a == 32) {
            programming::DataArea& g = block->generalBuffer;
            std::fill_n(g.data, g.size, 0);
            std::copy_n(stored.begin(), std::min<size_t>(stored.size(), size_t(g.size)), g.data);
        }
        return 0;
    }
};

TEST_F(WriterRunTest, TheProModelsSerialBlockNamesThePackageTheUploadTakes) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    const drvtable::DriverBody* b = dlg.body();
    ASSERT_FALSE(b->packages.empty());
    const std::string last = w.app.driverTable().GetPinConfigName(b->packages.back(), false);
    ASSERT_FALSE(last.empty());
    StandIn<SerialWriter>(dlg);
    block_.writerModel = 3;
    // A block of one 256-byte package record after the 16-byte head, closed by its sum.
    auto serialBlock = [](const std::string& name, uint16_t length, bool goodSum) {
        std::vector<uint8_t> v(length, 0);
        v[0] = uint8_t(length), v[1] = uint8_t(length >> 8), v[2] = 1, v[3] = 16;
        std::copy(name.begin(), name.end(), v.begin() + 16 + 7);
        uint32_t sum = 0;
        for (size_t i = 0; i + 2 < v.size(); ++i) sum += v[i];
        sum = goodSum ? 0u - sum : sum;
        v[length - 2] = uint8_t(sum), v[length - 1] = uint8_t(sum >> 8);
        return v;
    };
    const struct {
        std::string name;
        uint16_t length;
        bool goodSum;
        int result;
        const char* message;
    } cases[] = {
        {last, 274, true, 0, nullptr},
        {"NOSUCHPACKAGE", 274, true, 0xFFFF, LoadString(164)},
        {last, 200, true, 0xFFFF, LoadString(111)},  // shorter than its package record
        {last, 274, false, 0xFFFF, LoadString(111)},
    };
    for (const auto& c : cases) {
        SerialWriter::stored = serialBlock(c.name, c.length, c.goodSum);
        const_cast<drvtable::DriverBody*>(b)->selectedPackage = 0;
        dlg.messages.clear();
        EXPECT_EQ(dlg.runner.UploadSerialBlock(), c.result) << c.name << " " << c.length;
        if (c.message) EXPECT_EQ(dlg.messages, std::vector<std::string>{c.message}) << c.name;
        else EXPECT_EQ(b->selectedPackage, b->packages.size() - 1);
    }
    EXPECT_EQ(box.count(), 0u);
}

}  // namespace
}  // namespace burnstation

namespace burnstation {
namespace {

// The update dialog against the virtual Plus writer through the real sequencer: the firmware of
// the folder is written, read back and compared; a writer whose read-back differs stops there.
TEST_F(WriterRunTest, TheFirmwareUpdateWritesReadsBackAndStopsAtAMismatch) {
    plat::MessageRecorder box({plat::IDYES, plat::IDYES, plat::IDYES});
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);

    MainPanelHost host(dlg);

    CFirmwareUpdateDlg update(host);
    update.settleMs = update.reconnectMs = 0;
    std::vector<int> progress;
    update.onProgress = [&](int v) { progress.push_back(v); };
    ASSERT_TRUE(update.Open()) << testing::PrintToString(box.texts());
    ASSERT_EQ(update.rows.size(), 2u);
    EXPECT_EQ(update.rows[0].name, "InkpressPlus F/W");
    EXPECT_EQ(update.rows[0].current, "0136H");
    // No file yet: Start refuses with the folder's name.
    EXPECT_FALSE(update.Start());
    EXPECT_EQ(box.texts().back(), "ERR_0040: No F/W File found in directory \"WriterFW\"");

    std::vector<uint8_t> image(0x400);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 1);
    plat::MakeDirectories(w.app.programFolder() + "/WriterFW");
    plat::MakeDirectories(w.app.programFolder() + "/LCDData");
    dir_.Write("prog/LCDData/LCDDataFlash.bin", "lcd");
    const std::string hex = w.app.programFolder() + "/WriterFW/InkpressPro_0136.hex";
    {
        FILE* f = std::fopen(hex.c_str(), "w");
        ASSERT_TRUE(f);
        WriteHexData(f, 0x1200, image.data(), uint32_t(image.size()));
        WriteHexEnd(f);
        std::fclose(f);
    }
    ASSERT_TRUE(update.Open());
    EXPECT_EQ(update.rows[0].next, "0136H");
    box.Clear();
    // The writer already runs that firmware: the question, answered Yes, then the update.
    EXPECT_TRUE(update.Start()) << testing::PrintToString(box.texts());
    ASSERT_EQ(box.texts().size(), 2u) << testing::PrintToString(box.texts());
    EXPECT_EQ(box.texts()[0], "F/W Version is newest !\nDo you still wish to update?");
    EXPECT_EQ(box.texts()[1], "Update F/W OK");
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 10, 40, 85, 90, 91, 100}));

    bltest::ScopedEnv fault("QXVWRITER_FAULT", "readback");
    box.Clear();
    progress.clear();
    EXPECT_EQ(update.UpdateWriterFirmware(1, hex), 7);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0038: Update F/W Failed ! (SID-07)"});
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 10, 40, 85, 100}));
}


// A block whose last word completes its 16-bit sum.
std::string WithSum(std::string b) {
    uint32_t sum = 0;
    for (unsigned char c : b) sum += c;
    const uint16_t s = uint16_t(0x10000 - (sum & 0xFFFF));
    b += char(s & 0xFF);
    b += char(s >> 8);
    return b;
}

// The Plus model's LCD flash data: "Z", its length, the version at byte 5, the sum.
std::string FlashData(uint16_t version, size_t length = 40) {
    std::string b(length - 2, '\0');
    b[0] = 'Z';
    b[1] = char(length & 0xFF);
    b[2] = char(length >> 8);
    b[5] = char(version & 0xFF);
    b[6] = char(version >> 8);
    for (size_t i = 7; i < b.size(); ++i) b[i] = char(i * 3);
    return WithSum(b);
}

TEST(WriterLcdBlock, TheLengthVersionAndSumOfEachModelsBlock) {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::string header(32, '\0');
    header[0] = 0x22;
    header[2] = 0x31, header[3] = 0x02, header[4] = 0x01;
    const std::string pro = WithSum(header);
    std::string damaged = FlashData(0x123);
    damaged[10] ^= 1;
    const struct {
        int model;
        std::string block;
        uint32_t length;
        std::optional<uint32_t> version;
    } cases[] = {
        {1, FlashData(0x123), 40, 0x123},
        {1, damaged, 40, std::nullopt},                   // the sum does not check
        {1, FlashData(0x123).substr(0, 30), 40, std::nullopt},  // shorter than its length
        {1, "Y" + FlashData(0x123).substr(1), 0, std::nullopt}, // no "Z"
        {3, pro, 34, 0x010231},
        {3, pro.substr(0, 32), 34, std::nullopt},
        {3, std::string(32, '\0'), 0, std::nullopt},
        {3, "", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> b = bytes(c.block);
        EXPECT_EQ(WriterLcdLength(c.model, b), c.length) << c.model << " " << c.block.size();
        EXPECT_EQ(WriterLcdVersion(c.model, b), c.version) << c.model << " " << c.block.size();
    }
}

// The Plus writer takes the flash data file and gives its version back; a writer without LCD
// data, and a file whose sum does not check, give none.
TEST_F(WriterRunTest, ThePlusWriterTakesTheLcdFlashDataAndReportsItsVersion) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), std::nullopt);
    // The LCD chip is not in the driver: nothing is sent.
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 0);
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0030: Find or Load Driver Failed !"});
    dlg.lcdReferenceChip = "QX48C10";
    // No file: nothing to send, and no failure.
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), std::nullopt);
    dir_.Write("prog/LCDData/LCDDataFlash.bin", FlashData(0x0123));
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), 0x0123u);
    std::string damaged = FlashData(0x0124);
    damaged[20] ^= 0x40;
    dir_.Write("prog/LCDData/LCDDataFlash.bin", damaged);
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), std::nullopt);
    // Choosing a chip sends the LCD data first in Security Mode only.
    dir_.Write("prog/LCDData/LCDDataFlash.bin", FlashData(0x0125));
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), std::nullopt);
    dlg.securityMode = true;
    dlg.securityDeviceCodes = {dlg.body()->deviceCode};
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), 0x0125u);
    EXPECT_EQ(dlg.body()->name, "QX48C10");
}

// A sequencer that keeps what each LCD transfer sends, by sub-data type.
struct LcdWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        sent.clear();
        failSub = -1;
    }
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static inline std::map<int, std::vector<uint8_t>> sent;
    static inline int failSub = -1;
    static int FunOperate(int op, int a, int, int, int, int e) {
        if (op != 7 || a != 33) return op == 8 ? 1 : 0;
        sent[e].assign(block->generalBuffer.data, block->generalBuffer.data + block->generalBuffer.size);
        return e == failSub ? 1 : 0;
    }
};

// The Pro writer takes the LCD program of its variant: the header with its version and sum, the
// code, in Security Mode the security block, and the option words.
TEST_F(WriterRunTest, TheProWriterTakesTheLcdProgramInItsPieces) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < dlg.image.areaSize(Area::Program); ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 5 + 3);
    plat::MakeDirectories(w.app.programFolder() + "/LCDData");
    ASSERT_TRUE(dlg.SaveFile(w.app.programFolder() + "/LCDData/InkpressProLCD_0030.MTP", false));
    ASSERT_TRUE(dlg.SaveFile(w.app.programFolder() + "/LCDData/InkpressProSClcd_0031.MTP", false));
    const std::vector<uint8_t> code(dlg.image.area(Area::Program), dlg.image.area(Area::Program) + 2 * dlg.body()->romWords);
    dlg.FindWriterFiles();
    dlg.lcdReferenceChip = "QX48C10";
    block_.writerModel = 3;
    StandIn<LcdWriter>(dlg);

    ASSERT_EQ(dlg.SendWriterLcdData(1, 10), 1) << testing::PrintToString(box.texts());
    ASSERT_EQ(LcdWriter::sent.size(), 3u);
    const std::vector<uint8_t>& header = LcdWriter::sent[1];
    ASSERT_EQ(header.size(), 34u);
    EXPECT_EQ(WriterLcdVersion(3, header), 0x30u);
    EXPECT_EQ(LcdWriter::sent[2], code);
    EXPECT_EQ(LcdWriter::sent[3], std::vector<uint8_t>(dlg.image.area(Area::Option),
                                                       dlg.image.area(Area::Option) + 2 * dlg.body()->optionWords));

    // Security Mode takes the SC file and sends the security block with the version and value.
    LcdWriter::sent.clear();
    dlg.securityMode = true;
    ASSERT_EQ(dlg.SendWriterLcdData(2, 0x12345678), 1);
    EXPECT_EQ(WriterLcdVersion(3, LcdWriter::sent[1]), 0x31u);
    const std::vector<uint8_t>& sec = LcdWriter::sent[4];
    ASSERT_EQ(sec.size(), 64u);
    EXPECT_EQ(plat::GetU16LE(&sec[2]), 0x31);
    EXPECT_EQ(plat::GetU16LE(&sec[4]), 0xFF00);
    EXPECT_EQ(plat::GetU32LE(&sec[8]), 0x12345678u);
    EXPECT_EQ(sec[40], 0xFF);
    // A failing piece ends the transfer there.
    LcdWriter::sent.clear();
    LcdWriter::failSub = 2;
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 0);
    EXPECT_EQ(LcdWriter::sent.count(4) + LcdWriter::sent.count(3), 0u);
    LcdWriter::failSub = -1;
    // Without its file the Pro writer gets nothing.
    dlg.securityMode = false;
    dlg.firmwareFiles.clear();
    LcdWriter::sent.clear();
    EXPECT_EQ(dlg.SendWriterLcdData(1, 10), 0);
    EXPECT_TRUE(LcdWriter::sent.empty());
}

void WriteFirmwareHex(const std::string& path) {
    std::vector<uint8_t> image(0x200);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 1);
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    WriteHexData(f, 0x1200, image.data(), uint32_t(image.size()));
    WriteHexEnd(f);
    std::fclose(f);
}

// The LCD row shows what the writer holds and what the folder offers; a firmware of another MCU
// family is asked about, and the newer hardware refuses the older firmware.
TEST_F(WriterRunTest, TheUpdateDialogShowsTheLcdVersionsAndChecksTheChosenFirmware) {
    plat::MessageRecorder box({plat::IDYES, plat::IDOK, plat::IDOK, plat::IDNO});
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 1);
    const std::string fw = w.app.programFolder() + "/WriterFW/";
    plat::MakeDirectories(fw);
    WriteFirmwareHex(fw + "InkpressPro_0136.hex");
    WriteFirmwareHex(fw + "InkpressPro_0105.hex");
    WriteFirmwareHex(fw + "InkpressPro_E501_18.hex");
    MainPanelHost host(dlg);
    CFirmwareUpdateDlg update(host);
    update.settleMs = update.reconnectMs = 0;
    ASSERT_TRUE(update.Open());
    EXPECT_EQ(update.rows[1].current, "???");
    EXPECT_EQ(update.rows[1].next, "???");
    dir_.Write("prog/LCDData/LCDDataFlash.bin", FlashData(0x0123));
    dlg.FindWriterFiles();
    dlg.lcdReferenceChip = "QX48C10";
    ASSERT_EQ(dlg.SendWriterLcdData(1, 10), 1);
    dir_.Write("prog/LCDData/LCDDataFlash.bin", FlashData(0x0124));
    dlg.FindWriterFiles();
    ASSERT_TRUE(update.Open());
    EXPECT_EQ(update.rows[1].name, "InkpressPlus LCD Data");
    EXPECT_EQ(update.rows[1].current, "0123H");
    EXPECT_EQ(update.rows[1].next, "0124H");

    // The newer hardware ('J') with a firmware of code 10BH or below: refused, after the question
    // that nothing is newer (answered Yes).
    block_.writerType = 'J';
    update.firmwarePath = fw + "InkpressPro_0105.hex";
    box.Clear();
    EXPECT_FALSE(update.Start());
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"F/W Version is newest !\nDo you still wish to update?",
                                                     "The hardware can't use the old version of FW"}));
    // Another family's firmware: said, then asked (answered No).
    block_.writerType = 0;
    update.expectedCode = 0xE501;
    update.firmwarePath = fw + "InkpressPro_E501_18.hex";
    box.Clear();
    EXPECT_FALSE(update.Start());
    EXPECT_EQ(box.texts(), (std::vector<std::string>{"ERR_0034: Not supported F/W version !",
                                                     "The writer's F/W is for another MCU family !\nDo you still wish to update?"}));
}

class ProWriterRunTest : public WriterRunTest {
protected:
    bltest::ScopedEnv pro_{"QXVWRITER", "8009"};
};

// The Pro writer's update writes the firmware, then the LCD program of the folder, which the
// writer reports afterwards.
TEST_F(ProWriterRunTest, TheFirmwareUpdateSendsTheLcdProgramAfterTheFirmware) {
    plat::MessageRecorder box({plat::IDYES});
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 3);
    plat::MakeDirectories(w.app.programFolder() + "/WriterFW");
    WriteFirmwareHex(w.app.programFolder() + "/WriterFW/InkpressPro_0136.hex");
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    plat::MakeDirectories(w.app.programFolder() + "/LCDData");
    ASSERT_TRUE(dlg.SaveFile(w.app.programFolder() + "/LCDData/InkpressProLCD_0030.MTP", false));
    dlg.FindWriterFiles();
    dlg.lcdReferenceChip = "QX48C10";
    MainPanelHost host(dlg);
    CFirmwareUpdateDlg update(host);
    update.settleMs = update.reconnectMs = 0;
    ASSERT_TRUE(update.Open()) << testing::PrintToString(box.texts());
    EXPECT_EQ(update.rows[1].name, "InkpressPro LCD Data");
    EXPECT_EQ(update.rows[1].current, "???");
    EXPECT_EQ(update.rows[1].next, "0030H");
    box.Clear();
    EXPECT_TRUE(update.Start()) << testing::PrintToString(box.texts());
    EXPECT_EQ(box.texts().back(), "Update F/W OK");
    ASSERT_TRUE(update.Open());
    EXPECT_EQ(update.rows[1].current, "0030H");
    // Old LCD data with the generic Pro firmware of 282 on: the dialog closes with string 218.
    dlg.firmwareFiles["InkpressProLCD_"].version = 0x1A;
    box.Clear();
    EXPECT_FALSE(update.Open());
    EXPECT_EQ(box.texts(), std::vector<std::string>{"ERR_0042: LCD FW is outdated, update failed!"});
}
// The Pro writer's LCD chip, in a tool folder of the test's own: no bundled driver lists one.
constexpr const char* kLcdChipBody = "VQ128,0,0x0128,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A";

// The real sequencer, but for the one transfer the test names (operation 7, its kind and for the
// LCD data its sub-type), which fails; the transfers are kept as {kind, sub-type}.
struct BlockFailingWriter {
    // Clears what an earlier test left, as a test puts this writer in (it names the block).
    static void Reset() {
        sent.clear();
        failing = {-1, -1};
        firmware = 0;
    }
    static inline int (*real)(int, int, int, int, int, int) = nullptr;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static inline std::vector<std::array<int, 2>> sent;
    static inline std::array<int, 2> failing{-1, -1};
    static inline int32_t firmware = 0;  // not 0: the firmware word the version operation reports
    static int FunOperate(int op, int a, int b, int c, int d, int e) {
        if (op == 7) {
            const std::array<int, 2> t{a, a == 33 ? e : 0};
            sent.push_back(t);
            if (t == failing) return 1;
        }
        const int r = real(op, a, b, c, d, e);
        if (op == 17 && r == 0 && firmware && block) block->firmwareVersion = firmware;
        return r;
    }
};

std::vector<uint8_t> Bytes(const programming::DataArea& a) {
    return a.present() ? std::vector<uint8_t>(a.data, a.data + a.size) : std::vector<uint8_t>();
}

// A Pro writer whose firmware word is the firmware table's own Pro code (0136H; no firmware file
// in the folder) is sent the cleared security block before a chip's process settings; a block it
// refuses stops them there, says so and leaves no chip.
TEST_F(ProWriterRunTest, TheProcessSettingsFollowTheClearedSecurityBlock) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    // The virtual writer's own firmware word is 0105H, which takes no block.
    BlockFailingWriter::Reset();
    BlockFailingWriter::real = dlg.link.funOperate;
    BlockFailingWriter::block = &block_;
    BlockFailingWriter::firmware = 0x136;
    dlg.link.funOperate = &BlockFailingWriter::FunOperate;
    dlg.PollWriter();
    dlg.ApplyPoll();
    // The table's own code lies below the range that marks a Pro firmware as too old.
    ASSERT_EQ(block_.firmwareVersion, 0x136);
    ASSERT_EQ(block_.writerModel, 3);
    ASSERT_EQ(dlg.writerInitialised, 1);
    using Blocks = std::vector<std::array<int, 2>>;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1) << testing::PrintToString(box.texts());
        BlockFailingWriter::Reset();
        if (refused) BlockFailingWriter::failing = {23, 0};
        box.Clear();
        EXPECT_EQ(dlg.DownloadProcessSettings(), refused ? 0 : 1) << testing::PrintToString(dlg.messages);
        EXPECT_EQ(BlockFailingWriter::sent, refused ? (Blocks{{23, 0}}) : (Blocks{{23, 0}, {32, 0}, {255, 0}}));
        EXPECT_EQ(box.texts(), refused ? std::vector<std::string>{"Download encrypt information failed!"}
                                       : std::vector<std::string>{});
        EXPECT_EQ(dlg.body() == nullptr, refused);
    }
}

// After a firmware update the LCD program goes with its chip's device image (the builder told the
// LCD chip); what the writer held is kept, and the window's chip is the builder's again. A block
// the writer does not take ends the transfer, and the update says so.
TEST_F(ProWriterRunTest, TheLcdProgramGoesWithItsChipsDeviceImage) {
    plat::MessageRecorder box;
    // Bits the writer leaves alone give each chip a device image of its own; the window's chip's
    // starts with its length, as the writer's stored information is read back.
    bstest::ProgrammerWindow w(dir_, &block_, "", kLcdChipBody,
                               {{"Ignore", "VQ128=1,0x00F0"}, {"Ignore", "QX48C10=0,0x0040"}});
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 3);
    const std::string folder = w.app.programFolder();
    ASSERT_EQ(dlg.LoadIc("VQ128", false), 1) << testing::PrintToString(box.texts());
    for (uint32_t i = 0; i < dlg.image.areaSize(Area::Program); ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 3 + 1);
    const std::vector<uint8_t> lcdDevice = Bytes(block_.deviceDescription);
    ASSERT_FALSE(lcdDevice.empty());
    plat::MakeDirectories(folder + "/LCDData");
    ASSERT_TRUE(dlg.SaveFile(folder + "/LCDData/InkpressProLCD_0030.MTP", false));
    dlg.FindWriterFiles();
    // The window's chip, its process on the writer.
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    ASSERT_EQ(dlg.DownloadProcessSettings(), 1) << testing::PrintToString(dlg.messages);
    const std::vector<uint8_t> chipDevice = Bytes(block_.deviceDescription);
    ASSERT_NE(chipDevice, lcdDevice);

    BlockFailingWriter::real = dlg.link.funOperate;
    BlockFailingWriter::Reset();
    dlg.link.funOperate = &BlockFailingWriter::FunOperate;
    BlockFailingWriter::sent.clear();
    ASSERT_EQ(dlg.SendWriterLcdData(0, 10), 1) << testing::PrintToString(box.texts());
    const std::vector<std::array<int, 2>> blocks = BlockFailingWriter::sent;
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_EQ(blocks.front(), (std::array<int, 2>{4, 0})) << "the LCD chip's device image first";
    using Blocks = std::vector<std::array<int, 2>>;
    EXPECT_EQ(Blocks(blocks.end() - 3, blocks.end()), (Blocks{{33, 1}, {33, 2}, {33, 3}}));
    EXPECT_EQ(dlg.savedWriterInfo.device, chipDevice) << "what the writer held";
    EXPECT_EQ(dlg.runner.ReadWriterLcdVersion(), 0x30u);
    {
        std::vector<uint8_t> held(lcdDevice.size());
        const programming::DataArea kept = block_.deviceDescription;
        block_.deviceDescription = {held.data(), int32_t(held.size())};
        EXPECT_EQ(BlockFailingWriter::real(8, 4, 0, 0, 0, 0), 0);
        block_.deviceDescription = kept;
        EXPECT_EQ(held, lcdDevice) << "the writer holds the LCD chip's device image";
    }
    // The chip's process is to be sent again, and the builder makes the chip's image again.
    EXPECT_EQ(dlg.processState, 0);
    EXPECT_EQ(Bytes(block_.deviceDescription), chipDevice);
    ASSERT_TRUE(dlg.PrepareDeviceImage(0));
    EXPECT_EQ(Bytes(block_.deviceDescription), chipDevice);
    EXPECT_EQ(dlg.body()->name, "QX48C10");

    for (const std::array<int, 2>& failing : blocks) {
        SCOPED_TRACE(testing::PrintToString(failing));
        BlockFailingWriter::failing = failing;
        BlockFailingWriter::sent.clear();
        EXPECT_EQ(dlg.SendWriterLcdData(0, 10), 0);
        ASSERT_FALSE(BlockFailingWriter::sent.empty());
        EXPECT_EQ(BlockFailingWriter::sent.back(), failing) << "nothing after the failed block";
        EXPECT_EQ(dlg.body()->name, "QX48C10");
    }
    // Through the firmware update: the update is not reported as done.
    plat::MakeDirectories(folder + "/WriterFW");
    WriteFirmwareHex(folder + "/WriterFW/InkpressPro_0136.hex");
    BlockFailingWriter::failing = {4, 0};
    MainPanelHost host(dlg);
    CFirmwareUpdateDlg update(host);
    update.settleMs = update.reconnectMs = 0;
    ASSERT_TRUE(update.Open()) << testing::PrintToString(box.texts());
    plat::MessageRecorder answers({plat::IDYES});
    EXPECT_FALSE(update.Start());
    EXPECT_EQ(answers.texts().back(), "Update LCD data Failed!") << testing::PrintToString(answers.texts());
    BlockFailingWriter::failing = {-1, -1};
}

// Select IC Package: a chip whose set-up is still to be done is downloaded at once (the download
// asks the connection itself); once it is done the connection is asked here, Cancel changing and
// sending nothing, OK downloading what was chosen without asking again.
TEST_F(ProWriterRunTest, SelectIcPackageDownloadsWhatWasChosenAndCancelSendsNothing) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 3);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(w.app.setupDone, 0);
    ASSERT_EQ(dlg.promptBeforeDownload, 1);
    int asked = 0;
    bool answer = false;
    dlg.connectMethodDialog = [&](ConnectMethod& m) {
        ++asked;
        if (!answer) return false;
        m.packageName = "SOP16";
        m.icSetup = 0;
        return true;
    };
    const struct {
        int icSetup, setupDone;
        bool answer, downloaded;
    } cases[] = {
        {1, 0, false, false},  // the set-up still to be done: the download asks, cancelled
        {1, 0, true, true},    // ... the download asks, the choice downloaded
        {1, 1, false, false},  // asked here, cancelled
        {0, 0, false, false},
        {1, 1, true, true},    // asked here once, the choice downloaded
        {0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.icSetup << c.setupDone << c.answer);
        dlg.icSetup = c.icSetup;
        w.app.setupDone = c.setupDone;
        answer = c.answer;
        asked = 0;
        dlg.processDownloaded = 0;
        dlg.packageName = "DIP16";
        // The set-up download starts even when its dialog is then cancelled.
        EXPECT_EQ(dlg.runner.OnSelectIcPackage(), c.downloaded || (c.icSetup && !c.setupDone));
        dlg.runner.WaitForWork();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dlg.processDownloaded, c.downloaded ? 1 : 0) << testing::PrintToString(dlg.messages);
        EXPECT_EQ(w.app.setupDone, c.downloaded ? 1 : c.setupDone);
        EXPECT_EQ(dlg.packageName, c.answer ? "SOP16" : "DIP16");
        EXPECT_EQ(dlg.icSetup, c.answer ? 0 : c.icSetup);
        EXPECT_EQ(dlg.suppressPrompt, 0);
    }
    // Another chip's set-up is to be done again.
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    EXPECT_EQ(w.app.setupDone, 0);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}
}  // namespace
}  // namespace burnstation

namespace burnstation {
namespace {

// The P-Timer of the panel's tests beside the bundled chips (none of which is one).
constexpr const char* kPTimerBody = "VQ114,7,0x0114,0x0001,0,0,0x8000,16,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,0,0,0,0,0,0,0,0,A";

// With the real device image builder.
TEST_F(WriterRunTest, APTimerDownloadedFromItsPanelUploadsIntoAnOptionFileAndItsPanel) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "", kPTimerBody);
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    // A host's command hears the texts itself, as the module gives the application its block.
    w.app.block = &block_;
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    CPTimerPanelDlg panel(w.app, w.panels);
    ASSERT_TRUE(panel.OnInitDialog(CPTimerPanelDlg::kActionNew, {})) << testing::PrintToString(box.texts());
    panel.OnOptionChanged(4, 5);   // PCR1M: TMR0_OV/2^5
    panel.OnOptionChanged(19, 10); // TMR1B: 10
    const std::vector<uint8_t> option(dlg.image.area(Area::Option),
                                      dlg.image.area(Area::Option) + dlg.image.areaSize(Area::Option));
    ASSERT_TRUE(panel.Download()) << testing::PrintToString(dlg.messages) << testing::PrintToString(box.texts());
    // The main window reads it back: the chip, its option file and the panel to take it.
    dlg.ResetView();
    int opened = 0;
    dlg.openSubPanel = [&](int kind) { opened = kind; };
    block_.runMode = 1;
    dlg.uploadSavePath = dir_ / "up";
    ASSERT_EQ(dlg.runner.UploadWorker(), 1) << testing::PrintToString(dlg.messages) << testing::PrintToString(box.texts());
    ASSERT_NE(dlg.body(), nullptr);
    EXPECT_EQ(dlg.body()->name, "VQ114");
    EXPECT_EQ(opened, 7);
    EXPECT_EQ(w.app.currentFile, dir_ / "up.opn");
    OpnContent read;
    ASSERT_EQ(LoadOpnFile(dir_ / "up.opn", option.size(), false, &read), 0);
    EXPECT_EQ(read.data, option);
    CPTimerPanelDlg again(w.app, w.panels);
    ASSERT_TRUE(again.OnInitDialog(CPTimerPanelDlg::kActionTakeOver, {}));
    EXPECT_EQ(again.grid.rows()[4].current, 5u);
    EXPECT_EQ(again.grid.rows()[19].current, 10u);
    EXPECT_EQ(dlg.processState, 1);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

// A host's upload sent on to the open panel runs there: a P-Timer's options come into its grid and
// the named option file, with no panel opened over it; another chip goes back to the main window.
TEST_F(WriterRunTest, AHostsUploadToTheOpenPanelKeepsAPTimerThereAndHandsAnotherChipBack) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "", kPTimerBody);
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    // A host's command hears the texts itself, as the module gives the application its block.
    w.app.block = &block_;
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    int opened = 0;
    dlg.openSubPanel = [&](int kind) { opened = kind; };
    auto hostUpload = [&](CPTimerPanelDlg& panel, const std::string& path) {
        dlg.remote.subPanelCommands = [&](uint32_t command, const std::string& text) { return panel.OnCopyData(command, text); };
        const int r = dlg.remote.OnCopyData(514, path);
        dlg.remote.subPanelCommands = nullptr;
        return r;
    };

    // The writer holds another chip.
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 7 + 1);
    const std::string source = dir_ / "a.mtp";
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    {
        CPTimerPanelDlg panel(w.app, w.panels);
        ASSERT_TRUE(panel.OnInitDialog(CPTimerPanelDlg::kActionNew, {}));
        EXPECT_EQ(hostUpload(panel, dir_ / "other.mtp"), 1) << testing::PrintToString(dlg.messages);
        EXPECT_TRUE(panel.closing);
        EXPECT_EQ(panel.handMode, CPTimerPanelDlg::kActionTakeOver);
        EXPECT_EQ(dlg.body()->name, "QX48C10");
        EXPECT_EQ(plat::ReadFileBytes(dir_ / "other.mtp"), plat::ReadFileBytes(source));
    }

    // The panel's own P-Timer in the writer, and an unsaved change in its grid, which the user
    // lets go.
    CPTimerPanelDlg panel(w.app, w.panels);
    ASSERT_TRUE(panel.OnInitDialog(CPTimerPanelDlg::kActionNew, {}));
    panel.OnOptionChanged(4, 5);  // PCR1M: TMR0_OV/2^5
    const std::vector<uint8_t> option(dlg.image.area(Area::Option),
                                      dlg.image.area(Area::Option) + dlg.image.areaSize(Area::Option));
    ASSERT_TRUE(panel.Download()) << testing::PrintToString(dlg.messages);
    panel.OnOptionChanged(4, 2);
    box.QueueAnswer(plat::IDNO);
    EXPECT_EQ(hostUpload(panel, dir_ / "remote"), 1) << testing::PrintToString(dlg.messages);
    // The main window's download on this Plus writer said that its firmware lacks two functions.
    EXPECT_EQ(box.texts(), (std::vector<std::string>{w.app.TranslateText(LoadString(202)), LoadString(64)}));
    EXPECT_FALSE(panel.closing);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(panel.grid.rows()[4].current, 5u);
    EXPECT_FALSE(panel.optionChanged);
    EXPECT_EQ(dlg.processState, 1);
    EXPECT_EQ(w.app.currentFile, dir_ / "remote.opn");
    EXPECT_TRUE(panel.title.ends_with("  -  remote.opn")) << panel.title;
    OpnContent read;
    ASSERT_EQ(LoadOpnFile(dir_ / "remote.opn", option.size(), false, &read), 0);
    EXPECT_EQ(read.data, option);
    EXPECT_EQ(block_.runMode, 0);
}

// Keeps the Pro writer's LCD security block (data kind 33, sub-type 4) as it goes to the writer,
// and the writer's answer to it.
struct SecurityBlockWriter {
    static void Reset() {
        block33 = {};
        answer = -1;
        calls.clear();
    }
    static inline int (*real)(int, int, int, int, int, int) = nullptr;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static inline std::vector<uint8_t> block33;
    static inline int answer = -1;
    static inline std::vector<std::pair<int, int>> calls;  // operation, first operand
    static int FunOperate(int op, int a, int b, int c, int d, int e) {
        calls.emplace_back(op, a);
        const int r = real(op, a, b, c, d, e);
        if (op == 7 && a == 33 && e == 4) {
            block33.assign(block->generalBuffer.data, block->generalBuffer.data + block->generalBuffer.size);
            answer = r;
        }
        return r;
    }
};

// The builder's ModifyInfo, each text noted.
struct NotedModify {
    static inline ddfmaker::exports::ModifyInfoFn real = nullptr;
    static inline std::vector<std::string> texts;
    static int ModifyInfo(const char* text, int kind) {
        texts.emplace_back(text);
        return real(text, kind);
    }
};

// Set Writer in Security Mode hands the file code, the password and the custom MCU name to the
// main window: the virtual Pro writer takes them with its LCD data, and the download after it
// carries the file code and password in the file information and the name as the device name.
TEST_F(ProWriterRunTest, SecuritySetWriterHandsTheFileCodePasswordAndNameToTheWriter) {
    plat::MessageRecorder box;
    // A chip whose driver line is new enough for the security mode (ROM width 14).
    bstest::ProgrammerWindow w(dir_, &block_, "",
                               "QX48D10,0,0x0484,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,14,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(block_.writerModel, 3);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    plat::MakeDirectories(w.app.programFolder() + "/LCDData");
    ASSERT_TRUE(dlg.SaveFile(w.app.programFolder() + "/LCDData/InkpressProSClcd_0031.MTP", false));
    ASSERT_EQ(dlg.LoadIc("QX48D10", false), 1) << testing::PrintToString(box.texts());
    for (uint32_t i = 0; i < 64; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i + 1);
    const std::string file = dir_ / "a file/p.mtp";
    plat::MakeDirectories(dir_ / "a file");
    ASSERT_TRUE(dlg.SaveFile(file, false));
    dlg.FindWriterFiles();
    dlg.lcdReferenceChip = "QX48C10";
    dlg.securityMode = true;
    dlg.securityDeviceCodes = {dlg.body()->deviceCode};
    ASSERT_TRUE(dlg.LoadProgrammingFile(file)) << testing::PrintToString(box.texts());
    SecurityBlockWriter::Reset();
    SecurityBlockWriter::real = dlg.link.funOperate;
    SecurityBlockWriter::block = &block_;
    dlg.link.funOperate = &SecurityBlockWriter::FunOperate;

    MainPanelHost host(dlg);
    SmartSession session(host, {});
    ASSERT_TRUE(session.model);
    CLotwiseDlg& d = *session.model;
    ASSERT_TRUE(d.securityControls());
    d.securitySettleMs = 0;
    d.securityResetMs = 0;
    std::vector<std::string> notes;
    d.runNote = [&notes](const std::string& text) { notes.push_back(text); };
    d.OnInitDialog();
    d.AddOperation("Program");
    d.OnPasswordChanged("qwe852", "qwe852");
    d.OnFileCodeChanged("1A2B");
    d.security.mcuName = "MY CHIP";
    d.confirmLock = [](const std::string&) { return true; };
    ASSERT_TRUE(d.PrepareSend()) << testing::PrintToString(box.texts());
    box.Clear();
    EXPECT_EQ(d.RunSend(), 0) << testing::PrintToString(dlg.messages);
    d.FinishSend(0, 0);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
    // After the set-up's download the writer is reset, and the status line says it starts again.
    const auto download = std::find(SecurityBlockWriter::calls.begin(), SecurityBlockWriter::calls.end(),
                                    std::pair<int, int>(7, 0xFD));
    ASSERT_NE(download, SecurityBlockWriter::calls.end()) << testing::PrintToString(SecurityBlockWriter::calls);
    EXPECT_NE(std::find(download, SecurityBlockWriter::calls.end(), std::pair<int, int>(27, 255)),
              SecurityBlockWriter::calls.end())
        << testing::PrintToString(SecurityBlockWriter::calls);
    EXPECT_EQ(notes, std::vector<std::string>{"Initial Writer ......"});

    const std::vector<uint8_t> code = SecurityWords("1A2B", kSecurityWordAddend),
                               password = SecurityWords("qwe852", kSecurityWordAddend);
    ASSERT_EQ(code.size(), 4u);
    ASSERT_EQ(password.size(), 6u);
    EXPECT_EQ(plat::GetU16LE(&code[0]), uint16_t(-('1' | 'A' << 8) - kSecurityWordAddend));
    ASSERT_EQ(SecurityBlockWriter::block33.size(), 64u) << "the LCD data's security block";
    EXPECT_EQ(SecurityBlockWriter::answer, 0) << "the writer took it";
    EXPECT_EQ(std::vector<uint8_t>(SecurityBlockWriter::block33.begin() + 24, SecurityBlockWriter::block33.begin() + 28),
              code);
    EXPECT_EQ(std::vector<uint8_t>(SecurityBlockWriter::block33.begin() + 28, SecurityBlockWriter::block33.begin() + 34),
              password);
    EXPECT_EQ(plat::GetU32LE(&SecurityBlockWriter::block33[8]), 10u) << "the restrict-burn-times count";

    // The download: the writer holds the values in its file information; the builder is told the
    // name as the device name.
    dlg.link.funOperate = SecurityBlockWriter::real;
    NotedModify::real = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(dlg.link.ddfEntries["ModifyInfo"]);
    NotedModify::texts.clear();
    dlg.link.ddfEntries["ModifyInfo"] = reinterpret_cast<void*>(&NotedModify::ModifyInfo);
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages) << testing::PrintToString(box.texts());
    dlg.link.ddfEntries["ModifyInfo"] = reinterpret_cast<void*>(NotedModify::real);
    EXPECT_NE(std::find(NotedModify::texts.begin(), NotedModify::texts.end(), "DeviceName=MY CHIP"),
              NotedModify::texts.end())
        << testing::PrintToString(NotedModify::texts);
    std::vector<uint8_t> info(150, 0);
    const programming::DataArea kept = block_.fileInformation;
    block_.fileInformation = {info.data(), int32_t(info.size())};
    EXPECT_EQ(dlg.link.Run(seq::Upload(seq::Data::FileInformation)), 0);
    block_.fileInformation = kept;
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 82, info.begin() + 86), code);
    EXPECT_EQ(std::vector<uint8_t>(info.begin() + 86, info.begin() + 92), password);
}

// Save Config in Security Mode tells the device image builder the data addresses and the device
// name, and builds the download image again, before the operation file is saved (the question's
// No saves nothing); outside Security Mode the builder is told nothing.
TEST_F(ProWriterRunTest, SaveConfigInSecurityModeTellsTheBuilderTheDataAddressesAndDeviceName) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "",
                               "QX48D10,0,0x0484,0x0001,0,0x400,0x8000,8,0,0,0,0,0,0,0,0,0,0,1,0,1,0,1,14,0,0,0,0,0,0,0,A");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48D10", false), 1) << testing::PrintToString(box.texts());
    const std::string file = dir_ / "a file/p.mtp";
    plat::MakeDirectories(dir_ / "a file");
    ASSERT_TRUE(dlg.SaveFile(file, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(file)) << testing::PrintToString(box.texts());
    NotedModify::real = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(dlg.link.ddfEntries["ModifyInfo"]);
    dlg.link.ddfEntries["ModifyInfo"] = reinterpret_cast<void*>(&NotedModify::ModifyInfo);
    const struct {
        bool security;
        int answer;
        bool told, saved;
    } cases[] = {{true, plat::IDYES, true, true}, {true, plat::IDNO, true, false}, {false, plat::IDYES, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.security << " " << c.answer);
        dlg.securityMode = c.security;
        dlg.securityDeviceName = "MY CHIP";
        MainPanelHost host(dlg);
        SmartSession session(host, {});
        ASSERT_TRUE(session.model);
        CLotwiseDlg& d = *session.model;
        ASSERT_EQ(d.securityControls(), c.security);
        d.OnInitDialog();
        d.AddOperation("Program");
        NotedModify::texts.clear();
        dlg.operationFile.clear();
        block_.programData = {};
        box.Clear();
        box.QueueAnswer(c.answer);
        EXPECT_EQ(d.OnSaveConfig(true), c.saved ? 1 : 0);
        ASSERT_FALSE(box.texts().empty());
        EXPECT_EQ(box.texts()[0], "Intelligent burning will be saved to p.mtp, are you sure you want to save it?");
        auto told = [](const std::string& text) {
            return std::find(NotedModify::texts.begin(), NotedModify::texts.end(), text) != NotedModify::texts.end();
        };
        EXPECT_EQ(told("DataAddrInFlash1=0X10000"), c.told) << testing::PrintToString(NotedModify::texts);
        EXPECT_EQ(told("DeviceName=MY CHIP"), c.told);
        EXPECT_EQ(block_.programData.data != nullptr, c.told) << "the download image built again";
        EXPECT_EQ(!dlg.operationFile.empty() && plat::FileExists(dlg.operationFile), c.saved);
    }
    dlg.link.ddfEntries["ModifyInfo"] = reinterpret_cast<void*>(NotedModify::real);
}

}  // namespace
// A chip chosen without a file (Select IC) and downloaded comes back by an upload: the writer
// was told the head the chip's file would get, so the upload finds the chip, and the image saved
// afterwards is the file the chosen chip would have been saved as.
TEST_P(WriterRoundTripTest, AChipChosenWithoutAFileUploadsAfterItsDownload) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started);
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.LoadIc("QX48C10", true), 1);
    dlg.runner.WaitForWork();
    dlg.lockUpload = 0;  // Lock Upload off: the writer gives the image back
    const std::string chosen = dir_ / "chosen.mtp", back = dir_ / "back.mtp";
    ASSERT_TRUE(dlg.SaveFile(chosen, false));
    ASSERT_EQ(dlg.runner.DownloadWorker(), 1) << testing::PrintToString(dlg.messages);
    box.Clear();
    box.QueueAnswer(plat::IDNO);
    ASSERT_EQ(dlg.runner.UploadWorker(), 1) << testing::PrintToString(dlg.messages);
    ASSERT_NE(dlg.body(), nullptr);
    EXPECT_EQ(dlg.body()->name, "QX48C10");
    for (const std::string& m : dlg.messages) EXPECT_EQ(m.find("ERR_0029"), std::string::npos) << m;
    ASSERT_TRUE(dlg.SaveFile(back, false));
    EXPECT_EQ(plat::ReadFileBytes(back), plat::ReadFileBytes(chosen));
}

}  // namespace burnstation
