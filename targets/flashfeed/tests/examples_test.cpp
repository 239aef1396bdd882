// Each example of examples/ assembles, links, goes into the simulator with flashfeed, and runs
// there to its loop with what examples/README.md says in data memory and on the ports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/iceport.h"
#include "machine/machine.h"
#include "machine/ocdcontrol.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"
#include "testing/toolsink.h"

namespace fs = std::filesystem;

namespace {

// One runtime and settings folder for the whole program: iceport, once loaded, stays with the
// process and with the block of the folder it found first.
class FlashfeedExamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new bltest::TempDir;
        fs::create_directories(*home_ / "run");
        setenv("XDG_RUNTIME_DIR", (*home_ / "run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (*home_ / "config").c_str(), 1);
        unsetenv("QXBIN");
        // Read when iceport loads: a USB ICE and a debug adapter are attached; only the emulation
        // tests use them.
        setenv("QXVUICE", "QX66X50", 1);
        setenv("QXVTAP", "QX48C10", 1);
        setenv("QXCFG", (bltest::BinDir() + "/chips").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ice_.Load("iceport.dll", {bltest::BinDir()})) << ice_.errorText();
        setMode_ = ice_.Symbol<hw::SetExecModeFn>("SetExecMode");
        close_ = ice_.Symbol<hw::CloseIOIFn>("CloseIOI");
        ASSERT_TRUE(setMode_ && close_);
    }
    void TearDown() override {
        if (close_) close_();
    }

    // Assembles and links examples/<chip>/demo.asm; the task file's path.
    std::string Build(const std::string& chip) {
        auto src = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/demo.asm");
        EXPECT_TRUE(src);
        dir_.Write("demo.asm", src.value_or(""));
        plat::RunResult a = bltest::Assemble(dir_.path(), chip, "demo");
        EXPECT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
        plat::RunResult l = bltest::Link(dir_.path(), chip, "demo");
        EXPECT_EQ(l.exitCode, 0) << l.output << l.errorOutput;
        return dir_ / "demo.tsk";
    }

    plat::RunResult Flashfeed(const std::string& text, const std::string& program = bltest::BinDir() + "/flashfeed") {
        return plat::Run(plat::CommandTextArgv(program, text), bltest::ToolOptions(dir_.path(), text));
    }

    // Steps from reset until the instruction at `address` is next for the `arrivals`th time. The
    // target reports the program counter one ahead, as the ICE does.
    static bool RunTo(hw::CMachine* m, int32_t address, int arrivals) {
        m->PowerOnReset();
        int32_t pc = m->ReadPc();
        for (int steps = 0; steps < 100000; ++steps) {
            if (pc == address + 1 && --arrivals == 0) return true;
            pc = m->Step();
        }
        return false;
    }

    static bltest::TempDir* home_;
    bltest::TempDir dir_;
    plat::Module ice_;
    hw::SetExecModeFn setMode_ = nullptr;
    hw::CloseIOIFn close_ = nullptr;
};
bltest::TempDir* FlashfeedExamples::home_ = nullptr;

} // namespace

TEST_F(FlashfeedExamples, EachExampleRunsInTheSimulator) {
    struct Example {
        const char* chip;
        int32_t loop;  // the address of the example's loop label
        int arrivals;
        std::map<int32_t, int> memory;
    } examples[] = {
        // Five rounds: the count in 40H and on the port A latch; port A all outputs.
        {"QX48C10", 3, 6, {{0x40, 5}, {0x12, 5}, {0x13, 0}}},
        // Segments 0 and 1 lit through bank 1, LCD on, port B from FFH three times on, BP back.
        {"QX48R30", 11, 4, {{0x140, 0x0F}, {0x141, 0x0F}, {0x142, 0}, {0x0F, 1}, {0x14, 2}, {0x04, 0}}},
        // The table 8 ... 1 in bank 2, its sum 24H in 60H and on port C.
        {"QX66X50", 24, 1, {{0x260, 8}, {0x263, 5}, {0x267, 1}, {0x60, 0x24}, {0x16, 0x24}}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.chip);
        // The mode flashfeed finds is the one this process chose; the program it loads is the
        // engine's, which the engine keeps for the next process that simulates the chip.
        ASSERT_NE(setMode_(e.chip), nullptr);
        std::string tsk = Build(e.chip);
        plat::RunResult r = Flashfeed("\"" + tsk + "\"");
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_NE(r.errorOutput.find("QLOAD(0x8000,0x0000)"), std::string::npos) << r.errorOutput;
        hw::CMachine* m = setMode_(e.chip);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(RunTo(m, e.loop, e.arrivals));
        for (auto [address, value] : e.memory) EXPECT_EQ(m->ReadRam(address), value) << std::hex << address;
        close_();
    }
}

