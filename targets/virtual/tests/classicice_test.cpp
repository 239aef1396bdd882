// The classic ICE operations against the virtual classic ICE: the exact packets and driver
// requests they send, the replies they take, and the faults they survive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "classic.h"
#include "emulator.h"
#include "lcd.h"
#include "platform/le.h"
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

// The kind binding reads this on each call, so a test can change the transport after Attach
// without binding again, as the LCD test does at its end.
int32_t gKind = hw::kKindFtdi;

// One runtime folder for the whole run: the adaptor's named mutex lives there.
class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<bltest::TempDir>();
        std::filesystem::create_directories(*dir_ / "run");
        // The XDG rules want the runtime folder open to its owner alone.
        chmod((*dir_ / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (*dir_ / "run").c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<bltest::TempDir> dir_;
};
// Registered while globals are initialised, so SetUp runs before the first test. GoogleTest takes
// ownership of the object and deletes it.
const auto* gRuntime = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

class ClassicIceTest : public ::testing::Test {
protected:
    void SetUp() override { Attach(false); }
    // The attached ICE, the bindings and the progress callback are global and would outlive the
    // test. The settings binding holds a path into settings_, which goes away with the fixture.
    void TearDown() override {
        virt::AttachClassicIce(nullptr);
        c::Bound() = c::Bindings{};
        c::UnregisterProgress();
    }

    // Puts a new ICE in place of the last one, so memory, stuck bits and records start afresh;
    // tests call it again for each transport. Kind 0 sends the operations through the driver,
    // kKindFtdi through the adaptor. A chip that fails to load ends this function but not the
    // test, because ASSERT_TRUE returns only from where it stands.
    void Attach(bool withChip, int32_t kind = hw::kKindFtdi, const char* chipName = "QX48C10") {
        std::optional<simcore::ChipModel> chip;
        if (withChip) {
            std::string error;
            chip = simcore::LoadChip(chipName, bltest::BinDir() + "/chips", &error);
            ASSERT_TRUE(chip) << error;
        }
        ice_ = std::make_shared<virt::ClassicIce>(std::move(chip));
        virt::AttachClassicIce(ice_);
        iceport::SetDriver(plat::OpenDriver(iceport::kDriverName));
        gKind = kind;
        c::Bound().kind = [] { return gKind; };
        // The path is copied into the binding now, but the file need not exist yet: a test may
        // write iceport.ini after Attach.
        c::Bound().settingsFile = [path = settings_ / "iceport.ini"] { return path; };
    }

    // Drops the arrival times, so that packets can be compared with literal bytes.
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
    // The 40000-word read shows the split at 32766 units. The first packet asks for 0x7FFE words
    // at 0x0100, the second for the remaining 7234 (0x1C42) at 0x0100 + 0x7FFE = 0x80FE.
    const std::vector<Case> cases = {
        {"EMU_STOP", [] { c::EmuStop(); }, {{0x06, 0x00, 0x1D, 0x62, 0x00, 0x01}}},
        {"3-byte system read at 0xA16", [&] { c::ReadArray(c::kSystem, 0xA16, buffer, 3, 1); },
         {{0x08, 0x00, 0x09, 0x16, 0x0A, 0x01, 0x03, 0x00}}},
        {"40000 program words", [&] { c::ReadArray(c::kCode, 0x100, buffer, 40000, 2); },
         {{0x07, 0x00, 0x03, 0x00, 0x01, 0xFE, 0x7F}, {0x07, 0x00, 0x03, 0xFE, 0x80, 0x42, 0x1C}}},
        {"breakpoint in one command", [] {
             // The packet carries the breakpoint number, then the condition 3, then the enable
             // flag 1, which is not the order of the call's arguments. The ten register bytes
             // follow, for 16 bytes in all.
             const char reg[10] = {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 7};
             iceport::CEmulator().SetBreakpoint(2, 1, 3, reg);
         },
         {{16, 0, 0x30, 2, 3, 1, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 7}}},
        {"resource options", [] {
             const uint8_t block[4] = {1, 2, 3, 4};
             // The packet has no count of its own: its length field, 7, is the four option bytes
             // plus the header.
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
    // Measured between the arrivals at the ICE, so it does not matter whether the first call waits
    // before it returns or the second waits before it sends.
    EXPECT_GE(packets[1].at - packets[0].at, std::chrono::milliseconds(100));
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, RepliesAreCheckedAndTheDeviceIsReleased) {
    struct Case {
        virt::Fault fault;
        int32_t expected;
        bool slow;  // the reply time-out passes
    };
    // Each fault must turn the read into 0 instead of passing on a damaged or partial value. The
    // first case shows the 0xA0 that a sound exchange gives.
    for (Case k : {Case{virt::Fault::None, 0xA0, false}, Case{virt::Fault::BadChecksum, 0, false},
                   Case{virt::Fault::Timeout, 0, true}, Case{virt::Fault::Disconnect, 0, false}}) {
        SCOPED_TRACE(static_cast<int>(k.fault));
        ice_->InjectFault(k.fault, 1);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c::ReadSys8(c::kSysTraceType), k.expected);
        auto took = std::chrono::steady_clock::now() - start;
        if (k.slow) {
            // Only the lost reply has to last the full time-out. The bound below holds for all
            // four cases and catches a wait that is repeated or never ends.
            EXPECT_GE(took, std::chrono::milliseconds(iceport::kReplyTimeoutMs));
        }
        EXPECT_LT(took, std::chrono::milliseconds(3000));
        // Another holder gets the device at once: the failed transaction let it go.
        std::thread other([] {
            // Lock(0) allows no waiting, so the mutex must already be free when ReadSys8 returns.
            plat::NamedMutex m("MutexToOpenDevice");
            EXPECT_EQ(m.Lock(0), plat::NamedMutex::Wait::Acquired);
            m.Unlock();
        });
        other.join();
        // The fault was queued for one transaction, so this read must succeed, with no trace of
        // the failed one left behind.
        EXPECT_EQ(c::ReadSys8(c::kSysCoreType), 0x80);
    }
}

TEST_F(ClassicIceTest, RefusedPacketIsReported) {
    plat::MessageRecorder messages;
    ice_->InjectFault(virt::Fault::Busy, 1);
    EXPECT_EQ(c::ReadSys8(c::kSysCoreType), 0);
    // An ASSERT, because the lines below index the first message and must not run when there is
    // none.
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Unable to write to USB device!");
    EXPECT_EQ(messages.messages()[0].caption, "ICEPORT");
}

// What the adaptor cannot do is said in its own words, in the ICEPORT box, and nothing is sent.
TEST_F(ClassicIceTest, RequestsTheAdaptorHasNoFormForAreRefusedInItsWords) {
    struct Case {
        std::function<int32_t()> call;
        const char* text;
    };
    const std::vector<Case> cases = {
        {[] { return c::SetConnectionSpeed(3); }, "Internal Error(USB) : SetConnectionSpeed"},
        {[] { return c::ReadByte(c::kTrace, 0x10, 0); }, "Internal Error(USB) : ReadByte:Trace Space!"},
        {[] { return c::WriteByte(c::kTrace, 0x10, 0x55, 0); }, "Internal Error(USB) : WriteByte:Trace Space!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // A new recorder for each case, so that the count of 1 is about this call alone.
        plat::MessageRecorder messages;
        const size_t before = Sent().size();
        EXPECT_EQ(k.call(), 0);
        ASSERT_EQ(messages.count(), 1u);
        EXPECT_EQ(messages.messages()[0].text, k.text);
        EXPECT_EQ(messages.messages()[0].caption, "ICEPORT");
        EXPECT_EQ(Sent().size(), before) << "nothing goes to the adaptor";
    }
}

// The driver's image transfers go in blocks, each record naming its own address, length and value;
// the older flash request takes 256 bytes at a time. On the adaptor each is refused in its words.
TEST_F(ClassicIceTest, ImageTransfersGoInBlocksThroughTheDriver) {
    Attach(false, 0);
    Bytes image(5000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    // (address, length) of each block of one request code, in order.
    auto blocks = [&](uint32_t code) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const virt::DriverCall& call : ice_->DriverCalls())
            if (call.code == code && call.in.size() >= 12) {
                out.push_back({plat::GetU32LE(call.in.data()), plat::GetU32LE(call.in.data() + 4)});
                EXPECT_EQ(plat::GetU32LE(call.in.data() + 8), 9u) << "the value rides in every block";
                EXPECT_EQ(call.in.size(), 12u + out.back().second);
            }
        return out;
    };
    using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(c::VromImageDownload(image.data(), 5000, 0x100, 9), 1);
    // 5000 bytes make two blocks of 2048 and one of 904, and each address moves on by the length
    // before it: 0x100 + 0x800 = 0x900.
    EXPECT_EQ(blocks(0x90062488), (Blocks{{0x100, 2048}, {0x900, 2048}, {0x1100, 904}}));
    Bytes back(5000);
    EXPECT_EQ(c::ImageUpload(back.data(), 5000, 0x100, 9), 1);
    EXPECT_EQ(blocks(0x9006248C), (Blocks{{0x100, 2048}, {0x900, 2048}, {0x1100, 904}}));
    EXPECT_EQ(back, image) << "each block lands in its own part of the buffer";

    EXPECT_EQ(c::FlashImageDownload(image.data(), 600, 0x40, 9, 0), 1);
    EXPECT_EQ(blocks(0x90062490), (Blocks{{0x40, 256}, {0x140, 256}, {0x240, 88}}));
    // The last argument picks the request: 0 gave three blocks of at most 256 bytes above, 1 sends
    // the same 600 bytes in one block under another code.
    EXPECT_EQ(c::FlashImageDownload(image.data(), 600, 0x40, 9, 1), 1);
    EXPECT_EQ(blocks(0x90062484), (Blocks{{0x40, 600}}));

    // The new ICE has empty records, so the two checks at the end speak only of the refused calls.
    Attach(false, hw::kKindFtdi);
    plat::MessageRecorder messages;
    EXPECT_EQ(c::FlashImageDownload(image.data(), 600, 0, 9, 1), 0);
    EXPECT_EQ(c::VromImageDownload(image.data(), 600, 0, 9), 0);
    EXPECT_EQ(c::ImageUpload(back.data(), 600, 0, 9), 0);
    std::vector<std::string> said;
    for (const auto& m : messages.messages()) {
        said.push_back(m.text);
        EXPECT_EQ(m.caption, "ICEPORT");
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Internal Error(USB) : VxD_FLASH_Download",
                                              "Internal Error(USB) : VxD_VROM_Download", "Internal Error(USB) : VxD_Upload"}));
    EXPECT_TRUE(ice_->DriverCalls().empty());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ClassicIceTest, ResetSkipsNewerCBoards) {
    for (int32_t kind : {hw::kKindFtdi, 0}) {
        SCOPED_TRACE(kind);
        Attach(false, kind);
        // Type and version both matter: a 'C' board of version 2 is passed over, while a 'C' of
        // version 1 and a 'B' of version 3 are reset.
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
    // The progress callback is passed as a lambda without captures, which cannot reach the local
    // vector. A static pointer can be used without capturing it.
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
    // One call at position 0 before the first block, then one after each: 2000, 4000 and 5000
    // words.
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 2000, 4000, 5000}));
    // The first and last words and the two on either side of the first block border, where a wrong
    // offset would show. The low byte comes first in the image: word 0 is made of 0x01 and 0x08,
    // so 0x0801.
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
        // Puts word 5 back to 0, so that the upload below can be compared with the image as it was
        // downloaded.
        EXPECT_EQ(e.WriteCode(5, 0), 1);
        // Filled with 0x55, so a byte that UploadCode leaves out differs from the zeros of the
        // image.
        std::vector<char> back(64, 0x55);
        e.UploadCode(32, back.data());
        EXPECT_EQ(back, image);

        EXPECT_EQ(e.WriteRam(0x40, 0x5A), 1);
        EXPECT_EQ(e.ReadRam(0x40), 0x5A);
        char ram[3] = {1, 2, 3};
        e.DownloadRam(0x41, 3, ram);
        // Reads across both ways of writing: 0x40 came from WriteRam, 0x41 to 0x43 from the block.
        char got[4] = {};
        e.UploadRam(0x40, 4, got);
        // The length is given because a std::string built from a plain literal would end at the
        // first zero byte.
        EXPECT_EQ(std::string(got, 4), std::string("\x5A\x01\x02\x03", 4));

        e.PowerOnReset();
        int32_t pc = e.ReadPc();
        // Relies on the NOPs downloaded above: a step over a NOP moves the program counter on by
        // exactly one.
        EXPECT_EQ(e.Step(), pc + 1);
        EXPECT_EQ(e.ReadPc(), pc + 1);
        e.WritePc(pc + 5);
        EXPECT_EQ(e.ReadPc(), pc + 5);

        const char reg[10] = {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        e.SetBreakpoint(1, 1, 0, reg);
        // The condition starts at 9, so reading 0 proves that GetBreakpoint wrote it.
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
    // StartEmulation returns while the core is still running, so the test polls until bit 2 of the
    // control port clears. The deadline turns a break that never comes into a failed check instead
    // of a hang.
    while ((e.ReadControlPort() & 4) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(e.ReadControlPort() & 4, 0);
    // The break is set at 0x20 and the program counter stands at 0x21: the instruction at the
    // break address has been carried out.
    EXPECT_EQ(e.ReadPc(), 0x21);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, StrictChecksNameTheFault) {
    struct Case {
        Bytes packet;
        const char* violation;
    };
    // Each packet breaks one rule and must raise exactly one violation. The bytes FF 7F ask for
    // 32767 units, one more than allowed; the sub-command 0x50 appears in its text as decimal 80.
    for (const Case& k : {Case{{5, 0, 0x21}, "length field 5 on a packet of 3 bytes"},
                          Case{{3, 0, 0x77}, "unknown command 77"},
                          Case{{4, 0, 0x21, 0}, "command 21 needs 3 bytes, got 4"},
                          Case{{7, 0, 0x03, 0, 0, 0xFF, 0x7F}, "command 03 asks for 32767 units, more than 32766"},
                          Case{{6, 0, 0x1D, 0x50, 0, 1}, "long command 80 is not one of the ICE's"}}) {
        ice_->ClearRecords();
        // Sends the raw bytes, because the classic operations would build a correct packet.
        iceport::AdaptorExchange(k.packet[2], k.packet);
        ASSERT_EQ(ice_->Violations().size(), 1u);
        EXPECT_EQ(ice_->Violations()[0], k.violation);
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
    }
}

} // namespace

