// The manager hosted without a screen: a layout wires an AND gate between port A and port B of
// the simulated chip, and a program in the simulator that writes port A reads the gate's output
// on port B, through the engine's steps into the manager; a layout wires the rectangular wave
// generator to PA0, and a program that times its falling edges with the chip's timer measures
// the period that the generator's tick count and the engine's tick make.
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "periph/layout.h"
#include "periph/squarewave.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/process.h"
#include "simcore/chip.h"
#include "simcore/taskfile.h"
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
    plat::RunResult r = plat::Run({std::string(BL_BIN_DIR) + "/periphhost", layout, "3", "0", "3", "1", "3", "2"}, run);
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error << r.errorOutput;
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "") << "no message from the manager or the engine";
    // PB.2 is PA.0 AND PA.1; port B's other three lines read high, as undriven inputs do.
    EXPECT_EQ(r.output, "03 0F\n00 0B\n03 0F\n01 0B\n03 0F\n02 0B\n");
}

// The capture program: the timer counts every instruction cycle from 0 and its interrupt counts
// the overflows, so overflows * 256 + TMR is the time; each falling edge on PA0 (the external
// interrupt) takes it. Sixteen periods, from one edge to the 16th after it, divided by 16 are
// PERIOD (49H-4BH, low byte first); COUNT (48H) counts the measurements. The chip waits halted,
// so an edge is taken at its own cycle; one that comes while an overflow is being counted waits
// a few cycles, which the sixteen periods bring below one.
constexpr const char* kCaptureProgram = R"(STATUS  EQU 0AH
INTC0   EQU 0BH
TMR     EQU 0CH
TMRC    EQU 0DH
OVL     EQU 40H
OVH     EQU 41H
NOW0    EQU 42H
NOW1    EQU 43H
NOW2    EQU 44H
FROM0   EQU 45H
FROM1   EQU 46H
FROM2   EQU 47H
COUNT   EQU 48H
PERIOD0 EQU 49H
PERIOD1 EQU 4AH
PERIOD2 EQU 4BH
EDGES   EQU 4CH
SHIFTS  EQU 4DH

RESET   .SECTION AT 0 'CODE'
        JMP start
EXTINT  .SECTION AT 4 'CODE'
        JMP edge
TMRINT  .SECTION AT 8 'CODE'
        INC [OVL]
        SZ [STATUS].2
        INC [OVH]
        RETI

MAIN    .SECTION AT 10H 'CODE'
start:  CLR [TMR]
        MOV A, 10H
        MOV [TMRC], A
        CLR [EDGES]
        MOV A, 07H
        MOV [INTC0], A
idle:   HALT
        JMP idle

edge:   MOV A, [TMR]
        MOV [NOW0], A
        MOV A, [OVL]
        MOV [NOW1], A
        MOV A, [OVH]
        MOV [NOW2], A
        SNZ [INTC0].5
        JMP counted
        MOV A, [NOW0]
        SUB A, 80H
        SZ [STATUS].0
        JMP counted
        INC [NOW1]
        SZ [STATUS].2
        INC [NOW2]
counted:
        SZ [EDGES]
        JMP within
        JMP begin
within: SDZ [EDGES]
        RETI
        MOV A, [NOW0]
        SUB A, [FROM0]
        MOV [PERIOD0], A
        MOV A, [NOW1]
        SBC A, [FROM1]
        MOV [PERIOD1], A
        MOV A, [NOW2]
        SBC A, [FROM2]
        MOV [PERIOD2], A
        MOV A, 04H
        MOV [SHIFTS], A
halve:  CLR [STATUS].0
        RRC [PERIOD2]
        RRC [PERIOD1]
        RRC [PERIOD0]
        SDZ [SHIFTS]
        JMP halve
        INC [COUNT]
begin:  MOV A, [NOW0]
        MOV [FROM0], A
        MOV A, [NOW1]
        MOV [FROM1], A
        MOV A, [NOW2]
        MOV [FROM2], A
        MOV A, 10H
        MOV [EDGES], A
        RETI
)";

