// Whole assemblies in the test process, by mnemox or mnemoxg: command text, both passes and the
// object file, as the programs run them, in a temporary folder that holds the test chip.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mnemox/objrec.h"
#include "testing/tempdir.h"
#include "tool_fixture.h"

namespace asmtest {

enum class Build { Mnemox, Mnemoxg };

struct Assembled {
    uint32_t exitCode = 0;
    std::string text;  // every text the run sent, in order
    // Each message as "A0024@3" (code and line; "A0051@" without a line).
    std::vector<std::string> messages;
    bool object = false;  // an object file was left
    std::vector<ObjRecord> records;

    // The words of a code section (two bytes each, low byte first) and the bytes of a data section.
    std::vector<uint16_t> Words(uint32_t section = 1) const;
    std::string Bytes(uint32_t section) const { return SectionBytes(records, section); }
    // Every fix-up entry of the object, in record order.
    std::vector<mnemox::FixupEntry> Fixups() const;
};

class WholeRun {
public:
    explicit WholeRun(Build build);
    // Assembles prog.asm for the test chip with the options given before the file names.
    Assembled Assemble(const std::string& source, const std::string& options = "") const;
    const bltest::TempDir& dir() const { return dir_; }
    Build build() const { return build_; }

private:
    Build build_;
    bltest::TempDir dir_;
};

} // namespace asmtest
