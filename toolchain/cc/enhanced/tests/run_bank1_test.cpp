// Functions placed in program bank 1 by "#pragma rombank", on the chip whose JMP and CALL take the
// program bank from [04H] beside the data bank and on the one with a program-bank register: each
// rule whose code jumps or calls a run-time routine of its own runs there after a write of a data
// bank and after a selection of a program bank, over a table of values checked against C.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_programs.h"

namespace {

using runprograms::Runs;

struct Values {
    int x, a, b;     // bytes
    int fWhole;      // a float written with ".5" after it
    int i, n, c;     // table index, shift count, signed byte
    int32_t l;
};

std::string Main(const std::string& body) { return "void main(void)\n{\n" + body + "    done = 0xA5;\n    for (;;)\n        ;\n}\n"; }

// The functions, each with the statement before its rule that leaves [04H] without the
// function's program bank (a data bank written) or with a jump's (a ?: or an if).
const char* const kFunctions =
    "struct Q { unsigned char a, b, c, d; };\n"
    "unsigned char g1 @ 0x160;\n"
    "const unsigned char tab[] = {11, 22, 33, 44};\n"
    "#pragma rombank 1 cp, dv, md, ml, dvs, ftoi, rd, shl, sx, nest\n"
    "unsigned char cp(unsigned char x) { struct Q t, u; t.a = x; t.b = 2; t.c = 3; t.d = x + 1; g1 = 7; u = t; return u.a + u.d; }\n"
    "unsigned char dv(unsigned char a, unsigned char b) { return (unsigned char)(((a > b) ? a : b) / (unsigned char)7); }\n"
    "unsigned char md(unsigned char a, unsigned char b) { return (unsigned char)(((a > b) ? a : b) % (unsigned char)7); }\n"
    "unsigned char ml(unsigned char a, unsigned char b) { return (unsigned char)(((a > b) ? a : b) * (unsigned char)7); }\n"
    "signed char dvs(signed char a, signed char b) { return (signed char)(((a > b) ? a : b) / (signed char)3); }\n"
    "int ftoi(float f, unsigned char a, unsigned char b) { unsigned char m; m = (a > b) ? a : b; return (int)f + m; }\n"
    "unsigned char rd(unsigned char i, unsigned char a, unsigned char b)\n"
    "{ const unsigned char *p; p = tab + (i & 3); if (a > b) g1 = a; return *p; }\n"
    "long shl(long l, unsigned char n) { g1 = n; return l << n; }\n"
    "long sx(signed char c) { g1 = 1; return (long)c; }\n"
    // Calls of a function of its own bank and of bank 0 from bank 1, and jumps after them.
    "unsigned char twice(unsigned char v) { return v + v; }\n"
    "unsigned char nest(unsigned char a)\n"
    "{ unsigned char s; s = cp(a); if (s > 9) s = s - twice(dv(a, 3)); g1 = s; while (s > 200) s = s - 50; return s; }\n";

uint8_t Max(int a, int b) { return static_cast<uint8_t>(a > b ? a : b); }

TEST(Kcc2Bank1, RulesThatJumpOrCallRunThere) {
    const Values table[] = {{5, 50, 3, 2, 6, 3, -5, 0x12345},
                            {0xFE, 3, 99, -8, 1, 17, 127, -2},
                            {0x80, 200, 200, 299, 3, 31, -128, 1}};
    for (const char* chip : {"QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        for (const Values& v : table) {
            const std::string body =
                "    int w;\n    long l;\n"
                "    r[0] = cp(" + std::to_string(v.x) + ");\n" +
                "    r[1] = dv(" + std::to_string(v.a) + ", " + std::to_string(v.b) + ");\n" +
                "    r[2] = md(" + std::to_string(v.a) + ", " + std::to_string(v.b) + ");\n" +
                "    r[3] = ml(" + std::to_string(v.a) + ", " + std::to_string(v.b) + ");\n" +
                "    r[4] = dvs(" + std::to_string(static_cast<int8_t>(v.a)) + ", " + std::to_string(static_cast<int8_t>(v.b)) + ");\n" +
                "    w = ftoi(" + std::to_string(v.fWhole) + ".5, " + std::to_string(v.a) + ", " + std::to_string(v.b) + ");\n" +
                "    r[5] = w;\n    r[6] = w >> 8;\n" +
                "    r[7] = rd(" + std::to_string(v.i) + ", " + std::to_string(v.a) + ", " + std::to_string(v.b) + ");\n" +
                "    l = shl(" + std::to_string(v.l) + "L, " + std::to_string(v.n) + ");\n" +
                "    r[8] = l;\n    r[9] = l >> 8;\n    r[10] = l >> 16;\n    r[11] = l >> 24;\n" +
                "    l = sx(" + std::to_string(v.c) + ");\n    r[12] = l;\n    r[13] = l >> 24;\n" +
                "    r[14] = nest(" + std::to_string(v.x) + ");\n";
            const uint8_t m = Max(v.a, v.b);
            const int8_t sm = static_cast<int8_t>(static_cast<int8_t>(v.a) > static_cast<int8_t>(v.b) ? v.a : v.b);
            // C truncates a float towards zero: -8.5 gives -8.
            const uint16_t w = static_cast<uint16_t>(v.fWhole + m);
            const uint32_t shifted = static_cast<uint32_t>(v.l) << v.n;
            const uint8_t copied = static_cast<uint8_t>(v.x + v.x + 1);
            uint8_t s = copied;
            if (s > 9) s = static_cast<uint8_t>(s - 2 * (Max(v.x, 3) / 7));
            while (s > 200) s = static_cast<uint8_t>(s - 50);
            const std::vector<uint8_t> expected = {copied,
                                                   static_cast<uint8_t>(m / 7),
                                                   static_cast<uint8_t>(m % 7),
                                                   static_cast<uint8_t>(m * 7),
                                                   static_cast<uint8_t>(sm / 3),
                                                   static_cast<uint8_t>(w),
                                                   static_cast<uint8_t>(w >> 8),
                                                   static_cast<uint8_t>(11 * ((v.i & 3) + 1)),
                                                   static_cast<uint8_t>(shifted),
                                                   static_cast<uint8_t>(shifted >> 8),
                                                   static_cast<uint8_t>(shifted >> 16),
                                                   static_cast<uint8_t>(shifted >> 24),
                                                   static_cast<uint8_t>(v.c),
                                                   static_cast<uint8_t>(v.c < 0 ? 0xFF : 0),
                                                   s};
            runprograms::Check(Runs("x " + std::to_string(v.x) + ", a " + std::to_string(v.a) + ", b " + std::to_string(v.b),
                                    std::string(kFunctions) + Main(body), expected),
                               chip);
        }
    }
}

// A function that "#pragma function" places at a fixed address in program bank 1: its own jumps
// and calls select that bank again (BANK of its labels, through the section's ROMBANK line), and
// its callers select it from the address itself, directly and through a pointer.
TEST(Kcc2Bank1, AFunctionAtAFixedAddressInBankOneRunsThere) {
    const char* const functions =
        "unsigned char g1 @ 0x160;\n"
        "unsigned char twice(unsigned char v) { return v + v; }\n"
        "#pragma rombank 1 third\n"
        "unsigned char third(unsigned char v) { return v / 3; }\n"
        "#pragma function g @ 0x2345\n"
        "unsigned char g(unsigned char a, unsigned char b)\n"
        "{\n    unsigned char s;\n    s = 0;\n    while (a > b) {\n        s = s + twice(a);\n        a = a - b;\n    }\n"
        "    if (s > 100)\n        s = s - third(s);\n    return s;\n}\n"
        "#pragma function h @ 0x2400\n"
        "void h(void) { while (g1 < 40) g1 = g1 + 7; }\n";
    auto g = [](int a, int b) {
        uint8_t s = 0, x = static_cast<uint8_t>(a);
        while (x > b) {
            s = static_cast<uint8_t>(s + 2 * x);
            x = static_cast<uint8_t>(x - b);
        }
        if (s > 100) s = static_cast<uint8_t>(s - s / 3);
        return s;
    };
    const struct {
        int a, b, start;
    } table[] = {{20, 3, 0}, {2, 5, 39}, {0xFF, 0x40, 41}, {9, 1, 12}};
    for (const char* chip : {"QX66X50", "QX48R30"}) {
        SCOPED_TRACE(chip);
        for (const auto& v : table) {
            const std::string body = "    void (*fp)(void);\n    r[0] = g(" + std::to_string(v.a) + ", " + std::to_string(v.b) +
                                     ");\n    g1 = " + std::to_string(v.start) + ";\n    fp = h;\n    fp();\n    r[1] = g1;\n";
            int h = v.start;
            while (h < 40) h += 7;
            runprograms::Check(Runs("a " + std::to_string(v.a) + ", b " + std::to_string(v.b), std::string(functions) + Main(body),
                                    {g(v.a, v.b), static_cast<uint8_t>(h)}),
                               chip);
        }
    }
}

} // namespace

