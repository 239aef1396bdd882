// The engine's tables through its operations: diagnostics and their clash rule, the include graph
// and its walks, ownership and forgetting, the macro table, the dumps and the message texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "csense/engine.h"
#include "csense/macrotable.h"

namespace {

// All tests share the one engine, so its tables are emptied on both sides of each. ClearAll leaves
// settings such as the dialect and the directive mode as they are; a test that changes one has to
// put it back itself.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.ClearAll();
        csense::SetMessageFile("");
    }
    void TearDown() override { e.ClearAll(); }

    // The index becomes -1 together with the last name, not one call later, so a name that arrives
    // with -1 still counts. An empty list gives -1 and leaves the name untouched, which is why a
    // fresh string is used in each round.
    std::vector<std::string> Results() {
        std::vector<std::string> out;
        int index = 0;
        while (index != -1) {
            std::string name;
            e.GetNextResultFile(&index, &name);
            if (index != -1 || !name.empty()) out.push_back(name);
        }
        return out;
    }

    std::string Dump() {
        std::FILE* f = std::tmpfile();
        e.DumpTables(f);
        // Going back to the start is needed for reading what was just written, and C also requires
        // it between writing and reading one stream. The temporary file is binary, so the \r\n
        // line ends arrive unchanged.
        std::rewind(f);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
        return s;
    }

    csense::CIntelliSense& e = csense::Engine();
};

struct Diag {
    int start, end, kind;
};

// The walk's position is kept in the engine, not here, so a walk has to be finished before another
// one starts. A line without diagnostics gives an empty list.
std::vector<Diag> LineDiags(csense::CIntelliSense& e, const char* file, int line) {
    std::vector<Diag> out;
    if (!e.FindFirstLineDiagnostic(file, line)) return out;
    Diag d{};
    while (e.FindNextLineDiagnostic(&d.start, &d.end, &d.kind)) out.push_back(d);
    return out;
}

TEST_F(EngineTest, DiagnosticClashesUpgradeWarningsOnly) {
    EXPECT_EQ(e.AddDiagnostic("a.c", 4, 5, 9, "w", 1, 0), 1);
    // The new range starts at 7, inside the warning's 5 to 9, so the two clash. An error takes
    // over the warning's entry with its own range and kind, and the count stays at one.
    EXPECT_EQ(e.AddDiagnostic("a.c", 4, 7, 12, "err", 0, 0), 1);
    auto d = LineDiags(e, "a.c", 4);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].start, 7);
    EXPECT_EQ(d[0].end, 12);
    EXPECT_EQ(d[0].kind, 0);
    // Column 8 lies inside the error at 7 to 12. An existing error is not replaced, and the result
    // 0 says that nothing was added.
    EXPECT_EQ(e.AddDiagnostic("a.c", 4, 8, 8, "again", 0, 0), 0);

    // A range around a warning does not clash with it: appended after it.
    EXPECT_EQ(e.AddDiagnostic("a.c", 9, 5, 9, "w", 1, 0), 1);
    EXPECT_EQ(e.AddDiagnostic("a.c", 9, 3, 20, "err", 0, 0), 1);
    d = LineDiags(e, "a.c", 9);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].start, 5);
    // The entry starting at 3 comes after the one starting at 5, so callers cannot rely on a
    // line's list being sorted in every case.
    EXPECT_EQ(d[1].start, 3);

    // Ordered by start; an earlier range goes in front.
    EXPECT_EQ(e.AddDiagnostic("a.c", 2, 10, 12, "b", 0, 0), 1);
    EXPECT_EQ(e.AddDiagnostic("a.c", 2, 1, 3, "a", 0, 0), 1);
    d = LineDiags(e, "a.c", 2);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].start, 1);

    std::string text;
    int kind = -1;
    // File names match without regard to case, and any column inside the range finds the
    // diagnostic: 11 lies in 10 to 12. Column 5 below falls in the gap between 1 to 3 and 10 to
    // 12.
    EXPECT_EQ(e.GetDiagnosticAt("A.C", 2, 11, &text, &kind), 1);
    EXPECT_EQ(text, "b");
    EXPECT_EQ(e.GetDiagnosticAt("a.c", 2, 5, &text, &kind), 0);
    EXPECT_EQ(e.AddDiagnostic("", 1, 1, 1, "x", 0, 0), 0);
}

