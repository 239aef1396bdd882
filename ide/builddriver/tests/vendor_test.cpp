// The tool-chain settings file: the vendor table and its lookups, and a new project's default
// switch texts.
#include <gtest/gtest.h>

#include "builddriver/vendor.h"
#include "chipinfo/chipinfo.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace build;

namespace {

// Each entry tries one rule of the loader. Ids are hexadecimal in three spellings: 0x030500,
// 030600h and a bare 30600. Of the two BuildOptions blocks for chain 3 only the first is used, so
// -second must not turn up in any text.
const char* kSettings = R"(<QXIDE>
  <LanguageTool>
    <Tool ToolID="0" Name="Benchline Assembler/Linker" Default="0">
      <Item ExeName="kcc1.EXE" Version="1.0" ID="0x010000"/>
    </Tool>
    <Tool ToolID="3" Name="Benchline C/V3" SupportLongInstr="1" Default="0x030600">
      <Item ExeName="kcc3.EXE" Version="V3.50" ID="0x030500" LinkerEXEName="binder3.EXE"/>
      <Item ExeName="kcc3.EXE" Version="V3.60" ID="030600h"/>
    </Tool>
    <Tool ToolID="5" Name="Empty"/>
  </LanguageTool>
  <BuildOptions ToolID="3">
    <CompilerFlags>
      <Values>
        <V Name="a" Parameter="-on" Default="1"/>
        <V Name="b" Parameter="-true" Default="true"/>
        <V Name="c" Parameter="-two" Default="2"/>
        <V Name="d" Parameter="/asmflag" Categories="1" Default="1"/>
        <V Name="e" Parameter="-tbhp" Reg="tbhp" Categories="1" Default="1"/>
        <V Name="f" Parameter="-nosuch" Reg="NOSUCH" Default="1"/>
        <V Name="g" Parameter="-v36" CompilerID="30600" Default="1"/>
        <V Name="h" Parameter="-v35" CompilerID="30500" Default="1"/>
      </Values>
    </CompilerFlags>
    <LinkFlags>
      <Values>
        <V Name="m" Parameter="/MAP" Default="0"/>
        <V Name="n" Parameter="/none"/>
      </Values>
    </LinkFlags>
  </BuildOptions>
  <BuildOptions ToolID="3"><CompilerFlags><Values><V Parameter="-second" Default="1"/></Values></CompilerFlags></BuildOptions>
  <BuildOptions ToolID="2"><CompilerFlags><Values><V Parameter="-x" Default="1"/></Values></CompilerFlags></BuildOptions>
</QXIDE>)";

// The vendor table and the company prefix are shared by the whole program, so the fixture clears
// the table before and after each test and takes back the prefix that one test sets.
class Vendors : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("QXIDE.xml", kSettings);
        VendorTable().clear();
        LoadLanguageTools(dir.path());
        chip.m_wRomWidth = 16;
        // TBHP lets the switch with Reg="tbhp" through, whatever the case; no register is called
        // NOSUCH, so that switch stays out.
        for (const char* r : {"TBHP", "MP1"}) chip.m_listRegisters.push_back({r, 0x10, {}});
    }
    void TearDown() override {
        VendorTable().clear();
        SetCompanyPrefix("");
    }
    bltest::TempDir dir;
    chipinfo::CChipInfo chip;
};

} // namespace

// Beside the program, else in the tool folders (a program outside them, a bench, finds the
// suite's), else the name beside the program.
TEST_F(Vendors, FileNameFollowsTheCompanyPrefix) {
    bltest::TempDir program, tools;
    bltest::ScopedEnv bin("QXBIN", tools.path().c_str());
    // Neither folder holds the file yet, so this is the last resort, the name beside the program.
    // The same happens at the end, where no ABIDE.xml exists in either folder.
    EXPECT_EQ(ToolChainSettingsPath(program.path()), program / "QXIDE.xml");
    tools.Write("QXIDE.xml", "<x/>");
    EXPECT_EQ(ToolChainSettingsPath(program.path()), tools / "QXIDE.xml");
    program.Write("QXIDE.xml", "<x/>");
    EXPECT_EQ(ToolChainSettingsPath(program.path()), program / "QXIDE.xml");
    SetCompanyPrefix("AB");
    EXPECT_EQ(ToolChainSettingsPath(program.path()), program / "ABIDE.xml");
}

