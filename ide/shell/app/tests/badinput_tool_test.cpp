// The command-line build (mcubench --rebuildall --silence --output<log> <project>) under bad input:
// damaged option and project files, tools that cannot write, a running IDE, faulty devices. Each
// case ends in its time with a non-zero exit and a message that names the cause, and leaves the
// user's files as they were. Two projects of one folder built at once each get their own program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    int exitCode = -1;
    std::string log;  // the log file's text and the program's own output
    double seconds = 0;
    bool timedOut = false;
};

// The record frame of the option file: type, u16 length, payload, a checksum that makes the
// record's bytes sum to 0.
struct OptRecord {
    size_t at;
    uint8_t type;
    size_t length;  // payload and checksum
};

std::vector<OptRecord> OptRecords(const std::string& bytes) {
    std::vector<OptRecord> out;
    for (size_t at = 0; at + 3 <= bytes.size();) {
        size_t length = static_cast<uint8_t>(bytes[at + 1]) | static_cast<uint8_t>(bytes[at + 2]) << 8;
        if (length == 0 || at + 3 + length > bytes.size()) break;
        out.push_back({at, static_cast<uint8_t>(bytes[at]), length});
        at += 3 + length;
    }
    return out;
}

void FixSum(std::string& bytes, const OptRecord& r) {
    uint8_t sum = 0;
    for (size_t i = r.at; i < r.at + 2 + r.length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    bytes[r.at + 2 + r.length] = static_cast<char>(-sum);
}

class BadInputBuild : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"", "c"}) {
            const fs::path from = fs::path(BL_SOURCE_DIR) / "examples/QX48R30" / folder;
            for (const auto& e : fs::directory_iterator(from))
                if (e.is_regular_file())
                    dir_.Write(std::string("p/") + folder + (*folder ? "/" : "") + e.path().filename().string(),
                               *plat::ReadFileBytes(e.path().string()));
        }
        plat::MakeDirectories(dir_ / "run", 0700);
        dir_.Write("config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    }

    std::string Project(const std::string& name = "demo", const std::string& folder = "p") {
        return dir_ / (folder + "/" + name + ".pjtx");
    }

    // The build; `extra` goes after the build options, `wrapper` before the program (a limit).
    struct Run {
        Env env;
        std::vector<std::string> extra;
        std::vector<std::string> wrapper;
    };
    Outcome Build(const std::string& project, const Run& run = {}, int timeoutMs = 90000) {
        const std::string log = project.substr(0, project.rfind('.')) + "-build.log";
        plat::RunOptions o;
        o.timeoutMs = timeoutMs;
        o.spawn.workDir = plat::DirOf(project);
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir_ / "run"},
                       {"XDG_CONFIG_HOME", dir_ / "config"}};
        for (const auto& e : run.env) o.spawn.env.push_back(e);
        std::vector<std::string> argv = run.wrapper;
        for (const std::string& a : {program_.empty() ? std::string(BL_BIN_DIR) + "/mcubench" : program_,
                                     std::string("--rebuildall"),
                                     std::string("--silence"), "--output" + log})
            argv.push_back(a);
        for (const std::string& a : run.extra) argv.push_back(a);
        argv.push_back(project);
        const auto start = std::chrono::steady_clock::now();
        plat::RunResult r = plat::Run(argv, o);
        Outcome out;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.timedOut = r.outcome == plat::RunOutcome::TimedOut;
        out.exitCode = r.outcome == plat::RunOutcome::Exited ? r.exitCode : -1;
        out.log = r.output + r.errorOutput + Utf16Text(log);
        ::unlink(log.c_str());
        return out;
    }

    // The IDE's log is UTF-16LE with a byte-order mark; the test reads its ASCII.
    static std::string Utf16Text(const std::string& path) {
        std::string out;
        if (auto bytes = plat::ReadFileBytes(path))
            for (size_t i = 2; i + 1 < bytes->size(); i += 2) out += (*bytes)[i];
        return out;
    }

    // The user's files of the folder with these extensions, by path; what the builds make is left
    // out. A project that opens is saved again as after every build, so its file is compared only
    // where it must not open.
    std::map<std::string, std::string> Files(const std::vector<std::string>& extensions) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "p")) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
                files[e.path().string()] = *plat::ReadFileBytes(e.path().string());
        }
        return files;
    }
    static std::vector<std::string> Sources() { return {".opt", ".asm", ".c", ".par"}; }

    // A build that must fail: in its time, with a non-zero exit and `cause` in its log, and every
    // file of those kinds that was there before it as it was.
    void ExpectRefused(const std::string& project, const std::string& cause, const Run& run = {}, double seconds = 45,
                       const std::vector<std::string>& kept = Sources()) {
        const auto before = Files(kept);
        Outcome o = Build(project, run);
        EXPECT_FALSE(o.timedOut);
        EXPECT_LT(o.seconds, seconds);
        EXPECT_NE(o.exitCode, 0) << o.log;
        EXPECT_NE(o.log.find(cause), std::string::npos) << o.log;
        const auto after = Files(kept);
        for (const auto& [path, bytes] : before) {
            auto it = after.find(path);
            ASSERT_NE(it, after.end()) << path << " is gone";
            EXPECT_TRUE(it->second == bytes) << path << " changed";
        }
    }

    bltest::TempDir dir_;
    std::string program_;  // another mcubench than the build's
};

