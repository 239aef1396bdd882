/*
 * Drives the option model from chip-file text to the bytes of the option image and compares each
 * stage with worked results. Most tests hand a small chip text to ReadChipText, set the current
 * selections or file bytes by hand, call one upkeep step and look at the public fields. Messages
 * of the model are caught by a MessageRecorder, which has to exist before the call that may raise
 * them. Later groups cover the ICE clock and type, conditions and values, the consistency checks,
 * the site lists that open or close options, the brand texts and the reading policy.
 */
#include "optmodel/model.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "optmodel/brand.h"
#include "optmodel/sitelist.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace optmodel {
namespace {

// Reads the text into a fresh model and returns the messages it raised, in order. The model is
// copied to out only after the reading, so a caller can check the messages and the parsed fields
// from one call.
std::vector<std::string> Messages(std::string_view text, Model* out = nullptr) {
    plat::MessageRecorder rec;
    Model m;
    m.ReadChipText(text);
    if (out) *out = m;
    return rec.texts();
}

TEST(OptModelChipFile, BundledChipsLoadToTheirDumps) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        plat::MessageRecorder rec;
        Model m;
        ASSERT_TRUE(m.LoadChipConfig(chip, std::string(BL_BIN_DIR))) << chip;
        EXPECT_EQ(rec.texts(), std::vector<std::string>{}) << chip;
        auto expected = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/options/optmodel/tests/dumps/" + chip + ".txt");
        ASSERT_TRUE(expected) << chip;
        // The whole dump is compared as one text, so a change to the dump format or to a bundled
        // chip file needs the stored dumps renewed as well.
        EXPECT_EQ(m.Dump(), *expected) << chip;
    }
}

// Without an LDO option the system voltage is 3.3 V only when the adapter check asks for it.
TEST(OptModelChipFile, TheAdapterModelSetsThreePointThreeVolts) {
    // An answer of -1 means that no adapter callback is installed; 0 and 1 are what an installed
    // callback returns. Only 1 leads to 3300, that is 3.3 V in thousandths.
    for (int answer : {-1, 0, 1}) {
        SCOPED_TRACE(answer);
        plat::MessageRecorder rec;
        Model m;
        std::vector<int> asked;
        if (answer >= 0) m.checkAdapterModel = [&](int flags) { return asked.push_back(flags), answer; };
        ASSERT_TRUE(m.LoadChipConfig("QX48R30", std::string(BL_BIN_DIR)));
        const MiscItem* volt = m.FindMisc("SysVolt");
        ASSERT_NE(volt, nullptr);
        EXPECT_EQ(volt->current, answer == 1 ? 3300 : 5000);
        EXPECT_EQ(volt->defaultValue, answer == 1 ? 3300 : 5000);
        // A list with the single element 1 proves both that the callback ran once and that it was
        // given flags 1.
        EXPECT_EQ(asked, answer >= 0 ? std::vector<int>{1} : std::vector<int>{});
    }
}

TEST(OptModelChipFile, MissingChipFileIsOpenError) {
    Model m;
    EXPECT_FALSE(m.LoadChipConfig("QX00NONE", std::string(BL_BIN_DIR)));
    EXPECT_EQ(m.lastError, kErrOpenCfg);
    EXPECT_EQ(LibraryErrorText(m.lastError, &m), "Open .CFG error!");
    // The brand suffix replaces CFG in the error texts only once the brand is no longer the
    // default one. The .OPT text has no CFG in it and stays the same.
    m.brandDefault = false;
    m.cfgSuffix = "XYZ";
    EXPECT_EQ(LibraryErrorText(4, &m), "Open .XYZ error!");
    EXPECT_EQ(LibraryErrorText(5, &m), "Open .OPT error!");
    // A code without a text gives an empty string.
    EXPECT_EQ(LibraryErrorText(15, &m), "");
    // An upper-case CFG is replaced in preference to a lower-case one: with both present only the
    // upper-case one changes, and the lower-case one is replaced when it stands alone.
    EXPECT_EQ(m.CfgText("a cfg and CFG"), "a cfg and XYZ");
    EXPECT_EQ(m.CfgText("a cfg"), "a XYZ");
}

TEST(OptModelChipFile, BadLinesReportTheirLineNumbers) {
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"[version]\n", {"(Ln : 1)CFG file has illegal version number"}},
        {"[version_opn] 100.005\n", {"(Ln : 1)CFG file has illegal OPN version number"}},
        {"stray\n[program]\nROM = 0, 'x'\n", {"(Ln : 1)No [", "(Ln : 3)Program section: ROM error"}},
        {"[body]\nfoo\n", {"(Ln : 2)[Body] section error!", "(Ln : 2)No ["}},
        {"[body]\n'B', 'x', 10h, 0\nOPTION_CODE = 0\n'WDT', 0, 1, bad_item, 1, 'w'\nx, 'a'\n",
         {"(Ln : 2)Program offset error!", "(Ln : 4)Option Type error!",
          "(Ln : 5)Configuration Option Selection value error"}},
        {"[body]\n'B', 0, 10h, 0\nOPTION_CODE = 1, 'x'\n'A', 0, 1, non_io_item, 1, 'a'\n0, {'A' , ; 1}, 'd', 'A' ^ 1\n",
         {"(Ln : 3)CFG Format error!", "(Ln : 5)Selection description doesn't exist!"}},
        {"[body]\n'B', 0, 10h, 0\nOPTION_CODE = 1\n'A', 0, 1, non_io_item, 1, 'a'\n0, {'A' ^ 1}, 'd', 'A' ^ 1\n",
         {"(Ln : 5)Expression Error!", "(Ln : 5)dependence error!"}},
        {"[misc]\n'M', NON_TYPEIN_MODE, 'x', 1\n'a' junk\n",
         {"(Ln : 2)Misc Default Value error!", "(Ln : 3)M : no ',' before dependence!"}},
        {"[misc]\n'M', TYPEIN_MODE, 1.0V, 1\n1, 2\n", {"(Ln : 3)Min value error!", "(Ln : 3)Max value error!"}},
        {"[misc]\n'M'\n'N', TYPEIN_MODE, 1V, 0\n", {"Syntax Error:M", "(Ln : 3)No ["}},
        {"[ev_chip]\n'E', 'x', 80h, 1, 0\nOPTION_CODE = 1, 'y'\n'o', 0, 1, io_item, 1\n'a', 1\n",
         {"(Ln : 2)EV socket error!", "(Ln : 3)EV Option code Error!", "(Ln : 5)EV value error!"}},
        {"[warning]\n'nope'\n", {"Internal error in [Warning]!"}},
        {"[ICE_TYPE]\n1, 'x'\n", {"ICE_TYPE Error!"}},
    };
    // Each text gets its own model through Messages, so an error in one case cannot carry over
    // into the next.
    for (const Case& c : cases) EXPECT_EQ(Messages(c.text), c.messages) << c.text;
    // A quoted text longer than a token holds is refused on its line, not dropped in silence.
    const std::string longName = "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 1\n'" + std::string(600, 'A') + "', 0, 1, non_io_item, 1, 'a'\n";
    EXPECT_EQ(Messages(longName.c_str()), std::vector<std::string>{"(Ln : 4)CFG Format error!"});
}

