// Every example project, prepared by the builder and run by scriptrun, builds its task and program
// files; a project that names a missing source or tool fails with the build's message and leaves
// no program file.
#include <filesystem>

#include "buildfixture.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "project/workspace.h"

using namespace build;

namespace {

// The command list as a build script: one command per rule-less line, a checkpoint after each.
std::string ScriptOf(const CQBuilder& b) {
    std::string s;
    for (const QBUILDCMDLINE& c : b.m_commands) s += c.commandLine + "\n:CheckBreak\n";
    return s;
}

plat::RunResult RunScript(const std::string& dir, const std::string& script) {
    plat::RunOptions o = bltest::ToolOptions(dir, "/All \"" + script + "\"");
    o.spawn.env.push_back({"QXCFG", bltest::BinDir() + "/chips"});
    return plat::Run({bltest::BinDir() + "/scriptrun", "/All", script}, o);
}

class ExampleBuild : public buildtest::BuildFixture {};

} // namespace

TEST_F(ExampleBuild, EveryExampleBuildsThroughScriptrun) {
    // The chip database beside the tools gives an OTP-only chip's program file its chip id.
    bltest::ScopedEnv qxbin("QXBIN", bltest::BinDir().c_str());
    host.emulation = true;  // the COD output is made in emulation mode
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory()) continue;
        std::string chipName = entry.path().filename().string();
        SCOPED_TRACE(chipName);
        ++seen;
        std::string work = dir / chipName;
        buildtest::OpenedExample ex;
        ASSERT_NO_FATAL_FAILURE(ex.Open(entry.path(), work, {"demo.asm", "demo.opt", "demo.pjtx"}));
        project::CQXIdeProject* proj = ex.proj;
        chipinfo::CChipInfo& info = ex.info;

        CQBuilder b(host, proj, &info);
        ASSERT_EQ(b.PrepareCommands(), 1) << (host.output.empty() ? "" : host.output.back());
        ASSERT_EQ(b.m_commands.size(), 3u);
        std::string script = work + "/commands.mak";
        ASSERT_TRUE(plat::WriteFileAtomic(script, ScriptOf(b)));
        plat::RunResult r = RunScript(work, script);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_TRUE(plat::FileExists(work + "/demo.OBJ"));
        EXPECT_TRUE(plat::FileExists(work + "/demo.TSK"));
        // A chip that is only programmed from a program file writes its OTP file in place of the COD file.
        EXPECT_TRUE(plat::FileExists(work + (info.m_bOtpOnly ? "/demo.OTP" : "/demo.COD"))) << r.output << r.errorOutput;
        EXPECT_FALSE(plat::FileExists(work + "/demo.CGN")) << "the generator consumes its parameter file";

        // The make script of the same project builds the task file too.
        std::filesystem::remove(work + "/demo.TSK");
        CQBuilder m(host, proj, &info);
        std::string rules;
        ASSERT_EQ(m.WriteObjectRules(rules), 1);
        ASSERT_EQ(m.WriteLinkRule(rules), 1);
        ASSERT_TRUE(plat::WriteFileAtomic(work + "/demo.MAK", rules));
        r = RunScript(work, work + "/demo.MAK");
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_TRUE(plat::FileExists(work + "/demo.TSK"));
        m.Clean(false);
        b.Clean(false);
    }
    EXPECT_GE(seen, 3);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(ExampleBuild, MissingSourceOrToolFailsWithoutProgramFile) {
    host.emulation = true;
    p.m_bCodFile = 1;
    // A source that is not there: the assembler fails, the script stops before the link.
    project::PRJSOURCEFILE gone;
    gone.path = dir / "gone.asm";
    p.m_listOfSources.push_back(gone);
    {
        CQBuilder b(host, &p, &chip);
        ASSERT_EQ(b.PrepareCommands(), 1);
        ASSERT_TRUE(plat::WriteFileAtomic(dir / "c.mak", ScriptOf(b)));
        plat::RunResult r = RunScript(dir.path(), dir / "c.mak");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(plat::FileExists(dir / "demo.TSK"));
        EXPECT_FALSE(plat::FileExists(dir / "demo.COD"));
    }
    // A tool that is not installed: scriptrun names it and runs nothing after it.
    p.m_listOfSources.clear();
    AddSource("demo.asm", plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.asm").value());
    CQBuilder b(host, &p, &chip);
    ASSERT_EQ(b.PrepareCommands(), 1);
    std::string script = ScriptOf(b);
    script.replace(script.find("mnemox.EXE"), 10, "nosuchtool.EXE");
    ASSERT_TRUE(plat::WriteFileAtomic(dir / "t.mak", script));
    plat::RunResult r = RunScript(dir.path(), dir / "t.mak");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE((r.output + r.errorOutput).find("nosuchtool.EXE"), std::string::npos) << r.output << r.errorOutput;
    EXPECT_FALSE(plat::FileExists(dir / "demo.TSK"));
    EXPECT_FALSE(plat::FileExists(dir / "demo.COD"));
}
