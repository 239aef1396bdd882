// The sequencer against virtual USB writers (no mock): the operations' results, the texts and
// progress it sends with 0x4C8, the transfers and their stand-in blocks, the firmware pages, the
// faults, the lock that keeps a poll from another thread out of a running operation, and the
// shell host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/window.h"
#include "programming/burncmd.h"
#include "programming/burnseq.h"
#include "testing/tempdir.h"
#include "virtual/usbwriter.h"

namespace {

using programming::ProgrammerStateBlock;

// One message as heard: its code and a copy of its bytes. The defaulted equality compares both, so
// whole recordings can be compared with == and a single message looked up with std::find.
struct Message {
    uint32_t code;
    std::string data;
    bool operator==(const Message&) const = default;
};

// Reads a little-endian 32-bit value at byte `at`: the bytes 64 00 00 00 give 100. A payload that
// ends before at + 4 gives -1. The top byte is widened to unsigned first, since shifting it by 24
// as an int could reach the sign bit.
int32_t Int(const std::string& d, size_t at = 0) {
    if (d.size() < at + 4) return -1;
    const auto* b = reinterpret_cast<const uint8_t*>(d.data()) + at;
    return int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
}

// Runs each test against one state block, one listening window and a set of virtual writers. The
// module is given the block's address and the block holds plain pointers into test data, so
// whatever a test points it at must live as long as the module may use it.
class BurnSeq : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the module starts, so the operations of the test log into the temporary
        // directory, where a test can read the file back.
        burnseq::Log().SetPath(dir_ / "UsbCmdLog.TXT");
        window_ = plat::CreateChannelWindow("BurnSeqTest", "", [this](plat::Hwnd, const plat::WindowMessage& m) {
            // Other window messages are answered with 1 but not recorded. The payload is copied
            // into a string of its own, because the recording is read long after the callback has
            // returned.
            if (m.message == plat::WM_COPYDATA && m.dwData() == burnseq::kStatusMessage)
                messages_.push_back({m.wParam, std::string(m.data)});
            return 1u;
        });
        // A fatal failure here keeps the test body from running, while TearDown still runs.
        ASSERT_NE(window_, 0u);
        block_.showStatus = 1;
        burnseq::InitModule(&block_);
        burnseq::SetMsgWnd(window_);
    }
    void TearDown() override {
        // The listener goes first: its context may be a local of the test body, which is already
        // gone, and operation 13 on the next line could still send a text to it.
        burnseq::SetStatusListener(nullptr, nullptr);
        burnseq::FunOperate(13, 0, 0, 0, 0, 0);
        burnseq::SetMsgWnd(0);
        // The module must let go of block_ before the fixture is destroyed.
        burnseq::InitModule(nullptr);
        burnseq::SetDebugMonitor(false);
        virt::AttachUsbWriters({});
        plat::DestroyChannelWindow(window_);
        // Checked after every test of this fixture: each writer attached during the test must have
        // seen its reports in the order its protocol demands. A test about threads or faults
        // relies on this line as much as on its own expectations.
        for (const auto& w : writers_) EXPECT_EQ(w->Violations(), std::vector<std::string>{});
    }
    // Adds n writers and attaches the whole list again. Their four bytes differ in the last one, 1
    // for the first and 2 for the second; the count starts over at each call, so a second call in
    // one test would repeat them.
    void Attach(int n, uint16_t pid = 0x8007) {
        for (int i = 0; i < n; ++i)
            writers_.push_back(std::make_shared<virt::UsbWriter>(pid, std::array<uint8_t, 4>{0, 0, 0, uint8_t(i + 1)}));
        virt::AttachUsbWriters(writers_);
    }
    // Leaves a test with n attached writers, a connection and an empty recording, so the text
    // "Connecting to Writer ......" is not in what it compares. A failed ASSERT returns from this
    // helper, not from the calling test.
    void Connect(int n = 1) {
        Attach(n);
        ASSERT_EQ(Op(12), 1);
        messages_.clear();
    }
    int Op(int op, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
        return burnseq::FunOperate(op, a, b, c, d, e);
    }
    // The texts (256) sent, in order.
    static std::vector<std::string> Texts(const std::vector<Message>& messages) {
        std::vector<std::string> t;
        for (const auto& m : messages)
            if (m.code == burnseq::kText) t.push_back(m.data);
        return t;
    }
    std::vector<std::string> Texts() const { return Texts(messages_); }
    // Fills the image with 1, 2, 3 and so on, wrapping to 0 after 255, so of 300 bytes the one at
    // index 255 is 0. The block is pointed at the data after the resize, which may have moved it.
    void SetProgram(size_t n) {
        program_.resize(n);
        std::iota(program_.begin(), program_.end(), uint8_t(1));
        block_.programData = {program_.data(), int32_t(n)};
    }

    bltest::TempDir dir_;
    plat::Hwnd window_ = 0;
    ProgrammerStateBlock block_;
    std::vector<Message> messages_;
    // Shared with the virtual USB layer, so a test can inspect a writer's stored data and commands
    // after an operation, and TearDown can still ask for violations once the writers are detached.
    std::vector<std::shared_ptr<virt::UsbWriter>> writers_;
    std::vector<uint8_t> program_;
};

