// Store statements compiled by kcc2, linked with the run-time library and run in the simulator:
// what each leaves in data memory against what C says, over tables of operand values. The stored
// object is a local (written directly), a global (through the bank and the memory pointer) or
// an object reached through a pointer held in a local or in a global.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

const IntType& Type(const char* name) {
    for (const IntType& t : kTypes)
        if (std::string(t.name) == name) return t;
    return kTypes[0];
}

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

// One statement over the stored object X, the operand Y (of X's type) and the byte count N, and
// what C leaves in X for the values of x, y and n.
struct Stmt {
    std::string text;
    std::function<int64_t(int64_t x, int64_t y, int n)> c;
    bool usesY = false;
    bool usesN = false;
};

std::string Replace(std::string s, char from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, 1, to);
    return s;
}

// Runs every statement over the x values (and the y values and counts it uses) with X at the
// place, and checks X afterwards. Y and N live where X's variable does (locals, or globals).
void RunStores(const IntType& t, Place place, const std::vector<Stmt>& stmts, const std::vector<uint64_t>& xs,
               const std::vector<uint64_t>& ys, const std::vector<int>& ns, const std::string& helpers = "") {
    const std::string T = t.name;
    const bool globals = place != Place::Local;
    const std::string x = globals ? "gx" : "x", y = globals ? "gy" : "y", n = globals ? "gn" : "n";
    std::string gdecl = globals ? T + " gx;\n" + T + " gy;\nunsigned char gn;\n" : "";
    std::string ldecl = globals ? "" : "    " + T + " x;\n    " + T + " y;\n    unsigned char n;\n";
    std::string setup, target = x;
    if (place == Place::LocalPointer) {
        ldecl += "    " + T + " *p;\n";
        setup = "    p = &gx;\n";
        target = "(*p)";
    } else if (place == Place::GlobalPointer) {
        gdecl += T + " *gp;\n";
        setup = "    gp = &gx;\n";
        target = "(*gp)";
    }
    std::vector<Case> cases;
    for (const Stmt& s : stmts)
        // a statement that only writes X needs one x value
        for (uint64_t xv : s.text.rfind("X = ", 0) == 0 && s.text.find('X', 4) == std::string::npos ? std::vector<uint64_t>{xs[0]} : xs)
            for (uint64_t yv : s.usesY ? ys : std::vector<uint64_t>{0})
                for (int nv : s.usesN ? ns : std::vector<int>{0}) {
                    const int64_t sx = Converted(t, static_cast<int64_t>(xv)), sy = Converted(t, static_cast<int64_t>(yv));
                    const std::string text = Replace(Replace(Replace(s.text, 'X', target), 'Y', y), 'N', n);
                    std::string code = "    " + x + " = " + Const(t, xv) + ";\n";
                    if (s.usesY) code += "    " + y + " = " + Const(t, yv) + ";\n";
                    if (s.usesN) code += "    " + n + " = " + std::to_string(nv) + ";\n";
                    code += setup + "    " + text + ";\n    r = " + x + ";\n";
                    std::string name = T + " " + PlaceName(place) + ": x " + std::to_string(sx);
                    if (s.usesY) name += ", y " + std::to_string(sy);
                    if (s.usesN) name += ", n " + std::to_string(nv);
                    cases.push_back({code, Converted(t, s.c(sx, sy, nv)), name + ": " + s.text, T, t.size});
                }
    SCOPED_TRACE(T + " " + PlaceName(place));
    RunAll(helpers + gdecl, ldecl, cases);
}

// A shift as C gives it for the operand's value. Counts at or beyond the promoted width are
// outside C; the compiler clears the value or fills it with its sign, as a shift of unbounded
// width would.
int64_t ShiftLeft(int64_t x, int n) { return n >= 64 ? 0 : static_cast<int64_t>(U(x) << n); }
int64_t ShiftRight(int64_t x, int n) { return x >> std::min(n, 63); }

const std::vector<int> kCounts = {0, 1, 7, 8, 15, 16, 31};

// The places in two groups, so that the wide tables run as several tests.
const std::vector<Place> kAllPlaces(std::begin(kPlaces), std::end(kPlaces));
const std::vector<Place> kVariables = {Place::Local, Place::Global};
const std::vector<Place> kPointers = {Place::LocalPointer, Place::GlobalPointer};

// Shifts by each count of the table, constant and in a byte variable, in place and from another
// variable.
// Constant counts with methods of their own beside those of the table: the nibble swap and its
// neighbours for a byte, the swap and the byte move plus a swap for two bytes, the three-byte
// move for four.
std::vector<int> ConstantCounts(int size) {
    std::vector<int> k = kCounts;
    const std::vector<int> more = size == 1 ? std::vector<int>{3, 4, 5} : size == 2 ? std::vector<int>{4, 12} : std::vector<int>{24};
    k.insert(k.end(), more.begin(), more.end());
    return k;
}

std::vector<Stmt> Shifts(int size) {
    std::vector<Stmt> out;
    for (int k : ConstantCounts(size)) {
        const std::string K = std::to_string(k);
        out.push_back({"X <<= " + K, [k](int64_t x, int64_t, int) { return ShiftLeft(x, k); }});
        out.push_back({"X >>= " + K, [k](int64_t x, int64_t, int) { return ShiftRight(x, k); }});
        out.push_back({"X = Y << " + K, [k](int64_t, int64_t y, int) { return ShiftLeft(y, k); }, true});
        out.push_back({"X = Y >> " + K, [k](int64_t, int64_t y, int) { return ShiftRight(y, k); }, true});
    }
    out.push_back({"X <<= N", [](int64_t x, int64_t, int n) { return ShiftLeft(x, n); }, false, true});
    out.push_back({"X >>= N", [](int64_t x, int64_t, int n) { return ShiftRight(x, n); }, false, true});
    out.push_back({"X = Y << N", [](int64_t, int64_t y, int n) { return ShiftLeft(y, n); }, true, true});
    out.push_back({"X = Y >> N", [](int64_t, int64_t y, int n) { return ShiftRight(y, n); }, true, true});
    return out;
}

// Values whose bits show a shift's direction and fill: the sign bit alone, all ones, and a
// pattern with both ends set.
std::vector<uint64_t> ShiftValues(int size) {
    if (size == 1) return {0x80, 0xFF, 0x81};
    if (size == 2) return {0x8000, 0xFFFF, 0x8181};
    return {0x80000000, 0xFFFFFFFF, 0x81818181};
}

void RunShifts(int size, const std::vector<Place>& places) {
    for (const IntType& t : kTypes)
        if (t.size == size)
            for (Place place : places) {
                std::vector<uint64_t> xs = ShiftValues(size);
                RunStores(t, place, Shifts(size), xs, {ShiftValues(size)[2]}, kCounts);
            }
}

// A variable count that is the shifted variable itself (x = y << x): the count is read before the
// copy of y overwrites it.
TEST(CompiledStores, ShiftsByTheStoredVariable) {
    const std::vector<Stmt> stmts = {{"X = Y << X", [](int64_t x, int64_t y, int) { return ShiftLeft(y, static_cast<int>(x)); }, true},
                                     {"X = Y >> X", [](int64_t x, int64_t y, int) { return ShiftRight(y, static_cast<int>(x)); }, true}};
    for (const IntType& t : kTypes)
        for (Place place : kAllPlaces) {
            std::vector<uint64_t> counts = {0, 1, 3, 7};
            if (t.size > 1) counts.insert(counts.end(), {9, 15});
            if (t.size > 2) counts.push_back(24);
            RunStores(t, place, stmts, counts, {ShiftValues(t.size)[2]}, {});
        }
}

