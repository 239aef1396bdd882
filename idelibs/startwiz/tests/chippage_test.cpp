// The chip page without its widgets: the language tool list, the chip look-ups, the type-ahead and
// the checks and hand-over of Next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "startwiz/chippage.h"
#include "startwiz/toollist.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "unbonded/unbondedpins.h"

using namespace startwiz;

namespace {

// Eight versions are listed, but the fixture never writes missing.EXE, so seven can load. The
// Default values cover a plain number, 0x and trailing h notation, a number that matches no ID,
// and no attribute at all. The kind-1 tool names a file that is not in bin, yet is expected in the
// list.
const char kTools[] = R"(<QXIDE><LanguageTool>
  <A Name="C Compiler/ASM" ToolID="2" SupportLongInstr="1">
    <I ExeName="cc31.EXE" Version="3.1" ID="0x31"/><I ExeName="missing.EXE" Version="3.2" ID="0x32"/>
    <I ExeName="cc33.EXE" Version="3.3" ID="0x33"/>
  </A>
  <B Name="Assembler" ToolID="0" SupportLongInstr="0" Default="5"><I ExeName="asm.EXE" Version="2" ID="4"/></B>
  <C Name="V3 C" ToolID="3" SupportLongInstr="1" Default="0x40"><I ExeName="v3.EXE" Version="" ID="0x40"/></C>
  <D Name="Other C" ToolID="1" SupportLongInstr="0"><I ExeName="ignored" Version="9" ID="1"/></D>
  <E Name="Late V3" ToolID="3" SupportLongInstr="1" Default="7h"><I ExeName="v3.EXE" Version="4" ID="7"/></E>
  <F Name="Wide" ToolID="12" SupportLongInstr="1"><I ExeName="asm.EXE" Version="1" ID="1"/></F>
</LanguageTool></QXIDE>)";

// Builds a small installation in a temporary folder and loads the tool list from it anew for each
// test, so a test may change the selection and the box freely.
struct ToolFixture : ::testing::Test {
    bltest::TempDir dir;
    LanguageTools tools;
    void SetUp() override {
        for (const char* exe : {"cc31.EXE", "cc33.EXE", "asm.EXE", "v3.EXE"}) dir.Write(std::string("bin/") + exe, "");
        dir.Write("trident/cc.exe", "");
        dir.Write("ide.ini", "[Trident]\nCOMPILER=\"" + (dir / "trident/cc.exe") + "\"\n");
        dir.Write("QXIDE.xml", kTools);
        // The variable must be set before the list is loaded, since the executables are looked for
        // in the folder it names; the guard lasts only until SetUp returns.
        bltest::ScopedEnv env("QXBIN", (dir / "bin").c_str());
        LoadLanguageTools(dir / "QXIDE.xml", dir / "ide.ini", tools);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        // The box holds indices into entries, so a tool can leave the box while its entry stays.
        // Reading through the indices checks the order the user sees.
        for (int i : tools.box) out.push_back(tools.entries[static_cast<size_t>(i)].text);
        return out;
    }
};

TEST_F(ToolFixture, TextsDefaultsAndFirstSelection) {
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"C Compiler(V3.1)/ASM", "C Compiler(V3.3)/ASM", "Assembler(V2)",
                                                    "V3 C", "Other C(V9)", "Late V3(V4)", "Wide(V1)"}));
    std::vector<int> defaults;
    for (const CComboxData& e : tools.entries) defaults.push_back(e.isDefault);
    // One flag per loaded entry: cc31 is the first existing version of its group, the assembler's
    // Default 5 does not match its ID 4, and 0x40 and 7h each match their own tool.
    EXPECT_EQ(defaults, (std::vector<int>{1, 0, 0, 1, 1, 1, 1}))
        << "default 0: the first existing version; default 5 without such an ID: none";
    EXPECT_EQ(tools.selection, 5) << "the later kind-3 default";
    // The long-instruction flags are indexed by tool kind, not by position in the box.
    EXPECT_EQ(tools.longInstr[2], 1);
    EXPECT_EQ(tools.longInstr[0], 0);
    EXPECT_EQ(tools.longInstr[3], 1);
    int id = 0;
    EXPECT_TRUE(tools.DefaultToolIdOfKind(3, id));
    // Two kind-3 tools are defaults, and this look-up returns the first one's ID, 0x40, although
    // the selection went to the later one, ID 7.
    EXPECT_EQ(id, 0x40);
    EXPECT_FALSE(tools.DefaultToolIdOfKind(0, id));
}

