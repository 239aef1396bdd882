// The programmer's window against the virtual writer through the real sequencer: download, the
// chip operations and the upload that gives the file back.
#include <gtest/gtest.h>

#include <vector>

#include "burnstation/app.h"
#include "burnstation/mainwnd.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "progfolder.h"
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
};

TEST_F(WriterRunTest, DownloadProgramVerifyAndUploadGiveTheFileBack) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_, "");
    ASSERT_TRUE(w.started) << testing::PrintToString(box.texts());
    CWriterMainDlg& dlg = w.dlg;
    dlg.PollWriter();
    dlg.ApplyPoll();
    ASSERT_EQ(dlg.writerInitialised, 1) << testing::PrintToString(dlg.messages);
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    for (uint32_t i = 0; i < 0x800; ++i) dlg.image.area(Area::Program)[i] = uint8_t(i * 5 + 3);
    dlg.image.area(Area::Option)[0] = 0x02;
    const std::string source = dir_ / "a.mtp";
    ASSERT_TRUE(dlg.SaveFile(source, false));
    ASSERT_TRUE(dlg.LoadProgrammingFile(source));

    ASSERT_EQ(dlg.DownloadWorker(), 1) << testing::PrintToString(dlg.messages) << testing::PrintToString(box.texts());
    EXPECT_EQ(dlg.processState, 1);
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpVerify), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.texts[kCtlVerifyCodeHidden], "QX48C10");

    // The upload rebuilds the chip and its image; saved, it is the file downloaded.
    block_.runMode = 1;
    dlg.uploadSavePath = dir_ / "up.mtp";
    ASSERT_EQ(dlg.UploadWorker(), 1) << testing::PrintToString(dlg.messages);
    EXPECT_EQ(dlg.body()->name, "QX48C10");
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "up.mtp"), plat::ReadFileBytes(source));
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());

    // The writer goes away: Program fails before it programs anything; once the writer is back,
    // the next poll finds it and Program runs again.
    {
        bltest::ScopedEnv fault("QXVWRITER_FAULT", "disconnect");
        EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpProgram), 0);
    }
    dlg.PollWriter();
    dlg.ApplyPoll();
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpProgram), 1) << testing::PrintToString(dlg.messages);
}

// A sequencer that fails what the test names and does the rest.
struct FailingWriter {
    static inline std::vector<int> ops;
    static inline int failOp = -1, failResult = 1;
    static inline programming::ProgrammerStateBlock* block = nullptr;
    static int FunOperate(int op, int a, int, int, int, int) {
        ops.push_back(op);
        if (op == 10 && block) block->deviceType = 0x401;
        return op == failOp || (op == 8 && failOp == 0x108 && a == 4) ? failResult : 0;
    }
};

TEST_F(WriterRunTest, AFailedStepEndsTheRunAndAnEmptyWriterSaysSo) {
    plat::MessageRecorder box;
    bstest::ProgrammerWindow w(dir_, &block_);
    ASSERT_TRUE(w.started);
    CProgrammerApp& app = w.app;
    CWriterMainDlg& dlg = w.dlg;
    ASSERT_EQ(dlg.LoadIc("QX48C10", false), 1);
    FailingWriter::block = &block_;
    dlg.seqFunOperate = &FailingWriter::FunOperate;
    // An auto-erase that fails: no programming, one failure counted.
    dlg.checked[kCtlAutoErase] = true;
    FailingWriter::failOp = 0;
    const int32_t failed = app.failCount, ok = app.okCount;
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpProgram), 0);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10, 0}));
    EXPECT_EQ(app.failCount, failed + 1);
    EXPECT_EQ(app.okCount, ok);
    // Without it Program runs and counts a success; the other operations count nothing.
    dlg.checked[kCtlAutoErase] = false;
    FailingWriter::failOp = -1;
    FailingWriter::ops.clear();
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpProgram), 1);
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpVerify), 1);
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpBlankCheck), 1);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10, 2, 10, 3, 10, 1}));
    EXPECT_EQ(app.okCount, ok + 1);
    // A chip the writer does not see stops every operation before the writer is touched.
    block_.deviceType = 0;
    FailingWriter::block = nullptr;
    FailingWriter::ops.clear();
    EXPECT_EQ(dlg.RunOperation(CWriterMainDlg::kOpErase), 0);
    EXPECT_EQ(FailingWriter::ops, (std::vector<int>{10}));
    EXPECT_EQ(dlg.messages.back(), "No IC in writer");
    // A writer holding no data: the upload says so and leaves no chip.
    FailingWriter::failOp = 0x108;
    FailingWriter::failResult = 0x7777;
    EXPECT_EQ(dlg.UploadWorker(), 0);
    EXPECT_EQ(dlg.messages.back(), LoadString(19));
    EXPECT_EQ(dlg.body(), nullptr);
    EXPECT_EQ(box.count(), 0u) << testing::PrintToString(box.texts());
}

}  // namespace
}  // namespace burnstation
