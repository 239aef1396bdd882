// Watch expressions over a hand-built debug file and memory images: the grammar and its
// precedence, every operator, casts, members, subscripts and pointers, bit fields, the dialect
// typings, every refusal, and the value formats of the panes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "debugger/watchexpr.h"
#include "debugger/watchrows.h"
#include "testing/fuzzcases.h"
#include "testing/records.h"
#include "testing/tempdir.h"

using namespace debugger;
using bltest::Rec;

namespace {

// Builds a small debug file with RAM and ROM images, evaluates watch expressions against them and
// checks the value, type, address, text or message that comes out. SetUp loads the records into
// info_, fills the memories and puts pointers to both into context_, from which the evaluator
// works; a test that changes the tool chain, a callback or the debug file there sees the next
// evaluation follow it. A failed evaluation keeps the previous result, so a result counts only
// after a success. The closing tests hand the same context to the pane lists and check their rows.
const std::string kMarker("\xCB\x55\x55\x00", 4);

// The variables of the fixture, at these RAM addresses.
constexpr uint16_t kC8 = 0x40, kU8 = 0x41, kI16 = 0x42, kU16 = 0x44, kL32 = 0x46, kF = 0x4A, kFlagByte = 0x50,
                   kArr = 0x60, kPt = 0x70, kPp = 0x80, kIp = 0x82, kUn = 0x88, kBits = 0x90, kZero = 0x94,
                   kNull = 0x96, kCp = 0x98;
// Word address of the constant table in program memory. A ROM pointer holds an offset into it with
// the top bit set, and the table's first word is skipped: 0x8010 gives 0x300 + 0x10 + 1 = 0x311.
constexpr uint16_t kCrom = 0x300;

// Each test gets a fresh fixture, so a test may overwrite RAM, the callbacks or info_ without
// putting them back. The member order matters: eval_ is built from context_ and must be declared
// after it. context_ itself gets its pointers to info_ and memory_ in SetUp.
class WatchExpr : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Rec> recs;
        Rec syms(0x78);
        syms.Idx(1).B(0);
        // A symbol is a name, an address and a type id. The ids 40 to 47 are defined by the type
        // records further down; lower ones such as 11 for int have no record here, and 99 is left
        // undefined.
        auto sym = [&](const char* name, uint16_t address, uint8_t type) { syms.Name(name).W(address).B(type); };
        sym("c8", kC8, 7);
        sym("u8", kU8, 8);
        sym("i16", kI16, 11);
        sym("u16", kU16, 12);
        sym("l32", kL32, 13);
        sym("f", kF, 15);
        // A bit variable is stored by its bit address: 0x50 * 8 + 3 = 0x283. Dividing by 8 gives
        // back the byte 0x50, and the remainder 3 is the bit.
        sym("flag", kFlagByte * 8 + 3, 2);
        sym("arr", kArr, 40);
        sym("pt", kPt, 41);
        sym("pp", kPp, 44);
        sym("ip", kIp, 22);
        sym("un", kUn, 42);
        sym("bits", kBits, 43);
        sym("zero", kZero, 11);
        sym("np", kNull, 22);
        sym("cp", kCp, 19);
        sym("point", 0x9A, 11);  // a variable that bears a structure's tag
        sym("ghost", 0xA0, 99);    // a type the table does not hold
        sym("lost", 0x2000, 22);   // beyond the RAM image: never read
        sym("vp", kPp, 46);        // a pointer to a type of no size
        sym("nothing", 0xA2, 30);  // a type of no size
        sym("bad", kPp, 47);       // a pointer to a type the table does not hold
        sym("low", 2, 8);        // below the first data address: never a variable row
        sym("io", 0xB0, 8);      // at a register's address
        // This symbol and "@crom" have type 1. An expression that names _main ends in "not found",
        // and the variable panes give neither of them a row.
        sym("_main", 0x10, 1);
        sym("@crom", kCrom, 1);
        recs.push_back(syms);
        recs.push_back(Rec(0x74).Idx(1).B(1).W(1).W(0x10));  // line 1 at 0x10
        recs.push_back(Rec(0x7A).B(40).B(1).Name("").W(4).B(11));  // int arr[4]
        // A structure of two ints: y lies two bytes after x, so the tag "pair" has size 4.
        recs.push_back(Rec(0x7A).B(41).B(2).Name("pair").B(0).Name("x").B(11).B(0).Name("y").B(11));
        // Kind 3 is a union: both members start at its address. With 0x1234 stored there, all
        // reads 0x1234 and lo reads the low byte 0x34.
        recs.push_back(Rec(0x7A).B(42).B(3).Name("word").B(0).Name("lo").B(8).B(0).Name("all").B(12));
        // bits: lo 3 bits, mid 4 signed bits, hi 1 bit, then top 4 bits in the next byte.
        recs.push_back(Rec(0x7A).B(43).B(2).Name("flags")
                           .B(21).Name("lo").B(1).B(3).B(8)
                           .B(21).Name("mid").B(0).B(4).B(7)
                           .B(21).Name("hi").B(0).B(1).B(8)
                           .B(21).Name("top").B(0).B(4).B(8));
        recs.push_back(Rec(0x7A).B(44).B(4).Name("").B(41));  // struct pair *
        // This tag is also the name of a variable above, which lets the scanner test show that the
        // variable wins.
        recs.push_back(Rec(0x7A).B(45).B(2).Name("point").B(0).Name("v").B(11));
        // Type 30 has no size, so pointer arithmetic and subscripts on vp have no step to scale by
        // and must be refused.
        recs.push_back(Rec(0x7A).B(46).B(4).Name("").B(30));
        // The pointer type itself exists, but its target 99 does not. The error therefore comes up
        // at the dereference, not when "bad" is looked up.
        recs.push_back(Rec(0x7A).B(47).B(4).Name("").B(99));
        // The source path written here must equal context_.pcSourcePath below, so that the stop
        // position and the loaded file speak of the same source.
        dir_.Write("p.dbg", Rec(0x4A).Name("m").Bytes() + kMarker + Rec(0x70).Name(dir_ / "main.asm").Bytes() +
                                bltest::Records(recs));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // with a file that did not load or with a null ram_.
        ASSERT_EQ(info_.Load(dir_ / "p.dbg"), 0);
        // The size 0x400 agrees with romLast, 0x3FF: the last word the context allows is the last
        // one the image has.
        ASSERT_TRUE(memory_.Create(nullptr, 3, 0x400, 4));
        // A borrowed pointer into the image that memory_ owns. Writing through it changes what the
        // evaluator reads next, and it must not outlive or survive a new creation of that image.
        ram_ = memory_.Ram().GetData();
        Put(kC8, 1, 0xFF);    // -1
        Put(kU8, 1, 200);
        Put(kI16, 2, 0xFFF6);  // -10
        Put(kU16, 2, 40000);
        Put(kL32, 4, 100000);
        Put(kF, 4, std::bit_cast<uint32_t>(1.5f));
        ram_[kFlagByte] = 0x08;  // bit 3
        for (int i = 0; i < 4; ++i) Put(kArr + 2 * i, 2, static_cast<uint16_t>(10 * (i + 1)));
        Put(kPt, 2, 7);
        Put(kPt + 2, 2, 0xFFFE);  // y = -2
        Put(kPp, 2, kPt);
        // ip points at arr[1], not at the start of the array, so *ip is 20, ip[1] is 30 and ip[-1]
        // is a valid 10.
        Put(kIp, 2, kArr + 2);
        Put(kUn, 2, 0x1234);
        // lo = 5, mid = -3 (0b1101), hi = 1, top = 9
        ram_[kBits] = static_cast<uint8_t>(5 | 0xD << 3 | 1 << 7);
        // The first byte is 0x05 | 0x68 | 0x80 = 0xED. lo, mid and hi take 3 + 4 + 1 = 8 bits and
        // fill it, so top begins in this second byte.
        ram_[kBits + 1] = 9;
        Put(kZero, 2, 0);
        Put(kNull, 2, 0);
        // The top bit marks an address in program memory, so cp reaches the constant table at
        // offset 0x10 although the pointer itself lies in RAM.
        Put(kCp, 2, 0x8010);
        Put(0x9A, 2, 0);
        // Constant data: one byte per program word after the table's first word.
        for (int k = 0; k < 8; ++k) memory_.Rom().SetWord(kCrom + 0x11 + k, static_cast<uint16_t>(0x3400 | (0x61 + k)));
        context_.info = &info_;
        context_.memory = &memory_;
        context_.pcSourcePath = dir_ / "main.asm";
        context_.crossToolVendor = 2;
        context_.romFirst = 0;
        context_.romLast = 0x3FF;
    }
    // Stores a value low byte first, as the evaluator reads it: Put(kUn, 2, 0x1234) writes 0x34 at
    // 0x88 and 0x12 at 0x89. Higher bytes of the value beyond size are dropped. There is no bounds
    // check, so the caller must keep address + size within the RAM image.
    void Put(uint16_t address, int size, uint32_t value) {
        for (int i = 0; i < size; ++i) ram_[address + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // The value of an expression that must succeed, as a signed number of its type's width.
    int64_t Value(const std::string& text) {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // so need a void function. After a failure the helper goes on and returns the value of an
        // earlier result.
        EXPECT_TRUE(eval_.EvaluateExpression(text)) << text << ": " << eval_.ErrorText();
        return static_cast<int64_t>(eval_.Result().value);
    }
    std::string Error(const std::string& text) {
        EXPECT_FALSE(eval_.EvaluateExpression(text)) << text;
        return eval_.ErrorText();
    }
    int TypeOf(const std::string& text) {
        EXPECT_TRUE(eval_.EvaluateExpression(text)) << text << ": " << eval_.ErrorText();
        // The raw id of a result may be one of the file's own types; BaseTypeId brings it down to
        // a basic id, so that a pointer to a structure compares as 17 whichever record defined it.
        return BaseTypeId(eval_.Result().type, &info_.Types());
    }

    bltest::TempDir dir_;
    CDebugInfo info_;
    TargetMemory memory_;
    uint8_t* ram_ = nullptr;
    WatchContext context_;
    CWatchEvaluator eval_{context_};
};

// A floating result travels as the bits of a single-precision number in the low 32 bits of the
// value, even where its type is 16. Converting the integer instead of its bits would give a
// meaningless number.
float AsFloat(uint64_t v) { return std::bit_cast<float>(static_cast<uint32_t>(v)); }

// Grouping shows in the value: each case has a different value under the other grouping.
TEST_F(WatchExpr, PrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // For instance 3<2<1 is (3<2)<1 = 0<1 = 1, where the other grouping gives 3<0 = 0. In 6&2==2
    // the comparison binds first, leaving 6&1 = 0 and not 1. 1|2^3&4 goes from the inside out: 3&4
    // = 0, 2^0 = 2, 1|2 = 3.
    const Case cases[] = {
        {"2+3*4", 14},       {"20-5-3", 12},      {"3<2<1", 1},         {"6&2==2", 0},       {"1+1<<2", 8},
        {"1<2==1", 1},       {"2*3%4", 2},        {"100/10/5", 2},      {"1|2^3&4", 3},      {"1||0&&0", 1},
        {"8>>1+1", 2},       {"(2+3)*4", 20},     {"-2*3", -6},         {"!0+1", 2},         {"~0&15", 15},
        {"sizeof i16+1", 3}, {"(unsigned char)255+1", 256},             {"- -5", 5},         {"-arr[1]", -20},
        {"*&i16", -10},      {"&arr[2]", kArr + 4},                     {"*ip+1", 21},       {"(1)+(2)", 3},
        {"sizeof sizeof 1", 1}, {"pt.x+pt.y*2", 3},                     {"20%7%5", 1},       {"2^3&1", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.value) << c.text;
    // The address of a dereference is the pointer's own value, 0x62, and not the 20 stored there.
    Value("&*ip");
    EXPECT_EQ(eval_.Result().value, kArr + 2u);
    Value("(int)f+u8");
    EXPECT_EQ(eval_.Result().value, 201u) << "the cast takes f alone";
}

// Every operator of the enhanced compiler's dialect: value and type of the result.
TEST_F(WatchExpr, EveryOperatorComputesInTheDialectsTypes) {
    struct Case {
        const char* text;
        int64_t value;
        int type;
    };
    // The value column is the mathematical one where the type is narrower or wraps: 0x7FFF+1 ends
    // at -32768, and u8+u8 is 400 - 256 = 144 because two unsigned chars stay unsigned char.
    // Division truncates toward zero, so -7/2 is -3 and -7%3 is -1. A shift past the width,
    // l32>>40, gives 0. Pointer steps scale by the target: ip+1 adds 2, and &arr[3]-ip counts 2
    // elements.
    const Case cases[] = {
        {"100+50", 150, 11},         {"0x7FFF+1", -32768, 11},    {"i16-5", -15, 11},       {"u16-1", 39999, 12},
        {"i16*3", -30, 11},          {"-7/2", -3, 11},            {"-7%3", -1, 11},         {"u16/7", 5714, 12},
        {"l32*2", 200000, 13},       {"6&3", 2, 11},              {"6^3", 5, 11},           {"6|3", 7, 11},
        {"1<<4", 16, 11},            {"i16>>1", -5, 11},          {"u16>>1", 20000, 12},    {"l32>>40", 0, 13},
        {"i16<0", 1, 7},             {"u16<0", 0, 7},             {"3<=3", 1, 7},           {"3>2", 1, 7},
        {"2>=3", 0, 7},              {"1==1", 1, 7},              {"1!=1", 0, 7},           {"2&&0", 0, 7},
        {"0||3", 1, 7},              {"c8+1", 0, 11},             {"u8+u8", 144, 8},       {"-u8", -200, 8},
        {"~0", -1, 11},              {"!5", 0, 7},                {"!0", 1, 7},             {"+c8", -1, 7},
        {"-l32", -100000, 13},       {"40000", 40000, 13},        {"c8==-1", 1, 7},         {"ip==0", 0, 7},
        {"np==0", 1, 7},             {"0==np", 1, 7},             {"!np", 1, 11},           {"ip&&1", 1, 7},
        {"ip+1", kArr + 4, -2},      {"1+ip", kArr + 4, -2},      {"ip-1", kArr, -2},       {"&arr[3]-ip", 2, 11},
        {"ip-&arr[3]", -2, 11},      {"&arr[1]<ip", 0, 7},        {"&arr[1]==ip", 1, 7},    {"sizeof arr", 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(eval_.EvaluateExpression(c.text)) << eval_.ErrorText();
        const ExprValue& r = eval_.Result();
        const int type = BaseTypeId(r.type, &info_.Types());
        // A type of -2 in the table marks the pointer results, whose type id is not compared;
        // their value still is.
        if (c.type != -2) {
            EXPECT_EQ(type, c.type);
        }
        // A pointer to a structure comes out as id 17; its size is looked up under 22, the id that
        // the int pointer ip has.
        const int size = static_cast<int>(info_.Types().SizeOf(static_cast<uint16_t>(type == 17 ? 22 : type)));
        // The value as the result's type holds it.
        const uint64_t mask = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
        // Both sides are cut to the result's width, so the row for -u8 holds with -200 as well as
        // with 56, which share the byte 0x38. The mask is all ones from 8 bytes up, since shifting
        // a 64-bit one by 64 is undefined in C++.
        EXPECT_EQ(r.value & mask, static_cast<uint64_t>(c.value) & mask);
        // Status 2 means that a value is there. The other two states are 1 for an aggregate, which
        // has an address but no value, and 0 for a value that could not be read.
        EXPECT_EQ(r.status, 2);
    }
    // Floating operands compute in single precision and compare to an integer result.
    EXPECT_FLOAT_EQ(AsFloat(Value("f*2")), 3.0f);
    EXPECT_FLOAT_EQ(AsFloat(Value("f-0.25")), 1.25f);
    EXPECT_FLOAT_EQ(AsFloat(Value("-f")), -1.5f);
    EXPECT_FLOAT_EQ(AsFloat(Value("1.0/4")), 0.25f);
    EXPECT_EQ(Value("1.5<2.5"), 1);
    EXPECT_EQ(TypeOf("1.5<2.5"), 7);
    EXPECT_EQ(Value("2.0==2.0"), 1);
    EXPECT_EQ(Value("!1.5"), 0);
    // The type follows the operand here: !1.5 has type 13, while !0 has type 7 and !np type 11.
    EXPECT_EQ(TypeOf("!1.5"), 13);
    EXPECT_EQ(Value("f&&0"), 0);
    EXPECT_EQ(Value("1.0/2.0>0"), 1);
    // The result's text is rebuilt from its parts.
    Value("i16 + ( u8 % 3 )");
    EXPECT_EQ(eval_.Result().text, "i16+(u8%3)");
    // A computed value has no place in memory, which is shown by the address -1.
    EXPECT_EQ(eval_.Result().address, -1);
    // One variable is enough to make the whole result not constant; 1+2 below is made of literals
    // and stays constant.
    EXPECT_FALSE(eval_.Result().constant);
    Value("1+2");
    EXPECT_TRUE(eval_.Result().constant);
}

// Pointer, subscript and member steps read the target where C says they do.
TEST_F(WatchExpr, MembersSubscriptsAndPointers) {
    struct Case {
        const char* text;
        int64_t value;
        int address;
    };
    // The address column is where the value was read. *(arr+2) scales by the element size to 0x64,
    // and u8-199 = 1 selects arr[1]. *(char*)0x41 reads the byte of u8 as signed, 200 - 256 = -56.
    // The address-of rows have -1, because the address they yield is itself stored nowhere. A bit
    // variable reports its byte, 0x50, and not its bit address.
    const Case cases[] = {
        {"arr[0]", 10, kArr},        {"arr[3]", 40, kArr + 6},    {"*arr", 10, kArr},          {"*(arr+2)", 30, kArr + 4},
        {"ip[1]", 30, kArr + 4},     {"ip[-1]", 10, kArr},        {"*ip", 20, kArr + 2},       {"pt.x", 7, kPt},
        {"pt.y", -2, kPt + 2},       {"pp->y", -2, kPt + 2},      {"(*pp).x", 7, kPt},         {"pp[0].y", -2, kPt + 2},
        {"un.lo", 0x34, kUn},        {"un.all", 0x1234, kUn},     {"&pt.y", kPt + 2, -1},      {"&un.all", kUn, -1},
        {"arr[u8-199]", 20, kArr + 2}, {"((pair*)0x70)->y", -2, kPt + 2}, {"*(char*)0x41", -56, kU8},
        {"*(unsigned char*)0x41", 200, kU8}, {"(&pt)->x", 7, kPt},   {"flag", 1, kFlagByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(eval_.EvaluateExpression(c.text)) << eval_.ErrorText();
        // Cut to 16 signed bits, so that the table can hold plain negative numbers such as pt.y =
        // -2 for results of different widths.
        EXPECT_EQ(static_cast<int16_t>(eval_.Result().value), c.value);
        EXPECT_EQ(eval_.Result().address, c.address);
    }
    // An aggregate is not read: its status says so, and its address stands.
    Value("arr");
    // A caller must look at the status before using the value of an array or a structure.
    EXPECT_EQ(eval_.Result().status, 1);
    EXPECT_EQ(eval_.Result().address, kArr);
    Value("pt");
    EXPECT_EQ(eval_.Result().status, 1);
    EXPECT_EQ(eval_.Result().text, "pt");
    Value("pp->x");
    EXPECT_EQ(eval_.Result().text, "pp->x");
    Value("arr[2]");
    EXPECT_EQ(eval_.Result().text, "arr[2]");
    // Constant data in program memory through a ROM pointer: the "@crom" address + the offset.
    EXPECT_EQ(Value("*(char*)0x8010"), 'a');
    // Space 1 marks program memory, so an address alone does not identify a cell: it needs the
    // space with it.
    EXPECT_EQ(eval_.Result().space, 1);
    EXPECT_EQ(Value("((char*)0x8010)[3]"), 'd');
    // Here the ROM address is read from the variable cp first. Offset 0x10 + 7 gives word 0x318
    // with the low byte 0x68, an h.
    EXPECT_EQ(Value("cp[7]"), 'h');
    EXPECT_EQ(Value("*cp"), 'a');
    EXPECT_TRUE(eval_.Result().space == 1);
}

// A field is shifted down and extended by the sign of its declared type: mid holds 0b1101 = 13 in
// four signed bits, so it reads 13 - 16 = -3, while the unsigned top keeps its 9.
TEST_F(WatchExpr, BitFieldsAndBitVariables) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // A cast to bit keeps the lowest bit and does not test for nonzero: (bit)3 is 1, but (bit)2 is
    // 0.
    const Case cases[] = {
        {"bits.lo", 5}, {"bits.mid", -3}, {"bits.hi", 1}, {"bits.top", 9}, {"bits.mid+1", -2}, {"flag", 1},
        {"flag+1", 2},  {"(bit)3", 1},    {"(bit)2", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.value) << c.text;
    ram_[kFlagByte] = 0xF7;
    EXPECT_EQ(Value("flag"), 0) << "only bit 3 counts";
    EXPECT_EQ(Error("sizeof bits.lo"), "Semantic error:`sizeof' applied to a bit field");
    // The structure takes whole bytes: eight bits of lo, mid and hi, then a second byte for top.
    EXPECT_EQ(Value("sizeof bits"), 2);
}

// A cast converts by the target's type; (char) keeps 16 bits as the compilers' char does.
TEST_F(WatchExpr, Casts) {
    struct Case {
        const char* text;
        uint64_t value;  // the low 32 bits
        int type;
    };
    // Widening follows the source's sign: c8 = -1 becomes 0xFFFFFFFF as int, but 0xFFFF as a
    // 16-bit unsigned. Narrowing keeps the low part: u16 = 40000 = 0x9C40 gives 0x40, and 70000
    // gives 4464. A floating value is truncated toward zero, -2.5 to -2. Because char keeps 16
    // bits, (int)(char)300 is still 300 and not 44.
    const Case cases[] = {
        {"(char)0x1234", 0x1234, 7},     {"(unsigned char)0x1234", 0x34, 8}, {"(int)c8", 0xFFFFFFFF, 11},
        {"(unsigned)c8", 0xFFFF, 12},    {"(long)i16", 0xFFFFFFF6, 13},     {"(unsigned long)u16", 40000, 14},
        {"(int)f", 1, 11},               {"(int)-2.5", 0xFFFFFFFE, 11},      {"(char*)0x90", 0x90, 18},
        {"(int)ip", kArr + 2, 11},       {"(unsigned char)u16", 0x40, 8},   {"(short)70000", 70000 & 0xFFFF, 11},
        {"(float)3", std::bit_cast<uint32_t>(3.0f), 15},                    {"(double)1", std::bit_cast<uint32_t>(1.0f), 16},
        {"(long double)2", std::bit_cast<uint32_t>(2.0f), 16},               {"(signed char)200", 200, 7},
        {"(const volatile int)5", 5, 11}, {"(int)(char)300", 300, 11},        {"(pair*)ip", kArr + 2, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(eval_.EvaluateExpression(c.text)) << eval_.ErrorText();
        // Only the low 32 bits take part, so the table can give 0xFFFFFFFE for -2 whatever the
        // upper half of the 64-bit value holds.
        EXPECT_EQ(static_cast<uint32_t>(eval_.Result().value), c.value);
        EXPECT_EQ(BaseTypeId(eval_.Result().type, &info_.Types()), c.type);
        // A converted value is a new one without a place in memory, even where the operand was a
        // variable.
        EXPECT_EQ(eval_.Result().address, -1);
    }
    Value("(unsigned char*)ip");
    EXPECT_EQ(eval_.Result().text, "(unsigned char*)ip");
    EXPECT_EQ(Value("*(unsigned char*)ip"), 20) << "the low byte of arr[1]";
    Value("(int)i16");
    EXPECT_EQ(eval_.Result().address, kI16) << "a cast to the operand's own type changes nothing";
}

// The dialect rules: constants, specifiers, and the operators' types of each tool chain.
TEST_F(WatchExpr, DialectTypings) {
    struct Case {
        int kind;
        const char* text;
        int type;
    };
    // The same text changes its type with the tool chain: 40000 is type 12 under kind 0 but 13
    // under kinds 2 and 3, and (float)1 is 15 under kind 2 but 28 under kind 3. Under kind 0 an
    // int is as narrow as a char, so 100 has type 7, 200 needs type 11, and long is type 11 too.
    // The last two rows must stay in this order, since kind 9 goes on with the set that the row
    // before it chose.
    const Case cases[] = {
        {0, "100", 7},      {0, "200", 11},          {0, "40000", 12},       {0, "300u", 12},      {0, "200u", 8},
        {0, "100u", 8},     {0, "1000l", 11},        {0, "0x12345", 12},     {0, "5ul", 12},
        {0, "'a'", 7},      {0, "sizeof(int)", 12},  {0, "(unsigned short)1", 8}, {0, "(long)1", 11},
        {0, "(unsigned long)1", 12},                 {0, "(int)1", 7},       {0, "(bit)1", 2},
        {0, "-u8", 8},      {0, "!1", 7},            {0, "1<2", 7},          {0, "u8+u8", 8},
        {2, "40000", 13},   {2, "70000u", 14},       {2, "0xFFFFFFFF", 14},  {2, "4294967296", 14},
        {2, "100", 11},     {2, "100u", 12},         {2, "100lu", 14},       {2, "1.5", 16},
        {2, "1.5f", 15},    {2, "'a'", 7},           {2, "sizeof(int)", 8},  {2, "(float)1", 15},
        {2, "(bit)1", 2},   {2, "(unsigned short)1", 12},                    {2, "!f", 13},
        {2, "!flag", 8},    {2, "!ip", 11},          {2, "ip-ip", 11},       {2, "flag<<1", 2},
        {3, "40000", 13},   {3, "1.5f", 28},         {3, "1.5L", 31},        {3, "1.5", 16},
        {3, "'a'", 11},     {3, "(float)1", 28},     {3, "(long long)1", 255}, {3, "(unsigned long long)1", 254},
        {3, "(long double)1", 31},                   {3, "sizeof(int)", 12}, {3, "-u8", 9},
        {3, "~c8", 9},      {3, "!1", 11},           {3, "1<2", 11},         {3, "c8<<1", 9},
        {1, "200", 11},     {9, "200", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + ": " + c.text);
        context_.crossToolVendor = c.kind;
        EXPECT_EQ(TypeOf(c.text), c.type);
    }
    // Tool-chain kind 9 kept the set chosen last (kind 1: version 1).
    context_.crossToolVendor = 9;
    EXPECT_EQ(TypeOf("200"), 11);
    context_.crossToolVendor = 0;
    EXPECT_EQ(Value("100+100"), 200) << "version 1 keeps 16 bits of its char-sized int";
    EXPECT_EQ(TypeOf("100+100"), 7);
    EXPECT_EQ(Value("0x12345"), 0x12345) << "the constant is whole until converted";
    // The version-2 pointer difference follows the data pointer size.
    context_.crossToolVendor = 2;
    // With pointers of one byte the difference of two pointers needs no more than type 7; with two
    // bytes it was 11 in the table above.
    info_.SetPointerSize(1);
    EXPECT_EQ(TypeOf("ip-ip"), 7);
    info_.SetPointerSize(2);

    struct Refusal {
        int kind;
        const char* text;
        const char* message;
    };
    // What one kind refuses another may accept: long double fails under kind 0 but is type 16
    // under kind 2 and type 31 under kind 3, and bit is refused under kind 3 while 0 and 2 take
    // it. Kind 0 also words a floating literal and a floating cast differently.
    const Refusal refused[] = {
        {0, "1.5", "QoC does not support floating-point type"},
        {0, "(float)1", "Semantic error:Varnel C Compiler V1 does not support floating-point type"},
        {0, "(double)1", "Semantic error:Varnel C Compiler V1 does not support floating-point type"},
        {0, "(long long)1", "Syntax error:Varnel C Compiler V1 does not support long long type"},
        {2, "(long long)1", "Syntax error:Varnel C Compiler V2 does not support long long type"},
        {3, "(bit)1", "Semantic error:expr cannot be converted to bit type or point to bit type"},
        {2, "(void)1", "Semantic error:expr cannot be converted to void type or point to void type"},
        {2, "(long char)1", "Semantic error:invalid type specification"},
        {2, "(short double)1", "Semantic error:invalid type specification"},
        {0, "(long double)1", "Semantic error:Varnel C Compiler V1 does not support floating-point type"},
        {2, "(unsigned float)1", "Semantic error:invalid type specification"},
    };
    for (const Refusal& r : refused) {
        SCOPED_TRACE(r.text);
        context_.crossToolVendor = r.kind;
        EXPECT_EQ(Error(r.text), r.message);
    }
}

TEST_F(WatchExpr, ScannerRules) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // A constant of several characters takes its first one. A hexadecimal escape keeps its low
    // byte, so \x141 is 0x41, and that byte is signed, so \xFF is -1. The characters @ and $ are
    // skipped, which makes "1 + $2" equal 3. A leading 0 means octal, 010 = 8. A constant too long
    // for 64 bits does not turn into 0: the comparison with 0 is false.
    const Case cases[] = {
        {"'ab'", 'a'},     {"L'a'", 'a'},      {"'\\x41'", 65},   {"'\\101'", 65},   {"'\\n'", 10},
        {"'\\''", '\''},   {"'\\\\'", '\\'},   {"'\\0'", 0},      {"'\\xFF'", -1},   {"'\\x141'", 0x41},
        {"010", 8},        {"0x1F", 31},       {"0X1f", 31},      {"0", 0},          {"123u", 123},
        {"u8@", 200},      {"1 + $2", 3},      {"\t7 ", 7},       {".5e1>4", 1},     {"5.e-1<1", 1},
        {"1e3==1000", 1},  {"0xFFFFFFFFFFFFFFFFF==0", 0},         {"'\\a'+'\\b'+'\\f'+'\\r'+'\\t'+'\\v'", 7 + 8 + 12 + 13 + 9 + 11},
        {"'\\?'+'\\\"'", '?' + '"'},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int16_t>(Value(c.text)), c.value) << c.text;
    Value("0x10");
    // The result's text keeps a constant as it was typed, base and prefix included, and does not
    // print it anew.
    EXPECT_EQ(eval_.Result().text, "0x10");
    Value("L'a'");
    EXPECT_EQ(eval_.Result().text, "L'a'");
    // A structure tag is a type name, unless a variable bears it.
    EXPECT_EQ(Value("sizeof(pair)"), 4);
    EXPECT_EQ(Error("pair"), "Syntax error");
    EXPECT_EQ(Value("point"), 0) << "the variable, not the tag";
}

// Every refusal and error ends the evaluation with its message; the previous result stays.
TEST_F(WatchExpr, RefusalsAndErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows for >, >= and != are reported under the complementary operators <=, < and ==. In
    // nosuch+019 the unknown name is met first and its message is kept. zero is an ordinary
    // variable that holds 0, so the check for a zero divisor must look at the value read and not
    // just at literals. The ROM address 0x8400 means word 0x300 + 0x400 or more, past the last
    // word 0x3FF. After an escape with a control character the message leaves the character out.
    const Case cases[] = {
        {"i16=1", "Syntax error:assignment expression is not supported"},
        {"i16+=1", "Syntax error:assignment expression is not supported"},
        {"i16>>=1", "Syntax error:assignment expression is not supported"},
        {"1,2", "Syntax error:comma expression is not supported"},
        {"u8?1:2", "Syntax error:condition expression is not supported"},
        {"i16++", "Syntax error:++ is not supported"},
        {"++i16", "Syntax error:++ is not supported"},
        {"--i16", "Syntax error:-- is not supported"},
        {"i16--", "Syntax error:-- is not supported"},
        {"()", "Syntax error"},
        {"u8 u8", "Syntax error"},
        {"0x", "Syntax error"},
        {"123uu", "Syntax error"},
        {"1+", "Syntax error"},
        {"(1", "Syntax error"},
        {"arr[1", "Syntax error"},
        {"pt.", "Syntax error"},
        {"1+2=3", "Syntax error"},
        {"019", "invalid octal constant `019'"},
        {"'\\q'", "unrecognized character escape sequence `\\q'"},
        {"'\\x'", "ill-formed hexadecimal escape sequence `\\x''"},
        {"nosuch", "Error: symbol \"nosuch\" not found"},
        {"_main", "Error: symbol \"_main\" not found"},
        {"pt.nosuch", "Error: symbol \"pt.nosuch\" not found"},
        {"&5", "Semantic error:'&' requires l-value"},
        {"*5", "Semantic error: '*' need pointer type"},
        {"i16->x", "Semantic error:left operand of -> must be point or array type"},
        {"ip->x", "Semantic error:left operand of -> must be type of point to struct"},
        {"i16.x", "Semantic error:left operand of . must be struct type"},
        {"arr[f]", "Semantic error:subscript is not of integral type."},
        {"i16[1]", "Semantic error:[] requires array or pointer type(build_ArrayExpr)"},
        {"i16/0", "Semantic error:divide by zero"},
        {"i16%zero", "Semantic error:divide by zero"},
        {"f/0.0", "Semantic error:divide by zero"},
        {"ip+ip", "Semantic error:illegal type on operands of '+'"},
        {"1-ip", "Semantic error:illegal type on operands of '-'"},
        {"pt*2", "Semantic error:illegal type on operands of '*'"},
        {"pt>1", "Semantic error:illegal type on operands of '<='"},
        {"pt>=1", "Semantic error:illegal type on operands of '<'"},
        {"ip==1", "Semantic error:illegal type on operands of '=='"},
        {"ip!=1", "Semantic error:illegal type on operands of '=='"},
        {"f%2", "Semantic error:illegal type on operands of '%'"},
        {"f<<1", "Semantic error:illegal type on operands of '<<'"},
        {"pt&&1", "Semantic error:illegal type on operands of '&&'"},
        {"ip<&pt", "Semantic error:illegal type on operands of '<'"},
        {"-pt", "Semantic error:wrong type argument to unary '-'"},
        {"+ip", "Semantic error:wrong type argument to unary '+'"},
        {"~f", "Semantic error:wrong type argument to unary '~'"},
        {"!pt", "Semantic error:wrong type argument to unary '!'"},
        {"(int)pt", "Type cast error:src type cann't conver to dest type(build_TypeCast_Expr)"},
        {"(float)ip", "Type cast error:src type cann't conver to dest type(build_TypeCast_Expr)"},
        {"(long short)1", "Syntax error:more than one short/long specified"},
        {"(int char)1", "Syntax error:more than one type specifiers specified"},
        {"(unsigned signed)1", "Syntax error:more than one singned/unsigned/struct name specified"},
        {"(pair int)1", "Syntax error:more than one type specifiers specified"},
        {"sizeof(void)", "Semantic error:expr cannot be converted to void type or point to void type"},
        {"nosuch+019", "Error: symbol \"nosuch\" not found"},
        {"ghost", "Error:the type(ID=99) is not supported yet"},
        {"lost[0]", "Internal error:Illegal address for pointer(build_ArrayExpr)"},
        {"*lost", "Internal error:unable to read value from ram or rom(operator*)"},
        {"((pair*)0x8400)->x", "Internal error:unable to read value from ram or rom(build_StructExpr)"},
        {"((char*)0x8400)[0]", "Internal error:unable to read value from ram or rom(build_ArrayExpr)"},
        {"vp[0]", "Semantic error:[] use in unknown size object(build_ArrayExpr)"},
        {"vp+1", "Semantic error:unknown size for operands of '+'"},
        {"vp-1", "Semantic error:unknown size for operands of '-'"},
        {"sizeof nothing", "Semantic error:invalid type argument to `sizeof'"},
        {"*bad", "Internal error:faild to SetType(operator*)"},
        {"bad[0]", "Internal error:faild to SetType(build_ArrayExpr)"},
        {"bad->x", "Internal error:faild to deref pointer(case Oper_PointSat)"},
        {"(bit)f", "Internal error:Arith type can not be convertd to Arith type(build_TypeCast_Expr)"},
        {"(bit)ip", "Internal error:pointer type can not be converted to int type(build_TypeCast_Expr)"},
        {"'\\x\x01'", "ill-formed hexadecimal escape sequence"},
        {"'\\\x01'", "unrecognized character escape sequence"},
    };
    // Gives the evaluator a known result first, so that each refusal below can be seen to leave it
    // alone.
    Value("u8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Error(c.text), c.message);
        EXPECT_EQ(eval_.Result().text, "u8") << "a failure leaves the previous result";
    }
    const std::string last = eval_.ErrorText();
    // An empty text returns before anything is reset, so even the old error text stays. A caller
    // cannot take a true answer as proof of a new result.
    EXPECT_TRUE(eval_.EvaluateExpression(""));
    EXPECT_EQ(eval_.ErrorText(), last) << "an empty text changes nothing";
    EXPECT_TRUE(eval_.EvaluateExpression("   ")) << "blanks parse to nothing";
    EXPECT_EQ(eval_.Result().text, "u8");
    // Unlike the empty text, blanks run as an evaluation that finds nothing: the error count is
    // back at 0, but the result is still the old one.
    EXPECT_EQ(eval_.ErrorCount(), 0);
    // The unknown-name flag lets the watch list try register names.
    EXPECT_FALSE(eval_.EvaluateExpression("PCL"));
    // The flag tells an unknown name apart from other failures. It belongs to the latest
    // evaluation and is cleared by the next one that finds its names.
    EXPECT_TRUE(eval_.SymbolNotFound());
    EXPECT_TRUE(eval_.EvaluateExpression("u8"));
    EXPECT_FALSE(eval_.SymbolNotFound());
    EXPECT_TRUE(eval_.EvaluateExpression("lost")) << "a value that cannot be read is no error";
    // The evaluation succeeds, yet there is no value: the variable's address 0x2000 lies outside
    // the image. The failure comes with the first use, as in *lost above.
    EXPECT_EQ(eval_.Result().status, 0);
    // Nesting deeper than the parser's stack is refused, not a crash.
    EXPECT_EQ(Value(std::string(500, '(') + "1" + std::string(500, ')')), 1);
    // An even number of complements cancels out, so the value is 1 again; the length is what is
    // being tried.
    EXPECT_EQ(Value(std::string(3000, '~') + "1"), 1);
    // The limit must show up as an ordinary error with a message. Between 500 and 12000 nested
    // parentheses the parser's stack ends.
    EXPECT_EQ(Error(std::string(12000, '(') + "1" + std::string(12000, ')')), "parser stack overflow");
    std::string sums;
    for (int i = 0; i < 4000; ++i) sums += "1+(";
    // Each of the 4000 levels adds 1 to the innermost 1, which makes 4001.
    EXPECT_EQ(Value(sums + "1" + std::string(4000, ')')), 4001);
    std::string subscripts;
    for (int i = 0; i < 4000; ++i) subscripts += "arr[0*";
    // The innermost arr[0*0] is arr[0] = 10, and each level outside it computes 0*10 = 0 again, so
    // the value stays 10 at any depth.
    EXPECT_EQ(Value(subscripts + "0" + std::string(4000, ']')), 10);
    EXPECT_EQ(Error(std::string(12000, '!') + "1"), "parser stack overflow");
}

// The RAM monitor's modes: file-level variables in RAM only, constant subscripts, and each
// range checked (and collected) as it is read.
TEST_F(WatchExpr, RangeCollection) {
    std::vector<std::pair<int, int>> ranges;
    // Stands in for the monitor's memory map: RAM ends below 0x100, and an accepted range is noted
    // as size and address. The evaluator asks once for i16, which gives the single entry of 2
    // bytes at 0x42. The lambda holds ranges by reference, so the vector must live as long as the
    // callback is used.
    context_.isMappedRamRange = [&](int size, uint16_t address) {
        if (address >= 0x100) return false;
        ranges.push_back({size, address});
        return true;
    };
    eval_.SetMode(EvalMode_CollectRanges);
    EXPECT_TRUE(eval_.EvaluateExpression("i16"));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{2, kI16}}));
    EXPECT_TRUE(eval_.Result().ramRead);
    ranges.clear();
    // A constant cast to a pointer asks for the range it points to, two bytes at 0x20, although
    // nothing dereferences it.
    EXPECT_TRUE(eval_.EvaluateExpression("(int*)0x20"));
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{2, 0x20}}));
    // The callback turns 0x200 down, and its refusal becomes an error of the evaluation. No range
    // is noted for it.
    EXPECT_EQ(Error("(int*)0x200"), "Error:Overload Ram Space");
    // In this mode the place to watch must be fixed beforehand. arr[u8], *ip and pp->x depend on a
    // value in RAM and would move while the target runs, whereas arr[2] below is always 0x64.
    EXPECT_EQ(Error("arr[u8]"), "Error: Expression not support");
    EXPECT_EQ(Error("*ip"), "Error: Expression not support");
    EXPECT_EQ(Error("pp->x"), "Error: Expression not support");
    // The same unknown name gets another message here than in the watch mode, where it reads as
    // not found.
    EXPECT_EQ(Error("nosuch"), "Error: Only for global/static variable");
    EXPECT_TRUE(eval_.EvaluateExpression("arr[2]"));
    ranges.clear();
    EXPECT_TRUE(eval_.EvaluateExpression("~i16"));
    EXPECT_EQ(eval_.Result().text, "i16") << "the operand is only checked";
    eval_.SetMode(EvalMode_Monitoring);
    EXPECT_EQ(Error("nosuch"), "Error: Only for global/static variable");
    // Monitoring shares the message for unknown names but does compute with what it reads, so a
    // sum is allowed.
    EXPECT_TRUE(eval_.EvaluateExpression("i16+1"));
}