TEST_F(FlashfeedExamples, ReportsToItsStarter) {
    ASSERT_NE(setMode_("QX48C10"), nullptr);
    std::string tsk = Build("QX48C10");
    bltest::ToolSink sink;
    ASSERT_TRUE(sink.Start({.untilEnd = true})) << sink.error();
    plat::RunResult r = Flashfeed(sink.HideArg() + " /OID=00000000 /CHKDLL=0 /MCU=QX48C10 \"" + tsk + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<std::string> texts;
    std::vector<uint32_t> kinds;
    for (const bltest::SinkRecord& rec : sink.Finish()) {
        EXPECT_EQ(rec.dwData & 0xFFFF, 0x0008u);
        kinds.push_back(rec.dwData >> 16);
        if (rec.dwData >> 16 == 2) texts.push_back(rec.bytes.substr(0, rec.bytes.find('\0')));
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), 1u);
    EXPECT_EQ(kinds.back(), 0x8000u);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Download " + tsk + " ...");
    EXPECT_EQ(texts.back(), "Download " + tsk + " ...") << "the last word's progress";
}

TEST_F(FlashfeedExamples, FailuresAreReportedOnce) {
    std::string tsk = Build("QX48C10");
    // The mode is the process's (iceport's shared block), whichever test set it last.
    ASSERT_NE(setMode_("QX48C10"), nullptr);
    dir_.Write("bad.tsk", "XL and more");
    plat::RunResult r = Flashfeed("\"bad.tsk\"");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("Error(D1031) : Unable to get file mark\n"), std::string::npos) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("QLOAD(0x8000,0x0001)"), std::string::npos);
    r = Flashfeed("\"demo.lst\"");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("Error(D1010) : Unknown file type"), std::string::npos) << r.errorOutput;
    r = Flashfeed("demo.tsk");
    EXPECT_EQ(r.exitCode, 1) << "no quoted path";
    EXPECT_NE(r.errorOutput.find("usage: flashfeed"), std::string::npos) << r.errorOutput;

    // A tool folder without the engine: iceport gives no target, and flashfeed says so.
    std::string bin = dir_ / "bin";
    fs::create_directories(bin);
    for (const char* f : {"flashfeed", "iceport.so", "QXCommon.so"}) fs::copy_file(bltest::BinDir() + "/" + f, bin + "/" + f);
    r = Flashfeed("\"" + tsk + "\"", bin + "/flashfeed");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("Unable to get the debug target of 'QX48C10'!"), std::string::npos) << r.errorOutput;
}

// The IDE's build loads the downloader into its own process: the target the IDE debugs takes the
// program and stays its target, and the USB ICE that the IDE's probe opened stays open.
TEST_F(FlashfeedExamples, InTheCallersProcessTheUsbIceKeepsItsTarget) {
    auto xconnect = ice_.Symbol<hw::XconnectFn>("xconnect");
    auto getMachine = ice_.Symbol<hw::GetMachineFn>("GetMachine");
    auto usbIceOpen = ice_.Symbol<int32_t (*)()>("UIF_ConnectToUSBICEI");
    ASSERT_TRUE(xconnect && getMachine && usbIceOpen);
    ASSERT_EQ(xconnect(hw::kKindUsbIce), 1);
    hw::CMachine* m = setMode_(hw::kEmulationMode);
    ASSERT_NE(m, nullptr);
    std::string tsk = Build("QX66X50");
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    plat::Module feed;
    ASSERT_TRUE(feed.Load("flashfeed.dll", {bltest::BinDir()})) << feed.errorText();
    auto load = feed.Symbol<int (*)(const char*)>("DLL_QLOAD");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load(("\"" + tsk + "\"").c_str()), 0);
    EXPECT_EQ(getMachine(), m);
    EXPECT_EQ(usbIceOpen(), 1);
    // The example runs on the ICE as in the simulator.
    ASSERT_TRUE(RunTo(m, 24, 1));
    for (auto [address, value] : std::map<int32_t, int>{{0x260, 8}, {0x263, 5}, {0x267, 1}, {0x60, 0x24}})
        EXPECT_EQ(m->ReadRam(address), value) << std::hex << address;
    xconnect(0);
}

