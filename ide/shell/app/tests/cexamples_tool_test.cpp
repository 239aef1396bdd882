// The C projects of examples/ built by mcubench in command-line mode, as scripts/demo builds them
// (kcc2, or the version-1 compiler ccpick1 picks, with its embedded assembler, and binder with the
// tool chain's libraries), then run in the simulator: each leaves in data memory and on its ports
// what examples/README.md says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/ovenmodel.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"

namespace fs = std::filesystem;

namespace {

class CExample : public ::testing::Test {
protected:
    // Builds the project `name` of examples/<chip>/<folder> with the IDE in its own copy; false with
    // the log on failure.
    bool Build(const std::string& chip, const std::string& folder = "c", const std::string& name = "demo") {
        Copy(chip, folder, name);
        return RunIde();
    }

    // The example's own copy, set up as scripts/demo has it.
    void Copy(const std::string& chip, const std::string& folder = "c", const std::string& name = "demo") {
        name_ = name;
        const fs::path from = fs::path(BL_SOURCE_DIR) / "examples" / chip / folder;
        project_ = dir_ / (chip + "/" + folder);
        for (const auto& e : fs::directory_iterator(from))
            if (e.is_regular_file())
                if (auto bytes = plat::ReadFileBytes(e.path().string()))
                    dir_.Write(chip + "/" + folder + "/" + e.path().filename().string(), *bytes);
        plat::MakeDirectories(dir_ / "run", 0700);
        // As scripts/demo sets it: the simulator is the debug target.
        dir_.Write("config/Benchline/Benchline.INI", "[connect]\nmode=SIMULATION\n");
    }

    // The IDE's command-line rebuild of the copy; `env` adds to or replaces the run's settings.
    bool RunIde(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        plat::RunOptions o;
        o.timeoutMs = 120000;
        o.spawn.workDir = project_;
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir_ / "run"},
                       {"XDG_CONFIG_HOME", dir_ / "config"}};
        for (const auto& [key, value] : env) {
            auto it = std::find_if(o.spawn.env.begin(), o.spawn.env.end(), [&](const auto& e) { return e.first == key; });
            if (it != o.spawn.env.end()) it->second = value;
            else o.spawn.env.push_back({key, value});
        }
        const std::string log = project_ + "/build.log";
        plat::RunResult r = plat::Run({std::string(BL_BIN_DIR) + "/mcubench", "--rebuildall", "--silence", "--output" + log,
                                       project_ + "/" + name_ + ".pjtx"},
                                      o);
        exitCode_ = r.outcome == plat::RunOutcome::Exited ? r.exitCode : -1;
        log_ = r.output + r.errorOutput + Utf16Log(log);
        return exitCode_ == 0 && plat::FileExists(task()) &&
               log_.find("Unable to connect") == std::string::npos;
    }

    // The IDE's log is UTF-16LE with a byte-order mark; this test reads its ASCII.
    static std::string Utf16Log(const std::string& path) {
        std::string out;
        if (auto bytes = plat::ReadFileBytes(path))
            for (size_t i = 2; i + 1 < bytes->size(); i += 2) out += (*bytes)[i];
        return out;
    }

    // The public symbols of the map file: name -> data or program address.
    std::map<std::string, uint32_t> Symbols() {
        std::map<std::string, uint32_t> symbols;
        auto text = plat::ReadFileBytes(project_ + "/" + name_ + ".MAP");
        if (!text) return symbols;
        // The lines of the symbol lists: "     0040h              _count" (a bit: "0041h[0]").
        std::istringstream in(*text);
        for (std::string l; std::getline(in, l);) {
            std::istringstream words(l);
            std::string address, name, rest;
            if (!(words >> address >> name) || (words >> rest)) continue;
            const size_t h = address.find('h');
            if (h == 0 || h == std::string::npos || address.find_first_not_of("0123456789abcdefABCDEF") != h) continue;
            symbols.emplace(name, static_cast<uint32_t>(std::stoul(address.substr(0, h), nullptr, 16)));
        }
        return symbols;
    }

    // The data address of a public C variable.
    uint32_t At(const std::string& name) {
        auto symbols = Symbols();
        auto it = symbols.find("_" + name);
        EXPECT_NE(it, symbols.end()) << name;
        return it == symbols.end() ? 0 : it->second;
    }

    std::string task() const { return project_ + "/" + name_ + ".TSK"; }

    void CountsTimerTicks(const std::string& name);
    void LightsTheLcd(const std::string& name);

    bltest::TempDir dir_;
    std::string project_, name_;
    int exitCode_ = -1;
    std::string log_;
};

