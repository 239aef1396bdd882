// The classic ICE operations against the virtual classic ICE: the exact packets and driver
// requests they send, the replies they take, and the faults they survive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "classic.h"
#include "emulator.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "simcore/chip.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "transport.h"
#include "virtual/classicice.h"

namespace c = iceport::classic;
using Bytes = std::vector<uint8_t>;

namespace {

int32_t gKind = hw::kKindFtdi;

// One runtime folder for the whole run: the adaptor's named mutex lives there.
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

class ClassicIceTest : public ::testing::Test {
protected:
    void SetUp() override { Attach(false); }
    void TearDown() override {
        virt::AttachClassicIce(nullptr);
        c::Bound() = c::Bindings{};
        c::UnregisterProgress();
    }

    void Attach(bool withChip, int32_t kind = hw::kKindFtdi) {
        std::optional<simcore::ChipModel> chip;
        if (withChip) {
            std::string error;
            chip = simcore::LoadChip("QX48C10", bltest::BinDir() + "/chips", &error);
            ASSERT_TRUE(chip) << error;
        }
        ice_ = std::make_shared<virt::ClassicIce>(std::move(chip));
        virt::AttachClassicIce(ice_);
        iceport::SetDriver(plat::OpenDriver(iceport::kDriverName));
        gKind = kind;
        c::Bound().kind = [] { return gKind; };
        c::Bound().settingsFile = settings_ / "iceport.ini";
    }

    std::vector<Bytes> Sent() {
        std::vector<Bytes> out;
        for (const virt::Packet& p : ice_->Packets()) out.push_back(p.bytes);
        return out;
    }

    bltest::TempDir settings_;
    std::shared_ptr<virt::ClassicIce> ice_;
};

TEST_F(ClassicIceTest, AdaptorPacketsAreByteExact) {
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<Bytes> packets;
    };
    uint8_t buffer[80000 * 2];
    const std::vector<Case> cases = {
        {"EMU_STOP", [] { c::EmuStop(); }, {{0x06, 0x00, 0x1D, 0x62, 0x00, 0x01}}},
        {"3-byte system read at 0xA16", [&] { c::ReadArray(c::kSystem, 0xA16, buffer, 3, 1); },
         {{0x08, 0x00, 0x09, 0x16, 0x0A, 0x01, 0x03, 0x00}}},
        {"40000 program words", [&] { c::ReadArray(c::kCode, 0x100, buffer, 40000, 2); },
         {{0x07, 0x00, 0x03, 0x00, 0x01, 0xFE, 0x7F}, {0x07, 0x00, 0x03, 0xFE, 0x80, 0x42, 0x1C}}},
        {"breakpoint in one command", [] {
             const char reg[10] = {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 7};
             iceport::CEmulator().SetBreakpoint(2, 1, 3, reg);
         },
         {{16, 0, 0x30, 2, 3, 1, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 7}}},
        {"resource options", [] {
             const uint8_t block[4] = {1, 2, 3, 4};
             c::WriteRscOption(4, block);
         },
         {{7, 0, 0x33, 1, 2, 3, 4}}},
        {"PC", [] { c::ReadPc(); }, {{3, 0, 0x21}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ice_->ClearRecords();
        k.run();
        EXPECT_EQ(Sent(), k.packets);
        EXPECT_TRUE(ice_->Violations().empty());
    }
}

TEST_F(ClassicIceTest, LongCommandIsFollowedByAPause) {
    c::EmuStop();
    c::ReadPc();
    auto packets = ice_->Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_GE(packets[1].at - packets[0].at, std::chrono::milliseconds(100));
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, RepliesAreCheckedAndTheDeviceIsReleased) {
    struct Case {
        virt::Fault fault;
        int32_t expected;
        bool slow;  // the reply time-out passes
    };
    for (Case k : {Case{virt::Fault::None, 0xA0, false}, Case{virt::Fault::BadChecksum, 0, false},
                   Case{virt::Fault::Timeout, 0, true}, Case{virt::Fault::Disconnect, 0, false}}) {
        SCOPED_TRACE(static_cast<int>(k.fault));
        ice_->InjectFault(k.fault, 1);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c::ReadSys8(c::kSysTraceType), k.expected);
        auto took = std::chrono::steady_clock::now() - start;
        if (k.slow) {
            EXPECT_GE(took, std::chrono::milliseconds(iceport::kReplyTimeoutMs));
        }
        EXPECT_LT(took, std::chrono::milliseconds(3000));
        // Another holder gets the device at once: the failed transaction let it go.
        std::thread other([] {
            plat::NamedMutex m("MutexToOpenDevice");
            EXPECT_EQ(m.Lock(0), plat::NamedMutex::Wait::Acquired);
            m.Unlock();
        });
        other.join();
        EXPECT_EQ(c::ReadSys8(c::kSysCoreType), 0x80);
    }
}

TEST_F(ClassicIceTest, RefusedPacketIsReported) {
    plat::MessageRecorder messages;
    ice_->InjectFault(virt::Fault::Busy, 1);
    EXPECT_EQ(c::ReadSys8(c::kSysCoreType), 0);
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Unable to write to USB device!");
    EXPECT_EQ(messages.messages()[0].caption, "ICEPORT");
}

TEST_F(ClassicIceTest, ResetSkipsNewerCBoards) {
    for (int32_t kind : {hw::kKindFtdi, 0}) {
        SCOPED_TRACE(kind);
        Attach(false, kind);
        ice_->SetBoard(0, 'C', 2);
        ice_->SetBoard(1, 'C', 1);
        ice_->SetBoard(2, 'B', 3);
        EXPECT_EQ(c::SwReset(), 1);
        EXPECT_EQ(ice_->boardResets(0), 0);
        EXPECT_EQ(ice_->boardResets(1), 1);
        EXPECT_EQ(ice_->boardResets(2), 1);
        EXPECT_TRUE(ice_->Violations().empty());
    }
}

TEST_F(ClassicIceTest, DriverSramDownloadGoesInLevelSizedBlocks) {
    Attach(false, 0);
    settings_.Write("iceport.ini", "[Download]\nauto=0\nlevel=2\n");
    std::vector<char> image(10000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 1);
    std::vector<int32_t> progress;
    static std::vector<int32_t>* seen;
    seen = &progress;
    c::RegisterProgress(5, [](int32_t id, int32_t, int32_t position, int32_t) {
        EXPECT_EQ(id, 5);
        seen->push_back(position);
        return 1;
    });
    EXPECT_EQ(c::DownloadSramRom(0, 5000, reinterpret_cast<const uint8_t*>(image.data())), 1);
    std::vector<uint32_t> blocks;
    for (const virt::DriverCall& call : ice_->DriverCalls())
        if (call.code == iceport::DriverCode(iceport::kDrvWriteSramBlock))
            blocks.push_back(call.in[6] | (call.in[7] << 8) | (call.in[8] << 16) | (call.in[9] << 24));
    EXPECT_EQ(blocks, (std::vector<uint32_t>{2000, 2000, 1000}));
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 2000, 4000, 5000}));
    for (int a : {0, 1999, 2000, 4999})
        EXPECT_EQ(ice_->CodeWord(a), static_cast<uint8_t>(image[2 * a]) | (static_cast<uint8_t>(image[2 * a + 1]) << 8));
    EXPECT_TRUE(ice_->Violations().empty());
}