namespace selftest {

// A memory cell whose bits in mask no longer work. In code space the address counts bytes, so the
// low byte of word w is at 2 * w and the high byte at 2 * w + 1.
struct Worn {
    int space;
    uint32_t address;
    uint8_t mask;
};

struct Case {
    const char* what;
    std::function<int32_t()> run;
    std::optional<Worn> worn;  // none: a sound ICE
    int32_t expected;
};

} // namespace selftest

// Each self test passes on a sound ICE and names the part that holds a worn cell.
TEST_F(ClassicIceTest, SelfTestsFindWornCells) {
    using selftest::Case;
    // The expected value is the number of the part that failed, 0 for a pass. Some worn cells
    // expect 0 on purpose, such as data address 0x420 or code word 0x200 in a test of 0x100 words:
    // they mark the limits of what a test looks at. The trace case wears byte 2 of record 100, at
    // five bytes a record, and is named as part 3.
    const std::vector<Case> cases = {
        {"system space", c::TestSystemSpace, std::nullopt, 0},
        {"core control", c::TestSystemSpace, selftest::Worn{c::kSystem, 3, 0x01}, 1},
        {"PC high", c::TestSystemSpace, selftest::Worn{c::kSystem, 4, 0x80}, 2},
        {"stack pointer", c::TestSystemSpace, selftest::Worn{c::kSystem, 5, 0x10}, 3},
        {"executing instruction", c::TestSystemSpace, selftest::Worn{c::kSystem, 9, 0x80}, 5},
        {"stack", c::TestSystemSpace, selftest::Worn{c::kSystem, 40, 0x04}, 6},
        {"break status outside its 4 bits", c::TestSystemSpace, selftest::Worn{c::kSystem, 0x161, 0x80}, 0},
        {"trace qualify flags", c::TestSystemSpace, selftest::Worn{c::kSystem, 0xA13, 0x20}, 12},
        {"trace depth", c::TestSystemSpace, selftest::Worn{c::kSystem, 0xA1C, 0x10}, 14},
        {"trace qualify register", c::TestSystemSpace, selftest::Worn{c::kSystem, 0xB29, 0x01}, 16},
        {"break register", c::TestSystemSpace, selftest::Worn{c::kSystem, 0x120, 0x40}, 17},
        {"data space", c::TestDataSpace, std::nullopt, 0},
        {"low data", c::TestDataSpace, selftest::Worn{c::kData, 0x20, 0x01}, 1},
        {"high data", c::TestDataSpace, selftest::Worn{c::kData, 0x1E50, 0x80}, 1},
        {"data between the tested blocks", c::TestDataSpace, selftest::Worn{c::kData, 0x420, 0xFF}, 0},
        {"trace space", c::TestTraceSpace, std::nullopt, 0},
        {"trace record byte 2", c::TestTraceSpace, selftest::Worn{c::kTrace, 5 * 100 + 2, 0x08}, 3},
        {"code space", c::TestCodeSpace, std::nullopt, 0},
        {"code high byte", c::TestCodeSpace, selftest::Worn{c::kCode, 2 * 0x7FFF + 1, 0x01}, 2},
        {"code beyond the small test", [] { return c::TestLargeCodeSpace(0x100); },
         selftest::Worn{c::kCode, 2 * 0x200, 0x01}, 0},
        {"resource options", c::TestUcResourceOption, std::nullopt, 0},
        {"resource option 0x1F66", c::TestUcResourceOption, selftest::Worn{c::kData, 0x1F66, 0x02}, 1},
        {"_test low byte of a word", [] { return c::MemoryTest(c::kCode, 0x10, 4, 2); },
         selftest::Worn{c::kCode, 2 * 0x12, 0x10}, 1},
        {"_test high byte of a word", [] { return c::MemoryTest(c::kCode, 0x10, 4, 2); },
         selftest::Worn{c::kCode, 2 * 0x12 + 1, 0x10}, 2},
        {"_test data byte", [] { return c::MemoryTest(c::kData, 0x80, 16, 1); },
         selftest::Worn{c::kData, 0x8F, 0x01}, 1},
    };
    // With a chip the ICE's registers and data memory are still its own: the PC register is 16 bits
    // over a smaller ROM, the data memory answers where the chip has nothing; a sound ICE passes.
    for (const char* chip : {static_cast<const char*>(nullptr), "QX48R30"}) {
        for (int32_t kind : {0, int32_t{hw::kKindFtdi}}) {
            // The adaptor's long commands pause 100 ms each: there the sound ICE runs alone, and
            // once, without a chip.
            if (kind == hw::kKindFtdi && chip) continue;
            for (const Case& k : cases) {
                // A worn cell is therefore tried only through the driver without a chip, while a
                // sound case runs three times: driver, adaptor, and driver with the QX48R30.
                if ((kind == hw::kKindFtdi || chip) && k.worn) continue;
                SCOPED_TRACE(std::string(k.what) + " on kind " + std::to_string(kind) +
                             (chip ? std::string(" with ") + chip : std::string()));
                // A new ICE for each case, as a stuck bit would otherwise spoil the cases after
                // it.
                Attach(chip != nullptr, kind, chip ? chip : "QX48C10");
                if (k.worn) ice_->StickBits(k.worn->space, k.worn->address, k.worn->mask);
                EXPECT_EQ(k.run(), k.expected);
                EXPECT_TRUE(ice_->Violations().empty()) << ::testing::PrintToString(ice_->Violations());
            }
        }
    }
}

