// The preprocessor over whole sources: output text and messages.
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kcc/driver.h"
#include "kcc/preproc.h"
#include "platform/fs.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// Preprocesses small sources in a temporary folder and compares the whole output text, the whole
// error log and the returned error count with what each case expects. Check goes through a table
// of PpCase entries and hands each to Run, which writes the files, fills the process-wide kcc
// settings, calls kcc::PreprocessFile and gathers a PpResult. The fixture makes the temporary
// folder the current one and fixes the clock, so names, dates and times in the output are the same
// on each run. Since the settings are shared, Run resets them before it fills them.
struct PpCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative name, content; the first is the source
    std::string expected;                                     // the preprocessed text
    std::string log;                                          // the error log
    // The cases are initialised by position, so one that sets a later member must also fill those
    // before it: a case with folders in include writes empty texts for definitions and chip first.
    std::string definitions = "";
    std::string chip = "";
    std::string include = "";  // QXINCLUDE, with {dir} for the test folder
    int32_t errors = -1;       // -1: the count of "Error(" lines in the log
};

struct PpResult {
    std::string output;
    std::string log;
    int32_t errors = 0;
};

// The current folder, the preprocessor's clock and the kcc settings belong to the whole process,
// so what SetUp changes has to be put back in TearDown, or later tests would inherit it.
class PreprocessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a null buffer getcwd allocates the text itself; old_ owns it until TearDown frees
        // it.
        old_ = ::getcwd(nullptr, 0);
        // Sources are named relative to this folder, which is why markers read "a.c" and not a
        // full path.
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        // The built-in macros case expects exactly these two texts from __DATE__ and __TIME__.
        kcc::SetPreprocessorClock("Aug 27 2014", "10:20:30");
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // folder by the time dir_ goes away.
        if (old_ != nullptr) (void)::chdir(old_);
        free(old_);
        kcc::SetPreprocessorClock("", "");
        kcc::ResetSettings();
    }

    // The files are written before the settings are filled, and both texts are read back before
    // the preprocessed file is removed. Files stay in the folder until the fixture ends, so
    // headers written at the head of a test serve all its cases, while each case writes its own
    // source again.
    PpResult Run(const PpCase& c) {
        for (const auto& [name, text] : c.files) dir_.Write(name, text);
        std::string inc = c.include;
        // Each pass replaces the first {dir} left, so "{dir}/none;;{dir}/inc1" takes two passes.
        // The search starts again from the front, so the loop ends only because the folder's path
        // does not contain {dir} itself.
        for (size_t p; (p = inc.find("{dir}")) != std::string::npos;) inc.replace(p, 5, dir_.path());
        bltest::ScopedEnv env("QXINCLUDE", inc.empty() ? nullptr : inc.c_str());
        kcc::ResetSettings();
        kcc::RunSettings& s = kcc::Settings();
        // All cases use this one log path; the file is removed before the run so that the log read
        // back holds only this run's messages.
        s.errorLog = dir_ / "err.log";
        ::unlink(s.errorLog.c_str());
        // A case needs at least one file, as front() of an empty vector is undefined.
        s.source = c.files.front().first;
        s.base = kcc::BaseNameOf(s.source);
        s.chip = c.chip;
        s.definitions = c.definitions;
        PpResult r;
        r.errors = kcc::PreprocessFile();
        // The name is taken from the settings after the run, not built from the base name here:
        // the preprocessor may have to choose another one when a file of the usual name exists
        // already.
        r.output = dir_.Read(s.preprocessed);
        r.log = dir_.Read(s.errorLog);
        kcc::RemovePreprocessedFile();
        return r;
    }

    // Expected texts cannot know the temporary folder's path in advance, so they carry {dir} where
    // a header found through QXINCLUDE is named in a marker.
    std::string WithDir(std::string s) const {
        for (size_t p; (p = s.find("{dir}")) != std::string::npos;) s.replace(p, 5, dir_.path());
        return s;
    }

    // The comparisons are EXPECTs, so a failing case does not stop those after it, and the trace
    // tells which case of the table a failure belongs to.
    void Check(const std::vector<PpCase>& cases) {
        for (const PpCase& c : cases) {
            SCOPED_TRACE(c.name);
            PpResult r = Run(c);
            EXPECT_EQ(r.output, WithDir(c.expected));
            EXPECT_EQ(r.log, WithDir(c.log));
            int32_t want = c.errors;
            // The count comes from the log the run really wrote, so it ties the return value to
            // the messages: two C1003 lines ask for a return value of 2. A "Warning(" line does
            // not match and adds nothing.
            if (want < 0) {
                want = 0;
                for (size_t p = 0; (p = r.log.find("Error(", p)) != std::string::npos; p++) want++;
            }
            EXPECT_EQ(r.errors, want);
        }
    }

    bltest::TempDir dir_;
    char* old_ = nullptr;
};


