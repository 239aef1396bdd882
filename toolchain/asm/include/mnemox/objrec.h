// Object file records: the record builder with the payload encodings (byte, word, long, index,
// name), fix-up entries, and the pass-2 copy of the intermediate record file into the object file
// with the finished code words and fix-ups put in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemox {

// Record kinds the assembler writes.
inline constexpr uint8_t kRecSourceFiles = 0x70;
inline constexpr uint8_t kRecLongLines = 0x72;
inline constexpr uint8_t kRecDebugSymbols = 0x76;
inline constexpr uint8_t kRecAbsSymbols = 0x78;  // the C-debug build's C variables at addresses
inline constexpr uint8_t kRecCType = 0x7A;
inline constexpr uint8_t kRecTheadr = 0x80;
inline constexpr uint8_t kRecMachine = 0x82;
inline constexpr uint8_t kRecMachineLong = 0x83;
inline constexpr uint8_t kRecMethod = 0x84;
inline constexpr uint8_t kRecMethodLong = 0x85;
inline constexpr uint8_t kRecComent = 0x88;
inline constexpr uint8_t kRecModend = 0x8A;
inline constexpr uint8_t kRecExtdef = 0x8C;
inline constexpr uint8_t kRecPubdef = 0x90;
inline constexpr uint8_t kRecLinnum = 0x94;
inline constexpr uint8_t kRecLnames = 0x96;
inline constexpr uint8_t kRecSegdef = 0x98;
inline constexpr uint8_t kRecSegdefLong = 0x99;  // an absolute address above 0xFFFF bytes
inline constexpr uint8_t kRecBank = 0x9A;
inline constexpr uint8_t kRecBankFixups = 0x95;  // the C-debug build's RAM_BANK locations
inline constexpr uint8_t kRecFixupp = 0x9C;
inline constexpr uint8_t kRecCallList = 0x9E;
inline constexpr uint8_t kRecLedata = 0xA0;
inline constexpr uint8_t kRecLidata = 0xA2;
inline constexpr uint8_t kRecAbsRanges = 0x9F;   // and the ranges they take
inline constexpr uint8_t kRecBlock = 0xC2;

// The largest payload (the length field also counts the checksum byte).
inline constexpr size_t kMaxPayload = 65534;

// Encodes an index at p (room for two bytes): one byte below 0x80, else two with the top bit
// set; answers the bytes written.
inline size_t PutIndex(char* p, uint32_t v) {
    if (v < 0x80) {
        p[0] = static_cast<char>(v);
        return 1;
    }
    p[0] = static_cast<char>(((v >> 8) & 0x7F) | 0x80);
    p[1] = static_cast<char>(v & 0xFF);
    return 2;
}
void AppendIndex(std::string& out, uint32_t v);
void AppendName(std::string& out, std::string_view name);
inline void AppendWord(std::string& out, uint16_t v) {
    // (Two single characters: cheaper than an append of two, which copies through memcpy.)
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void AppendLong(std::string& out, uint32_t v);
// Reads an index at pos (false when the bytes run out).
bool ReadIndex(std::string_view in, size_t& pos, uint32_t& v);
bool ReadWord(std::string_view in, size_t& pos, uint16_t& v);

// One fix-up entry: data offset (word), method id (index), extraction kind (byte), target kind
// (byte; bit 3 set when a displacement word follows), target index (index), displacement.
struct FixupEntry {
    uint16_t offset = 0;
    uint32_t method = 0;
    uint8_t extraction = 0;
    uint8_t targetKind = 0;
    uint32_t targetIndex = 0;
    uint16_t displacement = 0;
};
// The longest encoded fix-up entry.
inline constexpr size_t kMaxFixupEntry = 10;
// Encodes the entry at p (room for kMaxFixupEntry bytes); answers the bytes written.
inline size_t PutFixup(char* p, const FixupEntry& e) {
    size_t n = 0;
    p[n++] = static_cast<char>(e.offset & 0xFF);
    p[n++] = static_cast<char>(e.offset >> 8);
    n += PutIndex(p + n, e.method);
    p[n++] = static_cast<char>(e.extraction);
    p[n++] = static_cast<char>(e.targetKind);
    n += PutIndex(p + n, e.targetIndex);
    if (e.targetKind & 8) {
        p[n++] = static_cast<char>(e.displacement & 0xFF);
        p[n++] = static_cast<char>(e.displacement >> 8);
    }
    return n;
}
void AppendFixup(std::string& out, const FixupEntry& e);
bool ReadFixup(std::string_view in, size_t& pos, FixupEntry& e);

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
