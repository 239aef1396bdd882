// Find in files without the dialog: the word and pattern rules, the folders searched, the lines
// that match in any encoding the editor reads, the find histories, and the messages the owner
// window gets for a hit, for no hit and for a cancelled search.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "grepper/grepper.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

namespace {

using namespace grepper;

// IsWholeWordAt gives the index of the first occurrence that stands as a word, or -1. Letters,
// digits and '_' beside the text spoil it, a hyphen does not: in "1x x" the x at 1 follows a
// digit, so the answer is 3.
TEST(Grepper, WholeWordsAndPatterns) {
    struct Case {
        const char* text;
        int at;
    } cases[] = {{"xx", -1}, {"x_a", -1}, {"xx x_", -1}, {"a x-b", 2}, {"x", 0}, {"1x x", 3}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(IsWholeWordAt(c.text, "x"), c.at) << c.text;
    // Blanks around a pattern and empty patterns are dropped, while letter case is kept; matching
    // is what ignores case.
    EXPECT_EQ(SplitPatterns("*.c;*.h"), SplitPatterns("*.c ; *.h"));
    EXPECT_EQ(SplitPatterns(" *.c;; *.ASM "), (std::vector<std::string>{"*.c", "*.ASM"}));
    EXPECT_TRUE(MatchesPattern("MAIN.C", "*.c"));
    // "*.*" also takes names without a dot. A pattern must cover the whole name, so "*.asm" does
    // not take a name ending in ".bak".
    EXPECT_TRUE(MatchesPattern("Makefile", "*.*"));
    EXPECT_FALSE(MatchesPattern("demo.asm.bak", "*.asm"));
}

TEST(Grepper, MatchingLinesByCaseAndWholeWord) {
    // Lines end in both CRLF and LF here, and either must count as one line.
    const std::string text = "start:\r\n  jmp Start\r\n_start equ 1\nrestart\n";
    // Gives only the line numbers, counted from 1, for one setting of the two switches.
    auto numbers = [&](bool matchCase, bool wholeWord) {
        SearchRequest r;
        r.text = "start";
        r.matchCase = matchCase;
        r.wholeWord = wholeWord;
        std::vector<int> out;
        for (auto& [n, t] : MatchingLines(text, r)) out.push_back(n);
        return out;
    };
    EXPECT_EQ(numbers(false, false), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(numbers(true, false), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(numbers(false, true), (std::vector<int>{1, 2}));
    EXPECT_EQ(numbers(true, true), (std::vector<int>{1}));
    SearchRequest r;
    r.text = "jmp";
    // The line comes back with its indentation but without the CR.
    EXPECT_EQ(MatchingLines(text, r), (std::vector<std::pair<int, std::string>>{{2, "  jmp Start"}}));
}

TEST(Grepper, FoldersOnceEachAndTheirSubfolders) {
    bltest::TempDir d;
    // Written out of order on purpose of the check below: the walk lists folders by name, each
    // followed by its own subfolders.
    d.Write("b/x/f.c", ""), d.Write("a/f.c", ""), d.Write("b/y/f.c", "");
    CSearchFolderArray folders;
    EXPECT_TRUE(folders.AddUnique(d.path()));
    EXPECT_FALSE(folders.AddUnique(plat::ToUpperAscii(d.path()))) << "the same folder in other letter case";
    CollectSubfolders(d.path(), &folders);
    // A folder of the walk also named as a further folder is searched twice.
    EXPECT_TRUE(folders.AddUnique(d / "b/x"));
    EXPECT_EQ(folders.Items(),
              (std::vector<std::string>{d.path(), d / "a", d / "b", d / "b/x", d / "b/y", d / "b/x"}));
    SearchRequest r;
    r.patterns = {"*.c", "*.*"};
    r.folders = {d / "a", d / "b"};
    // a/f.c fits both patterns and is listed once for each. In b only "*.*" fits, and it gives the
    // folders x and y; the files inside them are absent because those folders are not in
    // r.folders.
    EXPECT_EQ(BuildFileList(r), (std::vector<std::string>{d / "a/f.c", d / "a/f.c", d / "b/x", d / "b/y"}))
        << "every pattern of every folder, folders matching too";
}

TEST(Grepper, TheDialogsHistoryRules) {
    std::vector<std::string> h = {"A", "B", "C"};
    // A repeated text trades places with the first entry: C and A swap and B stays. FindHistory,
    // tested further down, moves the entry up instead.
    AddDialogHistory(&h, "C");
    EXPECT_EQ(h, (std::vector<std::string>{"C", "B", "A"}));
    AddDialogHistory(&h, "D");
    EXPECT_EQ(h, (std::vector<std::string>{"D", "C", "B", "A"}));
    std::vector<std::string> full;
    // Sixteen entries, t0 to t15, fill the history; a new one at the front pushes out t15.
    for (int i = 0; i < 16; ++i) full.push_back("t" + std::to_string(i));
    AddDialogHistory(&full, "new");
    ASSERT_EQ(full.size(), 16u);
    EXPECT_EQ(full.front(), "new");
    EXPECT_EQ(full.back(), "t14");
    std::vector<std::string> empty;
    AddDialogHistory(&empty, "only");
    EXPECT_EQ(empty, (std::vector<std::string>{"only"}));

    std::vector<std::string> folders = {"/p/demo/src"};
    // Compared without regard to case, "/P/demo" is the beginning of "/p/demo/src".
    AddFolderHistory(&folders, "/P/demo");
    EXPECT_EQ(folders.size(), 1u) << "the start of a listed folder is not added";
    // One folder and nine more make ten, the limit, with /f8 last at index 9. Adding /g then
    // replaces /f8, so /f7 at index 8 is untouched.
    for (int i = 0; i < 9; ++i) AddFolderHistory(&folders, "/f" + std::to_string(i));
    ASSERT_EQ(folders.size(), 10u);
    AddFolderHistory(&folders, "/g");
    EXPECT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders.back(), "/g");
    EXPECT_EQ(folders[8], "/f7");
}

TEST(Grepper, DialogSettingsInTheSettingsFile) {
    bltest::TempDir d;
    std::string ini = d / "Benchline.INI";
    DialogSettings s;
    s.history = {"one", "two"};
    s.types = "*.asm";
    s.folders = {"/a", "/b c"};
    s.further = {"/inc"};
    s.wholeWord = true;
    s.advanced = true;
    // Lies beyond the two texts about to be written, so it shows whether a longer earlier history
    // is cleared.
    plat::ini::WriteString(ini, "EDIT\\Find", "FindWhat5", "stale");
    // The last argument is the subfolder switch, which is stored as LookinSubFolders.
    WriteDialogSettings(ini, s, false);
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FindWhat1"), "two");
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FindWhat5"), "") << "the keys after the history are emptied";
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FolderList"), "/a;/b c");
    // "/a;/b c" has 7 characters; the stored length is one more.
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "FolderListLen"), "8");
    EXPECT_EQ(plat::ini::GetString(ini, "EDIT\\Find", "LookinSubFolders"), "0");
    DialogSettings back = ReadDialogSettings(ini);
    EXPECT_EQ(back.history, s.history);
    EXPECT_EQ(back.types, "*.asm");
    EXPECT_EQ(back.folders, s.folders);
    EXPECT_EQ(back.further, s.further);
    EXPECT_TRUE(back.wholeWord);
    EXPECT_FALSE(back.matchCase);
    EXPECT_TRUE(back.advanced);
}

TEST(Grepper, TheFindBoxHistoryMovesARepeatedTextUp) {
    bltest::TempDir dir;
    std::string ini = dir / "Benchline.INI";
    FindHistory h;
    // Each Add also writes the settings file, which is why a fresh FindHistory can load the same
    // items below without a separate save.
    for (const char* t : {"one", "two", "three"}) h.Add(t, ini);
    h.Add("one", ini);
    EXPECT_EQ(h.Items(), (std::vector<std::string>{"one", "three", "two"}));
    // Three texts and fourteen more make 17, one over the limit of 16, so the oldest, "two", drops
    // off and "three" is last.
    for (int i = 0; i < 14; ++i) h.Add("text" + std::to_string(i), ini);
    ASSERT_EQ(h.Items().size(), 16u);
    EXPECT_EQ(h.Items().back(), "three");
    FindHistory again;
    again.Load(ini);
    EXPECT_EQ(again.Items(), h.Items());
    // Keys 0 to 2 still hold texts, hence three items, although later keys are filled too.
    plat::ini::WriteString(ini, "EDIT\\Find", "FindWhat3", "");
    again.Load(ini);
    EXPECT_EQ(again.Items().size(), 3u) << "reading stops at the first empty key";
}

// An owner window that keeps every status and result line it gets.
class Owner : public ::testing::Test {
protected:
    // The initializers use dir_, so it has to stay declared before the two environment members.
    Owner()
        : runtime_("XDG_RUNTIME_DIR", (dir_.path() + "/run").c_str()),
          qxbin_("QXBIN", std::string(BL_BIN_DIR).c_str()) {
        mkdir((dir_.path() + "/run").c_str(), 0700);
        // The handler captures this and fills got_, so the window must not outlive the fixture's
        // members; the destructor body destroys it before they go.
        owner_ = plat::CreateChannelWindow("GrepOwner", "", [this](plat::Hwnd, const plat::WindowMessage& m) {
            if (m.message != plat::WM_COPYDATA) return 0u;
            // Status texts come as 8-bit text, hit lines as UTF-16. The prefixes let one list show
            // both the kinds and their order.
            if (m.dwData() == toolchan::MakeDwData(toolchan::kKindText, 0)) {
                got_.push_back("status " + toolchan::TextOf(m.data));
                // Runs inside the handler, so a test can act the moment a status arrives.
                if (onStatus_) onStatus_();
            } else if (m.dwData() == toolchan::MakeDwData(toolchan::kKindTextW, 0)) {
                got_.push_back("line " + plat::Utf16ToUtf8(toolchan::TextWOf(m.data)));
            }
            return 1u;
        });
    }
    ~Owner() override { plat::DestroyChannelWindow(owner_); }

