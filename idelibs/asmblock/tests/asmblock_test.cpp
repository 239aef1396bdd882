// The inline-assembly preprocessor: the line rules over a table of lines, then whole files with
// their includes, through the module's entries as the build driver calls them.
#include <gtest/gtest.h>

#include "asmblock/asmblock.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "testing/tempdir.h"

using namespace asmblock;

namespace {

TEST(AsmLines, ClassifyDirectivesAndComments) {
    struct Case {
        const char* line;
        LineClass kind;
        const char* comment;
        bool opens;
    } cases[] = {
        {"#asm", LineClass::Asm, "", false},
        {"  #endasm  ", LineClass::EndAsm, "", false},
        {"#asm // start", LineClass::Asm, "// start", false},
        {"#asm /* start", LineClass::Asm, "/* start", true},
        {"#asm x", LineClass::Ordinary, "", false},
        {"#asmx", LineClass::Ordinary, "", false},
        {"#ASM", LineClass::Ordinary, "", false},
        {"#asm /", LineClass::Ordinary, "", false},
        {"a = 1; /* open", LineClass::OpensComment, "", false},
        {"// x /* y", LineClass::Ordinary, "", false},
        {"a /* b */ c", LineClass::Ordinary, "", false},
        {"end */ x", LineClass::ClosesComment, "", false},
    };
    for (const Case& c : cases) {
        Classified got = ClassifyLine(c.line);
        EXPECT_EQ(got.kind, c.kind) << c.line;
        EXPECT_EQ(got.comment, c.comment) << c.line;
        EXPECT_EQ(got.commentOpens, c.opens) << c.line;
    }
}

TEST(AsmLines, SplitComment) {
    struct Case {
        const char* line;
        const char* code;
        const char* comments;
    } cases[] = {
        {"x = /* v */ 1;", "x =  1;", "/* v */"},
        {"a /* b */ c // d", "a  c ", "/* b */// d"},
        {"// all", "", "// all"},
        {"code // note", "code ", "// note"},
        {"a = 1; /* open", "a = 1; ", "/* open"},
        {"plain", "plain", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        Split s = SplitComment(c.line);
        EXPECT_EQ(s.code, c.code) << c.line;
        EXPECT_EQ(s.comments, c.comments) << c.line;
    }
}

// The underscore cases bind a C object only after a blank or a comma. "jmp _done" and "Call _f"
// show that the branch test ignores case, and "[_p]" fails on its bracket.
TEST(AsmLines, ConvertAsmLine) {
    struct Case {
        const char* code;
        const char* out;
    } cases[] = {
        {"", ""},
        {"   ", "   "},
        {"    ; note", "    //; note"},
        {"nop", "asm volatile(\"nop\");"},
        {"\tmov a, _count ; load", "\tasm volatile(\"mov a, _count  ;;%0\" : \"=m\"(count));//; load"},
        {"mov a,_count", "asm volatile(\"mov a,_count ;;%0\" : \"=m\"(count));"},
        {"jmp _done", "asm volatile(\"jmp _done\");"},
        {"Call _f", "asm volatile(\"Call _f\");"},
        {"mov a, [_p]", "asm volatile(\"mov a, [_p]\");"},
        {"#define X 1", "#define X 1"},
    };
    // Shared by the whole table and the checks after it. No table line starts with "_", so the
    // list is still empty when _limit is declared.
    LocalNames locals;
    for (const Case& c : cases) {
        // Starts as true so that the check below proves the function clears it.
        bool more = true;
        EXPECT_EQ(ConvertAsmLine(c.code, locals, more), c.out) << c.code;
        EXPECT_FALSE(more);
    }
    bool more = false;
    EXPECT_EQ(ConvertAsmLine("_limit EQU 10", locals, more), "asm volatile(\"_limit EQU 10\");");
    EXPECT_EQ(locals, (LocalNames{"limit"}));
    EXPECT_EQ(ConvertAsmLine("mov a, _LIMIT", locals, more), "asm volatile(\"mov a, _LIMIT\");")
        << "a name the assembly declared binds no C object";
}

TEST(AsmLines, IncludePathAndJoining) {
    // Five quotes make two pairs, so "/tail is dropped, and "/a/b/" loses its last separator.
    EXPECT_EQ(ParseIncludePath("-I \"/a/b/\" -I \"/c\" \"/tail"), (std::vector<std::string>{"/a/b", "/c"}));
    EXPECT_TRUE(ParseIncludePath("no quotes").empty());
    EXPECT_EQ(JoinSearchPath("/src/x", "../inc/./A.H"), "/src/inc/A.H");
    // The first ".." removes rel; the second has nothing to remove and stays.
    EXPECT_EQ(JoinSearchPath("rel", "..\\..\\B.H"), "../B.H");
}

// ---------------------------------------------------------------- files

struct Module : ::testing::Test {
    bltest::TempDir dir;
    plat::Module lib;
    void (*setIncludePath)(const char*) = nullptr;
    void (*setMcu)(const char*) = nullptr;
    int (*handle)(const char*, const char*) = nullptr;
    void (*release)() = nullptr;
    void SetUp() override {
        plat::LoadOptions from;
        from.ownDir = BL_BIN_DIR;
        ASSERT_TRUE(lib.Load("asmblock.dll", from)) << lib.errorText();
        setIncludePath = lib.Symbol<void (*)(const char*)>("SetIncludePath");
        setMcu = lib.Symbol<void (*)(const char*)>("SetMCU");
        handle = lib.Symbol<int (*)(const char*, const char*)>("Handle_ASM");
        release = lib.Symbol<void (*)()>("ReleaseHM");
        ASSERT_TRUE(setIncludePath && setMcu && handle && release);
        // Conversion creates no folders, so the output folder must exist beforehand.
        plat::MakeDirectories(dir / "out");
    }
    // Drops the include list, the map of copies and the EQU names, so that they do not reach the
    // next test if the module stays loaded.
    void TearDown() override { release(); }
};

TEST_F(Module, BlocksBecomeStatementsLineForLine) {
    // The source has CRLF line ends and a last line with none; the output has LF after each line.
    std::string src = dir.Write("src/main.c",
                                "unsigned char count;\r\n"
                                "void f(void) {\r\n"
                                "#asm // block\r\n"
                                "  mov a, _count ; load\r\n"
                                "  db \"x\"\r\n"
                                "  /* note\r\n"
                                "  still */ nop\r\n"
                                "#endasm\r\n"
                                "  x = /* v */ 1;\r\n"
                                "}\r\n"
                                "#asm\r\n"
                                "  nop");
    setMcu("QX66X50");
    // An empty text still sets a list, which ConvertFile requires.
    setIncludePath("");
    ASSERT_EQ(handle(src.c_str(), (dir / "out/main.c").c_str()), 0);
    // Twelve source lines give twelve lines after the header. Directive lines remain as "// block"
    // or as empty lines, and the comment that spans two lines ends before nop becomes a statement.
    EXPECT_EQ(dir.Read("out/main.c"), "#line 1 \"" + src + "\"\n"
                                      "unsigned char count;\n"
                                      "void f(void) {\n"
                                      "// block\n"
                                      "  asm volatile(\"mov a, _count  ;;%0\" : \"=m\"(count));//; load\n"
                                      "  asm volatile(\"db \\\"x\\\"\");\n"
                                      "  /* note\n"
                                      "  still */ asm volatile(\"nop\");\n"
                                      "\n"
                                      "  x =  1;/* v */\n"
                                      "}\n"
                                      "\n"
                                      "  asm volatile(\"nop\");\n");
}

TEST_F(Module, IncludesAreConvertedOnceAndShared) {
    // The header includes itself, which ends only because its copy is on record before its
    // conversion starts.
    dir.Write("inc/common.h", "#include \"common.h\"\n#asm\n  nop\n#endasm\n");
    // The first name differs in case from the file on disk. The other two are not found and must
    // stay as written; "/abs/x.h" is looked for below the search folders, not at the root.
    std::string a = dir.Write("src/a.c", "#include <COMMON.H> // lib\n#include \"missing.h\"\n#include \"/abs/x.h\"\n");
    std::string b = dir.Write("src/b.c", "#include <common.h>\n");
    setIncludePath(("-I \"" + (dir / "inc") + "/\" ").c_str());
    ASSERT_EQ(handle(a.c_str(), (dir / "out/a.c").c_str()), 0);
    ASSERT_EQ(handle(b.c_str(), (dir / "out/b.c").c_str()), 0);
    std::string aOut = dir.Read("out/a.c");
    // The copy's extension comes from the upper-cased name, hence k0.H. The number relies on the
    // counter being 0: ReleaseHM does not reset it, and no other test here converts an include.
    EXPECT_NE(aOut.find("\n#include \"k0.H\"// lib\n#include \"missing.h\"\n#include \"/abs/x.h\"\n"), std::string::npos)
        << aOut;
    // b.c runs in a second call, and the map outlives calls until ReleaseHM, so the header is not
    // converted again.
    EXPECT_NE(dir.Read("out/b.c").find("#include \"k0.H\"\n"), std::string::npos) << "one copy for both sources";
    std::string header = dir.Read("out/k0.H");
    EXPECT_NE(header.find("\n#include \"k0.H\"\n\n  asm volatile(\"nop\");\n\n"), std::string::npos)
        << "a header that includes itself is converted once: " << header;
    // A second conversion would have taken the next number.
    EXPECT_FALSE(plat::FileExists(dir / "out/k1.H"));
}

// The failures stop ConvertFile at different points: no list, an empty input path, a source that
// does not exist, an output folder that is absent.
TEST_F(Module, FailuresGiveMinusOne) {
    std::string src = dir.Write("src/main.c", "int x;\n");
    EXPECT_EQ(handle(src.c_str(), (dir / "out/main.c").c_str()), -1) << "no include list set";
    setIncludePath("");
    EXPECT_EQ(handle("", (dir / "out/main.c").c_str()), -1);
    EXPECT_EQ(handle((dir / "src/none.c").c_str(), (dir / "out/main.c").c_str()), -1);
    EXPECT_EQ(handle(src.c_str(), (dir / "nofolder/main.c").c_str()), -1);
    // The same call as the first one now succeeds, so only the missing list had stopped it.
    EXPECT_EQ(handle(src.c_str(), (dir / "out/main.c").c_str()), 0);
    release();
    EXPECT_EQ(handle(src.c_str(), (dir / "out/main.c").c_str()), -1) << "released until the next include list";
}

} // namespace
