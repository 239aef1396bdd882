// The symbol parser: tokens, include expansion, the C and assembly declaration scanners and the
// lookups over what they found, each over a table of small sources.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text.h"
#include "symbols/funinfo.h"
#include "testing/tempdir.h"

using namespace symbols;

namespace {

std::u16string U(std::string_view s) { return plat::Utf8ToUtf16(s); }
std::string N(std::u16string_view s) { return plat::Utf16ToUtf8(s); }

// Collects what the parser reports for as long as the object lives. The sink captures `this`, so
// the destructor must clear it, or a later report would write through a dangling pointer. Clearing
// sets the sink to null and does not bring back an earlier one, so these objects should not be
// nested.
struct Messages {
    std::string text;
    Messages() {
        SetMessageSink([this](const std::string& m) { text += m; });
    }
    ~Messages() { SetMessageSink(nullptr); }
};

// Parses a source given in memory as a file of the given name.
std::unique_ptr<CFunInfo> ParseText(std::string_view source, const std::string& path = "/src/t.c") {
    // The extension in `path` decides which scanner Parse runs, so the text has to be loaded under
    // its name first. The caller must keep the returned context alive while it uses the raw SYMBOL
    // pointers found through it.
    auto c = std::make_unique<CFunInfo>();
    c->LoadText(U(source), path, 1);
    c->Parse();
    return c;
}

// "kind:name" of every entry of a scope, in table order.
std::vector<std::string> Names(const SYMBOL* scope) {
    std::vector<std::string> out;
    // A missing scope gives an empty list, so a failed lookup shows up as a list mismatch instead
    // of a crash.
    if (!scope || !scope->children) return out;
    for (const SymbolTable::Entry& e : scope->children->Entries())
        out.push_back(std::to_string(e.symbol->kind) + ":" + N(e.symbol->name));
    return out;
}

// Looks in one scope's own table only, not in enclosing ones. A null scope or a scope without
// children gives null, which lets calls be nested, as in Child(Child(&root, "A"), "a").
SYMBOL* Child(const SYMBOL* scope, std::string_view name) {
    return scope && scope->children ? scope->children->Find(U(name)) : nullptr;
}

// Runs the tokenizer alone, with no scanner on top. The optional vectors are appended to, not
// cleared, so pass empty ones; entry i of each belongs to token i of the result.
std::vector<std::string> Tokens(std::string_view source, std::vector<int>* kinds = nullptr,
                                std::vector<int>* lines = nullptr) {
    CFunInfo c;
    c.LoadText(U(source), "/src/t.c", 1);
    TOKEN t = c.StartOf(c.buffers.front().get());
    std::vector<std::string> out;
    while (c.NextToken(t)) {
        // NextToken reuses `t`, so its text, kind and line are copied out before the loop advances
        // it.
        out.push_back(N(t.View()));
        if (kinds) kinds->push_back(t.kind);
        if (lines) lines->push_back(t.line);
    }
    return out;
}

using V = std::vector<std::string>;

TEST(SymbolTokens, SplitsTextAsTheScannersSeeIt) {
    struct Case {
        const char* source;
        V tokens;
        std::vector<int> kinds;
    } cases[] = {
        {"a/*x*/b", {"a", "b"}, {1, 1}},
        {"/*/ x */ y", {"y"}, {1}},
        {"\"\"", {"\"", "", "\""}, {12, 4, 13}},
        {"\"a;b\" c", {"\"", "a;b", "\"", "c"}, {12, 4, 13, 1}},
        {"12.5 0x1F 1e5", {"12.5", "0x1F", "1", "e5"}, {1, 5, 5, 1}},
        {"p->x a.b", {"p", "-", ">", "x", "a", ".", "b"}, {1, 6, 6, 1, 1, 1, 1}},
        {"$$ a$b 'a", {"$$", "a$b", "'", "a"}, {1, 1, 1, 1}},
        {"if else enum struct typedef define include goto iffy",
         {"if", "else", "enum", "struct", "typedef", "define", "include", "goto", "iffy"},
         {257, 258, 263, 264, 266, 267, 268, 275, 1}},
        {"(){}[];,# @ #@", {"(", ")", "{", "}", "[", "]", ";", ",", "#", "@", "#@"}, {2, 3, 8, 9, 14, 15, 7, 10, 11, 16, 1}},
        {"5xA _ x // rest\ny", {"5xA", "_", "x", "y"}, {1, 1, 1, 1}},
        {"\xc3\xa9t\xc3\xa9 \xe5\x80\xbc", {"\xc3\xa9t\xc3\xa9", "\xe5\x80\xbc"}, {1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<int> kinds;
        EXPECT_EQ(Tokens(c.source, &kinds), c.tokens) << c.source;
        EXPECT_EQ(kinds, c.kinds) << c.source;
    }
}

// Lines count from 0. The continuation puts b on 1, CR LF counts as one break, and the break
// inside the comment puts c on 3. The two characters \n within the quotes are no break, so d is
// still on 4. A string's contents carry the line they start on (5), while the closing quote after
// the continuation is on 6.
TEST(SymbolTokens, CountsLinesThroughCommentsContinuationsAndStrings) {
    std::vector<int> lines;
    Tokens("a \\\nb\r\n/* x\n y */ c\n'\\n' d\n\"s\\\nt\" e", nullptr, &lines);
    // a b c ' n' d " s<continued>t " e
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 3, 4, 4, 4, 5, 5, 6, 6}));
}