    void WaitForTheEnd() {
        // Messages have to be pumped while waiting, as got_ is filled only through the handler.
        // The time limit turns a stuck search into a failed expectation.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (GREPPER_IsSearching() && std::chrono::steady_clock::now() < until) plat::PumpMessages(10);
        // The last messages may still be queued when the search reports its end.
        plat::PumpMessages(20);
        EXPECT_FALSE(GREPPER_IsSearching());
    }
    // A set, because the directory iterator promises no order.
    std::set<std::string> Listing() const {
        std::set<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir_.path() + "/src")) out.insert(e.path());
        return out;
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv runtime_, qxbin_;
    plat::Hwnd owner_ = 0;
    std::vector<std::string> got_;
    std::function<void()> onStatus_;
};

TEST_F(Owner, AHitInEveryEncodingAndNoTemporaryFileLeft) {
    dir_.Write("src/a.asm", "x\nfind me\n");
    // UTF-16 with its signature, and UTF-8 without: the lines reach the owner as text.
    std::u16string wide = u"\uFEFF; Z\u00E4hler find\r\nnop\r\n";
    std::string le;
    // Low byte first, so the signature lands in the file as FF FE.
    for (char16_t u : wide) le += static_cast<char>(u & 0xFF), le += static_cast<char>(u >> 8);
    dir_.Write("src/sub/b.inc", le);
    dir_.Write("src/sub/c.inc", "; \xE6\x96\x87 find\n");
    // Contains the text but fits neither file type, so it must not be counted among the three.
    dir_.Write("src/sub/d.lst", "find elsewhere\n");
    const std::set<std::string> before = Listing();
    GrepOptions o;
    o.what = "find";
    o.folder = dir_ / "src";
    o.fileTypes = "*.asm;*.inc";
    ASSERT_EQ(GREPPER_SearchWith(owner_, o), 1);
    WaitForTheEnd();
    // A hit reads path(line): text. The signature and the line ends are not part of the text, and
    // the folder's own file comes before those of its subfolder.
    EXPECT_EQ(got_, (std::vector<std::string>{"status Searching for 'find'...", "line " + dir_ / "src/a.asm(2): find me",
                                              "line " + dir_ / "src/sub/b.inc(1): ; Z\xC3\xA4hler find",
                                              "line " + dir_ / "src/sub/c.inc(1): ; \xE6\x96\x87 find",
                                              "status 3 occurrence(s) have been found."}));
    EXPECT_EQ(Listing(), before);
}