TEST_F(PreprocessorTest, LayoutCommentsContinuationsAndSkippedGroups) {
    // The trigraphs are split over adjacent literals so that the compiler of this test cannot
    // translate them itself. In the double-byte case the bytes A5 5C and 81 22 are pairs: the
    // backslash does not escape the quote after it, and the first quote after 81 does not end the
    // string. In the UTF-8 case the quote after byte AD does end it.
    Check({
        {"layout kept, comments become one blank",
         {{"a.c", "int a; /* c */ int b; // tail\n  x  =  1 ;\n"}},
         "#line 1 \"a.c\"\nint a;   int b;  \n  x  =  1 ;\n", ""},
        {"a continued line is followed by a marker",
         {{"a.c", "long \\\nline;\nend\n"}},
         "#line 1 \"a.c\"\nlong line;\n\n#line 3 \"a.c\"\nend\n", ""},
        {"a comment over two lines is followed by a marker",
         {{"a.c", "a /* x\ny */ b\nc\n"}},
         "#line 1 \"a.c\"\na   b\n\n#line 3 \"a.c\"\nc\n", ""},
        {"skipped groups are empty lines",
         {{"a.c", "#if 0\nno\n#else\nyes\n#endif\nend\n"}},
         "#line 1 \"a.c\"\n\n\n\nyes\n\nend\n", ""},
        {"a last line without its line end",
         {{"a.c", "x"}},
         "#line 1 \"a.c\"\nx\n", ""},
        {"trigraphs",
         {{"a.c", "?" "?=define T ?" "?( 1 ?" "?)\nT ?" "?< ?" "?> ?" "?- ?" "?! ?" "?' \"a?" "?/\"b\" ?" "??x\n"}},
         "#line 1 \"a.c\"\n\n[ 1 ] { } ~ | ^ \"a\\\"b\" ???x\n", ""},
        {"UTF-8 text in strings and comments",
         {{"a.c", "s = \"\xE4\xB8\xAD\"; /* \xE6\x96\x87*/ t = '\xC3\xA9';\n"}},
         "#line 1 \"a.c\"\ns = \"\xE4\xB8\xAD\";   t = '\xC3\xA9';\n", ""},
        {"a double-byte character whose second byte is a backslash or a quote",
         {{"a.c", "s = \"\xA5\\\"; t = \"\x81\"\";\n"}},
         "#line 1 \"a.c\"\ns = \"\xA5\\\"; t = \"\x81\"\";\n", ""},
        {"an unterminated string, and the end inside a comment",
         {{"a.c", "s = \"abc\nx /* open"}},
         "#line 1 \"a.c\"\ns = \"abc\nx  \n",
         "Error(C1026) a.c 1 : Unterminated string or char const\n"
         "Error(C1047) a.c 2 : EOF inside comment\n\n"},  // the text has a line end of its own
    });
}

