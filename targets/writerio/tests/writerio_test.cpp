// The writer I/O libraries against the virtual writer board: the exact packets, reply markers
// and time-outs of each command on the adaptor, the driver requests on the parallel port, the
// speed search, and the libraries as callers bind them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "writerio/writerio.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "virtual/writerboard.h"
#include "writerobjects.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<bltest::TempDir>();
        std::filesystem::create_directories(*dir_ / "run");
        chmod((*dir_ / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (*dir_ / "run").c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<bltest::TempDir> dir_;
};
const auto* gRuntime = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_ = std::make_shared<virt::WriterBoard>();
        virt::AttachWriterBoard(board_);
        driver_.Open();
    }
    void TearDown() override {
        driver_.Close();
        virt::AttachWriterBoard(nullptr);
    }
    std::vector<Bytes> Sent() {
        std::vector<Bytes> out;
        for (const virt::Packet& p : board_->Packets()) out.push_back(p.bytes);
        return out;
    }

    std::shared_ptr<virt::WriterBoard> board_;
    writerio::WriterDriver driver_;
    int32_t kind_ = 2, best_ = 0;
};

struct Case {
    const char* what;
    std::function<int64_t()> run;
    std::vector<Bytes> packets;
    std::vector<int> timeouts;
    int64_t result;
};

void RunCases(virt::WriterBoard& board, const std::vector<Case>& cases,
              const std::function<std::vector<Bytes>()>& sent) {
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        board.ClearRecords();
        EXPECT_EQ(k.run(), k.result);
        EXPECT_EQ(sent(), k.packets);
        EXPECT_EQ(board.ReplyTimeouts(), k.timeouts);
        EXPECT_TRUE(board.Violations().empty()) << ::testing::PrintToString(board.Violations());
    }
}

