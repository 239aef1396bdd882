// The command list, the response files, the tool parameter file and the download lines that the
// assembler and linker builder writes for small projects, byte for byte.
#include <filesystem>

#include "buildfixture.h"
#include "builddriver/buildenv.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"

using namespace build;
using buildtest::BuildFixture;

namespace {

std::string Q(const std::string& s) { return "\"" + s + "\""; }

// An object file of two records: a plain one and a debug record (type 0x70) the linker copy drops.
std::string Record(uint8_t type, std::string payload) {
    std::string r(1, static_cast<char>(type));
    r += static_cast<char>((payload.size() + 1) & 0xFF);
    r += static_cast<char>((payload.size() + 1) >> 8);
    r += payload;
    uint8_t sum = 0;
    for (unsigned char c : r) sum = static_cast<uint8_t>(sum + c);
    r += static_cast<char>(-sum);
    return r;
}

std::vector<QBUILDCMDLINE> CommandsOf(const CQBuilder& b) { return {b.m_commands.begin(), b.m_commands.end()}; }

} // namespace

class Commands : public BuildFixture {};

TEST_F(Commands, AssemblyProjectWithObjectAndHeader) {
    host.emulation = true;
    AddSource("demo.asm", "; program\n");
    std::string plain = Record(0x80, "ABC"), debug = Record(0x70, "dbg");
    AddSource("lib.obj", plain + debug);
    AddSource("defs.h");
    p.m_bCodFile = 1;
    p.m_listOfSymDef = {"DEBUG", "N=2"};
    p.m_dwOID = 0x04810000;

    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.PrepareCommands(), 1) << (host.output.empty() ? "" : host.output[0]);
    std::vector<QBUILDCMDLINE> c = CommandsOf(b);
    ASSERT_EQ(c.size(), 3u);
    const std::string d = dir.path();

    // The assembler: its response file is the first temporary file.
    const std::string asmRsp = b.m_tempFiles.at(0);
    EXPECT_EQ(plat::FileNameOf(asmRsp).substr(0, 4), "~ASM");
    EXPECT_EQ(c[0], (QBUILDCMDLINE{"mnemox.EXE", "mnemox.EXE  /HIDE=00000000 @" + Q(asmRsp), d + "/demo.asm",
                                   d + "/demo.OBJ", ""}));
    EXPECT_EQ(dir.Read(asmRsp), "/CHIP=QX48C10 /DDEBUG /DN=2  /Z " + Q(d + "/demo.asm") + "," + Q(d + "/demo.OBJ") +
                                    "," + Q(d + "/demo.LST") + ";\r\n");

    // The linker: the object source goes as a copy without its debug record.
    const std::string lnk = b.m_tempFiles.at(1) + ".BAT";
    EXPECT_EQ(c[1], (QBUILDCMDLINE{"binder.EXE", "binder.EXE /HIDE=00000000 /MCU=QX48C10 /NOLOGO  @" + Q(lnk), "", "", ""}));
    // The copy and the parameter file are the build's own, in a folder of its own.
    const std::string work = b.WorkFolder();
    ASSERT_FALSE(work.empty());
    EXPECT_NE(work, tmp);
    EXPECT_EQ(dir.Read(lnk), Q(d + "/demo.OBJ") + "+\r\n" + Q(work + "/lib.obj") + ",\r\n" + Q(d + "/demo.TSK") +
                                 ",\r\n" + Q(d + "/demo.MAP") + ",\r\n" + Q(d + "/demo.DBG") + ",\r\n;");
    EXPECT_EQ(dir.Read(work + "/lib.obj"), plain);
    EXPECT_EQ(b.m_objects, (std::vector<std::string>{d + "/demo.OBJ", d + "/lib.obj"}));

    // The program-file generator and its parameter file.
    EXPECT_EQ(c[2], (QBUILDCMDLINE{"imagegen.EXE", "imagegen.EXE /HIDE=00000000 @" + Q(work + "/demo.CGN"), "", "", ""}));
    EXPECT_EQ(dir.Read(work + "/demo.CGN"),
              "[QCodGen]\n"
              "ToolName=Benchline\n"
              "ToolVer=8.3.4\n"
              "InputFile=" + Q(d + "/demo.TSK") + " " + Q(d + "/demo.OPT") + "\n"
              "ToolInfo=\n"
              "OutputCOD=" + Q(d + "/demo.COD") + "\n"
              "OutputCV=" + Q(d + "/demo.CV") + "\n"
              "OutputOTP=\n"
              "OutputMTP=\n"
              "OutputPND=\n"
              "UserData=\n"
              "H2AFile=" + d + "/demo.H2A\n");
    // As the generator reads it: the quoted names survive.
    plat::IniFile ini;
    ini.Parse(dir.Read(work + "/demo.CGN"));
    EXPECT_EQ(ini.Find("QCodGen", "InputFile").value(), Q(d + "/demo.TSK") + " " + Q(d + "/demo.OPT"));

    EXPECT_EQ(std::vector<std::string>(b.m_downloadLines.begin(), b.m_downloadLines.end()),
              (std::vector<std::string>{
                  "/HIDE=00000000 /OID=00000000 /CHKDLL=0 /MCU=QX48C10 /TracewellMASKMCU=0 " + Q(d + "/demo.OPT"),
                  "/HIDE=00000000 /OID=00000000 /CHKDLL=0 /MCU=QX48C10 " + Q(d + "/demo.TSK")}));
    EXPECT_TRUE(host.output.empty());
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Commands, ProgramOutputsUserDataAndIdCode) {
    AddSource("demo.asm");
    p.m_bOtpFile = 1;
    p.m_dwOID = 0x04810000;
    p.m_sProjectName = "averylongprojectname";
    p.m_bIdCode_CheckBox = 1;
    p.m_sIdCode_Edit = "ID-1";
    p.m_nEmulatedISPType = 1;
    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.PrepareCommands(), 1);
    plat::IniFile ini;
    ini.Parse(dir.Read(b.WorkFolder() + "/averylongprojectname.CGN"));
    EXPECT_EQ(ini.Find("QCodGen", "OutputCOD").value(), "");
    EXPECT_EQ(ini.Find("QCodGen", "OutputOTP").value(), "0x04810000 " + Q(dir / "averylongprojectname.OTP"));
    EXPECT_EQ(ini.Find("QCodGen", "UserData").value(),
              "12 0x41 0x56 0x45 0x52 0x59 0x4C 0x4F 0x4E 0x47 0x50 0x52 0x4F");
    EXPECT_EQ(ini.Find("QCodGen", "IdCode").value(), "\"ID-1\"");
    EXPECT_EQ(ini.Find("QCodGen", "EmulatedISPProject").value(), "1");
    EXPECT_FALSE(ini.Find("QCodGen", "Bootloader"));

    p.m_sProjectName = "ab";
    p.m_nEmulatedISPType = 2;
    CQBuilder b2(host, &p, &chip);
    ASSERT_EQ(b2.PrepareCommands(), 1);
    ini.Parse(dir.Read(b2.WorkFolder() + "/ab.CGN"));
    EXPECT_EQ(ini.Find("QCodGen", "UserData").value(),
              "12 0x41 0x42 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00");
    EXPECT_FALSE(ini.Find("QCodGen", "EmulatedISPProject"));
}