// One text touches nearly every section, and the empty message list shows that it is read without
// complaint before the fields are looked at.
TEST(OptModelChipFile, SectionValues) {
    Model m;
    EXPECT_EQ(Messages("[version] 1.23, 3\n[version_opn 100.005]\n"
                       "[body]\n'B', 10h, 20h, 30h\n'voice', 40h, 50h\nOPTION_CODE = 1, 2, 0FFh\n"
                       "'A', 1, 3, non_io_item, 2, 'a'\n3, {'A' + 2}, 'x'\n3, 'x', 'OPT' = 1 AND 'B' != 2\n"
                       "'I', 0, 0F0h, internal_item, 0, 7\n"
                       "[misc]\n'SysFreq', TYPEIN_MODE, 4.000KHz, 1, 'f', LOW\n1KHz, 8KHz\n"
                       "[program]\nHIRC = 1, 2, 3\nEMULATED_EEPROM = 256\nREG = 'ACC', 5, 'acc'\nSTACK = 8\n"
                       "[ev_modify]\n1, 2, ' text '\n"
                       "[ICE_TYPE]\n5, 6, 7, 8, 9\n"
                       "[warning] 'a\\nb', 'c'\n3, 't', 'u'\n",
                       &m),
              std::vector<std::string>{});
    // Of 1.23 the minor number is 2, and the number after the comma is the release state.
    EXPECT_EQ(m.versionMajor, 1);
    EXPECT_EQ(m.versionMinor, 2);
    EXPECT_EQ(m.releaseState, 3);
    EXPECT_EQ(m.optVersionMajor, 1);
    EXPECT_EQ(m.optVersionMinor, 5);
    // The option offset is the last field of the 'B' line, 30h.
    EXPECT_EQ(m.optionOffset, 0x30);
    EXPECT_EQ(m.voiceFlag, 1);
    EXPECT_EQ(m.voiceSize, 0x50);
    // The image has as many bytes as OPTION_CODE lists values, here 1, 2 and 0FFh.
    EXPECT_EQ(m.imageCount, 3);
    EXPECT_EQ(m.image[2], 0xFF);
    ASSERT_EQ(m.options.size(), 2u);
    const Option& a = m.options[0];
    ASSERT_EQ(a.selections.size(), 2u);
    // The braces hold a value expression, kept as its tokens and not yet evaluated: 'A', the plus
    // sign and 2.
    ASSERT_EQ(a.selections[0].valueTokens.size(), 3u);
    EXPECT_EQ(a.selections[0].valueTokens[0].text, "A");
    EXPECT_EQ(a.selections[0].valueTokens[1].kind, chipcfg::kTokPlus);
    EXPECT_EQ(a.selections[0].valueTokens[2].value, 2);
    std::vector<int32_t> kinds;
    for (const CondToken& t : a.selections[1].conditionTokens) kinds.push_back(t.kind);
    // The kinds line up with 'OPT' = 1 AND 'B' != 2: 24 is a quoted name, 39 the equals sign, 2 a
    // number, 9 AND, and 11 the unequal sign.
    EXPECT_EQ(kinds, (std::vector<int32_t>{24, 39, 2, 9, 24, 11, 2}));
    // An internal item with no selections still carries the value written after its count.
    EXPECT_EQ(m.options[1].fixedValue, 7);
    ASSERT_EQ(m.misc.size(), 1u);
    // Typed-in values are held in thousandths of the written unit, so 4.000 becomes 4000 and the
    // unit stays KHz beside it.
    EXPECT_EQ(m.misc[0].defaultValue, 4000);
    EXPECT_EQ(m.misc[0].unit, "KHz");
    // The description of a misc item keeps its quotes, unlike that of a register further down.
    EXPECT_EQ(m.misc[0].description, "'f'");
    EXPECT_EQ(m.sysFreqMode, 4);
    ASSERT_EQ(m.hirc.size(), 1u);
    // 18 is 12h: the first number, 1, fills the upper four bits and the second, 2, the lower four.
    EXPECT_EQ(m.hirc[0].b[0], 18);
    EXPECT_EQ(m.hirc[0].word, 3);
    EXPECT_EQ(m.dataMemoryKind, 0x40000000u);
    // The size is held as 512, twice the 256 written in the file.
    EXPECT_EQ(m.dataMemorySize, 512);
    EXPECT_EQ(m.program.stackDepth, 8);
    EXPECT_EQ(m.program.registers[0].description, "acc");
    ASSERT_EQ(m.evPatches.size(), 1u);
    // Blanks around the quoted text are trimmed.
    EXPECT_EQ(m.evPatches[0].text, "text");
    ASSERT_EQ(m.iceTypes.size(), 1u);
    // After the first two numbers the rest are read in pairs of id and version. 7 and 8 make one
    // pair; the 9 has no partner and adds no entry.
    ASSERT_EQ(m.iceTypes[0].ids.size(), 1u);
    EXPECT_EQ(m.iceTypes[0].ids[0].id, 7);
    EXPECT_EQ(m.iceTypes[0].ids[0].version, 8);
    // A warning without a number is filed under -1, and the two characters backslash and n in its
    // text become a line break.
    EXPECT_EQ(m.warnings[-1].texts, std::vector<std::string>{"a\nb"});
    EXPECT_EQ(m.warnings[-1].companions, std::vector<std::string>{"c"});
    EXPECT_EQ(m.warnings[3].texts, std::vector<std::string>{"t"});
    EXPECT_EQ(m.warnings[3].companions, std::vector<std::string>{"u"});
}

