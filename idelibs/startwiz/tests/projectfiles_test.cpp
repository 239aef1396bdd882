// The files the wizard writes: the main source in both languages, the unbonded-pin fragments and
// file, the emulated-ISP library code with its template markers and renamed files, and the brand-
// dependent names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "startwiz/ispinfo.h"
#include "startwiz/oem.h"
#include "startwiz/projectfiles.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "unbonded/unbondedpins.h"

using namespace startwiz;

namespace {

// A tool folder "bin" whose parent holds the chips' MCU folder, as an installation has it.
struct Suite {
    // A temporary folder for each test. The relative paths below are built with its slash
    // operator, so nothing is written into a real installation.
    bltest::TempDir dir;
    Suite() {
        plat::MakeDirectories(dir / "bin");
        plat::MakeDirectories(dir / "proj");
        // The description lies beside "bin", in the parent's MCU folder. Entry 1 gives 16NSOP a
        // pin, while entry 2 names 20SSOP with nothing after it, which is the case of a known
        // package without pins.
        dir.Write("MCU/QXT1.unb", "[version]\nversion=3\n[unbonded_pin]\n1=16NSOP,PAC,0xFF\n2=20SSOP\n");
    }
    // The constructor loads nothing, so a test that expects pin code must call this first. The
    // result is not kept here: the functions under test take no pin argument and work from the
    // chip loaded last.
    void LoadPins(const std::string& chip = "QXT1") { unbonded::LoadUnbondedPinInfo(chip, dir / "bin"); }
    std::string proj() const { return dir / "proj"; }
};

// One call of WriteMainSourceFile and its result. The path is relative to the project folder, and
// the bytes are compared exactly, so CR LF pairs, tabs and the missing line end after the closing
// brace of the C source all count.
struct MainCase {
    int language, toolKind, romOver8K;
    const char* package;
    const char* path;
    const char* bytes;
};

TEST(MainSource, BytesOfBothLanguages) {
    Suite s;
    s.LoadPins();
    // Language 1 gives main.c and 2 gives main.asm. Only 16NSOP brings in the include and the
    // call, and only a set romOver8K adds the ROMBANK line before the code section.
    const MainCase cases[] = {
        {1, 2, 0, "", "main.c", "#include \"QXT1.h\"\r\n\r\nvoid main()\r\n{\r\n\r\n\r\n}"},
        {1, 3, 0, "16NSOP", "main.c",
         "#include \"QXT1.h\"\r\n#include \"unbonded_init.h\"\r\n\r\nvoid main()\r\n{\r\n    Init_Unbonded_Pins();\r\n"
         "//Add your code here\r\n\r\n\r\n}"},
        {1, 2, 0, "20SSOP", "main.c", "#include \"QXT1.h\"\r\n\r\nvoid main()\r\n{\r\n\r\n\r\n}"},
        {2, 2, 0, "", "main.asm",
         "include QXT1.inc\r\n\r\nds\t.section\t'data'\r\n\r\n\r\n\r\ncs\t.section\tat  000h\t'code'\r\n"
         "cs proc\r\nifdef   PBP\r\n    clr PBP\r\nendif\r\nifdef   BP\r\n    clr BP\r\nendif\r\ncs endp\r\n"
         ";Add your code here\r\n"},
        {2, 2, 1, "20SSOP", "main.asm",
         "include QXT1.inc\r\n\r\nds\t.section\t'data'\r\n\r\n\r\n\r\nROMBANK 0 cs\r\ncs\t.section\tat  000h\t'code'\r\n"
         "cs proc\r\nifdef   PBP\r\n    clr PBP\r\nendif\r\nifdef   BP\r\n    clr BP\r\nendif\r\ncs endp\r\n"
         ";Add your code here\r\n"},
    };
    // All cases write into the same folder, so main.c is made three times. The 20SSOP case follows
    // the 16NSOP one, and an include left over from the earlier file would show in its bytes.
    for (const MainCase& c : cases) {
        // Fresh strings for each case, so section names set by an earlier call cannot satisfy the
        // check below.
        std::string program, data;
        std::string path =
            WriteMainSourceFile(c.language, s.proj(), "main", "QXT1", program, data, c.romOver8K, c.package, c.toolKind);
        EXPECT_EQ(path, s.proj() + "/" + c.path);
        EXPECT_EQ(s.dir.Read(path), c.bytes) << c.language << " " << c.package;
        // The section names are checked for assembler only; for C the test expects nothing of
        // them.
        if (c.language == 2) {
            EXPECT_EQ(program, "cs");
            EXPECT_EQ(data, "ds");
        }
    }
    // stat is used because the mode bits are needed as well as the existence. The assertion stops
    // the test on failure, since the mode would mean nothing then.
    struct stat st{};
    ASSERT_EQ(stat((s.proj() + "/unbonded_init.h").c_str(), &st), 0) << "made for the package with pins";
    // The mask 0222 covers the write bits of owner, group and others, so none of the three may be
    // set.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "left read-only";
    // The .inc file belongs to assembler sources, and the two assembler cases above have an empty
    // package and 20SSOP.
    EXPECT_FALSE(plat::FileExists(s.proj() + "/unbonded_init.inc")) << "20SSOP has no pins";
}

// Suite never makes the folder "missing", so the file cannot be created there. The caller learns
// this from the empty path, and the user from one message that names the full path with the
// extension already added.
TEST(MainSource, UnwritableFolderIsToldAndGivesNoPath) {
    Suite s;
    // The recorder has to exist before the call, as it collects the message that the call puts
    // out.
    plat::MessageRecorder rec;
    std::string program = "code", data = "ram";
    EXPECT_EQ(WriteMainSourceFile(1, s.dir / "missing", "main", "QXT1", program, data, 0, "", 2), "");
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"Failed to create " + (s.dir / "missing") + "/main.c."}));
}

