// The debugger's images of the target's memories and the reads and writes that go through them:
// a cell that still holds the fill value has never been read, so the target is asked only then.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/machine.h"

namespace debugger {

class CByteMemory {
public:
    explicit CByteMemory(uint8_t fill = 0) : m_fill(fill) {}
    virtual ~CByteMemory() = default;

    // A block of `count` cells filled with the fill value.
    virtual bool Create(int count);
    virtual int GetCount() const { return static_cast<int>(m_data.size()); }
    uint8_t* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    int SizeInBytes() const { return static_cast<int>(m_data.size()); }
    // Every byte becomes the fill value (for words its low byte: 0xCDCD and 0xFFFF fill exactly).
    virtual void Fill();
    void SetFill(uint8_t value) {
        m_fill = value;
        Fill();
    }

protected:
    uint16_t m_fill;
    std::vector<uint8_t> m_data;
};

class CWordMemory : public CByteMemory {
public:
    explicit CWordMemory(uint16_t fill = 0) { m_fill = fill; }
    bool Create(int count) override;
    int GetCount() const override { return SizeInBytes() / 2; }
    void SetFill(uint16_t value) {
        m_fill = value;
        Fill();
    }
    uint16_t Word(int index) const;
    void SetWord(int index, uint16_t value);
};

// The images the main frame keeps of one target, and its operations on target memory.
class TargetMemory {
public:
    static constexpr uint16_t kRomUnread = 0xCDCD;

    // The RAM image (and the previous image) of (ramBanks + 1) × 256 bytes, the ROM cache of
    // romWords words, the stack image of 2 × stackDepth words.
    bool Create(hw::CMachine* target, int ramBanks, int romWords, int stackDepth);
    void SetTarget(hw::CMachine* target) { m_target = target; }
    // How many times each read of data memory from the target is made (the chip's repeat-read
    // count); the last read gives the value.
    void SetReadRepeat(int count) { m_repeat = count < 1 ? 1 : count; }
    // Run on the whole ROM cache after an upload when the chip's program code is encoded.
    void SetDecoder(std::function<void(uint16_t* words, int count)> decode) { m_decode = std::move(decode); }

    uint16_t GetRomWord(uint32_t address);
    bool ReadRomRange(int count, uint32_t start, uint16_t* buffer);
    // After a download on an on-chip debug connection: fills the cache from the adapter's
    // cached code when word 0 was never read; `cachedCode` answers false on failure.
    bool VerifyRomCache(bool input, const std::function<bool(int words, uint16_t* data)>& cachedCode);
    void InvalidateRomCache();

    bool ReadRamBank(unsigned bank);
    uint8_t ReadRamByte(uint32_t address, bool forceSnapshot = false);
    bool ReadRamBlock(uint32_t address, int count, uint8_t* buffer, bool forceSnapshot = false);
    void WriteRamByte(uint32_t address, uint8_t value);
    bool WriteRamBlock(uint32_t address, int count, const uint8_t* data);

    // After each stop and when the connection is lost: the next read of any bank goes to the
    // target.
    void MarkRamUnloaded() { std::fill(m_bankLoaded.begin(), m_bankLoaded.end(), false); }
    bool IsBankLoaded(unsigned bank) const { return bank < m_bankLoaded.size() && m_bankLoaded[bank]; }
    // The next RAM read copies its bytes into the previous image (change highlighting).
    void RequestSnapshot() { m_snapshot = true; }

    CByteMemory& Ram() { return m_ram; }
    CByteMemory& PreviousRam() { return m_previous; }
    CWordMemory& Rom() { return m_rom; }
    CWordMemory& Stack() { return m_stack; }

private:
    void UploadRom();
    void Snapshot(uint32_t address, int count);
    void ReadSpan(uint32_t first, uint32_t last);

    hw::CMachine* m_target = nullptr;
    CByteMemory m_ram{0xCD};
    CByteMemory m_previous{0xCD};
    CWordMemory m_rom{kRomUnread};
    CWordMemory m_stack{0xFFFF};
    std::vector<bool> m_bankLoaded;
    bool m_snapshot = false;
    int m_repeat = 1;
    std::function<void(uint16_t*, int)> m_decode;
};

} // namespace debugger
