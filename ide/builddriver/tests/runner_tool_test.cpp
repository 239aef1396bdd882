// The tool runner: every example project builds through it into its task and program files;
// tool output reaches the output pane line by line in the order it came; a failing, missing,
// slow or cancelled tool fails the build and nothing after it runs.
#include <chrono>
#include <filesystem>
#include <thread>

#include "builddriver/buildenv.h"
#include "text/longlines.h"
#include "builddriver/toolrunner.h"
#include "builddriver/vendor.h"
#include "buildfixture.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "project/workspace.h"
#include "testing/toolsink.h"

using namespace build;

namespace {

class Runner : public buildtest::BuildFixture {
protected:
    void SetUp() override {
        BuildFixture::SetUp();
        host.emulator = true;  // a target is there; the builds below have nothing to download
    }
    void TearDown() override {
        SetToolTimeLimit(40000);
        BuildFixture::TearDown();
    }
    // A command that runs faketool with these steps.
    static QBUILDCMDLINE Fake(const std::string& steps, const std::string& input = {}, const std::string& output = {}) {
        return {bltest::FakeToolPath(), "faketool " + steps, input, output, {}};
    }
    int Run(std::vector<QBUILDCMDLINE> commands, bool rebuildAll = true) {
        CQBuilder b(host, &p, &chip);
        b.m_commands.assign(commands.begin(), commands.end());
        return RunToolCommands(b, rebuildAll);
    }
    bool Has(const std::string& text) const {
        return std::find(host.output.begin(), host.output.end(), text) != host.output.end();
    }
    std::string Output() const {
        std::string all;
        for (const auto& l : host.output) all += l + "\n";
        return all;
    }
};

TEST_F(Runner, EveryExampleBuildsItsTaskAndProgramFiles) {
    bltest::ScopedEnv qxbin("QXBIN", bltest::BinDir().c_str());
    host.emulation = true;  // the COD output is made in emulation mode
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory()) continue;
        std::string chipName = entry.path().filename().string();
        SCOPED_TRACE(chipName);
        std::string work = dir / chipName;
        buildtest::OpenedExample ex;
        ASSERT_NO_FATAL_FAILURE(ex.Open(entry.path(), work, {"demo.asm", "demo.opt", "demo.pjtx"}));
        project::CQXIdeProject* proj = ex.proj;
        chipinfo::CChipInfo& info = ex.info;
        host.output.clear();
        CQBuilder b(host, proj, &info);
        if (seen++ == 0) {
            // The whole road of a build, with no target connected: the tools succeed, the
            // download cannot, and the build says so.
            host.emulator = false;
            EXPECT_EQ(b.Build(BuildJob::kProject, true, ""), 0);
            EXPECT_TRUE(Has("Warning:Unable to connect to Varnel ICE.")) << Output();
            host.emulator = true;
        } else {
            ASSERT_EQ(b.PrepareCommands(), 1) << Output();
            b.m_downloadLines.clear();
            EXPECT_EQ(b.RunCommands(true), 1) << Output();
        }
        EXPECT_TRUE(plat::FileExists(work + "/demo.OBJ")) << Output();
        EXPECT_TRUE(plat::FileExists(work + "/demo.TSK")) << Output();
        // A chip that is only programmed from a program file writes its OTP file in place of the COD file.
        EXPECT_TRUE(plat::FileExists(work + (info.m_bOtpOnly ? "/demo.OTP" : "/demo.COD"))) << Output();
        for (const std::string& line : host.output) EXPECT_NE(line.rfind("Error", 0), 0u) << line;
        b.Clean(false);
    }
    EXPECT_GE(seen, 3);
}

