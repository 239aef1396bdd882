#include "shelllib/chipattrs.h"

#include <algorithm>
#include <cstdlib>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "machine/machine.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "project/projecthost.h"
#include "shelllib/myxml.h"
#include "shelllib/shellstrings.h"

namespace shell {

std::string ToolChainChipAttributes::FileName(std::string_view productPrefix) {
    if (productPrefix.empty()) return "QXIDE.xml";
    return std::string(productPrefix) + "IDE.xml";
}

bool ToolChainChipAttributes::LoadToolChainChipAttributes(const std::string& toolFolder,
                                                          std::string_view productPrefix) {
    const std::string name = FileName(productPrefix);
    return LoadFile(plat::FindNoCase(toolFolder, name).value_or(plat::JoinPath(toolFolder, name)));
}

void ToolChainChipAttributes::Clear() {
    m_mapDisableC.clear();
    m_mapNotSupportIcp.clear();
    m_mapEeDataUseIcp.clear();
    m_arrEmulatedInfo.clear();
    m_arrShiftBitInfo.clear();
    m_arrPcOverflowEvIds.clear();
    chipinfo::ClearRegisterLayouts();
}

bool ToolChainChipAttributes::LoadFile(const std::string& path) {
    Clear();
    CmyXml xml;
    if (!xml.Load(path)) {
        project::IdeMessageBox(kShellStrings.Format(IDS_UNABLE_TO_LOAD, {path}), plat::MB_OK);
        return false;
    }
    _XMLNODE* root = xml.Root();
    if (!root) return true;
    auto each = [root](const char* element, auto&& take) {
        _XMLNODE** list = root->children.Find(element);
        if (!list) return;
        for (auto& child : (*list)->children) take(child.value);
    };
    auto names = [&each](const char* element, std::map<std::string, uint32_t>& map) {
        each(element, [&map](_XMLNODE* n) { map[CmyXml::GetNodeAttr(n, "Name")] = 1; });
    };
    auto number = [](_XMLNODE* n, const char* attr) {
        return static_cast<uint32_t>(CmyXml::GetNodeAttrInt(n, attr, 0));
    };
    names("DisableC", m_mapDisableC);
    names("NotSupportICP", m_mapNotSupportIcp);
    names("EEDataUSEICP", m_mapEeDataUseIcp);
    each("EmulatedInfo", [&](_XMLNODE* n) {
        // The attribute is spelt so in the file.
        m_arrEmulatedInfo.push_back({number(n, "ProgrammingIdx") & 0xFF, number(n, "OptionPageSize"),
                                     number(n, "ProgramPageSize"), number(n, "EmualtedRomPageSize")});
    });
    each("ShiftBit", [&](_XMLNODE* n) {
        m_arrShiftBitInfo.push_back(
            {static_cast<uint8_t>(number(n, "ProgrammingIdx")), static_cast<uint8_t>(number(n, "RD_SHT")),
             static_cast<uint8_t>(number(n, "WRT_SHT")), static_cast<uint8_t>(number(n, "PAGE_SIZE"))});
    });
    each("Disable_Detect_PCOverflow",
         [&](_XMLNODE* n) { m_arrPcOverflowEvIds.push_back(static_cast<uint16_t>(number(n, "EVID"))); });
    // The registers pane's repeat-read counts, kept with the chip descriptions that take them.
    each("MCU_REPEAT_READ_REG", [](_XMLNODE* n) {
        chipinfo::AddRegisterLayout(CmyXml::GetNodeAttr(n, "Name"),
                                    static_cast<int32_t>(std::strtol(CmyXml::GetNodeAttr(n, "Count").c_str(), nullptr, 10)));
    });
    return true;
}

uint32_t ToolChainChipAttributes::Lookup(const std::map<std::string, uint32_t>& map, const std::string& chip) {
    auto it = map.find(chip);
    return it == map.end() ? 0 : it->second;
}

bool ToolChainChipAttributes::GetShiftBitInfo(uint32_t index, uint8_t* readShift, uint8_t* writeShift,
                                              uint8_t* pageSize) const {
    for (const ShiftBitInfo& s : m_arrShiftBitInfo)
        if (s.programmingIdx == (index & 0xFF)) {
            if (readShift) *readShift = s.readShift;
            if (writeShift) *writeShift = s.writeShift;
            if (pageSize) *pageSize = s.pageSize;
            return true;
        }
    return false;
}

const EmulatedInfo* ToolChainChipAttributes::FindEmulated(uint32_t index) const {
    for (const EmulatedInfo& e : m_arrEmulatedInfo)
        if (e.programmingIdx == (index & 0xFF)) return &e;
    return nullptr;
}

bool ToolChainChipAttributes::GetEmulatedPageSizes(uint32_t index, uint32_t* optionPageSize,
                                                   uint32_t* programPageSize) const {
    const EmulatedInfo* e = FindEmulated(index);
    if (!e) return false;
    if (optionPageSize) *optionPageSize = e->optionPageSize;
    if (programPageSize) *programPageSize = e->programPageSize;
    return true;
}

bool ToolChainChipAttributes::GetEmulatedRomPageSize(uint32_t index, uint32_t* size) const {
    const EmulatedInfo* e = FindEmulated(index);
    if (!e) return false;
    if (size) *size = e->emulatedRomPageSize;
    return true;
}

void ToolChainChipAttributes::CheckPcOverflowException(hw::CMachine& target) {
    if (PcOverflowException(target)) m_bPcOverflowOff = 1;
}

void ToolChainChipAttributes::CheckPcOverflowId(const hw::IceIdVersion& id) {
    if (PcOverflowException(id)) m_bPcOverflowOff = 1;
}

bool ToolChainChipAttributes::PcOverflowException(hw::CMachine& target) const {
    hw::IceIdVersion id{};
    target.ReadIdVersion(&id);
    return PcOverflowException(id);
}

bool ToolChainChipAttributes::PcOverflowException(const hw::IceIdVersion& id) const {
    // Bytes 2 and 3 of the record.
    const uint16_t ev = static_cast<uint16_t>(id.traceType | id.traceVersion << 8);
    return std::find(m_arrPcOverflowEvIds.begin(), m_arrPcOverflowEvIds.end(), ev) != m_arrPcOverflowEvIds.end();
}

const ToolChainChipAttributes& ToolChainChips() {
    static const ToolChainChipAttributes attributes = [] {
        ToolChainChipAttributes a;
        a.LoadFile(build::ToolChainSettingsPath(project::DefaultHost().ToolsFolder()));
        return a;
    }();
    return attributes;
}

} // namespace shell