TEST_F(Vendors, Lookups) {
    ASSERT_EQ(VendorTable().size(), 3u);
    std::string t;
    EXPECT_TRUE(GetVendorItemExeName(3, 0x030500, &t));
    EXPECT_EQ(t, "kcc3.EXE");
    EXPECT_TRUE(GetVendorItemLinkerExeName(3, 0x030500, &t));
    EXPECT_EQ(t, "binder3.EXE");
    // This item has no LinkerEXEName, so the lookup succeeds with the common name binder.EXE.
    EXPECT_TRUE(GetVendorItemLinkerExeName(3, 0x030600, &t));
    EXPECT_EQ(t, "binder.EXE");
    EXPECT_FALSE(GetVendorItemExeName(3, 0x030700, &t));
    EXPECT_FALSE(GetVendorItemExeName(9, 0, &t));
    EXPECT_TRUE(GetV3VendorItemVersion(0x030600, &t));
    EXPECT_EQ(t, "V3.60");
    EXPECT_EQ(GetVendorFlag(3), 1);
    EXPECT_EQ(GetVendorFlag(9), 0);

    uint32_t id = 0;
    EXPECT_TRUE(GetVendorDefaultItem(3, &id));
    EXPECT_EQ(id, 0x030600u);
    EXPECT_TRUE(GetVendorDefaultItem(0, &id));
    EXPECT_EQ(id, 0x010000u) << "Default 0: the first item";
    EXPECT_FALSE(GetVendorDefaultItem(5, &id)) << "no items and no default";

    int32_t found = -1;
    EXPECT_TRUE(FindVendorItem(3, 0x030500, &found));
    EXPECT_EQ(found, 1);
    // The result only says that the chain exists. An id that none of its items has still gives
    // true, with found set to 0.
    EXPECT_TRUE(FindVendorItem(3, 0x1, &found));
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(FindVendorItem(9, 0, &found));

    GetVendorName(3, &t);
    // The name is cut at the slash of "Benchline C/V3".
    EXPECT_EQ(t, "Benchline C");
    FormatVendorVersion(3, 0x030600, &t);
    EXPECT_EQ(t, "Benchline C(V3.60)");
    // No item has this id, so the version is made from its bytes in decimal: 3, then 0x0A as 10,
    // then 5, giving V3.105. A listed id shows its item's Version text instead.
    FormatVendorVersion(3, 0x030A05, &t);
    EXPECT_EQ(t, "Benchline C(V3.105)");
}

TEST_F(Vendors, InstalledCompilerIsFoundAlongQxbin) {
    EXPECT_FALSE(IsVendorCompilerInstalled(3, 0x030600));
    // The table says kcc3.EXE, but the file searched for has no extension. QXBIN is a list parted
    // by semicolons, and a folder that does not exist is passed over.
    dir.Write("bin/kcc3", "");
    bltest::ScopedEnv bin("QXBIN", (dir / "nothing;" + dir / "bin").c_str());
    EXPECT_TRUE(IsVendorCompilerInstalled(3, 0x030600));
    EXPECT_FALSE(IsVendorCompilerInstalled(3, 0x030700));
    // Chain 1 is not in the table, so here the path set by hand decides. It is shared by the whole
    // program and is emptied again at the end.
    SetTridentCompilerPath("\"" + dir / "bin/kcc3" + "\"");
    EXPECT_TRUE(IsVendorCompilerInstalled(1, 0)) << "the quoted path still finds the file";
    SetTridentCompilerPath("");
}

TEST_F(Vendors, DefaultSwitchTexts) {
    std::string link, assembler, compiler;
    LoadCompilerOptionsXml(dir.path(), &link, &assembler, 3, &compiler, chip, 0x030600);
    // Only Default="1" turns a switch on; "true" and "2" do not. -v35 is for another compiler
    // release. -mtabrd-const is not in the settings: the loader adds it behind the others.
    // /asmflag and -tbhp share category 1, yet only the one with a slash goes to the assembler.
    EXPECT_EQ(compiler, "-on -tbhp -v36 -mtabrd-const ");
    EXPECT_EQ(assembler, "/asmflag ");
    EXPECT_EQ(link, "/MAP ");

    // A chain without a linker list: no linker switches and no -mtabrd-const.
    link.clear(), assembler.clear(), compiler.clear();
    dir.Write("QXIDE.xml", R"(<QXIDE><BuildOptions ToolID="3"><CompilerFlags><Values>
        <V Parameter="-on" Default="1"/></Values></CompilerFlags></BuildOptions></QXIDE>)");
    LoadCompilerOptionsXml(dir.path(), &link, &assembler, 3, &compiler, chip, 0x030600);
    EXPECT_EQ(compiler, "-on ");
    EXPECT_EQ(link, "");

    // No settings file: the texts stay as they were, the table stays empty.
    dir.Write("QXIDE.xml", "not xml <");
    // Emptied by hand first, as SetUp has filled it; whatever it holds afterwards can only come
    // from this load.
    VendorTable().clear();
    LoadLanguageTools(dir.path());
    EXPECT_TRUE(VendorTable().empty());
    LoadCompilerOptionsXml(dir.path(), &link, &assembler, 3, &compiler, chip, 0x030600);
    // The text is still the one from the load before, since it was not cleared in between.
    EXPECT_EQ(compiler, "-on ");
}
