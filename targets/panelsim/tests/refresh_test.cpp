// The LCD map file and the refresh from the simulator engine's and iceport's LCD entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "archive.h"
#include "mapfile.h"
#include "panel.h"
#include "platform/msgbox.h"
#include "state.h"
#include "testing/fuzzcases.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

// A scripted engine: each step gives an instruction code and its operand bytes.
struct Step {
    int code;
    std::vector<uint8_t> operand;
};
// NextCode only looks at the front step, while Operand copies its bytes and removes it. A step
// therefore stays in place until its operand is fetched, even when that operand is empty. With
// nothing left, the code is 20, which the panel takes as nothing new.
std::deque<Step> g_script;
int g_com = 4;
unsigned char NextCode() { return static_cast<unsigned char>(g_script.empty() ? 20 : g_script.front().code); }
// The length argument is ignored: the step's whole operand is copied, so it must fit the buffer
// the panel passes. An empty script leaves the buffer untouched.
void Operand(int, char* buffer) {
    if (g_script.empty()) return;
    for (size_t i = 0; i < g_script.front().operand.size(); ++i) buffer[i] = static_cast<char>(g_script.front().operand[i]);
    g_script.pop_front();
}
int ComCount() { return g_com; }

class RefreshTest : public ::testing::Test {
protected:
    // The shared state and the script are globals that outlive a test, so both are emptied here,
    // or one test's quirks, mask or leftover steps would reach the next.
    void SetUp() override {
        ResetShared();
        g_script.clear();
    }
    void TearDown() override { ResetShared(); }
    std::unique_ptr<CPanel> Running(int segs, int coms) {
        auto panel = std::make_unique<CPanel>(1, 40, 20, segs, coms);
        // Delays are recorded instead of slept, which keeps the tests fast and lets them check the
        // exact milliseconds. The lambda holds the fixture's this, so the panel must not outlive
        // the fixture.
        panel->wait = [this](unsigned ms) { waited.push_back(ms); };
        panel->AttachSimulator({NextCode, Operand, ComCount});
        return panel;
    }
    plat::MessageRecorder messages;
    std::vector<unsigned> waited;
};

