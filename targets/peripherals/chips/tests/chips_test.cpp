// The logic chip plug-ins as the manager loads them: each chip's truth table through two-phase
// ticks, its state where it has one, its names and record, and its place in a saved layout.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "periph/document.h"
#include "periph/layout.h"
#include "periph/logicchip.h"
#include "periph/memoryfile.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

using sim::CPeripheralDevice;
using sim::PeripheralPin;

// One chip from its plug-in, every input linked to one bit of the bench's port bytes in pin order,
// so that a test sets the inputs as one number and reads the outputs as another.
class Bench {
public:
    // Input k, counted over the inputs alone, is linked to bit k % 8 of port k / 8: the Select pin
    // of quadmux is input 8 and so reads bit 0 of ports_[1]. With link false the inputs are still
    // listed in inputs_ but stay unconnected, and a test sets their levels through Pin().
    explicit Bench(const char* plugin, bool link = true) {
        EXPECT_TRUE(lib_.Load(std::string(plugin) + ".dll", {BL_BIN_DIR})) << lib_.errorText();
        auto make = lib_.Symbol<sim::PeripheralFactory>("PMAIN");
        EXPECT_NE(make, nullptr);
        if (make) chip_.reset(make(5, 6));
        EXPECT_NE(chip_, nullptr);
        std::memset(ports_, 0, sizeof ports_);
        for (int i = 0; chip_ && i < chip_->GetPinCount(); ++i) {
            if (Logic().IsInput(i)) {
                if (link) {
                    int k = static_cast<int>(inputs_.size());
                    // The ports belong to no device, so the chip is entered as its own peer. A
                    // save writes that peer's name for each linked pin, which the record test
                    // counts on.
                    Pin(i).peerDevice = chip_.get();
                    Pin(i).peerPin = &ports_[k / 8];
                    Pin(i).bit = static_cast<uint8_t>(k % 8);
                }
                inputs_.push_back(i);
            } else {
                outputs_.push_back(i);
            }
        }
    }
    // The chip's code, its destructor included, lives in the plug-in, so the chip must go before
    // lib_ does. The order of the members gives the same result: chip_ is declared after lib_.
    ~Bench() { chip_.reset(); }

    CPeripheralDevice& Chip() { return *chip_; }
    // The cast is unchecked and holds only for plug-ins whose PMAIN makes a CLogicChipDevice. The
    // constructor needs it to tell inputs from outputs.
    periph::CLogicChipDevice& Logic() { return static_cast<periph::CLogicChipDevice&>(*chip_); }
    PeripheralPin& Pin(int i) { return chip_->GetPins()[i]; }
    PeripheralPin& Pin(const char* name) {
        for (int i = 0; i < chip_->GetPinCount(); ++i)
            if (!std::strcmp(Pin(i).name, name)) return Pin(i);
        // An unknown name fails the test but still yields a pin, so that the caller has a valid
        // reference to go on with.
        ADD_FAILURE() << "no pin " << name;
        return Pin(0);
    }
    size_t inputCount() const { return inputs_.size(); }

    // One tick with the inputs given as bits in pin order; the outputs as bits in pin order. The
    // outputs' values must not move before phase 1.
    uint32_t Tick(uint32_t in) {
        // Each port takes one byte of the number, lowest first: 0x300 | 0xA5 puts 0xA5 in port 0,
        // 0x03 in port 1 and 0 in port 2.
        for (int p = 0; p < 3; ++p) ports_[p].value = static_cast<uint8_t>(in >> (8 * p));
        std::vector<uint8_t> before;
        for (int o : outputs_) before.push_back(Pin(o).value);
        // Phase 0 samples the inputs and leaves the results in nextValue; phase 1 then moves them
        // to value. The levels are copied beforehand so that an output changed too early shows up
        // by name.
        chip_->Simulate(nullptr, 1000, 0);
        uint32_t next = 0;
        for (size_t k = 0; k < outputs_.size(); ++k) {
            EXPECT_EQ(Pin(outputs_[k]).value, before[k]) << "output " << Pin(outputs_[k]).name << " moved in phase 0";
            next |= static_cast<uint32_t>(Pin(outputs_[k]).nextValue & 1) << k;
        }
        chip_->Simulate(nullptr, 1000, 1);
        uint32_t out = 0;
        for (size_t k = 0; k < outputs_.size(); ++k) out |= static_cast<uint32_t>(Pin(outputs_[k]).value & 1) << k;
        // Phase 1 may only publish what phase 0 worked out, so both readings must agree bit for
        // bit.
        EXPECT_EQ(out, next);
        return out;
    }

private:
    plat::Module lib_;
    std::unique_ptr<CPeripheralDevice> chip_;
    // Three ports give room for 24 inputs, as many as the three bytes that Tick spreads over them.
    PeripheralPin ports_[3];
    std::vector<int> inputs_, outputs_;
};

