// What the option dialog's pages compute, without a screen.
#include <gtest/gtest.h>

#include "fusecfg/pagelogic.h"
#include "optmodel/sitelist.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"

namespace {

using namespace fusecfg;

// The adapter model check: the first listed model that answers, its firmware in range, and the
// model's flag bit with the hardware id that model has.
TEST(AdapterProbes, ModelCheckByModelFlagAndHardwareId) {
    const uint16_t products[5] = {0x10, 0x11, 0x12, 0x13, 0x14};
    struct Case {
        int answering;  // the model whose product answers, -1 none
        uint16_t firmware;
        uint8_t id;
        int flags, result;
    } cases[] = {
        {0, 0x200, 2, 1, 1},  {0, 0x200, 3, 1, 0},  // model 0 with hardware id 3 is not it
        {1, 0x200, 3, 2, 1},  {1, 0x200, 3, 1, 0},  {2, 0x200, 3, 4, 1},  {3, 0x200, 2, 8, 1},
        {4, 0x200, 3, 8, 1},  {4, 0x200, 2, 8, 0},  {1, 0x200, 3, 7, 1},  {1, 0x200, 3, 14, 1},
        {0, 262, 2, 1, 0},    {0, 263, 2, 1, 1},    {0, 40959, 2, 1, 1},  {0, 40960, 2, 1, 0},
        {-1, 0x200, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answering << " " << c.firmware << " " << int(c.id) << " " << c.flags);
        std::vector<int32_t> asked;
        fusecfg::AdapterAnswers a;
        a.productMatch = [&](int32_t vendor, int32_t product, int32_t* found) {
            EXPECT_EQ(vendor, 0x0F1E);
            asked.push_back(product);
            *found = c.answering >= 0;
            return c.answering >= 0 && product == products[c.answering] ? 1 : 0;
        };
        a.firmwareVersion = [&](uint16_t* v) { return *v = c.firmware, true; };
        a.hardwareId = [&](uint8_t* id) { return *id = c.id, true; };
        EXPECT_EQ(fusecfg::CheckAdapterModel(c.flags, a, 0x0F1E, products), c.result);
        if (c.answering >= 0) {
            EXPECT_EQ(asked.back(), products[c.answering]) << "the first that answers is taken";
        }
    }
    // Without one of the three entries nothing answers; an attached adapter is one that answers.
    fusecfg::AdapterAnswers none;
    EXPECT_EQ(fusecfg::CheckAdapterModel(1, none, 0x0F1E, products), 0);
    EXPECT_FALSE(fusecfg::IsAdapterAttached(none));
    fusecfg::AdapterAnswers some;
    some.productMatch = [](int32_t v, int32_t p, int32_t* found) { return *found = v == 0 && p == 0, 0; };
    EXPECT_TRUE(fusecfg::IsAdapterAttached(some));
    // The suite's own adapter is model 0.
    EXPECT_EQ(fusecfg::kAdapterModelProducts[0], 0x800C);
}

TEST(FrequencyPage, UsbIceDividesTwentyFourMegahertz) {
    struct Case {
        int32_t typed, made;
    } cases[] = {
        {7000000, 8000000},   // 3.43 rounds to 3
        {4800000, 4800000},   // 5 exactly: unchanged
        {9600000, 8000000},   // 2.5 rounds half up to 3
        {32768, 32786},       // 732.4 -> 732
        {24000000, 24000000},
    };
    for (const Case& c : cases) EXPECT_EQ(UsbIceFrequency(c.typed), c.made) << c.typed;
    EXPECT_EQ(UsbIceFrequency(0), 0) << "no divider for nothing";
}

TEST(FrequencyPage, NearestFrequencyStaysInTheRange) {
    // 4 MHz is made exactly: within the range the lower bound is the answer, as the page asks it
    // only for frequencies it could not make.
    EXPECT_EQ(NearestFrequency(4000000, 1000000, 8000000).frequency, 1000000);
    // Above the range: the first achievable frequency at or below the top.
    NearestResult above = NearestFrequency(30000000, 1000000, 8000000);
    EXPECT_GE(above.frequency, 1000000);
    EXPECT_LE(above.frequency, 8000000);
    EXPECT_EQ(above.frequency, 8000000);
    EXPECT_EQ(above.clock.source, 0);
    EXPECT_EQ(above.clock.divider, 2) << "24 MHz / 3";
    // Below the range: the first achievable at or above the bottom.
    NearestResult below = NearestFrequency(100, 1000000, 8000000);
    EXPECT_EQ(below.frequency, 1000000);
    // No achievable frequency in a narrow range: the bottom.
    EXPECT_EQ(NearestFrequency(30000000, 7990000, 7990005).frequency, 7990000);
}

TEST(TrimPage, FieldsAreTwosComplementInTheMasksLowBits) {
    struct Case {
        uint16_t mask;
        int lo, hi;
    } ranges[] = {{0x3F, -32, 31}, {0x7F, -64, 63}, {0xFF, -128, 127}, {0x1FF, -128, 127}, {0x07, -4, 3},
                  {0x0B, -2, 1}};
    for (const Case& c : ranges) {
        int lo = 0, hi = 0;
        TrimRange(c.mask, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << std::hex << c.mask;
        EXPECT_EQ(hi, c.hi) << std::hex << c.mask;
    }
    EXPECT_EQ(EncodeTrim(-1, 0x3F), 0x3F);
    EXPECT_EQ(EncodeTrim(-32, 0x3F), 0x20);
    EXPECT_EQ(EncodeTrim(31, 0x3F), 0x1F);
    EXPECT_EQ(EncodeTrim(-128, 0xFF), 0x80);
    EXPECT_EQ(DecodeTrim(0x20, 0x3F), -32);
    EXPECT_EQ(DecodeTrim(0x3F, 0x3F), -1);
    EXPECT_EQ(DecodeTrim(0x1F, 0x3F), 31);
    EXPECT_EQ(DecodeTrim(0x80, 0xFF), -128);
    for (int v = -32; v <= 31; ++v) EXPECT_EQ(DecodeTrim(EncodeTrim(v, 0x3F), 0x3F), v) << v;
    EXPECT_EQ(WriteTrimField(0xA5C0, -1, 0x3F), 0xA5FF) << "the bits outside the mask stay";
    EXPECT_EQ(WriteTrimField(0xFFFF, 0, 0x3F), 0xFFC0);
}

TEST(TrimPage, EncodeInstructionTable) {
    EXPECT_EQ(InstructionTable().size(), 63u) << "62 rows and the end row";
    EXPECT_EQ(InstructionTable().back().opcode, 0u);
    struct Case {
        uint32_t opcode, operand;
        uint16_t word;
    } cases[] = {
        {0x1F00, 0x85, 0x5F05},   // CLR: address bit 7 moves to bit 14
        {0x0180, 0x12, 0x0192},   // CPL
        {0x2800, 1, 0x2801},      // JMP
        {0x2000, 0x1234, 0xA234}, // CALL: bits 11 and up move to bit 14 and up
        {0x0F00, 0x1AB, 0x0FAB},  // MOV A,x: an 8-bit immediate
        {0x0002, 0xFFFF, 0x0002}, // HALT: no operand
        {0x0200, 0x05, 0x0205},   // SUB A,[m] (the first of the two rows of this template)
        {0x3400, 0x05, 0},        // the bit form of CLR is never encoded
        {0x1234, 0x05, 0},        // not in the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeInstruction(c.opcode, c.operand), c.word) << std::hex << c.opcode << " " << c.operand;
}

TEST(TrimPage, TestProgramTogglesPortA) {
    optmodel::ProgramInfo p;
    p.registers = {{"ACC", 5, ""}, {"PA", 0x12, ""}, {"PAC", 0x13, ""}};
    EXPECT_EQ(TrimTestProgram(p), (std::vector<uint16_t>{0x1F13, 0x0192, 0x2801, 0}));
    p.registers = {{"PA", 0x12, ""}};
    EXPECT_EQ(TrimTestProgram(p), (std::vector<uint16_t>{0x1F13, 0x0192, 0x2801, 0})) << "PAC is PA + 1";
    p.registers = {{"pac", 0x80, ""}};
    EXPECT_EQ(TrimTestProgram(p), (std::vector<uint16_t>{0x5F00, 0x01FF, 0x2801, 0})) << "PA is PAC - 1";
    p.registers = {{"ACC", 5, ""}};
    EXPECT_TRUE(TrimTestProgram(p).empty());
}

TEST(BitPage, ValueEditNumbers) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{"AB", 0}, {"ABh", 0xAB}, {"0xAB", 0xAB}, {"0XaB", 0xAB}, {" 101b\t", 5}, {"0b11", 3},
                 {"12", 12},  {"12z", 12},   {"", 0},        {"3FH", 0x3F}, {"0x", 0},     {"1012b", 5}};
    for (const Case& c : cases) EXPECT_EQ(ParseValueText(c.text), c.value) << c.text;
}

optmodel::Model Loaded(const char* text) {
    optmodel::Model m;
    m.ReadChipText(text);
    m.Settle(false);
    return m;
}

TEST(OptionDialog, ListedEntriesFollowTheSiteListsAndTheConnection) {
    plat::MessageRecorder rec;
    optmodel::Model m = Loaded(
        "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0, 0\n"
        "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'off'\n1, 'on'\n"
        "'LVR', 0, 2, non_io_item, 2, 'l'\n0, 'off'\n2, 'on'\n"
        "[misc]\n'SysFreq', NON_TYPEIN_MODE, 0, 1, 'f'\n'4000KHz'\n"
        "'ICE_Reset', NON_TYPEIN_MODE, 0, 1, 'r'\n'x'\n");
    ASSERT_EQ(rec.texts(), std::vector<std::string>{});
    auto names = [&](const ListContext& c) {
        std::vector<std::string> out;
        for (size_t i : ShownEntries(m, c)) out.push_back(m.display[i].name);
        return out;
    };
    optmodel::SiteList notOpen, open;
    notOpen.ListOption("LVR");
    notOpen.ListOption("WDT");
    open.ListOption("WDT");
    ListContext c;
    c.notOpen = &notOpen;
    c.open = &open;
    EXPECT_EQ(names(c), (std::vector<std::string>{"SysFreq", "ICE_Reset", "WDT"})) << "reopened WDT shows";
    c.internalSite = true;
    EXPECT_EQ(names(c), (std::vector<std::string>{"SysFreq", "ICE_Reset", "LVR"})) << "the open list hides";
    c.internalSite = false;
    c.partialInfo = 1;
    EXPECT_EQ(names(c), (std::vector<std::string>{"SysFreq", "ICE_Reset"})) << "partial lock: misc items only";
    c.partialInfo = 0;
    c.connectionKind = 5;
    EXPECT_EQ(names(c), (std::vector<std::string>{"WDT"}));
    c.connectionKind = 0;
    EXPECT_EQ(names(c), (std::vector<std::string>{"SysFreq", "WDT"}));
    c.connectionKind = 4;
    EXPECT_EQ(names(c), (std::vector<std::string>{"SysFreq", "ICE_Reset", "WDT"}));
}

TEST(OptionDialog, WarningKeysOfTheAttachedChip) {
    optmodel::Model m;
    optmodel::EvChip a, b;
    a.id = 0x81;
    a.socketHigh = 3;
    b.id = 0x82;
    b.socketHigh = 7;
    b.code.assign(66, 0);
    b.code[64] = 0x34;
    b.code[65] = 0x12;
    m.evChips = {a, b};
    EXPECT_EQ(WarningKeyForIoBoard(m, 0x82), 7);
    EXPECT_EQ(WarningKeyForIoBoard(m, 0x83), -1);
    EXPECT_EQ(WarningKeyForIoBoard(m, 0), -1);
    EXPECT_EQ(WarningKeyForChipId(m, 0x1234), 7);
    EXPECT_EQ(WarningKeyForChipId(m, 0), -1);
}

TEST(OptionDialog, VersionLineNamesTheReleaseState) {
    optmodel::Model m;
    m.versionMajor = 1;
    m.versionMinor = 2;
    m.cfgTime = 1700000000;  // 2023-11-14 UTC
    m.releaseState = 4;
    EXPECT_EQ(VersionLine(m, true, "CFG").rfind("Configuration file (.CFG) version : 1.2 2023/11/1", 0), 0u)
        << VersionLine(m, true, "CFG");
    m.releaseState = 3;
    EXPECT_NE(VersionLine(m, true, "CFG").find("1.2 (Beta-site version), 2023/11/1"), std::string::npos);
    m.releaseState = 0;
    EXPECT_NE(VersionLine(m, true, "CFG").find("1.2 (), "), std::string::npos);
    EXPECT_NE(VersionLine(m, false, "XYZ").find("(.XYZ)"), std::string::npos) << "the brand's suffix";
}

TEST(OptionReport, BodyMiscAndProgramPages) {
    plat::MessageRecorder rec;
    optmodel::Model m = Loaded(
        "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0, 0\n"
        "'OSC', 1, 0106h, non_io_item, 2, 'o'\n0, 'RC'\n2, 'Crystal'\n"
        "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"
        "'I', 0, 0F0h, internal_item, 0, 7\n"
        "[misc]\n'SysVolt', TYPEIN_MODE, 5.000V, 1, 'v'\n2.2V, 5.5V\n"
        "'RESB', NON_TYPEIN_MODE, 0, 2, 'r'\n'SYSTEM'\n'IO'\n"
        "[program]\nREG = 'PA', 12h, 'port'\nSTACK = 8\n");
    ASSERT_EQ(rec.texts(), std::vector<std::string>{});
    auto pages = ReportPages(m);
    ASSERT_EQ(pages.size(), 2u);
    const char* pad = "\t\t\t\t                    ";
    EXPECT_EQ(pages[0], (std::vector<std::string>{
                            "", "[Body]", std::string("ADDR") + pad + "Description",
                            std::string(" 0H") + pad + "WDT: 00000001",
                            pad + std::string(5, ' ') + " \t\t00000000 Disable",
                            pad + std::string(5, ' ') + " \t\t00000001 Enable",
                            std::string(" 1H") + pad + "OSC: 00000110",
                            pad + std::string(5, ' ') + " \t\t00000000 RC",
                            pad + std::string(5, ' ') + " \t\t00000010 Crystal"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"", "[MISC]", "SysVolt:\t default: 5V", "\t\tRange: 2V -- 5V ,if ",
                                                  "RESB:\t", "\t\tSYSTEM", "\t\tIO", "", "[Program]", "STACK:\t 8",
                                                  "REG:\tPA\t 12H\t port", "LCD:\t 0\t 0\t 0\t"}))
        << "no ROM line without ROM facts";

    // More body lines than a page holds go on before the misc page.
    std::string big = "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n";
    for (int i = 0; i < 30; ++i)
        big += "'O" + std::to_string(i) + "', 0, 1, non_io_item, 2, 'o'\n0, 'a'\n1, 'b'\n";
    optmodel::Model many = Loaded(big.c_str());
    pages = ReportPages(many);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 81u) << "lines 1 to 80";
    EXPECT_EQ(pages[1].size(), 1u + 92 - 80);
    EXPECT_EQ(pages[2][1], "[MISC]");
}

