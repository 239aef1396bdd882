// Object file records: the record builder over the object module's payload encodings
// (objfile/objfile.h) and the pass-2 copy of the intermediate record file into the object file
// with the finished code words and fix-ups put in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "objfile/objfile.h"

namespace mnemox {

// The assembler writes the object module's records with its field encodings.
using namespace objfile;

class RecordBuilder {
public:
    enum class Status { Written, Empty, TooLong };

    void Begin(uint8_t type);
    void Byte(uint8_t v) { *Room(1) = static_cast<char>(v); }
    void Word(uint16_t v) {
        char* p = Room(2);
        p[0] = static_cast<char>(v & 0xFF);
        p[1] = static_cast<char>(v >> 8);
    }
    void Long(uint32_t v) {
        Word(static_cast<uint16_t>(v));
        Word(static_cast<uint16_t>(v >> 16));
    }
    void Index(uint32_t v) {
        char* p = Room(2);
        size_ -= 2 - PutIndex(p, v);
    }
    void Name(std::string_view n);
    void Bytes(std::string_view b);
    void Fixup(const FixupEntry& e) {
        char* p = Room(kMaxFixupEntry);
        size_ -= kMaxFixupEntry - PutFixup(p, e);
    }

    uint8_t type() const { return type_; }
    bool begun() const { return begun_; }
    size_t PayloadLength() const { return size_; }
    std::string_view payload() const { return std::string_view(buf_.data(), size_); }

    // Appends the stored record (type, length, payload, checksum) to out and empties the builder.
    // An empty payload writes nothing and leaves the builder as it is; a payload beyond
    // kMaxPayload writes nothing, empties the builder and answers TooLong.
    Status Write(std::string& out);
    // As Write, but only when more than the three-byte head of a data or group record was added;
    // otherwise the record is dropped (the builder is emptied) and Empty is answered.
    Status WriteIfFilled(std::string& out);
    void Clear();

private:
    // n bytes at the end of the payload, to be filled by the caller.
    char* Room(size_t n) {
        if (buf_.size() - size_ < n) Grow(n);
        char* p = buf_.data() + size_;
        size_ += n;
        return p;
    }
    void Grow(size_t n);

    uint8_t type_ = 0;
    bool begun_ = false;
    // The payload is the first size_ bytes; the storage stays from one record to the next.
    size_t size_ = 0;
    std::string buf_;
};

// Pass 2: copies the intermediate record file forward into the object body, putting each finished
// code word of a deferred statement in place of its placeholder and merging the fix-ups made in
// pass 2 into the fix-up record of their data record.
class BodyCopier {
public:
    // emit receives the stored records in order (runs of them at once); tooLong is called when a
    // rebuilt record's payload is too long (it is then not written).
    BodyCopier(std::string tbn, std::function<void(std::string_view)> emit, std::function<void()> tooLong);

    // Places one word at the byte offset of the section; false when no data record holds it.
    bool PlaceWord(uint16_t section, uint32_t byteOffset, uint16_t word);
    // A fix-up made in pass 2 for the data record that received the last placed word.
    void AddFixup(const FixupEntry& e);
    // Completes the current data record and copies every remaining record; the body is then let go.
    void Finish();

private:
    struct Record {
        uint8_t type = 0;
        size_t start = 0;    // where the stored record starts in tbn_
        size_t payload = 0;  // where its payload starts
        size_t end = 0;      // where its payload ends (its checksum byte)
    };
    bool Next(Record& r);
    void FinishCurrent();
    void Emit(uint8_t type, std::string_view payload);
    // Hands the records up to `to` to emit as they stand (their words already in place).
    void FlushTo(size_t to);

    // The module body; a placed word is written into its data record where it stands (a word
    // replaces a word, so no record moves) and the record's checksum is mended.
    std::string tbn_;
    size_t pos_ = 0;
    size_t valid_ = 0;    // the end of the readable records
    size_t emitted_ = 0;  // what emit received so far
    std::function<void(std::string_view)> emit_;
    std::function<void()> tooLong_;

    bool current_ = false;   // a data record is being copied
    uint16_t curSection_ = 0;
    uint32_t copyPos_ = 0;   // byte offset within the section of the next data byte
    size_t restAt_ = 0;      // where in tbn_ that byte is
    size_t dataEnd_ = 0;     // the end of the record's data (its checksum byte)
    RecordBuilder pass2Fixups_;  // encoded entries for the current data record
    std::string merged_;       // a fix-up record's payload being rebuilt
    std::string rec_;          // a rebuilt record
};

} // namespace mnemox