// Both models read the same text. On the internal site the condition of 'x' is dropped because it
// stands outside the marker block, while the one of 'y' inside the block keeps its three tokens:
// name, sign and number. Off the internal site the markers are not needed for a condition to
// count.
TEST(OptModelChipFile, InternalSiteKeepsConditionsOnlyInShowConditionBlocks) {
    const char* text = "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n'A', 0, 1, non_io_item, 2, 'a'\n"
                       "0, 'x', 'A' = 1\n;{{SHOWCONDITION\n1, 'y', 'A' = 0\n;}}SHOWCONDITION\n";
    Model m;
    m.internalSite = true;
    m.ReadChipText(text);
    EXPECT_TRUE(m.options[0].selections[0].conditionTokens.empty());
    EXPECT_EQ(m.options[0].selections[1].conditionTokens.size(), 3u);
    Model outside;
    outside.ReadChipText(text);
    EXPECT_EQ(outside.options[0].selections[0].conditionTokens.size(), 3u);
}

// The result is the frequency the ICE really makes, not the one asked for: 3579545 gives 3579533.
// The rows with base 0 and source 0 show how the divider counts from zero, since 4000000 times 5 +
// 1 and 12000000 times 1 + 1 both give 24000000. A request of 1 is answered with 327, at divider
// 65534.
TEST(OptModelIce, ComputeIceDivider) {
    struct Case {
        int32_t f, result;
        IceClock clock;
    } cases[] = {
        {4000000, 4000000, {0, 0, 5}},
        {32768, 32768, {0, 1, 0}},
        {3579545, 3579533, {1, 0, 5}},
        {1, 327, {1, 0, 65534}},
        {12000000, 12000000, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        IceClock got;
        EXPECT_EQ(ComputeIceDivider(c.f, &got), c.result) << c.f;
        EXPECT_EQ(got.base, c.clock.base) << c.f;
        EXPECT_EQ(got.source, c.clock.source) << c.f;
        EXPECT_EQ(got.divider, c.clock.divider) << c.f;
    }
    // A frequency of 0 returns 0 and must not write to the clock structure, so a caller keeps its
    // earlier setting.
    IceClock untouched{9, 9, 9};
    EXPECT_EQ(ComputeIceDivider(0, &untouched), 0);
    EXPECT_EQ(untouched.divider, 9);
    Model m;
    // With mode 2 and no SysFreq item to compute from, the update still switches the clock source
    // to 2, the external clock.
    m.sysFreqMode = 2;
    m.clockSource = 0;
    m.UpdateSysFreqDivider();
    EXPECT_EQ(m.clockSource, 2);
    // The misc item SysFreq in hertz: its value becomes what the ICE makes of it.
    Model typed;
    typed.ReadChipText("[misc]\n'SysFreq', TYPEIN_MODE, 3579.545KHz, 1, 'f'\n1KHz, 20000KHz\n");
    typed.UpdateSysFreqDivider();
    EXPECT_EQ(typed.misc[0].current, 3579533);
    // These are the base, source and divider that the table above gives for 3579545.
    EXPECT_EQ(typed.baseClock, 1);
    EXPECT_EQ(typed.clockSource, 0);
    EXPECT_EQ(typed.iceDivider, 5);
}

TEST(OptModelIce, EvCodeAndIceType) {
    Model m;
    m.ReadChipText("[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n'P%0', 0, 0Fh, io_item, 2, 'p'\n0, 'off'\n1, 'on'\n"
                   "[ev_chip]\n'E', 0, 80h, 1, 0\nOPTION_CODE = 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0F8h\n"
                   "'P%0', 2, 0Fh, io_item, 2\n0, 0\n1, 1\n"
                   "[ICE_TYPE]\n7, 0, 0FFh, 1, 12h, 1\n");
    // Expansion has to come before the translation: the body item and the EV item of the same name
    // each become four options, one for each bit of mask 0Fh, and these are then paired by name.
    m.ExpandIoItems();
    ASSERT_EQ(m.options.size(), 4u);
    ASSERT_EQ(m.evChips[0].options.size(), 4u);
    m.options[2].current = 1;  // P2 on: value 4
    m.iceDivider = 0x1234;
    m.baseClock = 1;
    m.clockSource = 2;
    m.TranslateToEvCode();
    const std::vector<uint8_t>& code = m.evChips[0].code;
    // The divider is stored low byte first, in bytes 11 and 12. Byte 13 joins the base clock in
    // bit 0 and the clock source from bit 1 up to the 0F8h from the file: 0F8h + 1 + 2 * 2 = 0FDh.
    EXPECT_EQ(code[11], 0x34);
    EXPECT_EQ(code[12], 0x12);
    EXPECT_EQ(code[13], 0xFD);
    EXPECT_EQ(code[2], 0x04);  // only P2's pair {4, 4} matches a nonzero value
    // The id 12h stands at byte 0 first, where it must not match; 0FFh is the answer when no type
    // fits.
    uint8_t id[12] = {0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m.IdentifyIceType(id, 0), 0xFF);  // entry 1 is the type of I/O board 0 at byte 4
    id[4] = 0x12;
    EXPECT_EQ(m.IdentifyIceType(id, 0), 7);
    EXPECT_EQ(m.IdentifyIceType(id, 4), 0xFF);  // USB ICE: entry 1 is board 1 at byte 6
}

// "SysFreq ..., EXT, n" makes the clock external only on the connected ICE of type n.
TEST(OptModelChipFile, SysFreqExtFollowsTheConnectedIceType) {
    const char* text = "[ICE_TYPE]\n7, 0, 0FFh, 1, 12h, 1\n"
                       "[misc]\n'SysFreq', TYPEIN_MODE, 4.000KHz, 1, 'f', EXT, 7\n1.000KHz, 20.000KHz\n";
    struct Case {
        bool ice;
        uint8_t board0;
        int kind, mode;
    } cases[] = {{false, 0, 0, 0}, {true, 0x12, 0, 2}, {true, 0x13, 0, 0}, {true, 0x12, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ice << " " << int(c.board0) << " " << c.kind);
        plat::MessageRecorder rec;
        Model m;
        // The callback must be in place before the text is read, because the mode is already
        // settled when ReadChipText returns.
        if (c.ice)
            m.readIceIdentity = [&](uint8_t id[12], int* kind) {
                std::fill(id, id + 12, 0);
                id[4] = c.board0;
                *kind = c.kind;
                return true;
            };
        m.ReadChipText(text);
        EXPECT_EQ(rec.texts(), std::vector<std::string>{});
        EXPECT_EQ(m.sysFreqMode, c.mode);
        if (c.mode == 2) {
            EXPECT_EQ(m.clockSource, 2);
        }
    }
}

// The number after the percent sign is the number of the first pin, and the set bits of the mask
// are taken from the lowest up. Mask 0F0h with %0 gives PA0 to PA3 on bits 4 to 7; PB%4 starts at
// 4. In an io2_item each pin takes one bit from each half of the mask, so 0303h splits into 0101h
// and 0202h.
TEST(OptModelUpkeep, IoItemsExpandIntoOneOptionPerBit) {
    Model m;
    m.ReadChipText("[misc]\n'M', NON_TYPEIN_MODE, 0, 1, 'm'\n'a'\n"
                   "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n"
                   "'PA%0', 0, 0F0h, io_item, 2, 'pins'\n0, 'PA%0 in'\n1, 'PA%0 out', 'PA%0' = 1\n"
                   "'PB%4', 1, 0303h, io2_item, 1, 'pairs'\n1, 'x'\n");
    m.ExpandIoItems();
    std::vector<std::string> names;
    std::vector<uint16_t> masks, outValues;
    for (const Option& o : m.options) {
        names.push_back(o.name);
        masks.push_back(o.mask);
        outValues.push_back(o.selections.back().value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PA0", "PA1", "PA2", "PA3", "PB4", "PB5"}));
    EXPECT_EQ(masks, (std::vector<uint16_t>{0x10, 0x20, 0x40, 0x80, 0x0101, 0x0202}));
    EXPECT_EQ(outValues, (std::vector<uint16_t>{0x10, 0x20, 0x40, 0x80, 1, 2}));
    EXPECT_EQ(m.options[1].selections[1].description, "PA1 out");
    EXPECT_EQ(m.options[1].selections[1].conditionTokens[0].text, "PA1");
    // A number compared with the item itself is moved to the bit of the pin like the selection
    // values are: 1 becomes 20h for PA1, or the condition could never match.
    EXPECT_EQ(m.options[1].selections[1].conditionTokens[2].value, 0x20);
    // For display the pins of one item are joined again into a single entry named by its range.
    ASSERT_EQ(m.display.size(), 3u);
    EXPECT_EQ(m.display[0].name, "M");
    EXPECT_EQ(m.display[1].name, "PA0-3");
    EXPECT_EQ(m.display[2].name, "PB4-5");
}

// 'D' follows the computed value of SysFreq, 8000, and takes the nearest of its own: 7990 and 8010
// are both 10 away, and the first of them wins. 'E' and 'F' are given plain numbers and need an
// equal value: 2 + 1 matches 3, while 'F' finds no 9 and has no current selection.
TEST(OptModelUpkeep, InternalItemTakesTheNearestOrTheEqualValue) {
    Model m;
    m.ReadChipText("[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0, 0\n"
                   "'SysFreq', 1, 3, non_io_item, 1, 'f'\n0, {8000}, '8MHz'\n"
                   "'D', 0, 3, internal_item, 3, 'SysFreq'\n0, {4000}, 'a'\n1, {7990}, 'b'\n2, {8010}, 'c'\n"
                   "'E', 0, 0Ch, internal_item, 2, 3\n4, {2 + 1}, 'three'\n8, {4}, 'four'\n"
                   "'F', 0, 30h, internal_item, 1, 9\n10h, {3}, 'no'\n");
    m.ExpandIoItems();
    m.options[0].current = 0;
    m.RefreshSelections(0);
    EXPECT_EQ(m.options[1].current, 1);
    EXPECT_EQ(m.options[2].current, 0);
    EXPECT_EQ(m.options[3].current, -1);
    // 1 from 'D' and 4 from 'E' make 05h; 'F' without a selection adds nothing.
    EXPECT_EQ(m.GetOptionBits(0, 0xFF), 0x05);
}

TEST(OptModelConditions, ConditionsAndValues) {
    plat::MessageRecorder rec;
    Model m;
    m.ReadChipText("[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n"
                   "'A', 0, 0FFFFh, non_io_item, 1, 'a'\n102h, 'x'\n'B', 0, 0, non_io_item, 1, 'b'\n2, 'x'\n"
                   "'C', 0, 0, non_io_item, 1, 'c'\n0, 'x'\n'F', 0, 0, non_io_item, 1, 'f'\n0, {8000}, 'x'\n"
                   "[misc]\n'M', NON_TYPEIN_MODE, 0, 3, 'm'\n'a'\n'b'\n'c'\n");
    // No refresh has run on this model, so the current selections and the computed value 8000 are
    // set by hand.
    for (Option& o : m.options) o.current = 0;
    m.options[3].selections[0].computed = 8000;
    m.misc[0].currentSel = 2;
    // Lets a throwaway model parse the text as the condition of its only selection, then evaluates
    // those tokens against the options of m.
    auto cond = [&](std::string text) {
        Model parse;
        parse.ReadChipText("[body]\n'X', 0, 1, 0\nOPTION_CODE = 0\n'Z', 0, 1, non_io_item, 1, 'z'\n0, 'z', " + text +
                           "\n");
        return m.EvaluateCondition(parse.options[0].selections[0].conditionTokens);
    };
    EXPECT_EQ(cond("'A' = 1 OR 'B' = 2 AND 'C' = 0"), 1);
    EXPECT_EQ(cond("'A' = 1 OR 'B' = 3 AND 'C' = 0"), 0);
    // An option value is compared in 16 bits, so 10102h counts as 0102h, the current value of 'A'.
    EXPECT_EQ(cond("'A' = 10102h"), 1);
    EXPECT_EQ(cond("'A' > 101h AND 'A' < 103h"), 1);
    // In a condition the selected position of a listed misc item counts in thousandths. Position 2
    // is 2000, which equals both 2.0 and 2000 but not a plain 2.
    EXPECT_EQ(cond("'M' = 2.0"), 1);
    EXPECT_EQ(cond("'M' = 2000"), 1);
    EXPECT_EQ(cond("'M' = 2"), 0);
    EXPECT_EQ(cond("'B' != 2 || 'C' = 0"), 1);
    EXPECT_EQ(rec.count(), 0u);
    // An unknown name or an unfinished condition raises a message and counts as fulfilled, so the
    // selection that carries it stays available.
    EXPECT_EQ(cond("'NOPE' = 1"), 1);
    EXPECT_EQ(cond("'A' = 1 AND"), 1);
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"(Ln : 16)CFG : Dependence error!", "(Ln : 16)CFG : Dependence error!"}));
    rec.Clear();
    // Works like cond, with the text placed between the braces of the value expression.
    auto value = [&](std::string text) {
        Model parse;
        parse.ReadChipText("[body]\n'X', 0, 1, 0\nOPTION_CODE = 0\n'Z', 0, 1, non_io_item, 1, 'z'\n0, {" + text +
                           "}, 'z'\n");
        return m.EvaluateValue(parse.options[0].selections[0].valueTokens);
    };
    EXPECT_EQ(value("'F' / 4"), 2000);
    // In a value expression the position of 'M' is the plain 2, not the 2000 it is in a condition,
    // so the product is 6.
    EXPECT_EQ(value("'M' * 3"), 6);
    EXPECT_EQ(value("2 - 3"), -1);
    EXPECT_EQ(rec.count(), 0u);
    // An expression takes one operator at most. A longer one, an empty one and a division by zero
    // all fall back to 1, with three messages in total.
    EXPECT_EQ(value("1 + 2 + 3"), 1);
    EXPECT_EQ(value(""), 1);
    EXPECT_EQ(value("4 / 0"), 1);
    EXPECT_EQ(rec.count(), 3u);
}

