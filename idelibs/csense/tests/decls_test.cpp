// Declarations entered into the scope tables: the symbol each declarator makes, with its storage
// class and the type its operator chain gives the specifiers' type; the typedef names the scanner
// tells by those tables; the redeclaration checks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "feinternal.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace fs = std::filesystem;
namespace fe = csense::fe;
using fe::SymbolRec;

namespace {

// Runs small C sources through the engine and looks at what is left behind. Parse writes a text to
// a file, preprocesses and parses it and remembers its path in unit; the lookups Global, Local and
// Tag, the printers Describe and Layout, and Diags then turn the symbols and diagnostics into
// strings that a table of cases can hold. The engine is one object shared by the whole process, so
// its tables are cleared before and after a test, and a test that changes the dialect sets it for
// the cases that follow.
class DeclsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's files.
        dir = fs::path(::testing::TempDir()) / ("csense_decls_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        e.ClearAll();
        e.SetDialect(3);
        // With no message file the diagnostics come out as their bare keys, such as
        // ERR_C_IDREDEFINE, which is the form the expected lists are written in.
        csense::SetMessageFile("");
    }
    void TearDown() override {
        e.ClearAll();
        fs::remove_all(dir);
    }
    // The steps depend on each other: the earlier results of this name are dropped, the
    // preprocessor writes out.i, and the parser reads that file on behalf of the unit. The result
    // is the engine's return value and not an error count: a source with reported errors can still
    // return 0. Parsing under another name leaves the units parsed before in the tables.
    int Parse(const std::string& text, const std::string& name = "t.c") {
        unit = (dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the preprocessor opens it.
        std::ofstream(unit, std::ios::binary) << text;
        e.ForgetFile(unit.c_str(), 0);
        std::string out = (dir / "out.i").string();
        e.Preprocess(unit.c_str(), out.c_str(), "");
        int r = e.Parse(out.c_str(), unit.c_str());
        e.AssignOwner(unit.c_str());
        return r;
    }
    // Symbols carry the lower-case, interned file name, so the path has to be brought into the
    // same form before Global can compare it.
    const char* Unit() const { return fe::InternString(csense::LowerCaseName(unit)); }
    // The unit's own file-scope symbol of the name.
    SymbolRec* Global(const char* name) {
        // Several units can have a file-scope symbol of the same name, chained through sameName.
        // The walk stops at the one declared in the unit parsed last and gives null when there is
        // none; a symbol whose position is in an included header is passed over.
        SymbolRec* s = fe::LookupSymbol(fe::FrontEnd().globalIds, fe::InternString(name));
        while (s && s->src.start.file != Unit()) s = s->sameName;
        return s;
    }
    // A block-scope symbol of the function's body, the innermost table that has it.
    SymbolRec* Local(const char* function, const char* name) {
        SymbolRec* f = Global(function);
        if (!f) return nullptr;
        SymbolRec* found = nullptr;
        // The loop does not stop at the first hit, so the last table holding the name wins. When
        // two blocks of a function declare the same name, the one in the later table is returned,
        // which is why the sources here use distinct names for what they look up.
        for (fe::ScopeTable* t : f->scopeTables) {
            auto it = t->entries.find(fe::InternString(name));
            if (it != t->entries.end()) found = it->second;
        }
        return found;
    }
    // A file-scope tag of the unit parsed last.
    static SymbolRec* Tag(const char* name) {
        SymbolRec* s = fe::LookupSymbol(fe::FrontEnd().fileTags, fe::InternString(name));
        // The tag must be the symbol its own type points back to; otherwise the lookup counts as
        // failed. Unlike Global, this does not compare the file, so the unit of interest has to be
        // the last one that declared the tag.
        return s && s->type && s->type->sym == s ? s : nullptr;
    }
    // Each member at its offset ("b@1.4:2": bit 4 and 2 bits wide), then the size.
    static std::string Layout(const SymbolRec* tag) {
        if (!tag) return "(none)";
        std::string out;
        for (const fe::FieldRec* f = tag->fields; f; f = f->link) {
            out += std::string(f->name) + "@" + std::to_string(f->offset);
            if (f->bitPos) out += "." + std::to_string(f->bitPos) + ":" + std::to_string(f->bitSize);
            out += " ";
        }
        return out + "/" + std::to_string(tag->type->size);
    }
    static std::string Describe(const SymbolRec* s) {
        // A missing symbol becomes a text that matches no expected declaration, so the comparison
        // fails with a readable message instead of a null access. Storage classes outside the list
        // below print no prefix.
        if (!s) return "(none)";
        const char* cls = s->sclass == fe::SC_TYPEDEF  ? "typedef "
                          : s->sclass == fe::SC_EXTERN ? "extern "
                          : s->sclass == fe::SC_STATIC ? "static "
                          : s->sclass == fe::SC_REGISTER ? "register "
                          : s->sclass == fe::SC_ENUM   ? "enumerator "
                                                       : "";
        return cls + fe::TypeToText(s->type, s->name);
    }
    // The diagnostics' texts of the unit, line by line, warnings marked.
    std::vector<std::string> Diags() {
        std::string name = csense::LowerCaseName(unit);
        std::vector<std::string> out;
        for (int l = 1; l <= 50; ++l) {
            if (!e.FindFirstLineDiagnostic(name.c_str(), l)) continue;
            // FindFirstLineDiagnostic picks the line and FindNextLineDiagnostic steps through its
            // entries without being told the file or line again, so the position is kept in the
            // engine. The start columns are collected first and their texts fetched afterwards.
            std::vector<int> starts;
            int start = 0, end = 0, kind = 0;
            while (e.FindNextLineDiagnostic(&start, &end, &kind)) starts.push_back(start);
            for (int s : starts) {
                std::string text;
                int kind = 0;
                e.GetDiagnosticAt(name.c_str(), l, s, &text, &kind);
                // Kind 1 is a warning. The suffix lets one string tell the same message as an
                // error in one dialect and as a warning in another.
                if (kind == 1) text += " (warning)";
                // Messages with this prefix are left out of the lists. The test looks at the start
                // of the text, so it works while the texts are bare keys.
                if (text.rfind("ERR_CPP_", 0) == 0) continue;
                // The fragments leave names unused; that warning has its own test.
                if (!keepUnused && text.rfind("ERR_C_UNUSESYM", 0) == 0) continue;
                // An entry reads "line:column text", for example "3:5 ERR_C_IDREDEFINE". Entries
                // are ordered by line, and within a line as the engine hands them out.
                out.push_back(std::to_string(l) + ":" + std::to_string(s) + " " + text);
            }
        }
        return out;
    }
    csense::CIntelliSense& e = csense::Engine();
    fs::path dir;
    std::string unit;
    // Set by the test of the unused-symbol warning; gtest makes a new fixture for each test, so
    // the setting does not carry over.
    bool keepUnused = false;
};

TEST_F(DeclsTest, EachFileScopeDeclaratorInstallsItsTypeAndClass) {
    struct Case {
        const char* text;
        const char* name;
        const char* installed;
    };
    // The expected text is the type after adjustment, not the source repeated. Array and function
    // parameters turn into pointers, typedefs are replaced by what they stand for, names in an
    // old-style list and a missing return type become int, and an array size that is not constant
    // or is 0 gives an array of one element.
    const Case cases[] = {
        {"int x;", "x", "int x"},
        {"int *a[3];", "a", "int *a[3]"},
        {"int (*p)[3];", "p", "int (*p)[3]"},
        {"int m[2][3];", "m", "int m[2][3]"},
        {"char *const *q;", "q", "char *const *q"},
        {"const char *volatile v;", "v", "const char *volatile v"},
        {"int **pp;", "pp", "int **pp"},
        {"int f(int, char *);", "f", "int f(int, char *)"},
        {"int (*fp)(void);", "fp", "int (*fp)()"},
        {"void g(int a[], int h(void));", "g", "void g(int *, int (*)())"},
        {"int v(int a, ...);", "v", "int v(int, ...)"},
        {"int k(a, b);", "k", "int k(int, int)"},
        {"int (*t[4])(int (*)[2]);", "t", "int (*t[4])(int (*)[2])"},
        {"extern unsigned long e;", "e", "extern unsigned long e"},
        {"static char s[2] = \"a\";", "s", "static char s[2]"},
        {"typedef unsigned char u8; u8 b;", "u8", "typedef unsigned char u8"},
        {"typedef unsigned char u8; u8 *b[2];", "b", "unsigned char *b[2]"},
        {"typedef int T; void f(void) { T T; }", "T", "typedef int T"},
        {"enum { A, B = 2 };", "B", "enumerator enum __unname_enum_001 B"},
        {"enum E { A }; enum E e;", "e", "enum E e"},
        {"struct S { int a; } s, *p;", "p", "struct S *p"},
        {"int a[n];", "a", "int a[1]"},
        {"int c[0];", "c", "int c[1]"},
        {"f(void) { }", "f", "int f()"},
        {"int *h(int x) { return 0; }", "h", "int *h(int)"},
    };
    // Some of these sources are in error, for example int a[n] with an undeclared n. Neither the
    // return value nor the diagnostics are looked at, just the symbol that was installed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Describe(Global(c.name)), c.installed);
    }
}