// Globals that RAM bank 0 cannot hold together: only those of the rambank0 mode are bound to bank
// 0, so the linker puts the others in bank 1 and the program reads and writes both arrays there.
TEST(Kcc2Bank1, GlobalsFillBothDataBanks) {
    for (int k : {3, 7, 200}) {
        SCOPED_TRACE(k);
        const std::string source =
            "unsigned char a[80];\nunsigned char b[80];\n#pragma rambank0\nunsigned char z;\n#pragma norambank\n"
            "void main(void)\n{\n    unsigned char i;\n    unsigned int s;\n    s = 0;\n    z = " + std::to_string(k) + ";\n"
            "    for (i = 0; i < 80; i++)\n        a[i] = i * z;\n"
            "    for (i = 0; i < 80; i++)\n        b[79 - i] = a[i] ^ 0x5A;\n"
            "    for (i = 0; i < 80; i++)\n        s = s + a[i] + b[i];\n"
            "    r[0] = a[79];\n    r[1] = b[0];\n    r[2] = b[79];\n    r[3] = s;\n    r[4] = s >> 8;\n"
            "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        uint8_t a[80], b[80];
        unsigned s = 0;
        for (int i = 0; i < 80; i++) a[i] = static_cast<uint8_t>(i * k);
        for (int i = 0; i < 80; i++) b[79 - i] = static_cast<uint8_t>(a[i] ^ 0x5A);
        for (int i = 0; i < 80; i++) s = (s + a[i] + b[i]) & 0xFFFF;
        runprograms::Check(Runs("k " + std::to_string(k), source,
                                {a[79], b[0], b[79], static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8)}),
                           "QX48R30");
    }
}
