// The binary project file: the current layout, the older layout and the ".prj" export.
#include <gtest/gtest.h>

#include "debugger/projectdebug.h"
#include "debugger/simoption.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "store/archiveio.h"
#include "testing/tempdir.h"

using namespace project;
using debugger::RecordsOf;

namespace {

// Runs project files through CQXIdeProject::Serialize in memory and checks what the project holds
// afterwards. The bytes come from three places: Serialize itself for the current layout,
// WriteV6Project for the export, and ArchiveWriter calls made by hand for the older versions,
// whose records have to follow each other exactly as the reader expects them. The path passed with
// the bytes stands for the file they came from, and the project can be moved to that file's
// folder. CauseOf turns the outcome of a read into a number: the cause of the ArchiveError, or 0
// when the read went through.
int CauseOf(const std::string& bytes) {
    CQXIdeProject p;
    try {
        p.Serialize(bytes, "/nowhere/x.pjt");
    } catch (const store::ArchiveError& e) {
        return e.cause();
    }
    return 0;
}

} // namespace

TEST(BinaryProject, CurrentVersionReadsBackFieldByField) {
    CQXIdeProject p;
    // Where ProjectDefaults shows a new project's value, the one set here differs from it, so a
    // field lost on the way would show up as its default: m_nCrossToolVendor is 3 against 2, and
    // the first four trace fields are 0 against 1.
    p.m_sProjectDirectory = "/w/p";
    p.m_sProjectName = "demo";
    p.m_bDefault = 0;
    p.m_sOutputDir = "/w/p/OUT";
    p.m_sTargetChip = "QX66X50";
    p.m_nBuildMode = 2;
    p.m_bListFile = 0;
    p.m_bMapFile = 0;
    p.m_bStandAlone = 1;
    p.m_bCodFile = 1;
    p.m_bOtpFile = 1;
    p.m_bEnterDebugModeAfterBuild = 0;
    p.m_dwOID = 0x06650001;
    p.m_nSteppingCmd = 4;
    p.m_bTraceFields = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
    p.m_bDisplayVariableValue = 0;
    p.m_nCrossToolVendor = 3;
    p.m_bDisplayHexValue = 1;
    // The two placement numbers are set so that their loss can be seen: 0x100 and 0x200 come back
    // as -1 and -1. The source two lines below behaves alike, where 1, 5, 0x10 and 0x20 come back
    // as 0, 0, -1 and -1 and just the path survives.
    p.m_listOfLib = {{"a.lib", 0x100, 0x200}};
    p.m_listOfSecAddr = {"S=1"};
    p.m_listOfSources = {{"/w/p/main.asm", 1, 5, 0x10, 0x20}};
    p.m_listOfSymDef = {"X"};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch2") = {"v"};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch3") = {};
    debugger::CSymbolicBreak b;
    // 0x1A and 0x20 are the two ends of the location. The second reads back as -1, so a range
    // break turns into one without an end after a save and a load.
    b.m_location.Set(4, "1ah", "", 0x1A, 0x20);
    b.m_content.m_xValue = "1x0x";
    b.m_content.m_type = 1;
    RecordsOf(p).m_Breakpoint.Append(b);
    // 0x25 is 37, which differs from the 105 of a new project. Getting 105 after the read
    // therefore means that the value was not in the file.
    RecordsOf(p).m_Breakpoint.m_nOCDSBreak = 0x25;
    RecordsOf(p).m_Traces.m_wTraceMode = 2;
    RecordsOf(p).m_Traces.m_byDepth = 1;
    RecordsOf(p).m_Traces.m_qualify.Append(b);
    p.m_WorkSpace.m_wndplMainFrame.showCmd = 1;
    p.m_WorkSpace.m_listOfChildState.push_back(CFrameState("./main.asm", {}, "Source"));
    p.m_WorkSpace.m_listOfChildState.push_back(CFrameState("./x.inc", {}, "Source"));
    plat::ArchiveWriter ar;
    p.Serialize(ar);
    // Five signature bytes, then the version as a 16-bit word with its low byte first: 0x16 0x00
    // is 22. The explicit length of 7 is needed because a string built from the bare literal would
    // end at the first zero, after one byte.
    EXPECT_EQ(ar.data().substr(0, 7), std::string("\x51\x00\x58\x00\x50\x16\x00", 7));

    CQXIdeProject q;
    // These four members are set on the receiving project before the read. Serialize does not
    // reset the project first, so a read into a project already in use leaves such members as they
    // were.
    q.m_bGenDisassembly = 0;
    q.m_bUseBootLoader = 1;
    q.m_PrjFolder.push_back({"Keep", ""});
    q.m_RamMonList[0].AddrFrom = 9;
    q.Serialize(ar.data(), "/w/p/demo.pjt");
    // The read leaves the file's version in a global, so the value belongs to whichever file was
    // read last: 22 here, 10 after the export below is read.
    EXPECT_EQ(g_wProjectVersion, 22);
    EXPECT_EQ(q.m_sProjectDirectory, "/w/p");
    EXPECT_EQ(q.m_sProjectName, "demo");
    EXPECT_EQ(q.m_bDefault, 0);
    EXPECT_EQ(q.m_sOutputDir, "/w/p/OUT");
    EXPECT_EQ(q.m_sTargetChip, "QX66X50");
    EXPECT_EQ(q.m_nBuildMode, 2);
    EXPECT_EQ(q.m_bListFile, 0);
    EXPECT_EQ(q.m_bMapFile, 0);
    EXPECT_EQ(q.m_bStandAlone, 1);
    EXPECT_EQ(q.m_bCodFile, 1);
    EXPECT_EQ(q.m_bOtpFile, 1);
    EXPECT_EQ(q.m_bEnterDebugModeAfterBuild, 0);
    EXPECT_EQ(q.m_dwOID, 0x06650001u);
    EXPECT_EQ(q.m_nSteppingCmd, 4);
    // The third entry was written as 0 and comes back as 1. The other nine come back as they were
    // written.
    EXPECT_EQ(q.m_bTraceFields, (std::array<uint16_t, 10>{0, 0, 1, 0, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(q.m_bDisplayVariableValue, 0);
    EXPECT_EQ(q.m_nCrossToolVendor, 3);
    EXPECT_EQ(q.m_bDisplayHexValue, 1);
    EXPECT_EQ(q.m_listOfLib.front(), (LibFile{"a.lib", -1, -1})) << "placements are not stored";
    EXPECT_EQ(q.m_listOfSecAddr, StringList{"S=1"});
    EXPECT_EQ(q.m_listOfSources.front(), (PRJSOURCEFILE{"/w/p/main.asm", 0, 0, -1, -1}));
    EXPECT_EQ(q.m_listOfSymDef, StringList{"X"});
    EXPECT_EQ(RecordsOf(q).m_WatchVarList.m_map.size(), 1u) << "empty watch lists are dropped";
    ASSERT_EQ(RecordsOf(q).m_Breakpoint.m_list.size(), 1u);
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_list.front()->m_content.m_xValue, "1x0x");
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_list.front()->m_location.m_wValue2, -1) << "the range end is not archived";
    EXPECT_EQ(RecordsOf(q).m_Breakpoint.m_nOCDSBreak, 105) << "nor are the event flags";
    EXPECT_EQ(RecordsOf(q).m_Traces.m_wTraceMode, 2);
    EXPECT_EQ(RecordsOf(q).m_Traces.m_byDepth, 1);
    EXPECT_EQ(RecordsOf(q).m_Traces.m_qualify.m_list.size(), 1u);
    EXPECT_EQ(q.m_WorkSpace, p.m_WorkSpace);
    EXPECT_EQ(q.m_bGenDisassembly, 0);
    EXPECT_EQ(q.m_bUseBootLoader, 1);
    EXPECT_EQ(q.m_PrjFolder.size(), 1u);
    EXPECT_EQ(q.m_RamMonList[0].AddrFrom, 9) << "members outside the layout keep their values";
}

