// The manager's core as the simulator engine drives it: two-phase ticks over the device list,
// the chip device on the engine's own port records, the settling ticks of Running mode.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "periph/hub.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/ini.h"
#include "platform/window.h"
#include "testing/simengine.h"
#include "testing/tempdir.h"

namespace {

// The manager's messages are read in English, whatever the machine's locale: the module and the
// document take the language from it.
class English : public ::testing::Environment {
public:
    void SetUp() override { setenv("LC_ALL", "C.UTF-8", 1); }
};
[[maybe_unused]] const auto* const kEnglish = ::testing::AddGlobalTestEnvironment(new English);

using sim::PeripheralPin;

// An inverter: pin 0 in, pin 1 out. It logs the phases it is called with.
class Inverter : public sim::CPeripheralDevice {
public:
    Inverter(const char* name, std::vector<std::string>* log) : log_(log) {
        SetName(name);
        m_nPinCount = 2;
        m_pPins = pins_;
        std::strcpy(pins_[0].name, "A");
        std::strcpy(pins_[1].name, "Y");
        for (auto& p : pins_) p.usableBits = 1;
    }
    int Draw(sim::DeviceContext*) override { return 0; }
    void Properties() override {}
    int Simulate(sim::DeviceContext*, int time_us, int phase) override {
        if (log_) log_->push_back(std::string(m_szName) + ":" + std::to_string(phase) + "@" + std::to_string(time_us));
        if (phase == 0) {
            sim::SampleInput(pins_[0]);
            pins_[1].nextValue = pins_[0].value ^ 1;
        } else {
            sim::CommitOutput(pins_[1]);
        }
        return 0;
    }
    void Save(sim::DeviceFile&) override {}
    void Load(sim::DeviceFile&) override {}

    void Link(int pin, sim::CPeripheralDevice* peer, int peerPin, int bit) {
        pins_[pin].peerDevice = peer;
        pins_[pin].peerPin = peer->GetPins() + peerPin;
        pins_[pin].bit = static_cast<uint8_t>(bit);
    }
    PeripheralPin pins_[2] = {};
    std::vector<std::string>* log_;
};

// Two ports of eight lines that a test sets by hand, with a cycle count it chooses.
PeripheralPin gPorts[2];
unsigned gCycle = 0;
periph::EngineEntries FakeEngine() {
    std::memset(gPorts, 0, sizeof gPorts);
    std::strcpy(gPorts[0].name, "PA");
    std::strcpy(gPorts[1].name, "PB");
    gPorts[0].usableBits = gPorts[1].usableBits = 0xFF;
    gCycle = 0;
    return {[] { return gPorts; }, [] { return 0x30002; }, [] { return gCycle; }};
}

TEST(Hub, TicksPhaseZeroOnEveryDeviceThenPhaseOneOnAllButTheChip) {
    std::vector<std::string> log;
    periph::Hub hub;
    hub.NewLayout(FakeEngine());
    ASSERT_NE(hub.cpu(), nullptr);
    EXPECT_STREQ(hub.cpu()->GetName(), "CPU");
    EXPECT_STREQ(hub.cpu()->GetTypeName(), "CPU");
    EXPECT_EQ(hub.cpu()->GetPins(), gPorts);
    EXPECT_EQ(hub.cpu()->GetPinCount(), 2);  // the low 16 bits of the count
    hub.Add(std::make_unique<Inverter>("A_0", &log));
    hub.Add(std::make_unique<Inverter>("B_0", &log));

    hub.Tick(5);  // Config mode: nothing
    EXPECT_TRUE(log.empty());
    hub.SetRunning(true);
    // One settling tick per device, the chip device counted, each at time 0.
    EXPECT_EQ(log, (std::vector<std::string>{"A_0:0@0", "B_0:0@0", "A_0:1@0", "B_0:1@0", "A_0:0@0", "B_0:0@0",
                                             "A_0:1@0", "B_0:1@0", "A_0:0@0", "B_0:0@0", "A_0:1@0", "B_0:1@0"}));
    log.clear();
    hub.Tick(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"A_0:0@1000", "B_0:0@1000", "A_0:1@1000", "B_0:1@1000"}));
    log.clear();
    hub.SetRunning(false);
    hub.Tick(2000);
    EXPECT_TRUE(log.empty());
}

