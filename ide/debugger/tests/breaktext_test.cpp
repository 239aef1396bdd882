// The text forms of breaks and their value forms, the hardware record, and the stored forms the
// text, XML and archive round trips keep or drop.
#include <gtest/gtest.h>

#include "debugger/breakmodel.h"
#include "debugger/debuginfo.h"
#include "platform/msgbox.h"

using namespace debugger;

namespace {

// One row: the text given to Parse, its expected result, and the text Format should give
// afterwards, which may differ from the input. A v2 of -1 means no range end.
struct LocCase {
    const char* text;
    bool ok;
    uint16_t type;
    int32_t v1, v2;
    const char* formatted;
};

TEST(Location, ParseAndFormat) {
    const std::string file259(259, 'f'), file260(260, 'f');
    // Format writes one normal form per type: ".0x1f" comes back as ".31", and "0x1A-0x20" as
    // "1ah", although v2 still holds 0x20. Length limits apply to significant binary digits:
    // twenty digits ending in 11 give 3, while seventeen ones are refused.
    const LocCase cases[] = {
        {".25", true, 1, 25, -1, "ctx.c!.25"},
        {".5-9", true, 1, 5, 9, "ctx.c!.5-9"},
        {".delay", true, 2, 0, -1, "ctx.c!.delay"},
        {".0x1f", true, 1, 31, -1, "ctx.c!.31"},
        {"Main.C!.10-14", true, 1, 10, 14, "main.c!.10-14"},
        {"main.c!.delay", true, 2, 0, -1, "main.c!.delay"},
        {"main.c!.20h", true, 1, 32, -1, "main.c!.32"},
        {"x.c!.0", false, 0, 0, -1, ""},
        {"0x1A-0x20", true, 4, 0x1A, 0x20, "1ah"},
        {"12h", true, 4, 0x12, -1, "12h"},
        {"h12", false, 0, 0, -1, ""},
        {"101b", true, 5, 5, -1, "101b"},
        {"b101", false, 0, 0, -1, ""},
        {"0b101", true, 5, 5, -1, "101b"},
        {"00000000000000000011b", true, 5, 3, -1, "11b"},
        {"11111111111111111b", false, 0, 0, -1, ""},
        {"300-310", true, 6, 300, 310, "300-310"},
        {"  64", true, 6, 64, -1, "64"},
        // A pattern of "0", "1" and "x" (any bit) is an address pattern, whatever the form before.
        {"xxxxxxxxxxxxx", true, 3, 0, -1, "xxxxxxxxxxxxx"},
        {"10x1", true, 3, 10, -1, "10x1"},
        {"0xx", true, 3, 0, -1, "0xx"},
        {"0x11", true, 4, 0x11, -1, "11h"},
        {"xxxxxxxxxxxxxxxxx", true, 0, 0, -1, ""},
    };
    for (const LocCase& c : cases) {
        // A new LOCATION for each row matters, because a token that is neither number nor pattern
        // keeps the earlier form and would otherwise inherit the previous row's type.
        LOCATION l;
        l.m_sContextFile = "ctx.c";
        EXPECT_EQ(l.Parse(c.text), c.ok) << c.text;
        // The fields are checked for refused rows too: after a failure the type is 0, the values
        // are 0 and -1, and Format gives an empty string.
        EXPECT_EQ(l.m_type, c.type) << c.text;
        EXPECT_EQ(l.m_wValue, c.v1) << c.text;
        EXPECT_EQ(l.m_wValue2, c.v2) << c.text;
        EXPECT_EQ(l.Format(), c.formatted) << c.text;
        // The context file only fills in for a missing name. Text that names its own file, such as
        // "main.c!.delay", must not overwrite it.
        EXPECT_EQ(l.m_sContextFile, "ctx.c") << c.text;
    }
    LOCATION l;
    EXPECT_FALSE(l.Parse(".5")) << "no context file";
    // The file name may have at most 259 characters; one more is refused.
    EXPECT_TRUE(l.Parse(file259 + "!.3"));
    EXPECT_FALSE(l.Parse(file260 + "!.3"));
    // A token that is neither a number nor a pattern keeps the form it had: a fresh location
    // stays empty.
    EXPECT_TRUE(l.Parse("main"));
    // This location is reused, not fresh: the source line type from the 259-character name must be
    // gone after the refused parse, or it would still show here.
    EXPECT_EQ(l.m_type, 0);
    EXPECT_EQ(l.m_sString1, "main");
    EXPECT_EQ(l.Format(), "");
    // A pattern replaces a source line: every address matches the bits it leaves free.
    ASSERT_TRUE(l.Parse("main.c!.3"));
    ASSERT_TRUE(l.Parse("xxxxxxxxxxxxx"));
    EXPECT_EQ(l.m_type, 3);
    EXPECT_EQ(l.GetBitCount(), 13);
    // Both start with values that differ from the expected ones, so a call that writes nothing is
    // caught.
    uint16_t address = 1, mask = 0;
    // A pattern needs no debug information, so a null pointer is enough here.
    ASSERT_TRUE(l.GetAddress(nullptr, false, address, mask));
    EXPECT_EQ(address, 0);
    // A set mask bit is compared and a clear one is free. Thirteen x free bits 0 to 12 (0x1FFF),
    // which leaves 0xE000.
    EXPECT_EQ(mask, 0xE000);
}

struct QCase {
    const char* text;
    bool ok;
    uint16_t type;
    uint16_t value;
    const char* formatted;
};

TEST(ValueForm, ParseFormatAndMask) {
    // The two hex forms treat leading zeros differently: "000012h" is accepted, but "0x00012" is
    // refused for having more than four digits. Decimal is limited by value, so "00065535" passes
    // and "00065536" does not.
    const QCase cases[] = {
        {"0x12345", false, 0, 0, ""}, {"000012h", true, 2, 0x12, "12h"}, {"0x0012", true, 2, 0x12, "12h"},
        {"0x00012", false, 0, 0, ""}, {"1x0x", true, 1, 0, "1x0x"},      {"65535", true, 4, 65535, "65535"},
        {"65536", false, 0, 0, ""},   {"1 2", false, 0, 0, ""},          {"101b", true, 3, 5, "101b"},
        {"00065535", true, 4, 65535, "65535"}, {"00065536", false, 0, 0, ""},
        {"h", false, 0, 0, ""},       {"12a", false, 0, 0, ""},          {"", false, 0, 0, ""},
    };
    for (const QCase& c : cases) {
        QFORM q;
        // A stale type is set on purpose: a refused text must reset it to 0.
        q.m_type = 9;
        EXPECT_EQ(q.Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(q.m_type, c.type) << c.text;
        EXPECT_EQ(q.m_wValue, c.value) << c.text;
        EXPECT_EQ(q.Format(), c.formatted) << c.text;
    }
    QFORM q;
    uint16_t value = 0, mask = 0;
    ASSERT_TRUE(q.Parse("1x0x"));
    ASSERT_TRUE(q.GetValueMask(8, value, mask));
    // Read from bit 3 down, 1x0x gives 1000b = 0x08. The x at bits 2 and 0 clear 0x05 from 0xFF,
    // giving mask 0xFA; bits 4 to 7 lie above the pattern and are compared as 0.
    EXPECT_EQ(value, 0x08);
    EXPECT_EQ(mask, 0xFA);
    ASSERT_TRUE(q.Parse("xxxxxxxxx"));
    // Nine pattern characters do not fit a width of 8, just as 1ffh needs nine bits below.
    EXPECT_FALSE(q.GetValueMask(8, value, mask));
    ASSERT_TRUE(q.Parse("1ffh"));
    EXPECT_FALSE(q.GetValueMask(8, value, mask));
    // An empty form is valid and matches any value, since no bit is compared.
    EXPECT_TRUE(QFORM().GetValueMask(4, value, mask));
    EXPECT_EQ(mask, 0);
}

// Every 16-bit value written in binary reads back as itself, 0 included ("0b").
TEST(BreakText, BinaryFormsReadBackForEveryValue) {
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        LOCATION l;
        l.m_type = 5;
        l.m_wValue = static_cast<int32_t>(v);
        LOCATION back;
        ASSERT_TRUE(back.Parse(l.Format())) << l.Format();
        ASSERT_EQ(back.m_type, 5) << l.Format();
        ASSERT_EQ(back.m_wValue, static_cast<int32_t>(v)) << l.Format();
        QFORM q;
        q.m_type = 3;
        q.m_wValue = static_cast<uint16_t>(v);
        QFORM qback;
        ASSERT_TRUE(qback.Parse(q.Format())) << q.Format();
        ASSERT_EQ(qback.m_type, 3) << q.Format();
        ASSERT_EQ(qback.m_wValue, v) << q.Format();
    }
    LOCATION zero;
    zero.m_type = 5;
    // Here b is the suffix after the digit 0, yet the same two characters also begin "0b101", so
    // Parse has to accept them with nothing following.
    EXPECT_EQ(zero.Format(), "0b");
}

TEST(BreakText, FormatsAndParsesBack) {
    CSymbolicBreak b;
    b.m_space = 1;
    b.m_bRead = b.m_bWrite = 1;
    ASSERT_TRUE(b.m_location.Parse("40h"));
    ASSERT_TRUE(b.m_content.Parse("12h"));
    EXPECT_EQ(b.Format(), "+ {D/RW,40h,12h,}");
    EXPECT_EQ(b.GetTypeCode(), 3);
    CSymbolicBreak back;
    ASSERT_TRUE(back.ParseText(b.Format()));
    EXPECT_EQ(back.Format(), b.Format());
    EXPECT_EQ(back.m_space, 1);

    CSymbolicBreak code;
    // The code kind may be written in lower case, unlike the data kinds below. The leading minus
    // means disabled.
    EXPECT_TRUE(code.ParseText("- {c,main.c!.10,,}"));
    EXPECT_EQ(code.m_bEnable, 0);
    EXPECT_EQ(code.GetTypeCode(), 0);
    EXPECT_FALSE(CSymbolicBreak().ParseText("+ {C,x.c!.0,,}"));
    // A new break has no context file, so a line number alone cannot be resolved.
    EXPECT_FALSE(CSymbolicBreak().ParseText("+ {C,.5,,}"));
    EXPECT_FALSE(CSymbolicBreak().ParseText("+ {d/r,40h,,}")) << "the data kinds are compared exactly";
    EXPECT_FALSE(CSymbolicBreak().ParseText("* {C,40h,,}"));
    EXPECT_FALSE(CSymbolicBreak().ParseText("+ {C,40h,1 2,}"));
    EXPECT_FALSE(CSymbolicBreak().ParseText("+ {C,40h"));

    CSymbolicBreak neither;
    neither.m_space = 1;
    ASSERT_TRUE(neither.m_location.Parse("40h"));
    EXPECT_EQ(neither.Format(), "+ {D/,40h,,}");
    // With neither flag set, Format leaves the part after the slash empty, and ParseText does not
    // take that back.
    EXPECT_FALSE(CSymbolicBreak().ParseText(neither.Format()));
    EXPECT_EQ(neither.GetTypeCode(), 2) << "neither flag counts as write";
    neither.m_space = 2;
    neither.m_bRead = 1;
    EXPECT_EQ(neither.GetTypeCode(), 4);
}

TEST(BreakText, LoadStringsAllOrNothing) {
    CBreakpoint bp;
    ASSERT_TRUE(bp.LoadStrings({"+ {C,100,,}", "- {D/W,0x40,,3}"}));
    std::vector<std::string> texts;
    bp.SaveStrings(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"+ {C,100,,}", "- {D/W,40h,,3}"}));
    // The list already holds two breaks. The bad second entry discards those as well as the good
    // first one, so the list ends up empty.
    EXPECT_FALSE(bp.LoadStrings({"+ {C,100,,}", "+ {Q,1,,}", "+ {C,200,,}"}));
    EXPECT_TRUE(bp.m_list.empty());
}

