// The record classes of the programming files (OTP, MTP, PND, BCL): one record of the shared
// record form held in memory (type, 16-bit length counting payload and checksum, payload,
// checksum byte), read from and written to a file through an archive, with its checksum test;
// and the Intel-HEX writer that saves memory areas as text.
//
// Compiled into every deliverable that reads or writes programming files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace progrec {

// Record types.
inline constexpr uint8_t kTypeBin = 0x65;
inline constexpr uint8_t kTypeHead = 0xC0;
inline constexpr uint8_t kTypeComment = 0x88;

// The largest payload the 16-bit length can describe (it counts the checksum byte too), and the
// data each derived record can carry inside it.
inline constexpr size_t kMaxPayload = 0xFFFE;
inline constexpr size_t kMaxBinData = kMaxPayload - 4;     // 65530: after the 32-bit address
inline constexpr size_t kMaxCommentData = kMaxPayload - 2; // after attribute and class

// The archive a record is serialised through: either it stores (writes) or it loads (reads).
class RecordArchive {
public:
    virtual ~RecordArchive() = default;
    virtual bool IsStoring() const = 0;
    // Loading: reads up to n bytes and returns how many came (fewer only at the end or on error).
    virtual size_t Read(void* buffer, size_t n) = 0;
    // Storing: false when not every byte could be written.
    virtual bool Write(const void* data, size_t n) = 0;
};

// An archive over a stdio file opened by the caller (binary mode). The file stays the caller's.
class FileArchive : public RecordArchive {
public:
    enum Mode { Load, Store };
    FileArchive(FILE* file, Mode mode) : file_(file), mode_(mode) {}
    bool IsStoring() const override { return mode_ == Store; }
    size_t Read(void* buffer, size_t n) override;
    bool Write(const void* data, size_t n) override;

private:
    FILE* file_;
    Mode mode_;
};

// An archive over bytes in memory: loads from a view, or stores by appending to a string.
class MemoryArchive : public RecordArchive {
public:
    explicit MemoryArchive(std::string_view source) : source_(source), storing_(false) {}
    explicit MemoryArchive(std::string* sink) : sink_(sink), storing_(true) {}
    bool IsStoring() const override { return storing_; }
    size_t Read(void* buffer, size_t n) override;
    bool Write(const void* data, size_t n) override;
    size_t position() const { return pos_; }

private:
    std::string_view source_;
    std::string* sink_ = nullptr;
    size_t pos_ = 0;
    bool storing_;
};

// One record in its file form, header and checksum included. A new record holds four zero bytes
// (type 0, length 0, no payload, checksum 0). Operations that would need more than the 16-bit
// length can hold are refused (0) and leave the record as it was.
class CMemRecord {
public:
    CMemRecord();
    virtual ~CMemRecord();
    CMemRecord(const CMemRecord&) = delete;
    CMemRecord& operator=(const CMemRecord&) = delete;

    // Replaces the record by one of this type with count payload bytes; 1, or 0 when count does
    // not fit the length field or memory runs out.
    virtual int SetRecord(uint8_t type, size_t count, const void* data);
    // Makes the payload n bytes long, keeping the bytes that fit; 1, or 0 (record unchanged).
    virtual int SetPayloadSize(size_t n);
    // Payload bytes (length - 1); 0 without a buffer.
    virtual size_t GetPayloadSize() const;
    // The first payload byte; null without a buffer.
    virtual unsigned char* GetPayload();
    const unsigned char* GetPayload() const { return const_cast<CMemRecord*>(this)->GetPayload(); }

    uint8_t GetType() const { return data_.empty() ? 0 : data_[0]; }
    // The length field (payload + 1).
    uint16_t GetLength() const;
    // The whole stored size (length + 3); 0 after the buffer was released.
    size_t GetSize() const { return data_.size(); }
    const unsigned char* Data() const { return data_.empty() ? nullptr : data_.data(); }

