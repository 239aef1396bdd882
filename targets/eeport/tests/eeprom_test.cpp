// The EEPROM data libraries against a port recorder: a debug target whose port register carries
// a Microwire EEPROM model, so that every frame the library clocks out is seen bit by bit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "classic.h"
#include "eeprom.h"
#include "emulator.h"
#include "testing/tempdir.h"
#include "simcore/core.h"
#include "testing/toolrun.h"
#include "transport.h"
#include "virtual/classicice.h"
#include "virtual/dataeeprom.h"

namespace {

constexpr int32_t kPort = 0x14;

// Writes the top bit first, the order in which the frames are clocked: Bits(0x10, 7) gives
// "0010000". Leading zeros stay, so the result can be compared with a recorded frame character by
// character.
std::string Bits(uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
    return s;
}

// The port register with a 93C46 or 93C56 on its lines, and plain memory elsewhere.
class PortRecorder : public iceport::CEmulator {
public:
    // Kind 0 models the 93C46 and any other value the 93C56, as in SerialBus. It is fixed for the
    // recorder's life, so a test that needs both types makes two recorders.
    explicit PortRecorder(int kind) : kind_(kind) {}

    std::vector<std::string> frames;  // data-in at each rising clock, one string per chip select
    uint8_t cells[256] = {};
    int busyReads = 3;                // how long a written cell reads busy (-1: never ready)
    // Bytes outside the port. Reading an address that was not set creates it with the value 0.
    std::map<int32_t, int32_t> memory;
    std::vector<std::pair<int32_t, int32_t>> writes;  // outside the port

    // The port's value comes from last_, not from memory. Bit 7 is the EEPROM's data-out line, so
    // what was written there is masked off. Asking DataOut has a side effect: each read of the
    // port while a write is pending uses up one busy count.
    int32_t ReadRam(int32_t address) override {
        if (address != kPort) return memory[address];
        return (DataOut() ? 0x80 : 0) | (last_ & 0x7F);
    }
    int32_t WriteRam(int32_t address, int32_t value) override {
        if (address != kPort) {
            memory[address] = value;
            writes.emplace_back(address, value);
            return 1;
        }
        uint8_t v = static_cast<uint8_t>(value);
        // Edges are found by comparing the new value with last_, which is why last_ is updated at
        // the very end. Setting it earlier would hide every chip select and clock edge.
        bool cs = v & eeprom::kChipSelect, wasCs = last_ & eeprom::kChipSelect;
        bool rising = (v & eeprom::kClock) && !(last_ & eeprom::kClock);
        // A rising chip select starts a new frame and ends read mode. The pending busy count
        // stays, because the library may drop and raise chip select between the data and the ready
        // wait.
        if (cs && !wasCs) {
            bits_.clear();
            reading_ = false;
        }
        // The frame is filed when chip select falls, so a frame still open is not yet in the list.
        if (!cs && wasCs) frames.push_back(bits_);
        if (cs && rising) Clock(v & eeprom::kDataIn);
        last_ = v;
        return 1;
    }

private:
    int AddressBits() const { return kind_ ? 8 : 7; }
    // Length of the start bit and operation code before the address. For the 93C56 a fourth bit is
    // counted in, which is 0 in the read and write frames, so "110" becomes "1100" and an 8-bit
    // address follows.
    int Head() const { return kind_ ? 4 : 3; }
    // Takes one data-in bit per rising clock and acts when the frame reaches a known length. For
    // the 93C46 the header is 3 + 7 = 10 bits and a whole write 18; for the 93C56 they are 12 and
    // 20. The write-enable frame is recorded but not required: the model stores a write without
    // it, and the tests check that frame themselves.
    void Clock(bool in) {
        // The output bit is set before the length check below, so the clock that completes the
        // address puts out no data. The next clock gives bit 7 of the cell, the one after it bit
        // 6.
        if (reading_) {
            out_ = (cells[readAddress_] >> (7 - outBit_)) & 1;
            ++outBit_;
        }
        bits_ += in ? '1' : '0';
        size_t n = bits_.size(), header = static_cast<size_t>(Head() + AddressBits());
        std::string op = bits_.substr(0, static_cast<size_t>(Head()));
        if (n == header && op == (kind_ ? "1100" : "110")) {
            readAddress_ = std::stoi(bits_.substr(static_cast<size_t>(Head())), nullptr, 2);
            reading_ = true;
            outBit_ = 0;
        }
        // The cell is stored at the last data bit, without waiting for chip select to fall. From
        // then on the data-out line reads low until busyReads port reads have passed.
        if (n == header + 8 && op == (kind_ ? "1010" : "101")) {
            cells[std::stoi(bits_.substr(static_cast<size_t>(Head()), static_cast<size_t>(AddressBits())), nullptr, 2)] =
                static_cast<uint8_t>(std::stoi(bits_.substr(header), nullptr, 2));
            busy_ = busyReads;
        }
    }
    // With busyReads at 3, three reads under chip select give low and the fourth gives high. A
    // count of -1 is not decremented, so the line stays low for good. Reads without chip select do
    // not count.
    bool DataOut() {
        if ((last_ & eeprom::kChipSelect) && busy_ != 0) {
            if (busy_ > 0) --busy_;
            return false;
        }
        return reading_ ? out_ : true;
    }