TEST_F(Commands, LinkerArguments) {
    struct Case {
        int vendor;
        std::string compilerFlags, linkFlags;
        std::vector<std::string> sections;
        std::string want;
    } cases[] = {
        {0, "", "", {}, "/MCU=QX48C10 /NOLOGO  @\"r\""},
        {0, "", "/MAP /Stack", {}, "/MCU=QX48C10 /NOLOGO /MAP /Stack=4 @\"r\""},
        {0, "", "/MAP", {"CODE=100", "DATA=40"}, "/MCU=QX48C10 /NOLOGO /MAP /ADDR:CODE=100,DATA=40 @\"r\""},
        {2, "-O2", "", {}, "/MCU=QX48C10 /NOLOGO /OptimizeParam=2  @\"r\""},
        {2, "", "", {}, "/MCU=QX48C10 /NOLOGO  @\"r\""},
    };
    for (const Case& k : cases) {
        p.m_nCrossToolVendor = k.vendor;
        p.m_CompilerFlagString = k.compilerFlags;
        p.m_LinkFlagString = k.linkFlags;
        p.m_listOfSecAddr = k.sections;
        CQBuilder b(host, &p, &chip);
        std::string args;
        b.GetLinkerArgs("r", &args, false, true);
        EXPECT_EQ(args, k.want) << k.linkFlags;
    }
}

