// The device image field table and the RC data area table: the layout, lengths, checksums, the
// parameter listing and changes by name, the numeric parameters and holder texts, the blocks the
// writer takes and the dump.
#include <gtest/gtest.h>

#include <cstring>

#include "ddfmaker/image.h"

namespace {

using ddfmaker::DeviceImageBuilder;

TEST(DeviceImageTable, FreshLayoutLengthsAndChecksum) {
    DeviceImageBuilder b;
    EXPECT_EQ(b.imageLength(0), ddfmaker::kImageFullLength);
    EXPECT_EQ(b.rcAreaLength(0), ddfmaker::kRcAreaLength);
    EXPECT_FALSE(b.hasImage(1));
    EXPECT_EQ(b.imageLength(1), 0);
    struct {
        const char* name;
        int offset;
    } offsets[] = {{"DDSize", 0},        {"version", 14},      {"DataType0", 22},   {"AddrShift4", 76},
                   {"DummyClkCount", 97}, {"PowerOnCmdPtr", 119}, {"LockMapData", 123}, {"IgnoreMapSize", 1123},
                   {"CommandSize", 1381}, {"EncodeOptionTable", 1452}, {"CheckSum", 1605}};
    for (const auto& o : offsets) EXPECT_EQ(b.fieldOffset(o.name, 0), o.offset) << o.name;
    EXPECT_EQ(b.fieldOffset("NoSuchField", 0), 0);
    EXPECT_EQ(b.rcField("NewHIRCFormat", 0)->length, 2);

    EXPECT_EQ(b.imageChecksum(0), 0);
    uint8_t one = 1;
    ASSERT_EQ(b.setFieldBytes("Version", &one, 1, 0), 1);
    EXPECT_EQ(b.imageChecksum(0), 0xFFFF);
    // The stored checksum is not part of the sum it is made of.
    b.updateChecksums();
    EXPECT_EQ(b.fieldValue("CheckSum", 0), 0xFFFFu);
    EXPECT_EQ(b.imageChecksum(0), 0xFFFF);
}

TEST(DeviceImageTable, FieldBytesKeepTheirDeclaredLengths) {
    DeviceImageBuilder b;
    const uint8_t two[2] = {0xAA, 0xBB};
    ASSERT_EQ(b.setFieldBytes("LockMapData", two, 2, 0), 1);
    EXPECT_EQ(b.imageLength(0), ddfmaker::kImageFullLength - 998);
    EXPECT_EQ(b.fieldOffset("CommandSize", 0), 1381 - 998);

    const uint8_t full[3] = {0x11, 0x22, 0x33};
    b.setFieldBytes("DataSize", full, 3, 0);
    b.setFieldBytes("DATASIZE", full, 1, 0);
    EXPECT_EQ(b.field("DataSize", 0)->length, 3);
    EXPECT_EQ(b.fieldValue("DataSize", 0), 0x11u);

    // A count beyond the field is cut to it; -1 is the current length.
    uint8_t many[2000];
    std::memset(many, 0x5A, sizeof many);
    b.setFieldBytes("LockMapData", many, 2000, 0);
    EXPECT_EQ(b.field("LockMapData", 0)->length, 1000);
    b.setFieldBytes("DeviceName", many, -1, 0);
    EXPECT_EQ(b.field("DeviceName", 0)->data[11], 0x5A);

    uint8_t out[6];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(b.getFieldBytes("PID", out, 6, 0), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(b.getFieldBytes("Nope", out, 6, 0), 0);
    EXPECT_EQ(b.setFieldBytes("Nope", two, 2, 0), 0);
    EXPECT_EQ(b.setFieldBytes("PID", two, 1, 1), 0);  // no second image
    EXPECT_EQ(b.isParameterField("PID", 1), 0);
}

TEST(DeviceImageTable, ParametersAreListedAndChangedByName) {
    DeviceImageBuilder b;
    uint8_t v = 7;
    b.setFieldBytes("Version", &v, 1, 0);
    b.setFieldBytes("DeviceName", reinterpret_cast<const uint8_t*>("QX48C10"), 7, 0);
    char name[32];
    int32_t value = -5;
    int index = -1;
    ASSERT_EQ(b.nextParameter(name, sizeof name, &value, &index, 1), 1);
    EXPECT_STREQ(name, "DeviceName");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(b.nextParameter(name, sizeof name, &value, &index, 1), 1);
    EXPECT_STREQ(name, "Version");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(index, 2);
    std::vector<std::string> listed;
    for (index = -1; b.nextParameter(name, sizeof name, &value, &index, 1);) listed.push_back(name);
    EXPECT_EQ(listed.size(), 77u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "DDSize"), 0);
    EXPECT_EQ(listed.back(), "BodyPropertyFlag3");
    index = 0;
    EXPECT_EQ(b.nextParameter(name, 10, &value, &index, 1), 0) << "\"DeviceName\" and its zero need 11 bytes";
    EXPECT_EQ(b.nextParameter(name, 11, &value, &index, 1), 1);
}

struct ModifyCase {
    const char* text;
    int kind;
    int result;
    const char* field;  // a field of image 0, or an RC entry, or "" for a keyword
    uint32_t value;
};

TEST(DeviceImageTable, ModifyInfoChangesOneValue) {
    const ModifyCase cases[] = {
        {"PID=0x1F", 1, 1, "PID", 0x1F},
        {" DataSize = 10H ", 1, 1, "DataSize", 0x10},
        {"DataAddrInFlash1=0X10000", 1, 1, "DataAddrInFlash1", 0x10000},
        {"ClockWidth==3=", 1, 1, "ClockWidth", 3},
        {"ProgramVDD=0x12345", 1, 1, "ProgramVDD", 0x2345},
        {"DDSize=5", 1, 0, "DDSize", 0},
        {"NoSuch=5", 1, 0, "", 0},
        {"PID=5", 0, 0, "PID", 0},
        {"OSCMask=0x1234", 0, 1, "OSCMask", 0x34},
        {"R_Count=5", 0, 0, "R_Count", 0},
        {"TrimRCVDD=0x0500", 0, 1, "TrimRCVDD", 0x0500},
    };
    for (const ModifyCase& c : cases) {
        DeviceImageBuilder b;
        EXPECT_EQ(b.modifyInfo(c.text, c.kind), c.result) << c.text;
        if (!*c.field) continue;
        uint32_t got = 0;
        if (b.field(c.field, 0)) {
            got = b.fieldValue(c.field, 0);
        } else {
            uint8_t bytes[4] = {};
            b.getRcBytes(c.field, bytes, 4, 0);
            got = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
        }
        EXPECT_EQ(got, c.value) << c.text;
    }

    DeviceImageBuilder b;
    ASSERT_EQ(b.modifyInfo("DeviceName=QX48C10-LONGNAME", 1), 1);
    EXPECT_EQ(std::string(b.field("DeviceName", 0)->data.begin(), b.field("DeviceName", 0)->data.end()), "QX48C10-LONG");
    ASSERT_EQ(b.modifyInfo("DeviceName=QX1", 1), 1);
    EXPECT_EQ(b.field("DeviceName", 0)->data[3], 0);
    ASSERT_EQ(b.modifyInfo("hasrc=1", 0), 1);
    EXPECT_EQ(b.getNumericParam(4, 0), 1u);
    // Mode 0 answers a calibration keyword only with its own selector.
    char keyword[] = "HASRC";
    int32_t value = 4;
    int index = 0;
    ASSERT_EQ(b.nextParameter(keyword, sizeof keyword, &value, &index, 0), 1);
    EXPECT_EQ(value, 1);
    value = 5;
    EXPECT_EQ(b.nextParameter(keyword, sizeof keyword, &value, &index, 0), 0);
    uint8_t out[12];
    ASSERT_EQ(b.copyFieldBytes("DeviceName", out), 1);
    EXPECT_EQ(out[0], 'Q');
    EXPECT_EQ(b.copyFieldBytes("Missing", out), 0);
}

TEST(DeviceImageTable, NumericParametersAndHolderTexts) {
    DeviceImageBuilder b;
    b.addSecondImage();
    struct {
        int selector;
        int32_t value;
        int setResult;
        uint32_t read;
    } cases[] = {
        {0, 12, 1, 12},       {6, 0x1F00, 1, 0x1F00}, {44, -1, 1, 0xFFFFFFFF}, {14, 8000, 1, 8000},
        {23, 0x1234, 1, 0x34}, {25, 0x1FF, 1, 0xFF},   {26, 1, 0, 0xFFFF},       {30, 1, 0, 0xFFFF},
        {31, 1, 0, 0xFFFF},    {45, 1, 0, 0xFFFF},     {0x100 + 5, 9, 1, 9},      {32, 3, 1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.setNumericParam(c.selector, c.value, 1), c.setResult) << c.selector;
        EXPECT_EQ(b.getNumericParam(c.selector, 1), c.read) << c.selector;
        EXPECT_EQ(b.getNumericParam(c.selector, 0), c.setResult ? 0u : 0xFFFFu) << "image 0 stays apart";
    }
    for (int selector : {0, 3, 4, 7, 9, 10}) {
        EXPECT_EQ(b.setHolderText(selector, "text", 0), 1);
        EXPECT_EQ(b.getHolderText(selector, 0), "text");
    }
    EXPECT_EQ(b.setHolderText(8, "text", 0), 0);
    EXPECT_EQ(b.getHolderText(8, 0), "");
    EXPECT_EQ(b.setHolderText(11, "text", 0), 0);
    b.resetBuilder();
    EXPECT_EQ(b.getHolderText(3, 0), "");
    EXPECT_FALSE(b.hasImage(1));
}

TEST(RcDataArea, EntriesQueriesAndBlock) {
    DeviceImageBuilder b;
    const uint8_t four[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(b.setRcBytes("OSCMask", four, 4, 0), 1);
    uint8_t out[4];
    ASSERT_EQ(b.getRcBytes("oscmask", out, 4, 0), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x12, 0, 0, 0}));
    EXPECT_EQ(b.setRcBytes("Nope", four, 4, 0), 0);
    EXPECT_EQ(b.isFlaggedRcField("R_Count", 0), 0);
    EXPECT_EQ(b.isFlaggedRcField("R_CalibrationAddr", 0), 1);

