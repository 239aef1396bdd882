#include "records/record.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <unistd.h>

namespace {

// Reads up to n bytes, retrying short reads; returns the count read (fewer only at the end or on error).
size_t ReadFull(int fd, unsigned char* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

size_t WriteFull(int fd, const unsigned char* p, size_t n) {
    size_t put = 0;
    while (put < n) {
        ssize_t w = ::write(fd, p + put, n - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        put += static_cast<size_t>(w);
    }
    return put;
}

// One record through `read` (n bytes into p, the count read) into `buffer` (Make(size) gives room
// for the whole stored record, null when there is no memory).
template <class Read, class Buffer>
int ReadOneRecord(Read read, Buffer& buffer, chipdata::EmptyRecord empty) {
    unsigned char head[3];
    if (read(head, 1) < 1) return RECORD_SHORT;
    if (read(head + 1, 2) < 2) return RECORD_SHORT;
    unsigned length = head[1] | (head[2] << 8u);
    unsigned char* p = buffer.Make(length + 3);
    if (!p) return RECORD_NO_MEMORY;
    std::memcpy(p, head, 3);
    if (read(p + 3, length) < length) return RECORD_SHORT;
    // A length of 0 leaves no room for the checksum: such a record is never written, so it is
    // discarded unless the caller takes the empty type-0 record.
    if (length == 0 && empty == chipdata::EmptyRecord::Refuse) return RECORD_BAD_SUM;
    if (!RecordSumIsZero(static_cast<int>(length + 3), p)) return RECORD_BAD_SUM;
    return RECORD_OK;
}

struct MallocBuffer {
    unsigned char* data = nullptr;
    unsigned char* Make(size_t n) { return data = static_cast<unsigned char*>(std::malloc(n)); }
};

struct StringBuffer {
    std::string& out;
    unsigned char* Make(size_t n) {
        out.resize(n);
        return reinterpret_cast<unsigned char*>(out.data());
    }
};

} // namespace

extern "C" {

int RecordSumIsZero(int count, const unsigned char* bytes) {
    unsigned char sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
    return sum == 0 ? 1 : 0;
}

unsigned char RecordChecksum(int count, const unsigned char* bytes) {
    unsigned char sum = 0;
    for (int i = 0; i < count; ++i) sum = static_cast<unsigned char>(sum + bytes[i]);
    return static_cast<unsigned char>(-sum);
}

int ReadRecord(int fd, unsigned char** buffer) {
    *buffer = nullptr;
    MallocBuffer b;
    int result = ReadOneRecord([fd](unsigned char* p, size_t n) { return ReadFull(fd, p, n); }, b,
                               chipdata::EmptyRecord::Refuse);
    if (result != RECORD_OK) {
        std::free(b.data);
        return result;
    }
    *buffer = b.data;
    return RECORD_OK;
}

int WriteRecord(int fd, unsigned char type, unsigned length, const unsigned char* payload) {
    // The length field must hold the checksum byte at least and fit 16 bits; nothing is written otherwise.
    if (length == 0 || length > 0xFFFF) return RECORD_SHORT_WRITE;
    auto* buf = static_cast<unsigned char*>(std::malloc(length + 3));
    if (!buf) return RECORD_NO_MEMORY;
    buf[0] = type;
    buf[1] = static_cast<unsigned char>(length & 0xFF);
    buf[2] = static_cast<unsigned char>(length >> 8);
    if (length > 1) std::memcpy(buf + 3, payload, length - 1);
    buf[length + 2] = RecordChecksum(static_cast<int>(length + 2), buf);
    size_t put = WriteFull(fd, buf, length + 3);
    std::free(buf);
    return put == length + 3 ? RECORD_OK : RECORD_SHORT_WRITE;
}

unsigned char* ReadRecordPayload(FILE* file, unsigned char* type, unsigned* length, unsigned char* checksum) {
    unsigned char head[3];
    if (std::fread(head, 1, 1, file) != 1 || std::fread(head + 1, 1, 2, file) != 2) {
        *type = RECORD_END_TYPE;
        return nullptr;
    }
    unsigned stored = head[1] | (head[2] << 8u);
    // A zero length has no checksum byte; treat it as the end rather than reading the next record's byte.
    if (stored == 0) {
        *type = RECORD_END_TYPE;
        return nullptr;
    }
    *type = head[0];
    unsigned char* buf = nullptr;
    if (stored >= 2) {
        buf = static_cast<unsigned char*>(std::calloc(stored - 1, 1));
        if (!buf || std::fread(buf, 1, stored - 1, file) == 0) {
            std::free(buf);
            *type = RECORD_END_TYPE;
            return nullptr;
        }
    }
    if (std::fread(checksum, 1, 1, file) != 1) {
        std::free(buf);
        *type = RECORD_END_TYPE;
        return nullptr;
    }
    *length = stored - 1;
    return buf;
}

void FreeRecord(void* buffer) { std::free(buffer); }

} // extern "C"

namespace chipdata {

int ReadRecord(std::FILE* file, std::string* out, EmptyRecord empty) {
    std::string stored;
    StringBuffer b{stored};
    int result = ReadOneRecord([file](unsigned char* p, size_t n) { return std::fread(p, 1, n, file); }, b, empty);
    if (result == RECORD_OK) *out = std::move(stored);
    return result;
}

bool AppendRecord(std::string& out, unsigned char type, std::string_view payload) {
    if (payload.size() > RECORD_MAX_PAYLOAD) return false;
    size_t start = out.size();
    unsigned length = static_cast<unsigned>(payload.size() + 1);
    out += static_cast<char>(type);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out.append(payload);
    out += static_cast<char>(RecordChecksum(static_cast<int>(out.size() - start),
                                            reinterpret_cast<const unsigned char*>(out.data() + start)));
    return true;
}

RecordStatus NextRecord(std::string_view data, size_t* pos, RecordView* out) {
    size_t p = *pos;
    if (p >= data.size()) return RecordStatus::End;
    if (data.size() - p < 3) return RecordStatus::Truncated;
    auto* b = reinterpret_cast<const unsigned char*>(data.data() + p);
    unsigned length = b[1] | (b[2] << 8u);
    if (length == 0) return RecordStatus::BadLength;
    if (data.size() - p - 3 < length) return RecordStatus::Truncated;
    if (!RecordSumIsZero(static_cast<int>(length + 3), b)) return RecordStatus::BadSum;
    out->type = b[0];
    out->payload = data.substr(p + 3, length - 1);
    out->offset = p;
    out->size = length + 3;
    *pos = p + length + 3;
    return RecordStatus::Ok;
}

} // namespace chipdata
