// Carries and borrows of 2- and 4-byte sums and differences, run in the simulator against what C
// says: each pair of operands starts or stops a carry at a chosen byte (from byte 0 into 1, 1 into
// 2, 2 into 3, out of the top), in registers, stored into locals, banked globals and through
// pointers, with the second operand a variable and a constant; negation and complement, whose
// increment carries the same way; sums and differences on a call's result.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

using Pair = std::pair<uint64_t, uint64_t>;

// Operand pairs whose sum or difference carries, or borrows, exactly across the bytes named.
std::vector<Pair> CarryPairs(int size) {
    if (size == 2)
        return {{0x00FF, 0x0001}, {0xFFFF, 0x0001}, {0xFF00, 0x0100}, {0x8080, 0x8080}, {0x7FFF, 0x0001}, {0x1234, 0xEDCC},
                {0x0100, 0x0001}, {0x0000, 0x0001}, {0x0000, 0x0100}, {0x8000, 0x0001}, {0x0101, 0x0202}, {0x00FF, 0xFF01}};
    return {{0x000000FF, 1},          {0x0000FFFF, 1},          {0x00FFFFFF, 1},          {0xFFFFFFFF, 1},
            {0x0000FF00, 0x00000100}, {0x00FF0000, 0x00010000}, {0xFF000000, 0x01000000}, {0x80808080, 0x80808080},
            {0x7FFFFFFF, 1},          {0x12345678, 0xEDCBA988}, {0x00000100, 1},          {0x00010000, 1},
            {0x01000000, 1},          {0x00000000, 1},          {0x00010000, 0x00000100}, {0x01000000, 0x00010000},
            {0x00000000, 0x01000000}, {0x01010101, 0x02020202}};
}

struct Form {
    std::string text;  // X the stored variable or the operand, Y the second operand, C it as a constant, Z a zero
    int64_t (*c)(int64_t x, int64_t y);
};

int64_t Sum(int64_t x, int64_t y) { return x + y; }
int64_t Difference(int64_t x, int64_t y) { return x - y; }
int64_t Reversed(int64_t x, int64_t y) { return y - x; }
int64_t Negation(int64_t x, int64_t) { return -x; }
int64_t Complement(int64_t x, int64_t) { return ~x; }

std::string Spell(const std::string& text, const std::string& x, const std::string& y, const std::string& c) {
    std::string out;
    for (char ch : text) out += ch == 'X' ? x : ch == 'Y' ? y : ch == 'C' ? c : ch == 'Z' ? std::string("z") : std::string(1, ch);
    return out;
}

const IntType& Type(const char* name) {
    for (const IntType& t : kTypes)
        if (std::string(t.name) == name) return t;
    return kTypes[0];
}

// Where the variables of a form are: locals, banked globals, or (for stores) a banked global
// reached through a local pointer.
enum class Where { Locals, Globals, Pointer };

// Runs the forms over the pairs. Value forms leave their value in r; store forms (assignments)
// update x, and r takes it. The helpers come after the globals x and y.
void RunForms(const IntType& t, Where where, const std::vector<Form>& forms, const std::vector<Pair>& pairs, const std::string& helpers = "") {
    const std::string T = t.name;
    const std::string x = where == Where::Locals ? "x" : "gx", y = where == Where::Locals ? "y" : "gy";
    const std::string target = where == Where::Pointer ? "(*p)" : x;
    std::vector<Case> cases;
    for (const Form& f : forms)
        for (const Pair& pr : pairs) {
            const int64_t sx = Converted(t, static_cast<int64_t>(pr.first)), sy = Converted(t, static_cast<int64_t>(pr.second));
            const bool store = f.text.find('=') != std::string::npos;
            std::string code = "    " + x + " = " + Const(t, pr.first) + ";\n    " + y + " = " + Const(t, pr.second) + ";\n    z = 0;\n";
            if (where == Where::Pointer) code += "    p = &" + x + ";\n";
            const std::string text = Spell(f.text, store ? target : x, y, Const(t, pr.second));
            code += store ? "    " + text + ";\n    r = " + x + ";\n" : "    r = " + text + ";\n";
            cases.push_back({code, Converted(t, f.c(sx, sy)),
                             T + ": x " + std::to_string(sx) + ", y " + std::to_string(sy) + ": " + f.text, T, t.size});
        }
    const std::string where_ = where == Where::Locals ? "locals" : where == Where::Globals ? "globals" : "through a pointer";
    SCOPED_TRACE(T + " " + where_);
    const std::string globals = T + " gx;\n" + T + " gy;\n" + helpers;
    RunAll(globals, "    " + T + " x;\n    " + T + " y;\n    " + T + " *p;\n    unsigned char z;\n", cases);
}

