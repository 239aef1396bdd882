// The builders of the C compilers: the command lines, chip options and linker arguments of the
// compiler for the newer cores, its entry-function checks, and the command file and commands of
// the other vendor's compiler.
#include <filesystem>

#include "builddriver/buildenv.h"
#include "builddriver/vendor.h"
#include "buildfixture.h"
#include "platform/fs.h"
#include "platform/strings.h"

using namespace build;
using buildtest::BuildFixture;

namespace {

std::vector<QBUILDCMDLINE> CommandsOf(const CQBuilder& b) { return {b.m_commands.begin(), b.m_commands.end()}; }

// An entry-function scanner that reports the names it was given.
class FakeEntryScan : public IEntryScan {
public:
    explicit FakeEntryScan(std::vector<std::string> names) : names_(std::move(names)) {}
    int GetEntryFunctions(int size, char* buffer) override {
        std::string all;
        for (const auto& n : names_) all += n + std::string(1, '\0');
        std::copy_n(all.data(), std::min<size_t>(all.size(), static_cast<size_t>(size)), buffer);
        return static_cast<int>(names_.size());
    }
    void ClearResults() override { ++clears; }
    int PrepareSource(const char* source, const char*, const char*) override {
        parsed.push_back(source);
        texts.push_back(plat::ReadFileBytes(source).value_or("(none)"));
        return fail ? -1 : 0;
    }
    int ParseWorkFile(const char*) override { return 0; }
    const char* LastError() override { return "syntax error in main.c"; }
    std::vector<std::string> parsed, texts;
    int clears = 0;
    bool fail = false;

private:
    std::vector<std::string> names_;
};

class CBuilders : public BuildFixture {
protected:
    void SetUp() override {
        BuildFixture::SetUp();
        saved_ = VendorTable();
        CVendor v3;
        v3.m_nToolID = 3;
        v3.m_items.push_back({"qgcc32_v3.70.exe", "3.70", 0x030700, ""});
        VendorTable() = {v3};
        p.m_nCrossToolVendor = 3;
        p.m_dwIDCompiler = 0x030700;
        SetCommandRunner([this](CQBuilder& b, bool) {
            ran = CommandsOf(b);
            return 1;
        });
    }
    void TearDown() override {
        SetCommandRunner(nullptr);
        VendorTable() = saved_;
        BuildFixture::TearDown();
    }
    std::vector<QBUILDCMDLINE> ran;
    std::vector<CVendor> saved_;
};

TEST_F(CBuilders, NewerCoreCompilerCommands) {
    AddSource("main.c", "void main(void) {}\n");
    AddSource("util.asm");
    AddSource("startup0.asm");
    AddSource("defs.h");
    AddSource("skip.c");
    p.m_listOfSources.back().Attribute = 1;  // excluded
    p.m_listOfSymDef = {"N=2"};
    p.m_CompilerFlagString = " -Os @inlieasm@ -mlinear-ram";
    p.m_bStandAlone = 1;
    CQGCCBuilder b(host, &p, &chip);
    ASSERT_EQ(b.Build(BuildJob::kProject, true, ""), 1) << (host.output.empty() ? "" : host.output.back());
    const std::string d = dir.path();
    ASSERT_GE(ran.size(), 5u);
    // The marker is gone, the linear-RAM switch after the first character selects release 3.71.
    const QBUILDCMDLINE& cc = ran[0];
    EXPECT_EQ(cc.toolPath, "qgcc32_v3.71.exe");
    EXPECT_EQ(cc.commandLine.find("@inlieasm@"), std::string::npos) << cc.commandLine;
    EXPECT_EQ(cc.commandLine.rfind("qgcc32_v3.71.exe -Wno-main -g -quiet \"" + d + "/main.c\" -o \"" + d +
                                       "/main.ASM\"  -Os  -mlinear-ram  -DN=2 ",
                                   0),
              0u)
        << cc.commandLine;
    EXPECT_EQ(cc.inputFile, d + "/main.c");
    EXPECT_EQ(cc.outputFile, d + "/main.OBJ");
    EXPECT_EQ(cc.message, "Varnel (R) Cross C Compiler Version V3.70\r\n Compiling " + d + "/main.c ...");
    // The compiler's output and start-up files go to the dialect assembler, plain assembly to mnemox.
    EXPECT_EQ(ran[1].commandLine.rfind("mnemoxg.EXE ", 0), 0u);
    EXPECT_EQ(ran[1].commandLine.back(), '\n');
    EXPECT_EQ(ran[2].commandLine.rfind("mnemox.EXE ", 0), 0u);
    EXPECT_EQ(ran[3].commandLine.rfind("mnemoxg.EXE ", 0), 0u);
    EXPECT_NE(ran[4].commandLine.find("/CVER=V3.70 "), std::string::npos) << ran[4].commandLine;
    for (const auto& c : ran) {
        EXPECT_EQ(c.commandLine.find("skip.c"), std::string::npos) << "excluded";
        EXPECT_EQ(c.commandLine.find("blockfile"), std::string::npos) << "no BOT step";
    }
    // At the start of the flags the switch keeps release 3.70.
    p.m_CompilerFlagString = "-mlinear-ram";
    p.m_nBuildMode = 1;
    ASSERT_EQ(b.Build(BuildJob::kProject, true, ""), 1);
    EXPECT_EQ(ran[0].toolPath, "qgcc32_v3.70.exe");
    EXPECT_EQ(ran[0].commandLine.rfind("qgcc32_v3.70.exe -Wno-main \"", 0), 0u) << ran[0].commandLine;
    // A single assembly file is assembled by mnemox.
    ASSERT_EQ(b.Build(BuildJob::kAssemble, false, d + "/startup0.asm"), 1);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].commandLine.rfind("mnemox.EXE ", 0), 0u);
    b.Clean(false);
}

