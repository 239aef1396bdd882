// The per-chip exceptions of the tool-chain file.
#include <gtest/gtest.h>

#include "chipinfo/chipinfo.h"
#include "platform/msgbox.h"
#include "shelllib/chipattrs.h"
#include "testing/tempdir.h"

using namespace shell;

namespace {

// The tables mix decimal, 0x, trailing h and trailing b numbers, and hold repeated indexes, values
// wider than one byte and a blank attribute. Several expected values below depend on the order of
// the entries, so a new entry belongs after those with the same index.
const char kFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<QXIDE>\n"
    "  <DisableC><Chip Name=\"QX48C10\"/><Any Name=\"QX66X50\"/></DisableC>\n"
    "  <NotSupportICP><Chip Name=\"QX48R30\"/></NotSupportICP>\n"
    "  <EEDataUSEICP><Chip Name=\"QX66X50\"/></EEDataUSEICP>\n"
    "  <EmulatedInfo>\n"
    "    <E ProgrammingIdx=\"0x115\" OptionPageSize=\"64\" ProgramPageSize=\"0x80\" EmualtedRomPageSize=\"256\"/>\n"
    "    <E ProgrammingIdx=\"0x15\" OptionPageSize=\"1\" ProgramPageSize=\"2\" EmualtedRomPageSize=\"3\"/>\n"
    "    <E ProgrammingIdx=\"7\"/>\n"
    "  </EmulatedInfo>\n"
    "  <ShiftBit>\n"
    "    <S ProgrammingIdx=\"0x21\" RD_SHT=\"3\" WRT_SHT=\"0x105\" PAGE_SIZE=\"0x140\"/>\n"
    "    <S ProgrammingIdx=\"0x22\" RD_SHT=\"11b\" WRT_SHT=\"10h\" PAGE_SIZE=\"64\"/>\n"
    "    <S ProgrammingIdx=\"0x21\" RD_SHT=\"9\" WRT_SHT=\"9\" PAGE_SIZE=\"9\"/>\n"
    "    <S ProgrammingIdx=\"0x23\" PAGE_SIZE=\" \"/>\n"
    "  </ShiftBit>\n"
    "  <Disable_Detect_PCOverflow><V EVID=\"4A31h\"/><V EVID=\"100\"/></Disable_Detect_PCOverflow>\n"
    "  <MCU_REPEAT_READ_REG><R Name=\"QX48C10\" Count=\"3\"/><R Name=\"qx48c10\" Count=\"5\"/>"
    "<R Name=\"QX66X50\" Count=\"2\"/></MCU_REPEAT_READ_REG>\n"
    "</QXIDE>\n";

// Each test gets its own folder and a freshly loaded object. dir_ is declared first and so
// outlives attrs_.
class ChipAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("QXIDE.xml", kFile);
        // A fatal failure here keeps the test body from running on empty lists.
        ASSERT_TRUE(attrs_.LoadToolChainChipAttributes(dir_.path()));
    }
    bltest::TempDir dir_;
    ToolChainChipAttributes attrs_;
};