TEST(SymbolTokens, GetTextResolvesEscapesAndHexLiteralsAreRecognised) {
    CFunInfo c;
    c.LoadText(U("a\\tb\\\"c\\\\d\\qe\\\r\nf"), "/src/t.c", 1);
    TOKEN t = c.StartOf(c.buffers.front().get());
    // Widens the token to the end of the logical line, so the text after the backslash and CR LF
    // is part of it.
    c.RestOfLine(t);
    // Resolving an escape only drops the backslash and keeps the next character: \t becomes the
    // letter t, not a tab, and \q becomes q. A continued line break turns into one space.
    EXPECT_EQ(N(t.GetText(true)), "atb\"c\\dqe f");
    // A lone marker such as "h" or "0x" is not a literal. Plain decimal digits pass without a
    // marker, but "12a" fails because a hex letter needs the 0x prefix or the h suffix.
    for (auto [text, hex] : std::vector<std::pair<const char*, int>>{
             {"1Fh", 1}, {"h", 0}, {"0x1f", 1}, {"0x", 0}, {"0xg", 0}, {"123", 1}, {"", 1}, {"12a", 0}})
        EXPECT_EQ(IsHexLiteral(U(text)), hex) << text;
}

// The extension is compared without regard to case. The sample text declares something in both
// languages, so an empty root for kind 0 shows that neither scanner ran.
TEST(SymbolContext, FileKindFollowsTheExtension) {
    for (auto [path, kind] : std::vector<std::pair<const char*, int>>{
             {"/a/b.c", 2}, {"/a/B.H", 2}, {"/a/x.asm", 1}, {"/a/x.INC", 1}, {"/a/x.obj", 0}, {"/a/x.txt", 0}}) {
        CFunInfo c;
        c.LoadText(U("int v;\nv:\n"), path, 1);
        EXPECT_EQ(c.fileKind, kind) << path;
        c.Parse();
        if (kind == 0) {
            EXPECT_TRUE(c.root.children->Empty()) << path;
        }
    }
    CFunInfo none;
    EXPECT_EQ(none.LoadFile("/nonexistent/file.c", 1), 0);
    bltest::TempDir dir;
    // The file exists this time, but without an extension it is refused just like a missing one,
    // and the context keeps an empty path.
    EXPECT_EQ(none.LoadFile(dir.Write("noext", "x"), 1), 0);
    EXPECT_EQ(none.GetFilePath(), "");
}