TEST(Hub, AChainSettlesOneDeviceATickAndDrivesOnlyItsBitOfThePort) {
    periph::Hub hub;
    hub.NewLayout(FakeEngine());
    auto* cpu = hub.cpu();
    auto first = std::make_unique<Inverter>("Inv_0", nullptr);
    auto second = std::make_unique<Inverter>("Inv_1", nullptr);
    first->Link(0, cpu, 0, 3);            // reads PA.3
    second->Link(0, first.get(), 1, 0);   // reads the first's output
    second->Link(1, cpu, 1, 5);           // drives PB.5
    Inverter* a = first.get();
    Inverter* b = second.get();
    hub.Add(std::move(first));
    hub.Add(std::move(second));
    hub.SetRunning(true);  // settles: PB.5 = !!PA.3 = 0
    gPorts[1].value = 0xDF;
    hub.Tick(0);
    EXPECT_EQ(gPorts[1].value, 0xDF);

    // PA.3 rises: the first inverter's output falls in tick 1, the second sees it in tick 2.
    gPorts[0].value = 0x08;
    hub.Tick(1000);
    EXPECT_EQ(a->pins_[1].value, 0);
    EXPECT_EQ(gPorts[1].value, 0xDF);
    hub.Tick(2000);
    EXPECT_EQ(b->pins_[0].value, 0);
    EXPECT_EQ(gPorts[1].value, 0xFF);
    // Other bits of PA do not reach the chain.
    gPorts[0].value = 0xF7;
    hub.Tick(3000);
    hub.Tick(4000);
    EXPECT_EQ(gPorts[1].value, 0xDF);
}

TEST(Hub, AStepWaitsForAShortHolderOfTheManagerAndIsSkippedPastItsWait) {
    std::vector<std::string> log;
    periph::Hub hub;
    hub.NewLayout(FakeEngine());
    hub.Add(std::make_unique<Inverter>("A_0", &log));
    hub.SetRunning(true);
    log.clear();
    {
        // The view paints for a moment: the step comes after it.
        std::unique_lock<std::recursive_timed_mutex> painting(hub.mutex());
        std::thread engine([&] { hub.Tick(500); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        painting.unlock();
        engine.join();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A_0:0@500", "A_0:1@500"}));
    log.clear();
    {
        // A command that waits for the engine while it holds the manager: the step gives up.
        std::lock_guard<std::recursive_timed_mutex> command(hub.mutex());
        std::thread engine([&] { hub.Tick(1000); });
        engine.join();
    }
    EXPECT_TRUE(log.empty());
    std::thread engine([&] { hub.Tick(2000); });
    engine.join();
    EXPECT_EQ(log, (std::vector<std::string>{"A_0:0@2000", "A_0:1@2000"}));
}

TEST(Hub, StatusLineOnlyOnCycleCountsThatAreMultiplesOf200) {
    periph::Hub hub;
    hub.NewLayout(FakeEngine());
    std::vector<std::pair<int, std::string>> status;
    hub.SetStatusSink([&](int pane, const std::string& text) { status.emplace_back(pane, text); });
    hub.SetRunning(true);  // the settling tick at cycle 0 writes it
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], std::make_pair(3, std::string("Time=00000000uS")));
    EXPECT_EQ(status[1], std::make_pair(4, std::string("Cycle=00000000")));
    status.clear();
    for (unsigned c : {1u, 199u, 201u, 399u}) {
        gCycle = c;
        hub.Tick(77);
    }
    EXPECT_TRUE(status.empty());
    gCycle = 400;
    hub.Tick(1234);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].second, "Time=00001234uS");
    EXPECT_EQ(status[1].second, "Cycle=00000400");

    // Past 2^31 cycles and microseconds (35 minutes at 1 MHz): both counts go on, never negative.
    status.clear();
    gCycle = 4294967000u;  // a multiple of 200
    hub.Tick(static_cast<int>(4294967000u));
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].second, "Time=4294967000uS");
    EXPECT_EQ(status[1].second, "Cycle=4294967000");
}

