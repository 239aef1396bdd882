/*
 * Checks the tool-to-window message channel at three levels: the pure parsing and decoding
 * functions, a ToolChannel sending to a window of the test's own thread, and real faketool
 * processes sending to a toolsink process. In the first two levels results are compared directly;
 * in the third the sink's handle travels to the tool in the argument from HideArg, so the sink
 * must be started before the tool runs, and its records are read with Finish afterwards. Further
 * groups pin down what a tool writes when it has no receiver, how the two helper programs behave,
 * and how the silence deadline is set and re-armed.
 */
#include "toolchan/toolchan.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/window.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"

namespace {

using namespace std::string_literals;
using toolchan::HideMatch;
using toolchan::HideStatus;
using toolchan::Tool;
using toolchan::ToolChannel;

// ---- "/HIDE=" ----

TEST(ToolChanHide, ParsesPrefixAndEightDigits) {
    struct Case {
        const char* text;
        HideMatch match;
        HideStatus status;
        uint32_t hwnd;
    };
    // Absent means the prefix itself did not match at the very start of the text; Malformed means
    // it matched but eight hexadecimal digits did not follow. So a leading blank gives Absent,
    // while a blank after the equals sign gives Malformed.
    const Case cases[] = {
        {"/HIDE=0000abcd rest", HideMatch::ExactCase, HideStatus::Found, 0xABCD},
        {"/HIDE=0001A2B3", HideMatch::ExactCase, HideStatus::Found, 0x0001A2B3},
        {"/HIDE=FFFFFFFF", HideMatch::ExactCase, HideStatus::Found, 0xFFFFFFFF},
        // The ninth character belongs to the rest, even when it is a digit.
        {"/HIDE=000012345", HideMatch::ExactCase, HideStatus::Found, 0x1234},
        {"/hide=0000abcd", HideMatch::ExactCase, HideStatus::Absent, 0},
        {"/hide=0000abcd", HideMatch::AnyCase, HideStatus::Found, 0xABCD},
        {"/Hide=1234ABCD x", HideMatch::AnyCase, HideStatus::Found, 0x1234ABCD},
        {"/HIDE=1a2B", HideMatch::AnyCase, HideStatus::Malformed, 0},
        {"/HIDE=0000abcg", HideMatch::ExactCase, HideStatus::Malformed, 0},
        {"/HIDE= 0000abcd", HideMatch::ExactCase, HideStatus::Malformed, 0},
        {"/HIDE=-000abcd", HideMatch::ExactCase, HideStatus::Malformed, 0},
        {"/HIDE=", HideMatch::ExactCase, HideStatus::Malformed, 0},
        {" /HIDE=0000abcd", HideMatch::AnyCase, HideStatus::Absent, 0},
        {"/HIDX=0000abcd", HideMatch::AnyCase, HideStatus::Absent, 0},
        {"/HIDE", HideMatch::ExactCase, HideStatus::Absent, 0},
        {"", HideMatch::AnyCase, HideStatus::Absent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        toolchan::HideArg a = toolchan::ParseHide(c.text, c.match);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.hwnd, c.hwnd);
        // 14 is the six characters of the prefix plus the eight digits. Nothing is consumed in the
        // other two outcomes, so a caller can cut off the consumed length without looking at the
        // status.
        EXPECT_EQ(a.consumed, c.status == HideStatus::Found ? 14u : 0u);
    }
    std::string line = "/HIDE=0000ABCD /NOLOGO @\"x.lnk\"";
    // The blank after the digits is not consumed, so the rest of the command line still begins
    // with it.
    EXPECT_EQ(line.substr(toolchan::ParseHide(line).consumed), " /NOLOGO @\"x.lnk\"");
}

// ---- messages, in one process ----

struct Got {
    // dwData carries the message kind in its upper 16 bits and the sending tool's code in its
    // lower 16.
    uint32_t wParam, dwData;
    std::string bytes;
};

// A window of the test thread: sends to it are handled at once, in the sender's call.
class LocalReceiver {
public:
    LocalReceiver() {
        // The handler captures this, so the object must stay at its address for as long as the
        // window exists. The payload is copied into a string of its own, which lets the test
        // inspect it after the send has returned.
        hwnd = plat::CreateChannelWindow("BlToolChanTest", "local", [this](plat::Hwnd, const plat::WindowMessage& m) {
            got.push_back({m.wParam, m.dwData(), std::string(m.data)});
            return 1u;
        });
    }
    ~LocalReceiver() { plat::DestroyChannelWindow(hwnd); }
    plat::Hwnd hwnd = 0;
    std::vector<Got> got;
};

TEST(ToolChanSend, EachToolsCodeAndThePayloadsOfEveryKind) {
    // The code does not identify a tool uniquely: CCompiler and Selector both send 0x0100, and
    // TaskStamper sends 0.
    const std::pair<Tool, uint16_t> tools[] = {
        {Tool::Assembler, 0x0002},  {Tool::Linker, 0x0004},      {Tool::Downloader, 0x0008},
        {Tool::ScriptRunner, 0x0010}, {Tool::ProgramFileGenerator, 0x0040}, {Tool::BotGenerator, 0x0080},
        {Tool::CCompiler, 0x0100},  {Tool::Selector, 0x0100},    {Tool::TaskStamper, 0x0000},
    };
    for (auto [tool, code] : tools) {
        SCOPED_TRACE(code);
        LocalReceiver r;
        ASSERT_NE(r.hwnd, 0u);
        ToolChannel ch(tool, r.hwnd);
        EXPECT_EQ(ch.code(), code);
        ch.SendStart();
        ch.SendText("Hello\n");
        ch.SendTextW(u"\u00e9!");
        ch.SendLife();
        ch.SendValue(4, 0x1234);
        ch.SendEnd(2);
        // One record for each of the six sends; this has to be an ASSERT because the lines below
        // index up to got[5].
        ASSERT_EQ(r.got.size(), 6u);
        for (const Got& g : r.got) EXPECT_EQ(g.wParam, r.hwnd);
        EXPECT_EQ(r.got[0].dwData, 0x00010000u | code);
        // The s suffix matters in these expectations: a plain literal would be cut at its first
        // zero byte when turned into a string.
        EXPECT_EQ(r.got[0].bytes, "\0\0"s);
        EXPECT_EQ(r.got[1].dwData, 0x00020000u | code);
        // The terminating zero is part of the payload, so six characters of text travel as seven
        // bytes.
        EXPECT_EQ(r.got[1].bytes, "Hello\n\0"s);
        EXPECT_EQ(r.got[2].dwData, 0x00030000u | code);
        // Wide text goes as 16-bit units, low byte first, with a two-byte terminator: 0xE9 becomes
        // E9 00, the exclamation mark 21 00, then 00 00.
        EXPECT_EQ(r.got[2].bytes, "\xe9\0!\0\0\0"s);
        EXPECT_EQ(r.got[3].dwData, 0x00040000u | code);
        // Values are two bytes, low byte first, so 0x1234 arrives as 34 12.
        EXPECT_EQ(r.got[4].bytes, "\x34\x12"s);
        EXPECT_EQ(r.got[5].dwData, 0x80000000u | code);
        EXPECT_EQ(r.got[5].bytes, "\x02\0"s);
    }
}

TEST(ToolChanSend, TextStopsAtAZeroByteAndRelayKeepsTheMessage) {
    LocalReceiver r;
    ASSERT_NE(r.hwnd, 0u);
    ToolChannel ch(Tool::Linker, r.hwnd);
    // Passed as a string object so that the zero byte and the characters behind it really reach
    // SendText, which sends "ab" and one terminator.
    ch.SendText("ab\0cd"s);
    ch.SendText("");
    ch.SendText("50%\r");
    // This channel's own code is 0x0010, yet the relayed message must still show code 0x0002:
    // Relay leaves dwData alone and does not stamp in the relaying tool's code.
    ToolChannel runner(Tool::ScriptRunner, r.hwnd);
    runner.Relay(0x80000002, "\x01\x00\x07"s);  // passed on as it came, odd size and all
    ASSERT_EQ(r.got.size(), 4u);
    EXPECT_EQ(r.got[0].bytes, "ab\0"s);
    EXPECT_EQ(r.got[1].bytes, "\0"s);
    EXPECT_EQ(r.got[2].bytes, "50%\r\0"s);
    EXPECT_EQ(r.got[3].dwData, 0x80000002u);
    EXPECT_EQ(r.got[3].wParam, r.hwnd);
    EXPECT_EQ(r.got[3].bytes, "\x01\x00\x07"s);
}

TEST(ToolChanSend, ReceiverSideDecoding) {
    EXPECT_EQ(toolchan::MakeDwData(0x8000, 0x0100), 0x80000100u);
    EXPECT_EQ(toolchan::KindOf(0x00020010), 2);
    EXPECT_EQ(toolchan::CodeOf(0x00020010), 0x0010);
    EXPECT_EQ(toolchan::ValueOf("\x01\x00"s), 1);
    // Only the first two bytes count: FF 80 gives 0x80FF and the third byte is ignored. A payload
    // shorter than two bytes, as in the next check, has no value at all.
    EXPECT_EQ(toolchan::ValueOf("\xff\x80\x05"s), 0x80FF);
    EXPECT_FALSE(toolchan::ValueOf("\x01"s).has_value());
    EXPECT_EQ(toolchan::TextOf("abc\0def"s), "abc");
    EXPECT_EQ(toolchan::TextOf("no zero"), "no zero");
    // The zero unit after "ab" ends the text, so the c behind it is dropped. In the next check the
    // single byte left after the first unit is no full unit and is dropped too.
    EXPECT_EQ(toolchan::TextWOf("a\0b\0\0\0c\0"s), u"ab");
    EXPECT_EQ(toolchan::TextWOf("a\0b"s), u"a");
}

TEST(ToolChanSend, ReceiverThatIsGoneLosesTheMessages) {
    LocalReceiver r;
    // The handle is kept by value, so the channel is built with a non-zero handle whose window no
    // longer exists.
    plat::Hwnd gone = r.hwnd;
    plat::DestroyChannelWindow(gone);
    ToolChannel ch(Tool::Assembler, gone);
    std::string written;
    ch.SetDebugOutput([&](std::string_view s) { written += s; });
    ch.SendStart();
    ch.SendText("x\n");
    ch.SendEnd(0);
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(written, "");  // a named receiver that is gone is not "no receiver"
}

// ---- no receiver ----

TEST(ToolChanNoReceiver, EachToolsDebuggerOutput) {
    // Three policies show here. Assembler and Selector write the text unchanged and nothing for
    // start, life or end. The script runner, downloader and generators write kind and value as
    // NAME(0x0001,0x0000) and add a newline to each text, so "abc\n" comes out followed by an
    // empty line. The others stay silent. Selector and CCompiler share a code but differ here, so
    // the policy depends on the Tool and not on the code.
    const std::pair<Tool, std::string> cases[] = {
        {Tool::Assembler, "abc\n50%\ru\n"},
        {Tool::ScriptRunner,
         "QBUILD(0x0001,0x0000)\nabc\n\n50%\r\nu\n\nQBUILD(0x0004,0x0000)\nQBUILD(0x8000,0x0001)\n"},
        {Tool::Downloader, "QLOAD(0x0001,0x0000)\nabc\n\n50%\r\nu\n\nQLOAD(0x0004,0x0000)\nQLOAD(0x8000,0x0001)\n"},
        {Tool::ProgramFileGenerator,
         "QCODGEN(0x0001,0x0000)\nabc\n\n50%\r\nu\n\nQCODGEN(0x0004,0x0000)\nQCODGEN(0x8000,0x0001)\n"},
        {Tool::BotGenerator,
         "QCODGEN(0x0001,0x0000)\nabc\n\n50%\r\nu\n\nQCODGEN(0x0004,0x0000)\nQCODGEN(0x8000,0x0001)\n"},
        {Tool::Linker, ""},
        {Tool::CCompiler, ""},
        {Tool::Selector, "abc\n50%\ru\n"},
        {Tool::TaskStamper, ""},
    };
    for (const auto& [tool, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(tool));
        // Handle 0 is what stands for having no receiver.
        ToolChannel ch(tool, 0);
        EXPECT_FALSE(ch.hasReceiver());
        std::string written;
        ch.SetDebugOutput([&](std::string_view s) { written += s; });
        ch.SendStart();
        ch.SendText("abc\n");
        ch.SendText("50%\r");
        ch.SendTextW(u"u\n");
        ch.SendLife();
        ch.SendEnd(1);
        // A relayed message leaves no trace in the expected output, even for the tools that write
        // their own messages.
        ch.Relay(0x00020002, "lost\0"s);
        EXPECT_EQ(written, expected);
    }
}

// ---- real processes: faketool sending to toolsink ----

TEST(ToolChanProcess, ReceiverSeesEveryMessageInOrder) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    o.untilEnd = true;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    // No code option is given, so faketool sends with 0x0100, as the expected dwData values show.
    // The end step's value and the exit step's code are separate things: the first goes to the
    // receiver, the second becomes the process's exit code.
    plat::RunResult run = bltest::RunFakeTool(
        {sink.HideArg(), "start", "text:Hello\\n", "life", "textw:Hi", "text:Done", "end:1", "exit:1"});
    ASSERT_EQ(run.outcome, plat::RunOutcome::Exited) << run.error;
    EXPECT_EQ(run.exitCode, 1) << run.errorOutput;
    std::vector<bltest::SinkRecord> got = sink.Finish();
    EXPECT_FALSE(sink.timedOut());
    EXPECT_EQ(sink.exitCode(), 0);
    struct Want {
        uint32_t dwData;
        std::string bytes;
    };
    const std::vector<Want> want = {
        {0x00010100, "\0\0"s}, {0x00020100, "Hello\n\0"s}, {0x00040100, "\0\0"s},
        {0x00030100, "H\0i\0\0\0"s}, {0x00020100, "Done\0"s}, {0x80000100, "\x01\0"s},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(got[i].line);
        EXPECT_EQ(got[i].msg, plat::WM_COPYDATA);
        EXPECT_EQ(got[i].wParam, sink.hwnd());
        EXPECT_EQ(got[i].dwData, want[i].dwData);
        // cbData includes the terminator, for example 7 for "Hello\n" and 6 for the wide "Hi".
        EXPECT_EQ(got[i].cbData, want[i].bytes.size());
        EXPECT_EQ(got[i].bytes, want[i].bytes);
    }
}

