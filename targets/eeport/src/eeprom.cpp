/*
 * Moves bytes between a caller's buffer and a chip's EEPROM through the debug target. A serial
 * EEPROM is driven line by line through one port register by SerialBus; the internal one is worked
 * through its address, data and control registers. Eeport takes those registers from InitEEInfo,
 * so that call has to come before a transfer, and on an FTDI cable it hands the whole transfer to
 * the host's functions. The older functions use the same SerialBus on a fixed port and keep no
 * state. Results are small codes that index one of two text tables.
 */
#include "eeprom.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "machine/iceport.h"
#include "machine/machine.h"

namespace eeprom {

namespace {

// Both limits count port reads and not time, so the real wait depends on how fast the target
// answers.
constexpr int kBusyReads = 100;
constexpr int kReadyReads = 10000;
constexpr uint16_t kBoardBase[4] = {0x1C80, 0x1D80, 0x1E80, 0x1F80};

} // namespace

// --- the Microwire frames ---

void SerialBus::Idle() {
    // Clearing the shadow drops all the output lines at once, chip select included, and so ends
    // any open command.
    shadow_ = 0;
    Put();
}

// Sends the low count bits, highest first: bits 0b110 with count 3 goes out as 1, 1, 0. The data
// line changes only while the clock is low, and the clock is low again on return, ready for the
// next Send or for reading.
void SerialBus::Send(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if ((bits >> i) & 1)
            shadow_ |= kDataIn;
        else
            shadow_ &= static_cast<uint8_t>(~kDataIn);
        // The data level is put out twice before the clock rises, which gives it longer to settle.
        Put();
        Put();
        shadow_ |= kClock;
        Put();
        shadow_ &= static_cast<uint8_t>(~kClock);
        Put();
    }
}

// The Microwire write enable: a start bit, opcode 00 and an address beginning with 11. Kind 0 has
// 7 address bits; the other kind has 9, the first of which travels as the last bit of the 4-bit
// group. The chip ignores writes until it has had this command.
void SerialBus::WriteEnable(int kind) {
    Select();
    if (kind == 0) {
        Send(0b100, 3);
        Send(0b1100000, 7);
    } else {
        Send(0b1001, 4);
        Send(0b10000000, 8);
    }
    Deselect();
}

uint8_t SerialBus::ReadByte(int kind, int address) {
    Select();
    if (kind == 0) {
        Send(0b110, 3);
        // Kind 0 has only 7 address bits, so address 0x85 reaches cell 0x05.
        Send(static_cast<uint32_t>(address) & 0x7F, 7);
    } else {
        Send(0b1100, 4);
        Send(static_cast<uint32_t>(address) & 0xFF, 8);
    }
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
        shadow_ |= kClock;
        Put();
        shadow_ &= static_cast<uint8_t>(~kClock);
        Put();
        // The bit is sampled after the clock has fallen again. The first bit read is shifted up to
        // bit 7, so the byte arrives highest bit first.
        value = static_cast<uint8_t>((value << 1) | ((read_() & kDataOut) ? 1 : 0));
    }
    Deselect();
    return value;
}

bool SerialBus::WriteByte(int kind, int address, uint8_t value) {
    Select();
    if (kind == 0) {
        Send(0b101, 3);
        Send(static_cast<uint32_t>(address) & 0x7F, 7);
    } else {
        Send(0b1010, 4);
        Send(static_cast<uint32_t>(address) & 0xFF, 8);
    }
    Send(value, 8);
    // Dropping chip select after the last data bit starts the chip's own write cycle. Selecting it
    // again is what lets data out show busy or ready.
    Idle();
    // Ready wait: data out drops while the cell is written and rises when it is done.
    Select();
    // Waits for the busy level, but running out of reads is no error: a quick write may be over
    // before the first look. Only the wait for ready below decides the result.
    for (int i = 0; i < kBusyReads && (read_() & kDataOut); ++i) {
    }
    bool ready = false;
    for (int i = 0; i < kReadyReads && !ready; ++i) ready = (read_() & kDataOut) != 0;
    Idle();
    return ready;
}