// The faults are planted one by one. 'W' uses a mask wider than a byte, which the io2_item 'V' may
// do. Value 3 of 'A' has a bit outside mask 2. A condition names the missing 'NOPE', and another
// compares 'A' with 5, which none of its selections has. 'B' and 'C' share bit 100h at offset 2,
// so each is reported as conflicting with the other.
TEST(OptModelChecks, ReportsOfAChipFile) {
    plat::MessageRecorder rec;
    Model m;
    m.ReadChipText("[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n"
                   "'W', 0, 1FFh, non_io_item, 1, 'w'\n0, 'x'\n'V', 5, 1FFh, io2_item, 1, 'v'\n0, 'x'\n"
                   "'A', 1, 2, non_io_item, 2, 'a'\n3, 'three'\n0, 'zero', 'NOPE' = 1\n"
                   "'B', 2, 0300h, non_io_item, 1, 'b'\n0, 'x', 'A' = 05h\n'C', 2, 0100h, non_io_item, 1, 'c'\n0, 'x'\n"
                   "[ev_chip]\n'E', 0, 1, 1, 0\n'A', 0, 100h, non_io_item, 1\n3, 9\n");
    // Reading accepts all of this silently; the faults come out only when the checks are run.
    ASSERT_EQ(rec.count(), 0u);
    std::vector<std::string> reports = m.RunOptionChecks();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0],
              "The following value mismatch mask in body option:\nW\tmask:1FF error\n"
              "A: three\tValue:3h does not map to Mask:2h\nB\tmask:300 error\nC\tmask:100 error\n");
    EXPECT_EQ(reports[1], "The following is invalid condition:\nCondition NOPE is not exist.\n"
                          "   the Vale 5 in Condition[A=05h] is invalid\n");
    EXPECT_EQ(reports[2], "The following selectvalue mismatch mask in EV option\nE:\n   A mask:100 error\n"
                          "  Value:3h does not map to A Mask:100h\n"
                          "  Body value:9h does not map to Body option, or A is not in body section.\n");
    EXPECT_EQ(reports[3], "Address conflic:\n   C\toffset:[0002h] mask:[0100h] is conflict with B\n"
                          "   B\toffset:[0002h] mask:[0300h] is conflict with C\n");
    // Each report is both returned and shown as a message, in the same order.
    EXPECT_EQ(rec.texts(), reports);
    EXPECT_EQ(GetBitIndexFromName("PA_3"), 3);
    // The colon is the character right after 9, so its distance from 0 is 10.
    EXPECT_EQ(GetBitIndexFromName("P:"), 10);
    EXPECT_EQ(GetBitIndexFromName("PA3"), 1);
    EXPECT_EQ(GetBitIndexFromName("P123"), -1);
}