TEST(DocumentLookup, BestInstalledFileInTheUsersLanguage) {
    bltest::TempDir dir;
    EXPECT_EQ(FindDocument("guide.chm", dir.path(), 'E'), "guideE.chm") << "nothing installed";
    EXPECT_EQ(FindDocument("", dir.path(), 'E'), "");
    dir.Write("GUIDEE_V2.PDF", "x");
    EXPECT_EQ(FindDocument("guide.pdf", dir.path(), 'T'), "GUIDEE_V2.PDF");
    EXPECT_EQ(FindDocument("guide.chm", dir.path(), 'S'), "GUIDEE_V2.PDF") << "the English PDF at last";
    dir.Write("GUIDET_V1.PDF", "x");
    dir.Write("GUIDET_V3.PDF", "x");
    dir.Write("GUIDET_V 10.PDF", "x");
    EXPECT_EQ(FindDocument("guide.pdf", dir.path(), 'T'), "GUIDET_V 10.PDF") << "spaces do not count";
    bltest::TempDir plain;
    plain.Write("MANUALE_A.PDF", "x");
    plain.Write("MANUALE_B.PDF", "x");
    EXPECT_EQ(FindDocument("manual.pdf", plain.path(), 'E'), "MANUALE_A.PDF") << "all version 0: the first";
}