    // Writes the checksum byte and returns it.
    uint8_t UpdateChecksum();
    // 1 when the checksum byte makes the record sum to 0, else 0 (also without a buffer).
    int TestChecksum() const;
    // Replaces this record's bytes by a copy of the other's; 0 (and an empty record) when memory
    // runs out. Copying a record onto itself does nothing.
    int CopyFrom(const CMemRecord& other);

    // Storing: computes the checksum and writes the whole record; 1, or 0 when the write failed.
    // Loading: reads type and length (0 when either does not come, or the length is 0: the end of
    // the records), then length bytes; 0 when none of those came. The checksum is not tested here.
    int Serialize(RecordArchive& ar);

protected:
    // Resizes the whole record so that its payload holds n bytes and sets the length field to
    // n + 1 + extra; the derived records count their fixed head in `extra`.
    int ResizePayload(size_t n, size_t extra);
    std::vector<unsigned char> data_;
};

// Address and data (type 0x65): a 32-bit little-endian address, then the data bytes.
class CBinRecord : public CMemRecord {
public:
    // Sizes the data part (n data bytes, length n + 5).
    int SetPayloadSize(size_t n) override;
    // Data bytes (length - 5); 0 without a buffer or when the record is too short for an address.
    size_t GetPayloadSize() const override;
    // The first data byte; null without a buffer.
    unsigned char* GetPayload() override;
    using CMemRecord::GetPayload;

    // Builds the whole record; 1, or 0 when count exceeds kMaxBinData (never truncated).
    int SetAddressData(uint32_t address, const void* data, size_t count);
    uint32_t GetAddress() const;
};

// Comment (type 0x88): an attribute byte (always written as 0), a class byte, data.
class CComentRecord : public CMemRecord {
public:
    // Here the first argument is the comment's class: type 0x88, length count + 3, attribute 0,
    // the class, the data; 1, or 0 when count exceeds kMaxCommentData.
    int SetRecord(uint8_t commentClass, size_t count, const void* data) override;
    size_t GetPayloadSize() const override;
    unsigned char* GetPayload() override;
    using CMemRecord::GetPayload;
    uint8_t GetClass() const;
};

// File head (type 0xC0): head value (u16, the kind-16 item's value), head format (u16, always 1),
// then five items of two 32-bit words each: the tag (low byte the kind, 16 to 20) and the value
// word (upper 16 bits the value).
class CHeadRecord : public CMemRecord {
public:
    static constexpr int kItems = 5;
    static constexpr size_t kItemBytes = 8;

    CHeadRecord();

    struct Item {
        uint32_t tag = 0;
        uint32_t value = 0;
    };
    Item m_items[kItems];
    uint32_t m_bItemPresent[kItems] = {};
    uint16_t m_wKind16 = 0;
    uint16_t m_wKind17 = 0;
    uint16_t m_wKind20 = 0;
    uint16_t m_wKind18And19 = 0;

    // Requires type 0xC0 and head format 1, else 0. Gives the payload after its first four bytes
    // (the items) and fills the item fields from them; 1.
    int ReadHead(std::vector<unsigned char>* items);
    // Builds the payload from the values, taking over items of the same kinds found in the old
    // items unchanged; 1, or 0 when sizing the payload fails.
    int BuildHead(const unsigned char* oldItems, size_t oldCount, uint16_t kind16, uint16_t kind17,
                  uint32_t kinds18And19, uint16_t kind20, uint32_t base);
    // Fills the item fields from a list of 8-byte items (at most five are read).
    void ParseItems(const unsigned char* bytes, size_t count);
};

// Intel HEX into a text held by the caller (written to disk by the caller in one piece). Lines end
// with CR LF, as the text-mode files that the readers know.
class CHexWriter {
public:
    // An extended linear address line, then data lines of up to 255 bytes that never cross a 64 KiB
    // segment; a new extended address line at every segment change. 1.
    static int WriteArea(std::string& out, uint32_t address, const void* data, size_t count);
    // ":00000001FF". 1.
    static int WriteEnd(std::string& out);
    static int WriteLine(std::string& out, uint8_t type, uint16_t address, const void* data, size_t count);
    static uint8_t LineChecksum(uint8_t type, uint16_t address, const void* data, size_t count);
};

} // namespace progrec
