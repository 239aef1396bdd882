// The RAM-clearing routine built as a program: generated for a bundled chip and a set of ticked
// banks, compiled with the chip's header by kcc2, assembled by mnemox and linked by binder.
// (The routine is written for the V3 compiler, whose register use it relies on; kcc2 loads BP
// with the program bank before its jumps on a chip of two program banks and uses the extended
// core's pointer registers itself, so these programs are built, not run. The bank-0 form places
// its registers with the V3 attribute, which kcc2 does not take: QX48C10, whose one bank gets that
// form, is not built.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "snippetgen/chippages.h"
#include "testing/program.h"
#include "testing/toolrun.h"

namespace {

using namespace snippetgen;

struct BuildCase {
    const char* chip;
    std::vector<int> ticked;
    const char* form; // the routine's first statement, naming its form
};

TEST(ClearRamBuild, TheRoutineBuildsForTheChipsBanks) {
    const std::vector<BuildCase> cases = {
        {"QX48R30", {0, 1}, "\t_tblp = _bp&0xe0;"}, // a block per bank: their ranges differ
        {"QX48R30", {1}, "\t_tblp = _bp&0xe0;"},
        {"QX66X50", {0, 1, 2}, "\tfor(_mp1h = 0; _mp1h <= 2; _mp1h++)"},
        {"QX66X50", {1, 2}, "\tfor(_mp1h = 1; _mp1h <= 2; _mp1h++)"},
        {"QX66X50", {0, 2}, "\t_mp1h = 0;"},
    };
    for (const BuildCase& c : cases) {
        const std::string what = std::string(c.chip) + " banks " + ::testing::PrintToString(c.ticked);
        plat::MessageRecorder messages;
        RamClearModel m;
        m.m_chipDirs = bltest::ChipsDir();
        ASSERT_TRUE(m.SelectChip(c.chip)) << what;
        size_t i = 0;
        for (const auto& [bank, ram] : m.m_banks)
            m.panel.boxes[i++].checked = std::find(c.ticked.begin(), c.ticked.end(), bank) != c.ticked.end();
        m.GenerateCode(c.chip);
        EXPECT_NE(m.m_strCode.find("{\r\n" + std::string(c.form) + "\r\n"), std::string::npos) << what << "\n"
                                                                                               << m.m_strCode;

        bltest::TestProgram program(c.chip);
        program.dir().Write(
            std::string(c.chip) + ".h",
            plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/INCLUDE/" + c.chip + ".h").value_or(""));
        program.Add("clear.c", m.m_strCode + "void main()\n{\n    Clr_RAM();\n    for (;;) {}\n}\n");
        EXPECT_TRUE(program.Build()) << what << "\n" << program.log() << "\n" << m.m_strCode;
        EXPECT_TRUE(messages.texts().empty()) << what;
    }
}

} // namespace
