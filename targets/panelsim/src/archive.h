// The byte streams of panelsim's binary files: little-endian integers and the archive string
// form (one length byte below 0xFF, else 0xFF and a u16 below 0xFFFE, else 0xFF 0xFFFF and a u32).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/le.h"

namespace panelsim {

// A file that cannot be read as a panel file: too short, a wrong class tag, a cancelled load.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Writer {
public:
    void U8(uint8_t v) { plat::AppendU8(out_, v); }
    void U16(uint16_t v) { plat::AppendU16LE(out_, v); }
    void U32(uint32_t v) { plat::AppendU32LE(out_, v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Zeros(size_t n) { out_.append(n, '\0'); }
    void Bytes(std::string_view b) { out_.append(b); }
    void String(std::string_view s) {
        if (s.size() < 0xFF) {
            U8(static_cast<uint8_t>(s.size()));
        } else if (s.size() < 0xFFFE) {
            U8(0xFF);
            U16(static_cast<uint16_t>(s.size()));
        } else {
            U8(0xFF);
            U16(0xFFFF);
            U32(static_cast<uint32_t>(s.size()));
        }
        Bytes(s);
    }
    const std::string& bytes() const { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(in_[pos_++]);
    }
    uint16_t U16() {
        Need(2);
        pos_ += 2;
        return plat::U16At(in_, pos_ - 2);
    }
    uint32_t U32() {
        Need(4);
        pos_ += 4;
        return plat::U32At(in_, pos_ - 4);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    void Skip(size_t n) {
        Need(n);
        pos_ += n;
    }
    std::string String() {
        size_t n = U8();
        if (n == 0xFF) {
            n = U16();
            if (n == 0xFFFF) n = U32();
        }
        Need(n);
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    size_t remaining() const { return in_.size() - pos_; }
    size_t position() const { return pos_; }

private:
    void Need(size_t n) const {
        if (in_.size() - pos_ < n) throw FileError("Unexpected end of file.");
    }

    std::string_view in_;
    size_t pos_ = 0;
};

} // namespace panelsim