TEST(BinaryProject, BadFilesGiveTheArchiveCauses) {
    // The conversion to std::string stops at the first zero, so six bytes arrive. The correct
    // signature with the same six-byte length gives 5 below, which means that the signature is
    // judged before the version.
    EXPECT_EQ(CauseOf("QXPRJ\x16\x00"), 7) << "the signature text in 8-bit characters";
    EXPECT_EQ(CauseOf(""), 7);
    // The length of 6 keeps the zeros of the signature in the string and leaves just one of the
    // version's two bytes.
    EXPECT_EQ(CauseOf(std::string("\x51\x00\x58\x00\x50\x16", 6)), 5) << "a short version";
    CQXIdeProject p;
    plat::ArchiveWriter ar;
    p.Serialize(ar);
    // Each cut falls after the complete version word: right behind it, among the fields, and one
    // byte before the end. Running out of data there is cause 3, no longer the 5 of a short
    // version.
    for (size_t cut : {size_t(7), size_t(20), ar.data().size() - 1})
        EXPECT_EQ(CauseOf(ar.data().substr(0, cut)), 3) << "cut at " << cut;
}

TEST(BinaryProject, V6ExportReadsBackWithTheOlderMerges) {
    bltest::TempDir dir;
    dir.Write("p/main.asm", "x");
    // Reading demo.prj removes the .DSW file of the same name beside it, so a read of this form
    // changes the folder on disk.
    dir.Write("p/demo.DSW", "old workspace");
    plat::MessageRecorder rec;
    CQXIdeProject p;
    p.m_bDefault = 0;
    // This folder differs from the one the bytes are later read from, and the source below lies in
    // it. Both have to be rewritten to the temporary folder by the read.
    p.m_sProjectDirectory = "/stored/elsewhere";
    p.m_sProjectName = "demo";
    p.m_sTargetChip = "QX48C10";
    p.m_nBuildMode = 5;
    p.m_nCrossToolVendor = 1;
    p.m_dwOID = 0x04810000;
    p.m_bOtpFile = 1;
    p.m_bDisplayHexValue = 1;
    p.m_listOfSources = {{"/stored/elsewhere/main.asm"}};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch1") = {"a"};
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch3") = {"b", "c"};
    plat::ArchiveWriter ar;
    ASSERT_EQ(p.WriteV6Project(ar), 1);

    std::string file = dir / "p/demo.prj";
    CQXIdeProject q;
    q.Serialize(ar.data(), file);
    // The export carries version 10 in its header, whatever the V6 in the method's name says, so
    // it is read back by the rules for version 10.
    EXPECT_EQ(g_wProjectVersion, 10);
    // The older form has a single watch list. Watch1 with "a" and Watch3 with "b" and "c" are
    // joined in the order of the lists, and the result is found under Watch1.
    EXPECT_EQ(*RecordsOf(q).m_WatchVarList.Find("Watch1"), (StringList{"a", "b", "c"}));
    // Build mode 5 and the hex display flag do not survive the trip and read back as 0, while the
    // OID and the OTP flag do.
    EXPECT_EQ(q.m_nBuildMode, 0);
    EXPECT_EQ(q.m_nCrossToolVendor, 0) << "the other vendor's compiler is not configured";
    EXPECT_EQ(q.m_dwOID, 0x04810000u);
    EXPECT_EQ(q.m_bOtpFile, 1);
    EXPECT_EQ(q.m_bDisplayHexValue, 0);
    EXPECT_EQ(q.m_sProjectDirectory, dir / "p") << "moved to the folder it was read from";
    EXPECT_EQ(q.m_listOfSources.front().path, dir / "p/main.asm");
    EXPECT_FALSE(plat::FileExists(dir / "p/demo.DSW"));
}

