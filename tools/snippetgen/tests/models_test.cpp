// The generator models without a window: each page's text against the worked examples (CR LF
// breaks, an empty first line, no break at the end), the checks and their messages, the bit
// variables' packing and files, and the arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "snippetgen/commandline.h"
#include "snippetgen/pages.h"
#include "testing/tempdir.h"

namespace {

using namespace snippetgen;

// Lines joined with CR LF, as the generators break them.
std::string Crlf(std::initializer_list<const char*> lines) {
    // The break is put before each line except the first, so the text never ends in one. A leading
    // empty string is how an expected text gets its empty first line: {"", "a"} becomes CR LF and
    // then a, while {"a"} is just a.
    std::string out;
    bool first = true;
    for (const char* l : lines) {
        if (!first) out += "\r\n";
        out += l;
        first = false;
    }
    return out;
}

// One row of the table. The generator is kept as a function rather than a finished text, so that
// it runs inside the loop, after that row's message recorder exists; run any earlier, its messages
// would miss the recorder.
struct Example {
    // Labels a failure in the test's report and selects nothing in the generators.
    const char* page;
    std::function<std::string()> generate;
    std::string expected;
    // The message texts the row must raise, in order. An empty list demands silence, so an
    // unexpected message fails the row as well.
    std::vector<std::string> messages;
};

TEST(Generators, EachPageWritesTheWorkedExamples) {
    // Each lambda builds a model of its own, so no rows or settings carry over from one example to
    // the next.
    const std::vector<Example> examples = {
        {"abs",
         [] {
             // Addresses are typed as hexadecimal digits without a prefix and written without
             // leading zeros in capitals: 00a0 becomes 0xA0. A const row is written as const with
             // its value; the others get static volatile and drop the value, as the row holding
             // "ignored" shows.
             AbsAddrModel m;
             EXPECT_EQ(m.Add({"unsigned char", "flags", "00a0", false, ""}), Focus::None);
             EXPECT_EQ(m.Add({"int", "tab", "1A0", true, "5"}), Focus::None);
             EXPECT_EQ(m.Add({"char", "buf[8]", "80", false, ""}), Focus::None);
             // The same address twice is no fault of this page; an address of 0 and of FFFF.
             EXPECT_EQ(m.Add({"char", "zero", "0", false, "ignored"}), Focus::None);
             EXPECT_EQ(m.Add({"char", "top", "FFFF", false, ""}), Focus::None);
             // Add just stores rows; the text comes into being here, with the declarations in the
             // order they were added and not sorted by address (0xA0, 0x1A0, 0x80 and so on).
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "static volatile unsigned char flags __attribute__ ((at(0xA0)));",
               "const int tab __attribute__ ((at(0x1A0))) = 5;",
               "static volatile char buf[8] __attribute__ ((at(0x80)));",
               "static volatile char zero __attribute__ ((at(0x0)));",
               "static volatile char top __attribute__ ((at(0xFFFF)));"}),
         {}},
        {"range",
         [] {
             // Addresses run on from start, each row taking its type length times its element
             // count. a takes 0x80; b[4] takes 4 * 2 = 8 bytes, 0x81 to 0x88; c takes 0x89 to
             // 0x8C, which is within 0x8F.
             RangeModel m;
             m.start = "80";
             m.end = "8F";
             m.Add({"char", 1, "a"});
             m.Add({"int", 2, "b[4]"});
             m.Add({"long", 4, "c"});
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "static volatile char a __attribute__((at(0x80)));",
               "static volatile int b[4] __attribute__((at(0x81)));",
               "static volatile long c __attribute__((at(0x89)));"}),
         {}},
        {"range too small",
         [] {
             // The same rows as above with an end of 0x8A. c still begins at 0x89 but needs bytes
             // up to 0x8C, so the message is raised, and the text is nevertheless written in full.
             RangeModel m;
             m.start = "80";
             m.end = "8A";
             m.Add({"char", 1, "a"});
             m.Add({"int", 2, "b[4]"});
             m.Add({"long", 4, "c"});
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "static volatile char a __attribute__((at(0x80)));",
               "static volatile int b[4] __attribute__((at(0x81)));",
               "static volatile long c __attribute__((at(0x89)));"}),
         {"Range is no enough!"}},
        {"bit",
         [] {
             // The fields are name, fixed-address flag, address, bit number and volatile flag. LED
             // opens a plain byte, KEY needs a volatile one and FLAG the byte at 0x40. RUN, added
             // last, goes back to the plain byte as b1, while its #define keeps its place at the
             // end.
             BitModel m;
             m.Add({"LED", false, "", 0, false});
             m.Add({"KEY", false, "", 0, true});
             m.Add({"FLAG", true, "40", 3, true});
             m.Add({"RUN", false, "", 0, false});
             // The argument is the folder that a relative save folder is joined to. This row does
             // not switch saving on, so a path that need not exist will do.
             m.GenerateCode("/nowhere");
             return m.m_strCode;
         },
         Crlf({"",
               "//C File: Q_bit.c",
               "#include \"Q_bit.h\"",
               "_bits var_0;",
               "volatile _bits var_1;",
               "",
               "//H File: Q_bit.h",
               "typedef struct {",
               "\tunsigned char b0 : 1;",
               "\tunsigned char b1 : 1;",
               "\tunsigned char b2 : 1;",
               "\tunsigned char b3 : 1;",
               "\tunsigned char b4 : 1;",
               "\tunsigned char b5 : 1;",
               "\tunsigned char b6 : 1;",
               "\tunsigned char b7 : 1;",
               "} _bits;",
               "extern _bits var_0;",
               "#define LED var_0.b0",
               "extern volatile _bits var_1;",
               "#define KEY var_1.b0",
               "static volatile _bits var_2 __attribute__ ((at(0x40)));",
               "#define FLAG var_2.b3",
               "#define RUN var_0.b1"}),
         {}},
        {"delay",
         [] {
             // The type is used twice, for the parameter and for the loop counter, so that the
             // counter can reach whatever count is passed in.
             DelayModel m;
             m.Add({"Delay", "unsigned long"});
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "void Delay(unsigned long count)", "{", "    volatile unsigned long i;",
               "    for(i=0;i<count;i++)", "        asm(\"nop\");", "}"}),
         {}},
        {"function with parameters",
         [] {
             // This page's text begins with the function itself and has no empty first line,
             // unlike the other lists here. Parameters are joined by a comma without a space.
             FunctionModel m;
             m.AddParam("int", "a");
             m.AddParam("int", "b");
             // A return type other than void also puts a return 0 into the body; the two examples
             // below leave this setting alone and get void with an empty body.
             m.settings.returnType = "int";
             m.settings.name = "Sum";
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"int Sum(int a,int b)", "{", "    return 0;", "}"}),
         {}},
        {"function at an address",
         [] {
             // The address is padded to at least two digits here, so 5 becomes 0x05, whereas the
             // absolute-address page writes 0 as 0x0.
             FunctionModel m;
             m.settings.name = "Init";
             m.settings.addrFlag = true;
             m.settings.addr = "5";
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"__attribute__((at(0x05)))", "void Init()", "{", "}"}),
         {}},
        {"entry function",
         [] {
             // The parameter is added on purpose and must not appear: the expected signature is
             // main() with nothing between the parentheses.
             FunctionModel m;
             m.AddParam("int", "hidden");
             m.settings.name = "main";
             // Both marks share one attribute, with the address first and entry after it.
             m.settings.addrFlag = m.settings.entryFlag = true;
             m.settings.addr = "1a0";
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"__attribute__((at(0x1A0),entry))", "void main()", "{", "}"}),
         {}},
        {"inline assembly",
         [] {
             // Each source line is cut at ; or //, trimmed of spaces and tabs, and dropped if
             // nothing is left. What remains becomes one asm statement in which quotes and
             // backslashes are escaped, because the text now stands inside a C string.
             AsmBlockModel m;
             m.text =
                 "  mov a, 55h   ; load A\nmov [30h], a // store\n// note only\n\n\tjmp \"x\" \nlea C:\\dir";
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "asm(\"mov a, 55h\");", "asm(\"mov [30h], a\");", "asm(\"jmp \\\"x\\\"\");",
               "asm(\"lea C:\\\\dir\");"}),
         {}},
        {"interrupt routines",
         [] {
             // The vector is padded to two digits, so 0c becomes 0x0C and 4 becomes 0x04. The
             // second row has its location flag set, which adds at(0x100) behind the interrupt
             // mark in the same attribute.
             IsrModel m;
             m.Add({"TimerIsr", "0c", false, ""});
             m.Add({"ExtIsr", "4", true, "100"});
             m.GenerateCode();
             return m.m_strCode;
         },
         Crlf({"", "void __attribute((interrupt(0x0C))) TimerIsr(void)", "{", "}",
               "void __attribute((interrupt(0x04),at(0x100))) ExtIsr(void)", "{", "}"}),
         {}},
    };
    for (const Example& e : examples) {
        // A new recorder for each row keeps one row's messages out of the next row's comparison.
        plat::MessageRecorder messages;
        // This has to come before the message check: generate() is what raises the messages
        // compared on the next line.
        EXPECT_EQ(e.generate(), e.expected) << e.page;
        EXPECT_EQ(messages.texts(), e.messages) << e.page;
    }
}