TEST_F(ClassicIceTest, ResourceOptionTestLeavesConfigurationModeOnlyWhenItPasses) {
    Attach(false, 0);
    EXPECT_EQ(c::TestUcResourceOption(), 0);
    EXPECT_EQ(c::ReadSys8(c::kSysCoreControl) & 4, 0);
    EXPECT_EQ(ice_->ConfigByte(0x1F66), 5);
    // The self test has just passed and left configuration mode. The worn option byte makes the
    // next run fail, and that run stays in the mode, which shows as bit 2 of the core control
    // register.
    ice_->StickBits(c::kData, 0x1F6D, 0x40);
    EXPECT_EQ(c::TestUcResourceOption(), 1);
    EXPECT_EQ(c::ReadSys8(c::kSysCoreControl) & 4, 4);
    // _reset_io_option clears the boards' options and leaves configuration mode.
    c::WriteByte(c::kData, 0x1D90, 0x5A, 0);
    EXPECT_EQ(ice_->ConfigByte(0x1D90), 0x5A);
    EXPECT_EQ(c::ResetIoOption(), 0);
    EXPECT_EQ(c::ReadSys8(c::kSysCoreControl) & 4, 0);
    EXPECT_EQ(ice_->ConfigByte(0x1D90), 0);
}

// The child board on I/O board 3 takes a configuration image only through the whole handshake,
// on both transports; a step out of order is named and the board does not report the image taken.
TEST_F(ClassicIceTest, ChildBoardTakesAnImageOnlyThroughItsHandshake) {
    constexpr int kData = 0x1F81, kCommand = 0x1F82, kStatus = 0x1F83;
    // Below zero, so it cannot be mistaken for one of the command bytes in a list of steps.
    constexpr int kImage = -1;  // the image's bytes on the data register
    const Bytes image = {0xA1, 0xB2, 0xC3, 0x00, 0xFF};
    // Runs the steps in configuration mode: the status after each command, and the last status.
    auto load = [&](const std::vector<int>& steps, const Bytes& bytes) {
        std::vector<int> statuses;
        c::BeginConfig();
        for (int step : steps) {
            if (step == kImage) {
                c::WriteSerialData(kData, static_cast<int32_t>(bytes.size()), bytes.data());
            } else {
                c::ModifyRam(kCommand, step);
                // Read after commands only; the image step adds no entry. Six steps with one image
                // therefore give five statuses.
                statuses.push_back(c::ReadRam(kStatus));
            }
        }
        c::EndConfig();
        return statuses;
    };
    for (int32_t kind : {hw::kKindFtdi, 0}) {
        SCOPED_TRACE(kind);
        Attach(false, kind);
        ice_->SetBoard(3, 0xA0, 1);
        c::BeginConfig();
        EXPECT_EQ(c::ReadRam(0x1F80), 0xA0) << "the board's configuration id";
        c::EndConfig();
        // The status stays at 0 after the first command, is 1 while the load goes on, and ends at
        // 3. Bit 1, the value 2, reports the image as taken, and the cases below test that bit.
        EXPECT_EQ(load({6, 7, 5, 1, kImage, 7}, image), (std::vector<int>{0, 1, 1, 1, 3}));
        EXPECT_EQ(ice_->ChildImage(), image);
        EXPECT_EQ(ice_->childLoads(), 1);
        EXPECT_TRUE(ice_->Violations().empty()) << ::testing::PrintToString(ice_->Violations());

        // Each case leaves out or moves one step of the good order 6, 7, 5, 1, image, 7.
        struct Case {
            const char* what;
            std::vector<int> steps;
            Bytes bytes;
            const char* violation;
        } cases[] = {
            {"the arm command left out", {6, 7, 1, kImage, 7}, image, "child board: command 1 where 5 belongs"},
            {"the image before the start", {6, 7, 5, kImage, 1, 7}, image,
             "child board: an image byte before the load started"},
            {"no image", {6, 7, 5, 1, 7}, {}, "child board: a load that sent no image"},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            ice_->ClearRecords();
            const std::vector<int> statuses = load(k.steps, k.bytes);
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(statuses.back() & 2, 0) << "not taken";
            ASSERT_FALSE(ice_->Violations().empty());
            // Only the first violation is compared, since one wrong step may lead to more.
            EXPECT_EQ(ice_->Violations().front(), k.violation);
            // Still the one load from the good run at the top of this loop: a failed handshake
            // neither counts nor replaces the stored image.
            EXPECT_EQ(ice_->childLoads(), 1);
            EXPECT_EQ(ice_->ChildImage(), image) << "the image taken before stays";
        }
        // A board told its image takes no other.
        const Bytes own = {0x01, 0x02, 0x03};
        ice_->ExpectChildImage(own);
        ice_->ClearRecords();
        // The handshake is complete and in order here; the image's content alone makes the board
        // refuse it. The same steps with the board's own bytes end at 3.
        EXPECT_EQ(load({6, 7, 5, 1, kImage, 7}, image).back(), 0);
        ASSERT_EQ(ice_->Violations().size(), 1u);
        EXPECT_EQ(ice_->Violations()[0], "child board: an image of 5 bytes that is not the board's");
        EXPECT_EQ(load({6, 7, 5, 1, kImage, 7}, own).back(), 3);
        EXPECT_EQ(ice_->ChildImage(), own);
        EXPECT_EQ(ice_->childLoads(), 2);
    }
    // Without a board 3 the registers are plain option bytes.
    Attach(false, hw::kKindFtdi);
    load({6, 7}, {});
    // The register keeps the last value written, 7, and the incomplete handshake raises no
    // violation.
    EXPECT_EQ(ice_->ConfigByte(kCommand), 7);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, VoiceMemoryBehindItsPointerAndPort) {
    Bytes image(2500);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int32_t kind : {hw::kKindFtdi, 0}) {
        SCOPED_TRACE(kind);
        Attach(false, kind);
        ice_->SetVoiceMemory(0x86);
        c::BeginConfig();
        EXPECT_EQ(c::ReadRam(0x1F80), 0x86) << "the emulator type";
        // The three registers hold the low, middle and high byte of the pointer into the voice
        // memory.
        for (int a : {0x1DF0, 0x1DF1, 0x1DF2}) c::ModifyRam(a, 0);
        // Three writes of 1000, 1000 and 500 bytes without setting the pointer between them, so
        // each must go on where the last one ended.
        for (size_t at = 0; at < image.size(); at += 1000) {
            const int32_t n = static_cast<int32_t>(std::min<size_t>(1000, image.size() - at));
            ASSERT_TRUE(c::WriteSerialData(0x1DF3, n, image.data() + at));
        }
        // 2500 is 0x09C4, so the registers read C4, 09 and 00.
        EXPECT_EQ(c::ReadRam(0x1DF0) | c::ReadRam(0x1DF1) << 8 | c::ReadRam(0x1DF2) << 16, 2500) << "the pointer moved on";
        // The high register needs no reset: 2500 bytes did not carry into it, and it is still 0.
        c::ModifyRam(0x1DF0, 0);
        c::ModifyRam(0x1DF1, 0);
        Bytes back(image.size());
        ASSERT_TRUE(c::ReadSerialData(0x1DF3, static_cast<int32_t>(back.size()), back.data()));
        c::EndConfig();
        EXPECT_EQ(back, image);
        const Bytes memory = ice_->VoiceMemory();
        ASSERT_EQ(memory.size(), 0x100000u);
        EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 2500), image);
        EXPECT_EQ(memory[2500], 0xFF) << "the rest is erased";
    }
    // Another type is only its byte: no memory behind the port.
    Attach(false);
    ice_->SetVoiceMemory(0x85);
    c::BeginConfig();
    EXPECT_EQ(c::ReadRam(0x1F80), 0x85);
    c::EndConfig();
    EXPECT_TRUE(ice_->VoiceMemory().empty());
    ice_->SetVoiceMemory(0x8A);
    // The type also sets the size: 0x8A has twice the memory of 0x86.
    EXPECT_EQ(ice_->VoiceMemory().size(), 0x200000u);
}