    int kind_;
    uint8_t last_ = 0;
    std::string bits_;
    bool reading_ = false, out_ = false;
    int readAddress_ = 0, outBit_ = 0, busy_ = 0;
};

// Host takes plain function pointers, so the lambdas in HostFor cannot capture anything. What they
// return and what they record has to live in these globals.
int32_t gKind = 0;
std::vector<std::vector<uint8_t>> gBoardOptions;
std::vector<std::pair<int32_t, int32_t>> gConfigWrites;

// Leaves getMachine null, so `m` is the one machine used, and leaves the adaptor calls unset.
// Configuration writes are noted in gConfigWrites and do not reach the machine's memory. Any
// option write for a board other than 2 fails the running test.
eeprom::Host HostFor(hw::CMachine* m) {
    eeprom::Host h;
    h.machine = m;
    h.getport = [] { return gKind; };
    h.writeIoOption = [](int32_t board, int32_t length, const char* record) {
        EXPECT_EQ(board, 2);
        gBoardOptions.emplace_back(record, record + length);
        return 1;
    };
    h.writeDataSpace = [](int32_t a, int32_t v) {
        gConfigWrites.emplace_back(a, v);
        return 1;
    };
    h.beginConfig = [] { return 1; };
    h.endConfig = [] { return 1; };
    return h;
}

// Only the port register is filled in; the remaining fields are zero, so a test of the internal
// EEPROM builds its own record.
eeprom::EepromInterfaceInfo SerialInfo() {
    eeprom::EepromInterfaceInfo info{};
    info.controlRegister = kPort;
    return info;
}

// An emulator whose RAM is a simulated chip's, for the boards the virtual ICEs carry.
struct CoreRam : iceport::CEmulator {
    // Keeps a reference, so the simulated chip must outlive this object.
    explicit CoreRam(simcore::Core& c) : core(c) {}
    int32_t ReadRam(int32_t a) override { return core.ReadData(static_cast<uint32_t>(a)); }
    int32_t WriteRam(int32_t a, int32_t v) override { return core.WriteData(static_cast<uint32_t>(a), static_cast<uint8_t>(v)); }
    simcore::Core& core;
};

class EepromTest : public ::testing::Test {
protected:
    // The globals outlive a test, and several tests check their exact size or last entry. Without
    // clearing, records of an earlier test would be counted.
    void SetUp() override {
        gKind = 0;
        gBoardOptions.clear();
        gConfigWrites.clear();
    }
};

TEST_F(EepromTest, SerialReadsSendTheWriteEnableFrameThenEachAddress) {
    struct Case {
        int kind;
        int address, length;
        std::string writeEnable;
        std::vector<int> addresses;
    };
    for (const Case& k : {Case{0, 0x7E, 4, "100" "1100000", {0x7E, 0x7F, 0x00, 0x01}},
                          Case{1, 0xFF, 2, "1001" "10000000", {0xFF, 0x00}}}) {
        SCOPED_TRACE(k.kind);
        PortRecorder port(k.kind);
        // Multiplying by the odd number 3 gives all 256 cells different values, so a byte read
        // from a wrong address shows up. Cell 0x7E holds 0x7B, cell 0x7F holds 0x7E and cell 0
        // holds 1.
        for (int i = 0; i < 256; ++i) port.cells[i] = static_cast<uint8_t>(i * 3 + 1);
        port.memory[kPort] = 0;
        eeprom::Eeport ee(HostFor(&port));
        auto info = SerialInfo();
        ee.InitEEInfo(&info, 1);
        std::vector<char> buffer(static_cast<size_t>(k.length));
        EXPECT_EQ(ee.ReadEEData(buffer.data(), k.length, k.address, k.kind), 0);
        // One write-enable frame, then a separate frame for each byte: four bytes make five
        // frames.
        ASSERT_EQ(port.frames.size(), k.addresses.size() + 1);
        EXPECT_EQ(port.frames[0], k.writeEnable);
        int bits = k.kind ? 8 : 7;
        for (size_t i = 0; i < k.addresses.size(); ++i) {
            // Only the head and the address are compared, the first 10 or 12 bits. The clocks that
            // fetch the data also add data-in bits to the frame, and their value does not matter
            // here.
            EXPECT_EQ(port.frames[i + 1].substr(0, static_cast<size_t>((k.kind ? 4 : 3) + bits)),
                      (k.kind ? "1100" : "110") + Bits(static_cast<uint32_t>(k.addresses[i]), bits));
            // For the 93C46 the address wraps at 128: the third byte from 0x7E is 0x80, which
            // masks to cell 0. For the 93C56 the wrap comes after 0xFF.
            int cell = (k.address + static_cast<int>(i)) & 0xFF;
            EXPECT_EQ(static_cast<uint8_t>(buffer[i]), port.cells[cell & (k.kind ? 0xFF : 0x7F)]);
        }
    }
}

TEST_F(EepromTest, SerialWritesWaitForReadyAndRestoreThePort) {
    PortRecorder port(0);
    port.memory[kPort] = 0x0B;
    eeprom::Eeport ee(HostFor(&port));
    auto info = SerialInfo();
    ee.InitEEInfo(&info, 1);
    // The recorder keeps the port's last value itself: the saved one comes back at the end.
    EXPECT_EQ(ee.WriteEEData("\x12\x34", 2, 0x10, 0), 0);
    EXPECT_EQ(port.cells[0x10], 0x12);
    EXPECT_EQ(port.cells[0x11], 0x34);
    // Frame 0 is the write enable, so the first byte's frame is number 1: "101", "0010000",
    // "00010010".
    EXPECT_EQ(port.frames[1], "101" + Bits(0x10, 7) + Bits(0x12, 8));

    // The line now stays low, so the wait has to give up by itself. The result then names the
    // type, 1 for the 93C46 and 2 for the 93C56, matching the codes of SerialResultText.
    port.busyReads = -1;
    EXPECT_EQ(ee.WriteEEData("\x56", 1, 0x20, 0), 1);
    PortRecorder port56(1);
    port56.busyReads = -1;
    eeprom::Eeport ee56(HostFor(&port56));
    ee56.InitEEInfo(&info, 1);
    EXPECT_EQ(ee56.WriteEEData("\x56", 1, 0x20, 1), 2);
}

TEST_F(EepromTest, BoardOptionsFollowTheKindAtLoad) {
    PortRecorder port(1);
    {
        // Set before the Eeport is made, because the kind is taken at load. With this kind no
        // board options are sent, yet the frames still go out on the port.
        gKind = hw::kKindUsbIce;
        eeprom::Eeport ee(HostFor(&port));
        auto info = SerialInfo();
        EXPECT_EQ(ee.InitEEInfo(&info, 1), hw::kKindUsbIce);
        char b[1];
        ee.ReadEEData(b, 1, 0, 0);
        EXPECT_TRUE(gBoardOptions.empty());
        EXPECT_FALSE(port.frames.empty());
    }
    gKind = 0;
    eeprom::Eeport ee(HostFor(&port));
    auto info = SerialInfo();
    ee.InitEEInfo(&info, 1);
    char b[1];
    ee.ReadEEData(b, 1, 0, 0);
    ee.ReadEEData(b, 1, 0, 1);
    ee.ReadEEData(b, 1, 0, 0);
    ASSERT_EQ(gBoardOptions.size(), 3u);
    EXPECT_EQ(gBoardOptions[0].size(), 48u);
    EXPECT_EQ(gBoardOptions[0][0], 0x4F);
    EXPECT_EQ(gBoardOptions[0][32], 0);
    // Byte 32 is 0 for the first read and 1 for the third, though both ask for kind 0. The option
    // block therefore carries state from one transfer into the next and is not rebuilt from the
    // current kind.
    EXPECT_EQ(gBoardOptions[2][32], 1);
}

// An internal EEPROM whose strobes stay set never completes; the registers come back.
TEST_F(EepromTest, InternalTransfersRestoreTheRegistersOnTimeOut) {
    PortRecorder regs(0);
    eeprom::EepromInterfaceInfo info{};
    info.addressRegister[0] = 0x30;
    info.dataRegister = 0x31;
    info.controlRegister = 0x32;
    info.board = 2;
    info.optionOffset = 0x21;
    info.bitNumber = 3;
    regs.memory = {{0x30, 0x11}, {0x31, 0x22}, {0x32, 0x04}};
    eeprom::Eeport ee(HostFor(&regs));
    ee.InitEEInfo(&info, 0);
    // Every write to the control register gets bits 0 and 2 set again, so a strobe the library
    // waits on never clears.
    struct Strobe : PortRecorder {
        using PortRecorder::PortRecorder;
        int32_t WriteRam(int32_t a, int32_t v) override {
            // The busy bits stay up.
            return PortRecorder::WriteRam(a, a == 0x32 ? v | 0x05 : v);
        }
    };
    Strobe stuck(0);
    stuck.memory = regs.memory;
    eeprom::Eeport stuckEe(HostFor(&stuck));
    stuckEe.InitEEInfo(&info, 0);
    EXPECT_EQ(stuckEe.WritePEEData("\x99", 1, 5), 1);
    EXPECT_EQ(stuck.memory[0x30], 0x11);
    EXPECT_EQ(stuck.memory[0x31], 0x22);
    // The saved 0x04 is written back through the same override, which adds its bits, so 0x05 is
    // what remains.
    EXPECT_EQ(stuck.memory[0x32], 0x04 | 0x05);
    ASSERT_EQ(gConfigWrites.size(), 2u);
    // Bit number 3 gives the value 8 for switching emulation on. The second write, 0, switches it
    // off and must come even after a time-out.
    EXPECT_EQ(gConfigWrites[0], std::make_pair(0x1E80 + 0x21, 8));
    EXPECT_EQ(gConfigWrites[1], std::make_pair(0x1E80 + 0x21, 0));
    char b[1];
    // A read that times out gives 2, where the write above gave 1.
    EXPECT_EQ(stuckEe.ReadPEEData(b, 1, 5), 2);
}

// The internal EEPROM of an emulator board on a simulated chip: what a write puts there a read
// gives back, the chip's registers come back afterwards, and without the board's emulation on
// the read strobe never clears.
TEST_F(EepromTest, InternalTransfersRoundTripThroughTheBoardEeprom) {
    std::string error;
    auto model = simcore::LoadChip("QX66X50", bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    simcore::Core core(std::move(*model));
    virt::EepromLayout layout;
    layout.size = 64;
    layout.address = 0x40;
    layout.data = 0x41;
    layout.control = 0x42;
    virt::DataEeprom board(layout);
    bool boardAnswers = true;
    // The board answers only while the last configuration write was non-zero, that is, while the
    // library has emulation switched on. boardAnswers is captured by reference, so the test can
    // silence the board later.
    board.Attach(core, [&] { return boardAnswers && !gConfigWrites.empty() && gConfigWrites.back().second != 0; });
    // Three different values in the address, data and control registers, so that the checks at the
    // end notice a register left unrestored or swapped with another.
    ASSERT_TRUE(core.WriteData(0x40, 0x05));
    ASSERT_TRUE(core.WriteData(0x41, 0x06));
    ASSERT_TRUE(core.WriteData(0x42, 0x80));
    CoreRam ram(core);
    eeprom::EepromInterfaceInfo info{};
    info.addressRegister[0] = 0x40;
    info.dataRegister = 0x41;
    info.controlRegister = 0x42;
    info.board = 2;
    info.optionOffset = 0x21;
    info.bitNumber = 3;
    eeprom::Eeport ee(HostFor(&ram));
    ee.InitEEInfo(&info, 0);
    // From 3EH on, the third byte wraps to cell 0 of the 64.
    EXPECT_EQ(ee.WritePEEData("\x11\x22\x33", 3, 0x3E), 0);
    EXPECT_EQ(board.cells()[0x3E], 0x11);
    EXPECT_EQ(board.cells()[0x3F], 0x22);
    EXPECT_EQ(board.cells()[0], 0x33);
    char back[3] = {};
    EXPECT_EQ(ee.ReadPEEData(back, 3, 0x3E), 0);
    EXPECT_EQ(std::string(back, 3), "\x11\x22\x33");
    EXPECT_EQ(core.ReadData(0x40), 0x05);
    EXPECT_EQ(core.ReadData(0x41), 0x06);
    EXPECT_EQ(core.ReadData(0x42), 0x80);
    EXPECT_EQ(gConfigWrites.back(), std::make_pair(0x1E80 + 0x21, 0));

    boardAnswers = false;
    EXPECT_EQ(ee.ReadPEEData(back, 1, 0), 2);
}

// A serial EEPROM of an emulator board on the chip's port: both types take what the library
// clocks out and give it back; the port keeps its value.
TEST_F(EepromTest, SerialTransfersRoundTripThroughTheBoardEeprom) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        std::string error;
        auto model = simcore::LoadChip("QX66X50", bltest::ChipsDir(), &error);
        ASSERT_TRUE(model) << error;
        simcore::Core core(std::move(*model));
        virt::EepromLayout layout;
        layout.size = kind ? 256 : 128;
        layout.serial = true;
        layout.c56 = kind != 0;
        layout.port = kPort;
        virt::DataEeprom board(layout);
        board.Attach(core);
        // The value leaves the four EEPROM lines low and sets some of the other bits, which the
        // transfers must leave as they were.
        ASSERT_TRUE(core.WriteData(kPort, 0x0B));
        CoreRam ram(core);
        eeprom::Eeport ee(HostFor(&ram));
        auto info = SerialInfo();
        ee.InitEEInfo(&info, 1);
        // The 93C46 has 128 cells: from 7EH on, the third byte lands in cell 0.
        EXPECT_EQ(ee.WriteEEData("\x5A\xA5\x3C", 3, 0x7E, kind), 0);
        EXPECT_EQ(board.cells()[0x7E], 0x5A);
        EXPECT_EQ(board.cells()[0x7F], 0xA5);
        EXPECT_EQ(board.cells()[kind ? 0x80 : 0], 0x3C);
        char back[3] = {};
        EXPECT_EQ(ee.ReadEEData(back, 3, 0x7E, kind), 0);
        EXPECT_EQ(std::string(back, 3), "\x5A\xA5\x3C");
        // Bit 7 is left out because the EEPROM drives that line.
        EXPECT_EQ(core.ReadData(kPort) & 0x7F, 0x0B);
    }
}