TEST_F(ToolFixture, Kind3FollowsTheChip) {
    // The selection stood on a kind-3 tool, which 7 takes out of the box, so it has to fall back
    // to a tool that remains.
    tools.FollowChip(7);
    EXPECT_EQ(tools.FindKind3Tool(), -1);
    ASSERT_NE(tools.Selected(), nullptr);
    EXPECT_EQ(tools.Selected()->text, "C Compiler(V3.3)/ASM") << "the last kind-2 tool";
    // With 8 the kind-3 tools return at the end of the box, and the selection moves to the last of
    // them.
    tools.FollowChip(8);
    EXPECT_EQ(BoxTexts().back(), "Late V3(V4)");
    EXPECT_EQ(tools.Selected()->text, "Late V3(V4)");
    tools.selection = 0;
    tools.FollowChip(8);
    EXPECT_EQ(tools.selection, 0) << "kind 3 already there: the selection stays";
    // Position 2 is the assembler, ahead of the kind-3 tools at the end, so removing those does
    // not shift it.
    tools.selection = 2;
    tools.FollowChip(7);
    EXPECT_EQ(tools.Selected()->text, "Assembler(V2)") << "a selection that stays is kept";

    LanguageTools none;
    none.entries = {{"A", 0, 0, 0}, {"B", 3, 1, 1}};
    // Built by hand with one kind-0 and one kind-3 tool. Taking out the selected kind-3 entry
    // leaves no kind-2 tool to fall back to, and the remaining kind-0 tool is not chosen instead.
    none.box = {0, 1};
    none.selection = 1;
    none.FollowChip(7);
    EXPECT_EQ(none.selection, -1) << "no kind-2 tool: no selection";
}

TEST(ToolList, DisplayTextAndMissingFile) {
    // The version goes in front of the slash, not at the end of the name, and an empty version
    // adds no brackets.
    EXPECT_EQ(ToolDisplayText("C Compiler/ASM", "3.1"), "C Compiler(V3.1)/ASM");
    EXPECT_EQ(ToolDisplayText("Assembler", "2"), "Assembler(V2)");
    EXPECT_EQ(ToolDisplayText("Assembler", ""), "Assembler");
    LanguageTools tools;
    LoadLanguageTools("/nonexistent/QXIDE.xml", "", tools);
    EXPECT_TRUE(tools.box.empty());
    EXPECT_EQ(tools.Selected(), nullptr);
}

// ---------------------------------------------------------------- look-ups

TEST(ChipLookups, PackagesTypeAheadAndPartialLock) {
    // Plain text order would put TSSOP last, because digits sort before letters. The expected
    // order has the name without a leading number first, then 16 before 48.
    EXPECT_EQ(SortedPackages({"48SSOP", "16NSOP", "TSSOP"}), (std::vector<std::string>{"TSSOP", "16NSOP", "48SSOP"}));
    std::vector<std::string> names{"QX48C10", "ABC100/XYZ200", "QX48R30"};
    // An entry with a slash carries two names, and typing matches the start of either one,
    // ignoring case. 200 occurs only inside the second name, so it finds nothing.
    EXPECT_EQ(FindTypedChip(names, "xyz"), 1);
    EXPECT_EQ(FindTypedChip(names, "abc"), 1);
    EXPECT_EQ(FindTypedChip(names, "200"), -1);
    EXPECT_EQ(FindTypedChip(names, "qx48r"), 2);
    EXPECT_EQ(FindTypedChip(names, "foo/qx48C"), 0) << "only the part after the typed '/' counts";
    EXPECT_EQ(ChipNameOf("ABC100/XYZ200"), "ABC100");

    bltest::TempDir dir;
    // A section is named by chip and library, and libB is written before libA to show that the
    // result is sorted. One range is hexadecimal with trailing h and text after a semicolon, the
    // other is decimal.
    dir.Write("PartialLockMcuInfo.ini", "[QX48R30_libB]\nROM=100h,1FFh;x\n[QX48R30_libA]\nROM=16,32\n[QX66X50_libC]\nROM=0,1\n");
    chipinfo::CPartialLockMcuInfo table(dir.path());
    EXPECT_EQ(PartialLockLibraries(table, "QX48R30"), (std::vector<std::string>{"libA", "libB"}));
    EXPECT_TRUE(PartialLockLibraries(table, "QX48C10").empty());
    uint16_t start = 0;
    int end = 0;
    // The library name is matched without regard to case: LIBB finds the section written libB.
    ASSERT_TRUE(GetPartialLockMemInfo(table, "QX48R30", "LIBB", start, end));
    EXPECT_EQ(start, 0x100);
    EXPECT_EQ(end, 0x1FF);
    ASSERT_TRUE(GetPartialLockMemInfo(table, "QX48R30", "libA", start, end));
    EXPECT_EQ(start, 16);
    EXPECT_EQ(end, 32);
    // A libC section exists, but for another chip, so the name alone must not match.
    EXPECT_FALSE(GetPartialLockMemInfo(table, "QX48R30", "libC", start, end));
}

