// The programmer's own record kinds of its programming files, beside the record classes of the
// records library: a counted text (0x48), a counted data block (0x50), and the rewrite of the
// chip identities in a kept head-entry area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "progrecords/records.h"

namespace burnstation {

inline constexpr uint8_t kTypeTag = 0x48;
inline constexpr uint8_t kTypeBlock = 0x50;

// Head-entry types.
inline constexpr uint8_t kEntryIdentityA = 0x10;
inline constexpr uint8_t kEntryIdentityB = 0x11;
inline constexpr uint8_t kEntryWordsLow = 0x12;  // program words modulo 0x4000
inline constexpr uint8_t kEntryWordsHigh = 0x13; // program words divided by 0x4000
inline constexpr uint8_t kEntryOptionWords = 0x14;

// Type 0x48: a count byte n, then n bytes of text.
class CTagRecord : public progrec::CMemRecord {
public:
    // Builds the whole record: type, length n + 2, the count, the bytes, the checksum. 0 when n
    // exceeds 255.
    int Set(size_t n, const void* bytes);
    int SetRecord(uint8_t /*type*/, size_t n, const void* bytes) override { return Set(n, bytes); }
    // The count byte, no more than the bytes the record holds after it.
    size_t GetPayloadSize() const override;
    unsigned char* GetPayload() override; // record byte 4; null when the record is shorter
    using CMemRecord::GetPayload;
};

// Type 0x50: a 32-bit address (written 0), a 16-bit count n, then n data bytes.
class CBlockRecord : public progrec::CMemRecord {
public:
    // Builds the whole record: type, length n + 7, address 0, the count, the bytes, the checksum.
    // 0 when n does not fit the 16-bit length.
    int Set(size_t n, const void* bytes);
    int SetRecord(uint8_t /*type*/, size_t n, const void* bytes) override { return Set(n, bytes); }
    // The count (0 for an empty record), no more than the bytes the record holds after it.
    size_t GetPayloadSize() const override;
    unsigned char* GetPayload() override; // record byte 9; null when the record is shorter
    using CMemRecord::GetPayload;
};

class CHeadRecord : public progrec::CHeadRecord {
public:
    // In a kept head-entry area (8-byte entries: u32 key with the type in its low byte, u16 mask,
    // u16 value), sets the value of each identity-A entry to identityA and of each identity-B
    // entry to identityB; the other entries and the bytes after the fifth whole entry stay.
    static void RewriteIdentity(uint8_t* entries, size_t entriesSize, uint16_t identityA, uint16_t identityB);
};

} // namespace burnstation
