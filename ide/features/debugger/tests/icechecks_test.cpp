// The list of limited emulator boards: its sections and repeated keys, its number forms and
// groups of three, and the comparison with the identity a classic ICE, a USB ICE or on-chip debug
// reports.
#include <gtest/gtest.h>

#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "shelllib/chipattrs.h"
#include "debugger/runcontrol.h"
#include "debuggerfeature/icechecks.h"

#include "testing/tempdir.h"

namespace {

using namespace shellapp;

// Keys match without regard to case and blanks around "=" are dropped, so both spellings of
// QX48R30 give a value, in file order. The values stay raw text with their inner blanks, as in "1,
// 0x21, 3h"; RecallRecords turns them into numbers later.
TEST(Recall, ValuesOfARepeatedKeyInTheSectionOfTheKind) {
    const std::string text =
        "; boards\r\n[QX-ICE]\r\nQX48R30=0,1,2\r\nqx48r30 = 1, 0x21, 3h\r\nQX66X50=9,9,9\r\n"
        "[OCDS]\r\nQX48R30=0,4660,7\r\n";
    bool found = false;
    EXPECT_EQ(RecallValues(text, RecallSection(0), "QX48R30", &found), (std::vector<std::string>{"0,1,2", "1, 0x21, 3h"}));
    EXPECT_TRUE(found);
    EXPECT_EQ(RecallValues(text, RecallSection(5), "QX48R30"), (std::vector<std::string>{"0,4660,7"}));
    // `found` is still true from the first call, so the false below shows that RecallValues also
    // writes the flag when the section is absent.
    RecallValues(text, RecallSection(4), "QX48R30", &found);
    EXPECT_FALSE(found) << "no Tracewell section";
    // Kind 3 reads the same section as kind 0.
    EXPECT_EQ(RecallSection(3), "QX-ICE");

    // UTF-16 with its byte-order mark reads the same.
    std::string utf16 = "\xFF\xFE";
    // The braces build a string of two characters, the letter and a zero byte, which is
    // little-endian UTF-16 for ASCII. Parentheses would choose the count-and-character constructor
    // instead.
    for (char c : std::string("[QX-ICE]\nQX48R30=0,1,2\n")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(RecallValues(RecallText(utf16), "QX-ICE", "QX48R30"), (std::vector<std::string>{"0,1,2"}));
}

// A group that is not complete gives no record: "1,2,3,4" yields {1,2,3} and the 4 is dropped. An
// empty field still holds its place as zero, so "101b,,7" becomes {5,0,7}. Hexadecimal may be
// written 0x10 or 20h, binary 0b101 or 101b.
TEST(Recall, RecordsInGroupsOfThree) {
    struct Case {
        std::vector<std::string> values;
        std::vector<RecallSocket> records;
    } cases[] = {
        {{"1,2,3,4,5,6"}, {{1, 2, 3}, {4, 5, 6}}},
        {{"1,2"}, {}},
        {{"1,2,3,4"}, {{1, 2, 3}}},
        {{" 0x10 , 20h,\t0b101", "101b,,7"}, {{16, 32, 5}, {5, 0, 7}}},
        {{"1,2,3", "4,5,6"}, {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) EXPECT_EQ(RecallRecords(c.values), c.records) << ::testing::PrintToString(c.values);
}

// A record is board, type and lowest full version, with board 0 for the core. A different type
// abandons, a version below the record's limits. A limited board does not end the check: in the
// last case the core falls short (3 against 9), but the wrong type on I/O board 2 still turns the
// outcome into Abandoned.
TEST(Recall, ClassicIceBoardsAgainstTheRecords) {
    hw::IceIdVersion id{};
    id.coreType = 0x21;
    id.coreVersion = 3;
    // The array counts from 0 and the records count I/O boards from 1, so this is the board that
    // {2, 0x40, 3} is compared with: version 2 is below 3, hence Limited.
    id.ioBoard[1] = {0x40, 2};
    struct Case {
        const char* what;
        std::vector<RecallSocket> records;
        RecallOutcome outcome;
    } cases[] = {
        {"no records", {}, RecallOutcome::Full},
        {"core at its version", {{0, 0x21, 3}}, RecallOutcome::Full},
        {"core below the version", {{0, 0x21, 4}}, RecallOutcome::Limited},
        {"I/O board 2 below", {{0, 0x21, 1}, {2, 0x40, 3}}, RecallOutcome::Limited},
        {"another core", {{0, 0x22, 1}}, RecallOutcome::Abandoned},
        {"another I/O board, after a limited one", {{0, 0x21, 9}, {2, 0x41, 0}}, RecallOutcome::Abandoned},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckClassicIce(id, c.records), c.outcome) << c.what;
}

// In an entry the low byte is the board type and the next byte the board number, 0 being the core.
// 0x04A0 therefore asks for type A0H on I/O board 4, which is ioBoard[3]. The 01H at the top of
// 0x01000080 takes no part in the comparison.
TEST(Recall, ClassicIceAgainstTheChipsBoardList) {
    hw::IceIdVersion id{};
    id.coreType = 0x80;
    id.ioBoard[0].type = 0x81;
    id.ioBoard[3].type = 0xA0;
    struct Case {
        const char* what;
        std::vector<uint32_t> entries;  // before the end entry
        bool fits;
    } cases[] = {
        {"no boards listed", {}, true},
        {"core, I/O boards 1 and 4; versions not compared", {0x01000080, 0x0181, 0x04A0}, true},
        {"another core", {0x0081}, false},
        {"an I/O board the ICE lacks", {0x0080, 0x0281}, false},
        {"a board no classic ICE has", {0x0580}, false},
        {"the USB ICE's own EV chip beside the classic ones", {0x0080, 0x8080, 0x0181}, true},
    };
    for (const Case& c : cases) {
        std::array<uint32_t, 16> list;
        // 0xFFFF ends the list, so filling first leaves an end entry behind whatever the case
        // copies in. A case must stay shorter than the 16 slots to keep one.
        list.fill(0xFFFF);
        std::copy(c.entries.begin(), c.entries.end(), list.begin());
        EXPECT_EQ(ClassicIceHasChipBoards(id, list), c.fits) << c.what;
    }
    std::array<uint32_t, 16> afterEnd;
    afterEnd.fill(0xFFFF);
    // Slot 0 keeps the end entry. Type 99H would not fit the core 80H, so the check passes only if
    // reading stops before this slot.
    afterEnd[1] = 0x0099;
    EXPECT_TRUE(ClassicIceHasChipBoards(id, afterEnd)) << "entries after the end are not read";
}

// The chip id is put together as traceVersion * 100H + traceType, here 1234H. It must be among the
// accepted ids before the records count: with 1111H accepted the outcome is Abandoned even though
// there are no records.
TEST(Recall, OnChipDebugIdAgainstTheAcceptedIds) {
    hw::IceIdVersion id{};
    id.traceType = 0x34;  // bytes 2 and 3: the chip id 1234H
    id.traceVersion = 0x12;
    id.ioBoard[0].type = 5;  // byte 4: its version
    EXPECT_EQ(CheckOnChipDebug(id, {0x1234}, {{0, 0x1234, 5}}), RecallOutcome::Full);
    EXPECT_EQ(CheckOnChipDebug(id, {0x1234}, {{0, 0x1234, 6}}), RecallOutcome::Limited);
    EXPECT_EQ(CheckOnChipDebug(id, {0x1111}, {}), RecallOutcome::Abandoned) << "not an accepted chip";
    EXPECT_EQ(CheckOnChipDebug(id, {0x1234}, {{0, 0x1111, 0}}), RecallOutcome::Abandoned);
    EXPECT_EQ(CheckOnChipDebug(id, {0x1234}, {{1, 0x1111, 9}}), RecallOutcome::Full) << "other boards are skipped";
}

// For a USB ICE, record board 0 is the core and board 1 the real chip. The speed is looked at only
// after both have passed on type and version.
TEST(Recall, UsbIceCoreRealChipAndTheSpeedSection) {
    UsbIceFacts f;
    f.realChipId = 0x4A10;
    f.expectedRealChipIds = {0x4A10};
    f.realChipVersion = 2;
    f.coreId = 0x0C01;
    f.coreVersion = 0x13;
    const std::vector<RecallSocket> records = {{0, 0x0C01, 0x13}, {1, 0x4A10, 2}, {7, 0x9999, 0xFF}};
    struct Case {
        const char* what;
        // Lambdas without captures convert to this pointer, and each case states just its
        // difference from the facts above, which give Full.
        void (*change)(UsbIceFacts&);
        std::vector<RecallSocket> records;
        RecallOutcome outcome;
        // Separates a Limited caused by the speed from one caused by a version; the outcome alone
        // is the same for both.
        bool speed;
    } cases[] = {
        {"full: board 7 is skipped", [](UsbIceFacts&) {}, records, RecallOutcome::Full, false},
        {"another real chip than the chip's", [](UsbIceFacts& x) { x.expectedRealChipIds = {0x4A11}; }, records,
         RecallOutcome::Abandoned, false},
        {"the chip's second emulation chip", [](UsbIceFacts& x) { x.expectedRealChipIds = {0x4A11, 0x4A10}; },
         records, RecallOutcome::Full, false},
        {"a chip without a real chip", [](UsbIceFacts& x) { x.expectedRealChipIds.clear(); }, records,
         RecallOutcome::Abandoned, false},
        {"core below its version", [](UsbIceFacts& x) { x.coreVersion = 0x12; }, records, RecallOutcome::Limited, false},
        {"real chip below its version", [](UsbIceFacts& x) { x.realChipVersion = 1; }, records, RecallOutcome::Limited,
         false},
        {"another core", [](UsbIceFacts& x) { x.coreId = 0x0C02; }, records, RecallOutcome::Abandoned, false},
        {"core version equal to MEVVER, real chip listed: the speed",
         [](UsbIceFacts& x) {
             // Equal to the core version 13H, and one matching id anywhere in the list is enough.
             x.speedMevVersion = 0x13;
             x.speedRealChipIds = {0x1111, 0x4A10};
         },
         records, RecallOutcome::Limited, true},
        {"core above MEVVER",
         [](UsbIceFacts& x) {
             // The versions must be equal: core 13H is above 12H, so the listed real chip does not
             // matter.
             x.speedMevVersion = 0x12;
             x.speedRealChipIds = {0x4A10};
         },
         records, RecallOutcome::Full, false},
        {"real chip not listed",
         [](UsbIceFacts& x) {
             x.speedMevVersion = 0x13;
             x.speedRealChipIds = {0x1111};
         },
         records, RecallOutcome::Full, false},
        {"limited by a version first: not for the speed",
         [](UsbIceFacts& x) {
             // The speed condition holds here too, but real chip version 1 is below the record's 2
             // and decides first, so `speed` stays false.
             x.realChipVersion = 1;
             x.speedMevVersion = 0x13;
             x.speedRealChipIds = {0x4A10};
         },
         records, RecallOutcome::Limited, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's change does not reach the next.
        UsbIceFacts facts = f;
        c.change(facts);
        const UsbIceRecall r = CheckUsbIce(facts, c.records);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.speed, c.speed) << c.what;
    }
    EXPECT_EQ(RecallMessageId(true), 71u);
    // Only the first 40 characters are compared, which leaves the rest of the message free to
    // change.
    EXPECT_EQ(debugger::RunControlStrings().Load(71).substr(0, 40), "The system speed is unable to reach to 2");
    EXPECT_EQ(RecallMessageId(false), 66u);
}

// The chip's expected real chips are read from its emulation chips' option codes, and the speed
// section's version and real chips from the list.
TEST(Recall, ExpectedRealChipsAndTheSpeedSection) {
    chipinfo::CChipInfo chip;
    // 0xFFFF marks the end of the chip list. Slot 3 keeps it, so the option code put there must
    // not be read.
    chip.m_nEvChipId.fill(0xFFFF);
    auto code = [](uint16_t realChip, size_t size) {
        std::vector<uint8_t> c(size, 0xEE);
        // The real chip id lies at 40H and 41H, low byte first: 2010H is stored as 10H, 20H. A
        // code too short to hold both bytes keeps only the EEH filler, which would show up as a
        // wrong id if it were read.
        if (size > 0x41) c[0x40] = static_cast<uint8_t>(realChip), c[0x41] = static_cast<uint8_t>(realChip >> 8);
        return c;
    };
    chip.m_nEvChipId[0] = 0x10080, chip.m_pEvOptionCode[0] = code(0, 16);  // a classic core: too short
    chip.m_nEvChipId[1] = 0x10088, chip.m_pEvOptionCode[1] = code(0x2010, 0x80);
    // 42H bytes is the shortest code that still holds both id bytes.
    chip.m_nEvChipId[2] = 0x10088, chip.m_pEvOptionCode[2] = code(0x2011, 0x42);
    chip.m_pEvOptionCode[3] = code(0x2012, 0x80);  // after the end of the list
    EXPECT_EQ(ExpectedRealChipIds(chip), (std::vector<uint16_t>{0x2010, 0x2011}));
    EXPECT_TRUE(ExpectedRealChipIds(chipinfo::CChipInfo()).empty());

    struct Case {
        const char* what;
        std::string text;
        // The version is read as hexadecimal and only its low byte is kept: "113" is 113H and
        // gives 13H, "20" gives 20H. An empty value leaves it unset.
        std::optional<uint8_t> mev;
        std::vector<uint16_t> ids;
    } cases[] = {
        {"version and two ids", "[Tracewell_SPEED_UNREACH]\nMEVVER=113\nQX66X50=4A10\nqx66x50 = 0x2010\n", 0x13,
         {0x4A10, 0x2010}},
        {"an empty version", "[Tracewell_SPEED_UNREACH]\nMEVVER=\nQX66X50=4A10\n", std::nullopt, {0x4A10}},
        {"another chip's id", "[Tracewell_SPEED_UNREACH]\nMEVVER=20\nQX48R30=4A10\n", 0x20, {}},
        {"the same keys in another section", "[Tracewell]\nMEVVER=20\nQX66X50=4A10\n", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        UsbIceFacts f;
        // A leftover id, to show that ReadSpeedSection replaces the list even when it finds no id
        // for the chip.
        f.speedRealChipIds = {1};
        ReadSpeedSection(c.text, "QX66X50", f);
        EXPECT_EQ(f.speedMevVersion, c.mev) << c.what;
        EXPECT_EQ(f.speedRealChipIds, c.ids) << c.what;
    }
}

// The MTP timing of an on-chip-debug target: the default block, the chip's programming body, the
// write pulse and the tool chain's shift timing of the body's programming index.
TEST(MtpTiming, BlockOfTheChipsBodyPulseAndShiftTiming) {
    bltest::TempDir dir;
    // Holds shift timing for programming index 3 alone, so index 4 has to fall back to the
    // defaults.
    shell::ToolChainChipAttributes shifts;
    ASSERT_TRUE(shifts.LoadFile(dir.Write("QXIDE.xml", "<QXIDE><ShiftBit>"
                                                       "<S ProgrammingIdx=\"3\" RD_SHT=\"7\" WRT_SHT=\"9\" PAGE_SIZE=\"128\"/>"
                                                       "</ShiftBit></QXIDE>")));
    auto body = [](uint32_t type, uint32_t rom, uint8_t index) {
        chipinfo::BODYRECORD b;
        b.bodyType = type;
        b.romSize = rom;
        b.programmingIndex = index;
        return b;
    };
    using Block = std::array<uint8_t, 6>;
    // By the cases below, bytes 0 and 1 are the read and write shifts, byte 2 the pulse in seconds
    // and byte 5 the page size. The default write shift is 16 for body type 9 with a ROM size
    // below 4000H and 64 otherwise.
    const Block own = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        // When set, it is returned as it is: the last case has a shift timing and a 5000 pulse,
        // and neither changes it.
        std::optional<Block> chipOverride;
        // Empty is passed on as a null pointer. The pulse is then not used either: 5000 still
        // gives 2 in byte 2.
        std::optional<chipinfo::BODYRECORD> record;
        // In thousandths of a second, cut and not rounded: 2999 gives 2.
        int32_t pulse;
        Block block;
    } cases[] = {
        {"a chip the database does not list", {}, {}, 5000, {16, 64, 2, 0, 0, 0}},
        {"the small MTP family", {}, body(9, 0x3FFF, 0), 2000, {16, 16, 2, 0, 0, 0}},
        {"its larger members", {}, body(9, 0x4000, 0), 2000, {16, 64, 2, 0, 0, 0}},
        {"another body type", {}, body(1, 0x0400, 0), 2000, {16, 64, 2, 0, 0, 0}},
        {"the pulse in whole seconds", {}, body(1, 0x0400, 0), 2999, {16, 64, 2, 0, 0, 0}},
        {"a longer pulse", {}, body(9, 0x1000, 0), 5000, {16, 16, 5, 0, 0, 0}},
        {"the shift timing of index 3", {}, body(9, 0x1000, 3), 2000, {7, 9, 2, 0, 0, 128}},
        {"no shift timing for index 4", {}, body(9, 0x1000, 4), 2000, {16, 16, 2, 0, 0, 0}},
        {"the chip's own six bytes", own, body(9, 0x1000, 3), 5000, own},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MtpTimingBlock(c.chipOverride, c.record ? &*c.record : nullptr, c.pulse, shifts), c.block) << c.what;
}

} // namespace