// The C projects of the examples, through the version-2 compiler's selector: a build either makes
// its task and program files or fails with the compiler's own lines and makes none.
TEST_F(Runner, EveryCExampleBuildsOrFailsCleanly) {
    bltest::ScopedEnv qxbin("QXBIN", bltest::BinDir().c_str());
    host.emulation = true;
    auto saved = VendorTable();
    CVendor v2;
    v2.m_nToolID = 2;
    v2.m_items.push_back({"kcc2.EXE", "V2.47", 0x020407, ""});  // the release the C projects name
    VendorTable() = {v2};
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory() || !std::filesystem::exists(entry.path() / "c")) continue;
        std::string chipName = entry.path().filename().string();
        SCOPED_TRACE(chipName);
        ++seen;
        std::string work = dir / ("c-" + chipName);
        buildtest::OpenedExample ex;
        ASSERT_NO_FATAL_FAILURE(ex.Open(entry.path(), work, {"c/demo.c", "c/demo.pjtx", "demo.opt"}));
        project::CQXIdeProject* proj = ex.proj;
        chipinfo::CChipInfo& info = ex.info;
        ASSERT_EQ(proj->m_nCrossToolVendor, 2);
        host.output.clear();
        auto b = CreateBuilder(host, proj->m_nCrossToolVendor, proj, &info);
        auto& q = static_cast<CQBuilder&>(*b);
        ASSERT_EQ(q.PrepareCommands(), 1) << Output();
        q.m_downloadLines.clear();
        int result = q.RunCommands(true);
        EXPECT_EQ(plat::FileExists(work + "/demo.TSK"), result == 1) << Output();
        EXPECT_EQ(plat::FileExists(work + "/demo.COD"), result == 1) << Output();
        if (result == 0) {
            // The compiler says why, in its own lines; the runner adds none of its own.
            bool told = false;
            for (const std::string& line : host.output) told |= line.find("Error(") != std::string::npos;
            EXPECT_TRUE(told) << Output();
            EXPECT_EQ(Output().find("Error(Q"), std::string::npos) << Output();
        }
        // A source the compiler rejects fails the build before the link.
        if (seen == 1) {
            std::filesystem::remove(work + "/demo.TSK");
            dir.Write("c-" + chipName + "/demo.c", "void main(void) { int x = ; }\n");
            host.output.clear();
            q.m_commands.clear();
            q.m_objects.clear();
            ASSERT_EQ(q.PrepareCommands(), 1);
            q.m_downloadLines.clear();
            EXPECT_EQ(q.RunCommands(true), 0);
            EXPECT_FALSE(plat::FileExists(work + "/demo.TSK"));
            EXPECT_NE(Output().find("demo.c"), std::string::npos) << Output();
        }
        q.Clean(false);
    }
    VendorTable() = saved;
    EXPECT_GE(seen, 3);
}

TEST_F(Runner, ToolLinesArriveWholeAndInOrder) {
    // A line in two pieces, a CR LF line end, a last line without a line feed, then a second tool.
    ASSERT_EQ(Run({Fake("write:one\\ntw sleep:150 write:o\\r\\nthree"), Fake("write:four\\nfive\\n")}), 1) << Output();
    std::vector<std::string> expect{"one", "two ", "three", "four", "five"};
    std::vector<std::string> got;
    for (const auto& l : host.output)
        if (std::find(expect.begin(), expect.end(), l) != expect.end()) got.push_back(l);
    EXPECT_EQ(got, expect) << Output();
}

TEST_F(Runner, EachToolFindsTheProjectFolderAndTheChipCopyWhileTheIdeKeepsItsOwn) {
    bltest::ScopedEnv lib("QXLIB", "/user/lib");
    bltest::ScopedEnv cfg("QXCFG", "/user/chips;");
    CQBuilder b(host, &p, &chip);
    b.m_strToolChipFolder = "/tmp/copy;";  // as a reduced chip format copy leaves it
    b.m_commands.assign({Fake("env:QXLIB env:QXCFG"), Fake("env:QXLIB")});
    EXPECT_EQ(b.RunBuild(true), 1) << Output();
    const std::string expect = "QXLIB=/user/lib;" + plat::DirOf(p.GetFilePath()) + ";";
    EXPECT_EQ(std::count(host.output.begin(), host.output.end(), expect), 2) << Output();
    EXPECT_TRUE(Has("QXCFG=/tmp/copy;")) << Output();
    EXPECT_STREQ(std::getenv("QXLIB"), "/user/lib");
    EXPECT_STREQ(std::getenv("QXCFG"), "/user/chips;");
    // The next build starts from the user's values again.
    b.DropChipFormatCopy();
    b.m_commands.assign({Fake("env:QXLIB env:QXCFG")});
    host.output.clear();
    EXPECT_EQ(b.RunBuild(true), 1);
    EXPECT_EQ(std::count(host.output.begin(), host.output.end(), expect), 1) << Output();
    EXPECT_TRUE(Has("QXCFG=/user/chips;")) << Output();
}

