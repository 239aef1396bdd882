// The value syntax of the description and the ROM areas with their ranged format: items, numbers,
// brace groups, hexadecimal byte strings, the option encoding table, and ranged records made and
// read back.
#include <gtest/gtest.h>

#include <cstring>

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"

namespace {

using ddfmaker::DeviceImageBuilder;

TEST(DescriptionText, ItemsNumbersAndGroups) {
    std::string text = "  a , b,c  ";
    EXPECT_EQ(ddfmaker::takeToken(text, ","), "a");
    EXPECT_EQ(text, "b,c");
    text = "alone";
    EXPECT_EQ(ddfmaker::takeToken(text, ","), "alone");
    EXPECT_EQ(text, "");

    struct {
        const char* text;
        uint32_t value;
    } numbers[] = {{"0x10", 16}, {"10H", 16}, {"10h", 16}, {"16", 16}, {"10", 10}, {"H10", 0},
                   {"", 0},      {"1FH", 0x1F}, {" 0X1f ", 0x1F}, {"12abc", 12}};
    for (const auto& n : numbers) EXPECT_EQ(ddfmaker::parseNumber(n.text), n.value) << n.text;

    struct {
        const char* text;
        const char* group;
        const char* rest;
    } braces[] = {{"x{a{b}c}y", "a{b}c", "y"}, {"none", "", "none"}, {"{}", "", ""}, {"5{3}", "3", ""},
                  {"a{open", "open", ""}};
    for (const auto& c : braces) {
        std::string t = c.text;
        EXPECT_EQ(ddfmaker::takeBraced(t), c.group) << c.text;
        EXPECT_EQ(t, c.rest) << c.text;
    }

    struct {
        const char* text;
        uint32_t value, sub;
    } subs[] = {{"5", 5, 255}, {"5{3}", 5, 3}, {"0x10{0x2}", 16, 2}, {"", 0, 255}};
    for (const auto& c : subs) {
        ddfmaker::SubValue v = ddfmaker::parseSubValue(c.text);
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.sub, c.sub) << c.text;
    }

    struct {
        uint32_t length, unit, rounded;
    } rounds[] = {{0, 8, 0}, {8, 8, 8}, {9, 8, 16}, {5, 0, 5}};
    for (const auto& r : rounds) EXPECT_EQ(ddfmaker::roundUp(r.length, r.unit), r.rounded);
}

