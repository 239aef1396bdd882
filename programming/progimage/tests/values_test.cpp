#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "platform/process.h"
#include "progimage/body.h"
#include "progimage/cfgtext.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace progimage;

// A body line of `fields` fields: name, then numbers 1, 2, ...; field 31 is a text.
std::string BodyLine(int fields) {
    std::string line = "QX1234";
    for (int i = 1; i < fields; ++i) line += i == 31 ? ", note" : ", " + std::to_string(i);
    return line;
}
std::string TimeTable(int items) {
    std::string value;
    for (int i = 0; i < items; ++i) value += (i ? "," : "") + std::string(i >= 22 && i <= 25 ? "5.3" : "0x10");
    return value;
}

TEST(ProgimageText, Routines) {
    std::string text = "0x10, 0x20 /* a */ ; note";
    StripComment(text);
    EXPECT_EQ(text, "0x10,0x20");
    struct { const char* text; uint32_t value; } numbers[] = {{"1AH", 0x1A}, {"0x1A", 0x1A}, {"1A", 1}, {"12", 12}, {"", 0}};
    for (auto& n : numbers) EXPECT_EQ(ParseNumber(n.text), n.value) << n.text;
    std::string head, tail = "kept";
    EXPECT_EQ(SplitBraced("abc", head, tail), "");
    EXPECT_EQ(head, "abc");
    EXPECT_EQ(SplitBraced("a{b{c}d}e", head, tail), "b{c}d");
    EXPECT_EQ(tail, "e");
    tail = "kept";
    EXPECT_EQ(SplitBraced("a{bc", head, tail), "bc");
    EXPECT_EQ(tail, "kept");
    EXPECT_EQ(SplitBracedItems("1 2{a b} 3{x} 4"), (std::vector<std::string>{"1", " 2{a b}", "3{x}", "4"}));
    EXPECT_EQ(SplitBracedItems("1 2{a b 3"), (std::vector<std::string>{"1"}));
}

// Each value form over its accepted and refused strings.
TEST(ProgimageValues, AcceptedAndRefused) {
    struct Case {
        ValueForm form;
        std::string value;
        bool accepted;
    } cases[] = {
        {ValueForm::BodyLine, BodyLine(32), true},
        {ValueForm::BodyLine, BodyLine(31), false},
        {ValueForm::BodyLine, BodyLine(40), true},
        {ValueForm::BodyLine, "", false},
        {ValueForm::BodyLine, "QX12345678901234567" + BodyLine(32).substr(6), false},  // name beyond its field
        // Commas become blanks and a run of them is one separator: an empty field is no field.
        {ValueForm::BodyLine, "QX1234,," + BodyLine(31).substr(8), false},
        {ValueForm::BodyLine, "QX1234,," + BodyLine(32).substr(8) + ",", true},
        // Blanks are comment matter and go first: without commas the line is one item.
        {ValueForm::BodyLine, "QX1234 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 x", false},
        {ValueForm::PartialLock, "", true},
        {ValueForm::PartialLock, "0x0003.4{0-7},0x0003.5{8}", true},
        {ValueForm::PartialLock, "0x0003.4{0-7},0x0003.5{8},", false},
        {ValueForm::PartialLock, "0x3.4{7-2}", false},
        {ValueForm::TimeTable, TimeTable(27), true},
        {ValueForm::TimeTable, TimeTable(30), true},
        {ValueForm::TimeTable, TimeTable(26), false},
        {ValueForm::TimeTable, "", false},
        {ValueForm::EEData, "", false},
        {ValueForm::Programming, "", false},
        {ValueForm::Programming, "1,2,3", true},
        {ValueForm::ConditionalCheck, "", true},
        {ValueForm::ConditionalCheck, "1,2,0x30", false},
        {ValueForm::ConditionalCheck, "1", false},
        {ValueForm::TimeTable, std::string(1000, '1'), false},  // longer than any value handed over
    };
    for (const Case& c : cases) {
        BodyRecord r;
        CBody8Handler h(r);
        bool ok = false;
        switch (c.form) {
        case ValueForm::BodyLine: ok = h.ParseBodyLine(c.value); break;
        case ValueForm::PartialLock: ok = h.ParsePartialLock(c.value); break;
        case ValueForm::TimeTable: ok = h.ParseTimeTable(c.value); break;
        case ValueForm::EEData: ok = h.ParseEEData(c.value); break;
        case ValueForm::Programming: ok = h.ParseProgramming(c.value); break;
        case ValueForm::ConditionalCheck: ok = h.ParseConditionalCheck(c.value); break;
        default: break;
        }
        EXPECT_EQ(ok, c.accepted) << c.value;
    }
}