// An older file's records from its symbols to its window objects, all empty but one colour set
// and the traces as a new project has them.
static void WriteEmptyListsToTheWindows(plat::ArchiveWriter& ar) {
    ar.Count(0);                      // symbols
    ar.Count(0);                      // libraries
    ar.Count(0);                      // section addresses
    ar.Count(0);                      // breakpoints
    // The number of pairs, then one pair of words. The number must not be 0, because a set without
    // pairs is refused as a bad index, which the next test checks at its end.
    ar.U16(1), ar.U16(0), ar.U16(0);  // colour set
    // The traces write themselves, so these bytes follow the layout of CTraces without repeating
    // it here.
    debugger::CTraces().Store(ar);
    ar.Count(0);                      // window objects
}

TEST(BinaryProject, OlderVersionsSkipTheirFontAndSimulatorRecords) {
    // A hand-made version-3 file: a 50-byte font and a simulator record; version 1 has neither.
    for (uint16_t version : {uint16_t(1), uint16_t(3)}) {
        plat::ArchiveWriter ar;
        ar.Bytes(std::string("\x51\x00\x58\x00\x50", 5));
        ar.U16(version);
        // One watch entry. It is written as ".w" and found as "w" in Watch1, so the leading dot is
        // dropped by the read.
        ar.Count(1);
        ar.String(".w");                         // watch
        ar.Count(1);
        ar.String("/p/a.asm");                   // sources
        for (int i = 0; i < 3; ++i) ar.Count(0);  // three lists (version 6 and below)
        WriteEmptyListsToTheWindows(ar);
        ar.Bytes(std::string(22, '\0'));         // placement, 11 words
        ar.U16(0);
        ar.String("old");
        ar.String("/p");
        ar.String("/p/old.opt");
        // In the file this is /p/out followed by two backslashes. The read cuts off both of them,
        // not just the last one.
        ar.String("/p/out\\\\");
        ar.String("QX48C10");
        for (int i = 0; i < 5 + 3; ++i) ar.U16(1);  // build mode .. stand-alone, three skipped
        ar.U16(2);                                  // stepping
        for (int i = 0; i < 10; ++i) ar.U16(0);
        // The font is filled with 'f' and not with zeros, so a reader that failed to step over
        // exactly 50 bytes would take nonsense for the record that follows.
        if (version >= 2) ar.Bytes(std::string(50, 'f'));
        if (version >= 3) debugger::CSimOption().Store(ar);
        CQXIdeProject q;
        // Neither version carries these two fields, yet they are treated differently: m_dwOID goes
        // from 77 to 0, while m_nCrossToolVendor keeps its 3.
        q.m_dwOID = 77;
        q.m_nCrossToolVendor = 3;
        q.Serialize(ar.data(), "/p/old.pjt");
        EXPECT_EQ(q.m_nCrossToolVendor, 3) << "a file without the tool-chain field leaves it as it was";
        EXPECT_EQ(q.m_sProjectName, "old");
        EXPECT_EQ(q.m_sOutputDir, "/p/out");
        EXPECT_EQ(q.m_nSteppingCmd, 2);
        EXPECT_EQ(q.m_dwOID, 0u);
        EXPECT_EQ(q.m_bOtpFile, 0);
        EXPECT_EQ(*RecordsOf(q).m_WatchVarList.Find("Watch1"), StringList{"w"});
    }
    // A colour set that holds no pairs is a bad index.
    plat::ArchiveWriter ar;
    ar.Bytes(std::string("\x51\x00\x58\x00\x50", 5));
    ar.U16(3);
    // Nine empty lists: watch, sources, the three further lists, symbols, libraries, section
    // addresses and breakpoints. The word after them is therefore taken as the number of pairs in
    // the colour set.
    for (int i = 0; i < 1 + 1 + 3 + 3 + 1; ++i) ar.Count(0);  // watch .. breakpoints
    ar.U16(0);
    EXPECT_EQ(CauseOf(std::string(ar.data())), store::kArchiveBadIndex);
}

