// Runs the built mnemox in a temporary folder and takes its object files apart.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "testing/tempdir.h"

namespace asmtest {

// A chip for the program runs (the same instruction set as the unit tests' chip).
extern const char* const kToolChip;

struct ObjRecord {
    uint8_t type = 0;
    std::string payload;
};

// Every record of an object file; false (with why) when a record is cut short or does not sum to 0.
bool ReadObject(const std::string& bytes, std::vector<ObjRecord>& out, std::string& why);

// The data bytes of every LEDATA record of one section, placed at their offsets.
std::string SectionBytes(const std::vector<ObjRecord>& recs, uint32_t section);

std::string MnemoxPath();

class ToolRun {
public:
    // Runs mnemox, or the program at the path given.
    explicit ToolRun(std::string program = MnemoxPath());
    const bltest::TempDir& dir() const { return dir_; }
    std::string Write(const std::string& name, const std::string& text) const { return dir_.Write(name, text); }
    bool Exists(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> Files() const;

    // Runs the program with these arguments in the folder; standard output and error apart.
    plat::RunResult Run(const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) const;
    // Runs it through the shell with a file-size limit (in 512-byte blocks).
    plat::RunResult RunLimited(const std::vector<std::string>& args, int blocks) const;

private:
    bltest::TempDir dir_;
    std::string program_;
};

} // namespace asmtest
