// Find in files without a window: which files and lines match, the result lines a double click
// opens, the history shared through the settings file, and the worker's lines at the owner window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "grepper/grepper.h"
#include "platform/ini.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

namespace {

using grepper::GrepOptions;

TEST(Grepper, LineMatchesByCaseAndWholeWord) {
    struct Case {
        const char* line;
        const char* what;
        bool matchCase, wholeWord, expected;
    } cases[] = {
        {"    mov a, Counter", "counter", false, false, true},
        {"    mov a, Counter", "counter", true, false, false},
        {"    mov a, Counter", "Counter", true, true, true},
        {"    mov a, Counter2", "Counter", false, true, false},
        {"_Counter = 1", "Counter", false, true, false},
        {"x=Counter;", "Counter", false, true, true},
        {"Counter", "Counter", false, true, true},
        {"Count", "Counter", false, false, false},
        {"anything", "", false, false, false},
    };
    for (const Case& c : cases) {
        GrepOptions o;
        o.what = c.what;
        o.matchCase = c.matchCase;
        o.wholeWord = c.wholeWord;
        EXPECT_EQ(grepper::LineMatches(c.line, o), c.expected) << c.line << " / " << c.what;
    }
}

TEST(Grepper, FileTypesAreListsOfPatternsWithoutCase) {
    auto p = grepper::SplitFileTypes(" *.c; *.ASM ;;");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(grepper::MatchesFileTypes("main.C", p));
    EXPECT_TRUE(grepper::MatchesFileTypes("demo.asm", p));
    EXPECT_FALSE(grepper::MatchesFileTypes("demo.asm.bak", p));
    EXPECT_TRUE(grepper::MatchesFileTypes("notes.txt", grepper::SplitFileTypes("")));
    EXPECT_TRUE(grepper::MatchesFileTypes("Makefile", grepper::SplitFileTypes("*.*")));
}

TEST(Grepper, SearchReportsEachMatchingLineInNameOrderAndSkipsBinaryFiles) {
    bltest::TempDir dir;
    dir.Write("b.asm", "start:\r\n  jmp start\r\n");
    dir.Write("a.asm", "; start here\nnop\n");
    dir.Write("sub/c.inc", "start equ 1\n");
    dir.Write("sub/d.obj", std::string("start\0\x01", 7));
    dir.Write("e.txt", "start\n");
    GrepOptions o;
    o.what = "start";
    o.folder = dir.path();
    o.fileTypes = "*.asm;*.inc;*.obj";
    std::vector<std::string> lines;
    std::atomic<bool> cancel{false};
    auto collect = [&](const std::string& l) {
        lines.push_back(l);
        return true;
    };
    EXPECT_EQ(grepper::SearchFiles(o, collect, cancel), 4);
    std::vector<std::string> expected = {dir / "a.asm(1): ; start here", dir / "b.asm(1): start:",
                                         dir / "b.asm(2):   jmp start", dir / "sub/c.inc(1): start equ 1"};
    EXPECT_EQ(lines, expected);

    lines.clear();
    o.subfolders = false;
    EXPECT_EQ(grepper::SearchFiles(o, collect, cancel), 3);
    cancel = true;
    EXPECT_EQ(grepper::SearchFiles(o, collect, cancel), 0);
}

TEST(Grepper, HistoryMovesARepeatedTextUpAndKeepsSixteen) {
    bltest::TempDir dir;
    std::string ini = dir / "Benchline.INI";
    grepper::FindHistory h;
    for (const char* t : {"one", "two", "three"}) h.Add(t, ini);
    h.Add("one", ini);  // third from the top
    EXPECT_EQ(h.Items(), (std::vector<std::string>{"one", "three", "two"}));
    h.Add("", ini);
    EXPECT_EQ(h.Items().size(), 3u);

    for (int i = 0; i < 14; ++i) h.Add("text" + std::to_string(i), ini);
    ASSERT_EQ(h.Items().size(), 16u);
    EXPECT_EQ(h.Items().back(), "three");  // "two" was the oldest and went
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FindWhat0"), "text13");
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FindWhat15"), "three");
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FindWhat16"), "");

    grepper::FindHistory again;
    again.Load(ini);
    EXPECT_EQ(again.Items(), h.Items());
    // Reading stops at the first empty key.
    plat::ini::WriteString(ini, "EDIT\\Find", "FindWhat3", "");
    again.Load(ini);
    EXPECT_EQ(again.Items().size(), 3u);
}

TEST(Grepper, WorkerSendsItsLinesToTheOwnerAndEnds) {
    bltest::TempDir dir;
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    dir.Write("src/a.asm", "x\nfind me\n");
    std::vector<std::string> got;
    plat::Hwnd owner = plat::CreateChannelWindow("GrepOwner", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
        if (m.message == plat::WM_COPYDATA && m.dwData() == toolchan::MakeDwData(toolchan::kKindText, 0))
            got.push_back(toolchan::TextOf(m.data));
        return 1u;
    });
    ASSERT_NE(owner, 0u);
    GrepOptions o;
    o.what = "find";
    o.folder = dir / "src";
    ASSERT_EQ(GREPPER_SearchWith(owner, o), 1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GREPPER_IsSearching() && std::chrono::steady_clock::now() < until) plat::PumpMessages(10);
    plat::PumpMessages(0);
    EXPECT_FALSE(GREPPER_IsSearching());
    std::vector<std::string> expected = {"Searching for 'find'...", dir / "src/a.asm(2): find me",
                                         "1 occurrence(s) have been found."};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(GREPPER_SearchWith(owner, GrepOptions{}), 0);  // nothing to search for
    plat::DestroyChannelWindow(owner);
}

} // namespace