TEST_F(EngineTest, LinesSixtyFiveThousandApartShareAnEntry) {
    e.AddDiagnostic("a.c", 1, 1, 2, "one", 0, 0);
    // Only the low 16 bits of the line number tell entries apart: 65537 - 65536 = 1. The columns
    // are chosen apart from each other, since overlapping ones would clash and leave a single
    // diagnostic.
    e.AddDiagnostic("a.c", 65537, 4, 5, "two", 0, 0);
    EXPECT_EQ(LineDiags(e, "a.c", 1).size(), 2u);
}

TEST_F(EngineTest, RemovalEndsTheLineWalk) {
    e.AddDiagnostic("a.c", 3, 1, 2, "one", 0, 0);
    e.AddDiagnostic("a.c", 3, 4, 5, "two", 0, 0);
    ASSERT_TRUE(e.FindFirstLineDiagnostic("a.c", 3));
    EXPECT_EQ(e.RemoveDiagnostic("a.c", 3, 4), 1);
    int s, en, k;
    // The diagnostic at column 1 still exists and was not yet delivered, but a removal ends the
    // walk. A caller that deletes while walking has to start again with FindFirstLineDiagnostic.
    EXPECT_EQ(e.FindNextLineDiagnostic(&s, &en, &k), 0);
    EXPECT_EQ(e.RemoveDiagnostic("a.c", 3, 4), 0);
}

TEST_F(EngineTest, OwnedHeadersDropNewResultsUnlessForced) {
    e.AddInclude("a.c", "h.h", 1);
    // From here h.h belongs to a.c, and new results for it are dropped: the first diagnostic is
    // refused, and the second gets in only because its last argument forces it. Skip lines have no
    // such argument and are ignored until the release.
    e.AssignOwner("a.c");
    std::string owner;
    e.GetOwnerFile("H.H", &owner);
    EXPECT_EQ(owner, "a.c");
    EXPECT_EQ(e.AddDiagnostic("h.h", 1, 1, 1, "x", 0, 0), 0);
    EXPECT_EQ(e.AddDiagnostic("h.h", 1, 1, 1, "x", 0, 1), 1);
    e.AddSkipLine("h.h", 3);
    EXPECT_EQ(e.IsSkipLine("h.h", 3), 0);
    // The release does more than clear the owner: the header's diagnostics go as well, including
    // the forced one, and the file takes new results again.
    EXPECT_EQ(e.ReleaseFile("h.h", "a.c"), 1);
    e.GetOwnerFile("h.h", &owner);
    EXPECT_EQ(owner, "");
    EXPECT_EQ(e.GetDiagnosticAt("h.h", 1, 1, nullptr, nullptr), 0);
    e.AddSkipLine("h.h", 3);
    EXPECT_EQ(e.IsSkipLine("h.h", 3), 1);
    EXPECT_EQ(e.ReleaseFile("none.h", "a.c"), 0);
}

