// The frame as its callers see it: iceport loaded by name from a folder of its own, in this
// process and in peer processes (iceport_peer) that share its block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "records/cfgcodec.h"
#include "machine/iceport.h"
#include "platform/fs.h"
#include "machine/machine.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace fs = std::filesystem;

namespace {

// Every test has its own runtime and settings folders, so its block, locks and windows meet no
// other run, and its own iceport folder: iceport with its companions, and the engine when asked.
class IceportTest : public ::testing::Test {
protected:
    enum class Engine { None, StandIn, NoEntry };

    void SetUp() override {
        fs::create_directories(dir_ / "run");
        fs::create_directories(dir_ / "config");
        ice_ = dir_ / "ice";
        fs::create_directories(ice_);
        for (const char* m : {"iceport.so", "QXCommon.so", "evboot.so"})
            fs::copy_file(bltest::BinDir() + "/" + m, ice_ + "/" + m);
    }

    // Once loaded, iceport stays in a process until it ends, and so does that process's share of
    // the block: the tests that follow the block's life run iceport only in peers.
    bool BlockExists() const {
        int fd = shm_open(plat::SharedSection::ObjectName(hw::kIceportSection).c_str(), O_RDONLY, 0);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }

    void AddEngine(Engine engine) {
        if (engine == Engine::StandIn)
            fs::copy_file(std::string(BL_TEST_DIR) + "/modules/simstandin.so", ice_ + "/simulator.so");
        if (engine == Engine::NoEntry) fs::copy_file(bltest::BinDir() + "/evboot.so", ice_ + "/simulator.so");
    }

    void LoadHere() { ASSERT_TRUE(ice.Load("iceport.dll", {ice_})) << ice.errorText(); }
    template <class T>
    T Fn(const char* name) {
        T f = ice.Symbol<T>(name);
        EXPECT_TRUE(f) << name;
        return f;
    }

    std::string Settings() const { return dir_ / "config/Benchline/iceport.ini"; }