TEST_F(CBuilders, ChipOptionsAndLinkerArguments) {
    CQGCCBuilder b(host, &p, &chip);
    chip.m_listRegisters.clear();
    chip.m_listRegisters.push_back({"MP1", 0x01, {}});
    std::string o;
    ASSERT_EQ(b.GetChipCompilerOptions(&o), 1) << (host.output.empty() ? "" : host.output.back());
    // No TBHP: both switches, the address 31.
    EXPECT_EQ(o, "-mno-tbhp -mtbhp=31 -msingle-ram-bank -msingle-rom-bank -muse-tabrdc -fno-builtin ");
    chip.m_listRegisters.push_back({"TBHP", 9, {}});
    ASSERT_EQ(b.GetChipCompilerOptions(&o), 1);
    EXPECT_EQ(o.find("tbhp"), std::string::npos) << "TBHP at 9 needs neither: " << o;

    // A long-instruction chip.
    chip.m_bLongInstr = 1;
    chip.m_listRegisters = {{"mp1h", 0x02, {}}, {"MP1L", 0x03, {}}, {"tbhp", 0x09, {}}, {"tblp", 0x07, {}},
                            {"tblh", 0x08, {}}, {"ACC", 0x05, {}},  {"PCL", 0x06, {}},  {"INTC0", 0x0B, {}}};
    o.clear();
    b.AddLongInstructionOptions(&o);
    EXPECT_EQ(o, "-mlong-instruction -mlimp1=0x2,0x3,0x2 -mlitbp=0x9,0x7,0x8 -mliacc=5 -mlipcl=6 -mliintc=11 ");

    p.m_LinkFlagString = "/Stack /MAP";
    p.m_CompilerFlagString = "-mtabrd-const";
    p.m_listOfSecAddr = {"a=100", "b=200"};
    chip.m_wStackDepth = 6;
    chip.m_nEepromWord2 = 0x40;
    std::string args;
    b.GetLinkerArgs("/t/l.BAT", &args, true, true);
    EXPECT_EQ(args, "/HIDE=00000000 /MCU=QX48C10 /NOLOGO /CVER=V3.70 /Stack=6 /MAP /tabrd /EEPROM=40 /TBHP=9 "
                    "/ADDR:a=100,b=200 @\"/t/l.BAT\"");
}

