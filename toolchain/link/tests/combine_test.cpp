// Section combination, public attaching, external resolution, type merging and the merging of
// data pieces, on link states built as pass 1 leaves them.
#include <gtest/gtest.h>

#include "combine.h"
#include "fixtures.h"
#include "lookups.h"
#include "steps.h"
#include "targets.h"

namespace {

using binder::Section;
using linktest::StepState;

// The attribute byte holds the alignment from bit 5 up and the combination from bit 2 up: 0x64 is
// 3 << 5 | 1 << 2, 0x30 is 1 << 5 | 4 << 2. The tests below rely on the two parts being
// independent, so a new constant is built the same way.
constexpr uint8_t kConcat = 0x24;     // byte alignment, combination 1
constexpr uint8_t kPara = 0x64;       // alignment 3 (16 units), combination 1
constexpr uint8_t kCommon = 0x28;     // byte alignment, combination 2
constexpr uint8_t kLeading = 0x30;    // byte alignment, combination 4
constexpr uint8_t kPrivate = 0x20;    // byte alignment, combination 0
// Alignment 0 with combination 1. A section of this kind is added with its address as the last
// argument of AddSection.
constexpr uint8_t kAbsolute = 0x04;

TEST(Combine, FoldsSectionsOfOneNameAsTheirCombinationSays) {
    struct Case {
        const char* what;
        const char* cls;
        uint8_t first, second;
        uint16_t len1, len2;  // bytes
        // Expected values are in bytes for CODE too, although code is aligned and joined in words.
        // In the third case 7 bytes round up to 8, so the second section lies at 8 and the group
        // is 8 + 4 = 12 long; the DATA case has no such rounding: 7 + 3 = 10.
        uint32_t groupLength, memberOffset;
        bool secondLeads;  // the second section became the leader
    };
    const Case cases[] = {
        // 10 words rounded up to 16 words for the paragraph-aligned member: 16 + 6 words.
        {"concatenated with alignment", "CODE", kPara, kPara, 20, 12, 44, 32, false},
        {"data concatenates by bytes", "DATA", kConcat, kConcat, 7, 3, 10, 7, false},
        // A code section that ends in half a word: the next one starts in the next word.
        {"code concatenates by words", "CODE", kConcat, kConcat, 7, 4, 12, 8, false},
        {"common: the longer length, both at 0", "CODE", kCommon, kCommon, 4, 9, 9, 0, false},
        // A leading section of 8 words meets a group of 20: it leads, the old leader at 8 words.
        {"leading section goes in front", "CODE", kConcat, kLeading, 40, 16, 56, 16, true},
    };
    for (const Case& c : cases) {
        StepState st;
        Section& a = st.AddSection(st.AddModule("a.obj"), "S1", c.cls, c.first, c.len1);
        Section& b = st.AddSection(st.AddModule("b.obj"), "S1", c.cls, c.second, c.len2);
        st.Combine();
        // Combine changes the roles of the two sections, not the objects, so the references taken
        // before it still serve; only which of them leads depends on the case.
        Section& leader = c.secondLeads ? b : a;
        Section& member = c.secondLeads ? a : b;
        EXPECT_FALSE(leader.isMember()) << c.what;
        // A member's number is its leader's number with the member bit set, so the leader can be
        // found from any folded section.
        EXPECT_EQ(member.number, leader.number | binder::kMemberBit) << c.what;
        EXPECT_EQ(leader.length, c.groupLength) << c.what;
        EXPECT_EQ(member.memberOffset(), c.memberOffset) << c.what;
    }
}

TEST(Combine, KeepsApartWhatMayNotFold) {
    StepState st;
    binder::Module& a = st.AddModule("a.obj");
    binder::Module& b = st.AddModule("b.obj");
    Section& x1 = st.AddSection(a, "X", "CODE", kConcat, 4);
    Section& x2 = st.AddSection(b, "X", "CODE", kConcat, 4);
    // Name, class and attributes of x1 and x2 agree, so the bank is all that can keep them apart.
    // It has to be set before Combine, which reads it.
    x1.bank = 1;
    x2.bank = 2;
    Section& d = st.AddSection(b, "X", "DATA", kConcat, 4);  // same name, other class
    st.Combine();
    EXPECT_FALSE(x2.isMember());
    EXPECT_NE(x1.number, x2.number);
    EXPECT_FALSE(d.isMember());
}

// Two sources give a section its bank before allocation: the address range of its input and, for
// an absolute section, its own address.
TEST(Combine, BanksAndRangesBeforeAllocation) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    // The range belongs to the input, not to the section: Combine has to carry it over to the
    // sections of the module.
    m.input.startAddr = 0x2000;
    m.input.endAddr = 0x2FFF;
    Section& ranged = st.AddSection(m, "R", "CODE", kConcat, 2);
    Section& abs = st.AddSection(st.AddModule("b.obj"), "A", "CODE", kAbsolute, 2, 0x4100);
    st.Combine();
    EXPECT_EQ(ranged.bank, 1);
    // The lower limit keeps the whole address 0x2000, bank included, whereas the start of an
    // absolute section is cut down to its place in the bank.
    EXPECT_EQ(ranged.lowest, 0x2000u);
    // The two addresses are on different scales. The range counts 0x2000 to a bank, so 0x2000 is
    // the first address of bank 1; the absolute start counts 0x4000 to a bank, so 0x4100 is bank 1
    // with 0x100 left over.
    EXPECT_EQ(abs.bank, 1);
    EXPECT_EQ(abs.start, 0x100u);
}