TEST(ToolChanProcess, TwoToolsInTurnReachOneReceiverWithTheirCodes) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    // One message from the first tool and two from the second, all sent to the same sink.
    o.count = 3;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    // The stamper sends only its end, with tool code 0.
    EXPECT_EQ(bltest::RunFakeTool({sink.HideArg(), "--code=0", "end:0"}).exitCode, 0);
    EXPECT_EQ(bltest::RunFakeTool({sink.HideArg(), "--code=0x0002", "start", "value:4:0"}).exitCode, 0);
    std::vector<bltest::SinkRecord> got = sink.Finish();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].dwData, 0x80000000u);
    EXPECT_EQ(got[1].dwData, 0x00010002u);
    EXPECT_EQ(got[2].dwData, 0x00040002u);
}

TEST(ToolChanProcess, ToolStillFinishesWhenTheReceiverIsGone) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    o.count = 1;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    EXPECT_EQ(bltest::RunFakeTool({sink.HideArg(), "start"}).exitCode, 0);
    // Collecting the single record ends the sink, so the handle in HideArg is stale for the runs
    // below.
    ASSERT_EQ(sink.Finish().size(), 1u);
    // The sink has ended; a handle that was never given out (below every real one) is the same.
    for (std::string hide : {sink.HideArg(), "/HIDE=00000001"s}) {
        SCOPED_TRACE(hide);
        // The exit code 3 comes from the last step, so seeing it proves that the failed sends did
        // not stop the tool or change its result.
        plat::RunResult run = bltest::RunFakeTool({hide, "start", "text:x\\n", "end:0", "exit:3"});
        ASSERT_EQ(run.outcome, plat::RunOutcome::Exited);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.errorOutput, "");
    }
}