// An older project's simulation options are kept as read, with the default port table of its chip
// in place of the file's; the ".prj" export writes them in their default state.
TEST(BinaryProject, OlderVersionsKeepTheirSimulationOptionsWithTheChipsPortTable) {
    struct Case {
        uint16_t version;
        const char* chip;
        std::vector<std::string> ports;  // name and mask, as the chip's table gives them
        uint16_t value;
        const char* text;
    };
    // The rows cover a chip name in lower case that still finds its table, a chip without a table,
    // and a file too old to hold a simulator record, which gets the table all the same.
    const Case cases[] = {
        {3, "qx49c10", {"TMR 80", "INT0 80", "INT1 80", "PA FFFF", "PB 3F"}, 7, "sim"},
        {10, "QX9380", {"TMR1 80", "PA FF7F", "PB FF", "PC 3"}, 0x1234, ""},
        {5, "QX66X50", {}, 2, "other"},  // no table: the file's ports go
        {1, "QX48C10", {"TMR 80", "INT 80", "PA FFFF", "PB FF", "PC 3"}, 0, ""},  // no record in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.chip);
        const uint16_t version = c.version;
        plat::ArchiveWriter ar;
        ar.Bytes(std::string("\x51\x00\x58\x00\x50", 5));
        ar.U16(version);
        ar.Count(0);                              // watch
        ar.Count(0);                              // sources
        // Files up to version 6 have three more lists between the sources and the symbols. Writing
        // them for version 10 would shift each record that follows.
        if (version <= 6)
            for (int i = 0; i < 3; ++i) ar.Count(0);
        WriteEmptyListsToTheWindows(ar);
        // The placement takes 22 bytes below version 6 and 44 from version 6 on. The font further
        // down changes at the same version, from 50 bytes to 92.
        ar.Bytes(std::string(version >= 6 ? 44 : 22, '\0'));
        ar.U16(0);
        ar.String("old");
        ar.String("/p");
        ar.String("/p/old.opt");
        ar.String("/p/out");
        ar.String(c.chip);
        for (int i = 0; i < 5 + 3; ++i) ar.U16(1);
        ar.U16(2);
        for (int i = 0; i < 10; ++i) ar.U16(0);
        if (version >= 6) ar.Bytes(std::string(92, 'f'));
        else if (version >= 2) ar.Bytes(std::string(50, 'f'));
        if (version >= 3) {
            debugger::CSimOption stored;
            // No row expects a port called PX, so finding it after the read would show that the
            // file's own ports had been kept.
            stored.m_ports.m_list = {{"PX", 2, 0x55}};
            stored.m_wValue = c.value;
            stored.m_sText = c.text;
            stored.Store(ar);
        }
        // The end of the file grows with the version, and one of the words belongs to versions 9
        // and 10 alone. Version 3 adds nothing here, version 5 adds 2 + 4 bytes, and version 10
        // adds 2 + 4 + 2 + 4.
        if (version >= 4) ar.U16(1);
        if (version >= 5) ar.U32(0);
        if (version == 9 || version == 10) ar.U16(0);
        if (version == 10) ar.U32(0);
        CQXIdeProject q;
        q.Serialize(ar.data(), "/p/old.pjt");
        const debugger::CSimOption& kept = RecordsOf(q).m_SimOption;
        std::vector<std::string> ports;
        for (const debugger::BodyPort& p : kept.m_ports.m_list) {
            ports.push_back(p.name + " " + plat::StrPrintf("%X", p.mask));
            // Names that start with P, such as PA, are of kind 2. The others, such as TMR and
            // INT0, are of kind 1.
            EXPECT_EQ(p.kind, p.name[0] == 'P' ? 2 : 1) << p.name;
        }
        EXPECT_EQ(ports, c.ports);
        EXPECT_EQ(kept.m_wValue, c.value);
        EXPECT_EQ(kept.m_sText, c.text);

        CQXIdeProject copy;
        copy.CopyFrom(q);
        EXPECT_EQ(RecordsOf(copy).m_SimOption.m_wValue, c.value);

        plat::ArchiveWriter v6;
        ASSERT_EQ(q.WriteV6Project(v6), 1);
        CQXIdeProject back;
        // The value and the text fall back to 0 and empty, 0x1234 included. The ports are there
        // again, because the chip name is in the export and its table is applied on this read too.
        back.Serialize(v6.data(), "/p/old.prj");
        EXPECT_EQ(RecordsOf(back).m_SimOption.m_wValue, 0);
        EXPECT_EQ(RecordsOf(back).m_SimOption.m_sText, "");
        EXPECT_EQ(RecordsOf(back).m_SimOption.m_ports.m_list.size(), c.ports.size());
    }
}