TEST_F(PreprocessorTest, IncludesAlongTheFolders) {
    bltest::TempDir& d = dir_;
    // Both folders hold a lib.h with different text, so the output shows that the first folder
    // along QXINCLUDE wins. The list also has a folder that does not exist and an empty entry, and
    // both are passed over without a message.
    d.Write("inc1/lib.h", "int lib;\n");
    d.Write("inc2/lib.h", "int second;\n");
    // z.h lies only in src, not in the current folder, so finding it proves that the source's
    // folder is searched for quoted names, from within a header too.
    d.Write("src/y.h", "int y;\n#include \"z.h\"\nint y2;\n");
    d.Write("src/z.h", "int z;\n");
    d.Write("cur.h", "int cur;\n");
    // The marker shows the name as the #include spells it, "mixed.h", not as the file is called.
    d.Write("Mixed.H", "int mixed;\n");
    Check({
        {"angle names along QXINCLUDE, quoted names in the current and the source folder",
         {{"src/a.c", "#include <lib.h>\n#include \"y.h\"\n#include \"cur.h\"\nend\n"}},
         "#line 1 \"src/a.c\"\n"
         "\n#line 1 \"{dir}/inc1/lib.h\"\nint lib;\n\n#line 2 \"src/a.c\"\n"
         "\n#line 1 \"src/y.h\"\nint y;\n"
         "\n#line 1 \"src/z.h\"\nint z;\n\n#line 3 \"src/y.h\"\nint y2;\n\n#line 3 \"src/a.c\"\n"
         "\n#line 1 \"cur.h\"\nint cur;\n\n#line 4 \"src/a.c\"\nend\n",
         "", "", "", "{dir}/none;;{dir}/inc1;{dir}/inc2"},
        {"an angle name is not looked for in the current folder; a failed include stays",
         {{"a.c", "#include <cur.h>\n#include \"gone.h\"\nend\n"}},
         "#line 1 \"a.c\"\n#include <cur.h>\n#include \"gone.h\"\nend\n",
         "Error(C1003) a.c 1 : Could not find include file <cur.h>\n"
         "Error(C1003) a.c 2 : Could not find include file \"gone.h\"\n"},
        {"names are found without regard to case",
         {{"a.c", "#include \"mixed.h\"\n"}},
         "#line 1 \"a.c\"\n\n#line 1 \"mixed.h\"\nint mixed;\n\n#line 2 \"a.c\"\n", ""},
        {"bad include lines",
         {{"a.c", "#include\n#include <x.h\n#include \"x.h\" more\n#include \"\"\n"}},
         "#line 1 \"a.c\"\n#include\n#include <x.h\n#include \"x.h\" more\n#include \"\"\n",
         "Error(C1042) a.c 1 : Syntax error in #include\nError(C1042) a.c 2 : Syntax error in #include\n"
         "Error(C1042) a.c 3 : Syntax error in #include\nError(C1042) a.c 4 : Syntax error in #include\n"},
        {"a macro names the file",
         {{"a.c", "#define H \"cur.h\"\n#include H\n"}},
         "#line 1 \"a.c\"\n\n\n#line 1 \"cur.h\"\nint cur;\n\n#line 3 \"a.c\"\n", ""},
        {"an included file that leaves a conditional open",
         {{"a.c", "#include \"open.h\"\nend\n"}, {"open.h", "#if 1\nx\n"}},
         "#line 1 \"a.c\"\n\n#line 1 \"open.h\"\n\nx\n\n#line 2 \"a.c\"\nend\n",
         "Error(C1000) open.h 3 : Unterminated conditional in #include\n"},
    });
}

TEST_F(PreprocessorTest, ElevenNestedIncludesStopAtTheLimit) {
    for (int i = 1; i <= 11; i++)
        dir_.Write("f" + std::to_string(i) + ".h",
                   "l" + std::to_string(i) + "\n#include \"f" + std::to_string(i + 1) + ".h\"\n");
    // f12.h exists so that a chain running past the limit would show up as extra text, not as a
    // missing file.
    dir_.Write("f12.h", "never\n");
    // The source includes f1.h twice to see what happens to an #include met after the limit was
    // hit.
    PpResult r = Run({"nest", {{"a.c", "#include \"f1.h\"\n#include \"f1.h\"\n"}}, "", ""});
    EXPECT_EQ(r.log, "Error(C5005) f10.h 2 : #include too deeply nested\n");
    EXPECT_EQ(r.errors, 1);
    // The line end in the searched text matters for l1 below: "l1\n" does not match inside
    // "l10\n", so equal first and last positions mean that f1.h's line occurs once.
    EXPECT_NE(r.output.find("l10\n"), std::string::npos);
    EXPECT_EQ(r.output.find("l11"), std::string::npos);
    // Later #include lines are ignored: f1.h is not read a second time.
    EXPECT_EQ(r.output.find("l1\n"), r.output.rfind("l1\n"));
}