TEST(ToolChanProcess, NoReceiverFollowsTheToolsPolicy) {
    bltest::TempDir dir;
    // Covers the script format: the comment line and the blank line are no steps, and the carriage
    // returns are not part of the step text, since none appears in the expected output.
    std::string script = dir.Write("steps.txt", "# a script file\r\nstart\r\n\r\ntext:Building...\r\nend:1\r\n");
    struct Case {
        const char* code;
        std::string err;
    };
    const Case cases[] = {
        {"--code=0x0010", "QBUILD(0x0001,0x0000)\nBuilding...\nQBUILD(0x8000,0x0001)\n"},
        {"--code=0x0008", "QLOAD(0x0001,0x0000)\nBuilding...\nQLOAD(0x8000,0x0001)\n"},
        {"--code=2", "Building..."},  // the assemblers write the line as it is
        {"--code=0x0100", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        plat::RunResult run = bltest::RunFakeTool({c.code, "--script=" + script, "write:to stdout"});
        ASSERT_EQ(run.outcome, plat::RunOutcome::Exited) << run.error;
        // The script's end step sends the value 1, but without an exit step the process still ends
        // with 0.
        EXPECT_EQ(run.exitCode, 0);
        // The no-receiver text arrives on the error stream, which keeps it apart from what the
        // write step puts on standard output.
        EXPECT_EQ(run.errorOutput, c.err);
        EXPECT_EQ(run.output, "to stdout");
    }
}

// ---- the test programs themselves, which other components' tests lean on ----

TEST(ToolChanHelpers, FakeToolStepsAndRefusals) {
    bltest::TempDir dir;
    std::string touched = dir / "stamp";
    // faketool expands the escapes itself: \x41 becomes A and \t a tab. The exit step ends the run
    // at once, so the last write must not appear.
    plat::RunResult run = bltest::RunFakeTool({"write:a\\x41\\tb", "touch:" + touched, "exit:7", "write:never"});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.output, "aA\tb");
    EXPECT_TRUE(plat::FileExists(touched));

    run = bltest::RunFakeTool({"start", "crash", "end:0"});
    ASSERT_EQ(run.outcome, plat::RunOutcome::Exited);
    // Death by a signal is reported as an ordinary exit with 128 plus the signal number, so the
    // outcome checked above is Exited.
    EXPECT_EQ(run.exitCode, 128 + SIGABRT);

    // A bad script or "/HIDE=" is refused before anything is sent or written.
    const std::vector<std::vector<std::string>> refused = {
        {"write:x", "bogus"}, {"write:x", "end:70000"}, {"write:x", "text:bad\\q"}, {"/HIDE=12", "write:x"}};
    for (const std::vector<std::string>& args : refused) {
        SCOPED_TRACE(args.back());
        run = bltest::RunFakeTool(args);
        EXPECT_EQ(run.exitCode, 64);
        // In the first three lists a valid write step stands before the bad one, so empty output
        // proves that the whole list is checked before its first step runs.
        EXPECT_EQ(run.output, "");
    }
}