const char* SerialResultText(int32_t code) {
    // The order of the texts is the meaning of the codes: SerialTransfer returns 1 for kind 0 and
    // 2 for any other kind when a write does not become ready.
    static const char* const kTexts[] = {"Pass", "93C46  test fail", "93c56 test fail", "unable to upload data",
                                         "unable to download data"};
    return code >= 0 && code <= 4 ? kTexts[code] : nullptr;
}

const char* InternalResultText(int32_t code) {
    static const char* const kTexts[] = {"OK", "Wait for writing timeout!", "Wait for reading timeout!",
                                         "Verify error!", "Unable to upload data", "Unable to download data"};
    return code >= 0 && code <= 5 ? kTexts[code] : nullptr;
}

// --- eeport ---

Eeport::Eeport(const Host& host) : host_(host) { kindAtLoad_ = host_.getport ? host_.getport() : 0; }

uint16_t Eeport::Reg(int which) const {
    switch (which) {
    // The address register is held as two bytes, low one first: 0x40 and 0x01 give 0x0140.
    case 0: return static_cast<uint16_t>(info_.addressRegister[0] | (info_.addressRegister[1] << 8));
    case 1: return info_.dataRegister;
    default: return info_.controlRegister;
    }
}

int32_t Eeport::InitEEInfo(const EepromInterfaceInfo* info, int32_t serial) {
    // A null info keeps the registers of an earlier call, so the serial setting can be changed
    // alone.
    if (info) info_ = *info;
    serial_ = serial;
    int32_t kind = host_.getport ? host_.getport() : 0;
    // The result is not a plain success flag. Any other connection returns its port kind here, a
    // cable version below 2 returns that version, and only after that does the answer of eedInit
    // count.
    if (kind != hw::kKindFtdi) return kind;
    char version = 0;
    if (host_.cableVersion) host_.cableVersion(&version);
    if (static_cast<uint8_t>(version) < 2) return static_cast<uint8_t>(version);
    if (!host_.eedInit) return 0;
    if (serial) {
        // The cable takes 16-bit registers as two bytes, low one first. A nonzero first byte goes
        // with this short block; the 10-byte block below starts with 0 and adds the internal
        // EEPROM's registers and board settings.
        const char block[3] = {static_cast<char>(serial), static_cast<char>(info_.controlRegister & 0xFF),
                               static_cast<char>(info_.controlRegister >> 8)};
        return host_.eedInit(block, 3);
    }
    const char block[10] = {0,
                            static_cast<char>(info_.controlRegister & 0xFF),
                            static_cast<char>(info_.controlRegister >> 8),
                            static_cast<char>(info_.addressRegister[0]),
                            static_cast<char>(info_.addressRegister[1]),
                            static_cast<char>(info_.dataRegister & 0xFF),
                            static_cast<char>(info_.dataRegister >> 8),
                            static_cast<char>(info_.board & 0xFF),
                            static_cast<char>(info_.optionOffset & 0xFF),
                            static_cast<char>(info_.bitNumber & 0xFF)};
    return host_.eedInit(block, 10);
}

int32_t Eeport::ReadEEData(char* buffer, int32_t length, int32_t address, int32_t kind) {
    // A null buffer means writing to SerialTransfer, so a read must bring a real one; the exported
    // functions turn null away before this.
    return SerialTransfer(buffer, nullptr, length, address, kind);
}

int32_t Eeport::WriteEEData(const char* data, int32_t length, int32_t address, int32_t kind) {
    return SerialTransfer(nullptr, data, length, address, kind);
}

