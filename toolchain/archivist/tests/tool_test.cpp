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

// Runs archivist in `dir` on a command text as a starter passes it (none: as a person starts it
// from a shell, without arguments); no display is there to be had. The output holds standard
// output and standard error.
plat::RunResult RunArchivist(const std::string& dir, const std::string& text,
                             const std::vector<std::pair<std::string, std::string>>& display = {
                                 {"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}) {
    plat::RunOptions o;
    o.spawn.workDir = dir;
    o.spawn.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
    o.spawn.env.insert(o.spawn.env.end(), display.begin(), display.end());
    o.timeoutMs = 30000;
    std::vector<std::string> argv{bltest::BinDir() + "/archivist"};
    if (!text.empty()) {
        plat::PassCommandText(o.spawn, text);
        argv = plat::CommandTextArgv(argv[0], text);
    }
    plat::RunResult r = plat::Run(argv, o);
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << text << ": " << r.error;
    return r;
}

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

    // Runs archivist on a command text as a starter passes it and expects it to say nothing.
    int Archivist(const std::string& text) {
        plat::RunResult r = RunArchivist(dir_.path(), text);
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
}

// Without -o every message goes to standard error; every command makes a library that is missing.
TEST_F(ArchivistTool, MessagesWithoutAReportAndLibrariesThatAreMissing) {
    ASSERT_EQ(Archivist("-a lib.lib a.obj"), 0);
    const std::string before = dir_.Read("lib.lib");
    const std::string noModule = "Error(U0015) : The module doesn't exist in library\n";
    struct Case {
        std::string text;
        int exit;
        std::string stderrText;
        std::string report;  // r.txt afterwards; empty: not made or empty
        std::string made;    // the library file the line made, if any
    } cases[] = {
        {"-s nosuch.lib -o r.txt", 0, "", "", "nosuch.lib"},
        {"-s nosuch.lib", 0x34, "Error(U0034) : Missing - o command\n", "", ""},
        {"-s nosuch.lib /?", 0x34, "Error(U0034) : Missing - o command\n", "", ""},
        {"-s nosuch.lib a.obj -o r.txt", 0x15, "", noModule, "nosuch.lib"},
        {"-g nosuch.lib a.obj out.obj", 0x15, noModule, "", "nosuch.lib"},
        {"-g nosuch.lib a.obj out.obj -r -o r.txt", 0x15, "", noModule, "nosuch.lib"},
        {"-d nosuch a.obj", 0x15, noModule, "", "nosuch.LIB"},
        {"-s lib.lib -o r.txt -s nosuch.lib", 0, "", "a.obj\n", "nosuch.lib"},
        {"-d lib.lib none.obj", 0x15, noModule, "", ""},
        {"-g lib.lib none.obj out.obj", 0x15, noModule, "", ""},
        {"-a lib.lib nothere.obj", 0x11, "Error(U0011) : Unable to open the object file (nothere.obj)\n", "", ""},
        {"-a lib.lib", 0x36, "Error(U0036) : Missing obj file path parameter\n", "", ""},
        {"--list lib.lib", 0x35, "Error(U0035) : Unsupported commands:--list\n", "", ""},
        {"-d lib.lib none.obj -o no/such/r.txt", 0x15,
         noModule + "archivist: the report file no/such/r.txt cannot be written\n", "", ""},
        {"-s lib.lib -o no/such/r.txt", 1, "a.obj\narchivist: the report file no/such/r.txt cannot be written\n", "",
         ""},
    };
    for (const Case& c : cases) {
        ::unlink((dir_ / "r.txt").c_str());
        plat::RunResult r = RunArchivist(dir_.path(), c.text);
        EXPECT_EQ(r.exitCode, c.exit) << c.text;
        EXPECT_EQ(r.output, c.stderrText) << c.text;
        EXPECT_EQ(dir_.Read("r.txt"), c.report) << c.text;
        for (const char* made : {"nosuch.lib", "nosuch.LIB", "nosuch", "out.obj"}) {
            EXPECT_EQ(plat::FileExists(dir_ / made), c.made == made) << c.text << " / " << made;
            ::unlink((dir_ / made).c_str());
        }
        EXPECT_EQ(dir_.Read("lib.lib"), before) << c.text;
    }
    // An add makes the library it names; the listing of an empty one is an empty report.
    EXPECT_EQ(Archivist("-a new.lib b.obj -s new.lib -o r.txt -r"), 0);
    EXPECT_EQ(dir_.Read("r.txt"), "b.obj\n");
    EXPECT_EQ(Archivist("-d new.lib b.obj -s new.lib -o r.txt -r"), 0);
    EXPECT_TRUE(plat::FileExists(dir_ / "r.txt"));
    EXPECT_EQ(dir_.Read("r.txt"), "");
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
    // Parsing stops before an -o that comes after the error: the message goes to standard error.
    plat::RunResult r = RunArchivist(dir_.path(), "-a lib.lib a.obj -g lib.lib a.obj x1.obj y1.obj -o rep");
    EXPECT_EQ(r.exitCode, 0x38);
    EXPECT_EQ(r.output, "Error(U0038) : The obj name does not match the number of path parameters\n");
    EXPECT_FALSE(plat::FileExists(dir_ / "lib.lib"));
    r = RunArchivist(dir_.path(), "--list lib.lib -o rep2");
    EXPECT_EQ(r.exitCode, 0x35);
    EXPECT_EQ(r.output, "Error(U0035) : Unsupported commands:--list\n");
    EXPECT_FALSE(plat::FileExists(dir_ / "rep2"));
    EXPECT_EQ(dir_.Read("exists.obj"), "keep");
}

// A slip in the line (an unknown word typed with '-', names in the wrong order, the report or the
// library named as an object) runs nothing and leaves every file as it was.
TEST_F(ArchivistTool, ASlipInTheLineLosesNoFile) {
    ASSERT_EQ(Archivist("-a lib.lib a.obj"), 0);
    const std::string lib = dir_.Read("lib.lib"), a = dir_.Read("a.obj"), b = dir_.Read("b.obj");
    const struct {
        const char* text;
        int exit;
        const char* output;
    } cases[] = {
        {"-a lib.lib b.obj --bogus", 0x35, "Error(U0035) : Unsupported commands:--bogus\n"},
        {"-s lib.lib -o a.obj -r", 0x40, "Error(U0040) : The report file a.obj is a library or object file\n"},
        {"-s lib.lib -o lib.lib", 0x40, "Error(U0040) : The report file lib.lib is a library or object file\n"},
        {"-s lib.lib -o r.txt", 0, ""},
        {"-a b.obj lib.lib", 0x41, "Error(U0041) : The library file b.obj is an object file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        plat::RunResult r = RunArchivist(dir_.path(), c.text);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(dir_.Read("lib.lib"), lib);
        EXPECT_EQ(dir_.Read("a.obj"), a);
        EXPECT_EQ(dir_.Read("b.obj"), b);
    }
    EXPECT_EQ(dir_.Read("r.txt"), "a.obj\n");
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

// Started from a shell without a command line, where no display is to be had: it says so and
// fails, instead of Qt aborting it.
TEST(ArchivistDialog, WithoutADisplayItSaysSoAndFails) {
    bltest::TempDir dir;
    const std::vector<std::vector<std::pair<std::string, std::string>>> settings = {
        {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
        {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}},
        {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}},
        {{"QT_QPA_PLATFORM", "wayland;xcb:foo=1"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
    };
    for (const auto& env : settings) {
        plat::RunResult r = RunArchivist(dir.path(), "", env);
        EXPECT_EQ(r.exitCode, 1) << env[0].second;
        EXPECT_NE(r.output.find("archivist: no display is available"), std::string::npos) << r.output;
    }
}

} // namespace