TEST(Generators, EmptyListsGiveEmptyTextsAndGeneratingTwiceGivesTheSame) {
    plat::MessageRecorder messages;
    AbsAddrModel abs;
    DelayModel delay;
    IsrModel isr;
    RangeModel range;
    AsmBlockModel asmBlock;
    // Comments and blanks alone count as no code at all, so this text must give the same empty
    // result as a list without rows.
    asmBlock.text = "; comment\n   \n// more";
    // Filling every text with a stale value first shows that GenerateCode clears it. On a fresh
    // model an empty text would prove nothing, since the text could simply have been left alone.
    for (auto* code :
         {&abs.m_strCode, &delay.m_strCode, &isr.m_strCode, &range.m_strCode, &asmBlock.m_strCode})
        *code = "stale";
    abs.GenerateCode();
    delay.GenerateCode();
    isr.GenerateCode();
    range.GenerateCode();
    asmBlock.GenerateCode();
    for (auto* code :
         {&abs.m_strCode, &delay.m_strCode, &isr.m_strCode, &range.m_strCode, &asmBlock.m_strCode})
        EXPECT_EQ(*code, "");
    // Having nothing to generate is no error on these pages, so nobody is told anything.
    EXPECT_TRUE(messages.texts().empty());

    // MyCount is not a type the program knows a length for. The delay page needs no length and
    // passes the name through as typed.
    delay.Add({"Wait", "MyCount"});
    delay.GenerateCode();
    const std::string once = delay.m_strCode;
    // The second run must replace the text; if it were appended to the first, the two would
    // differ.
    delay.GenerateCode();
    EXPECT_EQ(delay.m_strCode, once);
    EXPECT_NE(once.find("void Wait(MyCount count)\r\n{\r\n    volatile MyCount i;"), std::string::npos);
}