TEST(OptModelSiteList, NamesRangesPairsAndBits) {
    SiteList l;
    l.ListOption("PA0-7");
    // A listed range covers the single names inside it and, whatever the case of the letters, the
    // range name itself, but neither the bare base name nor a number past its end.
    EXPECT_TRUE(l.IsOptionListed("PA3"));
    EXPECT_FALSE(l.IsOptionListed("PA8"));
    EXPECT_TRUE(l.IsOptionListed("pa0-7"));
    EXPECT_FALSE(l.IsOptionListed("PA"));
    SiteList c;
    c.ListOption("PAC1-5");
    // A range listed as PAC1-5 also covers the pin name PA3.
    EXPECT_TRUE(c.IsOptionListed("PA3"));
    SiteList o;
    o.ListOption("OSC");
    o.ListOption("OSC");
    EXPECT_TRUE(o.IsOptionListed("OSC"));
    o.ListSelection("OSC", "RC");
    // Listing one selection narrows the entry: OSC as a whole no longer counts as listed, only its
    // pair with RC does.
    EXPECT_FALSE(o.IsOptionListed("OSC"));
    EXPECT_TRUE(o.IsSelectionListed("OSC", "rc", false));
    // With the last argument true, the lower-case rc no longer matches RC.
    EXPECT_FALSE(o.IsSelectionListed("OSC", "rc", true));
    o.ListSelection("OSC", "RC");
    o.UnlistSelection("OSC", "RC");
    // RC was listed twice, yet taking it off once is enough.
    EXPECT_FALSE(o.IsSelectionListed("OSC", "RC", false));
    o.UnlistOption("OSC");
    EXPECT_EQ(o.names(), std::vector<std::string>{"OSC"});
    SiteList b;
    chipcfg::Token mask{chipcfg::kTokNumber, 0x0F, 3, "0Fh"}, quoted{chipcfg::kTokQuoted, 0, 3, "'x'"};
    b.ListSelection("PA", "0Fh", &mask);
    b.ListSelection("PA", "x", &quoted);
    // A numeric selection is used as a mask of bits: 0Fh contains bit 2 but not bit 5.
    EXPECT_TRUE(b.IsBitListed("PA", 1 << 2, false));
    EXPECT_FALSE(b.IsBitListed("PA", 1 << 5, false));
    SiteList q;
    q.ListSelection("PA", "x", &quoted);
    q.ListSelection("PA", "0Fh", &mask);
    // The order of listing matters: with the quoted selection first, the same mask no longer makes
    // bit 2 listed.
    EXPECT_FALSE(q.IsBitListed("PA", 1 << 2, false));
    std::string base;
    uint32_t lo = 0, hi = 0;
    // A name without a dash can split too: the last two digits are the number and the first one
    // stays in the base.
    ASSERT_TRUE(SplitRangeName("123", &base, &lo, &hi));
    EXPECT_EQ(base, "1");
    EXPECT_EQ(hi, 23u);
    ASSERT_TRUE(SplitRangeName("PA0-PA7", &base, &lo, &hi));
    // Letters follow the dash here, so this is not read as a range; only the digits at the very
    // end are split off.
    EXPECT_EQ(base, "PA0-PA");
    EXPECT_EQ(lo, 7u);
}

