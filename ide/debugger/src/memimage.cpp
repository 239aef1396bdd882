/*
 * Keeps host-side images of the target's ROM, RAM and stack and fills the ROM and RAM images from
 * the target on demand. A ROM read that meets the unread marker uploads the whole ROM and decodes
 * it in place; a RAM read uploads a bank whose loaded flag is still off. Linear RAM addresses are
 * turned into banked ones before the image or the flags are used. Writes go to the image and to
 * the target. A snapshot request makes the next RAM read copy what it fetched into a second image
 * of previous values.
 */
#include "debugger/memimage.h"

#include <algorithm>
#include <cstring>

#include "debugger/linearmap.h"

namespace debugger {

bool CByteMemory::Create(int count) {
    if (count < 0) return false;
    m_data.assign(static_cast<size_t>(count), 0);
    Fill();
    return true;
}

// One byte value fills the buffer, so in a word memory both halves of a word receive it: a fill of
// 0x12 reads back as 0x1212.
void CByteMemory::Fill() { std::fill(m_data.begin(), m_data.end(), static_cast<uint8_t>(m_fill & 0xFF)); }

bool CWordMemory::Create(int count) {
    if (count < 0) return false;
    m_data.assign(static_cast<size_t>(count) * 2, 0);
    Fill();
    return true;
}

uint16_t CWordMemory::Word(int index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return static_cast<uint16_t>(m_data[2 * index] | m_data[2 * index + 1] << 8);
}

void CWordMemory::SetWord(int index, uint16_t value) {
    if (index < 0 || index >= GetCount()) return;
    m_data[2 * index] = static_cast<uint8_t>(value);
    m_data[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}

bool TargetMemory::Create(hw::CMachine* target, int ramBanks, int romWords, int stackDepth) {
    m_target = target;
    // ramBanks is the highest bank number, not the count: 3 gives banks 0 to 3, so 1024 bytes and
    // four loaded flags.
    int ramBytes = (ramBanks + 1) * 256;
    m_bankLoaded.assign(static_cast<size_t>(ramBanks + 1), false);
    m_snapshot = false;
    return m_ram.Create(ramBytes) && m_previous.Create(ramBytes) && m_rom.Create(romWords) &&
           m_stack.Create(2 * stackDepth);
}

// Decoding works in place and must follow a fresh upload, since running it again over decoded
// words would garble them.
void TargetMemory::UploadRom() {
    if (!m_target || m_rom.GetCount() == 0) return;
    m_target->UploadCode(m_rom.GetCount(), reinterpret_cast<char*>(m_rom.GetData()));
    // Whichever read asked for it, the cache holds the program's own words.
    if (m_decode) m_decode(reinterpret_cast<uint16_t*>(m_rom.GetData()), m_rom.GetCount());
}

uint16_t TargetMemory::GetRomWord(uint32_t address) {
    if (address >= static_cast<uint32_t>(m_rom.GetCount())) return 0;
    if (m_rom.Word(static_cast<int>(address)) == kRomUnread) UploadRom();
    return m_rom.Word(static_cast<int>(address));
}

bool TargetMemory::ReadRomRange(int count, uint32_t start, uint16_t* buffer) {
    if (count <= 0) return true;
    const uint32_t words = static_cast<uint32_t>(m_rom.GetCount());
    // Testing the first word is enough, because an upload fills the whole cache at once.
    if (start < words && m_rom.Word(static_cast<int>(start)) == kRomUnread) {
        UploadRom();
    }
    int copied = 0;
    for (; copied < count && start + copied < words; ++copied)
        buffer[copied] = m_rom.Word(static_cast<int>(start + copied));
    // Words past the end of ROM read as 0: with 100 words, a read of 5 from 98 copies two and
    // zeroes three.
    std::fill(buffer + copied, buffer + count, 0);
    return true;
}

bool TargetMemory::VerifyRomCache(bool input, const std::function<bool(int, uint16_t*)>& cachedCode) {
    // A cache that is empty or already filled has nothing to load, and the caller's own verdict is
    // passed back. Otherwise the result tells whether cachedCode could supply the program.
    if (m_rom.GetCount() == 0 || m_rom.Word(0) != kRomUnread) return input;
    if (!cachedCode || !cachedCode(m_rom.GetCount(), reinterpret_cast<uint16_t*>(m_rom.GetData()))) return false;
    if (m_decode) m_decode(reinterpret_cast<uint16_t*>(m_rom.GetData()), m_rom.GetCount());
    return true;
}

void TargetMemory::InvalidateRomCache() { m_rom.SetFill(kRomUnread); }

bool TargetMemory::ReadRamBank(unsigned bank) {
    if (bank >= m_bankLoaded.size() || !m_target) return false;
    m_bankLoaded[bank] = true;
    for (int i = 0; i < m_repeat; ++i)
        m_target->UploadRam(static_cast<int32_t>(bank << 8), 256, reinterpret_cast<char*>(m_ram.GetData() + (bank << 8)));
    return true;
}

void TargetMemory::Snapshot(uint32_t address, int count) {
    int size = m_ram.SizeInBytes();
    for (int i = 0; i < count && static_cast<int>(address) + i < size; ++i)
        m_previous.GetData()[address + i] = m_ram.GetData()[address + i];
}

uint8_t TargetMemory::ReadRamByte(uint32_t address, bool forceSnapshot) {
    // The size check and the bank flags work on banked addresses, so the translation has to come
    // first.
    if (CLinearAddrMap::IsLinear(address)) address = CLinearAddrMap::ToBanked(static_cast<uint16_t>(address));
    if (address >= static_cast<uint32_t>(m_ram.SizeInBytes())) return 0;
    if (!IsBankLoaded(address >> 8)) ReadRamBank(address >> 8);
    if (m_snapshot || forceSnapshot) {
        // The request is used up by this read; forceSnapshot takes a snapshot without one.
        m_snapshot = false;
        Snapshot(address, 1);
    }
    return m_ram.GetData()[address];
}

void TargetMemory::ReadSpan(uint32_t first, uint32_t last) {
    if (!m_target) return;
    last = std::min<uint32_t>(last, static_cast<uint32_t>(m_ram.SizeInBytes()) - 1);
    if (first > last) return;
    for (int i = 0; i < m_repeat; ++i)
        m_target->UploadRam(static_cast<int32_t>(first), static_cast<int32_t>(last - first + 1),
                            reinterpret_cast<char*>(m_ram.GetData() + first));
    // Whole banks are marked even where the span covers a part, so callers pass bounds widened to
    // full banks.
    for (uint32_t b = first >> 8; b <= last >> 8; ++b)
        if (b < m_bankLoaded.size()) m_bankLoaded[b] = true;
}

bool TargetMemory::ReadRamBlock(uint32_t address, int count, uint8_t* buffer, bool forceSnapshot) {
    if (count <= 0) return true;
    const uint32_t size = static_cast<uint32_t>(m_ram.SizeInBytes());
    if (!CLinearAddrMap::IsLinear(address) || count == 1) {
        if (CLinearAddrMap::IsLinear(address)) address = CLinearAddrMap::ToBanked(static_cast<uint16_t>(address));
        if (address >= size) return false;
        if (!IsBankLoaded(address >> 8)) ReadRamBank(address >> 8);
        int n = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(count), size - address));
        if (m_snapshot || forceSnapshot) {
            m_snapshot = false;
            Snapshot(address, n);
        }
        std::memcpy(buffer, m_ram.GetData() + address, static_cast<size_t>(n));
        std::fill(buffer + n, buffer + count, 0);
        return true;
    }
    CLinearAddrMap::RangeArray pieces;
    if (count > 0xFFFF || !CLinearAddrMap::SplitRange(static_cast<uint16_t>(address), static_cast<uint16_t>(count), pieces))
        return false;
    // The bounds start crossed so that the first missing piece sets both. Pieces at 0xF8 and
    // 0x180, both missing, give 0x0000 to 0x01FF, read as one span; loaded banks lying between
    // missing ones are read again with them.
    uint32_t low = 0xFFFF, high = 0;
    bool missing = false;
    for (const auto& p : pieces)
        if (!IsBankLoaded(p.start >> 8)) {
            missing = true;
            low = std::min<uint32_t>(low, p.start & 0xFF00);
            high = std::max<uint32_t>(high, p.start | 0xFF);
        }
    // Taken before the request is cleared below, because the copy loop still needs it for each
    // piece.
    const bool snap = m_snapshot || forceSnapshot;
    if (!missing && snap) {
        // Nothing is missing but a fresh snapshot is due: the whole span is read again.
        low = pieces.front().start & 0xFF00;
        high = pieces.back().start | 0xFF;
    }
    if (missing || snap) ReadSpan(low, high);
    m_snapshot = false;
    int at = 0;
    for (const auto& p : pieces) {
        // A piece that reaches past the image is copied as far as it goes and the rest of its
        // buffer is zeroed, so later pieces keep their offsets.
        int n = static_cast<int>(std::min<uint32_t>(p.length, p.start < size ? size - p.start : 0));
        if (snap) Snapshot(p.start, n);
        if (n > 0) std::memcpy(buffer + at, m_ram.GetData() + p.start, static_cast<size_t>(n));
        std::fill(buffer + at + n, buffer + at + p.length, 0);
        at += p.length;
    }
    return true;
}