TEST_F(WriterTest, LptwriterAdaptorCommandsAreByteExact) {
    board_->SetBlockAddressBytes(2);
    board_->SetWord(0x1234, 0xBEEF);
    board_->SetWord(0x1235, 0x0102);
    board_->SetByte(0x0302, 0x77);
    writerio::UsbPort usb;
    uint16_t words[4] = {};
    uint8_t bytes[8] = {};
    uint8_t a = 0;
    uint16_t b = 0, c = 0;
    uint32_t d = 0;
    const uint8_t record7[7] = {0x10, 0x20, 0x30, 1, 2, 3, 4};
    const uint8_t record9[9] = {0x11, 0x22, 0x33, 5, 6, 7, 8, 9, 10};
    const uint8_t block[4] = {0xAA, 0x55, 0x12, 0x34};
    const std::vector<Case> cases = {
        {"connected", [&] { return usb.IsConnected(); }, {{6, 0, 0x08, 0, 0, 1}}, {500}, 1},
        {"version", [&] { return usb.ReadVersion(&bytes[0], &bytes[1]) * 0x10000 + bytes[0] * 0x100 + bytes[1]; },
         {{3, 0, 0x50}}, {1000}, 0x10123},
        {"configuration byte", [&] { return usb.ReadConfigByte(); },
         {{3, 0, 0x31}, {6, 0, 0x04, 0x90, 0x1F, 1}, {3, 0, 0x32}}, {500}, 0},
        {"1055", [&] { return usb.Command1055(record7); }, {{10, 0, 0x55, 0x10, 0x20, 0x30, 1, 2, 3, 4}}, {2000}, 1},
        {"1056", [&] { return usb.Command1056(); }, {{3, 0, 0x56}}, {1000}, 1},
        {"1057", [&] { return usb.Command1057(); }, {{3, 0, 0x57}}, {1000}, 1},
        {"one word", [&] { return usb.WriteWords(0x0100, block, 2); }, {{8, 0, 0x53, 0, 1, 0, 0xAA, 0x55}}, {5000}, 1},
        {"a block of bytes", [&] { return usb.WriteWords(0x0200, block, 4); },
         {{9, 0, 0x54, 0, 2, 0xAA, 0x55, 0x12, 0x34}}, {5000}, 1},
        {"read one word", [&] { return usb.ReadWords(0x1234, words, 1) * 0x10000 + words[0]; },
         {{6, 0, 0x51, 0x34, 0x12, 0}}, {1000}, 0x1BEEF},
        {"read two words", [&] { return usb.ReadWords(0x1234, words, 2) * 0x10000 + words[1]; },
         {{8, 0, 0x52, 0x34, 0x12, 0, 2, 0}}, {5000}, 0x10102},
        {"1061", [&] { return usb.Command1061(record9); },
         {{12, 0, 0x61, 0x11, 0x22, 0x33, 5, 6, 7, 8, 9, 10}}, {2000}, 1},
        {"1059", [&] { return usb.Command1059(); }, {{3, 0, 0x59}}, {1000}, 1},
        {"105A", [&] { return usb.Command105A(); }, {{3, 0, 0x5A}}, {1000}, 1},
        {"105B", [&] { return usb.Command105B(0x02, 0x03, 700); }, {{6, 0, 0x5B, 2, 3, 0}}, {700}, 0x77},
        {"105C", [&] { return usb.Command105C(0x0400, block, 4, 800); },
         {{9, 0, 0x5C, 0, 4, 0xAA, 0x55, 0x12, 0x34}}, {800}, 1},
        {"105D", [&] { return usb.Command105D(0x0400, block, 2, 800); }, {{7, 0, 0x5D, 0, 4, 0xAA, 0x55}}, {800}, 1},
        {"105E", [&] { return usb.Command105E(0x1234, 1, words, 900) * 0x10000 + words[0]; },
         {{8, 0, 0x5E, 0x34, 0x12, 0, 1, 0}}, {900}, 0x1BEEF},
        {"105F", [&] { return usb.Command105F(0x0500, block, 2, 300); }, {{7, 0, 0x5F, 0, 5, 0xAA, 0x55}}, {300}, 1},
        {"1060", [&] { return usb.Command1060(0x0302, 1, bytes, 400) * 0x100 + bytes[0]; },
         {{6, 0, 0x60, 0x02, 0x03, 1}}, {400}, 0x177},
        {"1094", [&] { return usb.Command1094(9); }, {{4, 0, 0x94, 9}}, {2000}, 1},
        {"1090 in configuration mode", [&] { return usb.Command1090(); }, {{3, 0, 0x31}, {3, 0, 0x90}}, {1000}, 1},
        {"1091", [&] { return usb.Command1091(); }, {{3, 0, 0x91}}, {1000}, 1},
        {"1092", [&] { return usb.Command1092(0x0010, block, 3); },
         {{11, 0, 0x92, 0x10, 0, 6, 3, 0, 0xAA, 0x55, 0x12}}, {1000}, 1},
        {"state", [&] { return usb.ReadState(&a, &b, &c, &d) + a + b + c + static_cast<int64_t>(d); },
         {{3, 0, 0x58}}, {1000}, 1 + 0 + 0x0201 + 0x0403 + 0x0A090807},
        {"1093", [&] { return usb.Command1093(0x0010, 3, bytes) * 0x1000000 + (bytes[0] << 16) + (bytes[1] << 8) + bytes[2]; },
         {{7, 0, 0x93, 0x10, 0, 3, 0}}, {5000}, 0x1AA5512},
    };
    RunCases(*board_, cases, [&] { return Sent(); });
    EXPECT_EQ(board_->Word(0x0100), 0x55AA);
    EXPECT_EQ(board_->Word(0x0201), 0x3412);
    EXPECT_EQ(board_->Record(0x55), Bytes(record7, record7 + 7));
}

