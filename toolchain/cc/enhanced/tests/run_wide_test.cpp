// Arithmetic of two- and four-byte values in registers, run in the simulator against what C
// says: add and subtract with carries and borrows across every byte, shifts by constants and by
// counts held in variables, AND/OR/XOR, complement and negation, and all of these on a call's
// result. The operation under test is kept inside an expression (its value goes on to an
// exclusive OR or a sum with a zero the compiler cannot see) so that it lands in a register and
// not straight in the result variable; an operand of the form (x ^ z) is itself a register,
// which the in-place forms update.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

// One expression over the operands x and y (and the zero z), and what C makes of it for the
// operands' values (already of the operand type); the result is of type `result`.
struct Expr {
    std::string text;
    std::function<int64_t(int64_t, int64_t)> c;
    bool usesY = true;  // false: one y value suffices
};

const IntType& Type(const char* name) {
    for (const IntType& t : kTypes)
        if (std::string(t.name) == name) return t;
    return kTypes[0];
}

// x and y as the named variables, and the text with X, Y and Z replaced.
std::string Spell(std::string text, const std::string& x, const std::string& y, const std::string& z) {
    std::string out;
    for (char ch : text) out += ch == 'X' ? x : ch == 'Y' ? y : ch == 'Z' ? z : std::string(1, ch);
    return out;
}

// Runs each expression over every x value and y value, the operands of type t held in locals
// and in globals (banked), the result in a variable of type `result`: r, or the target (a
// banked global the helpers declare) and then r.
void RunExprs(const IntType& t, const IntType& result, const std::vector<Expr>& exprs, const std::vector<uint64_t>& xs,
              const std::vector<uint64_t>& ys, const std::string& helpers = "", const std::string& zType = "unsigned char",
              const std::string& before = "", const std::string& target = "r") {
    const std::string T = t.name;
    for (bool global : {false, true}) {
        const std::string x = global ? "gx" : "x", y = global ? "gy" : "y";
        std::vector<Case> cases;
        for (const Expr& e : exprs)
            for (uint64_t xv : xs)
                for (uint64_t yv : e.usesY ? ys : std::vector<uint64_t>{ys[0]}) {
                    const int64_t sx = Converted(t, static_cast<int64_t>(xv)), sy = Converted(t, static_cast<int64_t>(yv));
                    cases.push_back({"    " + x + " = " + Const(t, xv) + ";\n    " + y + " = " + Const(t, yv) + ";\n    z = 0;\n" +
                                         Spell(before, x, y, "z") + "    " + target + " = " + Spell(e.text, x, y, "z") + ";\n" +
                                         (target == "r" ? "" : "    r = " + target + ";\n"),
                                     Converted(result, e.c(sx, sy)),
                                     T + (global ? " globals" : " locals") + ": x " + std::to_string(sx) + ", y " + std::to_string(sy) +
                                         ": " + e.text,
                                     result.name, result.size});
                }
        SCOPED_TRACE(T + (global ? " globals" : " locals"));
        const std::string zt = "    " + zType + " z;\n";
        RunAll(helpers + (global ? T + " gx;\n" + T + " gy;\n" : ""), (global ? "" : "    " + T + " x;\n    " + T + " y;\n") + zt, cases);
    }
}

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

const char* kWide[] = {"int", "unsigned int", "long", "unsigned long"};