// A bare name such as B is defined as 1, while "D=" is defined as empty text, so D vanishes from
// the output along with one blank. The chip ABC-3 defines ABC_3 as 1.
TEST_F(PreprocessorTest, DefinitionsFromTheCommandLineAndTheChip) {
    // With chip X-Y-1 only the last hyphen changes, which gives X-Y_1; that is still no name and
    // is refused like a bad definition. These messages carry no file or line, as no source line is
    // involved, and preprocessing continues after them.
    Check({
        {"NAME and NAME=text, the chip's last hyphen",
         {{"a.c", "A B C D ABC_3 X_Y_1\n"}},
         "#line 1 \"a.c\"\n1 1 x+1 1 X_Y_1\n", "", "A=1 B C=x+1 D=", "ABC-3"},
        {"only the last hyphen is replaced",
         {{"a.c", "x\n"}},
         "#line 1 \"a.c\"\nx\n", "Error(C5002) Illegal -D or -U argument X-Y_1\n", "", "X-Y-1"},
        {"a piece that is no definition",
         {{"a.c", "x\n"}},
         "#line 1 \"a.c\"\nx\n", "Error(C5002) Illegal -D or -U argument 1A\nError(C5002) Illegal -D or -U argument =3\n",
         "1A =3"},
        {"a quoted value is a string",
         {{"a.c", "S\n"}},
         "#line 1 \"a.c\"\n\"hi\"\n", "", "S=\"hi\""},
        {"__STDC__ cannot be defined from the command line",
         {{"a.c", "x\n"}},
         "#line 1 \"a.c\"\nx\n", "Error(C1013) <cmdarg> 1 : #define token __STDC__ cannot be redefined\n",
         "__STDC__"},
    });
}

// In f(f(2)) the parameter x hides the macro x, and the inner call is expanded first: (2+1), then
// ((2+1)+1). The macro x gives x+2 and its own name is not expanded again. Stringizing drops
// blanks at the ends, folds inner ones to one and escapes the quotes and backslashes of a string
// in the argument.
TEST_F(PreprocessorTest, Macros) {
    // Redefining with the same text is silent even when the blanks differ in number; a different
    // text is reported but takes effect, so E ends as 2. g() counts as one empty argument, while
    // two arguments for one parameter leave the call as written. Pasting + and + gives the token
    // ++, but 1 and + give no single token: the message is written and 1+ still comes out.
    Check({
        {"function-like, nested calls and a self-reference",
         {{"a.c", "#define f(x) (x+1)\n#define x x+2\nf(f(2)) x\n"}},
         "#line 1 \"a.c\"\n\n\n((2+1)+1) x+2\n", ""},
        {"stringizing and pasting",
         {{"a.c", "#define str(x) #x\n#define cat(a,b) a##b\nstr( a  \"b\\n\" c ) cat(my,name) cat(,z) cat(w,)\n"}},
         "#line 1 \"a.c\"\n\n\n\"a \\\"b\\\\n\\\" c\" myname z w\n", ""},
        {"a call over lines is followed by a marker",
         {{"a.c", "#define g(a,b) [a b]\ng\n(5,\n6)\nend\n"}},
         "#line 1 \"a.c\"\n\n[5 6]\n\n#line 5 \"a.c\"\nend\n", ""},
        {"a count of arguments that differs",
         {{"a.c", "#define g(a) [a]\ng(1,\n2) g()\n"}},
         "#line 1 \"a.c\"\n\ng(1,\n2) []\n\n#line 4 \"a.c\"\n", "Error(C1020) a.c 2 : Disagreement in number of macro arguments\n"},
        {"a name without its parenthesis stays",
         {{"a.c", "#define g(a) [a]\ng;\ng\n#define q 1\nq\n"}},
         "#line 1 \"a.c\"\n\ng;\ng\n\n1\n", ""},
        {"redefinitions",
         {{"a.c", "#define E 1\n#define E 1\n#define E  1\n#define E 2\nE\n"}},
         "#line 1 \"a.c\"\n\n\n\n\n2\n", "Error(C1019) a.c 4 : Macro redefinition of E\n"},
        {"built-in macros",
         {{"a.c", "__FILE__ __LINE__\n__DATE__ __TIME__ x__LINE__\n"}},
         "#line 1 \"a.c\"\n\"a.c\" 1\n\"Aug 27 2014\" \"10:20:30\" x__LINE__\n", ""},
        {"bad definitions",
         {{"a.c", "#define 1\n#define defined\n#define __LINE__ 2\n#define m(a,a) a\n#define m(a b) a\n#define m(a\n"}},
         "#line 1 \"a.c\"\n\n\n\n\n\n\n",
         "Error(C1012) a.c 1 : #define token is not a name\n"
         "Error(C1013) a.c 2 : #define token defined cannot be redefined\n"
         "Error(C1013) a.c 3 : #define token __LINE__ cannot be redefined\n"
         "Error(C1017) a.c 4 : Duplicate macro argument\n"
         "Error(C1018) a.c 5 : Syntax error in macro parameters\n"
         "Error(C1018) a.c 6 : Syntax error in macro parameters\n"},
        {"bad uses",
         {{"a.c", "#define s(a) # b\n#define p ## x\n#define c(a,b) a##b\ns(1) p c(+,+) c(1,+)\nc(1\n"}},
         "#line 1 \"a.c\"\n\n\n\n# b x ++ 1+\nc(1\n",
         "Error(C1022) a.c 4 : # not followed by macro parameter\n"
         "Error(C1023) a.c 4 : ## occurs at border of replacement\n"
         "Error(C3003) a.c 4 : Bad token 1+ produced by ##\n"
         "Error(C1021) a.c 5 : EOF in macro argument list\n"},
        {"#undef",
         {{"a.c", "#define A 1\n#undef A\nA\n#undef\n#undef A B\n"}},
         "#line 1 \"a.c\"\n\n\nA\n\n\n",
         "Error(C1035) a.c 4 : Syntax error in #undef\nError(C1035) a.c 5 : Syntax error in #undef\n"},
    });
}

