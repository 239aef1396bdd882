// Whole programs as a firmware engineer writes them, compiled by kcc2, linked with the run-time
// library and run in the simulator: each leaves its results in r[] (16 bytes at A0H of data bank
// 0) and stores A5H in `done` (FFH) when it has finished, and the bytes of r[] are checked against
// what C says. A program the compiler cannot translate must stop the compilation with a message
// that names the construct, never build into a program that runs wrong or fail in the assembler
// or the linker.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace runprograms {

struct Program {
    std::string name;
    std::string source;              // without the declarations of r[] and done
    std::vector<uint8_t> expected;   // r[0], r[1], ...; empty with an error
    std::string error;               // the compiler's message, when it must stop
    uint64_t cycles = 5'000'000;
};

// A program that must run and leave these bytes in r[], or stop with this message.
inline Program Runs(std::string name, std::string source, std::vector<uint8_t> expected) {
    return {std::move(name), std::move(source), std::move(expected), {}};
}
inline Program Stops(std::string name, std::string source, std::string error) {
    return {std::move(name), std::move(source), {}, std::move(error)};
}

// The declarations of r[] and done that every program is given in front of its source: r[] at
// A0H and done at FFH, on QX48C10 (whose bank 0 ends at 7FH) r[] at 60H and done at 7FH.
std::string Harness(const std::string& chip = "QX66X50");
// Builds the program with `compiler` (kcc2, kcc1a or kcc1c) for the chip and checks it.
void Check(const Program& p, const char* chip = "QX66X50", const char* compiler = "kcc2");

} // namespace runprograms