// The engine's counts are 32 bits. Past 2^32 (71 minutes at 1 MHz) they wrap, and as 2^32 is no
// multiple of 200 the status line would stop for good; a debugger Reset takes them back to 0.
TEST(Hub, StatusLineCarriesTheCountsOnPastTheirWrapAndStartsAgainAfterAReset) {
    periph::Hub hub;
    hub.NewLayout(FakeEngine());
    std::vector<std::string> status;
    hub.SetStatusSink([&](int, const std::string& text) { status.push_back(text); });
    hub.SetRunning(true);
    struct Step {
        unsigned cycle, time;  // as the engine gives them
        const char* shown;     // the two panes, or nothing
    };
    const Step steps[] = {
        {4294966000u, 4294966000u, "Time=4294966000uS Cycle=4294966000"},
        {4294967000u, 4294967000u, "Time=4294967000uS Cycle=4294967000"},
        {704, 704, "Time=4294968000uS Cycle=4294968000"},  // 2^32 + 704
        {1704, 1704, "Time=4294969000uS Cycle=4294969000"},
        {1800, 1800, ""},  // a multiple of 200 only in 32 bits
        {4294966704u, 4294966704u, "Time=8589934000uS Cycle=8589934000"},
        {408, 408, "Time=8589935000uS Cycle=8589935000"},  // the second wrap
        {0, 0, "Time=00000000uS Cycle=00000000"},          // Reset, with the count past 2^33
        {600, 600, "Time=00000600uS Cycle=00000600"},
        {601, 601, ""},
        {3000000000u, 3000000000u, "Time=3000000000uS Cycle=3000000000"},
        {400, 400, "Time=00000400uS Cycle=00000400"},  // Reset late in a run, not near the top
        {1000, 1000, "Time=00001000uS Cycle=00001000"},
        // The time wraps at a tick of its own: a clock that is not one cycle a microsecond.
        {2000, 4294967000u, "Time=4294967000uS Cycle=00002000"},
        {2200, 704, "Time=4294968000uS Cycle=00002200"},
    };
    for (const Step& s : steps) {
        status.clear();
        gCycle = s.cycle;
        hub.Tick(static_cast<int>(s.time));
        std::string shown = status.empty() ? "" : status.at(0) + " " + status.at(1);
        EXPECT_EQ(shown, s.shown) << "cycle " << s.cycle << ", time " << s.time;
    }

    // A wrap while the layout is edited is one all the same: the settling ticks show it.
    hub.SetRunning(false);
    gCycle = 4294967000u;
    hub.Tick(0);
    gCycle = 1704;
    hub.Tick(0);
    status.clear();
    hub.SetRunning(true);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Cycle=4294969000");
}

TEST(Hub, AnUnboundEngineGivesAChipDeviceWithoutPins) {
    periph::Hub hub;
    hub.NewLayout(periph::EngineEntries{});
    EXPECT_EQ(hub.cpu()->GetPinCount(), 0);
    EXPECT_EQ(hub.cpu()->GetPins(), nullptr);
    hub.SetRunning(true);
    hub.Tick(1000);
    hub.cpu()->SetX(40);
    EXPECT_EQ(hub.cpu()->GetX(), 0);
}

// What the module's own message routine writes to standard error while `fn` runs.
template <class Fn>
std::string StandardErrorOf(const bltest::TempDir& dir, Fn fn) {
    std::string path = dir / "stderr.txt";
    fflush(stderr);
    int saved = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return plat::ReadFileBytes(path).value_or("");
}