TEST(BreakText, FindBreakIgnoresEnableExternalsAndFileCase) {
    CBreakpoint bp;
    ASSERT_TRUE(bp.LoadStrings({"+ {C,100,,}", "+ {C,Main.c!.4,,1}"}));
    CSymbolicBreak probe;
    ASSERT_TRUE(probe.ParseText("- {C,main.c!.4,,2}"));
    // Set directly, because names in parsed text come out in lower case and the comparison would
    // otherwise not meet a case difference.
    probe.m_location.m_sString1 = "MAIN.C";
    auto it = bp.FindBreak(probe);
    ASSERT_NE(it, bp.m_list.end());
    EXPECT_EQ(it, std::next(bp.m_list.begin()));
}

TEST(BreakHardware, RecordPerConnection) {
    CSymbolicBreak b;
    b.m_space = 1;
    b.m_bWrite = 1;
    ASSERT_TRUE(b.m_location.Parse("300-310"));
    ASSERT_TRUE(b.m_content.Parse("1x0x"));
    ASSERT_TRUE(b.m_external.Parse("0101b"));
    // Zeroed so that a member ToHardware leaves alone compares as 0.
    BreakHardwareRecord ocd{}, ice{};
    ASSERT_TRUE(b.ToHardware(nullptr, 5, ocd));
    // 300 is 0x12C and 310 is 0x136: low bytes of start and end come first, then the high bytes.
    // The content value and mask, 0x08 and 0xFA, appear twice.
    EXPECT_EQ(ocd, (BreakHardwareRecord{0x2C, 0x36, 0x01, 0x01, 0x08, 0xFA, 0x08, 0xFA, 0, 0}));
    // With 0 as the second argument the range end is not used: 0xFF stands in both of its places,
    // so only address 300 matches.
    ASSERT_TRUE(b.ToHardware(nullptr, 0, ice));
    // Externals 5 with a full mask sit in bits 12 to 15.
    EXPECT_EQ(ice, (BreakHardwareRecord{0x2C, 0xFF, 0x01, 0xFF, 0x08, 0xFA, 0x00, 0x00, 0x50, 0xF0}));
    ASSERT_TRUE(b.m_content.Parse("1ffh"));
    EXPECT_FALSE(b.ToHardware(nullptr, 0, ice)) << "content wider than 8 bits";
    CSymbolicBreak line;
    ASSERT_TRUE(line.m_location.Parse("main.c!.3"));
    CDebugInfo empty;
    // A source line becomes an address only through debug information, so an empty set makes the
    // conversion fail.
    EXPECT_FALSE(line.ToHardware(&empty, 0, ice)) << "no debug information";
}