TEST_F(BurnSeq, ConnectsAndCountsWriters) {
    EXPECT_EQ(Op(12), 9) << "no writer";
    EXPECT_EQ(Texts(), std::vector<std::string>{"Connecting to Writer ......"});
    Attach(2);
    // The result 1 means connected and is not a count: two writers are attached here, and
    // operation 21 is what gives 2.
    EXPECT_EQ(Op(12), 1);
    EXPECT_EQ(Op(21), 2);
    EXPECT_EQ(Op(22), 1);
    EXPECT_EQ(Op(20, 0, 2), 0);
    EXPECT_EQ(Op(22), 2);
    // Choosing writer 3 of 2 gives 254, the same result a timeout gives. The operations after it
    // still succeed, so a refused choice does not cost the connection.
    EXPECT_EQ(Op(20, 0, 3), 254);
    EXPECT_EQ(Op(10), 0);
    EXPECT_EQ(block_.deviceType, 0x07);
    // Operation 17 answers through the block: its result is just 0, and the version, purpose and
    // minimum version are read from the fields.
    EXPECT_EQ(Op(17), 0);
    EXPECT_EQ(block_.firmwareVersion, 0x0105);
    EXPECT_EQ(block_.writerPurpose, 0x0100);
    EXPECT_EQ(block_.minimumVersion, 3);
    EXPECT_EQ(Op(19), 0);
    EXPECT_EQ(block_.writerState, 0);
}