// The module as the IDE and iceport meet it: DoPeripheral does nothing before CreateDAV, which
// opens the manager only in a simulation mode, with a window "VPMCLASS" that answers iceport's
// rebind notice from another thread while the sender waits.
TEST(HubModule, CreateDavOpensTheManagerWhoseWindowTakesTheRebindNotice) {
    bltest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // A window channel of the test's own: other tests open windows of the same class meanwhile.
    plat::MakeDirectories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    plat::MakeDirectories(dir / "Benchline");
    std::string settings = dir / "Benchline/iceport.ini";
    // Kept loaded, as the IDE keeps it: its window thread lives until the process ends.
    void* h = dlopen((std::string(BL_BIN_DIR) + "/periphhub.so").c_str(), RTLD_NOW);
    ASSERT_NE(h, nullptr) << dlerror();
    auto tick = reinterpret_cast<void (*)(int, int)>(dlsym(h, "DoPeripheral"));
    auto create = reinterpret_cast<int (*)()>(dlsym(h, "CreateDAV"));
    ASSERT_NE(tick, nullptr);
    ASSERT_NE(create, nullptr);
    for (int code : {1000, 2000, 0, -1}) tick(code, 1000);

    int made = -1;
    std::string said = StandardErrorOf(dir, [&] { made = create(); });
    EXPECT_EQ(made, 0);
    EXPECT_NE(said.find("MessageBox:Benchline is not in simulation mode."), std::string::npos) << said;
    EXPECT_EQ(plat::FindChannelWindow("VPMCLASS", ""), 0u);

    plat::ini::WriteString(settings, "Sim", "Body", "QX48C10");
    said = StandardErrorOf(dir, [&] { made = create(); });
    EXPECT_EQ(made, 1) << said;
    plat::Hwnd vpm = plat::FindChannelWindow("VPMCLASS", "");
    ASSERT_NE(vpm, 0u);
    EXPECT_EQ(create(), 1) << "a second call finds the manager open";

    plat::ini::WriteString(settings, "Sim", "Body", "");
    bool delivered = false;
    said = StandardErrorOf(dir, [&] { plat::SendCopyData(vpm, 0, 2000, "", &delivered, 10000); });
    EXPECT_TRUE(delivered);
    EXPECT_NE(said.find("MessageBox:Benchline is not in simulation mode."), std::string::npos) << said;
    said = StandardErrorOf(dir, [&] { plat::SendCopyData(vpm, 0, 1999, "", &delivered, 10000); });
    EXPECT_TRUE(delivered);
    EXPECT_EQ(said, "");
    said = StandardErrorOf(dir, [&] { tick(2000, 0); });
    EXPECT_NE(said.find("MessageBox:Benchline is not in simulation mode."), std::string::npos) << said;
}

// The chip device on the real engine: its pins are the engine's port records, so a program that
// sets a port is seen by a device at the next tick, and a device's drive reaches the chip.
TEST(HubEngine, TheChipDeviceIsTheEnginesPortRecords) {
    bltest::TempDir dir;
    void* handle = nullptr;
    std::string error;
    hw::CMachine* m = bltest::OpenSimulatorEngine(dir, "QX48C10", &handle, &error);
    ASSERT_NE(m, nullptr) << error;
    periph::EngineEntries engine{
        reinterpret_cast<PeripheralPin* (*)()>(dlsym(handle, "GetPort")),
        reinterpret_cast<int (*)()>(dlsym(handle, "GetPortNum")),
        reinterpret_cast<unsigned (*)()>(dlsym(handle, "GetCycle"))};
    periph::Hub hub;
    hub.NewLayout(engine);
    EXPECT_EQ(hub.cpu()->GetPins(), engine.getPort());
    EXPECT_EQ(hub.cpu()->GetPinCount(), engine.getPortNum() & 0xFFFF);
    ASSERT_GE(hub.cpu()->GetPinCount(), 2);
    EXPECT_STREQ(hub.cpu()->GetPins()[0].name, "PA");

    auto inv = std::make_unique<Inverter>("Inv_0", nullptr);
    inv->Link(0, hub.cpu(), 0, 0);
    inv->Link(1, hub.cpu(), 1, 1);
    hub.Add(std::move(inv));
    hub.SetRunning(true);
    EXPECT_EQ(hub.cpu()->GetPins()[1].value & 0x02, (hub.cpu()->GetPins()[0].value & 1) ? 0 : 0x02);
}

} // namespace