TEST(Combine, PrivateSectionsOfOneNameEndTheLink) {
    StepState st;
    st.AddSection(st.AddModule("a.obj"), "P", "CODE", kPrivate, 2);
    st.AddSection(st.AddModule("b.obj"), "P", "CODE", kPrivate, 2);
    // Run gives 1 when the step ends the link and -1 when the step returns normally, as the type
    // mismatch test below shows.
    EXPECT_EQ(st.Run([&] { st.Combine(); }), 1);
    EXPECT_NE(st.out.find("Error(L1048) : Procedure (P) is redefined\n"), std::string::npos) << st.out;
}

TEST(Resolve, PublicsAttachToTheirLeaderAndExternalsFindThem) {
    StepState st;
    binder::Module& a = st.AddModule("a.obj");
    binder::Module& b = st.AddModule("b.obj");
    st.AddSection(a, "CODE1", "CODE", kConcat, 10);
    st.AddSection(b, "CODE1", "CODE", kConcat, 4);
    // The public is at 1 in b's own section. It is given to the group of section 1 of b, which
    // Combine then folds behind a's section of the same name.
    binder::AppendPublic(*binder::PublicGroupFor(b, 1), "LATE", 1, 0);
    binder::External* e = a.externals.emplace_back(std::make_unique<binder::External>()).get();
    e->name = "LATE";
    binder::External* tolerated = a.externals.emplace_back(std::make_unique<binder::External>()).get();
    tolerated->name = "_Crom2Prom";
    st.Combine();
    // Externals are resolved here before the publics move to their leader, so the target and its
    // group must still be right after AttachPublics. The checks below read both only then.
    binder::ResolveExternals(st.ls, -1);
    binder::AttachPublics(st.ls);
    EXPECT_FALSE(st.ls.flags & binder::kFlagUnresolved);  // _Crom2Prom waits for const data
    EXPECT_TRUE(e->resolved);
    // b's section lies 5 words into the leader: its public moves with it.
    EXPECT_EQ(e->target->value, 6u);
    // The group the external points at must carry the leader's number, not that of b's folded
    // section.
    EXPECT_EQ(e->targetGroup->sectionNumber, a.sections[0]->number);

    binder::External* lost = a.externals.emplace_back(std::make_unique<binder::External>()).get();
    lost->name = "late";  // case counts
    // The flag was still clear after the first pass, so this second pass over the same state has
    // to set it for the name just added.
    binder::ResolveExternals(st.ls, -1);
    EXPECT_TRUE(st.ls.flags & binder::kFlagUnresolved);
}

TEST(Resolve, TypeMismatchIsCountedAndStillResolves) {
    StepState st;
    binder::Module& a = st.AddModule("a.obj");
    binder::Module& b = st.AddModule("b.obj");
    st.AddSection(b, "D", "DATA", kConcat, 2);
    // The public has type 5 and the external below type 4; the names agree, so only the type is at
    // odds.
    binder::AppendPublic(*binder::PublicGroupFor(b, 1), "V", 0, 5);
    binder::External* e = a.externals.emplace_back(std::make_unique<binder::External>()).get();
    e->name = "V";
    e->type = 4;
    st.Combine();
    // Here -1 means that the step came back: a mismatch is reported and counted, but it does not
    // end the link.
    ASSERT_EQ(st.Run([&] { binder::ResolveExternals(st.ls, -1); }), -1);
    EXPECT_TRUE(e->resolved);
    EXPECT_EQ(st.ls.errorCount, 1);
    // The whole output is compared, so a second report of the same pair would fail the test as
    // well.
    EXPECT_EQ(st.out,
              "Error(L2002) : Symbol type mismatch\n               Public symbol 'V' in the file b.obj\n"
              "               External symbol 'V' in the file a.obj\n");
}

