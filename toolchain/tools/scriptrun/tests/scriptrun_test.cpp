// scriptrun end to end: the built program runs scripts of fake tools in a temporary folder and
// reports to a toolsink receiver (or, without one, to standard error).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

std::string ScriptRunPath() { return bltest::BinDir() + "/scriptrun"; }
std::string FakeToolDir() { return plat::DirOf(bltest::FakeToolPath()); }
// The path scriptrun finds for the plain name "faketool" along QXBIN.
std::string FakeToolFound() { return plat::JoinPath(FakeToolDir(), "faketool"); }

// One message as a short text: tool code, then kind and payload.
std::string Describe(const bltest::SinkRecord& r) {
    uint16_t kind = toolchan::KindOf(r.dwData);
    std::string s = plat::StrPrintf("%04x ", toolchan::CodeOf(r.dwData));
    auto value = toolchan::ValueOf(r.bytes);
    switch (kind) {
    case toolchan::kKindStart: return s + "start";
    case toolchan::kKindLife: return s + "life";
    case toolchan::kKindEnd: return s + "end " + (value ? std::to_string(*value) : "?");
    case toolchan::kKindText: return s + "text " + toolchan::TextOf(r.bytes);
    case toolchan::kKindTextW: return s + "textw " + plat::Utf16ToUtf8(toolchan::TextWOf(r.bytes));
    default: return s + plat::StrPrintf("kind %u ", kind) + (value ? std::to_string(*value) : "?");
    }
}

std::string Err(int n, const std::string& text) { return plat::StrPrintf("0010 text Error(B%04d) : ", n) + text; }

struct RunSpec {
    std::string script;
    bool writeScript = true;
    std::string options;  // between "/HIDE=" and the script path
    bool receiver = true;
    Env env;

    RunSpec& Options(std::string o) { options = std::move(o); return *this; }
    RunSpec& NoReceiver() { receiver = false; return *this; }
    RunSpec& Silence(const char* ms) { env.emplace_back("BL_TOOL_SILENCE_MS", ms); return *this; }
};

RunSpec Script(std::string text) {
    RunSpec s;
    s.script = std::move(text);
    return s;
}

struct Outcome {
    int exitCode = -1;
    plat::RunOutcome outcome = plat::RunOutcome::FailedToStart;
    std::string errorOutput;        // scriptrun's standard error: the debugger output
    std::vector<std::string> msgs;  // what the receiver got, described
    std::vector<bltest::SinkRecord> records;
};

class ScriptRunTest : public ::testing::Test {
protected:
    std::string ScriptPath() const { return dir_ / "make.mak"; }

    Outcome Run(const RunSpec& spec) {
        Outcome out;
        bltest::ToolSink sink;
        if (spec.receiver && !sink.Start()) {
            ADD_FAILURE() << sink.error();
            return out;
        }
        if (spec.writeScript) dir_.Write("make.mak", spec.script);
        // As the build driver starts it: the handle first, the script path in quotes last.
        std::string text = (spec.receiver ? sink.HideArg() + " " : "") + spec.options + "\"" + ScriptPath() + "\"";
        std::vector<std::string> argv{ScriptRunPath()};
        for (std::string& w : plat::SplitCommandLine(text)) argv.push_back(std::move(w));
        plat::RunOptions o;
        o.spawn.workDir = dir_.path();
        o.spawn.mergeStderr = false;
        o.spawn.env = {{plat::kRawCommandLineEnv, text}, {"QXBIN", "/nonexistent;" + FakeToolDir()}};
        o.spawn.env.insert(o.spawn.env.end(), spec.env.begin(), spec.env.end());
        // Far above any run here, and below the 40 s silence limit that the fixes must not wait for.
        o.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, o);
        out.outcome = r.outcome;
        out.exitCode = r.exitCode;
        out.errorOutput = r.errorOutput;
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        if (spec.receiver) {
            out.records = sink.Finish(300);  // everything arrived while scriptrun waited for the sink
            for (const auto& rec : out.records) {
                EXPECT_EQ(rec.msg, plat::WM_COPYDATA);
                EXPECT_EQ(rec.wParam, sink.hwnd());
                out.msgs.push_back(Describe(rec));
            }
        }
        return out;
    }

    // The receiver's view of a run: the runner's start and "Building...", the body, its end.
    static std::vector<std::string> Framed(std::vector<std::string> body, int status) {
        std::vector<std::string> v{"0010 start", "0010 text Building..."};
        v.insert(v.end(), body.begin(), body.end());
        v.push_back("0010 end " + std::to_string(status));
        return v;
    }

    void SetMTime(const std::string& name, time_t seconds) {
        std::string path = dir_ / name;
        if (!plat::FileExists(path)) dir_.Write(name, "x");
        timespec ts[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
    }

    bltest::TempDir dir_;
};

