// The XML project file: a full round trip, the number rules, the list forms and the workspace form.
#include <gtest/gtest.h>

#include "debugger/projectdebug.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "project/workspace.h"
#include "store/xmldom.h"
#include "testing/tempdir.h"

using namespace project;
using debugger::RecordsOf;

namespace {

// A project with every stored member away from its default.
void FillSettings(CQXIdeProject& p, const std::string& folder) {
    p.m_bDefault = 0;
    p.m_sProjectDirectory = folder;
    p.m_sProjectName = "demo";
    p.m_sOutputDir = folder + "/OUT";
    p.m_sTargetChip = "QX48R30";
    p.m_nBuildMode = 3;
    p.m_bListFile = 0;
    p.m_bGenDisassembly = 0;
    p.m_bMapFile = 0;
    p.m_bStandAlone = 1;
    p.m_bCodFile = 1;
    p.m_bUseBootLoader = 1;
    p.m_nBootLoaderMode = 2;
    p.m_bOtpFile = 1;
    p.m_bEnterDebugModeAfterBuild = 0;
    // All 32 bits are set to test the sign: the file holds this value as -1, and reading has to
    // give 4294967295 again.
    p.m_dwOID = 4294967295u;
    p.m_nSteppingCmd = 7;
    p.m_wFIFOSize = 64;
    p.m_byteBLID = 0x5A;
    p.m_strUserBCLPath = folder + "/boot.bcl";
    p.m_bUseVarnelID = 0;
    p.m_wCustomVID = 0x1234;
    p.m_wCustomPID = 0xFFFF;
    p.m_nEmulatedISPType = -5;
    // Quotes, angle brackets and an ampersand have to be escaped in an attribute and come back
    // unchanged.
    p.m_CompilerFlagString = "-O2 \"-DX=1\" <&>";
    p.m_LinkFlagString = "Startup0";
    p.m_AssemblerFlagString = "/l";
    p.m_bCustomUsage = 1;
    p.m_wUsagePage = 0xFF01;
    p.m_wUsage = 0x21;
    p.m_bPartialLock = 1;
    p.m_strPartialLockLib = "lockA";
    p.m_bIdCode_CheckBox = 1;
    p.m_sIdCode_Edit = "1234";
    p.m_strEntryFun = "main";
    p.m_bParseEntryFun = 1;
    p.m_strGUID = "{G}";
    p.m_bPinforge = 1;
    p.m_strMCUPackage = "SOP20";
    p.m_nVersion = 3;
    p.m_nCodeType = 2;
    p.m_bHaveUnpinned = 1;
    p.m_bCheckPin = 0;
    p.m_nPrintfType = 2;
    // Flag 2 has to be 1 here, because it reads back as 1 whatever the file says; a 0 would make
    // the second save differ from the first.
    p.m_bTraceFields = {0, 1, 1, 0, 1, 0, 1, 0, 1, 0};
    p.m_bDisplayVariableValue = 0;
    p.m_nCrossToolVendor = 3;
    p.m_dwIDCompiler = 9;
    p.m_bDisplayHexValue = 1;
    p.m_bDisplayHexValueReg = 1;
    p.m_bDetectStackOverflow = 0;
    p.m_bDownLoadEEPROM = 1;
    p.m_bRunToMainAfterBuild = 0;
    p.m_bDownLoadVoice = 1;
    p.m_bIgnoreChangeWhenDebugging = 1;
    // The fields are path, start and end. One library has a placement and the other has the -1
    // pair that stands for none.
    p.m_listOfLib = {{"user.lib", 0x100, 0x1FF}, {"/abs/other.lib", -1, -1}};
    // The index has to name the list filled on the next line, since the current index decides what
    // is written; with -1 the element is left out altogether.
    p.m_CurLibType = 7;
    p.m_SystemLibArr[7] = {{"LIBVARNELGCC.LIB", -1, -1}, {"v3_zare.lib", 0x200, 0x2FF}};
    p.m_listOfSecAddr = {"CODE=100H"};
    // Both paths lie under the project's folder, so they are stored relative to it and the
    // temporary folder's name does not get into them.
    p.m_listOfSources = {{folder + "/main.c", 0, 0, -1, -1}, {folder + "/sub/x.asm", 1, 0, 0x40, 0x7F}};
    p.m_listOfSymDef = {"PRINTF_FLOAT", "DEBUG=1"};
    p.m_DocBook = {{"Manual", folder + "/doc.pdf"}};
    p.m_PrjFolder = {{"Src", "*.c;*.h;"}, {"Src\\Io", "*.inc;"}};
    p.m_RamMonList = {{0x40, 0x4F, 1, 0, nullptr}, {-1, -1, 0, 0, nullptr}};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch1") = {"a", "b[2]"};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch2") = {"c"};
    // An empty list has to survive too: the round trip expects four watch lists, not three.
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch3") = {};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch4") = {"d"};
    p.m_WorkSpace.m_wndplMainFrame.showCmd = 1;
    p.m_WorkSpace.m_wndplMainFrame.rcNormalPositionRight = 800;
    CFrameState f(nullptr, {}, "Source");
    // Set on the member directly in the stored "./" form, so that the state read back compares
    // equal without any conversion of the path.
    f.m_sPath = "./main.c";
    f.m_Cursor_x = 4;
    f.m_Cursor_y = 12;
    f.m_Scroll_y = 3;
    p.m_WorkSpace.m_listOfChildState.push_back(f);
    p.m_listIncludeDir = {folder + "/inc"};
    p.m_listLibDir = {folder + "/lib"};
    p.m_listRamMonVar = {"counter"};
    debugger::CSymbolicBreak b;
    b.m_location.Set(1, folder + "/main.c", "", 10, -1);
    b.m_space = 0;
    RecordsOf(p).m_Breakpoint.Append(b);
    debugger::CSymbolicBreak d;
    // This location spans 0x1A to 0x20. The last argument ends up in m_wValue2, which the round
    // trip checks on its own.
    d.m_location.Set(4, "1ah", "", 0x1A, 0x20);
    d.m_space = 1;
    d.m_bRead = 1;
    d.m_content.m_type = 2;
    d.m_content.m_wValue = 0x12;
    // The first break is left as constructed and this one is switched off, so the pair differs in
    // location, space, access and content as well as in this flag.
    d.m_bEnable = 0;
    RecordsOf(p).m_Breakpoint.Append(d);
    RecordsOf(p).m_Breakpoint.m_nOCDSBreak = 0x25;
}