    std::vector<std::string> PeerArgv(std::vector<std::string> commands) const {
        commands.insert(commands.begin(), {std::string(BL_TEST_DIR) + "/iceport_peer", ice_});
        return commands;
    }
    // Runs a peer to its end; its standard output.
    std::string RunPeer(std::vector<std::string> commands) {
        plat::RunOptions o;
        o.timeoutMs = 20000;
        o.spawn.mergeStderr = false;
        plat::RunResult r = plat::Run(PeerArgv(std::move(commands)), o);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        return r.output;
    }
    // Starts a peer and waits for its "ready".
    void StartPeer(plat::Process& p, std::vector<std::string> commands, std::string* out) {
        plat::SpawnOptions o;
        o.mergeStderr = false;
        ASSERT_TRUE(p.Start(PeerArgv(std::move(commands)), o)) << p.error();
        while (out->find("ready\n") == std::string::npos) {
            plat::ReadResult r = p.ReadSome(plat::Process::kMaxRead, 20000);
            ASSERT_EQ(r.status, plat::ReadStatus::Data) << *out;
            if (r.stream == 1) *out += r.data;
        }
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv run_{"XDG_RUNTIME_DIR", (dir_ / "run").c_str()};
    bltest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").c_str()};
    bltest::ScopedEnv bin_{"QXBIN", nullptr};
    std::string ice_;
    plat::Module ice;
};

} // namespace

TEST_F(IceportTest, ProcessesShareOneConnectionKindAndOneMode) {
    plat::Process first;
    std::string firstOut;
    StartPeer(first, {"xconnect=9", "xconnect=2", "setmode=QX48R30", "ready", "hold=" + (dir_ / "go")}, &firstOut);
    EXPECT_EQ(firstOut, "xconnect=0\nxconnect=0\nsetmode=null\nready\n")
        << "no kind 9; kind 2 finds no adaptor; no engine in this folder";

    EXPECT_EQ(RunPeer({"port", "mode", "engine"}), "port=2\nmode=QX48R30\nengine=none\n")
        << "the object is per process";

    dir_.Write("go", "");
    ASSERT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(BlockExists()) << "the block ended with its last user";
    EXPECT_EQ(RunPeer({"port", "mode"}), "port=0\nmode=QX48C10\n");
    EXPECT_FALSE(BlockExists());
}

// A process that connected a kind keeps it while another process connects its own ICE (a build at
// a shell beside the IDE); one that connected none works on the kind connected last.
TEST_F(IceportTest, AProcessKeepsTheKindItConnected) {
    plat::Process first;
    std::string firstOut;
    StartPeer(first, {"xconnect=4", "ready", "hold=" + (dir_ / "go"), "port", "setmode=Emulation", "setpc=1"},
              &firstOut);
    EXPECT_EQ(RunPeer({"xconnect=2", "port"}), "xconnect=0\nport=2\n");
    EXPECT_EQ(RunPeer({"port", "setmode=Emulation", "setpc=1"}), "port=2\nsetmode=object\nsetpc=0 kind=2 pc=0\n");
    dir_.Write("go", "");
    while (firstOut.find("setpc=") == std::string::npos || firstOut.back() != '\n') {
        plat::ReadResult r = first.ReadSome(plat::Process::kMaxRead, 20000);
        ASSERT_EQ(r.status, plat::ReadStatus::Data) << firstOut;
        if (r.stream == 1) firstOut += r.data;
    }
    EXPECT_EQ(firstOut, "xconnect=0\nready\nport=4\nsetmode=object\nsetpc=0 kind=4 pc=0\n");
    ASSERT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

// A tool that connects nothing itself (the self-test or the LCD simulator the IDE starts) works on
// the kind of the program that started it, not on the one a build at a shell connected since; a
// tool at a shell works on the kind connected last.
TEST_F(IceportTest, AToolWorksOnTheKindOfTheProgramThatStartedIt) {
    plat::Process ide;
    std::string ideOut;
    StartPeer(ide, {"xconnect=4", "ready", "hold=" + (dir_ / "go"), "child=port,setmode=Emulation,setpc=1", "port"},
              &ideOut);
    EXPECT_EQ(RunPeer({"xconnect=2", "port"}), "xconnect=0\nport=2\n") << "a build at a shell";
    EXPECT_EQ(RunPeer({"port"}), "port=2\n") << "a tool at a shell";
    dir_.Write("go", "");
    for (;;) {
        plat::ReadResult r = ide.ReadSome(plat::Process::kMaxRead, 20000);
        if (r.status != plat::ReadStatus::Data) break;
        if (r.stream == 1) ideOut += r.data;
    }
    EXPECT_EQ(ideOut, "xconnect=0\nready\nport=4\nsetmode=object\nsetpc=0 kind=4 pc=0\nport=4\n");
    ASSERT_TRUE(ide.Wait(20000));
    EXPECT_EQ(ide.exitCode(), 0);
}

// iceport stays loaded for the process: a host that connects again finds the virtual ICEs its
// environment names now, and none once it names none (a second window of a process is as the first).
TEST_F(IceportTest, AConnectionFindsTheVirtualIcesTheEnvironmentNamesNow) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv none("QXVICE", nullptr), noUsb("QXVUICE", nullptr);
    LoadHere();
    auto connect = Fn<hw::XconnectFn>("xconnect");
    ASSERT_TRUE(connect);
    struct Step {
        const char *classic, *usb;
        bool lpt, usbIce;
    } steps[] = {
        {nullptr, nullptr, false, false},
        {"QX66X50", nullptr, true, false},
        {"QX66X50", "QX66X50", true, true},
        {nullptr, "QX66X50", false, true},
        {nullptr, nullptr, false, false},
        {"QX66X50", nullptr, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.classic ? "classic " : "") + (s.usb ? "usb" : ""));
        bltest::ScopedEnv classic("QXVICE", s.classic), usb("QXVUICE", s.usb);
        EXPECT_EQ(connect(0) != 0, s.lpt);
        EXPECT_EQ(connect(1) != 0, s.lpt);
        EXPECT_EQ(connect(hw::kKindUsbIce) != 0, s.usbIce);
    }
}