TEST(Resolve, DuplicatePublicNamesBothDefinitions) {
    StepState st;
    binder::Module& a = st.AddModule("a.obj");
    binder::Module& b = st.AddModule("b.obj");
    // The sections have different names so that Combine leaves them apart without an error, and
    // the clash of the two publics first shows in AttachPublics.
    st.AddSection(a, "C1", "CODE", kConcat, 2);
    st.AddSection(b, "C2", "CODE", kConcat, 2);
    binder::AppendPublic(*binder::PublicGroupFor(a, 1), "X", 0, 0);
    binder::AppendPublic(*binder::PublicGroupFor(b, 1), "X", 0, 0);
    st.Combine();
    EXPECT_EQ(st.Run([&] { binder::AttachPublics(st.ls); }), 1);
    // Only the text before the closing total is compared. The cut takes the line break in front of
    // the total with it, while the expected text still ends in one, so a blank line must separate
    // the two.
    EXPECT_EQ(st.out.substr(0, st.out.find("\nTotal")),
              "Error(L1031) : Public symbols are duplicated\n"
              "               a.obj note: Public symbol 'X' in the file a.obj\n"
              "               b.obj note: Public symbol 'X' in the file b.obj\n");
}

TEST(Types, EqualDeclarationsShareOneGlobalIndex) {
    StepState st;
    // Both modules use local index 40 for their structure. Local indexes count only within a
    // module, so the match must rest on the declaration itself.
    auto structure = [&](binder::Module& m, const char* member) {
        auto t = std::make_unique<binder::TypeEntry>();
        t->localIndex = 40;
        t->kind = 2;
        t->name = "S";
        t->members.push_back({1, member, 2, 4, 0});
        m.types.push_back(std::move(t));
    };
    binder::Module& a = st.AddModule("a.obj");
    binder::Module& b = st.AddModule("b.obj");
    structure(a, "len");
    structure(b, "LEN");  // a member name that differs in case still matches
    // 240 entries are enough to carry the global numbering, which starts at 32, past 240 and over
    // the gap that follows.
    for (int i = 0; i < 240; ++i) {
        auto t = std::make_unique<binder::TypeEntry>();
        t->localIndex = static_cast<uint16_t>(300 + i);
        t->kind = 4;
        // Each pointer names the one before it as its base, 300 + i - 1, and the first has base 0.
        // No two declarations are therefore equal, and each needs a global index of its own;
        // pointers with one common base would merge and never reach the gap.
        t->localBase = static_cast<uint16_t>(i < 1 ? 0 : 300 + i - 1);  // a chain of distinct pointers
        b.types.push_back(std::move(t));
    }
    binder::MergeTypes(st.ls);
    // Equal structures from both modules share the first index given out.
    EXPECT_EQ(a.types[0]->globalIndex, 32);
    EXPECT_EQ(b.types[0]->globalIndex, 32);
    // The structure took 32, the pointers 33 on: the 208th pointer takes 240, the next one
    // skips 241 to 255.
    EXPECT_EQ(b.types[208]->globalIndex, 240);
    EXPECT_EQ(b.types[209]->globalIndex, 256);
}

TEST(DataPieces, ConstDataChainsBecomeOnePieceAndDataPiecesLeave) {
    StepState st;
    binder::Module& m = st.AddModule("a.obj");
    Section& crom = st.AddSection(m, "K", "CROM", kConcat, 6);
    Section& data = st.AddSection(m, "D", "DATA", kConcat, 2);
    // The module owns the piece; the raw pointer returned only serves to link the chain and add a
    // fixup before the merge. After MergeDataPieces the test looks at m.pieces instead, since
    // pieces may be gone by then.
    auto piece = [&](Section& s, uint16_t offset, std::vector<uint8_t> bytes) {
        auto p = std::make_unique<binder::DataPiece>();
        p->module = &m;
        p->section = &s;
        p->offset = offset;
        p->bytes = std::move(bytes);
        binder::DataPiece* raw = p.get();
        m.pieces.push_back(std::move(p));
        return raw;
    };
    binder::DataPiece* head = piece(crom, 0, {1, 2});
    binder::DataPiece* tail = piece(crom, 4, {5, 6});
    // The chain is linked in both directions by hand, as the pieces must be when the merge starts.
    head->chainNext = tail;
    tail->chainPrev = head;
    tail->fixups.push_back(std::make_unique<binder::Fixup>());
    // A piece of a DATA section, which must not be in the module's list after the merge.
    piece(data, 0, {9, 9});
    st.Combine();
    binder::MergeDataPieces(st.ls);
    ASSERT_EQ(m.pieces.size(), 1u);
    // The head covers offsets 0 and 1, the tail 4 and 5. The gap at 2 and 3 is filled with zeros
    // so that each byte keeps its offset in the section.
    EXPECT_EQ(m.pieces[0]->bytes, (std::vector<uint8_t>{1, 2, 0, 0, 5, 6}));
    // The fixup hung on the tail, so it has to pass to the merged piece when the tail goes.
    EXPECT_EQ(m.pieces[0]->fixups.size(), 1u);
}

} // namespace
