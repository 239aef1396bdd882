// The record: the unit of the suite's binary files (object files, libraries, debug, option, program
// and boot-loader files). Stored as a type byte, a 16-bit little-endian length counting the payload
// and the checksum, the payload, and a checksum byte that makes all bytes sum to 0 modulo 256.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

extern "C" {

// Result codes of ReadRecord / WriteRecord; callers test for 0 and keep the numbers as they are.
enum {
    RECORD_OK = 0,
    RECORD_SHORT = 1,     // read: the file ended or a read came short
    RECORD_SHORT_WRITE = 2,
    RECORD_NO_MEMORY = 3,
    RECORD_BAD_SUM = 4,   // read: the bytes do not add up to 0; the record is discarded
};

// Marks the end of the records in ReadRecordPayload.
constexpr unsigned char RECORD_END_TYPE = 0xFF;
// The largest payload: the length field counts the checksum byte too.
constexpr unsigned RECORD_MAX_PAYLOAD = 65534;

// 1 when the 8-bit sum of the first count bytes is 0 (a count of 0 or less gives 1), else 0.
int RecordSumIsZero(int count, const unsigned char* bytes);
// The two's complement of the 8-bit sum of the first count bytes.
unsigned char RecordChecksum(int count, const unsigned char* bytes);

// Reads one record from fd. On 0 *buffer holds the whole stored record (length + 3 bytes), which
// the caller releases with FreeRecord; on any other result *buffer is null.
int ReadRecord(int fd, unsigned char** buffer);
// Writes one record; length is the length field's value (payload size + 1).
int WriteRecord(int fd, unsigned char type, unsigned length, const unsigned char* payload);
// Reads one record without testing its sum. Returns a zero-filled copy of the payload (null when it
// is empty; release with FreeRecord), sets *length to the payload size and *checksum to the stored
// checksum byte; at the end of the records sets *type to RECORD_END_TYPE and returns null.
unsigned char* ReadRecordPayload(FILE* file, unsigned char* type, unsigned* length, unsigned char* checksum);
void FreeRecord(void* buffer);

} // extern "C"

namespace chipdata {

// Whether a record whose length is 0 is taken. Such a record has no checksum byte and none is
// written; the debug file's reader takes one whose three bytes sum to 0 (type 0) as empty.
enum class EmptyRecord { Refuse, Take };

// ReadRecord on a stream: RECORD_OK with *out the whole stored record (length + 3 bytes), else
// RECORD_SHORT or RECORD_BAD_SUM (a length of 0 too, unless taken) with *out unchanged.
int ReadRecord(std::FILE* file, std::string* out, EmptyRecord empty = EmptyRecord::Refuse);

// In-memory forms for the tools that build or parse whole files.
// Appends the stored form of one record; false (nothing appended) when the payload is too long.
bool AppendRecord(std::string& out, unsigned char type, std::string_view payload);

struct RecordView {
    unsigned char type = 0;
    std::string_view payload;  // without the checksum
    size_t offset = 0;          // where the record starts in the buffer
    size_t size = 0;            // stored size (length + 3)
};

enum class RecordStatus { Ok, End, Truncated, BadSum, BadLength };

// Parses the record at *pos and advances past it on Ok. End when *pos is at the end of data.
RecordStatus NextRecord(std::string_view data, size_t* pos, RecordView* out);

} // namespace chipdata