void TargetMemory::WriteRamByte(uint32_t address, uint8_t value) {
    if (CLinearAddrMap::IsLinear(address)) address = CLinearAddrMap::ToBanked(static_cast<uint16_t>(address));
    // The loaded flag stays as it was: a bank not yet read is still uploaded in full on its first
    // read.
    if (address < static_cast<uint32_t>(m_ram.SizeInBytes())) m_ram.GetData()[address] = value;
    if (m_target) m_target->WriteRam(static_cast<int32_t>(address), value);
}

bool TargetMemory::WriteRamBlock(uint32_t address, int count, const uint8_t* data) {
    if (count <= 0) return true;
    const uint32_t size = static_cast<uint32_t>(m_ram.SizeInBytes());
    auto piece = [&](uint32_t start, int n, const uint8_t* bytes) {
        // The image takes the part that fits, while the target is sent the full length. Without a
        // target the image changes but the result is false.
        int inImage = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(n), start < size ? size - start : 0));
        if (inImage > 0) std::memcpy(m_ram.GetData() + start, bytes, static_cast<size_t>(inImage));
        return m_target && m_target->DownloadRam(static_cast<int32_t>(start), n, reinterpret_cast<const char*>(bytes)) != 0;
    };
    if (!CLinearAddrMap::IsLinear(address) || count == 1) {
        if (CLinearAddrMap::IsLinear(address)) address = CLinearAddrMap::ToBanked(static_cast<uint16_t>(address));
        return piece(address, count, data);
    }
    CLinearAddrMap::RangeArray pieces;
    if (count > 0xFFFF || !CLinearAddrMap::SplitRange(static_cast<uint16_t>(address), static_cast<uint16_t>(count), pieces))
        return false;
    bool ok = true;
    int at = 0;
    for (const auto& p : pieces) {
        // The call stands before ok so that a failed piece does not keep the remaining ones from
        // being written.
        ok = piece(p.start, p.length, data + at) && ok;
        at += p.length;
    }
    return ok;
}

} // namespace debugger
