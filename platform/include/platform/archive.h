// The class library's archive form, byte-exact and little-endian: counts, length-prefixed strings
// (8-bit or UTF-16), time values and run-time-class object tags, as stored in binary project files,
// list files and saved window states.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/le.h"

namespace plat {

class ArchiveWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void Bytes(std::string_view b) { out_.append(b); }
    // 16-bit below 0xFFFF, else 0xFFFF and a 32-bit value.
    void Count(uint32_t n);
    // UTF-16 form: 0xFF, 0xFFFE, then the length and UTF-16LE characters (text given as UTF-8).
    void String(std::string_view utf8);
    // 8-bit form: the length and the bytes as they are.
    void StringA(std::string_view bytes);
    // Time values: 32-bit seconds when they fit, else the marker 0x8000000A and a 64-bit value.
    void Time(int64_t seconds);
    // A framework object header: the class name with its schema the first time, the class's index after.
    void ObjectHeader(std::string_view className, uint16_t schema);
    void NullObject() { U16(0); }

    const std::string& data() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void Length(uint32_t n);
    void NoteObject();

    std::string out_;
    std::map<std::string, uint32_t, std::less<>> classIndex_;
    uint32_t mapCount_ = 1;  // index 0 is the null object
};

// Reads past the end or malformed values set a sticky failure; values read after it are 0 or empty.
class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view data) : in_(data) {}

    bool ok() const { return in_.ok(); }
    bool eof() const { return in_.eof(); }
    size_t pos() const { return in_.pos(); }
    size_t remaining() const { return in_.remaining(); }
    void Fail() { in_.Fail(); }

    uint8_t U8() { return in_.U8(); }
    uint16_t U16() { return in_.U16(); }
    uint32_t U32() { return in_.U32(); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    std::string_view Bytes(size_t n) { return in_.Bytes(n); }
    uint32_t Count();
    // Either string form; UTF-16 text comes back as UTF-8, 8-bit text as stored.
    std::string String();
    int64_t Time();
    // Reads an object header: the class name (registered on first sight), "" for a null object.
    // schema receives the schema of a new class (0 for a known one).
    std::string ObjectHeader(uint16_t* schema = nullptr);

private:
    uint32_t Length(bool* wide);

    ByteReader in_;
    uint32_t mapCount_ = 1;
    std::map<uint32_t, std::string> byIndex_;
};

} // namespace plat