// The example's options differ from the chip's defaults (its watchdog is on), so that a file put
// back to the defaults would show. Each damage stops the build with its message, and the file
// stays as it was: only the option dialog may replace it.
TEST_F(BadInputBuild, DamagedOptionFilesStopTheBuildAndStayAsTheyAre) {
    const std::string optName = "p/demo.opt", opt = dir_ / optName;
    const std::string original = dir_.Read(opt);
    const std::vector<OptRecord> records = OptRecords(original);
    ASSERT_GE(records.size(), 5u);
    auto find = [&](uint8_t type, int comentClass) {
        for (const OptRecord& r : records)
            if (r.type == type && (comentClass < 0 || static_cast<uint8_t>(original[r.at + 4]) == comentClass)) return r;
        ADD_FAILURE() << "no record " << int(type);
        return records.front();
    };
    const OptRecord options = find(0x50, -1), version = find(0x88, 2);
    std::string flipped = original;
    flipped[options.at + 3 + 8] ^= 0x01;
    std::string newer = original;
    newer[version.at + 5] = static_cast<char>(newer[version.at + 5] + 1);
    FixSum(newer, version);
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string cause;
    };
    const Case cases[] = {
        {"cut by its last byte", [&] { dir_.Write(optName, original.substr(0, original.size() - 1)); }, "Invalid OPT format!"},
        {"a byte flipped in its options", [&] { dir_.Write(optName, flipped); }, "Invalid OPT format!"},
        {"empty", [&] { dir_.Write(optName, ""); }, "Invalid OPT format!"},
        {"made for another version of the chip file", [&] { dir_.Write(optName, newer); }, "Please Review the mask option"},
        {"a folder in its place", [&] { ::unlink(opt.c_str()), plat::MakeDirectories(opt); },
         "Unable to open '" + dir_ / "p/demo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        ExpectRefused(Project(), c.cause);
        ::rmdir(opt.c_str());
        EXPECT_FALSE(plat::FileExists(dir_ / "p/demo.TSK") && plat::FileExists(dir_ / "p/demo.COD"));
    }
    // The file whole again: the build runs.
    dir_.Write(optName, original);
    Outcome o = Build(Project());
    EXPECT_EQ(o.exitCode, 0) << o.log;
    EXPECT_EQ(dir_.Read(opt), original);
}