// The number before each name is the symbol kind, for instance 1 for a variable, 2 for a function
// and 3 for a struct. Parameters, locals and labels stay out of the root, but a #define inside a
// body goes there, ahead of its function. Conditionals are not evaluated, so both branches of #if
// 0 count. A braced initializer is accepted for an array only; on a plain variable it loses the
// whole declaration. An unnamed struct still gets an entry, with an empty name.
TEST(CScanner, RecordsDeclarations) {
    struct Case {
        const char* source;
        V root;
    } cases[] = {
        {"int a, b, c[4];", {"1:a", "1:b", "1:c"}},
        {"int f(int x, char y) { int z; lbl: return z; }", {"2:f"}},
        {"int g(int);", {}},
        {"struct P { int x; int y; } p;", {"3:P", "1:p"}},
        {"enum E { A, B = 5, C };", {"7:E"}},
        {"typedef struct { int a; } T, *PT;", {"3:", "4:T", "4:PT"}},
        {"void f(void) { #define MAX(a, b) ((a) > (b) ? (a) : (b))\n }", {"5:MAX", "2:f"}},
        {"void f(void) { x = y ? 1 : 2; switch (x) { case 3: break; default: ; } }", {"2:f"}},
        {"int v = { 1, 2 }, w;", {}},
        {"int t[2] = { 1, 2 }; int u = 3, k;", {"1:t", "1:u", "1:k"}},
        {"struct S s; struct S *ps; struct S;", {"1:s", "1:ps"}},
        {"enum color c;", {"1:c"}},
        {"#asm\n x: mov a, b ; \"q\n#endasm\nint after;", {"1:after"}},
        {"#if 0\nint one;\n#else\nint two;\n#endif", {"1:one", "1:two"}},
        {"char **pp; static const char *msg = \"a;b\";", {"1:pp", "1:msg"}},
        {"bit flag @ 0x20.3; unsigned char port @ 0x05;", {"1:flag", "1:port"}},
        {"void h(void) { s.field = 1; p->m = 2; a[1] = 3; f(x); }", {"2:h"}},
        {"} int late;", {"1:late"}},
        {"int m(const struct S *s) { return 0; } int after;", {"2:m", "1:after"}},
    };
    for (const Case& c : cases) {
        // Some rows are malformed on purpose and make the parser report; this keeps their messages
        // out of the test output.
        Messages quiet;
        auto ctx = ParseText(c.source);
        EXPECT_EQ(Names(&ctx->root), c.root) << c.source;
    }
}

