// icp-run at a shell: the engine module loaded from the tool folder programs the virtual adapter's
// chip through iceport's connection, as the IDE has it; its texts are printed and the adapter's
// dump holds the program; faults in the programming set end the run with their text and exit 1.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/fs.h"
#include "platform/process.h"
#include "records/record.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

std::string Rec(uint8_t type, std::string payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

std::string Data(uint32_t address, const std::string& bytes) {
    return Rec(0x65, std::string{char(address), char(address >> 8), char(address >> 16), char(address >> 24)} + bytes);
}

TEST(IcpRun, ProgramsTheAdaptersChipAndEndsFaultsWithTheirText) {
    bltest::TempDir dir;
    std::string program;
    for (int i = 0; i < 600; ++i) program += char(i * 7 + 1);
    const std::string file =
        dir.Write("demo.OTP", Rec(0xC0, std::string("\x83\x04\x01\x00\x11\0\0\0\xFF\x3F\x01\0", 12)) + Data(0, program) +
                                  Data(0x8000, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
    struct Case {
        const char* fault;
        int exitCode;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 0, {"Erasing Program", "stage: option", "Downloading Option", "stage: program", "Downloading Program",
                 "Download OK and IC is locked!"}},
        {"timeout@program", 1, {"error: Command Timeout"}},
        {"disconnect@program", 1, {"error: Tapbridge is Disconnected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string dump = dir / (std::string("d") + c.fault + ".bin");
        plat::RunOptions o = bltest::ToolOptions(dir.path());
        o.spawn.env.push_back({"QXVTAP", "QX48R30"});
        o.spawn.env.push_back({"QXVTAP_DUMP", dump});
        o.spawn.env.push_back({"QXVTAP_FAULT", c.fault});
        const auto start = std::chrono::steady_clock::now();
        const plat::RunResult r = plat::Run({bltest::BinDir() + "/icp-run", file}, o);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        std::vector<std::string> lines;
        for (size_t at = 0; at < r.output.size();) {
            const size_t end = r.output.find('\n', at);
            const std::string line = r.output.substr(at, end - at);
            if (line.rfind("virtual adapter:", 0) != 0) lines.push_back(line);
            at = end == std::string::npos ? r.output.size() : end + 1;
        }
        EXPECT_EQ(lines, c.lines) << r.output;
        if (c.exitCode == 0) {
            const std::optional<std::string> dumped = plat::ReadFileBytes(dump);
            ASSERT_TRUE(dumped);
            ASSERT_EQ(dumped->size(), 0x8000u);
            EXPECT_EQ(dumped->substr(0, program.size()), program);
            EXPECT_EQ(dumped->find_first_not_of('\0', program.size()), std::string::npos);
        }
    }
}

// A file the programmer refuses is refused whole before anything reaches the chip: no erase, no
// program, exit 1 with the programmer's text; the chip keeps what it held.
TEST(IcpRun, AFileThatCannotBeProgrammedLeavesTheChipAsItWas) {
    bltest::TempDir dir;
    const std::string head = Rec(0xC0, std::string("\x83\x04\x01\x00\x11\0\0\0\xFF\x3F\x01\0", 12));
    const std::string option = Data(0x8000, std::string("\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    const std::string cut = dir.Write("cut.OTP", head);
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    } cases[] = {
        {"cut after the head", cut, "error: The file '" + cut + "' holds no programming data!"},
        {"an unknown record", dir.Write("odd.OTP", head + Data(0, "\x01\x02") + Rec(0x42, "\x01\x02") + option),
         "error: Invalid file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dump = dir / "chip.bin";
        plat::RunOptions o = bltest::ToolOptions(dir.path());
        o.spawn.env.push_back({"QXVTAP", "QX48R30"});
        o.spawn.env.push_back({"QXVTAP_DUMP", dump});
        const plat::RunResult r = plat::Run({bltest::BinDir() + "/icp-run", c.file}, o);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output;
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Erasing"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Download"), std::string::npos) << r.output;
    }
}

TEST(IcpRun, AWrongCommandLineIsRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--fw", "7", "a.OTP"}, {"--eeprom-read", "QX48R30", "a.OPT"}, {"--nothing"}}) {
        std::vector<std::string> argv{bltest::BinDir() + "/icp-run"};
        argv.insert(argv.end(), args.begin(), args.end());
        const plat::RunResult r = plat::Run(argv, bltest::ToolOptions(bltest::BinDir()));
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE((r.output + r.errorOutput).find("usage: icp-run"), std::string::npos);
    }
}

} // namespace
