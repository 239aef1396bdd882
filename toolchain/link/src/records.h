// Record input and output: the buffered reader that every object and library file goes through,
// and the buffered writer of the debug file, the extracted module files and the task file.
//
// A record is a type byte, a 16-bit little-endian length that counts the payload and the checksum
// byte, the payload, and the checksum byte that makes all bytes of the record sum to 0 mod 256.
// Every error here is fatal (it goes through the message reporter and ends the link), except the
// final flush, which only prints its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace binder {

struct LinkState;

inline constexpr size_t kRecordBufferSize = 8192;

class RecordReader {
public:
    explicit RecordReader(LinkState& ls) : ls_(ls) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Points the reader at an open file (the caller keeps and closes it). `fileName` is the
    // current module's file name, for messages.
    void Attach(int fd, std::string fileName);
    void Detach();

    // The record loop: BeginRecord before the type byte, then the type, then the length with
    // ReadWord, then SetBodyLength(length).
    void BeginRecord() { checksum_ = 0; }
    void SetRecordType(uint8_t type) { recordType_ = type; }
    uint8_t recordType() const { return recordType_; }
    // Remaining body = length - 1 (the checksum byte is not body). A length of 0 cannot hold the
    // checksum byte: error 1009.
    void SetBodyLength(uint16_t length);

    uint8_t ReadByte();
    uint16_t ReadWord();  // afterwards the reader is inside a record body
    uint32_t ReadDword();
    // One byte below 0x80, else ((b & 0x7F) << 8) + the next byte. 0 is error 1009.
    uint16_t ReadIndex();
    // Reads what is left of the body.
    void SkipBody();
    // Leaves the body, reads the checksum byte and requires the running sum to be 0 (error 1011).
    void EndRecord();

    uint16_t remaining() const { return remaining_; }
    bool insideBody() const { return inside_; }
    const std::string& fileName() const { return fileName_; }

private:
    [[noreturn]] void Illegal();

    LinkState& ls_;
    int fd_ = -1;
    std::string fileName_;
    uint8_t buffer_[kRecordBufferSize];
    size_t count_ = 0;  // unread bytes in the buffer
    size_t pos_ = 0;
    uint8_t checksum_ = 0;
    uint16_t remaining_ = 0;
    bool inside_ = false;
    uint8_t recordType_ = 0;
};

// Where the writer's bytes go: a file written through a temporary file (plat::AtomicFile) or, in
// tests, a stand-in.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // Appends at the end of the file.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    // Overwrites bytes already written.
    virtual bool WriteAt(uint32_t position, const uint8_t* data, size_t size) = 0;
};

// An open descriptor that is closed when it goes out of scope; a fatal error that ends the link
// leaves no descriptor open behind it.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close failed.
    bool Close();

private:
    int fd_;
};

// An OutputFile over a descriptor opened for writing (e.g. plat::AtomicFile::fd()).
class FdOutputFile : public OutputFile {
public:
    explicit FdOutputFile(int fd) : fd_(fd) {}
    bool Write(const uint8_t* data, size_t size) override;
    bool WriteAt(uint32_t position, const uint8_t* data, size_t size) override;

private:
    int fd_;
};

class RecordWriter {
public:
    explicit RecordWriter(LinkState& ls) : ls_(ls) {}
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void Attach(OutputFile* out, std::string fileName);
    void Detach();

    // Empty buffer, next position = `position` (a multiple of 8192), written-once flag cleared.
    void BeginOutput(uint32_t position);
    void BeginRecord(uint8_t type);
    void PutByte(uint8_t b);
    void PutWord(uint16_t w);
    void PutDword(uint32_t d);
    // v modulo 0x8000; above 0x7F as two bytes, the high one with bit 7 set.
    void PutIndex(uint16_t v);
    // Patches the length (in the buffer while it is still there, else in the file) and appends
    // the checksum byte.
    void EndRecord();
    // Writes what is left in the buffer. On failure prints the write-error message and returns false.
    bool FlushOutput();

    uint32_t position() const { return next_; }
    bool writtenOnce() const { return writtenOnce_; }
    const std::string& fileName() const { return fileName_; }

private:
    void WriteBuffer();

    LinkState& ls_;
    OutputFile* out_ = nullptr;
    std::string fileName_;
    uint8_t buffer_[kRecordBufferSize];
    size_t count_ = 0;
    uint32_t next_ = 0;
    uint32_t lengthPos_ = 0;
    uint8_t checksum_ = 0;
    uint16_t payload_ = 0;
    uint8_t recordType_ = 0;
    bool writtenOnce_ = false;
};

} // namespace binder