TEST(ChipLookups, IspBufferSearch) {
    chipinfo::CChipInfo chip;
    // Bank 0 has 192 addresses, more than the 64 asked for, yet is never the answer: the search
    // only takes later banks.
    chip.m_RamMap[0] = {{0x40, 0xFF, 0}};
    chip.m_RamMap[1] = {{0x80, 0xBE, 0}};
    chip.m_RamMap[2] = {{0x40, 0x4F, 0}, {0x80, 0xBF, 0}};
    uint16_t location = 0x1234;
    FindIspBufferLocation(chip, 64, location);
    // The result has the bank in the high byte and the start address in the low byte. Bank 1
    // offers 0x80 to 0xBE, one address short, and bank 2's first range only 16, so its second
    // range gives 0x0280.
    EXPECT_EQ(location, 0x0280) << "bank 1's range holds 63 addresses";
    chip.m_RamMap[1] = {{0x80, 0xBF, 0}};
    FindIspBufferLocation(chip, 64, location);
    EXPECT_EQ(location, 0x0180);
    chip.m_RamMap[1] = {{0x20, 0x2F, 1}, {0x80, 0xBF, 0}};
    chip.m_RamMap.erase(2);
    // A marker value, to show that a search without a result leaves the caller's variable
    // untouched. Bank 2 was erased so that it cannot supply a match.
    location = 0x1234;
    FindIspBufferLocation(chip, 64, location);
    EXPECT_EQ(location, 0x1234) << "a named range ends the search in its bank";
}

// ---------------------------------------------------------------- Next

struct Host : ChipPageHost {
    // Calls are recorded instead of shown, so a test can check texts, points and counts. Setting
    // answer to false plays a user who refuses the question.
    std::vector<std::string> tips, questions, messages;
    std::vector<std::pair<int, int>> points;
    bool answer = true;
    int hidden = 0;
    void ShowTip(int x, int y, const std::string& text) override {
        tips.push_back(text);
        points.push_back({x, y});
    }
    void HideTip() override { ++hidden; }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void Message(const std::string& text) override { messages.push_back(text); }
};

// Prepares an input that passes every check, so a test changes only what it is about. The tool,
// the note flag and the package check are handed over as pointers and therefore live in the
// fixture, where they keep their values from one Next to the next.
struct NextFixture : ::testing::Test {
    bltest::TempDir dir;
    Host host;
    WizardState state;
    ChipPageInput in;
    CComboxData tool{"C", 2, 0x20407, 1};
    // The check starts at -1, a value the tests never expect, so that a 0 found later proves Next
    // wrote it.
    int noteShown = 0, packageCheck = -1;
    WizardProjectInfo* info = NewDescription();
    void SetUp() override {
        in.name = "demo";
        in.location = dir / "work";
        in.chipText = "QX48C10";
        in.chipItems = {"QX48C10", "QX48R30"};
        in.tool = &tool;
        in.toolLongInstr = 1;
        in.facts.romSize = 1024;
        in.facts.bank0RamStart = 0x40;
        in.settingsFile = dir / "settings/Benchline.ini";
        in.noSleepNoteShown = &noteShown;
        in.packageCheck = &packageCheck;
        state.description = info;
        // Only the settings folder is made here. The work folder is left out on purpose, so that a
        // test can tell whether Next created it.
        plat::MakeDirectories(dir / "settings");
    }
    // Also frees the texts that Next stored in the description, such as the partial-lock library.
    void TearDown() override { FreeDescription(info); }
};

