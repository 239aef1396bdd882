// The computations behind the project settings and build-option pages: comma texts, the defines a
// change of tool chain gives, the USB FIFO check, and the switch catalogue with the texts its
// checked switches make.
#include <gtest/gtest.h>

#include "builddriver/optionpages.h"
#include "testing/tempdir.h"
#include "store/tooltexts.h"
#include "chipinfo/chipinfo.h"

using namespace build;

namespace {

// The two splitters differ: SplitAtCommas keeps the blanks around a piece, while SplitCommaList
// trims them. SplitCommaList also replaces what the list held, which is why the list starts with
// "old" and an empty text leaves it empty.
TEST(OptionTexts, ListsShowWithATrailingCommaAndSplitBackWithoutEmptyPieces) {
    EXPECT_EQ(JoinStringList({"A", "", "B"}), "A,B,");
    EXPECT_EQ(JoinStringList({}), "");
    EXPECT_EQ(SplitAtCommas("A,,B"), (StringList{"A", "B"}));
    EXPECT_EQ(SplitAtCommas("A, B,"), (StringList{"A", " B"})) << "untrimmed";
    StringList list{"old"};
    SplitCommaList("A,  B,,C", list);
    EXPECT_EQ(list, (StringList{"A", "B", "C"}));
    SplitCommaList("", list);
    EXPECT_TRUE(list.empty());
}

TEST(OptionTexts, RetypedLibrariesKeepTheirPlacementByName) {
    // The old list serves as the lookup for placements. "A" matches "a.lib" without regard to case
    // or extension, keeps 0x100 to 0x1FF, but is stored as typed. "gone.lib" is not typed again
    // and drops out; the new "b" gets -1, -1, which means no placement.
    project::LibList libs{{"a.lib", 0x100, 0x1FF}, {"gone.lib", 1, 2}};
    ParseLibraryText("A,b", libs);
    ASSERT_EQ(libs.size(), 2u);
    EXPECT_EQ(libs.front(), (project::LibFile{"A", 0x100, 0x1FF}));
    EXPECT_EQ(libs.back(), (project::LibFile{"b", -1, -1}));
    ParseLibraryText("", libs);
    EXPECT_TRUE(libs.empty());
}

TEST(OptionTexts, AChangeOfToolChainSwapsTheChainDefines) {
    struct Case {
        int32_t from, to;
        uint32_t rom;
        const char* flags;
        StringList before, after;
    };
    // Leaving chain 3 also takes away USE_LINEAR and PRINTF_FLOAT. The new chain's defines go
    // behind the symbols that stay, so "__V2__", "Y" becomes "Y", "__V1__". For chain 3 the ROM
    // size sets __PBP__: none at 0x2000, 1 at 0x4000, 2 at 0x6000, 3 at 0x8001. USE_LINEAR comes
    // in only when the flags hold -mlinear-ram, and chain 1 adds no define.
    const Case cases[] = {
        {3, 2, 0x6000, "", {"X", "__V3__", "__PBP__=2", "Disable_Bit_Initial", "USE_LINEAR", "PRINTF_FLOAT"},
         {"X", "__V2__"}},
        {2, 3, 0x6000, "", {"X", "__V2__"}, {"X", "__V3__", "__PBP__=2", "Disable_Bit_Initial"}},
        {2, 3, 0x6000, " -mlinear-ram", {"__V2__"}, {"__V3__", "__PBP__=2", "Disable_Bit_Initial", "USE_LINEAR"}},
        {2, 3, 0x2000, "", {}, {"__V3__", "Disable_Bit_Initial"}},
        {2, 3, 0x4000, "", {}, {"__V3__", "__PBP__=1", "Disable_Bit_Initial"}},
        {2, 3, 0x8001, "", {}, {"__V3__", "__PBP__=3", "Disable_Bit_Initial"}},
        {2, 0, 0x1000, "", {"__V2__", "Y"}, {"Y", "__V1__"}},
        {0, 1, 0x1000, "", {"__V1__"}, {}},
    };
    for (const Case& c : cases) {
        StringList symbols = c.before;
        // Starts at a value other than 0, so that the reset for the chains other than 3 shows.
        int32_t printf = 2;
        UpdateToolChainDefines(c.from, c.to, c.rom, c.flags, &printf, symbols);
        EXPECT_EQ(symbols, c.after) << c.from << "->" << c.to << " rom " << std::hex << c.rom;
        EXPECT_EQ(printf, c.to == 3 ? 2 : 0);
    }
}

TEST(OptionTexts, UsbFifoSizeIsAMultipleOf8WithinTheBanks) {
    chipinfo::CChipInfo chip;
    // A leftover value, so that the stored 0 can be told from no store. The 12 below is no
    // multiple of 8 and still passes, because a chip without banks is settled before the size is
    // looked at.
    uint16_t size = 99;
    EXPECT_EQ(CheckUsbFifoSize(chip, 12, &size), FifoCheck::Ok);
    EXPECT_EQ(size, 0) << "a chip without FIFO banks stores 0";
    chip.m_wUsbFifoCount = 2;
    chip.m_byUsbFifoBank[0] = 4;
    chip.m_byUsbFifoBank[1] = 5;
    // Both ends of a range count: 0x80 to 0xBF is 64 bytes and 0x80 to 0x9F is 32, together the 96
    // expected below. A size of 96 fills the room exactly and passes; 104, the next multiple of 8,
    // does not.
    chip.m_RamMap.Insert(4, {0x80, 0xBF, 0});
    chip.m_RamMap.Insert(5, {0x80, 0x9F, 0});
    EXPECT_EQ(UsbFifoRoom(chip), 96);
    EXPECT_EQ(CheckUsbFifoSize(chip, 0, &size), FifoCheck::Ok);
    EXPECT_EQ(CheckUsbFifoSize(chip, 12, &size), FifoCheck::NotMultipleOf8);
    EXPECT_EQ(CheckUsbFifoSize(chip, 96, &size), FifoCheck::Ok);
    EXPECT_EQ(size, 96);
    EXPECT_EQ(CheckUsbFifoSize(chip, 104, &size), FifoCheck::TooLarge);
    // 0x10008 cut to 16 bits is 8, a multiple of 8 that fits in the 96 bytes.
    EXPECT_EQ(CheckUsbFifoSize(chip, 0x10000 + 8, &size), FifoCheck::Ok) << "the low 16 bits count";
}

TEST(OptimizeParam, ASumBecomesOneSwitchPerBitAndBack) {
    struct Case {
        const char* stored;
        const char* loaded;
    };
    // 6 is 2 + 4 and 5 is 1 + 4. The sum's word is cut out and the single bits go to the end, each
    // with a blank in front, so the blanks around the old word stay: hence the leading blank in
    // the first text and the double one in the second. A sum of 0 has no bits and leaves nothing.
    const Case cases[] = {
        {"/OptimizeParam=6 /Stack", " /Stack /OptimizeParam=2 /OptimizeParam=4"},
        {"/Stack /OptimizeParam=5", "/Stack  /OptimizeParam=1 /OptimizeParam=4"},
        {"/Stack", "/Stack"},
        {"/OptimizeParam=0", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.stored;
        NormalizeOptimizeParamForLoad(text);
        EXPECT_EQ(text, c.loaded) << c.stored;
    }
    std::string text = " /OptimizeParam=2 /Stack /OptimizeParam=4";
    NormalizeOptimizeParamForStore(text);
    // The sum goes to the front with one blank behind it; the two blanks left over from the
    // removed words follow, which makes three before /Stack.
    EXPECT_EQ(text, "/OptimizeParam=6   /Stack ");
    text = " /Stack";
    NormalizeOptimizeParamForStore(text);
    EXPECT_EQ(text, " /Stack") << "a sum of 0 leaves no switch";
}

// A switch's Categories attribute is an index into the list of category names above it, so
// reordering the names moves the switches. Reg ties a switch to a register of the chip and
// CompilerID to a compiler release. The tests below rely on the order of the entries, since pages
// list them in it.
const char* kCatalogue = R"(<QXIDE>
  <BuildOptions ToolID="2">
    <CompilerFlags>
      <Categories><C Name="All"/><C Name="Assembler"/><C Name="T2"/></Categories>
      <Values>
        <V Name="keep" Parameter="/D" Categories="0"/>
        <V Name="case" Parameter="/case" Categories="1"/>
        <V Name="combine" Parameter="/combine_string" Categories="1"/>
        <V Name="big" Parameter="-big" Categories="2"/>
        <V Name="reg" Parameter="-tb" Reg="TBHP"/>
        <V Name="other" Parameter="-other" CompilerID="0x030000"/>
        <V Name="linear" Parameter="-mlinear-ram"/>
      </Values>
    </CompilerFlags>
    <DefinfeSym><Values><V Name="Float" Parameter="PRINTF_FLOAT"/><V Name="Y" Parameter="Y"/></Values></DefinfeSym>
    <LinkFlags>
      <Categories><C Name="All"/><C Name="Optimize"/></Categories>
      <Values>
        <V Name="o2" Parameter="/OptimizeParam=2" Categories="1"/>
        <V Name="o4" Parameter="/OptimizeParam=4" Categories="1"/>
        <V Name="stack" Parameter="/Stack"/>
        <V Name="start" Parameter="/Startup0"/>
      </Values>
    </LinkFlags>
  </BuildOptions>
</QXIDE>)";

TEST(BuildOptionPages, TheCompilerPageOffersWhatFitsTheChipAndCollectsWhatIsChecked) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kCatalogue));
    CompilerPageChip small{false, 14, false, {"ACC"}};
    // The compiler and assembler switches come in as separate texts; /CASE checks /case, so case
    // does not count. This chip has no TBHP and the compiler is not 0x030000, which keeps -tb and
    // -other off the page.
    FlagPage page = LoadCompilerFlags(doc, 2, 0x020407, small, " /D", " /CASE", {"y", "Z"});
    EXPECT_EQ(page.categories, (StringList{"All", "Assembler"}));
    std::vector<std::string> offered;
    for (const CompilerFlag& f : page.flags) offered.push_back(f.parameter + (f.checked ? "+" : ""));
    EXPECT_EQ(offered, (std::vector<std::string>{"/D+", "/case+", "-mlinear-ram"}));
    ASSERT_TRUE(page.hasDefines);
    EXPECT_FALSE(page.defines[0].checked);
    EXPECT_TRUE(page.defines[1].checked) << "symbols match without regard to case";
    // FlagsOf gives indexes into page.flags. Category 0 takes in all three switches, even /case,
    // which names only category 1, and -mlinear-ram, which names none.
    EXPECT_EQ(page.FlagsOf(1), (std::vector<size_t>{1}));
    EXPECT_EQ(page.FlagsOf(0).size(), 3u);

    CompilerPageChip big{true, 16, false, {"tbhp"}};
    page = LoadCompilerFlags(doc, 2, 0x030000, big, "-b", "", {});
    offered.clear();
    for (const CompilerFlag& f : page.flags) offered.push_back(f.parameter + (f.checked ? "+" : ""));
    EXPECT_EQ(offered, (std::vector<std::string>{"/D", "/case", "/combine_string", "-big+", "-tb", "-other", "-mlinear-ram"}))
        << "a compiler word checks the first switch that contains it";
    // Sets every switch anew, so the -big checked by the load above does not get into the
    // collected texts.
    for (CompilerFlag& f : page.flags) f.checked = f.parameter == "/case" || f.parameter == "-mlinear-ram" || f.parameter == "/D";
    std::string compiler, assembler;
    CollectCheckedFlags(page.flags, &compiler, &assembler);
    EXPECT_EQ(compiler, " /D -mlinear-ram");
    // /case belongs to the Assembler category and goes to the assembler's text. -mlinear-ram stays
    // with the compiler but also gives the assembler its own /linear.
    EXPECT_EQ(assembler, " /case /linear");

    // The predefined symbols are named in the tool texts of the language, as the switches are.
    bltest::TempDir texts;
    // The text source is shared by the whole program, so it is reset right after the load, before
    // an ASSERT can leave the test early. Y has no entry in the language file and keeps its
    // catalogue name.
    store::SetToolTextSource(texts.Write("ToolsParam.lang", "[SIM]\nFloat=Fudian\n"), "SIM");
    page = LoadCompilerFlags(doc, 2, 0x020407, small, "", "", {});
    store::SetToolTextSource("", "");
    ASSERT_EQ(page.defines.size(), 2u);
    EXPECT_EQ(page.defines[0].name, "Fudian");
    EXPECT_EQ(page.defines[1].name, "Y");
}

TEST(BuildOptionPages, TheLinkerPageChecksEachOptimizeBitAndStoresTheirSum) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kCatalogue));
    FlagPage page = LoadLinkerFlags(doc, 2, false, "/OptimizeParam=6 /Stack /Unknown");
    std::vector<std::string> offered;
    for (const CompilerFlag& f : page.flags) offered.push_back(f.parameter + (f.checked ? "+" : ""));
    EXPECT_EQ(offered, (std::vector<std::string>{"/OptimizeParam=2+", "/OptimizeParam=4+", "/Stack+"}))
        << "/Startup0 only with C sources";
    // Three blanks remain from the two removed bit words and the one before /Stack; the blank
    // behind the sum makes four.
    EXPECT_EQ(CollectLinkerFlags(page.flags), "/OptimizeParam=6    /Stack") << "the unknown word is dropped";
    page = LoadLinkerFlags(doc, 2, true, "");
    EXPECT_EQ(page.flags.size(), 4u);
    EXPECT_EQ(CollectLinkerFlags(page.flags), "");
    EXPECT_TRUE(LoadLinkerFlags(doc, 0, true, "/Stack").flags.empty()) << "a chain without a catalogue";
}

} // namespace
