// Test programs built with the suite's own tools and run in the simulator core: C sources compiled
// with kcc2 (or kcc1a), assembly sources assembled with mnemox, all linked by binder with the
// run-time library MATH6.LIB of the tool folder. Compiler and run-time tests check what such a program leaves in
// data memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/simrun.h"
#include "testing/tempdir.h"

namespace bltest {

// The values of a table cut to an integer of `bytes` bytes, each once, in the table's order: what a
// run test stores into a type of that width.
inline std::vector<uint64_t> DistinctValuesCutTo(const std::vector<uint64_t>& values, int bytes) {
    const uint64_t mask = bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
    std::vector<uint64_t> out;
    for (uint64_t v : values) {
        const uint64_t u = v & mask;
        bool seen = false;
        for (uint64_t o : out) seen = seen || o == u;
        if (!seen) out.push_back(u);
    }
    return out;
}

class TestProgram {
public:
    // `compiler` is the C compiler's program in the tool folder (kcc2, or kcc1a for one-bank chips).
    explicit TestProgram(std::string chip, std::string compiler = "kcc2");

    // A source of the program: a name ending in ".c" is compiled, any other is assembled.
    void Add(const std::string& name, const std::string& text);
    // Compiles, assembles and links into prog.tsk; false with log() naming the step that failed and
    // what the tool said. The C sources are also compiled with debug information (/Z) and linked
    // into prog_z.tsk, which must hold the same bytes: a difference fails the build too.
    bool Build();
    const std::string& log() const { return log_; }
    // A library the link takes after the run-time library (a C library file of the tool folder).
    void AddLibrary(const std::string& path) { libraries_.push_back(path); }
    // Options for binder ahead of the file fields ("/stack=6"), and what the link without /Z said.
    void SetLinkOptions(std::string options) { linkOptions_ = std::move(options); }
    const std::string& linkOutput() const { return linkOutput_; }
    std::string task() const { return dir_ / "prog.tsk"; }
    const std::string& chip() const { return chip_; }
    const TempDir& dir() const { return dir_; }

private:
    bool Step(const std::string& what, const std::string& program, const std::string& text);

    std::string chip_;
    std::string compiler_;
    TempDir dir_;
    std::vector<std::string> sources_;
    std::vector<std::string> libraries_;
    std::string log_;
    std::string linkOptions_;
    std::string linkOutput_;
    std::string lastOutput_;
};

// The run-time library that programs link with.
std::string RuntimeLibrary();

// The address a link map gives a symbol ("     2000h              _name"), -1 for none.
long MapSymbolAddress(const std::string& map, const std::string& name);

// Runs until the data byte at `address` holds `value` (a program's mark that it has finished);
// false when that does not happen within `maxCycles` cycles or the run stops on a bad instruction.
// `run` must be as loaded: the same program is run alongside from power-on by single steps over
// its first `kSteppedCycles` cycles, and every cycle count, interrupt entry, register, stack entry
// and data byte must agree with the run's after each slice of it (a difference fails the test).
inline constexpr uint64_t kSteppedCycles = 1'000'000;
bool RunUntilByte(SimRun& run, uint32_t address, uint8_t value, uint64_t maxCycles = 5'000'000);

// A compiler run test's case: statements that leave the result in r, the case's own variable.
struct ResultCase {
    std::string code;
    int64_t expected;  // the value r should hold, in its low `size` bytes
    std::string name;
    std::string type = "unsigned char";  // r's type, and its size in bytes
    int size = 1;
};

// Where one chip's run tests put their results: a fixed area from `results`, and the byte main
// sets to `doneMark` when every case has run.
struct ResultLayout {
    const char* chip;
    const char* compiler;
    uint32_t results;
    uint32_t resultBytes;
    uint32_t done;
    size_t casesPerFunction;  // few enough that a function's locals and temporaries fit the RAM
    uint8_t doneMark = 0xA5;
    int romBank = 0;  // the program bank the cases' functions are placed in ("#pragma rombank")
};

// Builds one program of the cases (`locals` declared at the head of each function that main
// calls), runs it to its finished mark and checks every result against its case, naming the case
// of a wrong one. The results must fit the layout's area.
void RunResultCases(const ResultLayout& layout, const std::string& globals, const std::string& locals,
                    const std::vector<ResultCase>& cases);

} // namespace bltest