TEST_F(Runner, FailingOrMissingToolStopsTheBuild) {
    host.emulator = false;  // a download phase reached would warn
    struct Case {
        QBUILDCMDLINE first;
        std::string line;  // the runner's own line; "" when the tool reported for itself
    } cases[] = {
        {Fake("write:bad\\n exit:3"), ""},
        {Fake("crash"), ""},
        {{"/nonexistent/qxtool", "qxtool a.c", {}, {}, {}}, "Error(Q1002) : Unable to execute '/nonexistent/qxtool'"},
        {{"qxtool.EXE", "qxtool.EXE a.c", {}, {}, {}}, "Error(Q1002) : Unable to execute 'qxtool'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.commandLine);
        host.output.clear();
        std::string after = dir / "after";
        EXPECT_EQ(Run({c.first, Fake("touch:" + after)}), 0);
        EXPECT_FALSE(plat::FileExists(after)) << "nothing runs after a failed tool";
        if (c.line.empty())
            EXPECT_EQ(Output().find("Error(Q"), std::string::npos) << Output();
        else
            EXPECT_TRUE(Has(c.line)) << Output();
        EXPECT_FALSE(Has("Warning:Unable to connect to Varnel ICE.")) << "no download after a failure";
    }
}

// Whether a failed tool told the user why comes from what the tool said itself: the real
// assembler's own error and warning lines, a tool that fails silently, one that crashes.
// The numbered error lines the build and the debugger write: each code has its own words, and a
// code outside the table gives the bare number.
TEST(BuildErrorText, EachCodeHasItsWords) {
    const std::pair<int, std::string> cases[] = {
        {1003, "Error(Q1003) : Unable to create '/tmp/my proj/demo.TSK'"},
        {1004, "Error(Q1004) : Time out"},
        {1009, "Error(Q1009) : Unable to open '/tmp/my proj/demo.DBG'"},
        {1010, "Error(Q1010) : "},
    };
    for (const auto& [code, line] : cases) {
        const std::string insert = code == 1003 ? "/tmp/my proj/demo.TSK" : "/tmp/my proj/demo.DBG";
        EXPECT_EQ(FormatBuildErrorText(code, insert), line);
    }
}

TEST_F(Runner, AFailedToolIsToldOnceWhetherOrNotItSaidWhy) {
    bltest::ScopedEnv qxbin("QXBIN", bltest::BinDir().c_str());
    struct Case {
        const char* what;
        std::string source;  // assembled by the real assembler, when given
        std::string steps;   // else faketool's steps
        int result;
        std::string toolLine;    // a line the tool wrote ("" for none)
        std::string runnerLine;  // the runner's own line ("" for none)
    } cases[] = {
        {"an assembly error", "        ORG 0\n        BOGUS 1\n        END\n", "", 0, "\t1 Errors, 0 Warnings", ""},
        {"a warning only", "M MACRO X, Y\n        MOV A, X\n        ENDM\n        M 10H\n", "", 1, "\t0 Errors, 1 Warnings", ""},
        {"a tool's own error line", "", "write:Error:\\x20disk\\x20full\\n exit:2", 0, "Error: disk full", ""},
        {"a silent failure", "", "write:working\\n exit:3", 0, "working", "Error: 'faketool' ended with exit code 3"},
        {"a crash", "", "crash", 0, "", "Error: 'faketool' was ended by signal 6 (Aborted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.output.clear();
        int result = 0;
        if (!c.source.empty()) {
            CQBuilder b(host, &p, &chip);
            result = b.Build(BuildJob::kAssemble, false, dir.Write("one.asm", c.source));
        } else {
            result = Run({Fake(c.steps)});
        }
        EXPECT_EQ(result, c.result) << Output();
        if (!c.toolLine.empty()) {
            EXPECT_TRUE(Has(c.toolLine)) << Output();
        }
        int runnerLines = 0;
        for (const std::string& l : host.output) runnerLines += l.rfind("Error: '", 0) == 0;
        EXPECT_EQ(runnerLines, c.runnerLine.empty() ? 0 : 1) << Output();
        if (!c.runnerLine.empty()) {
            EXPECT_TRUE(Has(c.runnerLine)) << Output();
        }
    }
}

TEST_F(Runner, CancelAndTimeLimitEndTheRunningTool) {
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "time limit");
        host.output.clear();
        std::string late = dir / (cancel ? "late-c" : "late-t");
        std::string next = dir / "next";
        // The tool prints steadily: output does not hold the time limit off.
        std::string steps;
        for (int i = 0; i < 12; ++i) steps += " write:tick\\n sleep:100";
        std::thread canceller;
        if (cancel)
            canceller = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                CancelBuild();
            });
        else
            SetToolTimeLimit(400);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Run({Fake(steps + " touch:" + late), Fake("touch:" + next)}), 0);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        if (canceller.joinable()) canceller.join();
        EXPECT_LT(ms, 2500);
        EXPECT_TRUE(Has(cancel ? "Error: Build stopped" : "Error(Q1004) : Time out")) << Output();
        EXPECT_TRUE(Has("tick"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(plat::FileExists(late)) << "the tool was ended, not left running";
        EXPECT_FALSE(plat::FileExists(next));
    }
}

