// The debug file: what the linker writes for the debugger. A module record (the name of the
// program's first module), a four-byte marker outside any record, then the records of the
// program: source files, types, symbols, line numbers, scopes and code ranges, each in the
// suite's record frame. Here are the records' kinds, the reading of the file's records and fields,
// and the writing of the whole file; what the records mean is the linker's and the debugger's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/le.h"

namespace debugfile {

inline constexpr uint8_t kRecModule = 0x4A;       // the first module's name
inline constexpr uint8_t kRecSourceFiles = 0x70;  // the source file names, by global index from 1;
                                                  // as many records as they fill, one after another
inline constexpr uint8_t kRecLines = 0x74;        // a file index, a kind, 16-bit line and address pairs
inline constexpr uint8_t kRecLinesWide = 0x75;    // the same with 32-bit pairs
inline constexpr uint8_t kRecSymbols = 0x78;      // a file index, a memory kind, name/value/type entries
inline constexpr uint8_t kRecType = 0x7A;         // one type
inline constexpr uint8_t kRecConstPages = 0x7B;   // the const-data pages: page and translate address pairs
inline constexpr uint8_t kRecTableRead = 0x7C;    // table-read mode: the byte 1, address and value pairs
inline constexpr uint8_t kRecScope = 0xC2;        // one scope of a C program
inline constexpr uint8_t kRecCodeRanges = 0xCA;   // the program's code as first and last word pairs
// The most a record's 16-bit length leaves for its payload (the length counts the checksum too).
inline constexpr size_t kMaxPayload = 0xFFFE;
// A file index is written in 15 bits: the most source files a debug file can name.
inline constexpr uint32_t kMaxSourceFiles = 0x7FFF;
// Follows the module record, outside any record.
inline constexpr uint8_t kMarker[4] = {0xCB, 0x55, 0x55, 0x00};

// ---- reading ----

// One record: its type and its payload without the checksum byte. False at the end of the file,
// on a short read, or when the record's bytes do not sum to 0. A record of length 0 whose type is
// 0 reads as an empty record (older debug files end that way).
bool ReadRecord(std::FILE* file, uint8_t* type, std::string* payload);

enum class Head {
    Ok,
    Short,     // the module record or the marker does not read
    NotDebug,  // the first record is not a module record
};
// The module record and the marker (only its first byte is checked); the file is then at the
// first record of the program.
Head ReadHead(std::FILE* file);

// The fields of one payload. Reads past the end give 0 and still move `at`, so that a caller can
// tell an entry cut short by `at > p.size()`.
struct Fields {
    std::string_view p;
    size_t at = 0;
    bool Left() const { return at < p.size(); }
    size_t Remaining() const { return at < p.size() ? p.size() - at : 0; }
    uint8_t Peek() const { return at < p.size() ? static_cast<uint8_t>(p[at]) : 0; }
    uint8_t U8() { return at < p.size() ? static_cast<uint8_t>(p[at++]) : (at++, 0); }
    uint16_t U16() {
        at += 2;
        return plat::U16AtOrZero(p, static_cast<int64_t>(at - 2));
    }
    uint32_t U32() {
        at += 4;
        return plat::U32AtOrZero(p, static_cast<int64_t>(at - 4));
    }
    // An index: one byte below 0x80, else the low 7 bits of the first byte times 256 plus the next.
    uint16_t Compact() {
        uint8_t first = U8();
        if (!(first & 0x80)) return first;
        return static_cast<uint16_t>((first & 0x7F) << 8 | U8());
    }
    // A length byte and as many bytes of the name as the payload holds.
    std::string Name() {
        uint8_t n = U8();
        std::string s;
        for (uint8_t i = 0; i < n && Left(); ++i) s += static_cast<char>(U8());
        return s;
    }
    // A type id: one byte, with a high byte when the next byte has bit 7 set.
    uint16_t TypeRef() {
        uint16_t id = U8();
        if (Left() && (Peek() & 0x80)) id = static_cast<uint16_t>(id | (U8() & 0x7F) << 8);
        return id;
    }
};

// ---- writing ----

// The whole file in memory: the head first, then each record's fields between Begin and End.
class Writer {
public:
    // The module record naming `firstModule`, and the marker.
    explicit Writer(std::string_view firstModule);

    void Begin(uint8_t type);
    void U8(uint8_t v) { payload_ += static_cast<char>(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    // v modulo 0x8000: above 0x7F as two bytes, the high one with bit 7 set.
    void Index(uint16_t v);
    // The length modulo 256 and that many bytes of the name.
    void Name(std::string_view name);
    // The low byte, then the high byte with bit 7 set when it is not 0.
    void TypeRef(uint16_t type);
    // Frames the record; false (and the file unchanged) when its payload is too long for one.
    bool End();
    // The record begun last: its type and the bytes of its payload so far.
    uint8_t Type() const { return type_; }
    size_t PayloadSize() const { return payload_.size(); }

    const std::string& bytes() const { return file_; }

private:
    std::string file_;
    std::string payload_;
    uint8_t type_ = 0;
};

} // namespace debugfile