TEST_F(EngineTest, IncludeGraphWalks) {
    e.AddInclude("a.c", "h1.h", 1);
    e.AddInclude("a.c", "h2.h", 2);
    e.AddInclude("h1.h", "g.h", 1);
    e.AddInclude("h2.h", "g.h", 1);
    EXPECT_EQ(e.CollectIncludedFiles(std::string("a.c")), 0);
    // The walk goes depth first in include order, and a file is listed once for each path that
    // reaches it, so g.h appears under h1.h and again under h2.h.
    EXPECT_EQ(Results(), (std::vector<std::string>{"h1.h", "g.h", "h2.h", "g.h"}));
    EXPECT_EQ(e.Includes("a.c", "g.h"), 1);
    EXPECT_EQ(e.Includes("g.h", "a.c"), 0);
    int line = 0;
    EXPECT_EQ(e.GetIncludeLine("a.c", "g.h", &line), 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(e.IsIncludedFile("g.h"), 1);
    EXPECT_EQ(e.IsIncludedFile("a.c"), 0);

    e.ClearIncludes();
    e.AddInclude("h.h", "g.h", 1);
    e.AddInclude("a.c", "h.h", 1);
    e.AddInclude("b.c", "h.h", 1);
    // The walk climbs from g.h through h.h to the files that nobody includes. Asked about such a
    // file itself, it returns -1 because there is nothing above it.
    EXPECT_EQ(e.CollectRootFiles(std::string("g.h")), 0);
    EXPECT_EQ(Results(), (std::vector<std::string>{"a.c", "b.c"}));
    EXPECT_EQ(e.CollectRootFiles(std::string("a.c")), -1);

    std::vector<std::string> walked;
    std::string name;
    for (int ok = e.GetFirstIncludedFile(&name); ok; ok = e.GetNextIncludedFile(&name)) walked.push_back(name);
    // Each included file comes once, although h.h has two includers, and the roots a.c and b.c are
    // left out. The call that ends the walk leaves the name empty.
    EXPECT_EQ(walked, (std::vector<std::string>{"g.h", "h.h"}));
    EXPECT_EQ(name, "");
}

TEST_F(EngineTest, RemovingAUnitCascadesToHeadersNobodyElseIncludes) {
    e.AddInclude("a.c", "h.h", 1);
    e.AddInclude("h.h", "g.h", 2);
    e.ForgetFile("a.c", 0);
    EXPECT_EQ(e.CollectRootFiles(std::string("g.h")), -1);
    EXPECT_EQ(Dump().find("h.h"), std::string::npos);

    // A file that includes itself goes with its only other includer.
    e.AddInclude("a.c", "s.h", 1);
    e.AddInclude("s.h", "s.h", 4);
    e.ForgetFile("a.c", 0);
    // After a.c is gone, the only includer left for s.h is s.h itself, and that does not keep it
    // in the graph.
    EXPECT_EQ(Dump().find("s.h"), std::string::npos);

    // A header that another unit still includes stays.
    e.AddInclude("a.c", "h.h", 1);
    e.AddInclude("b.c", "h.h", 1);
    e.ForgetFile("a.c", 0);
    EXPECT_EQ(e.IsIncludedFile("h.h"), 1);
}

TEST_F(EngineTest, ForgetFileDropsTheUnitsHeaderResults) {
    e.AddInclude("a.c", "h.h", 1);
    // The header's diagnostic must be added before AssignOwner below; once a.c owns h.h, an
    // unforced one would be refused and there would be nothing to forget.
    e.AddDiagnostic("h.h", 2, 1, 3, "x", 0, 0);
    e.AddDiagnostic("a.c", 2, 1, 3, "y", 0, 0);
    e.MarkFileChanged("a.c");
    e.MarkFileChanged("A.C");
    EXPECT_EQ(e.GetFirstChangedFile(), 0);
    int index = 0;
    std::string name;
    e.GetNextChangedFile(&index, &name);
    // The two marks differ only in case and count as one file, so the first name fetched is also
    // the last and the index goes straight to -1.
    EXPECT_EQ(index, -1);
    e.AssignOwner("a.c");
    e.ForgetFile("a.c", 0);
    EXPECT_EQ(e.GetFirstChangedFile(), -1);
    EXPECT_EQ(e.GetDiagnosticAt("a.c", 2, 1, nullptr, nullptr), 0);
    EXPECT_EQ(e.GetDiagnosticAt("h.h", 2, 1, nullptr, nullptr), 0);
}

TEST_F(EngineTest, AnIndexOutsideTheListEndsIt) {
    int index = 5;
    std::string name = "kept";
    e.GetNextResultFile(&index, &name);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(name, "kept");
}

TEST_F(EngineTest, Blocks) {
    e.BeginBlock("a.c", 2, 0);
    e.BeginBlock("a.c", 3, 1);
    e.EndBlock("a.c", 5, 1);
    e.EndBlock("a.c", 9, 3);  // no open block of that level: nothing changes
    int start = 0;
    EXPECT_EQ(e.FindEnclosingBlock("a.c", 4, 1, &start), 1);
    EXPECT_EQ(start, 2);
    // Only closed blocks are listed, so the walk starts with the inner one. The length is the
    // difference of the lines, 5 - 3 = 2, and position 0 means there is no further block. Once the
    // outer block closes with 10 - 2 = 8, it comes first.
    BlockPosition p = e.GetFirstBlock("a.c");
    ASSERT_NE(p, 0);
    int level = 0, length = 0;
    e.GetNextBlock(&p, &start, &level, &length);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(p, 0);
    e.EndBlock("a.c", 10, 0);
    p = e.GetFirstBlock("a.c");
    e.GetNextBlock(&p, &start, &level, &length);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 8);
}