TEST_F(ScriptRunTest, RelaysEveryMessageUnchangedAndInOrder) {
    Outcome o = Run(Script("# a comment : \"x\"\n"
                               "faketool --code=0x0002 start text:line\\x20one\\n life value:5:7 end:0\r\n"
                               "\n"
                               "faketool --code=0x0004 start textw:wide text:progress\\r end:0\n"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed({"0002 start", "0002 text line one\n", "0002 life", "0002 kind 5 7", "0002 end 0",
                              "0004 start", "0004 textw wide", "0004 text progress\r", "0004 end 0"},
                             0));
    // The bytes themselves, terminating zero included.
    ASSERT_EQ(o.records.size(), 12u);
    EXPECT_EQ(o.records[3].dwData, 0x00020002u);
    EXPECT_EQ(o.records[3].bytes, std::string("line one\n\0", 10));
    EXPECT_EQ(o.records[8].dwData, 0x00030004u);
    EXPECT_EQ(o.records[8].bytes, std::string("w\0i\0d\0e\0\0\0", 10));
    EXPECT_EQ(o.records[11].dwData, 0x80000010u);
}

TEST_F(ScriptRunTest, UpToDateRulesSkipTheirCommandUnlessAll) {
    const std::string run = "faketool start text:ran end:0\n";
    struct Case {
        const char* name;
        std::string rule;
        const char* options;
        bool runs;
    };
    const Case cases[] = {
        {"newer target", "out.obj : \"in.asm\" \"missing.h\"\n", "", false},
        {"newer target, /All", "out.obj : \"in.asm\"\n", "/All ", true},
        {"newer target, -All", "out.obj : \"in.asm\"\n", "-All ", true},
        {"newer dependency", "out.obj : \"in.asm\" \"new.h\"\n", "", true},
        {"missing target", "none.obj : \"in.asm\"\n", "", true},
        {"continued list, newer dependency", "out.obj :  /\n\"in.asm\" /\n  \"new.h\"\n", "", true},
        {"continued list, all older", "out.obj :  /\n\"in.asm\" /\n\"missing.h\"\n", "", false},
        {"other case on disk", "OUT.OBJ : \"IN.ASM\"\n", "", false},
    };
    SetMTime("in.asm", 1000);
    SetMTime("out.obj", 2000);
    SetMTime("new.h", 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Run(Script(c.rule + run).Options(c.options));
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.msgs, Framed(c.runs ? std::vector<std::string>{"0100 start", "0100 text ran", "0100 end 0"}
                                        : std::vector<std::string>{},
                                 0));
    }
}