TEST_F(Commands, CompilerArgumentsAndResponse) {
    AddSource("main.c");
    p.m_nCrossToolVendor = 2;
    p.m_CompilerFlagString = "-O2";
    p.m_listOfSymDef = {"MSG=\\\"hi\\\"", "T\tX", "Q=\"x\""};
    p.m_bListFile = 0;
    CQBuilder b(host, &p, &chip);
    std::string args;
    ASSERT_EQ(b.PrepareCompilerArgs(p.m_listOfSources.front().path, true, &args), 1);
    const std::string rsp = b.m_tempFiles.at(0), d = dir.path();
    // The error log is the build's own file, in its own folder.
    const std::string log = b.m_tempFiles.at(1);
    EXPECT_EQ(plat::DirOf(log), b.WorkFolder());
    EXPECT_EQ(plat::FileNameOf(log).substr(0, 5), "main-");
    EXPECT_EQ(plat::ExtensionOf(log), ".LOG");
    EXPECT_EQ(args, "/HIDE=00000000 /errlog=" + Q(log) + " -O2 @" + Q(rsp));
    // A definition written with \" reaches the compiler with plain quotes; other quotes go.
    EXPECT_EQ(dir.Read(rsp), " /CHIP=QX48C10  /Z  -DMSG=\"hi\" -DT X -DQ=x /asm=" + Q(d + "/main.ASM") + " " +
                                 Q(d + "/main.c") + " " + Q(d + "/main.OBJ") + "\r\n");
}

TEST_F(Commands, SourcesThatGiveNoCommand) {
    // Only object files: no compile command, the objects go to the linker in source order.
    AddSource("b.obj", Record(0x80, "B"));
    AddSource("a.obj", Record(0x80, "A"));
    AddSource("x.cd");  // the chip has no constant ROM: skipped without a message
    project::PRJSOURCEFILE excluded;
    excluded.path = dir.Write("skip.asm", "");
    excluded.Attribute = 1;
    p.m_listOfSources.push_back(excluded);
    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.PrepareCommands(), 1);
    ASSERT_EQ(b.m_commands.size(), 1u);
    EXPECT_EQ(b.m_commands.front().toolPath, "binder.EXE");
    EXPECT_EQ(b.m_objects, (std::vector<std::string>{dir / "b.obj", dir / "a.obj"}));
    EXPECT_TRUE(host.output.empty());
}