// The same where the variable is a member or an element at a constant index, whose address has a
// name of its own for each use (x.m = y << x.m), or lies at a fixed address; and a count that is
// another byte of a fixed variable, or a neighbour of the stored one, which the shift still reads.
TEST(CompiledStores, ShiftsByAMemberOrElementItself) {
    std::string globals, locals;
    std::vector<Case> cases;
    unsigned fixedAt = 0x70;  // bank 0, below the results
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const IntType& t = kTypes[i];
        const std::string T = t.name, I = std::to_string(i);
        char at[16];
        std::snprintf(at, sizeof at, "0x%X", fixedAt);
        fixedAt += 2 * static_cast<unsigned>(t.size);
        globals += "struct S" + I + " { unsigned char pad; " + T + " m; };\n" + T + " fa" + I + "[2] @ " + at + ";\n";
        locals += "    struct S" + I + " s" + I + ";\n    " + T + " a" + I + "[3];\n    " + T + " y" + I + ";\n";
        std::vector<int> counts = {0, 1, 3, 7};
        if (t.size > 1) counts.insert(counts.end(), {9, 15});
        if (t.size > 2) counts.push_back(24);
        const uint64_t yv = ShiftValues(t.size)[2];
        const int64_t y = Converted(t, static_cast<int64_t>(yv));
        for (int n : counts)
            for (const char* op : {"<<", ">>"}) {
                const bool left = op[0] == '<';
                const int64_t want = Converted(t, left ? ShiftLeft(y, n) : ShiftRight(y, n));
                const std::string N = std::to_string(n), set = "    y" + I + " = " + Const(t, yv) + ";\n";
                for (const std::string& x : {"s" + I + ".m", "a" + I + "[2]", "fa" + I + "[1]"})
                    cases.push_back({set + "    " + x + " = " + N + ";\n    " + x + " = y" + I + " " + op + " " + x + ";\n    r = " + x + ";\n",
                                     want, T + " " + x + " = y " + op + " " + x + ", " + N, T, t.size});
                // the count a neighbour: the element before, and the byte above a fixed element
                cases.push_back({set + "    a" + I + "[1] = " + N + ";\n    a" + I + "[2] = y" + I + " " + op + " a" + I + "[1];\n    r = a" + I + "[2];\n",
                                 want, T + " a[2] = y " + op + " a[1], " + N, T, t.size});
                if (t.size > 1)
                    cases.push_back({set + "    fa" + I + "[0] = " + std::to_string(n << 8) + ";\n    fa" + I + "[0] = y" + I + " " + op +
                                         " *((unsigned char *)fa" + I + " + 1);\n    r = fa" + I + "[0];\n",
                                     want, T + " fa[0] = y " + op + " its byte 1, " + N, T, t.size});
            }
    }
    RunAll(globals, locals, cases);
}

TEST(CompiledStores, ByteShiftsOfVariables) { RunShifts(1, kVariables); }
TEST(CompiledStores, ByteShiftsThroughPointers) { RunShifts(1, kPointers); }
TEST(CompiledStores, TwoByteShiftsOfVariables) { RunShifts(2, kVariables); }
TEST(CompiledStores, TwoByteShiftsThroughPointers) { RunShifts(2, kPointers); }
TEST(CompiledStores, FourByteShiftsOfVariables) { RunShifts(4, kVariables); }
TEST(CompiledStores, FourByteShiftsThroughPointers) { RunShifts(4, kPointers); }

// A case whose statements leave the result in r, named by its code.
void Add(std::vector<Case>& to, const std::string& code, uint64_t expected, const std::string& type, int size) {
    to.push_back({code, static_cast<int64_t>(expected), code, type, size});
}

// An element type of the pointer and copy tables, with a value of its own and the bytes that
// value leaves in memory.
struct Elem {
    const char* name;
    int size;
    std::string value;  // a C constant of the type
    uint64_t bits;      // its bytes
};

std::vector<Elem> Elems() {
    return {{"unsigned char", 1, "0xC3", 0xC3},
            {"int", 2, "-12345", U(-12345) & 0xFFFF},
            {"long", 4, "-19088744L", U(-19088744) & 0xFFFFFFFF},
            {"float", 4, "-2.5", FloatBits(-2.5f)}};
}

// Stores through pointers and at computed addresses: elements of a banked array and of a local
// array at a variable index, through a pointer held in a local or in a global, at a constant
// offset and at a variable one added or taken away; the stored value is zero, a constant, a
// variable of the type or an unsigned byte (a narrow value clears the upper bytes). The element
// gets the value; the elements beside it keep theirs.
void RunPointerStores(int size, bool isFloat) {
    for (const Elem& e : Elems()) {
        if (e.size != size || (std::string(e.name) == "float") != isFloat) continue;
        const std::string E = e.name;
        const bool isFloat = E == "float";
        struct Value {
            std::string text;
            uint64_t bits;
        };
        std::vector<Value> values = {{"0", 0}, {"v", e.bits}, {isFloat ? "1.5" : "5", isFloat ? FloatBits(1.5f) : 5}};
        if (!isFloat) values.push_back({"c", 0xA7});
        const std::string fill = "    f0 = 0;\n    f1 = 90;\n    ga[0] = f0;\n    ga[1] = f1;\n    ga[2] = f0;\n    ga[3] = f1;\n";
        const uint64_t f1 = isFloat ? FloatBits(90.0f) : 90;
        std::vector<Case> cases;
        for (int k : {0, 1, 3})
            for (const Value& v : values) {
                const std::string K = std::to_string(k), N = std::to_string(k ^ 1);
                const std::string set = "    i = " + K + ";\n    v = " + e.value + ";\n    c = 0xA7;\n";
                const std::string forms[] = {
                    "    ga[i] = " + v.text + ";\n",
                    "    p = ga;\n    p[i] = " + v.text + ";\n",
                    "    p = ga;\n    p[" + K + "] = " + v.text + ";\n",
                    "    p = &ga[3];\n    i = " + std::to_string(3 - k) + ";\n    *(p - i) = " + v.text + ";\n",
                    "    p = &ga[" + K + "];\n    *p = " + v.text + ";\n",
                    "    gp = ga + " + K + ";\n    *gp = " + v.text + ";\n",
                    "    gp = ga;\n    gp[i] = " + v.text + ";\n",
                };
                for (const std::string& form : forms) {
                    Add(cases, fill + set + form + "    r = ga[" + K + "];\n", v.bits, E, e.size);
                    if (v.text == "v") Add(cases, fill + set + form + "    r = ga[" + N + "];\n", (k ^ 1) & 1 ? f1 : 0, E, e.size);
                }
                if (k < 2) {
                    const std::string local = "    f1 = 90;\n    la[" + N + "] = f1;\n" + set + "    la[i] = " + v.text + ";\n";
                    Add(cases, local + "    r = la[" + K + "];\n", v.bits, E, e.size);
                    if (v.text == "v") Add(cases, local + "    r = la[" + N + "];\n", f1, E, e.size);
                }
            }
        SCOPED_TRACE(E);
        RunInParts(E + " ga[4];\n" + E + " *gp;\n" + E + " f0;\n" + E + " f1;\n",
                   "    " + E + " *p;\n    unsigned char i;\n    unsigned char c;\n    " + E + " v;\n    " + E + " la[2];\n", cases, 10);
    }
}

TEST(CompiledStores, ByteStoresThroughPointersAndAtComputedAddresses) { RunPointerStores(1, false); }
TEST(CompiledStores, TwoByteStoresThroughPointersAndAtComputedAddresses) { RunPointerStores(2, false); }
TEST(CompiledStores, FourByteStoresThroughPointersAndAtComputedAddresses) { RunPointerStores(4, false); }
TEST(CompiledStores, FloatStoresThroughPointersAndAtComputedAddresses) { RunPointerStores(4, true); }