TEST_F(RefreshTest, InstructionsChangeSegmentsOrEndTheRun) {
    struct Case {
        const char* name;
        int segs;
        int code;
        std::vector<uint8_t> operand;
        int status;
        const char* message;  // nullptr: none
    };
    // The operand of 19 is two little-endian counts: 20, 0 is 20 SEG and 4, 0 is 4 COM. Against a
    // panel of 21 SEG the same bytes end in status 245 and a message; an unknown code gives 245
    // without one.
    const Case cases[] = {
        {"19 with matching counts", 20, 19, {20, 0, 4, 0}, 0, nullptr},
        {"19 with fewer SEG than the panel", 21, 19, {20, 0, 4, 0}, 245, "Error 0013 : Incorrect COM/segment."},
        {"12 is no instruction", 20, 12, {}, 245, nullptr},
        {"239 is no instruction", 20, 239, {}, 245, nullptr},
        {"20 is nothing new", 20, 20, {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        auto panel = Running(c.segs, 4);
        g_script = {Step{c.code, c.operand}};
        EXPECT_EQ(panel->RefreshOnce(), c.status);
        EXPECT_EQ(messages.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // A status without a text of its own is shown in hexadecimal: 245 = 15·16 + 5, so f5.
    EXPECT_EQ(CPanel::StatusText(245), "Error Code=f5");
}

TEST_F(RefreshTest, SegmentInstructionsAndDelays) {
    auto panel = Running(20, 4);
    // The steps build on each other, so their order matters. At the end COM 1 and SEG 7 are dark
    // and the rest is lit, including SEG 5, COM 2, which both 3 and 4 address.
    g_script = {{16, {}}, {3, {5, 2}}, {8, {1}}, {4, {5, 2}}, {6, {7}}, {9, {0x10, 0x27}}, {9, {0x00, 0x80}}};
    for (int i = 0; i < 7; ++i) ASSERT_EQ(panel->RefreshOnce(), 0);
    for (int seg = 0; seg < 20; ++seg)
        for (int com = 0; com < 4; ++com) EXPECT_EQ(panel->GetLevel(seg, com), com == 1 || seg == 7 ? 0 : 1) << seg << "," << com;
    // The delay operand is a little-endian unsigned word: 0x10, 0x27 is 0x2710 = 10000, and 0x00,
    // 0x80 is 0x8000 = 32768, which a signed 16-bit reading would make negative.
    EXPECT_EQ(waited, (std::vector<unsigned>{10000, 32768}));
    // Code 0 ends the run with status 0, so a caller has to ask Running() to tell this end from an
    // ordinary step.
    g_script = {{0, {}}};
    EXPECT_EQ(panel->RefreshOnce(), 0);
    EXPECT_FALSE(panel->Running());
}

// Byte n belongs to SEG n and its bit m to COM m: 0x0A = 8 + 2 lights COM 1 and 3. SEG 19 must
// stay dark, since 0xF0 has only bits 4 to 7 and the panel ends at COM 3.
TEST_F(RefreshTest, SimulatorImagesHoldOneBytePerSeg) {
    auto panel = Running(20, 4);
    std::vector<uint8_t> image(20, 0);
    image[0] = 0x01;   // SEG 0, COM 0
    image[9] = 0x0A;   // SEG 9, COM 1 and 3
    image[19] = 0xF0;  // beyond the panel's COM lines
    g_script = {{1, image}};
    ASSERT_EQ(panel->RefreshOnce(), 0);
    EXPECT_EQ(panel->Caption(), "Running Simulation...");
    for (int seg = 0; seg < 20; ++seg)
        for (int com = 0; com < 4; ++com)
            EXPECT_EQ(panel->GetLevel(seg, com), (seg == 0 && com == 0) || (seg == 9 && (com == 1 || com == 3)))
                << seg << "," << com;
}

TEST_F(RefreshTest, StatusesGiveTheirTexts) {
    struct Case { int status; const char* text; };
    for (Case c : {Case{240, "ReadBlock error--Error code 1"}, Case{242, "ReadBlock error--Error code 3"},
                   Case{243, "Device IO error!"}, Case{244, "Get code from file failed!"},
                   Case{254, "COM number changed, please restart simulation!"}, Case{255, "Undefined simulation mode!"},
                   Case{250, "Error Code=fa"}})
        EXPECT_EQ(CPanel::StatusText(c.status), c.text);
}

int g_readBlock = 0;
int ReadHalted(int, char* buffer) {
    buffer[0] = 0x55;
    buffer[1] = static_cast<char>(0xAA);
    return g_readBlock;
}
// Shared by the halt and capture tests, so it does not itself signal a halt; that comes from the
// read function.
int InitHalted(int*, int* count) {
    *count = 0;
    return 1;
}

TEST_F(RefreshTest, AHaltedTargetGivesTheHaltCaption) {
    CPanel panel(1, 40, 20, 20, 4);
    panel.AttachIceport({InitHalted, ReadHalted}, 4);
    // Lit before the refresh, so that the level check below can tell that the halted read left the
    // display alone.
    panel.SetSegmentOn(3, 1);
    g_readBlock = 0x55AA;
    EXPECT_EQ(panel.RefreshOnce(), 0);
    EXPECT_EQ(panel.Caption(), "Running Emulation... HALT");
    EXPECT_EQ(panel.GetLevel(3, 1), 1);  // no image applied
    EXPECT_EQ(panel.ComNumber(), 0);
}

uint8_t g_capture[kPlaneBytes];
// A capture that fills the whole buffer, as the emulator's monitored area may.
int ReadCapture(int length, char* buffer) {
    std::memcpy(buffer, g_capture, sizeof g_capture);
    return length;
}

TEST_F(RefreshTest, ChipQuirksMoveImageBytes) {
    // Each byte holds its index plus 1, so the capture bytes named in the table (at most 192) are
    // never zero and a moved byte cannot pass for a cleared one.
    for (int i = 0; i < kPlaneBytes; ++i) g_capture[i] = static_cast<uint8_t>(i + 1);
    struct Case {
        const char* name;
        Quirk quirk;
        int segs, coms;
        std::vector<std::pair<int, int>> display;  // display byte, capture byte it holds (-1: zero)
    };
    // Each row samples the edges of the moved blocks. With D, bytes 4 to 7 of an eight-byte group
    // go to the start of the group 64 higher and leave zeros: 4 lands at 64, and 63 at 64 + 56 + 3
    // = 123. With E, bytes 6 and 7 take 64 and 65, and what stood at 64 to 67 shifts up by two. G
    // on 8 COM lifts 64 to 127 by 64, and C lifts the first 96 bytes by 96.
    const Case cases[] = {
        {"G on 8 COM", QuirkG, 100, 8, {{0, 0}, {63, 63}, {128, 64}, {191, 127}}},
        {"G needs 8 COM", QuirkG, 100, 16, {{128, 128}, {191, 191}}},
        {"D", QuirkD, 100, 16, {{64, 4}, {67, 7}, {64 + 56 + 3, 56 + 7}, {4, -1}, {7, -1}, {3, 3}}},
        {"F", QuirkF, 100, 16, {{64, 2}, {65, 3}, {2, -1}, {3, -1}, {66, 66}}},
        {"E", QuirkE, 100, 16, {{64, 6}, {65, 7}, {6, -1}, {66, 64}, {69, 67}, {66 + 8, 72}}},
        {"B", QuirkB, 100, 16, {{0, 132}, {1, 133}, {2, -1}, {3, -1}, {4, 132}, {64, 192}, {128, 128}}},
        {"C on 8 COM", QuirkC, 100, 8, {{0, -1}, {95, -1}, {96, 0}, {191, 95}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the quirk of the previous row, which would otherwise be applied together with
        // this one.
        ResetShared();
        Shared().ChipQuirk[c.quirk] = true;
        CPanel panel(1, 40, 20, c.segs, c.coms);
        panel.AttachIceport({InitHalted, ReadCapture}, c.coms);
        ASSERT_EQ(panel.RefreshOnce(), 0);
        for (auto [at, from] : c.display)
            EXPECT_EQ(panel.Display()[at], from < 0 ? 0 : g_capture[from]) << "display byte " << at;
    }
}

TEST_F(RefreshTest, AMissingEngineIsReported) {
    CPanel panel(1, 40, 20, 20, 4);
    EXPECT_EQ(panel.OpenSource(kSourceSimulator, "no-such-engine.dll"), 1);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error 0011 : Unable to load simulator."});
    EXPECT_FALSE(panel.Running());
}

TEST_F(RefreshTest, TheMapFileGivesMaskChipAndLcdArea) {
    bltest::TempDir dir;
    auto mapFile = [&](std::string name, std::vector<uint16_t> words, size_t cut = 0) {
        Writer w;
        std::string mask(1024, '\xFF');
        // The mask has 16 bytes for each of 64 rows, one bit per column. Byte 5·16 + 2 = 82 with
        // bit 3 cleared forbids row 5, column 2·8 + 3 = 19; the checks below also try its
        // neighbours.
        mask[5 * 16 + 2] = static_cast<char>(0xFF & ~(1 << 3));
        w.Bytes(mask);
        w.U32(static_cast<uint32_t>(name.size()));
        w.Bytes(name);
        for (uint16_t v : words) w.U16(v);
        std::string b = w.bytes();
        return dir.Write("panelsim.MAP", b.substr(0, b.size() - cut));
    };
    // The name in the file wins over the one passed as second argument. The area's end is
    // inclusive: 0x015F - 0x0140 + 1 = 32.
    StartUp s = ReadStartUp(mapFile("QX48R30", {2, 0x0140, 0x015F}), "ignored");
    EXPECT_TRUE(s.mapPresent);
    EXPECT_EQ(s.chipName, "QX48R30");
    EXPECT_EQ(s.area.channel, 2);
    EXPECT_EQ(s.area.start, 0x0140);
    EXPECT_EQ(s.area.length, 32);
    EXPECT_FALSE(Shared().Permitted(5, 19));
    EXPECT_TRUE(Shared().Permitted(5, 18));
    EXPECT_TRUE(Shared().Permitted(4, 19));
    EXPECT_EQ(Shared().LcdType, 1);

    // The end lies below the start here: 0x0F - 0xF0 + 1 = -224, which is 32 modulo 256.
    s = ReadStartUp(mapFile("QX", {0, 0x00F0, 0x000F}), "");
    EXPECT_EQ(s.area.length, 32);  // wraps in 8 bits
    s = ReadStartUp(mapFile("QX48C10", {}), "");
    EXPECT_EQ(s.area.length, 0);
    EXPECT_EQ(s.area.start, 0);
    s = ReadStartUp(mapFile(std::string(40, 'Q'), {1, 2, 3}), "");
    EXPECT_EQ(s.chipName.size(), kMaxChipName);
}

TEST_F(RefreshTest, EveryMapFileSeedIsRead) {
    bltest::TempDir dir;
    // Every seed in this corpus must carry a name beginning with QX and a mask that forbids (5,
    // 19); a new seed without them fails here.
    for (const auto& seed : bltest::FuzzCases("fuzz/corpus/lcdmap")) {
        ResetShared();
        StartUp s = ReadStartUp(dir.Write("panelsim.MAP", seed.bytes), "");
        EXPECT_TRUE(s.mapPresent) << seed.name;
        EXPECT_EQ(s.chipName.rfind("QX", 0), 0u) << seed.name;
        EXPECT_FALSE(Shared().Permitted(5, 19)) << seed.name;
    }
}

TEST_F(RefreshTest, ChipNamesChooseTypeAndQuirks) {
    struct Case { const char* chip; int type; std::vector<Quirk> quirks; const char* title; };
    const Case cases[] = {
        {"", 2, {}, "panelsim"},
        {"QX48C10", 2, {}, "panelsim"},
        {"QX7VF20", 12, {}, "glowsim"},
        {"QX59C40-QX7VG", 12, {}, "glowsim"},  // the earlier row wins
        {"QX83W10", 240, {}, "panelsim"},
        {"QX61Q-QX55R", 5, {QuirkA}, "panelsim"},
        {"QX67HQX64D", 2, {QuirkD, QuirkG}, "panelsim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        ResetShared();
        // With no map file at this path, the chip name comes from the second argument.
        ReadStartUp("/nonexistent/panelsim.MAP", c.chip);
        EXPECT_EQ(Shared().LcdType, c.type);
        // Quirks not listed must be off as well. One name can set several, as the last row does
        // with D and G, though it gets a single type.
        for (int q = QuirkA; q <= QuirkG; ++q)
            EXPECT_EQ(Shared().ChipQuirk[q], std::find(c.quirks.begin(), c.quirks.end(), q) != c.quirks.end()) << q;
        EXPECT_EQ(WindowTitle(), c.title);
    }
}

} // namespace
} // namespace panelsim
