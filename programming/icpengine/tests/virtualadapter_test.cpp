// The engine's adapter machine against the virtual adapter in its programming mode, over the HID
// reports and over the bulk pipes, in the three firmware dialects: what is written lands in the
// chip's memories and reads back, the dump holds the program, and the faults end in the machine's
// results without a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/tempdir.h"
#include "machine/iceport.h"
#include "icpengine/machine.h"
#include "icptext/icptext.h"
#include "links.h"
#include "programming/burncmdlink.h"
#include "virtual/tapbridge.h"

namespace {

using namespace icpengine;

class VirtualAdapterTest : public ::testing::Test {
protected:
    // The adapter must be attached before the search, which looks for the same vendor and product
    // ids. The poll and busy deadlines are cut to 200 ms so that the fault cases end quickly.
    void SetUp() override {
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, adapter_);
        ASSERT_TRUE(hidlink::QX_FindHidFirstDevice(hw::kMakerVendorId, hw::kAdapterProductId, &handle_));
        burncmdlink::SetPollDeadlineMs(200);
        machine_.SetHandle(handle_);
        machine_.busyDeadlineMs = 200;
        // The message settings are shared by the whole process, so they are reset before being
        // filled. A message type other than 0 passes texts on untranslated, which keeps the test
        // independent of a language file.
        icptext::Messages() = icptext::IcpMessages{};
        icptext::Messages().messageType = 1;
        icptext::Messages().window = [this](uint32_t, const std::string* t) { errors_.push_back(t ? *t : ""); };
    }
    // The window callback captures this fixture, so it is dropped first and cannot outlive it. The
    // machine then lets go of its bulk connection and its handle before the handle is closed, and
    // the virtual adapter is detached last.
    void TearDown() override {
        icptext::Messages() = icptext::IcpMessages{};
        machine_.FreeWinUsb();
        machine_.SetHandle(nullptr);
        hidlink::CloseHandle(handle_);
        virt::AttachTapbridge(hw::kMakerVendorId, hw::kAdapterProductId, nullptr);
    }
    // The step of 7 alone would repeat every 256 bytes; adding i >> 8 shifts each 256-byte page by
    // one, so swapped or repeated pages show up. With seed 3, byte 0 is 3, byte 1 is 10 and byte
    // 256 is 4.
    static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
        return v;
    }
    std::shared_ptr<virt::Tapbridge> adapter_ = std::make_shared<virt::Tapbridge>();
    hidlink::HidHandle handle_ = nullptr;
    Machine machine_;
    std::vector<std::string> errors_;
};

// One machine and one chip go through all three dialects, so each round starts with what the last
// one left behind. The checks after the loop cover the traffic of all rounds together.
TEST_F(VirtualAdapterTest, AreasLandInTheChipAndReadBackInEveryDialect) {
    for (uint8_t kind : {0, 1, 2}) {
        SCOPED_TRACE(int(kind));
        machine_.SetFirmwareKind(kind);
        // A program over more than one chunk's worth of blocks, not on a block boundary.
        const std::vector<uint8_t> program = Pattern(0x1234, kind), option = Pattern(64, 0x30),
                                   data = Pattern(40, 0x50), block = Pattern(16, 0x70);
        ASSERT_EQ(machine_.WriteArea(81, block.data(), uint32_t(block.size()), 0, false), 0);
        // Erasing area 85 empties the program memory as well, as the end of the loop shows, so it
        // has to come before both the program and the option are written.
        ASSERT_EQ(machine_.EraseArea(85), 0);
        // The start address counts words, not bytes: the first two bytes of the program land in
        // code word 0x10, and word 0x0F just below must stay 0.
        ASSERT_EQ(machine_.WriteArea(84, program.data(), uint32_t(program.size()), 0x10, false), 0);
        ASSERT_EQ(machine_.WriteArea(85, option.data(), uint32_t(option.size()), 0, false), 0);
        ASSERT_EQ(machine_.WriteArea(86, data.data(), uint32_t(data.size()), 4, false), 0);
        EXPECT_EQ(adapter_->CodeWord(0x10), uint16_t(program[0] | program[1] << 8));
        EXPECT_EQ(adapter_->CodeWord(0x0F), 0u);
        EXPECT_EQ(adapter_->OptionWord(3), uint16_t(option[6] | option[7] << 8));
        EXPECT_EQ(adapter_->EepromWord(4), uint16_t(data[0] | data[1] << 8));
        EXPECT_EQ(adapter_->AreaBytes(81), block);
        // The buffers take the written sizes and the reads repeat the start addresses of the
        // writes, so the vectors can be compared whole.
        std::vector<uint8_t> back(program.size()), optionBack(option.size()), dataBack(data.size());
        ASSERT_EQ(machine_.ReadArea(84, back.data(), uint32_t(back.size()), 0x10, false), 0);
        ASSERT_EQ(machine_.ReadArea(85, optionBack.data(), uint32_t(optionBack.size()), 0, false), 0);
        ASSERT_EQ(machine_.ReadArea(86, dataBack.data(), uint32_t(dataBack.size()), 4, false), 0);
        EXPECT_EQ(back, program);
        EXPECT_EQ(optionBack, option);
        EXPECT_EQ(dataBack, data);
        // The lock changes the low byte of option word 5, so it comes after the option has been
        // read back and compared.
        EXPECT_TRUE(machine_.Lock(5, 0xA5));
        EXPECT_EQ(adapter_->OptionWord(5) & 0xFF, 0xA5u);
        // The calibration follows its data, as in a run.
        ASSERT_EQ(machine_.WriteArea(96, block.data(), uint32_t(block.size()), 0, false), 0);
        EXPECT_EQ(machine_.TemperatureCalibration(), 0);
        // This is a copy of the command log taken before the status check, so later commands
        // cannot move the calibration's command from its place, the last but one. Dialect 0 uses a
        // different command byte from the other two.
        const auto sent = adapter_->Commands();
        EXPECT_EQ(sent[sent.size() - 2][0], kind == 0 ? 0x18 : 0x1A);
        bool abort = false;
        machine_.CheckStatus(&abort);
        EXPECT_FALSE(abort);
        // Erasing the program leaves the blank the engine skips.
        ASSERT_EQ(machine_.EraseArea(85), 0);
        // The program filled code words 0x10 to 0x929 (0x1234 bytes are 0x91A words), so word 0x20
        // held program data until this erase.
        EXPECT_EQ(adapter_->CodeWord(0x20), 0u);
    }
    EXPECT_TRUE(adapter_->Programming());
    // The streamed text is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(adapter_->Violations().empty()) << adapter_->Violations().front();
    EXPECT_TRUE(errors_.empty());
    // The debug firmware's switch takes the adapter back to the debug set.
    const uint8_t debugOn[2] = {0x01, 0x01};
    EXPECT_TRUE(adapter_->Command(debugOn, 2));
    EXPECT_FALSE(adapter_->Programming());
}

