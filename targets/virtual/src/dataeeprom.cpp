#include "virtual/dataeeprom.h"

#include "chipdata/cfgcodec.h"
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
    if (p.serial) return std::nullopt;
    EepromLayout l;
    l.size = info.m_nEepromSize;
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
    std::vector<uint32_t> offsets = {layout_.address, layout_.data, layout_.control};
    if (layout_.addressHigh) offsets.push_back(layout_.addressHigh);
    core.AttachRegisters(offsets, [this, &core](uint32_t offset, uint8_t value) {
        if (offset == (layout_.control & 0xFFu)) Written(core, value);
    });
}

void DataEeprom::Written(simcore::Core& core, uint8_t value) {
    if (cells_.empty() || (enabled_ && !enabled_())) return;
    uint32_t address = core.RegisterValue(layout_.address);
    if (layout_.addressHigh) address |= static_cast<uint32_t>(core.RegisterValue(layout_.addressHigh)) << 8;
    address %= static_cast<uint32_t>(cells_.size());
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

} // namespace virt