    std::vector<uint8_t> block;
    ASSERT_TRUE(b.rcBlock(&block));
    EXPECT_EQ(block, std::vector<uint8_t>(244, 0));  // no RC data: zeros of the same length

    const uint8_t flag = 0x80, vdd[2] = {0x00, 0x05};
    b.setRcBytes("CalibrationFlag", &flag, 1, 0);
    b.setRcBytes("TrimRCVDD", vdd, 2, 0);
    b.setNumericParam(5, 1, 0);
    ASSERT_TRUE(b.rcBlock(&block));
    ASSERT_EQ(block.size(), 244u);
    EXPECT_EQ(block[0], 0x80);
    EXPECT_EQ(block[43], 0x12);  // OSCMask
    EXPECT_EQ(block[47], 0x05);  // TrimRCVDD's high byte

    struct {
        int query, size, result;
        std::vector<uint8_t> out;
    } queries[] = {
        {0, 4, 1, {0x40, 0x1F, 0, 0}}, {0, 3, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {1, 1, 1, {1, 0xEE, 0xEE, 0xEE}},
        {1, 0, 0, {0xEE, 0xEE, 0xEE, 0xEE}}, {2, 4, 1, {0x00, 0x05, 0x02, 0x00}}, {3, 2, 1, {0x00, 0x05, 0xEE, 0xEE}},
        {4, 4, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
    };
    b.setNumericParam(14, 8000, 0);
    b.setNumericParam(16, 0x21234, 0);
    for (const auto& q : queries) {
        std::memset(out, 0xEE, 4);
        EXPECT_EQ(b.rcDataQuery(q.query, out, q.size), q.result) << q.query;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), q.out) << q.query;
    }