int Bit(uint32_t v, int n) { return (v >> n) & 1; }

// The combinational chips over every combination of their inputs, against the function tables.
TEST(LogicChips, CombinationalTruthTables) {
    // The 7448's table as the data sheet prints it, segments a to g.
    const char* segments[16] = {"1111110", "0110000", "1101101", "1111001", "0110011", "1011011",
                                "0011111", "1110000", "1111111", "1110011", "0001101", "0011001",
                                "0100011", "1001011", "0001111", "0000000"};
    // Makes the expected-output function for either decoder. For in = 0x75 the digit is 5 with BI,
    // RBI and LT high; its row "1011011" gives 0x6D, since segment a is bit 0, and the active-low
    // form gives the complement in seven bits, 0x12.
    auto decoder = [&](bool activeLow) {
        return [segments, activeLow](uint32_t in) {
            int a = Bit(in, 0), b = Bit(in, 1), c = Bit(in, 2), d = Bit(in, 3);
            int bi = Bit(in, 4), rbi = Bit(in, 5), lt = Bit(in, 6);
            // The first condition that holds decides, so their order is the priority of the
            // controls. A zero digit with RBI low stays dark even in a lamp test (in = 0x10),
            // while digit 1 with the same controls lights all segments (in = 0x11).
            std::string lit;
            if (!a && !b && !c && !d && !rbi)
                lit = "0000000";
            else if (!bi)
                lit = "0000000";
            else if (!lt)
                lit = "1111111";
            else if (!rbi)
                lit = "0000000";
            else
                lit = segments[d * 8 + c * 4 + b * 2 + a];
            // Comparing with activeLow inverts every segment when it is true: a lit segment then
            // gives 0 and a dark one 1.
            uint32_t out = 0;
            for (int s = 0; s < 7; ++s) out |= static_cast<uint32_t>((lit[s] == '1') != activeLow) << s;
            return out;
        };
    };
    // Turns a two-input function into the expected output of a four-gate chip: bits 2n and 2n+1 go
    // in, bit n comes out.
    auto gates = [](std::function<int(int, int)> op) {
        return [op](uint32_t in) {
            uint32_t out = 0;
            for (int n = 0; n < 4; ++n) out |= static_cast<uint32_t>(op(Bit(in, 2 * n), Bit(in, 2 * n + 1))) << n;
            return out;
        };
    };
    struct Case {
        const char* plugin;
        std::function<uint32_t(uint32_t)> expect;
    };
    const Case cases[] = {
        {"xorgate", gates([](int a, int b) { return a ^ b; })},
        {"andgate", gates([](int a, int b) { return a & b; })},
        {"orgate", gates([](int a, int b) { return a | b; })},
        {"invgate", [](uint32_t in) { return ~in & 0x3F; }},
        {"quadmux",
         [](uint32_t in) {
             uint32_t out = 0;
             if (Bit(in, 9)) return out;
             // Select is added to the index of the A input, which moves it on to the B input
             // beside it. With in = 0x10A Select is 1 and bits 1, 3, 5 and 7 are taken, giving
             // 0x3; with 0x00A bits 0, 2, 4 and 6 are taken, giving 0.
             for (int n = 0; n < 4; ++n) out |= static_cast<uint32_t>(Bit(in, 2 * n + Bit(in, 8))) << n;
             return out;
         }},
        {"linedecode",
         [](uint32_t in) {
             uint32_t out = 0xFF;
             // The selected output is the only one to go low, and only with bit 3 high and bit 4
             // low: in = 0x0D selects output 5 and gives 0xDF. Otherwise all eight stay high.
             if (Bit(in, 3) && !Bit(in, 4)) out &= ~(1u << (in & 7));
             return out;
         }},
        {"bcdseg", decoder(false)},
        {"bcddrive", decoder(true)},
    };
    for (const Case& c : cases) {
        // One bench serves the whole sweep, so each combination starts from the levels the
        // previous one left. A combinational chip must give the same answer regardless.
        Bench bench(c.plugin);
        // The sweep covers every input the chip reports: 256 combinations for the eight inputs of
        // xorgate, 1024 for the ten of quadmux.
        uint32_t combinations = 1u << bench.inputCount();
        int wrong = 0;
        for (uint32_t in = 0; in < combinations; ++in) {
            uint32_t got = bench.Tick(in);
            // The counter moves on mismatches only, because && skips it on a match. It limits the
            // report to five lines a chip, where a broken chip could otherwise print hundreds.
            if (got != c.expect(in) && wrong++ < 5)
                ADD_FAILURE() << c.plugin << " inputs " << std::hex << in << ": outputs " << got << ", expected "
                              << c.expect(in);
        }
    }
}