// The code selects the dialect: 1 and 2 give the C fragments, 3 the assembler ones, and 0 and 4
// nothing. With code 3 the "cs proc" frame is there even for a package without pins, and only the
// call line inside it depends on the package.
TEST(UnbondedFragments, FollowTheLoadedChipAndPackage) {
    Suite s;
    s.LoadPins();
    struct Case {
        const char* chip;
        const char* package;
        int code;
        const char* include;
        const char* call;
    } cases[] = {
        {"QXT1", "16NSOP", 1, "#include \"unbonded_init.h\"\n", "    Init_Unbonded_Pins();\n"},
        {"QXT1", "16NSOP", 2, "#include \"unbonded_init.h\"\n", "    Init_Unbonded_Pins();\n"},
        {"QXT1", "16NSOP", 3, "include \"unbonded_init.inc\"\n",
         "cs proc\nifdef   PBP\n    clr PBP\nendif\nifdef   BP\n    clr BP\nendif\n    call Init_Unbonded_Pins\ncs endp\n"},
        {"QXT1", "20SSOP", 3, "", "cs proc\nifdef   PBP\n    clr PBP\nendif\nifdef   BP\n    clr BP\nendif\ncs endp\n"},
        {"QXT1", "16NSOP", 4, "", ""},
        {"QXT1", "16NSOP", 0, "", ""},
        {"qxt1", "16NSOP", 1, "", ""},
        {"QXT2", "16NSOP", 1, "", ""},
    };
    // The chip must equal the loaded one exactly. With QXT1 loaded, both "qxt1" and "QXT2" give
    // empty fragments.
    for (const Case& c : cases) {
        // Both strings start empty, so an expected empty result also holds when a function leaves
        // its output untouched.
        std::string include, call;
        MakeUnbondedIncludeLine(c.chip, c.package, c.code, include);
        MakeUnbondedCallLine(c.chip, c.package, c.code, call);
        EXPECT_EQ(include, c.include) << c.chip << " " << c.package << " " << c.code;
        EXPECT_EQ(call, c.call) << c.chip << " " << c.package << " " << c.code;
    }
    // Now the requested chip and the last loaded chip have the same name, so a name mismatch can
    // no longer be the reason for the empty result.
    s.LoadPins("QXT2");  // no description for this chip
    std::string include, call;
    MakeUnbondedIncludeLine("QXT2", "16NSOP", 1, include);
    MakeUnbondedCallLine("QXT2", "16NSOP", 1, call);
    EXPECT_EQ(include + call, "");
    // The second argument is the tool kind of the main source cases. It splits C into codes 1 and
    // 2, and assembler with kind 3 gives code 3; these are the codes used in the table above.
    EXPECT_EQ(UnbondedLanguageCode(1, 3), 2);
    EXPECT_EQ(UnbondedLanguageCode(1, 2), 1);
    EXPECT_EQ(UnbondedLanguageCode(2, 3), 3);
}

