// Little-endian field access for the suite's binary files: every format is read and written field by
// field, never by copying a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline uint16_t GetU16LE(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU24LE(const unsigned char* p) { return GetU16LE(p) | static_cast<uint32_t>(p[2]) << 16; }
inline uint32_t GetU32LE(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// The field at byte `at` of a buffer that holds it.
inline uint16_t U16At(std::string_view b, size_t at) { return GetU16LE(reinterpret_cast<const unsigned char*>(b.data() + at)); }
inline uint32_t U32At(std::string_view b, size_t at) { return GetU32LE(reinterpret_cast<const unsigned char*>(b.data() + at)); }
// The field at byte `at` of a buffer of bytes (chars or uint8_t) that may not hold it: a byte
// before the start or past the end reads as 0, so a field cut by the end keeps its low bytes.
template <class Bytes>
uint16_t U16AtOrZero(const Bytes& b, int64_t at) {
    auto byte = [&](int64_t i) -> uint16_t {
        return i >= 0 && i < static_cast<int64_t>(std::size(b)) ? static_cast<uint8_t>(b[static_cast<size_t>(i)]) : 0;
    };
    return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8);
}
// The field at byte `at` when the buffer holds all of it; nullopt otherwise.
inline std::optional<uint16_t> U16If(std::string_view b, size_t at) {
    if (at > b.size() || b.size() - at < 2) return std::nullopt;
    return U16At(b, at);
}
template <class Bytes>
uint32_t U32AtOrZero(const Bytes& b, int64_t at) {
    return U16AtOrZero(b, at) | static_cast<uint32_t>(U16AtOrZero(b, at + 2)) << 16;
}
inline void PutU16LE(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32LE(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void AppendU8(std::string& out, uint8_t v) { out += static_cast<char>(v); }
inline void AppendU16LE(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
inline void AppendU32LE(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bounds-checked cursor over a byte buffer: reads past the end fail instead of running off.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}
    size_t pos() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool eof() const { return pos_ >= data_.size(); }
    bool ok() const { return ok_; }
    // A value read was malformed: the reader fails as at a read past the end.
    void Fail() { ok_ = false; }
    void Seek(size_t pos) {
        if (pos > data_.size()) ok_ = false, pos = data_.size();
        pos_ = pos;
    }

    uint8_t U8() {
        if (!Need(1)) return 0;
        return static_cast<unsigned char>(data_[pos_++]);
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = GetU16LE(Ptr());
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = GetU32LE(Ptr());
        pos_ += 4;
        return v;
    }
    std::string_view Bytes(size_t n) {
        if (!Need(n)) return {};
        auto v = data_.substr(pos_, n);
        pos_ += n;
        return v;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || remaining() < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const unsigned char* Ptr() const { return reinterpret_cast<const unsigned char*>(data_.data() + pos_); }

    std::string_view data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace plat