TEST_F(Runner, UpToDateCommandsAreSkipped) {
    std::string in = dir.Write("in.asm", "x"), out = dir.Write("out.obj", "y");
    std::filesystem::last_write_time(in, std::filesystem::last_write_time(out) - std::chrono::seconds(10));
    std::string ran1 = dir / "ran1", ran2 = dir / "ran2", ran3 = dir / "ran3";
    ASSERT_EQ(Run({Fake("write:skipped\\n touch:" + ran1, in, out), Fake("touch:" + ran2, "", out),
                   Fake("touch:" + ran3, dir / "gone.asm", out)},
                  false),
              1);
    EXPECT_FALSE(plat::FileExists(ran1)) << "output newer than input";
    EXPECT_FALSE(Has("skipped"));
    EXPECT_TRUE(plat::FileExists(ran2)) << "an empty input always runs";
    EXPECT_FALSE(plat::FileExists(ran3)) << "a missing input is skipped";
    // Rebuild All runs everything.
    ASSERT_EQ(Run({Fake("touch:" + ran1, in, out)}, true), 1);
    EXPECT_TRUE(plat::FileExists(ran1));
}

TEST_F(Runner, TaskFileIsEncodedAfterTheLink) {
    bltest::ScopedEnv qxbin("QXBIN", (std::string(BL_TEST_DIR) + "/idebuild_encoder").c_str());
    std::string binder = dir / "binder";  // the linker, as the runner tells it by its path
    std::filesystem::create_symlink(bltest::FakeToolPath(), binder);
    // A later tool whose folder only is named like the linker: the image is encoded once.
    std::string after = dir / "binder-tools";
    std::filesystem::create_directory(after);
    after += "/touch";
    std::filesystem::create_symlink(bltest::FakeToolPath(), after);
    std::string header(32, '\0');
    header[12] = 4;  // four bytes of code
    std::string next = dir / "next";
    struct Case {
        std::string task;
        int result;
        std::string encoded;  // the code after the run
    } cases[] = {
        {header + "\x01\x02\x03\x04", 1, "\x5B\x58\x59\x5E"},
        {header, 0, ""},  // the code the header counts is not there
    };
    for (const Case& c : cases) {
        host.output.clear();
        std::filesystem::remove(next);
        dir.Write("demo.TSK", c.task);
        EXPECT_EQ(Run({{binder, "binder write:linked\\n", {}, {}, {}}, {after, "touch touch:" + next, {}, {}, {}}}), c.result)
            << Output();
        EXPECT_TRUE(Has("Encoding Tsk File..."));
        EXPECT_EQ(dir.Read("demo.TSK").substr(32), c.encoded);
        EXPECT_EQ(Has("Error: Failed to encode tsk file"), c.result == 0) << Output();
        EXPECT_EQ(plat::FileExists(next), c.result == 1);
    }
}