// The timer runs one count per instruction cycle: it overflows, and interrupts, every 256 cycles.
// The same source builds with kcc2 (demo.pjtx) and with the version-1 chain, where ccpick1 runs
// kcc1a for the one-bank chip (demo1.pjtx).
TEST_F(CExample, QX48C10CountsTimerTicksOnPortA) {
    for (const char* name : {"demo", "demo1"}) {
        SCOPED_TRACE(name);
        CountsTimerTicks(name);
    }
}

void CExample::CountsTimerTicks(const std::string& name) {
    ASSERT_TRUE(Build("QX48C10", "c", name)) << exitCode_ << "\n" << log_;
    bltest::SimRun run("QX48C10", task());
    ASSERT_TRUE(run.ok()) << run.error();
    const uint32_t count = At("count");
    for (uint64_t cycles : {20'000u, 60'000u}) {
        run.RunFor(cycles - run.core().cycles());
        SCOPED_TRACE(cycles);
        // Every tick is counted: the main loop takes less than a tick's time per round.
        EXPECT_NEAR(run.Ram(count), (cycles / 256) & 0xFF, 2);
        EXPECT_EQ(run.Ram(0x13), 0);  // port A: outputs
        // Port A shows one bit of the pattern table, XORed with the count.
        const uint8_t shown = run.core().PortPins(0) ^ run.Ram(count);
        EXPECT_TRUE(shown != 0 && (shown & (shown - 1)) == 0) << int(shown);
    }
}

// The time base interrupts every 256 cycles; each interrupt lights the next LCD segment with its
// commons, and the main loop counts 0 to 99 on port B from the routine in program bank 1. The same
// source builds with kcc2 (demo.pjtx) and with the version-1 chain, where ccpick1 runs kcc1c for
// the chip with two ROM banks (demo1.pjtx).
TEST_F(CExample, QX48R30LightsTheLcdAndCountsOnPortBFromBank1) {
    for (const char* name : {"demo", "demo1"}) {
        SCOPED_TRACE(name);
        LightsTheLcd(name);
    }
}

void CExample::LightsTheLcd(const std::string& name) {
    ASSERT_TRUE(Build("QX48R30", "c", name)) << exitCode_ << "\n" << log_;
    auto symbols = Symbols();
    ASSERT_TRUE(symbols.count("_count_up"));
    EXPECT_GE(symbols["_count_up"], 0x2000u) << "count_up lies in program bank 1";
    bltest::SimRun run("QX48R30", task());
    ASSERT_TRUE(run.ok()) << run.error();
    const uint32_t ticks = At("ticks"), segment = At("segment");
    // Halfway: the first segments are lit, the rest still dark.
    run.RunFor(16 * 256);
    const int lit = run.Ram(segment);
    EXPECT_NEAR(lit, 16, 2);
    for (int n = 0; n < 32; ++n) EXPECT_EQ(run.Ram(0x140 + n), n < lit ? (0x0F >> (3 - (n & 3))) : 0) << n;
    // After a round of all 32 segments every one shows its commons, and the LCD is on.
    run.RunFor(40 * 256);
    for (int n = 0; n < 32; ++n) EXPECT_EQ(run.Ram(0x140 + n), 0x0F >> (3 - (n & 3))) << n;
    EXPECT_TRUE(run.core().lcdOn());
    // On each entry of count_up, port B shows the count that its last call left.
    for (uint64_t more : {1000u, 3777u, 12345u}) {
        run.RunFor(more);
        ASSERT_TRUE(run.RunTo(symbols["_count_up"], 10000));
        EXPECT_EQ(run.Ram(ticks + 1), 100);  // the limit
        EXPECT_LT(run.Ram(ticks), 100);
        EXPECT_EQ(run.core().PortPins(1), run.Ram(ticks));
        EXPECT_EQ(run.Ram(0x15), 0);  // port B: outputs
    }
}

