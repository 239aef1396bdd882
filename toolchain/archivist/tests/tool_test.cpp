// archivist in command mode on objects that mnemox assembles: libraries built, listed, edited and
// taken apart again; the report file, the exit codes, and refused changes that leave the library
// as it was.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {


const char* kModuleA =
    "        EXTERN helper : NEAR\n"
    "        PUBLIC main\n"
    "RESET   .SECTION AT 0 'CODE'\n"
    "        JMP main\n"
    "CODEA   .SECTION 'CODE'\n"
    "main:   CALL helper\n"
    "        CALL twice\n"
    "        NOP\n"
    "        JMP main\n"
    "twice:  CALL helper\n"
    "        RET\n";
const char* kModuleB =
    "        PUBLIC helper, count\n"
    "CODEA   .SECTION 'CODE'\n"
    "helper: INC count\n"
    "        RET\n"
    "DATAB   .SECTION 'DATA'\n"
    "count   DB ?\n"
    "more    DB ?\n";

class ArchivistTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble()) GTEST_SKIP() << "needs mnemox and the bundled chips";
        Assemble("QX48C10", "a", kModuleA);
        Assemble("QX48C10", "b", kModuleB);
    }

    void Assemble(const std::string& chip, const std::string& name, const std::string& source) {
        dir_.Write(name + ".asm", source);
        plat::RunResult r = bltest::Assemble(dir_.path(), chip, name);
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
    }

    // Runs archivist on a command text as a starter passes it; no display is there to be had.
    int Archivist(const std::string& text) {
        plat::RunOptions o;
        o.spawn.workDir = dir_.path();
        o.spawn.env = {{"LC_ALL", "C"}, {"LANG", "C"}, {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""}};
        plat::PassCommandText(o.spawn, text);
        o.timeoutMs = 30000;
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/archivist", text), o);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        EXPECT_EQ(r.output, "") << text;
        return r.exitCode;
    }

    bltest::TempDir dir_;
};

TEST_F(ArchivistTool, BuildsListsAndTakesOutModules) {
    ASSERT_EQ(Archivist("-a lib.lib a.obj b.obj"), 0);
    EXPECT_EQ(Archivist("-s lib.lib -o report"), 0);
    EXPECT_EQ(dir_.Read("report"), "a.obj\nb.obj\n");

    EXPECT_EQ(Archivist("-s lib.lib /? -o full"), 0);
    // a: RESET one word, CODEA six; b: two words of code, two bytes of data.
    EXPECT_EQ(dir_.Read("full"),
              "a.obj\n"
              " Maximum ROM Size : 7 words\n"
              " Minimum ROM Size : 7 words\n"
              " Maximum RAM Size : 0 bytes\n"
              " Minimum RAM Size : 0 bytes\n"
              " Public Name (MAIN) in module (a.obj)\n"
              "b.obj\n"
              " Maximum ROM Size : 2 words\n"
              " Minimum ROM Size : 2 words\n"
              " Maximum RAM Size : 2 bytes\n"
              " Minimum RAM Size : 2 bytes\n"
              " Public Name (HELPER) in module (b.obj)\n"
              " Public Name (COUNT) in module (b.obj)\n");
    EXPECT_EQ(Archivist("-s lib.lib b.obj -o one -r"), 0);
    EXPECT_EQ(dir_.Read("one").substr(0, 6), "b.obj\n");

    // Added with its debug records, a module comes out as the object that went in.
    EXPECT_EQ(Archivist("-g lib.lib a.obj out.obj --get lib.lib b.obj out2.obj"), 0);
    EXPECT_EQ(dir_.Read("out.obj"), dir_.Read("a.obj"));
    EXPECT_EQ(dir_.Read("out2.obj"), dir_.Read("b.obj"));
    // -r after a get deletes what it took out.
    EXPECT_EQ(Archivist("-g lib.lib a.obj again.obj -r -s lib.lib -o after -r"), 0);
    EXPECT_EQ(dir_.Read("again.obj"), dir_.Read("a.obj"));
    EXPECT_EQ(dir_.Read("after"), "b.obj\n");
}

TEST_F(ArchivistTool, DeletingAMissingModuleReportsItAndFails) {
    ASSERT_EQ(Archivist("-a lib.lib a.obj"), 0);
    const std::string before = dir_.Read("lib.lib");
    EXPECT_EQ(Archivist("-d lib.lib none.obj -o rep"), 0x15);
    EXPECT_EQ(dir_.Read("rep"), "Error(U0015) : The module doesn't exist in library\n");
    EXPECT_EQ(dir_.Read("lib.lib"), before);
    // The report is appended to, and the line stops at the failing command.
    EXPECT_EQ(Archivist("-d lib.lib none.obj -d lib.lib a.obj -o rep"), 0x15);
    EXPECT_EQ(dir_.Read("rep"),
              "Error(U0015) : The module doesn't exist in library\nError(U0015) : The module doesn't exist in library\n");
    EXPECT_EQ(dir_.Read("lib.lib"), before);
    // On a library that is not there, an empty one is made first.
    EXPECT_EQ(Archivist("-d new.lib a.obj"), 0x15);
    EXPECT_EQ(dir_.Read("new.lib").substr(0, 1), "\xA4");
}

