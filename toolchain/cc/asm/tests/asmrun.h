// Runs of the embedded assembler on fixture texts in a temporary folder, with the bundled chips,
// and the records of the object it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kccasm/embedded.h"
#include "testing/tempdir.h"

namespace kccasmtest {

struct ObjRecord {
    uint8_t type = 0;
    std::string payload;
};

struct AsmRun {
    kccasm::AssemblyResult result;
    std::string out;      // every text line the assembler wrote
    std::string source;   // the assembly text's path (error lines name it)
    std::string object;   // the object's bytes; "" when none was left
    std::string listing;  // "" when none
    std::vector<ObjRecord> records;
    // The bytes of the data records (0xA0) after their section and offset, in order.
    std::string Data() const;
    // The 16-bit words of Data().
    std::vector<uint16_t> Words() const;
    // The records of one type.
    std::vector<ObjRecord> Of(uint8_t type) const;
};

struct AsmOptions {
    std::string chip = "QX48C10";
    bool listing = false;
    bool debug = false;
    std::string name = "t";  // the files are <name>_asm_.c, <name>.obj, <name>.lst
};

AsmRun Assemble(const bltest::TempDir& dir, const std::string& text, const AsmOptions& o = {});

// The records of an object file; a record whose checksum does not make its bytes sum to 0 stops
// the list with a record of type 0.
std::vector<ObjRecord> ReadRecords(const std::string& bytes);

} // namespace kccasmtest