TEST_F(WriterTest, OtpportAdaptorCommandsCarryThreeByteAddressesAndWords) {
    kind_ = 2;
    writerio::OtpMachine m(driver_, &kind_, &best_);
    const uint16_t words[2] = {0x1122, 0x3344};
    uint8_t bytes[4] = {};
    const std::vector<Case> cases = {
        {"probe", [&] { return m.Probe(); }, {{6, 0, 0x08, 0, 0, 1}}, {500}, 1},
        {"core type", [&] { return m.ReadCoreType(); }, {{6, 0, 0x08, 0, 0, 1}}, {500}, 0x80},
        {"trace type", [&] { return m.ReadTraceType(); }, {{6, 0, 0x08, 0x00, 0x0A, 1}}, {500}, 0xA0},
        {"1056 waits 10 s", [&] { return m.Command1056(); }, {{3, 0, 0x56}}, {10000}, 1},
        {"1059 waits 10 s", [&] { return m.Command1059(); }, {{3, 0, 0x59}}, {10000}, 1},
        {"one word", [&] { return m.WriteWords(0x20100, words, 1); }, {{8, 0, 0x53, 0, 1, 2, 0x22, 0x11}}, {5000}, 1},
        {"a block of words", [&] { return m.WriteWords(0x20100, words, 2); },
         {{10, 0, 0x54, 0, 1, 2, 0x22, 0x11, 0x44, 0x33}}, {5000}, 1},
        {"banked block", [&] { return m.Command105F(3, 0x0040, words, 1, 600); },
         {{8, 0, 0x5F, 0x40, 0, 3, 0x22, 0x11}}, {600}, 1},
        {"105B waits 2 s", [&] { return m.Command105B(1, 0); }, {{6, 0, 0x5B, 1, 0, 0}}, {2000}, 0xFF},
        {"1060", [&] { return m.Command1060(0x0001, 2, bytes, 100); }, {{6, 0, 0x60, 1, 0, 2}}, {100}, 1},
        {"power-on reset", [&] { return m.PowerOnReset(); }, {{6, 0, 0x1D, 102, 0, 1}}, {}, 1},
    };
    RunCases(*board_, cases, [&] { return Sent(); });
    EXPECT_EQ(board_->Word(0x20100), 0x1122);
    EXPECT_EQ(board_->Word(0x20101), 0x3344);
    EXPECT_EQ(board_->Word(0x30040), 0x1122);
}

TEST_F(WriterTest, StatusAndFailureResults) {
    writerio::UsbPort usb;
    kind_ = 2;
    writerio::OtpMachine m(driver_, &kind_, &best_);
    const uint8_t record9[9] = {};
    board_->SetStatus(0x3C);
    EXPECT_EQ(usb.Command1056(), 0);
    // lptwriter hands the status byte back in the upper half; otpport only fails.
    EXPECT_EQ(usb.Command1061(record9), int64_t{0x3C} << 32);
    EXPECT_EQ(usb.Command1092(0, record9, 1), int64_t{0x3C} << 32);
    EXPECT_EQ(m.Command1061(record9), 0);
    board_->SetStatus(0);
    for (virt::Fault f : {virt::Fault::Disconnect, virt::Fault::Timeout, virt::Fault::BadChecksum}) {
        SCOPED_TRACE(static_cast<int>(f));
        board_->InjectFault(f);
        EXPECT_EQ(usb.IsConnected(), 0);
        EXPECT_EQ(usb.ReadConfigByte(), 0xFF);
        EXPECT_EQ(usb.Command105B(0, 0, 100), 255);
        EXPECT_EQ(m.Command105B(0, 0), 255);
        uint16_t w = 0x5555;
        EXPECT_EQ(m.ReadWords(0, &w, 1), 0);
        EXPECT_EQ(w, 0x5555);
        board_->InjectFault(virt::Fault::None, 0);
        EXPECT_EQ(usb.IsConnected(), 1);
    }
    {
        plat::MessageRecorder messages;
        board_->InjectFault(virt::Fault::Busy, 1);
        EXPECT_EQ(usb.Command1057(), 0);
        ASSERT_EQ(messages.count(), 1u);
        EXPECT_EQ(messages.messages()[0].text, "Unable to write to USB device!");
        EXPECT_EQ(messages.messages()[0].caption, "OTPPORT");
    }
}