// Each falling edge on PA0 is an external interrupt that selects the next mode; port C shows the
// sum of the table 8 ... 1 in data bank 2 (24H), the sum times 2 and times 4 from the ROM word
// table, and the character '6' of the ROM string, then the sum again.
TEST_F(CExample, QX66X50ShowsItsTableSumInTheModeEachPressSelects) {
    ASSERT_TRUE(Build("QX66X50")) << exitCode_ << "\n" << log_;
    bltest::SimRun run("QX66X50", task());
    ASSERT_TRUE(run.ok()) << run.error();
    const uint32_t mode = At("mode");
    run.core().DrivePins(0, 0xFF);
    run.RunFor(5000);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.Ram(0x260 + i), 8 - i) << i;
    EXPECT_EQ(run.Ram(0x17), 0);  // port C: outputs
    for (int shown : {0x24, 0x48, 0x90, int('6'), 0x24, 0x48}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(run.core().PortPins(2), shown);
        const uint8_t before = run.Ram(mode);
        run.core().DrivePins(0, 0xFE);  // pressed: PA0 low
        run.RunFor(3000);
        run.core().DrivePins(0, 0xFF);
        run.RunFor(3000);
        EXPECT_EQ(run.Ram(mode), (before + 1) & 3);
    }
}

// The two-file firmware of clib/ reads a command line with the C library (memset, memcpy, strlen,
// strncmp, strcpy, toupper, isdigit, atoi, abs): "set -42" gives the setting -42 and 42 on port C,
// "SET Q42" is refused.
TEST_F(CExample, QX66X50ReadsACommandLineWithTheCLibrary) {
    ASSERT_TRUE(Build("QX66X50", "clib")) << exitCode_ << "\n" << log_;
    bltest::SimRun run("QX66X50", task());
    ASSERT_TRUE(run.ok()) << run.error();
    const uint32_t done = At("done");
    for (int slice = 0; slice < 100 && run.Ram(done) != 0xA5; ++slice) run.RunFor(1000);
    ASSERT_EQ(run.Ram(done), 0xA5);
    const uint32_t setting = At("setting");
    EXPECT_EQ(static_cast<int16_t>(run.Ram(setting) | run.Ram(setting + 1) << 8), -42);
    EXPECT_EQ(run.Ram(At("ok")), 1);
    EXPECT_EQ(run.Ram(At("bad")), 0);
    const std::string text = "SET -42";
    uint8_t sum = 0;
    for (char c : text) sum = static_cast<uint8_t>(sum + c);
    EXPECT_EQ(run.Ram(At("sum")), sum);
    const uint32_t line = At("line"), copy = At("copy");
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(run.Ram(line + static_cast<uint32_t>(i)), i < text.size() ? text[i] : 0) << i;
        EXPECT_EQ(run.Ram(copy + static_cast<uint32_t>(i)), i < text.size() ? (i == 4 ? 'Q' : text[i]) : 0) << i;
    }
    EXPECT_EQ(run.Ram(0x17), 0);  // port C: outputs
    EXPECT_EQ(run.core().PortPins(2), 42);
}