// A counted list of the project file that counts more than it holds: the project opens with the
// entries the file holds, the list that stops short said once, without an endless run of
// messages; the build runs.
TEST_F(BadInputBuild, ListCountsLargerThanTheirEntriesAreReadAsFarAsTheyGo) {
    const std::string pjtx = dir_.Read(Project());
    const std::string list = "<CBreakpoint m_nOCDSBreak=\"105\" Count=\"0\" />";
    ASSERT_NE(pjtx.find(list), std::string::npos);
    const std::string brk = "<CSymbolicBreak m_bEnable=\"0\" m_bRead=\"0\" m_bValid=\"1\" m_bWrite=\"0\" m_space=\"0\">"
                            "<m_content m_type=\"0\" m_wValue=\"0\" m_xValue=\"0\"/>"
                            "<m_external m_type=\"0\" m_wValue=\"0\" m_xValue=\"0\"/>"
                            "<LOCATION m_sString1=\"\" m_sString2=\"\" m_type=\"3\" m_wValue=\"16\" m_wValue2=\"-1\"/>"
                            "</CSymbolicBreak>";
    for (const char* count : {"4000000000", "1000"}) {
        SCOPED_TRACE(count);
        std::string damaged = pjtx;
        damaged.replace(damaged.find(list), list.size(),
                        std::string("<CBreakpoint m_nOCDSBreak=\"105\" Count=\"") + count + "\"><_0>" + brk +
                            "</_0></CBreakpoint>");
        dir_.Write("p/demo.pjtx", damaged);
        Outcome o = Build(Project(), {}, 60000);
        EXPECT_FALSE(o.timedOut);
        EXPECT_LT(o.seconds, 30);
        EXPECT_EQ(o.exitCode, 0) << o.log;
        size_t said = 0;
        for (size_t at = o.log.find("Error:Invalid pointer"); at != std::string::npos;
             at = o.log.find("Error:Invalid pointer", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << o.log;
        // Nothing changed in the project: the build leaves its file as it was.
        EXPECT_EQ(dir_.Read(Project()), damaged);
    }
}

// A tool that cannot write its output fails the build in words: the assembler's object, kcc2's
// output, a chip format file that is a folder (which the assembler must not pass over for the
// bundled one), and files that may grow no further (a disk that fills up), which end the linker
// before it can say so.
TEST_F(BadInputBuild, ToolsThatCannotWriteOrReadFailTheBuild) {
    struct Case {
        const char* name;
        const char* project;
        const char* folder;  // made in the way of a file the build needs, or none
        const char* cause;
        Run run;
    };
    const Case cases[] = {
        {"the assembler's object", "p/demo", "p/demo.OBJ", "Unable to write file '", {}},
        {"kcc2's output", "p/c/demo", "p/c/demo.ASM", "/p/c/demo.ASM", {}},
        {"a chip format file", "p/demo", "p/QX48R30.fmt", "QX48R30.fmt'", {}},
        {"a file size limit", "p/demo", nullptr, "'binder' was ended by signal 25", {{}, {}, {"prlimit", "--fsize=20000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder) plat::MakeDirectories(dir_ / c.folder);
        ExpectRefused(dir_ / (std::string(c.project) + ".pjtx"), c.cause, c.run);
        if (c.folder) fs::remove_all(dir_ / c.folder);
    }
}

// A build that downloads (-d) to an emulator that fails: the device is named as the cause at
// once, and its polls do not hold up the tools (a hung ICE once stretched a C build past the
// tools' time limit, which then blamed the compile).
TEST_F(BadInputBuild, FaultyEmulatorsAreNamedAsTheCauseInTime) {
    dir_.Write("config/Benchline/Benchline.INI", "[connect]\nmode=EMULATION\n");
    const struct {
        const char* ice;  // the variable that attaches it
        const char* fault;
    } cases[] = {
        {"QXVICE", "timeout"}, {"QXVICE", "disconnect"}, {"QXVICE", "busy"}, {"QXVICE", "checksum"},
        {"QXVUICE", "timeout"}, {"QXVUICE", "disconnect"}, {"QXVUICE", "busy"}, {"QXVUICE", "checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ice) + "_FAULT=" + c.fault);
        Run run{{{c.ice, "QX48R30"}, {std::string(c.ice) + "_FAULT", c.fault}, {"QXBIN", BL_BIN_DIR}}, {"-d"}, {}};
        ExpectRefused(Project("demo", "p/c"), "Unable to connect to Varnel ICE.", run, 20);
    }
}

// Another IDE that runs takes no command-line build: the build runs here.
TEST_F(BadInputBuild, ASilentBuildBuildsWhileAnotherIdeRuns) {
    bltest::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ / "run").c_str());
    plat::Hwnd running = plat::CreateChannelWindow("Oakmere", "Benchline", [](plat::Hwnd, const plat::WindowMessage&) {
        return 0u;
    });
    ASSERT_NE(running, 0u);
    Outcome o = Build(Project());
    plat::DestroyChannelWindow(running);
    EXPECT_EQ(o.exitCode, 0) << o.log;
    EXPECT_TRUE(plat::FileExists(dir_ / "p/demo.TSK")) << o.log;
}

// demo.pjtx and demo1.pjtx of one folder share their C source, so its object and listing: built at
// once, each still gets the program it gets alone.
TEST_F(BadInputBuild, TwoProjectsOfOneFolderBuiltAtOnceEachGetTheirOwnProgram) {
    std::map<std::string, std::string> alone;
    for (const char* name : {"demo", "demo1"}) {
        Outcome o = Build(Project(name, "p/c"));
        ASSERT_EQ(o.exitCode, 0) << o.log;
        alone[name] = dir_.Read(dir_ / ("p/c/" + std::string(name) + ".TSK"));
    }
    ASSERT_NE(alone["demo"], alone["demo1"]);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Outcome a, b;
        std::thread other([&] { b = Build(Project("demo1", "p/c")); });
        a = Build(Project("demo", "p/c"));
        other.join();
        EXPECT_EQ(a.exitCode, 0) << a.log;
        EXPECT_EQ(b.exitCode, 0) << b.log;
        EXPECT_TRUE(dir_.Read(dir_ / "p/c/demo.TSK") == alone["demo"]);
        EXPECT_TRUE(dir_.Read(dir_ / "p/c/demo1.TSK") == alone["demo1"]);
    }
}

// A folder name with backslashes is a name on this system, but the project file and the tools
// would read them as separators: "a/b/..\..\esc" would build "esc" two levels up. The project
// is refused, and neither folder gains or loses a file.
// A tool folder without its tool-chain file: the IDE says so once, as it starts, and goes on
// without the file's chip lists (an assembly program builds).
TEST_F(BadInputBuild, AMissingToolChainFileIsSaidOnceAtTheStart) {
    const std::string bin = dir_ / "bin";
    ASSERT_TRUE(plat::MakeDirectories(bin));
    ASSERT_EQ(bltest::LinkToolFolder(BL_BIN_DIR, bin, "QXIDE.xml"), "");
    program_ = bin + "/mcubench";
    // Emulation with no emulator there: nothing is connected that would read the file's lists.
    dir_.Write("config/Benchline/Benchline.INI", "[connect]\nmode=EMULATION\n");
    const Outcome o = Build(Project());
    EXPECT_EQ(o.exitCode, 0) << o.log;
    const std::string box = "MessageBox:Unable to load '" + bin + "/QXIDE.xml'";
    const size_t at = o.log.find(box);
    ASSERT_NE(at, std::string::npos) << o.log;
    EXPECT_EQ(o.log.find(box, at + 1), std::string::npos) << "once";
    EXPECT_LT(at, o.log.find("Linking...")) << "before the build";
}

TEST_F(BadInputBuild, AProjectInAFolderWhoseNameHoldsABackslashIsRefused) {
    const std::string odd = "p/a/b/..\\..\\esc";
    for (const std::string& folder : {odd, std::string("p/esc")})
        for (const auto& e : fs::directory_iterator(dir_ / "p"))
            if (e.is_regular_file()) dir_.Write(folder + "/" + e.path().filename().string(), dir_.Read(e.path().string()));
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "p")) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    ExpectRefused(Project("demo", odd), "holds a backslash", {}, 45, {".opt", ".asm", ".c", ".par", ".pjtx"});
    const auto after = listing();
    EXPECT_EQ(after, before);
}

} // namespace
