// Tables of C cases compiled by kcc2 into one program, linked with the run-time library and run
// in the simulator: each case leaves its result in a variable of its own at a fixed address, and
// the value there is checked against what C says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/program.h"

namespace runcases {

// Bytes that cover the edges of both readings of a byte.
inline constexpr int kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};

using Case = bltest::ResultCase;

// Builds a program of the cases (the locals declared at the head of each function, several cases
// to a function so that the locals fit the chip's RAM), runs it until it has finished and checks
// every result, naming the case of a wrong one.
// The chip is the extended one unless named.
void RunAndCheck(const std::string& globals, const std::string& locals, const std::vector<Case>& cases,
                 const char* chip = "QX66X50");
// Runs the cases in as many programs as their results need.
void RunAll(const std::string& globals, const std::string& locals, const std::vector<Case>& cases,
            const char* chip = "QX66X50");
// Runs the cases `part` at a time: each function's locals take cells of their own, and the code of
// one program has to fit the chip's program memory.
void RunInParts(const std::string& globals, const std::string& locals, const std::vector<Case>& cases, size_t part);

// A table's C initialiser list of unsigned long constants: {3UL, 14UL}.
template <class T>
std::string List(const std::vector<T>& values) {
    std::string s;
    for (T v : values) s += (s.empty() ? "" : ", ") + std::to_string(v) + "UL";
    return "{" + s + "}";
}

// The values (k * mul + add) & mask of a table, k from 0 up to count - 1.
template <class T>
std::vector<T> Pattern(int count, int mul, int add, T mask = 0xFF) {
    std::vector<T> v;
    for (int k = 0; k < count; ++k) v.push_back(static_cast<T>(k * mul + add) & mask);
    return v;
}

// The low byte of v as a C constant: 0x7F.
std::string Hex(int v);
int Promoted(bool isSigned, int byte);
// A byte as a C constant of the type: hexadecimal for unsigned char, decimal for signed char.
std::string Literal(bool isSigned, int byte);

// Integer types of the compiler: name, size, signedness.
struct IntType {
    const char* name;
    int size;
    bool isSigned;
};
inline constexpr IntType kTypes[] = {{"unsigned char", 1, false}, {"signed char", 1, true}, {"int", 2, true},
                                     {"unsigned int", 2, false},  {"long", 4, true},        {"unsigned long", 4, false}};

// v reduced to the type, as C converts it.
int64_t Converted(const IntType& t, int64_t v);
// Operand values per size: zero, one, the edges of both readings and a pattern.
std::vector<uint64_t> Values(int size);
// A value as a constant of the type.
std::string Const(const IntType& t, uint64_t v);
uint32_t FloatBits(float f);

// Where a statement's operands live: locals (direct), globals (through the bank and [03H]),
// a global reached through a pointer held in a local or in a global.
enum class Place { Local, Global, LocalPointer, GlobalPointer };
inline constexpr Place kPlaces[] = {Place::Local, Place::Global, Place::LocalPointer, Place::GlobalPointer};
const char* PlaceName(Place p);

// One compound statement over x (the stored variable) and y: its text with X for the stored
// object, and what C leaves in x.
struct Update {
    std::string text;  // "X += y"
    std::function<int64_t(int64_t, int64_t)> c;
    bool usesY = true;
    bool usesX = true;  // false: x is only written, one x value suffices
};

// Runs every update for the type and place over the value table (x) and a few y values, and
// checks what x holds afterwards.
void RunUpdates(const IntType& t, Place place, const std::vector<Update>& updates, const std::vector<uint64_t>& ys);

} // namespace runcases