// A type name inside a declaration (a cast or sizeof in an array size or an initializer) has
// specifiers of its own: the declarators of the declaration keep the declaration's type, and
// using them is no error.
TEST_F(DeclsTest, TypeNamesLeaveTheDeclarationsSpecifiers) {
    struct Case {
        const char* text;
        const char* name;
        const char* installed;
    };
    // The sizes follow from dialect 3, where int has 2 bytes and long has 4: sizeof(int) + 1 gives
    // char t[3], and sizeof(int) == 2 ? 1 : 2 gives w one element. The second declarators, such as
    // b after (char)1, are the ones that would show a specifier taken over from the type name.
    const Case cases[] = {
        {"char t[sizeof(int) + 1];", "t", "char t[3]"},
        {"int a = (char)1, b;", "b", "int b"},
        {"struct P { int a; };\nunsigned char rx[sizeof(struct P)], ry;\nvoid f(void) { rx[0] = 1; ry = 2; }",
         "ry", "unsigned char ry"},
        {"char m[sizeof(char[sizeof(long)])], n;", "n", "char n"},
        {"long w[sizeof(int) == 2 ? 1 : 2];\nint g(void) { return w[0] == 1L; }", "w", "long int w[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Describe(Global(c.name)), c.installed);
        EXPECT_EQ(Diags(), std::vector<std::string>{});
    }
    // Inside a function body as well.
    Parse("void h(void)\n{\n    unsigned char b[sizeof(long)], c;\n    b[0] = 1;\n    c = b[0];\n}\n");
    // Here c follows an array size that names long. It must still be unsigned char, as b is, and b
    // must have the 4 elements that sizeof(long) gives.
    EXPECT_EQ(Describe(Local("h", "c")), "unsigned char c");
    EXPECT_EQ(Describe(Local("h", "b")), "unsigned char b[4]");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
}

// A declarator cut short by a syntax error keeps the suffixes it has read; an abstract declarator's
// suffixes are checked as a declarator's are.
TEST_F(DeclsTest, DeclaratorsCutShortKeepTheirSuffixes) {
    struct Case {
        const char* text;
        const char* name;
        const char* installed;
        std::vector<std::string> diags;
    };
    // The column is that of the token standing where the bracket was due: in "int a[3 ;" the
    // semicolon is at column 9. The size read before it is kept, so a is still int[3], while "int
    // a[ ;" has no size to keep and gets 0. In a parameter the outermost array then becomes a
    // pointer, which turns char *[2 into char **.
    const Case cases[] = {
        {"int a[3 ;", "a", "int a[3]", {"1:9 ERR_C_EXPECTRSBRACK"}},
        {"int a[3 = {1, 2};", "a", "int a[3]", {"1:9 ERR_C_EXPECTRSBRACK"}},
        {"int a[2][3 x];", "a", "int a[2][3]", {"1:12 ERR_C_EXPECTRSBRACK"}},
        {"int a[ ;", "a", "int a[0]", {"1:8 ERR_C_EXPECTCONSTEXPR2"}},
        {"int g(char *[2 );", "g", "int g(char **)", {"1:16 ERR_C_EXPECTRSBRACK"}},
        {"int g(char [2][3 );", "g", "int g(char (*)[3])", {"1:18 ERR_C_EXPECTRSBRACK"}},
        {"int g(int (*[2) );", "g", "int g(int **)", {"1:15 ERR_C_EXPECTRSBRACK"}},
        {"int g(int [2][]);", "g", "int g(int (*)[0])", {"1:14 ERR_C_ARRAYSIZEZERO"}},
        {"int g(int ()());", "g", "int g(int (*)()())", {"1:13 ERR_C_FUNRETRUC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Describe(Global(c.name)), c.installed);
        EXPECT_EQ(Diags(), c.diags);
    }
}

// A typedef of a qualified struct declared before the struct is completed gets the complete size
// once the struct has it.
TEST_F(DeclsTest, ATypedefOfAQualifiedTagCompletedLaterHasItsSize) {
    // The typedef is made while S still has no size, once with each qualifier and once with both,
    // since a qualified type is what has to learn the size later.
    for (const char* q : {"const", "volatile", "const volatile"}) {
        SCOPED_TRACE(q);
        e.ClearAll();
        Parse(std::string("struct S;\ntypedef ") + q + " struct S QS;\nstruct S { int a; int b; };\n"
              "QS x;\nint n = sizeof(QS);\n");
        EXPECT_EQ(Diags(), std::vector<std::string>{});
        // Parse can leave no symbol behind, so the pointer is asserted before it is used; EXPECT
        // would go on to a null access.
        ASSERT_NE(Global("x"), nullptr);
        // Two int members of 2 bytes each give 4, both for the variable and for the typedef it was
        // declared with.
        EXPECT_EQ(Global("x")->type->size, 4);
        EXPECT_EQ(Global("QS")->type->size, 4);
    }
}

TEST_F(DeclsTest, BlockDeclarationsGoToTheirFunctionsScopes) {
    // The names are chosen so that each lookup has one answer: the local g hides the global one
    // with another type, and the inner T turns y into a char while x before the block and z after
    // it use the outer T.
    Parse("typedef int T;\n"
          "int g;\n"
          "void f(void) {\n"
          "    T x;\n"
          "    char *g[2];\n"
          "    { typedef char T; T y; }\n"
          "    T z;\n"
          "    int h(int);\n"
          "}\n");
    EXPECT_EQ(Describe(Local("f", "x")), "int x");
    EXPECT_EQ(Describe(Local("f", "g")), "char *g[2]");
    EXPECT_EQ(Describe(Local("f", "y")), "char y");
    // The inner typedef ends with its block.
    EXPECT_EQ(Describe(Local("f", "z")), "int z");
    // A function declared in a block without a class is installed as extern, although the source
    // does not say so.
    EXPECT_EQ(Describe(Local("f", "h")), "extern int h(int)");
    EXPECT_EQ(Describe(Global("g")), "int g");
    ASSERT_NE(Global("f"), nullptr);
    // The body sets SYM_DEFINED on the function's symbol; Global is asserted just before because
    // the flag is read through the pointer.
    EXPECT_TRUE(Global("f")->flags & fe::SYM_DEFINED);
    EXPECT_EQ(Diags(), std::vector<std::string>{});
}

TEST_F(DeclsTest, TypedefNamesAreTheUnitsOwn) {
    // In another unit the name is an identifier again: an expression statement, not a declaration.
    Parse("typedef int T;\nT a;\n", "a.c");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
    // If T were still a typedef name here, T * a would declare a pointer and report nothing. Read
    // as a product it has two undeclared operands, at columns 16 and 20. The parse returns 0 all
    // the same, since reported errors do not make it fail.
    EXPECT_EQ(Parse("void f(void) { T * a; }\n", "b.c"), 0);
    // Both names are the other unit's.
    EXPECT_EQ(Diags(), (std::vector<std::string>{"1:16 ERR_C_UNID2", "1:20 ERR_C_UNID2"}));
    // A unit parsed again starts from nothing of its own.
    EXPECT_EQ(Parse("typedef char T;\nT a;\n", "a.c"), 0);
    EXPECT_EQ(Describe(Global("a")), "char a");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
}

TEST_F(DeclsTest, RedeclarationsAreCheckedAgainstTheEarlierSymbol) {
    struct Case {
        int dialect;
        const char* text;
        std::vector<std::string> diags;
    };
    // A plain redeclaration is accepted, and a second initializer or a second body is a
    // redefinition. A change of storage class is placed at the class keyword if the later
    // declaration has one and at the name otherwise: static int y after int y gives 2:1, int y
    // after static int y gives 2:5. Extern followed by static is an error in dialect 3 and a
    // warning in dialect 2.
    const Case cases[] = {
        {3, "int x;\nint x = 1;\nint x = 2;\n", {"3:5 ERR_C_IDREDEFINE"}},
        {3, "int f(int);\nint f(char);\n", {"2:5 ERR_C_INCOMPATIBLEFUN"}},
        {3, "int f(int);\nint f(int a) { return a; }\n", {}},
        {3, "int f(void) { return 0; }\nint f(void) { return 1; }\n", {"2:5 ERR_C_IDREDEFINE"}},
        {3, "extern int a[];\nint a[3];\n", {}},
        {3, "typedef int T;\ntypedef int T;\n", {}},
        {3, "typedef int T;\ntypedef char T;\n", {"2:14 ERR_C_INCOMPATIBLETYPEDEF"}},
        {3, "auto int g;\n", {"1:1 ERR_C_GLOBALVARCLASS"}},
        {3, "extern int x;\nstatic int x;\n", {"2:1 ERR_C_GLOBALVARCLASS2"}},
        {2, "extern int x;\nstatic int x;\n", {"2:1 ERR_C_GLOBALVARCLASS2 (warning)"}},
        {3, "static int y;\nint y;\n", {}},
        {2, "static int y;\nint y;\n", {"2:5 ERR_C_GLOBALVARCLASS2 (warning)"}},
        {2, "int y;\nstatic int y;\n", {"2:1 ERR_C_GLOBALVARCLASS2 (warning)"}},
        {2, "extern int y;\nint y;\nstatic int y;\n", {"3:1 ERR_C_GLOBALVARCLASS2 (warning)"}},
        {3, "void f(void) {\n int a;\n char a;\n}\n", {"3:7 ERR_C_IDREDEFINE"}},
        {3, "void f(void) {\n extern int e;\n extern int e;\n int a;\n { int a; }\n}\n", {}},
        {3, "void f(void) {\n static int g(void);\n}\n", {"2:2 ERR_C_LOCALFUNCLASS"}},
        {3, "void f(void) {\n register int r[4];\n}\n", {"2:2 ERR_C_PARAMCLASS3 (warning)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetDialect(c.dialect);
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.SetDialect(3);
    // The texts name the classes and the earlier declaration's position.
    std::string path = (dir / "messages.lang").string();
    // The placeholders show the order of the arguments: the new class, the earlier class, then
    // file, line and column of the earlier declaration. For the second message it is the position
    // alone.
    std::ofstream(path) << "[EN]\nERR_C_GLOBALVARCLASS2=%s after %s at %s:%d:%d\nERR_C_IDREDEFINE=again, first at %s:%d:%d\n";
    csense::SetMessageFile(path);
    e.SetLanguage(1252);
    Parse("extern int x;\nstatic int x;\n");
    // The position inside the message names the file in lower case, so the expected text has to be
    // built from the lowered path. Column 12 is where x stands in "extern int x".
    std::string first = csense::LowerCaseName(unit);
    EXPECT_EQ(Diags(), std::vector<std::string>{"2:1 static after extern at " + first + ":1:12"});
    Parse("int x;\nint x = 1;\nint x = 2;\n");
    EXPECT_EQ(Diags(), std::vector<std::string>{"3:5 again, first at " + first + ":1:5"});
    // Back to bare keys; the diagnostics would otherwise keep using the two texts of this file.
    csense::SetMessageFile("");

    Parse("int f(int);\nint f(int a) { return a; }\n");
    // The symbol's position moves from the prototype to the definition.
    EXPECT_EQ(Global("f")->src.start.line, 2);
    Parse("extern int a[];\nint a[3];\n");
    // The first declaration leaves the size open, and the second one completes the type of the
    // same symbol.
    EXPECT_EQ(Describe(Global("a")), "int a[3]");
    Parse("void f(void) {\n static int g(void);\n}\n");
    // The static is refused, but the function is still installed, with extern as its class, so
    // later uses in the block find it.
    EXPECT_EQ(Describe(Local("f", "g")), "extern int g()");
}

TEST_F(DeclsTest, ParameterListsDeclareTheirParameters) {
    struct Case {
        int dialect;
        const char* text;
        std::vector<std::string> diags;
    };
    // A void parameter is accepted as the sole, unnamed entry; with a name or a neighbour it is an
    // error at the void. A missing name matters just for a definition, so int f(int) passes as a
    // prototype and fails with a body. The body's outermost block shares its scope with the
    // parameters, which is why int a there is a redefinition while an inner block may reuse the
    // name.
    const Case cases[] = {
        {3, "int f(void);\n", {}},
        {3, "int f(void, int);\n", {"1:13 ERR_C_PARAMVOIDTYPE1"}},
        {3, "int f(void x);\n", {"1:7 ERR_C_PARAMVOIDTYPE1"}},
        {3, "int f(int a, void);\n", {"1:14 ERR_C_PARAMVOIDTYPE1"}},
        {3, "int f(int a, int a);\n", {"1:18 ERR_C_IDREDEFINE"}},
        {3, "int f(static int a);\n", {"1:7 ERR_C_PARAMCLASS"}},
        {3, "int f(typedef int a);\n", {"1:7 ERR_C_PARAMCLASS"}},
        {3, "int f(register volatile int a);\n", {"1:7 ERR_C_PARAMCLASS2 (warning)"}},
        // A parameter's register is not a file-scope class, whichever place it has.
        {3, "int f(register int a, int register b);\n", {}},
        {3, "int f(int a, ...);\n", {"1:14 ERR_C_PARAMELLIPSIS"}},
        {2, "int f(int a, ...);\n", {"1:14 ERR_C_PARAMELLIPSIS"}},
        {3, "int f(int a = 1);\n", {"1:15 ERR_C_PARAMINIT"}},
        {3, "int f(int a = {2, 3});\n", {"1:16 ERR_C_PARAMINIT"}},
        {3, "int k(a, b);\n", {"1:7 ERR_C_OLDSTYLEPARAM (warning)", "1:10 ERR_C_OLDSTYLEPARAM (warning)"}},
        {3, "int f(int, char c) { return c; }\n", {"1:7 ERR_C_MISSPARAMNAME"}},
        {3, "int f(int (*)(int)) { return 0; }\n", {"1:7 ERR_C_MISSPARAMNAME"}},
        // Each list is a scope of its own; a definition's parameters are those of its body.
        {3, "int f(int (*g)(int x), int x);\n", {}},
        {3, "int f(int a) { return a; }\nint g(int a);\n", {}},
        {3, "void f(int a) {\n int a;\n}\n", {"2:6 ERR_C_IDREDEFINE"}},
        {3, "void f(int a) {\n { int a; }\n}\n", {}},
        {3, "void f(void) {\n int g(int a, int a);\n int a;\n}\n", {"2:19 ERR_C_IDREDEFINE"}},
        {3, "int n = sizeof(int (*const)(void));\n", {}},
        // A list cut by an error leaves the file scope as it was.
        {3, "int f(int a, int b;\nint a;\nint b;\n", {"1:19 ERR_C_EXPECTCOMMARBRACK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetDialect(c.dialect);
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.SetDialect(3);

    // A definition keeps its parameters, adjusted to the types the callee receives.
    Parse("int f(int a, char *b, int c[], int h(void), static int d, int) { return a; }\n");
    SymbolRec* f = Global("f");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> params;
    for (SymbolRec* p : f->params) params.push_back(Describe(p));
    // The array c and the function h are listed as pointers. The class of d is dropped after the
    // error, and the parameter without a name is entered under the name 1.
    EXPECT_EQ(params, (std::vector<std::string>{"int a", "char *b", "int *c", "int (*h)()", "int d", "int 1"}));
    EXPECT_EQ(Describe(Local("f", "c")), "int *c");
    // Parameters are found through the function's own scope tables, at the parameter level and not
    // at that of a local variable.
    EXPECT_EQ(Local("f", "c")->scope, fe::LEVEL_PARAM);
    EXPECT_EQ(Describe(f), "int f(int, char *, int *, int (*)(), int, int)");

    Parse("int v(int a, ...) { return a; }\nint w(void) { return 0; }\n");
    ASSERT_NE(Global("v"), nullptr);
    // The ellipsis takes an entry of its own in params, so a list with one named parameter has
    // two.
    EXPECT_EQ(Global("v")->params.size(), 2u);
    EXPECT_TRUE(fe::IsVariadic(Global("v")->type));
    ASSERT_NE(Global("w"), nullptr);
    EXPECT_TRUE(Global("w")->params.empty());
    // (void) gives a prototype with no entries, so the pointer is set and the list behind it is
    // empty. Code that reads proto has to keep a null pointer and an empty list apart.
    ASSERT_NE(Global("w")->type->proto, nullptr);
    EXPECT_TRUE(Global("w")->type->proto->empty());
}

TEST_F(DeclsTest, BlockExternsMeanTheUnitsFileScopeSymbol) {
    struct Case {
        const char* text;
        std::vector<std::string> diags;
    };
    // An extern in a block is compared with the unit's file-scope object of that name, so a
    // different type is an error, but a typedef of the same name is no object and is not compared.
    // For arrays without a size, an extern may stay open and an initializer supplies the size; a
    // plain local has neither and is refused. At file scope the static array is reported and the
    // plain int u[] is not.
    const Case cases[] = {
        {"char g;\nvoid f(void) {\n extern int g;\n}\n", {"3:13 ERR_C_GLOBALVAREXTERN"}},
        {"int g;\nvoid f(void) {\n extern int g;\n int h(int);\n}\nint h(char);\n", {}},
        {"typedef char g;\nvoid f(void) {\n extern int g;\n}\n", {}},
        // Objects of unknown size.
        {"void f(void) {\n int a[];\n extern int b[];\n int c[] = {1};\n}\n", {"2:6 ERR_C_LOCALVARUNDEF"}},
        {"static int s[];\nstatic int t[2];\nint u[];\n", {"1:12 ERR_C_GLOBALSTATICUNDEF"}},
        // A later declaration that gives the size settles the report (dialect 3).
        {"static int s[];\nstatic int s[2];\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }

    Parse("int g;\nvoid f(void) {\n extern int g;\n extern int q;\n}\n");
    SymbolRec* local = Local("f", "g");
    ASSERT_NE(local, nullptr);
    // The two symbols are linked both ways: the block's symbol points to the file-scope one
    // through target, and that one lists the block's symbol in refs. Removing one of them has to
    // undo the other side as well.
    EXPECT_EQ(local->target, Global("g"));
    EXPECT_EQ(Global("g")->refs, std::vector<SymbolRec*>{local});
    // A name the unit does not declare waits in the extern table.
    SymbolRec* q = fe::LookupSymbol(fe::FrontEnd().externIds, fe::InternString("q"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->refs, std::vector<SymbolRec*>{Local("f", "q")});
    EXPECT_EQ(Local("f", "q")->target, nullptr);
    // Parsed again, the unit's declarations leave the tables first.
    Parse("int g;\n");
    EXPECT_TRUE(Global("g")->refs.empty());
    EXPECT_EQ(fe::LookupSymbol(fe::FrontEnd().externIds, fe::InternString("q")), nullptr);
}

TEST_F(DeclsTest, StructsAndUnionsAreLaidOutWithoutPadding) {
    struct Case {
        int dialect;
        const char* text;
        const char* tag;
        const char* layout;
    };
    // Bits are counted from 1 and units are of the member's type. In dialect 3 int has 16 bits:
    // a:3 takes bits 1 to 3, b:6 starts at bit 4, the 9 bits used round up to 2 bytes, and c lands
    // at offset 2. In dialect 0 int has 8 bits, 3 + 6 does not fit, and b starts anew at offset 1.
    // A zero width closes the unit, and a width above the type's, such as char c:9, is cut to 8.
    // Members lie at byte offsets without gaps.
    const Case cases[] = {
        // int has 1 byte in dialect 0: b does not fit the rest of a's unit.
        {0, "struct P { unsigned a:3; unsigned b:6; char c; };", "P", "a@0.1:3 b@1.1:6 c@2 /3"},
        {3, "struct P { unsigned a:3; unsigned b:6; char c; };", "P", "a@0.1:3 b@0.4:6 c@2 /3"},
        // An unnamed bit-field is dropped, and the next one goes on after its bits.
        {3, "struct Q { int a:3; int :5; int b:2; };", "Q", "a@0.1:3 b@0.4:2 /1"},
        {3, "struct Z { char a:2; int :0; char b; };", "Z", "a@0.1:2 b@1 /2"},
        {3, "union U { char c; int i; };", "U", "c@0 i@0 /2"},
        {3, "union V { int a:3; char b; };", "V", "a@0.1:3 b@0 /1"},
        {3, "struct R { int x:0; };", "R", "/0"},
        {3, "struct R2 { char c:9; };", "R2", "c@0.1:8 /1"},
        {3, "struct N { char c; struct { int a; int b; } in; long l; };", "N", "c@0 in@1 l@5 /9"},
        {2, "struct L { int v; struct L *next; };", "L", "v@0 next@2 /6"},
        {3, "struct F;\nstruct F { char a[3]; float f; };", "F", "a@0 f@3 /6"},
        {3, "typedef struct { int x, y; } point;\nstruct A { point p[2]; };", "A", "p@0 /8"},
        // A width lost to a syntax error is one bit.
        {3, "struct W { unsigned a : ; unsigned b : 7; };", "W", "a@0.1:1 b@0.2:7 /1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The basic types' sizes are the dialect's from the reset on.
        e.SetDialect(c.dialect);
        // The clearing has to come after the dialect is set, otherwise the basic types would keep
        // the sizes of the case before.
        e.ClearAll();
        Parse(c.text);
        EXPECT_EQ(Layout(Tag(c.tag)), c.layout);
        // Layout accepts a null tag and the flag test below does not, so the pointer is asserted
        // in between.
        ASSERT_NE(Tag(c.tag), nullptr);
        EXPECT_TRUE(Tag(c.tag)->flags & fe::SYM_DEFINED);
    }
    e.SetDialect(3);
    e.ClearAll();
    Parse("struct S { const int a; volatile char b; };\nstruct S s;\nstruct T { struct T *self; } t;\n");
    // S has one const and one volatile member, and the value 3 stands for both kinds together.
    EXPECT_EQ(Tag("S")->qualMembers, 3);
    // The variable refers to the tag's own type record and not to an equal copy, so whatever
    // completes the tag is seen through the variable. The same holds for the self pointer in T,
    // whose target is T's record.
    EXPECT_EQ(Global("s")->type, Tag("S")->type);
    EXPECT_EQ(Tag("T")->fields->type->type, Tag("T")->type);
    EXPECT_EQ(Diags(), std::vector<std::string>{});
}

TEST_F(DeclsTest, MembersAndTagsAreChecked) {
    struct Case {
        int dialect;
        const char* text;
        std::vector<std::string> diags;
    };
    // Many of these pairs differ in the dialect alone: an empty struct, a member of unknown size
    // or a member without a name can be an error in one and a warning in the other. Tags of
    // structs, unions and enums are checked for redefinition by scope, so a block may define S
    // again. An enumerator is an ordinary identifier: it collides with an int of the same name in
    // the same scope and hides one from an outer scope.
    const Case cases[] = {
        {3, "struct S {};", {"1:8 ERR_C_STRUCTNODECLMEMBER_V3 (warning)"}},
        {2, "struct S {};", {"1:8 ERR_C_STRUCTNODECLMEMBER"}},
        {3, "struct T { int a; int a; };", {"1:23 ERR_C_DUPFIELDNAME"}},
        {3, "struct T { int a, b, *a; };", {"1:22 ERR_C_DUPFIELDNAME"}},
        // In dialect 3 an anonymous member's members share the names of the outer one.
        {3, "struct V { int a; struct { int a; }; };", {"1:32 ERR_C_DUPFIELDNAME"}},
        {3, "struct V { int a; struct { int b; } in; int b; };", {}},
        {2, "struct V { int a; struct { int b; }; };", {"1:19 ERR_C_MISSFIELDNAME"}},
        {3, "struct V { int a; int; };", {"1:19 ERR_C_MISSFIELDNAME_V3 (warning)"}},
        {3, "struct B { float f : 2; };", {"1:18 ERR_C_STRUCTFIELDTYPE"}},
        {3, "struct B { long l : 2; };", {}},
        {2, "struct B { long l : 2; };", {"1:17 ERR_C_STRUCTFIELDTYPE2"}},
        {3, "struct W { int a : 1.5; };", {"1:20 ERR_C_FIELDSIZETYPE"}},
        {3, "struct W { int a : 20; };", {"1:20 ERR_C_FIELDSIZE"}},
        {3, "struct W { int a : 0; };", {"1:16 ERR_C_FIELDSIZE3"}},
        {3, "struct F { int f(void); };", {"1:16 ERR_C_MEMBERFUNTYPE"}},
        {3, "struct G { struct H h; };", {"1:21 ERR_C_LOCALVARUNDEF_V3 (warning)"}},
        {2, "struct G { struct H h; };", {"1:21 ERR_C_LOCALVARUNDEF"}},
        {2, "struct A { int n; int a[]; };", {"1:23 ERR_C_LOCALVARUNDEF_V3 (warning)"}},
        {3, "struct S { int a; };\nstruct S { int b; };", {"2:8 ERR_C_IDREDEFINE"}},
        {3, "struct S { int a; };\nunion S { int b; };", {"2:7 ERR_C_IDREDEFINE"}},
        {3, "struct S;\nstruct S { int a; };\nstruct S s;", {}},
        {3, "struct S;\nstatic struct S s;", {"2:17 ERR_C_GLOBALSTATICUNDEF"}},
        {3, "void f(void) {\n struct S s;\n struct S *p;\n}", {"2:11 ERR_C_LOCALVARUNDEF"}},
        {3, "struct S { int a; };\nvoid f(void) {\n struct S;\n struct S { char c; } s;\n}", {}},
        {3, "struct S;\nint f(struct S x) { return 0; }", {"2:16 ERR_C_LOCALVARUNDEF"}},
        {3, "enum F { X = 1.5 };", {"1:14 ERR_C_EMUNIDVAL"}},
        {3, "enum G g;", {"1:6 ERR_C_ENUMEMPTY2"}},
        {3, "enum E { A };\nenum E;", {"2:6 ERR_C_ENUMEMPTY"}},
        {3, "enum E { A };\nenum E e;", {}},
        {3, "int A;\nenum { A };", {"2:8 ERR_C_IDREDEFINE"}},
        {3, "enum { A, B, A };", {"1:14 ERR_C_IDREDEFINE"}},
        {3, "void f(void) { int A; { enum { A }; } }", {}},
        {3, "int A;\nvoid g(void) { enum { A }; }", {}},
        // A reference before the definition is settled by it in dialect 3 only.
        {3, "enum E e;\nenum E { A };", {}},
        {2, "enum E e;\nenum E { A };", {"1:6 ERR_C_ENUMEMPTY2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetDialect(c.dialect);
        // The tables are cleared for each case because the sources reuse the same few tags under
        // changing dialects.
        e.ClearAll();
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.SetDialect(3);
    e.ClearAll();

    Parse("enum E { A, B = 5, C, D = 9, F };\nenum H { X = 1.5, Y };\n");
    std::vector<int> values;
    for (const char* name : {"A", "B", "C", "D", "F", "X", "Y"}) values.push_back(Global(name)->enumValue);
    // Counting goes on from the last value: B = 5 makes C 6, and D = 9 makes F 10. X = 1.5 is
    // refused and leaves X the value it would have had without an initializer, 0, so Y is 1.
    EXPECT_EQ(values, (std::vector<int>{0, 5, 6, 9, 10, 0, 1}));
    ASSERT_NE(Tag("E"), nullptr);
    EXPECT_EQ(Tag("E")->enumerators.size(), 5u);
    // A constant has the type of its enum, which is 2 bytes wide here.
    EXPECT_EQ(Global("C")->type, Tag("E")->type);
    EXPECT_EQ(Tag("E")->type->size, 2);
}

TEST_F(DeclsTest, ConstantExpressionsAreFolded) {
    struct Case {
        const char* expr;
        int value;
        std::vector<std::string> diags;
    };
    // Each expression starts at column 12 of the second line, after "enum { V = ". The division 10
    // / 0 is reported at its divisor, column 17, and gives 0, while 10 % 0 gives the left operand.
    // sizeof(long) + sizeof n + sizeof(T) is 4 + 2 + 1 = 7. Right shifts keep the sign of a signed
    // value and fill with zero for an unsigned one. The sum with 2.5e9 is 0 + 2500000000, which
    // wraps in 32 bits to -1794967296.
    const Case cases[] = {
        {"3 + 4", 7, {}},
        {"7 / 2", 3, {}},
        {"-7 / 2", -3, {}},
        {"-7 % 2", -1, {}},
        {"10 / 0", 0, {"2:17 ERR_C_DIV0 (warning)"}},
        {"10 % 0", 10, {"2:17 ERR_C_MOD0 (warning)"}},
        {"1u - 2", -1, {}},
        // The shift count is taken modulo 32.
        {"1 << 33", 2, {}},
        {"-8 >> 1", -4, {}},
        {"0x80000000u >> 31", 1, {}},
        {"1 ? 2 : 3", 2, {}},
        {"0 ? n : 3", 3, {}},
        {"!0.0", 1, {}},
        {"~0", -1, {}},
        {"-1u", -1, {"2:12 ERR_C_NEGATIVETYPEW (warning)"}},
        {"sizeof(int[10])", 20, {}},
        {"sizeof(long) + sizeof n + sizeof(T)", 7, {}},
        {"sizeof(struct P)", 3, {}},
        {"(int)2.75 + (char)300", 302, {}},
        {"'a' + A", 102, {}},
        {"3 > 2 && 1", 1, {}},
        {"1 < 0u || 2 == 2.0", 1, {}},
        {"1.5 < 1", 0, {}},
        {"(5 & 6) | (1 ^ 3)", 6, {}},
        // A floating value beyond every integer's range converts to 0.
        {"(int)1e30 + (int)2.5e9", -1794967296, {}},
        // Not constant: the count goes on from the earlier value.
        {"n + 1", 0, {"2:12 ERR_C_EMUNIDVAL"}},
        {"(1, 2)", 0, {"2:12 ERR_C_EMUNIDVAL"}},
        {"1.5 * 2", 0, {"2:12 ERR_C_EMUNIDVAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        // The first line supplies the operands the expressions use: a variable that is not
        // constant, a char typedef, a struct of 3 bytes and the constant A. V is the first
        // enumerator of its list, so a refused expression leaves it at 0.
        Parse(std::string("int n; typedef char T; struct P { char a, b, c; }; enum { A = 5 };\nenum { V = ") + c.expr + " };\n");
        ASSERT_NE(Global("V"), nullptr);
        EXPECT_EQ(Global("V")->enumValue, c.value);
        EXPECT_EQ(Diags(), c.diags);
    }
    // Array sizes, bit-field widths and case labels take folded values.
    Parse("enum { N = 3 };\nint a[N * 2];\nstruct B { int f : N + 1; } b;\nvoid f(int x) {\n switch (x) { case N: case 1 + 2: ; }\n}\n");
    EXPECT_EQ(Describe(Global("a")), "int a[6]");
    EXPECT_EQ(Tag("B")->fields->bitSize, 4);
    EXPECT_EQ(Diags(), std::vector<std::string>{"5:28 ERR_C_CASEVALUE"});
    Parse("int n;\nint a[n];\nstruct B { int f : n; };\nint c[2.0];\n");
    // A variable is refused in both places with a message of its own. The size 2.0 is constant but
    // not an integer, and is reported like the variable.
    EXPECT_EQ(Diags(), (std::vector<std::string>{"2:7 ERR_C_ARRAYSUBCONST", "3:20 ERR_C_FIELDCONSTANCE", "4:7 ERR_C_ARRAYSUBCONST"}));
}

TEST_F(DeclsTest, ExpressionOperandsAreChecked) {
    struct Case {
        const char* statement;
        std::vector<std::string> diags;
    };
    const Case cases[] = {
        {"x = 5;", {}},
        {"5 = x;", {"4:2 ERR_C_GETADDRLVALE"}},
        {"c = 1;", {"4:2 ERR_C_ASGNCONST"}},
        {"x = s;", {"4:4 ERR_C_OPERRATIONTYPE"}},
        {"x = a4[4] + a4[3] + 3[a4] + arr[9];", {"4:9 ERR_C_SUBOVERFLOW (warning)"}},
        {"x = arr[1.0];", {"4:10 ERR_C_ARRAYSUBTYPE"}},
        {"x = s.b;", {"4:8 ERR_C_STRUCTNOMEMBER"}},
        {"x = x.a;", {"4:6 ERR_C_STRUCTDOTTYPE"}},
        {"x = ps->a + s.a + ps[0].a;", {}},
        {"x = p->a;", {"4:6 ERR_C_STRUCTPTRTYPE"}},
        {"x = *5;", {"4:7 ERR_C_RVALUTTYPE"}},
        {"p = &5;", {"4:7 ERR_C_GETADDRLVALE"}},
        {"x = 5++;", {"4:6 ERR_C_INCDEC"}},
        {"x = y;", {"4:6 ERR_C_UNID"}},
        {"x = y + y;", {"4:6 ERR_C_UNID"}},
        {"h(1);", {"4:2 ERR_C_FUNCCALLNOTDECL (warning)"}},
        {"x = 1.0 % 2;", {"4:10 ERR_C_OPERRATIONTYPE"}},
        {"x = g(1);", {"4:6 ERR_C_INSUFFARGS"}},
        {"x = g(1, 2, 3);", {"4:14 ERR_C_TOOMANYARGS"}},
        {"x = g(1, s);", {"4:11 ERR_C_ARGTYPECONVERT (warning)"}},
        // Dialect 3 takes a pointer for a 2-byte integer, with a warning.
        {"x = g(1, ps);", {"4:11 ERR_C_TYPECONVERTCVPTR (warning)"}},
        {"x = x(1);", {"4:6 ERR_C_FUNTYPE"}},
        {"x = (float)p;", {"4:13 ERR_C_TYPECONVERT"}},
        {"x = s ? 1 : 2;", {"4:6 ERR_C_CONDITIONTYPE"}},
        {"x = x - ps;", {"4:8 ERR_C_SUBTYPE"}},
        {"switch (1.5) { }", {"4:10 ERR_C_BITNOTTYPE"}},
        {"{ int b[x]; }", {"4:10 ERR_C_ARRAYSUBCONST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The prefix declares an operand of every kind the cases need: an int, a pointer, a
        // struct, a struct pointer, a const, a parameter array and a local array. The body is
        // opened here and closed after the statement.
        Parse(std::string("struct S { int a; };\nint g(int, int);\nvoid f(int x, int *p, struct S s, struct S *ps, const int c, int arr[4]) { int a4[4]; ") +
              "\n " + c.statement + "\n}\n");
        std::vector<std::string> diags = Diags();
        EXPECT_EQ(diags, c.diags);
    }
}

TEST_F(DeclsTest, InitializersAreCheckedAgainstTheirTypes) {
    struct Case {
        int dialect;
        const char* text;
        std::vector<std::string> diags;
    };
    // A string needs room for its characters but not for the closing zero, so "abc" fits char s[3]
    // and not char s[2]. A 3-bit signed field holds -4 to 3 and an unsigned one 0 to 7, hence {-4,
    // 7} passes while 8 and 4 are reported. In {1, 2, 3, 4} for int a[2][2] the values 1 and 2
    // each use up a row, which leaves 3 and 4 over. Dialect 2 refuses variables in a local array's
    // list; dialect 3 takes them.
    const Case cases[] = {
        {3, "int a[] = {1, 2, 3};", {}},
        {3, "char s[2] = \"abc\";", {"1:13 ERR_C_INITCHARARY"}},
        {3, "char s[3] = \"abc\";", {}},
        {3, "int a[2] = {1, 2, 3};", {"1:19 ERR_C_INITTOOMANY"}},
        {3, "int x = {1, 2};", {"1:13 ERR_C_INITTOOMANY"}},
        {3, "int a[2] = 1;", {"1:12 ERR_C_MISSPARENT"}},
        {3, "struct P { int x, y; };\nstruct P p = {1, 2};", {}},
        {3, "struct P { int x, y; } p;\nvoid f(void) { struct P q = p; }", {}},
        {3, "struct P { int x, y; } p;\nstruct P q = p;", {"2:14 ERR_C_INITUNIONDIR"}},
        {3, "int a[2][2] = {{1, 2}, {3, 4}};", {}},
        {3, "int a[2][2] = {{1, 2, 3}};", {"1:23 ERR_C_INITTOOMANY"}},
        // A row without braces of its own takes one value.
        {3, "int a[2][2] = {1, 2, 3, 4};", {"1:22 ERR_C_INITTOOMANY", "1:25 ERR_C_INITTOOMANY"}},
        {3, "char m[2][3] = {\"ab\", \"cd\"};", {}},
        {3, "int x;\nint *p = &x;\nint y = x;", {"3:9 ERR_C_INITCONSTANCE"}},
        {2, "int x;\nvoid f(void) { int y = x; }", {}},
        {2, "void f(int x) { int a[2] = {x, x}; }", {"1:29 ERR_C_INITCONSTANCE", "1:32 ERR_C_INITCONSTANCE"}},
        {3, "void f(int x) { int a[2] = {x, x}; }", {}},
        {3, "struct B { int s : 3; unsigned u : 3; };\nstruct B b1 = {-4, 7};\nstruct B b2 = {3, 8};\nstruct B b3 = {4, 0};",
         {"3:19 ERR_C_INITFILEDEXCEED", "4:16 ERR_C_INITFILEDEXCEED"}},
        {3, "struct S { int a; };\nstruct S s = {};", {"2:14 ERR_C_InitExprEmpty_V3 (warning)"}},
        {2, "struct S { int a; };\nstruct S s = {};", {"2:14 ERR_C_InitExprEmpty"}},
        {3, "struct T;\nstruct T t = {1, 2};", {"2:15 ERR_C_INITUNDEFINE"}},
        {3, "char *s = 5.0;", {"1:11 ERR_C_INITTYPECONVERT"}},
        {3, "void f(void) { extern int e = 1; }", {"1:31 ERR_C_EXTERNVARINIT"}},
        {3, "int f(void) = 1;", {"1:15 ERR_C_FUNCINITVALUE"}},
        {3, "int n = sizeof n;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.SetDialect(c.dialect);
        e.ClearAll();
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
    e.SetDialect(3);
    e.ClearAll();
    Parse("int a[] = {1, 2, 3};\nchar s[] = \"abc\";\nint m[][2] = {{1, 2}, {3}, 4};\nextern int e = 1;\n");
    EXPECT_EQ(Describe(Global("a")), "int a[3]");
    // The open size counts the characters of the string without the closing zero.
    EXPECT_EQ(Describe(Global("s")), "char s[3]");
    // The rows are {1, 2}, {3} and the bare 4, which takes a row for itself.
    EXPECT_EQ(Describe(Global("m")), "int m[3][2]");
    // An initializer turns the extern declaration into a definition, so the class is gone and the
    // symbol is flagged as defined.
    EXPECT_EQ(Describe(Global("e")), "int e");
    EXPECT_TRUE(Global("e")->flags & fe::SYM_DEFINED);
}

// The editor's questions: where a name under the cursor is defined, and what a file declares.
TEST_F(DeclsTest, QueriesFindDefinitionsAndListMembers) {
    // The positions in the table below refer to this text, so a change in a line or column here
    // has to be carried over there. x is declared at file scope and again in the inner block, and
    // the struct In is used as a member to give p->a.b two steps.
    Parse("struct In { int b; };\n"
          "struct Out { int a0; struct In a; };\n"
          "int x;\n"
          "void f(struct Out *p) {\n"
          "    int y = x;\n"
          "    {\n"
          "        int x = 1;\n"
          "        y = x + p->a.b;\n"
          "    }\n"
          "    y = x;\n"
          "}\n"
          "enum E { A = 1, B };\n"
          "typedef int T;\n",
          "q.c");
    struct Case {
        const char* name;
        int line;
        // Zero stands for a name that is not found: the call then returns 0 and line and column
        // keep the zeros they were set to.
        int defLine, defColumn;
    };
    const Case cases[] = {
        {"x", 8, 7, 13},       // the block's x hides the global
        {"x", 10, 3, 5},       // after the block, the global again
        {"p", 8, 4, 20},       // a parameter
        {"y", 8, 5, 9},
        {"p->a.b", 8, 1, 17},  // a member through a pointer and a member
        {"p->a", 8, 2, 32},
        {"x", 12, 3, 5},       // outside every function
        {"In", 3, 1, 8},       // a tag
        {"p->c", 8, 0, 0},
        {"nothing", 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.line));
        std::string file;
        int line = 0, column = 0;
        int found = e.FindDefinition(c.name, unit.c_str(), 1, c.line, &file, &line, &column);
        EXPECT_EQ(found, c.defLine ? 1 : 0);
        EXPECT_EQ(line, c.defLine);
        EXPECT_EQ(column, c.defColumn);
    }

    // Each symbol with its place, its declaration's text and kind; members and constants with the
    // context their parent's call answered (its line here).
    std::vector<std::string> listed;
    const std::string own = csense::LowerCaseName(unit);
    // The callback captures nothing and gets its vector through the user value. What it returns
    // becomes the context of the calls for the symbol's members, so returning the line makes the
    // parent visible in the recorded text: a0 is "in 2" because Out was answered with 2.
    auto record = [](const char* name, const char* file, int line, int column, const char* text, int kind,
                     std::intptr_t context, std::intptr_t user) -> std::intptr_t {
        auto* out = reinterpret_cast<std::vector<std::string>*>(user);
        out->push_back(std::string(name) + " " + std::to_string(kind) + " " + std::to_string(line) + ":" +
                       std::to_string(column) + " [" + text + "]" + (context ? " in " + std::to_string(context) : "") +
                       (*file ? "" : " (no file)"));
        return line;
    };
    auto list = [&](int kind, std::intptr_t context = 0) {
        // The vector is shared by the calls, so it has to be emptied before each listing.
        listed.clear();
        e.EnumSymbols(unit.c_str(), kind, record, context, reinterpret_cast<std::intptr_t>(&listed));
        return listed;
    };
    // Kind 3 lists structs, and a member that is itself a struct is followed by its own members.
    // So b appears twice: below a, with the context 2 that a's call returned, and below In with 1.
    EXPECT_EQ(list(3), (std::vector<std::string>{"Out 3 2:8 [struct Out]", "a0 0 2:18 [int a0] in 2",
                                                 "a 3 2:32 [struct In a] in 2", "b 0 1:17 [int b] in 2",
                                                 "In 3 1:8 [struct In]", "b 0 1:17 [int b] in 1"}));
    EXPECT_EQ(list(4), (std::vector<std::string>{"E 4 12:6 [enum E E]", "A 0 12:10 [enum E A] in 12",
                                                 "B 0 12:17 [enum E B] in 12"}));
    EXPECT_EQ(list(1), (std::vector<std::string>{"f 1 4:6 [void f(struct Out *)]"}));
    EXPECT_EQ(list(2), (std::vector<std::string>{"T 2 13:13 [typedef int T]"}));
    // A symbol at the top of the listing gets the context handed to EnumSymbols, here 7. Neither
    // the locals of f nor the members are in this listing.
    EXPECT_EQ(list(0, 7), (std::vector<std::string>{"x 0 3:5 [int x] in 7"})) << "the caller's context";

    // Each unit of a project answers with its own symbols.
    std::string first = unit;
    Parse("int g;\nvoid h(void) { int l = g; }\n", "r.c");
    std::string file;
    int line = 0, column = 0;
    EXPECT_EQ(e.FindDefinition("l", unit.c_str(), 1, 2, &file, &line, &column), 1);
    EXPECT_EQ(file, csense::LowerCaseName(unit));
    EXPECT_EQ(line, 2);
    // The other unit has been parsed in the meantime, and q.c still answers for x and for its
    // local y.
    EXPECT_EQ(e.FindDefinition("x", first.c_str(), 1, 10, &file, &line, &column), 1);
    EXPECT_EQ(file, csense::LowerCaseName(first));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(e.FindDefinition("y", first.c_str(), 1, 8, &file, &line, &column), 1);
    EXPECT_EQ(line, 5);

    // A label is found inside the function that defines it, also from a goto before it.
    Parse("void k(void) {\n    goto done;\ndone:\n    ;\n}\nint done2;\n", "l.c");
    line = column = 0;
    EXPECT_EQ(e.FindDefinition("done", unit.c_str(), 1, 2, &file, &line, &column), 1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(e.FindDefinition("done", unit.c_str(), 1, 6, &file, &line, &column), 0) << "outside the function";
}

// Every function keeps its labels in a table of its own: defined ones flagged, each goto a use.
TEST_F(DeclsTest, LabelsLiveInTheirFunctionsTable) {
    // Label a has a goto before and one after its definition, b has a goto alone, and g defines an
    // a of its own.
    Parse("void f(void) {\n    goto a;\na: ;\n    goto a;\n    goto b;\n}\nvoid g(void) { a: ; }\n");
    SymbolRec* f = Global("f");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->labels, nullptr);
    EXPECT_EQ(f->labels->level, fe::LEVEL_LABELS);
    SymbolRec* a = fe::LookupSymbol(f->labels, fe::InternString("a"));
    SymbolRec* b = fe::LookupSymbol(f->labels, fe::InternString("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->scope, fe::LEVEL_LABELS);
    EXPECT_TRUE(a->flags & fe::SYM_DEFINED);
    EXPECT_EQ(a->src.start.line, 3);
    EXPECT_EQ(a->uses.size(), 2u);
    EXPECT_FALSE(b->flags & fe::SYM_DEFINED);
    EXPECT_EQ(b->src.start.line, 5) << "an undefined label is where its first goto is";
    SymbolRec* g = Global("g");
    ASSERT_NE(g, nullptr);
    // The same name in another function is a different record, so a goto cannot reach across
    // functions.
    EXPECT_NE(fe::LookupSymbol(g->labels, fe::InternString("a")), a);
}

// The names made for unnamed tags count on over the parses until the tables are cleared.
TEST_F(DeclsTest, GeneratedTagNamesCountOnAcrossParses) {
    // The generated name is read through the variable's type, since the tag has no name in the
    // source to look it up by.
    auto parsed = [&](const char* name) {
        Parse("struct { int a; } v;\n", name);
        SymbolRec* v = Global("v");
        return v && v->type && v->type->sym ? std::string(v->type->sym->name) : std::string("(none)");
    };
    EXPECT_EQ(parsed("n1.c"), "__unname_struct_001");
    EXPECT_EQ(parsed("n2.c"), "__unname_struct_002");
    // Parsing n1.c again drops its old struct but does not give the number 001 back. Names from
    // different units therefore stay distinct until ClearAll starts the count anew.
    EXPECT_EQ(parsed("n1.c"), "__unname_struct_003");
    e.ClearAll();
    EXPECT_EQ(parsed("n1.c"), "__unname_struct_001");
}

TEST_F(DeclsTest, TargetAttributesMarkTheirSymbols) {
    e.SetDialect(2);
    e.ClearAll();
    Parse("int x @ 0x40;\nextern char y @ 0x41;\nint w;\n");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
    for (const char* name : {"x", "y"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(Global(name), nullptr);
        // An address makes the symbol static and flags it as placed, even when the source says
        // extern, as for y.
        EXPECT_EQ(Global(name)->sclass, fe::SC_STATIC);
        EXPECT_TRUE(Global(name)->flags & fe::SYM_PLACED);
    }
    EXPECT_FALSE(Global("w")->flags & fe::SYM_PLACED);

    e.SetDialect(3);
    e.ClearAll();
    // Covers both places of an attribute, before the specifiers and after the declarator. The
    // upper-case ENTRY on run is accepted like entry, as the list of names below shows.
    Parse("__attribute__((interrupt)) void isr(void);\n"
          "void isr2(void) __attribute__((interrupt));\n"
          "__attribute__((entry)) void go(void) { }\n"
          "__attribute__((ENTRY)) void run(void) { }\n"
          "int z __attribute__((at(0x20)));\n");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
    EXPECT_TRUE(Global("isr")->isInterrupt);
    // The mark is read from the specifiers only.
    EXPECT_FALSE(Global("isr2")->isInterrupt);
    EXPECT_TRUE(Global("go")->isEntry);
    EXPECT_EQ(Global("z")->sclass, fe::SC_STATIC);
    EXPECT_TRUE(Global("z")->flags & fe::SYM_PLACED);
    char names[32] = {};
    // Newest first; a name that does not fit ends the list.
    EXPECT_EQ(e.GetGlobalNames(sizeof names, names), 2);
    EXPECT_EQ(std::string(names), "run");
    EXPECT_EQ(std::string(names + 4), "go");
    // Both names need 4 + 3 = 7 bytes. With 6 the first one fits and the second does not, so one
    // is returned.
    EXPECT_EQ(e.GetGlobalNames(6, names), 1);

    // Attributes written among a declarator's pointers are the declarator's.
    e.ClearAll();
    // The attribute belongs to the declarator it is written in: p is placed, and q in the same
    // declaration is not. For fp it stands inside the parentheses of a function pointer.
    Parse("char *const __attribute__((at(0x30))) p, *q;\nint (* __attribute__((at(0x32))) fp)(void);\n");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
    for (const char* name : {"p", "fp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Global(name)->sclass, fe::SC_STATIC);
        EXPECT_TRUE(Global(name)->flags & fe::SYM_PLACED);
    }
    EXPECT_FALSE(Global("q")->flags & fe::SYM_PLACED);
    e.SetDialect(2);
    e.ClearAll();
    Parse("int * __attribute__((at(0x40))) p;\nint * __attribute__((interrupt)) r = 0;\n");
    // Dialect 2 refuses both attributes, and the column is that of the attribute's name inside the
    // double parentheses.
    EXPECT_EQ(Diags(), (std::vector<std::string>{"1:22 ERR_C_V2ATTRVARAT", "2:22 ERR_C_V2INTERRUPT"}));
}

TEST_F(DeclsTest, FunctionDefinitionsAreChecked) {
    struct Case {
        const char* text;
        std::vector<std::string> diags;
    };
    // A function needs a complete return type, so the undefined struct S is an error, while
    // returning a complete struct is allowed. The return expression is checked like an assignment
    // to that type: a struct for an int and 1.5 for a char * fail, and a parameter array passes as
    // the pointer it is.
    const Case cases[] = {
        {"f() { return 1; }", {"1:1 ERR_C_FUNCNORETURN (warning)"}},
        {"int x { }", {"1:5 ERR_C_MUSTBEFUNCTYPE"}},
        {"struct S;\nstruct S g(void) { }", {"2:10 ERR_C_FUNCRETURNTYPE"}},
        {"typedef int f(void) { return 0; }", {"1:1 ERR_C_FUNCTYPEDEF"}},
        {"int f(void) { return 0; }\nint f(void) { return 1; }", {"2:5 ERR_C_IDREDEFINE"}},
        {"struct S { int a; } s;\nint f(void) { return s; }", {"2:22 ERR_C_RETURNTYPECONVERT"}},
        {"char *f(void) { return 1.5; }", {"1:24 ERR_C_RETURNTYPECONVERT"}},
        {"struct S { int a; } s;\nstruct S f(void) { return s; }\nchar *g(char a[]) { return a; }", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
    Parse("int x { }");
    // After the error the name is installed as a function returning int, since a body followed it.
    EXPECT_EQ(Describe(Global("x")), "int x()");
    Parse("int main(void) { return 0; }\nint Main(void) { return 0; }\n");
    EXPECT_TRUE(Global("main")->isMain);
    // The name is compared with its case, so Main is an ordinary function.
    EXPECT_FALSE(Global("Main")->isMain);
    // A body another unit of the project gave already.
    Parse("int f(void) { return 0; }\n", "a.c");
    Parse("int f(void) { return 1; }\n", "b.c");
    EXPECT_EQ(Diags(), std::vector<std::string>{"1:5 ERR_C_IDREDEFINE"});
}

TEST_F(DeclsTest, DefinitionsAcrossUnitsAreReported) {
    // The header holds a definition, so a second unit that includes it defines g a second time.
    std::ofstream(dir / "g.h") << "int g;\n";
    std::string header = csense::LowerCaseName((dir / "g.h").string());
    // Diags asks for the unit parsed last. These reports are attached to the header, so they are
    // read under the header's own name, for its one line.
    auto headerDiags = [&]() {
        std::vector<std::string> out;
        if (!e.FindFirstLineDiagnostic(header.c_str(), 1)) return out;
        int start = 0, end = 0, kind = 0;
        while (e.FindNextLineDiagnostic(&start, &end, &kind)) {
            std::string text;
            e.GetDiagnosticAt(header.c_str(), 1, start, &text, &kind);
            out.push_back("1:" + std::to_string(start) + " " + text);
        }
        return out;
    };
    Parse("#include \"g.h\"\n", "a.c");
    EXPECT_EQ(headerDiags(), std::vector<std::string>{});
    // The header's results are a.c's; the report reaches them all the same.
    Parse("#include \"g.h\"\n", "b.c");
    EXPECT_EQ(headerDiags(), std::vector<std::string>{"1:5 ERR_C_IDREDEFINEINHEAD"});
    // With a.c gone, b.c's definition is the only one left.
    e.ForgetFile(csense::LowerCaseName((dir / "a.c").string()).c_str(), 1);
    EXPECT_EQ(headerDiags(), std::vector<std::string>{});
    Parse("#include \"g.h\"\n", "b.c");
    EXPECT_EQ(headerDiags(), std::vector<std::string>{});
    Parse("int h;\n", "c.c");
    // The extern in d.c defines nothing and is not reported although b.c still has g. The clash
    // left is h, which c.c and d.c both define.
    Parse("int h;\nextern int g;\n", "d.c");
    EXPECT_EQ(Diags(), std::vector<std::string>{"1:5 ERR_C_IDREDEFINE"});
}

// kcc2's own tests refuse these sources; the engine, in kcc2's dialect, reports an error on the
// same lines, except where kcc2 applies a rule of the target's memory and code that the engine
// leaves to the compiler, or where the two dialects differ on purpose (the reason is given).
TEST_F(DeclsTest, SourcesKcc2RefusesAreRefusedOnTheSameLines) {
    struct Case {
        const char* source;
        std::vector<int> kcc2;  // the lines of kcc2's errors
        std::vector<int> engine;
        const char* why;  // set when the engine's lines differ
    };
    // When a case is added, both lists hold error lines, and a reason is required exactly when
    // they differ. An empty engine list means that the engine reports no error there; it may still
    // warn, as for the old-style list.
    const Case cases[] = {
        {"int main( { ;;; }}}}", {1}, {1}, nullptr},
        {"long long long x;", {1}, {1}, nullptr},
        {"int f(void) {\n return y;\n}", {2}, {2}, nullptr},
        {"int a;\nchar a;", {2}, {2}, nullptr},
        {"int a[0];", {1}, {1}, nullptr},
        {"typedef int T;\ntypedef char T;", {2}, {2}, nullptr},
        {"int f(int) { return 0; }", {1}, {1}, nullptr},
        {"int f(void) { return 0; }\nint f(void) { return 1; }", {2}, {2}, nullptr},
        {"void f(void) { int x;\n int x; }", {2}, {2}, nullptr},
        {"void f(void) {\n break;\n continue;\n}", {2, 3}, {2, 3}, nullptr},
        {"void f(void) {\n case 1: ;\n default: ;\n}", {2, 3}, {2, 3}, nullptr},
        {"void f(int c) { switch (c) {\n case 5: case 5: ;\n default: ; default: ; } }", {2, 3}, {2, 3}, nullptr},
        {"void f(void) {\n return 1;\n}", {2}, {2}, nullptr},
        {"void f(void) { goto ; }", {1}, {1}, nullptr},
        {"void f(void) { goto M; }", {1}, {1}, nullptr},
        {"void f(void) { L: ; L: ; }", {1}, {1}, nullptr},
        {"void f(float x) { switch (x) { case 1: ; } }", {1}, {1}, nullptr},
        {"void f(void) { if (1) } }", {1}, {1}, nullptr},
        {"int x = 5;", {1}, {}, "initialized data in RAM: a target rule"},
        {"static const int t[2] = {1, 2};", {1}, {}, "initialized data in RAM: a target rule"},
        {"void f(void) {\n static const int t[2] = {1, 2};\n}", {2}, {}, "initialized data in RAM: a target rule"},
        {"constant char c = 1;", {1}, {}, "program-memory data: a target rule"},
        {"bit b;", {1}, {}, "bit variables need a RAM bank: a target rule"},
        {"bit *p;", {1}, {}, "no pointer to a bit: a target rule"},
        {"#pragma rambank0\nint x @ 0x130;", {2}, {}, "an address outside the bank: a target rule"},
        {"int a[2][2][2];", {1}, {}, "kcc2 takes two dimensions at most: a target rule"},
        {"#pragma vector isr @ 0x08\nvoid g(void) {}", {1}, {}, "interrupt vectors: a target rule"},
        {"#pragma vector isr @ 0x08\nint isr(int a) { return a; }", {2}, {}, "interrupt vectors: a target rule"},
        {"long long z;", {1}, {}, "the engine's dialects take long long"},
        {"const int k;", {1}, {}, "the engine has no rule for a const object left without a value"},
        {"extern const int k;", {1}, {}, "the engine has no rule for a const object left without a value"},
        {"void f(void) { const int c; }", {1}, {}, "the engine has no rule for a const object left without a value"},
        {"int f(x, y);", {1}, {}, "the engine warns of an old-style list"},
        {"struct s;\nstruct s v;", {2}, {}, "another declaration may complete the type"},
        {"static int s(void);\nvoid f(void) { s(); }", {1}, {1}, nullptr},
    };
    e.SetDialect(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        e.ClearAll();
        Parse(c.source);
        std::vector<int> lines;
        for (const std::string& d : Diags())
            if (d.find("(warning)") == std::string::npos) {
                // stoi stops at the colon, so "2:5 ..." gives 2. Diags goes through the lines in
                // ascending order, so a comparison with the last entry is enough to drop repeats.
                int line = std::stoi(d);
                if (lines.empty() || lines.back() != line) lines.push_back(line);
            }
        EXPECT_EQ(lines, c.engine);
        // Ties the reason to the difference in both directions: a reason left behind after the two
        // lists have become equal fails as well.
        EXPECT_EQ(c.why == nullptr, c.engine == c.kcc2);
    }
}

// No other unit can define a static function: one that is called and left without a body is
// reported at its declaration when the input ends.
TEST_F(DeclsTest, StaticFunctionCalledAndNeverDefinedIsReportedAtTheEnd) {
    std::ofstream(dir / "s.h") << "static void h(void);\n";
    struct Case {
        const char* text;
        std::vector<std::string> diags;
    };
    const Case cases[] = {
        {"static int s(void);\nint f(void) { return s(); }", {"1:12 ERR_C_FUNNODEFINE"}},
        {"static int s(void);\nint f(void) { return s(); }\nstatic int s(void) { return 1; }", {}},
        {"static int s(void);\nint f(void) { return 0; }", {}},
        {"int s(void);\nint f(void) { return s(); }", {}},
        {"static int s(void);\nint f(void) { int s(void);\n return s(); }", {"1:12 ERR_C_FUNNODEFINE"}},
        {"#include \"s.h\"\nvoid f(void) { h(); }", {"1:0 ERR_C_FUNNODEFINE"}},
        {"static int s(void);\nint (*p)(void) = s;", {"1:12 ERR_C_FUNNODEFINE"}},
    };
    e.SetDialect(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e.ClearAll();
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
}

// An editing session parses one unit again and again: each parse's types and members replace the
// last one's, so the store settles at its size, and another unit's types stay as they were.
TEST_F(DeclsTest, ParsingAUnitAgainKeepsTheTypeStoreItsSize) {
    // The text makes a bit of everything the store keeps: nested and local structs, a union,
    // function types, prototypes, an enum and a struct named in a sizeof alone.
    const char* text =
        "struct P { char x; struct { int a, b; } in; } p, *q;\n"
        "union U { int i; char c[4]; };\n"
        "typedef int (*F)(int, char *);\n"
        "int f(struct P *s, int (*g)(void)) { struct L { int z; } l; l.z = s->in.a; return g() + l.z; }\n"
        "int h(int, char);\n"
        "enum E { A, B = 3 } e;\n"
        "void m(void) { h(1, 'c'); (void)sizeof(struct { long v; }); }\n";
    // A second unit that is parsed once and then left alone. Its member is looked up at the end to
    // show that clearing out the other unit's types did not touch it.
    Parse("struct Q { char c; long v; } qq;\nint k(void) { return qq.v; }\n", "o.c");
    std::string other = unit;
    auto size = [] {
        fe::TypeStoreCounts c = fe::TypeStoreSize();
        // Types, fields and prototypes are added up, so growth in one of them shows in the sum.
        return c.types + c.fields + c.protos;
    };
    Parse(text);
    size_t once = size();
    for (int i = 0; i < 150; ++i) Parse(text);
    size_t settled = size();
    for (int i = 0; i < 150; ++i) Parse(text);
    // The first 150 repeats let the size settle, and the next 150 must not change it at all.
    EXPECT_EQ(size(), settled);
    // Equality alone would also hold for a store that settled far too high. The bound ties the
    // size to a single parse, which an entry kept from each of the 150 repeats would soon exceed.
    EXPECT_LT(settled, 3 * once + 512);
    // x has 1 byte and the two ints of in take 4, so the size is 5 after 301 parses, as it would
    // be after one.
    EXPECT_EQ(Layout(Tag("P")), "x@0 in@1 /5");
    EXPECT_EQ(Diags(), std::vector<std::string>{});
    std::string file;
    int line = 0, column = 0;
    EXPECT_EQ(e.FindDefinition("qq.v", other.c_str(), 1, 2, &file, &line, &column), 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 25);
    // The same kind of lookup in the unit parsed again and again: the way from s over in to b must
    // lead through records of the last parse.
    EXPECT_EQ(e.FindDefinition("s->in.b", unit.c_str(), 1, 4, &file, &line, &column), 1);
    EXPECT_EQ(line, 1);
}

TEST_F(DeclsTest, UnusedParametersAndLocalsAreWarnedOf) {
    // Diags drops this warning unless the flag is set before it is called.
    keepUnused = true;
    struct Case {
        const char* text;
        std::vector<std::string> diags;
    };
    // An initializer is no use: c has one and is warned of, while d is read by the return. The
    // increment x++ counts as a use. Enumerators are checked like variables, so A is reported and
    // B, which x takes its value from, is not.
    const Case cases[] = {
        {"int g;\nint f(int a, int b) {\n int c = 1, d;\n d = b;\n return d;\n}", {"2:11 ERR_C_UNUSESYM (warning)", "3:6 ERR_C_UNUSESYM (warning)"}},
        {"void f(void) {\n typedef int T;\n enum { A, B };\n T x = B;\n x++;\n}", {"3:9 ERR_C_UNUSESYM (warning)"}},
        // A block's prototype is used by a call, which still warns that no file-scope declaration
        // stands behind it.
        {"void f(void) {\n int h(int);\n int k(int);\n h(1);\n}",
         {"3:6 ERR_C_UNUSESYM (warning)", "4:2 ERR_C_FUNCCALLNOTDECL (warning)"}},
        // File-scope names are not checked.
        {"static int s;\nint t;\nvoid f(void) { }", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parse(c.text);
        EXPECT_EQ(Diags(), c.diags);
    }
}

} // namespace