TEST_F(WriterTest, ParallelPortRequests) {
    writerio::LptPort lpt(driver_);
    struct DriverCase {
        const char* what;
        std::function<int64_t()> run;
        std::vector<virt::DriverCall> calls;
        int64_t result;
    };
    uint8_t rf[3] = {};
    const std::vector<DriverCase> cases = {
        {"reset", [&] { return lpt.Reset(); }, {{0x9016241C, {96, 0, 0, 0}}}, 1},
        {"signals", [&] { return lpt.SetSignals(1, 2, 3); }, {{0x90162008, {1, 2, 3}}}, 1},
        {"A/D", [&] { return lpt.SetAnalog(2, 0, 0x5A) + lpt.ReadAnalog(2, 0); },
         {{0x90162000, {2, 0, 0x5A}}, {0x90162004, {2, 0}}}, 1 + 0x5A},
        {"present", [&] { return lpt.IsWriterPresent(4, 5); }, {{0x9016200C, {4, 5}}}, 1},
        {"data", [&] { return lpt.WriteData(0x1234, 0x42) + lpt.ReadData(0x1234); },
         {{0x90162410, {1, 0, 0x34, 0x12, 0x42, 0, 0, 0}}, {0x90162414, {1, 0, 0x34, 0x12, 0, 0}}}, 1 + 0x42},
        {"configuration mode", [&] { return lpt.BeginConfig(); },
         {{0x90162414, {3, 0, 3, 0, 0, 0}}, {0x90162410, {3, 0, 3, 0, 4, 0, 0, 0}}}, 1},
        {"RF data", [&] {
             return driver_.Request(writerio::kDrvReadRfData, {7, 1}, nullptr, rf, 3) * 0x1000000 +
                    (rf[0] << 16) + (rf[1] << 8) + rf[2];
         },
         {{0x90162010, {7, 1}}}, 0x1070809},
    };
    for (const DriverCase& k : cases) {
        SCOPED_TRACE(k.what);
        board_->ClearRecords();
        EXPECT_EQ(k.run(), k.result);
        auto calls = board_->DriverCalls();
        ASSERT_EQ(calls.size(), k.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].code, k.calls[i].code) << i;
            EXPECT_EQ(calls[i].in, k.calls[i].in) << i;
        }
        EXPECT_TRUE(board_->Violations().empty()) << ::testing::PrintToString(board_->Violations());
    }
}

TEST_F(WriterTest, SpeedSearchRunsTwoAboveTheBestSpeedFound) {
    writerio::LptPort lpt(driver_);
    board_->SetSlowestSpeed(4);
    EXPECT_EQ(lpt.Connect(0), 1);
    EXPECT_EQ(board_->speed(), 6);
    // The best speed is the object's: a board that answers sooner keeps the link at the best.
    board_->SetSlowestSpeed(2);
    EXPECT_EQ(lpt.Probe(), 1);
    EXPECT_EQ(board_->speed(), 6);
    board_->SetSlowestSpeed(11);
    EXPECT_EQ(lpt.Probe(), 0);
    // otpport keeps its best for the library, and on the adaptor asks the board once.
    kind_ = 0;
    writerio::OtpMachine m(driver_, &kind_, &best_);
    board_->SetSlowestSpeed(3);
    EXPECT_EQ(m.Connect(0), 1);
    EXPECT_EQ(best_, 3);
    EXPECT_EQ(board_->speed(), 5);
    board_->ClearRecords();
    EXPECT_EQ(m.Connect(2), 1);
    EXPECT_EQ(kind_, 2);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{6, 0, 0x08, 0, 0, 1}}));
}