// Each tick builds on the levels the one before left, so the steps can't be reordered or dropped
// singly. The first one opens both groups and leaves 5 in group 1 and A in group 2, the values the
// next ticks hold or replace.
TEST(LogicChips, TheOctalBufferHoldsAGroupWhoseEnableIsLow) {
    Bench bench("octbuffer");
    // Inputs: 1A1-1A4 bits 0-3, 2A1-2A4 bits 4-7, 1GB bit 8, 2GB bit 9.
    EXPECT_EQ(bench.Tick(0x300 | 0xA5), 0xA5u);
    EXPECT_EQ(bench.Tick(0x200 | 0x3C), 0x35u) << "group 1 holds 5, group 2 follows with 3";
    EXPECT_EQ(bench.Tick(0x100 | 0xF0), 0x30u) << "group 1 follows with 0, group 2 holds 3";
    // Both enables are low, so the raised inputs reach neither group and 0x30 stands from the tick
    // before.
    EXPECT_EQ(bench.Tick(0x000 | 0xFF), 0x30u);
    EXPECT_EQ(bench.Tick(0x300 | 0x0F), 0x0Fu);
}

// As with the buffer, the steps form a chain: each expected value depends on what the earlier
// ticks left in the outputs.
TEST(LogicChips, TheLatchIsTransparentWhileEnabledAndHoldsAfterwards) {
    Bench bench("octlatch");
    // Inputs: 1D-8D bits 0-7, OutControl bit 8, G(Enable) bit 9.
    EXPECT_EQ(bench.Tick(0x200 | 0x5A), 0x5Au);
    EXPECT_EQ(bench.Tick(0x200 | 0xC3), 0xC3u);
    EXPECT_EQ(bench.Tick(0x000 | 0x0F), 0xC3u) << "enable low: D no longer reaches Q";
    EXPECT_EQ(bench.Tick(0x100 | 0x0F), 0x00u) << "OutControl high: every Q low";
    EXPECT_EQ(bench.Tick(0x300 | 0xFF), 0x00u) << "whatever G(Enable) is";
    // Holding means that Logic drives nothing, so the outputs themselves are the store. OutControl
    // has overwritten 0xC3 with zeros, and these are what is held until G(Enable) goes high again.
    EXPECT_EQ(bench.Tick(0x000 | 0x33), 0x00u);
    EXPECT_EQ(bench.Tick(0x200 | 0x33), 0x33u);
}