TEST_F(EngineTest, TheDumpsInTheirLayout) {
    EXPECT_EQ(Dump(),
              "================Macro Define================\r\n"
              "================End Macro Define================\r\n"
              "================File Depend================\r\n"
              "================End File Depend================\r\n"
              "================Skip Line================\r\n"
              "================End Skip Line================\r\n");
    e.AddInclude("a.c", "b.h", 3);
    e.AddInclude("a.c", "b.h", 9);
    for (int l : {4, 5, 6, 5}) e.AddSkipLine("a.c", l);
    e.AddMacro("ABC", "a.c", 1, 9, {}, "1");
    e.AddMacro("MAX", "a.c", 2, 9, {"a", "b"}, "a>b?a:b");
    EXPECT_EQ(Dump(),
              "================Macro Define================\r\n"
              "#define ABC 1   (1   9   a.c)\r\n"
              "#define MAX(a,b) a>b?a:b   (2   9   a.c)\r\n"
              "================End Macro Define================\r\n"
              "================File Depend================\r\n"
              "a.c\r\n[Include]\r\n3   b.h\r\n[Be Included]\r\n"
              "---------------------------------------\r\n"
              "b.h\r\n[Include]\r\n[Be Included]\r\n3   a.c\r\n"
              "================End File Depend================\r\n"
              "================Skip Line================\r\n"
              "[a.c]\r\n4 5 6 \r\n"
              "================End Skip Line================\r\n");
}