// The same operations give the same answers on both transports, against the core.
TEST_F(ClassicIceTest, EmulatorRoundTripsOnBothTransports) {
    for (int32_t kind : {hw::kKindFtdi, 0}) {
        SCOPED_TRACE(kind);
        Attach(true, kind);
        iceport::CEmulator e;
        EXPECT_EQ(e.IsIceAlive(), 1);
        EXPECT_EQ(e.GetRomType(), 0);
        std::vector<char> image(64);
        for (size_t i = 0; i < image.size(); i += 2) {
            image[i] = 0;  // NOP words
            image[i + 1] = 0;
        }
        EXPECT_EQ(e.DownloadCode(32, image.data()), 1);
        EXPECT_EQ(e.WriteCode(5, 0x1234), 1);
        EXPECT_EQ(e.ReadCode(5), 0x1234);
        EXPECT_EQ(e.WriteCode(5, 0), 1);
        std::vector<char> back(64, 0x55);
        e.UploadCode(32, back.data());
        EXPECT_EQ(back, image);

        EXPECT_EQ(e.WriteRam(0x40, 0x5A), 1);
        EXPECT_EQ(e.ReadRam(0x40), 0x5A);
        char ram[3] = {1, 2, 3};
        e.DownloadRam(0x41, 3, ram);
        char got[4] = {};
        e.UploadRam(0x40, 4, got);
        EXPECT_EQ(std::string(got, 4), std::string("\x5A\x01\x02\x03", 4));

        e.PowerOnReset();
        int32_t pc = e.ReadPc();
        EXPECT_EQ(e.Step(), pc + 1);
        EXPECT_EQ(e.ReadPc(), pc + 1);
        e.WritePc(pc + 5);
        EXPECT_EQ(e.ReadPc(), pc + 5);

        const char reg[10] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        e.SetBreakpoint(1, 1, 0, reg);
        int32_t enabled = 0, condition = 9;
        char read[10] = {};
        e.GetBreakpoint(1, &enabled, &condition, read);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(condition, 0);
        EXPECT_EQ(std::memcmp(read, reg, 10), 0);

        char option[10] = {};
        e.WriteResourceOption(10, option);
        e.SetStackLevels(8);
        EXPECT_EQ(e.GetStackLevels(), 8);
        EXPECT_TRUE(ice_->Violations().empty());
    }
}

TEST_F(ClassicIceTest, RunStopsAtABreak) {
    Attach(true);
    iceport::CEmulator e;
    std::vector<char> image(2 * 64, 0);  // NOPs
    e.DownloadCode(64, image.data());
    e.PowerOnReset();
    const char reg[10] = {0x20, static_cast<char>(0xFF), 0, static_cast<char>(0xFF), 0, 0, 0, 0, 0, 0};
    e.SetBreakpoint(0, 1, 0, reg);
    EXPECT_EQ(e.StartEmulation(), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((e.ReadControlPort() & 4) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(e.ReadControlPort() & 4, 0);
    EXPECT_EQ(e.ReadPc(), 0x21);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, StrictChecksNameTheFault) {
    struct Case {
        Bytes packet;
        const char* violation;
    };
    for (const Case& k : {Case{{5, 0, 0x21}, "length field 5 on a packet of 3 bytes"},
                          Case{{3, 0, 0x77}, "unknown command 77"},
                          Case{{4, 0, 0x21, 0}, "command 21 needs 3 bytes, got 4"},
                          Case{{7, 0, 0x03, 0, 0, 0xFF, 0x7F}, "command 03 asks for 32767 units, more than 32766"},
                          Case{{6, 0, 0x1D, 0x50, 0, 1}, "long command 80 is not one of the ICE's"}}) {
        ice_->ClearRecords();
        iceport::AdaptorExchange(k.packet[2], k.packet);
        ASSERT_EQ(ice_->Violations().size(), 1u);
        EXPECT_EQ(ice_->Violations()[0], k.violation);
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    }
}

} // namespace