TEST_F(VirtualAdapterTest, VoiceGoesOverTheBulkPipesAndTheDumpHoldsTheProgram) {
    machine_.SetFirmwareKind(2);
    // The bulk connection has to be open before the voice calls, which pass true as their last
    // argument to use it.
    ASSERT_TRUE(machine_.EnumWinUsb(hw::kMakerVendorId, hw::kAdapterProductId,
                                    "4d1e55b2-f16f-11cf-88-cb-00-11-11-00-00-30"));
    // The length is 65 bytes more than 64 KiB, so it does not fit in 16 bits, and it is odd, so
    // the last transfer is a partial one.
    const std::vector<uint8_t> voice = Pattern(0x10041, 3);
    ASSERT_EQ(machine_.WriteArea(87, voice.data(), uint32_t(voice.size()), 0x100, true), 0);
    std::vector<uint8_t> back(voice.size());
    ASSERT_EQ(machine_.ReadArea(87, back.data(), uint32_t(back.size()), 0x100, true), 0);
    EXPECT_EQ(back, voice);
    const std::vector<uint8_t> kept = adapter_->AreaBytes(87);
    // For the voice area the start address counts bytes: data written at 0x100 gives an area of
    // 0x100 bytes plus its own length.
    ASSERT_EQ(kept.size(), 0x100 + voice.size());
    EXPECT_TRUE(std::equal(voice.begin(), voice.end(), kept.begin() + 0x100));

    const std::vector<uint8_t> program = Pattern(300, 9);
    // The program goes over the HID reports although the bulk connection is still open, as the
    // last argument selects the path for each call.
    ASSERT_EQ(machine_.WriteArea(84, program.data(), uint32_t(program.size()), 0, false), 0);
    bltest::TempDir dir;
    const std::string path = dir.path() + "/d.bin";
    ASSERT_TRUE(adapter_->Dump(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> dumped{std::istreambuf_iterator<char>(in), {}};
    // Equality also fixes the length: the dump ends after the 300 program bytes and holds none of
    // the voice data written before.
    EXPECT_EQ(dumped, program);
    EXPECT_TRUE(adapter_->Violations().empty());
}

TEST_F(VirtualAdapterTest, FaultsEndInTheMachinesResultsWithoutAHang) {
    machine_.SetFirmwareKind(1);
    const std::vector<uint8_t> program = Pattern(128, 1);
    // The flag picks the operation that meets the fault: the bad checksum is tried on a read, the
    // other faults on a write.
    struct Case {
        virt::Fault fault;
        bool read;
    } cases[] = {
        {virt::Fault::Timeout, false},
        {virt::Fault::Disconnect, false},
        {virt::Fault::Busy, false},
        {virt::Fault::BadChecksum, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        // This write runs without a fault. It gives the read case something to read and, from the
        // second round on, proves that the machine works again after the previous fault.
        ASSERT_EQ(machine_.WriteArea(84, program.data(), uint32_t(program.size()), 0, false), 0);
        std::vector<uint8_t> back(program.size());
        const auto start = std::chrono::steady_clock::now();
        adapter_->InjectFault(c.fault, -1);
        const int r = c.read ? machine_.ReadArea(84, back.data(), uint32_t(back.size()), 0, false)
                             : machine_.WriteArea(84, program.data(), uint32_t(program.size()), 0, false);
        // The fault is lifted before the results are checked, so the next round's first write
        // starts with a working adapter.
        adapter_->InjectFault(virt::Fault::None, 0);
        EXPECT_NE(r, 0);
        // Five seconds leave room for 25 waits of 200 ms, yet still catch a loop that does not
        // end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // A garbled status is an adapter error with its text.
    EXPECT_FALSE(errors_.empty());
}

} // namespace