TEST_F(BurnSeq, OperationsRunOnTheWriterAndReportTheirTexts) {
    Connect();
    SetProgram(100);
    // Without a chip record Percentage returns 0 whatever the address, and the positions 33 and 66
    // expected below could not appear.
    uint8_t ic[32] = "QX1203";
    block_.icRecord = ic;
    EXPECT_EQ(Op(7, 1), 0);
    EXPECT_EQ(writers_[0]->Stored(1), program_);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Downloading data ......", "Complete and ok"}));
    messages_.clear();
    EXPECT_EQ(Op(2, 0xFF, 5, 6), 0) << "the whole chip whatever the offset and size";
    EXPECT_EQ(writers_[0]->Commands().back()[0], 0x00);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Programming ......", "Complete and ok"}));
    // Progress: the range 0..100, then the percentages the writer's address gives.
    ASSERT_GE(messages_.size(), 2u);
    EXPECT_EQ(messages_[1].code, burnseq::kProgressRange);
    EXPECT_EQ(Int(messages_[1].data), 0);
    EXPECT_EQ(Int(messages_[1].data, 4), 100);
    std::vector<int32_t> positions;
    for (const auto& m : messages_)
        if (m.code == burnseq::kProgressPosition) positions.push_back(Int(m.data));
    // The image is 100 bytes, so an address 33 bytes into it reads as 33 percent. The closing 0
    // puts the progress back to its start after 100.
    EXPECT_EQ(positions, (std::vector<int32_t>{0, 0, 33, 66, 100, 0}));
    EXPECT_EQ(writers_[0]->Chip(), program_);

    struct Case {
        int op, a;
        int result;
        std::vector<std::string> texts;
    };
    // The cases run in this order on one chip and each depends on the state left before it. The
    // programmed chip verifies, and fails the blank check at its first byte, which is 1. Locking
    // makes the next programming fail with 50; erasing removes both lock and contents, so the
    // blank check then passes. Moving a case changes the results of those after it.
    const std::vector<Case> cases = {
        {3, 0xFF, 0, {"Verifying ......", "Complete and ok"}},
        {1, 0xFF, 33, {"Blank Checking ......", "Chip is not Blank@@@10000@@@ROM"}},
        {4, 0, 0, {"Locking ......", "Complete and ok"}},
        {2, 0xFF, 50, {"Programming ......", "Chip is Locked"}},
        {0, 0xFF, 0, {"Erasing ......", "Complete and ok"}},
        {1, 0, 0, {"Blank Checking ......", "Complete and ok"}},
        {9, 0, 39, {"Auto ......", "No Auto Operation is set"}},
    };
    for (const Case& c : cases) {
        messages_.clear();
        EXPECT_EQ(Op(c.op, c.a), c.result) << c.op;
        EXPECT_EQ(Texts(), c.texts) << c.op;
    }
    messages_.clear();
    Op(4);
    Op(2, 0xFF);
    // The payload is the number 0x15 as four little-endian bytes. The length is given because a
    // string built from the literal alone would stop at the first zero byte.
    EXPECT_NE(std::find(messages_.begin(), messages_.end(), Message{burnseq::kNeedsUser, std::string("\x15\0\0\0", 4)}),
              messages_.end())
        << "after Chip is Locked";
    // On a model-5 writer an operation ends with "Complete", a transfer still with "Complete and ok".
    block_.writerModel = 5;
    messages_.clear();
    // The chip is still locked from the check above; this erase also frees it.
    EXPECT_EQ(Op(0, 0xFF), 0);
    EXPECT_EQ(Texts().back(), "Complete");
    messages_.clear();
    EXPECT_EQ(Op(7, 1), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Downloading data ......", "Complete and ok"}));
}

// A caller in the same process hears by a call what the window hears, in the same order, with
// or without a window beside it, and under the same rules (status texts off: nothing).
TEST_F(BurnSeq, AListenerHearsWhatTheWindowHears) {
    Connect();
    SetProgram(100);
    std::vector<Message> heard;
    // The lambda captures nothing, since it has to convert to a plain function pointer; the vector
    // it fills comes through `context`. The bytes are taken with their size because progress
    // payloads contain zeros.
    const auto listener = [](void* context, uint32_t code, const char* bytes, uint32_t size) {
        static_cast<std::vector<Message>*>(context)->push_back({code, std::string(bytes, size)});
    };
    burnseq::SetStatusListener(listener, &heard);
    uint8_t ic[32] = "QX1203";
    block_.icRecord = ic;
    EXPECT_EQ(Op(7, 1), 0);
    EXPECT_EQ(Op(2, 0xFF), 0);
    // Both recordings began empty: Connect cleared messages_, and the listener was set after it.
    EXPECT_EQ(heard, messages_);
    // Guards against two equal but empty recordings. The two operations send two texts each, which
    // already makes four messages.
    EXPECT_GT(heard.size(), 3u);

    burnseq::SetMsgWnd(0);
    struct Case {
        int showStatus;
        size_t heard;
    };
    // Verifying does not change the chip, so it can be repeated for each case. With the flag on,
    // the listener gets the opening and closing texts, two in number, without a window; with it
    // off it gets none.
    for (const Case c : {Case{1, 2}, Case{0, 0}}) {
        heard.clear();
        messages_.clear();
        block_.showStatus = c.showStatus;
        EXPECT_EQ(Op(3, 0xFF), 0);
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(Texts(heard).size(), c.heard) << c.showStatus;
    }
    // The flag is put back on so that the silence checked next comes from the removed listener and
    // not from the status setting.
    block_.showStatus = 1;
    burnseq::SetStatusListener(nullptr, nullptr);
    heard.clear();
    EXPECT_EQ(Op(3, 0xFF), 0);
    EXPECT_TRUE(heard.empty());
}

TEST_F(BurnSeq, BusyWritersAndUnknownOperations) {
    Connect();
    writers_[0]->InjectFault(virt::Fault::Busy, 1);
    EXPECT_EQ(Op(2, 0xFF), 255);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Writer is Busy"});
    // The records were not cleared after Connect, so a count of 1 also requires that connecting
    // recorded no command of its own.
    EXPECT_EQ(writers_[0]->Commands().size(), 1u) << "only the status was read";
    messages_.clear();
    writers_[0]->ClearRecords();
    for (int op : {6, 56, 99}) EXPECT_EQ(Op(op), 0xFFFF) << op;
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(writers_[0]->Commands().empty());
    // The same 0xFFFF as an unknown operation, yet here one command does reach the writer. The
    // result alone does not tell whether the writer was touched.
    EXPECT_EQ(Op(27), 0xFFFF);
    EXPECT_EQ(writers_[0]->Commands(), (std::vector<std::vector<uint8_t>>{{0, 6, 0, 0, 0, 0, 0, 0}}));
    // Silent: nothing is sent, but the log is still written.
    block_.showStatus = 0;
    EXPECT_EQ(Op(1, 0xFF), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_NE(dir_.Read("UsbCmdLog.TXT").find("BlankCheckAll"), std::string::npos);
}

TEST_F(BurnSeq, FaultsGiveTheirResultsAndNothingHangs) {
    Connect();
    SetProgram(65);
    writers_[0]->InjectFault(virt::Fault::BadChecksum, 2);
    EXPECT_EQ(Op(7, 1), 53);
    EXPECT_EQ(Texts().back(), "Data Checksum Error");
    // Given without a count, this fault stays in force over the operations that follow until
    // another InjectFault replaces it.
    writers_[0]->InjectFault(virt::Fault::Timeout);
    messages_.clear();
    EXPECT_EQ(Op(7, 1), 254);
    EXPECT_EQ(Op(2, 0xFF), 254);
    EXPECT_EQ(Op(19), 254);
    // A failed status read still writes this field: 1 here, where a successful read gave 0. The
    // version fields below behave the other way and keep their old values.
    EXPECT_EQ(block_.writerState, 1);
    // The version the writer gave before stays when it does not answer.
    block_.firmwareVersion = 0x0105;
    block_.writerPurpose = 0x0100;
    block_.minimumVersion = 3;
    for (int op : {16, 17}) {
        EXPECT_EQ(Op(op), 254) << op;
        EXPECT_EQ(block_.firmwareVersion, 0x0105) << op;
        EXPECT_EQ(block_.writerPurpose, 0x0100) << op;
        EXPECT_EQ(block_.minimumVersion, 3) << op;
    }
    EXPECT_EQ(Texts().back(), "Timeout") << "the writer is there but does not answer";
    // A writer unplugged during a run: the same result, said as a disconnect.
    writers_[0]->InjectFault(virt::Fault::Disconnect);
    messages_.clear();
    EXPECT_EQ(Op(7, 1), 254);
    EXPECT_EQ(Texts().back(), "Writer is Disconnected");
    // Operation 7 returned 254 for the timeout and for the disconnect alike. The stored failure
    // code is what tells them apart once the operation is over.
    EXPECT_EQ(burnseq::FailureText(burnseq::LastFailure()), "Writer is Disconnected") << "as a silent run's host tells it";
    // Ends the disconnect and drops the earlier records, so the reports listed below belong to the
    // next download alone.
    writers_[0]->InjectFault(virt::Fault::None, 0);
    writers_[0]->ClearRecords();
    EXPECT_EQ(Op(7, 1), 0);
    EXPECT_EQ(writers_[0]->DataReports(), (std::vector<int>{64, 1})) << "65 bytes: a full report and one of 1 byte";
}

TEST_F(BurnSeq, DownloadsPutStandInBlocksAndTakeThemOut) {
    Connect();
    EXPECT_EQ(Op(7, 0xFD), 0);
    EXPECT_EQ(writers_[0]->Stored(5), std::vector<uint8_t>(2, 0));
    EXPECT_EQ(writers_[0]->Stored(6), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(block_.autoCommand.data, nullptr);
    EXPECT_EQ(block_.userData.data, nullptr);
    EXPECT_EQ(block_.userData.size, 0);
    // The full download in summary mode: one text, then the smart-programming text of the chip.
    SetProgram(70);
    std::vector<uint8_t> device(10, 0xDD);
    block_.deviceDescription = {device.data(), 10};
    uint8_t ic[32] = "QX1203";
    ic[16] = 2;
    block_.icRecord = ic;
    messages_.clear();
    EXPECT_EQ(Op(7, 0xFF), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Downloading Driver and File ......",
                                                 "Complete and configure intelligent burn(Blank,Program,Verify,Lock)"}));
    EXPECT_EQ(writers_[0]->Stored(4), device);
    EXPECT_EQ(writers_[0]->Stored(16), std::vector<uint8_t>(2, 0)) << "RC calibration always goes";
    // This download stores the image under kind 0, while operation 7 with kind 1 stores it under
    // kind 1.
    EXPECT_EQ(writers_[0]->Stored(0), program_);
    EXPECT_EQ(block_.rcCalibration.data, nullptr);
    // Kinds whose success the caller counts as 0 like every other download.
    std::vector<uint8_t> flash(5, 0xF1);
    // Kind 3 takes its data from voiceBuffer and voiceSize, not from programData.
    block_.voiceBuffer = flash.data();
    block_.voiceSize = 5;
    for (int kind : {3, 24, 29}) EXPECT_EQ(Op(7, kind), 0) << kind;
    EXPECT_EQ(writers_[0]->Stored(3), flash);
    EXPECT_EQ(Op(7, 7), 0xFFFF) << "absent data: no transfer";
    // The LDO calibration travels only inside the driver-and-file download, never on its own.
    const uint8_t ldo[3] = {3, 0x4C, 0x44};
    block_.ldoCalibration = ldo;
    writers_[0]->ClearRecords();
    EXPECT_EQ(Op(7, 35), 0xFFFF);
    EXPECT_TRUE(writers_[0]->Commands().empty());
    EXPECT_EQ(Op(7, 0xFF), 0);
    EXPECT_EQ(writers_[0]->Stored(35), std::vector<uint8_t>(ldo, ldo + 3));
    // The array is a local of this test, while the module keeps using the block until TearDown has
    // run operation 13.
    block_.ldoCalibration = nullptr;
    // Uploads: data the writer does not hold is 0x7777 without a transfer.
    writers_[0]->Forget(5);
    writers_[0]->Forget(29);
    writers_[0]->ClearRecords();
    std::vector<uint8_t> back(2, 0xEE);
    block_.autoCommand = {back.data(), 2};
    // The block offers a valid 2-byte buffer, so the result is about the writer's missing data and
    // not about a missing destination.
    EXPECT_EQ(Op(8, 5), 0x7777);
    EXPECT_EQ(writers_[0]->DataReports(), std::vector<int>{});
    std::vector<uint8_t> info(312);
    block_.writerInformation = {info.data(), 312};
    EXPECT_EQ(Op(8, 15), 0);
    // The buffer began as zeros, so a 1 in the last of its 312 bytes shows that the upload reached
    // the end.
    EXPECT_EQ(info[311], 1);
    EXPECT_EQ(Op(8, 0xF0), 0);
    block_.autoCommand = {};
    block_.writerInformation = {};
}

TEST_F(BurnSeq, FirmwarePages) {
    Connect();
    // One byte less than the 0xE800 required. The firmware lies from 0x1200 up to 0xFA00, and
    // 0xFA00 - 0x1200 = 0xE800.
    std::vector<uint8_t> image(0xE7FF, 0xFF);
    block_.generalBuffer = {image.data(), int32_t(image.size())};
    EXPECT_EQ(Op(52), 0xFFFF) << "shorter than the firmware";
    image.assign(0xE800, 0xFF);
    // Set again because assign may have moved the data, and the size has changed as well.
    block_.generalBuffer = {image.data(), int32_t(image.size())};
    writers_[0]->ClearRecords();
    EXPECT_EQ(Op(52), 0);
    auto commands = writers_[0]->Commands();
    ASSERT_EQ(commands.size(), 2u);
    // Bytes 1 and 2 hold the address and bytes 3 and 4 the size, low byte first: 00 12 is 0x1200,
    // and in the next command 00 02 is 0x200 bytes. An image of nothing but 0xFF sends no page
    // between these two.
    EXPECT_EQ(commands[0], (std::vector<uint8_t>{0x33, 0x00, 0x12, 0, 0, 0, 0, 0})) << "0 bytes at 0x1200";
    EXPECT_EQ(commands[1], (std::vector<uint8_t>{0x33, 0x00, 0xF8, 0x00, 0x02, 0, 0, 0})) << "the tail at 0xF800";
    // Offsets in the image count from 0x1200, so byte 0x100 lands at 0x1300 in the firmware. The
    // block still points at the same vector and sees the change.
    image[0x100] = 0x12;
    EXPECT_EQ(Op(52), 0);
    EXPECT_EQ(writers_[0]->Firmware()[0x1300], 0x12);
    EXPECT_EQ(Op(51), 0);
    EXPECT_EQ(writers_[0]->Firmware()[0x1300], 0xFF);
    EXPECT_EQ(Op(55), 0);
    EXPECT_EQ(writers_[0]->Signature(), (std::array<uint8_t, 2>{0x55, 0xAA}));
    std::vector<uint8_t> info(8);
    block_.generalBuffer = {info.data(), 8};
    EXPECT_EQ(Op(50), 0);
    EXPECT_EQ(info[0], 0x01);
    block_.generalBuffer = {};
    EXPECT_EQ(Op(53), 0xFFFF) << "no buffer";
}

TEST_F(BurnSeq, DebugMonitorGetsACopyOnlyWhenTurnedOn) {
    Connect();
    std::vector<std::pair<uint32_t, std::string>> copies;
    plat::Hwnd monitor = plat::CreateChannelWindow("#32770", "DebugMonitor", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA) copies.emplace_back(m.dwData(), std::string(m.data));
        return 1u;
    });
    std::vector<uint8_t> stats = {1, 2, 3};
    block_.statisticData = {stats.data(), 3};
    // A first transfer with the monitor window already open, so the empty list shows that the
    // setting decides and not the lack of a receiver.
    EXPECT_EQ(Op(7, 7), 0);
    EXPECT_TRUE(copies.empty()) << "off unless a setting turns it on";
    burnseq::SetDebugMonitor(true);
    EXPECT_EQ(Op(7, 7), 0);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].first, 7u);
    // Three data bytes arrive as four: the copy carries a zero after the data. The number sent
    // with it, 7, is the data kind.
    EXPECT_EQ(copies[0].second, std::string("\x01\x02\x03\x00", 4));
    block_.statisticData = {};
    // The callback refers to the local `copies`, so the window must go before the test returns.
    plat::DestroyChannelWindow(monitor);
}