// Sums and differences: general forms from variables, in place on a register (+1, -1, a
// constant, a variable), constants minus values, and both signs of every width. The x values
// carry into and borrow from every byte (00FFH + 1, FFFFH + 1, 0000FFFFH + 1, 7FFFFFFFH + 1,
// 0 - 1, 0100H - 1).
TEST(WideArithmetic, AddAndSubtract) {
    for (const char* name : kWide) {
        const IntType& t = Type(name);
        const std::vector<Expr> exprs = {
            {"(X + Y) ^ Z", [](int64_t x, int64_t y) { return x + y; }},
            {"(X - Y) ^ Z", [](int64_t x, int64_t y) { return x - y; }},
            {"((X ^ Z) + 1) ^ Z", [](int64_t x, int64_t) { return x + 1; }, false},
            {"((X ^ Z) - 1) ^ Z", [](int64_t x, int64_t) { return x - 1; }, false},
            {"((X ^ Z) + Y) ^ Z", [](int64_t x, int64_t y) { return x + y; }},
            {"((X ^ Z) + 0x1234) ^ Z", [](int64_t x, int64_t) { return x + 0x1234; }, false},
            {"(X - 0x1234) ^ Z", [](int64_t x, int64_t) { return x - 0x1234; }, false},
            {"(0x1234 - X) ^ Z", [](int64_t x, int64_t) { return 0x1234 - x; }, false},
            {"((X ^ Z) - (Y ^ Z)) ^ Z", [](int64_t x, int64_t y) { return x - y; }},
        };
        std::vector<uint64_t> xs = t.size == 2 ? std::vector<uint64_t>{0x0000, 0x0001, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0xFFFF}
                                               : std::vector<uint64_t>{0, 1, 0xFF, 0xFFFF, 0x00FFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        SCOPED_TRACE(name);
        RunExprs(t, t, exprs, xs, {1, 0xFFFF, U(-1), 0x8000});
    }
}

// A constant shift count and the C value: left, and right (arithmetic on signed operands, whose
// values are negative here too; logical on unsigned ones).
Expr ShiftBy(const IntType& t, const std::string& form, int k, bool left) {
    const int bits = 8 * t.size;
    std::string text = form;
    for (size_t at; (at = text.find('K')) != std::string::npos;) text.replace(at, 1, std::to_string(k));
    for (size_t at; (at = text.find("SH")) != std::string::npos;) text.replace(at, 2, left ? "<<" : ">>");
    return {text, [=](int64_t x, int64_t) {
                const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
                return left ? static_cast<int64_t>((U(x) << k) & mask) : x >> k;
            }};
}

// Shifts by constants of two- and four-byte values, from a variable and in place on a
// register, every count of a two-byte value and the byte-move and step counts of a four-byte
// one (the others loop, below).
TEST(WideArithmetic, ShiftsByConstants) {
    for (const char* name : kWide) {
        const IntType& t = Type(name);
        std::vector<int> counts;
        if (t.size == 2)
            for (int k = 0; k < 16; ++k) counts.push_back(k);
        else
            counts = {0, 1, 2, 8, 16, 24};
        if (t.size == 4 && !t.isSigned) counts.push_back(31);
        std::vector<Expr> exprs;
        for (int k : counts)
            for (bool left : {true, false})
                for (const char* form : {"(X SH K) ^ Z", "((X ^ Z) SH K) ^ Z"}) exprs.push_back(ShiftBy(t, form, k, left));
        SCOPED_TRACE(name);
        const std::vector<uint64_t> xs = t.size == 2 ? std::vector<uint64_t>{0x0001, 0x8000, 0xFFFE, 0x1234, 0x7FFF}
                                                     : std::vector<uint64_t>{1, 0x80000000, 0xFFFFFFFE, 0x12345678, 0x7FFFFFFF};
        RunExprs(t, t, exprs, xs, {0});
    }
}

// Shifts of byte values: C widens them to int, and a right shift narrowed back to a byte is done
// on the byte. The zero is of the operand's type: the front end combines a signed and an unsigned
// byte as an unsigned byte, where C combines them as ints.
TEST(WideArithmetic, ByteShifts) {
    for (const char* name : {"unsigned char", "signed char"}) {
        const IntType& t = Type(name);
        std::vector<Expr> exprs;
        for (int k = 0; k < 8; ++k)
            for (const char* form : {"(X SH K) ^ Z", "((X ^ Z) SH K) ^ Z"}) {
                exprs.push_back(ShiftBy(t, form, k, false));
                exprs.push_back(ShiftBy(Type("int"), form, k, true));
            }
        SCOPED_TRACE(name);
        RunExprs(t, t, exprs, {0x01, 0x7F, 0x80, 0xFF, 0x5A}, {0}, "", name);
    }
}

// Shifts by counts held in variables (a byte local, a byte in a register) and by constants that
// no byte move covers: a zero count leaves the value, the widest defined count keeps one bit or
// the sign.
TEST(WideArithmetic, ShiftLoops) {
    for (const char* name : {"unsigned char", "signed char", "int", "unsigned int", "long", "unsigned long"}) {
        const IntType& t = Type(name);
        const int bits = 8 * t.size;
        std::vector<Expr> exprs;
        for (bool left : {true, false})
            for (const char* form : {"(X SH Y) ^ Z", "((X ^ Z) SH Y) ^ Z", "(X SH (Y ^ Z)) ^ Z"}) {
                std::string text = form;
                text.replace(text.find("SH"), 2, left ? "<<" : ">>");
                exprs.push_back({text, [=](int64_t x, int64_t k) {
                                     const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
                                     return left ? static_cast<int64_t>((U(x) << k) & mask) : x >> k;
                                 }});
            }
        SCOPED_TRACE(name);
        // Bytes: a right shift is done on the byte, a left shift on the int C widens it to, of which
        // the byte keeps the low 8 bits; both give what the byte shift does up to a count of 8.
        const std::vector<uint64_t> xs = t.size == 1   ? std::vector<uint64_t>{0x01, 0x80, 0xFE}
                                         : t.size == 2 ? std::vector<uint64_t>{0x0001, 0x8000, 0xFFFE}
                                                       : std::vector<uint64_t>{1, 0x80000000, 0xFFFFFFFE};
        std::vector<uint64_t> ks = {0, 1, 7, 8, static_cast<uint64_t>(bits - 1)};
        if (bits == 8) ks = {0, 1, 3, 7, 8};
        if (bits == 32) ks.insert(ks.end(), {15, 16});
        // The count is the byte variable n (the table's y).
        for (bool global : {false, true}) {
            const std::string T = t.name, x = global ? "gx" : "x";
            std::vector<Case> cases;
            for (const Expr& e : exprs)
                for (uint64_t xv : xs)
                    for (uint64_t k : ks) {
                        const int64_t sx = Converted(t, static_cast<int64_t>(xv));
                        cases.push_back({"    " + x + " = " + Const(t, xv) + ";\n    n = " + std::to_string(k) + ";\n    z = 0;\n    r = " +
                                             Spell(e.text, x, "n", "z") + ";\n",
                                         Converted(t, e.c(sx, static_cast<int64_t>(k))),
                                         T + (global ? " global" : " local") + " " + std::to_string(sx) + ", count " + std::to_string(k) +
                                             ": " + e.text,
                                         T, t.size});
                    }
            if (t.size == 4)  // constant counts that loop
                for (int k : {3, 5, 7, 9, 15, 17, 23, 25, 30, 31})
                    for (bool left : {true, false})
                        for (const char* form : {"(X SH K) ^ Z", "((X ^ Z) SH K) ^ Z"}) {
                            const Expr e = ShiftBy(t, form, k, left);
                            for (uint64_t xv : xs) {
                                const int64_t sx = Converted(t, static_cast<int64_t>(xv));
                                cases.push_back({"    " + x + " = " + Const(t, xv) + ";\n    z = 0;\n    r = " + Spell(e.text, x, "n", "z") + ";\n",
                                                 Converted(t, e.c(sx, 0)),
                                                 T + (global ? " global " : " local ") + std::to_string(sx) + ": " + e.text, T, t.size});
                            }
                        }
            SCOPED_TRACE(global ? "globals" : "locals");
            RunAll(global ? T + " gx;\n" : "", (global ? "" : "    " + T + " x;\n") + "    unsigned char n;\n    " +
                                                   (t.size == 1 ? T : "unsigned char") + " z;\n",
                   cases);
        }
    }
}

// AND, OR, exclusive OR with variables, byte masks and wide constants, complement and negation,
// from variables and in place; negation of the boundary values (0, 1, 8000H, 80000000H). Bytes
// are combined as bytes (the front end does not widen two byte operands to int), so their results
// are kept to a byte, where both readings agree.
TEST(WideArithmetic, LogicComplementNegation) {
    for (const char* name : {"unsigned char", "int", "unsigned int", "long", "unsigned long"}) {
        const IntType& t = Type(name);
        const std::vector<Expr> exprs = {
            {"(X & Y) + Z", [](int64_t x, int64_t y) { return x & y; }},
            {"(X | Y) + Z", [](int64_t x, int64_t y) { return x | y; }},
            {"(X ^ Y) + Z", [](int64_t x, int64_t y) { return x ^ y; }},
            {"((X + Z) & 0x0F) + Z", [](int64_t x, int64_t) { return x & 0x0F; }, false},
            {"((X + Z) | 0x0F) + Z", [](int64_t x, int64_t) { return x | 0x0F; }, false},
            {"((X + Z) ^ 0xF0) + Z", [](int64_t x, int64_t) { return x ^ 0xF0; }, false},
            {"((X + Z) & 0x7F0F) + Z", [](int64_t x, int64_t) { return x & 0x7F0F; }, false},
            {"((X + Z) & Y) + Z", [](int64_t x, int64_t y) { return x & y; }},
            {"((X + Z) | Y) + Z", [](int64_t x, int64_t y) { return x | y; }},
            {"((X + Z) ^ Y) + Z", [](int64_t x, int64_t y) { return x ^ y; }},
            {"(~X) + Z", [](int64_t x, int64_t) { return ~x; }, false},
            {"(-X) + Z", [](int64_t x, int64_t) { return -x; }, false},
            {"(~(X + Z)) + Z", [](int64_t x, int64_t) { return ~x; }, false},
            {"(-(X + Z)) + Z", [](int64_t x, int64_t) { return -x; }, false},
        };
        SCOPED_TRACE(name);
        std::vector<uint64_t> xs = Values(t.size);
        RunExprs(t, t, exprs, xs, {0x00FF, U(-1), 0x5A5A5A5A});
    }
}

// Arithmetic and logic on what a call returns (its bytes in A, RH, RM, RU), against a variable and
// constants; a 16-bit f() - 1 with a low byte of 00H borrows from the high byte. The operation is
// the whole value stored, into a banked variable (a direct one has store rules of its own); deeper
// in an expression the call's result goes to a temporary first.
TEST(WideArithmetic, CallResults) {
    for (const char* name : {"unsigned char", "int", "unsigned int", "long", "unsigned long"}) {
        const IntType& t = Type(name);
        const std::string T = name;
        const std::string helpers = T + " gv;\n" + T + " f(void)\n{\n    return gv;\n}\n";
        const std::vector<Expr> exprs = {
            {"f() + Y", [](int64_t x, int64_t y) { return x + y; }},
            {"f() + 1", [](int64_t x, int64_t) { return x + 1; }, false},
            {"f() - Y", [](int64_t x, int64_t y) { return x - y; }},
            {"f() - 1", [](int64_t x, int64_t) { return x - 1; }, false},
            {"f() - 0x0180", [](int64_t x, int64_t) { return x - 0x0180; }, false},
            {"f() & Y", [](int64_t x, int64_t y) { return x & y; }},
            {"f() | Y", [](int64_t x, int64_t y) { return x | y; }},
            {"f() ^ Y", [](int64_t x, int64_t y) { return x ^ y; }},
            {"~f()", [](int64_t x, int64_t) { return ~x; }, false},
            {"-f()", [](int64_t x, int64_t) { return -x; }, false},
        };
        SCOPED_TRACE(name);
        RunExprs(t, t, exprs, Values(t.size), {1, 0x00FF, 0x8000}, helpers + T + " gw;\n", "unsigned char", "    gv = X;\n", "gw");
    }
}

} // namespace