TEST_F(ScriptRunTest, CheckBreakStopsAfterAFailureAndRunsTheCommandBetween) {
    Outcome o = Run(Script("faketool text:first end:1\n"
                               "faketool text:second end:0\n"
                               ":checkbreak\n"
                               "faketool text:third end:0\n"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({"0100 text first", "0100 end 1", "0100 text second", "0100 end 0"}, 1));
}

TEST_F(ScriptRunTest, CheckBreakPassesWhenNothingFailed) {
    Outcome o = Run(Script("faketool end:0\n:CheckBreak\nfaketool text:after end:0\n"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed({"0100 end 0", "0100 text after", "0100 end 0"}, 0));
}

TEST_F(ScriptRunTest, AFailureWithoutCheckBreakStillFailsTheBuild) {
    Outcome o = Run(Script("faketool end:1\nfaketool text:later end:0\n"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({"0100 end 1", "0100 text later", "0100 end 0"}, 1));
}

TEST_F(ScriptRunTest, ASilentToolTimesOutAndIsEnded) {
    Outcome o = Run(Script("faketool start sleep:1500 touch:late\nfaketool text:never end:0\n").Silence("300"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({"0100 start", Err(1005, "'" + FakeToolFound() + "' time out")}, 1));
    // The hung tool was ended, not left to go on behind the build.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_FALSE(plat::FileExists(dir_ / "late"));
}

TEST_F(ScriptRunTest, SignsOfLifeKeepASlowToolAlive) {
    Outcome o = Run(Script("faketool start sleep:450 life sleep:450 life sleep:450 end:0\n").Silence("1000"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed({"0100 start", "0100 life", "0100 life", "0100 end 0"}, 0));
}

// With the normal 40 s limit: a tool that ends without its end message is noticed at its exit.
// One that failed so (a crash) is told as timed out and stops the build; one that exited with 0
// counts as done.
TEST_F(ScriptRunTest, AToolThatEndsWithoutItsEndMessageIsNoticedAtItsExit) {
    const std::string timedOut = Err(1005, "'" + FakeToolFound() + "' time out");
    struct Case {
        const char* steps;
        int status;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"start text:x crash", 1, {timedOut}},
        {"start text:x exit:3", 1, {timedOut}},
        {"start text:x exit:0", 0, {"0100 text next", "0100 end 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        Outcome o = Run(Script(std::string("faketool ") + c.steps + "\nfaketool text:next end:0\n"));
        EXPECT_EQ(o.exitCode, c.status);
        std::vector<std::string> body{"0100 start", "0100 text x"};
        body.insert(body.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(o.msgs, Framed(body, c.status));
    }
}

TEST_F(ScriptRunTest, ScriptErrorsStopTheBuild) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"missing program", "faketool text:a end:0\nnosuchtool a b\nfaketool text:b end:0\n",
         Err(1002, "Command file 'nosuchtool' not found")},
        {"missing quoted program", "\"/no/such/tool\" < x\n", Err(1002, "Command file '/no/such/tool' not found")},
        {"unknown control line", "faketool text:a end:0\n:Stop\nfaketool text:b end:0\n",
         Err(1007, "Unrecognized command")},
        {"end of file inside the list", "faketool text:a end:0\nout.obj : \"a.asm\" /\n", Err(1006, "Invalid format")},
        {"quote left open", "faketool text:a end:0\nout.obj : \"a.asm\n", Err(1006, "Invalid format")},
        {"end of file after the rule", "faketool text:a end:0\nout.obj : \"a.asm\"\n",
         Err(1008, "No execution line")},
        {"end of file after a continued rule", "faketool text:a end:0\nout.obj : /\n\"a.asm\"\n",
         Err(1008, "No execution line")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = Run(Script(c.script));
        EXPECT_EQ(o.exitCode, 1);
        std::vector<std::string> body;
        if (c.script.rfind("faketool", 0) == 0) body = {"0100 text a", "0100 end 0"};
        body.push_back(c.message);
        EXPECT_EQ(o.msgs, Framed(body, 1));
    }
}

TEST_F(ScriptRunTest, AMissingScriptIsAnOpenError) {
    Outcome o = Run([] { RunSpec s; s.writeScript = false; return s; }());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({Err(1001, "'" + ScriptPath() + "' open error")}, 1));
}

TEST_F(ScriptRunTest, ArgumentTextLimits) {
    struct Case {
        bool receiver;
        size_t length;
        bool runs;
    };
    const Case cases[] = {{true, 1012, true}, {true, 1013, false}, {false, 1023, true}, {false, 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string args = "--code=0x0010 touch:ran text:";
        args += std::string(c.length - args.size() - 6, 'a') + " end:0";
        ASSERT_EQ(args.size(), c.length);
        ::unlink((dir_ / "ran").c_str());
        RunSpec spec = Script("faketool " + args + "\n");
        if (!c.receiver) spec.NoReceiver();
        Outcome o = Run(spec);
        EXPECT_EQ(o.exitCode, c.runs ? 0 : 1);
        EXPECT_EQ(plat::FileExists(dir_ / "ran"), c.runs);
        std::string tooLong = "Error(B1004) : Command argument too long";
        if (c.receiver) {
            EXPECT_EQ(o.msgs.size() == 4 && o.msgs[2] == "0010 text " + tooLong, !c.runs);
        } else {
            EXPECT_EQ(o.errorOutput.find(tooLong + "\n") != std::string::npos, !c.runs);
        }
    }
}

// Without "/HIDE=" the commands run without a receiver and end when their process does; the
// runner's own messages and the tools' debugger output go to standard error.
TEST_F(ScriptRunTest, WithoutAReceiverCommandsRunAndEndAtTheirExit) {
    Outcome o = Run(Script("faketool --code=0x0010 start text:child touch:one\n"
                               "faketool touch:two exit:2\n"
                               "faketool touch:three\n").NoReceiver());
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(plat::FileExists(dir_ / "one"));
    EXPECT_TRUE(plat::FileExists(dir_ / "two"));
    EXPECT_TRUE(plat::FileExists(dir_ / "three"));
    EXPECT_EQ(o.errorOutput,
              "QBUILD(0x0001,0x0000)\nBuilding...\nQBUILD(0x0001,0x0000)\nchild\nQBUILD(0x8000,0x0001)\n");
}

TEST_F(ScriptRunTest, WithoutAReceiverASuccessfulBuildEndsWithStatusZero) {
    Outcome o = Run(Script("faketool touch:one\n").NoReceiver());
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(plat::FileExists(dir_ / "one"));
    EXPECT_EQ(o.errorOutput, "QBUILD(0x0001,0x0000)\nBuilding...\nQBUILD(0x8000,0x0000)\n");
}

// A quoted program path with " < ", and a plain name found in the current folder: the child gets
// its argument words and, for its own reading, the text exactly as the script wrote it.
TEST_F(ScriptRunTest, ProgramForms) {
    const std::string tool = "#!/bin/sh\n"
                             "printf '%s\\n' \"$BL_RAW_CMDLINE\" > \"$(dirname \"$0\")/raw.txt\"\n"
                             "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n";
    std::string spaced = dir_.Write("my tools/my tool", tool);
    ASSERT_EQ(::chmod(spaced.c_str(), 0755), 0);
    std::string plain = dir_.Write("plaintool", tool);
    ASSERT_EQ(::chmod(plain.c_str(), 0755), 0);
    std::string notExec = dir_.Write("notexec", "#!/bin/sh\n");

    Outcome o = Run(Script("\"" + spaced + "\" < @\"cmd file.txt\"\n"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed({}, 0));
    std::string raw = dir_.Read("my tools/raw.txt");
    EXPECT_EQ(raw.rfind("/HIDE=", 0), 0u) << raw;
    EXPECT_EQ(raw.size(), 14 + std::string(" < @\"cmd file.txt\"\n").size());  // "/HIDE=" and 8 digits
    EXPECT_TRUE(plat::IEndsWith(raw, " < @\"cmd file.txt\"\n")) << raw;
    std::string args = dir_.Read("my tools/args.txt");
    EXPECT_EQ(args.substr(0, 7), "[/HIDE=");
    EXPECT_TRUE(plat::IEndsWith(args, "][<][@cmd file.txt]")) << args;

    o = Run(Script("plaintool a \"b c\"\n").NoReceiver());
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(dir_.Read("raw.txt"), "a \"b c\"\n");
    EXPECT_EQ(dir_.Read("args.txt"), "[a][b c]");

    o = Run(Script("\"" + notExec + "\" < x\nfaketool end:0\n"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({Err(1003, "Unable to execute '" + notExec + "'")}, 1));
}

} // namespace