// Copies from memory into a variable: array elements of a banked and of a local array at a
// variable index into a local and into a global, through a pointer held in a global or in a
// local, plain and indexed; what arrives is the source's value, and the source keeps it.
TEST(CompiledStores, MemoryToMemoryCopies) {
    std::vector<Elem> elems = Elems();
    elems.insert(elems.begin() + 1, Elem{"signed char", 1, "-93", 0xA3});
    for (const Elem& e : elems) {
        const std::string E = e.name;
        std::vector<Case> cases;
        for (int k : {0, 1, 3}) {
            const std::string K = std::to_string(k), set = "    i = " + K + ";\n    ga[" + K + "] = " + e.value + ";\n";
            const std::string lset = "    i = " + std::to_string(k & 1) + ";\n    la[i] = " + e.value + ";\n";
            const std::string forms[] = {
                set + "    x = ga[i];\n    r = x;\n",
                set + "    g = ga[i];\n    r = g;\n",
                lset + "    x = la[i];\n    r = x;\n",
                lset + "    g = la[i];\n    r = g;\n",
                lset + "    g = la[i];\n    r = la[i];\n",
                set + "    gp = &ga[" + K + "];\n    x = *gp;\n    r = x;\n",
                set + "    gp = ga;\n    x = gp[i];\n    r = x;\n",
                set + "    p = ga;\n    x = p[i];\n    r = x;\n",
                set + "    p = &ga[" + K + "];\n    g = *p;\n    r = g;\n",
                set + "    p = &ga[" + K + "];\n    x = *p;\n    r = ga[i];\n",
                set + "    g = ga[" + K + "];\n    x = g;\n    r = x;\n",
            };
            for (const std::string& f : forms) Add(cases, f, e.bits, E, e.size);
        }
        SCOPED_TRACE(E);
        RunInParts(E + " ga[4];\n" + E + " *gp;\n" + E + " g;\n",
                   "    " + E + " *p;\n    unsigned char i;\n    " + E + " x;\n    " + E + " la[2];\n", cases, 20);
    }
}

// Constant tables in program memory read at a variable index and stored to data memory: bytes,
// words, longs and floats into a local, into a banked global and through a data pointer held in
// a local, at the first, a middle and the last element.
TEST(CompiledStores, TableReadsStoredToDataMemory) {
    const std::vector<uint64_t> tb = {0x00, 0x81, 0x7F, 0xFF, 0x12};
    const std::vector<uint64_t> tw = {0x0000, 0x8001, 0x7FFF, 0xFFFF, 0x1234};
    const std::vector<uint64_t> tl = {0, 0x80000001, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678};
    const float tf[] = {1.5f, -2.25f, 1000.5f, -0.125f, 3.0f};
    const std::string globals = "const unsigned char tb[5] = " + List(tb) + ";\nconst unsigned int tw[5] = " + List(tw) +
                                ";\nconst unsigned long tl[5] = " + List(tl) + ";\nconst float tf[5] = {1.5, -2.25, 1000.5, -0.125, 3.0};\n" +
                                "unsigned char gb;\nunsigned int gw;\nunsigned long gl;\nfloat gf;\n"
                                "unsigned char ab[2];\nunsigned int aw[2];\nunsigned long al[2];\nfloat af[2];\n";
    struct Table {
        const char* name;
        const char* type;
        int size;
        const char* local;
        const char* global;
        const char* array;
    };
    const Table tables[] = {{"tb", "unsigned char", 1, "x", "gb", "ab"},
                            {"tw", "unsigned int", 2, "w", "gw", "aw"},
                            {"tl", "unsigned long", 4, "l", "gl", "al"},
                            {"tf", "float", 4, "f", "gf", "af"}};
    std::vector<Case> cases;
    for (const Table& t : tables)
        for (int k : {0, 2, 4}) {
            const std::string K = std::to_string(k), T = t.name, set = "    i = " + K + ";\n";
            const uint64_t want = T == "tb" ? tb[k] : T == "tw" ? tw[k] : T == "tl" ? tl[k] : FloatBits(tf[k]);
            Add(cases, set + "    " + t.local + " = " + T + "[i];\n    r = " + t.local + ";\n", want, t.type, t.size);
            Add(cases, set + "    " + t.global + " = " + T + "[i];\n    r = " + t.global + ";\n", want, t.type, t.size);
            Add(cases, set + "    " + t.array + "[1] = " + T + "[i];\n    r = " + t.array + "[1];\n", want, t.type, t.size);
            Add(cases, set + "    p" + t.local + " = &" + t.array + "[1];\n    *p" + t.local + " = " + T + "[i];\n    r = " + t.array + "[1];\n", want,
                t.type, t.size);
        }
    RunInParts(globals,
               "    unsigned char i;\n    unsigned char x;\n    unsigned int w;\n    unsigned long l;\n    float f;\n"
               "    unsigned char *px;\n    unsigned int *pw;\n    unsigned long *pl;\n    float *pf;\n",
               cases, 10);
}

// Pointer values stored: data pointers moved by one, by constants and by a variable, up and
// down, in locals and in banked globals, copied between them, made from the address of a
// banked and of a local object, and stepped after use (*p++); pointers into a constant table
// moved the same ways. What the pointer then reads is the element C says.
TEST(CompiledStores, PointerValues) {
    const std::string globals = "unsigned char ga[8];\nunsigned char *gp;\nunsigned char *gq;\nunsigned char g;\n"
                                "const unsigned char tb[8] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};\n"
                                "const unsigned char *gcp;\n"
                                "void fill(void)\n{\n    unsigned char k;\n    for (k = 0; k < 8; k++)\n        ga[k] = k + 0x10;\n}\n";
    const std::string locals = "    unsigned char *p;\n    unsigned char *q;\n    unsigned char i;\n    unsigned char la[2];\n"
                               "    const unsigned char *cp;\n";
    struct Form {
        std::string code;
        uint64_t want;
    };
    const Form forms[] = {
        {"p = ga;\n    p = p + 1;\n    r = *p;", 0x11},
        {"p = &ga[5];\n    p = p - 1;\n    r = *p;", 0x14},
        {"p = ga;\n    p += 3;\n    r = *p;", 0x13},
        {"p = &ga[6];\n    p -= 2;\n    r = *p;", 0x14},
        {"p = ga;\n    p++;\n    p++;\n    r = *p;", 0x12},
        {"p = &ga[7];\n    p--;\n    r = *p;", 0x16},
        {"p = ga;\n    i = 5;\n    q = p + i;\n    r = *q;", 0x15},
        {"p = &ga[7];\n    i = 5;\n    q = p - i;\n    r = *q;", 0x12},
        {"p = &ga[7];\n    i = 5;\n    p = p - i;\n    r = *p;", 0x12},
        {"gp = ga;\n    gp = gp + 1;\n    r = *gp;", 0x11},
        {"gp = ga;\n    gp++;\n    r = *gp;", 0x11},
        {"gp = &ga[5];\n    gp--;\n    r = *gp;", 0x14},
        {"gp = &ga[5];\n    gp = gp - 1;\n    r = *gp;", 0x14},
        {"gp = ga;\n    gp += 3;\n    r = *gp;", 0x13},
        {"gp = &ga[6];\n    gp -= 2;\n    r = *gp;", 0x14},
        {"gp = ga;\n    i = 6;\n    gp = gp + i;\n    r = *gp;", 0x16},
        {"gp = &ga[7];\n    i = 6;\n    gp = gp - i;\n    r = *gp;", 0x11},
        {"p = &ga[2];\n    gp = p;\n    r = *gp;", 0x12},
        {"gp = &ga[3];\n    p = gp;\n    r = *p;", 0x13},
        {"gp = &ga[3];\n    gq = gp;\n    r = *gq;", 0x13},
        {"p = ga;\n    i = 4;\n    gp = p + i;\n    r = *gp;", 0x14},
        {"gp = ga;\n    i = 4;\n    p = gp + i;\n    r = *p;", 0x14},
        {"i = 4;\n    gp = ga + i;\n    r = *gp;", 0x14},
        {"i = 4;\n    gp = &ga[i];\n    r = *gp;", 0x14},
        {"gp = &g;\n    g = 0x5C;\n    r = *gp;", 0x5C},
        {"p = &g;\n    *p = 0x5D;\n    r = g;", 0x5D},
        {"gp = la;\n    *gp = 0x5E;\n    r = la[0];", 0x5E},
        {"gp = &la[1];\n    la[1] = 0x5F;\n    r = *gp;", 0x5F},
        {"i = 1;\n    p = la + i;\n    *p = 0x60;\n    r = la[1];", 0x60},
        {"p = ga;\n    for (i = 0; i < 3; i++)\n        *p++ = i + 0x40;\n    r = ga[2];", 0x42},
        {"p = ga;\n    for (i = 0; i < 3; i++)\n        *p++ = i + 0x40;\n    r = *p;", 0x13},
        {"gp = ga;\n    *gp++ = 0x77;\n    r = *gp;", 0x11},
        {"gp = ga;\n    *gp++ = 0x77;\n    r = ga[0];", 0x77},
        {"p = &ga[2];\n    q = p++;\n    r = *q;", 0x12},
        {"p = &ga[2];\n    q = p++;\n    r = *p;", 0x13},
        {"gp = &ga[2];\n    gq = gp++;\n    r = *gq;", 0x12},
        {"gp = &ga[2];\n    gq = gp++;\n    r = *gp;", 0x13},
        {"gp = &ga[2];\n    gq = gp--;\n    r = *gp;", 0x11},
        {"cp = tb;\n    cp = cp + 3;\n    r = *cp;", 0x33},
        {"cp = &tb[6];\n    cp -= 2;\n    r = *cp;", 0x34},
        {"i = 5;\n    cp = tb + i;\n    r = *cp;", 0x35},
        {"i = 2;\n    gcp = &tb[i];\n    r = *gcp;", 0x32},
        {"gcp = tb;\n    gcp++;\n    gcp += 2;\n    r = *gcp;", 0x33},
    };
    std::vector<Case> cases;
    for (const Form& f : forms) Add(cases, "    fill();\n    " + f.code + "\n", f.want, "unsigned char", 1);
    RunInParts(globals, locals, cases, 30);
}

