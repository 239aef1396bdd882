#pragma once
// The option file's records as written: little-endian fields, each record closed by the byte that
// brings the sum of its bytes to zero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace optmodel {

class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out) {}
    void Byte(uint8_t b) {
        out_.push_back(static_cast<char>(b));
        sum_ = static_cast<uint8_t>(sum_ - b);
    }
    void U16(uint32_t v) {
        Byte(static_cast<uint8_t>(v));
        Byte(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Counted(std::string_view s) {
        Byte(static_cast<uint8_t>(s.size()));
        for (char c : s) Byte(static_cast<uint8_t>(c));
    }
    // Type and length; the length counts the payload and the checksum.
    void Begin(uint8_t type, size_t length) {
        Byte(type);
        U16(static_cast<uint32_t>(length));
    }
    void Checksum() {
        out_.push_back(static_cast<char>(sum_));
        sum_ = 0;
    }
    // A whole record: type, length, payload, checksum.
    void Record(uint8_t type, std::string_view payload) {
        Begin(type, payload.size() + 1);
        for (char c : payload) Byte(static_cast<uint8_t>(c));
        Checksum();
    }

private:
    std::string& out_;
    uint8_t sum_ = 0;
};

} // namespace optmodel