// ---------------------------------------------------------------- emulated ISP library code

const char kIsp[] = R"(<SimIsp><MCU><Name>QXI</Name><IapErasePageSize>64</IapErasePageSize>
  <BLCodeSize version="1.0">1024</BLCodeSize><CROM2PROM/>
  <Macro><UARTInterRupAddr Value="0x0C"/><EmuRegDefine Value="DEF"/><EmuRegIAPDef Value="IAP"/><PageErase Value="PE"/></Macro>
  <OptionSourceFile><F Name="common\drv.c" Type="AP"/></OptionSourceFile></MCU></SimIsp>)";

// Builds a small library tree, the two target folders and a filled wizard state for each test. The
// descriptions are not loaded here, because the tests first have to set QXBIN, which leads to the
// tools folder.
struct IspSuite : ::testing::Test {
    bltest::TempDir dir;
    WizardState state;
    std::string lib;
    void SetUp() override {
        // The last folder is the version: it equals the version attribute of BLCodeSize in the
        // description, and the copy finds the library through it.
        lib = dir / "tools/simisp/UART/1.0";
        dir.Write("tools/SimIspMcu_UART.xml", kIsp);
        // The file name holds a marker too, so this one is both filled and renamed. The last two
        // markers stand together without a separator, which checks that the end of one is not
        // taken for the start of the next.
        dir.Write("tools/simisp/UART/1.0/AP/$mcu$_AP.c",
                  "#include \"$mcu_h$\"\n$UARTInterRupAddr$ $ap_start_addr_0x$ $sig_addr_lobyte$ $sig_addr_hibyte$ "
                  "[$reg_acc_ram6$]$InitUnboundPinsBeforeMain$$InitUnboundPinsInMain$");
        dir.Write("tools/simisp/UART/1.0/AP/AP_Entry.c", "$ap_start_addr$ $reg_acc_ram0$$reg_acc_ram14$");
        dir.Write("tools/simisp/UART/1.0/AP/regs_mapping.h", "$EmuRegDefine$ $EmuRegIAPDef$ $PageErase$");
        dir.Write("tools/simisp/UART/1.0/AP/Signature_Used.c", "[$set_sig_address_value$]");
        dir.Write("tools/simisp/UART/1.0/AP/AP_STARTUP_OPTION.h", "$ap_start_addr$");
        // The two drv.c files differ in content, so the test can tell which of them ended up in
        // the project.
        dir.Write("tools/simisp/UART/1.0/AP/drv.c", "old");
        dir.Write("tools/simisp/UART/1.0/common/drv.c", "new");
        dir.Write("tools/simisp/UART/1.0/BL/$mcu$_InterruptVector_Redirection.c", "$ap_start_addr$");
        dir.Write("tools/simisp/UART/1.0/BL/$mcu$_UART_IAP_BL.c", "$SIG_LB$ $SIG_HB$");
        dir.Write("tools/simisp/UART/1.0/BL/System_Control.h",
                  "$sig_addr$ $iap_erase_page_size$ $iap_WR_page_size$ $ap_start_addr$ $mcu_h$");
        dir.Write("tools/simisp/UART/1.0/BL/regs_mapping.h", "$PageErase$");
        dir.Write("tools/simisp/UART/1.0/BL/AP_STARTUP_OPTION.h", "$ap_start_addr$");
        // The leading control byte and the CR LF would reveal any handling that changes bytes
        // other than the marker's.
        dir.Write("tools/simisp/UART/1.0/BL/xmodem.c", "\x01$read_buf_addr$\r\n");
        plat::MakeDirectories(dir / "F/P_AP");
        plat::MakeDirectories(dir / "F/P_BL");
        // This file already has the name that the template gets after renaming, so the rename has
        // to cope with an existing target.
        dir.Write("F/P_AP/QXI_AP.c", "older");
        state.projectFolder = dir / "F";
        state.projectName = "P";
        // Both names start equal. Later tests change only chipText, and that alone makes the
        // lookup of the description fail.
        state.chipText = state.chipName = "QXI";
        // The signature address expected below is 0x1fc0, which is this size less one erase page:
        // 0x2000 - 0x40, with the description's 64 bytes being 0x40.
        state.romSize = 0x2000;
        state.apStartAddress = 0x400;
        state.signatureValue = 0xA55A;
        state.signatureOutput = 1;
        // Base of the reg_acc markers: the marker's number is added to it, so number 14 gives 0x80
        // + 14 = 0x8e.
        state.bank0RamStart = 0x80;
        // With 0 here the reg_acc markers are replaced by nothing; MarkerValues sets it to 1 to
        // see their text.
        state.romOver8K = 0;
        state.ispBufferLocation = 0x1A0;
        state.language = 1;
    }
    // The loaded descriptions outlive the fixture object, so they are released here. This also
    // runs after a failed assertion, and the next test starts without them.
    void TearDown() override { FreeIspDescriptions(); }
};