// An address stored into a banked array of pointers at a byte offset (*(T **)((char *)pa + i)
// = &v): both bytes reach the element the offset names, the bank byte too, whether the old
// pointer there was into bank 1 and the new one to a local, or the other way round.
TEST(CompiledStores, AddressStoredAtAByteOffset) {
    const std::string globals = "unsigned char g1 @ 0x1C0;\nunsigned char *gpa[4];\n";
    const std::string locals = "    unsigned char lb;\n    unsigned char i;\n";
    const std::string set = "    lb = 0x5A;\n    g1 = 0xC3;\n    for (i = 0; i < 4; i++)\n        gpa[i] = &g1;\n    gpa[2] = &lb;\n";
    std::vector<Case> cases;
    for (int k : {0, 1, 3}) {
        const std::string K = std::to_string(k), I = std::to_string(2 * k);
        Add(cases, set + "    i = " + I + ";\n    *(unsigned char **)((unsigned char *)gpa + i) = &lb;\n    r = *gpa[" + K + "];\n", 0x5A,
            "unsigned char", 1);
        Add(cases, set + "    gpa[" + K + "] = &lb;\n    i = " + I + ";\n    *(unsigned char **)((unsigned char *)gpa + i) = &g1;\n    r = *gpa[" + K +
                       "];\n", 0xC3, "unsigned char", 1);
    }
    // the neighbours keep their pointers
    Add(cases, set + "    i = 2;\n    *(unsigned char **)((unsigned char *)gpa + i) = &lb;\n    r = *gpa[0] + *gpa[2];\n", (0xC3 + 0x5A) & 0xFF,
        "unsigned char", 1);
    RunAll(globals, locals, cases);
}

// Post-steps whose old value goes to a register variable (r = v++): the variable steps in place
// after the copy, with the carry or borrow across its bytes, in a local and in a banked global;
// the copy keeps the old value.
TEST(CompiledStores, PostStepsCopiedToRegisterVariables) {
    struct Form {
        const char* type;
        int size;
        std::string code;
        uint64_t want;
    };
    const Form forms[] = {
        {"unsigned char", 1, "gb = 0x41;\n    rb = gb++;\n    r = gb;", 0x42},
        {"unsigned char", 1, "gb = 0x41;\n    rb = gb++;\n    r = rb;", 0x41},
        {"unsigned char", 1, "gb = 0x00;\n    rb = gb--;\n    r = gb;", 0xFF},
        {"unsigned char", 1, "b = 0xFF;\n    rb = b++;\n    r = b;", 0x00},
        {"unsigned int", 2, "gw = 0x00FF;\n    rw = gw++;\n    r = gw;", 0x0100},
        {"unsigned int", 2, "gw = 0x0100;\n    rw = gw--;\n    r = gw;", 0x00FF},
        {"unsigned int", 2, "gw = 0xFFFF;\n    rw = gw++;\n    r = gw;", 0x0000},
        {"unsigned int", 2, "w = 0x00FF;\n    rw = w++;\n    r = w;", 0x0100},
        {"unsigned int", 2, "w = 0x00FF;\n    rw = w++;\n    r = rw;", 0x00FF},
        {"unsigned int", 2, "w = 0x0000;\n    rw = w--;\n    r = w;", 0xFFFF},
        {"unsigned long", 4, "gl = 0x0000FFFFUL;\n    rl = gl++;\n    r = gl;", 0x00010000},
        {"unsigned long", 4, "gl = 0x01000000UL;\n    rl = gl--;\n    r = gl;", 0x00FFFFFF},
        {"unsigned long", 4, "l = 0xFFFFFFFFUL;\n    rl = l++;\n    r = l;", 0},
        {"unsigned long", 4, "l = 0x00FFFFFFUL;\n    rl = l++;\n    r = rl;", 0x00FFFFFF},
        {"unsigned char", 1, "fill();\n    rp = &ga[2];\n    gq = rp++;\n    r = *gq;", 0x12},
        {"unsigned char", 1, "fill();\n    rp = &ga[2];\n    q = rp++;\n    r = *rp;", 0x13},
        {"unsigned char", 1, "fill();\n    rp = &ga[2];\n    gq = rp--;\n    r = *rp;", 0x11},
        {"unsigned char", 1, "fill();\n    gp = &ga[5];\n    q = gp++;\n    r = *gp;", 0x16},
    };
    std::vector<Case> cases;
    for (const Form& f : forms) Add(cases, "    " + f.code + "\n", f.want, f.type, f.size);
    RunAll("unsigned char ga[8];\nunsigned char *gp;\nunsigned char *gq;\nunsigned char gb;\nunsigned int gw;\nunsigned long gl;\n"
           "void fill(void)\n{\n    unsigned char k;\n    for (k = 0; k < 8; k++)\n        ga[k] = k + 0x10;\n}\n",
           "    register unsigned char rb;\n    register unsigned int rw;\n    register unsigned long rl;\n    register unsigned char *rp;\n"
           "    unsigned char b;\n    unsigned int w;\n    unsigned long l;\n    unsigned char *q;\n",
           cases);
}

// Far pointers (a table of 256 bytes or more makes the tables far): pad takes entries 0 to 254,
// so big[0] is entry 255 and big[256] entry 511, where a step carries into the index's high
// byte. Pointers in a local and in a global are set to table objects (one whose index fits a
// byte), stepped by one, by constants and by a variable across those entries, copied and
// post-stepped; each then reads the element C says.
TEST(CompiledStores, FarPointerValues) {
    const std::vector<uint64_t> pad = Pattern<uint64_t>(255, 7, 3), big = Pattern<uint64_t>(300, 13, 5);
    const std::string globals = "const unsigned char pad[255] = " + List(pad) + ";\nconst unsigned char big[300] = " + List(big) +
                                ";\nconst unsigned char *gcp;\nconst unsigned char *gcq;\n";
    const std::string locals = "    const unsigned char *cp;\n    const unsigned char *cq;\n    unsigned int n;\n";
    struct Form {
        std::string code;
        uint64_t want;
    };
    const Form forms[] = {
        {"cp = &big[0];\n    cp++;\n    r = *cp;", big[1]},
        {"cp = &big[1];\n    cp--;\n    r = *cp;", big[0]},
        {"cp = &big[256];\n    cp = cp + 1;\n    r = *cp;", big[257]},
        {"cp = &big[257];\n    cp = cp - 1;\n    r = *cp;", big[256]},
        {"gcp = &big[0];\n    gcp++;\n    r = *gcp;", big[1]},
        {"gcp = &big[1];\n    gcp--;\n    r = *gcp;", big[0]},
        {"gcp = &big[256];\n    gcp = gcp + 1;\n    r = *gcp;", big[257]},
        {"gcp = &big[257];\n    gcp = gcp - 1;\n    r = *gcp;", big[256]},
        {"cp = big;\n    cp += 2;\n    r = *cp;", big[2]},
        {"cp = &big[3];\n    cp -= 2;\n    r = *cp;", big[1]},
        {"cp = &big[10];\n    cp += 260;\n    r = *cp;", big[270]},
        {"cp = &big[299];\n    cp -= 290;\n    r = *cp;", big[9]},
        {"gcp = &big[1];\n    gcp += 258;\n    r = *gcp;", big[259]},
        {"gcp = &big[258];\n    gcp -= 3;\n    r = *gcp;", big[255]},
        {"gcp = &big[299];\n    gcp -= 290;\n    r = *gcp;", big[9]},
        {"cp = &big[100];\n    gcp = cp;\n    r = *gcp;", big[100]},
        {"gcp = &big[200];\n    cp = gcp;\n    r = *cp;", big[200]},
        {"n = 280;\n    cp = big + n;\n    r = *cp;", big[280]},
        {"n = 280;\n    gcp = &big[n];\n    r = *gcp;", big[280]},
        {"n = 3;\n    cp = &big[254];\n    cp = cp + n;\n    r = *cp;", big[257]},
        {"cp = &pad[5];\n    r = *cp;", pad[5]},
        {"gcp = &pad[7];\n    r = *gcp;", pad[7]},
        {"gcp = big + 40;\n    r = *gcp;", big[40]},
    };
    std::vector<Case> cases;
    for (const Form& f : forms) Add(cases, "    " + f.code + "\n", f.want, "unsigned char", 1);
    RunInParts(globals, locals, cases, 40);
}