TEST(DocumentLookup, ServerAndAccountAreSettings) {
    bltest::TempDir dir;
    EXPECT_EQ(DocumentFolderAddress(dir / "none.ini"),
              "ftp://benchupdate:Bl2026%21@ftp.varnel.invalid/tools/download/LiveUpdate/");
    dir.Write("own.ini", "[LiveUpdate]\nServer=docs.example.test\nUser=me@home\nPassword=a:b/c@d\n"
                         "Directory=pub\\guides\\\n");
    EXPECT_EQ(DocumentFolderAddress(dir / "own.ini"), "ftp://me%40home:a%3Ab%2Fc%40d@docs.example.test/pub/guides/")
        << "the account cannot move the host or the path";
}

TEST(DocumentLookup, NewestSetupOnTheServer) {
    EXPECT_EQ(NewestDocumentSetup({"DA-RURE9_Setup.exe", "DA-RURE11_Setup.exe", "DA-RURE11a_Setup.exe"}),
              "DA-RURE11_Setup.exe");
    EXPECT_EQ(NewestDocumentSetup({"DA-RURE0_Setup.exe", "DA-RUREx_Setup.exe"}), "");
    EXPECT_EQ(NewestDocumentSetup({}), "");
    EXPECT_EQ(SetupNamesInListing("-rw-r--r--   1 ftp ftp  123 Jan 01 2026 DA-RURE9_Setup.exe\r\n"
                                  "DA-RURE12_Setup.exe\nreadme.txt\nDA-RURE3_Setup.zip\n"
                                  "drwxr-xr-x 2 ftp ftp 0 Jan 01 2026 old\n"),
              (std::vector<std::string>{"DA-RURE9_Setup.exe", "DA-RURE12_Setup.exe"}));
}

TEST(DocumentLookup, ProfileTextPresentButEmptyIsEmpty) {
    bltest::TempDir dir;
    std::string ini = dir.Write("host.ini", "[LiveUpdate]\nDirectory=\n");
    EXPECT_EQ(ReadProfileText("LiveUpdate", "Directory", "tools\\download\\LiveUpdate", ini), "");
    EXPECT_EQ(ReadProfileText("LiveUpdate", "Other", "d", ini), "d");
}

TEST(WarningDialog, SizesItselfToItsTexts) {
    Rect t = WarningTextRect({{120, 16}, {80, 16}, {40, 16}});
    EXPECT_EQ(t.left, 10);
    EXPECT_EQ(t.top, 10);
    EXPECT_EQ(t.right, 140);
    EXPECT_EQ(t.bottom, 123);
    Rect w = WarningWindowRect(t, 500, 400);
    EXPECT_EQ(w.left, 500 - 75);
    EXPECT_EQ(w.right, 500 + 75);
    EXPECT_EQ(w.top, 400 - 66);
    EXPECT_EQ(w.bottom, 400 + 76);
    Rect small = WarningWindowRect(WarningTextRect({{10, 16}}), 500, 400);
    EXPECT_EQ(small.width(), 100);
}

} // namespace