TEST_F(IspSuite, CopiesFillsAndRenames) {
    // QXBIN may be a list. The trailing semicolon leaves an empty entry, which must not disturb
    // the search.
    bltest::ScopedEnv env("QXBIN", (dir / "tools;").c_str());
    ASSERT_EQ(LoadIspDescriptions(), 1);
    std::vector<std::string> ap, bl;
    // Made before the copy so that a failure can print the first message. The count is tested
    // first because an empty list has no element 0.
    plat::MessageRecorder rec;
    ASSERT_EQ(CopyIapLibraryCode(state, ap, bl), 1) << (rec.count() ? rec.texts()[0] : "");
    std::string apf = dir / "F/P_AP", blf = dir / "F/P_BL";
    // The address 0x1fc0 appears as its low byte c0 and then its high byte 1f. The brackets are
    // empty because romOver8K is 0, and the two pin markers after them leave nothing either.
    EXPECT_EQ(dir.Read(apf + "/QXI_AP.c"), "#include \"QXI.h\"\n0x0C 0x400 c0 1f []") << "the older file is replaced";
    // The template is renamed, not copied a second time, so its old name must be gone.
    EXPECT_FALSE(plat::FileExists(apf + "/$mcu$_AP.c"));
    EXPECT_EQ(dir.Read(apf + "/AP_Entry.c"), "400 ");
    // These three values come from the Macro element of the chip's description, not from the
    // wizard state.
    EXPECT_EQ(dir.Read(apf + "/regs_mapping.h"), "DEF IAP PE");
    EXPECT_EQ(dir.Read(apf + "/Signature_Used.c"),
              "[const unsigned short signature __attribute__ ((at(0x1fc0))) = 0x0000;]");
    EXPECT_EQ(dir.Read(apf + "/drv.c"), "new") << "the optional file replaces the library's";
    EXPECT_EQ(std::count(ap.begin(), ap.end(), apf + "/drv.c"), 1) << "and is listed once";
    // The list holds full paths under the new names, so it can be used without knowing about the
    // markers in the file names.
    EXPECT_NE(std::find(ap.begin(), ap.end(), apf + "/QXI_AP.c"), ap.end());
    // The signature 0xA55A is also split low byte first, into 5a and a5.
    EXPECT_EQ(dir.Read(blf + "/QXI_UART_IAP_BL.c"), "5a a5");
    // Numbers are written in hexadecimal without a prefix: the erase page of 64 bytes becomes 40,
    // and the write page of 32 bytes becomes 20.
    EXPECT_EQ(dir.Read(blf + "/System_Control.h"), "1fc0 40 20 400 QXI.h");
    // The literal is split after \x01 because the characters 1A0 are hex digits and would
    // otherwise be read as part of the escape.
    EXPECT_EQ(dir.Read(blf + "/xmodem.c"), "\x01" "1A0\r\n") << "bytes and line ends stay as they are";
    EXPECT_NE(std::find(bl.begin(), bl.end(), blf + "/QXI_InterruptVector_Redirection.c"), bl.end());
}

