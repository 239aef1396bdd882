// The outside programs' side of the wizard: the voice value of a chip, the command texts, and a
// stand-in program's exit code and source list turned into the pages' results.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "startwiz/outside.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace startwiz;

namespace {

TEST(Outside, VoiceValueComesFromTheBody) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"[HEAD]\nvoice=1,2,1\n[BODY]\nrom=1\nvoice=1,2,8000\nvoice=1,2,9\n", 0x8000},
        {"[BODY] voice=1,2,8000\n", 0},
        {"[BODY]\r\nvoice=1,2,8000\r\n", 0x8000},
        {"[BODY]\nvoice=1,2\n", 0},
        {"[BODY]\nvoice=a,b,1Fz\n", 0x1F},
        {"voice=1,2,8000\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VoiceValueOfText(c.text), c.value) << c.text;

    bltest::TempDir dir;
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    dir.Write("QXV1.CFG", chipdata::EncodeCfgBytes("[BODY]\nvoice=0,0,4000\n"));
    dir.Write("QXV2.CFG", "[BODY]\nvoice=0,0,4000\n");
    EXPECT_EQ(ReadVoiceValue("QXV1"), 0x4000);
    EXPECT_EQ(ReadVoiceValue("QXV2"), 0) << "not an encoded chip file";
    EXPECT_EQ(ReadVoiceValue("QXNONE"), 0);
}

TEST(Outside, CommandTexts) {
    EXPECT_EQ(TmplpickParameters("QXV1", 0x8000, "/w/p", 2, 1, "/w/p/srcFile.bin"),
              "/CQXV1=32768 \"/w/p\" 2 1 \"/w/p/srcFile.bin\"");
    EXPECT_EQ(PinforgeParameters("QXP", "/w/p", "p", "/w/p/srcFile.bin", "/w/p/_Pinforge.ini"),
              "-chip=QXP -prjpath=\"/w/p\" -prjname=\"p\" -srcfiles=\"/w/p/srcFile.bin\" "
              "-configfile=\"/w/p/_Pinforge.ini\" -DisClose -CloseAfterGen");
    EXPECT_EQ(SourceListFileOf("/w/p"), "/w/p/srcFile.bin");
}

// A stand-in that records its arguments, writes the list when asked, and exits with the code.
class StandIn : public ::testing::Test {
protected:
    StandIn() {
        program_ = dir_.Write("bin/standin",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$WORK/args\"\n"
                              "if [ -n \"$LIST\" ]; then printf \"$LIST\" > \"$WORK/srcFile.bin\"; fi\n"
                              "exit $CODE\n");
        chmod(program_.c_str(), 0755);
    }
    OutsideResult RunWith(const char* code, const char* list, int success) {
        bltest::ScopedEnv work("WORK", dir_.path().c_str()), c("CODE", code), l("LIST", list);
        std::remove((dir_ / "srcFile.bin").c_str());
        OutsideRun run{program_, TmplpickParameters("QXV1", 0x10, dir_ / "my project", 3, 0, dir_ / "srcFile.bin"),
                       dir_ / "srcFile.bin"};
        return RunOutsideProgram(run, success);
    }
    bltest::TempDir dir_;
    std::string program_;
};

TEST_F(StandIn, ExitCodesAndTheSourceListGiveThePagesResults) {
    OutsideResult r = RunWith("0", "a.c\\0b.c\\0\\0", 0);
    EXPECT_EQ(plat::ReadFileBytes(dir_ / "args").value_or(""),
              "/CQXV1=16\n" + (dir_ / "my project") + "\n3\n0\n" + (dir_ / "srcFile.bin") + "\n");
    ASSERT_TRUE(r.sourceList);
    EXPECT_EQ(*r.sourceList, std::string("a.c\0b.c\0\0\0\0", 11));
    EXPECT_EQ(TmplpickResult(r), 0);
    EXPECT_EQ(PinforgeResult(r), 1);

    struct Case {
        const char* code;
        const char* list;
        int tmplpick, pinforge;
        bool listRead;
    } cases[] = {
        {"0", "", 2, 0, false},      // succeeded without a list
        {"1", "a.c\\0\\0", 1, 0, false},  // the chooser's Back: its list is not read
        {"3", "a.c\\0\\0", 3, 0, false},
        {"0", "x.c", 0, 1, true},    // an unterminated list is closed for its readers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OutsideResult o = RunWith(c.code, c.list, 0);
        EXPECT_EQ(TmplpickResult(o), c.tmplpick);
        EXPECT_EQ(PinforgeResult(o), c.pinforge);
        EXPECT_EQ(o.sourceList.has_value(), c.listRead);
    }
    EXPECT_EQ(*RunWith("0", "x.c", 0).sourceList, std::string("x.c\0\0", 5));

    OutsideRun missing{dir_ / "bin/none", "", dir_ / "srcFile.bin"};
    OutsideResult none = RunOutsideProgram(missing, 0);
    EXPECT_FALSE(none.started);
    EXPECT_EQ(TmplpickResult(none), 2);
    EXPECT_EQ(PinforgeResult(none), 0);
}

} // namespace
