// The object module: its record kinds and the encodings of its payload fields (index, word, long,
// name, fix-up entry), for the assemblers that write it, the librarian that files it and the
// linker that reads it. Records use the suite's record frame (records/record.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace objfile {

// Record kinds.
inline constexpr uint8_t kRecSourceFiles = 0x70;
inline constexpr uint8_t kRecLongLines = 0x72;
inline constexpr uint8_t kRecDebugSymbols = 0x76;
inline constexpr uint8_t kRecAbsSymbols = 0x78;  // the C-debug build's C variables at addresses
inline constexpr uint8_t kRecCType = 0x7A;
inline constexpr uint8_t kRecTheadr = 0x80;
inline constexpr uint8_t kRecMachine = 0x82;
inline constexpr uint8_t kRecMachineLong = 0x83;
inline constexpr uint8_t kRecMethod = 0x84;
inline constexpr uint8_t kRecMethodLong = 0x85;
inline constexpr uint8_t kRecComent = 0x88;
inline constexpr uint8_t kRecModend = 0x8A;
inline constexpr uint8_t kRecExtdef = 0x8C;
inline constexpr uint8_t kRecPubdef = 0x90;
inline constexpr uint8_t kRecLinnum = 0x94;
inline constexpr uint8_t kRecBankFixups = 0x95;  // the C-debug build's RAM_BANK locations
inline constexpr uint8_t kRecLnames = 0x96;
inline constexpr uint8_t kRecSegdef = 0x98;
inline constexpr uint8_t kRecSegdefLong = 0x99;  // an absolute address above 0xFFFF bytes
inline constexpr uint8_t kRecBank = 0x9A;
inline constexpr uint8_t kRecFixupp = 0x9C;
inline constexpr uint8_t kRecCallList = 0x9E;
inline constexpr uint8_t kRecAbsRanges = 0x9F;  // the ranges the C variables at addresses take
inline constexpr uint8_t kRecLedata = 0xA0;
inline constexpr uint8_t kRecLidata = 0xA2;
inline constexpr uint8_t kRecBlock = 0xC2;

// The largest payload (the length field also counts the checksum byte).
inline constexpr size_t kMaxPayload = 65534;

// Encodes an index at p (room for two bytes): one byte below 0x80, else two with the top bit
// set; answers the bytes written.
inline size_t PutIndex(char* p, uint32_t v) {
    if (v < 0x80) {
        p[0] = static_cast<char>(v);
        return 1;
    }
    p[0] = static_cast<char>(((v >> 8) & 0x7F) | 0x80);
    p[1] = static_cast<char>(v & 0xFF);
    return 2;
}
void AppendIndex(std::string& out, uint32_t v);
// A length byte and the name's first 255 bytes.
void AppendName(std::string& out, std::string_view name);
inline void AppendWord(std::string& out, uint16_t v) {
    // (Two single characters: cheaper than an append of two, which copies through memcpy.)
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void AppendLong(std::string& out, uint32_t v);
// Reads an index at pos (false when the bytes run out).
bool ReadIndex(std::string_view in, size_t& pos, uint32_t& v);
bool ReadWord(std::string_view in, size_t& pos, uint16_t& v);

// One fix-up entry: data offset (word), method id (index), extraction kind (byte), target kind
// (byte; bit 3 set when a displacement word follows), target index (index), displacement.
struct FixupEntry {
    uint16_t offset = 0;
    uint32_t method = 0;
    uint8_t extraction = 0;
    uint8_t targetKind = 0;
    uint32_t targetIndex = 0;
    uint16_t displacement = 0;
};
// The longest encoded fix-up entry.
inline constexpr size_t kMaxFixupEntry = 10;
// Encodes the entry at p (room for kMaxFixupEntry bytes); answers the bytes written.
inline size_t PutFixup(char* p, const FixupEntry& e) {
    size_t n = 0;
    p[n++] = static_cast<char>(e.offset & 0xFF);
    p[n++] = static_cast<char>(e.offset >> 8);
    n += PutIndex(p + n, e.method);
    p[n++] = static_cast<char>(e.extraction);
    p[n++] = static_cast<char>(e.targetKind);
    n += PutIndex(p + n, e.targetIndex);
    if (e.targetKind & 8) {
        p[n++] = static_cast<char>(e.displacement & 0xFF);
        p[n++] = static_cast<char>(e.displacement >> 8);
    }
    return n;
}
void AppendFixup(std::string& out, const FixupEntry& e);
bool ReadFixup(std::string_view in, size_t& pos, FixupEntry& e);

} // namespace objfile