TEST(LogicChips, TheCounterCountsRisingEdgesAndClearsOnSr) {
    Bench bench("bincounter");
    // Inputs: SR bit 0, CP bit 1, P0-P3 bits 2-5, CEP bit 6, PE bit 7, CET bit 8.
    // Outputs: TC bit 0, Q0-Q3 bits 1-4.
    const uint32_t run = 0x1 | 0x40 | 0x100;
    // Drops TC from bit 0 and keeps the four count bits: out = 0x1F is count 15 with TC high.
    auto q = [](uint32_t out) { return (out >> 1) & 0xF; };
    // The chip has to sample CP low once before a high CP can be a rising edge.
    bench.Tick(run);  // CP low
    // Seventeen edges take the count through its wrap: step 15 gives 15 with TC high, step 16
    // gives 0 with TC low again, and step 17 leaves 1 for the checks after the loop.
    for (int step = 1; step <= 17; ++step) {
        uint32_t out = bench.Tick(run | 0x2 | 0x3C);  // rising edge; the P inputs take no part
        EXPECT_EQ(q(out), static_cast<uint32_t>(step % 16)) << step;
        EXPECT_EQ(out & 1, step % 16 == 15 ? 1u : 0u) << "TC at " << step;
        // The whole output word is compared, so TC must hold still as well as the count.
        EXPECT_EQ(bench.Tick(run | 0x2), out) << "no edge while CP stays high";
        EXPECT_EQ(bench.Tick(run), out) << "nor on the falling edge";
    }
    // Count 1 now; CEP low stops it, CET low too.
    EXPECT_EQ(q(bench.Tick(0x1 | 0x100 | 0x2)), 1u);
    // CP goes back low here with CEP still low, so that the next tick is a true rising edge and
    // only CET can be what stops the count.
    bench.Tick(0x1 | 0x100);
    EXPECT_EQ(q(bench.Tick(0x1 | 0x40 | 0x2)), 1u);
    bench.Tick(run);
    // With both enables high again the same edge counts, which shows that the two edges before
    // were refused and not merely missed.
    EXPECT_EQ(q(bench.Tick(run | 0x2)), 2u);
    bench.Tick(run);
    // SR low at an edge clears all five outputs; counting resumes from 1.
    EXPECT_EQ(bench.Tick(0x40 | 0x100 | 0x2), 0u);
    // CP returns low with SR high, which readies the next edge and must not count by itself.
    bench.Tick(run);
    EXPECT_EQ(q(bench.Tick(run | 0x2)), 1u);
}

// Both benches use the same plug-in, so a count kept in the library instead of in the chip would
// show here as one chip's edges turning up in the other.
TEST(LogicChips, TwoCountersCountApartAndAnUnconnectedClockNeverCounts) {
    Bench one("bincounter");
    Bench two("bincounter");
    const uint32_t run = 0x1 | 0x40 | 0x100;
    one.Tick(run);
    two.Tick(run);
    for (int i = 0; i < 3; ++i) {
        one.Tick(run | 0x2);
        one.Tick(run);
    }
    // This tick keeps CP low, so it only reads back the three edges of the loop.
    EXPECT_EQ((one.Tick(run) >> 1) & 0xF, 3u);
    EXPECT_EQ((two.Tick(run | 0x2) >> 1) & 0xF, 1u);

    Bench idle("bincounter", false);  // nothing wired: every input reads 1, CP never rises
    // The comma joins both phases into one loop body, so each pass is a full tick.
    for (int i = 0; i < 5; ++i) idle.Chip().Simulate(nullptr, 0, 0), idle.Chip().Simulate(nullptr, 0, 1);
    // New chips start with every pin at 1, so a 0 here shows that the ticks did drive the outputs,
    // from a count still at 0.
    EXPECT_EQ(idle.Pin("Q0").value, 0);
    EXPECT_EQ(idle.Pin("TC").value, 0);
}

