// The manager hosted without a screen: a layout wires an AND gate between port A and port B of
// the simulated chip, and a program in the simulator that writes port A reads the gate's output
// on port B, through the engine's steps into the manager.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "periph/layout.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using sim::PeripheralPin;

// The layout file: andgate's 1A and 1B read PA.0 and PA.1, its 1Y drives PB.2.
std::string GateLayout() {
    plat::Module lib;
    EXPECT_TRUE(lib.Load("andgate.dll", {BL_BIN_DIR})) << lib.errorText();
    auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
    if (!make) return {};
    static PeripheralPin ports[2];
    std::memset(ports, 0, sizeof ports);
    std::strcpy(ports[0].name, "PA");
    std::strcpy(ports[1].name, "PB");
    periph::Hub hub;
    hub.NewLayout(periph::EngineEntries{[] { return ports; }, [] { return 2; }, [] { return 0u; }});
    std::unique_ptr<sim::CPeripheralDevice> gate(make(10, 10));
    auto link = [&](int pin, int port, int bit) {
        PeripheralPin& p = gate->GetPins()[pin];
        p.peerDevice = hub.cpu();
        p.peerPin = &ports[port];
        p.bit = static_cast<uint8_t>(bit);
        std::strcpy(p.peerPinName, ports[port].name);
    };
    link(0, 0, 0);  // 1A
    link(1, 0, 1);  // 1B
    link(8, 1, 2);  // 1Y
    hub.Add(std::move(gate));
    std::string bytes = periph::WriteLayout(hub, 0, 0);
    hub.Clear();
    return bytes;
}

TEST(HeadlessHost, AProgramReadsTheGatesOutputOnAnotherPort) {
    bltest::TempDir dir;
    plat::MakeDirectories(dir / "Benchline");
    plat::ini::WriteString(dir / "Benchline/iceport.ini", "Sim", "Body", "QX48C10");
    std::string layout = dir.Write("gate.dav", GateLayout());
    // A window channel of the host's own: other tests open windows of the manager's class too.
    plat::MakeDirectories(dir / "run");
    chmod((dir / "run").c_str(), 0700);

    plat::RunOptions run;
    run.spawn.workDir = BL_BIN_DIR;  // where DAV.INI lies, as the IDE makes its folder current
    run.spawn.env = {{"XDG_CONFIG_HOME", dir.path()}, {"QXCFG", bltest::ChipsDir()}, {"QXMSGBOX", "log"},
                     {"XDG_RUNTIME_DIR", dir / "run"}};
    run.spawn.mergeStderr = false;
    run.timeoutMs = 60000;
    plat::RunResult r = plat::Run({BL_TEST_DIR "/periphhost", layout, "3", "0", "3", "1", "3", "2"}, run);
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error << r.errorOutput;
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "") << "no message from the manager or the engine";
    // PB.2 is PA.0 AND PA.1; port B's other three lines read high, as undriven inputs do.
    EXPECT_EQ(r.output, "03 0F\n00 0B\n03 0F\n01 0B\n03 0F\n02 0B\n");
}

} // namespace