TEST_F(ClassicIceTest, NarrowBoardLeavesTheLowDataUntested) {
    struct Board {
        uint8_t type, version;
        bool narrow;
    };
    // The versions sit on both sides of each limit: 'd' is narrow at 5 and not at 6, '7' is narrow
    // at 1 and not at 2.
    for (Board b : {Board{'d', 5, true}, Board{'d', 6, false}, Board{';', 1, true}, Board{'7', 1, true},
                    Board{'7', 2, false}, Board{'A', 0, false}}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(b.type)) + std::to_string(b.version));
        Attach(false, 0);
        ice_->SetBoard(0, b.type, b.version);
        // The worn cell lies in the low data, so the self test returns 1 where it looks there. A
        // result of 0 shows that the range was skipped, not that the cell is sound.
        ice_->StickBits(c::kData, 0x30, 0x01);
        EXPECT_EQ(c::TestDataSpace(), b.narrow ? 0 : 1);
    }
}

TEST_F(ClassicIceTest, ByteChecksCompareWhatTheyReadBack) {
    Attach(false, 0);
    const uint8_t bytes[3] = {0x81, 0x91, 0x71};
    // Masked with 0x0F, the three bytes all become 0x01. With 0x1F the second becomes 0x11 and the
    // comparison fails.
    EXPECT_EQ(c::MaskCompare(0x01, bytes, 3, 0x0F), 1);
    EXPECT_EQ(c::MaskCompare(0x01, bytes, 3, 0x1F), 0);
    // The length is taken as 16 bits: 0x10000 compares nothing.
    EXPECT_EQ(c::MaskCompare(0x00, bytes, 0x10000, 0xFF), 1);
    EXPECT_EQ(c::RangeTest(c::kData, 0x200, 8, 0x3C), 1);
    EXPECT_EQ(c::MaskTest(c::kData, 0x200, 8, 0xFF, 1), 1);
    // Address 0x205 is inside the eight bytes tested. The value 0x3C has the worn bit 2 set and
    // fails; 0x03 has it clear and still passes.
    ice_->StickBits(c::kData, 0x205, 0x04);
    EXPECT_EQ(c::RangeTest(c::kData, 0x200, 8, 0x3C), 0);
    EXPECT_EQ(c::RangeTest(c::kData, 0x200, 8, 0x03), 1);
    // Neither 0xAA & 0x55 nor 0xAA & 0xAA needs the worn bit 2; 0x04 & 0x55 does.
    EXPECT_EQ(c::MaskTest(c::kData, 0x200, 8, 0xAA, 1), 1);
    EXPECT_EQ(c::MaskTest(c::kData, 0x200, 8, 0x04, 1), 0);
    EXPECT_TRUE(ice_->Violations().empty());
}

