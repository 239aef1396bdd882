// targetflash run as a person runs it from a shell: each exit code of a command-line run with its
// message, from the tool folder or from a program folder of its own that lacks a file; and an
// mcuinfo.ini that another program left in the folder survives every exit.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "image.h"
#include "bodylist.h"
#include "files.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "testing/records.h"
#include "testing/tempdir.h"
#include "virtual/iaptarget.h"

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
plat::RunResult RunTool(const std::string& program, std::vector<std::string> args, const std::string& runtimeDir = {},
                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
    args.insert(args.begin(), program);
    plat::RunOptions o;
    o.timeoutMs = 30000;
    o.spawn.env = {{"LANG", "C"}, {"LC_ALL", "C"}, {"QXMSGBOX", "log"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    if (!runtimeDir.empty()) o.spawn.env.push_back({"XDG_RUNTIME_DIR", runtimeDir});
    o.spawn.env.insert(o.spawn.env.end(), env.begin(), env.end());
    return plat::Run(args, o);
}

// The bundled chips' identification words (PROGSPEC.ini).
constexpr uint16_t kQX48C10 = 0x0481, kQX48R30 = 0x0483;

// A program file of a sample chip: its identity, then the identification structure (option words
// 8010H and 8011H) that names its body.
std::string ProgramFile(uint16_t oid = kQX48C10, std::string_view program = "\x01\x02\x03\x04") {
    bltest::Rec head = bltest::Rec(0xC0).W(oid).W(1).D(0x8010).W(0xFFFF).W(oid).D(0x8011).W(0x3FFF).W(1);
    return bltest::Records({head, bltest::Rec(0x65).D(0).Raw(program)});
}

TEST(TargetflashProgram, ExitCodesFromAShell) {
    bltest::TempDir dir;
    std::string good = dir.Write("p.mtp", ProgramFile());
    std::string corrupt = dir.Write("bad.mtp", "this is no program file");
    const std::string inBin = kBin + "/targetflash";
    std::string bare = ProgramFolder(dir, {});
    bltest::TempDir dir2;
    std::string noBodies = ProgramFolder(dir2, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                                "optdigest.so", "TapbridgePro2BridgeDLL.so", "targetflash.lang"});
    bltest::TempDir dir5;
    std::string noBridge = ProgramFolder(dir5, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                                "optdigest.so", "targetflash.lang"});
    bltest::TempDir dir3;
    std::string noRates = ProgramFolder(dir3, {"SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml", "optdigest.so",
                                               "targetflash.lang"});
    dir3.Write("bin/SimIspMcu_UART.xml", "<SimIspMcu><System><TimeOut>80</TimeOut></System></SimIspMcu>");
    bltest::TempDir dir7;
    std::string longDelay = ProgramFolder(dir7, {"SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml", "optdigest.so",
                                                 "targetflash.lang"});
    dir7.Write("bin/SimIspMcu_UART.xml", "<SimIspMcu><System><Baud_rate>9600</Baud_rate>"
                                         "<Reboot_CmdAckDelayTime>4000000000</Reboot_CmdAckDelayTime></System></SimIspMcu>");
    // A folder of its own, with the body list that names QX48R30, a chip of the UART and I2C descriptions.
    bltest::TempDir dir4;
    std::string withIds = ProgramFolder(dir4, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                               "optdigest.so", "chipdb.so", "chipdb.ini", "targetflash.lang",
                                               "PROGSPEC.ini", "TapbridgePro2BridgeDLL.so"});
    bltest::TempDir dir8;
    std::string damagedList = ProgramFolder(dir8, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                                   "optdigest.so", "TapbridgePro2BridgeDLL.so", "targetflash.lang"});
    dir8.Write("bin/DriverMCU_2_1.drv", "\x01\x02 not a driver");
    // A description without a count loads with no chip in it: a file's chip is then unknown.
    bltest::TempDir dir9;
    std::string noCount = ProgramFolder(dir9, {"SimIspMcu_UART.xml", "SimIspMcu_SPI.xml", "SimIspMcu_IIC.xml",
                                               "optdigest.so", "TapbridgePro2BridgeDLL.so", "targetflash.lang"});
    dir9.Write("bin/PROGSPEC.ini", "\x01\x02 not a list [Bo");
    std::string known = dir.Write("r.mtp", ProgramFile(kQX48R30));
    for (const bltest::TempDir* d : {&dir, &dir2, &dir4}) d->Write("bin/mcuinfo.ini", "[left by another program]\n");
    // A program folder whose path holds the program's name before its end.
    bltest::TempDir dir6;
    fs::create_directories(dir6 / "targetflash-2.1/bin");
    for (const char* f : {"targetflash", "targetflash.lang"})
        fs::copy_file(kBin + "/" + f, dir6 / ("targetflash-2.1/bin/" + std::string(f)));
    const std::string versioned = dir6 / "targetflash-2.1/bin/targetflash";
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {"start address 0", inBin, {"-f", good, "-m", "SPI", "-a", "0"}, 2, "Invalid command line"},
        {"from a versioned folder", versioned, {"-f", good, "-m", "SPI", "-a", "0"}, 2, "Invalid command line"},
        {"UART without port", inBin, {"-f", good, "-m", "uart", "-b", "9600", "-a", "1"}, 2, "Invalid command line"},
        {"no description file", bare, {"-f", good, "-m", "SPI", "-a", "1"}, 4, "IDS_ERR37"},
        {"UART description without baud rates", noRates, {"-f", good, "-m", "SPI", "-a", "1"}, 4,
         "MessageBox:" + dir3 / "bin/SimIspMcu_UART.xml" + " could not be opened or read"},
        {"a delay without end", longDelay, {"-f", good, "-m", "SPI", "-a", "1"}, 4,
         "MessageBox:" + dir7 / "bin/SimIspMcu_UART.xml" + " gives a time-out or delay of more than 60000 ms"},
        {"no bridge library", noBridge, {"-f", good, "-m", "SPI", "-a", "1"}, 4, "USB bridge library"},
        {"no body list", noBodies, {"-f", good, "-m", "SPI", "-a", "1"}, 11, "No chip body list"},
        {"a damaged body list", damagedList, {"-f", good, "-m", "SPI", "-a", "1"}, 11, "is damaged: it cannot be decoded"},
        {"a body list without a count", noCount, {"-f", known, "-m", "SPI", "-a", "1"}, 9, "Internal error: INVALID_OID"},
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

