// Typed expression trees, compared as tree dumps. The declarations are those of DeclareStandard:
// char c, c2; unsigned char uc; short s1, s2; int i, j; unsigned u; long l; unsigned long ul;
// float f; bit b1, b2; int *p, *q; char *cp; const char *ccp; void *vp; volatile int *vip;
// int (*fp)(); int a[10], m[3][4]; char buf[300]; struct S {int x; char y;} st, *sp;
// struct B {int sa:3; unsigned ub:6;} bf; int fn(int, char); void vf(void); int of();
// struct S sf(void); char cf(void); int z in bank 0; char sr at a special-register address;
// const char ctab[4]; constant int ktab[2]; typedef long T; ROM table objects rt (const char[10]),
// big (const char[300]), rc (const int), rp (int *const) and ftab (3 const pointers to void
// functions); the
// parameter int pa and the locals int li, int *lp, register int rg.
#include <string>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/enode.h"
#include "kcc/error.h"
#include "kcc/lex.h"
#include "kcc/string.h"

namespace {

struct Case {
    const char* source;
    const char* dump;  // then " | " and the messages, joined by "; "
};

// Checks each source as an expression whose value is wanted. A mismatch names its source and the
// loop goes on, so one run shows all the rows that changed. Generated names start again at 1 for
// each row, so rows can be added or moved freely.
void ExpectValues(const Case* cases, size_t n) {
    for (size_t k = 0; k < n; k++) EXPECT_EQ(kcctest::DumpExpression(cases[k].source), cases[k].dump) << cases[k].source;
}

// The same for an expression used as a statement, where the value is dropped and just the effects
// must survive.
void ExpectStatements(const Case* cases, size_t n) {
    for (size_t k = 0; k < n; k++) EXPECT_EQ(kcctest::DumpStatement(cases[k].source), cases[k].dump) << cases[k].source;
}

// The count comes from std::size, so the argument must be a real array; a pointer would not
// compile.
#define EXPECT_VALUES(table) ExpectValues(table, std::size(table))
#define EXPECT_STATEMENTS(table) ExpectStatements(table, std::size(table))

// Two operands of one byte are added and compared in one byte, without the usual widening to int.
// Mixed operands go to the wider type, or to the unsigned one at equal width.
TEST(ExprTreeTest, ArithmeticKeepsNarrowTypes) {
    // A pointer is compared as a 2-byte unsigned number. Negating an unsigned char is written as
    // complement plus one, so 1 becomes 0xFE + 1 = 0xFF, with a warning that the result stays
    // unsigned. A truth test is a comparison with zero, and "!" puts NOT around it.
    const Case cases[] = {
        {"c + c2", "ADDI1(INDIRI1(ADDRGP2 c), INDIRI1(ADDRGP2 c2))"},
        {"uc + c", "ADDU1(INDIRU1(ADDRGP2 uc), CVIU1(INDIRI1(ADDRGP2 c)))"},
        {"i + uc", "ADDI2(INDIRI2(ADDRGP2 i), CVUI2(INDIRU1(ADDRGP2 uc)))"},
        {"s1 + s2", "ADDI2(INDIRI2(ADDRGP2 s1), INDIRI2(ADDRGP2 s2))"},
        {"b1 & b2", "BANDT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2))"},
        {"b1 == b2", "EQT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2))"},
        {"~b1", "BCOMT1(INDIRT1(ADDRGP2 b1))"},
        {"c < c2", "LTI1(INDIRI1(ADDRGP2 c), INDIRI1(ADDRGP2 c2))"},
        {"i == j", "EQI2(INDIRI2(ADDRGP2 i), INDIRI2(ADDRGP2 j))"},
        {"p == 0", "EQU2(CVPU2(INDIRP2(ADDRGP2 p)), CNSTU2 0)"},
        {"f % 2.0", "MODF4(INDIRF4(ADDRGP2 f), CNSTF4 2)"},
        {"-i", "NEGI2(INDIRI2(ADDRGP2 i))"},
        {"-f", "NEGF4(INDIRF4(ADDRGP2 f))"},
        {"~c", "BCOMI1(INDIRI1(ADDRGP2 c))"},
        {"-uc", "ADDU1(BCOMU1(INDIRU1(ADDRGP2 uc)), CNSTU1 1) | Warning(W4025) t.c 1: Unary minus operator applied "
                "to unsigned variables, the result still unsigned"},
        {"!c", "NOT(NEI1(INDIRI1(ADDRGP2 c), CNSTI1 0))"},
        {"!f", "NOT(NEF4(INDIRF4(ADDRGP2 f), CNSTF4 0))"},
        {"!p", "NOT(NEU2(CVPU2(INDIRP2(ADDRGP2 p)), CNSTU2 0))"},
        {"!b1", "NOT(NEI1(INDIRT1(ADDRGP2 b1), CNSTI1 0))"},
    };
    EXPECT_VALUES(cases);
}

// Logical negation is typed by its operand: long for float, int for pointers, unsigned char for
// bit, char otherwise; comparisons give char, pointer equality int.
TEST(ExprTreeTest, ResultTypesOfTruthValues) {
    struct TypeCase {
        const char* source;
        const char* type;
    } cases[] = {
        {"!f", "long int"}, {"!p", "int"}, {"!b1", "unsigned char"}, {"!c", "char"},
        {"i < j", "char"},  {"p == q", "int"}, {"i && j", "char"}, {"sizeof(int)", "unsigned char"},
    };
    for (const TypeCase& t : cases) {
        kcctest::ExprFixture f(t.source);
        // The names must be declared before parsing, or they would be taken as undeclared
        // identifiers.
        kcctest::DeclareStandard(f);
        // The type of sizeof follows its value: 2 fits an unsigned char, whereas sizeof buf
        // further down needs two bytes for 300.
        EXPECT_EQ(kcc::TypeText(f.ParseExpression()->type), t.type) << t.source;
    }
}

// Covers the rewrites made while a tree is built: shifts and masks for powers of two, constant
// folding, and operations that change nothing.
TEST(ExprTreeTest, SimplifierRewrites) {
    // Just the unsigned / and % become a shift and a mask, 8 being 2 to the power 3 and the mask
    // 7. A signed division rounds toward zero, so -9 / 8 is -1 while shifting -9 right by 3 gives
    // -2. The product 2 * (i + 3) is spread to (i << 1) + 6, and 32767 + 1 wraps to -32768.
    const Case cases[] = {
        {"i * 8", "LSHI2(INDIRI2(ADDRGP2 i), CNSTI1 3)"},
        {"u / 8", "RSHU2(INDIRU2(ADDRGP2 u), CNSTU1 3)"},
        {"u % 8", "BANDU2(INDIRU2(ADDRGP2 u), CNSTU2 7)"},
        {"i / 8", "DIVI2(INDIRI2(ADDRGP2 i), CNSTI2 8)"},
        {"i % 8", "MODI2(INDIRI2(ADDRGP2 i), CNSTI2 8)"},
        {"2 * (i + 3)", "ADDI2(LSHI2(INDIRI2(ADDRGP2 i), CNSTI1 1), CNSTI2 6)"},
        {"u >= 0", "RIGHT(-, CNSTI1 1) | Warning(W4043) t.c 1: result of unsigned comparison is constant"},
        {"0 > u", "RIGHT(-, CNSTI1 0) | Warning(W4043) t.c 1: result of unsigned comparison is constant"},
        {"u > 0", "NEU2(INDIRU2(ADDRGP2 u), CNSTU2 0)"},
        {"0 >= u", "EQU2(INDIRU2(ADDRGP2 u), CNSTU2 0)"},
        {"i << 16", "LSHI2(INDIRI2(ADDRGP2 i), CNSTI1 16) | Warning(W4044) t.c 1: shifting an `int' by 16 bits is undefined"},
        {"i << 0", "INDIRI2(ADDRGP2 i)"},
        {"i + 0", "INDIRI2(ADDRGP2 i)"},
        {"i & 0", "RIGHT(-, CNSTI2 0)"},
        {"i | 0", "INDIRI2(ADDRGP2 i)"},
        {"c & -1", "INDIRI1(ADDRGP2 c)"},
        {"32767 + 1", "CNSTI2 -32768"},
        {"1.5 + 2.25", "CNSTF4 3.75"},
        {"i % 1", "RIGHT(-, CNSTI2 0)"},
        {"u / 1", "INDIRU2(ADDRGP2 u)"},
        {"bf.ub == 0", "EQU1(BANDU1(INDIRU1(ADDRGP2 1), CNSTU1 63), CNSTU1 0)"},
        {"i && 0", "AND(NEI2(INDIRI2(ADDRGP2 i), CNSTI2 0), CNSTI1 0)"},
        {"1 || i", "CNSTI1 1"},
        {"!0", "CNSTI1 1"},
        {"(char)300", "CVII1(CNSTI2 300)"},
    };
    // Where a result no longer depends on its operand, as in i & 0, a RIGHT node with an empty
    // left side remains around the constant. The field test masks with 63, the six bits of ub.
    EXPECT_VALUES(cases);
}

// Only conversions, negation, &, |, ^, ~, == and != exist for bits.
TEST(ExprTreeTest, BitArithmeticIsRefused) {
    // A refused operation still yields a tree, so parsing can go on after the report. The shift
    // fails earlier, in the check of its operand types, and so has a different message. Assigning
    // an int loads one byte of it directly, while a float is converted first.
    const Case cases[] = {
        {"b1 + b2", "ADDT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2)) | Error(C2115) t.c 1 : illegal operation for bit variable"},
        {"b1 * b2", "MULT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2)) | Error(C2115) t.c 1 : illegal operation for bit variable"},
        {"b1 < b2", "LTT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2)) | Error(C2115) t.c 1 : illegal operation for bit variable"},
        {"b1 % b2", "MODT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2)) | Error(C2115) t.c 1 : illegal operation for bit variable"},
        {"b1 << 1", "LSHI2(INDIRT1(ADDRGP2 b1), CNSTI1 1) | Error(C2047) t.c 1 : operands of << have illegal types `bit' and `char'"},
        {"b1 ^ b2", "BXORT1(INDIRT1(ADDRGP2 b1), INDIRT1(ADDRGP2 b2))"},
        {"-b1", "NEGT1(INDIRT1(ADDRGP2 b1))"},
        {"b1 = i", "ASGNT1(ADDRGP2 b1, INDIRI1(ADDRGP2 i))"},
        {"b1 = f", "ASGNT1(ADDRGP2 b1, CVFI1(INDIRF4(ADDRGP2 f)))"},
    };
    EXPECT_VALUES(cases);
}

// The letter after ADDR tells the back end where an object lives, and picking the wrong one would
// address a different memory.
TEST(ExprTreeTest, AddressesOfTheMemorySpaces) {
    // In these rows G is ordinary data, Z bank 0, S the special registers, F a parameter and L a
    // local. Constant tables use C, M for the int table ktab, and X for big, whose 300 bytes go
    // past a one-byte index.
    const Case cases[] = {
        {"i", "INDIRI2(ADDRGP2 i)"},
        {"z", "INDIRI2(ADDRZP2 z)"},
        {"sr", "INDIRI1(ADDRSP2 sr)"},
        {"pa", "INDIRI2(ADDRFP2 pa)"},
        {"li", "INDIRI2(ADDRLP2 li)"},
        {"ctab", "ADDRCP1 ctab"},
        {"ktab", "ADDRMP1 ktab"},
        {"ctab[1]", "INDIRI1(ADDP2(ADDRCP2 ctab, CNSTI1 1))"},
        {"ktab[1]", "INDIRI2(ADDP2(ADDRMP2 ktab, CNSTI1 1))"},
        {"rt", "ADDRCB1 rt"},
        {"rt[2]", "INDIRI1(ADDP2(ADDRCB2 rt, CNSTI1 2))"},
        {"big[2]", "INDIRI1(ADDP2(ADDRXP2 big, CNSTI1 2))"},
        {"rc", "INDIRI2(ADDRCI2 rc)"},
        {"__firstarg", "INDIRI2(ADDRFP2 pa)"},
        {"\"ab\"", "ADDRGP1 t_1"},
    };
    // An index into a constant table is not scaled: ktab[1] adds 1 although its elements are ints,
    // whereas indexing the data array a multiplies by the size of an int. __firstarg stands for
    // the first parameter, here pa.
    EXPECT_VALUES(cases);
}

TEST(ExprTreeTest, SubscriptsMembersAndAddressFolding) {
    // A constant offset from a fixed address folds into a generated symbol. m[1][2] ends at symbol
    // 2 because m[1] already took symbol 1. With a variable index the offset is computed: a row of
    // m is 4 ints or 8 bytes, hence the shift by 3, then a shift by 1 for the column.
    const Case cases[] = {
        {"&a[3]", "ADDRGP2 1"},
        {"a[i]", "INDIRI2(ADDP2(LSHU2(CVIU2(INDIRI2(ADDRGP2 i)), CNSTI1 1), ADDRGP2 a))"},
        {"m[1][2]", "INDIRI2(ADDRGP2 2)"},
        {"m[i][j]", "INDIRI2(ADDP2(LSHU2(CVIU2(INDIRI2(ADDRGP2 j)), CNSTI1 1), ADDP2(LSHU2(CVIU2(INDIRI2(ADDRGP2 i)), "
                    "CNSTI1 3), ADDRGP2 m)))"},
        {"p + 200", "ADDP2(INDIRP2(ADDRGP2 p), CNSTU2 400)"},
        {"p + 0", "INDIRP2(ADDRGP2 p)"},
        {"p - q", "DIVI2(CVUI2(SUBU2(CVPU2(INDIRP2(ADDRGP2 p)), CVPU2(INDIRP2(ADDRGP2 q)))), CNSTI2 2)"},
        {"cp - cp", "SUBU2(CVPU2(INDIRP2(ADDRGP2 cp)), CVPU2(INDIRP2(ADDRGP2 cp)))"},
        {"st.y", "INDIRI1(ADDRGP2 1)"},
        {"sp->y", "INDIRI1(ADDP2(INDIRP2(ADDRGP2 sp), CNSTI1 2))"},
        {"bf.ub", "FIELD[ub](INDIRU1(ADDRGP2 1))"},
        {"ftab[1]()", "CALLV(ADDP2(ADDRCB2 ftab, CNSTI1 1))"},
        {"a[10]", "INDIRI2(ADDRGP2 1) | Error(C2140) t.c 1 : the index exceeds the total elements of array"},
        {"ftab[3]", "ADDP2(ADDRCB2 ftab, CNSTI1 3) | Error(C2140) t.c 1 : the index exceeds the total elements of array"},
        {"st.zz", "INDIRI2(ADDRGP2 st) | Error(C2065) t.c 1 : unknown field `zz' of `struct S'"},
        {"i.x", "INDIRI2(ADDRGP2 i) | Error(C2128) t.c 1 : left operand of . has incompatible type `int'"},
        {"i->x", "INDIRI2(ADDRGP2 i) | Error(C2060) t.c 1 : left operand of -> has incompatible type `int'"},
    };
    // Pointer arithmetic counts elements, so p + 200 adds 400 bytes and p - q is divided by 2,
    // while char pointers need no division. The field ub has an address of its own since 3 + 6
    // bits don't fit the first byte. An index equal to the element count is reported, yet the tree
    // is still built.
    EXPECT_VALUES(cases);
}

// The address folding hands global bases to the back end and local ones to the code list.
TEST(ExprTreeTest, AddressSymbolsGoToTheBackEndOrTheCodeList) {
    {
        kcctest::ExprFixture f("&a[3]");
        kcctest::DeclareStandard(f);
        kcc::CcTree* t = f.ParseExpression();
        ASSERT_NE(t->sym, nullptr);
        EXPECT_TRUE(t->sym->Has(kcc::kSymComputed));
        // The offset is in bytes: 3 ints of 2 bytes each.
        EXPECT_EQ(std::string(t->sym->asmname), "a+6");
        // Must be an ASSERT, because the next line reads the first element.
        ASSERT_EQ(kcctest::Record().addresses.size(), 1u);
        EXPECT_EQ(kcctest::Record().addresses[0], std::string(t->sym->name) + "=a+6");
    }
    {
        kcctest::ExprFixture f("&la[2]");
        kcctest::DeclareStandard(f);
        // la is local and must be declared after the standard names and before parsing.
        f.Local("la", kcc::ArrayOf(kcc::BasicTypes().charType, 5, 0));
        kcc::CcTree* t = f.ParseExpression();
        EXPECT_EQ(kcc::DumpTree(t), "ADDRLP2 " + std::string(t->sym->name));
        // A local has no fixed address yet, so there is no assembler name. The offset is kept in
        // the code list instead, after the declaration of la, and is 2 because a char takes one
        // byte.
        EXPECT_EQ(t->sym->asmname, nullptr);
        EXPECT_TRUE(kcctest::Record().addresses.empty());
        EXPECT_EQ(f.CodeList(), (std::vector<std::string>{"local la", "address " + std::string(t->sym->name) + "=la+2"}));
    }
}

TEST(ExprTreeTest, ConversionsAndCasts) {
    // An unsigned long becomes a float in two parts, 2 * (ul >> 1) + (ul & 1), as just a signed
    // conversion is at hand and ul >> 1 fits it. For 0x80000001 that is 2 * 0x40000000 + 1. A cast
    // that needs no conversion leaves a RIGHT with an empty left side.
    const Case cases[] = {
        {"(long)c", "CVII4(INDIRI1(ADDRGP2 c))"},
        {"(int)p", "CVUI2(CVPU2(INDIRP2(ADDRGP2 p)))"},
        {"(char)p", "CVUI1(CVPU2(INDIRP2(ADDRGP2 p))) | Warning(W4028) t.c 1: conversion from `pointer to int' to `char' is undefined"},
        {"(char*)p", "RIGHT(-, INDIRP2(ADDRGP2 p))"},
        {"(char*)fp", "RIGHT(-, INDIRP2(ADDRGP2 fp)) | Warning(W4026) t.c 1: conversion from `pointer to int function' to `pointer to char' is compiler dependent"},
        {"(void)i", "RIGHT(-, INDIRI2(ADDRGP2 i))"},
        {"(T)i", "CVII4(INDIRI2(ADDRGP2 i))"},
        {"(float)ul", "ADDF4(MULF4(CNSTF4 2, CVIF4(CVUI4(RSHU4(INDIRU4(ADDRGP2 ul), CNSTI1 1)))), CVIF4(CVUI4(BANDU4(INDIRU4(ADDRGP2 ul), CNSTU1 1))))"},
        {"(struct S)i", "RIGHT(-, INDIRI2(ADDRGP2 i)) | Error(C2056) t.c 1 : cast from `int' to `struct S' is illegal"},
        {"i = f", "ASGNI2(ADDRGP2 i, CVFI2(INDIRF4(ADDRGP2 f))) | Warning(W5009) t.c 1: implicit conversion of float to integer"},
        {"i = c", "ASGNI2(ADDRGP2 i, CVII2(INDIRI1(ADDRGP2 c)))"},
        {"c = 300", "ASGNI1(ADDRGP2 c, CVII1(CNSTI2 300)) | Warning(W4042) t.c 1: overflow in constant expression"},
        {"sizeof buf", "CNSTU2 300"},
        {"sizeof(int)", "CNSTU1 2"},
        {"sizeof(struct S)", "CNSTU1 3"},
        {"__typecode(ccp)", "CNSTI2 8"},
        {"__typecode(const int)", "CNSTI2 16"},
        {"sizeof(vf)", "CNSTU1 0 | Error(C2054) t.c 1 : invalid type argument `void function(void)' to `sizeof'"},
        {"sizeof bf.ub", "CNSTU1 1 | Error(C2055) t.c 1 : `sizeof' applied to a bit field"},
    };
    // Pointers go to integers by way of an unsigned number of their own width. A plain assignment
    // of 300 to a char warns about overflow, whereas the written cast (char)300 in the simplifier
    // rows is silent. struct S takes 3 bytes, an int and a char with no padding.
    EXPECT_VALUES(cases);
}

TEST(ExprTreeTest, Assignments) {
    // A value stored in a bit field is cut to its width first. sa has 3 signed bits, so 4 (binary
    // 100) becomes -4. For a variable the same is done by shifting left and right by 8 - 3 = 5,
    // which copies the sign bit; the unsigned ub just needs the mask 63.
    const Case cases[] = {
        {"i += 2", "ASGNI2(ADDRGP2 i, ADDI2(INDIRI2(ADDRGP2 i), CNSTI2 2))"},
        {"++i", "ASGNI2(ADDRGP2 i, ADDI2(INDIRI2(ADDRGP2 i), CNSTI2 1))"},
        {"u <<= c", "ASGNU2(ADDRGP2 u, LSHU2(INDIRU2(ADDRGP2 u), INDIRI1(ADDRGP2 c)))"},
        {"bf.sa = 1", "ASGNI1(FIELD[sa](INDIRI1(ADDRGP2 bf)), CNSTI1 1)"},
        {"bf.sa = 4", "ASGNI1(FIELD[sa](INDIRI1(ADDRGP2 bf)), CNSTI1 -4)"},
        {"bf.ub = i", "ASGNU1(FIELD[ub](INDIRU1(ADDRGP2 1)), BANDU1(CVIU1(INDIRI2(ADDRGP2 i)), CNSTU1 63))"},
        {"bf.sa = i", "ASGNI1(FIELD[sa](INDIRI1(ADDRGP2 bf)), RSHI1(LSHI1(CVII1(INDIRI2(ADDRGP2 i)), CNSTI1 5), CNSTI1 5))"},
        {"cp = 0", "ASGNP2(ADDRGP2 cp, CNSTU2 0)"},
        {"ccp = cp", "ASGNP2(ADDRGP2 ccp, INDIRP2(ADDRGP2 cp))"},
        {"cp = ccp", "ASGNP2(ADDRGP2 cp, INDIRP2(ADDRGP2 ccp)) | Warning(W2047) t.c 1: operands of = have illegal types "
                     "`pointer to char' and `pointer to const char'"},
        {"p = cp", "ASGNP2(ADDRGP2 p, INDIRP2(ADDRGP2 cp)) | Warning(W2047) t.c 1: operands of = have illegal types "
                   "`pointer to int' and `pointer to char'"},
        {"i = p", "ASGNP2(ADDRGP2 i, INDIRP2(ADDRGP2 p)) | Error(C2047) t.c 1 : operands of = have illegal types `int' and `pointer to int'"},
        {"st = st", "ASGNB(ADDRGP2 st, INDIRB(ADDRGP2 st))"},
        {"st = sf()", "RIGHT(CALLB(ADDRGP2 sf, ADDRGP2 st), INDIRB(ADDRGP2 st))"},
        {"rc = 1", "ASGNI2(ADDRCI2 rc, CNSTI2 1) | Error(C2045) t.c 1 : assignment to const location"},
        {"*rp = 1", "ASGNI2(INDIRP2(ADDRCP2 rp), CNSTI2 1) | Error(C2044) t.c 1 : assignment to const identifier `rp'"},
        {"3 = i", "ASGNI1(CNSTI1 3, CVII1(INDIRI2(ADDRGP2 i))) | Error(C2064) t.c 1 : lvalue required"},
        {"i ? j : 0", "COND[1](NEI2(INDIRI2(ADDRGP2 i), CNSTI2 0), RIGHT(ASGNI2(ADDRLP2 1, INDIRI2(ADDRGP2 j)), "
                      "ASGNI2(ADDRLP2 1, CNSTI2 0)))"},
        {"1 ? i : j", "INDIRI2(ADDRGP2 i)"},
        // A truth value used as a value is a conditional yielding 1 or 0.
        {"i = j < c", "ASGNI2(ADDRGP2 i, CVII2(COND[1](LTI2(INDIRI2(ADDRGP2 j), CVII2(INDIRI1(ADDRGP2 c))), "
                      "RIGHT(ASGNI1(ADDRLP2 1, CNSTI1 1), ASGNI1(ADDRLP2 1, CNSTI1 0)))))"},
        {"c = !i", "ASGNI1(ADDRGP2 c, COND[1](NOT(NEI2(INDIRI2(ADDRGP2 i), CNSTI2 0)), RIGHT(ASGNI1(ADDRLP2 1, "
                   "CNSTI1 1), ASGNI1(ADDRLP2 1, CNSTI1 0))))"},
        {"i ? st : 0", "CNSTI2 0 | Error(C2047) t.c 1 : operands of ?: have illegal types `struct S' and `char'"},
    };
    // A struct result is written straight into the target, whose address is passed to the call.
    // Both arms of a conditional store into one generated local, which then holds the value.
    // Dropping const from a pointer target warns, while mixing an int and a pointer is an error.
    EXPECT_VALUES(cases);
}

// A pointer set to a ROM table takes the 1-byte form below 256 bytes and the 3-byte one above, and
// uses of it go through the alias of the table.
TEST(ExprTreeTest, PointersIntoRomTables) {
    // rt has 10 bytes and big has 300, hence the forms ending in 1 and 3. The change of width
    // shows on the assignment as well as on the address.
    const Case cases[] = {
        {"cp = rt", "ASGNP1(ADDRGP2 cp, ADDRCB1 rt) | Warning(W2047) t.c 1: operands of = have illegal types "
                    "`pointer to char' and `pointer to const char'"},
        {"cp = big", "ASGNP3(ADDRGP2 cp, ADDRXP3 big) | Warning(W2047) t.c 1: operands of = have illegal types "
                     "`pointer to char' and `pointer to const char'"},
        {"ccp = &rt[3]", "ASGNP1(ADDRGP2 ccp, ADDP1(ADDRCB2 rt, CNSTI1 3))"},
    };
    EXPECT_VALUES(cases);
    kcctest::ExprFixture f("ccp = rt");
    kcctest::DeclareStandard(f);
    // Names are interned so that equal spellings share one pointer; the lookup goes by that text.
    // The symbol is fetched before parsing because its type is about to be replaced.
    kcc::CcSymbol* ccp = kcc::LookupSymbol(kcc::InternString("ccp"), kcc::Tables().identifiers);
    kcc::CcType* before = ccp->type;
    kcc::CcTree* t = f.ParseExpression();
    EXPECT_EQ(ccp->type->size, 1);
    EXPECT_EQ(before->size, 2);  // the shared record keeps its width
    // The pointer remembers the table it was set to, and this owner is part of the key for its
    // alias.
    EXPECT_EQ(ccp->owner, kcc::LookupSymbol(kcc::InternString("rt"), kcc::Tables().identifiers));
    ASSERT_NE(t->kids[0]->sym, nullptr);
    // The assignment's left side refers to the alias and not to ccp itself, so the assembler sees
    // the name "_ccp".
    EXPECT_EQ(t->kids[0]->sym, kcc::LookupAlias("ccp", kcc::Tables().aliases, ccp->owner));
    EXPECT_EQ(std::string(t->kids[0]->sym->asmname), "_ccp");
}

// A 3-byte pointer given a plain data address becomes a 2-byte pointer; only that variable's type
// changes, not the type record others share.
TEST(ExprTreeTest, PointerWidthChangeStaysWithTheTarget) {
    kcctest::ExprFixture f("w1 = &i");
    kcctest::DeclareStandard(f);
    // Both variables get this one type record on purpose: narrowing it in place for w1 would
    // silently change w2 too.
    kcc::CcType* wide = kcc::ResizedType(kcc::PointerTo(kcc::BasicTypes().intType), 3, kcc::BasicTypes().pointerSym);
    kcc::CcSymbol* w1 = f.Global("w1", wide);
    kcc::CcSymbol* w2 = f.Global("w2", wide);
    kcc::CcTree* t = f.ParseExpression();
    EXPECT_EQ(kcc::DumpTree(t), "ASGNP2(ADDRGP2 w1, ADDRGP2 i)");
    EXPECT_EQ(w1->type->size, 2);
    // Compares the record itself, not just its size, so a fresh copy given to w2 would fail as
    // well.
    EXPECT_EQ(w2->type, wide);
    EXPECT_EQ(wide->size, 3);
}

TEST(ExprTreeTest, ExpressionStatementsKeepTheirEffects) {
    // As a statement, i = j++ needs no saved copy of j: the inner assignment yields the old value,
    // and adding 1 to it gives the new j. With j = 5, i becomes 5 and j becomes 6. For q++ the
    // step is 2, the size of an int.
    const Case cases[] = {
        {"i = j++", "ASGNI2(ADDRGP2 j, ADDI2(ASGNI2(ADDRGP2 i, INDIRI2(ADDRGP2 j)), CNSTI2 1))"},
        {"p = q++", "ASGNP2(ADDRGP2 q, ADDP2(ASGNP2(ADDRGP2 p, INDIRP2(ADDRGP2 q)), CNSTU2 2))"},
        {"i = j++, c = c2++", "RIGHT(ASGNI2(ADDRGP2 j, ADDI2(ASGNI2(ADDRGP2 i, INDIRI2(ADDRGP2 j)), CNSTI2 1)), "
                              "ASGNI1(ADDRGP2 c2, ADDI1(ASGNI1(ADDRGP2 c, INDIRI1(ADDRGP2 c2)), CNSTI1 1)))"},
        // The value of the inner assignment is used: no rewrite changes it.
        {"i = (j = c2++)", "ASGNI2(ADDRGP2 i, ASGNI2(ADDRGP2 j, CVII2(RIGHT(RIGHT(INDIRI1(ADDRGP2 c2), "
                           "ASGNI1(ADDRGP2 c2, ADDI1(INDIRI1(ADDRGP2 c2), CNSTI1 1))), INDIRI1(ADDRGP2 c2)))))"},
        {"i++", "ASGNI2(ADDRGP2 i, ADDI2(INDIRI2(ADDRGP2 i), CNSTI2 1))"},
        {"i + fn(1, 2)", "RIGHT(-, CALLI2(RIGHT(ARGI1(CNSTI1 2, ARGI2(CNSTI2 1)), ADDRGP2 fn)))"},
        {"i", "-"},
        {"*vip", "- | Warning(W4054) t.c 1: reference to `volatile int' elided"},
        {"c ? fn(1, 2) : 0", "COND(NEI1(INDIRI1(ADDRGP2 c), CNSTI1 0), RIGHT(CALLI2(RIGHT(ARGI1(CNSTI1 2, "
                             "ARGI2(CNSTI2 1)), ADDRGP2 fn)), -))"},
        {"st = sf()", "CALLB(ADDRGP2 sf, ADDRGP2 st)"},
    };
    // Operands without effects vanish: i + fn(1, 2) keeps just the call, and a lone i leaves
    // nothing. A dropped read of a volatile object is reported, since the program may have relied
    // on it. In a call the last argument is the outermost ARG node.
    EXPECT_STATEMENTS(cases);
}

// While an initialiser is read, constants and addresses are the value, not effects to drop.
TEST(ExprTreeTest, InitialisersKeepConstantsAndAddresses) {
    kcctest::ExprFixture f("");
    kcctest::DeclareStandard(f);
    kcc::CcTree* k = kcc::IntegerConstantTree(4, kcc::BasicTypes().intType);
    kcc::CcTree* a = kcc::IdentifierTree(kcc::LookupSymbol(kcc::InternString("a"), kcc::Tables().identifiers));
    // Outside an initialiser neither tree has an effect, so nothing is left of it.
    EXPECT_EQ(kcc::RootTree(k), nullptr);
    EXPECT_EQ(kcc::RootTree(a), nullptr);
    // A global switch, not an argument of RootTree. It has to be set back at the end, or later
    // statements would keep values that should be dropped.
    kcc::SetReadingInitializer(true);
    EXPECT_EQ(kcc::RootTree(k), k);
    EXPECT_EQ(kcc::RootTree(a), a);
    kcc::SetReadingInitializer(false);
}

TEST(ExprTreeTest, SyntaxAndUseErrors) {
    // After each error a usable tree is returned, so one mistake gives one message and not a chain
    // of them. An unknown name is treated as an int local, or as a function returning int when a
    // parenthesis follows.
    const Case cases[] = {
        {"&3", "CNSTI1 3 | Error(C2064) t.c 1 : lvalue required"},
        {"&rg", "ADDRLP2 rg | Error(C2053) t.c 1 : invalid operand of unary &; `rg' is declared register"},
        {"*i", "INDIRI2(INDIRI2(ADDRGP2 i)) | Error(C2099) t.c 1 : type error: pointer expected"},
        {"i()", "CALLV(INDIRI2(ADDRGP2 i)) | Error(C2057) t.c 1 : found `int' expected a function"},
        {"T", "INDIRI4(ADDRZP2 T) | Error(C2061) t.c 1 : illegal use of type name `T'"},
        {"x", "INDIRI2(ADDRLP2 x) | Error(C2129) t.c 1 : undeclared identifier `x'"},
        {"foo(1)", "CALLI2(RIGHT(ARGI1(CNSTI1 1), ADDRGP2 foo)) | Error(C2129) t.c 1 : undeclared identifier `foo'"},
        {"i +", "INDIRI2(ADDRGP2 i) | Error(C2063) t.c 1 : illegal expression"},
        {"i + = 2", "INDIRI2(ADDRGP2 i) | Error(C2063) t.c 1 : illegal expression"},
        {"(i", "INDIRI2(ADDRGP2 i) | Error(C2049) t.c 1 : syntax error; found `end of input' expecting `)'"},
        {"+p", "INDIRP2(ADDRGP2 p) | Error(C2048) t.c 1 : operand of unary + has illegal type `pointer to int'"},
        {"~f", "INDIRF4(ADDRGP2 f) | Error(C2048) t.c 1 : operand of unary ~ has illegal type `float'"},
        {"!st", "INDIRB(ADDRGP2 st) | Error(C2048) t.c 1 : operand of unary ! has illegal type `struct S'"},
        {"p & 1", "BANDI1(INDIRP2(ADDRGP2 p), CNSTI1 1) | Error(C2047) t.c 1 : operands of & have illegal types "
                  "`pointer to int' and `char'"},
        {"p < cp", "LTU2(INDIRP2(ADDRGP2 p), INDIRP2(ADDRGP2 cp)) | Error(C2047) t.c 1 : operands of < have illegal types "
                   "`pointer to int' and `pointer to char'"},
        {"vf() + 1", "ADDI2(CALLV(ADDRGP2 vf), CNSTI1 1) | Error(C2047) t.c 1 : operands of + have illegal types `void' and `char'"},
    };
    // The blank in "+ =" makes two tokens, so the operand after + is missing and the left side
    // alone is returned. Comparing unlike pointers or using a void result is reported, but the
    // operator node is still built.
    EXPECT_VALUES(cases);
}

// An undeclared name that is called becomes an external function, entered once in the externals.
TEST(ExprTreeTest, UndeclaredCalleeBecomesExternal) {
    // The name is called twice, so the second call has to find the symbol made by the first.
    kcctest::ExprFixture f("foo(1) + foo(2)");
    kcctest::DeclareStandard(f);
    f.ParseExpression();
    kcc::CcSymbol* e = kcc::LookupSymbol(kcc::InternString("foo"), kcc::Tables().externals);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sclass, kcc::kClassExtern);
    EXPECT_EQ(kcc::TypeText(e->type), "int function");
    int entries = 0;
    // Walks the table from the newest entry to the oldest. Comparing the name pointers is enough
    // because names are interned.
    for (kcc::CcSymbol* s = kcc::Tables().externals->newest; s != nullptr; s = s->older)
        if (s->name == e->name) entries++;
    EXPECT_EQ(entries, 1);
}

// A cast between arithmetic types raises the explicit-conversion depth while it converts, so an
// out-of-range constant gives no warning; a cast of a pointer to int does not.
TEST(ExprTreeTest, ExplicitConversionDepth) {
    // The constant doesn't fit a char, but the cast says that this is meant.
    EXPECT_EQ(kcctest::DumpExpression("(char)300"), "CVII1(CNSTI2 300)");
    // Parentheses alone are no cast, so the same kind of overflow warns here.
    EXPECT_EQ(kcctest::DumpExpression("(uc = 300)"),
              "ASGNU1(ADDRGP2 uc, CVIU1(CNSTI2 300)) | Warning(W4042) t.c 1: overflow in constant expression");
    kcctest::ExprFixture f("(int)p");
    kcctest::DeclareStandard(f);
    f.ParseExpression();
    // The depth must be back at 0 after the expression; a count left above it would also silence
    // the overflow warning for later implicit conversions.
    EXPECT_EQ(kcc::ExplicitConversionDepth(), 0);
}

} // namespace