// x values of the arithmetic tables: those of run_cases and, for four bytes, values whose
// borrow stops at each byte.
std::vector<uint64_t> ArithValues(int size) {
    std::vector<uint64_t> v = Values(size);
    if (size == 4) v.pop_back();  // the pattern: the borrow values below cover the bytes
    if (size == 2) v.push_back(0x0100);
    if (size == 4) v.insert(v.end(), {0x00000100, 0x00010000, 0x01000000, 0x01000005});
    return v;
}

std::vector<uint64_t> Ys(int size) {
    return size == 1 ? std::vector<uint64_t>{0x01, 0x80, 0xFF}
         : size == 2 ? std::vector<uint64_t>{0x0001, 0x8000, 0xFFFF, 0x01FF}
                     : std::vector<uint64_t>{1, 0x80000000, 0xFFFFFFFF, 0x00FF00FF};
}

// Sums and differences stored from other variables and constants, a byte added and taken away
// in place (zero-extended), and the variable on either side.
void RunAddAndSubtract(int size, const std::vector<Place>& places, int onlySigned = -1) {
    const std::vector<Stmt> stmts = {
        {"X = Y + 1", [](int64_t, int64_t y, int) { return y + 1; }, true},
        {"X = Y - 1", [](int64_t, int64_t y, int) { return y - 1; }, true},
        {"X = Y + 5", [](int64_t, int64_t y, int) { return y + 5; }, true},
        {"X = Y - 5", [](int64_t, int64_t y, int) { return y - 5; }, true},
        {"X = Y + 300", [](int64_t, int64_t y, int) { return y + 300; }, true},
        {"X = 300 - Y", [](int64_t, int64_t y, int) { return 300 - y; }, true},
        {"X = Y + X", [](int64_t x, int64_t y, int) { return y + x; }, true},
        {"X = Y - X", [](int64_t x, int64_t y, int) { return y - x; }, true},
        {"X += N", [](int64_t x, int64_t, int n) { return x + n; }, false, true},
        {"X -= N", [](int64_t x, int64_t, int n) { return x - n; }, false, true},
        {"X -= 1", [](int64_t x, int64_t, int) { return x - 1; }},
        {"X -= 200", [](int64_t x, int64_t, int) { return x - 200; }},
        {"X += 0x1234", [](int64_t x, int64_t, int) { return x + 0x1234; }},
    };
    for (const IntType& t : kTypes)
        if (t.size == size && (onlySigned < 0 || t.isSigned == (onlySigned == 1)))
            for (Place place : places) RunStores(t, place, stmts, ArithValues(t.size), Ys(t.size), {1, 0xFF});
}

TEST(CompiledStores, AddAndSubtractBytes) { RunAddAndSubtract(1, kAllPlaces); }
TEST(CompiledStores, AddAndSubtractTwoBytes) { RunAddAndSubtract(2, kAllPlaces); }
TEST(CompiledStores, AddAndSubtractLongVariables) { RunAddAndSubtract(4, kVariables, 1); }
TEST(CompiledStores, AddAndSubtractUnsignedLongVariables) { RunAddAndSubtract(4, kVariables, 0); }
TEST(CompiledStores, AddAndSubtractLongsThroughPointers) { RunAddAndSubtract(4, kPointers, 1); }
TEST(CompiledStores, AddAndSubtractUnsignedLongsThroughPointers) { RunAddAndSubtract(4, kPointers, 0); }

// Operands of the bitwise tables: every byte's value shows whether its own byte was combined.
std::vector<uint64_t> BitValues(int size) {
    if (size == 1) return Values(1);
    if (size == 2) return {0x0000, 0xFFFF, 0x8001, 0x1234};
    return {0, 0xFFFFFFFF, 0x80000001, 0x12345678};
}

std::vector<uint64_t> BitYs(int size) {
    if (size == 1) return Ys(1);
    if (size == 2) return {0x00FF, 0xFFFF, 0x0001};
    return {0x00FF00FF, 0xFFFFFFFF, 0x00000001};
}

// AND, OR and exclusive OR from values, with byte and two-byte masks, a negated and a
// complemented operand, and complement and negation of another variable; a mask of a value
// computed from X is not a mask of X in place (kcc2 once stored X & mask for the long forms).
void RunBitwise(int size, const std::vector<Place>& places) {
    const std::vector<Stmt> stmts = {
        {"X = Y & 0x0F", [](int64_t, int64_t y, int) { return y & 0x0F; }, true},
        {"X = Y | 0xF0", [](int64_t, int64_t y, int) { return y | 0xF0; }, true},
        {"X = Y ^ 0xFF", [](int64_t, int64_t y, int) { return y ^ 0xFF; }, true},
        {"X = Y & X", [](int64_t x, int64_t y, int) { return y & x; }, true},
        {"X = Y | X", [](int64_t x, int64_t y, int) { return y | x; }, true},
        {"X = Y ^ X", [](int64_t x, int64_t y, int) { return y ^ x; }, true},
        {"X &= 0x0FFF", [](int64_t x, int64_t, int) { return x & 0x0FFF; }},
        {"X |= 0x0180", [](int64_t x, int64_t, int) { return x | 0x0180; }},
        {"X &= -Y", [](int64_t x, int64_t y, int) { return x & -y; }, true},
        {"X |= ~Y", [](int64_t x, int64_t y, int) { return x | ~y; }, true},
        {"X ^= -Y", [](int64_t x, int64_t y, int) { return x ^ -y; }, true},
        {"X = ~Y", [](int64_t, int64_t y, int) { return ~y; }, true},
        {"X = -Y", [](int64_t, int64_t y, int) { return -y; }, true},
        {"X = -X", [](int64_t x, int64_t, int) { return -x; }},
        {"X = ~X", [](int64_t x, int64_t, int) { return ~x; }},
        {"X &= N", [](int64_t x, int64_t, int n) { return x & n; }, false, true},
        {"X |= N", [](int64_t x, int64_t, int n) { return x | n; }, false, true},
        {"X = (long)((unsigned long)(X + Y) & 0xFFFF0FF0UL)", [](int64_t x, int64_t y, int) { return (x + y) & 0xFFFF0FF0; }, true},
        {"X = (long)((unsigned long)(X + Y) | 0x00F0000FUL)", [](int64_t x, int64_t y, int) { return (x + y) | 0x00F0000F; }, true},
    };
    for (const IntType& t : kTypes)
        if (t.size == size)
            for (Place place : places) RunStores(t, place, stmts, BitValues(t.size), BitYs(t.size), {0x00, 0x5A});
}

TEST(CompiledStores, BitwiseBytes) { RunBitwise(1, kAllPlaces); }
TEST(CompiledStores, BitwiseTwoBytes) { RunBitwise(2, kAllPlaces); }
TEST(CompiledStores, BitwiseFourBytesOfVariables) { RunBitwise(4, kVariables); }
TEST(CompiledStores, BitwiseFourBytesThroughPointers) { RunBitwise(4, kPointers); }