TEST(Common, NamesNumbersAndTypes) {
    struct NameCase {
        std::string name;
        // Whether the caller's field allows an array name: a[2] is refused with false and accepted
        // with true.
        bool brackets;
        const char* message; // nullptr: accepted
    };
    // The names already taken. buf[4] collides with this entry because the brackets are left out
    // of the comparison; Buf does not, because case counts.
    const std::vector<std::string> names = {"buf"};
    // A digit may not come first, and '-', a blank or '*' is refused anywhere it occurs here. The
    // last row consists of bytes above 0x7F and is accepted, so letters outside ASCII may be used
    // in a name.
    for (const NameCase& c : std::vector<NameCase>{{"", true, "Name is empty!"},
                                                   {"1abc", true, "Invalid Name!"},
                                                   {"a[2]", false, "Invalid Name!"},
                                                   {"a[2]", true, nullptr},
                                                   {"_x9", false, nullptr},
                                                   {"x-y", true, "Invalid Name!"},
                                                   {"a b", true, "Invalid Name!"},
                                                   {"*p", true, "Invalid Name!"},
                                                   {"buf[4]", true, "Name already exists!"},
                                                   {"Buf", true, nullptr},
                                                   {"\xE6\xB8\xA9\xE5\xBA\xA6", false, nullptr}}) {
        plat::MessageRecorder messages;
        // A name is accepted exactly when the row has no message, so the result and the message
        // cannot disagree unnoticed.
        EXPECT_EQ(CheckName(names, c.name, c.brackets), c.message == nullptr) << c.name;
        EXPECT_EQ(messages.texts(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
    }
    // BaseName is what makes two spellings of one variable comparable: a leading '*' and blanks
    // are skipped, and the name ends at the first bracket or blank.
    EXPECT_EQ(BaseName("*p"), "p");
    EXPECT_EQ(BaseName("buf[10]"), "buf");
    EXPECT_EQ(BaseName("  count x"), "count");

    // The prefix may be in either case, blanks around the number are ignored, and reading stops at
    // the first character that does not fit: 12ab gives 12. Text without digits gives 0 instead of
    // an error, so 0 alone does not tell a caller that a number was typed.
    for (const auto& [text, value] : std::vector<std::pair<const char*, int32_t>>{
             {" 0x1F ", 31}, {"0B101", 5}, {"12ab", 12}, {"0x", 0}, {"-7", -7}, {"abc", 0}})
        EXPECT_EQ(ParseNumber(text), value) << text;
    // Dimensions are multiplied, 4 * 3 = 12, and may be hexadecimal. Empty brackets count as 0
    // elements, which means that such a variable takes no room in a range.
    for (const auto& [name, count] : std::vector<std::pair<const char*, uint32_t>>{
             {"x", 1}, {"buf[4][3]", 12}, {"buf[0x10]", 16}, {"buf[]", 0}})
        EXPECT_EQ(ElementCount(name), count) << name;
    // Surrounding blanks do not matter but case does, so Char is unknown. 0 stands for a type
    // whose length is not known; a pointer has its own length of 2, whatever it points to.
    for (const auto& [type, length] : std::vector<std::pair<const char*, int32_t>>{{"char", 1},
                                                                                   {" unsigned int ", 2},
                                                                                   {"float", 3},
                                                                                   {"double", 4},
                                                                                   {"long", 4},
                                                                                   {"char *", 2},
                                                                                   {"struct s", 0},
                                                                                   {"Char", 0}})
        EXPECT_EQ(TypeLength(type), length) << type;
    // Code 8 is the backspace key, which must pass or typed digits could not be deleted.
    for (char32_t c : {U'0', U'9', U'a', U'F', U'.', char32_t(8)})
        EXPECT_TRUE(HexEditAccepts(c)) << int(c);
    // With x refused, a 0x prefix cannot be typed: 0xc ends up as 0c, which still reads as the
    // same number.
    for (char32_t c : {U'g', U'x', U'-', U' '})
        EXPECT_FALSE(HexEditAccepts(c)) << int(c);

    EntryList list;
    for (const char* n : {"r0", "r1", "r2", "r3", "r4"})
        list.Append({n}, n);
    // The indices count positions before the call and may come in any order. r3 and r1 go; had the
    // rows been renumbered after r1 was removed, index 3 would have hit r4.
    list.DeleteSelected({3, 1});
    // names and rows are parallel lists, so both must lose the same entries; otherwise a name
    // would belong to another row from then on.
    EXPECT_EQ(list.names, (std::vector<std::string>{"r0", "r2", "r4"}));
    EXPECT_EQ(list.rows, (std::vector<std::vector<std::string>>{{"r0"}, {"r2"}, {"r4"}}));
}

// One check of a page: the fields, the message and where the focus goes.
struct CheckCase {
    const char* what;
    // Run inside the loop, under the recorder of its own case.
    std::function<Focus()> check;
    // nullptr stands for a check that must pass without a message.
    const char* message;
    // The field that gets the focus. Several fields share a message, such as "Addr is empty!" for
    // a vector and for a location, and this tells them apart.
    Focus focus;
};

TEST(Checks, EachPageRefusesWhatItMustWithItsMessage) {
    // The lambdas below capture this list by reference, so it has to live until the loop has run
    // them all.
    const std::vector<std::string> names = {"used"};
    const std::vector<CheckCase> cases = {
        {"abs: no type",
         [&] {
             return ValidateAbsAddr({"", "x", "80", false, ""}, names);
         },
         "Type is empty!", Focus::Type},
        {"abs: a used name",
         [&] {
             // used[2] is compared by its base name, so it collides with used although the texts
             // differ.
             return ValidateAbsAddr({"int", "used[2]", "80", false, ""}, names);
         },
         "Name already exists!", Focus::Name},
        {"abs: no address",
         [&] {
             return ValidateAbsAddr({"int", "x", "", false, ""}, names);
         },
         "Addr is empty!", Focus::Addr},
        {"abs: const without a value",
         [&] {
             return ValidateAbsAddr({"int", "x", "80", true, ""}, names);
         },
         "Initial Value is empty!", Focus::Init},
        {"bit: brackets",
         [&] {
             return ValidateBit({"b[1]", false, "", 0, false}, names);
         },
         "Invalid Name!", Focus::Name},
        {"bit: fixed without an address",
         [&] {
             return ValidateBit({"b", true, "", 0, true}, names);
         },
         "Addr is empty!", Focus::Addr},
        {"bit: bit 8",
         [&] {
             return ValidateBit({"b", true, "40", 8, true}, names);
         },
         "Bit Num must be between 0 and 7!", Focus::BitNum},
        {"bit: bit 8 of a free bit",
         [&] {
             // The number of a free bit is not checked, because packing chooses its place; the
             // case above has the same 8 with a fixed address and is refused.
             return ValidateBit({"b", false, "", 8, false}, names);
         },
         nullptr, Focus::None},
        {"isr: vector 2",
         [&] {
             return ValidateIsr({"f", "2", false, ""}, names, {});
         },
         "ISR Vector must be a multiple of 4!", Focus::Vector},
        {"isr: vector 08 after 0x8",
         [&] {
             // Vectors are compared as numbers: 08 and 0x8 are the same vector although no
             // character comparison would say so.
             return ValidateIsr({"f", "08", false, ""}, names, {"0x8"});
         },
         "Addr already exists!", Focus::Vector},
        {"isr: vector 0",
         [&] {
             // 0 is a multiple of 4 and a valid vector, which must not be confused with the empty
             // field of the next case.
             return ValidateIsr({"f", "0", false, ""}, names, {"0x4"});
         },
         nullptr, Focus::None},
        {"isr: no vector",
         [&] {
             return ValidateIsr({"f", "", false, ""}, names, {});
         },
         "Addr is empty!", Focus::Vector},
        {"isr: no location",
         [&] {
             return ValidateIsr({"f", "4", true, ""}, names, {});
         },
         "Addr is empty!", Focus::Location},
        {"range: no type",
         [&] {
             return ValidateTyped({"", 1, "x"}, names);
         },
         "Type is empty!", Focus::Type},
        {"delay: no type",
         [&] {
             // Here the model's own Add does the checking and hands back the focus, so a page
             // needs no separate validation call first.
             DelayModel m;
             return m.Add({"Wait", ""});
         },
         "Type is empty!", Focus::Type},
        {"function: no name",
         [&] {
             FunctionModel m;
             // A refused generation returns before it touches the text, so what was generated
             // earlier stays available.
             m.m_strCode = "kept";
             const Focus f = m.GenerateCode();
             EXPECT_EQ(m.m_strCode, "kept");
             return f;
         },
         "Name is empty!", Focus::Name},
        {"function: a and a[]",
         [&] {
             // a[] has the base name a, and two parameters of one function cannot share a name.
             FunctionModel m;
             m.AddParam("int", "a");
             return m.AddParam("int", "a[]");
         },
         "Name already exists!", Focus::ParamName},
    };
    for (const CheckCase& c : cases) {
        plat::MessageRecorder messages;
        EXPECT_EQ(c.check(), c.focus) << c.what;
        EXPECT_EQ(messages.texts(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(Modify, ARowKeepsItsOwnNameAndVectorButNotAnothers) {
    plat::MessageRecorder messages;
    IsrModel m;
    m.Add({"A", "4", false, ""});
    m.Add({"B", "8", true, "200"});
    // FieldsOf turns a row back into what a user would type: the row holds 0x8, the field gets 8
    // without the prefix that the edit box would not accept.
    const IsrFields b = m.FieldsOf(1);
    EXPECT_EQ(b.vector, "8");
    EXPECT_EQ(b.addr, "200");
    // The row under change is left out of both lists. Compared with the full lists, an unchanged
    // row would collide with itself and could not be confirmed.
    EXPECT_EQ(ValidateIsr(b, m.list.NamesWithout(1), m.VectorsWithout(1)), Focus::None);
    IsrFields clash = b;
    clash.vector = "4";
    EXPECT_EQ(ValidateIsr(clash, m.list.NamesWithout(1), m.VectorsWithout(1)), Focus::Vector);
    clash = b;
    clash.name = "A";
    EXPECT_EQ(ValidateIsr(clash, m.list.NamesWithout(1), m.VectorsWithout(1)), Focus::Name);
    // One recorder spans the whole test, so this also shows that the first, unchanged check raised
    // nothing.
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Addr already exists!", "Name already exists!"}));
    IsrFields moved = b;
    // Just the flag is cleared while addr still holds 200; the row must come out with an empty
    // location all the same.
    moved.addrFlag = false;
    m.Replace(1, moved);
    EXPECT_EQ(m.list.rows[1], (std::vector<std::string>{"B", "0x8", ""}));

    AbsAddrModel abs;
    abs.Add({"int", "tab", "1A0", true, "5"});
    const AbsAddrFields f = abs.FieldsOf(0);
    EXPECT_EQ(f.addr, "1A0");
    EXPECT_TRUE(f.isConst);
    AbsAddrFields plain = f;
    // The same rule on this page: without the const flag, the last two columns are emptied
    // although the fields were copied from a const row.
    plain.isConst = false;
    abs.Replace(0, plain);
    EXPECT_EQ(abs.list.rows[0], (std::vector<std::string>{"int", "tab", "0x1A0", "", ""}));
}

TEST(BitVariables, BytesArePackedByKindAndAddress) {
    plat::MessageRecorder messages;
    BitModel m;
    // Nine plain bits are one more than a byte holds: f0 to f7 fill var_0 and f8 opens var_1.
    for (int i = 0; i < 9; ++i)
        m.Add({"f" + std::to_string(i), false, "", 0, false});
    m.Add({"v", false, "", 0, true});
    // x, y and z name the same address, so they share one byte; y and z even name the same bit of
    // it.
    m.Add({"x", true, "40", 1, true});
    m.Add({"y", true, "40", 2, true});
    m.Add({"z", true, "40", 2, true});
    m.GenerateCode("/nowhere");
    // Stops the test here on a wrong count, since the lines below index up to bytes[3].
    ASSERT_EQ(m.bytes.size(), 4u);
    EXPECT_EQ(m.bytes[0].bitNames[7], "f7");
    EXPECT_EQ(m.bytes[1].byteName, "var_1");
    EXPECT_EQ(m.bytes[1].bitNames[0], "f8");
    EXPECT_EQ(m.bytes[2].bitNames[0], "v") << "a volatile free bit has a byte of its own";
    EXPECT_TRUE(m.bytes[3].addrFlag);
    EXPECT_EQ(m.bytes[3].bitNames[2], "z") << "the later bit takes the field";
    // Both names stay usable in the header, as two names for one bit, although the byte's own
    // table keeps just the later one.
    EXPECT_NE(m.hText.find("#define y var_3.b2\r\n#define z var_3.b2"), std::string::npos);
    // The C file defines the free bytes and no others. The fixed byte var_3 is absent because the
    // header declares it as static volatile with its address.
    EXPECT_EQ(m.cText, "#include \"Q_bit.h\"\r\n_bits var_0;\r\n_bits var_1;\r\nvolatile _bits var_2;");
    EXPECT_TRUE(messages.texts().empty());
}

TEST(BitVariables, TheByteNameIsNeverAPrintfFormat) {
    struct NameCase {
        const char* format;
        // The expected names of the plain byte and of the volatile byte, in that order.
        std::vector<std::string> bytes; // empty: refused at generation
    };
    // The %d is replaced by the byte's number and everything after it is copied as it stands, so
    // %s or %n never asks for an argument. A name without any % gets the number added from the
    // second byte on: flags, then flags1. A % not followed by d is refused when no %d comes before
    // it.
    for (const NameCase& c : std::vector<NameCase>{{"var_%d%s", {"var_0%s", "var_1%s"}},
                                                   {"b%d_%x%n", {"b0_%x%n", "b1_%x%n"}},
                                                   {"flags", {"flags", "flags1"}},
                                                   {"v%x", {}},
                                                   {"v%", {}}}) {
        plat::MessageRecorder messages;
        BitModel m;
        m.settings.byteVarName = c.format;
        // One plain and one volatile bit cannot share a byte, so these two rows are enough to get
        // two byte names.
        m.Add({"a", false, "", 0, false});
        m.Add({"b", false, "", 0, true});
        // A marker, to show that a refused name leaves the earlier text alone.
        m.m_strCode = "before";
        const Focus f = m.GenerateCode("/nowhere");
        if (c.bytes.empty()) {
            EXPECT_EQ(f, Focus::ByteVarName) << c.format;
            EXPECT_EQ(m.m_strCode, "before") << c.format;
            EXPECT_EQ(messages.texts(), std::vector<std::string>{Text(2011)}) << c.format;
            continue;
        }
        ASSERT_EQ(m.bytes.size(), 2u) << c.format;
        EXPECT_EQ(m.bytes[0].byteName, c.bytes[0]) << c.format;
        EXPECT_EQ(m.bytes[1].byteName, c.bytes[1]) << c.format;
    }
    // The check made during typing is the more lenient of the two: v% may still become v%d, so it
    // is refused at generation and not before.
    EXPECT_TRUE(ByteVarNameBadWhileTyping("v%x"));
    EXPECT_FALSE(ByteVarNameBadWhileTyping("v%")) << "a '%' at the end waits for its letter";
    EXPECT_TRUE(ByteVarNameBadAtGenerate("v%"));
}

TEST(BitVariables, SaveWritesTheTwoFilesIntoTheFolder) {
    bltest::TempDir dir;
    plat::MessageRecorder messages;
    BitModel m;
    m.Add({"LED", false, "", 0, false});
    m.settings.save = true;
    // Neither out nor out/sub exists yet; generating has to create both.
    m.settings.folder = "out/sub"; // below the current folder
    ASSERT_EQ(m.GenerateCode(dir.path()), Focus::None);
    EXPECT_EQ(m.CPath(dir.path()), dir / "out/sub/Q_bit.c");
    // The model's texts keep CR LF, which the code box and clipboard use, while the files are
    // written with line feeds alone.
    EXPECT_EQ(dir.Read("out/sub/Q_bit.c"), "#include \"Q_bit.h\"\n_bits var_0;");
    EXPECT_EQ(dir.Read("out/sub/Q_bit.h"), WithLineFeeds(m.hText));
    EXPECT_EQ(dir.Read("out/sub/Q_bit.h").find('\r'), std::string::npos);
    // 18 is the length of the first line, 16 characters and its CR LF. It shows that saving did
    // not change the text in memory.
    EXPECT_EQ(m.hText.substr(0, 18), "typedef struct {\r\n");

    // An absolute folder is taken as it is, so the /nowhere passed below plays no part.
    m.settings.folder = dir / "abs";
    m.settings.hFile = dir / "elsewhere/bits.h";
    m.GenerateCode("/nowhere");
    EXPECT_EQ(dir.Read("abs/Q_bit.c"), WithLineFeeds(m.cText));
    EXPECT_EQ(dir.Read("elsewhere/bits.h"), WithLineFeeds(m.hText))
        << "a file name with its own folder ignores the folder";
    EXPECT_TRUE(messages.texts().empty());

    // A folder that cannot be made: told, and the text is still there to copy.
    dir.Write("file", "x");
    // file is an ordinary file, so no folder can be created beneath it, whatever rights the test
    // runs with.
    m.settings.folder = dir / "file/inside";
    // Set back to a bare name so that the header goes to the failing folder too, and no longer to
    // elsewhere.
    m.settings.hFile = "Q_bit.h";
    m.GenerateCode("/nowhere");
    // Two files could not be written, but the user is told once.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Save to file failed!"});
    EXPECT_NE(m.m_strCode.find("#define LED var_0.b0"), std::string::npos);
}

TEST(RangeVariables, TheRangeIsCheckedOnceAfterTheText) {
    // With start left at its default of 0, 0x10000 chars fill 0 to FFFF exactly and fit; one char
    // more does not. none[] takes no bytes, so next sits at 0 and fits a range that ends at 0.
    for (const auto& [rows, end, told] : std::vector<std::tuple<std::vector<TypedFields>, const char*, bool>>{
             {{{"char", 1, "all[0x10000]"}}, "FFFF", false},
             {{{"char", 1, "all[0x10000]"}, {"char", 1, "more"}}, "FFFF", true},
             {{{"char", 1, "none[]"}, {"char", 1, "next"}}, "0", false}}) {
        plat::MessageRecorder messages;
        RangeModel m;
        m.end = end;
        for (const TypedFields& f : rows)
            m.Add(f);
        m.GenerateCode();
        // The count is compared with exactly one, so a message raised for each row that lies
        // outside would fail.
        EXPECT_EQ(messages.count(), told ? 1u : 0u) << rows.size() << " rows to " << end;
    }
    plat::MessageRecorder messages;
    RangeModel m;
    m.Add({"char", 1, "none[]"});
    m.Add({"char", 1, "next"});
    m.GenerateCode();
    // Both variables get address 0, since none[] has 0 elements and does not move the next address
    // on.
    EXPECT_EQ(m.m_strCode, "\r\nstatic volatile char none[] __attribute__((at(0x0)));"
                           "\r\nstatic volatile char next __attribute__((at(0x0)));");
    m.list.DeleteAll();
    // The start now lies behind the end and there are no rows. The text is empty, yet the message
    // comes: the range itself is checked even when nothing has to fit into it.
    m.start = "12";
    m.end = "10";
    m.GenerateCode();
    EXPECT_EQ(m.m_strCode, "");
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Range is no enough!"});
}

TEST(Arguments, TheThreeFormsAndTheirLanguages) {
    struct ArgCase {
        const char* arg;
        // An empty optional means that the argument is not of that form; each row fills at most
        // one of the three results.
        std::optional<std::string> chip, outDir;
        std::optional<plat::LangId> lang;
    };
    // /mcu and /outdir take either '-' or '/' and any case, but the language takes '/' alone, so
    // -lang=936 yields nothing. Blanks and quotes around a folder are removed while those within
    // it stay. A language number that is not supported, or not a number, gives English.
    for (const ArgCase& c : std::vector<ArgCase>{
             {"/mcu=QX48R30", "QX48R30", {}, {}},
             {"-Mcu=QX48C10", "QX48C10", {}, {}},
             {"/outdir= \"/home/u/my project/out\" ", {}, "/home/u/my project/out", {}},
             {"-OUTDIR=/x", {}, "/x", {}},
             {"/lang=936", {}, {}, plat::kLangSimplifiedChinese},
             {"/LANG=950", {}, {}, plat::kLangTraditionalChinese},
             {"/lang=1252", {}, {}, plat::kLangEnglish},
             {"/lang=abc", {}, {}, plat::kLangEnglish},
             {"-lang=936", {}, {}, {}},
             {"mcu=QX48R30", {}, {}, {}},
         }) {
        const Argument a = ParseArgument(c.arg);
        EXPECT_EQ(a.chip, c.chip) << c.arg;
        EXPECT_EQ(a.outDir, c.outDir) << c.arg;
        EXPECT_EQ(a.language, c.lang) << c.arg;
    }
    EXPECT_EQ(StartupLanguage(plat::kLangSimplifiedChinese), plat::kLangSimplifiedChinese);
    // A language without texts of its own falls back to English.
    EXPECT_EQ(StartupLanguage(1041), plat::kLangEnglish);
}

TEST(Texts, TheChineseTablesHoldEveryText) {
    // The language is shared by the whole process, so it is noted here and put back at the end;
    // otherwise later tests would read Chinese texts.
    const plat::LangId before = plat::GetUiLanguage();
    plat::SetUiLanguage(plat::kLangSimplifiedChinese);
    EXPECT_EQ(Text(110), "位变量");
    EXPECT_EQ(Text(3034), "English");
    plat::SetUiLanguage(plat::kLangTraditionalChinese);
    EXPECT_EQ(Text(110), "位元變數");
    plat::SetUiLanguage(plat::kLangEnglish);
    // Text returns the stored pattern with its %d still in place; filling it in is left to the
    // caller.
    EXPECT_EQ(Text(2012), "RAM bank %d overflow!");
    plat::SetUiLanguage(before);
}

} // namespace