TEST_F(ArchivistTool, RemoveModifiersDropDebugRecordsAndReplaceTheReport) {
    dir_.Write("rep", "old line\n");
    ASSERT_EQ(Archivist("-a lib.lib a.obj b.obj -r -s lib.lib -o rep -r"), 0);
    EXPECT_EQ(dir_.Read("rep"), "a.obj\nb.obj\n");
    ASSERT_EQ(Archivist("-g lib.lib a.obj out.obj"), 0);
    std::vector<int> types;
    for (const auto& r : arctest::SplitRecords(dir_.Read("out.obj"))) types.push_back(r.type);
    std::vector<int> debug;
    for (int t : types)
        if (t == 0x70 || t == 0x72 || t == 0x76 || t == 0x78 || t == 0x7A || t == 0x94 || t == 0xC2) debug.push_back(t);
    EXPECT_TRUE(debug.empty());
    EXPECT_EQ(types.front(), 0x80);
    EXPECT_EQ(types.back(), 0x8A);
    EXPECT_NE(std::find(types.begin(), types.end(), 0xA0), types.end());
    // The object itself had debug records.
    bool had = false;
    for (const auto& r : arctest::SplitRecords(dir_.Read("a.obj"))) had = had || r.type == 0x76;
    EXPECT_TRUE(had);
}

TEST_F(ArchivistTool, ParseErrorsRunNothing) {
    dir_.Write("exists.obj", "keep");
    EXPECT_EQ(Archivist("-o rep -a lib.lib a.obj -g lib.lib a.obj exists.obj"), 0x39);
    EXPECT_EQ(dir_.Read("rep"), "Error(U0039) : exists.obj already exist in the directory\n");
    EXPECT_FALSE(plat::FileExists(dir_ / "lib.lib"));
    EXPECT_EQ(Archivist("-a lib.lib a.obj -g lib.lib a.obj x1.obj y1.obj -o rep"), 0x38);
    EXPECT_FALSE(plat::FileExists(dir_ / "lib.lib"));
    EXPECT_EQ(Archivist("-s lib.lib"), 0x34);  // show needs a report file
    EXPECT_FALSE(plat::FileExists(dir_ / "lib.lib"));
    EXPECT_EQ(Archivist("--list lib.lib -o rep2"), 0x35);
    EXPECT_FALSE(plat::FileExists(dir_ / "rep2"));
    EXPECT_EQ(dir_.Read("exists.obj"), "keep");
}

TEST_F(ArchivistTool, QuotedNamesAndRefusedObjects) {
    ASSERT_EQ(Archivist("-a \"my lib.lib\" a.obj -s \"my lib.lib\" -o \"my report\""), 0);
    EXPECT_EQ(dir_.Read("my report"), "a.obj\n");
    const std::string before = dir_.Read("my lib.lib");

    // A public that a module of the library defines already.
    Assemble("QX48C10", "c", "        PUBLIC main\nCODEC   .SECTION 'CODE'\nmain:   RET\n");
    EXPECT_EQ(Archivist("-a \"my lib.lib\" c.obj -o r1"), 0x26);
    EXPECT_EQ(dir_.Read("r1"), "Error[U0026] : Public Name (MAIN) is in a library module (a.obj)\n");

    // An object that ends before its MODEND ends the program; the status survives as 255.
    std::string cut = dir_.Read("b.obj");
    dir_.Write("cut.obj", cut.substr(0, cut.size() - 4));
    EXPECT_EQ(Archivist("-a \"my lib.lib\" cut.obj b.obj -o r2"), 255);
    EXPECT_EQ(dir_.Read("r2"), "Error(U0017) : Bad object file\n");
    EXPECT_EQ(dir_.Read("my lib.lib"), before);
}

TEST_F(ArchivistTool, LongSegmentDefinitionsOfHighAbsoluteCode) {
    if (!plat::FileExists(bltest::ChipsDir() + "/QX66X50.fmt")) GTEST_SKIP() << "needs QX66X50";
    Assemble("QX66X50", "big", "C .SECTION AT 8000H 'CODE'\n  NOP\n  RET\n");
    bool wide = false;
    for (const auto& r : arctest::SplitRecords(dir_.Read("big.obj"))) wide = wide || r.type == 0x99;
    ASSERT_TRUE(wide) << "mnemox writes the address 10000h in the long form";
    ASSERT_EQ(Archivist("-a big.lib big.obj -s big.lib big.obj -o rep"), 0);
    EXPECT_EQ(dir_.Read("rep"),
              "big.obj\n Maximum ROM Size : 2 words\n Minimum ROM Size : 2 words\n"
              " Maximum RAM Size : 0 bytes\n Minimum RAM Size : 0 bytes\n");
    ASSERT_EQ(Archivist("-g big.lib big.obj back.obj"), 0);
    EXPECT_EQ(dir_.Read("back.obj"), dir_.Read("big.obj"));
}

} // namespace
