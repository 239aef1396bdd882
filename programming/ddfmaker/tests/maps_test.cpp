// The timing table, the lock, check and ignore maps and the trim data block, read from description
// lines into the device image.
#include <gtest/gtest.h>

#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "testing/tempdir.h"

namespace {

using ddfmaker::DeviceImageBuilder;
using ddfmaker::MapKind;

std::vector<uint8_t> Data(const DeviceImageBuilder& b, const char* name) {
    const ddfmaker::ImageField* f = b.field(name, 0);
    return std::vector<uint8_t>(f->data.begin(), f->data.begin() + f->length);
}

TEST(TimingTable, ItemsLevelPairsAndTheProgrammingSupplyBit) {
    DeviceImageBuilder b;
    EXPECT_EQ(b.readTimingTable("", 0), ddfmaker::kTimetableIncorrect);
    b.setFieldValue("ClockWidth", 9, 0);
    ASSERT_EQ(b.readTimingTable("0x12345,2,0x1FF", 0), ddfmaker::kSuccess);
    EXPECT_EQ(b.fieldValue("DummyClkCount", 0), 0x2345u);
    EXPECT_EQ(b.fieldValue("VDD1", 0), 2u);
    EXPECT_EQ(b.fieldValue("VDD2", 0), 0xFFu);
    EXPECT_EQ(b.fieldValue("ClockWidth", 0), 0u) << "missing items read as 0";
    EXPECT_EQ(b.fieldValue("ProgramVDD", 0), 0u);
    EXPECT_EQ(b.fieldValue("FuncMap", 0) & 8, 0u);

    ASSERT_EQ(b.readTimingTable(ddfmaker::dropComment("5,6;old values,7"), 0), ddfmaker::kSuccess);
    EXPECT_EQ(b.fieldValue("VDD1", 0), 6u);
    EXPECT_EQ(b.fieldValue("VDD2", 0), 0u);
    EXPECT_EQ(b.readTimingTable(ddfmaker::dropComment(";all comment"), 0), ddfmaker::kTimetableIncorrect);

    struct {
        const char* programVdd;
        const char* funcMap;
        uint32_t stored, funcMapAfter;
    } pairs[] = {{"6.5", "0x00", 0x0605, 0x08}, {"6.50", "0x08", 0x0632, 0x00}, {"12.0", "0x01", 0x0C00, 0x01},
                 {"4.75", "0", 0x044B, 0},     {"5", "0x0B", 0x0500, 0x03}};
    for (const auto& p : pairs) {
        std::string line = "1,2,3,4,5,6,7,8,9,10,11,12,13,14," + std::string(p.funcMap) +
                           ",16,17,18,19,20,21,22," + p.programVdd + ",13.0,5.5,2.25,0x27";
        ASSERT_EQ(b.readTimingTable(line, 0), ddfmaker::kSuccess) << line;
        EXPECT_EQ(b.fieldValue("ProgramVDD", 0), p.stored) << p.programVdd;
        EXPECT_EQ(b.fieldValue("FuncMap", 0), p.funcMapAfter) << p.programVdd;
        EXPECT_EQ(b.fieldValue("ProgramVPP", 0), 0x0D00u);
        EXPECT_EQ(b.fieldValue("VerifyVPP", 0), 0x0219u);
        EXPECT_EQ(b.fieldValue("EraseWait", 0), 22u);
        EXPECT_EQ(b.fieldValue("FuncMap2", 0), 0x27u);
    }
}

TEST(LockMap, FillRangesAndTheirErrors) {
    struct {
        const char* line;
        int code;
        std::vector<uint8_t> map;
    } cases[] = {
        {"0xFF{0-3},0x00{4-7}", 1, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"5{7}", 1, {5}},
        {"1.3{0-1}", 1, {13, 13}},
        {"0x1FF{10-11}", 1, {0xFF, 0xFF}},
        {"5{7-6}", 6, {}},
        {"", 6, {}},
        {"{0-3}", 6, {}},
        {"5{}", 6, {}},
        {"5", 6, {}},
        {"1{0-999},2{0}", 6, {}},
    };
    for (const auto& c : cases) {
        DeviceImageBuilder b;
        EXPECT_EQ(b.compileLockMap(c.line, 0), c.code) << c.line;
        if (c.code != 1) {
            EXPECT_EQ(b.field("LockMapData", 0)->length, 1000) << "a failed line changes nothing: " << c.line;
            continue;
        }
        EXPECT_EQ(Data(b, "LockMapData"), c.map) << c.line;
        EXPECT_EQ(b.fieldValue("LockMapSize", 0), c.map.size());
        EXPECT_EQ(b.fieldValue("LockMapType", 0), 1u);
    }
    DeviceImageBuilder b;
    ASSERT_EQ(b.compileLockMap("0xAA{0-299}", 0), 1);
    EXPECT_EQ(b.field("LockMapData", 0)->length, 300);
    EXPECT_EQ(b.fieldValue("LockMapSize", 0), 44u);
    EXPECT_EQ(b.fieldOffset("CommandSize", 0), 1381 - 700);
}

TEST(OptionMaps, IgnoreEntriesCleaningAndLimits) {
    struct {
        const char* line;
        uint16_t optionBytes;
        int code;
        std::vector<std::pair<int, uint8_t>> bytes;  // map bytes that must hold these values
        int size;
    } cases[] = {
        {"3,0x80,5,0x0F", 64, 1, {{6, 0x80}, {10, 0x0F}, {7, 0}}, 64},
        {"3,0x180", 64, 1, {{6, 0x80}}, 64},
        {"40,0xFF", 64, 1, {{63, 0}}, 64},
        {"", 8, 1, {{0, 0}}, 64},
        {"64,1", 64, 13, {}, 0},
        {"3", 64, 13, {}, 0},
        {"3,", 64, 13, {}, 0},
        {",1", 64, 13, {}, 0},
        // Entries must lie in the 128-byte map even when the option bytes reach beyond it.
        {"63,1", 200, 1, {{126, 1}}, 200},
        {"64,1", 200, 13, {}, 0},
        {"99,1", 200, 13, {}, 0},
    };
    for (const auto& c : cases) {
        DeviceImageBuilder b;
        EXPECT_EQ(b.compileMap(c.line, MapKind::Ignore, c.optionBytes, 0, nullptr), c.code) << c.line;
        if (c.code != 1) {
            EXPECT_EQ(b.fieldValue("IgnoreMapSize", 0), 0u) << c.line;
            continue;
        }
        EXPECT_EQ(int(b.fieldValue("IgnoreMapSize", 0)), c.size & 0xFF) << c.line;
        EXPECT_EQ(b.field("IgnoreMapData", 0)->length, std::min(c.size, 128)) << c.line;
        for (auto [at, value] : c.bytes) EXPECT_EQ(b.field("IgnoreMapData", 0)->data[size_t(at)], value) << c.line;
    }

    DeviceImageBuilder b;
    EXPECT_EQ(b.compileMap("", MapKind::Check, 64, 0, nullptr), 1);
    EXPECT_EQ(b.field("CheckMapData", 0)->length, 128) << "an empty check line changes nothing";
    EXPECT_EQ(b.compileMap("64,1", MapKind::Check, 64, 0, nullptr), 14);

    // Cleaning by ROM index, over the option bytes: the entries set map bytes 30, 60 and 62.
    struct {
        int rom;
        int word;
        uint16_t value;
        int cleared, kept;
    } cleaning[] = {
        {5, 31, 0x1A00, 62, 30},  {30, 31, 0x1A00, 62, 30}, {21, 31, 0x00E0, 62, 30},
        {16, 15, 0x00E0, 30, 62}, {5, 31, 0x1B00, -1, 62},  {16, 15, 0x00C0, -1, 30},
    };
    for (const auto& c : cleaning) {
        DeviceImageBuilder m;
        m.setNumericParam(24, c.rom, 0);
        std::vector<uint16_t> words(32, 0);
        words[size_t(c.word)] = c.value;
        ASSERT_EQ(m.compileMap("15,0xFF,30,0xFF,31,0xFF", MapKind::Check, 64, 0, &words), 1);
        std::vector<uint8_t> map = Data(m, "CheckMapData");
        if (c.cleared >= 0) {
            EXPECT_EQ(map[size_t(c.cleared)], 0) << c.rom;
        }
        EXPECT_EQ(map[size_t(c.kept)], 0xFF) << c.rom;
        EXPECT_EQ(map[60], 0xFF) << c.rom;
    }
    // Option bytes the caller did not hand over are not looked at.
    DeviceImageBuilder m;
    std::vector<uint16_t> few(4, 0xFFFF);
    ASSERT_EQ(m.compileMap("31,0xFF", MapKind::Check, 64, 0, &few), 1);
    EXPECT_EQ(Data(m, "CheckMapData")[62], 0xFF);
}

TEST(OptionMaps, ConditionalCheckBlocks) {
    std::vector<uint16_t> words(32, 0);
    words[2] = 0x1233;
    DeviceImageBuilder b;
    ASSERT_EQ(b.compileConditionalCheck("2,0x0F,{1,3},5,0x01", &words, 64, 0), 1);
    EXPECT_EQ(b.field("CheckMapData", 0)->data[10], 0x01);
    EXPECT_EQ(b.fieldValue("CheckMapSize", 0), 64u);

    words[2] = 0x1234;
    DeviceImageBuilder n;
    ASSERT_EQ(n.compileConditionalCheck("2,0x0F,{1,3},5,0x01", &words, 64, 0), 1);
    EXPECT_EQ(n.field("CheckMapData", 0)->length, 0);
    EXPECT_EQ(n.fieldValue("CheckMapSize", 0), 0u);
    EXPECT_EQ(n.field("IgnoreMapData", 0)->data[10], 0x01);

    DeviceImageBuilder two;
    ASSERT_EQ(two.compileConditionalCheck("2,0x0F,{1,3},5,0x01 + 255,0,{0},6,0x02", &words, 64, 0), 1);
    EXPECT_EQ(two.field("CheckMapData", 0)->data[12], 0x02) << "the unconditional block always adds";
    EXPECT_EQ(two.field("IgnoreMapData", 0)->data[10], 0x01);

    struct {
        const char* line;
        bool withWords;
        uint16_t optionBytes;
        int code;
    } cases[] = {
        {"", true, 64, 1},
        {"2,0x0F,{3},5,0x01", false, 64, 1},
        {"2,0x0F,{3},5,0x01", false, 0, 1},
        {"2,0x0F,{3}", true, 64, 14},
        {"2,0x0F,{4},", true, 64, 14},
        {"64,0x0F,{4},5,1", true, 64, 14},
        // A word the caller did not hand over is refused rather than read.
        {"40,0x0F,{4},5,1", true, 64, 14},
        {"2,0x0F,{4},5", true, 64, 14},
        {"2,0x0F,{3},5", true, 64, 13},
        {"2,0x0F,{4},5,1+2,0x0F,{3},70,1", true, 64, 13},
    };
    for (const auto& c : cases) {
        DeviceImageBuilder m;
        EXPECT_EQ(m.compileConditionalCheck(c.line, c.withWords ? &words : nullptr, c.optionBytes, 0), c.code)
            << c.line;
    }
    DeviceImageBuilder e;
    ASSERT_EQ(e.compileConditionalCheck("", &words, 64, 0), 1);
    EXPECT_EQ(e.field("CheckMapData", 0)->length, 0);
}

ddfmaker::TrimDescriptor Trim(uint8_t kind, uint16_t word, uint16_t mask, uint16_t expected, const char* addresses,
                              const char* pairs = "", const char* tail = "5,1.2") {
    return {word, mask, expected, kind, addresses, pairs, tail};
}

TEST(TrimData, RecordsOfTheApplicableDescriptors) {
    DeviceImageBuilder b;
    std::vector<uint16_t> words(8, 0);
    words[1] = 0x0030;
    std::vector<uint8_t> block{1};
    ASSERT_EQ(b.buildTrimData(words.data(), 16, &block), 1);
    EXPECT_TRUE(block.empty());

    b.trims.push_back(Trim(3, 1, 0x00F0, 0x0030, "0x10,0x11,0x12,0x13"));
    ASSERT_EQ(b.buildTrimData(words.data(), 16, &block), 1);
    std::vector<uint8_t> record{3, 0x13, 0x10, 0, 0, 0x11, 0, 0, 0x12, 0, 0, 0x13, 0, 0, 5, 0x02, 0x01};
    uint32_t sum = 0;
    for (uint8_t x : record) sum += x;
    record.push_back(uint8_t(sum));
    record.push_back(uint8_t(sum >> 8));
    EXPECT_EQ(block, record);

    // A base, pairs and a fifth address; the next record does not carry that fifth address.
    b.setNumericParam(6, 0x1000, 0);
    b.trims.push_back(Trim(4, 1, 0x00F0, 0x0030, "1,2,3,4,0x20", "5.0x1234,6.7", "0x1FF,2.0x103"));
    b.trims.push_back(Trim(5, 0, 0, 0, "1,2,3,4"));
    b.trims.push_back(Trim(6, 0, 0xFFFF, 1, "1,2,3,4"));  // not applicable
    ASSERT_EQ(b.buildTrimData(words.data(), 16, &block), 1);
    ASSERT_EQ(block.size(), 19u + 32u + 19u);
    const uint8_t* second = block.data() + 19;
    EXPECT_EQ(second[0], 4);
    EXPECT_EQ(second[1], 32);
    EXPECT_EQ(std::vector<uint8_t>(second + 2, second + 5), (std::vector<uint8_t>{0x01, 0x10, 0}));
    EXPECT_EQ(std::vector<uint8_t>(second + 14, second + 24),
              (std::vector<uint8_t>{0x05, 0x10, 0, 0x34, 0x12, 0x06, 0x10, 0, 0x07, 0}));
    EXPECT_EQ(std::vector<uint8_t>(second + 24, second + 30), (std::vector<uint8_t>{0xFF, 0x03, 0x02, 0x20, 0x10, 0}));
    EXPECT_EQ(block[19 + 32 + 1], 19) << "the third record has four addresses";

    int flag = 7;
    EXPECT_EQ(b.needTrim(4, words.data(), 16, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(b.needTrim(6, words.data(), 16, &flag), 1);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(b.needTrim(9, words.data(), 16, &flag), 1) << "no descriptor of the kind";
    EXPECT_EQ(flag, 0);

    struct {
        ddfmaker::TrimDescriptor d;
        int lengthBytes;
    } failures[] = {
        {Trim(1, 10, 0, 0, "1,2,3,4"), 16},        {Trim(1, 0, 0, 0, "1,2,3"), 16},
        {Trim(1, 0, 0, 0, "1,2,3,4,5,6"), 16},     {Trim(1, 0, 0, 0, ""), 16},
        {Trim(1, 8, 0, 0, "1,2,3,4"), 16},
    };
    for (const auto& f : failures) {
        DeviceImageBuilder t;
        t.trims.push_back(f.d);
        block = {1};
        EXPECT_EQ(t.buildTrimData(words.data(), f.lengthBytes, &block), 0) << f.d.addresses;
        EXPECT_TRUE(block.empty());
    }
    DeviceImageBuilder t;
    t.trims.push_back(Trim(1, 10, 0, 0, "1,2,3,4"));
    EXPECT_EQ(t.needTrim(1, words.data(), 16, &flag), 0);

    // The block stops at 1024 bytes: 53 records of 19 bytes fit (1007), 54 do not.
    DeviceImageBuilder big;
    for (int i = 0; i < 53; ++i) big.trims.push_back(Trim(1, 0, 0, 0, "1,2,3,4"));
    ASSERT_EQ(big.buildTrimData(words.data(), 16, &block), 1);
    EXPECT_EQ(block.size(), 1007u);
    big.trims.push_back(Trim(1, 0, 0, 0, "1,2,3,4"));
    EXPECT_EQ(big.buildTrimData(words.data(), 16, &block), 0);
}

TEST(TrimData, HircModeMaskBesideTheBuilder) {
    bltest::TempDir dir;
    uint32_t value = 0;
    EXPECT_EQ(ddfmaker::readHircModeMask(dir.path(), "QX48C10", &value), 0);
    EXPECT_EQ(value, 2u);
    dir.Write("icpengine.ini", "[HIRCModeMask]\nQX48C10=0x0C\nQX48R30=\n");
    EXPECT_EQ(ddfmaker::readHircModeMask(dir.path(), "qx48c10", &value), 1);
    EXPECT_EQ(value, 0x0Cu);
    EXPECT_EQ(ddfmaker::readHircModeMask(dir.path(), "QX48R30", &value), 1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ddfmaker::readHircModeMask(dir.path(), "QX66X50", &value), 0);
    EXPECT_EQ(value, 2u);
}

}  // namespace
