// The engine's client over the engine itself: what a full parse, an edit of a source or of a
// header queues and parses, the documents the hooks serve, the options of a project, and the
// wait for a parse to end.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "csclient/client.h"
#include "csense/engine.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/tempdir.h"

namespace {

using csclient::Client;

// The fixture joins one Client to the process-wide engine. Work is normally driven on the test's
// own thread through Drain, and the status texts collected in the log are the only record of which
// files were parsed. Two tests start the client's parse thread instead and hold it inside the
// status callback through onStatus.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        csense::Engine().ClearAll();
        csense::Engine().SetDialect(2);
        csense::SetMessageFile("");
        csense::Hooks().open = &Client::HookOpen;
        csense::Hooks().read = &Client::HookRead;
        csense::Hooks().close = &Client::HookClose;
        csense::Hooks().codePage = &Client::HookCodePage;
        client.Bind(&csense::Engine());
        csclient::Host host;
        // Runs on whichever thread reports the status, and calls onStatus with logLock still held.
        // An onStatus that blocks therefore keeps the log locked as well, and one that took
        // logLock itself would deadlock.
        host.statusText = [this](const std::u16string& t) {
            std::lock_guard<std::mutex> g(logLock);
            log.push_back(t.empty() ? "(clear)" : plat::Utf16ToUtf8(t));
            if (onStatus) onStatus();
        };
        host.fullParseDone = [this] { ++doneCount; };
        client.SetHost(host);
        csclient::Features on;
        on.disableUnderline = false;
        client.SetFeatures(on);
    }
    // The engine and its hooks outlive the test, while the client is destroyed right after this.
    // The hooks are put back to their defaults so that no later parse reaches into a Client that
    // is gone.
    void TearDown() override {
        csense::Hooks() = csense::HostHooks{};
        csense::Engine().ClearAll();
    }

    csclient::ProjectInfo Project(const std::vector<std::string>& names) {
        csclient::ProjectInfo p;
        p.folder = dir.path();
        for (const std::string& n : names) p.sources.push_back({dir / n, false});
        return p;
    }
    // Units of work until nothing is queued; the files parsed, in order.
    std::vector<std::string> Drain() {
        // Each call does its work on the calling thread. The limit of 50 turns a queue that never
        // empties into a failed comparison instead of a hang.
        for (int i = 0; i < 50 && !client.IsIdle(); ++i) client.OnParseRequest();
        std::vector<std::string> parsed;
        // Reads the log without logLock, so Drain belongs in tests that have no parse thread
        // running. The prefix is 8 characters long, so "Parsing /tmp/x/a.c" yields "a.c".
        for (const std::string& l : log)
            if (l.rfind("Parsing ", 0) == 0) parsed.push_back(plat::FileNameOf(l.substr(8)));
        // Emptying the log makes the next Drain report only what was parsed after this one.
        log.clear();
        return parsed;
    }
    std::vector<std::string> Errors(const std::string& name) {
        std::vector<std::string> out;
        std::string file = csense::LowerCaseName(dir / name);
        for (int l = 1; l <= 20; ++l) {
            // This call selects the line that FindNextLineDiagnostic then walks, so it has to come
            // first; the positions themselves come only from the second call.
            if (!csense::Engine().FindFirstLineDiagnostic(file.c_str(), l)) continue;
            int start = 0, end = 0, kind = 0;
            while (csense::Engine().FindNextLineDiagnostic(&start, &end, &kind))
                if (kind == 0) out.push_back(std::to_string(l) + ":" + std::to_string(start));
        }
        return out;
    }

    bltest::TempDir dir;
    // Declared before the lock, the log and onStatus, so it is destroyed after them. Its status
    // callback uses all three, so no parse may still be running when the fixture goes away.
    Client client;
    std::mutex logLock;
    std::vector<std::string> log;
    std::function<void()> onStatus;
    int doneCount = 0;
};

TEST_F(ClientTest, NothingIsQueuedWithoutAFeatureOrACSource) {
    dir.Write("a.c", "int a;\n");
    dir.Write("m.asm", "nop\n");
    Client off;
    off.RequestFullParse(Project({"a.c"}));
    EXPECT_TRUE(off.IsIdle());
    // The refused request leaves the state at kNotStarted, which is why the QueueFile below is
    // ignored too.
    EXPECT_EQ(off.GetState(), csclient::kNotStarted);
    // Editor requests wait for a first full parse.
    off.QueueFile(dir / "a.c");
    EXPECT_TRUE(off.IsIdle());

    client.RequestFullParse(Project({"m.asm"}));
    EXPECT_TRUE(client.IsIdle());
}

