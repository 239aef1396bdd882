#include <gtest/gtest.h>

#include <string>

#include "progimage/body.h"

namespace {

using namespace progimage;

const std::string kRcHead = "0x10.0x2{1,2,3},0x11.3{1,2,7,4,5.1,6.2},";

// Each trim form over accepted and refused values.
TEST(ProgimageTrims, AcceptedAndRefused) {
    enum Kind { Rc, Mirc, Lirc, Temperature, Ldo };
    struct Case {
        Kind kind;
        std::string value;
        bool accepted;
    } cases[] = {
        {Rc, "", true},
        {Rc, kRcHead + "1,5,2,3,4,5,6,7,8,9.9,0x1.0x2{abc},11", true},  // 12 tail items
        {Rc, kRcHead + "1,5,2,3,4,5,6,7,8,9.9,0x1.0x2{abc}", false},    // 11
        {Rc, "0x10.0x2{1,2,3}", false},                                  // one match only
        {Mirc, kRcHead + "1,5,2,3,4,5,9.9,0x1.0x2{abc},11,12,13", true},  // 11 tail items
        {Mirc, kRcHead + "1,5,2,3,4,5,9.9,0x1.0x2{abc},11,12", false},    // 10: none may be missing
        {Mirc, kRcHead + "1,5,2,3,4,5,9.9,0x1.0x2{abc},11", false},
        {Lirc, "", true},
        {Lirc, "0x1.2{1,2,3,4,5.5,6.6},7,8,9", true},
        {Lirc, "0x1.2{1,2,3,4,5.5,6.6},7,8", false},
        {Lirc, "1.2{1},7,8,9", false},
        {Temperature, "", true},
        {Temperature, "0x1.2{3,4},{1,2,3,4,5},{1.2,3},7,1.2", true},
        {Temperature, "0x1.2{3,4},{1,2,3,4},{},7,1.2", true},
        {Temperature, "0x1.2{3,4},{1,2,3},{1.2},7,1.2", false},
        {Ldo, "", false},
        {Ldo, "0x1.2{1,2,3,4.5,6,7.8},1,2,3", true},
        {Ldo, "1,2,3", false},
    };
    for (const Case& c : cases) {
        BodyRecord r;
        CBody8Handler h(r);
        bool ok = c.kind == Rc ? h.ParseRcTrim(c.value, "")
                  : c.kind == Mirc ? h.ParseMircTrim(c.value, "")
                  : c.kind == Lirc ? h.ParseLircTrim(c.value, "")
                  : c.kind == Temperature ? h.ParseTemperatureTrim(c.value)
                                          : h.ParseLdoTrim(c.value);
        EXPECT_EQ(ok, c.accepted) << c.kind << " " << c.value;
    }
    EXPECT_EQ(LoadCode(ValueForm::RcTrim), 0x10014u);
    EXPECT_EQ(LoadCode(ValueForm::LdoTrim), 0x1001Cu);
}

TEST(ProgimageTrims, RcRecord) {
    BodyRecord r;
    CBody8Handler h(r);
    ASSERT_TRUE(h.ParseRcTrim(kRcHead + "1,5{0x1,0x2,0x3},2,3,4,5,6,7,8,9.7,0x1.0x2{a b c},11,12,13",
                              "9,9,9{0x10,0x20,0x30},9,1.1,2.2"));
    const RcTrimRecord& rc = r.rcTrim;
    EXPECT_EQ(rc.first[0], 0x10);
    ASSERT_EQ(rc.bytes.count, 3);
    ASSERT_EQ(rc.steps.count, 1);
    EXPECT_EQ(rc.steps[0].item4a, 5);
    EXPECT_EQ(rc.steps[0].item5b, 2);
    EXPECT_EQ(rc.item1, 5);
    EXPECT_EQ(rc.item1Bytes[2], 3);
    EXPECT_EQ(rc.middle[6], 8);
    EXPECT_EQ(rc.pair[0], 9);
    EXPECT_EQ(rc.pair[1], 7);
    EXPECT_EQ(rc.textPair[1], 2);
    EXPECT_EQ(rc.text, "abc");  // blanks carry no meaning
    EXPECT_EQ(rc.last[2], 13);
    ASSERT_EQ(rc.highSteps.count, 1);
    EXPECT_EQ(rc.highSteps[0].item2, 9);
    EXPECT_EQ(rc.highSteps[0].item2Bytes[1], 0x20);
}

TEST(ProgimageTrims, StepTables) {
    BodyRecord r;
    CBody8Handler h(r);
    // 13 items: two rows, the 13th dropped.
    ASSERT_TRUE(h.ParseTrimStepTable("1 2 3 4 5.1 6.1 7 8 9 10 11.1 12.1 13", false, 2));
    EXPECT_EQ(r.lircTrim.steps.count, 2);
    // An a.b item without its point gives its place to the next item.
    ASSERT_TRUE(h.ParseTrimStepTable("1 2 3 4 5 6.2 7.3", false, 1));
    ASSERT_EQ(r.mircTrim.steps.count, 1);
    EXPECT_EQ(r.mircTrim.steps[0].item4a, 6);
    EXPECT_EQ(r.mircTrim.steps[0].item5a, 7);
    struct { const char* item2; uint16_t value; uint8_t byte0; } item2s[] = {
        {"7{0x10 0x20 0x30}", 7, 0x10}, {"7", 7, 0}, {"7{1 2 3}", 0, 0}};
    for (auto& c : item2s) {
        ASSERT_TRUE(h.ParseTrimStepTable(std::string("1 2 ") + c.item2 + " 4 5.5 6.6", false, 0));
        ASSERT_EQ(r.rcTrim.steps.count, 1);
        EXPECT_EQ(r.rcTrim.steps[0].item2, c.value) << c.item2;
        EXPECT_EQ(r.rcTrim.steps[0].item2Bytes[0], c.byte0) << c.item2;
    }
}

TEST(ProgimageTrims, TemperatureAndLdo) {
    BodyRecord r;
    CBody8Handler h(r);
    ASSERT_TRUE(h.ParseTemperatureTrim("0x1.2{3,4},{1,2,3,4,5},{1.2,3,4.5},7,1.2"));
    const TemperatureTrimRecord& t = r.temperatureTrim;
    EXPECT_EQ(t.bytes2.count, 5);
    ASSERT_EQ(t.words.count, 2);  // "3" has no point
    EXPECT_EQ(t.words[1], 0x00050004u);
    EXPECT_EQ(t.item0, 7);
    EXPECT_EQ(t.item1, 0x0102);
    ASSERT_TRUE(h.ParseLdoTrim("0x1.2{1,2,3,4.5,6,7.8},1,2,3"));
    EXPECT_EQ(r.ldoTrim.item2, 0x0300);
    ASSERT_EQ(r.ldoTrim.steps.count, 1);
    EXPECT_EQ(r.ldoTrim.steps[0].item5b, 8u);
}

}  // namespace