TEST(ToolChanHelpers, SinkAnswersWithTheGivenValue) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    o.count = 2;
    o.answer = 7;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    bool delivered = false;
    EXPECT_EQ(plat::SendCopyData(sink.hwnd(), 0, 0x00020002, "x"s, &delivered), 7u);
    EXPECT_TRUE(delivered);
    // A message other than WM_COPYDATA is recorded and counted too: WM_USER + 1 is 1025, and its
    // second parameter, 6, shows up in the record's dwData field with no bytes.
    EXPECT_EQ(plat::SendChannelMessage(sink.hwnd(), plat::WM_USER + 1, 5, 6), 7u);
    std::vector<bltest::SinkRecord> got = sink.Finish();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].line, "msg=74 wParam=00000000 dwData=00020002 cbData=1 bytes=78");
    EXPECT_EQ(got[1].line, "msg=1025 wParam=00000005 dwData=00000006 cbData=0 bytes=");
}

// ---- the silence rule ----

class SilenceEnv : public ::testing::Test {
protected:
    // The variable belongs to the whole test process, so it is removed even after a failed check;
    // otherwise later tests would inherit the limit.
    void TearDown() override { unsetenv(toolchan::kSilenceEnv); }
};

TEST_F(SilenceEnv, LimitComesFromTheTestVariableOnlyWhenItIsAPositiveNumber) {
    unsetenv(toolchan::kSilenceEnv);
    EXPECT_EQ(toolchan::SilenceLimitMs(), 40000);
    // The whole text must be a positive number that fits in 32 signed bits. 2147483647 is
    // accepted, one more falls back to 40000, and so do a leading blank or trailing letters.
    const std::pair<const char*, int32_t> cases[] = {
        {"150", 150}, {"1", 1}, {"2147483647", 2147483647}, {"", 40000}, {"0", 40000}, {"-5", 40000},
        {"12ms", 40000}, {" 150", 40000}, {"2147483648", 40000}, {"99999999999999999999", 40000},
    };
    for (auto [value, limit] : cases) {
        SCOPED_TRACE(value);
        setenv(toolchan::kSilenceEnv, value, 1);
        EXPECT_EQ(toolchan::SilenceLimitMs(), limit);
        // A waiter built without an argument takes its limit from the same variable.
        EXPECT_EQ(toolchan::SilenceWaiter().limitMs(), limit);
    }
}