// The emulator object's Connect is the connection export: the kind it is given becomes the kind
// every process finds, and the answer is that port's.
TEST_F(IceportTest, TheEmulatorsConnectChoosesTheConnectionKind) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv classic("QXVICE", "QX66X50"), noUsb("QXVUICE", nullptr);
    LoadHere();
    ASSERT_EQ(Fn<hw::XconnectFn>("xconnect")(0), 1);
    hw::CMachine* m = Fn<hw::SetExecModeFn>("SetExecMode")("Emulation");
    ASSERT_NE(m, nullptr);
    auto getport = Fn<hw::GetportFn>("getport");
    EXPECT_EQ(m->Connect(hw::kKindUsbIce), 0) << "no USB ICE is there";
    EXPECT_EQ(getport(), hw::kKindUsbIce);
    EXPECT_EQ(m->Connect(1), 1);
    EXPECT_EQ(getport(), 1);
    EXPECT_EQ(m->GetConnectionKind(), 1);
    Fn<hw::CloseIOIFn>("CloseIOI")();
}

// The status monitor tries the ports at every poll while nothing answers: the failed connection
// of each port goes to the debugger output once, not at every try.
TEST_F(IceportTest, APortThatDoesNotConnectIsToldOnce) {
    // A developer's trace: only with the debug setting.
    for (const char* debug : {"", "1"}) {
        SCOPED_TRACE(debug);
        plat::RunOptions o;
        o.timeoutMs = 20000;
        o.spawn.mergeStderr = false;
        o.spawn.env = {{"QXDEBUG", debug}};
        plat::RunResult r = plat::Run(PeerArgv({"xconnect=0", "xconnect=1", "xconnect=0", "xconnect=1", "xconnect=0"}), o);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        size_t told = 0;
        for (size_t at = r.errorOutput.find("VxD connect error!"); at != std::string::npos;
             at = r.errorOutput.find("VxD connect error!", at + 1))
            ++told;
        EXPECT_EQ(told, *debug ? 2u : 0u) << r.errorOutput;
    }
}

TEST_F(IceportTest, SetExecModeBindsTheEngineAndTellsThePeripheralManager) {
    AddEngine(Engine::StandIn);
    struct Notice {
        uint32_t wParam, dwData;
        std::string bytes;
    };
    // The peripheral manager's window, served by a thread of its own while iceport waits.
    std::mutex lock;
    std::vector<Notice> notices;
    std::atomic<plat::Hwnd> vpm{0};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        vpm = plat::CreateChannelWindow("VPMCLASS", "", [&](plat::Hwnd, const plat::WindowMessage& m) {
            std::lock_guard g(lock);
            if (m.message == plat::WM_COPYDATA) notices.push_back({m.wParam, m.dwData(), std::string(m.data)});
            return 1u;
        });
        while (!stop) plat::PumpMessages(10);
        plat::DestroyChannelWindow(vpm);
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() { stop = true, t.join(); }
    } join{stop, owner};
    while (!vpm) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto seen = [&] {
        std::lock_guard g(lock);
        return notices;
    };

    // In a peer with a manager of its own: a module that has sent on the window channel is not
    // unloaded before its thread ends, so this process loads iceport only where it sends nothing.
    // The manager told is the peer's own; this process's (another program's) hears nothing.
    std::string longName(300, 'Q');
    EXPECT_EQ(RunPeer({"vpm", "setmode=QX48C10", "engine", "mode", "setmode=EMULATION", "engine", "mode",
                       "setmode=QX48R30", "close", "engine", "setmode=" + longName, "mode", "notices"}),
              "setmode=object\nengine=stand-in\nmode=QX48C10\nsetmode=object\nengine=other\nmode=EMULATION\n"
              "setmode=object\nengine=none\nsetmode=object\nmode=" + longName.substr(0, 255) + "\n" +
                  "notice=2000:" + ice_ + "/simulator.so\\0\n" + "notice=2000:\n" + "notice=2000:" + ice_ +
                  "/simulator.so\\0\n" + "notice=2000:" + ice_ + "/simulator.so\\0\n");
    EXPECT_TRUE(seen().empty()) << "the manager of another program is left alone";
    EXPECT_EQ(plat::ini::GetString(Settings(), "Sim", "Body"), longName.substr(0, 255));
    EXPECT_FALSE(BlockExists());
}

