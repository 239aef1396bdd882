/*
 * Binds the entry points of iceport.dll and runs the board test steps through them. Bind has to
 * fill the Ice table before a Steps or EepromTest method runs, as those call its pointers
 * directly. The window checks write a pattern into a slot's 128-byte window in configuration mode,
 * read it back and let iceport compare it under a mask. PortSteps drives the ports and their
 * loop-back pairs and turns the first failure into a step number. EepromTest stands apart from
 * Steps: it writes the board's options itself and clocks a serial EEPROM bit by bit through one
 * port, whose last written value it keeps in shadow_.
 */
#include "pintest/steps.h"

#include <chrono>
#include <random>

#include "platform/strings.h"

namespace pintest {

namespace {

constexpr int32_t kData = 1;  // the data space of _hreadary and _hwriteary

template <class F>
bool BindOne(plat::Module& m, F*& fn, const char* name) {
    // The result is stored even when the lookup fails, so a missing export leaves null in the
    // table.
    fn = m.Symbol<F*>(name);
    return fn != nullptr;
}

} // namespace

// False has two meanings, told apart by missingModule: true when iceport.dll did not load, false
// when it loaded but lacks a needed export. The && chains stop at the first missing name, so the
// pointers after it stay as the caller left them. Entries::None succeeds without loading anything.
bool Bind(plat::Module& module, const std::string& dir, Entries which, Ice* ice, bool* missingModule) {
    *missingModule = false;
    if (which == Entries::None) return true;
    plat::LoadOptions own;
    own.ownDir = dir;
    // iceport keeps the virtual devices it attached alive after our handle goes.
    own.keepMapped = true;
    if (!module.Load("iceport.dll", own)) {
        *missingModule = true;
        return false;
    }
    Ice& i = *ice;
    auto& m = module;
    switch (which) {
    case Entries::LoadOnly: return true;
    case Entries::Exec:
        return BindOne(m, i.setExecMode, "SetExecMode") && BindOne(m, i.getExecMode, "GetExecMode");
    case Entries::TwoRegister:
        return BindOne(m, i.resetIoOption, "_reset_io_option") && BindOne(m, i.beginConfig, "BEGIN_CONFIG") &&
               BindOne(m, i.endConfig, "END_CONFIG") && BindOne(m, i.hreadary, "_hreadary") &&
               BindOne(m, i.hwriteary, "_hwriteary") && BindOne(m, i.maskCompare, "_mask_compare");
    case Entries::Eeprom:
        return BindOne(m, i.configBeforeTest, "_config_before_test") && BindOne(m, i.beginConfig, "BEGIN_CONFIG") &&
               BindOne(m, i.endConfig, "END_CONFIG") && BindOne(m, i.emuStop, "EMU_STOP") &&
               BindOne(m, i.readRam, "READ_RAM") && BindOne(m, i.modifyRam, "MODIFY_RAM") &&
               BindOne(m, i.swReset, "SW_RESET") && BindOne(m, i.writeData, "Write_data_space_resource") &&
               BindOne(m, i.writeIoOption, "Write_io_option") && BindOne(m, i.writeRscOption, "Write_rsc_option") &&
               BindOne(m, i.getport, "getport") && BindOne(m, i.cableVersion, "ReadUSBICECableVersion");
    default: break;
    }
    // The remaining kinds share this list and differ in the two exports after it. With NoMaskTest,
    // maskTest stays unbound, so LcdRamAt140 and SlotTwoOptionTest, which call it, need one of the
    // other kinds.
    bool ok = BindOne(m, i.readData, "Read_data_space_resource") && BindOne(m, i.readExtData, "Read_ext_data") &&
              BindOne(m, i.writeRscOption, "Write_rsc_option") && BindOne(m, i.writeIoOption, "Write_io_option") &&
              BindOne(m, i.writeCorControl, "Write_cor_control") &&
              BindOne(m, i.writeData, "Write_data_space_resource") && BindOne(m, i.swReset, "SW_RESET") &&
              BindOne(m, i.modifyRam, "MODIFY_RAM") && BindOne(m, i.readRam, "READ_RAM") &&
              BindOne(m, i.emuStop, "EMU_STOP") && BindOne(m, i.endConfig, "END_CONFIG") &&
              BindOne(m, i.beginConfig, "BEGIN_CONFIG") && BindOne(m, i.resetIoOption, "_reset_io_option") &&
              BindOne(m, i.hreadary, "_hreadary") && BindOne(m, i.hwriteary, "_hwriteary") &&
              BindOne(m, i.maskCompare, "_mask_compare");
    if (ok && which != Entries::NoMaskTest) ok = BindOne(m, i.maskTest, "_mask_test");
    if (ok && which == Entries::WithPowerOn) ok = BindOne(m, i.powerOnReset, "POWER_ON_RESET");
    return ok;
}

const char* Say(const char* english, const char* simplified) {
    return plat::GetUiLanguage() == plat::kLangSimplifiedChinese ? simplified : english;
}

// The windows lie 0x100 apart, so slot 2 starts at 0x1E80. A slot outside 0 to 3 gets the window
// of slot 0.
int32_t WindowBase(int slot) {
    static const int32_t kBases[4] = {0x1C80, 0x1D80, 0x1E80, 0x1F80};
    return slot >= 0 && slot <= 3 ? kBases[slot] : kBases[0];
}

Steps::Steps(const Ice& ice, int slot) : ice_(ice), slot_(slot), base_(WindowBase(slot)) {}

std::vector<uint8_t> Steps::ReadWindow(int32_t base) {
    std::vector<uint8_t> w(128, 0);
    ice_.hreadary(kData, base, reinterpret_cast<char*>(w.data()), 128, 1);
    return w;
}

// Writes the pattern in the way fill asks for, reads all 128 bytes back and compares just the
// ranges in the table, each under its own mask. The caller must have entered configuration mode.
// An empty table passes.
bool Steps::MaskCheck(uint8_t pattern, const std::vector<evboards::MaskEntry>& table, Fill fill) {
    std::vector<uint8_t> image(128, pattern);
    const char* p = reinterpret_cast<const char*>(image.data());
    switch (fill) {
    case Fill::Whole: ice_.hwriteary(kData, base_, p, 128, 1); break;
    // Byte 13 selects the page, so it gets 0 instead of the pattern. The write then goes on as for
    // SkipReset: bytes 0 to 14 and 16 to 127, with byte 15 left alone.
    case Fill::Page0: image[13] = 0; [[fallthrough]];
    case Fill::SkipReset:
        ice_.hwriteary(kData, base_, p, 15, 1);
        ice_.hwriteary(kData, base_ + 16, p + 16, 112, 1);
        break;
    case Fill::Page1:
        // Page 1 has to be selected before the pattern goes out. The block writes then leave out
        // bytes 12 to 15, so the pattern cannot overwrite the page number in byte 13.
        ice_.writeData(base_ + 13, 1);
        ice_.hwriteary(kData, base_, p, 12, 1);
        ice_.hwriteary(kData, base_ + 16, p + 16, 112, 1);
        break;
    }
    const std::vector<uint8_t> back = ReadWindow(base_);
    for (const evboards::MaskEntry& e : table) {
        // An entry that runs past the window fails the check before its bytes are touched: offset
        // 120 with count 9 ends at 129, beyond 128.
        if (size_t(e.offset) + e.count > back.size()) return false;
        if (!ice_.maskCompare(pattern, reinterpret_cast<const char*>(back.data() + e.offset), e.count, e.mask))
            return false;
    }
    return true;
}

bool Steps::MaskTest(const std::vector<evboards::MaskEntry>& table, Fill fill) {
    ice_.resetIoOption();
    ice_.beginConfig();
    // 0x55 and 0xAA are complements, so a bit that passes both has held a 0 and a 1. A failure
    // skips the second pattern but still reaches endConfig.
    const bool ok = MaskCheck(0x55, table, fill) && MaskCheck(0xAA, table, fill);
    ice_.endConfig();
    return ok;
}

bool Steps::MaskTestTwoPages(const evboards::Board& board) {
    ice_.resetIoOption();
    ice_.beginConfig();
    const bool ok = MaskCheck(0x55, board.masks, Fill::Page0) && MaskCheck(0xAA, board.masks, Fill::Page0) &&
                    MaskCheck(0x55, board.masksPage1, Fill::Page1) && MaskCheck(0xAA, board.masksPage1, Fill::Page1);
    if (ok) {
        // Byte 13 is still 1 from the last Page1 check, so the zeros clear bytes 16 to 127 of page
        // 1. After a failure the pattern stays in the window.
        const std::vector<char> zeros(112, 0);
        ice_.hwriteary(kData, base_ + 16, zeros.data(), 112, 1);
        ice_.writeData(base_ + 13, 1);
    }
    ice_.endConfig();
    return ok;
}

// Tests just two bytes of the window, 2 under mask 0x0F and 48 under mask 0x3F, with one-byte
// transfers that leave the rest of the window alone.
bool Steps::TwoRegisterTest() {
    ice_.resetIoOption();
    ice_.beginConfig();
    auto check = [&](int offset, uint8_t pattern, uint8_t mask) {
        const char out = char(pattern);
        char in = 0;
        ice_.hwriteary(kData, base_ + offset, &out, 1, 1);
        ice_.hreadary(kData, base_ + offset, &in, 1, 1);
        return ice_.maskCompare(pattern, &in, 1, mask) != 0;
    };
    bool ok = true;
    for (uint8_t p : {uint8_t(0x55), uint8_t(0xAA)}) {
        if (!check(2, p, 0x0F)) {
            ok = false;
            // Leaves the loop instead of returning, so that configuration mode is ended on failure
            // too.
            break;
        }
        // Byte 2 gets 0x0F back before byte 48 is tried, so the second check does not run with the
        // test pattern in byte 2.
        const char back = 0x0F;
        ice_.hwriteary(kData, base_ + 2, &back, 1, 1);
        if (!check(48, p, 0x3F)) {
            ok = false;
            break;
        }
    }
    ice_.endConfig();
    return ok;
}

void Steps::OptionSetup(const evboards::Board& board) {
    ice_.writeRscOption(int32_t(board.resourceImage.size()), reinterpret_cast<const char*>(board.resourceImage.data()));
    ice_.writeIoOption(slot_, int32_t(board.ioImage.size()), reinterpret_cast<const char*>(board.ioImage.data()));
}

void Steps::WriteWindow(const std::vector<uint8_t>& w, Variant v) {
    const char* p = reinterpret_cast<const char*>(w.data());
    if (v == Variant::ThreeC) {
        ice_.hwriteary(kData, base_, p, 15, 1);
        ice_.hwriteary(kData, base_ + 16, p + 16, 112, 1);
    } else {
        ice_.hwriteary(kData, base_, p, 128, 1);
    }
}

// Clears the top two bits of the byte after each routing entry by rewriting the whole window:
// entry 32 changes byte 33, where 0xC5 becomes 0x05. An entry must be below 127 to stay inside the
// 128 bytes that were read.
void Steps::ClearRouting(const evboards::Board& board, Variant v) {
    std::vector<uint8_t> w = ReadWindow(base_);
    for (uint8_t e : board.routingEntries) w[size_t(e) + 1] &= 0x3F;
    WriteWindow(w, v);
}

// Replaces the top two bits of a control byte and keeps the lower six: 0xC5 with bits 0x40 becomes
// 0x45. The callers pass 0x80 for a port that drives and 0x40 for one that is read, and must be in
// configuration mode.
void Steps::SetControl(uint8_t offset, uint8_t bits, Variant v) {
    const int32_t a = base_ + offset;
    ice_.writeData(a, (ice_.readData(a) & ~0xC0) | bits);
    if (v == Variant::Seven) ice_.writeData(5, 0);
}

bool Steps::OutputTest(const evboards::Board& board, size_t port, Variant v) {
    const evboards::Port& p = board.ports[port];
    ice_.beginConfig();
    ClearRouting(board, v);
    // The low two bits of byte 3 become 2 and the others stay: 0x07 turns into 0x06.
    ice_.writeData(base_ + 3, (ice_.readData(base_ + 3) & ~0x03) | 0x02);
    if (v == Variant::Seven) ice_.writeData(5, 0);
    SetControl(uint8_t(p.control + 1), 0x80, v);
    ice_.endConfig();
    ice_.swReset();
    if (v == Variant::Seven) ice_.modifyRam(p.address + 1, 0);
    bool ok = false;
    ice_.modifyRam(p.address, 0x55);
    // The port must echo both patterns; 0xAA is tried only once 0x55 has come back. Just the low
    // byte of the echo counts.
    if ((ice_.readExtData() & 0xFF) == 0x55) {
        ice_.modifyRam(p.address, 0xAA);
        ok = (ice_.readExtData() & 0xFF) == 0xAA;
    }
    if (!ok) return false;
    // Taking the port's top control bits back needs configuration mode on the ThreeB and ThreeC
    // variants; the others do it after endConfig without entering it again.
    const bool inConfig = v == Variant::ThreeB || v == Variant::ThreeC;
    if (inConfig) ice_.beginConfig();
    const int32_t a = base_ + p.control + 1;
    ice_.writeData(a, ice_.readData(a) & 0x3F);
    if (v == Variant::Seven) ice_.writeData(5, 0);
    if (inConfig) ice_.endConfig();
    return true;
}

// Checks the wire between two ports by letting the reading port decide what is driven next. The
// driving port sends 0x55, and the complement of what the other port reads is sent after it.
bool Steps::PairTest(const evboards::Board& board, evboards::PortPair pair, Variant v) {
    const evboards::Port& o = board.ports[pair.out];
    const evboards::Port& n = board.ports[pair.in];
    ice_.beginConfig();
    ClearRouting(board, v);
    ice_.writeData(base_ + 3, (ice_.readData(base_ + 3) & ~0x03) | 0x02);
    if (v == Variant::Seven) ice_.writeData(5, 0);
    SetControl(uint8_t(o.control + 1), 0x80, v);
    SetControl(uint8_t(n.control + 1), 0x40, v);
    ice_.endConfig();
    ice_.swReset();
    // The seven-port boards are prepared through the byte after each port's address, 0 for the
    // driving port and 0xFF for the reading one. The others just get 0xFF at the reading port's
    // own address.
    if (v == Variant::Seven) {
        ice_.modifyRam(o.address + 1, 0);
        ice_.modifyRam(n.address + 1, 0xFF);
    } else {
        ice_.modifyRam(n.address, 0xFF);
    }
    ice_.modifyRam(o.address, 0x55);
    const int32_t back = ice_.readRam(n.address);
    // A sound pair reads 0x55, whose complement is the expected 0xAA. If bit 0 is stuck low, it
    // reads 0x54, sends 0xAB and fails.
    ice_.modifyRam(o.address, ~back & 0xFF);
    return (ice_.readExtData() & 0xFF) == 0xAA;
}

// Returns 0 on success, else the number of the first failing step, counted from 2: the ports in
// table order, then the pairs. With seven ports, the third port gives 4 and the first pair gives
// 9. The board's options have to be written before any port is driven.
int Steps::PortSteps(const evboards::Board& board, Variant v) {
    ice_.resetIoOption();
    ice_.writeCorControl(3);
    OptionSetup(board);
    for (size_t i = 0; i < board.ports.size(); ++i)
        if (!OutputTest(board, i, v)) return int(2 + i);
    for (size_t k = 0; k < board.pairs.size(); ++k)
        if (!PairTest(board, board.pairs[k], v)) return int(2 + board.ports.size() + k);
    return 0;
}

// The checks that iceport's _mask_test makes cover their bytes one by one (unit 1).
bool Steps::LcdRamAt140() { return ice_.maskTest(kData, 0x140, 128, 0xFF, 1) != 0; }

// Passes the pattern as the compare mask too, so a single call does not cover the whole byte;
// LcdRamBlocks therefore makes a call with 0x55 and one with 0xAA for each block.
bool Steps::BlockCheck(int32_t address, uint8_t pattern) {
    const std::vector<char> out(128, char(pattern));
    std::vector<char> in(128, 0);
    ice_.hwriteary(kData, address, out.data(), 128, 1);
    ice_.hreadary(kData, address, in.data(), 128, 1);
    return ice_.maskCompare(pattern, in.data(), 128, pattern) != 0;
}

// The two blocks overlap, 0xE8 to 0x167 and 0xF8 to 0x177. That does no harm, as each check reads
// its block back before the next one writes.
bool Steps::LcdRamBlocks() {
    return BlockCheck(0xE8, 0x55) && BlockCheck(0xE8, 0xAA) && BlockCheck(0xF8, 0x55) && BlockCheck(0xF8, 0xAA);
}

// Works on slot 2 whatever slot this object was made for: a second Steps on the same Ice supplies
// the window at 0x1E80.
bool Steps::SlotTwoOptionTest() {
    Steps two(ice_, 2);
    ice_.resetIoOption();
    ice_.beginConfig();
    const std::vector<uint8_t>& image = evboards::SlotTwoImage();
    ice_.writeIoOption(2, int32_t(image.size()), reinterpret_cast<const char*>(image.data()));
    // Writing the image leaves configuration mode, where the window's checks must run.
    ice_.beginConfig();
    bool ok = two.MaskCheck(0x55, evboards::SlotTwoMasks()) && two.MaskCheck(0xAA, evboards::SlotTwoMasks());
    if (ok) {
        // These settings come after the pattern checks, which would overwrite bytes 2, 4 and 126.
        ice_.writeData(two.base() + 2, 0xFF);
        ice_.writeData(two.base() + 4, 0x30);
        ice_.writeData(two.base() + 126, 0x80);
        // Bytes 124 and 125 are tested in full, byte 126 under mask 0x7F, which leaves out bit 7,
        // set just above.
        ok = ice_.maskTest(kData, two.base() + 124, 2, 0xFF, 1) && ice_.maskTest(kData, two.base() + 126, 1, 0x7F, 1);
    }
    ice_.endConfig();
    return ok;
}

// --- the serial EEPROM ---

namespace {
constexpr uint8_t kCs = 0x10, kSk = 0x20, kDi = 0x40, kDo = 0x80;
constexpr int32_t kPort = evboards::kEepromPort;
} // namespace

void EepromTest::Put() { ice_.modifyRam(kPort, shadow_); }

// Sends the top n bits of v, highest first, so shorter commands sit at the left of the byte: 0xC0
// with n = 4 sends 1100. The clock is low again on return.
void EepromTest::SendBits(uint8_t v, int n) {
    for (int i = 0; i < n; ++i) {
        const bool bit = (v >> (7 - i)) & 1;
        shadow_ = uint8_t(bit ? shadow_ | kDi : shadow_ & ~kDi);
        Put();
        // The repeated write holds the data line steady for one more port access before the clock
        // rises.
        Put();
        shadow_ |= kSk;
        Put();
        shadow_ &= uint8_t(~kSk);
        Put();
    }
}

uint8_t EepromTest::ReadByte(int address) {
    shadow_ |= kCs;
    Put();
    // In the 93C56's serial protocol this is the start bit, the read opcode 10 and a ninth address
    // bit of 0; the eight address bits follow.
    SendBits(0xC0, 4);
    SendBits(uint8_t(address), 8);
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) {
        shadow_ |= kSk;
        Put();
        shadow_ &= uint8_t(~kSk);
        Put();
        // The chip shifts a bit out on the rising clock edge, so the line is sampled after the
        // clock has gone low again. Bits arrive highest first.
        v = uint8_t(v << 1 | ((ice_.readRam(kPort) & kDo) ? 1 : 0));
    }
    shadow_ &= uint8_t(~kCs);
    Put();
    return v;
}

