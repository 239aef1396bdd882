// Motor projects: the template lookup beside the tool folder, the files the confirm copies and the
// header it writes, the commutation words and the Hall table.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "startwiz/motor.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace startwiz;

namespace {

std::vector<std::string> ListOf(const char* list) {
    std::vector<std::string> out;
    for (const char* p = list; p && *p; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
}

class MotorTest : public ::testing::Test {
protected:
    MotorTest() : bin_("QXBIN", (std::string(dir_ / "none") + ";" + std::string(dir_ / "tools/bin")).c_str()) {
        dir_.Write("tools/bin/.keep", "");
        dir_.Write("tools/motor/motor.INI", "[C]\nQXM1=m1c\nQXGONE=nothere\n[ASM]\nQXM1=M1A\n");
        dir_.Write("tools/Motor/C/m1c/main.c", "int main;\n");
        dir_.Write("tools/Motor/C/m1c/demo.pjt", "project");
        dir_.Write("tools/Motor/C/m1c/x.OPT", "options");
        dir_.Write("tools/Motor/C/m1c/sub/inner.c", "no");
        dir_.Write("tools/Motor/ASM/m1a/motor.asm", "nop\n");
    }
    bltest::TempDir dir_;
    bltest::ScopedEnv bin_;
};

TEST_F(MotorTest, TemplateFolderComesFromTheTableBesideTheToolFolder) {
    EXPECT_EQ(FindMotorTemplateFolder("QXM1", false), dir_ / "tools/Motor/C/m1c");
    EXPECT_EQ(FindMotorTemplateFolder("QXM1", true), dir_ / "tools/Motor/ASM/m1a") << "names found ignoring case";
    EXPECT_TRUE(IsMotorChip("QXM1", true));
    EXPECT_FALSE(IsMotorChip("QXGONE", false)) << "folder missing";
    EXPECT_FALSE(IsMotorChip("QXOTHER", false)) << "no key";
    bltest::ScopedEnv none("QXBIN", (dir_ / "none").c_str());
    EXPECT_FALSE(IsMotorChip("QXM1", false)) << "no table";
}

TEST_F(MotorTest, ConfirmCopiesTheTemplateAndWritesTheHeaderLast) {
    WizardState s;
    s.projectFolder = dir_ / "F";
    s.projectName = "P";
    s.chipName = "QXM1";
    s.language = 1;
    s.description = NewDescription();
    dir_.Write("F/P.opt", "old");
    MotorParams p;
    ASSERT_TRUE(WriteMotorProject(p, s));
    EXPECT_EQ(ListOf(s.description->fileList),
              (std::vector<std::string>{dir_ / "F/main.c", dir_ / "F/P.opt", dir_ / "F/Motor.h"}));
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "F/P.opt").value_or(""), "options") << "replaced";
    EXPECT_FALSE(plat::FileExists(dir_ / "F/demo.pjt"));
    EXPECT_FALSE(plat::FileExists(dir_ / "F/inner.c"));
    std::string header = plat::ReadFileBytes(dir_ / "F/Motor.h").value_or("");
    EXPECT_EQ(header.substr(0, 40), "#define _TYPE \"\"\r\n#define _mVOLT 0\r\n#def");
    EXPECT_NE(header.find("#define _SPEED 1\r\n#define _POLES 2\r\n"), std::string::npos);
    EXPECT_NE(header.find("#define _PWM_FREQ 4\r\n"), std::string::npos);
    EXPECT_NE(header.find("#define _HDCT11 0\r\n"), std::string::npos);

    // The header cannot be made: the message, the files copied and the list set all the same.
    plat::MakeDirectories(dir_ / "G/Motor.h");
    s.projectFolder = dir_ / "G";
    {
        plat::MessageRecorder rec;
        EXPECT_FALSE(WriteMotorProject(p, s));
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error: Failed to create " + (dir_ / "G/Motor.h")});
    }
    EXPECT_TRUE(plat::FileExists(dir_ / "G/main.c"));
    EXPECT_EQ(ListOf(s.description->fileList).back(), dir_ / "G/Motor.h");
    FreeDescription(s.description);
}

TEST_F(MotorTest, AssemblerHeaderKeepsTheDefineFormForTheWords) {
    MotorParams p;
    p.type = "BLDC";
    p.forward[0] = {kPhaseTop, kPhaseBottom, kPhaseX};
    std::string text = MotorHeaderText(p, true);
    EXPECT_EQ(text.substr(0, text.find("_ACC_RATE")),
              "_TYPE EQU 'BLDC'\n_mVOLT EQU 0\n_CURRENT EQU 0\n_SPEED EQU 1\n_POLES EQU 2\n_HALL EQU 0\n"
              "_ANGLE EQU 0\n");
    EXPECT_NE(text.find("_SPEED_LMT EQU 0\n#define _HDCT0 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#define _HDCT6 9\n"), std::string::npos) << text;
    EXPECT_EQ(MotorHeaderText(p, false).substr(0, 22), "#define _TYPE \"BLDC\"\n#");

    WizardState s;
    s.projectFolder = dir_ / "A";
    plat::MakeDirectories(s.projectFolder);
    s.projectName = "A";
    s.chipName = "QXM1";
    s.language = 2;
    ASSERT_TRUE(WriteMotorProject(p, s));
    EXPECT_TRUE(plat::FileExists(dir_ / "A/motor.asm"));
    EXPECT_TRUE(plat::FileExists(dir_ / "A/Motor.inc"));
}

TEST(Motor, CommutationWordsAndHallStates) {
    struct Case {
        std::array<int, 3> row;
        int word, swapped;
    } cases[] = {
        {{kPhaseTop, kPhaseBottom, kPhaseX}, 6, 9},
        {{kPhaseX, kPhaseX, kPhaseX}, 0, 0},
        {{kPhaseBottom, kPhaseBottom, kPhaseBottom}, 21, 42},
        {{kPhaseX, kPhaseTop, kPhaseBottom}, 24, 36},
    };
    for (size_t n = 0; n < 6; ++n) {
        const Case& c = cases[n % 4];
        MotorTable t{};
        t[n] = c.row;
        auto words = CommutationWords(t);
        EXPECT_EQ(words[n], c.word) << n;
        EXPECT_EQ(words[n + 6], c.swapped) << n;
    }
    EXPECT_EQ(HallStates(1)[2], (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(HallStates(1)[5], (std::array<int, 3>{1, 0, 1}));
    EXPECT_EQ(HallStates(0)[2], (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(HallStates(0)[5], (std::array<int, 3>{0, 0, 0}));
}

TEST(Motor, RangesOfTheDialog) {
    struct Case {
        uint32_t MotorParams::*field;
        uint32_t value;
        const char* message;
    } cases[] = {
        {&MotorParams::pwmFreq, 3, "Please enter an integer between 4 and 20."},
        {&MotorParams::pwmFreq, 21, "Please enter an integer between 4 and 20."},
        {&MotorParams::pwmFreq, 20, ""},
        {&MotorParams::voltage, 401, "Please enter an integer between 0 and 400."},
        {&MotorParams::speed, 40001, "Please enter an integer between 0 and 40000."},
        {&MotorParams::speedLimit, 40000, ""},
        {&MotorParams::pwmDuty, 101, "Please enter an integer between 0 and 100."},
        {&MotorParams::decRate, 201, "Please enter an integer between 0 and 200."},
        {&MotorParams::current, 99999, ""},
    };
    for (const Case& c : cases) {
        MotorParams p;
        p.*c.field = c.value;
        EXPECT_EQ(MotorRangeError(p), c.message) << c.value;
    }
}

} // namespace