// Dividends and divisors of both signs: C truncates the quotient toward zero and gives the
// remainder the dividend's sign (7 / -2 is -3, -7 % 2 is -1); unsigned operands divide as the
// large values their bytes are.
void RunSigns(int size, const std::vector<Place>& places) {
    const std::vector<Stmt> stmts = {
        {"X /= Y", [](int64_t x, int64_t y, int) { return x / y; }, true},
        {"X %= Y", [](int64_t x, int64_t y, int) { return x % y; }, true},
        {"X *= Y", [](int64_t x, int64_t y, int) { return static_cast<int64_t>(U(x) * U(y)); }, true},
        {"X = Y / X", [](int64_t x, int64_t y, int) { return y / x; }, true},
        {"X = Y % X", [](int64_t x, int64_t y, int) { return y % x; }, true},
        {"X = Y * X", [](int64_t x, int64_t y, int) { return static_cast<int64_t>(U(y) * U(x)); }, true},
    };
    for (const IntType& t : kTypes) {
        if (t.size != size) continue;
        const uint64_t mask = (1ull << (8 * t.size)) - 1;
        // -7, 7, -8, 100: none is the most negative value, so no quotient overflows
        const std::vector<uint64_t> xs = {U(-7) & mask, 7, U(-8) & mask, 100};
        const std::vector<uint64_t> ys = {2, U(-2) & mask, 3, U(-3) & mask, U(-1) & mask};
        for (Place place : places) RunStores(t, place, stmts, xs, ys, {});
    }
}

TEST(CompiledStores, MultiplyDivideAndModuloSignsOfBytes) { RunSigns(1, kAllPlaces); }
TEST(CompiledStores, MultiplyDivideAndModuloSignsOfTwoBytes) { RunSigns(2, kAllPlaces); }
TEST(CompiledStores, MultiplyDivideAndModuloSignsOfFourByteVariables) { RunSigns(4, kVariables); }
TEST(CompiledStores, MultiplyDivideAndModuloSignsOfFourBytesThroughPointers) { RunSigns(4, kPointers); }

// Widening stores (zero or sign extension of a byte or an int) and conversions between float
// and the integer types, into a local, a banked global and through pointers held in a local and
// in a global.
void RunWideningAndFloatToInteger(int size) {
    struct Source {
        const char* type;
        const char* local;
        const char* global;
    };
    const Source sources[] = {{"signed char", "sc", "gsc"}, {"unsigned char", "uc", "guc"}, {"int", "si", "gsi"}, {"unsigned int", "su", "gsu"}};
    const std::string sourceGlobals = "signed char gsc;\nunsigned char guc;\nint gsi;\nunsigned int gsu;\nfloat gf;\nlong gsl;\n";
    const std::string sourceLocals = "    signed char sc;\n    unsigned char uc;\n    int si;\n    unsigned int su;\n    float f;\n";
    const float floats[] = {0.75f, -2.5f, 127.9f, 255.5f, -128.25f, 1000.5f, -32768.0f, 65535.0f, 100000.0f};
    for (const IntType& d : kTypes) {
        if (d.size != size) continue;
        const std::string D = d.name;
        std::vector<Case> cases;
        const std::string dests[] = {"d", "gd", "*pd", "*gpd"};
        for (const std::string& dst : dests) {
            const std::string point = dst == "*pd" ? "    pd = &gd;\n" : dst == "*gpd" ? "    gpd = &gd;\n" : "";
            const std::string back = dst == "d" ? "d" : "gd";
            for (const Source& s : sources) {
                const IntType& st = Type(s.type);
                if (st.size >= d.size) continue;
                for (uint64_t v : Values(st.size))
                    for (bool global : {false, true}) {
                        const std::string var = global ? s.global : s.local;
                        Add(cases, "    " + var + " = " + Const(st, v) + ";\n" + point + "    " + dst + " = " + var + ";\n    r = " + back + ";\n",
                            U(Converted(d, Converted(st, static_cast<int64_t>(v)))), D, d.size);
                    }
            }
            for (float f : floats) {
                const double t = static_cast<double>(static_cast<int64_t>(f));
                const bool fits = d.isSigned ? t >= -std::ldexp(1.0, 8 * d.size - 1) && t < std::ldexp(1.0, 8 * d.size - 1)
                                             : t >= 0 && t < std::ldexp(1.0, 8 * d.size);
                if (!fits) continue;  // out of the type's range C leaves undefined
                char lit[64];
                std::snprintf(lit, sizeof lit, "%#.9g", static_cast<double>(f));
                for (bool global : {false, true}) {
                    const std::string var = global ? "gf" : "f";
                    Add(cases, "    " + var + " = " + lit + ";\n" + point + "    " + dst + " = " + var + ";\n    r = " + back + ";\n",
                        U(static_cast<int64_t>(t)), D, d.size);
                }
            }
        }
        SCOPED_TRACE(D + " from narrower types and float");
        RunInParts(sourceGlobals + D + " gd;\n" + D + " *gpd;\n", sourceLocals + "    " + D + " d;\n    " + D + " *pd;\n", cases, 20);
    }
}

// A float converted into an integer object of data bank 1 through a pointer that is itself a
// global, in bank 0 or in bank 1, with the bank register left at another bank by the read before.
TEST(CompiledStores, FloatToIntegerThroughAPointerIntoAnotherBank) {
    struct Dest {
        const char* type;
        const char* object;   // in bank 1
        const char* pointer;  // the pointer in bank 1; another one the linker places in bank 0
    };
    const Dest dests[] = {{"signed char", "0x1C0", "0x1D0"}, {"int", "0x1C2", "0x1D2"}, {"long", "0x1C4", "0x1D4"}};
    const float floats[] = {0.75f, -2.5f, 100.25f, -128.0f};
    std::string globals = "unsigned char g0;\nfloat gf;\n";
    std::vector<Case> cases;
    for (const Dest& d : dests) {
        const IntType& t = Type(d.type);
        const std::string D = t.name, n = std::to_string(t.size);
        globals += D + " gd" + n + " @ " + d.object + ";\n" + D + " *gp" + n + ";\n" + D + " *hp" + n + " @ " + d.pointer + ";\n";
        for (const char* p : {"gp", "hp"})
            for (float f : floats) {
                char lit[64];
                std::snprintf(lit, sizeof lit, "%#.9g", static_cast<double>(f));
                const std::string P = std::string(p) + n;
                cases.push_back({"    gf = " + std::string(lit) + ";\n    " + P + " = &gd" + n + ";\n    g0 = 1;\n    r = g0;\n    *" + P +
                                     " = gf;\n    r = gd" + n + ";\n",
                                 static_cast<int64_t>(f), D + " through " + P + ": " + lit, D, t.size});
            }
    }
    RunAll(globals, "", cases);
}

TEST(CompiledStores, FloatToByteStores) { RunWideningAndFloatToInteger(1); }
TEST(CompiledStores, WideningAndFloatToTwoByteStores) { RunWideningAndFloatToInteger(2); }
TEST(CompiledStores, WideningAndFloatToFourByteStores) { RunWideningAndFloatToInteger(4); }

// Integers into a float local, a float global and a float through a pointer.
TEST(CompiledStores, IntegerToFloatStores) {
    const std::string sourceGlobals = "signed char gsc;\nunsigned char guc;\nint gsi;\nunsigned int gsu;\nfloat gf;\nlong gsl;\n";
    const std::string sourceLocals = "    signed char sc;\n    unsigned char uc;\n    int si;\n    unsigned int su;\n    float f;\n";
    std::vector<Case> cases;
    const int64_t ints[] = {0, 1, -1, 0x7F, -128, 300, 0x7FFF, -32768, 0xFFFF, 16777216, -2000000};
    const std::string dests[] = {"lf", "gf", "*pf"};
    for (const std::string& dst : dests)
        for (const IntType& st : kTypes) {
            if (!st.isSigned && st.size == 4) continue;  // converted with float arithmetic, not by these stores
            const std::string var = st.size == 4 ? "gsl" : st.isSigned ? (st.size == 1 ? "sc" : "si") : (st.size == 1 ? "uc" : "su");
            for (int64_t v : ints) {
                if (Converted(st, v) != v) continue;
                Add(cases, "    " + var + " = " + Const(st, U(v) & ((1ull << (8 * st.size)) - 1)) + ";\n    pf = &gf;\n    " + dst + " = " + var + ";\n    r = " +
                               (dst == "lf" ? "lf" : "gf") + ";\n",
                    FloatBits(static_cast<float>(v)), "float", 4);
            }
        }
    SCOPED_TRACE("float from the integer types");
    RunInParts(sourceGlobals, sourceLocals + "    float lf;\n    float *pf;\n", cases, 20);
}