void EepromTest::WriteByte(int address, uint8_t v) {
    shadow_ |= kCs;
    Put();
    // Start bit, write opcode 01 and the ninth address bit, again 0.
    SendBits(0xA0, 4);
    SendBits(uint8_t(address), 8);
    SendBits(v, 8);
    // Dropping chip select starts the chip's own programming cycle, so the byte is not stored yet;
    // WaitReady has to follow.
    shadow_ = 0;
    Put();
}

// With chip select raised again, data-out shows the state: low while programming, high when done.
// Both waits are bounded and no timeout is reported; the read-back in Cell decides.
void EepromTest::WaitReady() {
    shadow_ |= kCs;
    Put();
    int busy = 0;
    while (busy < 100 && (ice_.readRam(kPort) & kDo)) ++busy;
    // If the line did not go low within 100 reads, the cycle is taken as over and the second wait
    // is skipped.
    if (busy < 100)
        for (int i = 0; i < kReadyBound && !(ice_.readRam(kPort) & kDo); ++i) {
        }
    shadow_ = 0;
    Put();
}

// The chip refuses writes after power-up until it gets this command: start bit, opcode 00, then an
// address that begins with 11. The first of those ones is the last bit of 0x90, the second the top
// bit of 0x80.
void EepromTest::EnableWrite() {
    shadow_ |= kCs;
    Put();
    SendBits(0x90, 4);
    SendBits(0x80, 8);
    shadow_ &= uint8_t(~kCs);
    Put();
}