TEST_F(EngineTest, MacroTableKeepsEqualDefinitionsOnce) {
    CMacroNodeInstance* a = e.AddMacro("MAX", "a.c", 2, 9, {"a", "b"}, "x");
    // Name, place, parameters and body are all equal, so the existing entry is returned. The same
    // macro at another place, as in b.c next, gets an entry of its own behind the first.
    EXPECT_EQ(e.AddMacro("MAX", "a.c", 2, 9, {"a", "b"}, "x"), a);
    CMacroNodeInstance* b = e.AddMacro("MAX", "b.c", 7, 9, {"a", "b"}, "x");
    EXPECT_NE(a, b);
    EXPECT_EQ(e.FindFirstMacro("MAX"), a);
    EXPECT_EQ(e.GetNextMacro(), b);
    EXPECT_EQ(e.GetNextMacro(), nullptr);
    EXPECT_EQ(e.GetNextMacro(), nullptr);
    // Macro names are compared with case, file names without it: "max" finds nothing, while "B.C"
    // finds the entry of b.c.
    EXPECT_EQ(e.FindFirstMacro("max"), nullptr);
    EXPECT_EQ(e.FindFirstMacroInFile("B.C"), b);
    EXPECT_EQ(e.FindNextMacroInFile("b.c"), nullptr);
    std::string sig;
    EXPECT_EQ(a->GetSignature(sig), 1);
    EXPECT_EQ(sig, "MAX(a,b)");
    CMacroNodeInstance* plain = e.AddMacro("ABC", "a.c", 1, 9, {}, "1");
    sig = "kept";
    // A macro without parameters has no signature: the result is 0 and the caller's string keeps
    // its old content, so the return value has to be checked.
    EXPECT_EQ(plain->GetSignature(sig), 0);
    EXPECT_EQ(sig, "kept");
    plain->GetDefinitionText(sig);
    EXPECT_EQ(sig, "#define ABC 1");

    a->AddMacroUse("u.c", 4, 3);
    std::string file;
    int line = 0, col = 0;
    // The use was recorded as 4, 3, but this call takes the two numbers the other way round, 3, 4.
    // MatchesPosition below keeps the order of AddMacroUse.
    EXPECT_EQ(e.FindMacroDefinition("MAX", "U.C", 3, 4, &file, &line, &col), 1);
    EXPECT_EQ(file, "a.c");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 9);
    file.clear();
    EXPECT_EQ(a->MatchesPosition("u.c", 4, 3, &file, nullptr, nullptr), 1);
    EXPECT_EQ(file, "a.c");
    EXPECT_EQ(e.FindMacroDefinition("MAX", "u.c", 4, 4, &file, nullptr, nullptr), 0);

    // The first file is where the macro is defined and the second where it is used, so the uses go
    // while the definition stays until the next call removes it.
    e.Macros().RemoveUsesIn("A.C", "u.c");
    EXPECT_EQ(a->uses.size(), 0u);
    e.Macros().RemoveMacrosOfFile("a.c");
    EXPECT_EQ(e.FindFirstMacro("MAX"), b);
}

TEST_F(EngineTest, MessagesComeFromTheChosenSection) {
    EXPECT_STREQ(csense::LookupMessage("ERR_CPP_INCLUDEDEEP"), "ERR_CPP_INCLUDEDEEP");
    std::string path = ::testing::TempDir() + "/csense_messages.lang";
    {
        // The inner braces close the stream, which writes the text out before SetMessageFile is
        // given the path.
        std::ofstream f(path);
        f << "[EN]\nERR_CPP_OPENFILE=Cannot open the file\n[Tran]\nERR_CPP_OPENFILE=T\n[Simp]\nERR_CPP_OPENFILE=S\n";
    }
    csense::SetMessageFile(path);
    // Code page 950 selects the section Tran and 936 Simp; 1252 and 0 both use EN.
    const std::pair<int, const char*> cases[] = {{1252, "Cannot open the file"}, {0, "Cannot open the file"},
                                                 {950, "T"}, {936, "S"}};
    for (const auto& [cp, text] : cases) {
        e.SetLanguage(cp);
        EXPECT_STREQ(csense::LookupMessage("ERR_CPP_OPENFILE"), text) << cp;
    }
    // The language is put back by hand, since the fixture resets only the tables and the message
    // file. A key missing from the section then comes back as its own text.
    e.SetLanguage(1252);
    EXPECT_EQ(csense::MessageSection(), "EN");
    EXPECT_STREQ(csense::LookupMessage("ERR_CPP_NOSUCHKEY"), "ERR_CPP_NOSUCHKEY");
    std::remove(path.c_str());
}

TEST_F(EngineTest, SettingsSurviveClearAll) {
    EXPECT_EQ(e.GetSpareSetting(), 4);
    e.SetDialect(2);
    e.SetAsmDirectiveMode(1);
    e.ClearAll();
    EXPECT_EQ(e.GetDialect(), 2);
    EXPECT_EQ(e.GetAsmDirectiveMode(), 1);
    e.SetDialect(3);
    e.SetAsmDirectiveMode(0);
    EXPECT_EQ(e.Preprocess("x.c", "", ""), 1);
    // A file that cannot be opened gives -1, and the last message names the path, so the caller
    // can tell which file failed.
    EXPECT_EQ(e.Parse("/nonexistent/x.i", "x.c"), -1);
    EXPECT_NE(std::string(e.GetLastMessage()).find("/nonexistent/x.i"), std::string::npos);
}

} // namespace