// Before a program goes into the SRAM program memory through the parallel port, the LCD
// simulator is asked to let go of the ICE and its main window to go minimised; with the automatic
// download off neither is touched.
TEST_F(IceportTest, AnSramDownloadMovesTheLcdSimulatorOutOfTheWay) {
    bltest::ScopedEnv cfg("QXCFG", bltest::ChipsDir().c_str());
    bltest::ScopedEnv classic("QXVICE", "QX66X50"), noUsb("QXVUICE", nullptr);
    std::mutex lock;
    std::vector<std::string> seen;
    std::atomic<bool> ready{false}, stop{false};
    const uint32_t closeLcd = plat::RegisterWindowMessage("CLOSE_LCD_SIM");
    std::thread owner([&] {
        auto record = [&](const char* who) {
            return [&, who](plat::Hwnd, const plat::WindowMessage& m) {
                std::lock_guard g(lock);
                seen.push_back(std::string(who) + ":" + std::to_string(m.message) + ":" + std::to_string(m.wParam));
                return 1u;
            };
        };
        plat::Hwnd lcd = plat::CreateChannelWindow("AfxWnd42s", "Varnel LCD Simulator", record("lcd"));
        plat::Hwnd frame = plat::CreateChannelWindow("panelsim", "digits.lcd - panelsim", record("frame"));
        ready = true;
        while (!stop) plat::PumpMessages(10);
        plat::DestroyChannelWindow(frame);
        plat::DestroyChannelWindow(lcd);
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() { stop = true, t.join(); }
    } join{stop, owner};
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto taken = [&] {
        std::lock_guard g(lock);
        return std::exchange(seen, {});
    };

    EXPECT_EQ(RunPeer({"xconnect=0", "sramdownload=64"}), "xconnect=1\nsramdownload=1\n");
    EXPECT_EQ(taken(), (std::vector<std::string>{"lcd:" + std::to_string(closeLcd) + ":0",
                                                 "frame:" + std::to_string(plat::WM_SYSCOMMAND) + ":" +
                                                     std::to_string(plat::SC_MINIMIZE)}));
    dir_.Write("config/Benchline/iceport.ini", "[Download]\nauto=0\n");
    EXPECT_EQ(RunPeer({"xconnect=0", "sramdownload=64"}), "xconnect=1\nsramdownload=1\n");
    EXPECT_TRUE(taken().empty());
}

TEST_F(IceportTest, TheModeGetExecModeGivesCanComeStraightBack) {
    AddEngine(Engine::StandIn);
    LoadHere();
    auto setMode = Fn<hw::SetExecModeFn>("SetExecMode");
    auto getMode = Fn<hw::GetExecModeFn>("GetExecMode");
    plat::Module engine;
    ASSERT_TRUE(engine.Load(ice_ + "/simulator.so"));
    void* marker = engine.Symbol<void* (*)()>("StandInMarker")();
    EXPECT_EQ(static_cast<void*>(setMode(getMode())), marker);
    EXPECT_STREQ(getMode(), "QX48C10");
    EXPECT_EQ(plat::ini::GetString(Settings(), "Sim", "Body"), "QX48C10");
    setMode("Emulation");
    plat::IniFile settings;
    ASSERT_TRUE(settings.Load(Settings()));
    EXPECT_EQ(settings.Find("Sim", "Body").value_or("?"), "");
    Fn<hw::CloseIOIFn>("CloseIOI")();
}

TEST_F(IceportTest, WithoutAnEngineSetExecModeGivesNull) {
    for (Engine e : {Engine::None, Engine::NoEntry}) {
        fs::remove(ice_ + "/simulator.so");
        AddEngine(e);
        LoadHere();
        EXPECT_EQ(Fn<hw::SetExecModeFn>("SetExecMode")("QX66X50"), nullptr);
        EXPECT_EQ(Fn<hw::GetMachineFn>("GetMachine")(), nullptr);
        EXPECT_STREQ(Fn<hw::GetExecModeFn>("GetExecMode")(), "QX66X50");
        EXPECT_EQ(plat::ini::GetString(Settings(), "Sim", "Body"), "QX66X50");
        Fn<hw::CloseIOIFn>("CloseIOI")();
        ice.Unload();
    }
}

TEST_F(IceportTest, DeadHoldersAndADamagedBlockAreRecovered) {
    plat::Process holder;
    std::string out;
    StartPeer(holder, {"xconnect=3", "lock=MutexToOpenDevice", "lock=Mutex_For_ShareMemory", "ready", "sleep"}, &out);
    EXPECT_EQ(RunPeer({"lock=MutexToOpenDevice", "port"}), "MutexToOpenDevice=busy\nport=3\n");

    // A process that scribbles over the block: the next one to load iceport lays it out again.
    {
        int fd = shm_open(plat::SharedSection::ObjectName(hw::kIceportSection).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        void* p = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        ASSERT_NE(p, MAP_FAILED);
        std::memset(p, 0xFF, 64);
        munmap(p, 64);
    }
    EXPECT_EQ(RunPeer({"port", "mode"}), "port=0\nmode=QX48C10\n");

    holder.Kill(0);  // dies holding both mutexes and its share of the block
    EXPECT_EQ(RunPeer({"lock=MutexToOpenDevice", "lock=Mutex_For_ShareMemory", "port"}),
              "MutexToOpenDevice=locked\nMutex_For_ShareMemory=locked\nport=0\n");
    EXPECT_FALSE(BlockExists()) << "the last live user took along what the dead one left";
}

TEST_F(IceportTest, BoardIdentificationAgainstTheChipFile) {
    LoadHere();
    auto iceType = Fn<hw::GetICETypeFn>("GetICEType");
    auto fpga = Fn<hw::GetCircuitNameFromFPGASectionFn>("GetCircuitNameFromFPGASection");
    std::string plain = dir_.Write("chip.txt",
                                   "[Version] 1.0, 4\n"
                                   "[ICE_TYPE]\n"
                                   "7, 0FFH, 80H, 1 ; needs a live core\n"
                                   "3, 255, 255, 255\n"
                                   "[FPGA]\n"
                                   "  ; boards\n"
                                   "21H, \"evb21.bit\", 1234H ; first\n"
                                   "22H, \"evb22.bit\", 10B\n"
                                   "[OTHER]\n");
    std::string chip = dir_ / "chip.cfg";
    ASSERT_EQ(chipdata::EncodeCfgFile(plain.c_str(), chip.c_str()), chipdata::CFG_OK);
    std::string bare = dir_ / "bare.cfg";
    ASSERT_EQ(chipdata::EncodeCfgFile(dir_.Write("bare.txt", "[Version] 1.0, 4\n").c_str(), bare.c_str()),
              chipdata::CFG_OK);

    EXPECT_EQ(iceType(chip.c_str()), 0) << "simulation: no board to identify";
    Fn<hw::SetExecModeFn>("SetExecMode")("Emulation");
    EXPECT_EQ(iceType(chip.c_str()), 3) << "a board that answers nothing fits only the any-line";
    EXPECT_EQ(iceType(bare.c_str()), 0);
    EXPECT_EQ(iceType(plain.c_str()), 0) << "a file that is not stored chip data";
    Fn<hw::XconnectFn>("xconnect")(4);
    EXPECT_EQ(iceType(bare.c_str()), 8);

    char name[hw::kFpgaNameSize] = "untouched";
    uint16_t value = 77;
    EXPECT_EQ(fpga(0x22, chip.c_str(), name, &value), 1);
    EXPECT_STREQ(name, "evb22.bit");
    EXPECT_EQ(value, 2);
    EXPECT_EQ(fpga(0x21, chip.c_str(), name, &value), 1);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(fpga(0x23, chip.c_str(), name, &value), -2);
    EXPECT_EQ(fpga(0x21, bare.c_str(), name, &value), 0);
    EXPECT_EQ(fpga(0x21, (dir_ / "missing.cfg").c_str(), name, &value), -1);
    EXPECT_STREQ(name, "evb21.bit");

    uint16_t v = 1, p = 2, n = 3;
    EXPECT_EQ(Fn<hw::GetUSBICEVersionFn>("GetUSBICEVersion")(&v, &p, &n), 0);
    EXPECT_EQ(v + p + n, 6) << "outputs untouched without a USB ICE";
    EXPECT_EQ(Fn<hw::UIF_ConnectToUSBICEIFn>("UIF_ConnectToUSBICEI")(), 0);
    EXPECT_EQ(Fn<hw::UIF_CloseUSBICEFn>("UIF_CloseUSBICE")(), 0);
    // The LCD RAM capture of the USB ICE fails without one, as every exchange does.
    EXPECT_EQ(Fn<int32_t (*)(uint8_t, uint8_t, uint8_t, uint8_t)>("InitLCD")(1, 1, 0x40, 0x5F), 0);
    char lcd[4] = {};
    EXPECT_EQ(Fn<int32_t (*)(uint32_t, char*, int32_t)>("ReadLCDRAMBank")(sizeof lcd, lcd, 4), 0);
    EXPECT_EQ(Fn<int32_t (*)()>("DeInitLCD")(), 0);
}

namespace {

// The opener count in the block, read as a process that looks at the shared memory would.
int32_t OpenerCountInBlock() {
    int fd = shm_open(plat::SharedSection::ObjectName(hw::kIceportSection).c_str(), O_RDONLY, 0);
    if (fd < 0) return -1;
    constexpr size_t kHeader = 8;  // the block's guard in front of the layout
    size_t size = kHeader + sizeof(hw::IceportShared);
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return -1;
    hw::IceportShared s;
    std::memcpy(&s, static_cast<char*>(p) + kHeader, sizeof s);
    munmap(p, size);
    return s.openerCount;
}

} // namespace

TEST_F(IceportTest, ProcessesShareOneAdapterConnection) {
    bltest::ScopedEnv adapter("QXVTAP", "0F1E:800C");
    plat::Process first;
    std::string firstOut;
    StartPeer(first, {"tapopen=0F1E:800C", "tapids", "ready", "hold=" + (dir_ / "go"), "tapclose", "tapids"},
              &firstOut);
    EXPECT_EQ(firstOut, "tapopen=1\ntapids=0F1E:800C\nready\n");

    EXPECT_EQ(RunPeer({"tapids", "tapopen=0F1E:800C", "tapopen=0F1E:800C", "tapopen=0F1E:800D", "tapread=0:12",
                       "tapclose", "tapclose", "tapids"}),
              "tapids=0F1E:800C\ntapopen=1\ntapopen=1\ntapopen=0\ntapread=1 QX Tapbridge\n"
              "tapclose=1\ntapclose=0\ntapids=0F1E:800C\n")
        << "joins the open connection once; other ids fail; leaving it keeps the first opener's";
    EXPECT_EQ(RunPeer({"tapopen=0F1E:800D", "tapopen=0000:0000", "tapids"}),
              "tapopen=0\ntapopen=0\ntapids=0F1E:800C\n");
    EXPECT_EQ(OpenerCountInBlock(), 1);

    dir_.Write("go", "");
    for (;;) {
        plat::ReadResult r = first.ReadSome(plat::Process::kMaxRead, 20000);
        if (r.status != plat::ReadStatus::Data) break;
        if (r.stream == 1) firstOut += r.data;
    }
    ASSERT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(firstOut, "tapopen=1\ntapids=0F1E:800C\nready\ntapclose=1\ntapids=0000:0000\n");
}

TEST_F(IceportTest, TwentiethAdapterOpenerFailsAndLeavesNoEntry) {
    bltest::ScopedEnv adapter("QXVTAP", "0F1E:800C");
    std::vector<plat::Process> holders(hw::kMaxOpeners);
    for (plat::Process& p : holders) {
        std::string out;
        StartPeer(p, {"tapopen=0F1E:800C", "ready", "hold=" + (dir_ / "go")}, &out);
        ASSERT_EQ(out, "tapopen=1\nready\n");
    }
    EXPECT_EQ(OpenerCountInBlock(), hw::kMaxOpeners);
    EXPECT_EQ(RunPeer({"tapopen=0F1E:800C", "tapclose", "tapids"}), "tapopen=0\ntapclose=0\ntapids=0F1E:800C\n");
    EXPECT_EQ(OpenerCountInBlock(), hw::kMaxOpeners) << "the count is unchanged";
    dir_.Write("go", "");
    for (plat::Process& p : holders) ASSERT_TRUE(p.Wait(20000));
    EXPECT_EQ(RunPeer({"tapids", "tapopen=0F1E:800C", "tapids"}), "tapids=0000:0000\ntapopen=1\ntapids=0F1E:800C\n")
        << "holders that ended without closing hold nothing";
}

TEST_F(IceportTest, AdapterDataAreaThroughTheSharedCache) {
    EXPECT_EQ(RunPeer({"tapopen=0F1E:800C", "tapread=0:4"}), "tapopen=0\ntapread=0 \n") << "no adapter attached";
    bltest::ScopedEnv adapter("QXVTAP", "0F1E:800C");
    EXPECT_EQ(RunPeer({"tapopen=0F1E:800C", "tapread=0:1023", "tapread=1:1023", "tapread=0:1024", "tapread=5:0",
                       "tapwrite=1020:abc", "tapwrite=1021:abc", "tapread=1020:3", "tapwrite=3:!"}),
              "tapopen=1\ntapread=1 QX Tapbridge\ntapread=0 \ntapread=0 \ntapread=1 \n"
              "tapwrite=1\ntapwrite=0\ntapread=1 abc\ntapwrite=1\n");
}

TEST_F(IceportTest, OnChipDebuggingThroughTheVirtualAdapter) {
    EXPECT_EQ(RunPeer({"xconnect=5", "setmode=Emulation", "setpc=123", "fwver"}),
              "xconnect=0\nsetmode=object\nsetpc=0 kind=5 pc=0\nfwver=0 0000\n")
        << "no adapter: the target answers nothing";
    bltest::ScopedEnv chips("QXCFG", (bltest::BinDir() + "/chips").c_str());
    bltest::ScopedEnv adapter("QXVTAP", "QX48C10");
    EXPECT_EQ(RunPeer({"xconnect=5", "setmode=Emulation", "setpc=123", "fwver", "tapids"}),
              "xconnect=1\nsetmode=object\nsetpc=1 kind=5 pc=124\nfwver=1 0610\ntapids=0F1E:800C\n");
    EXPECT_EQ(RunPeer({"xconnect=5", "setmode=Emulation", "options"}), "xconnect=1\nsetmode=object\noptions=1 1 1F 20 21 22\n");
    // The four-page layout keeps its second block on page 4, which a write leaves alone.
    dir_.Write("config/Benchline/iceport.ini", "[OCD]\nOptionLayout=30\n");
    EXPECT_EQ(RunPeer({"xconnect=5", "setmode=Emulation", "options"}), "xconnect=1\nsetmode=object\noptions=1 1 1F 20 00 00\n");
}

TEST_F(IceportTest, TheUsbIceThroughItsVirtualDevice) {
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "setpc=123"}),
              "xconnect=0\nsetmode=object\nsetpc=0 kind=4 pc=0\n")
        << "no USB ICE: the target answers nothing";
    bltest::ScopedEnv chips("QXCFG", (bltest::BinDir() + "/chips").c_str());
    bltest::ScopedEnv ice("QXVUICE", "QX48C10");
    // A jump to 123 leaves the ICE's counter one ahead.
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "setpc=123"}),
              "xconnect=1\nsetmode=object\nsetpc=1 kind=4 pc=124\n");
    // The USB ICE cannot write its stack, core control, cycle counter or executing instruction:
    // those exports answer at once and the chip keeps what it had.
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "setpc=123", "uifwrites"}),
              "xconnect=1\nsetmode=object\nsetpc=1 kind=4 pc=124\n"
              "stack=0,0/kept core=0/0 cycles=0/kept exec=1/kept\n");
}