// Returns the raw bytes for exact comparison. A file that cannot be read gives an empty string,
// which the round-trip test rejects before it compares anything.
std::string SaveText(CQXIdeProject& p) {
    EXPECT_EQ(p.SaveXml(), 1);
    return plat::ReadFileBytes(p.GetFilePath()).value_or("");
}

} // namespace

TEST(XmlProject, RoundTripKeepsEveryFieldByteForByte) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CQXIdeProject p;
    FillSettings(p, dir.path());
    std::string first = SaveText(p);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.rfind("<QXIDE>", 0), 0u) << "no declaration, root QXIDE";

    CQXIdeProject q;
    // The file name follows from the folder and the name "demo" that FillSettings set; no file
    // path was given.
    ASSERT_EQ(q.OpenXml(dir / "demo.pjtx"), 1);
    EXPECT_EQ(q.m_dwOID, 4294967295u);
    EXPECT_EQ(q.m_nEmulatedISPType, -5);
    EXPECT_EQ(q.m_bTraceFields[2], 1) << "flag 2 always reads as 1";
    EXPECT_EQ(q.m_sOutputDir, "./OUT") << "stored relative and not made absolute again";
    // Sources stay relative after OpenXml, while the file of a breakpoint, checked below, is made
    // absolute again.
    EXPECT_EQ(q.m_listOfSources.front().path, "./main.c");
    EXPECT_EQ(q.m_SystemLibArr[7], p.m_SystemLibArr[7]);
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_nOCDSBreak, 0x25);
    // Stops the test if a break is missing, since front() and back() on an empty list are
    // undefined.
    ASSERT_EQ(RecordsOf(q).m_Breakpoint.m_list.size(), 2u);
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_list.front()->m_location.m_sString1, dir / "main.c");
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_list.back()->m_location.m_wValue2, 0x20) << "the range end survives XML";
    EXPECT_EQ(q.m_WorkSpace, p.m_WorkSpace);
    // Watch3 counts although it holds no expressions.
    EXPECT_EQ(RecordsOf(q).m_WatchVarList.m_map.size(), 4u);
    EXPECT_TRUE(rec.texts().empty()) << rec.texts()[0];

    // Written again from what was read, the file is the same bytes.
    q.m_bDefault = 0;
    // Only the path of the file changes. The stored m_sProjectName is still "demo", so the new
    // file name leaves the content as it was.
    q.m_sProjectFilePath = dir / "again.pjtx";
    std::string second = SaveText(q);
    // Equal bytes cover members that have no check of their own above: a value lost or altered in
    // reading would be written differently.
    EXPECT_EQ(second, first);
}

