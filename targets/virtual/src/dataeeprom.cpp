/*
 * Emulates a chip's data EEPROM behind a simulated core, either through address, data and control
 * registers or as a serial part on port pins. ChipEeprom derives the layout from the chip's
 * configuration text, Attach picks the path from it, and the core's write callbacks then drive the
 * cells. The register path acts in Written on a control write; the serial path passes a port write
 * through PortWritten, Lines and Clock. Frame bits, read position and write enable persist between
 * callbacks.
 */
#include "virtual/dataeeprom.h"

#include "records/cfgcodec.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/eepromport.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "simcore/core.h"

namespace virt {

std::optional<EepromLayout> ChipEeprom(std::string_view name, const std::string& chipDir) {
    if (!chipinfo::IsPlainChipName(name)) return std::nullopt;
    const std::string file = std::string(name) + ".cfg";
    std::optional<std::string> path = chipinfo::FindChipFile(file);
    if (!path && !chipDir.empty()) path = plat::FindNoCase(chipDir, file);
    if (!path) return std::nullopt;
    auto bytes = plat::ReadFileBytes(*path);
    std::string plain;
    if (!bytes || chipdata::DecodeCfgBytes(*bytes, &plain) != chipdata::CFG_OK) return std::nullopt;
    chipinfo::CChipInfo info;
    info.LoadCfgText(name, plain);
    if (info.m_nEepromSize == 0 || info.m_nEepromKind < 0) return std::nullopt;
    const chipinfo::EepromPort p = chipinfo::GetEepromPort(info);
    // A serial part must be type 6 or 7, because Clock knows those two frame lengths; a
    // register-mapped EEPROM passes with any type.
    if (p.serial && p.mtpType != 6 && p.mtpType != 7) return std::nullopt;
    EepromLayout l;
    l.size = info.m_nEepromSize;
    l.serial = p.serial;
    l.c56 = p.mtpType == 7;
    l.port = p.port;
    l.address = p.address;
    l.data = p.data;
    l.control = p.control;
    l.addressHigh = p.addressHigh;
    l.board = p.board;
    l.optionOffset = p.optionOffset;
    l.bitNumber = p.bitNumber;
    return l;
}

void DataEeprom::Attach(simcore::Core& core, std::function<bool()> enabled) {
    enabled_ = std::move(enabled);
    if (layout_.serial) {
        core.AttachRegisters({layout_.port}, [this, &core](uint32_t, uint8_t value) { PortWritten(core, value); });
        core.SetRegisterValue(layout_.port, 0x80);
        return;
    }
    std::vector<uint32_t> offsets = {layout_.address, layout_.data, layout_.control};
    if (layout_.addressHigh) offsets.push_back(layout_.addressHigh);
    core.AttachRegisters(offsets, [this, &core](uint32_t offset, uint8_t value) {
        // The callback's offset is matched on eight bits, so a control address of 0x18C answers to
        // 0x8C. Address and data writes need no action: Written fetches both from the core when
        // the command comes.
        if (offset == (layout_.control & 0xFFu)) Written(core, value);
    });
}

void DataEeprom::Written(simcore::Core& core, uint8_t value) {
    if (cells_.empty() || (enabled_ && !enabled_())) return;
    uint32_t address = core.RegisterValue(layout_.address);
    if (layout_.addressHigh) address |= static_cast<uint32_t>(core.RegisterValue(layout_.addressHigh)) << 8;
    address %= static_cast<uint32_t>(cells_.size());
    // Read goes before write, and each clears its own start bit: a value of 0x0F loads the data
    // register, stores that same byte back and leaves 0x0A in control.
    if ((value & 0x03) == 0x03) {
        core.SetRegisterValue(layout_.data, cells_[address]);
        value = static_cast<uint8_t>(value & ~0x01);
    }
    if ((value & 0x0C) == 0x0C) {
        cells_[address] = core.RegisterValue(layout_.data);
        value = static_cast<uint8_t>(value & ~0x04);
    }
    core.SetRegisterValue(layout_.control, value);
}

void DataEeprom::PortWritten(simcore::Core& core, uint8_t value) { core.SetRegisterValue(layout_.port, Lines(value)); }

uint8_t DataEeprom::Lines(uint8_t value) {
    constexpr uint8_t kSelect = 0x10, kClock = 0x20, kDataIn = 0x40;
    const bool select = value & kSelect;
    if (select && !(lines_ & kSelect)) {
        frame_.clear();
        reading_ = false;
    }
    if (!select) reading_ = false;
    // Bits are taken on the clock's rising edge, which is found from the previous levels, so
    // lines_ must not be updated before this test. Port writes of 0x50 and then 0x70 shift in a
    // single 1.
    if (select && (value & kClock) && !(lines_ & kClock) && (!enabled_ || enabled_())) Clock((value & kDataIn) != 0);
    lines_ = value;
    // Data out: the bit being read, else ready.
    const bool out = reading_ ? out_ : true;
    return static_cast<uint8_t>((value & 0x7F) | (out ? 0x80 : 0));
}

void DataEeprom::Clock(bool in) {
    if (reading_) {
        // Bits leave high end first; after eight clocks the next cell follows, wrapping at the
        // end, so one frame can read many cells.
        out_ = (cells_[readAddress_] >> (7 - outBit_)) & 1;
        if (++outBit_ == 8) {
            outBit_ = 0;
            readAddress_ = (readAddress_ + 1) % static_cast<uint32_t>(cells_.size());
        }
        return;
    }
    frame_ += in ? '1' : '0';
    // Start bit and two-bit operation, then the address: 7 bits on the 93C46, 9 on the 93C56, whose
    // top bit the frames count with the operation.
    const size_t head = layout_.c56 ? 4 : 3, address = layout_.c56 ? 8 : 7;
    if (frame_.size() < head + address) return;
    const std::string op = frame_.substr(0, head);
    const uint32_t cell = static_cast<uint32_t>(std::stoul(frame_.substr(head, address), nullptr, 2)) %
                          static_cast<uint32_t>(cells_.size());
    const bool read = op == (layout_.c56 ? "1100" : "110"), write = op == (layout_.c56 ? "1010" : "101");
    // Write enable: start bit, operation 00, then address bits beginning 11.
    const bool enable = frame_.compare(0, 5, "10011") == 0;
    // Exact lengths make an operation fire once per frame: read and enable on bit 10 (12 on the
    // longer part), a write on bit 18 (20).
    if (frame_.size() == head + address) {
        if (read) {
            reading_ = true;
            readAddress_ = cell;
            outBit_ = 0;
        }
        if (enable) writable_ = true;
    } else if (frame_.size() == head + address + 8 && write && writable_) {
        cells_[cell] = static_cast<uint8_t>(std::stoul(frame_.substr(head + address), nullptr, 2));
    }
}

} // namespace virt