TEST_F(Commands, FailuresStopThePreparation) {
    struct Case {
        const char* name;
        std::string file, bytes;
        std::vector<std::string> outputs, boxes;
    } cases[] = {
        {"invalid type", "notes.txt", "", {"Error: %s: Invalid file type!"}, {}},
        {"only headers", "a.h", "", {}, {}},
        {"bad checksum", "bad.obj", std::string("\x80\x02\x00\x41\x00", 5), {},
         {"CheckSumErr", "Fail to delete debug infomation of obj file"}},
        {"quote in a name", "a\"b.asm", "", {"Error: '%s': a file name with a double quote or a line break cannot be "
                                             "passed to the tools"}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        p.m_listOfSources.clear();
        host.output.clear();
        plat::MessageRecorder rec;
        AddSource(k.file, k.bytes);
        CQBuilder b(host, &p, &chip);
        EXPECT_EQ(b.Build(BuildJob::kProject, false, ""), 0);
        std::vector<std::string> want;
        for (const std::string& o : k.outputs) want.push_back(plat::StrPrintf(o.c_str(), (dir / k.file).c_str()));
        EXPECT_EQ(host.output, want);
        EXPECT_EQ(rec.texts(), k.boxes);
        EXPECT_TRUE(b.m_commands.empty() || k.outputs.empty());
        EXPECT_FALSE(plat::FileExists(dir / "demo.CGN")) << "no program-file step after a failed link preparation";
    }
}

TEST_F(Commands, MakeScript) {
    AddSource("demo.asm");
    AddSource("lib.obj", Record(0x80, "L"));
    CQBuilder b(host, &p, &chip);
    std::string script;
    ASSERT_EQ(b.WriteObjectRules(script), 1);
    ASSERT_EQ(b.WriteLinkRule(script), 1);
    const std::string d = dir.path();
    const std::string asmRsp = b.m_tempFiles.at(0), lnk = b.m_tempFiles.at(1) + ".BAT";
    EXPECT_EQ(script, d + "/demo.OBJ : " + Q(d + "/demo.asm") + "\n" +
                          "mnemox.EXE /NOLOGO @" + Q(asmRsp) + "\n" +
                          ":CheckBreak\n" +
                          d + "/demo.TSK :  /\n" + Q(d + "/demo.OBJ") + " /\n" + Q(d + "/lib.obj") + "\n" +
                          "binder.EXE /MCU=QX48C10 /NOLOGO  @" + Q(lnk) + "\n:CheckBreak\n");
    b.m_strMakeFile.clear();
    std::string args;
    EXPECT_EQ(b.GetScriptRunnerArgs(true, &args), 0);
    b.m_strMakeFile = d + "/demo.MAK";
    ASSERT_EQ(b.GetScriptRunnerArgs(true, &args), 1);
    EXPECT_EQ(args, "/All " + Q(d + "/demo.MAK"));
    // The chip's format file is found along QXCFG: no conversion rule.
    std::string rule;
    EXPECT_EQ(b.WriteChipFormatRule(rule), 1);
    EXPECT_EQ(rule, "");
}

TEST_F(Commands, CleanDeletesTemporaryAndOutputFiles) {
    AddSource("demo.asm");
    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.PrepareCommands(), 1);
    std::vector<std::string> temps = b.m_tempFiles;
    ASSERT_FALSE(temps.empty());
    // imagegen writes the raw image as demo.bin: the same output file as demo.BIN.
    for (const char* f : {"demo.TSK", "demo.MAP", "demo.OBJ", "demo.BOT", "demo.OPT", "demo.asm.bak", "demo.bin", "Demo.Map"})
        dir.Write(f, "x");
    b.Clean(false);
    for (const std::string& t : temps) EXPECT_FALSE(plat::FileExists(t)) << t;
    EXPECT_TRUE(plat::FileExists(dir / "demo.TSK"));
    b.Clean(true);
    for (const char* f : {"demo.TSK", "demo.MAP", "demo.OBJ", "demo.BOT", "demo.bin", "Demo.Map"})
        EXPECT_FALSE(plat::FileExists(dir / f)) << f;
    for (const char* f : {"demo.OPT", "demo.asm", "demo.asm.bak"}) EXPECT_TRUE(plat::FileExists(dir / f)) << f;
    b.Clean(true);  // nothing left to delete, nothing reported
    EXPECT_TRUE(host.output.empty());
}