bool EepromTest::Cell(int address, uint8_t pattern) {
    WriteByte(address, pattern);
    WaitReady();
    return ReadByte(address) == pattern;
}

// Covers 256 bytes for flag 1 and 128 otherwise, in one of three ways: a block transfer, two
// sampled cells or each cell in turn.
bool EepromTest::Fill(uint8_t pattern, int flag) {
    const int size = flag == 1 ? 256 : 128;
    const int32_t kind = ice_.getport();
    char version = 0;
    ice_.cableVersion(&version);
    // The block way needs all three functions of ee_ as well as the version. The cast matters
    // where char is signed: 0x80 would otherwise count as -128 and look older than 2.
    if (kind == 2 && uint8_t(version) >= 2 && ee_.init && ee_.write && ee_.read) {
        uint8_t setup[12] = {};
        // The port address goes in low byte first.
        setup[4] = uint8_t(kPort & 0xFF);
        setup[5] = uint8_t(kPort >> 8);
        ee_.init(setup, 1);
        const std::vector<char> out(static_cast<size_t>(size), static_cast<char>(pattern));
        std::vector<char> in(static_cast<size_t>(size), 0);
        ee_.write(out.data(), size, 0, flag);
        ee_.read(in.data(), size, 0, flag);
        return in == out;
    }
    if (kind == 2) {
        // Here two random addresses stand for the whole chip, so a pass does not prove the other
        // cells, and a bad cell may show in one run and not in another.
        std::mt19937 random(unsigned(std::chrono::system_clock::now().time_since_epoch().count()));
        for (int i = 0; i < 2; ++i)
            if (!Cell(int(random() % unsigned(size)), pattern)) return false;
        return true;
    }
    for (int a = 0; a < size; ++a)
        if (!Cell(a, pattern)) return false;
    return true;
}

// Returns 0 for a pass and 2 for a failure, the number PortSteps gives its first step. The order
// matters: options and the window byte first, then the reset, and only then the port traffic.
int EepromTest::Run(int slot) {
    const int32_t base = WindowBase(slot);
    const evboards::Board* board = evboards::FindBoard(0x4F, 0x01);
    ice_.emuStop();
    ice_.writeRscOption(int32_t(board->resourceImage.size()), reinterpret_cast<const char*>(board->resourceImage.data()));
    ice_.writeIoOption(slot, int32_t(board->ioImage.size()), reinterpret_cast<const char*>(board->ioImage.data()));
    ice_.beginConfig();
    ice_.writeData(base + 32, 1);
    ice_.endConfig();
    shadow_ = 0;
    ice_.swReset();
    // Chip select and clock must be low before the first command, so that raising chip select
    // begins a new one.
    shadow_ = 0;
    Put();
    EnableWrite();
    return Fill(0x55, 1) ? 0 : 2;
}

} // namespace pintest