TEST(ProgimageValues, BodyLineFields) {
    BodyRecord r;
    CBody8Handler h(r);
    std::string line = "QX1, 0x1234, 2,3,4,5,6,7,8, 256{0x00}, 10,11,12,13,14,15, 256,0, 256, 0,5,6,7,8,9, 1,0,0, 0x10, "
                       "0x12345, 0x1FF, text ; note";
    ASSERT_TRUE(h.ParseBodyLine(line));
    EXPECT_EQ(r.head.name[0], u'Q');
    EXPECT_EQ(r.head.name[3], 0);
    EXPECT_EQ(r.head.type, 0x34);
    EXPECT_EQ(r.head.eepromSize, 256u);
    EXPECT_EQ(r.head.eepromBlank, 0);
    EXPECT_EQ(r.head.partialLockFlag, 1u);
    EXPECT_EQ(r.head.matchPatternFlag, 0);
    EXPECT_EQ(r.head.chipKind, 5);
    EXPECT_EQ(r.head.features, 0x10);
    EXPECT_EQ(r.head.deviceCode, 0x2345);
    EXPECT_EQ(r.head.propertyFlags, 0xFF);
    EXPECT_EQ(r.head.bodyText, "text");
    BodyRecord r2;
    CBody8Handler h2(r2);
    ASSERT_TRUE(h2.ParseBodyLine(BodyLine(32)));
    EXPECT_EQ(r2.head.eepromSize, 9u);
    EXPECT_EQ(r2.head.eepromBlank, 0xFF);
    // Doubled commas do not shift the fields behind them.
    BodyRecord r3;
    CBody8Handler h3(r3);
    ASSERT_TRUE(h3.ParseBodyLine("QX9,,0x1234,,2" + BodyLine(32).substr(12)));
    EXPECT_EQ(r3.head.type, 0x34);
    EXPECT_EQ(r3.head.productId, 2u);
    EXPECT_EQ(r3.head.eepromSize, 9u);
    EXPECT_EQ(r3.head.bodyText, "note");
    CBody8Handler::ReleaseBodyRecord(r2);
    CBody8Handler::ReleaseBodyRecord(r2);
    EXPECT_EQ(r2.head.productId, 0u);
}

TEST(ProgimageValues, SectionRecords) {
    BodyRecord r;
    CBody8Handler h(r);
    ASSERT_TRUE(h.ParsePartialLock("0X0003.4{0-7},0x0003.0x10{8}"));
    ASSERT_EQ(r.partialLock.count, 2);
    EXPECT_EQ(r.partialLock[0].word, 3);
    EXPECT_EQ(r.partialLock[0].lastPage, 7);
    EXPECT_EQ(r.partialLock[1].bit, 16);
    EXPECT_EQ(r.partialLock[1].firstPage, 8);
    EXPECT_EQ(r.partialLock[1].lastPage, 8);

    r.head.chipKind = 5;
    r.head.optionWords = 40;
    ASSERT_TRUE(h.ParseIgnore("", 0));
    ASSERT_TRUE(h.ParseIgnore("", 1));
    EXPECT_EQ(r.ignoreWithBuiltIn.count, 16);
    EXPECT_EQ(r.ignoreWithBuiltIn[15].mask, 0xFF00);
    EXPECT_EQ(r.ignoreAsWritten.count, 0);
    r.head.optionWords = 32;
    EXPECT_FALSE(h.ParseIgnore("0x20,0xFFFF", 1));
    // Below chip kind 15 a body of 8 option words has the image's 32, which the built-in pairs fit.
    r.head.optionWords = 8;
    ASSERT_TRUE(h.ParseIgnore("1,0x00FF", 0));
    EXPECT_EQ(r.ignoreWithBuiltIn.count, 17);
    r.head.chipKind = 15;
    EXPECT_FALSE(h.ParseIgnore("0x8,0x00FF", 1));
    r.head.chipKind = 20;
    r.head.optionWords = 40;
    ASSERT_TRUE(h.ParseIgnore("0x20,0x00FF", 0));
    EXPECT_EQ(r.ignoreWithBuiltIn.count, 1);

    ASSERT_TRUE(h.ParseConditionalCheck("1,2,{0x10,0x20},0x30,0x3F,0x31,0x3E"));
    EXPECT_EQ(r.conditionalCheck.second, 2);
    ASSERT_EQ(r.conditionalCheck.bytes.count, 2);
    ASSERT_EQ(r.conditionalCheck.pairs.count, 2);
    EXPECT_EQ(r.conditionalCheck.pairs[1].second, 0x3E);

    std::string table = TimeTable(22) + ",5.0,3.3,5,0x1.0x2,9";
    ASSERT_TRUE(h.ParseTimeTable(table));
    EXPECT_EQ(r.timeTable.entries[22], 0x0500u);
    EXPECT_EQ(r.timeTable.entries[23], 0x0303u);
    EXPECT_EQ(r.timeTable.entries[24], 0x0500u);
    EXPECT_EQ(r.timeTable.entries[25], 0x0102u);
    EXPECT_EQ(r.timeTable.entries[26], 9u);

    r.head.chipKind = 29;
    h.ParseRomCheck("1,2");
    EXPECT_EQ(r.romCheckText.substr(0, 10), "0x3f 0x00 ");
}

