/*
 * Drives CSmartHandler between three forms of the same settings: the texts of the host's
 * ProgParamRecord, the SmartState with its SmartItems, and the byte block kept in the file.
 * ReadParams turns texts into state and WriteParams turns state into texts; BuildBlock and
 * ParseBlock do the same for the block. The handler works on the state and items it was
 * constructed with, so the tests change and inspect these directly. Return value 0 means success,
 * and other values say what was refused.
 */
#include <gtest/gtest.h>

#include "progimage/smart.h"

namespace {

using namespace progimage;

// 0x400 program words are 0x800 bytes. In the texts and ranges area 0 is the program, 1 the data
// area, 2 the extra area and 3 the option area; a size of 0 means the body lacks that area.
BodyRecord Body(uint32_t eepromSize, uint32_t extraSize) {
    BodyRecord r;
    r.head.name = {u'Q', u'X', u'4', u'8'};
    r.head.romWords = 0x400;
    r.head.optionWords = 8;
    r.head.optionAddress = 0x8000;
    r.head.eepromSize = eepromSize;
    r.head.extraSize = extraSize;
    r.head.chipKind = 1;
    return r;
}

// A text lists triples of area, first page and last page, with -1,-1 for a whole area. In these
// defaults an area the body lacks still leaves its empty places: without data and extra areas,
// "0,-1,-1,,,3,-1,-1" has two of them between the program and the option area.
TEST(ProgimageSmart, DefaultsOfANewImage) {
    struct { uint32_t eeprom, extra; uint16_t field1; const char* op8; const char* op16; int lock; } cases[] = {
        {0, 0, 0, "0,-1,-1,,,3,-1,-1", "", 1},
        {64, 0, 1, "0,-1,-1,1,-1,-1,,3,-1,-1", "0,-1,-1,1,-1,-1,", 0},
        {0, 16, 2, "0,-1,-1,,2,-1,-1,3,-1,-1", "0,-1,-1,,2,-1,-1", 0},
    };
    for (auto& c : cases) {
        BodyRecord body = Body(c.eeprom, c.extra);
        body.head.type = c.field1;
        SmartState state;
        SmartItems items;
        ProgParamRecord r;
        CSmartHandler(body, state, items).DefaultParams(r);
        EXPECT_EQ(r.operation8, c.op8);
        EXPECT_EQ(r.operation1, c.op8);
        EXPECT_EQ(r.operation16, c.op16);
        EXPECT_EQ(r.lockChoice, c.lock);
        EXPECT_EQ(r.pageSizes, "ErasePageSize=256,ProgramPageSize=256");
    }
}

// A range is area, start and length, the program's start counted in words and its length in bytes.
// With pages of 64 words, {0, 256, 512} starts at page 256 / 64 = 4 and covers 256 words, four
// pages, hence "0,4,7". With the default 256 words, 0x800 bytes are pages 0 to 3.
TEST(ProgimageSmart, StateIntoTheHostsTexts) {
    BodyRecord body = Body(64, 0);
    ImageAreas areas = CreateAreas(body, true);
    struct { std::vector<SmartRange> ranges; uint8_t whole; const char* pages; uint32_t code; const char* text;
             const char* sizes; } cases[] = {
        {{{0, 0, 0x800}, {3, 0, 64}}, 0, "", 0, "0,0,3,3,-1,-1", "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=255"},
        {{{0, 0, 0x800}, {3, 0, 64}}, 4, "", 0, "0,-1,-1,3,-1,-1", nullptr},
        {{{0, 256, 512}}, 0, "ProgramPageSize=64", 0, "0,4,7", "ErasePageSize=256,ProgramPageSize=64,EnableCheckProgramRom=1"},
        {{{1, 0, 64}}, 0, "", 0x10107, "", nullptr},
        {{{1, 0, 64}}, 16, "", 0, "1,-1,-1", nullptr},
    };
    for (auto& c : cases) {
        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        // Comes before the assignments below, since a reset after them would discard the values.
        h.ResetState();
        // Bit 0x02 stands for operation 8 alone, which is why operation1 is expected to stay
        // empty.
        state.bytes[23] = 0x02;
        // Flags for whole areas: 4 makes the program whole and 16 the data area. Without its flag
        // a range in the data area is refused with 0x10107, as it cannot be given in pages.
        state.bytes[33] = c.whole;
        state.second = c.ranges;
        ProgParamRecord r;
        // Both input and output: the page sizes given here set how ranges are counted, and missing
        // entries are filled in, so "ProgramPageSize=64" comes back with an erase size of 256.
        r.pageSizes = c.pages;
        EXPECT_EQ(h.WriteParams(r, areas), c.code) << c.text;
        if (c.code) continue;
        EXPECT_EQ(r.operation8, c.text);
        EXPECT_EQ(r.operation1, "");
        if (c.sizes) {
            EXPECT_EQ(r.pageSizes, c.sizes);
        }
    }
}

// Builds a block from a state filled by hand, parses it with a second handler and builds it again,
// so a field lost on either side shows up as a difference. The faults then change one byte of a
// good block at a time.
TEST(ProgimageSmart, BlocksRoundTripAndBadOnesAreRefused) {
    BodyRecord body = Body(64, 0);
    SmartState state;
    SmartItems items;
    CSmartHandler h(body, state, items);
    h.ResetState();
    state.bytes[23] = 0x13;  // operations 2 and 8, item block
    // The first list holds the ranges of operation 2, the second those of operation 8.
    state.first.push_back({0, 0, 0x800});
    state.second.push_back({1, 0, 64});
    state.second.push_back({3, 0, 16});
    SmartItemEntry entry;
    entry.head = {1, 0, 4, 0, 0, 8, 0, 0, 4, 0, 0};
    entry.data = {1, 2, 3, 4};
    entry.dataSize = 4;
    entry.description[0] = 'D';
    items.entries.push_back(entry);
    std::vector<uint8_t> block;
    ASSERT_EQ(h.BuildBlock(block), 0u);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 5), "V1.03");

    // Starts with an empty state and no items, so whatever is found in them afterwards came from
    // the block.
    SmartState read;
    SmartItems readItems;
    CSmartHandler back(body, read, readItems);
    ASSERT_EQ(back.ParseBlock(block.data(), block.size()), 0u);
    ASSERT_EQ(read.second.size(), 2u);
    EXPECT_EQ(read.second[1].area, 3);
    EXPECT_EQ(read.second[1].length, 16);
    ASSERT_EQ(readItems.entries.size(), 1u);
    EXPECT_EQ(readItems.entries[0].data, entry.data);
    std::vector<uint8_t> again;
    ASSERT_EQ(back.BuildBlock(again), 0u);
    EXPECT_EQ(again, block);

    struct { size_t at; uint8_t value; uint32_t code; } faults[] = {
        {4, '1', 0x10112},                 // version V1.01
        {21, uint8_t(block[21] + 1), 0x10101},  // head length
        {21 + size_t(read.headLength()) + 16, 7, 0x10105},  // an item entry's checksum
    };
    for (auto& f : faults) {
        // Each fault gets a fresh copy, so the returned code belongs to that one byte.
        std::vector<uint8_t> bad = block;
        bad[f.at] = f.value;
        EXPECT_EQ(back.ParseBlock(bad.data(), bad.size()), f.code) << f.at;
    }
    // Without operation flags the block loads as if empty; a short item part is refused.
    std::vector<uint8_t> none = block;
    // Byte 23 holds the operation flags. With none set the ranges in the block are ignored, and
    // the list in the state ends up empty.
    none[23] = 0;
    EXPECT_EQ(back.ParseBlock(none.data(), none.size()), 0u);
    EXPECT_TRUE(read.second.empty());
    EXPECT_EQ(back.ParseBlock(block.data(), block.size() - 1), 0x10119u);
    // No block at all counts as success, not as a block that is too short.
    EXPECT_EQ(back.ParseBlock(nullptr, 0), 0u);
}

}  // namespace

