// Section address allocation: bank tables, best fit, alignments, explicit addresses, fixed
// ranges and the allocation's messages.
#include <algorithm>

#include <gtest/gtest.h>

#include "allocate.h"
#include "fixtures.h"
#include "lookups.h"
#include "steps.h"

namespace {

using binder::Section;
using linktest::StepState;

// The top three bits of such a byte hold the alignment: 0x24 >> 5 is 1, and the 0x44 and 0x64 used
// below give 2 and 3. 0x04 gives 0, which marks an absolute section.
constexpr uint8_t kConcat = 0x24;
constexpr uint8_t kAbsolute = 0x04;

// Words taken in ROM bank 0 by absolute sections: [start, start + words).
void Taken(StepState& st, binder::Module& m, std::vector<std::pair<uint32_t, uint16_t>> ranges) {
    int i = 0;
    // The ranges count program words while AddSection takes bytes, so {16, 4} becomes a section of
    // 8 bytes at byte 32.
    for (auto [start, words] : ranges)
        st.AddSection(m, "ABS" + std::to_string(i++), "CODE", kAbsolute, static_cast<uint16_t>(words * 2), start * 2);
}

TEST(Allocate, CodeOffsetShortensBankZeroAndMarksTheEntry) {
    StepState st;
    // The offset counts words: 4 words are the 8 bytes by which bank 0 starts later and is
    // shorter. Bank 1 keeps its start at 0.
    st.ls.codeOffset = 4;
    binder::Module& m = st.AddModule("a.obj");
    // This section starts at byte 8, exactly the code offset, which is what sets kInputEntryFound.
    Section& entry = st.AddSection(m, "E", "CODE", kAbsolute, 4, 8);
    st.Combine();
    binder::AllocateSections(st.ls);
    ASSERT_EQ(st.ls.romGroups.size(), 2u);
    EXPECT_EQ(st.ls.romGroups[0].startOffset, 8);
    EXPECT_EQ(st.ls.romGroups[0].size, 0x4000 - 8);
    EXPECT_EQ(st.ls.romGroups[1].startOffset, 0);
    EXPECT_TRUE(st.ls.inputFlags & binder::kInputEntryFound);
    EXPECT_TRUE(entry.allocFlags & binder::kAllocPlaced);
}

TEST(Allocate, RelocatableSectionsGoToTheBestFittingGap) {
    struct Case {
        const char* what;
        bool compact;
        uint8_t segdef;
        uint16_t words;
        std::vector<std::pair<uint32_t, uint16_t>> taken;
        uint32_t wantWord;
    };
    // Gaps of 12 words (4 to 15) and 4 words (20 to 23) before the rest of the bank at 30.
    const std::vector<std::pair<uint32_t, uint16_t>> gaps = {{0, 4}, {16, 4}, {24, 6}};
    // A request for 3 words takes the 4-word gap at 20, or the first one at 4 with compact_rom; 13
    // words exceed both gaps and go to 30. From word 250, 20 words would run to 269 across the
    // page end at 256, so they start there. Word alignment goes by word address: word 3 is passed
    // over for 4 although its byte offset 6 is even.
    const Case cases[] = {
        {"best fit", false, kConcat, 3, gaps, 20},
        {"compact_rom: first fit", true, kConcat, 3, gaps, 4},
        {"a section no gap holds goes behind the last piece", false, kConcat, 13, gaps, 30},
        {"page alignment after 5 words", false, 0x84, 2, {{0, 5}}, 256},
        {"in-page section moved over the page boundary", false, 0xA4, 20, {{0, 250}}, 256},
        {"word alignment", false, 0x44, 1, {{0, 3}}, 4},
    };
    for (const Case& c : cases) {
        StepState st;
        if (c.compact) st.ls.flags |= binder::kFlagCompactRom;
        binder::Module& m = st.AddModule("a.obj");
        Taken(st, m, c.taken);
        Section& s = st.AddSection(m, "S", "CODE", c.segdef, static_cast<uint16_t>(c.words * 2));
        st.Combine();
        // Run gives -1 when the step returns normally and 1 when a fatal message ended it, so -1
        // is the success value here.
        ASSERT_EQ(st.Run([&] { binder::AllocateSections(st.ls); }), -1) << c.what << st.out;
        EXPECT_EQ(s.bank, 0) << c.what;
        EXPECT_EQ(s.start, c.wantWord * 2) << c.what;
    }
}

TEST(Allocate, ExplicitAddressesMakeSectionsAbsolute) {
    // ROM banks of 0x4000 bytes hold 0x2000 words; the RAM ranges give bank 0 the addresses 40h to
    // FFh and bank 1 140h to 1FFh.
    StepState st(0x4000, {0x40, 0xFF, 0}, {{0x140, 0x1FF, 0}});
    binder::Module& m = st.AddModule("a.obj");
    Section& data = st.AddSection(m, "DATA1", "DATA", kConcat, 2);
    Section& code = st.AddSection(m, "CODE1", "CODE", kConcat, 4);
    // Addresses are absolute over all banks, in words for code and bytes for data: 0x180 is bank
    // 1, offset 0x80, and 0x2005 is bank 1, word 5. "code1" still finds CODE1, so case does not
    // matter, and an unknown name costs a warning while the link goes on.
    st.ls.sectionAddresses = {{0x180, "DATA1"}, {0x2005, "code1"}, {0x30, "NONE"}};
    st.Combine();
    ASSERT_EQ(st.Run([&] { binder::AllocateSections(st.ls); }), -1) << st.out;
    EXPECT_EQ(data.bank, 1);
    EXPECT_EQ(data.start, 0x80u);
    // Alignment 0 is the absolute kind, so the given address replaced the section's former
    // alignment of 1.
    EXPECT_EQ(data.alignment(), 0);
    EXPECT_EQ(code.bank, 1);
    EXPECT_EQ(code.start, 10u);  // word 5, two bytes a word
    EXPECT_NE(st.out.find("Warning(L3001) : Specified section 'NONE' does not exist\n"), std::string::npos) << st.out;
}

TEST(Allocate, ReportsWhatCannotBePlaced) {
    struct Case {
        const char* what;
        std::function<void(StepState&, binder::Module&)> build;
        std::string message;
    };
    const Case cases[] = {
        {"data section larger than a bank",
         [](StepState& st, binder::Module& m) { st.AddSection(m, "BIG", "DATA", kConcat, 0x101); },
         "Error(L1057) : The size of section 'BIG'(size 101H) exceeds RAM bank size\n"},
        {"no room in RAM",
         [](StepState& st, binder::Module& m) {
             // The RAM bank from 40h to FFh has C0h bytes; after B0h of them 10h are left, the
             // "max size" of the message, too few for 20h.
             st.AddSection(m, "D1", "DATA", kConcat, 0xB0);
             st.AddSection(m, "D2", "DATA", kConcat, 0x20);
         },
         "Error(L1038) : RAM bank overflow (max size 010H), memory allocation fails for section 'D2' (size 020H) in "
         "the file 'a.obj'\n"},
        {"overlapping absolute sections",
         [](StepState& st, binder::Module& m) {
             // A1 covers bytes 10h to 17h and A2 16h to 17h, so they share two bytes. The message
             // names the later section first.
             st.AddSection(m, "A1", "CODE", kAbsolute, 8, 0x10);
             st.AddSection(m, "A2", "CODE", kAbsolute, 2, 0x16);
         },
         "Error(L1037) : Two sections are overlapped\n               Section 'A2' in the file 'a.obj'\n"
         "               Section 'A1' in the file 'a.obj'\n"},
        {"absolute address beyond the RAM range",
         [](StepState& st, binder::Module& m) { st.AddSection(m, "IO", "DATA", kAbsolute, 2, 0x20); },
         "Error(L1036) : The absolute address for the section (IO) is illegal\n"
         "               Bank number 0, Section start addr 20H, length 2H\n"},
        {"absolute EEPROM section",
         [](StepState& st, binder::Module& m) { st.AddSection(m, "EE", "EEPROM", kAbsolute, 2, 0); },
         "Error(L1034) : Illegal class type for section 'EE' in the file 'a.obj'\n"},
    };
    for (const Case& c : cases) {
        StepState st;
        binder::Module& m = st.AddModule("a.obj");
        c.build(st, m);
        st.Combine();
        EXPECT_EQ(st.Run([&] { binder::AllocateSections(st.ls); }), 1) << c.what;
        // Position 0 means the message must open the output, so a warning printed before it would
        // fail the case too.
        EXPECT_EQ(st.out.find(c.message), 0u) << c.what << "\n" << st.out;
    }
}

TEST(Allocate, FixedRangesAreReservedAndOverlapsWarned) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    Section& fixedVar = st.AddSection(m, "V", "DATA", kAbsolute, 4, 0x50);
    // The range covers 52h to 55h and V covers 50h to 53h. They share 52h and 53h, which gives a
    // warning and no error.
    m.valuePairs.push_back({0, {{0x52, 4}}});
    Section& later = st.AddSection(m, "L", "DATA", kConcat, 0x0C);
    st.Combine();
    ASSERT_EQ(st.Run([&] { binder::AllocateSections(st.ls); }), -1) << st.out;
    EXPECT_EQ(fixedVar.start, 0x50u);
    EXPECT_NE(st.out.find("Warning(L3010) : (Absolute Address:52H,length:4) is overlay with(Address:50H,length:4)\n"),
              std::string::npos)
        << st.out;
    // 40h-4Fh is the only gap left before 56h that holds 12 bytes.
    EXPECT_EQ(later.start, 0x40u);
    const auto& pieces = st.ls.ramGroups[0].pieces;
    // The three are L, V and the two bytes 54h to 55h that the range adds beyond V.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[2].start, 0x54u);  // the range's own stretch behind V
    EXPECT_EQ(pieces[2].length, 2);
}