TEST_F(IspSuite, MarkerValues) {
    bltest::ScopedEnv env("QXBIN", (dir / "tools").c_str());
    ASSERT_EQ(LoadIspDescriptions(), 1);
    // The kind decides which markers are replaced. Kind 9 fills the start address but leaves
    // $mcu_h$ standing, and a marker that does not belong to the kind is no error.
    struct Case {
        int kind;
        int romOver8K, signatureOutput;
        const char* in;
        const char* out;
    } cases[] = {
        {1, 1, 0, "$reg_acc_ram0$|$reg_acc_ram14$", "reg_acc(0x80),|reg_acc(0x8e),"},
        {0, 1, 0, "$reg_acc_ram6$", "reg_acc(0x86),"},
        {8, 0, 0, "[$set_sig_address_value$]", "[]"},
        {4, 0, 0, "$iap_WR_page_size$", "20"},
        {9, 0, 0, "$ap_start_addr$ $mcu_h$", "400 $mcu_h$"},
    };
    for (const Case& c : cases) {
        // Both fields are set for each case, so the order of the cases does not matter.
        state.romOver8K = c.romOver8K;
        state.signatureOutput = c.signatureOutput;
        std::string text = c.in;
        ASSERT_TRUE(ReplaceTemplateMarkers(text, c.kind, state)) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    // The value of this marker comes from the description, so a chip without one makes the
    // replacement fail.
    std::string text = "$PageErase$";
    state.chipText = "QXUNKNOWN";
    EXPECT_FALSE(ReplaceTemplateMarkers(text, 5, state)) << "no description for the chip";
    std::string path = dir.Write("t.c", "$mcu_h$ $PageErase$");
    // On failure the file must keep its old content as a whole; a half-filled template could not
    // be told from a finished one.
    EXPECT_EQ(FillTemplateMarkers(path, 5, state), 0);
    EXPECT_EQ(dir.Read(path), "$mcu_h$ $PageErase$") << "nothing is written";
}

TEST_F(IspSuite, MissingPiecesAreTold) {
    plat::MessageRecorder rec;
    {
        // A null value removes the variable for this block. The old value returns at the closing
        // brace, before the next ScopedEnv sets its own.
        bltest::ScopedEnv env("QXBIN", nullptr);
        std::vector<std::string> ap, bl;
        EXPECT_EQ(CopyIapLibraryCode(state, ap, bl), 0);
    }
    bltest::ScopedEnv env("QXBIN", (dir / "tools").c_str());
    ASSERT_EQ(LoadIspDescriptions(), 1);
    std::vector<std::string> ap, bl;
    // The variable and the descriptions are in order now, but no description fits this chip, so
    // the library version cannot be found.
    state.chipText = "QXNONE";
    EXPECT_EQ(CopyIapLibraryCode(state, ap, bl), 0);
    state.chipText = "QXI";
    // Only a bootloader file is removed, so the copy gets as far as the bootloader part before it
    // fails.
    std::remove((lib + "/BL/xmodem.c").c_str());
    EXPECT_EQ(CopyIapLibraryCode(state, ap, bl), 0);
    // One message for each of the three failures, in order. The whole list is compared, so a
    // second message for the same failure would also be noticed.
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"Environment variable 'QXBIN' does not exist",
                                                     "Failed to get version of library code",
                                                     "Failed to fixup bootloader code for version 1.0"}));
}