TEST(LogicChips, NewChipsAreNamedByTheirPlugInsCounterWithEveryPinHigh) {
    struct Case {
        const char* plugin;
        const char* first;
        int width, height, pins;
        const char* firstPin;
        const char* lastPin;
    };
    const Case cases[] = {
        {"quadmux", "74157_0", 77, 60, 14, "1A", "4Y"},     {"bcdseg", "7448_0", 78, 73, 14, "a", "LT"},
        {"xorgate", "7486_0", 77, 60, 12, "1A", "4Y"},      {"andgate", "7408_0", 77, 60, 12, "1A", "4Y"},
        {"invgate", "7404_0", 77, 60, 12, "1A", "6Y"},      {"bcddrive", "7447_0", 78, 73, 14, "a", "LT"},
        {"orgate", "7432_0", 77, 60, 12, "1A", "4Y"},       {"octbuffer", "74244_0", 93, 68, 18, "1A1", "2Y4"},
        {"octlatch", "74373_0", 107, 68, 18, "1D", "8Q"},   {"bincounter", "74163_0", 87, 60, 14, "SR", "Q3"},
        {"linedecode", "74138_0", 93, 68, 13, "A", "Y7"},
    };
    for (const Case& c : cases) {
        // The counter starts at 0 when the library is loaded; another test may have loaded it
        // before in this process and left it loaded.
        std::string path = std::string(BL_BIN_DIR) + "/" + c.plugin + ".so";
        // RTLD_NOLOAD loads nothing: it returns a handle only if the library is already in the
        // process, so a null result means that the counter will start afresh.
        void* before = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        plat::Module lib;
        ASSERT_TRUE(lib.Load(std::string(c.plugin) + ".dll", {BL_BIN_DIR})) << lib.errorText();
        // The handle from the probe is a reference of its own and has to be given back. Doing so
        // after lib has loaded keeps the library in memory throughout, so its counter can't
        // restart in between.
        if (before) dlclose(before);
        auto make = lib.Symbol<sim::PeripheralFactory>("PMAIN");
        ASSERT_NE(make, nullptr);
        // Declared after lib, so that the chips are destroyed before it.
        std::unique_ptr<CPeripheralDevice> a(make(12, 34));
        std::unique_ptr<CPeripheralDevice> b(make(0, 0));
        // Cuts the final 0 off the expected name: "74157_0" leaves "74157_", and the digits after
        // that prefix in the real name are the number n.
        std::string prefix = std::string(c.first).substr(0, std::strlen(c.first) - 1);
        int n = std::atoi(a->GetName() + prefix.size());
        // The exact first name is checked only for a freshly loaded library. In the other case n
        // can be anything, and the checks below rest on the numbers following one another.
        if (!before) {
            EXPECT_STREQ(a->GetName(), c.first);
        }
        EXPECT_EQ(a->GetName(), prefix + std::to_string(n));
        EXPECT_EQ(b->GetName(), prefix + std::to_string(n + 1));
        EXPECT_STREQ(a->GetTypeName(), c.plugin);
        EXPECT_EQ(a->GetX(), 12);
        EXPECT_EQ(a->GetY(), 34);
        EXPECT_EQ(a->GetWidth(), c.width) << c.plugin;
        EXPECT_EQ(a->GetHeight(), c.height) << c.plugin;
        ASSERT_EQ(a->GetPinCount(), c.pins) << c.plugin;
        EXPECT_FALSE(a->IsSelected());
        EXPECT_STREQ(a->GetPins()[0].name, c.firstPin);
        EXPECT_STREQ(a->GetPins()[c.pins - 1].name, c.lastPin);
        for (int i = 0; i < c.pins; ++i) {
            const PeripheralPin& p = a->GetPins()[i];
            EXPECT_STREQ(p.label, p.name);
            EXPECT_EQ(p.value, 1);
            EXPECT_EQ(p.usableBits, 1);
            EXPECT_EQ(p.nextValue, 0);
            EXPECT_EQ(p.peerPin, nullptr);
            // Names must differ within a chip because a saved layout records a link by the name of
            // the pin at its other end.
            for (int k = 0; k < i; ++k) EXPECT_STRNE(p.name, a->GetPins()[k].name) << c.plugin;
        }
        // A deleted chip does not give its number back.
        a.reset();
        std::unique_ptr<CPeripheralDevice> third(make(0, 0));
        // Chip b took n + 1, so the third gets n + 2 although n is free again: the counter only
        // goes up.
        EXPECT_EQ(third->GetName(), prefix + std::to_string(n + 2));
    }
}