TEST_F(WriterTest, OtpportBoardOptionsGoDownwardsAroundTheirOwnBytes) {
    for (int32_t kind : {0, 2}) {
        SCOPED_TRACE(kind);
        kind_ = kind;
        writerio::OtpMachine m(driver_, &kind_, &best_);
        uint8_t record[20];
        for (int i = 0; i < 20; ++i) record[i] = static_cast<uint8_t>(0xC0 + i);
        // Board 2 of type 'B' takes byte 5 from the record, any other board 0.
        m.BeginConfigMode();
        m.WriteData(0x1E80, 'B');
        m.EndConfigMode();
        m.WriteIoOption(2, 20, record);
        m.WriteIoOption(1, 20, record);
        EXPECT_EQ(board_->ConfigByte(0x1E80 + 5), 0xC5);
        EXPECT_EQ(board_->ConfigByte(0x1D80 + 5), 0);
        EXPECT_EQ(board_->ConfigByte(0x1D80 + 15), 0);
        EXPECT_EQ(board_->ConfigByte(0x1D80 + 19), 0xD3);
        EXPECT_EQ(board_->ConfigByte(0x1D80 + 2), 0xC2);
        EXPECT_EQ(m.ReadIoType(7), m.ReadIoType(0));
        uint8_t options[40];
        for (int i = 0; i < 40; ++i) options[i] = static_cast<uint8_t>(i + 1);
        EXPECT_EQ(m.WriteResourceOption(40, options), 1);
        EXPECT_EQ(board_->ConfigByte(0x1F60 + 31), 32);
        EXPECT_EQ(board_->ConfigByte(0x1F60 + 32), 0);
        m.BeginConfigMode();
        m.WriteData(0x1F60 + 31, 0);
        m.EndConfigMode();
        EXPECT_TRUE(board_->Violations().empty()) << ::testing::PrintToString(board_->Violations());
    }
}

// The libraries load and hand out their objects; with no writer board attached every command
// fails at once rather than waiting.
TEST(WriterLibraries, LoadAndAnswerWithoutABoard) {
    plat::LoadOptions o;
    o.ownDir = bltest::BinDir();
    plat::Module lpt, otp;
    ASSERT_TRUE(lpt.Load("lptwriter.so", o)) << lpt.errorText();
    ASSERT_TRUE(otp.Load("otpport.so", o)) << otp.errorText();
    auto getLpt = lpt.Symbol<hw::GetIoiLptFn>("GetIoiLpt");
    auto getUsb = lpt.Symbol<hw::GetIoiUsbFn>("GetIoiUsb");
    auto getMachine = otp.Symbol<hw::GetWriterMachineFn>("GetMachine");
    ASSERT_TRUE(getLpt && getUsb && getMachine);
    ASSERT_NE(getLpt(), nullptr);
    EXPECT_EQ(getLpt(), getLpt());
    EXPECT_EQ(getLpt()->Probe(), 0);
    ASSERT_NE(getUsb(), nullptr);
    EXPECT_EQ(getUsb()->IsConnected(), 0);
    hw::WriterMachine* first = getMachine();
    ASSERT_NE(first, nullptr);
    hw::WriterMachine* second = getMachine();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ReadCoreType(), 0);
    for (const char* name : {"BEGIN_CONFIG", "END_CONFIG", "Read_data_space_resource", "Write_data_space_resource",
                             "OTPSetAD", "OTPSetSignal", "OTPGetAD", "IsConnectLPT", "OTPReadRFData",
                             "SetConnectionSpeed"})
        EXPECT_NE(otp.RawSymbol(name), nullptr) << name;
    auto getAd = otp.Symbol<int32_t (*)(int32_t, int32_t)>("OTPGetAD");
    EXPECT_EQ(getAd(1, 2), 0);
}

} // namespace