TEST_F(ClassicIceTest, FlashChipChecks) {
    for (int32_t kind : {0, int32_t{hw::kKindFtdi}}) {
        SCOPED_TRACE(kind);
        Attach(false, kind);
        ice_->SetFlashProgramMemory(true);
        EXPECT_EQ(c::FlashReadId(0), 0x07);
        EXPECT_EQ(c::FlashReadId(1), 0x07);
        // Out of identifier mode the lane reads its bytes again.
        EXPECT_EQ(c::ReadByte(c::kCode, 1, 0), 0);
        EXPECT_EQ(c::FlashTestErase(0), 1);
        EXPECT_EQ(c::FlashTestWrite(), 1);
        uint8_t lane0[128] = {};
        EXPECT_EQ(c::FlashTestRead(lane0), 1);
        // Only the first byte after the program command is programmed.
        EXPECT_EQ(lane0[0], 1);
        EXPECT_EQ(lane0[1], 0xFF);
        EXPECT_EQ(lane0[2], 0xFF);
        // Byte 3 is the high half of word 1 and so belongs to lane 1. Erasing lane 1 must fail,
        // while lane 0 is not affected.
        ice_->StickBits(c::kCode, 2 * 1 + 1, 0x01);
        EXPECT_EQ(c::FlashTestErase(1), 0);
        EXPECT_EQ(c::FlashTestErase(0), 1);
        // The code-space test erases and programs flash chips for each of its passes.
        ice_->StickBits(c::kCode, 2 * 1 + 1, 0);
        EXPECT_EQ(c::TestLargeCodeSpace(0x100), 0);
        // Word 0x40 is inside the 0x100 words tested, so this worn bit has to be found.
        ice_->StickBits(c::kCode, 2 * 0x40, 0x20);
        EXPECT_EQ(c::TestLargeCodeSpace(0x100), 2);
        EXPECT_TRUE(ice_->Violations().empty()) << ::testing::PrintToString(ice_->Violations());
    }
}