// A second process (the self-test beside the IDE) works on the USB ICE that the first holds and
// ends: the first still reaches it. One that connected itself gives back only its own share.
TEST_F(IceportTest, AProcessEndingOnTheUsbIceAnotherHoldsLeavesItHeld) {
    bltest::ScopedEnv chips("QXCFG", (bltest::BinDir() + "/chips").c_str());
    bltest::ScopedEnv ice("QXVUICE", "QX48C10");
    plat::Process first;
    std::string firstOut;
    StartPeer(first, {"xconnect=4", "setmode=Emulation", "ready", "hold=" + (dir_ / "go"), "setpc=123",
                      "hold=" + (dir_ / "again"), "setpc=123"},
              &firstOut);
    EXPECT_EQ(firstOut, "xconnect=1\nsetmode=object\nready\n");
    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"port", "setmode=Emulation", "setpc=123"},
          std::vector<std::string>{"xconnect=4", "setmode=Emulation", "setpc=123"}}) {
        const std::string out = RunPeer(second);
        EXPECT_NE(out.find("setpc=1 kind=4 pc=124\n"), std::string::npos) << out;
        dir_.Write(second[0] == "port" ? "go" : "again", "");
        for (;;) {
            const size_t before = firstOut.size();
            plat::ReadResult r = first.ReadSome(plat::Process::kMaxRead, 20000);
            ASSERT_EQ(r.status, plat::ReadStatus::Data) << firstOut;
            if (r.stream == 1) firstOut += r.data;
            if (firstOut.find("setpc=", before) != std::string::npos && firstOut.back() == '\n') break;
        }
        EXPECT_EQ(firstOut.substr(firstOut.rfind("setpc=")), "setpc=1 kind=4 pc=124\n") << second[0];
    }
    ASSERT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