TEST(WatchFormat, ValueBytes) {
    struct Case {
        DisplayFormat format;
        std::vector<uint8_t> bytes;
        // size is the number of bytes to show, type the id that may overrule the format, and
        // vendor the tool chain, which decides how characters look.
        int size, type, vendor;
        const char* text;
    };
    // Bytes come low first: {1, 2, 3} is 0x030201. Type 18 is a pointer and shows both bytes,
    // 0x1234, even with size 1. A char gets its quoted character under vendor 2 but not under
    // vendor 0. The three bytes of a type 28 float are the upper ones of a single, here
    // 0x40490F00, which prints 3.141541. A size or type that the format cannot show gives the
    // bad-format text; five bytes in hex are an exception and print a plain 7.
    const Case cases[] = {
        {WF_BINARY, {5, 0}, 2, 11, 2, "0b0000000000000101"},
        {WF_BINARY, {0x81}, 1, 8, 2, "0b10000001"},
        {WF_HEX, {0xFF, 0}, 2, 11, 2, "0x00ff"},
        {WF_HEX, {0xFF}, 1, 8, 2, "0xff"},
        {WF_HEX, {1, 2, 3}, 3, 28, 2, "0x030201"},
        {WF_HEX, {1, 2, 3, 4}, 4, 13, 2, "0x04030201"},
        {WF_HEX, {1, 0, 0, 0, 0, 0, 0, 0x80}, 8, 31, 2, "0x8000000000000001"},
        {WF_HEX, {7, 0, 0, 0, 0}, 5, 13, 2, "7"},
        {WF_HEX, {0x34, 0x12}, 1, 18, 2, "0x1234"},
        {WF_LONG_HEX, {0x10, 0x80}, 2, 23, 2, "0x8010"},
        {WF_CHAR, {65}, 1, 7, 2, "65 'A'"},
        {WF_CHAR, {65}, 1, 7, 0, "65"},
        {WF_CHAR, {0xC8}, 1, 7, 0, "-56"},
        {WF_UCHAR, {0xC8}, 1, 8, 2, "200 '\\xc8'"},
        {WF_CHAR, {1}, 1, 7, 2, "1 '\\x01'"},
        {WF_CHAR, {'\n'}, 1, 7, 2, "10 '\\n'"},
        {WF_CHAR, {'\''}, 1, 7, 2, "39 '\\''"},
        {WF_UCHAR, {0xC8}, 1, 8, 0, "200"},
        {WF_BIT, {1}, 1, 2, 2, "1"},
        {WF_INT, {0xF6, 0xFF}, 2, 11, 2, "-10"},
        {WF_SHORT, {0xF6}, 1, 7, 2, "-10"},
        {WF_LONG, {0x60, 0x79, 0xFE, 0xFF}, 4, 13, 2, "-100000"},
        {WF_LONG, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 255, 2, "-1"},
        {WF_INT, {1, 2, 3, 4, 5}, 5, 13, 2, kBadFormatText},
        {WF_UINT, {0xF6, 0xFF}, 2, 12, 2, "65526"},
        {WF_ULONG, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 254, 2, "18446744073709551615"},
        {WF_OCT, {8}, 1, 8, 2, "010"},
        {WF_LONG_OCT, {0, 1}, 2, 12, 2, "0400"},
        {WF_OCT, {1, 2, 3}, 6, 12, 2, kBadFormatText},
        {WF_FLOAT, {0x0F, 0x49, 0x40}, 3, 28, 2, "3.141541"},
        {WF_FLOAT, {0, 0, 0xC0, 0x3F}, 4, 15, 2, "1.5"},
        {WF_DOUBLE, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 8, 31, 2, "1.5"},
        {WF_EXP, {0, 0, 0xC0, 0x3F}, 4, 15, 2, "1.500000e+00"},
        {WF_FLOAT, {0, 0, 0xC0, 0x3F}, 4, 13, 2, kBadFormatText},
        {WF_FLOAT, {0, 0, 0xC0, 0x3F}, 2, 15, 2, kBadFormatText},
        {WF_AUTO, {1}, 1, 8, 2, kBadFormatText},
        {WF_NONE, {1}, 1, 8, 2, kBadFormatText},
        {WF_INVALID, {1}, 1, 8, 2, kBadFormatText},
        {static_cast<DisplayFormat>(99), {1}, 1, 8, 2, kBadFormatText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueBytes(c.format, c.bytes, c.size, c.type, c.vendor), c.text) << c.format << " " << c.size;
}

TEST(WatchFormat, SuffixesDefaultsAndChoice) {
    struct Case {
        const char* text;
        DisplayFormat format;
        const char* rest;
    };
    // The text is cut at the first comma even when the suffix is wrong, so "a,x,y" leaves "a" and
    // an invalid format. Case counts except for x and X, and a trailing blank is enough to spoil a
    // suffix. Without a comma the text is untouched and the format is left to be chosen
    // automatically.
    const Case cases[] = {
        {"count,c", WF_CHAR, "count"},   {"count,i", WF_SHORT, "count"},    {"count,u", WF_USHORT, "count"},
        {"count,o", WF_OCT, "count"},    {"count,x", WF_HEX, "count"},      {"count,X", WF_HEX, "count"},
        {"count,li", WF_LONG, "count"},  {"count,lu", WF_ULONG, "count"},   {"count,lo", WF_LONG_OCT, "count"},
        {"count,lx", WF_LONG_HEX, "count"}, {"count,lX", WF_LONG_HEX, "count"}, {"count,f", WF_FLOAT, "count"},
        {"count,e", WF_EXP, "count"},    {"count,I", WF_INVALID, "count"},  {"count,LX", WF_INVALID, "count"},
        {"count,x ", WF_INVALID, "count"}, {"count,", WF_INVALID, "count"}, {"a,x,y", WF_INVALID, "a"},
        {"count", WF_AUTO, "count"},     {"", WF_AUTO, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(SplitFormatSuffix(text), c.format) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
    struct Default {
        int id;
        DisplayFormat format;
    };
    // Two different answers stand for no format: ids 0, 1 and 3 are invalid, while 30 and 40, a
    // type without a size and an array, give WF_NONE.
    const Default defaults[] = {
        {0, WF_INVALID}, {1, WF_INVALID}, {3, WF_INVALID}, {2, WF_BIT},      {4, WF_USHORT},  {12, WF_USHORT},
        {7, WF_CHAR},    {8, WF_UCHAR},   {9, WF_INT},     {10, WF_UINT},    {11, WF_SHORT},  {13, WF_LONG},
        {255, WF_LONG},  {14, WF_ULONG},  {254, WF_ULONG}, {15, WF_FLOAT},   {28, WF_FLOAT},  {16, WF_DOUBLE},
        {29, WF_DOUBLE}, {31, WF_DOUBLE}, {17, WF_LONG_HEX}, {27, WF_LONG_HEX}, {40, WF_NONE}, {30, WF_NONE},
    };
    for (const Default& d : defaults) EXPECT_EQ(DefaultDisplayFormat(d.id), d.format) << d.id;
    EXPECT_EQ(ChooseDisplayFormat(WF_OCT, 11, true, 2), WF_OCT);
    // A format given by the user went first, in the line above. Under WF_AUTO a true third
    // argument gives hex; otherwise the last argument decides, with 0 for the type's own default,
    // 1 for hex and 2 for binary.
    EXPECT_EQ(ChooseDisplayFormat(WF_AUTO, 11, true, 0), WF_HEX);
    EXPECT_EQ(ChooseDisplayFormat(WF_AUTO, 11, false, 0), WF_SHORT);
    EXPECT_EQ(ChooseDisplayFormat(WF_AUTO, 11, false, 1), WF_HEX);
    EXPECT_EQ(ChooseDisplayFormat(WF_AUTO, 11, false, 2), WF_BINARY);
    // The two functions must undo each other for these basic types; int, for example, goes to its
    // pointer id and comes back as 11.
    for (int basic : {2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) EXPECT_EQ(PointeeTypeId(PointerTypeId(basic)), basic);
    EXPECT_EQ(PointerTypeId(13), 24);
    EXPECT_EQ(PointerTypeId(28), -1);
    // 28 has no pointer id of its own, yet taken as a pointer id it leads to 15. The number alone
    // does not tell which of the two is meant, so the caller has to know.
    EXPECT_EQ(PointeeTypeId(28), 15);
    EXPECT_EQ(PointeeTypeId(29), 16);
    // An id that stands for no pointer gives -1, which callers must check before they use it as a
    // type.
    EXPECT_EQ(PointeeTypeId(40), -1);
    EXPECT_EQ(PointeeTypeId(300), -1);
    EXPECT_EQ(PointeeTypeId(241), 241);
}

TEST_F(WatchExpr, WatchTextsSplitIntoNameIndexAndKind) {
    struct Split {
        const char* text;
        bool ok;
        const char* name;
        int index;
    };
    // Empty brackets count as index 0. A failed split leaves the name empty, and a missing closing
    // bracket also sets the index to -1, so the index is of use only after a true answer. A dot
    // may be part of the name, as in s.a[2].
    const Split splits[] = {
        {"a[]", true, "a", 0},  {"a[12]", true, "a", 12}, {"a[x]", false, "", 0}, {"a", false, "", 0},
        {"a[3", false, "", -1}, {"a[1]b", false, "", 0},  {"s.a[2]", true, "s.a", 2},
    };
    for (const Split& s : splits) {
        std::string name;
        int index = 0;
        EXPECT_EQ(SplitTrailingIndex(s.text, name, index), s.ok) << s.text;
        EXPECT_EQ(name, s.name) << s.text;
        EXPECT_EQ(index, s.index) << s.text;
    }
    struct Kind {
        const char* text;
        WatchTextKind kind;
        const char* name;
    };
    // The format suffix and the blanks are removed before the text is classified. A subscript on a
    // structure is told apart by looking the name up in the debug file; a name that is not found
    // there, like nosuch, counts as an ordinary element. For a plain name the output stays empty,
    // and the caller uses its own text.
    const Kind kinds[] = {
        {"*ip", WTK_DEREF, "ip"},       {"& i16", WTK_ADDRESS_OF, "i16"}, {"i16", WTK_NAME, ""},
        {"arr[2],x", WTK_ELEMENT, "arr"}, {"nosuch[1]", WTK_ELEMENT, "nosuch"}, {"pt [ 1 ]", WTK_STRUCT_ELEMENT, "pt"},
        {"i16[0]", WTK_ELEMENT, "i16"}, {"", WTK_NAME, ""},
    };
    for (const Kind& k : kinds) {
        std::string name;
        int index = 0;
        EXPECT_EQ(ClassifyWatchText(context_, k.text, name, index), k.kind) << k.text;
        EXPECT_EQ(name, k.name) << k.text;
    }
}

TEST_F(WatchExpr, TargetDataReads) {
    uint8_t bytes[4] = {};
    // The address is a word of program memory here, without the top bit. The table's first word is
    // stepped over, so 0x310 starts reading at 0x311, and each word gives its low byte. That same
    // step takes 0x3FF to 0x400 in the refusal below.
    ASSERT_TRUE(ReadRomConstantBytes(context_, bytes, kCrom + 0x10, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "abcd");
    EXPECT_FALSE(ReadRomConstantBytes(context_, bytes, 0x3FF, 1)) << "the table's first byte lies beyond the ROM";
    // romLast is itself a valid address; the range includes both of its ends.
    EXPECT_TRUE(IsValidRomAddress(context_, 0x3FF));
    EXPECT_FALSE(IsValidRomAddress(context_, 0x400));
    // An address is split into a bank, its high byte, and an offset, its low byte. This map has
    // banks 0 and 1 with RAM from offset 0x40 up.
    context_.isRamCell = [](uint16_t bank, uint8_t offset) { return bank <= 1 && offset >= 0x40; };
    context_.isRegister = [](uint16_t address) { return address == 0x0A; };
    struct Ram {
        uint16_t address;
        bool valid;
    };
    // 0x0A lies below the RAM cells and is valid because it is a register. 0x1FF is bank 1, offset
    // 0xFF; 0x240 is bank 2 and fails. Addresses from 0x4000 are not judged by that plain split,
    // which would make them bank 0x40: 0x4000 and 0x4080 are valid and 0x4100 is not.
    const Ram rams[] = {{0x40, true}, {0x3F, false}, {0x0A, true}, {0x1FF, true}, {0x240, false},
                        {0x4000, true}, {0x4080, true}, {0x4100, false}, {0x8000, false}};
    for (const Ram& r : rams) EXPECT_EQ(IsValidRamAddress(context_, r.address), r.valid) << std::hex << r.address;
    // A data pointer is read from RAM low byte first, as wide as the chip's pointers; a slot that is
    // no RAM reads 0 whatever the image holds there.
    Put(0x20, 2, kArr);
    // Two different bytes, so that the width shows: a one-byte pointer takes 0x34, and a two-byte
    // pointer takes 0x1234.
    Put(0x84, 2, 0x1234);
    struct Pointer {
        const char* text;
        int width;
        int64_t value;
    };
    // The slot at 0x20 was filled with the address of arr, but the callback takes offsets from
    // 0x40 up, so the pointer read from it is 0.
    const Pointer pointers[] = {{"*(int**)0x84", 2, 0x1234}, {"*(int**)0x84", 1, 0x34}, {"*(int**)0x20", 2, 0},
                                {"ip", 2, kArr + 2}};
    for (const Pointer& p : pointers) {
        info_.SetPointerSize(p.width);
        EXPECT_EQ(Value(p.text), p.value) << p.text << " " << p.width;
    }
    info_.SetPointerSize(2);
}

// The fuzz target's seeds, each in every dialect and mode: an evaluation either succeeds or
// ends with a message, never silently.
TEST_F(WatchExpr, EveryFailureSaysWhy) {
    for (const bltest::FuzzCase& c : bltest::FuzzCases("fuzz/corpus/watchexpr")) {
        // One evaluator runs through the seeds, kinds and modes in turn, so state left behind by
        // one evaluation would show up as a silent failure in a later one.
        for (int kind : {0, 2, 3})
            for (EvalMode mode : {EvalMode_Watch, EvalMode_Monitoring, EvalMode_CollectRanges}) {
                SCOPED_TRACE(c.name + " " + std::to_string(kind) + " " + std::to_string(mode));
                context_.crossToolVendor = kind;
                eval_.SetMode(mode);
                // A success needs no further check, since a seed may be a valid expression. After
                // a failure both the text and the count must say so.
                if (!eval_.EvaluateExpression(c.bytes)) {
                    EXPECT_FALSE(eval_.ErrorText().empty());
                    EXPECT_GT(eval_.ErrorCount(), 0);
                }
            }
    }
}

// With a bank map constant data is packed two bytes a word, found through the map's pages.
TEST_F(WatchExpr, PackedConstantDataThroughTheBankMap) {
    dir_.Write("b.dbg", Rec(0x4A).Name("m").Bytes() + kMarker + Rec(0x70).Name(dir_ / "main.asm").Bytes() +
                            Rec(0x7C).B(1).W(0).W(0x0100).Bytes());
    // Loaded into the same info_, so context_ points at the new file without a change. Its records
    // hold no symbols, which is why the expressions below use plain addresses.
    ASSERT_EQ(info_.Load(dir_ / "b.dbg"), 0);
    ASSERT_TRUE(info_.HasBankMap());
    // Each word carries two characters, the first in its low byte: 0x4241 is A, then B.
    memory_.Rom().SetWord(0x102, 0x4241);
    memory_.Rom().SetWord(0x103, 0x4443);
    uint8_t bytes[3] = {};
    // 0x8004 is byte offset 4, hence word 2 of the page that starts at 0x0100. That is word 0x0102
    // and its low byte; three bytes run on into the low byte of 0x0103.
    ASSERT_TRUE(ReadRomConstantBytes(context_, bytes, 0x8004, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "ABC");
    ASSERT_TRUE(ReadRomConstantBytes(context_, bytes, 0x8005, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "BCD") << "from the high byte of the first word";
    EXPECT_TRUE(IsValidRomAddress(context_, 0x8004));
    // Offset 0x200 falls outside the one page in the map. With a bank map it is the map that
    // decides what is valid, and the read below fails for the same reason.
    EXPECT_FALSE(IsValidRomAddress(context_, 0x8200)) << "a page the map does not hold";
    EXPECT_FALSE(ReadRomConstantBytes(context_, bytes, 0x8200, 1));
    EXPECT_EQ(Value("*(char*)0x8005"), 'B');
    // The subscript counts bytes and not words: 0x8007 is the high byte of word 0x0103, a D.
    EXPECT_EQ(Value("((char*)0x8004)[3]"), 'D');
}

} // namespace

namespace {

// A host for the lists that reports a connected, stopped debug session and collects messages, so
// that a test can compare what the user would have been shown. Refresh requests and changes to the
// project are ignored, which means a test has to call Refresh itself.
class SessionHost : public WatchListHost {
public:
    bool InDebugMode() override { return true; }
    bool Connected() override { return true; }
    bool Running() override { return false; }
    // No name is ever taken for a register, so a row's text can be resolved only through the debug
    // file.
    bool RegisterAddress(std::string_view, uint16_t&) override { return false; }
    bool AskYesNo(uint32_t) override { return true; }
    void PostRefresh(uint32_t) override {}
    void MarkProjectModified() override {}
    void ShowMessage(const std::string& text, uint32_t) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Returns the first top-level row whose name cell matches, or null; child rows are not searched.
// The model keeps ownership, so the pointer is good only while the row exists.
controls::TreeNode* RowNamed(controls::TreeListModel& model, const std::string& name) {
    for (auto& row : model.Root().children)
        if (row->cells[0].text == name) return row.get();
    return nullptr;
}

} // namespace

// The Auto and Local panes' rows are the variables of the stopped position, looked up as variables
// (not evaluated as texts): their cells, the variables that get no row, and a type the debug file
// lacks.
TEST_F(WatchExpr, VariablePaneRowsAreTheVariablesAtTheStop) {
    context_.stoppedPc = 0x10;
    // 0xB0 is where the variable io lies; being a register's address, it must not get a row.
    context_.isRegister = [](uint16_t a) { return a == 0xB0; };
    context_.isRamCell = [](uint16_t bank, uint8_t) { return bank == 0; };
    SessionHost host;
    controls::TreeListModel autoModel, localModel;
    CVariableCtrlList autos(autoModel, context_, host, false), locals(localModel, context_, host, true);
    autos.InitColumns();
    locals.InitColumns();
    ASSERT_TRUE(autos.Refresh());
    EXPECT_TRUE(locals.Refresh());
    EXPECT_TRUE(localModel.Root().children.empty()) << "an assembly source has no local scope";

    struct Cells {
        const char* name;
        const char* value;
        const char* address;
        const char* space;
        size_t children;
    };
    // A row that can be opened starts with one child, a placeholder that is replaced when it
    // opens. The address of flag is its byte with the bit after the dot, 0x283 being 0x0050.3. A
    // variable that cannot be read still gets its row, with "?" as its value.
    const Cells cells[] = {
        {"u16", "40000", "0x0044", "Ram", 0},
        {"i16", "-10", "0x0042", "Ram", 0},
        {"flag", "1", "0x0050.3", "Ram", 0},
        {"arr", "{...}", "0x0060", "Ram", 1},
        {"pt", "{...}", "0x0070", "Ram", 1},
        {"pp", "0x0070", "0x0080", "Ram", 1},   // a pointer shows what it holds
        {"ip", "0x0062", "0x0082", "Ram", 1},
        {"lost", "?", "0x2000", "Ram", 1},      // beyond the RAM image
    };
    for (const Cells& c : cells) {
        controls::TreeNode* row = RowNamed(autoModel, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->cells[1].text, c.value) << c.name;
        EXPECT_EQ(row->cells[2].text, c.address) << c.name;
        EXPECT_EQ(row->cells[3].text, c.space) << c.name;
        EXPECT_EQ(row->children.size(), c.children) << c.name;
    }
    for (const char* none : {"low", "io", "_main", "@crom"}) EXPECT_EQ(RowNamed(autoModel, none), nullptr) << none;

    // A structure row opens into its members at its address.
    controls::TreeNode* pt = RowNamed(autoModel, "pt");
    // Opening replaces the placeholder with the members x and y. y is shown at 0x0070 + 2, the
    // offset coming from the type record.
    ASSERT_TRUE(autos.OnItemExpanding(pt, true));
    pt->expanded = true;
    ASSERT_EQ(pt->children.size(), 2u);
    EXPECT_EQ(pt->children[1]->cells[0].text, "y");
    EXPECT_EQ(pt->children[1]->cells[1].text, "-2");
    EXPECT_EQ(pt->children[1]->cells[2].text, "0x0072");

    // A type the debug file does not hold is reported; the row keeps its cells, with the Address
    // the variable list gives.
    EXPECT_EQ(host.messages, std::vector<std::string>{"Internal Error: data type: 0x63 is not found!"});
    controls::TreeNode* ghost = RowNamed(autoModel, "ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->cells[1].text, "");
    EXPECT_EQ(ghost->cells[2].text, "0x00a0");
    // The cell is spoiled by hand, so that the next refresh can be seen to write it again. The
    // rewritten text has no leading zeros, 0xa0, where the new row had 0x00a0.
    ghost->cells[2].text = "0x0001";
    // Changes one variable between two stops: u16 must then take the changed colour while i16,
    // read again with the same value, keeps -1 for no colour.
    Put(kU16, 2, 41000);
    ASSERT_TRUE(autos.Refresh());
    EXPECT_EQ(ghost->cells[2].text, "0xa0") << "a kept row moves to its variable's address";
    // Compares the node itself and not its text. A list that built its rows anew would lose the
    // open state checked in the next line and leave held pointers dangling.
    EXPECT_EQ(RowNamed(autoModel, "pt"), pt) << "rows are kept across stops";
    EXPECT_TRUE(pt->expanded);
    EXPECT_EQ(RowNamed(autoModel, "u16")->cells[1].text, "41000");
    EXPECT_EQ(RowNamed(autoModel, "u16")->cells[1].textColor, kChangedColour);
    EXPECT_EQ(RowNamed(autoModel, "i16")->cells[1].textColor, -1);
}

// A watch row of packed constant data shows the program word and which of its bytes, and the
// Address reads back as the byte address.
TEST_F(WatchExpr, PackedConstantRowsShowTheirWordAndByte) {
    dir_.Write("b.dbg", Rec(0x4A).Name("m").Bytes() + kMarker + Rec(0x70).Name(dir_ / "main.asm").Bytes() +
                            Rec(0x7C).B(1).W(0).W(0x0100).Bytes());
    ASSERT_EQ(info_.Load(dir_ / "b.dbg"), 0);
    // Word 2 of the page at 0x0100, which the byte addresses 0x8004 and 0x8005 share.
    memory_.Rom().SetWord(0x102, 0x4241);
    SessionHost host;
    controls::TreeListModel model;
    CWatchCtrlList rows(model, context_, host);
    rows.InitColumns();
    // The way back undoes the display: (0x0102 - 0x0100) * 2 is 4, plus 1 for the high byte, with
    // the top bit set again for program memory. Without the words in brackets both rows would lead
    // to the same address.
    const struct {
        const char* text;
        const char* address;
        uint16_t back;
    } cases[] = {{"*(char*)0x8004", "0x0102(low byte)", 0x8004}, {"*(char*)0x8005", "0x0102(high byte)", 0x8005}};
    for (const auto& c : cases) {
        ASSERT_TRUE(rows.EvaluateRow(0, c.text)) << c.text;
        controls::TreeNode* row = model.Root().children[0].get();
        EXPECT_EQ(row->cells[2].text, c.address) << c.text;
        EXPECT_EQ(row->cells[3].text, "Rom") << c.text;
        EXPECT_EQ(rows.GetRowAddress(row), std::optional<uint16_t>(c.back)) << c.text;
    }
}

// A child row at an address the target cannot give shows "?" there, as a pointer into nowhere
// opens.
TEST_F(WatchExpr, ChildrenTheTargetCannotGiveShowAQuestionMarkAtTheirAddress) {
    // Both pointers now lead beyond the RAM image, while the cells that hold them can still be
    // read. The pointer rows thus keep their value 0x3000, and the gap appears one level down.
    Put(kIp, 2, 0x3000);
    Put(kPp, 2, 0x3000);
    SessionHost host;
    controls::TreeListModel model;
    CWatchCtrlList rows(model, context_, host);
    rows.InitColumns();
    ASSERT_TRUE(rows.EvaluateRow(0, "ip"));
    ASSERT_TRUE(rows.EvaluateRow(1, "pp"));
    controls::TreeNode* ip = model.Root().children[0].get();
    controls::TreeNode* pp = model.Root().children[1].get();
    EXPECT_EQ(ip->cells[1].text, "0x3000");
    ASSERT_TRUE(rows.OnItemExpanding(ip, true));
    ASSERT_EQ(ip->children.size(), 1u);
    EXPECT_EQ(ip->children[0]->cells[0].text, "*ip");
    EXPECT_EQ(ip->children[0]->cells[1].text, "?");
    EXPECT_EQ(ip->children[0]->cells[2].text, "0x3000");

    ASSERT_TRUE(rows.OnItemExpanding(pp, true));
    ASSERT_EQ(pp->children.size(), 1u);
    controls::TreeNode* target = pp->children[0].get();
    // A structure is never read as a whole, so its row shows "{...}" even at this address; the
    // question marks appear at its members.
    EXPECT_EQ(target->cells[1].text, "{...}");
    ASSERT_TRUE(rows.OnItemExpanding(target, true));
    ASSERT_EQ(target->children.size(), 2u);
    EXPECT_EQ(target->children[1]->cells[1].text, "?");
    // The address is computed from the type, 0x3000 + 2, and needs no read, so it is right even
    // where the value is missing.
    EXPECT_EQ(target->children[1]->cells[2].text, "0x3002");
    // Read again at the next stop, the cells stay.
    ip->expanded = pp->expanded = target->expanded = true;
    // The three rows are marked open first, so that the refresh has nested children to go through.
    // A value that still cannot be read must leave "?" and the address as they were.
    rows.RefreshChildren(nullptr);
    EXPECT_EQ(ip->children[0]->cells[1].text, "?");
    EXPECT_EQ(target->children[1]->cells[2].text, "0x3002");
}