// A word read from flash chips first puts both lanes back to reading their bytes (the reset
// cycles); a word read from SRAM goes straight to the word.
TEST_F(ClassicIceTest, CodeReadsResetFlashChipsFirst) {
    // A packet of five bytes: the length, command 00 and the word address 0x1234 with its low byte
    // first.
    const Bytes read = {0x05, 0x00, 0x00, 0x34, 0x12};
    for (bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "flash" : "SRAM");
        Attach(false);
        ice_->SetFlashProgramMemory(flash);
        // Drops what setting up the ICE may have sent, so the records hold this one read.
        ice_->ClearRecords();
        EXPECT_EQ(iceport::CEmulator().ReadCode(0x1234), ice_->CodeWord(0x1234));
        std::vector<Bytes> sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), read);
        std::vector<Bytes> resets;
        // Commands 11 and 12 write to one lane each. AA to 0x5555, 55 to 0x2AAA and F0 to 0x5555
        // is the usual reset sequence of such flash chips, which makes six packets for both lanes.
        for (uint8_t lane : {0x11, 0x12})
            for (auto [a, d] : {std::pair<uint16_t, uint8_t>{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xF0}})
                resets.push_back({6, 0, lane, static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8), d});
        if (flash) {
            ASSERT_GE(sent.size(), resets.size() + 1);
            // Takes the six packets right before the read. Others may come earlier, but nothing
            // may slip in between the reset and the read.
            EXPECT_EQ(std::vector<Bytes>(sent.end() - 1 - static_cast<long>(resets.size()), sent.end() - 1), resets);
        } else {
            // Looks at every packet, not just the last few: for SRAM no lane may be written at
            // all. The size test comes first so that b[2] exists.
            for (const Bytes& b : sent) EXPECT_TRUE(b.size() < 3 || (b[2] != 0x11 && b[2] != 0x12));
        }
        EXPECT_TRUE(ice_->Violations().empty()) << ::testing::PrintToString(ice_->Violations());
    }
}

