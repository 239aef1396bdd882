// User-specified data: up to three fields of the programmed IC that get a value changing from IC
// to IC (a serial number), each from a preloaded list of values, an expression in N or a sum. The
// settings record the smart-programming settings keep, the section sent to the writer behind the
// operation block and stored in operation files, the filling of the record from the choices of a
// field, their checks, and the preload files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace burnstation {

inline constexpr uint8_t kUserDataTag = 0xC5;
inline constexpr size_t kUserDataFields = 3;
inline constexpr size_t kUserDataHeaderSize = 16;
inline constexpr size_t kUserDataDescriptorSize = 16;
inline constexpr size_t kUserDataExpressionSize = 64;  // sent for a field of kind 2
inline constexpr size_t kPreloadNameSize = 200;
// What an operation file keeps of the record behind the section: three sizes and three names.
inline constexpr size_t kUserDataFileTail = 6 + 3 * kPreloadNameSize;
// The most the section may take: the writer's user-data buffer.
inline constexpr size_t kUserDataLimit = 16384;

// Field kinds (descriptor byte 0).
enum UserDataKind : uint8_t {
    kUdPreload = 1,
    kUdExpression = 2,
    kUdSum = 3,
    kUdPlusOne = 4,
    kUdMinusOne = 5,
    kUdPlusStep = 6,
    kUdMinusStep = 7,
};
// Packings (descriptor byte 7).
enum UserDataPacking : uint8_t {
    kPackBinaryByte = 0x33,
    kPackBcdByte = 0xC3,
    kPackBinaryWord = 0x3C,
    kPackBcdWord = 0xCC,
};

struct UserDataSettings {
    std::array<uint8_t, kUserDataHeaderSize> header{};
    std::array<std::array<uint8_t, kUserDataDescriptorSize>, kUserDataFields> descriptors{};
    // Each field's value data: for each value its low n bytes, n the field's length in bytes.
    std::array<std::vector<uint8_t>, kUserDataFields> values;
    std::array<std::array<uint8_t, kUserDataExpressionSize + 1>, kUserDataFields> expressions{};
    std::array<std::string, kUserDataFields> preloadNames;  // at most 199 characters each
    uint16_t checksum = 0;  // the section's last checksum

    bool HasSetting() const { return header[0] == kUserDataTag; }
    uint8_t FieldCount() const { return header[1]; }
    bool FieldPresent(size_t i) const { return descriptors[i][0] != 0; }
    void Clear() { *this = UserDataSettings{}; }
    // The three value sizes and the three 200-byte names, as an operation file stores them.
    std::vector<uint8_t> FileTail() const;
};

// The section from the record: empty when the record has no field. With `multiRecord` (a writer
// of type 5, built for the writer) four records, each with a quarter of the values and its
// descriptors moved on by its place, each padded to a multiple of 64 bytes. The last checksum
// goes into the record.
std::vector<uint8_t> BuildUserDataSection(UserDataSettings& settings, bool multiRecord);
// Reads a section (single-record form) into the record: header, descriptors and each field's
// value data. False, with the record cleared, when the section is not a whole one: no tag, a size
// beyond `size`, descriptors or value data outside it, or a sum that does not check.
bool ReadUserDataSection(const uint8_t* data, size_t size, UserDataSettings* settings);

// The choices of one field as the user-data page makes them.
struct UserDataField {
    bool present = false;
    enum Source { kPreloadFile, kExpression, kSum } source = kPreloadFile;
    bool programArea = true;  // "Program"; else "EEData" or "Data"
    bool eeData = false;      // the area is "EEData" (ROM index 2)
    uint8_t romIndex = 0;     // the area's ROM index from the device image builder
    uint32_t offset = 0;      // in the area
    uint8_t lengthBytes = 1;  // 1 to 4
    bool checkEmpty = false;
    uint8_t packing = kPackBinaryByte;
    std::vector<uint32_t> values;  // preloaded or generated values
    std::string preloadName;
    std::string expression = "N+1";  // "N+1", "N-1", "N+%d", "N-%d" or another
    uint32_t seed = 0;
    bool seedGiven = true;  // the seed box is not empty
    // Sum.
    uint8_t sumRomIndex = 0;
    bool sumByWord = false;
    uint32_t sumStart = 0, sumEnd = 0;
};

// The command-line form of the choices ("/u" of the programmer): "data=" or "program=", then up to
// three comma-separated fields, each a dash-separated list: packing (1 Binary - Word, 2 BCD - Byte,
// 3 BCD - Word, else Binary - Byte), offset (hexadecimal), length in bytes, check-empty flag,
// source and its values: 0 and a preload file; 1 and 0 ("N+1"), 1 ("N-1") or "N+k"/"N-k", then
// the seed; 2 and the summed area's ROM index, a by-word flag, start and end (hexadecimal). The
// area's ROM index comes from the caller. False, with a reason, for a text that is not so.
bool ParseUserDataCommand(const std::string& text, uint8_t programRomIndex, uint8_t dataRomIndex,
                          std::array<UserDataField, kUserDataFields>* fields, std::string* reason);

// The record from the fields' choices (the page's OK, after its checks).
void FillUserDataSettings(const std::array<UserDataField, kUserDataFields>& fields, UserDataSettings* settings);

// What the checks need to know of the IC and the host.
struct UserDataLimits {
    uint32_t codeSize = 0, dataSize = 0, voiceSize = 0;
    uint32_t reservedWords = 0;  // at the end of the program ROM
    bool partialRange = false;   // the host's partial range is set
    uint32_t partialStart = 0, partialEnd = 0;
    bool memoryIc = false;  // kinds 4 and 5: the one area is "Data"
};
// The page's checks: every problem of every field, each field's under its heading; "" when
// there is none. `translate` turns the English texts into the user's language.
std::string CheckUserDataFields(const std::array<UserDataField, kUserDataFields>& fields, const UserDataLimits& limits,
                                std::string (*translate)(const std::string&, void*), void* context);

// A preload file's values: a ".txt" file one value per line (a line with "h" hexadecimal, else
// with "b" binary, else decimal), any other file its bytes as 4-byte values. False when it cannot
// be read, is empty, or holds more values than a field's 16-bit size allows.
enum class PreloadResult { kOk, kCannotOpen, kEmpty, kTooLarge };
PreloadResult ReadPreloadFile(const std::string& path, std::vector<uint32_t>* values);
std::vector<uint32_t> ParsePreloadText(const std::string& text);

// An expression written "N+k" or "N-k" with k in 0..255.
bool StepExpressionValid(const std::string& expression);

// The largest value of a field of n bytes.
uint32_t LargestFieldValue(uint8_t lengthBytes);

}  // namespace burnstation
