// The framework archive's failures over the platform's archive reader: a read past the end, a bad
// object index, an unexpected class or schema raise ArchiveError with the framework's cause
// number, which the project file code turns into its messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/archive.h"

namespace store {

enum ArchiveCause : int {
    kArchiveGeneric = 1,
    kArchiveReadOnly = 2,
    kArchiveEndOfFile = 3,
    kArchiveWriteOnly = 4,
    kArchiveBadIndex = 5,
    kArchiveBadClass = 6,
    kArchiveBadSchema = 7,
};

class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(int cause);
    int cause() const { return cause_; }

private:
    int cause_;
};

// Reading with the framework's failures: every primitive raises instead of going on silently.
class ArchiveIn {
public:
    explicit ArchiveIn(std::string_view data) : r_(data) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string_view Bytes(size_t n);
    uint32_t Count();
    std::string String();
    // A framework object of the given class; a null object, another class or a schema other
    // than `schema` raise.
    void Object(std::string_view className, uint16_t schema);
    size_t remaining() const { return r_.remaining(); }

private:
    void Check();
    plat::ArchiveReader r_;
};

} // namespace store