// The LCD simulator's reading over the adaptor: the COM lines, the LCD block of the chip's LCD
// memory after its header, and the answers that need no exchange.
TEST_F(ClassicIceTest, LcdRamOverTheAdaptor) {
    Attach(true, hw::kKindFtdi, "QX48R30");
    namespace lcd = iceport::lcd;
    ASSERT_EQ(c::WriteByte(c::kData, 0x140, 0x0F, 0), 1);
    ASSERT_EQ(c::WriteByte(c::kData, 0x141, 0xF0, 0), 1);
    const uint8_t configuration[4] = {0, 0, 0, 0};
    // 77 is not a value the ICE would give here, so reading 8 proves that the count was filled in.
    // The end of the test uses it the other way round, to show that a refused call leaves it
    // alone.
    uint32_t coms = 77;
    EXPECT_EQ(lcd::InitializeCapture(configuration, &coms), 1);
    EXPECT_EQ(coms, 8u);
    ice_->ClearRecords();
    uint8_t out[32] = {};
    EXPECT_EQ(lcd::ReadBlock(sizeof out, out), 1);
    ASSERT_FALSE(Sent().empty());
    // The length byte is 40: the 32 bytes asked for and a header of 8, which ReadBlock leaves out
    // of its result.
    EXPECT_EQ(Sent().back(), (Bytes{0x06, 0x00, 0x41, 40, 0x00, 0x00})) << "32 bytes and the header, mode 0";
    EXPECT_EQ(out[0], 0x0F);
    EXPECT_EQ(out[1], 0xF0);
    EXPECT_EQ(out[2], 0);
    ice_->ClearRecords();
    // Even at length 0 two bytes are written, 0x55 and 0xAA, so the buffer must have room for
    // them.
    EXPECT_EQ(lcd::ReadBlock(0, out), 1);
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[1], 0xAA);
    const size_t before = Sent().size();
    EXPECT_EQ(lcd::ChangingCom(), 8);
    EXPECT_EQ(Sent().size(), before + 1) << "length 0 asks for the status only";
    EXPECT_EQ(Sent().back(), (Bytes{0x05, 0x00, 0x42, 0x00, 0x00}));
    // Mode 9 is taken when the ICE acknowledges its block; twice in a row checks once.
    ice_->ClearRecords();
    EXPECT_EQ(lcd::SwitchMode(9), 1);
    // The records were cleared just before, so this is the number of packets for one full switch.
    // The repeated switch must send one fewer.
    const size_t first = Sent().size();
    EXPECT_EQ(lcd::SwitchMode(9), 1);
    EXPECT_EQ(Sent().size() - first, first - 1) << "the final check is skipped";
    EXPECT_TRUE(ice_->Violations().empty()) << ::testing::PrintToString(ice_->Violations());
    // Without an adaptor there is no COM line count to ask.
    gKind = 0;
    coms = 77;
    EXPECT_EQ(lcd::ReadComCount(&coms), 0);
    EXPECT_EQ(coms, 77u);
}