TEST(LogicChips, UnconnectedInputsReadHighAndTheDecodersForceThemHigh) {
    {
        Bench mux("quadmux", false);
        mux.Chip().Simulate(nullptr, 0, 0);
        mux.Chip().Simulate(nullptr, 0, 1);
        for (const char* y : {"1Y", "2Y", "3Y", "4Y"}) EXPECT_EQ(mux.Pin(y).value, 0) << "Strobe reads 1";
        // An unlinked input keeps the level it has.
        mux.Pin("Strobe").value = 0;
        // Select still reads 1, so a low 1A must not matter. Had Select read low, 1Y would follow
        // 1A and be 0.
        mux.Pin("1A").value = 0;
        mux.Chip().Simulate(nullptr, 0, 0);
        mux.Chip().Simulate(nullptr, 0, 1);
        EXPECT_EQ(mux.Pin("1Y").value, 1) << "Select 1: 1Y follows 1B";
    }
    // All inputs high means digit 15, whose row in the segment table is blank: 0 on every segment
    // of bcdseg, 1 on every segment of the active-low bcddrive.
    for (auto [plugin, level] : {std::pair{"bcdseg", 0}, std::pair{"bcddrive", 1}}) {
        Bench dec(plugin, false);
        dec.Pin("RBI").value = 0;  // overwritten at the next sampling
        dec.Pin("D").value = 0;
        dec.Chip().Simulate(nullptr, 0, 0);
        dec.Chip().Simulate(nullptr, 0, 1);
        EXPECT_EQ(dec.Pin("RBI").value, 1);
        for (const char* s : {"a", "b", "c", "d", "e", "f", "g"}) EXPECT_EQ(dec.Pin(s).value, level) << plugin << s;
    }
}

// Input and output share one port, the input on bit 2 and the output on bit 3, so a write that
// touched any neighbouring bit would show in the port's value.
TEST(LogicChips, OutputsDriveOnlyTheirBitOfALinkedPortAndInputsReadTheirs) {
    Bench inv("invgate", false);
    PeripheralPin port{};
    port.value = 0xF0;
    PeripheralPin& in = inv.Pin("1A");
    in.peerDevice = &inv.Chip();
    in.peerPin = &port;
    in.bit = 2;
    PeripheralPin& out = inv.Pin("1Y");
    out.peerDevice = &inv.Chip();
    out.peerPin = &port;
    out.bit = 3;
    inv.Chip().Simulate(nullptr, 0, 0);  // PA.2 is 0: 1Y goes high
    EXPECT_EQ(port.value, 0xF0) << "nothing reaches the port before phase 1";
    inv.Chip().Simulate(nullptr, 0, 1);
    // Only bit 3 is added: 0xF0 becomes 0xF8.
    EXPECT_EQ(port.value, 0xF8);
    port.value = 0x04 | 0xF8;  // PA.2 is 1: 1Y goes low
    inv.Chip().Simulate(nullptr, 0, 0);
    inv.Chip().Simulate(nullptr, 0, 1);
    // The port held 0xFC; 1Y goes low and takes away bit 3 alone, which leaves 0xF4 with the
    // input's own bit 2 intact.
    EXPECT_EQ(port.value, 0xF4);
    // Phase 2 and beyond change nothing.
    port.value = 0x00;
    // The port was cleared first, so 1A would now read low. A full tick would raise 1Y and leave
    // 0x08 in the port.
    inv.Chip().Simulate(nullptr, 0, 2);
    inv.Chip().Simulate(nullptr, 0, -1);
    EXPECT_EQ(port.value, 0x00);
    EXPECT_EQ(out.value, 0);
}

