// The context menu's chip include line by language, the include name read from a line in each of
// its spellings, and where the named file is found.
#include <gtest/gtest.h>

#include "editor/sourcenav.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace editor;

// Runs three source navigation helpers on plain strings and a temporary folder, with no view or
// buffer involved. A table row goes in as a path or a line, and the returned text or flag is
// compared with the rest of the row. The chip line depends on the extension of the file name
// alone, in either case, so the dot in the folder "/p.c/" gives "makefile" no language.
TEST(SourceNavigation, ChipIncludeLineByExtension) {
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"/p/main.c", "#include <QX66X50.H>"}, {"/p/DEFS.H", "#include <QX66X50.H>"},
        {"/p/demo.asm", "include QX66X50.inc"}, {"/p/regs.INC", "include QX66X50.inc"},
        {"/p/notes.txt", ""},                   {"/p.c/makefile", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ChipIncludeLine(c.path, "QX66X50"), c.line) << c.path;
}

// The directive must be the first word after blanks and must be the whole word: "#includes" and an
// operand "#include" are refused, while a bare "#include" is accepted with an empty name.
TEST(SourceNavigation, IncludeNameOfALine) {
    struct Case {
        const char16_t* line;
        bool include;
        const char* name;
    } cases[] = {
        {u"#include \"defs.h\"", true, "defs.h"},
        {u"  #INCLUDE <stdio.h>  ", true, "stdio.h"},
        {u"#include<stdio.h>", true, "stdio.h"},
        {u"#include\t'odd name.h'", true, "odd name.h"},
        {u"\tinclude QX66X50.inc ; chip", true, "QX66X50.inc"},
        {u"include\"regs.inc\"", true, "regs.inc"},
        {u"#include <unterminated.h", true, "unterminated.h"},
        {u"#include", true, ""},
        {u"#includes <x.h>", false, ""},
        {u"  MOV A, #include", false, ""},
        {u"", false, ""},
    };
    for (const Case& c : cases) {
        // Declared anew for each row, so the refused lines also show that no name is left in it.
        std::string name;
        EXPECT_EQ(IncludeNameOfLine(c.line, &name), c.include) << testing::PrintToString(std::u16string(c.line));
        EXPECT_EQ(name, c.name) << testing::PrintToString(std::u16string(c.line));
    }
}

TEST(SourceNavigation, IncludeFoundBesideTheFileThenAlongQxinclude) {
    bltest::TempDir dir;
    dir.Write("src/defs.h", "");
    dir.Write("inc1/other.h", "");
    dir.Write("inc2/other.h", "");
    dir.Write("inc2/only.h", "");
    std::string list = dir / "none" + ";" + dir / "inc1" + ";" + dir / "inc2";
    bltest::ScopedEnv inc("QXINCLUDE", list.c_str());
    EXPECT_EQ(ResolveIncludePath("defs.h", dir / "src"), dir / "src/defs.h");
    EXPECT_EQ(ResolveIncludePath("other.h", dir / "src"), dir / "inc1/other.h");
    EXPECT_EQ(ResolveIncludePath("only.h", dir / "src"), dir / "inc2/only.h");
    // A name found in no folder comes back as it was given, without a path.
    EXPECT_EQ(ResolveIncludePath("missing.h", dir / "src"), "missing.h");
    EXPECT_EQ(ResolveIncludePath("", dir / "src"), "");
}

} // namespace