// The oven controller on each chip that holds it: after each of a run of ticks every variable of
// the program holds what the C model computes, the filter's float to the bit.
TEST_F(CExample, TheOvenControllerComputesWhatCSays) {
    for (const char* chip : {"QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        ASSERT_TRUE(Build(chip, "thermo")) << exitCode_ << "\n" << log_;
        auto symbols = Symbols();
        auto at = [&](const char* name) {
            EXPECT_TRUE(symbols.count(std::string("_") + name)) << name;
            return symbols[std::string("_") + name];
        };
        bltest::SimRun run(chip, task());
        ASSERT_TRUE(run.ok()) << run.error();
        auto u8 = [&](uint32_t a) { return run.Ram(a); };
        auto u16 = [&](uint32_t a) { return uint16_t(run.Ram(a) | run.Ram(a + 1) << 8); };
        auto u32 = [&](uint32_t a) { return uint32_t(u16(a) | uint32_t(u16(a + 2)) << 16); };
        const uint32_t steps = at("steps"), ctl = at("ctl"), live = at("live"), last = at("last");
        bltest::OvenModel model;
        bool alarmSeen = false, coolSeen = false;
        for (uint16_t n = 1; n <= 40; ++n) {
            SCOPED_TRACE(n);
            model.Step();
            // Stop where the main loop has just finished tick n.
            for (int slice = 0; slice < 200 && u16(steps) < n; ++slice) run.RunFor(2000);
            ASSERT_EQ(u16(steps), n);
            EXPECT_GE(u16(at("ticks")), n);
            EXPECT_EQ(u8(at("position")), model.position);
            uint32_t bits;
            std::memcpy(&bits, &model.filtered, 4);
            EXPECT_EQ(u32(at("filtered")), bits);
            EXPECT_EQ(int16_t(u16(at("previous"))), model.previous);
            EXPECT_EQ(u8(ctl), model.state);
            EXPECT_EQ(u8(ctl + 1), model.duty);
            EXPECT_EQ(u16(ctl + 2), model.inState);
            EXPECT_EQ(int8_t(u8(ctl + 4)), model.trend);
            EXPECT_EQ(u8(at("alarms")), model.alarms);
            EXPECT_EQ(u32(at("energy")), model.energy);
            for (auto [a, st] : {std::pair{live, &model.live}, std::pair{last, &model.last}}) {
                EXPECT_EQ(int16_t(u16(a)), st->min);
                EXPECT_EQ(int16_t(u16(a + 2)), st->max);
                EXPECT_EQ(int32_t(u32(a + 4)), st->sum);
                EXPECT_EQ(u16(a + 8), st->count);
            }
            EXPECT_EQ(int16_t(u16(at("last_mean"))), model.lastMean);
            EXPECT_EQ(run.core().PortPins(0), model.port);
            alarmSeen |= model.state == 2;
            coolSeen |= model.state == 3;
        }
        // The run passes through every state: preheat, hold, the alarm, cooling, hold and preheat.
        EXPECT_TRUE(alarmSeen && coolSeen);
        EXPECT_EQ(model.state, 0);
        EXPECT_EQ(run.Ram(0x13), 0);  // port A: outputs
    }
}

// A project whose source the compiler rejects: the build stops before the link, the log holds the
// compiler's line, and mcubench ends with exit code 4.
TEST_F(CExample, ACompileErrorFailsTheCommandLineBuild) {
    ASSERT_TRUE(Build("QX48C10")) << log_;
    dir_.Write("QX48C10/c/demo.c", "void main(void) { count = 1; }\n");
    fs::remove(task());
    plat::RunOptions o;
    o.timeoutMs = 120000;
    o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir_ / "run"}, {"XDG_CONFIG_HOME", dir_ / "config"}};
    plat::RunResult r = plat::Run({std::string(BL_BIN_DIR) + "/mcubench", "--rebuildall", "--silence",
                                   "--output" + project_ + "/again.log", project_ + "/demo.pjtx"},
                                  o);
    EXPECT_EQ(r.exitCode, 4);
    const std::string log = Utf16Log(project_ + "/again.log");
    EXPECT_NE(log.find("Error(C2129)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Linking"), std::string::npos) << log;
    EXPECT_FALSE(plat::FileExists(task()));
}