TEST(XmlProject, AttributesAndChildrenStandInWritingOrder) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CQXIdeProject p;
    FillSettings(p, dir.path());
    p.m_sIdCode_Edit = "\xc3\xa9\xe4\xb8\xad";  // not ASCII
    ASSERT_EQ(p.SaveXml(), 1);
    pugi::xml_document doc;
    // The node is a handle into `doc`, so it has to be fetched again after the document is loaded
    // a second time below.
    pugi::xml_node e = xmldom::Load(doc, dir / "demo.pjtx").child("CQXIdeProject");
    std::vector<std::string> attributes, children;
    for (pugi::xml_attribute a : e.attributes()) attributes.push_back(a.name());
    for (pugi::xml_node c : e.children()) children.push_back(c.name());
    // The order is part of what is tested: a new stored member has to be added here at the place
    // where the save code writes it.
    std::vector<std::string> want = {
        "g_wProjectVersion", "m_sProjectDirectory", "m_sProjectName", "m_bDefault", "m_sOutputDir", "m_sTargetChip",
        "m_nBuildMode", "m_bListFile", "m_bGenDisassembly", "m_bMapFile", "m_bStandAlone", "m_bCodFile",
        "m_bUseBootLoader", "m_nBootLoaderMode", "m_bOtpFile", "m_bEnterDebugModeAfterBuild", "m_dwOID",
        "m_nSteppingCmd", "m_wFIFOSize", "m_byteBLID", "m_strUserBCLPath", "m_bUseVarnelID", "m_wCustomVID",
        "m_wCustomPID", "m_nEmulatedISPType", "m_CompilerFlagString", "m_LinkFlagString", "m_AssemblerFlagString",
        "m_bCustomUsage", "m_wUsagePage", "m_wUsage", "m_bPartialLock", "m_strPartialLockLib", "m_bIdCode_CheckBox",
        "m_sIdCode_Edit", "m_strEntryFun", "m_bParseEntryFun", "m_strGUID", "m_bPinforge", "m_strMCUPackage",
        "m_nVersion", "m_nCodeType", "m_bHaveUnpinned", "m_bCheckPin", "m_nPrintfType"};
    // The ten trace flags are ten attributes numbered 0 to 9, not one list.
    for (int i = 0; i < 10; ++i) want.push_back("m_bTraceFields" + std::to_string(i));
    for (const char* n : {"m_bDisplayVariableValue", "m_nCrossToolVendor", "m_dwIDCompiler", "m_bDisplayHexValue",
                          "m_bDisplayHexValueReg", "m_bDetectStackOverflow", "m_bDownLoadEEPROM",
                          "m_bRunToMainAfterBuild", "m_bDownLoadVoice", "m_bIgnoreChangeWhenDebugging", "m_CurLibType"})
        want.push_back(n);
    EXPECT_EQ(attributes, want);
    EXPECT_EQ(children, (std::vector<std::string>{"CBreakpoint", "m_listOfLib", "m_SystemLibArr", "m_listOfSecAddr",
                                                  "m_listOfSources", "m_listOfSymDef", "m_DocBook", "m_PrjFolder",
                                                  "m_RamMonList", "CWatchVarList", "CWorkSpace", "m_listIncludeDir",
                                                  "m_listLibDir", "m_listRamMonVar"}));
    EXPECT_STREQ(e.attribute("m_dwOID").value(), "-1") << "a 32-bit member at or above 2^31 is negative";

    CQXIdeProject q;
    ASSERT_EQ(q.OpenXml(dir / "demo.pjtx"), 1);
    EXPECT_EQ(q.m_sIdCode_Edit, p.m_sIdCode_Edit);
    // No current library list. The earlier save, with index 7, wrote the m_SystemLibArr element
    // that must now be gone.
    p.m_CurLibType = -1;
    ASSERT_EQ(p.SaveXml(), 1);
    e = xmldom::Load(doc, dir / "demo.pjtx").child("CQXIdeProject");
    EXPECT_FALSE(e.child("m_SystemLibArr")) << "no current list, no element";
    EXPECT_EQ(rec.count(), 0u);
}