TEST(LogicChips, TheRecordKeepsPositionSizeNamePinsAndLinkNamesButNotTheCount) {
    Bench a("bincounter");
    const uint32_t run = 0x1 | 0x40 | 0x100;
    a.Tick(run);
    a.Tick(run | 0x2);
    a.Tick(run);
    a.Tick(run | 0x2);  // count 2: Q1 high
    a.Chip().SetX(300);
    // The new name must be set before the save: a pin block takes the peer's name from the device
    // at that moment, and here the peer is the chip itself.
    a.Chip().SetName("Counter");
    PeripheralPin& tc = a.Pin("TC");
    tc.peerDevice = &a.Chip();
    tc.peerPin = &a.Pin("SR");
    tc.bit = 0;
    std::strcpy(tc.peerPinName, "SR");
    // A byte with no part in the simulation, set to show that the reserved bytes survive the round
    // trip.
    a.Pin("PE").reserved2[3] = 0x77;
    periph::MemoryFile file;
    a.Chip().Save(file);
    // The fourteen pins take 151 bytes each, and a pin with a peer device adds 64 for that
    // device's name: once for TC and nine times for the inputs linked by the bench.
    EXPECT_EQ(file.bytes().size(), 20 + 128 + 14 * 151 + 64 + 9 * 64) << "the linked pins carry their device names";

    Bench b("bincounter", false);
    periph::MemoryFile in(file.bytes());
    b.Chip().Load(in);
    EXPECT_FALSE(in.failed());
    // Load must use up exactly what Save wrote; a leftover would put the next record of a layout
    // out of step.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(b.Chip().GetX(), 300);
    EXPECT_EQ(b.Chip().GetY(), 6);
    EXPECT_EQ(b.Chip().GetWidth(), 87);
    EXPECT_STREQ(b.Chip().GetName(), "Counter");
    EXPECT_EQ(b.Pin("Q1").value, 1);
    EXPECT_EQ(b.Pin("Q1").nextValue, 1);
    EXPECT_EQ(b.Pin("PE").reserved2[3], 0x77);
    // After a load the link fields hold markers made from the saved flags, not addresses, so
    // nothing may follow them. That is why the peer pins are cleared below before the chip is
    // simulated.
    EXPECT_TRUE(sim::IsLinkMarker(b.Pin("TC").peerPin)) << "links come back through the manager only";
    EXPECT_STREQ(b.Pin("TC").peerDeviceName, "Counter");
    EXPECT_STREQ(b.Pin("TC").peerPinName, "SR");
    // The count starts again at 0: the first edge gives 1 whatever Q says.
    for (int i = 0; i < b.Chip().GetPinCount(); ++i) b.Pin(i).peerPin = nullptr;
    for (const char* p : {"SR", "CEP", "CET"}) b.Pin(p).value = 1;
    PeripheralPin clock{};
    b.Pin("CP").peerPin = &clock;
    b.Pin("CP").bit = 0;
    // Samples CP with the clock low, so that the second phase 0 sees a rising edge. Both Q checks
    // are needed: a count resumed from 2 would reach 3 and set Q0 and Q1, a fresh one reaches 1
    // and sets Q0 only.
    b.Chip().Simulate(nullptr, 0, 0);
    clock.value = 1;
    b.Chip().Simulate(nullptr, 0, 0);
    b.Chip().Simulate(nullptr, 0, 1);
    EXPECT_EQ(b.Pin("Q0").value, 1);
    EXPECT_EQ(b.Pin("Q1").value, 0);
}

// What Draw paints: every mark inside the device's box, then its name below it, transparently.
class RecordingContext : public sim::DeviceContext {
public:
    void FillRect(int x, int y, int w, int h, uint32_t) override { Box(x, y, w, h); }
    void FrameRect(int x, int y, int w, int h, uint32_t) override { Box(x, y, w, h); }
    void Line(int x0, int y0, int x1, int y1, uint32_t) override { Box(std::min(x0, x1), std::min(y0, y1), 0, 0); }
    void Ellipse(int x, int y, int w, int h, uint32_t, uint32_t) override { Box(x, y, w, h); }
    void Polygon(const int* p, int n, uint32_t, uint32_t) override {
        for (int i = 0; i < n; ++i) Box(p[2 * i], p[2 * i + 1], 0, 0);
    }
    // Texts are kept with the background mode in force when they were drawn. They do not widen the
    // extents, since the name belongs below the box and would break the bounds check.
    void TextOut(int x, int y, const char* text) override { texts.push_back({x, y, text, transparent}); }
    void SetTextColor(uint32_t) override {}
    void SetBackgroundTransparent(bool t) override { transparent = t; }

    void Box(int x, int y, int w, int h) {
        minX = std::min(minX, x), minY = std::min(minY, y);
        maxX = std::max(maxX, x + w), maxY = std::max(maxY, y + h);
    }
    struct Text {
        int x, y;
        std::string text;
        bool transparent;
    };
    std::vector<Text> texts;
    bool transparent = false;
    // The limits start inverted, so the first mark replaces all four of them.
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
};