TEST_F(CBuilders, EntryFunctionChecks) {
    AddSource("main.c", "void main(void) {}\n");
    AddSource("more.c", "void start(void) {}\n");
    p.m_bParseEntryFun = 1;
    {
        CQGCCBuilder b(host, &p, &chip);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unable to load 'entryscan.dll'"});
        EXPECT_EQ(b.Build(BuildJob::kProject, true, ""), 0);
        EXPECT_EQ(host.output.back(),
                  "warning:missing csense.dll,if project has an entry function,it could lead to a runtime error");
    }
    struct Case {
        std::vector<std::string> names;
        bool fail;
        int result;
        std::string line;  // the output's last line, or the -mentry switch looked for
    } cases[] = {
        {{"main"}, false, 1, "-mentry=main "},
        {{}, false, 1, ""},
        {{"main", "start"}, false, 0,
         "Error:Detected project has 2 entry functions(main,start),project can only define an entry function"},
        {{"main"}, true, 0, "Error:syntax error in main.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.output.clear();
        ran.clear();
        FakeEntryScan scan(c.names);
        scan.fail = c.fail;
        CQGCCBuilder b(host, &p, &chip);
        b.m_pEntryScan = &scan;
        EXPECT_EQ(b.Build(BuildJob::kProject, true, ""), c.result);
        EXPECT_EQ(scan.clears, 1);
        if (c.result == 1) {
            EXPECT_EQ(scan.parsed.size(), 2u);
            ASSERT_FALSE(ran.empty());
            EXPECT_EQ(ran[0].commandLine.find("-mentry="), c.line.empty() ? std::string::npos : ran[0].commandLine.find(c.line));
        } else {
            EXPECT_TRUE(ran.empty());
            ASSERT_FALSE(host.output.empty());
            EXPECT_EQ(host.output.back(), c.line);
        }
    }
}

TEST_F(CBuilders, OpenUtf16SourceIsParsedFromAnAnsiCopy) {
    AddSource("main.c", std::string("\xFF\xFEv\0o\0i\0d\0", 10));
    p.m_bParseEntryFun = 1;
    host.openKinds[p.m_listOfSources.front().path] = 4;
    FakeEntryScan scan({"main"});
    CQGCCBuilder b(host, &p, &chip);
    b.m_pEntryScan = &scan;
    ASSERT_EQ(b.Build(BuildJob::kProject, true, ""), 1) << (host.output.empty() ? "" : host.output.back());
    ASSERT_EQ(scan.parsed.size(), 1u);
    EXPECT_EQ(scan.parsed[0], p.m_listOfSources.front().path + ".tmpforparse");
    EXPECT_EQ(scan.texts[0], "void");
    EXPECT_FALSE(plat::FileExists(scan.parsed[0])) << "the copy goes after the parse";
}

// The engine is stopped before the tools read the sources and asked for a new parse; when it does
// not stop, the assembler's and linker's build goes on, the C compiler's entry parse does not.
TEST_F(CBuilders, SourceIntelligenceStopsForTheBuild) {
    AddSource("main.c", "void main(void) {}\n");
    AddSource("start.asm", "; start\n");
    const std::string notStopped = "Internal error::failed to stop IntelliSense";
    struct Case {
        int vendor;
        bool entryParse, resetAnswer;
        int result;
        std::vector<std::string> calls;  // before the tools run
        bool message;
    } cases[] = {
        {3, false, true, 1, {"reset", "restart"}, false},
        {3, false, false, 1, {"reset"}, true},
        {3, true, true, 1, {"reset", "reset", "restart"}, false},
        {3, true, false, 0, {"reset"}, true},
        {0, false, true, 1, {"reset", "restart"}, false},
        {0, false, false, 1, {"reset"}, true},
        {1, false, false, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " entry " << c.entryParse << " reset "
                                        << c.resetAnswer);
        p.m_nCrossToolVendor = c.vendor;
        p.m_bParseEntryFun = c.entryParse;
        host.output.clear();
        host.intelli.clear();
        host.resetAnswer = c.resetAnswer;
        std::vector<std::string> callsBeforeTools;
        bool toolsRan = false;
        SetCommandRunner([&](CQBuilder&, bool) {
            callsBeforeTools = host.intelli;
            toolsRan = true;
            return 1;
        });
        FakeEntryScan scan({"main"});
        std::unique_ptr<CBuilder> b = CreateBuilder(host, c.vendor, &p, &chip);
        if (auto* gcc = dynamic_cast<CQGCCBuilder*>(b.get())) gcc->m_pEntryScan = &scan;
        EXPECT_EQ(b->Build(BuildJob::kProject, true, ""), c.result) << (host.output.empty() ? "" : host.output.back());
        EXPECT_EQ(toolsRan ? callsBeforeTools : host.intelli, c.calls);
        EXPECT_EQ(toolsRan, c.result == 1);
        if (c.entryParse) {
            EXPECT_EQ(scan.parsed.size(), c.resetAnswer ? 1u : 0u);
        }
        EXPECT_EQ(std::count(host.output.begin(), host.output.end(), notStopped), c.message ? 1 : 0);
    }
}

TEST_F(CBuilders, OtherVendorsCommandFile) {
    p.m_nCrossToolVendor = 1;
    AddSource("main.c");
    AddSource("start.asm");
    AddSource("old.obj");
    AddSource("defs.h");
    AddSource("skip.c");
    p.m_listOfSources.back().Attribute = 1;  // written all the same
    p.m_listOfSymDef = {"A", "B=1"};
    p.m_bListFile = 1;
    p.m_bMapFile = 1;
    const std::string d = dir.path();
    const std::string sources = "\"" + d + "/main.c\" \"" + d + "/start.asm\" \"" + d + "/old.obj\" \"" + d + "/skip.c\" ";
    std::unique_ptr<CBuilder> made = CreateBuilder(host, 1, &p, &chip);
    auto* b = dynamic_cast<CTridentBuilder*>(made.get());
    ASSERT_NE(b, nullptr);
    struct Case {
        bool boot, rebuild, libs;
        std::string text;
    } cases[] = {
        {false, false, false,
         "--chip=QX48C10 \n\"--outdir=" + d + "\" \n\"-Odemo\" \n--double=32\n--asmlist \n\"--mapfile=demo.map\" \n-DA -DB=1  \n" +
             sources},
        {true, true, true,
         "--chip=QX48C10_BL \n\"--outdir=" + d + "\" \n\"-Odemo\" \n--rebuildall \n--double=32\n--asmlist \n"
         "\"--mapfile=demo.map\" \n-DA -DB=1  \n" + sources + " \n\"" + d + "/x.lib\" "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        chip.m_bUseBootLoader = c.boot;
        chip.m_wBootLoaderSize = c.boot ? 0x100 : 0;
        p.m_listOfLib.clear();
        if (c.libs) p.m_listOfLib.push_back({d + "/x.lib"});
        EXPECT_EQ(b->TridentCommandText(c.rebuild, 0), c.text);
    }
    chip.m_bUseBootLoader = 0;
    chip.m_wBootLoaderSize = 0;
    p.m_listOfLib.clear();

    // Without a compiler configured the suite's own steps still run; with one, it runs first,
    // reading the command file (CR LF line ends).
    host.emulation = true;
    p.m_bCodFile = 1;
    SetTridentCompilerPath("");
    ASSERT_EQ(b->Build(BuildJob::kProject, false, ""), 1);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran[0].commandLine.rfind("imagegen.EXE", 0), 0u) << ran[0].commandLine;
    EXPECT_EQ(b->CompileFile(d + "/main.c"), 0) << "no compiler: no single-file compile";
    EXPECT_TRUE(host.output.empty());
    b->m_commands.clear();
    SetTridentCompilerPath("/opt/other cc/cc.exe");
    ASSERT_EQ(b->Build(BuildJob::kProject, true, ""), 1);
    const QBUILDCMDLINE& cc = ran.at(0);
    EXPECT_EQ(cc.toolPath, "/opt/other cc/cc.exe");
    size_t lt = cc.commandLine.find(" < ");
    ASSERT_NE(lt, std::string::npos) << cc.commandLine;
    EXPECT_EQ(cc.commandLine.substr(0, lt), "\"/opt/other cc/cc.exe\"");
    std::string commandFile = cc.commandLine.substr(lt + 3);
    EXPECT_NE(dir.Read(commandFile).find("--rebuildall \r\n"), std::string::npos) << dir.Read(commandFile);
    // A single-file compile without the build-script runner says that it could not start it.
    host.output.clear();
    EXPECT_EQ(b->CompileFile(d + "/main.c"), 0);
    ASSERT_EQ(host.output.size(), 1u);
    EXPECT_EQ(host.output[0].rfind("Error(Q1002) : Unable to execute 'scriptrun", 0), 0u) << host.output[0];
    SetTridentCompilerPath("");

    // Clean waits, then removes the compiler's own outputs as well.
    CTridentBuilder::s_cleanWaitMs = 1;
    for (const char* ext : {"SYM", "RLF", "SDB"}) dir.Write(std::string("demo.") + ext, "x");
    b->Clean(true);
    for (const char* ext : {"SYM", "RLF", "SDB"}) EXPECT_FALSE(plat::FileExists(d + "/demo." + ext));
    EXPECT_FALSE(plat::FileExists(commandFile)) << "the command file is a temporary of the build";
    CTridentBuilder::s_cleanWaitMs = 900;
}

} // namespace