// After a group has been taken, later #elif and #else groups are skipped even if true. -1 < 0u is
// false because the unsigned operand makes -1 a very large number. __FILE__ and the word defined
// itself count as defined for #ifdef, and __STDC__ does not.
TEST_F(PreprocessorTest, Conditionals) {
    // The list of bad expressions has fifteen pairs of a faulty condition and its #endif, hence
    // thirty empty lines and messages on odd lines. A faulty condition still opens its group, so
    // the #endif after it brings no C1011. In the same way "#endif junk" and "#else x" are
    // reported but still do their work.
    Check({
        {"#if, #elif and #else take the first true group",
         {{"a.c", "#define N 3\n#if N > 5\na\n#elif N == 3\nb\n#elif 1\nc\n#else\nd\n#endif\n"}},
         "#line 1 \"a.c\"\n\n\n\n\nb\n\n\n\n\n\n", ""},
        {"defined, #ifdef and #ifndef",
         {{"a.c", "#define A\n#if defined A && defined(A) && !defined B\n1\n#endif\n#ifdef __STDC__\n2\n#endif\n"
                  "#ifdef __FILE__\n3\n#endif\n#ifndef B\n4\n#endif\n#ifdef defined\n5\n#endif\n"}},
         "#line 1 \"a.c\"\n\n\n1\n\n\n\n\n\n3\n\n\n4\n\n\n5\n\n", ""},
        {"nested groups inside a skipped one",
         {{"a.c", "#if 0\n#if 1\nx\n#else\ny\n#endif\n#elif 1\nz\n#endif\n"}},
         "#line 1 \"a.c\"\n\n\n\n\n\n\n\nz\n\n", ""},
        {"unsigned arithmetic and comparisons",
         {{"a.c", "#if -1 < 0u\nno\n#endif\n#if -1 < 0 && 0xFFFFFFFF == -1 && (7 / 2) == 3 && -7 % 3 == -1 && (1 ? 2 : 3) == 2\nyes\n#endif\n"
                  "#if 'a' == 97 && '\\n' == 10 && '\\101' == 65 && '\\x41' == 65 && 010 == 8 && 1 << 4 == 16\nchars\n#endif\n"}},
         "#line 1 \"a.c\"\n\n\n\n\nyes\n\n\nchars\n\n", ""},
        {"misplaced directives",
         {{"a.c", "#else\n#endif\n#elif 1\n#if 1\n#else\n#elif 1\n#else\n#endif junk\n#if 1\n#else x\n#endif\n"}},
         "#line 1 \"a.c\"\n\n\n\n\n\n\n\n\n\n\n\n",
         "Error(C1009) a.c 1 : #else with no #if\nError(C1011) a.c 2 : #endif with no #if\n"
         "Error(C1007) a.c 3 : #elif with no #if\nError(C1008) a.c 6 : #elif after #else\n"
         "Error(C1010) a.c 7 : #else after #else\nError(C1044) a.c 8 : Syntax error in #endif\n"
         "Error(C1036) a.c 10 : Syntax error in #else\n"},
        {"bad expressions count as false",
         {{"a.c", "#if 1/0\n#endif\n#if (1\n#endif\n#if 1 ? 2\n#endif\n#if \"s\"\n#endif\n#if *p\n#endif\n"
                  "#if 1 +\n#endif\n#if 1 = 2\n#endif\n#if 1,2\n#endif\n#if 0b101\n#endif\n#if 1.5\n#endif\n"
                  "#if defined(\n#endif\n#if\n#endif\n#if 1 1\n#endif\n#if 1 : 2\n#endif\n#ifdef\n#endif\n"}},
         "#line 1 \"a.c\"\n" + std::string(30, '\n'),
         "Error(C1027) a.c 1 : Undefined expression value\n"
         "Error(C1046) a.c 3 : Internal error in #if/#elif\n"
         "Error(C1028) a.c 5 : Bad ?: in #if/endif\n"
         "Error(C1034) a.c 7 : String in #if/#elif\n"
         "Error(C1004) a.c 9 : Illegal operator * or & in #if/#elif\n"
         "Error(C1040) a.c 11 : Syntax error in #if/#elif\n"
         "Error(C1005) a.c 13 : Bad operator (=) in #if/#elif\n"
         "Error(C1041) a.c 15 : Eval error (unknown operator)\n"
         "Error(C3004) a.c 17 : Bad digit in number 0b101\n"
         "Error(C1030) a.c 19 : Bad number 1.5 in #if/#elif\n"
         "Error(C1014) a.c 21 : Incorrect syntax for `defined'\n"
         "Error(C1040) a.c 23 : Syntax error in #if/#elif\n"
         "Error(C1040) a.c 25 : Syntax error in #if/#elif\n"
         "Error(C1028) a.c 27 : Bad ?: in #if/endif\n"
         "Error(C1038) a.c 29 : Syntax error in #ifdef/#ifndef\n"},
        {"character constants in #if",
         {{"a.c", "#if '\\q'\n#endif\n#if 'ab'\n#endif\n#if L'a'\n#endif\n#if '\\377'\n#endif\n#if ''\n#endif\n"}},
         "#line 1 \"a.c\"\n" + std::string(10, '\n'),
         "Error(C3008) a.c 1 : Undefined escape in character constant\n"
         "Error(C3009) a.c 3 : Multibyte character constant undefined\n"
         "Error(C3006) a.c 5 : Wide char constant value undefined\n"
         "Error(C3010) a.c 7 : Character constant taken as not signed\n"
         "Error(C1031) a.c 9 : Empty character constant\n"},
        {"an #if left open at the end",
         {{"a.c", "#if 1\nx\n"}},
         "#line 1 \"a.c\"\n\nx\n", "Error(C1001) a.c 3 : Unterminated #if/#ifdef/#ifndef\n"},
    });
}