TEST(LogicChips, DrawPaintsThePackageInItsBoxAndTheNameBelow) {
    for (const char* plugin : {"octlatch", "linedecode", "bcdseg"}) {
        Bench bench(plugin, false);
        CPeripheralDevice& c = bench.Chip();
        // A position away from the origin catches marks drawn without the device's offset. For
        // octlatch, 107 by 68, they must lie within 40 to 147 and 50 to 118.
        c.SetX(40);
        c.SetY(50);
        RecordingContext dc;
        c.Draw(&dc);
        EXPECT_GE(dc.minX, 40) << plugin;
        EXPECT_GE(dc.minY, 50);
        EXPECT_LE(dc.maxX, 40 + c.GetWidth());
        EXPECT_LE(dc.maxY, 50 + c.GetHeight());
        ASSERT_FALSE(dc.texts.empty());
        // The name has to be the last text drawn; a chip may write others before it.
        EXPECT_EQ(dc.texts.back().x, 40);
        EXPECT_EQ(dc.texts.back().y, 50 + c.GetHeight());
        EXPECT_EQ(dc.texts.back().text, c.GetName());
        EXPECT_TRUE(dc.texts.back().transparent);
        EXPECT_EQ(c.Draw(nullptr), 0) << "no context: nothing to paint";
    }
}

// The chips through the plug-in list beside the programs and a saved layout: links into the
// 74244's fourth output of group 1 are re-made by its name.
TEST(LogicChips, TheListedPlugInsReadBackALayoutOfChips) {
    plat::MessageRecorder rec;
    std::vector<periph::PluginEntry> plugins = periph::LoadPluginList(std::string(BL_BIN_DIR) + "/DAV.INI", BL_BIN_DIR);
    // Any message raised while the list was loading would be in the recorder, so an empty one
    // means a quiet load.
    EXPECT_TRUE(rec.texts().empty());
    ASSERT_EQ(plugins.size(), 17u);
    for (auto& p : plugins) EXPECT_NE(p.Factory(), nullptr) << p.name;
    {
        // The hubs live in this inner block so that their devices are gone before the plug-in
        // entries that made them.
        periph::Hub hub;
        hub.NewLayout(periph::EngineEntries{});
        auto factory = [&](const char* name) {
            for (auto& p : plugins)
                if (p.name == name) return p.Factory();
            // An unknown name gives a null factory, which must not be called.
            return sim::PeripheralFactory{};
        };
        std::unique_ptr<CPeripheralDevice> buffer(factory("octbuffer")(10, 10));
        std::unique_ptr<CPeripheralDevice> inverter(factory("invgate")(100, 10));
        PeripheralPin& in = inverter->GetPins()[0];
        // Taken before buffer is moved into the hub, as get() would return null afterwards. The
        // address stays good, because the move hands over the pointer and leaves the device where
        // it is.
        in.peerDevice = buffer.get();
        // Pin 13 is 10 + 4 * 0 + 3, the fourth output of group 1, named 1Y4.
        in.peerPin = buffer->GetPins() + 13;
        // The layout stores names, not addresses, so the link can be found again only if the peer
        // pin's name is filled in here.
        std::strcpy(in.peerPinName, buffer->GetPins()[13].name);
        hub.Add(std::move(buffer));
        hub.Add(std::move(inverter));
        std::string bytes = periph::WriteLayout(hub, 0, 0);

        periph::Hub back;
        back.NewLayout(periph::EngineEntries{});
        periph::MemoryFile file(bytes);
        periph::Placement place;
        periph::ReadLayoutRecords(file, plugins, back, place);
        // Links can be resolved only once all records are read: until then a pin holds markers and
        // names, and its peer may not exist yet.
        EXPECT_EQ(periph::ResolveLinks(back.devices(), false), 0);
        ASSERT_EQ(back.devices().size(), 3u);
        EXPECT_STREQ(back.devices()[1]->GetTypeName(), "octbuffer");
        // The addresses are compared within the second hub, so a link still pointing at the first
        // hub's chips would fail.
        EXPECT_EQ(back.devices()[2]->GetPins()[0].peerPin, back.devices()[1]->GetPins() + 13);
        EXPECT_EQ(back.devices()[2]->GetPins()[0].peerDevice, back.devices()[1].get());
    }
}

} // namespace