// In registers: the operation inside an expression (its value goes on to an exclusive OR with a
// zero the compiler cannot see), from variables and in place on a register (an operand X ^ Z).
const std::vector<Form>& RegisterForms() {
    static const std::vector<Form> forms = {
        {"(X + Y) ^ Z", Sum},         {"(X - Y) ^ Z", Difference},         {"((X ^ Z) + Y) ^ Z", Sum},
        {"((X ^ Z) - Y) ^ Z", Difference}, {"(X + C) ^ Z", Sum},           {"(X - C) ^ Z", Difference},
        {"(C - X) ^ Z", Reversed},    {"((X ^ Z) + C) ^ Z", Sum},          {"((X ^ Z) - C) ^ Z", Difference},
        {"(Y + X) ^ Z", Sum},         {"(-X) ^ Z", Negation},              {"(~X) ^ Z", Complement},
        {"(-(X ^ Z)) ^ Z", Negation},
    };
    return forms;
}

// Stored: compound assignments and assignments of sums, with a variable and a constant.
const std::vector<Form>& StoreForms() {
    static const std::vector<Form> forms = {
        {"X += Y", Sum}, {"X -= Y", Difference}, {"X += C", Sum}, {"X -= C", Difference}, {"X = C - X", Reversed},
        {"X = Y + X", Sum}, {"X = -X", Negation}, {"X = ~X", Complement},
    };
    return forms;
}

void RunRegisters(const char* name, std::initializer_list<Where> places = {Where::Locals, Where::Globals}) {
    const IntType& t = Type(name);
    for (Where w : places) RunForms(t, w, RegisterForms(), CarryPairs(t.size));
}

void RunStores(const char* name, std::initializer_list<Where> places = {Where::Locals, Where::Globals, Where::Pointer}) {
    const IntType& t = Type(name);
    for (Where w : places) RunForms(t, w, StoreForms(), CarryPairs(t.size));
}

TEST(Carries, IntInRegisters) { RunRegisters("int"); }
TEST(Carries, IntStored) { RunStores("int"); }
TEST(Carries, UnsignedIntInRegisters) { RunRegisters("unsigned int"); }
TEST(Carries, UnsignedIntStored) { RunStores("unsigned int"); }
// Four-byte values take a test per place.
TEST(Carries, LongInRegistersFromLocals) { RunRegisters("long", {Where::Locals}); }
TEST(Carries, LongInRegistersFromGlobals) { RunRegisters("long", {Where::Globals}); }
TEST(Carries, LongStoredToLocals) { RunStores("long", {Where::Locals}); }
TEST(Carries, LongStoredToGlobals) { RunStores("long", {Where::Globals, Where::Pointer}); }
TEST(Carries, UnsignedLongInRegistersFromLocals) { RunRegisters("unsigned long", {Where::Locals}); }
TEST(Carries, UnsignedLongInRegistersFromGlobals) { RunRegisters("unsigned long", {Where::Globals}); }
TEST(Carries, UnsignedLongStoredToLocals) { RunStores("unsigned long", {Where::Locals}); }
TEST(Carries, UnsignedLongStoredToGlobals) { RunStores("unsigned long", {Where::Globals, Where::Pointer}); }

// A call's result (its bytes in A, RH, RM, RU) added to, subtracted from, negated: the carry from
// the byte in A into the return cells.
TEST(Carries, CallResults) {
    const std::vector<Form> forms = {{"f() + Y", Sum}, {"f() - Y", Difference}, {"f() - C", Difference}, {"f() + C", Sum}, {"-f()", Negation}, {"~f()", Complement}};
    for (const char* name : {"int", "unsigned long"}) {
        const IntType& t = Type(name);
        const std::string T = name;
        // f returns x.
        RunForms(t, Where::Globals, forms, CarryPairs(t.size), T + " f(void)\n{\n    return gx;\n}\n");
    }
}

} // namespace