TEST(XmlProject, BuiltInFoldersAreWrittenAsAStar) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    // The paths are built from the host's own install folder, so the test does not depend on where
    // that is.
    std::string install = DefaultHost().InstallFolder();
    CQXIdeProject p;
    FillSettings(p, dir.path());
    // Two built-in folders stand around one of the project's own. The second is spelled in lower
    // case, so recognising it must not depend on case.
    p.m_listIncludeDir = {install + "/INCLUDE", dir / "inc", install + "/include_v3"};
    p.m_listLibDir = {install + "/LIB"};
    ASSERT_EQ(p.SaveXml(), 1);
    std::string text = dir.Read("demo.pjtx");
    // Three entries are written, because the repeat is dropped in reading and not in saving.
    EXPECT_NE(text.find("<m_listIncludeDir Count=\"3\">"), std::string::npos);
    CQXIdeProject q;
    ASSERT_EQ(q.OpenXml(dir / "demo.pjtx"), 1);
    // Read back, the star becomes the tool chain's folder (3: INCLUDE_V3); the second star is a
    // repeat, which the string list drops.
    EXPECT_EQ(q.m_listIncludeDir, (StringList{install + "/INCLUDE_V3", dir / "inc"}));
    EXPECT_EQ(q.m_listLibDir, StringList{install + "/LIB"});
    // The star exists in the file alone; saving must leave the open project with its real paths.
    EXPECT_EQ(p.m_listIncludeDir.front(), install + "/INCLUDE") << "the member itself is not changed";
}

TEST(XmlProject, NumbersFollowTheUnsignedConversion) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    // One element gathers the odd number forms: too large for the member, negative, followed by
    // letters, without digits, and with a leading blank and plus sign. There are no child elements
    // at all.
    std::string path = dir.Write("n.pjtx",
                                 "<QXIDE><CQXIdeProject m_wCustomVID=\"70000\" m_dwOID=\"-1\" m_nBuildMode=\"12ab\""
                                 " m_wFIFOSize=\"ab\" m_byteBLID=\"300\" m_nVersion=\" +7\" m_bTraceFields2=\"0\""
                                 " m_bTraceFields5=\"1\" m_AssemblerFlagString=\"/x\" m_bCase_sensitive_for_asm=\"1\""
                                 " m_nPrintfType=\"5\" m_sOutputDir=\"out\\\\\\\\\" m_CurLibType=\"40\"/></QXIDE>");
    CQXIdeProject p;
    ASSERT_EQ(p.OpenXml(path), 1);
    EXPECT_EQ(p.m_wCustomVID, 4464) << "70000 keeps its low 16 bits";
    EXPECT_EQ(p.m_dwOID, 4294967295u);
    // Conversion stops at the first character that is not a digit, so "12ab" gives 12, and "ab" on
    // the next line gives 0.
    EXPECT_EQ(p.m_nBuildMode, 12);
    EXPECT_EQ(p.m_wFIFOSize, 0);
    // One byte keeps the remainder modulo 256: 300 - 256 = 44.
    EXPECT_EQ(p.m_byteBLID, 44);
    EXPECT_EQ(p.m_nVersion, 7);
    // The file says 0 for this flag and it still reads as 1.
    EXPECT_EQ(p.m_bTraceFields[2], 1);
    EXPECT_EQ(p.m_bTraceFields[5], 1);
    EXPECT_EQ(p.m_bTraceFields[0], 1) << "absent attributes keep the reset value";
    // The older case-sensitivity attribute is turned into a flag and appended to the assembler
    // flags read from the file.
    EXPECT_EQ(p.m_AssemblerFlagString, "/x /case");
    // The value 5 is not accepted and falls to 1, whereas the 2 in the round-trip test is kept.
    EXPECT_EQ(p.m_nPrintfType, 1);
    // Backslashes at the end of the folder are cut off.
    EXPECT_EQ(p.m_sOutputDir, "out");
    EXPECT_EQ(p.m_CurLibType, -1) << "an index outside the twelve lists means none";
    // Every list element is missing: the string and library lists say so, the rest stay quiet.
    EXPECT_FALSE(rec.texts().empty());
    for (const auto& t : rec.texts()) EXPECT_EQ(t, "Error:Invalid pointer");
}