// An update from a shell over a serial line: the virtual target's boot code on a pseudo-terminal
// whose path is the port.
TEST(TargetflashProgram, UpdatesATargetOverASerialLine) {
    bltest::TempDir dir;
    // A program past the boot code's 1024 words, its last page only begun.
    std::string program(0x800 + 0x300 + 20, '\0');
    for (size_t i = 0; i < program.size(); ++i) program[i] = char(i * 13 + (i >> 7));
    const std::string file = dir.Write("r.mtp", ProgramFile(kQX48R30, program));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    // What the program writes: the image as optdigest reads it from the file.
    targetflash::SetUpFiles(kBin, 1033);
    ASSERT_TRUE(targetflash::BindOptdigest(kBin));
    ASSERT_TRUE(targetflash::LoadBodyList(kBin));
    ASSERT_TRUE(targetflash::LoadProgramImage(file));
    const std::vector<uint8_t> image = targetflash::LoadedImage().bytes;
    ASSERT_GT(image.size(), 0x800u);

    virt::IapTarget::Options o;
    o.pageWords = 64;  // QX48R30's, with its 1024 words of boot code
    o.bootWords = 0x400;
    o.silentAfterReboot = 0;
    struct Case {
        const char* what;
        virt::IapTarget::Fault fault;
        int code;
        std::string message;
        const char* start = "0x400";
    } cases[] = {
        {"a full session", virt::IapTarget::Fault::None, 0, "The target's application was updated."},
        {"no boot code answers", virt::IapTarget::Fault::Silent, 5, "The target does not answer."},
        {"the erase refused", virt::IapTarget::Fault::RefuseErase, 6, "The target did not erase."},
        // A start past the program's last word would write nothing: refused before the reboot.
        {"a start past the program", virt::IapTarget::Fault::None, 6,
         "Nothing was written: the program file has no words to write from the start address FFFFH on.", "0xFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        virt::IapTarget target(o);
        ASSERT_FALSE(target.Path().empty());
        target.SetFault(c.fault);
        plat::RunResult r = RunTool(kBin + "/targetflash",
                                    {"-f", file, "-m", "UART", "-c", target.Path(), "-b", "115200", "-a", c.start},
                                    dir / "run");
        EXPECT_EQ(r.exitCode, c.code) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        const auto frames = target.Frames();
        if (c.start != std::string("0x400")) {
            for (const auto& f : frames) EXPECT_EQ(f.at(1), 'i') << "only connected: no reboot, erase or write";
            continue;
        }
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0], (std::vector<uint8_t>{0x05, 0x69, 0, 0, 0, 0, 0, 0x69, 0x0D})) << "the first frame";
        EXPECT_TRUE(target.Violations().empty()) << target.Violations().front();
        if (c.code != 0) continue;
        const std::vector<uint8_t> memory = target.Memory();
        ASSERT_GE(memory.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin() + 0x800, image.end(), memory.begin() + 0x800))
            << "the target's memory above its boot code is the image";
        EXPECT_EQ(memory[0x7FF], 0xFF) << "the boot code's area is left alone";
    }
}