TEST_F(Runner, LongSourceLinesRefuseTheBuild) {
    text::PathValueTable_Set("/src/a.c", 12, 2050);
    text::PathValueTable_Set("/src/b.c", 3, 4000);
    std::string ran = dir / "ran";
    EXPECT_EQ(Run({Fake("touch:" + ran)}), 0);
    text::PathValueTable_Clear();
    EXPECT_FALSE(plat::FileExists(ran));
    ASSERT_EQ(host.output.size(), 2u);
    EXPECT_EQ(host.output[0], "Error: /src/a.c 12: The line length(2050 Bytes) longer than the limit(2048 Bytes)");
    EXPECT_EQ(host.output[1], "Error: /src/b.c 3: The line length(4000 Bytes) longer than the limit(2048 Bytes)");
}

TEST_F(Runner, DownloadPhaseGates) {
    struct Case {
        const char* name;
        bool emulator;
        int32_t iceKind, adapterState;
        bool download;  // a download asked for on the command line
        bool lines;     // the builder has download lines
        int result;
        std::string line;
        int exitStatus;
    } cases[] = {
        {"no target", false, 0, 0, false, true, 0, "Warning:Unable to connect to Varnel ICE.", 0},
        {"no target, download asked", false, 0, 0, true, true, 0, "Warning:Unable to connect to Varnel ICE.", 5},
        {"adapter not connected", true, 5, 0, false, true, 0, "Error: Tapbridge is not connected", 0},
        {"adapter error", true, 5, 1, false, true, 0, "Error: link lost", 0},
        {"nothing to download", true, 0, 0, false, false, 1, "", 0},
        {"no downloader module", true, 0, 0, false, true, 0, "Error(Q1001) : Cannot find 'flashfeed.so'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.output.clear();
        host.exitStatus = 0;
        host.emulator = c.emulator;
        host.iceKind = c.iceKind;
        host.adapterState = c.adapterState;
        host.adapterError = "link lost";
        CQBuilder b(host, &p, &chip);
        b.m_request.asked.download = c.download;
        if (c.lines) b.m_downloadLines.push_back("/HIDE=00000000 /OID=00000000 /CHKDLL=0 /MCU=QX48C10 \"x.tsk\"");
        EXPECT_EQ(RunDownloadPhase(b), c.result);
        if (c.line.empty())
            EXPECT_TRUE(host.output.empty()) << Output();
        else
            EXPECT_EQ(host.output, std::vector<std::string>{c.line});
        EXPECT_EQ(host.exitStatus, c.exitStatus);
    }
}

TEST_F(Runner, UnbondedPinCheckReadsTheCallTree) {
    struct Case {
        const char* text;
        int kind;
        int found;
    } cases[] = {
        {"Call Tree\n  main\n    _Init_Unbonded_Pins   \n", 1, 1},
        {"Call Tree\n  main\n    INIT_UNBONDED_PINS\n", 2, 1},
        {"Call Tree\n  main\n    INIT_UNBONDED_PINS\n", 1, 0},
        {"_Init_Unbonded_Pins\nCall Tree\n  main\n", 1, 0},               // outside the section
        {"Call Tree\n  main\n\n  _Init_Unbonded_Pins\n", 1, 0},            // an empty line ends it
        {"Call Tree\n  a\nX\nCall Tree\r\n\t_Init_Unbonded_Pins\r\n", 1, 1}, // a second section
        {"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MapCallsUnbondedInit(c.kind, dir.Write("demo.MAP", c.text)), c.found);
    }
    EXPECT_EQ(MapCallsUnbondedInit(1, dir / "none.MAP"), 0);

    // A project that asks for the check and whose map lacks the call gets the warning, and its map
    // is removed when the project does not keep one.
    p.m_nVersion = 3;
    p.m_bHaveUnpinned = 1;
    p.m_bCheckPin = 1;
    p.m_bMapFile = 0;
    dir.Write("demo.MAP", "Memory\n");
    CQBuilder b(host, &p, &chip);
    host.output.clear();
    RunPostBuildSteps(b, true);
    EXPECT_EQ(b.m_nUnbondedResult, 0);
    EXPECT_NE(Output().find("Warning:The unbonded pin initialisation function Init_Unbonded_Pins is not called"),
              std::string::npos)
        << Output();
    EXPECT_FALSE(plat::FileExists(dir / "demo.MAP"));
}

} // namespace
