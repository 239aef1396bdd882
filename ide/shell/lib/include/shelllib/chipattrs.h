// The per-chip exceptions of the tool-chain file: chips without C, chips refused for in-circuit
// programming, chips whose EEPROM data goes through in-circuit programming, emulated page sizes,
// MTP shift timing and the EV chips whose program-counter overflow detection is switched off.
// Read once after the start-up connection and kept for the run; every lookup of a chip, index or
// EV id that is not listed answers "not listed".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "machine/icerecords.h"

namespace hw {
class CMachine;
}

namespace shell {

struct EmulatedInfo {
    uint32_t programmingIdx = 0;  // only the low byte is kept
    uint32_t optionPageSize = 0;
    uint32_t programPageSize = 0;
    uint32_t emulatedRomPageSize = 0;
};

// Four bytes: programming index, read shift, write shift, page size.
struct ShiftBitInfo {
    uint8_t programmingIdx = 0;
    uint8_t readShift = 0;
    uint8_t writeShift = 0;
    uint8_t pageSize = 0;
};
static_assert(sizeof(ShiftBitInfo) == 4);

class ToolChainChipAttributes {
public:
    // "QXIDE.xml" for the own brand (an empty prefix), else "<prefix>IDE.xml".
    static std::string FileName(std::string_view productPrefix);

    // Reads the file from the tool folder; when it does not load, shows "Unable to load '<path>'"
    // and leaves every list empty. False in that case.
    bool LoadToolChainChipAttributes(const std::string& toolFolder, std::string_view productPrefix = {});
    // The same for a file given by its path.
    bool LoadFile(const std::string& path);
    void Clear();

    // The first entry whose index equals the low byte of `index`.
    bool GetShiftBitInfo(uint32_t index, uint8_t* readShift, uint8_t* writeShift, uint8_t* pageSize) const;
    bool GetEmulatedPageSizes(uint32_t index, uint32_t* optionPageSize, uint32_t* programPageSize) const;
    bool GetEmulatedRomPageSize(uint32_t index, uint32_t* size) const;

    // 1 for a listed chip, 0 otherwise (names compared exactly).
    uint32_t IsCDisabled(const std::string& chip) const { return Lookup(m_mapDisableC, chip); }
    uint32_t IsIcpRefused(const std::string& chip) const { return Lookup(m_mapNotSupportIcp, chip); }
    uint32_t IsEeDataByIcp(const std::string& chip) const { return Lookup(m_mapEeDataUseIcp, chip); }

    // Reads the target's identification record (EV id in bytes 2 and 3, low byte first) and
    // switches the overflow detection off when that EV id is listed.
    void CheckPcOverflowException(hw::CMachine& target);
    void CheckPcOverflowId(const hw::IceIdVersion& id);
    // Whether the EV of the target's identification record is listed.
    bool PcOverflowException(hw::CMachine& target) const;
    bool PcOverflowException(const hw::IceIdVersion& id) const;
    bool PcOverflowDetectionOff() const { return m_bPcOverflowOff != 0; }

    const std::vector<EmulatedInfo>& Emulated() const { return m_arrEmulatedInfo; }
    const std::vector<ShiftBitInfo>& ShiftBits() const { return m_arrShiftBitInfo; }
    const std::vector<uint16_t>& PcOverflowExceptions() const { return m_arrPcOverflowEvIds; }

private:
    static uint32_t Lookup(const std::map<std::string, uint32_t>& map, const std::string& chip);
    const EmulatedInfo* FindEmulated(uint32_t index) const;

    std::map<std::string, uint32_t> m_mapDisableC;
    std::map<std::string, uint32_t> m_mapNotSupportIcp;
    std::map<std::string, uint32_t> m_mapEeDataUseIcp;
    std::vector<EmulatedInfo> m_arrEmulatedInfo;
    std::vector<ShiftBitInfo> m_arrShiftBitInfo;
    std::vector<uint16_t> m_arrPcOverflowEvIds;
    uint32_t m_bPcOverflowOff = 0;
};

// The chip exceptions of the tool-chain settings file (chips without C ...), read once.
const ToolChainChipAttributes& ToolChainChips();

} // namespace shell