TEST_F(ChipAttributes, ShiftBitBytes) {
    struct Case {
        uint32_t index;
        bool found;
        uint8_t read, write, page;
    } cases[] = {
        {0x21, true, 3, 0x05, 0x40},   // only the low byte of 0x105 and of 0x140, the first of two 0x21
        {0x321, true, 3, 0x05, 0x40},  // the low byte of the asked index
        {0x22, true, 3, 0x10, 64},
        {0x23, true, 0, 0, 0},         // absent and blank attributes read 0
        {0x24, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The 0xEE fill shows that a found entry writes all three outputs: for 0x23, which lacks
        // two attributes, they must become 0 and not stay as they were.
        uint8_t r = 0xEE, w = 0xEE, p = 0xEE;
        ASSERT_EQ(attrs_.GetShiftBitInfo(c.index, &r, &w, &p), c.found) << std::hex << c.index;
        // What the outputs hold after a failed lookup is not checked.
        if (!c.found) continue;
        EXPECT_EQ(r, c.read) << std::hex << c.index;
        EXPECT_EQ(w, c.write) << std::hex << c.index;
        EXPECT_EQ(p, c.page) << std::hex << c.index;
    }
}

TEST_F(ChipAttributes, EmulatedPageSizes) {
    struct Case {
        uint32_t index;
        bool found;
        uint32_t option, program, rom;
    } cases[] = {
        {0x15, true, 64, 0x80, 256},  // 0x115 is stored as 0x15 and, coming first, wins
        {0x115, true, 64, 0x80, 256},
        {7, true, 0, 0, 0},
        {8, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // As 99 occurs nowhere in the table, an output left unwritten shows up. Index 7 has no
        // size attributes and must overwrite all three with 0.
        uint32_t option = 99, program = 99, rom = 99;
        ASSERT_EQ(attrs_.GetEmulatedPageSizes(c.index, &option, &program), c.found) << c.index;
        ASSERT_EQ(attrs_.GetEmulatedRomPageSize(c.index, &rom), c.found) << c.index;
        if (!c.found) continue;
        EXPECT_EQ(option, c.option);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(rom, c.rom);
    }
    // The index is cut to its low byte when stored: 0x115 & 0xFF = 0x15.
    EXPECT_EQ(attrs_.Emulated().front().programmingIdx, 0x15u);
}

TEST_F(ChipAttributes, ChipListsAndPcOverflowExceptions) {
    // Chip names in these lists are compared with regard to case, unlike the repeat-read counts
    // tested further down.
    EXPECT_EQ(attrs_.IsCDisabled("QX48C10"), 1u);
    EXPECT_EQ(attrs_.IsCDisabled("QX66X50"), 1u) << "children of any tag";
    EXPECT_EQ(attrs_.IsCDisabled("QX48R30"), 0u);
    EXPECT_EQ(attrs_.IsCDisabled("qx48c10"), 0u);
    EXPECT_EQ(attrs_.IsIcpRefused("QX48R30"), 1u);
    EXPECT_EQ(attrs_.IsEeDataByIcp("QX66X50"), 1u);
    // "4A31h" is read as hexadecimal and "100" as decimal, and the list keeps the order of the
    // file.
    EXPECT_EQ(attrs_.PcOverflowExceptions(), (std::vector<uint16_t>{0x4A31, 100}));

    // The version is the high byte and the type the low byte of the id, so changing the type from
    // 0x30 to 0x31 gives the listed 0x4A31.
    hw::IceIdVersion id{};
    id.traceType = 0x30;  // bytes 2 and 3: EV id 0x4A30, not listed
    id.traceVersion = 0x4A;
    attrs_.CheckPcOverflowId(id);
    EXPECT_FALSE(attrs_.PcOverflowDetectionOff());
    id.traceType = 0x31;
    attrs_.CheckPcOverflowId(id);
    EXPECT_TRUE(attrs_.PcOverflowDetectionOff());
}

// The registers pane's repeat-read counts reach the chip description: the first entry of a chip,
// without regard to case; 1 for a chip the file does not list; gone again with the next file.
TEST_F(ChipAttributes, RepeatReadCountsOfTheChips) {
    // The counts are asked of chipinfo and not of attrs_: the load in SetUp has put them into
    // state that outlives the call and is shared by all objects.
    EXPECT_EQ(chipinfo::FindRegisterLayout("QX48C10"), 3);
    EXPECT_EQ(chipinfo::FindRegisterLayout("Qx48c10"), 3);
    EXPECT_EQ(chipinfo::FindRegisterLayout("QX66X50"), 2);
    EXPECT_EQ(chipinfo::FindRegisterLayout("QX48R30"), 1);
    bltest::TempDir other;
    other.Write("QXIDE.xml", "<?xml version=\"1.0\"?>\n<QXIDE><DisableC/></QXIDE>\n");
    // A second object loads while attrs_ still exists, and the counts of the first file are
    // replaced all the same.
    ToolChainChipAttributes again;
    ASSERT_TRUE(again.LoadToolChainChipAttributes(other.path()));
    EXPECT_EQ(chipinfo::FindRegisterLayout("QX48C10"), 1);
}

TEST(ChipAttributesFile, NamesAndAMissingOrBrokenFile) {
    EXPECT_EQ(ToolChainChipAttributes::FileName(""), "QXIDE.xml");
    EXPECT_EQ(ToolChainChipAttributes::FileName("Acme"), "AcmeIDE.xml");
    bltest::TempDir dir;
    // The recorder is set up before the first load so that the message of the missing file is
    // caught and counted.
    plat::MessageRecorder messages;
    ToolChainChipAttributes attrs;
    EXPECT_FALSE(attrs.LoadToolChainChipAttributes(dir.path()));
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.texts()[0], "Unable to load '" + dir.path() + "/QXIDE.xml'");
    // Null outputs are accepted, both here where nothing is found and below where index 1 is.
    // After a failed load the lists answer as empty.
    EXPECT_FALSE(attrs.GetShiftBitInfo(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(attrs.IsCDisabled("QX48C10"), 0u);

    // Found without regard to case; a brand's file by its prefix; an empty root gives empty lists.
    dir.Write("qxide.XML", "<QXIDE><ShiftBit><S ProgrammingIdx=\"1\"/></ShiftBit></QXIDE>");
    EXPECT_TRUE(attrs.LoadToolChainChipAttributes(dir.path()));
    EXPECT_TRUE(attrs.GetShiftBitInfo(1, nullptr, nullptr, nullptr));
    dir.Write("AcmeIDE.xml", "<Acme/>");
    EXPECT_TRUE(attrs.LoadToolChainChipAttributes(dir.path(), "Acme"));
    EXPECT_FALSE(attrs.GetShiftBitInfo(1, nullptr, nullptr, nullptr)) << "a load starts from empty lists";
    // The elements are never closed, so the parse fails. Where the file system tells case apart,
    // the well-formed qxide.XML is still in the folder, and the expected failure then also shows
    // that the exact name is preferred.
    dir.Write("QXIDE.xml", "<QXIDE><ShiftBit>");
    // The count below must cover this load alone.
    messages.Clear();
    EXPECT_FALSE(attrs.LoadToolChainChipAttributes(dir.path()));
    EXPECT_EQ(messages.count(), 1u);
}

} // namespace