TEST(XmlProject, MissingProjectElementGivesAResetProjectAndOneMessage) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    std::string path = dir.Write("e.pjtx", "<QXIDE/>");
    CQXIdeProject p;
    // An old value is put in first, so that the empty chip name shows a reset and not just a new
    // object.
    p.m_sTargetChip = "OLD";
    // The call still returns 1: a well-formed file without the project element counts as opened,
    // with the message as the sign that something is missing. Badly formed XML, below, returns 0.
    EXPECT_EQ(p.OpenXml(path), 1);
    EXPECT_EQ(p.m_sTargetChip, "");
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Open/Save Project Error:Invalid pointer"});
    EXPECT_EQ(p.OpenXml(dir.Write("bad.pjtx", "<QXIDE><oops")), 0) << "not well-formed: no document element";
}

// A counted list that claims more entries than it holds is read as far as it goes and the file
// opens: no entry is made up (nor does a huge count keep the read going), and the file stays as
// it was.
TEST(XmlProject, ListCountingMoreThanItHoldsIsReadAsFarAsItGoes) {
    bltest::TempDir dir;
    // The chip name stands in every case to show that the rest of the project is read whatever the
    // list holds.
    const std::string head = "<QXIDE><CQXIdeProject m_sTargetChip=\"QX48R30\">";
    const std::string tail = "</CQXIdeProject></QXIDE>";
    const std::string brk = "<CSymbolicBreak m_bEnable=\"1\"><m_content/><m_external/><LOCATION/></CSymbolicBreak>";
    struct Case {
        std::string body;
        // Expected sizes of the break list, the section list and the child window list, in that
        // order.
        size_t breaks, sections, children;
    };
    // A count of 4000000000 is above the signed 32-bit range and -1 becomes huge when taken as
    // unsigned, so a loop that trusted either would run on for billions of steps. With 1000
    // claimed and two present, two are read. Section entries appear both as attributes and as
    // elements with a Value.
    const Case cases[] = {
        {"<CBreakpoint m_nOCDSBreak=\"0\" Count=\"4000000000\"/>", 0, 0, 0},
        {"<CBreakpoint Count=\"1000\"><_0>" + brk + "</_0><_1>" + brk + "</_1></CBreakpoint>", 2, 0, 0},
        {"<m_listOfSecAddr Count=\"3\" _0=\"a\" _1=\"b\"/>", 0, 2, 0},
        {"<m_listOfSecAddr Count=\"4000000000\"><_0 Value=\"a\"/></m_listOfSecAddr>", 0, 1, 0},
        {"<CWorkSpace><m_listOfChildState Count=\"-1\"><_0><CFrameState m_sName=\"a\"/></_0></m_listOfChildState>"
         "</CWorkSpace>",
         0, 0, 1},
        {"<CBreakpoint Count=\"1\"><_0>" + brk + "</_0></CBreakpoint><m_listOfSecAddr Count=\"1\" _0=\"a\"/>", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text = head + c.body + tail;
        std::string path = dir.Write("l.pjtx", text);
        plat::MessageRecorder rec;
        CQXIdeProject p;
        EXPECT_EQ(p.OpenXml(path), 1);
        EXPECT_EQ(p.m_sTargetChip, "QX48R30");
        EXPECT_EQ(RecordsOf(p).m_Breakpoint.m_list.size(), c.breaks);
        EXPECT_EQ(p.m_listOfSecAddr.size(), c.sections);
        EXPECT_EQ(p.m_WorkSpace.m_listOfChildState.size(), c.children);
        // Opening a file with a wrong count must not write a corrected one.
        EXPECT_EQ(dir.Read(path), text);
    }
    // The break list that stops short says so once.
    pugi::xml_document doc;
    doc.load_string(("<r><CBreakpoint Count=\"4000000000\"><_0>" + brk + "</_0></CBreakpoint></r>").c_str());
    plat::MessageRecorder rec;
    debugger::CBreakpoint breaks;
    // Called directly, the exchange returns false when entries are missing, yet keeps the one it
    // read. OpenXml above returns 1 for such a file all the same.
    EXPECT_FALSE(breaks.ExchangeXml(doc.child("r"), 1, ""));
    EXPECT_EQ(breaks.m_list.size(), 1u);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error:Invalid pointer"});
}

TEST(XmlLists, StringListSkipsEmptyAndRepeatedValues) {
    pugi::xml_document doc;
    // The lists cover the element form, the older attribute form, and elements out of order with
    // index 2 missing.
    doc.load_string("<r><a Count=\"4\"><_0 Value=\"A\"/><_1 Value=\"\"/><_2 Value=\"A\"/><_3 Value=\"a\"/></a>"
                    "<b Count=\"4\" _0=\"A\" _1=\"\" _2=\"A\" _3=\"a\"/>"
                    "<c Count=\"9\"><_1 Value=\"y\"/><_0 Value=\"x\"/><_3 Value=\"z\"/></c></r>");
    StringList l;
    EXPECT_EQ(XmlStringListIo(l, "a", doc.child("r"), 1), 1);
    // The empty value and the second "A" are dropped. The comparison respects case, so "a" stays
    // beside "A".
    EXPECT_EQ(l, (StringList{"A", "a"}));
    EXPECT_EQ(XmlStringListIo(l, "b", doc.child("r"), 1), 1);
    // The same list object is used again, and the three values show that reading replaces the old
    // content. Empty values are dropped in this form too.
    EXPECT_EQ(l, (StringList{"A", "A", "a"})) << "the older form keeps repeats";
    EXPECT_EQ(XmlStringListIo(l, "c", doc.child("r"), 1), 1);
    // Count says 9, but the read stops at the missing _2, so "z" at _3 is not reached although it
    // is there.
    EXPECT_EQ(l, (StringList{"x", "y"})) << "read up to the first missing index, in index order";
    // 1 reads and 0 writes; the value 2 is neither and is refused with 0.
    EXPECT_EQ(XmlStringListIo(l, "c", doc.child("r"), 2), 0);
}

TEST(XmlLists, EntryRulesPerForm) {
    plat::MessageRecorder rec;
    pugi::xml_document doc;
    doc.load_string("<r><d Count=\"2\"><_0 Title=\"t\" Path=\"p\"/><_1 Title=\"u\"/></d>"
                    "<s Count=\"3\"><_0 Value=\"a.c\" Attribute=\"1\"/><_1 Value=\"b.c\"/><_2 Value=\"c.c\" Attribute=\"0\"/></s>"
                    "<m/></r>");
    pugi::xml_node r = doc.child("r");
    std::list<DOCUMENTBOOK> docs;
    EXPECT_EQ(XmlDocBookListIo(docs, "d", r, 1), 1);
    // The second entry has no Path and is passed over without a message, and the call still counts
    // as successful.
    EXPECT_EQ(docs.size(), 1u);
    EXPECT_EQ(rec.count(), 0u);
    SourceList src;
    // A source without Attribute ends the read: the first entry is kept, the third is not read
    // although it is complete, and the result is 0.
    EXPECT_EQ(XmlSourceListIo(src, "/p", "s", r, 1), 0);
    ASSERT_EQ(src.size(), 1u);
    // Fields that the file leaves out get time 0 and no placement.
    EXPECT_EQ(src.front(), (PRJSOURCEFILE{"a.c", 1, 0, -1, -1}));
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error:Type mismatch."});
    std::vector<CQXIdeProject::_RAMMONITOR> mon(2);
    EXPECT_EQ(XmlRamMonitorListIo(mon, "m", r, 1), 0);
    EXPECT_EQ(mon.size(), 2u) << "no Count: the array keeps what it held";

    // Written: a file in the folder with a leading dot, another root unchanged.
    SourceList out = {{"/p/a.c"}, {"C:\\x.c"}};
    pugi::xml_document w;
    XmlSourceListIo(out, "/p", "s", w.append_child("r"), 0);
    EXPECT_STREQ(w.child("r").child("s").child("_0").attribute("Value").value(), "./a.c");
    EXPECT_STREQ(w.child("r").child("s").child("_1").attribute("Value").value(), "C:\\x.c");
    EXPECT_STREQ(w.child("r").child("s").attribute("Count").value(), "2");
}

TEST(XmlWorkspace, TargetHoldsTheOtherProjectsAndTheCurrentOne) {
    bltest::TempDir dir;
    plat::MessageRecorder rec;
    CProjectWorkspace ws;
    for (const char* name : {"a", "b", "c"}) {
        // The first pass reuses the default project a new workspace starts with. Its default mark
        // is cleared below, so the passes for b and c add new ones and the list ends with three
        // projects.
        CQXIdeProject* p = ws.m_listProjects.size() == 1 && ws.First()->m_bDefault ? ws.First() : nullptr;
        if (!p) {
            ws.m_listProjects.push_back(std::make_unique<CQXIdeProject>());
            p = ws.m_listProjects.back().get();
            p->m_pWorkspace = &ws;
        }
        p->m_bDefault = 0;
        p->m_sProjectDirectory = dir / name;
        p->m_sProjectName = name;
    }
    ws.SetCurrentProject(ws.m_listProjects.back().get());
    ws.m_sPath = dir / "a/a.pjtx";
    // The target folder has to exist before SaveXml, because the projects here were given folder
    // names without anything being created on disk.
    plat::MakeDirectories(dir / "a");
    ASSERT_EQ(ws.SaveXml(), 1);
    pugi::xml_document doc;
    pugi::xml_node root = xmldom::Load(doc, ws.m_sPath);
    pugi::xml_node target = root.child("Target");
    // The first project stands outside Target, so three projects give a count of 2.
    EXPECT_STREQ(target.attribute("Count").value(), "2");
    // Current counts over the whole list from zero: c is third and gets 2, not its place within
    // Target.
    EXPECT_STREQ(target.attribute("Current").value(), "2");
    // The children are named by position in the whole list, which is why they begin at _1.
    EXPECT_TRUE(target.child("_1") && target.child("_2") && !target.child("_0"));

    target.remove_attribute("Current");
    std::string noCurrent = dir / "a/nc.pjtx";
    xmldom::Save(doc, noCurrent);
    CProjectWorkspace back;
    ASSERT_EQ(back.OpenXml(noCurrent), 1);
    ASSERT_EQ(back.m_listProjects.size(), 3u);
    // Without the attribute the first project becomes the current one.
    EXPECT_EQ(back.Current(), back.First());
    target.append_attribute("Current") = "7";
    xmldom::Save(doc, noCurrent);
    ASSERT_EQ(back.OpenXml(noCurrent), 1);
    // An index past the three projects does not make the open fail, but it leaves no project
    // current, unlike the missing attribute above.
    EXPECT_EQ(back.m_posCurrent, nullptr);
    EXPECT_EQ(rec.count(), 0u);
}