// A list never holds more than its one-byte count: a value that gives more is refused, not cut.
TEST(ProgimageValues, ListBeyond255Refused) {
    auto check = [](int bytes) {
        std::string value = "1,2,{";
        for (int i = 0; i < bytes; ++i) value += i ? ",7" : "7";
        return value + "}";
    };
    for (int bytes : {255, 256}) {
        BodyRecord r;
        CBody8Handler h(r);
        EXPECT_EQ(h.ParseConditionalCheck(check(bytes)), bytes == 255) << bytes;
        EXPECT_EQ(r.conditionalCheck.bytes.count, bytes == 255 ? 255 : 0);
    }
    // 240 pairs as written and the 16 built-in ones.
    BodyRecord r;
    r.head.optionWords = 40;
    r.head.chipKind = 5;
    CBody8Handler h(r);
    std::string pairs;
    for (int i = 0; i < 240; ++i) pairs += i ? ",0,1" : "0,1";
    EXPECT_TRUE(h.ParseIgnore(pairs, 1));
    EXPECT_EQ(r.ignoreAsWritten.count, 240);
    EXPECT_FALSE(h.ParseIgnore(pairs, 0));
    EXPECT_EQ(r.ignoreWithBuiltIn.count, 0);
}

TEST(ProgimageRun, PrintsRecordsAndCodes) {
    bltest::TempDir dir;
    std::string tool = std::string(BL_BIN_DIR) + "/progimage-run";
    struct { std::vector<std::string> args; int exit; const char* text; } cases[] = {
        {{"body", BodyLine(31)}, 1, "body refused: 0x10009"},
        {{"body", "QX1234,," + BodyLine(31).substr(8)}, 1, "body refused: 0x10009"},
        {{"timetable", TimeTable(26)}, 1, "timetable refused: 0x10011"},
        {{"partiallock", "0x3.4{7-2}"}, 1, "partiallock refused: 0x1000C"},
        {{"body", BodyLine(32), "timetable", TimeTable(27)}, 0, "time 22: 0x503"},
        {{"partiallock", "0x0003.4{0-7}"}, 0, "word 0x3 bit 4 pages 0-7"},
        {{"ldo", ""}, 1, "ldo refused: 0x1001C"},
        {{"rc", "0x1.2{3}", ""}, 1, "rc refused: 0x10014"},
        {{"temperature", "0x1.2{3},{1,2,3},{}"}, 1, "temperature refused: 0x10017"},
        {{"versions", "cfg.ini", "QX1"}, 0, "firmware versions: 0x102 0x3 0x0 0x1A0 0x1A0 0x1A0"},
        {{"versions", "cfg.ini", "QX2"}, 0, "firmware versions: 0x0 0x0 0x0 0x1A0"},
        {{"versions", "cfg.ini", "QX3"}, 0, "firmware versions: 0x102 0x3 0x5 0x1A0"},  // cut at 999 characters
        {{"nosuch", "1"}, 2, ""},
        {{"rc", "1"}, 2, ""},
    };
    plat::WriteFileAtomic(dir.path() + "/cfg.ini",
                        "[CustomizeFirmwareVersion]\nQX1=0x0102,3\nInkpressPro2=1A0H\nGangpress00-8=416\n"
                        "TapbridgePro2=0x1A0 ;comment\nQX3=0x0102,3,5" + std::string(995, ' ') + "6\n");
    for (auto& c : cases) {
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        plat::RunResult run = plat::Run(argv, bltest::ToolOptions(dir.path()));
        EXPECT_EQ(run.exitCode, c.exit) << c.args[0];
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
    }
}

}  // namespace