TEST_F(Commands, BuildRunsTheInstalledRunner) {
    AddSource("demo.asm");
    int calls = 0;
    bool all = false;
    SetCommandRunner([&](CQBuilder& b, bool rebuildAll) {
        ++calls;
        all = rebuildAll;
        EXPECT_FALSE(b.m_commands.empty());
        return 1;
    });
    CQBuilder b(host, &p, &chip);
    EXPECT_EQ(b.Build(BuildJob::kProject, false, ""), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(all);
    EXPECT_EQ(b.Build(BuildJob::kProject, true, ""), 1);
    EXPECT_TRUE(all);
    // A single file is always rebuilt, through one command.
    EXPECT_EQ(b.Build(BuildJob::kAssemble, false, p.m_listOfSources.front().path), 1);
    EXPECT_EQ(b.m_commands.size(), 1u);
    EXPECT_TRUE(all);
    EXPECT_EQ(b.Build(static_cast<BuildJob>(7), false, ""), 0);
    SetCommandRunner(nullptr);
    EXPECT_EQ(b.Build(BuildJob::kProject, true, ""), 0) << "the tool runner: no tools on QXBIN, the build fails";
}

TEST_F(Commands, BootAreaAndConstantRomKeys) {
    chip.m_bUseBootLoader = 1;
    chip.m_wBootLoaderSize = 0x100;
    chip.m_nCdrom = 0x40;
    p.m_nBootLoaderMode = 2;
    p.m_byteBLID = 7;
    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.WriteToolParamFile(dir / "t.CGN", chip, false, true, false, true, false, 0x12, false), 1);
    plat::IniFile ini;
    ini.Parse(dir.Read("t.CGN"));
    EXPECT_EQ(ini.Find("QCodGen", "Bootloader").value(), "2 0x0100 7");
    EXPECT_EQ(ini.Find("QCodGen", "BootloaderID").value(), "1 0x0000 0x0000 0 0xFF00 0x20");
    EXPECT_FALSE(ini.Find("QCodGen", "UserBCL"));
    // No ".cd" source: a default constant block of the chip's size.
    ASSERT_FALSE(b.m_strConstBlock.empty());
    EXPECT_EQ(ini.Find("QCodGen", "CDBFile").value(), "0x40 " + Q(b.m_strConstBlock));
    std::string block = dir.Read(b.m_strConstBlock);
    ASSERT_EQ(block.size(), 32u + 0x80);
    EXPECT_EQ(block.substr(0, 16), std::string("QX48C10") + std::string(9, '\0'));
    EXPECT_EQ(block.substr(18, 14), std::string("\xFF\x20\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14));
    unsigned sum = 0;
    for (size_t i = 0; i < block.size(); ++i)
        if (i != 16 && i != 17) sum += static_cast<uint8_t>(block[i]);
    EXPECT_EQ(static_cast<uint8_t>(block[16]) | static_cast<uint8_t>(block[17]) << 8, sum & 0xFFFF);

    p.m_strUserBCLPath = "/x/user.bcl";
    ASSERT_EQ(b.WriteToolParamFile(dir / "u.CGN", chip, false, true, false, true, false, 0x12, false), 1);
    ini.Parse(dir.Read("u.CGN"));
    EXPECT_EQ(ini.Find("QCodGen", "UserBCL").value(), Q("/x/user.bcl"));
    EXPECT_FALSE(ini.Find("QCodGen", "BootloaderID"));
}

TEST_F(Commands, BootTaskStamp) {
    CQBuilder b(host, &p, &chip);
    b.AddBootTaskStamp();
    const std::string t = dir / "demo.TSK", bl = dir / "demo_BL.TSK";
    ASSERT_EQ(b.m_commands.size(), 2u);
    EXPECT_EQ(b.m_commands.front().commandLine, "taskstamp.exe \"QX48C10\" " + Q(t) + " " + Q(bl));
    EXPECT_EQ(b.m_commands.back().commandLine, "taskstamp.exe \"QX48C10\" " + Q(bl) + " " + Q(t));
}