TEST(BreakStored, RangeEndSurvivesXmlButNotTheArchive) {
    CBreakpoint bp;
    ASSERT_TRUE(bp.LoadStrings({"+ {D/R,0x1A-0x20,,}"}));
    bp.m_nOCDSBreak = 0x0025;
    ASSERT_EQ(bp.m_list.front()->m_location.m_wValue2, 0x20);

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("p");
    // The second argument selects the direction: 0 writes into the node, 1 reads from it.
    ASSERT_TRUE(bp.ExchangeXml(root, 0, "/w/a.pjtx"));
    CBreakpoint x;
    ASSERT_TRUE(x.ExchangeXml(root, 1, "/w/a.pjtx"));
    ASSERT_EQ(x.m_list.size(), 1u);
    // Checked on the field itself, because Format drops the end of a hex range and the text
    // comparison below would pass without it.
    EXPECT_EQ(x.m_list.front()->m_location.m_wValue2, 0x20);
    EXPECT_EQ(x.m_nOCDSBreak, 0x0025);
    EXPECT_EQ(x.m_list.front()->Format(), bp.m_list.front()->Format());

    plat::ArchiveWriter ar;
    bp.Store(ar);
    store::ArchiveIn in(ar.data());
    CBreakpoint a;
    a.Load(in);
    ASSERT_EQ(a.m_list.size(), 1u);
    EXPECT_EQ(a.m_list.front()->m_location.m_wValue2, -1);
    EXPECT_EQ(a.m_list.front()->m_location.m_wValue, 0x1A);
    // The archive does not carry this value either, so the new object's 0 remains.
    EXPECT_EQ(a.m_nOCDSBreak, 0);
    EXPECT_EQ(a.m_list.front()->Format(), "+ {D/R,1ah,,}");

    // A count beyond the entries present: the list ends at the first missing break, said once;
    // no break is made up for it (a save would write it into the user's file).
    root.child("CBreakpoint").attribute("Count").set_value("2");
    // Must exist before the read below so that it collects the message.
    plat::MessageRecorder rec;
    CBreakpoint more;
    EXPECT_FALSE(more.ExchangeXml(root, 1, "/w/a.pjtx"));
    // Unlike LoadStrings, a failed XML read keeps the breaks read before the failure.
    ASSERT_EQ(more.m_list.size(), 1u);
    EXPECT_EQ(more.m_list.front()->Format(), bp.m_list.front()->Format());
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error:Invalid pointer"});

    CBreakpoint none;
    pugi::xml_document d2;
    pugi::xml_node r2 = d2.append_child("p");
    ASSERT_TRUE(none.ExchangeXml(r2, 0, "/w/a.pjtx"));
    // An empty list still writes its node with a count; pugixml would return an empty string for a
    // missing attribute, not "0".
    EXPECT_STREQ(r2.child("CBreakpoint").attribute("Count").value(), "0");
    EXPECT_FALSE(r2.child("CBreakpoint").first_child());
}

} // namespace