// A call's result stored straight into the variable, alone and combined with an operand or a
// constant, complemented and negated, and added in place. A four-byte result less a constant
// borrows through bytes of 00H.
void RunCallResults(int size, const std::vector<Place>& places) {
    const std::vector<Stmt> stmts = {
        {"gv = X; X = f()", [](int64_t x, int64_t, int) { return x; }},
        {"gv = X; X = f() + Y", [](int64_t x, int64_t y, int) { return x + y; }, true},
        {"gv = X; X = f() - Y", [](int64_t x, int64_t y, int) { return x - y; }, true},
        {"gv = X; X = f() - 1", [](int64_t x, int64_t, int) { return x - 1; }},
        {"gv = X; X = f() - 0x0180", [](int64_t x, int64_t, int) { return x - 0x0180; }},
        {"gv = X; X = f() & Y", [](int64_t x, int64_t y, int) { return x & y; }, true},
        {"gv = X; X = f() | Y", [](int64_t x, int64_t y, int) { return x | y; }, true},
        {"gv = X; X = f() ^ Y", [](int64_t x, int64_t y, int) { return x ^ y; }, true},
        {"gv = X; X = ~f()", [](int64_t x, int64_t, int) { return ~x; }},
        {"gv = X; X = -f()", [](int64_t x, int64_t, int) { return -x; }},
        {"gv = Y; X += f()", [](int64_t x, int64_t y, int) { return x + y; }, true},
    };
    for (const IntType& t : kTypes) {
        if (t.size != size) continue;
        const std::string T = t.name;
        const std::string helpers = T + " gv;\n" + T + " f(void)\n{\n    return gv;\n}\n";
        for (Place place : places) RunStores(t, place, stmts, Values(t.size), {1, 0x8000}, {}, helpers);
    }
}

TEST(CompiledStores, CallResultStoresOfBytes) { RunCallResults(1, kAllPlaces); }
TEST(CompiledStores, CallResultStoresOfTwoBytes) { RunCallResults(2, kAllPlaces); }
TEST(CompiledStores, CallResultStoresOfFourByteVariables) { RunCallResults(4, kVariables); }
TEST(CompiledStores, CallResultStoresOfFourBytesThroughPointers) { RunCallResults(4, kPointers); }

// Stores through a pointer a call returns.
TEST(CompiledStores, StoresThroughAReturnedPointer) {
    std::vector<Case> cases;
    for (uint64_t v : {0x00ull, 0x81ull, 0xFFull}) {
        const std::string V = Const(kTypes[0], v);
        Add(cases, "    x = " + V + ";\n    *pb() = x;\n    r = gb;\n", v, "unsigned char", 1);
        Add(cases, "    *pb() = " + V + ";\n    r = gb;\n", v, "unsigned char", 1);
    }
    for (uint64_t v : {0x0000ull, 0x8001ull, 0xFFFFull}) {
        const std::string V = Const(kTypes[3], v);
        Add(cases, "    w = " + V + ";\n    *pw() = w;\n    r = gw;\n", v, "unsigned int", 2);
    }
    RunAll("unsigned char gb;\nunsigned int gw;\nunsigned char *pb(void)\n{\n    return &gb;\n}\nunsigned int *pw(void)\n{\n    return &gw;\n}\n",
           "    unsigned char x;\n    unsigned int w;\n", cases);
}

// Float arithmetic stored into a local, a banked global and through a pointer: sums,
// differences, products and quotients of exactly representable values (so every rounding
// agrees), negation of another variable and in place.
TEST(CompiledStores, FloatStores) {
    struct Op {
        const char* text;
        std::function<float(float, float)> c;
    };
    const Op ops[] = {
        {"X = A + B", [](float a, float b) { return a + b; }},
        {"X = A - B", [](float a, float b) { return a - b; }},
        {"X = A * B", [](float a, float b) { return a * b; }},
        {"X = A / B", [](float a, float b) { return a / b; }},
        {"X = -A", [](float a, float) { return -a; }},
        {"X = A; X = -X", [](float a, float) { return -a; }},
        {"X = A; X += B", [](float a, float b) { return a + b; }},
        {"X = A; X *= B", [](float a, float b) { return a * b; }},
    };
    const std::pair<float, float> operands[] = {{1.5f, 2.25f}, {-3.0f, 0.5f}, {1000.5f, -4.0f}, {0.0f, 8.0f}};
    for (bool global : {false, true})
        for (const std::string& dst : {std::string("x"), std::string("gx"), std::string("(*p)")}) {
            const std::string a = global ? "ga" : "a", b = global ? "gb" : "b";
            std::vector<Case> cases;
            for (const Op& op : ops)
                for (const auto& [av, bv] : operands) {
                    char lits[64];
                    std::snprintf(lits, sizeof lits, "%#.9g;\n    %s = %#.9g", static_cast<double>(av), b.c_str(), static_cast<double>(bv));
                    const std::string text = Replace(Replace(Replace(op.text, 'X', dst), 'A', a), 'B', b);
                    Add(cases, "    " + a + " = " + lits + ";\n    p = &gx;\n    " + text + ";\n    r = " + (dst == "x" ? "x" : "gx") + ";\n",
                        FloatBits(op.c(av, bv)), "float", 4);
                }
            SCOPED_TRACE(dst + (global ? " from globals" : " from locals"));
            RunInParts("float gx;\nfloat ga;\nfloat gb;\n", "    float x;\n    float a;\n    float b;\n    float *p;\n", cases, 20);
        }
}

// One-bit stores: bits held in a local byte and a bit of a byte at a fixed address (sb, its
// bits named _9f_0 to _9f_7), from constants, other bits, a call returning a bit, and the bit
// operators; the other bits of the byte keep their values, and a byte stored from a bit is 0
// or 1.
TEST(CompiledStores, OneBitStores) {
    struct Form {
        std::string code;  // statements over the bits b, c (locals) and the byte sb
        std::function<int(int, int)> c;  // what r holds for the values of b and c
    };
    const Form forms[] = {
        {"d = 1;\n    r = d;", [](int, int) { return 1; }},
        {"d = 0;\n    r = d;", [](int, int) { return 0; }},
        {"d = b;\n    r = d;", [](int b, int) { return b; }},
        {"d = b & c;\n    r = d;", [](int b, int c) { return b & c; }},
        {"d = b | c;\n    r = d;", [](int b, int c) { return b | c; }},
        {"d = b ^ c;\n    r = d;", [](int b, int c) { return b ^ c; }},
        {"d = ~b;\n    r = d;", [](int b, int) { return b ^ 1; }},
        {"b ^= 1;\n    r = b;", [](int b, int) { return b ^ 1; }},
        {"b &= 1;\n    r = b;", [](int b, int) { return b; }},
        {"b |= 0;\n    r = b;", [](int b, int) { return b; }},
        {"b = ~b;\n    r = b;", [](int b, int) { return b ^ 1; }},
        {"d = fb(b);\n    r = d;", [](int b, int) { return b; }},
        {"x = b;\n    r = x;", [](int b, int) { return b; }},
        {"sb = 0x5A;\n    _9f_0 = b;\n    r = sb;", [](int b, int) { return 0x5A | b; }},
        {"sb = 0xA5;\n    _9f_6 = b;\n    r = sb;", [](int b, int) { return (0xA5 & ~0x40) | (b << 6); }},
        {"sb = 0x5A;\n    _9f_0 = 1;\n    r = sb;", [](int, int) { return 0x5B; }},
        {"sb = 0x5A;\n    _9f_1 = 0;\n    r = sb;", [](int, int) { return 0x58; }},
        {"sb = 0x5A;\n    _9f_7 = b & c;\n    r = sb;", [](int b, int c) { return 0x5A | ((b & c) << 7); }},
        {"sb = 0xFF;\n    _9f_2 = b | c;\n    r = sb;", [](int b, int c) { return 0xFB | ((b | c) << 2); }},
        {"sb = 0x5A;\n    _9f_3 ^= 1;\n    r = sb;", [](int, int) { return 0x52; }},
        {"sb = 0x5A;\n    _9f_4 = ~b;\n    r = sb;", [](int b, int) { return 0x4A | ((b ^ 1) << 4); }},
        {"sb = 0x5A;\n    _9f_5 = ~_9f_5;\n    r = sb;", [](int, int) { return 0x7A; }},
        {"sb = 0x5A;\n    _9f_0 = fb(b);\n    r = sb;", [](int b, int) { return 0x5A | b; }},
        {"sb = 0x00;\n    _9f_3 = 1;\n    x = _9f_3;\n    r = x;", [](int, int) { return 1; }},
    };
    std::vector<Case> cases;
    for (const Form& f : forms)
        for (int b : {0, 1})
            for (int c : {0, 1})
                cases.push_back({"    b = " + std::to_string(b) + ";\n    c = " + std::to_string(c) + ";\n    " + f.code + "\n", f.c(b, c),
                                 f.code + " b " + std::to_string(b) + ", c " + std::to_string(c)});
    RunAll("unsigned char sb @ 0x9F;\nbit fb(bit v)\n{\n    return v;\n}\n", "    bit b;\n    bit c;\n    bit d;\n    unsigned char x;\n",
           cases);
}