// Updates through the adapter's USB bridge: the virtual bridge (QXVIAP) with the target's boot
// code on its I2C or SPI port.
TEST(TargetflashProgram, UpdatesATargetThroughTheAdaptersBridge) {
    bltest::TempDir dir;
    std::string program(0x1000 + 0x300, '\0');
    for (size_t i = 0; i < program.size(); ++i) program[i] = char(i * 11);
    const std::string r30 = dir.Write("r.mtp", ProgramFile(kQX48R30, program));
    const std::string x50 = dir.Write("x.mtp", ProgramFile(0x0665, program));
    // QX66X50 has 32K words: a program past the first 16K words fits it.
    std::string large(0x9000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + (i >> 9));
    const std::string x50large = dir.Write("xl.mtp", ProgramFile(0x0665, large));
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        const char* what;
        std::string file, mode, chip, fault;
        int code;
        std::string message;
    } cases[] = {
        {"I2C", r30, "IIC", "QX48R30", "", 0, "The target's application was updated."},
        {"SPI", x50, "SPI", "QX66X50", "", 0, "The target's application was updated."},
        {"SPI, a program past 16K words", x50large, "SPI", "QX66X50", "", 0, "The target's application was updated."},
        {"the erase refused over I2C", r30, "IIC", "QX48R30", "refuse-erase", 6, "The target did not erase."},
        {"no boot code behind the bridge", r30, "IIC", "QX48R30", "silent", 5, "The target does not answer."},
        {"a chip the SPI description does not name", r30, "SPI", "QX48R30", "", 6, "not described for this transport"},
    };
    for (const Case& c : cases) {
        plat::RunResult r = RunTool(kBin + "/targetflash", {"-f", c.file, "-m", c.mode, "-a", "0x800"}, dir / "run",
                                    {{"QXVIAP", c.chip}, {"QXVIAP_FAULT", c.fault}});
        EXPECT_EQ(r.exitCode, c.code) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output.find("virtual"), std::string::npos) << c.what << ": the bridge and target took all\n" << r.output;
    }
}

} // namespace
