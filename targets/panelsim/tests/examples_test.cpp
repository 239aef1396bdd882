// The LCD sample of examples/QX48R30/lcd: its program, built and run in the simulator engine,
// lights exactly the segments of the digits it writes, read through the engine's LCD entries.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>

#include "document.h"
#include "machine/machine.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "state.h"
#include "testing/program.h"
#include "testing/simengine.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"

namespace panelsim {
namespace {

std::string Sample(const std::string& name) {
    std::ifstream in(std::string(BL_SOURCE_DIR) + "/examples/QX48R30/lcd/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bars a digit lights: a b c d on COM 0-3 of its first segment, e f g on COM 0-2 of its second.
std::string Bars(int digit) {
    static const char* bars[] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    return bars[digit];
}
bool Lit(const std::string& bars, int seg, int com) {
    const char* names = seg % 2 == 0 ? "abcd" : "efg";
    return com < static_cast<int>(std::strlen(names)) && bars.find(names[com]) != std::string::npos;
}

TEST(LcdSample, TheProgramsDigitsLightTheirSegments) {
    bltest::TestProgram program("QX48R30");
    program.Add("digits.asm", Sample("digits.asm"));
    ASSERT_TRUE(program.Build()) << program.log();

    bltest::SimRun task("QX48R30", program.task());
    ASSERT_TRUE(task.ok()) << task.error();
    std::string image;
    for (uint32_t a = 0; a < 64; ++a) {
        uint16_t w = task.core().ReadCode(a);
        image += static_cast<char>(w & 0xFF);
        image += static_cast<char>(w >> 8);
    }

    bltest::TempDir settings;
    void* handle = nullptr;
    std::string error;
    hw::CMachine* m = bltest::OpenSimulatorEngine(settings, "QX48R30", &handle, &error);
    ASSERT_NE(m, nullptr) << error;
    ASSERT_EQ(m->DownloadCode(64, image.data()), 1);
    ASSERT_EQ(m->PowerOnReset(), 1);
    for (int i = 0; i < 200; ++i) m->Step();

    ResetShared();
    bltest::TempDir dir;
    Shared().m_szAppDataPath = dir.path();
    for (const char* f : {"digits.lcd", "hbar.bmp", "vbar.bmp"}) dir.Write(f, Sample(f));
    plat::MessageRecorder messages;
    CPANELSIMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir / "digits.lcd"));
    CPanel& panel = *doc.Panel();
    ASSERT_EQ(panel.Items().size(), 28u);
    ASSERT_EQ(panel.OpenSource(kSourceSimulator, "Simulator.DLL", {bltest::BinDir()}), 0);
    EXPECT_EQ(panel.ComNumber(), 4);
    EXPECT_EQ(panel.RefreshOnce(), 0);
    EXPECT_EQ(panel.Caption(), "Running Simulation...");
    EXPECT_TRUE(messages.texts().empty()) << testing::PrintToString(messages.texts());

    const int shown[] = {2, 0, 2, 6};
    for (const auto& item : panel.Items()) {
        int seg = item->m_nSeg, com = item->m_nCom;
        bool lit = Lit(Bars(shown[seg / 2]), seg, com);
        EXPECT_EQ(panel.GetLevel(seg, com), lit ? 1 : 0) << "SEG " << seg << " COM " << com;
        // In the picture a lit bar is black (level colour 0), an unlit one white.
        EXPECT_EQ(panel.Picture().ColorAt(item->m_nX, item->m_nY), lit ? 0 : 15) << "SEG " << seg << " COM " << com;
    }
    // Nothing new until the program writes again.
    EXPECT_EQ(panel.RefreshOnce(), 0);
    panel.StopRefresh();
    EXPECT_FALSE(panel.Running());

    // A process that simulates nothing, as panelsim is, sees the LCD memory of the chip this one
    // runs: the image once, then nothing new.
    plat::Process peek;
    ASSERT_TRUE(peek.Start({std::string(BL_TEST_DIR) + "/panelsim_lcdpeek", bltest::BinDir()}));
    std::string out;
    for (plat::ReadResult r; (r = peek.ReadSome(plat::Process::kMaxRead, 10000)).status == plat::ReadStatus::Data;)
        out += r.data;
    EXPECT_TRUE(peek.Wait(10000));
    EXPECT_EQ(out, "COM 4\n1 0B 05 0F 03 0B 05 0D 07\n20\nCOM 4\n1 0B 05 0F 03 0B 05 0D 07\n20\n");
    ResetShared();
}

} // namespace
} // namespace panelsim