TEST_F(ClientTest, AFullParseTakesEachFileOnceAndTellsItsEnd) {
    dir.Write("g.h", "int g;\n");
    dir.Write("a.c", "#include \"g.h\"\nint a = ;\n");
    dir.Write("b.c", "#include \"g.h\"\nint b;\n");
    dir.Write("alone.h", "int h = ;\n");
    client.RequestFullParse(Project({"a.c", "b.c", "g.h", "alone.h"}));
    // The state tells whether a parse is running, not whether work is queued: it is kIdle here
    // although IsIdle is still false and Drain finds three files.
    EXPECT_EQ(client.GetState(), csclient::kIdle);
    // The header both include is read as part of them; the one nobody includes on its own.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"a.c", "b.c", "alone.h"}));
    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(Errors("a.c"), std::vector<std::string>{"2:9"});
    EXPECT_EQ(Errors("alone.h"), std::vector<std::string>{"1:9"});
    EXPECT_TRUE(client.ResultsChanged(true));
    EXPECT_TRUE(client.TakeRefresh(dir / "b.c"));
    // The first TakeRefresh consumed the mark, so a second call without a new parse finds nothing.
    EXPECT_FALSE(client.TakeRefresh(dir / "b.c"));
}

TEST_F(ClientTest, AnEditedHeaderIsParsedThroughTheFilesThatIncludeIt) {
    dir.Write("g.h", "int g;\n");
    dir.Write("a.c", "#include \"g.h\"\nint a;\n");
    dir.Write("b.c", "#include \"g.h\"\nint b;\n");
    dir.Write("c.c", "int c;\n");
    client.RequestFullParse(Project({"a.c", "b.c", "c.c", "g.h"}));
    // Throws away the names from the full parse, so the lists below hold only what the edits
    // cause.
    Drain();
    // The open document's text is what the engine reads, not the file's.
    client.SetDocumentText(dir / "g.h", {"int g(int a b);"}, 0);
    client.QueueFile(dir / "g.h");
    // c.c does not include the header and stays out, and g.h is not parsed on its own. The file on
    // disk still says "int g;", so the error at 1:13, the "b", can only come from the document
    // text.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"a.c", "b.c"}));
    EXPECT_EQ(Errors("g.h"), std::vector<std::string>{"1:13"});
    // A source nobody includes is parsed itself, as the view holds it.
    client.SetDocumentText(dir / "c.c", {"int c = ;"}, 0);
    client.QueueFile(dir / "c.c");
    EXPECT_EQ(Drain(), std::vector<std::string>{"c.c"});
    EXPECT_EQ(Errors("c.c"), std::vector<std::string>{"1:9"});
    client.SetDocumentText(dir / "c.c", {"int c;", "int d = ;"}, 0);
    client.QueueFile(dir / "c.c");
    EXPECT_EQ(Drain(), std::vector<std::string>{"c.c"});
    // The earlier 1:9 is gone: a new parse replaces the file's diagnostics instead of adding to
    // them.
    EXPECT_EQ(Errors("c.c"), std::vector<std::string>{"2:9"});
    // Parses caused by edits do not signal the end of a full parse again.
    EXPECT_EQ(doneCount, 1);
}

TEST_F(ClientTest, AUtf16SourceIsParsedThroughAnAnsiCopyUnderItsOwnName) {
    std::u16string text = u"int a;\nint b = ;\n";
    std::string bytes = "\xFF\xFE";
    // Low byte first, to match the FF FE mark: "i" becomes 69 00.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    dir.Write("w.c", bytes);
    client.RequestFullParse(Project({"w.c"}));
    EXPECT_EQ(Drain(), std::vector<std::string>{"w.c"});
    EXPECT_EQ(Errors("w.c"), std::vector<std::string>{"2:9"});
    EXPECT_FALSE(plat::FileExists(dir / "w.c.tmpforparse"));
}