// Each case breaks one field of a good input and expects exactly one tip and no page change. The
// read-only disk message is provoked by a location below a plain file, where no folder can be
// made, and the length message by 150 letters of location with a 100-letter name.
TEST_F(NextFixture, ChecksShowTheirBalloonTexts) {
    struct Case {
        std::function<void(ChipPageInput&)> change;
        const char* tip;
    } cases[] = {
        {[](ChipPageInput& i) { i.name.clear(); }, "The project name is empty!"},
        {[](ChipPageInput& i) { i.location.clear(); }, "The project location is empty!"},
        {[](ChipPageInput& i) { i.packageBoxInUse = true; }, "Please select MCU package!"},
        {[](ChipPageInput& i) { i.chipText = "QX9"; }, "Invalied MCU name!"},
        {[](ChipPageInput& i) { i.location = "work/relative"; }, "The format of the location path is invalid!"},
        {[this](ChipPageInput& i) { i.location = dir.Write("plain", "") + "/under"; },
         "The location specified is on an invalid or read-only disk, or contains a device name reserved for the system!"},
        {[](ChipPageInput& i) { i.location = "/" + std::string(150, 'a'); i.name = std::string(100, 'n'); },
         "The specified project cannot be created because the length of the resulting file path exceeds the maximum "
         "path length!"},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps one case's fault from reaching the next.
        ChipPageInput copy = in;
        c.change(copy);
        host.tips.clear();
        EXPECT_EQ(ChipPageNext(copy, state, host), kStayOnPage) << c.tip;
        EXPECT_EQ(host.tips, (std::vector<std::string>{c.tip}));
        EXPECT_EQ(host.points.back(), std::make_pair(kTipX, kTipY));
    }
    EXPECT_FALSE(plat::DirectoryExists(dir / "work")) << "no folder made by a refused Next";
    EXPECT_FALSE(plat::FileExists(in.settingsFile));
}

TEST_F(NextFixture, PathLengthLimitIsInclusive) {
    in.createFolder = 0;
    in.name = std::string(100, 'n');
    std::string base = dir.path() + "/";
    // The filler makes the location 155 characters long whatever the temporary path is, provided
    // that path is shorter. With the 100-letter name this is the longest accepted combination; one
    // more letter is refused.
    in.location = base + std::string(155 - base.size(), 'w');
    ASSERT_EQ(in.location.size(), 155u);
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage) << (host.tips.empty() ? "" : host.tips[0]);
    in.location += "w";
    EXPECT_EQ(ChipPageNext(in, state, host), kStayOnPage);
}

TEST_F(NextFixture, MakesTheFolderAndHandsOverTheChoices) {
    // Trailing slashes here and the blanks around the name below must be gone from the resulting
    // folder, work/demo.
    in.location = dir / "work///";
    in.name = " demo ";
    in.chipText = "qx48r";  // the first letters of a listed chip
    in.ispBootloader = 1;
    in.startModeIndex = 1;
    in.facts.longInstr = 1;
    in.facts.romOver8K = 1;
    in.facts.romWidth = 16;
    in.partialLockText = "libA";
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage);
    EXPECT_EQ(state.projectFolder, dir / "work/demo");
    EXPECT_TRUE(plat::DirectoryExists(dir / "work/demo"));
    EXPECT_EQ(state.projectName, "demo");
    EXPECT_EQ(state.chipText, "qx48r") << "stored as typed";
    EXPECT_EQ(state.folderMadeByWizard, 1);
    EXPECT_EQ(state.toolKind, 2);
    EXPECT_EQ(state.toolId, 0x20407);
    EXPECT_EQ(state.ispBootloader, 1);
    EXPECT_EQ(state.startMode, 1);
    EXPECT_EQ(state.romOver8K, 1);
    EXPECT_EQ(state.romWidth, 16);
    EXPECT_STREQ(info->partialLockLib, "libA");
    // A Next that passes takes down a tip left by an earlier refusal.
    EXPECT_EQ(host.hidden, 1);
    // The location is remembered without the project name, so the next project starts from the
    // parent folder.
    EXPECT_EQ(plat::ini::GetString(in.settingsFile, "Wizard", "LocationPath", ""), dir / "work");
    EXPECT_EQ(plat::ini::GetString(in.settingsFile, "Wizard", "CreateDir", ""), "1");
    EXPECT_EQ(packageCheck, 0);

    // A project file of the same name in the folder is what triggers the question; answering no
    // keeps the user on the page.
    dir.Write("work/demo/demo.pjtx", "<project/>");
    host.answer = false;
    EXPECT_EQ(ChipPageNext(in, state, host), kStayOnPage);
    EXPECT_EQ(host.questions, (std::vector<std::string>{
                                  "The project as below already exist. \n\ndemo.pjtx\n\nDo you want to overwrite?"}));
    host.answer = true;
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage);
    EXPECT_EQ(host.questions.size(), 2u) << "asked again on every Next";
    EXPECT_EQ(state.folderMadeByWizard, 0) << "the folder existed and holds a file";
}

