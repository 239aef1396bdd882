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

struct FixupEntry;

class RecordBuilder {
public:
    enum class Status { Written, Empty, TooLong };

    void Begin(uint8_t type);
    void Byte(uint8_t v) { payload_.push_back(static_cast<char>(v)); }
    void Word(uint16_t v) { AppendWord(payload_, v); }
    void Long(uint32_t v) { AppendLong(payload_, v); }
    void Index(uint32_t v) { AppendIndex(payload_, v); }
    void Name(std::string_view n) { AppendName(payload_, n); }
    void Bytes(std::string_view b) { payload_.append(b); }
    void Fixup(const FixupEntry& e);

    uint8_t type() const { return type_; }
    bool begun() const { return begun_; }
    size_t PayloadLength() const { return payload_.size(); }
    const std::string& payload() const { return payload_; }

    // Appends the stored record (type, length, payload, checksum) to out and empties the builder.
    // An empty payload writes nothing and leaves the builder as it is; a payload beyond
    // kMaxPayload writes nothing, empties the builder and answers TooLong.
    Status Write(std::string& out);
    // As Write, but only when more than the three-byte head of a data or group record was added;
    // otherwise the record is dropped (the builder is emptied) and Empty is answered.
    Status WriteIfFilled(std::string& out);
    void Clear();

private:
    uint8_t type_ = 0;
    bool begun_ = false;
    std::string payload_;
};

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
void AppendFixup(std::string& out, const FixupEntry& e);
inline void RecordBuilder::Fixup(const FixupEntry& e) { AppendFixup(payload_, e); }
bool ReadFixup(std::string_view in, size_t& pos, FixupEntry& e);

// Pass 2: copies the intermediate record file forward into the object body, putting each finished
// code word of a deferred statement in place of its placeholder and merging the fix-ups made in
// pass 2 into the fix-up record of their data record.
class BodyCopier {
public:
    // emit receives each stored record; tooLong is called when a rebuilt record's payload is too
    // long (it is then not written).
    BodyCopier(std::string_view tbn, std::function<void(std::string_view)> emit, std::function<void()> tooLong);

    // Places one word at the byte offset of the section; false when no data record holds it.
    bool PlaceWord(uint16_t section, uint32_t byteOffset, uint16_t word);
    // A fix-up made in pass 2 for the data record that received the last placed word.
    void AddFixup(const FixupEntry& e);
    // Completes the current data record and copies every remaining record.
    void Finish();

private:
    struct Record {
        uint8_t type = 0;
        std::string_view payload;
        std::string_view stored;
    };
    bool Next(Record& r);
    void FinishCurrent();
    void Emit(uint8_t type, const std::string& payload);

    std::string_view tbn_;
    size_t pos_ = 0;
    std::function<void(std::string_view)> emit_;
    std::function<void()> tooLong_;

    bool current_ = false;       // a data record is being copied
    uint16_t curSection_ = 0;
    uint32_t copyPos_ = 0;       // byte offset within the section of the next data byte
    std::string_view rest_;      // its data bytes not yet copied
    std::string out_;            // the output record's payload so far
    std::string pass2Fixups_;    // encoded entries for the current data record
};

} // namespace mnemox