// The build's work files (the compiler's error log, the program-file generator's parameters, the
// copy of a ready object) are the build's own: a user's "<source>.LOG" and "<project>.CGN" beside
// the project, a link of such a name, and a file of the object's name in the temporary folder stay
// as they were.
TEST_F(CExample, TheBuildsWorkFilesLeaveTheUsersFilesOfThoseNamesAlone) {
    Copy("QX48C10");
    // A ready object of the user's goes into the program too; the program file is an OTP file.
    const std::string util = dir_.Write("QX48C10/c/util.asm", "        PUBLIC util\nUTILS   .SECTION 'CODE'\nutil:   RET\n");
    plat::RunOptions a;
    a.spawn.workDir = project_;
    const plat::RunResult assembled =
        plat::Run({std::string(BL_BIN_DIR) + "/mnemox", "/chip=QX48C10", "util.asm,", "util.obj"}, a);
    ASSERT_EQ(assembled.exitCode, 0) << assembled.output << assembled.errorOutput;
    auto pjtx = plat::ReadFileBytes(project_ + "/demo.pjtx");
    ASSERT_TRUE(pjtx);
    std::string text = *pjtx;
    for (auto [from, to] : {std::pair<std::string, std::string>{"m_bOtpFile=\"0\"", "m_bOtpFile=\"1\""},
                            {"<m_listOfSources Count=\"1\">", "<m_listOfSources Count=\"2\">"},
                            {"<_0 Value=\"./demo.c\" Attribute=\"0\" StartAddr=\"-1\" EndAddr=\"-1\" />",
                             "<_0 Value=\"./demo.c\" Attribute=\"0\" StartAddr=\"-1\" EndAddr=\"-1\" />"
                             "<_1 Value=\"./util.obj\" Attribute=\"0\" StartAddr=\"-1\" EndAddr=\"-1\" />"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    dir_.Write("QX48C10/c/demo.pjtx", text);
    const std::string tmp = dir_ / "tmp";
    ASSERT_TRUE(plat::MakeDirectories(tmp));
    const std::map<std::string, std::string> mine = {{project_ + "/demo.LOG", "my notes on the build\n"},
                                                     {project_ + "/demo.CGN", "[mine]\n"},
                                                     {tmp + "/util.obj", "my object\n"},
                                                     {dir_ / "notes.txt", "linked notes\n"}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "files" : "a link");
        for (const auto& [path, bytes] : mine) {
            fs::remove(path);
            ASSERT_TRUE(plat::WriteFileAtomic(path, bytes));
        }
        if (round == 1) {
            fs::remove(project_ + "/demo.LOG");
            fs::create_symlink(dir_ / "notes.txt", project_ + "/demo.LOG");
        }
        ASSERT_TRUE(RunIde({{"TMPDIR", tmp}})) << exitCode_ << "\n" << log_;
        EXPECT_TRUE(plat::FileExists(project_ + "/demo.OTP")) << log_;
        for (const auto& [path, bytes] : mine) {
            if (round == 1 && path == project_ + "/demo.LOG") continue;
            EXPECT_EQ(plat::ReadFileBytes(path), bytes) << path;
        }
        if (round == 1) {
            EXPECT_TRUE(fs::is_symlink(project_ + "/demo.LOG"));
            EXPECT_EQ(fs::read_symlink(project_ + "/demo.LOG"), fs::path(dir_ / "notes.txt"));
        }
    }
}

// Builds into one folder take turns whatever their runtime folder: while another holds the folder,
// a build started with a runtime folder of its own waits, says so, and builds when it is free.
TEST_F(CExample, BuildsIntoOneFolderTakeTurnsWhateverTheirRuntimeFolder) {
    Copy("QX48C10");
    const int folder = ::open(project_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    plat::MakeDirectories(dir_ / "run2", 0700);
    bool built = false;
    std::thread other([&] { built = RunIde({{"XDG_RUNTIME_DIR", dir_ / "run2"}}); });
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_FALSE(plat::FileExists(task())) << "the build did not wait for the folder";
    ::flock(folder, LOCK_UN);
    ::close(folder);
    other.join();
    EXPECT_TRUE(built) << exitCode_ << "\n" << log_;
    EXPECT_NE(log_.find("Waiting for another build in '" + project_), std::string::npos) << log_;
}

// A project and a source with names as long as a folder takes build under those names: the
// compiler, its assembler and the linker take whole paths of more than 256 bytes.
TEST_F(CExample, NamesAsLongAsAFolderTakesBuild) {
    Copy("QX48C10");
    const std::string stem(240, 'q');
    auto pjtx = plat::ReadFileBytes(project_ + "/demo.pjtx");
    auto source = plat::ReadFileBytes(project_ + "/demo.c");
    auto option = plat::ReadFileBytes(project_ + "/demo.opt");
    ASSERT_TRUE(pjtx && source && option);
    std::string text = *pjtx;
    for (auto [from, to] : {std::pair<std::string, std::string>{"m_sProjectName=\"demo\"", "m_sProjectName=\"" + stem + "\""},
                            {"Value=\"./demo.c\"", "Value=\"./" + stem + ".c\""}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    dir_.Write("QX48C10/c/" + stem + ".pjtx", text);
    dir_.Write("QX48C10/c/" + stem + ".c", *source);
    dir_.Write("QX48C10/c/" + stem + ".opt", *option);
    name_ = stem;
    ASSERT_GT((project_ + "/" + stem + ".LST").size(), 256u);
    ASSERT_TRUE(RunIde()) << exitCode_ << "\n" << log_;
    for (const char* ext : {".OBJ", ".LST", ".MAP"})
        EXPECT_TRUE(plat::FileExists(project_ + "/" + stem + ext)) << ext;
    // No output under a part of its name.
    for (const auto& e : fs::directory_iterator(project_)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(stem.substr(0, 100), 0) == 0) {
            EXPECT_EQ(n.rfind(stem + ".", 0), 0u) << n;
        }
    }
}

} // namespace