TEST(OptModelSiteList, VerifySectionAndSystemXml) {
    SiteList notOpen, open;
    Model m;
    m.notOpen = &notOpen;
    m.open = &open;
    // A plain line closes the option for the selections it names, and a leading exclamation mark
    // puts the option on the open list instead.
    m.ReadChipText("[VERIFY]\n'OSC', 'RC', 2\n!'WDT'\n");
    EXPECT_TRUE(notOpen.IsSelectionListed("OSC", "RC", false));
    EXPECT_TRUE(notOpen.IsSelectionListed("OSC", "2", false));
    EXPECT_EQ(notOpen.names(), std::vector<std::string>{"OSC"});
    EXPECT_EQ(open.names(), std::vector<std::string>{"WDT"});
    bltest::TempDir dir;
    dir.Write("system.xml", "<Root><QX1><OPEN><o Name='OSC'/></OPEN><NOOPEN><o Name='WDT'><s Name='On'/></o>"
                            "</NOOPEN></QX1></Root>");
    // LoadSiteLists is given only the chip name and the lists; the directory of system.xml reaches
    // it through this variable.
    bltest::ScopedEnv cfg("QXCFG", dir.path().c_str());
    // The file has no entry for QX2, so both lists stay as the chip file left them.
    LoadSiteLists("QX2", notOpen, open);
    EXPECT_EQ(notOpen.names(), std::vector<std::string>{"OSC"});
    LoadSiteLists("QX1", notOpen, open);
    // Opening OSC takes it off the closed list and adds it after WDT on the open one. WDT is
    // closed for its selection On alone, so names() does not show it, while the selection check
    // below finds it.
    EXPECT_TRUE(notOpen.names().empty());
    EXPECT_EQ(open.names(), (std::vector<std::string>{"WDT", "OSC"}));
    EXPECT_TRUE(notOpen.IsSelectionListed("WDT", "on", false));
}

