/*
 * Feeds hand-built messages to DispatchCopyData and checks its return value, the wait state it
 * leaves and the host calls it makes. MakeDwData packs a message kind and a tool code into one
 * number, and the payload is raw bytes laid out by the small helpers. FakeHost writes each action
 * down as a string in call order, so one vector comparison covers what was called, with what and
 * when. ToolWaitState carries the waiting flags, the silence deadline and the optional report from
 * one message to the next, so several tests depend on the order of their dispatches.
 */
#include "shellapp/receiver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builddriver/toolreport.h"
#include "shellapp/commands.h"
#include "toolchan/toolchan.h"

namespace {

using namespace shellapp;
using toolchan::MakeDwData;

// Actions are logged in calls, while the plain fields are the answers a test sets before
// dispatching. The prefix tells an appended line ("+") from one that replaces the last line ("=").
struct FakeHost : ReceiverHost {
    std::vector<std::string> calls;  // "+line", "=line", "open:path", ...
    bool searching = false;
    bool connected = false;
    uint32_t now = 1000;
    uint32_t openResult = 1;
    void AppendOutputText(const std::string& t) override { calls.push_back("+" + t); }
    void ReplaceLastOutputLine(const std::string& t) override { calls.push_back("=" + t); }
    uint32_t OpenProject(const std::string& p) override {
        calls.push_back("open:" + p);
        return openResult;
    }
    uint32_t CreateProject(const ProjectRequest& r) override {
        calls.push_back("create:" + r.projectPath + "|" + r.chip + "|" + std::to_string(r.toolChain) + "|" + r.sources +
                        (r.codeConfig ? "|cc" : ""));
        // Differs from the 0 and 1 seen elsewhere, so a test can tell that this result was passed
        // through.
        return 7;
    }
    void ImportCodeConfigResults(const ProjectRequest& r) override { calls.push_back("import:" + r.sourceFolder); }
    void RefreshRamMonitor() override { calls.push_back("ram"); }
    void ConsoleRequest(uint16_t req, std::string_view p) override {
        calls.push_back("console:" + std::to_string(req) + ":" + std::string(p));
    }
    bool IsSearching() override { return searching; }
    bool TargetConnected() override { return connected; }
    uint32_t TickCount() override { return now; }
};

// Low byte first: Value(2) gives the bytes 02 00.
std::string Value(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// The NUL is added by count, because a "\0" literal read as a C string would add nothing.
std::string Z(const std::string& s) { return s + std::string(1, '\0'); }
// UTF-16 with the low byte first and a two-byte terminator: u"x" becomes 78 00 00 00.
std::string W(const std::u16string& s) {
    std::string out;
    for (char16_t u : s) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out + std::string(2, '\0');
}

// A text ending in CR replaces the last output line, while one ending in LF is appended and keeps
// a CR before it. Empty lines between others are dropped ("one\n\ntwo\n" gives two lines), yet a
// text with nothing else still gives one empty line.
TEST(ToolReceiver, TextLinesAndProgressLines) {
    struct Case {
        uint16_t kind;
        std::string payload;
        std::vector<std::string> calls;
    } cases[] = {
        {2, Z("abc\r"), {"=abc"}},
        {2, Z("abc\r\n"), {"+abc\r"}},
        {2, Z("one\n\ntwo\n"), {"+one", "+two"}},
        {2, Z("\n"), {"+"}},
        {2, Z(""), {"+"}},
        {2, "", {"+"}},                                   // no payload: one empty line
        {3, W(u"x\u00e4\ny"), {"+x\xC3\xA4", "+y"}},
        {3, "", {"+Error(Q1006) : Unable to process received message"}},
        {4, Value(9), {}},
        {1, Value(0), {}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        ToolWaitState state;
        // The linker's messages pass although the compiler is the one waited for: one raised flag
        // is enough.
        state.m_bWaitCompiler = 1;
        EXPECT_EQ(DispatchCopyData(host, state, MakeDwData(c.kind, toolchan::kCodeLinker), c.payload), 0u);
        EXPECT_EQ(host.calls, c.calls) << c.payload;
        // The fake clock stands at 1000. Kinds 4 and 1 show no text but push the deadline out too.
        EXPECT_EQ(state.m_dwToolDeadline, 1000u + msg::kToolSilenceMs) << c.payload;
    }
}

TEST(ToolReceiver, EndMessagesClearTheWaitingFlags) {
    FakeHost host;
    ToolWaitState s;
    s.m_bWaitAssembler = s.m_bWaitCompiler = s.m_bWaitBuildScript = 1;
    s.m_bBuildReady = 1;

    DispatchCopyData(host, s, MakeDwData(1, toolchan::kCodeScriptRunner), Value(0));
    EXPECT_EQ(s.m_bBuildReady, 0);
    // Status 2 from a tool that is waited for brings the Q1007 line expected below; the compiler's
    // status 1 adds no line.
    DispatchCopyData(host, s, MakeDwData(0x8000, toolchan::kCodeAssembler), Value(2));
    EXPECT_EQ(s.m_bWaitAssembler, 0);
    DispatchCopyData(host, s, MakeDwData(0x8000, toolchan::kCodeCCompiler), Value(1));
    EXPECT_EQ(s.m_bWaitCompiler, 0);
    // The script runner's clean end without a target leaves the build unready.
    DispatchCopyData(host, s, MakeDwData(0x8000, toolchan::kCodeScriptRunner), Value(0));
    EXPECT_EQ(s.m_bWaitBuildScript, 0);
    EXPECT_EQ(s.m_bBuildReady, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"+Error(Q1007) : Builder memory allocation error"});

    // The end before cleared this flag, so it is raised again for the second end to count. Only
    // the connected target differs now, and it makes the build ready.
    s.m_bWaitBuildScript = 1;
    host.connected = true;
    DispatchCopyData(host, s, MakeDwData(0x8000, toolchan::kCodeScriptRunner), Value(0));
    EXPECT_EQ(s.m_bBuildReady, 1);
}

// The run the build waits on is told what its tool said: the error and warning lines shown, as
// the build's summary counts them, and the worst end status.
TEST(ToolReceiver, TheToolRunTheBuildWaitsOnIsCounted) {
    struct Message {
        uint16_t kind, code;
        std::string payload;
    };
    // Expected totals for one run. The tool's own "1 Errors, 1 Warnings" line must not add to
    // them, and a last line without a line end still counts.
    struct Case {
        const char* what;
        std::vector<Message> messages;
        int errors, warnings;
        std::optional<uint16_t> endStatus;
    } cases[] = {
        {"assembler lines and its end",
         {{2, toolchan::kCodeAssembler, Z("Error(A0024) a.asm 3 : Syntax error\nWarning(A1000) a.asm 4 : x\n")},
          {2, toolchan::kCodeAssembler, Z("\t1 Errors, 1 Warnings\n")},
          {0x8000, toolchan::kCodeAssembler, Value(1)}},
         1, 1, 1},
        {"compiler lines in UTF-16, a clean end",
         {{3, toolchan::kCodeCCompiler, W(u"a.c:3: warning: unused\na.c:4: error: bad")},
          {0x8000, toolchan::kCodeCCompiler, Value(0)}},
         1, 1, 0},
        {"a progress line is not counted", {{2, toolchan::kCodeDownloader, Z("Error 50%\r")}}, 0, 0, std::nullopt},
        {"an empty UTF-16 text is an error line", {{3, toolchan::kCodeLinker, ""}}, 1, 0, std::nullopt},
        {"a tool that could not set itself up",
         {{0x8000, toolchan::kCodeCCompiler, Value(2)}, {0x8000, toolchan::kCodeStamper, Value(0)}},
         1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        ToolWaitState state;
        // Neither flag names the assembler, linker or downloader, yet their messages reach the
        // report.
        state.m_bWaitBuildScript = state.m_bWaitCompiler = 1;
        build::ToolReport report;
        state.report = &report;
        for (const Message& m : c.messages) DispatchCopyData(host, state, MakeDwData(m.kind, m.code), m.payload);
        EXPECT_EQ(report.errors, c.errors) << ::testing::PrintToString(host.calls);
        EXPECT_EQ(report.warnings, c.warnings);
        // The worst status wins over the latest: 2 followed by 0 stays 2. With no end message the
        // value stays unset, which differs from a clean 0.
        EXPECT_EQ(report.endStatus, c.endStatus);
    }
}

TEST(ToolReceiver, AssemblerEndWhileNotWaitingForItIsOnlyASignOfLife) {
    FakeHost host;
    ToolWaitState s;
    s.m_bWaitBuildScript = 1;
    // The same message shows an error line when the assembler is waited for; here it only moves
    // the deadline.
    DispatchCopyData(host, s, MakeDwData(0x8000, toolchan::kCodeAssembler), Value(2));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(s.m_dwToolDeadline, 1000u + msg::kToolSilenceMs);
    EXPECT_EQ(s.m_bWaitBuildScript, 1);
}

TEST(ToolReceiver, DropsToolMessagesWhenNothingWaits) {
    FakeHost host;
    ToolWaitState s;
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(2, toolchan::kCodeLinker), Z("lost")), 0u);
    EXPECT_TRUE(host.calls.empty());
    // A dropped message must not start the silence clock.
    EXPECT_EQ(s.m_dwToolDeadline, 0u);
    // A running find in files takes the lines of code 0.
    host.searching = true;
    DispatchCopyData(host, s, MakeDwData(2, 0), Z("a.c(3): hit"));
    EXPECT_EQ(host.calls, std::vector<std::string>{"+a.c(3): hit"});
}

// No waiting flag is set here, so these forms must get through without one.
TEST(ToolReceiver, OtherForms) {
    FakeHost host;
    ToolWaitState s;
    EXPECT_EQ(DispatchCopyData(host, s, msg::kHandOver, Z("/p/demo.pjtx")), 1u);
    host.openResult = 0;
    EXPECT_EQ(DispatchCopyData(host, s, msg::kHandOver, Z("/p/gone.pjtx")), 0u);
    EXPECT_EQ(DispatchCopyData(host, s, msg::kRamMonitorRefresh, ""), 1u);
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(0x0123, msg::kCodeConfig), ""), 1u);
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(5, msg::kCodeConsole), "req"), 1u);

    // Fixed part of 0x22C bytes: path at 0x104, chip at 0x208, tool chain at 0x228, then the
    // source list. Each replace count equals its text's length; another count would shift the
    // later fields. The zeros left over end the strings.
    std::string rec(0x22C, '\0');
    rec.replace(0x104, 8, "/p/n.pjt");
    rec.replace(0x208, 7, "QX48C10");
    rec[0x228] = 2;
    rec += Z("a.asm;b.c");
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(0x77, msg::kCodeCreateProject), rec), 7u);

    // The wide record has the same idea with UTF-16 text; the offsets count bytes, not characters.
    std::string cc(0xA68, '\0');
    auto putW = [&](size_t at, const std::u16string& t) {
        std::string b = W(t);
        // W's terminator is cut off because the record is already zero there, and equal lengths
        // keep its size.
        cc.replace(at, b.size() - 2, b.substr(0, b.size() - 2));
    };
    putW(0x208, u"/p/cc.pjtx");
    putW(0x410, u"QX66X50");
    putW(0x654, u"/p/src");
    cc[0xA64] = 1;
    cc += W(u"x.c");
    // Answers 1, not the 7 that CreateProject returned. The same record then goes out under the
    // import kind, so the kind alone picks the action.
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(msg::kKindConfigCreate, msg::kCodeConfig), cc), 1u);
    EXPECT_EQ(DispatchCopyData(host, s, MakeDwData(msg::kKindConfigImport, msg::kCodeConfig), cc), 1u);

    EXPECT_EQ(host.calls, (std::vector<std::string>{"open:/p/demo.pjtx", "open:/p/gone.pjtx", "ram", "console:5:req",
                                                    "create:/p/n.pjt|QX48C10|2|a.asm;b.c",
                                                    "create:/p/cc.pjtx|QX66X50|1|x.c|cc", "import:/p/src"}));
}

} // namespace
