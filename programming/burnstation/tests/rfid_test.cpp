// RFID ICs without their window: the folder's definitions, the packed data image with its
// checksums, its reading back and the .rop option files.
#include <gtest/gtest.h>

#include "burnstation/rfid.h"
#include "burnstation/uiservices.h"
#include "platform/fs.h"
#include "records/cfgcodec.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// Exercises packing, checksums, option files and folder loading for RFID chip definitions, with no
// window involved. Small builders make the definitions in memory, so the packing and .rop tests
// need no files; the folder test writes encoded text into a temporary directory instead. Where a
// test reads values back, it first clears the ones it expects, so a match can only come from the
// bytes read. Expected images are spelled out byte by byte with the nibble swap applied, which
// pins the layout as well as the round trip.
RfidOptionDef Typed(const char* key, uint32_t width, uint64_t value, uint32_t editable = 1) {
    RfidOptionDef o;
    o.key = key;
    o.kind = 1;
    o.width = width;
    o.value = value;
    o.editable = editable;
    return o;
}

// Options are stored under their own key, so a key given twice would keep the later entry. The
// checksum width is in bits.
RfidChipDef Chip(const char* name, std::vector<RfidOptionDef> options, uint32_t checksumWidth) {
    RfidChipDef c;
    c.name = name;
    for (RfidOptionDef& o : options) c.options[o.key] = o;
    c.checksumWidth = checksumWidth;
    return c;
}

// Exchanges the two halves of a byte: 0x12 becomes 0x21. The shifts work on a promoted int, and
// the cast drops the bits above eight. Applying it twice gives the byte back.
uint8_t Swap(uint8_t b) { return uint8_t(b << 4 | b >> 4); }