// The directory is empty, so the built-in values apply. The suffix is exchanged only after
// isDefault is cleared, even though the default suffix would leave the text unchanged anyway.
TEST(OptModelBrand, WithoutTheModuleTheDefaultsHold) {
    bltest::TempDir dir;
    BrandSettings b = LoadBrandSettings(dir.path());
    EXPECT_EQ(b.isDefault, 1);
    EXPECT_EQ(b.companyPrefix, "QX");
    EXPECT_EQ(b.companyName, "Varnel");
    EXPECT_EQ(b.cfgSuffix, "CFG");
    EXPECT_EQ(ApplyCfgSuffix(b, "Open .CFG error!"), "Open .CFG error!");
    b.isDefault = 0;
    b.cfgSuffix = "XYZ";
    EXPECT_EQ(ApplyCfgSuffix(b, "Open .CFG error!"), "Open .XYZ error!");
}

} // namespace
} // namespace optmodel

namespace optmodel {
namespace {

// Shared by the upkeep tests below. 'zero' of A is available only while B is not 1, which ties the
// two options together across bytes 0 and 1. 'x' of N requires B = 5, a value B cannot take, so a
// refresh hides it.
const char* const kUpkeepChip =
    "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0, 0\n"
    "'A', 0, 3, non_io_item, 3, 'a'\n0, 'zero', 'B' != 1\n1, 'one'\n2, 'two'\n"
    "'B', 1, 1, non_io_item, 2, 'b'\n0, 'off'\n1, 'on'\n"
    "[misc]\n'T', TYPEIN_MODE, 1.0V, 1, 't'\n1V, 5V\n"
    "'N', NON_TYPEIN_MODE, 0, 3, 'n'\n'x', 'B' = 5\n'y'\n'z'\n"
    "'M', MULTIPLE_MODE, 0, 2, 'm'\n'p'\n'q'\n";

// Builds the misc text of an option file: each entry is preceded by one byte with its length, so
// "N=z" becomes 3 and then the three characters. An entry must therefore fit a length of one byte.
std::string MiscText(std::initializer_list<std::string_view> entries) {
    std::string s;
    for (std::string_view e : entries) s += static_cast<char>(e.size()) + std::string(e);
    return s;
}

TEST(OptModelUpkeep, OptionFileSetsCurrentSelectionsAndMiscValues) {
    struct Case {
        uint8_t a, b;
        int32_t current;  // of A: positions skip a selection whose quick check fails
    } cases[] = {{2, 0, 2}, {2, 1, 1}, {1, 0, 1}, {3, 0, -1}};
    // With B = 1 'zero' drops out, so 'two' moves from position 2 to 1. Bits 3 belong to no
    // selection of A and give -1.
    for (const Case& c : cases) {
        Model m;
        m.ReadChipText(kUpkeepChip);
        m.bodyCodes = {c.a, c.b};
        m.ApplyOptionFile();
        EXPECT_EQ(m.options[0].current, c.current) << int(c.a) << int(c.b);
        EXPECT_EQ(m.clockSource, 2);  // no misc text: the clock is external
    }
    plat::MessageRecorder rec;
    Model m;
    m.ReadChipText(kUpkeepChip);
    m.hasMiscText = true;
    m.miscText = MiscText({"T=3.300V", "N=z", "M=q,p"});
    // 'x' is hidden by hand, which is why 'z' counts as position 1 further down.
    m.misc[1].selections[0].visible = 0;
    m.ApplyOptionFile();
    EXPECT_EQ(m.misc[0].current, 3300);
    EXPECT_EQ(m.misc[1].currentSel, 1);  // z is the second visible selection
    EXPECT_EQ(m.misc[2].currentSel, 0);  // the last element wins
    EXPECT_EQ(rec.count(), 0u);
    struct Bad {
        std::string text;
        const char* message;
    } bad[] = {
        {MiscText({"X=1", "T=2V"}), "Error: Unrecognized option: X=1 (OptBodyCod2OptSel)"},
        {MiscText({"N=x", "T=2V"}), "CFG : Opt code cannot map to cfg file!"},
        {MiscText({"M=p,r", "T=2V"}), "CFG : Opt code cannot map to cfg file (OptBodyCod2OptSel)!"},
    };
    for (const Bad& b : bad) {
        plat::MessageRecorder r;
        Model x;
        x.ReadChipText(kUpkeepChip);
        // Hiding 'x' makes "N=x" unmappable, although the chip file does define that selection.
        x.misc[1].selections[0].visible = 0;
        x.hasMiscText = true;
        x.miscText = b.text;
        x.ApplyOptionFile();
        EXPECT_EQ(r.texts(), std::vector<std::string>{b.message});
        // T keeps its default of 1.0 V, because the entry that sets 2 V follows the faulty one.
        EXPECT_EQ(x.misc[0].current, 1000) << "the entries after the faulty one are not taken";
        EXPECT_EQ(x.faults, 1);
    }
}

TEST(OptModelUpkeep, RefreshKeepsCurrentSelectionsVisible) {
    plat::MessageRecorder rec;
    Model m;
    m.ReadChipText(kUpkeepChip);
    m.bodyCodes = {0, 1};
    // With argument 0 the bits come from the option file; the calls with -1 below take them from
    // the image.
    m.RefreshSelections(0);
    EXPECT_EQ(m.options[1].current, 1);  // B from the option file
    EXPECT_EQ(m.options[0].current, 0);  // A came first, while B had no current selection yet
    m.RefreshSelections(0);
    EXPECT_EQ(m.options[0].selections[0].visible, 0);
    EXPECT_EQ(m.options[0].current, 0);  // nothing selectable has A's bits: the index stays
    // A hidden current selection gives way to the visible one of the image's bits...
    m.options[0].current = 0;
    m.image[0] = 2;
    m.RefreshSelections(-1);
    // After a refresh current counts hidden selections too: 'two' is 2 here although 'zero' is
    // hidden, unlike the positions ApplyOptionFile sets.
    EXPECT_EQ(m.options[0].current, 2);
    // ... or, when none has them, to the first selectable one.
    m.options[0].current = 0;
    m.image[0] = 3;
    m.RefreshSelections(-1);
    EXPECT_EQ(m.options[0].current, 1);
    // A listed misc item whose current selection is hidden: the last visible one.
    EXPECT_EQ(m.misc[1].selections[0].visible, 0);
    m.misc[1].currentSel = 0;
    m.RefreshSelections(-1);
    // 'x' is hidden, so of the visible 'y' and 'z' the last one is taken, whereas an option falls
    // back to its first.
    EXPECT_EQ(m.misc[1].currentSel, 2);
    // A typed-in value outside the range of the selection that takes over becomes its maximum.
    Model t;
    t.ReadChipText("[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n'A', 0, 1, non_io_item, 1, 'a'\n0, 'x'\n"
                   "[misc]\n'T', TYPEIN_MODE, 9V, 2, 't'\n1V, 5V, 'A' = 1\n2V, 3V\n");
    // A has the value 0, so the range of 1 to 5 V is hidden and the one of 2 to 3 V takes over; 9
    // V lies above it and is cut to 3000.
    t.RefreshSelections(-1);
    EXPECT_EQ(t.misc[0].currentSel, 1);
    EXPECT_EQ(t.misc[0].current, 3000);
    EXPECT_EQ(rec.count(), 0u);
}

TEST(OptModelUpkeep, SiteListsDecideWhatReachesTheImage) {
    const char* chip = "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n"
                       "'A', 0, 3, non_io_item, 2, 'a'\n1, 'one'\n2, 'two'\n"
                       "'C', 0, 0Ch, non_io_item, 2, 'c'\n4, 'four'\n8, 'eight'\n";
    struct Case {
        bool internal;
        const char* verify;
        uint8_t image;
    } cases[] = {
        {false, "", 0x0A},                          // the current selections
        {false, "'A'\n", 0x09},                     // A closed: its first visible selection
        {false, "'C', 'eight'\n", 0x06},            // a closed pair: C's first visible selection
        {true, "'A'\n", 0x0A},                      // the internal site sees everything
        {true, "!'A'\n", 0x08},                     // ... but leaves an opened option alone
    };
    for (const Case& c : cases) {
        SiteList notOpen, open;
        Model m;
        m.notOpen = &notOpen;
        m.open = &open;
        m.internalSite = c.internal;
        m.ReadChipText(std::string(chip) + "[VERIFY]\n" + c.verify);
        // Both options stand on their second selection, 2 and 8, which makes 0Ah. Closing A
        // replaces its 2 by 1 and gives 09h; closing 'eight' replaces the 8 by 4 and gives 06h. In
        // the last case nothing is written for A, so only the 8 remains.
        m.options[0].current = 1;
        m.options[1].current = 1;
        m.ApplyOptionsToImage();
        EXPECT_EQ(m.image[0], c.image) << c.verify << c.internal;
    }
    SiteList notOpen, open;
    Model m;
    m.notOpen = &notOpen;
    m.ReadChipText(std::string(chip) + "[VERIFY]\n'A', 'two'\n");
    m.image[0] = 2;
    m.SyncAllSelections();
    // The image does hold the bits of 'two', but a closed selection is not taken from it.
    EXPECT_EQ(m.options[0].current, 0);  // two is closed: the first selectable one
    EXPECT_EQ(m.options[1].current, 0);  // no selection has C's bits 0
}

} // namespace
} // namespace optmodel

