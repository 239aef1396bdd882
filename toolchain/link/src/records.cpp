// Record input and output.
#include "records.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "driver.h"
#include "messages.h"
#include "state.h"

namespace binder {

// ---- reader ----

void RecordReader::Attach(int fd, std::string fileName) {
    fd_ = fd;
    fileName_ = std::move(fileName);
    // An empty buffer makes the next ReadByte fetch from the new descriptor and drops what was
    // left of the previous file.
    count_ = pos_ = 0;
    checksum_ = 0;
    remaining_ = 0;
    inside_ = false;
}

void RecordReader::Detach() {
    fd_ = -1;
    count_ = pos_ = 0;
    inside_ = false;
}

void RecordReader::Illegal() { Fatal(ls_, 1009, {fileName_, recordType_}); }

void RecordReader::SetBodyLength(uint16_t length) {
    if (length == 0) Illegal();
    remaining_ = static_cast<uint16_t>(length - 1);
}

uint8_t RecordReader::ReadByte() {
    if (pos_ >= count_) {
        ssize_t n;
        do {
            n = fd_ >= 0 ? ::read(fd_, buffer_, sizeof buffer_) : -1;
        } while (n < 0 && errno == EINTR);
        // End of file is as fatal as a read error, so a byte may only be requested where the
        // format promises one.
        if (n <= 0) Illegal();
        count_ = static_cast<size_t>(n);
        pos_ = 0;
    }
    uint8_t b = buffer_[pos_++];
    // The type, length, payload and checksum bytes all pass through here, so the sum covers the
    // whole record once BeginRecord has cleared it.
    checksum_ = static_cast<uint8_t>(checksum_ + b);
    if (inside_) {
        if (remaining_ == 0) Illegal();
        --remaining_;
    }
    return b;
}

uint16_t RecordReader::ReadWord() {
    uint16_t lo = ReadByte();
    uint16_t hi = ReadByte();
    // Set after both bytes are read, so the length word itself is not charged to the body.
    // SetBodyLength must follow before the next byte.
    inside_ = true;
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t RecordReader::ReadDword() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return v;
}

uint16_t RecordReader::ReadIndex() {
    uint16_t b = ReadByte();
    uint16_t v = b;
    // The bytes 0x81 0x05 give 0x0105, which is 261.
    if (b & 0x80) v = static_cast<uint16_t>(((b & 0x7F) << 8) + ReadByte());
    if (v == 0) Illegal();
    return v;
}

// Stops before the checksum byte, which is left for EndRecord.
void RecordReader::SkipBody() {
    while (inside_ && remaining_ > 0) ReadByte();
}

void RecordReader::EndRecord() {
    // Must be cleared first: with the body used up, ReadByte would report the checksum byte as
    // illegal. The body has to be read or skipped by then, or a payload byte would be taken for
    // the checksum.
    inside_ = false;
    ReadByte();
    if (checksum_ != 0) Fatal(ls_, 1011, {fileName_, recordType_});
}

// ---- writer ----

bool FdOutputFile::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FdOutputFile::WriteAt(uint32_t position, const uint8_t* data, size_t size) {
    while (size > 0) {
        // pwrite leaves the descriptor's offset alone, so later appends go on where they stopped.
        ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        position += static_cast<uint32_t>(n);
    }
    return true;
}

void RecordWriter::Attach(OutputFile* out, std::string fileName) {
    out_ = out;
    fileName_ = std::move(fileName);
}

// Bytes still in the buffer are dropped, so FlushOutput comes before this.
void RecordWriter::Detach() {
    out_ = nullptr;
    count_ = 0;
}

void RecordWriter::BeginOutput(uint32_t position) {
    count_ = 0;
    next_ = position;
    writtenOnce_ = false;
}

void RecordWriter::WriteBuffer() {
    if (!out_ || !out_->Write(buffer_, count_)) Fatal(ls_, 1018, {fileName_, ls_.reader.recordType()});
    writtenOnce_ = true;
    count_ = 0;
}

void RecordWriter::BeginRecord(uint8_t type) {
    recordType_ = type;
    checksum_ = 0;
    PutByte(type);
    lengthPos_ = next_;
    // Two zero bytes hold the place of the length and add nothing to the checksum.
    PutWord(0);
    // Cleared only now, so that the type and length bytes are not counted as payload.
    payload_ = 0;
}

void RecordWriter::PutByte(uint8_t b) {
    // A full buffer is written only when another byte arrives; until then a length in it can still
    // be patched in memory.
    if (count_ >= sizeof buffer_) WriteBuffer();
    buffer_[count_++] = b;
    ++next_;
    checksum_ = static_cast<uint8_t>(checksum_ + b);
    payload_ = static_cast<uint16_t>(payload_ + 1);
}

void RecordWriter::PutWord(uint16_t w) {
    PutByte(static_cast<uint8_t>(w & 0xFF));
    PutByte(static_cast<uint8_t>(w >> 8));
}

void RecordWriter::PutDword(uint32_t d) {
    PutWord(static_cast<uint16_t>(d & 0xFFFF));
    PutWord(static_cast<uint16_t>(d >> 16));
}

void RecordWriter::PutIndex(uint16_t v) {
    // 0x0105 is written as 0x81 0x05, the form ReadIndex takes apart. A 0 is written as one zero
    // byte, which ReadIndex rejects.
    v = static_cast<uint16_t>(v % 0x8000);
    if (v > 0x7F) {
        PutByte(static_cast<uint8_t>((v >> 8) | 0x80));
        PutByte(static_cast<uint8_t>(v & 0xFF));
    } else {
        PutByte(static_cast<uint8_t>(v));
    }
}

void RecordWriter::EndRecord() {
    uint16_t length = static_cast<uint16_t>(payload_ + 1);
    payload_ = length;
    uint8_t lo = static_cast<uint8_t>(length & 0xFF);
    uint8_t hi = static_cast<uint8_t>(length >> 8);
    // The placeholder was summed as zeros, so the real length bytes are added here.
    checksum_ = static_cast<uint8_t>(checksum_ + lo + hi);
    uint32_t d = next_ - lengthPos_;
    uint32_t n = static_cast<uint32_t>(count_);
    uint32_t bufferStart = next_ - n;
    // With next_ 8200 and 8 bytes buffered, the buffer starts at 8192. A length at 8192 lies
    // wholly in it (d = 8), while one at 8191 is split (d = 9).
    if (d <= n) {
        size_t at = lengthPos_ - bufferStart;
        buffer_[at] = lo;
        buffer_[at + 1] = hi;
    } else if (d == n + 1) {
        // Only the low byte reached the disk; the high one is the first byte of the buffer.
        if (!out_ || !out_->WriteAt(lengthPos_, &lo, 1)) Fatal(ls_, 1017, {fileName_, recordType_});
        buffer_[0] = hi;
    } else {
        uint8_t both[2] = {lo, hi};
        if (!out_ || !out_->WriteAt(lengthPos_, both, 2)) Fatal(ls_, 1017, {fileName_, recordType_});
    }
    // Comes after the patch, since this byte may flush the buffer. A sum of 0x83 gives 0x7D.
    PutByte(static_cast<uint8_t>((256 - checksum_) & 0xFF));
}

bool RecordWriter::FlushOutput() {
    if (count_ > 0 && (!out_ || !out_->Write(buffer_, count_))) {
        PrintText(ls_, "\nVADADEVI: fail to write the last data\n");
        return false;
    }
    count_ = 0;
    writtenOnce_ = true;
    return true;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

bool Fd::Close() {
    int fd = fd_;
    // Forgotten before closing, so the destructor cannot close the same number again, even when
    // this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
}

} // namespace binder