TEST(Rfid, TwoWordFieldsFillOneWordAndTheChecksumFollows) {
    const RfidChipDef c = Chip("QX6740", {Typed("AgentID", 32, 0x12345678), Typed("CustomerID", 32, 0x9ABCDEF0)}, 16);
    const std::vector<uint8_t> image = PackRfidImage(c);
    const uint8_t plain[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    // The CRC runs over the unswapped bytes; swapping comes afterwards, for the checksum bytes
    // too.
    const uint16_t crc = Crc16(plain, 8, 0);  // the same bits, most significant first
    std::vector<uint8_t> expected;
    for (uint8_t b : plain) expected.push_back(Swap(b));
    expected.push_back(Swap(uint8_t(crc >> 8)));
    expected.push_back(Swap(uint8_t(crc)));
    EXPECT_EQ(image, expected) << "no Modal, no trailing byte";

    RfidChipDef back = c;
    back.options["AgentID"].value = back.options["CustomerID"].value = 0;
    ASSERT_TRUE(UnpackRfidImage(image, &back));
    EXPECT_EQ(back.options["AgentID"].value, 0x12345678u);
    EXPECT_EQ(back.options["CustomerID"].value, 0x9ABCDEF0u);
    // Nine bytes where the definition needs ten are refused.
    EXPECT_FALSE(UnpackRfidImage(std::vector<uint8_t>(image.begin(), image.end() - 1), &back));
}

TEST(Rfid, FieldsAcrossWordsChecksumsAndModal) {
    // 40 + 40 bits: the second field closes the first word with its high 24 bits.
    RfidChipDef c = Chip("QX6740", {Typed("AgentID", 40, 0xA1B2C3D4E5), Typed("ProductID", 40, 0x0102030405),
                                    Typed("Modal", 8, 0x1A5)},
                         16);
    const std::vector<uint8_t> image = PackRfidImage(c);
    ASSERT_EQ(image.size(), 10u + 2u + 1u);
    // AgentID takes bytes 0 to 4. ProductID starts at byte 5: its 01 02 03 completes the first 64
    // bits, and 04 05 lands in bytes 8 and 9.
    EXPECT_EQ(image[0], Swap(0xA1));
    EXPECT_EQ(image[5], Swap(0x01));
    EXPECT_EQ(image[9], Swap(0x05));
    EXPECT_EQ(image.back(), 0xA5) << "Modal's low byte, as it is";
    RfidChipDef back = c;
    back.options["AgentID"].value = back.options["ProductID"].value = back.options["Modal"].value = 0;
    ASSERT_TRUE(UnpackRfidImage(image, &back));
    EXPECT_EQ(back.options["ProductID"].value, 0x0102030405u);
    // Only 0xA5 of 0x1A5 was stored, so the upper bit does not come back.
    EXPECT_EQ(back.options["Modal"].value, 0xA5u);

    // The byte sum of two fields, and a rule given the wrong number of fields.
    const uint64_t f1 = 0x12, f2 = 0x345678;
    // With these numbers the sum is 0x124 + 0x1 + 0x3456 + 0x345678 = 0x348BF3, so the checksum is
    // 0xF3.
    EXPECT_EQ(RfidChecksum("QX672B", {{f1, 8}, {f2, 24}}), ((f1 * 16 + ((f2 >> 16) & 0xF)) + (f1 >> 4) + (f2 >> 8) + f2) & 0xFF);
    // A wrong field count gives all ones, while the name on the next line gives 0, so the two
    // results stay distinguishable.
    EXPECT_EQ(RfidChecksum("QX672A", {{1, 8}}), ~uint64_t(0));
    EXPECT_EQ(RfidChecksum("QX00000", {{1, 8}}), 0u);
    // 8 + 4 bits and a 4-bit checksum of all ones: two bytes, the last nibble used.
    const RfidChipDef odd = Chip("QX672B", {Typed("AgentID", 8, 0x5A), Typed("CustomerID", 4, 0x3), Typed("CategoryID", 4, 1)}, 4);
    // The three fields make 5A 31, CustomerID's nibble ahead of CategoryID's. The checksum's F
    // takes the high half of a third byte, zero fills the rest, and the swap stores it as 0F.
    EXPECT_EQ(PackRfidImage(odd), (std::vector<uint8_t>{Swap(0x5A), Swap(0x31), Swap(0xF0)}));
}

TEST(Rfid, OptionFilesKeepTheEditableValues) {
    std::map<std::string, RfidChipDef> chips;
    chips["QX6740"] = Chip("QX6740", {Typed("AgentID", 32, 0x11, 0), Typed("ProductID", 48, 0x123456789ABC)}, 16);
    const std::vector<uint8_t> rop = BuildRopFile("Corvane", chips["QX6740"], 2);
    EXPECT_EQ(rop[0], 0x48);
    chips["QX6740"].options["ProductID"].value = 0;
    std::string current;
    uint8_t mode = 0;
    // Values go into definitions already in the map, so these must exist before a file is read.
    ASSERT_TRUE(ReadRopFile(rop, &chips, &current, &mode));
    EXPECT_EQ(current, "QX6740");
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(chips["QX6740"].options["ProductID"].value, 0x123456789ABCu);
    EXPECT_EQ(chips["QX6740"].options["AgentID"].value, 0x11u) << "only editable values travel";
    // Building again from the restored values gives identical bytes.
    EXPECT_EQ(BuildRopFile("Corvane", chips["QX6740"], 2), rop);
    // Values of keys the IC does not have set nothing; a damaged record ends the reading.
    std::map<std::string, RfidChipDef> other;
    other["QX6740"] = Chip("QX6740", {Typed("CustomerID", 8, 0)}, 8);
    current.clear();
    EXPECT_FALSE(ReadRopFile(rop, &other, &current, &mode));
    std::vector<uint8_t> damaged = rop;
    damaged.back() ^= 1;
    current.clear();
    EXPECT_FALSE(ReadRopFile(damaged, &chips, &current, &mode));
}

TEST(Rfid, TheFoldersDefinitionsAndIdentificationCodes) {
    bltest::TempDir dir;
    // Definition and code files are expected encoded, so plain text goes through the encoder
    // first.
    auto put = [&](const std::string& name, const std::string& text) { dir.Write(name, chipdata::EncodeCfgBytes(text)); };
    auto known = [](const std::string& n) { return n == "QX6740" || n == "QX672B"; };
    std::map<std::string, RfidChipDef> chips;
    // An empty folder has its own result, 57; definitions without the code file give 58 further
    // down.
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 57);
    put("a.CFG",
        "[BODY]\nName=QX6740\n[OPTION]\nAgentID=0,TYPE_IN,32,Agent\nCustomerID=1, OPT_SEL ,2,Customer,0x10,Ten,20H,Twenty\n"
        "CategoryID=\n[CODECHK]\nCHKSUM=16\n");
    put("b.cfg", "[BODY]\nName=QX6740\n[OPTION]\nAgentID=1,TYPE_IN,8,Other\n[CODECHK]\nCHKSUM=8\n");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 58);
    put("IDCodeFile.idc", "[QX6740]\nAgentID=1234ABCD\n");
    ASSERT_EQ(LoadRfidFolder(dir.path(), known, &chips), 0);
    const RfidChipDef& c = chips.at("QX6740");
    EXPECT_EQ(c.checksumWidth, 16u) << "the first definition of a name stays";
    // The code file's digits are read as hexadecimal without any prefix.
    EXPECT_EQ(c.Find("AgentID")->value, 0x1234ABCDu);
    EXPECT_EQ(c.Find("CategoryID"), nullptr) << "an empty value: no such field";
    const RfidOptionDef* customer = c.Find("CustomerID");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->kind, 0);
    // Both 0x10 and 20H are accepted as hexadecimal, and the blanks around OPT_SEL do not matter.
    EXPECT_EQ(customer->choices, (std::vector<std::pair<uint64_t, std::string>>{{0x10, "Ten"}, {0x20, "Twenty"}}));
    // A value where the user sets it, or none where the file must give it.
    put("IDCodeFile.idc", "[QX6740]\nAgentID=1\nCustomerID=2\n");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 61);
    put("IDCodeFile.idc", "[QX6740]\n");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 61);
    dir.Write("IDCodeFile.idc", "not encoded");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 61);
    // An IC the programmer does not know, a kind that is neither, a file that is not encoded.
    put("c.CFG", "[BODY]\nName=QX9999\n");
    // The code file is still the unencoded one that gave 61, yet the result is 59: a bad
    // definition is reported ahead of it. Each rewrite of c.CFG below relies on that too.
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 59);
    put("c.CFG", "[BODY]\nName=QX672B\n[OPTION]\nAgentID=1,FREE,8,x\n");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 59);
    dir.Write("c.CFG", "[BODY]\nName=QX672B\n");
    EXPECT_EQ(LoadRfidFolder(dir.path(), known, &chips), 59);
}

}  // namespace