TEST(BinaryProject, ExportAsksBeforeOverwriting) {
    bltest::TempDir dir;
    CQXIdeProject p;
    p.m_bDefault = 0;
    p.m_sProjectDirectory = dir.path();
    p.m_sProjectName = "demo";
    {
        // This recorder has its own scope, so the message of the first save is not mixed with
        // those of the second. No file exists yet, and so no question comes before "Save to".
        plat::MessageRecorder rec;
        EXPECT_EQ(p.SaveBinaryCopy(), 1);
        EXPECT_EQ(rec.texts(), std::vector<std::string>{"Save to " + (dir / "demo.prj") + "."});
    }
    std::string before = dir.Read("demo.prj");
    // The project must differ from the file on disk, or an overwrite would leave the same bytes
    // and the comparison below could not tell.
    p.m_sTargetChip = "CHANGED";
    plat::MessageRecorder rec({plat::IDNO});
    // Declining to overwrite still gives 1. The result 0 is for a file that could not be written,
    // as checked below.
    EXPECT_EQ(p.SaveBinaryCopy(), 1);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"The file already exists! Do you want to overwrite it?"});
    EXPECT_EQ(dir.Read("demo.prj"), before);

    // A file that cannot be written is said as such and gives 0, never "Save to".
    p.m_sProjectDirectory = dir / "gone";
    rec.Clear();
    EXPECT_EQ(p.SaveBinaryCopy(), 0);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{FileErrorText(dir / "gone/demo.prj", true)});
}