// The layouts of modes 9 and 12 turned into rows of eight bytes, a bit per segment.
TEST(LcdLayouts, Mode9RowsFromSegmentBytes) {
    namespace lcd = iceport::lcd;
    // Conversion is done in place. A row is eight bytes, one bit per segment. In the first case
    // D[3] = 0x04 is COM 2 of segment 3, so it moves to byte 2 * 8 = 16 as bit 3, 0x08. D[5] is
    // D[4 + 1], segment 1 of the upper lines, and its bit 7 is COM 15: byte 15 * 8 = 120, value
    // 0x02.
    struct Case {
        const char* what;
        int segments, coms, layout;
        std::vector<std::pair<int, uint8_t>> in, out;  // bytes set; bytes expected (others 0)
    } cases[] = {
        {"16 COM lines: D[s] for COM 0-7, D[S + s] for COM 8-15", 4, 16, 1,
         {{0, 0x01}, {3, 0x04}, {5, 0x80}},
         {{0, 0x01}, {16, 0x08}, {120, 0x02}}},
        {"8 COM lines: rows 8-15 into the first 64 bytes, the rest as received", 4, 8, 1,
         {{0, 0x01}, {5, 0x80}, {100, 0x77}},
         {{56, 0x02}, {100, 0x77}}},
        {"byte columns: rows 0-7 of D[s]", 3, 16, 2,
         {{0, 0x81}, {2, 0x02}, {70, 0x11}},
         {{0, 0x01}, {8, 0x04}, {56, 0x01}, {70, 0x11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t d[lcd::kConverted] = {};
        for (auto [at, v] : c.in) d[at] = v;
        lcd::ConvertMode9(d, c.segments, c.coms, c.layout);
        uint8_t want[lcd::kConverted] = {};
        for (auto [at, v] : c.out) want[at] = v;
        // Compares the whole buffer, so a bit that lands in an unlisted place fails too.
        for (size_t i = 0; i < lcd::kConverted; ++i) EXPECT_EQ(d[i], want[i]) << i;
    }
}

TEST(LcdLayouts, Mode12RowsFromBitGroups) {
    namespace lcd = iceport::lcd;
    // Row r starts at entry 20 * r and shows the 64 entries from there. With 20-bit groups each
    // group fills three bytes, so byte 3 bit 0 is entry 20. It appears in row 0 at column 20 (byte
    // 2, 0x10) and again in row 1 at column 0 (byte 8, 0x01).
    struct Case {
        const char* what;
        int coms, layout;
        // In the last case byte 45 begins group 15, so its bit 0 is entry 300. Row 12 starts at
        // 240 and has it at column 60: byte 96 + 7 = 103, value 0x10. Byte 47 is given as FF, but
        // only its low four bits belong to the group; they are entries 316 to 319.
        std::vector<std::pair<int, uint8_t>> in, out;
    } cases[] = {
        {"20-bit groups: entry 0", 2, 5, {{0, 0x01}}, {{0, 0x01}}},
        {"20-bit groups: entry 20 in rows 0 and 1", 2, 5, {{3, 0x01}}, {{2, 0x10}, {8, 0x01}}},
        {"16-bit groups: entries 15 and 20", 1, 0, {{1, 0x80}, {2, 0x01}}, {{1, 0x80}, {2, 0x10}}},
        // Entries 300 and 316-319 (the last) reach rows 12-15; row 15 runs past the end as zeros.
        {"the last group in the rows that reach it", 16, 5, {{45, 0x01}, {47, 0xFF}},
         {{103, 0x10}, {109, 0x01}, {111, 0x0F}, {114, 0x10}, {116, 0xF0}, {120, 0x01}, {122, 0x0F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t d[lcd::kConverted] = {};
        for (auto [at, v] : c.in) d[at] = v;
        lcd::ConvertMode12(d, c.coms, c.layout);
        uint8_t want[lcd::kConverted] = {};
        for (auto [at, v] : c.out) want[at] = v;
        for (size_t i = 0; i < lcd::kConverted; ++i) EXPECT_EQ(d[i], want[i]) << i;
    }
}

namespace virt {
namespace {

TEST(PluggedBoards, ItemsOfQxviceBoards) {
    // Items are slot, type and version, divided by colons, with commas between the items. Numbers
    // may be written in hexadecimal or, as in the failing lists below, in decimal.
    const auto boards = ParsePluggedBoards("0:0x42:0,3:0x21:1");
    ASSERT_TRUE(boards);
    ASSERT_EQ(boards->size(), 2u);
    EXPECT_EQ((*boards)[1].slot, 3);
    EXPECT_EQ((*boards)[1].type, 0x21);
    EXPECT_EQ((*boards)[1].version, 1);
    // A slot above 3, a type beyond one byte, a missing version and a version beyond one byte.
    for (const char* bad : {"4:0x42:0", "0:0x142:0", "0:0x42", "0:0x42:0x100"}) {
        std::string item;
        // A sound item comes first, so this shows that one bad item rejects the whole list and
        // that the bad item alone is handed back.
        EXPECT_FALSE(ParsePluggedBoards(std::string("1:2:3,") + bad, &item)) << bad;
        EXPECT_EQ(item, bad);
    }
}

} // namespace
} // namespace virt