    // Two bodies with RC data do not fit the writer's 256 bytes; without it they give zeros.
    b.addSecondImage();
    EXPECT_FALSE(b.rcBlock(&block));
    b.setNumericParam(5, 0, 0);
    ASSERT_TRUE(b.rcBlock(&block));
    EXPECT_EQ(block.size(), 488u);
}

TEST(DeviceImageBlocks, IgnoreMapBlockAndDump) {
    DeviceImageBuilder b;
    uint8_t map[128];
    for (int i = 0; i < 128; ++i) map[i] = uint8_t(i);
    b.setFieldBytes("IgnoreMapData", map, 10, 0);
    std::vector<uint8_t> block;
    ASSERT_TRUE(b.ignoreMapBlock(&block));
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(block[9], 9);
    EXPECT_EQ(block[10], 0);
    b.addSecondImage();
    EXPECT_FALSE(b.ignoreMapBlock(&block)) << "two full images exceed 1792 bytes";
    uint8_t none = 0;
    b.setFieldBytes("LockMapData", &none, 0, 0);
    b.setFieldBytes("LockMapData", &none, 0, 1);
    EXPECT_TRUE(b.ignoreMapBlock(&block));

    b.setFieldBytes("DeviceName", map, 12, 0);
    std::vector<std::string> boxes = b.dumpImages();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].rfind("==== DDF ====\n\nDDSize(2):0 0 \nDeviceName(12):0 1 2 3 4 5 6 7  @ 8 9 A B \n", 0), 0u)
        << boxes[0].substr(0, 80);
    EXPECT_NE(boxes[0].find("ClockWidth(1):"), std::string::npos);
    EXPECT_EQ(boxes[1].rfind("==== DDF (continue) ====\n\nWriteSetup(1):", 0), 0u);
    EXPECT_EQ(boxes[3].rfind("==== DDF2 ====\n\n", 0), 0u);
    EXPECT_EQ(boxes[5].rfind("==== DDF2 (continue) ====\n\n", 0), 0u);
    b.setNumericParam(5, 1, 0);
    boxes = b.dumpImages();
    ASSERT_EQ(boxes.size(), 8u);
    EXPECT_EQ(boxes[6].rfind("==== RC Data Area ====\n\nCalibrationFlag(1):0 \n", 0), 0u);
    EXPECT_EQ(boxes[7].rfind("==== RC Data Area 2 ====\n\n", 0), 0u);
}

TEST(ResultCodes, MessagesAndReportLines) {
    EXPECT_STREQ(ddfmaker::resultMessage(1), "Success !");
    EXPECT_STREQ(ddfmaker::resultMessage(12), "");
    EXPECT_STREQ(ddfmaker::resultMessage(23), "");
    EXPECT_STREQ(ddfmaker::resultMessage(22),
                 "ddfmaker_ERR_0021: Part of OptionTable in INI is invalid (Table Size Overflow)");
    EXPECT_EQ(ddfmaker::errorText(2, "QX48C10"), "ddfmaker_ERR_0001: Find no Driver Files(Body: QX48C10)");
    EXPECT_EQ(ddfmaker::errorText(5, ""), "ddfmaker_ERR_0004: This IC isn't support in INI");
    EXPECT_EQ(ddfmaker::appendError(4, "body3 in PROGSPEC.INI"),
              "ddfmaker_ERR_0003: Body count mismatch in INI(body3 in PROGSPEC.INI)\n");
    EXPECT_EQ(ddfmaker::appendError(6, ""), "ddfmaker_ERR_0005: Part of Partial Lock in INI is incorrect\n");
}

}  // namespace