TEST_F(Owner, NoHitSendsTheSearchingAndNotFoundStatusOnly) {
    dir_.Write("src/a.asm", "nothing here\n");
    GrepOptions o;
    o.what = "absent";
    o.folder = dir_ / "src";
    ASSERT_EQ(GREPPER_SearchWith(owner_, o), 1);
    WaitForTheEnd();
    EXPECT_EQ(got_, (std::vector<std::string>{"status Searching for 'absent'...",
                                              "status Cannot find the string 'absent'."}));
    EXPECT_EQ(GREPPER_SearchWith(owner_, GrepOptions{}), 0) << "nothing to search for";
}

TEST_F(Owner, CancelledWhileListingNoFinalStatus) {
    dir_.Write("src/a.asm", "find\n");
    // Cancels from within the handler of the first status, while the list of files is still being
    // made. Such a search ends without a word, unlike one cancelled later.
    onStatus_ = [] { GREPPER_CancelSearching(); };
    GrepOptions o;
    o.what = "find";
    o.folder = dir_ / "src";
    ASSERT_EQ(GREPPER_SearchWith(owner_, o), 1);
    WaitForTheEnd();
    EXPECT_EQ(got_, (std::vector<std::string>{"status Searching for 'find'..."}));
}

TEST_F(Owner, CancelledWhileSearchingNoLineAndTheNotFoundStatus) {
    dir_.Write("src/a.asm", "find\n");
    // The search stops in the second file, a pipe, until this test has cancelled it.
    const std::string fifo = dir_ / "src/b.asm";
    // Opening a pipe to read blocks until someone opens it to write, which holds the search at a
    // known point after a.asm.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    GrepOptions o;
    o.what = "find";
    o.folder = dir_ / "src";
    ASSERT_EQ(GREPPER_SearchWith(owner_, o), 1);
    // Pumps until the first status is in, before this thread blocks in open below.
    for (int i = 0; i < 500 && got_.empty(); ++i) plat::PumpMessages(10);
    ASSERT_EQ(got_.size(), 1u);
    int w = open(fifo.c_str(), O_WRONLY);  // returns once the search has opened the pipe
    ASSERT_GE(w, 0);
    // The order matters: the search can read the pipe to its end only after close, and by then the
    // cancellation is already set.
    GREPPER_CancelSearching();
    close(w);
    WaitForTheEnd();
    // The hit in a.asm was passed before the cancellation, yet no line is sent for it and the
    // final status reports nothing found.
    EXPECT_EQ(got_, (std::vector<std::string>{"status Searching for 'find'...", "status Cannot find the string 'find'."}));
}

} // namespace
