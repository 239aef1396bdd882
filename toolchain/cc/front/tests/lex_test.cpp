// The lexer's tokens and constants, and the control lines after preprocessing: line markers,
// pragmas and inline-assembly blocks.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/decl.h"
#include "kcc/lex.h"
#include "kcc/stmt.h"
#include "support.h"

namespace {

using kcc::ConstType;

struct ConstCase {
    const char* text;
    int code;
    ConstType type;
    uint32_t value;
    const char* messages;  // with "{p}" for "Error(C%d) x.c 1 : "-style prefixes written out
};

std::string Lex1(const std::string& src, kcc::LexToken* tok) {
    kcctest::FrontEnd fe("#line 1 \"x.c\"\n" + src + "\n");
    kcc::GetToken();
    *tok = kcc::Token();
    return fe.Messages();
}

TEST(LexTest, IntegerConstantsAndTheirTypes) {
    const ConstCase cases[] = {
        {"100", kcc::kTokICon, ConstType::Char, 100, ""},
        {"127", kcc::kTokICon, ConstType::Char, 127, ""},
        {"128", kcc::kTokICon, ConstType::Int, 128, ""},
        {"200", kcc::kTokICon, ConstType::Int, 200, ""},
        {"40000", kcc::kTokICon, ConstType::UnsignedInt, 40000, ""},
        {"70000", kcc::kTokICon, ConstType::Long, 70000, ""},
        {"3000000000", kcc::kTokICon, ConstType::UnsignedLong, 3000000000u, ""},
        {"0x7F", kcc::kTokICon, ConstType::Char, 0x7F, ""},
        {"0XFFFF", kcc::kTokICon, ConstType::UnsignedInt, 0xFFFF, ""},
        {"0b1010", kcc::kTokICon, ConstType::Char, 10, ""},
        {"0B111111111111111111111111111111", kcc::kTokICon, ConstType::Long, 0x3FFFFFFF, ""},
        {"017", kcc::kTokICon, ConstType::Char, 15, ""},
        {"0", kcc::kTokICon, ConstType::Char, 0, ""},
        {"10u", kcc::kTokICon, ConstType::UnsignedInt, 10, ""},
        {"70000U", kcc::kTokICon, ConstType::UnsignedLong, 70000, ""},
        {"10l", kcc::kTokICon, ConstType::Long, 10, ""},
        {"3000000000L", kcc::kTokICon, ConstType::UnsignedLong, 3000000000u, ""},
        {"10ul", kcc::kTokICon, ConstType::UnsignedLong, 10, ""},
        {"10LU", kcc::kTokICon, ConstType::UnsignedLong, 10, ""},
        {"4294967296", kcc::kTokICon, ConstType::UnsignedLong, 4294967295u,
         "Warning(W4037) x.c 1: overflow in constant `4294967296'\n"},
        {"0x100000000", kcc::kTokICon, ConstType::UnsignedLong, 4294967295u,
         "Warning(W4037) x.c 1: overflow in constant `0x100000000'\n"},
        {"0b", kcc::kTokICon, ConstType::Char, 0, "Error(C2075) x.c 1 : invalid binary constant `0b'\n"},
        {"0x", kcc::kTokICon, ConstType::Char, 0, "Error(C2074) x.c 1 : invalid hexadecimal constant `0x'\n"},
        {"09", kcc::kTokICon, ConstType::Char, 9, "Error(C2076) x.c 1 : invalid octal constant `09'\n"},
        {"123abc", kcc::kTokICon, ConstType::Char, 123,
         "Error(C2081) x.c 1 : `123abc' is a preprocessing number but an invalid integer constant\n"},
        {"'a'", kcc::kTokICon, ConstType::Char, 'a', ""},
        {"'\\xff'", kcc::kTokICon, ConstType::Char, 0xFFFFFFFFu, ""},
        {"L'\\xff'", kcc::kTokICon, ConstType::UnsignedChar, 255, ""},
        {"'\\n'", kcc::kTokICon, ConstType::Char, 10, ""},
        {"'\\101'", kcc::kTokICon, ConstType::Char, 65, ""},
        {"'\\q'", kcc::kTokICon, ConstType::Char, 'q',
         "Warning(W4041) x.c 1: unrecognized character escape sequence\n"},
        {"'ab'", kcc::kTokICon, ConstType::Char, 'a',
         "Warning(W4036) x.c 1: excess characters in multi byte character literal `'ab'' ignored\n"},
        {"''", kcc::kTokICon, ConstType::Char, 0, "Error(C2079) x.c 1 : missing '\n"},
        {"'\\400'", kcc::kTokICon, ConstType::Char, 0, "Error(C2112) x.c 1 : overflow in octal escape sequence\n"},
        {"'\\x100'", kcc::kTokICon, ConstType::Char, 0,
         "Warning(W4039) x.c 1: overflow in hexadecimal escape sequence\n"},
        {"'\\xg'", kcc::kTokICon, ConstType::Char, 0,
         "Error(C2083) x.c 1 : ill-formed hexadecimal escape sequence `\\xg'\n"
         "Warning(W4036) x.c 1: excess characters in multi byte character literal `'\\xg'' ignored\n"},
        {"'a", kcc::kTokICon, ConstType::Char, 'a', "Error(C2077) x.c 1 : missing '\n"},
    };
    for (const ConstCase& c : cases) {
        SCOPED_TRACE(c.text);
        kcc::LexToken tok;
        std::string messages = Lex1(c.text, &tok);
        EXPECT_EQ(tok.code, c.code);
        EXPECT_EQ(tok.type, c.type) << kcc::ConstTypeName(tok.type);
        EXPECT_EQ(tok.intValue, c.value);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(LexTest, FloatingConstants) {
    struct Case {
        const char* text;
        ConstType type;
        double value;
        const char* messages;
    };
    const Case cases[] = {
        {"1.5", ConstType::Double, 1.5, ""},
        {"09.5", ConstType::Double, 9.5, ""},
        {".25", ConstType::Double, 0.25, ""},
        {"2e3", ConstType::Double, 2000, ""},
        {"1.5f", ConstType::Float, 1.5, ""},
        {"1.5L", ConstType::LongDouble, 1.5, ""},
        {"1e", ConstType::Double, 1, "Error(C2082) x.c 1 : invalid floating constant `1e'\n"},
        {"1e400", ConstType::Double, HUGE_VAL, "Warning(W4038) x.c 1: overflow in floating constant `1e400'\n"},
        {"1e39f", ConstType::Float, 1e39, "Warning(W4038) x.c 1: overflow in floating constant `1e39f'\n"},
        {"1.5.2", ConstType::Double, 1.5,
         "Error(C2081) x.c 1 : `1.5.2' is a preprocessing number but an invalid floating constant\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kcc::LexToken tok;
        std::string messages = Lex1(c.text, &tok);
        EXPECT_EQ(tok.code, kcc::kTokFCon);
        EXPECT_EQ(tok.type, c.type);
        EXPECT_EQ(tok.floatValue, c.value);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(LexTest, StringConstants) {
    struct Case {
        const char* text;
        std::string bytes;  // without the terminating zero
        const char* messages;
    };
    const Case cases[] = {
        {"\"ab\"\n   \"cd\"", "abcd", ""},
        {"\"a\\tb\\\\\\\"\"", "a\tb\\\"", ""},
        {"L\"wide\"", "wide", ""},
        {"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD", ""},
        {"\"\\q\"", "q", "Warning(W4041) x.c 1: unrecognized character escape sequence\n"},
        {"\"\\q\\n\"", "\n", "Warning(W4041) x.c 1: unrecognized character escape sequence\n"},
        {"\"open", "open", "Error(C2077) x.c 1 : missing \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kcc::LexToken tok;
        std::string messages = Lex1(c.text, &tok);
        EXPECT_EQ(tok.code, kcc::kTokSCon);
        EXPECT_EQ(tok.type, ConstType::CharArray);
        ASSERT_NE(tok.stringValue, nullptr);
        EXPECT_EQ(std::string(tok.stringValue, tok.stringLength - 1), c.bytes);
        EXPECT_EQ(tok.stringLength, c.bytes.size() + 1);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(LexTest, ALiteralOf4095CharactersIsTooLong) {
    kcc::LexToken tok;
    std::string messages = Lex1("\"" + std::string(5000, 'a') + "\"", &tok);
    EXPECT_EQ(messages, "Error(C2078) x.c 1 : string literal too long\n");
    EXPECT_EQ(tok.stringLength, 4096u);
}

// The tokens of a text, each as its printed name (identifiers and constants by their text).
std::vector<std::string> Tokens(const std::string& src, std::string* messages = nullptr) {
    kcctest::FrontEnd fe("#line 1 \"x.c\"\n" + src);
    std::vector<std::string> out;
    for (int t = kcc::GetToken(); t != kcc::kTokEoi; t = kcc::GetToken()) {
        const kcc::LexToken& tk = kcc::Token();
        if (t == kcc::kTokId)
            out.push_back(tk.text);
        else if (t == kcc::kTokICon || t == kcc::kTokFCon)
            out.push_back(std::string(tk.src, tk.srcLength));
        else if (t == kcc::kTokAt)
            out.push_back("@" + std::to_string(tk.intValue));
        else
            out.push_back(kcc::TokenName(t));
        out.back() += ":" + std::to_string(tk.pos.line);
    }
    if (messages) *messages = fe.Messages();
    return out;
}

using V = std::vector<std::string>;

TEST(LexTest, TokensKeywordsAndPositions) {
    std::string m;
    EXPECT_EQ(Tokens("bit constant __typecode x->y ... a<<=b != c\n++ -- && || @\n", &m),
              (V{"bit:1", "constant:1", "__typecode:1", "x:1", "->:1", "y:1", "...:1", "a:1", "<<:1", "=:1",
                 "b:1", "!=:1", "c:1", "++:2", "--:2", "&&:2", "||:2"}));
    EXPECT_EQ(m, "Error(C2073) x.c 2 : illegal character @\n");
    EXPECT_EQ(Tokens("int x @ 0x40;\n"), (V{"int:1", "x:1", "@64:1", ";:1"}));
    EXPECT_EQ(Tokens("a /* two\nlines */ b // rest\nc\n"), (V{"a:1", "b:2", "c:3"}));
    EXPECT_EQ(Tokens("#line 40 \"y.c\"\nz\n"), (V{"z:40"}));
    EXPECT_EQ(Tokens("# 7\nz\n"), (V{"z:7"}));
}

TEST(LexTest, BadCharactersAndTheAtToken) {
    struct Case {
        const char* src;
        V tokens;
        const char* messages;
        bool constant = false;
        bool local = false;
    };
    const Case cases[] = {
        {"a $ b\n", {"a:1", "b:1"}, "Error(C2080) x.c 1 : illegal character `$'\n"},
        {"a \x01 b\n", {"a:1", "b:1"}, "Error(C2080) x.c 1 : illegal character `\\01'\n"},
        {"a \xE9 b\n", {"a:1", "b:1"}, "Error(C2080) x.c 1 : illegal character `\\0351'\n"},
        {"x @ name y;\n", {"x:1", "y:1", ";:1"}, "Error(C2073) x.c 1 : illegal character @\n"},
        {"x @\nname;\n", {"x:1", "name:2", ";:2"}, "Error(C2073) x.c 1 : illegal character @\n"},
        {"x @ 0x40 y;\n", {"x:1", "y:1", ";:1"}, "Error(C2126) x.c 1 : RAM address '@' can not be used with constant variables\n", true},
        {"x @ 0x40 y;\n", {"x:1", "y:1", ";:1"}, "Error(C2127) x.c 1 : variable with specific RAM address '@' should be declared as global\n", false, true},
        {"a /* open\n", {"a:1"}, "Error(C2114) x.c 1 : unclosed comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        std::string m;
        kcctest::FrontEnd fe("#line 1 \"x.c\"\n" + std::string(c.src));
        kcc::Marks().constant = c.constant;
        kcc::Marks().local = c.local;
        V got;
        for (int t = kcc::GetToken(); t != kcc::kTokEoi; t = kcc::GetToken())
            got.push_back((t == kcc::kTokId ? std::string(kcc::Token().text) : std::string(kcc::TokenName(t))) + ":" +
                          std::to_string(kcc::Token().pos.line));
        EXPECT_EQ(got, c.tokens);
        EXPECT_EQ(fe.Messages(), c.messages);
    }
}

TEST(LexTest, ALineNumberAbove32767EndsTheCompilation) {
    kcctest::FrontEnd fe("#line 32767 \"x.c\"\na\nb\n");
    EXPECT_EQ(kcc::GetToken(), kcc::kTokId);
    try {
        kcc::GetToken();
        FAIL() << "no abort";
    } catch (const kcc::RunAbort& abort) {
        EXPECT_EQ(abort.exitCode, 1);
    }
    EXPECT_EQ(fe.Messages(), "Error(C1) x.c 32768 : too many source lines(0~32767)\n");
}

// ---- pragmas ----

struct PragmaCase {
    const char* src;
    const char* messages;
    const char* output = "";
};

class PragmaTest : public ::testing::Test {
protected:
    void SetUp() override {
        kcc::ResetSettings();
        kcc::Settings().interruptMax = 0x3C;
        kcc::Settings().romLast = 0x7FFF;
    }
    void TearDown() override { kcc::ResetSettings(); }

    // Reads every token of the text; returns the messages and the assembly output.
    std::pair<std::string, std::string> Run(const std::string& src) {
        kcctest::FrontEnd fe("#line 1 \"x.c\"\n" + src);
        while (kcc::GetToken() != kcc::kTokEoi) {
        }
        return {fe.Messages(), fe.Output()};
    }
};

TEST_F(PragmaTest, ErrorsOfPragmas) {
    const PragmaCase cases[] = {
        {"#pragma Vector isr @ 8\n", "Error(C2117) x.c 1 : invalid pragma string `Vector'\n"},
        {"#pragma\n", "Error(C2117) x.c 1 : missing pragma keyword\n"},
        {"#pragma   \n", "Error(C2117) x.c 1 : missing pragma keyword\n"},
        {"#pragma ;\n", "Error(C2117) x.c 1 : missing pragma keyword\n"},
        {"#pragma 12\n", "Error(C2117) x.c 1 : invalid pragma string `12'\n"},
        {"#pragma vector isr @ 0\n", "Error(C2135) x.c 1 : invalid vector\n"},
        {"#pragma vector isr @ 6\n", "Error(C2135) x.c 1 : invalid vector\n"},
        {"#pragma vector isr @ 0x40\n", "Error(C2135) x.c 1 : invalid vector\n"},
        {"#pragma vector isr @ 0x3C\n", ""},
        {"#pragma vector a @ 8\n#pragma vector b @ 8\n", "Error(C2136) x.c 2 : vecotr 0x8 is used\n"},
        {"#pragma vector a @ 0x24\n#pragma vector b @ 0x24\n", ""},
        {"#pragma vector a @ 4\n#pragma vector a @ 0x20\n", "Error(C2134) x.c 2 : redefinition of vector `a'\n"},
        {"#pragma function f @ 0x100\n#pragma function f @ 0x200\n", "Error(C2134) x.c 2 : redefinition of vector `f'\n"},
        {"#pragma vector isr 8\n", "Error(C2125) x.c 1 : should specify ROM address\n"},
        {"#pragma vector\n#pragma vector 8\n", ""},
        {"#pragma rombank 4 f\n", "Error(C50) x.c 1 : Bank out of range\n"},
        {"#pragma rombank 1 f1, f2 f3\n#pragma ROMBANK 0 g\n", "", "#pragma rombank 1 @f1, @f2, @f3\n#pragma rombank 0 @g\n"},
        {"#pragma rombank x\n", ""},
        {"#asm\n MOV A,1\n#endasm\n", "Error(C2138) x.c 1 : in-line asm should be put within a function\n"},
        {"#line 5 \"y.c\n", "Warning(W4031) x.c 1: missing \\\" in preprocessor line\n"},
    };
    for (const PragmaCase& c : cases) {
        SCOPED_TRACE(c.src);
        auto [messages, output] = Run(c.src);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(PragmaTest, SettingsAndTables) {
    {
        kcctest::FrontEnd fe("#line 1 \"x.c\"\n#pragma vector isr @ 0x08\n#pragma function fixed @ 0x300\n"
                             "#pragma rambank0\n#pragma ROMBANK0\n#pragma nolocal f\n#pragma NOVECTORNEST\n"
                             "#pragma rombank 2 f1, f1\n#pragma redirect errs\n");
        const kcc::PragmaState& p = kcc::Pragmas();
        ASSERT_EQ(p.vectors.size(), 1u);
        EXPECT_STREQ(p.vectors[0].name, "isr");
        EXPECT_STREQ(p.vectors[0].asmName, "_isr");
        EXPECT_EQ(p.vectors[0].address, 8u);
        EXPECT_EQ(p.vectors[0].placement, 2);
        EXPECT_EQ(p.usedVectorSlots, 1u << 2);
        ASSERT_EQ(p.functions.size(), 1u);
        EXPECT_STREQ(p.functions[0].asmName, "_fixed");
        EXPECT_EQ(p.functions[0].address, 0x300u);
        EXPECT_EQ(p.functions[0].placement, 4);
        EXPECT_TRUE(p.ramBank0);
        EXPECT_TRUE(p.romBank0);
        EXPECT_TRUE(p.noVectorNest);
        EXPECT_EQ(p.noLocal.size(), 1u);
        EXPECT_EQ(p.romBanks[2].size(), 1u);  // a name is listed once
        EXPECT_EQ(p.redirect, "errs");
        EXPECT_STREQ(p.firstFile, "x.c");
        EXPECT_EQ(fe.Output(), "#pragma rombank 2 @f1, @f1\n");
    }
    {
        kcctest::FrontEnd fe("#pragma rambank0\n#pragma norambank\n#pragma rombank0\n#pragma norombank\n");
        EXPECT_FALSE(kcc::Pragmas().ramBank0);
        EXPECT_FALSE(kcc::Pragmas().romBank0);
    }
}

void InFunction() { kcc::Pragmas().inFunction = true; }

// The pragma reader hands a block to the statement module, which adds it to the code list of the
// function being defined.
kcc::CcSymbol g_function;
void InFunctionBody() {
    kcc::Pragmas().inFunction = true;
    kcc::ResetCodeList();
    g_function.name = "f";
    kcc::SetCurrentFunction(&g_function);
}
std::vector<std::string> AsmBlocks() {
    std::vector<std::string> texts;
    for (const kcc::CcCode* cp = kcc::CodeHead()->next; cp != nullptr; cp = cp->next)
        if (cp->kind == kcc::kCodeAsm) texts.push_back(cp->text);
    kcc::SetCurrentFunction(nullptr);
    kcc::ResetCodeList();
    return texts;
}

TEST_F(PragmaTest, InlineAssemblyBlocks) {
    std::string messages;
    std::vector<std::string> blocks;
    {
        kcctest::FrontEnd fe("#line 1 \"x.c\"\nf\n#asm  // note\n  MOV A,1\n#line 20 \"b.c\"\n\tNOP\n  #endasm /* c */\nafter\n",
                             InFunctionBody);
        std::vector<std::string> got;
        for (int t = kcc::GetToken(); t != kcc::kTokEoi; t = kcc::GetToken())
            got.push_back(std::string(kcc::TokenName(t)) + ":" + std::to_string(kcc::Token().pos.line) + ":" +
                          kcc::Token().pos.file);
        // The token after the block is one line past the "#endasm" line.
        EXPECT_EQ(got, (std::vector<std::string>{"identifier:1:x.c", ";:2:x.c", "identifier:22:b.c"}));
        messages = fe.Messages();
        blocks = AsmBlocks();
    }
    EXPECT_EQ(messages, "");
    EXPECT_EQ(blocks, (std::vector<std::string>{"  MOV A,1\n\n\tNOP\n"}));

    {
        kcctest::FrontEnd fe("#asm junk\n x\n#endasm more\n", InFunctionBody);
        while (kcc::GetToken() != kcc::kTokEoi) {
        }
        EXPECT_EQ(fe.Messages(), "Error(C2137) 1 : syntax error; redundant tokens after #asm/#endasm\n"
                                 "Error(C2137) 3 : syntax error; redundant tokens after #asm/#endasm\n");
        EXPECT_EQ(AsmBlocks(), (std::vector<std::string>{" x\n"}));
    }
    {
        // The end of the input inside a block: its lines so far, and the missing end reported.
        kcctest::FrontEnd fe("#asm\n x\n", InFunctionBody);
        while (kcc::GetToken() != kcc::kTokEoi) {
        }
        EXPECT_EQ(AsmBlocks(), (std::vector<std::string>{" x\n"}));
        EXPECT_NE(fe.Messages().find("Error(C2107)"), std::string::npos) << fe.Messages();
    }
    {
        // Outside a function definition the block is read and dropped.
        kcctest::FrontEnd fe("#asm\n x\n#endasm\nlast\n", InFunction);
        int t = kcc::GetToken();
        EXPECT_EQ(t, kcc::kTokSemi);
        EXPECT_EQ(kcc::GetToken(), kcc::kTokId);
        EXPECT_EQ(kcc::Token().pos.line, 4u);
        EXPECT_TRUE(AsmBlocks().empty());
    }
}

TEST_F(PragmaTest, AnAsmLineLongerThanItsBufferIsReported) {
    kcctest::FrontEnd fe("#asm\n" + std::string(600, 'x') + "\n#endasm\n", InFunctionBody);
    while (kcc::GetToken() != kcc::kTokEoi) {
    }
    std::vector<std::string> blocks = AsmBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size(), 512u);
    EXPECT_EQ(fe.Messages(), "Error(C2078) 2 : inline assembly line literal too long\n");
}

} // namespace