TEST(BinaryProject, DamagedBytesAreRefusedOrReadNeverCrash) {
    CQXIdeProject p;
    p.m_listOfSources = {{"/p/a.asm"}, {"/p/b.asm"}};
    // One entry in each kind of list makes the damage below reach breakpoints, traces, watches and
    // window objects, and not just their counts.
    RecordsOf(p).m_Breakpoint.Append({});
    RecordsOf(p).m_Traces.m_qualify.Append({});
    RecordsOf(p).m_WatchVarList.MapGetOrCreateList("Watch1") = {"x"};
    p.m_WorkSpace.m_listOfChildState.push_back(CFrameState("./a.asm", {}, "Source"));
    plat::ArchiveWriter ar;
    p.Serialize(ar);
    const std::string good = ar.data();
    bltest::TempDir dir;  // a damaged version may move the project to the file's folder
    plat::MessageRecorder rec;
    // Starting at 5 leaves the signature whole, so the damage gets past the first check and
    // reaches the version and the records.
    for (size_t i = 5; i < good.size(); ++i) {
        // Inverts the whole byte, its top bit or its lowest bit. The version byte 0x16 becomes
        // 0xE9, 0x96 and 0x17 in turn.
        for (unsigned char flip : {0xFFu, 0x80u, 0x01u}) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            CQXIdeProject q;
            try {
                // Both outcomes are accepted: a read that goes through, or an ArchiveError with a
                // cause from 3 to 7. An exception of another type is not caught here and fails the
                // test.
                q.Serialize(bad, dir / "x.pjt");
            } catch (const store::ArchiveError& e) {
                EXPECT_GE(e.cause(), 3);
                EXPECT_LE(e.cause(), 7);
            }
        }
    }
}