TEST(DescriptionText, HexadecimalByteStrings) {
    struct {
        const char* text;
        bool reverse;
        int count;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0x12345", false, 3, {0x45, 0x23, 0x01}}, {"0x12345", true, 3, {0x01, 0x23, 0x45}},
        {"0x1234", false, 2, {0x34, 0x12}},         {"0xABC", false, 2, {0xBC, 0x0A}},
        {"0Xab", false, 1, {0xAB}},                 {"0x", false, 0, {}},
        {"1234", false, -1, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ddfmaker::parseHexBytes(c.text, &bytes, c.reverse), c.count) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(DescriptionText, OptionEncodingTable) {
    DeviceImageBuilder b;
    ASSERT_EQ(b.encodeOptionTable("1, 0x20,30H", 0), ddfmaker::kSuccess);
    EXPECT_EQ(b.fieldValue("EncodeOptionSize", 0), 3u);
    EXPECT_EQ(b.field("EncodeOptionTable", 0)->data[1], 0x20);
    EXPECT_EQ(b.field("EncodeOptionTable", 0)->length, 3);
    std::string list;
    for (int i = 0; i < 64; ++i) list += std::to_string(i) + ",";
    ASSERT_EQ(b.encodeOptionTable(list, 0), ddfmaker::kSuccess);
    EXPECT_EQ(b.field("EncodeOptionTable", 0)->length, 64);
    EXPECT_EQ(b.encodeOptionTable(list + "64", 0), ddfmaker::kOptionTableOverflow);
    EXPECT_EQ(b.field("EncodeOptionTable", 0)->length, 64) << "an overflowing list changes nothing";
}

TEST(DescriptionText, TemporaryIniNames) {
    std::string fresh = ddfmaker::makeTempIniName("");
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(plat::FileExists(fresh));
    EXPECT_EQ(plat::FileNameOf(fresh).rfind("~TEMPINI", 0), 0u);
    EXPECT_EQ(plat::ExtensionOf(fresh), ".ini");
    plat::TempFile drop(fresh);
    EXPECT_EQ(plat::FileNameOf(ddfmaker::makeTempIniName("~SIP_COM")), "~SIP_COM.ini");
    EXPECT_EQ(ddfmaker::makeTempIniName("../x"), "");
}

// An image with a 0x1000-byte data area of ROM type 3 at flash 0x10000, chip 0, and a word area
// of ROM type 1 (DataType 1) of 0x800 bytes at flash 0x20000, chip 0x400.
DeviceImageBuilder WithAreas() {
    DeviceImageBuilder b;
    b.setFieldValue("DataType1", 1, 0);
    b.setFieldValue("DataSize1", 0x800, 0);
    b.setFieldValue("DataAddrInFlash1", 0x20000, 0);
    b.setFieldValue("DataAddrInChip1", 0x400, 0);
    b.setFieldValue("AddrShift1", 1, 0);
    b.setFieldValue("DataType2", 2, 0);
    b.setFieldValue("DataSize2", 0x1000, 0);
    b.setFieldValue("DataAddrInFlash2", 0x10000, 0);
    b.setFieldValue("DataType3", 65, 0);
    b.setFieldValue("DataType4", 128, 0);
    return b;
}

TEST(RangedRomFormat, AreasRecordsAndTheirReading) {
    DeviceImageBuilder b = WithAreas();
    struct {
        int type, index;
    } indexes[] = {{1, 1}, {3, 2}, {4, 3}, {2, 4}, {5, 0}};
    for (const auto& c : indexes) EXPECT_EQ(b.romIndexOfType(uint8_t(c.type)), c.index) << c.type;
    struct {
        int area, type;
    } types[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 2}, {5, 0}};
    for (const auto& c : types) EXPECT_EQ(b.romTypeOfIndex(uint8_t(c.area)) & 0xFF, c.type) << c.area;
    DeviceImageBuilder blank;
    EXPECT_EQ(blank.romIndexOfType(1), 0) << "no area has DataType 1";

    uint8_t buf[40];
    std::memset(buf, 0xEE, sizeof buf);
    buf[0] = 0;
    ASSERT_EQ(b.makeRangedFormat(3, 1, buf, sizeof buf), 11);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 12),
              (std::vector<uint8_t>{2, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0}));
    EXPECT_EQ(buf[39], 0) << "the rest of the buffer is cleared";

    // Words: the list counts words, the records bytes.
    const uint8_t list[] = {2, 0x10, 0, 0, 0x1F, 0, 0, 0x00, 0x01, 0, 0xFF, 0x03, 0};
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, list, sizeof list);
    ASSERT_EQ(b.makeRangedFormat(1, 1, buf, 22), 22);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 22),
              (std::vector<uint8_t>{1, 0x20, 0, 0, 0x20, 0x00, 0x02, 0x10, 0x04, 0, 1,
                                    1, 0x00, 0x06, 0, 0x00, 0x02, 0x02, 0x00, 0x05, 0, 1}));
    uint8_t type = 0;
    ASSERT_EQ(b.parseRangedFormat(2, &type, buf, 22), 22);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 13), std::vector<uint8_t>(list, list + 13));
    EXPECT_EQ(buf[13], 0);

    std::memcpy(buf, list, sizeof list);
    EXPECT_EQ(b.makeRangedFormat(1, 1, buf, 21), 0) << "two records need 22 bytes";
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 13), std::vector<uint8_t>(list, list + 13)) << "buffer unchanged";
    EXPECT_EQ(b.makeRangedFormat(1, 0, buf, 40), 0);
    EXPECT_EQ(b.makeRangedFormat(5, 1, buf, 40), 0);

    // Reading stops at a record of another area and at the end of the buffer.
    uint8_t records[33] = {};
    records[0] = 2, records[1] = 0x10, records[7] = 0x20;
    records[11] = 2, records[12] = 0x10, records[18] = 0x40;
    records[22] = 1, records[23] = 0x10;
    ASSERT_EQ(b.parseRangedFormat(3, &type, records, sizeof records), 22);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(records[0], 2);
    EXPECT_EQ(records[1], 0x20);
    EXPECT_EQ(records[4], 0x2F);
    uint8_t shortBuffer[11] = {2, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(b.parseRangedFormat(200, &type, shortBuffer, sizeof shortBuffer), 11);
}

}  // namespace