TEST_F(NextFixture, WithoutMoreSettingsTheSheetFinishes) {
    in.moreSettings = 0;
    in.createFolder = 0;
    in.partialLockText = "libA";
    // Preset to 1 so that the reset to 0 on finishing can be seen.
    state.createSource = 1;
    plat::MakeDirectories(dir / "work");
    // The folder already exists and holds just a dot file. With createFolder 0 it is itself the
    // project folder, without a demo folder below it.
    dir.Write("work/.hidden", "");
    EXPECT_EQ(ChipPageNext(in, state, host), kFinishSheet);
    EXPECT_EQ(state.createSource, 0);
    EXPECT_EQ(state.projectFolder, dir / "work");
    EXPECT_EQ(state.folderMadeByWizard, 0) << "the folder was there";
    EXPECT_EQ(info->partialLockLib, nullptr) << "nothing after the finish is stored";
    EXPECT_EQ(plat::ini::GetString(in.settingsFile, "Wizard", "CreateDir", ""), "0");
}

TEST_F(NextFixture, PackageWithUnbondedPinsShowsTheNoteOncePerChip) {
    // The table goes into MCU beside bin, while the loader is given the bin path. The first
    // package has pin data, the second only its name, and it must be loaded before Next can look a
    // package up.
    dir.Write("MCU/QXT1.unb", "[version]\nversion=3\n[unbonded_pin]\n1=16NSOP,PAC,0xFF\n2=20SSOP\n");
    plat::MakeDirectories(dir / "bin");
    ASSERT_TRUE(unbonded::LoadUnbondedPinInfo("QXT1", dir / "bin"));
    in.packageBoxInUse = true;
    in.packageSelection = 0;
    in.packageText = "16NSOP";
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage);
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"For the less pin count package type there will be unbounded pins which should "
                                        "be properly configured to avoid unwanted power consumption resulting from "
                                        "floating input conditions."}));
    EXPECT_EQ(packageCheck, 1);
    EXPECT_EQ(state.package, "16NSOP");
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage);
    EXPECT_EQ(host.messages.size(), 1u) << "shown once for the chip selection";

    in.packageText = "20SSOP";  // a package without pins gets no note
    host.messages.clear();
    // The flag is cleared so that the missing message is due to the package, not to the note
    // having been shown before.
    noteShown = 0;
    EXPECT_EQ(ChipPageNext(in, state, host), kNextPage);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(packageCheck, 0);
}

TEST(FolderTree, DeletesWhatTheRunMade) {
    bltest::TempDir dir;
    dir.Write("F/P/a.c", "x");
    dir.Write("F/P/sub/b.c", "x");
    dir.Write("F/keep.txt", "x");
    EXPECT_TRUE(FolderHasFiles(dir / "F/P"));
    // The result is 1 when the tree is gone, subfolders included; an empty path gives 0.
    EXPECT_EQ(DeleteFolderTree(dir / "F/P"), 1);
    EXPECT_FALSE(plat::DirectoryExists(dir / "F/P"));
    EXPECT_EQ(DeleteFolderTree(""), 0);
    WizardState s;
    s.projectFolder = dir / "F";
    s.projectName = "P";
    // The project folder itself counts as not made by the run, so it and keep.txt must survive.
    // Only the application folder is flagged, and its name is the project name with _AP added.
    s.folderMadeByWizard = 0;
    s.applicationFolderMade = 1;
    dir.Write("F/P_AP/x.c", "x");
    dir.Write("F/P_BL/y.c", "x");
    DiscardProjectFolders(s);
    EXPECT_FALSE(plat::DirectoryExists(dir / "F/P_AP"));
    EXPECT_TRUE(plat::DirectoryExists(dir / "F/P_BL")) << "not made by the run";
    EXPECT_TRUE(plat::FileExists(dir / "F/keep.txt"));
    // An existing folder is reported with the code 183, not as success; below, the missing parents
    // G and G/H are created along the way and the result is 0.
    EXPECT_EQ(CreateFolderPath(dir / "F"), 183);
    EXPECT_EQ(CreateFolderPath(dir / "G/H/I"), 0);
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    // Code 0 gets the wizard's own fallback text, blanks included, instead of a system text.
    EXPECT_EQ(SystemErrorText(0), " Sorry, cannot find this error info. ");
}

} // namespace