TEST(OptionCopies, GoToBothProjectsAndTheOriginalGoes) {
    bltest::TempDir dir;
    WizardState state;
    state.projectFolder = dir.path();
    state.projectName = "P";
    std::string opt = dir.Write("P.opt", "options");
    plat::MessageRecorder rec;
    // The first call has neither target folder. It must fail with one message and leave the source
    // in place, or the retry below would have nothing to copy.
    EXPECT_EQ(CopyOptionFileToIapProjects(state, opt), 0) << "no _BL folder yet";
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"Failed to copy option file!"}));
    EXPECT_TRUE(plat::FileExists(opt));
    plat::MakeDirectories(dir / "P_BL");
    plat::MakeDirectories(dir / "P_AP");
    EXPECT_EQ(CopyOptionFileToIapProjects(state, opt), 1);
    // Each copy takes the name of its project folder, so P.opt becomes P_BL.opt and P_AP.opt.
    EXPECT_EQ(dir.Read("P_BL/P_BL.opt"), "options");
    EXPECT_EQ(dir.Read("P_AP/P_AP.opt"), "options");
    // The original is removed only when both copies were made.
    EXPECT_FALSE(plat::FileExists(opt));
}

TEST(BrandNames, DefaultBrandAndBrandPrefix) {
    // The brand is global state. It is reset here and again at the end, so this test neither
    // depends on other tests nor changes the names they see.
    Oem() = WizardOem{};
    EXPECT_EQ(GetToolchainSettingsFileName(), "/QXIDE.xml");
    EXPECT_EQ(GetIdeSettingsFileName(), "Benchline.INI");
    EXPECT_EQ(GetProjectTemplateFolderName(), "/QXK_Project");
    EXPECT_EQ(LoadCfgSuffixedString(11), "Cannot find the .CFG specified.");
    Oem().defaultBrand = false;
    Oem().prefix = "ABC";
    Oem().cfgSuffix = "XCF";
    // Held as a reference on purpose: after the next name is asked for, it shows that other name.
    // A caller that needs two names at once has to copy the first.
    const std::string& first = GetToolchainSettingsFileName();
    EXPECT_EQ(first, "/ABCIDE.xml");
    EXPECT_EQ(GetIdeSettingsFileName(), "ABC-IDE.INI");
    EXPECT_EQ(first, "ABC-IDE.INI") << "one buffer for every name";
    EXPECT_EQ(GetProjectTemplateFolderName(), "/ABC_Project");
    EXPECT_EQ(LoadCfgSuffixedString(11), "Cannot find the .XCF specified.");
    // The suffix is recognised in lower case as well, and is replaced by the brand's spelling.
    EXPECT_EQ(ApplyCfgSuffix("a.cfg"), "a.XCF");
    Oem() = WizardOem{};
}

TEST(VoiceTemplate, NeedsTheFileTheChooserAndTheChip) {
    bltest::TempDir dir;
    // The first folder of the list does not exist, so the search has to go on to the second.
    bltest::ScopedEnv env("QXVOCBIN", ("/nonexistent;" + dir.path()).c_str());
    dir.Write("QX-VOICETEM.INI", "[TEMPLATE_INI]\nMCU0=QXV1\nMCU1=QXV2\nMCU3=QXV4\n");
    EXPECT_FALSE(IsVoiceTemplateChip("QXV1")) << "no chooser program";
    // An empty file is enough, since only the presence of the chooser counts.
    dir.Write("Tmplpick.exe", "");
    EXPECT_TRUE(IsVoiceTemplateChip("QXV1"));
    EXPECT_TRUE(IsVoiceTemplateChip("QXV2"));
    EXPECT_FALSE(IsVoiceTemplateChip("qxv2")) << "exact names";
    // MCU2 is missing from the file, so reading stops there and MCU3 with QXV4 is never reached.
    EXPECT_FALSE(IsVoiceTemplateChip("QXV4")) << "the keys end at the first gap";
}

} // namespace