namespace {

// The handler's state stored as the file's parameter block, read by a second handler and given
// back as the host's record.
void ThroughTheBlock(CSmartHandler& h, const BodyRecord& body, const ImageAreas& areas, uint32_t lockBase,
                     const std::string& pageSizes, ProgParamRecord* out) {
    // The result goes out through a pointer because the fatal checks need a function that returns
    // nothing. Such a check leaves just this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    std::vector<uint8_t> block;
    ASSERT_EQ(h.BuildBlock(block), 0u);
    SmartState read;
    SmartItems readItems;
    CSmartHandler back(body, read, readItems);
    ASSERT_EQ(back.ParseBlock(block.data(), block.size()), 0u);
    // Set before WriteParams, which counts the ranges in these page sizes. They and lockBase must
    // be the ones the state was read with, or the page numbers come out different.
    out->pageSizes = pageSizes;
    ASSERT_EQ(back.WriteParams(*out, areas, lockBase), 0u);
}

// The host's texts into the state and back: the ranges of each operation in their pages, whole
// areas, the lock list of operation 16 through the partial-lock entries, and the refused texts.
TEST(ProgimageSmart, HostsTextsIntoTheStateAndBack) {
    struct Case {
        const char* what;
        uint32_t eeprom;
        ProgParamRecord in;
        uint32_t lockBase, code;
        uint8_t operations;
        // An empty pageSizes marks it as not given, which is how the comparison below chooses
        // between in and out.
        ProgParamRecord out;  // what the state gives back; `in` when empty
    };
    const std::string sizes = "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=1";
    const std::string whole = "0,-1,-1,1,-1,-1,3,-1,-1";
    // Operations 8, 1 and 4 get the same list, so a non-empty one sets three flags together, 0x0E.
    // Operation 2 is flag 0x01 and operation 16 is flag 0x20.
    auto rec = [&](std::string op2, std::string op8, std::string op16, std::string pages) {
        ProgParamRecord r;
        r.operation2 = op2;
        r.operation8 = r.operation1 = r.operation4 = op8;
        r.operation16 = op16;
        r.pageSizes = pages;
        return r;
    };
    Case cases[] = {
        {"whole areas", 64, rec("", whole, "", sizes), 0, 0, 0x0E, {}},
        {"an absent area's empty places", 0, rec("", "0,-1,-1,,,3,-1,-1", "", sizes), 0, 0, 0x0E,
         rec("", "0,-1,-1,3,-1,-1", "", sizes)},
        {"erase pages of the whole program", 64, rec("0,0,3", "", "", sizes), 0, 0, 0x01, {}},
        {"program pages of 64 words", 64,
         rec("", "0,4,7", "", "ErasePageSize=256,ProgramPageSize=64,EnableCheckProgramRom=1"), 0, 0, 0x0E, {}},
        {"the lock list names a partial-lock entry", 64, rec("", "", "0,2,3", sizes), 0, 0, 0x20, {}},
        {"its pages count from the base", 64, rec("", "", "0,1,2", sizes), 1, 0, 0x20, {}},
        {"lists without page sizes", 64, rec("", whole, "", ""), 0, 0x10110, 0, {}},
        {"a broken erase list", 64, rec("0,1", "", "", sizes), 0, 0x1010B, 0, {}},
        {"an unknown area", 64, rec("", "5,0,0", "", sizes), 0, 0x1010A, 0, {}},
        {"pages that lock nothing", 64, rec("", "", "0,9,9", sizes), 0, 0x1010C, 0, {}},
        {"a whole data area the body lacks", 0, rec("", "1,-1,-1", "", sizes), 0, 0x10118, 0, {}},
        {"a whole data area the body lacks, to lock", 0, rec("", "", "1,-1,-1", sizes), 0, 0x10118, 0, {}},
        // The lists are read before the areas are checked: a broken list gives its own code.
        {"a broken lock list behind a whole area the body lacks", 0, rec("", "1,-1,-1", "0,9,9", sizes), 0, 0x1010C,
         0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyRecord body = Body(c.eeprom, 0);
        body.partialLock.items = std::make_unique<PartialLockEntry[]>(2);
        // An entry is lock word, bit, first page and last page: this one is word 1 bit 3 for pages
        // 2 to 3. A lock list has to meet such an entry, so "0,9,9" is refused with 0x1010C. With
        // a lock base of 1 the same entry is written "0,1,2".
        body.partialLock.items[0] = {1, 3, 2, 3};
        body.partialLock.items[1] = {1, 4, 0, 0};
        // The array carries no length of its own, so the count must match what was allocated.
        body.partialLock.count = 2;
        ImageAreas areas = CreateAreas(body, true);
        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        h.ResetState();
        // A copy, because the case is const and the lock choice is added here; it should arrive in
        // bit 0 of state byte 24.
        ProgParamRecord in = c.in;
        in.lockChoice = 1;
        EXPECT_EQ(h.ReadParams(in, areas, c.lockBase), c.code);
        if (c.code) continue;
        EXPECT_EQ(state.operations(), c.operations);
        EXPECT_EQ(state.bytes[24] & 1, 1);

        // The state travels as the file's parameter block and gives the texts back.
        ProgParamRecord out;
        ASSERT_NO_FATAL_FAILURE(ThroughTheBlock(h, body, areas, c.lockBase, in.pageSizes, &out));
        const ProgParamRecord& want = c.out.pageSizes.empty() ? c.in : c.out;
        EXPECT_EQ(out.operation2, want.operation2);
        EXPECT_EQ(out.operation8, want.operation8);
        EXPECT_EQ(out.operation1, want.operation1);
        EXPECT_EQ(out.operation4, want.operation4);
        EXPECT_EQ(out.operation16, want.operation16);
        EXPECT_EQ(out.pageSizes, want.pageSizes);
        EXPECT_EQ(out.lockChoice, 1);
    }
}

// The lock list of operation 16 from the lock words of a loaded file: the body's own lock bits take
// the data, voice and program areas whole, the partial-lock entries name pages otherwise. The text
// read back gives the same text and the same file block again.
TEST(ProgimageSmart, WholeAreaLocksThroughTheHostsText) {
    // Each case starts from lock bits as a file would hold them, not from a text. The expected
    // list puts data before voice before program, followed by any partial locks in the order of
    // the body's entries.
    struct Case {
        const char* what;
        bool voiceBody, lockBits;
        std::array<uint16_t, 2> words;  // lock words 0 and 1
        uint8_t fourthFlags;
        const char* text;
        // Two kinds of loss occur: an empty list drops the lock operation itself, and "0,-1,-1" no
        // longer says which partial locks were set beside the whole program.
        bool sameBlock;  // false where the text cannot carry every bit
    };
    const Case cases[] = {
        {"data lock", true, true, {0x0100, 0}, 0, "1,-1,-1", true},
        {"voice lock on a voice body", true, true, {0, 0}, 0x01, "2,-1,-1", true},
        {"whole-program lock", true, true, {0x0001, 0}, 0, "0,-1,-1", true},
        {"all three, in their order", true, true, {0x0101, 0}, 0x01, "1,-1,-1,2,-1,-1,0,-1,-1", true},
        {"partial locks only", true, true, {0, 0x0018}, 0, "0,2,3,0,0,0", true},
        {"data lock beside partial locks, its bit no partial lock", true, true, {0x0100, 0x0008}, 0,
         "1,-1,-1,0,2,3", true},
        // An empty lock list is read as no lock operation.
        {"no lock", true, true, {0, 0}, 0, "", false},
        {"the whole program takes the partial locks in", true, true, {0x0001, 0x0018}, 0, "0,-1,-1", false},
        {"the voice flag on a fourth area that holds no voice", false, true, {0, 0}, 0x01, "", false},
        {"lock bits of a body that names none: bit 8 only a partial lock", true, false, {0x0101, 0}, 0, "0,5,6",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyRecord body = Body(64, 16);
        // This address makes the fourth area a voice area. Without it the voice flag in byte 38
        // yields no entry in the text.
        if (c.voiceBody) body.head.extraAddress = 0xF0000000;
        // Program lock: word 0 bit 0; data lock: word 0 bit 8, which a partial-lock entry names too.
        if (c.lockBits) body.head.protection = {0, 0x0001, 0, 0x0100};
        body.partialLock.items = std::make_unique<PartialLockEntry[]>(3);
        body.partialLock.items[0] = {1, 3, 2, 3};
        body.partialLock.items[1] = {1, 4, 0, 0};
        // Shares word 0 bit 8 with the data lock. If the body names its lock bits, the bit means
        // the data area and this entry is passed over; otherwise the same bit reads as pages 5 to
        // 6, "0,5,6".
        body.partialLock.items[2] = {0, 8, 5, 6};
        body.partialLock.count = 3;
        ImageAreas areas = CreateAreas(body, true);

        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        h.ResetState();
        // Bit 0x20 is operation 16; without it the block would carry no lock operation. The next
        // line sets the lock choice.
        state.bytes[23] = 0x20;
        state.bytes[24] = 1;
        for (size_t w = 0; w < 2; ++w) {
            // Lock words are stored low byte first, so 0x0100 puts its 1 into the second byte.
            state.bytes[kLockWordsAt + 2 * w] = uint8_t(c.words[w]);
            state.bytes[kLockWordsAt + 2 * w + 1] = uint8_t(c.words[w] >> 8);
        }
        state.bytes[38] = c.fourthFlags;
        std::vector<uint8_t> file;
        ASSERT_EQ(h.BuildBlock(file), 0u);

        // Loaded, converted into the host's texts, read back and saved.
        SmartState loaded;
        SmartItems loadedItems;
        CSmartHandler l(body, loaded, loadedItems);
        ASSERT_EQ(l.ParseBlock(file.data(), file.size()), 0u);
        ProgParamRecord text;
        text.pageSizes = "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=1";
        ASSERT_EQ(l.WriteParams(text, areas), 0u);
        EXPECT_EQ(text.operation16, c.text);
        // Reads into the state that produced the text, so ReadParams has to replace the old lock
        // bits and not add to them.
        ASSERT_EQ(l.ReadParams(text, areas), 0u);
        std::vector<uint8_t> saved;
        ASSERT_EQ(l.BuildBlock(saved), 0u);
        // Where the flag is false nothing is asserted about the block; the text must still come
        // back unchanged below.
        if (c.sameBlock) {
            EXPECT_EQ(saved, file);
        }
        ProgParamRecord again;
        again.pageSizes = text.pageSizes;
        ASSERT_NO_FATAL_FAILURE(ThroughTheBlock(l, body, areas, 0, text.pageSizes, &again));
        EXPECT_EQ(again.operation16, text.operation16);
        EXPECT_EQ(again.pageSizes, text.pageSizes);
        EXPECT_EQ(again.lockChoice, text.lockChoice);
    }

    // Whole areas the body cannot lock are taken without a bit: a new image's default lock list.
    struct { const char* what; const char* in; uint32_t code; const char* out; } texts[] = {
        {"the defaults of a body without lock bits", "0,-1,-1,1,-1,-1,2,-1,-1", 0, ""},
        {"the option area", "3,-1,-1", 0, ""},
        {"pages of the data area", "1,2,3", 0x1010C, nullptr},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        BodyRecord body = Body(64, 16);
        ImageAreas areas = CreateAreas(body, true);
        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        ProgParamRecord in;
        in.pageSizes = "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=1";
        in.operation16 = t.in;
        ASSERT_EQ(h.ReadParams(in, areas), t.code);
        if (t.code) continue;
        // Covers the lock words up to the end of the state, so a bit set in any of them is caught,
        // and the voice flag is checked separately after it.
        for (size_t i = kLockWordsAt; i < kSmartStateBytes; ++i) EXPECT_EQ(state.bytes[i], 0) << i;
        EXPECT_EQ(state.bytes[38], 0);
        ProgParamRecord out;
        ASSERT_EQ(h.WriteParams(out, areas), 0u);
        EXPECT_EQ(out.operation16, t.out);
    }
}

// The whole program and data locks land in the lock words where the programmer's lock map has
// them: for chip kinds 19, 20 and 28 to 32 the body's lock words count from option word 32.
TEST(ProgimageSmart, WholeAreaLockWordsByChipKind) {
    // For the kinds counted from word 32, option word 0x22 is 34 - 32 = lock word 2, and 0x3F is
    // 63 - 32 = 31. Kind 21 is not among them, so its word 0x22 stays 34, beyond the block; kind
    // 19 with word 2 lies below 32. Both give -1: the text is accepted but no lock word changes.
    struct {
        uint8_t kind;
        uint32_t programWord, dataWord;
        int wordInBlock;  // the lock words' index in the block, -1 where the block cannot carry them
    } cases[] = {
        {1, 2, 2, 2}, {19, 0x22, 0x22, 2}, {20, 0x3F, 0x3F, 31}, {28, 0x22, 0x22, 2}, {29, 0x22, 0x22, 2},
        {32, 0x22, 0x22, 2}, {21, 0x22, 0x22, -1}, {19, 2, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip kind " << int(c.kind) << ", word 0x" << std::hex << c.programWord);
        BodyRecord body = Body(64, 0);
        body.head.chipKind = c.kind;
        // The body needs 64 option words for word 0x3F, which is 63, to exist.
        body.head.optionWords = 64;
        body.head.protection = {c.programWord, 0x0001, c.dataWord, 0x0100};
        ImageAreas areas = CreateAreas(body, true);
        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        ProgParamRecord in;
        in.pageSizes = "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=1";
        in.operation16 = "0,-1,-1,1,-1,-1";
        ASSERT_EQ(h.ReadParams(in, areas), 0u);
        for (int w = 0; w < int(kLockWords); ++w) {
            const uint16_t v = uint16_t(state.bytes[kLockWordsAt + 2 * w] | state.bytes[kLockWordsAt + 2 * w + 1] << 8);
            // The program mask 0x0001 and the data mask 0x0100 fall into the same word and give
            // 0x0101. Checking every lock word also shows that no bit landed elsewhere.
            EXPECT_EQ(v, w == c.wordInBlock ? 0x0101 : 0) << "lock word " << w;
        }
        ProgParamRecord out;
        ASSERT_EQ(h.WriteParams(out, areas), 0u);
        // The list went in with the program first and comes out with the data area first, as the
        // order is fixed when the text is written.
        EXPECT_EQ(out.operation16, c.wordInBlock < 0 ? "" : "1,-1,-1,0,-1,-1");
    }
}

}  // namespace

namespace {

// The host's extra data items into the state's item block, through the file's parameter block and
// back into the host's blocks; the items the block cannot carry are refused.
TEST(ProgimageSmart, HostsItemsIntoTheStateAndBack) {
    // Builds one host item block. The count is stored in three bytes, low byte first, and its
    // lowest byte again at offset 2.
    auto item = [](uint8_t type, uint32_t count, uint8_t width, char description) {
        ProgParamItem it;
        uint8_t* b = it.bytes.data();
        b[0] = type;
        b[2] = uint8_t(count);
        b[5] = width;
        b[8] = uint8_t(count), b[9] = uint8_t(count >> 8), b[10] = uint8_t(count >> 16);
        b[kParamItemDescriptionAt] = uint8_t(description);
        // Type 1 alone carries data, and each unit is rounded up to whole bytes: 12 bits need 2
        // bytes, so five units take 10.
        const size_t bytes = type == 1 ? count * ((width + 7u) / 8) : 0;
        b[kParamItemSizeAt] = uint8_t(bytes), b[kParamItemSizeAt + 1] = uint8_t(bytes >> 8);
        // The fill stops at the block's data room, so a declared size beyond it cannot write past
        // the array. The values 1, 8, 15 and so on differ from their neighbours, so shifted bytes
        // are noticed.
        for (size_t i = 0; i < std::min(bytes, kParamItemDataRoom); ++i) b[kParamItemDataAt + i] = uint8_t(i * 7 + 1);
        return it;
    };
    struct Case {
        const char* what;
        std::array<ProgParamItem, 3> items;
        uint32_t code;
        // The number of entries expected in the state, which is less than the number of blocks
        // where some are empty.
        size_t entries;
    };
    Case cases[] = {
        {"no items: no item block", {}, 0, 0},
        {"preloaded data of 12-bit items", {item(1, 5, 12, 'A')}, 0, 1},
        {"the step kinds beside data", {item(4, 0, 16, 'B'), item(1, 3, 8, 'C'), item(7, 0, 32, 'D')}, 0, 3},
        {"an empty block between two items", {item(5, 0, 8, 'E'), {}, item(6, 0, 8, 'F')}, 0, 2},
        {"an item of type 2", {item(2, 0, 8, 'G')}, 0x1010D, 0},
        {"an item of type 3 after a good one", {item(1, 2, 8, 'H'), item(3, 0, 8, 'I')}, 0x1010D, 0},
        {"data beyond the item part", {item(1, 16383, 8, 'J')}, 0x10115, 0},
        {"three blocks that end beyond it", {item(1, 6000, 8, 'K'), item(1, 6000, 8, 'L'), item(1, 6000, 8, 'M')},
         0x10115, 0},
    };
    BodyRecord body = Body(64, 0);
    ImageAreas areas = CreateAreas(body, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmartState state;
        SmartItems items;
        CSmartHandler h(body, state, items);
        ProgParamRecord in;
        in.pageSizes = "ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=1";
        // Gives each case a valid operation, so the one without items still has something to
        // store.
        in.operation8 = "0,-1,-1";
        in.items = c.items;
        ASSERT_EQ(h.ReadParams(in, areas), c.code);
        if (c.code) continue;
        ASSERT_EQ(items.entries.size(), c.entries);
        // The item flag must be set exactly when there are entries, since it tells the reader of
        // the block that an item part follows.
        EXPECT_EQ((state.operations() & 0x10) != 0, c.entries != 0);

        ProgParamRecord out;
        ASSERT_NO_FATAL_FAILURE(ThroughTheBlock(h, body, areas, 0, in.pageSizes, &out));
        // The items come back in order, the empty blocks left out; each entry with its checksum.
        size_t at = 0;
        for (const ProgParamItem& want : c.items) {
            // Type 0 marks an empty block. Later items move up, so the blocks E, empty, F come
            // back as E, F and an empty one.
            if (want.type() == 0) continue;
            std::array<uint8_t, kParamItemBytes> expected = want.bytes;
            uint8_t sum = 0;
            for (size_t i = 0; i < 15; ++i) sum = uint8_t(sum + expected[i]);
            // Byte 15 makes the first 16 bytes add up to 0 modulo 256: a sum of 13 over the first
            // 15 gives 243. The host's blocks hold 0 there, so the handler has to supply the
            // value.
            expected[15] = uint8_t(-sum);
            // The index advances inside the comparison, so the number printed on a failure counts
            // from 1.
            EXPECT_EQ(out.items[at++].bytes, expected) << at;
        }
        for (; at < 3; ++at) EXPECT_EQ(out.items[at].type(), 0) << at;
    }
}

}  // namespace