// A writer poll from another thread (the programmer's status timer) while an operation runs: the
// strict writer refuses any report out of its transaction's order, so no violation means they
// never interleaved.
TEST_F(BurnSeq, APollFromAnotherThreadNeverInterleaves) {
    Connect();
    SetProgram(300);
    writers_[0]->SetBusyPolls(20);
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        while (!stop) {
            uint8_t status[8];
            // The poller calls burncmd directly, beneath FunOperate, so a lock taken in FunOperate
            // alone would not keep it out.
            burncmd::GetWriterStatus(status);
            uint16_t version;
            burncmd::GetWriterVersion(&version, nullptr, nullptr, nullptr);
        }
    });
    for (int i = 0; i < 5; ++i) {
        // The loop uses EXPECT and not ASSERT: returning early would destroy a thread that is
        // still joinable, which ends the whole process.
        EXPECT_EQ(Op(7, 1), 0);
        // The poller may see the operation's status first; the operation still completes.
        int r = Op(2, 0xFF);
        EXPECT_TRUE(r == 0 || r == 255) << r;
    }
    stop = true;
    poller.join();
}

TEST(BurnSeqTexts, ErrorTextsAndAddressSuffix) {
    struct Case {
        int code;
        std::array<uint8_t, 8> status;
        bool withStatus;
        std::string text;
    };
    // Bytes 3 to 5 of the status are the address, low byte first, and byte 2 picks the area: 00 12
    // 01 with area 3 gives 11200 and Voice. Code 36 gets no suffix although its address bytes are
    // set. Unknown codes print in hex at least three wide, padded with a space: 300 is 12C, 44 is
    // " 2C".
    const std::vector<Case> cases = {
        {0x22, {0x22, 0, 3, 0x00, 0x12, 0x01}, true, "Program Error@@@11200@@@Voice"},
        {0x23, {0x23, 0, 0, 0x00, 0x1F, 0x00}, true, "Verify Error@@@1F00@@@ROM"},
        {36, {36, 0, 0, 1, 2, 3}, true, "Lock Error"},
        {0x25, {0x25, 0, 0, 0x34, 0x12, 0}, true, "Read Error@@@1234@@@ROM"},
        {300, {}, false, "Unexpected Error !! (ErrorCode: 12CH)"},
        {44, {}, false, "Unexpected Error !! (ErrorCode:  2CH)"},
        {254, {}, false, "Timeout"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.withStatus ? burnseq::StatusErrorText(c.code, c.status.data()) : burnseq::ErrorText(c.code), c.text);
}

TEST(BurnSeqTexts, PercentageOfTheWriterAddress) {
    ProgrammerStateBlock b;
    const uint8_t rom[8] = {0xFF, 4, 0, 0x80, 0x00, 0x01};  // 0x10080
    EXPECT_EQ(burnseq::Percentage(b, rom), 0u) << "no chip record";
    const uint8_t ic[32] = {};
    b.icRecord = ic;
    b.programData.size = 0x100;
    // ROM addresses count from 0x10000: 0x10080 is 0x80 bytes in, half of the 0x100-byte image.
    EXPECT_EQ(burnseq::Percentage(b, rom), 50u);
    const uint8_t voice[8] = {0xFF, 4, 3, 0x10, 0, 0};
    b.voiceSize = 0x40;
    // Area 3 is measured from 0 against voiceSize: 0x10 of 0x40 is 25. A size of 0 must give 0
    // rather than divide by it.
    EXPECT_EQ(burnseq::Percentage(b, voice), 25u);
    b.voiceSize = 0;
    EXPECT_EQ(burnseq::Percentage(b, voice), 0u);
}

TEST(StateBlock, AChipResetKeepsTheSessionFields) {
    ProgrammerStateBlock b;
    uint8_t buffer[4] = {};
    b.stepTexts = 1, b.runMode = 2, b.showStatus = 1, b.firmwareVersion = 0x105, b.writerPurpose = 256;
    b.writerModel = 5, b.minimumVersion = 3, b.writerState = 3, b.deviceType = 7, b.writerType = 1;
    // All these pointers lead to one array on the stack, so ResetChip may drop them but must not
    // free them.
    b.icRecord = buffer, b.codeBuffer = buffer, b.codeSize = 4, b.programData = {buffer, 4}, b.ldoCalibration = buffer;
    b.ResetChip();
    EXPECT_EQ(std::tie(b.stepTexts, b.runMode, b.showStatus, b.firmwareVersion, b.writerPurpose, b.writerModel),
              std::make_tuple(1, 2, 1, 0x105, 256, 5));
    EXPECT_EQ(b.minimumVersion, 3);
    EXPECT_EQ(std::tie(b.writerState, b.writerType), std::make_tuple(uint8_t(0), uint8_t(0)));
    EXPECT_EQ(b.deviceType, 0);
    EXPECT_EQ(b.icRecord, nullptr);
    EXPECT_EQ(b.codeBuffer, nullptr);
    EXPECT_EQ(b.codeSize, 0);
    EXPECT_FALSE(b.programData.present());
    EXPECT_EQ(b.ldoCalibration, nullptr);
    b.Clear();
    EXPECT_EQ(b.runMode, 0) << "clearing the block takes the run mode too";
    EXPECT_EQ(b.writerModel, 0);
}

// The shell host loads burnseq.so as the programmer does; the virtual writers come from the
// environment.
std::string RunHost(const std::string& env, const std::string& args) {
    // The assignments in `env` go before the program name, where the shell sets them for this one
    // run. Nothing is quoted, so paths passed in must hold no spaces. Standard error is merged in,
    // so its lines can be checked too.
    const std::string cmd = env + " " + BL_BIN_DIR + "/burnhost " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char b[512];
        while (std::fgets(b, sizeof b, p)) out += b;
        pclose(p);
    }
    return out;
}