int32_t Eeport::SerialTransfer(char* buffer, const char* data, int32_t length, int32_t address, int32_t kind) {
    if (host_.getport && host_.getport() == hw::kKindFtdi) {
        // Preset to the failure code, so a missing host function, or one that fails without
        // setting the status, still yields 3 for a read or 4 for a write.
        char status = buffer ? 3 : 4;
        int32_t ok = buffer ? (host_.eedRead ? host_.eedRead(address, kind, buffer, length, &status) : 0)
                            : (host_.eedWrite ? host_.eedWrite(address, kind, data, length, &status) : 0);
        return ok ? 0 : static_cast<uint8_t>(status);
    }
    hw::CMachine* m = Machine();
    if (!m) return buffer ? 3 : 4;
    const int32_t port = Reg(2);
    // The control register doubles as the port of the serial lines. Its old value is put back on
    // both ways out, after the last byte and after a failed write.
    int32_t saved = m->ReadRam(port);
    // The test uses the port kind seen when the object was made, not the one asked for at the
    // start of this transfer.
    if (kindAtLoad_ != hw::kKindUsbIce) {
        if (kind != 0) boardOptions_[32] = 1;
        if (host_.writeIoOption) host_.writeIoOption(2, 48, reinterpret_cast<const char*>(boardOptions_));
    }
    SerialBus bus([m, port] { return static_cast<uint8_t>(m->ReadRam(port)); },
                  [m, port](uint8_t v) { m->WriteRam(port, v); });
    bus.Idle();
    bus.WriteEnable(kind);
    for (int32_t i = 0; i < length; ++i) {
        // Addresses wrap at 256: starting at 0xFE, four bytes go to 0xFE, 0xFF, 0x00 and 0x01.
        // Kind 0 cuts the address further, to 7 bits.
        int a = (address + i) & 0xFF;
        if (buffer) {
            buffer[i] = static_cast<char>(bus.ReadByte(kind, a));
        } else {
            if (!bus.WriteByte(kind, a, static_cast<uint8_t>(data[i]))) {
                m->WriteRam(port, saved);
                return kind ? 2 : 1;
            }
            bus.Idle();
        }
    }
    m->WriteRam(port, saved);
    return 0;
}

int32_t Eeport::ReadPEEData(char* buffer, int32_t length, int32_t address) {
    return InternalTransfer(buffer, nullptr, length, address);
}

int32_t Eeport::WritePEEData(const char* data, int32_t length, int32_t address) {
    return InternalTransfer(nullptr, data, length, address);
}

void Eeport::Emulation(bool on) {
    if (!host_.getport || host_.getport() > 3 || !host_.writeDataSpace) return;
    uint16_t base = kBoardBase[info_.board >= 1 && info_.board <= 3 ? info_.board : 0];
    if (host_.beginConfig) host_.beginConfig();
    // The bit number becomes a mask, so 3 writes 0x08. Switching off writes 0 to the whole
    // location, and a board outside 1 to 3 uses the first base.
    host_.writeDataSpace(base + info_.optionOffset, on ? (1 << (info_.bitNumber & 7)) & 0xFF : 0);
    if (host_.endConfig) host_.endConfig();
}

hw::CMachine* Eeport::Machine() {
    // The one taken at load may be gone: a target iceport no longer has is never used.
    if (host_.getMachine) host_.machine = host_.getMachine();
    return host_.machine;
}

