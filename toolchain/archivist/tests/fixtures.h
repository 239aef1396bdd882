// Test fixtures: object records built byte by byte, small object modules as the assemblers lay
// them out, and the records of a file taken apart again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing/records.h"

namespace arctest {

using bltest::Rec;
using bltest::Records;

struct ObjectSpec {
    std::string source = "a.asm";
    std::vector<std::string> publics = {};
    uint16_t codeBytes = 8;   // length of the code section in bytes
    uint16_t dataBytes = 3;
    uint8_t codeAttr = 0x24;  // byte aligned
    uint8_t dataAttr = 0x24;
    bool debug = true;        // source list, line numbers, debug symbols and a block record
};

// An object module of a word-unit chip: header records, a code and a data section, its publics
// in the code section, one data record and, with debug, the debug records.
std::vector<Rec> ObjectRecords(const ObjectSpec& spec);
std::string Object(const ObjectSpec& spec);

struct StoredRecord {
    uint8_t type;
    std::string payload;
};
// The records of a buffer from `from` on, as far as they frame.
std::vector<StoredRecord> SplitRecords(std::string_view bytes, size_t from = 0);

} // namespace arctest