TEST_F(PreprocessorTest, ThirtyTwoNestedConditionalsAreReported) {
    std::string src;
    for (int i = 0; i < 32; i++) src += "#if 1\n";
    src += "deep\n";
    for (int i = 0; i < 32; i++) src += "#endif\n";
    PpResult r = Run({"deep", {{"a.c", src}}, "", ""});
    EXPECT_EQ(r.log, "Error(C5000) a.c 32 : #if too deeply nested\n");
    EXPECT_NE(r.output.find("deep\n"), std::string::npos);
}

TEST_F(PreprocessorTest, LinesPassedToTheCompilerAndOtherControls) {
    // The log of the second case has seven lines but the expected count is 6, as the #warning does
    // not count as an error. An unknown control is reported even inside a skipped group, while a
    // lone # is silent. Line numbers from 1 to 32768 are accepted; 0 and 32769 are refused and
    // leave an empty line.
    Check({
        {"#pragma is expanded, #asm blocks are kept, #line renumbers",
         {{"a.c", "#define V 0x08\n#pragma vector isr @ V\n#asm\n  MOV A,V\n#endasm\n#line 100 \"x.c\"\n__LINE__ __FILE__\n# 7\n__LINE__\n"}},
         "#line 1 \"a.c\"\n\n#pragma vector isr @ 0x08\n#asm\n  MOV A,0x08\n#endasm\n#line 100 \"x.c\"\n100 \"x.c\"\n# 7\n7\n", ""},
        {"#error, #warning, #eval and unknown controls",
         {{"a.c", "#error stop  here\n#warning care\n#eval 1/0\n#foo\n#defined\n#if 0\n#bar\n#endif\n# \"s\"\n#\n"}},
         "#line 1 \"a.c\"\n" + std::string(10, '\n'),
         "Error(C1048) a.c 1 : #error directive: stop here\n"
         "Warning(W1050) a.c 2 : #warning directive: care\n"
         "Error(C1027) a.c 3 : Undefined expression value\n"
         "Error(C3007) a.c 4 : Unknown preprocessor control foo\n"
         "Error(C1015) a.c 5 : Bad syntax for control line\n"
         "Error(C3007) a.c 7 : Unknown preprocessor control bar\n"
         "Error(C1002) a.c 9 : Unidentifiable control line\n",
         "", "", "", 6},
        {"bad #line",
         {{"a.c", "#line x\n#line 0\n#line 32769\n#line 32768\n__LINE__\n"}},
         "#line 1 \"a.c\"\n\n\n\n#line 32768\n32768\n",
         "Error(C1037) a.c 1 : Syntax error in #line\nError(C1049) a.c 2 : #line specifies number out of range\n"
         "Error(C1049) a.c 3 : #line specifies number out of range\n"},
    });
}

