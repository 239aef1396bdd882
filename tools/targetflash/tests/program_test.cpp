// targetflash run as a person runs it from a shell: each exit code of a command-line run with its
// message, from the tool folder or from a program folder of its own that lacks a file; and an
// mcuinfo.ini that another program left in the folder survives every exit.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/sync.h"
#include "testing/records.h"
#include "testing/tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = BL_BIN_DIR;

// A program folder with targetflash and the named files of the tool folder.
std::string ProgramFolder(const bltest::TempDir& dir, const std::vector<std::string>& files) {
    fs::create_directories(dir / "bin");
    for (std::string f : files) fs::copy_file(kBin + "/" + f, dir / ("bin/" + f));
    fs::copy_file(kBin + "/targetflash", dir / "bin/targetflash");
    return dir / "bin/targetflash";
}

// runtimeDir: a runtime folder of the run's own, where no other instance can be.
plat::RunResult RunTool(const std::string& program, std::vector<std::string> args, const std::string& runtimeDir = {}) {
    args.insert(args.begin(), program);
    plat::RunOptions o;
    o.timeoutMs = 30000;
    o.spawn.env = {{"LANG", "C"}, {"LC_ALL", "C"}, {"QXMSGBOX", "log"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    if (!runtimeDir.empty()) o.spawn.env.push_back({"XDG_RUNTIME_DIR", runtimeDir});
    return plat::Run(args, o);
}

// A program file whose head names its body by ids; 0 and 0 are the bundled QX48C10's (the first
// body of those ids).
std::string ProgramFile(uint16_t product = 0, uint16_t option = 0) {
    bltest::Rec head(0xC0);
    head.W(0x0481).W(0).B(16).B(0).W(0).W(0).W(product).B(17).B(0).W(0).W(0).W(option);
    return bltest::Records({head, bltest::Rec(0x65).D(0).Raw("\x01\x02\x03\x04")});
}

TEST(TargetflashProgram, ExitCodesFromAShell) {
    bltest::TempDir dir;
    std::string good = dir.Write("p.mtp", ProgramFile());
    std::string corrupt = dir.Write("bad.mtp", "this is no program file");
    const std::string inBin = kBin + "/targetflash";
    std::string bare = ProgramFolder(dir, {});
    bltest::TempDir dir2;
    std::string noBodies = ProgramFolder(dir2, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                                "optdigest.so", "targetflash.lang"});
    bltest::TempDir dir3;
    std::string noRates = ProgramFolder(dir3, {"SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml", "optdigest.so",
                                               "targetflash.lang"});
    dir3.Write("bin/SimIspMcu_UART.xml", "<SimIspMcu><System><TimeOut>80</TimeOut></System></SimIspMcu>");
    // A folder whose body list gives QX48R30, a chip of the UART and I2C descriptions, the ids 1 and 2.
    bltest::TempDir dir4;
    std::string withIds = ProgramFolder(dir4, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                               "optdigest.so", "chipdb.so", "chipdb.ini", "targetflash.lang"});
    std::string spec = dir4.Read(kBin + "/PROGSPEC.ini");
    size_t body = spec.find("Body2=QX48R30,0,0,0,");
    ASSERT_NE(body, std::string::npos);
    dir4.Write("bin/PROGSPEC.ini", spec.replace(body, 20, "Body2=QX48R30,0,1,2,"));
    std::string known = dir.Write("r.mtp", ProgramFile(1, 2));
    for (const bltest::TempDir* d : {&dir, &dir2, &dir4}) d->Write("bin/mcuinfo.ini", "[left by another program]\n");
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {"start address 0", inBin, {"-f", good, "-m", "SPI", "-a", "0"}, 2, "Invalid command line"},
        {"UART without port", inBin, {"-f", good, "-m", "uart", "-b", "9600", "-a", "1"}, 2, "Invalid command line"},
        {"no description file", bare, {"-f", good, "-m", "SPI", "-a", "1"}, 4, "IDS_ERR37"},
        {"UART description without baud rates", noRates, {"-f", good, "-m", "SPI", "-a", "1"}, 4,
         "MessageBox:The ISP chip description file " + dir3 / "bin/SimIspMcu_UART.xml"},
        {"no body list", noBodies, {"-f", good, "-m", "SPI", "-a", "1"}, 11, "No chip body list"},
        {"corrupt program file", inBin, {"--file", corrupt, "--mode", "IIC", "--address", "0x400"}, 9,
         "could not be read"},
        {"body in no description", inBin, {"-f", good, "-m", "SPI", "-a", "1"}, 10, "QX48C10"},
        {"SPI with no bridge to open", withIds, {"-f", known, "-m", "SPI", "-a", "1"}, 11, "could not be opened"},
        {"UART target that does not answer", withIds, {"-f", known, "-m", "UART", "-c", "ttyS0", "-b", "9600", "-a", "1"},
         5, "does not answer"},
    };
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const Case& c : cases) {
        plat::RunResult r = RunTool(c.program, c.args, dir / "run");
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << c.what << r.error;
        EXPECT_EQ(r.exitCode, c.code) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    }
    for (const bltest::TempDir* d : {&dir, &dir2, &dir4})
        EXPECT_EQ(d->Read("bin/mcuinfo.ini"), "[left by another program]\n") << "another program's file stays";
}

TEST(TargetflashProgram, SecondInstance) {
    plat::NamedMutex first("QX8_UART_IAP");
    ASSERT_EQ(first.Lock(0), plat::NamedMutex::Wait::Acquired);
    bltest::TempDir dir;
    std::string good = dir.Write("p.mtp", ProgramFile());
    plat::RunResult r = RunTool(kBin + "/targetflash", {"-f", good, "-m", "SPI", "-a", "1"});
    EXPECT_EQ(r.exitCode, 8) << r.output;
    EXPECT_NE(r.output.find("Another targetflash is running"), std::string::npos) << r.output;
    r = RunTool(kBin + "/targetflash", {});
    EXPECT_EQ(r.exitCode, 0) << "window mode ends silently";
    EXPECT_EQ(r.output, "");
    first.Unlock();
    r = RunTool(kBin + "/targetflash", {});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("MessageBox:The program's window is not available"), std::string::npos) << r.output;
}

} // namespace