TEST(BurnHost, RunsOperationsAndPrintsTheirMessages) {
    bltest::TempDir dir;
    const std::string env = "XDG_DATA_HOME=" + dir.path();
    EXPECT_EQ(RunHost(env, "seq 12"), "message 256: Connecting to Writer ......\nFunOperate(12) = 9 (0x9)\n");
    // Each RunHost call is a new process with nothing connected, so its list starts with operation
    // 12. The operations within one call share a connection: the choice of writer 2 is still there
    // for the last operation 22.
    EXPECT_EQ(RunHost(env + " QXVWRITER=8007,8007", "--quiet seq 12 seq 21 seq 22 seq 20 0 2 seq 22"),
              "FunOperate(12) = 1 (0x1)\nFunOperate(21) = 2 (0x2)\nFunOperate(22) = 1 (0x1)\n"
              "FunOperate(20) = 0 (0x0)\nFunOperate(22) = 2 (0x2)\n");
    dir.Write("image.bin", std::string(65, '\x42'));
    const std::string image = dir / "image.bin";
    EXPECT_EQ(RunHost(env + " QXVWRITER=8007 QXVWRITER_FAULT=checksum",
                      "--quiet --data program=" + image + " seq 12 seq 7 1"),
              "FunOperate(12) = 1 (0x1)\nFunOperate(7) = 53 (0x35)\n");
    EXPECT_EQ(RunHost(env + " QXVWRITER=8007 QXVWRITER_FAULT=timeout", "--quiet seq 12 seq 2 255"),
              "FunOperate(12) = 1 (0x1)\nFunOperate(2) = 254 (0xFE)\n");
    // In command-line mode the texts go to standard output; the progress still goes to the window
    // (how many positions depends on the timing, so they are left out here).
    const std::string out = RunHost(env + " QXVWRITER=8007 QXVWRITER_DUMP=" + dir.path(),
                                    "--command-line --data program=" + image + " seq 12 seq 7 1 seq 1 255");
    std::string texts;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        // For a last line without a newline, `end` is npos and the length becomes very large;
        // substr then cuts at the end of the text, and the loop stops because `at` is set to
        // out.size().
        const std::string line = out.substr(at, end - at);
        if (line.rfind("message 272: 0 100", 0) != 0 && line.rfind("message 273: ", 0) != 0) texts += line + "\n";
        at = end == std::string::npos ? out.size() : end + 1;
    }
    // The blank check passes after the download because operation 7 fills the writer's memory and
    // leaves the chip as it was.
    EXPECT_EQ(texts,
              "Connecting to Writer ......\nFunOperate(12) = 1 (0x1)\nDownloading data ......\nComplete and ok\n"
              "FunOperate(7) = 0 (0x0)\nBlank Checking ......\nComplete and ok\nFunOperate(1) = 0 (0x0)\n");
    EXPECT_EQ(dir.Read("writer1-kind1.bin"), std::string(65, '\x42'));
    EXPECT_NE(dir.Read("Varnel/Corvane/UsbCmdLog.TXT").find("- Command Name: DownloadToFlash\r\n"), std::string::npos);
    EXPECT_NE(RunHost(env, "seq").find("usage: burnhost"), std::string::npos);
}

} // namespace
