#include "store/archiveio.h"

namespace store {

ArchiveError::ArchiveError(int cause)
    : std::runtime_error("archive error " + std::to_string(cause)), cause_(cause) {}

void ArchiveIn::Check() {
    // The primitives fail only for want of bytes.
    if (!r_.ok()) throw ArchiveError(kArchiveEndOfFile);
}

#define BL_ARCHIVE_READ(expr)                                        \
    do {                                                             \
        auto v = (expr);                                             \
        Check();                                                     \
        return v;                                                    \
    } while (0)

uint8_t ArchiveIn::U8() { BL_ARCHIVE_READ(r_.U8()); }
uint16_t ArchiveIn::U16() { BL_ARCHIVE_READ(r_.U16()); }
uint32_t ArchiveIn::U32() { BL_ARCHIVE_READ(r_.U32()); }
uint32_t ArchiveIn::Count() { BL_ARCHIVE_READ(r_.Count()); }

std::string_view ArchiveIn::Bytes(size_t n) {
    if (r_.remaining() < n) throw ArchiveError(kArchiveEndOfFile);
    BL_ARCHIVE_READ(r_.Bytes(n));
}

std::string ArchiveIn::String() {
    std::string s = r_.String();
    Check();
    return s;
}

#undef BL_ARCHIVE_READ

void ArchiveIn::Object(std::string_view className, uint16_t schema) {
    uint16_t got = 0;
    size_t before = r_.remaining();
    std::string name = r_.ObjectHeader(&got);
    if (!r_.ok()) throw ArchiveError(before < 2 || r_.eof() ? kArchiveEndOfFile : kArchiveBadIndex);
    if (name != className) throw ArchiveError(kArchiveBadClass);
    // A class seen before carries no schema (the reader reports 0 for it).
    if (got != schema && got != 0) throw ArchiveError(kArchiveBadSchema);
}

} // namespace store
