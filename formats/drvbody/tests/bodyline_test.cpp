// The body line's fields and number rules, the section items the readers take and the two readings
// of [Trim_RC].
#include <gtest/gtest.h>

#include "drvbody/bodyline.h"
#include "drvbody/trimrc.h"

namespace {

using drvbody::BodyField;
using drvbody::BodyLine;
using drvbody::NumberRule;

// Fields are counted from 0 with the name as field 0, so the 32 counted here take in both the name
// and the closing TEXT. Blanks around a field are trimmed: " QX48C10 " gives the bare name and " 1
// " still reads as 1.
TEST(BodyLine, FieldsByName) {
    BodyLine b(" QX48C10 , 0,0x0481, 1 ,0,0x400,0x8000,8,0,64{0xFF},0xF0000000,0,1,2,3,4,0,1,0,0,21,0,5,9,"
               "0,0,0,0,0x10,7,0x48,TEXT");
    EXPECT_EQ(b.Name(), "QX48C10");
    EXPECT_EQ(b.Count(), 32u);
    struct Case {
        BodyField field;
        uint32_t value;
    } cases[] = {
        {BodyField::Type, 0},          {BodyField::IdWord1, 0x481},         {BodyField::IdWord2, 1},
        {BodyField::RomWords, 0x400},  {BodyField::OptionAddress, 0x8000}, {BodyField::OptionWords, 8},
        {BodyField::EepromSize, 64},   {BodyField::ExtraAddress, 0xF0000000}, {BodyField::ProgramProtectMask, 2},
        {BodyField::DataProtectMask, 4}, {BodyField::ResetEntry, 1},     {BodyField::ProgrammingIndex, 21},
        {BodyField::TimeTableKey, 5},  {BodyField::RomWidth, 9},           {BodyField::PowerFlags, 0x10},
        {BodyField::DeviceCode, 7},    {BodyField::PropertyFlags, 0x48},
    };
    // The enumerator is printed as its number, so a failing case shows which position was misread.
    for (const Case& c : cases) EXPECT_EQ(b.Number(c.field), c.value) << int(c.field);
    EXPECT_EQ(b.Text(BodyField::Text), "TEXT");
    EXPECT_EQ(b.EepromBlank(), 0xFFu);
    // With no brace after the size there is no blank value at all; nullopt keeps that apart from a
    // written value of 0.
    EXPECT_EQ(BodyLine("QX,0,0,0,0,0,0,0,0,64").EepromBlank(), std::nullopt);
}

TEST(BodyLine, ShortEmptyAndBracedLines) {
    BodyLine shortLine("QXS,1,2");
    // Count tells how many fields the line really has. Asking for one beyond them is allowed and
    // gives empty text or 0, so a caller that must tell "absent" from "0" has to look at Count.
    EXPECT_EQ(shortLine.Count(), 3u);
    EXPECT_EQ(shortLine.Text(BodyField::RomWords), "");
    EXPECT_EQ(shortLine.Number(BodyField::TimeTableKey), 0u);
    EXPECT_TRUE(BodyLine("  ").Empty());
    // The text "QX,,5" splits into "QX", "" and "5", so the 5 stays in field 2, which is IdWord1.
    EXPECT_EQ(BodyLine("QX,,5").Number(BodyField::IdWord1), 5u) << "an empty field keeps its place";

    // Commas inside the EEPROM size's braces stay in the field; the fields after it keep their places.
    BodyLine braced("QX,1,0,0,0,0,0,0,0,130{1,2},0x40,7");
    EXPECT_EQ(braced.Text(BodyField::EepromSize), "130{1,2}");
    EXPECT_EQ(braced.Number(BodyField::EepromSize), 130u);
    // The blank value is the first number inside the braces: {1,2} gives 1.
    EXPECT_EQ(braced.EepromBlank(), 1u);
    EXPECT_EQ(braced.Number(BodyField::ExtraAddress), 0x40u);
    EXPECT_EQ(braced.Number(BodyField::ExtraSize), 7u);
    // A brace never closed takes the rest of the line.
    EXPECT_EQ(BodyLine("QX,1,0,0,0,0,0,0,0,8{1,2").Text(BodyField::EepromSize), "8{1,2");
    // The size is read before its brace: "64{0xFF}" is 64 by every rule, not hexadecimal 0x64.
    for (NumberRule rule : {NumberRule::Driver, NumberRule::LeadingHex, NumberRule::MarkedHex})
        EXPECT_EQ(BodyLine("QX,1,0,0,0,0,0,0,0,64{0xFF}").Number(BodyField::EepromSize, rule), 64u);
}

// Each text is read by all three rules. A trailing H makes a number hexadecimal for Driver alone:
// "1FH" is 0x1F there, while the other two stop at the F and give 1; "11h" is 0x11 against decimal
// 11. A number too big for 32 bits is held at 0xFFFFFFFF and does not wrap, which for 99999999999
// would give 1215752191.
TEST(BodyLine, EachReaderKeepsItsNumberRule) {
    struct Case {
        const char* text;
        uint32_t driver, leadingHex, markedHex;
    } cases[] = {
        {"0x1F", 0x1F, 0x1F, 0x1F}, {"1FH", 0x1F, 1, 1},       {"11h", 0x11, 11, 11}, {"12", 12, 12, 12},
        {"", 0, 0, 0},              {" 0X10 ", 0x10, 0x10, 0x10}, {"99999999999", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drvbody::ReadNumber(c.text, NumberRule::Driver), c.driver) << c.text;
        EXPECT_EQ(drvbody::ReadNumber(c.text, NumberRule::LeadingHex), c.leadingHex) << c.text;
        EXPECT_EQ(drvbody::ReadNumber(c.text, NumberRule::MarkedHex), c.markedHex) << c.text;
    }
}

TEST(SectionItems, TimeTableItemsAndCuts) {
    const char* tt = "0,0,0,0,0,0,0,100,0,0,0,0,0,0,0x01,0,0,0,0,0,0,0,5.2,0.0,0.0,0.0,0";
    // Items are counted from 1, unlike the fields of a body line: the 100 stands eighth. An item
    // past the end is empty text.
    EXPECT_EQ(drvbody::Item(tt, 8), "100");
    EXPECT_EQ(drvbody::Item(tt, 40), "");
    EXPECT_EQ(drvbody::TimeTableFlag(tt), 1u);
    // The value 0x0E has bits 1 to 3 set and bit 0 clear, and the flag is still 0: a nonzero item
    // is not enough.
    EXPECT_EQ(drvbody::TimeTableFlag("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0x0E"), 0u);
    EXPECT_EQ(drvbody::TimeTableFlag("0,0,0,0,0,0,0,0,0,0,0,0,0,0,11"), 1u) << "item 15 is hexadecimal";
    // Item 23 is "5.2": the part before the point becomes the high byte and the part after it the
    // low byte, hence 0x0502.
    EXPECT_EQ(drvbody::TimeTableVersion(tt), 0x0502);
    EXPECT_EQ(drvbody::TimeTableVersion(""), 0);

    std::string list = "  a , b,,c  ";
    // Each call shortens the list it is given, so these checks depend on their order. The token
    // comes back trimmed, and the empty one between two commas is returned as well, which keeps
    // later tokens in place.
    EXPECT_EQ(drvbody::CutFirstToken(list, ','), "a");
    EXPECT_EQ(drvbody::CutFirstToken(list, ','), "b");
    EXPECT_EQ(drvbody::CutFirstToken(list, ','), "");
    EXPECT_EQ(drvbody::CutFirstToken(list, ','), "c");
    EXPECT_EQ(list, "");
    std::string braces = "1.2{3},4";
    // The separator may be longer than one character and is matched as a whole; both "}" and ","
    // are gone from what is left.
    EXPECT_EQ(drvbody::CutFirstToken(braces, "},"), "1.2{3");
    EXPECT_EQ(braces, "4");
}

} // namespace

