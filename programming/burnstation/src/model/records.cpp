#include "burnstation/records.h"

#include <algorithm>
#include <cstring>

namespace burnstation {

namespace {

// Type, length, the payload's head and its bytes, then the checksum.
int Build(std::vector<unsigned char>& data, uint8_t type, const unsigned char* head, size_t headSize,
          size_t n, const void* bytes) {
    const size_t length = headSize + n + 1;
    if (length > 0xFFFF) return 0;
    data.assign(3 + length, 0);
    data[0] = type;
    data[1] = uint8_t(length);
    data[2] = uint8_t(length >> 8);
    std::memcpy(data.data() + 3, head, headSize);
    if (n) std::memcpy(data.data() + 3 + headSize, bytes, n);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        sum += data[i];
    data.back() = uint8_t(-sum);
    return 1;
}

// What the record holds from `at` on, the checksum byte left out.
size_t Room(const std::vector<unsigned char>& data, size_t at) {
    return data.size() > at + 1 ? data.size() - at - 1 : 0;
}

} // namespace

int CTagRecord::Set(size_t n, const void* bytes) {
    if (n > 0xFF) return 0;
    const unsigned char head[1] = {uint8_t(n)};
    return Build(data_, kTypeTag, head, 1, n, bytes);
}

size_t CTagRecord::GetPayloadSize() const {
    return data_.size() > 3 ? std::min<size_t>(data_[3], Room(data_, 4)) : 0;
}

unsigned char* CTagRecord::GetPayload() {
    return data_.size() > 4 ? data_.data() + 4 : nullptr;
}

int CBlockRecord::Set(size_t n, const void* bytes) {
    if (n > 0xFFFF) return 0;
    const unsigned char head[6] = {0, 0, 0, 0, uint8_t(n), uint8_t(n >> 8)};
    return Build(data_, kTypeBlock, head, 6, n, bytes);
}

size_t CBlockRecord::GetPayloadSize() const {
    return data_.size() > 8 ? std::min<size_t>(size_t(data_[7] | data_[8] << 8), Room(data_, 9)) : 0;
}

unsigned char* CBlockRecord::GetPayload() {
    return data_.size() > 9 ? data_.data() + 9 : nullptr;
}

void CHeadRecord::RewriteIdentity(uint8_t* entries, size_t entriesSize, uint16_t identityA,
                                  uint16_t identityB) {
    if (!entries) return;
    const size_t whole = std::min<size_t>(entriesSize / kItemBytes, kItems);
    for (size_t i = 0; i < whole; ++i) {
        uint8_t* e = entries + i * kItemBytes;
        const uint16_t* value = e[0] == kEntryIdentityA   ? &identityA
                                : e[0] == kEntryIdentityB ? &identityB
                                                          : nullptr;
        if (!value) continue;
        e[6] = uint8_t(*value);
        e[7] = uint8_t(*value >> 8);
    }
}

} // namespace burnstation
