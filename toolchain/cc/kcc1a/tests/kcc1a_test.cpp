// kcc1a end to end: the built program compiles for a one-bank chip in a temporary folder.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Kcc1aProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("QX48C10.fmt", ReadFile(std::string(BL_SOURCE_DIR) + "/chips/QX48C10.fmt"));
    }
    int Run(const std::vector<std::string>& words) {
        std::vector<std::string> argv{bltest::BinDir() + "/kcc1a"};
        argv.insert(argv.end(), words.begin(), words.end());
        plat::RunOptions ro;
        ro.spawn.workDir = dir_.path();
        ro.spawn.env = {{"QXCFG", dir_.path()}, {"KCC2_SEED", "7"}};
        ro.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, ro);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        output_ = r.output;
        return r.exitCode;
    }
    bltest::TempDir dir_;
    std::string output_;
};

// The empty main: its procedure, the idle loop at its end and the reset code, assembled.
TEST_F(Kcc1aProgramTest, CompilesTheEmptyMain) {
    dir_.Write("m.c", "void main(void) {}\n");
    ASSERT_EQ(Run({"/CHIP=QX48C10", "m.c", "m.obj", "m.lst"}), 0) << output_;
    EXPECT_FALSE(ReadFile(dir_.path() + "/m.obj").empty());
    const std::string listing = ReadFile(dir_.path() + "/m.lst");
    std::string order;
    for (const char* line : {"@MAIN .SECTION 'CODE'", "_main PROC", "begin:", "JMP $", "_main ENDP",
                             "@CODE .SECTION AT 0 'CODE'", "JMP begin", "@DUMMY PROC", "CALL _main", "@DUMMY ENDP"}) {
        const size_t at = listing.find(line, order.empty() ? 0 : listing.find(order));
        EXPECT_NE(at, std::string::npos) << line << "\n" << listing;
        order = line;
    }
}

// A function of its own is public and returns; a chip without a format file stops the run.
TEST_F(Kcc1aProgramTest, FunctionsAndMissingChip) {
    dir_.Write("f.c", "void f(void) {}\n");
    ASSERT_EQ(Run({"/CHIP=QX48C10", "f.c", "f.obj", "f.lst"}), 0) << output_;
    const std::string listing = ReadFile(dir_.path() + "/f.lst");
    EXPECT_NE(listing.find("PUBLIC _f"), std::string::npos) << listing;
    EXPECT_NE(listing.find("RET"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("@DUMMY"), std::string::npos) << listing;
    EXPECT_EQ(Run({"/CHIP=QX99C99", "f.c", "g.obj"}), 2) << output_;
}

} // namespace