TEST(ToolChanSilence, EveryMessageReArmsTheDeadline) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const int32_t limit = 100;
    toolchan::SilenceWaiter w(limit);
    EXPECT_FALSE(w.Expired());
    EXPECT_GT(w.RemainingMs(), 0);
    EXPECT_LE(w.RemainingMs(), limit);

    std::this_thread::sleep_for(milliseconds(70));
    // Read before Arm, and the second reading is taken after Expired, so sinceArm is never shorter
    // than the time the waiter itself measured. An expiry with sinceArm below the limit is
    // therefore a real failure and not a slow machine.
    auto beforeArm = Clock::now();
    w.Arm();  // a message came
    std::this_thread::sleep_for(milliseconds(70));
    // 140 ms since the start, but only 70 since the message: still waiting (unless this machine
    // was so slow that the limit really passed since the message).
    bool expired = w.Expired();
    auto sinceArm = Clock::now() - beforeArm;
    EXPECT_TRUE(!expired || sinceArm >= milliseconds(limit));
    if (!expired) {
        // At least 70 of the 100 ms have passed, so at most 30 remain; the extra 1 leaves room for
        // rounding up.
        EXPECT_LE(w.RemainingMs(), limit - 70 + 1);
    }

    // Brings the time since Arm to at least 70 + 40 = 110 ms, past the limit of 100.
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_TRUE(w.Expired());
    // Once the deadline has passed the remainder stays at 0 and does not go negative.
    EXPECT_EQ(w.RemainingMs(), 0);

    toolchan::SilenceWaiter zero(0);
    EXPECT_TRUE(zero.Expired());
    EXPECT_EQ(zero.RemainingMs(), 0);
}

} // namespace
