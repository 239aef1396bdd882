#include "progrecords/records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "records/record.h"
#include "platform/le.h"

namespace progrec {

size_t FileArchive::Read(void* buffer, size_t n) {
    if (!file_ || mode_ != Load || n == 0) return 0;
    return std::fread(buffer, 1, n, file_);
}

bool FileArchive::Write(const void* data, size_t n) {
    if (!file_ || mode_ != Store) return false;
    return n == 0 || std::fwrite(data, 1, n, file_) == n;
}

size_t MemoryArchive::Read(void* buffer, size_t n) {
    if (storing_) return 0;
    size_t take = std::min(n, source_.size() - pos_);
    if (take) std::memcpy(buffer, source_.data() + pos_, take);
    pos_ += take;
    return take;
}

bool MemoryArchive::Write(const void* data, size_t n) {
    if (!storing_ || !sink_) return false;
    sink_->append(static_cast<const char*>(data), n);
    pos_ += n;
    return true;
}

// ---- CMemRecord ----

CMemRecord::CMemRecord() : data_(4, 0) {}
CMemRecord::~CMemRecord() = default;

uint16_t CMemRecord::GetLength() const {
    return data_.size() >= 3 ? plat::GetU16LE(data_.data() + 1) : 0;
}

int CMemRecord::SetRecord(uint8_t type, size_t count, const void* data) {
    if (count > kMaxPayload || (count && !data)) return 0;
    try {
        std::vector<unsigned char> rec(count + 4, 0);
        rec[0] = type;
        plat::PutU16LE(rec.data() + 1, static_cast<uint16_t>(count + 1));
        if (count) std::memcpy(rec.data() + 3, data, count);
        data_.swap(rec);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    UpdateChecksum();
    return 1;
}

int CMemRecord::ResizePayload(size_t n, size_t extra) {
    // The length field counts the fixed head, the payload and the checksum; it is 16 bits wide.
    if (n + extra + 1 > 0xFFFF) return 0;
    try {
        std::vector<unsigned char> rec(n + extra + 4, 0);
        std::memcpy(rec.data(), data_.data(), std::min(rec.size(), data_.size()));
        plat::PutU16LE(rec.data() + 1, static_cast<uint16_t>(n + extra + 1));
        data_.swap(rec);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CMemRecord::SetPayloadSize(size_t n) {
    if (!data_.empty() && n == CMemRecord::GetPayloadSize()) return 1;
    return ResizePayload(n, 0);
}

size_t CMemRecord::GetPayloadSize() const {
    uint16_t len = GetLength();
    return len ? len - 1u : 0;
}

unsigned char* CMemRecord::GetPayload() {
    return data_.size() >= 4 ? data_.data() + 3 : nullptr;
}

uint8_t CMemRecord::UpdateChecksum() {
    if (data_.empty()) return 0;
    uint8_t sum = RecordChecksum(static_cast<int>(data_.size() - 1), data_.data());
    data_.back() = sum;
    return sum;
}

int CMemRecord::TestChecksum() const {
    if (data_.empty()) return 0;
    return RecordChecksum(static_cast<int>(data_.size() - 1), data_.data()) == data_.back() ? 1 : 0;
}

int CMemRecord::CopyFrom(const CMemRecord& other) {
    if (&other == this) return 1;
    try {
        data_ = other.data_;
    } catch (const std::bad_alloc&) {
        data_.clear();
        return 0;
    }
    return 1;
}

int CMemRecord::Serialize(RecordArchive& ar) {
    if (ar.IsStoring()) {
        if (data_.empty()) return 0;
        UpdateChecksum();
        return ar.Write(data_.data(), data_.size()) ? 1 : 0;
    }
    unsigned char head[3];
    if (ar.Read(head, 1) != 1) return 0;
    if (ar.Read(head + 1, 2) != 2) return 0;
    uint16_t length = plat::GetU16LE(head + 1);
    // A length of 0 leaves no room for the checksum: the readers take it as the end of the records.
    if (length == 0) return 0;
    try {
        std::vector<unsigned char> rec(length + 3u, 0);
        std::memcpy(rec.data(), head, 3);
        if (ar.Read(rec.data() + 3, length) == 0) return 0;
        // A payload cut short stays zero-filled behind what came, and fails TestChecksum.
        data_.swap(rec);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// ---- CBinRecord ----

int CBinRecord::SetPayloadSize(size_t n) {
    if (data_.size() >= 7 && n == GetPayloadSize()) return 1;
    if (n > kMaxBinData) return 0;
    return ResizePayload(n, 4);
}

size_t CBinRecord::GetPayloadSize() const {
    uint16_t len = GetLength();
    return len >= 5 ? len - 5u : 0;
}

unsigned char* CBinRecord::GetPayload() {
    return data_.size() >= 8 ? data_.data() + 7 : nullptr;
}

int CBinRecord::SetAddressData(uint32_t address, const void* data, size_t count) {
    // One record carries at most 65530 data bytes; a larger area is refused, never cut.
    if (count > kMaxBinData || (count && !data)) return 0;
    try {
        std::vector<unsigned char> rec(count + 8, 0);
        rec[0] = kTypeBin;
        plat::PutU16LE(rec.data() + 1, static_cast<uint16_t>(count + 5));
        plat::PutU32LE(rec.data() + 3, address);
        if (count) std::memcpy(rec.data() + 7, data, count);
        data_.swap(rec);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    UpdateChecksum();
    return 1;
}

uint32_t CBinRecord::GetAddress() const {
    return data_.size() >= 7 ? plat::GetU32LE(data_.data() + 3) : 0;
}

// ---- CComentRecord ----

int CComentRecord::SetRecord(uint8_t commentClass, size_t count, const void* data) {
    if (count > kMaxCommentData || (count && !data)) return 0;
    try {
        std::vector<unsigned char> rec(count + 6, 0);
        rec[0] = kTypeComment;
        plat::PutU16LE(rec.data() + 1, static_cast<uint16_t>(count + 3));
        rec[3] = 0;
        rec[4] = commentClass;
        if (count) std::memcpy(rec.data() + 5, data, count);
        data_.swap(rec);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    UpdateChecksum();
    return 1;
}

size_t CComentRecord::GetPayloadSize() const {
    uint16_t len = GetLength();
    return len >= 3 ? len - 3u : 0;
}

unsigned char* CComentRecord::GetPayload() {
    return data_.size() >= 6 ? data_.data() + 5 : nullptr;
}

uint8_t CComentRecord::GetClass() const {
    return data_.size() >= 5 ? data_[4] : 0;
}

// ---- CHeadRecord ----

CHeadRecord::CHeadRecord() {
    data_[0] = kTypeHead;
}

int CHeadRecord::ReadHead(std::vector<unsigned char>* items) {
    size_t n = CMemRecord::GetPayloadSize();
    const unsigned char* p = CMemRecord::GetPayload();
    if (GetType() != kTypeHead || n < 4 || !p || plat::GetU16LE(p + 2) != 1) return 0;
    if (items) items->assign(p + 4, p + n);
    ParseItems(p + 4, n - 4);
    return 1;
}

void CHeadRecord::ParseItems(const unsigned char* bytes, size_t count) {
    m_wKind16 = m_wKind17 = m_wKind20 = m_wKind18And19 = 0;
    for (int i = 0; i < kItems; ++i) {
        m_items[i] = Item{};
        m_bItemPresent[i] = 0;
    }
    if (!bytes) return;
    for (int i = 0; i < kItems && (i + 1) * kItemBytes <= count; ++i) {
        const unsigned char* it = bytes + i * kItemBytes;
        m_bItemPresent[i] = 1;
        m_items[i].tag = plat::GetU32LE(it);
        m_items[i].value = plat::GetU32LE(it + 4);
        uint16_t v = static_cast<uint16_t>(m_items[i].value >> 16);
        switch (m_items[i].tag & 0xFF) {
        case 16:
            m_wKind16 = v;
            break;
        case 17:
            m_wKind17 = v;
            break;
        case 18:
            m_wKind18And19 = static_cast<uint16_t>(m_wKind18And19 | v);
            break;
        case 19:
            m_wKind18And19 = static_cast<uint16_t>(m_wKind18And19 | (v << 14));
            break;
        case 20:
            m_wKind20 = v;
            break;
        default:
            break;
        }
    }
}

int CHeadRecord::BuildHead(const unsigned char* oldItems, size_t oldCount, uint16_t kind16, uint16_t kind17,
                           uint32_t kinds18And19, uint16_t kind20, uint32_t base) {
    // The old items may live in this record's own payload, which the resize replaces.
    std::vector<unsigned char> old;
    if (oldItems && oldCount) old.assign(oldItems, oldItems + oldCount);
    size_t count = old.empty() ? 40 : old.size();
    // Five items need 40 bytes: a shorter old list still gets room for all of them instead of
    // having the last ones written past the payload.
    size_t itemBytes = std::max<size_t>(count, kItems * kItemBytes);
    if (!CMemRecord::SetPayloadSize(itemBytes + 4)) return 0;
    unsigned char* p = CMemRecord::GetPayload();
    if (!p) return 0;
    ParseItems(old.empty() ? nullptr : old.data(), old.size());

    const uint16_t values[kItems] = {kind16, kind17, static_cast<uint16_t>(kinds18And19 & 0x3FFF),
                                     static_cast<uint16_t>(kinds18And19 >> 14), kind20};
    uint16_t headValue = 0;
    for (int k = 0; k < kItems; ++k) {
        uint32_t kind = 16u + static_cast<uint32_t>(k);
        Item item{base + kind, (static_cast<uint32_t>(values[k]) << 16) | 0x3FFFu};
        for (int s = 0; s < kItems; ++s) // the last one found in slot order wins
            if (m_bItemPresent[s] && (m_items[s].tag & 0xFF) == kind) item = m_items[s];
        plat::PutU32LE(p + 4 + k * kItemBytes, item.tag);
        plat::PutU32LE(p + 8 + k * kItemBytes, item.value);
        if (k == 0) headValue = static_cast<uint16_t>(item.value >> 16);
    }
    plat::PutU16LE(p, headValue);
    plat::PutU16LE(p + 2, 1);
    return 1;
}

// ---- CHexWriter ----

namespace {
void AppendHex(std::string& out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        out += kDigits[(value >> (4 * i)) & 0xF];
}
} // namespace

uint8_t CHexWriter::LineChecksum(uint8_t type, uint16_t address, const void* data, size_t count) {
    unsigned sum = static_cast<unsigned>(count & 0xFF) + (address >> 8) + (address & 0xFF) + type;
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
        sum += b[i];
    return static_cast<uint8_t>(-sum);
}

int CHexWriter::WriteLine(std::string& out, uint8_t type, uint16_t address, const void* data, size_t count) {
    count = std::min<size_t>(count, 255);
    out += ':';
    AppendHex(out, static_cast<unsigned>(count), 2);
    AppendHex(out, address, 4);
    AppendHex(out, type, 2);
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
        AppendHex(out, b[i], 2);
    AppendHex(out, LineChecksum(type, address, data, count), 2);
    out += "\r\n";
    return 1;
}

int CHexWriter::WriteArea(std::string& out, uint32_t address, const void* data, size_t count) {
    const auto* b = static_cast<const unsigned char*>(data);
    uint32_t segment = address >> 16;
    uint32_t offset = address & 0xFFFF;
    size_t done = 0;
    for (;;) {
        const unsigned char seg[2] = {static_cast<unsigned char>((segment >> 8) & 0xFF),
                                      static_cast<unsigned char>(segment & 0xFF)};
        WriteLine(out, 0x04, 0, seg, 2);
        while (done < count && offset <= 0xFFFF) {
            size_t n = std::min<size_t>({255, count - done, 0x10000 - offset});
            WriteLine(out, 0x00, static_cast<uint16_t>(offset), b + done, n);
            offset += static_cast<uint32_t>(n);
            done += n;
        }
        if (done >= count) return 1;
        segment = (segment + 1) & 0xFFFF;
        offset = 0;
    }
}

int CHexWriter::WriteEnd(std::string& out) {
    out += ":00000001FF\r\n";
    return 1;
}

} // namespace progrec