TEST_F(PreprocessorTest, FixedLimitsAreReported) {
    std::string args;
    // Gives "0,1,...,31", 32 arguments and so one more than the limit; the call is then left
    // unexpanded.
    for (int i = 0; i < 32; i++) args += (i ? "," : "") + std::to_string(i);
    std::string longArg(600, 'x');
    std::string folders;
    // Gives the 31 names f0 to f30; none of these folders is created, so the limit concerns the
    // list and not what exists.
    for (int i = 0; i < 31; i++) folders += (i ? ";" : "") + std::string("f") + std::to_string(i);
    // Passing a limit does not end the run. The long argument is reported and still comes out as a
    // complete string, and the include name of 256 characters, one over, is treated like any
    // malformed #include.
    Check({
        {"more than 31 macro arguments",
         {{"a.c", "#define f(a) a\nf(" + args + ")\n"}},
         "#line 1 \"a.c\"\n\nf(" + args + ")\n", "Error(C5003) a.c 2 : Too many macro arguments\n"},
        {"a stringized argument of more than 500 characters",
         {{"a.c", "#define s(a) #a\ns(" + longArg + ")\n"}},
         "#line 1 \"a.c\"\n\n\"" + longArg + "\"\n", "Error(C1024) a.c 2 : Macro argument is too long\n"},
        {"an include name of more than 255 characters",
         {{"a.c", "#include \"" + std::string(256, 'n') + "\"\n"}},
         "#line 1 \"a.c\"\n#include \"" + std::string(256, 'n') + "\"\n", "Error(C1042) a.c 1 : Syntax error in #include\n"},
        {"more QXINCLUDE folders than slots",
         {{"src/a.c", "x\n"}},
         "#line 1 \"src/a.c\"\nx\n", "Error(C5006) Too many -I directives\n", "", "", folders},
    });
}

TEST_F(PreprocessorTest, MissingSourceAndNoLog) {
    PpResult r = Run({"missing", {{"other.c", ""}}, "", ""});
    (void)r;
    // The settings are filled by hand from here on, because Run writes the source it names and
    // this case needs one that does not exist.
    kcc::ResetSettings();
    kcc::Settings().source = "none.c";
    kcc::Settings().base = "none";
    kcc::Settings().errorLog = dir_ / "e.log";
    EXPECT_EQ(kcc::PreprocessFile(), 1);
    EXPECT_EQ(dir_.Read("e.log"), "Error(C5007) Unable to open input file none.c\n");
    // The usual output name is the base name with _cpp.c after it; a source that cannot be opened
    // must not leave such a file behind.
    EXPECT_FALSE(plat::FileExists(dir_ / "none_cpp.c"));
    // Without a log path the message has nowhere to go, but the error must still be counted in the
    // return value.
    kcc::Settings().errorLog.clear();
    EXPECT_EQ(kcc::PreprocessFile(), 1);
}

// The user's file has the very name the output would get. The run must write its text elsewhere,
// and the clean-up at the end of Run must remove that other file, so both the output and the old
// content are checked.
TEST_F(PreprocessorTest, AUsersFileOfThePreprocessedNameIsKept) {
    dir_.Write("a_cpp.c", "mine\n");
    PpResult r = Run({"kept", {{"a.c", "x\n"}}, "", ""});
    EXPECT_EQ(r.output, "#line 1 \"a.c\"\nx\n");
    EXPECT_EQ(dir_.Read("a_cpp.c"), "mine\n");
}

} // namespace