TEST(Allocate, DataThatDoesNotFitInModuleOrderIsPlacedLargestFirst) {
    // Two RAM banks of 192 bytes (40h-FFh and 140h-1FFh).
    struct Sec {
        uint8_t segdef;
        uint16_t length;
    };
    struct Case {
        const char* what;
        std::vector<Sec> sections;
        bool largestFirst;
        std::string failure;  // the fatal message when nothing fits
    };
    const uint8_t kWord = 0x44, kSixteen = 0x64;
    // Each bank holds 192 bytes. In the second case 1 + 50 + 48 leave 93 bytes in bank 0 and the
    // first 100 leaves 92 in bank 1, so the last 100 fits only if the large ones go first. In the
    // last case the sizes add up to 385 of 384 bytes; largest first would fail on the 1-byte D0,
    // so a message naming D4 shows that the module-order failure is the one reported.
    const Case cases[] = {
        {"fits in module order", {{kConcat, 100}, {kConcat, 92}, {kConcat, 96}, {kConcat, 96}}, false, ""},
        {"small ones first leave no bank for the last",
         {{kConcat, 1}, {kConcat, 50}, {kConcat, 48}, {kConcat, 100}, {kConcat, 100}}, true, ""},
        {"aligned sections, each alignment in its turn",
         {{kSixteen, 16}, {kSixteen, 64}, {kWord, 2}, {kConcat, 1}, {kConcat, 90}, {kConcat, 100}, {kConcat, 100}}, true, ""},
        {"no order fits: refused as before",
         {{kConcat, 100}, {kConcat, 100}, {kConcat, 100}}, false,
         "Error(L1038) : RAM bank overflow (max size 05CH), memory allocation fails for section 'D2' (size 064H) in "
         "the file 'a.obj'\n"},
        {"largest first does not fit either",
         {{kConcat, 1}, {kConcat, 96}, {kConcat, 96}, {kConcat, 96}, {kConcat, 96}}, false,
         "Error(L1038) : RAM bank overflow (max size 05FH), memory allocation fails for section 'D4' (size 060H) in "
         "the file 'a.obj'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StepState st(0x4000, {0x40, 0xFF, 0}, {{0x140, 0x1FF, 0}});
        binder::Module& m = st.AddModule("a.obj");
        std::vector<Section*> placed;
        for (size_t i = 0; i < c.sections.size(); ++i)
            placed.push_back(&st.AddSection(m, "D" + std::to_string(i), "DATA", c.sections[i].segdef, c.sections[i].length));
        st.Combine();
        int rc = st.Run([&] { binder::AllocateSections(st.ls); });
        // A refused link has no placement to check, so such a case ends here and its largestFirst
        // value is not compared.
        if (!c.failure.empty()) {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(st.out.find(c.failure), 0u) << st.out;
            continue;
        }
        ASSERT_EQ(rc, -1) << st.out;
        // The flag tells which order succeeded; without this check a case could pass by the wrong
        // route.
        EXPECT_EQ(st.ls.ramLargestFirst, c.largestFirst);
        // Every section inside its bank, aligned, and no two sharing a byte.
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        for (Section* s : placed) {
            ASSERT_TRUE(s->allocFlags & binder::kAllocPlaced) << binder::LocalSectionName(*s);
            EXPECT_GE(s->start, 0x40u);
            // Starts are offsets within the bank, also in bank 1, so 0x100 is the end for both
            // banks.
            EXPECT_LE(s->start + s->length, 0x100u);
            uint32_t align = s->alignment() == 3 ? 16 : s->alignment() == 2 ? 2 : 1;
            EXPECT_EQ(s->start % align, 0u);
            // Adding the bank times 0x100 gives one address line: offset 0x40 in bank 1 becomes
            // 0x140 and cannot seem to overlap 0x40 in bank 0.
            spans.emplace_back(s->bank * 0x100u + s->start, s->length);
        }
        // Once sorted by start, comparing neighbours is enough, since any overlap would also show
        // between two adjacent spans.
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].first + spans[i - 1].second, spans[i].first);
    }
}

// Table-read mode: a constant section given a bank stays in it, and its page joins the pages that
// the read routine and the pointers are built from.
TEST(Allocate, BankedConstantSectionJoinsThePagesInUse) {
    StepState st;
    st.ls.flags |= binder::kFlagTabrd;
    binder::Module& m = st.AddModule("a.obj");
    Section& t = st.AddSection(m, "T", "CROM", kConcat, 4);
    st.Combine();
    // The section stays relocatable: its bank is fixed before the allocation, which still chooses
    // the start.
    t.bank = 1;
    ASSERT_EQ(st.Run([&] { binder::AllocateSections(st.ls); }), -1) << st.out;
    EXPECT_TRUE(t.allocFlags & binder::kAllocPlaced);
    EXPECT_EQ(t.bank, 1);
    // Bank 1 begins at word 8192 and a page has 256 words, so a start of 0 would be page 32. The
    // start is in bytes, hence the division by 2.
    const uint32_t page = (8192 + t.start / 2) / 256;
    EXPECT_NE(std::find(st.ls.constPages.pages.begin(), st.ls.constPages.pages.end(), page), st.ls.constPages.pages.end())
        << "page " << page;
}

} // namespace