// Integers stored into bits: a bit is 1 when the value is not zero, whichever of its bytes is
// not (2, 80H, 100H, 10000H, 80000000H): into a local bit and a bit of a byte at a fixed address
// (its neighbours kept), from a constant, a local and a banked global of every integer type, as
// a bit argument and as a bit function's result; and from a float (0.5 and 256.0 give 1).
TEST(CompiledStores, IntegersStoredIntoBits) {
    const std::vector<uint64_t> values = {0, 1, 2, 0x80, 0x100, 0x8000, 0x10000, 0x1000000, 0x80000000};
    std::string globals = "unsigned char sb @ 0x9F;\nbit fb(bit v)\n{\n    return v;\n}\n";
    std::string locals = "    bit d;\n";
    std::vector<Case> cases;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const IntType& t = kTypes[i];
        const std::string I = std::to_string(i), L = "l" + I, G = "g" + I;
        char at[16];
        std::snprintf(at, sizeof at, "0x%X", 0x1C0 + 4 * static_cast<unsigned>(i));
        globals += std::string(t.name) + " " + G + " @ " + at + ";\nbit fi" + I + "(" + t.name + " v)\n{\n    return v;\n}\n";
        locals += std::string("    ") + t.name + " " + L + ";\n";
        for (uint64_t u : bltest::DistinctValuesCutTo(values, t.size)) {
            const int nz = u != 0;
            const std::string set = "    " + L + " = " + Const(t, u) + ";\n    " + G + " = " + L + ";\n";
            const std::string what = std::string(t.name) + " " + std::to_string(u);
            for (const std::string& src : {Const(t, u), L, G}) {
                cases.push_back({set + "    d = " + src + ";\n    r = d;\n", nz, what + ": d = " + src});
                cases.push_back({set + "    sb = 0xF7;\n    _9f_3 = " + src + ";\n    r = sb;\n", 0xF7 | (nz << 3), what + ": _9f_3 = " + src});
            }
            cases.push_back({set + "    d = fb(" + L + ");\n    r = d;\n", nz, what + " as a bit argument"});
            cases.push_back({set + "    d = fi" + I + "(" + L + ");\n    r = d;\n", nz, what + " returned as a bit"});
        }
    }
    // a float too is compared with zero, not cut to a byte first
    locals += "    float lf;\n";
    for (const char* f : {"0.0", "0.5", "-0.25", "1.0", "256.0", "-65536.0"}) {
        const int nz = std::string(f) != "0.0";
        cases.push_back({std::string("    lf = ") + f + ";\n    d = lf;\n    r = d;\n", nz, std::string("float ") + f + ": d = lf"});
        cases.push_back({std::string("    lf = ") + f + ";\n    sb = 0xF7;\n    _9f_3 = lf;\n    r = sb;\n", 0xF7 | (nz << 3),
                         std::string("float ") + f + ": _9f_3 = lf"});
    }
    RunAll(globals, locals, cases);
}

// Structure copies between locals, banked globals, objects reached through pointers held in
// locals and in globals, and from a constant table: every member arrives, the source keeps its
// bytes, a one-byte structure is copied whole and the byte after the destination is left alone.
TEST(CompiledStores, StructureCopies) {
    const std::string globals = "struct S { unsigned char a; unsigned int b; unsigned long c; };\n"
                                "struct T { unsigned char a; };\n"
                                "struct S gs;\nstruct S gd;\nunsigned char gtail;\nstruct S *gps;\nstruct S *gpd;\n"
                                "struct T gt;\nstruct T gu;\n"
                                "const struct S cs = {0x81, 0x1234, 0x89ABCDEFUL};\n";
    const std::string locals = "    struct S ls;\n    struct S ld;\n    struct S *ps;\n    struct S *pd;\n    struct T lt;\n";
    const std::string fill = "    gs.a = 0x81;\n    gs.b = 0x1234;\n    gs.c = 0x89ABCDEFUL;\n    gtail = 0x3C;\n    ls = gs;\n";
    // copy, then where the copy is read
    const std::pair<std::string, std::string> copies[] = {
        {"ld = ls;", "ld"},
        {"ld = gs;", "ld"},
        {"gd = ls;", "gd"},
        {"gd = gs;", "gd"},
        {"ps = &gs;\n    ld = *ps;", "ld"},
        {"ps = &gs;\n    gd = *ps;", "gd"},
        {"gps = &gs;\n    gd = *gps;", "gd"},
        {"gps = &gs;\n    ld = *gps;", "ld"},
        {"gpd = &gd;\n    *gpd = gs;", "gd"},
        {"gpd = &gd;\n    *gpd = ls;", "gd"},
        {"gps = &gs;\n    gpd = &gd;\n    *gpd = *gps;", "gd"},
        {"ps = &gs;\n    gpd = &gd;\n    *gpd = *ps;", "gd"},
        {"pd = &gd;\n    *pd = gs;", "gd"},
        {"pd = &gd;\n    *pd = ls;", "gd"},
        {"ps = &gs;\n    pd = &gd;\n    *pd = *ps;", "gd"},
        {"gps = &gs;\n    pd = &gd;\n    *pd = *gps;", "gd"},
        {"pd = &ld;\n    *pd = gs;", "ld"},
        {"ld = cs;", "ld"},
        {"gd = cs;", "gd"},
        {"gpd = &gd;\n    *gpd = cs;", "gd"},
        {"pd = &gd;\n    *pd = cs;", "gd"},
    };
    std::vector<Case> cases;
    for (const auto& [copy, dst] : copies) {
        const std::string code = fill + "    " + copy + "\n";
        Add(cases, code + "    r = " + dst + ".a;\n", 0x81, "unsigned char", 1);
        Add(cases, code + "    r = " + dst + ".b;\n", 0x1234, "unsigned int", 2);
        Add(cases, code + "    r = " + dst + ".c;\n", 0x89ABCDEF, "unsigned long", 4);
        if (dst == "gd") Add(cases, code + "    r = gtail;\n", 0x3C, "unsigned char", 1);
    }
    Add(cases, fill + "    gps = &gs;\n    gd = *gps;\n    r = gs.c;\n", 0x89ABCDEF, "unsigned long", 4);
    for (uint64_t v : {0x00ull, 0x80ull, 0xFFull}) {
        const std::string V = Const(kTypes[0], v);
        Add(cases, "    gu.a = " + V + ";\n    gt = gu;\n    r = gt.a;\n", v, "unsigned char", 1);
        Add(cases, "    gu.a = " + V + ";\n    lt = gu;\n    gt.a = 0x11;\n    gt = lt;\n    r = gt.a;\n", v, "unsigned char", 1);
    }
    RunInParts(globals, locals, cases, 10);
}

} // namespace