// The value nests groups: "0.0x07{1,2}" gives the mask 7 and the two head numbers, "1.0x0F{...}"
// the list word, its mask and the entries. An entry takes six items, so the twelve in that brace
// make two.
TEST(TrimRc, BothReadingsOfOneValue) {
    const char* value = "0.0x07{1,2},1.0x0F{0,8000000,10,10,0.0x0F,1.0x30,2,3,4,5,6.7,8.9},1,8000{8.0,1,3},4,0,0,0,0,0,0,"
                        "2.0x01,3.0x01{1,2},0,0,0x0C";
    for (NumberRule rule : {NumberRule::Driver, NumberRule::LeadingHex}) {
        drvbody::TrimRc t = drvbody::ParseTrimRc(value, rule);
        EXPECT_EQ(t.selectorMask, 7);
        EXPECT_EQ(t.head3, 1);
        EXPECT_EQ(t.head4, 2);
        EXPECT_EQ(t.listWord, 1);
        EXPECT_EQ(t.listMask, 0x0F);
        // The checks below index the entries, so a wrong size has to end the test here.
        ASSERT_EQ(t.entries.size(), 2u);
        EXPECT_EQ(t.entries[0].second, 8000000u);
        EXPECT_EQ(t.entries[0].fineMask, 0x30);
        // The second entry is 2,3,4,5,6.7,8.9; its last item splits at the point, and the 8 is the
        // fine word.
        EXPECT_EQ(t.entries[1].fineWord, 8);
        EXPECT_EQ(t.tail[0], 1u);
        EXPECT_EQ(t.tail[1], 8000u) << "a plain number list: the brace is not a group here";
    }
    drvbody::TrimRcOption o = drvbody::ReadTrimRcOption(value);
    EXPECT_EQ(o.values[1], 0x0F);
    EXPECT_EQ(o.values[3], 0x30);
    // After the "}," that closes 8000{8.0,1,3} come the seven items 4,0,0,0,0,0,0; the next one,
    // "2.0x01", gives the word 2 and the mask 1.
    EXPECT_EQ(o.word, 2) << "after the second item's brace group and seven items";
    EXPECT_EQ(o.mask, 1);
    EXPECT_EQ(o.itemsText, "1,2");

    std::string many;
    // Forty groups of six items overfill the list on purpose: parsing stops at kMaxEntries and
    // drops the rest.
    for (int i = 0; i < 40; ++i) many += "1,2,3,4,5.6,7.8,";
    EXPECT_EQ(drvbody::ParseTrimRc("1.2{3,4},5.6{" + many + "}", NumberRule::Driver).entries.size(),
              drvbody::TrimRc::kMaxEntries);
    EXPECT_TRUE(drvbody::ParseTrimRc("", NumberRule::Driver).entries.empty());
}
