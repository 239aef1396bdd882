#include "run_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "testing/program.h"

namespace runcases {
namespace {

// Results go to fixed addresses in data bank 0 of the chip, from here up; main marks its end in
// the last byte of the bank.
constexpr uint32_t kResults = 0xA0;
constexpr uint32_t kResultBytes = 80;  // the rest of the bank holds the programs' own variables
constexpr uint32_t kDone = 0xFF;
constexpr uint8_t kDoneMark = 0xA5;

} // namespace

std::string Hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

void RunAndCheck(const std::string& globals, const std::string& locals, const std::vector<Case>& cases, const char* chip) {
#ifdef KCC2_CASES_ROM_BANK
    // This build runs the cases of the extended chip in functions of program bank 1 of the chip
    // whose [04H] holds the program bank beside the data bank.
    if (std::strcmp(chip, "QX66X50") == 0) {
        bltest::RunResultCases({"QX48R30", "kcc2", kResults, kResultBytes, kDone, 10, kDoneMark, KCC2_CASES_ROM_BANK}, globals, locals,
                               cases);
        return;
    }
#endif
    bltest::RunResultCases({chip, "kcc2", kResults, kResultBytes, kDone, 10, kDoneMark}, globals, locals, cases);
}

void RunAll(const std::string& globals, const std::string& locals, const std::vector<Case>& cases, const char* chip) {
    for (size_t from = 0; from < cases.size();) {
        size_t to = from, bytes = 0;
        while (to < cases.size() && bytes + static_cast<size_t>(cases[to].size) <= kResultBytes) bytes += static_cast<size_t>(cases[to++].size);
        RunAndCheck(globals, locals, std::vector<Case>(cases.begin() + static_cast<std::ptrdiff_t>(from), cases.begin() + static_cast<std::ptrdiff_t>(to)), chip);
        from = to;
    }
}

void RunInParts(const std::string& globals, const std::string& locals, const std::vector<Case>& cases, size_t part) {
    for (size_t from = 0; from < cases.size(); from += part)
        RunAll(globals, locals,
               std::vector<Case>(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                 cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), from + part))));
}

int Promoted(bool isSigned, int byte) { return isSigned ? static_cast<int8_t>(byte) : byte; }

// A byte as a C constant of the type: hexadecimal for unsigned char, decimal for signed char.
std::string Literal(bool isSigned, int byte) { return isSigned ? std::to_string(static_cast<int8_t>(byte)) : Hex(byte); }

// v reduced to the type, as C converts it.
int64_t Converted(const IntType& t, int64_t v) {
    const int bits = 8 * t.size;
    const uint64_t u = static_cast<uint64_t>(v) & ((1ull << bits) - 1);
    if (t.isSigned && (u >> (bits - 1))) return static_cast<int64_t>(u) - static_cast<int64_t>(1ull << bits);
    return static_cast<int64_t>(u);
}

// Operand values per size: zero, one, the edges of both readings and a pattern.
std::vector<uint64_t> Values(int size) {
    if (size == 1) return {0x00, 0x01, 0x7F, 0x80, 0xFF};
    if (size == 2) return {0x0000, 0x0001, 0x00FF, 0x7FFF, 0x8000, 0xFFFF, 0x1234};
    return {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678};
}

// A value as a constant of the type.
std::string Const(const IntType& t, uint64_t v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%s)%lluUL", t.name, static_cast<unsigned long long>(v));
    return buf;
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

const char* PlaceName(Place p) {
    return p == Place::Local ? "locals" : p == Place::Global ? "globals" : p == Place::LocalPointer ? "through a local pointer" : "through a global pointer";
}

void RunUpdates(const IntType& t, Place place, const std::vector<Update>& updates, const std::vector<uint64_t>& ys) {
    const std::string T = t.name;
    std::string globals, locals, x = "x", y = "y", setup;
    switch (place) {
    case Place::Local: locals = "    " + T + " x;\n    " + T + " y;\n"; break;
    case Place::Global: globals = T + " gx;\n" + T + " gy;\n"; x = "gx"; y = "gy"; break;
    case Place::LocalPointer:
        globals = T + " gx;\n";
        locals = "    " + T + " y;\n    " + T + " *p;\n";
        x = "gx";
        setup = "    p = &gx;\n";
        break;
    case Place::GlobalPointer:
        globals = T + " gx;\n" + T + " *gp;\n";
        locals = "    " + T + " y;\n";
        x = "gx";
        setup = "    gp = &gx;\n";
        break;
    }
    const std::string target = place == Place::LocalPointer ? "(*p)" : place == Place::GlobalPointer ? "(*gp)" : x;
    std::vector<Case> cases;
    for (const Update& u : updates)
        for (uint64_t xv : u.usesX ? Values(t.size) : std::vector<uint64_t>{0x55})
            for (uint64_t yv : u.usesY ? ys : std::vector<uint64_t>{0}) {
                std::string stmt = u.text;
                for (size_t at; (at = stmt.find('X')) != std::string::npos;) stmt.replace(at, 1, target);
                for (size_t at = 0; (at = stmt.find('y', at)) != std::string::npos; at += y.size()) stmt.replace(at, 1, y);
                const int64_t sx = Converted(t, static_cast<int64_t>(xv)), sy = Converted(t, static_cast<int64_t>(yv));
                cases.push_back({"    " + x + " = " + Const(t, xv) + ";\n    " + y + " = " + Const(t, yv) + ";\n" + setup + "    " + stmt +
                                     ";\n    r = " + x + ";\n",
                                 Converted(t, u.c(sx, sy)), T + " " + PlaceName(place) + ": x " + std::to_string(sx) + ", y " +
                                     std::to_string(sy) + ": " + u.text,
                                 T, t.size});
            }
    SCOPED_TRACE(T + " " + PlaceName(place));
    RunAll(globals, locals, cases);
}

} // namespace runcases