// The build tells the downloader that iceport keeps a partly locked program memory: the chip behind
// the adapter keeps its options, whose write would erase the locked code with the rest. Without
// the word the write is refused and the download fails.
TEST_F(FlashfeedExamples, APartlyLockedChipBehindTheAdapterKeepsItsOptions) {
    auto xconnect = ice_.Symbol<hw::XconnectFn>("xconnect");
    auto partialLock = ice_.Symbol<int32_t (*)(int32_t, int32_t, int32_t, int32_t)>("OCDI_PartialLockICE");
    ASSERT_TRUE(xconnect && partialLock);
    ASSERT_EQ(xconnect(hw::kKindOnChipDebug), 1);
    hw::CMachine* m = setMode_(hw::kEmulationMode);
    ASSERT_NE(m, nullptr);
    auto opt = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt");
    ASSERT_TRUE(opt);
    const std::string path = dir_.Write("demo.opt", *opt);
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    plat::Module feed;
    ASSERT_TRUE(feed.Load("flashfeed.dll", {bltest::BinDir()})) << feed.errorText();
    auto load = feed.Symbol<int (*)(const char*)>("DLL_QLOAD");
    auto setFlag = feed.Symbol<int (*)(int)>("SetPartialLockIceFlag");
    ASSERT_TRUE(load && setFlag);
    const std::string line = "\"" + path + "\"";
    ASSERT_EQ(load(line.c_str()), 0) << "unlocked, the options go in";
    char before[128] = {}, after[128] = {};
    ASSERT_EQ(m->ReadResourceOption(128, before), 1);
    partialLock(1, 0x100, 0x1FF, 0x40);
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        setFlag(flag);
        EXPECT_EQ(load(line.c_str()), flag ? 0 : 1);
        ASSERT_EQ(m->ReadResourceOption(128, after), 1);
        EXPECT_EQ(std::string(after, 128), std::string(before, 128));
    }
    partialLock(0, 0, 0, 0);
    setFlag(0);
    xconnect(0);
}

// The build tells the downloader the chip's programming index: the chips that keep their options in
// a page of the option area get them in that page, where the mode switch reads them; the others in
// the page the area shows.
TEST_F(FlashfeedExamples, TheProgrammingIndexPutsTheOptionsInTheChipsPage) {
    auto xconnect = ice_.Symbol<hw::XconnectFn>("xconnect");
    ASSERT_TRUE(xconnect);
    ASSERT_EQ(xconnect(hw::kKindOnChipDebug), 1);
    hw::CMachine* m = setMode_(hw::kEmulationMode);
    ASSERT_NE(m, nullptr);
    auto opt = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt");
    ASSERT_TRUE(opt);
    const std::string line = "\"" + dir_.Write("demo.opt", *opt) + "\"";
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    plat::Module feed;
    ASSERT_TRUE(feed.Load("flashfeed.dll", {bltest::BinDir()})) << feed.errorText();
    auto load = feed.Symbol<int (*)(const char*)>("DLL_QLOAD");
    auto setIndex = feed.Symbol<int (*)(int)>("SetProgrammingIdx");
    ASSERT_TRUE(load && setIndex);
    auto page = [&](uint16_t p) {
        hw::SetAddressPointer(*m, p);
        std::string bytes(128, '\0');
        EXPECT_EQ(m->ReadResourceOption(128, bytes.data()), 1);
        return bytes;
    };
    const struct {
        int index;
        uint16_t page;  // where the options go
    } cases[] = {{0x00, 0}, {0x13, 2}, {0x1E, 4}, {0x20, 2}};
    std::string options;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        page(0);
        setIndex(c.index);
        ASSERT_EQ(load(line.c_str()), 0);
        std::string written = page(c.page);
        if (options.empty()) options = written;
        EXPECT_EQ(written, options) << "the options are in page " << c.page;
        EXPECT_NE(written, std::string(128, '\0'));
        // Every other page the download erased: it holds no options.
        for (uint16_t other : {0, 2, 4}) {
            if (other == c.page) continue;
            EXPECT_NE(page(other), options) << "page " << other;
        }
    }
    setIndex(0);
    xconnect(0);
}
