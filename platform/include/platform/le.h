// Little-endian field access for the suite's binary files: every format is read and written field by
// field, never by copying a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline uint16_t GetU16LE(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32LE(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// The field at byte `at` of a buffer that holds it.
inline uint16_t U16At(std::string_view b, size_t at) { return GetU16LE(reinterpret_cast<const unsigned char*>(b.data() + at)); }
inline uint32_t U32At(std::string_view b, size_t at) { return GetU32LE(reinterpret_cast<const unsigned char*>(b.data() + at)); }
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