TEST_F(EepromTest, ResultTexts) {
    // The texts are compared exactly, including the double space here and the lower-case c in the
    // next one.
    EXPECT_STREQ(eeprom::SerialResultText(1), "93C46  test fail");
    EXPECT_STREQ(eeprom::SerialResultText(2), "93c56 test fail");
    EXPECT_STREQ(eeprom::InternalResultText(3), "Verify error!");
    EXPECT_EQ(eeprom::SerialResultText(5), nullptr);
}

// On the adaptor the transfer is the adaptor's; an old cable gets no set-up block.
TEST_F(EepromTest, AdaptorTransfers) {
    bltest::TempDir dir;
    std::filesystem::create_directories(dir / "run");
    // The XDG specification requires the runtime directory to be accessible to its owner alone.
    chmod((dir / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    auto ice = std::make_shared<virt::ClassicIce>();
    virt::AttachClassicIce(ice);
    // The adaptor kind is set twice: here for the classic layer and in gKind for the library's own
    // getport.
    iceport::classic::Bound().kind = [] { return hw::kKindFtdi; };
    gKind = hw::kKindFtdi;
    // No machine is given, so the transfers have to go through the adaptor calls filled in below.
    eeprom::Host h = HostFor(nullptr);
    h.cableVersion = [](char* v) { return iceport::classic::ReadCableVersion(v); };
    h.eedInit = [](const char* b, int32_t n) { return iceport::classic::EepromInit(reinterpret_cast<const uint8_t*>(b), n); };
    h.eedRead = [](int32_t a, int32_t k, char* b, int32_t n, char* s) {
        return iceport::classic::EepromRead(a, k, reinterpret_cast<uint8_t*>(b), n, reinterpret_cast<uint8_t*>(s));
    };
    h.eedWrite = [](int32_t a, int32_t k, const char* d, int32_t n, char* s) {
        return iceport::classic::EepromWrite(a, k, reinterpret_cast<const uint8_t*>(d), n, reinterpret_cast<uint8_t*>(s));
    };
    eeprom::Eeport ee(h);
    auto info = SerialInfo();
    EXPECT_EQ(ee.InitEEInfo(&info, 1), 1);
    ASSERT_EQ(ice->Packets().size(), 1u);
    // One packet and no set-up block after it. The first byte equals the packet's size, 3 here and
    // 8 in the transfers below.
    EXPECT_EQ(ice->Packets()[0].bytes, (std::vector<uint8_t>{3, 0, 0x50}));
    ice->ClearRecords();
    EXPECT_EQ(ee.WriteEEData("\x01\x02", 2, 0x40, 0), 0);
    char back[2] = {};
    EXPECT_EQ(ee.ReadEEData(back, 2, 0x40, 0), 0);
    EXPECT_EQ(std::string(back, 2), "\x01\x02");
    ASSERT_EQ(ice->Packets().size(), 2u);
    EXPECT_EQ(ice->Packets()[0].bytes, (std::vector<uint8_t>{8, 0, 0x45, 0x40, 0, 0, 1, 2}));
    // The read packet is as long as the write packet, with zeros where the write carries its two
    // data bytes.
    EXPECT_EQ(ice->Packets()[1].bytes, (std::vector<uint8_t>{8, 0, 0x46, 0x40, 0, 2, 0, 0}));
    EXPECT_TRUE(ice->Violations().empty());
    ice->InjectFault(virt::Fault::Timeout, 1);
    EXPECT_EQ(ee.ReadEEData(back, 2, 0x40, 0), 3);
    // The attached ICE is shared state, so it is detached before another test can reach it.
    virt::AttachClassicIce(nullptr);
}

} // namespace