TEST(CScanner, FillsTheFieldsOfEachRecord) {
    Messages quiet;
    auto c = ParseText(
        "int a, b, c[4];\n"
        "unsigned char *p; unsigned char u;\n"
        "int f(int x, char y) { int z; lbl: return z; }\n"
        "struct P { int x; int y; } sp;\n"
        "enum E { A, B = 5, C };\n"
        "enum E2 { X = 0x10, Y = 0b11 };\n"
        "typedef struct { int a; } T, *PT;\n"
        "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n"
        "#define ONE (1) // one\n"
        "unsigned w : 3;\n"
        "typedef unsigned char BYTE, *PBYTE;\n"
        "BYTE by; const int k = 2 + 3;\n");
    // The static_cast is unchecked: the record must really be of that type, which the declaration
    // in the source text ensures. A null result stays null through the cast and is caught by the
    // assertion.
    auto* b = static_cast<VARS*>(Child(&c->root, "b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(N(b->typeText), "int");
    EXPECT_EQ(static_cast<VARS*>(Child(&c->root, "c"))->dimensions, 1);
    auto* p = static_cast<VARS*>(Child(&c->root, "p"));
    EXPECT_EQ(p->pointerDepth, 1);
    // A variable's type text keeps the star but only the last word of "unsigned char", whereas the
    // typedef PBYTE below keeps both words and has its star only in pointerDepth.
    EXPECT_EQ(N(p->typeText), "char *");
    EXPECT_EQ(N(static_cast<VARS*>(Child(&c->root, "u"))->typeText), "char");
    EXPECT_EQ(p->line, 1);

    auto* f = static_cast<FUNS*>(Child(&c->root, "f"));
    ASSERT_TRUE(f);
    // The parameter text is put together again from tokens, which drops the space after the comma;
    // `declaration` keeps the spelling of the source.
    EXPECT_EQ(N(f->paramText), "(int x,char y)");
    EXPECT_EQ(Names(f), (V{"1:x", "1:y", "1:z", "6:lbl"}));
    EXPECT_EQ(N(f->declaration), "int f(int x, char y)");
    EXPECT_EQ(N(f->returnRecord.typeText), "int");
    EXPECT_EQ(f->line, 2);
    EXPECT_EQ(N(f->GetText(false)), "int f(int x, char y) { int z; lbl: return z; }");

    auto* sp = static_cast<STRUCTS*>(Child(&c->root, "P"));
    ASSERT_TRUE(sp);
    EXPECT_EQ(Names(sp), (V{"1:x", "1:y"}));
    EXPECT_EQ(Child(sp, "x")->parent, sp);
    EXPECT_EQ(static_cast<VARS*>(Child(&c->root, "sp"))->typeSymbol, sp);

    auto values = [&](const char* name) {
        std::vector<int> out;
        for (const auto& e : Child(&c->root, name)->children->Entries())
            out.push_back(static_cast<ENUMITEM*>(e.symbol)->value);
        return out;
    };
    // An item without a value is one more than the item before it, starting at 0: A is 0, B is set
    // to 5, so C is 6. Hex and binary values are read too, giving 16 and 3.
    EXPECT_EQ(values("E"), (std::vector<int>{0, 5, 6}));
    EXPECT_EQ(values("E2"), (std::vector<int>{16, 3}));

    auto* t = static_cast<TYPEDEFS*>(Child(&c->root, "T"));
    auto* pt = static_cast<TYPEDEFS*>(Child(&c->root, "PT"));
    ASSERT_TRUE(t && pt);
    EXPECT_EQ(pt->pointerDepth, 1);
    // Both names of one typedef point to the same unnamed struct record; the star of PT is held in
    // its own pointerDepth.
    EXPECT_EQ(t->referenced, pt->referenced);
    ASSERT_TRUE(t->referenced);
    EXPECT_EQ(t->referenced->kind, kSymStruct);

    auto* max = static_cast<DEFINES*>(Child(&c->root, "MAX"));
    ASSERT_TRUE(max && max->params);
    EXPECT_EQ(*max->params, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(N(max->body), "((a) > (b) ? (a) : (b))");
    EXPECT_EQ(N(max->directive), "#define MAX(a, b) ((a) > (b) ? (a) : (b))");
    // `directive` includes the leading #, while the symbol's own text range begins after it.
    EXPECT_EQ(N(max->GetText(false)), "define MAX(a, b) ((a) > (b) ? (a) : (b))");
    auto* one = static_cast<DEFINES*>(Child(&c->root, "ONE"));
    // A null `params` marks a macro without a parameter list. The space before "(1)" makes the
    // parenthesis part of the body, and the trailing comment is cut off.
    EXPECT_FALSE(one->params);
    EXPECT_EQ(N(one->body), "(1)");

    EXPECT_EQ(static_cast<VARS*>(Child(&c->root, "w"))->bitWidth, 3);
    auto* pbyte = static_cast<TYPEDEFS*>(Child(&c->root, "PBYTE"));
    ASSERT_TRUE(pbyte);
    EXPECT_EQ(N(pbyte->typeText), "unsigned char");
    EXPECT_EQ(pbyte->pointerDepth, 1);
    auto* by = static_cast<VARS*>(Child(&c->root, "by"));
    // The type text of a variable declared through a typedef is the underlying type, not the name
    // BYTE.
    EXPECT_EQ(N(by->typeText), "unsigned char");
    auto* k = static_cast<VARS*>(Child(&c->root, "k"));
    EXPECT_TRUE(k->isConst);
    // The initializer is kept as text and not computed. The declaration is rebuilt around it,
    // which is why the spaces beside = are gone while those inside the expression remain.
    EXPECT_EQ(N(k->initializer), "2 + 3");
    EXPECT_EQ(N(k->declaration), "const int k=2 + 3");
}

// Every row ends with a sound declaration of `ok`, which must be recorded: after an error the
// scanner has to pick up again at the next declaration. What came before the error may be kept, as
// `a` is in "int a = 1 b;", or dropped, as `a` is in "int a ! b;".
TEST(CScanner, ReportsMalformedDeclarationsAndGoesOn) {
    struct Case {
        const char* source;
        const char* message;
        V root;
    } cases[] = {
        {"int v = { 1, 2 }, w; int ok;", "Error: expect ';'\n", {"1:ok"}},
        {"int f(int a) x; int ok;", "Error: expect '{'\n", {"1:ok"}},
        {"enum E { A + 1 }; int ok;", "Error: expect '='\n", {"1:ok"}},
        {"struct 5 { }; int ok;", "Error expect '{'\n", {"1:ok"}},
        {"typedef int + T; int ok;", "Error: unexpect +\n", {"1:ok"}},
        {"int a = 1 b; int ok;", "", {"1:a", "1:ok"}},
        {"int a ! b; int ok;", "Syntax Error: !\n", {"1:ok"}},
    };
    for (const Case& c : cases) {
        Messages m;
        auto ctx = ParseText(c.source);
        // Only the start of the collected text is compared, so follow-up messages are allowed. A
        // row with an empty message therefore checks nothing but the recorded names.
        EXPECT_EQ(m.text.substr(0, std::string(c.message).size()), c.message) << c.source;
        EXPECT_EQ(Names(&ctx->root), c.root) << c.source;
    }
}

// A and WDT are in the root before any source is read, so they lead each list. Labels are recorded
// by default and skipped in a data section, where db lines count as variables instead; in a code
// section it is the other way round. A section line without a name, or with `at` but no address,
// leaves labels being recorded. The last label needs no line break after it.
TEST(AsmScanner, RecordsLabelsProceduresEquatesAndData) {
    struct Case {
        const char* source;
        V root;
    } cases[] = {
        {"main proc\n", {"9:A", "9:WDT", "2:main"}},
        {"start:\nagain: nop\n", {"9:A", "9:WDT", "6:start", "6:again"}},
        {"ram .section 'data'\nstart:\ncount equ 10\nbuf db 4\n mov a, b\nlocal tmp db ?\nlocal\n",
         {"9:A", "9:WDT", "5:count", "1:buf", "1:tmp"}},
        {"ram .section 'data'\nrom .section at 0 'CODE'\nl1:\nbuf db 1\n", {"9:A", "9:WDT", "6:l1"}},
        {"ram .section at 'data'\nl1:\n", {"9:A", "9:WDT", "6:l1"}},
        {".section 'data'\nl1:\n", {"9:A", "9:WDT", "6:l1"}},
        {"#define x\n#include defs.inc\n", {"9:A", "9:WDT"}},
        {"start: ; entry\ncount equ 10 ; size\n; only: a comment\n", {"9:A", "9:WDT", "6:start", "5:count"}},
        {"last:", {"9:A", "9:WDT", "6:last"}},
    };
    for (const Case& c : cases) {
        auto ctx = ParseText(c.source, "/src/t.asm");
        EXPECT_EQ(Names(&ctx->root), c.root) << c.source;
    }
    auto ctx = ParseText("x equ 1\nMain proc\n", "/src/t.asm");
    // Lookups in assembly ignore case, while the record keeps the spelling of the source. In C
    // files case matters, as the green and Dup lookups in the next test show.
    for (const char* name : {"MAIN", "Main", "main"}) EXPECT_EQ(N(ctx->FindSymbol(U(name), nullptr)->name), "Main");
    EXPECT_EQ(ctx->FindSymbol(u"wdt", nullptr)->kind, kSymSystem);
    EXPECT_EQ(ctx->FindSymbol(U("Main"), nullptr)->line, 1);
    EXPECT_EQ(N(ctx->FindSymbol(U("x"), nullptr)->GetText(true)), "x equ 1");
}

TEST(SymbolLookups, FindResolveAndScopeAtLine) {
    Messages quiet;
    auto c = ParseText(
        "struct B { int b; };\n"            // 0
        "struct A { struct B a; };\n"       // 1
        "struct A s; int plain;\n"          // 2
        "int dup; char dup;\n"              // 3
        "typedef struct A TA; TA *ps;\n"    // 4
        "enum { RED, GREEN };\n"            // 5
        "int f(int x)\n"                    // 6
        "{\n"                               // 7
        "  int y;\n"                        // 8
        "  y = x;\n"                        // 9
        "}\n"                               // 10
        "int g;\n");                        // 11
    // Each step looks the next name up in the struct type of the one before: s is an A, its member
    // a is a B, so the result is B's b. Spaces around the operators are ignored, and -> is
    // accepted although s is not a pointer.
    SYMBOL* b = c->ResolveExpression(u"s -> a . b", nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->parent, Child(&c->root, "B"));
    EXPECT_FALSE(c->ResolveExpression(u"plain.b", nullptr));
    // Here the type is reached through the typedef TA, and the result is the very member record of
    // struct A.
    EXPECT_EQ(c->ResolveExpression(u"ps->a", nullptr), Child(Child(&c->root, "A"), "a"));
    // With two declarations of one name the first is returned.
    EXPECT_EQ(N(static_cast<VARS*>(c->FindSymbol(u"dup", nullptr))->typeText), "int");
    // Items of an unnamed enum can be found from file level, although they are stored in the
    // enum's own table.
    EXPECT_EQ(c->FindSymbol(u"GREEN", nullptr)->kind, kSymEnumItem);
    EXPECT_FALSE(c->FindSymbol(u"green", nullptr));
    EXPECT_FALSE(c->FindSymbol(u"Dup", nullptr));

    SYMBOL* f = Child(&c->root, "f");
    EXPECT_EQ(c->FindScopeAtLine(9), f);
    EXPECT_EQ(c->FindSymbol(u"x", c->FindScopeAtLine(9))->parent, f);
    std::vector<SymbolTable::Entry> all;
    // Without the last flag the enclosing root is collected as well, so the count is the sum of
    // both tables; with it, just the function's own entries are taken.
    EXPECT_EQ(c->CollectSymbols(f, &all, false), f->children->Count() + c->root.children->Count());
    std::vector<SymbolTable::Entry> own;
    EXPECT_EQ(c->CollectSymbols(f, &own, true), f->children->Count());
    // The context is a temporary that lives to the end of the full expression, so N must copy the
    // text out within it; storing the symbol pointer for later would leave it dangling.
    EXPECT_EQ(N(static_cast<FUNS*>(ParseText("int h() { }")->root.children->Entries()[0].symbol)->paramText), "()");
}

// A prototype stays out of the scopes (the tree never lists it) but is kept, with its parameter
// text and declaration, for the lookups that want a function's declaration; a body wins.
TEST(SymbolLookups, PrototypesAreKeptApartFromTheScopes) {
    Messages quiet;
    auto c = ParseText(
        "struct P { int x; };\n"
        "void put(struct P *p, char c);\n"
        "int twice(int);\n"
        "void f(void) { int local(int q); }\n"
        "int done(int a);\n"
        "int done(int a) { return a; }\n");
    EXPECT_EQ(Names(&c->root), (V{"3:P", "2:f", "2:done"}));
    FUNS* put = c->FindPrototype(u"put");
    ASSERT_TRUE(put);
    EXPECT_TRUE(CFunInfo::IsPrototype(put));
    EXPECT_EQ(N(put->paramText), "(struct P * p,char c)");
    EXPECT_EQ(N(put->GetText(false)), "void put(struct P *p, char c);");
    EXPECT_EQ(put->line, 1);
    EXPECT_TRUE(c->FindPrototype(u"twice"));
    // A prototype inside a function body is found in the same way as one at file level.
    EXPECT_TRUE(c->FindPrototype(u"local"));
    EXPECT_FALSE(c->FindSymbol(u"put", nullptr));
    // After both a prototype and a body for `done`, the ordinary lookup gives the definition, and
    // the prototype stays available as a separate record.
    EXPECT_FALSE(CFunInfo::IsPrototype(c->FindSymbol(u"done", nullptr)));
    EXPECT_TRUE(CFunInfo::IsPrototype(c->FindPrototype(u"done")));
    c->Reset();
    EXPECT_FALSE(c->FindPrototype(u"put"));
}

// Each test gets a fixture of its own, and so an own empty folder; files written by one test are
// not seen by another.
class SymbolIncludes : public ::testing::Test {
protected:
    bltest::TempDir dir;
    std::unique_ptr<CFunInfo> Load(const std::string& name) {
        auto c = std::make_unique<CFunInfo>();
        // ASSERT_EQ cannot be used here, since it returns without a value. A failed load is noted
        // and the test goes on with whatever Parse makes of the context.
        EXPECT_EQ(c->LoadFile(dir / name, 1), 1);
        c->Parse();
        return c;
    }
    static std::vector<std::string> Paths(const CFunInfo& c) {
        std::vector<std::string> out;
        for (const auto& b : c.buffers) out.push_back(b->path.substr(b->path.rfind('/') + 1));
        return out;
    }
};

// The header h.h includes itself and is included twice, yet fromH is recorded once. The missing
// header is passed over, and parsing goes on to `last`.
TEST_F(SymbolIncludes, SplicesHeadersOnceAndRefusesRecursion) {
    dir.Write("h.h", "#include \"h.h\"\nint fromH;\n");
    dir.Write("sub/deep.h", "int deep;\n");
    dir.Write("mid.h", "#include \"sub/deep.h\"\nint mid;\n");
    dir.Write("a.c", "#include \"h.h\"\n#include \"h.h\"\n#include \"mid.h\"\nint own;\n#include \"missing.h\"\nint last;\n");
    auto c = Load("a.c");
    EXPECT_EQ(Names(&c->root), (V{"1:fromH", "1:deep", "1:mid", "1:own", "1:last"}));
    EXPECT_EQ(Child(&c->root, "own")->line, 3);
    EXPECT_EQ(Child(&c->root, "last")->line, 5);
    EXPECT_EQ(Child(&c->root, "fromH")->line, 1);
    EXPECT_EQ(*Child(&c->root, "fromH")->file, dir / "h.h");
    std::vector<std::string> names;
    c->GatherProjectFileNames(&names);
    // The list names the headers that were opened but not the main file, which BufferPaths puts
    // first; hence three names here and four paths below.
    EXPECT_EQ(names, (V{dir / "h.h", dir / "mid.h", dir / "sub/deep.h"}));
    auto paths = c->BufferPaths();
    EXPECT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], dir / "a.c");
}

TEST_F(SymbolIncludes, FindsAngleNamesThroughTheIncludeVariableUnderTheProjectFolder) {
    dir.Write("proj/inc/sys.h", "int sysvar;\n");
    dir.Write("proj/src/a.c", "#include <sys.h>\nint own;\n");
    dir.Write("other/x.h", "int other;\n");
    dir.Write("proj/src/b.c", "#include <x.h>\n");
    // The value is copied into a string because the pointer from getenv may become invalid once
    // setenv changes the variable.
    std::string old = std::getenv("QXINCLUDE") ? std::getenv("QXINCLUDE") : "";
    // Folders are separated by semicolons: "inc" is relative and needs a project folder to start
    // from, the second is absolute and works without one.
    setenv("QXINCLUDE", ("inc;" + dir.path() + "/other").c_str(), 1);
    SetCurrentProjectHook(nullptr);
    auto c = std::make_unique<CFunInfo>();
    c->LoadFile(dir / "proj/src/a.c", 1);
    c->Parse();
    // Without a project the relative folder finds nothing.
    EXPECT_EQ(Names(&c->root), (V{"1:own"}));
    auto b = Load("proj/src/b.c");
    EXPECT_EQ(Names(&b->root), (V{"1:other"}));
    // The environment is shared by the whole process, so it is put back for later tests. The
    // checks above are EXPECT ones, which do not leave the test early and skip this.
    setenv("QXINCLUDE", old.c_str(), 1);
}

// The # is optional, the keyword may be in either case, quotes are accepted and a trailing comment
// is cut off. Angle brackets or a missing name include nothing. The file that includes itself must
// still end and yield sval.
TEST_F(SymbolIncludes, AssemblyIncludeLines) {
    dir.Write("defs.inc", "dval equ 1\n");
    dir.Write("self.inc", "include self.inc\nsval equ 2\n");
    struct Case {
        const char* line;
        bool included;
    } cases[] = {
        {"include defs.inc ; comment", true}, {"#INCLUDE defs.inc", true}, {"include \"defs.inc\"", true},
        {"; include defs.inc", false},        {"include <defs.inc>", false}, {"include", false},
    };
    for (const Case& k : cases) {
        dir.Write("m.asm", std::string(k.line) + "\nmine equ 3\n");
        auto c = Load("m.asm");
        EXPECT_EQ(c->FindSymbol(u"dval", nullptr) != nullptr, k.included) << k.line;
        ASSERT_TRUE(c->FindSymbol(u"mine", nullptr)) << k.line;
        EXPECT_EQ(c->FindSymbol(u"mine", nullptr)->line, 1) << k.line;
    }
    dir.Write("s.asm", "include self.inc\n");
    auto s = Load("s.asm");
    EXPECT_TRUE(s->FindSymbol(u"sval", nullptr));
}

} // namespace