TEST_F(ClientTest, TheReadHookDeliversLongLinesWhole) {
    std::string longLine(10000, 'x');
    client.SetDocumentText(dir / "d.c", {"ab", longLine, "", "cd"}, 936);
    int line = -1, offset = -1;
    // The document was set as "d.c" and is opened as "D.C", so the lookup ignores case. The line
    // and offset are the caller's read position, which opening sets to the start.
    ASSERT_EQ(Client::HookOpen((dir / "D.C").c_str(), "r", &line, &offset), 1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(offset, 0);
    std::string got;
    std::vector<int> sizes;
    char buffer[4096];
    for (int n; (n = Client::HookRead(buffer, sizeof buffer, (dir / "d.c").c_str(), &line, &offset)) > 0;) {
        got.append(buffer, static_cast<size_t>(n));
        sizes.push_back(n);
    }
    EXPECT_EQ(got, "ab\n" + longLine + "\n\ncd\n");
    // The text is 2 + 10000 + 0 + 2 characters plus four line feeds, 10008 in all; two full
    // buffers take 8192 and leave 1816.
    EXPECT_EQ(sizes, (std::vector<int>{4096, 4096, 1816}));
    int codePage = 0;
    EXPECT_EQ(Client::HookCodePage((dir / "d.c").c_str(), &codePage), 1);
    EXPECT_EQ(codePage, 936);
    Client::HookClose((dir / "d.c").c_str());
    // A rest that fills the buffer exactly gets its line feed in the next call.
    client.SetDocumentText(dir / "e.c", {"abcd", "e"}, 0);
    line = offset = 0;
    char four[4];
    EXPECT_EQ(Client::HookRead(four, 4, (dir / "e.c").c_str(), &line, &offset), 4);
    EXPECT_EQ(std::string(four, 4), "abcd");
    EXPECT_EQ(Client::HookRead(four, 4, (dir / "e.c").c_str(), &line, &offset), 3);
    EXPECT_EQ(std::string(four, 3), "\ne\n");
    // A file that is not open is the engine's to read.
    client.CloseDocument(dir / "e.c");
    EXPECT_EQ(Client::HookOpen((dir / "e.c").c_str(), "r", &line, &offset), 0);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(offset, -1);
}

TEST_F(ClientTest, TheOptionsNameTheProjectFolderUnlessTheVendorIs3) {
    csclient::ProjectInfo p;
    p.folder = "/p";
    p.includeArgs = "-I \"/p/inc\" ";
    p.defines = {"A=1", "B\t2"};
    // The include arguments go in unchanged, and their trailing space causes the double space
    // before -DA=1. The tab inside a define becomes a space.
    EXPECT_EQ(Client::BuildOptions(p), "-I \"/p\" -I \"/p/inc\"  -DA=1 -DB 2");
    p.vendor = 3;
    EXPECT_EQ(Client::BuildOptions(p), "-I \"/p/inc\"  -DA=1 -DB 2");
}

// A parse that waits for the window's thread (a box it asked for) while that thread stops the
// engine: the stop hands the thread what it waits for instead of waiting for it in turn.
TEST_F(ClientTest, StoppingServesAParseThatWaitsForTheCaller) {
    dir.Write("a.c", "int a;\n");
    std::mutex m;
    std::condition_variable served;
    bool asked = false, answered = false;
    onStatus = [&] {
        std::unique_lock<std::mutex> g(m);
        // Only the first status text blocks; later ones return at once so that the parse can
        // finish.
        if (asked) return;
        asked = true;
        served.notify_all();
        // Waiting releases m, which lets the test thread see asked and later set answered. The ten
        // seconds only keep a failure from hanging.
        served.wait_for(g, std::chrono::seconds(10), [&] { return answered; });
    };
    client.StartThread();
    client.RequestFullParse(Project({"a.c"}));
    client.PostParseRequest();
    {
        // The scope gives m back before StopThread, whose callback locks it again.
        std::unique_lock<std::mutex> g(m);
        ASSERT_TRUE(served.wait_for(g, std::chrono::seconds(10), [&] { return asked; }));
    }
    const auto started = std::chrono::steady_clock::now();
    client.StopThread([&] {
        std::lock_guard<std::mutex> g(m);
        answered = true;
        served.notify_all();
    });
    EXPECT_FALSE(client.ThreadRunning());
    // Five seconds is well under the ten-second timeout above, so passing shows that the parse was
    // answered and did not merely time out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    onStatus = nullptr;
}

TEST_F(ClientTest, WaitingForAParseGivesUpAfterAboutTwoSeconds) {
    dir.Write("a.c", "int a;\n");
    client.RequestFullParse(Project({"a.c"}));
    // The parse is held at its status text until the wait has given up.
    std::atomic<bool> parsing{false}, release{false};
    onStatus = [&] {
        // exchange returns the old value, so the first status text marks the parse as started and
        // is held, and any later one passes straight through.
        if (parsing.exchange(true)) return;
        for (int i = 0; i < 10000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    client.StartThread();
    client.PostParseRequest();
    while (!parsing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(client.WaitWhileParsing(), 0);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Only the lower bound is checked, slightly under two seconds to allow for timer tolerance; a
    // slow machine may take longer.
    EXPECT_GE(waited, 1.9);
    // Giving up ends only the wait; the parse itself is still running.
    EXPECT_EQ(client.GetState(), csclient::kParsing);
    // Must come before StopThread, which gets no callback here and so has no other way to let the
    // held parse go.
    release = true;
    client.StopThread();
    EXPECT_EQ(client.WaitWhileParsing(), 1);
    EXPECT_EQ(client.Reset(), 1);
    EXPECT_EQ(client.GetState(), csclient::kNotStarted);
}

} // namespace
