/*
 * Writes and reads a little-endian byte format of numbers, strings, times and objects tagged with
 * their class. Small values take short forms, and reserved values announce longer ones. Writer and
 * reader number classes and objects by the same running count, so headers must be read in the
 * order they were written for a class reference to resolve. Malformed input is reported through
 * Fail().
 */
#include "platform/archive.h"

#include "platform/le.h"
#include "platform/text.h"

namespace plat {

namespace {
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000;
constexpr uint32_t kTime64Marker = 0x8000000A;
} // namespace

void ArchiveWriter::U8(uint8_t v) { AppendU8(out_, v); }
void ArchiveWriter::U16(uint16_t v) { AppendU16LE(out_, v); }
void ArchiveWriter::U32(uint32_t v) { AppendU32LE(out_, v); }
void ArchiveWriter::U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

// 65534 takes two bytes. 65535 is itself the sign for the long form, so it is written as FF FF and
// then four bytes.
void ArchiveWriter::Count(uint32_t n) {
    if (n < 0xFFFF) {
        U16(static_cast<uint16_t>(n));
    } else {
        U16(0xFFFF);
        U32(n);
    }
}

// 254 takes one byte and 255 becomes FF FF 00. The two-byte form stops short of 0xFFFE, which
// marks a UTF-16 string; from there on four bytes follow.
void ArchiveWriter::Length(uint32_t n) {
    if (n < 0xFF) {
        U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        U8(0xFF);
        U16(static_cast<uint16_t>(n));
    } else {
        U8(0xFF);
        U16(0xFFFF);
        U32(n);
    }
}

// The length counts UTF-16 units, not bytes: "hi" becomes FF FE FF 02 68 00 69 00.
void ArchiveWriter::String(std::string_view utf8) {
    std::u16string w = Utf8ToUtf16(utf8);
    U8(0xFF);
    U16(0xFFFE);
    Length(static_cast<uint32_t>(w.size()));
    for (char16_t c : w) U16(c);
}

void ArchiveWriter::StringA(std::string_view bytes) {
    Length(static_cast<uint32_t>(bytes.size()));
    out_.append(bytes);
}

// The short form stays below 0x80000000, so it can never be mistaken for the marker of the 64-bit
// form.
void ArchiveWriter::Time(int64_t seconds) {
    if (seconds >= 0 && seconds < 0x80000000LL) {
        U32(static_cast<uint32_t>(seconds));
    } else {
        U32(kTime64Marker);
        U64(static_cast<uint64_t>(seconds));
    }
}

// A new class takes one number and its first object the next. If the class is number 1, its second
// object is written with tag 0x8001 and becomes number 3.
void ArchiveWriter::ObjectHeader(std::string_view className, uint16_t schema) {
    auto it = classIndex_.find(className);
    if (it != classIndex_.end()) {
        // Number 0x7FFF no longer fits the short form: with the class bit it would read as 0xFFFF,
        // the tag of a new class.
        if (it->second < kBigObjectTag) {
            U16(static_cast<uint16_t>(kClassTag | it->second));
        } else {
            U16(kBigObjectTag);
            U32(kBigClassTag | it->second);
        }
    } else {
        U16(kNewClassTag);
        U16(schema);
        U16(static_cast<uint16_t>(className.size()));
        out_.append(className);
        classIndex_.emplace(std::string(className), mapCount_++);
    }
    NoteObject();
}

void ArchiveWriter::NoteObject() { ++mapCount_; }

uint64_t ArchiveReader::U64() {
    // Two statements, so that the low half is surely read first.
    uint64_t lo = U32();
    uint64_t hi = U32();
    return lo | (hi << 32);
}

uint32_t ArchiveReader::Count() {
    uint16_t n = U16();
    if (n != 0xFFFF) return n;
    return U32();
}

uint32_t ArchiveReader::Length(bool* wide) {
    *wide = false;
    uint8_t b = U8();
    if (b < 0xFF) return b;
    uint16_t w = U16();
    if (w == 0xFFFE) {  // the UTF-16 marker, then the length proper
        *wide = true;
        b = U8();
        if (b < 0xFF) return b;
        w = U16();
    }
    if (w < 0xFFFE) return w;
    if (w == 0xFFFE) {  // a second marker is malformed
        Fail();
        return 0;
    }
    return U32();
}

std::string ArchiveReader::String() {
    bool wide = false;
    uint32_t n = Length(&wide);
    if (!ok()) return {};
    if (!wide) return std::string(Bytes(n));
    // Checked before memory is reserved for a garbled length; dividing avoids the overflow that
    // doubling n could bring.
    if (n > remaining() / 2) {
        Fail();
        return {};
    }
    std::u16string w;
    w.reserve(n);
    for (uint32_t i = 0; i < n; ++i) w += static_cast<char16_t>(U16());
    return Utf16ToUtf8(w);
}

int64_t ArchiveReader::Time() {
    uint32_t v = U32();
    if (v == kTime64Marker) return static_cast<int64_t>(U64());
    // The short form is read as signed, so FF FF FF FF gives -1, although the writer puts negative
    // times in the long form.
    return static_cast<int32_t>(v);
}

std::string ArchiveReader::ObjectHeader(uint16_t* schema) {
    if (schema) *schema = 0;
    uint16_t tag = U16();
    if (!ok()) return {};
    uint32_t classIndex = 0;
    // A zero tag gives an empty name without a failure; ok() tells it from malformed input.
    if (tag == 0) return {};
    if (tag == kNewClassTag) {
        uint16_t s = U16();
        uint16_t len = U16();
        std::string name(Bytes(len));
        if (!ok() || name.empty()) {
            Fail();
            return {};
        }
        if (schema) *schema = s;
        byIndex_[mapCount_++] = name;
        ++mapCount_;  // the object itself
        return name;
    }
    if (tag == kBigObjectTag) {
        uint32_t big = U32();
        if (!(big & kBigClassTag)) {  // a reference to an earlier object is not used by our files
            Fail();
            return {};
        }
        classIndex = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
        classIndex = tag & ~kClassTag;
    } else {
        Fail();
        return {};
    }
    // Only class numbers are in the map, so a tag that gives the number of an object fails here
    // too.
    auto it = byIndex_.find(classIndex);
    if (it == byIndex_.end()) {
        Fail();
        return {};
    }
    ++mapCount_;
    return it->second;
}

} // namespace plat