// With QXVUICE_SHARED the virtual USB ICE is one device, as a real one is: what one process sets,
// another reads; it goes with the process that keeps it.
TEST_F(IceportTest, TheSharedVirtualUsbIceIsOneDeviceForEveryProcess) {
    bltest::ScopedEnv chips("QXCFG", (bltest::BinDir() + "/chips").c_str());
    bltest::ScopedEnv ice("QXVUICE", "QX48C10");
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "setpc=123"}), "xconnect=1\nsetmode=object\nsetpc=1 kind=4 pc=124\n");
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "pc"}), "xconnect=1\nsetmode=object\npc=1\n")
        << "without it each process has its own";
    bltest::ScopedEnv shared("QXVUICE_SHARED", "1");
    plat::Process first;
    std::string firstOut;
    StartPeer(first, {"xconnect=4", "setmode=Emulation", "setpc=123", "ready", "hold=" + (dir_ / "go")}, &firstOut);
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "pc", "setpc=12"}),
              "xconnect=1\nsetmode=object\npc=124\nsetpc=1 kind=4 pc=13\n");
    EXPECT_EQ(RunPeer({"setmode=Emulation", "pc"}), "setmode=object\npc=13\n");
    dir_.Write("go", "");
    ASSERT_TRUE(first.Wait(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(RunPeer({"xconnect=4", "setmode=Emulation", "pc"}), "xconnect=1\nsetmode=object\npc=1\n")
        << "a new device once its keeper is gone";
}
