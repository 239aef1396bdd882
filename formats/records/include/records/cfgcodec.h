// The chip-file codec: turns a plain chip data file into its encoded form and back, file to file.
// Encoded form: "CFG", a check byte, then one stored byte per plain byte.
#pragma once

#include <string>
#include <string_view>

namespace chipdata {

// Result codes, shared by every copy of the codec.
enum CfgResult {
    CFG_OK = 0,
    CFG_SOURCE_OPEN = 1,
    CFG_DEST_OPEN = 2,
    CFG_READ = 3,
    CFG_WRITE = 4,
    CFG_SOURCE_CLOSE = 5,
    CFG_DEST_CLOSE = 6,
    CFG_BAD_FILE = 7,  // decoding: no "CFG" header, or the check does not add up
};

int EncodeCfgFile(const char* source, const char* destination);
int DecodeCfgFile(const char* source, const char* destination);

// In-memory forms of the same transform (for readers that decode into memory).
std::string EncodeCfgBytes(std::string_view plain);
// Returns CFG_OK or CFG_BAD_FILE; *plain receives the decoded bytes either way, as the file form does.
int DecodeCfgBytes(std::string_view encoded, std::string* plain);

} // namespace chipdata