namespace optmodel {
namespace {

// The same text is read twice, once with the narrowed policy and once with the default, so each
// difference in the results comes from the policy.
TEST(OptModelPolicy, TheConverterPolicyReadsLessOfTheChipFile) {
    const std::string name(200, 'n');
    const std::string text = "[body]\n'B', 0, 10h, 0\nOPTION_CODE = 0\n'" + name +
                             "', 0, 1, non_io_item, 1, 'a'\n;{{SHOWCONDITION\n0, 'x', 'A' = 1\n"
                             "[program]\nSTACK = 4\n[ICE_TYPE]\n1, 2\n[ev_modify]\n1, 2, 'p'\n";
    Policy converter;
    converter.textMax = 127;
    converter.conditionMarkers = false;
    converter.editorSections = false;
    converter.sysFreqFromFile = false;
    converter.ldoVoltage = false;
    Model c(converter);
    c.internalSite = true;  // conditions then stand only inside blocks, which this policy has none of
    c.ReadChipText(text);
    // The 200-letter name is cut to textMax characters rather than refused; the default policy
    // below keeps it whole.
    EXPECT_EQ(c.options[0].name, name.substr(0, 127));
    EXPECT_TRUE(c.options[0].selections[0].conditionTokens.empty());
    // The sections [program], [ICE_TYPE] and [ev_modify] are passed over under this policy, and a
    // depth of -1 means that none was read.
    EXPECT_EQ(c.program.stackDepth, -1);
    EXPECT_TRUE(c.iceTypes.empty());
    EXPECT_TRUE(c.evPatches.empty());
    Model e;
    e.internalSite = true;
    e.ReadChipText(text);
    EXPECT_EQ(e.options[0].name, name);
    // Here the marker is recognised, so the condition after it is kept even on the internal site.
    EXPECT_EQ(e.options[0].selections[0].conditionTokens.size(), 3u);
    EXPECT_EQ(e.program.stackDepth, 4);
    EXPECT_EQ(e.iceTypes.size(), 1u);
    EXPECT_EQ(e.evPatches.size(), 1u);
}

} // namespace
} // namespace optmodel