// Reads up to three times with 100 ms between, so a bit that stays set costs about 200 ms. There
// is no sleep after the last look.
bool Eeport::WaitClear(hw::CMachine* m, uint8_t bit) {
    for (int i = 0; i < 3; ++i) {
        if (!(m->ReadRam(Reg(2)) & bit)) return true;
        if (i < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int32_t Eeport::InternalTransfer(char* buffer, const char* data, int32_t length, int32_t address) {
    if (host_.getport && host_.getport() == hw::kKindFtdi) {
        char status = buffer ? 4 : 5;
        int32_t ok = buffer ? (host_.eedRead ? host_.eedRead(address, 0, buffer, length, &status) : 0)
                            : (host_.eedWrite ? host_.eedWrite(address, 0, data, length, &status) : 0);
        return ok ? 0 : static_cast<uint8_t>(status);
    }
    hw::CMachine* m = Machine();
    if (!m) return buffer ? 4 : 5;
    const int32_t ar = Reg(0), dr = Reg(1), cr = Reg(2);
    // All three registers are saved before the first change. Later failures leave only the loops,
    // never the function, so emulation is switched off and the registers are restored whatever the
    // result.
    int32_t savedA = m->ReadRam(ar), savedD = m->ReadRam(dr), savedC = m->ReadRam(cr);
    m->WriteRam(cr, 0);
    Emulation(true);
    auto setBits = [&](int32_t bits) { m->WriteRam(cr, m->ReadRam(cr) | bits); };
    auto clearBits = [&](int32_t bits) { m->WriteRam(cr, m->ReadRam(cr) & ~bits); };
    int32_t result = 0;
    if (buffer) {
        setBits(0x02);
        for (int32_t i = 0; i < length && !result; ++i) {
            m->WriteRam(ar, (address + i) & 0xFF);
            // Setting bit 0x01 starts the read and its clearing reports the end, so the data
            // register may be read only after WaitClear succeeds.
            setBits(0x01);
            if (!WaitClear(m, 0x01)) {
                result = 2;
                break;
            }
            buffer[i] = static_cast<char>(m->ReadRam(dr));
        }
    } else {
        for (int32_t i = 0; i < length && !result; ++i) {
            setBits(0x08);
            m->WriteRam(ar, (address + i) & 0xFF);
            // Address and data must both be in place before bit 0x04 starts the write.
            m->WriteRam(dr, static_cast<uint8_t>(data[i]));
            setBits(0x04);
            if (!WaitClear(m, 0x04)) {
                result = 1;
                break;
            }
            // Each byte is read back at once. A read that times out here counts as a verify error,
            // 3, and not as the read timeout, 2.
            setBits(0x02);
            m->WriteRam(ar, (address + i) & 0xFF);
            setBits(0x01);
            bool ok = WaitClear(m, 0x01);
            int32_t back = m->ReadRam(dr);
            clearBits(0x02);
            // Both sides are cut to a byte because char may be signed: 0xFF in data could be -1
            // and would not equal the 255 read from the register.
            if (!ok || static_cast<uint8_t>(back) != static_cast<uint8_t>(data[i])) result = 3;
        }
    }
    Emulation(false);
    m->WriteRam(ar, savedA);
    m->WriteRam(dr, savedD);
    m->WriteRam(cr, savedC);
    return result;
}

// --- eeportold ---

namespace {
int32_t OldTransfer(const OldHost& h, char* buffer, const char* data, int32_t length, int32_t address, int32_t kind) {
    if (h.emuStop) h.emuStop();
    // Any kind but 0 needs this setting, made between begin and end of configuration, before the
    // bus is used.
    if (kind != 0 && h.writeDataSpace) {
        if (h.beginConfig) h.beginConfig();
        h.writeDataSpace(0x1EA0, 1);
        if (h.endConfig) h.endConfig();
    }
    if (!h.readRam || !h.modifyRam) return buffer ? 3 : 4;
    // The lambdas hold h by reference, which is enough because the bus does not outlive this call.
    SerialBus bus([&h] { return static_cast<uint8_t>(h.readRam(kOldPort)); },
                  [&h](uint8_t v) { h.modifyRam(kOldPort, v); });
    bus.Idle();
    bus.WriteEnable(kind);
    for (int32_t i = 0; i < length; ++i) {
        int a = (address + i) & 0xFF;
        if (buffer) {
            buffer[i] = static_cast<char>(bus.ReadByte(kind, a));
        } else {
            // Stops at the first byte that does not become ready; the bytes before it are already
            // written.
            if (!bus.WriteByte(kind, a, static_cast<uint8_t>(data[i]))) return kind ? 2 : 1;
            bus.Idle();
        }
    }
    return 0;
}
} // namespace

int32_t OldReadEEData(const OldHost& host, char* buffer, int32_t length, int32_t address, int32_t kind) {
    return OldTransfer(host, buffer, nullptr, length, address, kind);
}

int32_t OldWriteEEData(const OldHost& host, const char* data, int32_t length, int32_t address, int32_t kind) {
    return OldTransfer(host, nullptr, data, length, address, kind);
}

} // namespace eeprom