// The layout: a generator holding each level for `halfPeriod` ticks, its pin on PA.0.
std::string WaveLayout(int halfPeriod) {
    static PeripheralPin ports[1];
    std::memset(ports, 0, sizeof ports);
    std::strcpy(ports[0].name, "PA");
    periph::Hub hub;
    hub.NewLayout(periph::EngineEntries{[] { return ports; }, [] { return 1; }, [] { return 0u; }});
    auto wave = std::make_unique<periph::CSquareWaveDevice>("RWG_0", 10, 10);
    EXPECT_EQ(wave->Configure(std::to_string(halfPeriod), "RWG_0"), std::nullopt);
    PeripheralPin& p = wave->GetPins()[0];
    p.peerDevice = hub.cpu();
    p.peerPin = &ports[0];
    p.bit = 0;
    std::strcpy(p.peerPinName, "PA");
    hub.Add(std::move(wave));
    std::string bytes = periph::WriteLayout(hub, 0, 0);
    hub.Clear();
    return bytes;
}

// The manager is stepped once per engine tick, every simulated millisecond: system clock / 4
// instruction cycles (rounded down). The generator holds each level for its half period of ticks,
// so its period is 2 × half period × (kHz / 4) cycles.
TEST(HeadlessHost, ATimerCaptureProgramMeasuresTheWaveGeneratorsPeriod) {
    if (!bltest::CanAssemble()) GTEST_SKIP() << "needs mnemox";
    bltest::TempDir dir;
    plat::MakeDirectories(dir / "Benchline");
    plat::ini::WriteString(dir / "Benchline/iceport.ini", "Sim", "Body", "QX48C10");
    plat::MakeDirectories(dir / "run");
    chmod((dir / "run").c_str(), 0700);
    dir.Write("capture.asm", kCaptureProgram);
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48C10", "capture");
    ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    plat::RunResult l = bltest::Link(dir.path(), "QX48C10", "capture");
    ASSERT_EQ(l.exitCode, 0) << l.output << l.errorOutput;
    std::string error;
    std::optional<simcore::ChipModel> chip = simcore::LoadChip("QX48C10", bltest::ChipsDir(), &error);
    ASSERT_TRUE(chip) << error;
    std::optional<simcore::TaskImage> task = simcore::ReadTaskFile(dir / "capture.tsk", &*chip, &error);
    ASSERT_TRUE(task) << error;
    std::string words;
    for (uint16_t w : task->words) words += {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    const std::string program = dir.Write("capture.words", words);

    struct Case {
        int kHz;
        int halfPeriod;
        long period;  // instruction cycles
        const char* wave;
    };
    for (const Case& c : std::initializer_list<Case>{
             {4000, 1, 2000, "500 Hz"},
             {4000, 7, 14000, "71.4 Hz"},
             {4000, 25, 50000, "20 Hz"},
             {8000, 3, 12000, "166.7 Hz"},
             {3580, 10, 17900, "50 Hz"},
         }) {
        SCOPED_TRACE(std::to_string(c.kHz) + " kHz, half period " + std::to_string(c.halfPeriod) + ": " + c.wave);
        ASSERT_EQ(c.period, 2L * c.halfPeriod * (c.kHz / 4));
        const std::string layout = dir.Write("wave.dav", WaveLayout(c.halfPeriod));
        plat::RunOptions run;
        run.spawn.workDir = BL_BIN_DIR;
        run.spawn.env = {{"XDG_CONFIG_HOME", dir.path()}, {"QXCFG", bltest::ChipsDir()}, {"QXMSGBOX", "log"},
                         {"XDG_RUNTIME_DIR", dir / "run"}};
        run.spawn.mergeStderr = false;
        run.timeoutMs = 120000;
        // The second measurement: the first may hold the edges of the switch to Running mode.
        plat::RunResult r = plat::Run(
            {std::string(BL_BIN_DIR) + "/periphhost", layout, "--program", program, std::to_string(c.kHz), "48", "2"}, run);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error << r.errorOutput;
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        EXPECT_EQ(r.errorOutput, "");
        unsigned p0 = 0, p1 = 0, p2 = 0, count = 0;
        ASSERT_EQ(std::sscanf(r.output.c_str(), "%x %x %x %x", &count, &p0, &p1, &p2), 4) << r.output;
        EXPECT_GE(count, 2u);
        const long measured = static_cast<long>(p0 | p1 << 8 | p2 << 16);
        EXPECT_LE(std::labs(measured - c.period), 1) << "measured " << measured << " cycles";
    }
}

} // namespace
