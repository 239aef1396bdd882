// Section, name and symbol lookups over the link state of the two-module program.
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "lookups.h"
#include "messages.h"
#include "steps.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace binder;

// Runs the lookup and editing helpers over a link state that pass 1 has filled from two object
// files. The fixture writes the chip format file and both modules to a temporary directory, runs
// Pass1, then sets section numbers by hand, since the step that combines sections is not run here.
// A test changes that state directly, calls one family of helpers and compares the result. Where a
// helper ends the link, FatalOf catches the end through the harness and gives back the first line
// printed. The fixture is built anew for each test, so edits do not leak between tests.
class LinkLookups : public ::testing::Test {
protected:
    LinkLookups() : cfg_("QXCFG", dir_.path().c_str()) {
        // Has to be in place before Pass1 below, which ends the link when it cannot read the
        // chip's format file.
        dir_.Write("TESTCHIP.fmt", linktest::TestChipFmt());
        for (auto [name, recs] : {std::pair{"a.obj", linktest::ModuleA()}, std::pair{"b.obj", linktest::ModuleB()}}) {
            FileEntry e;
            e.name = dir_.Write(name, linktest::Object(recs));
            h_.ls.objects.push_back(e);
        }
        // Run gives -1 when the function came back without a fatal end. EXPECT is used because
        // gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(h_.Run([&] { Pass1(h_.ls, false, false); }), -1) << h_.out;
        A = h_.ls.modules[0].get();
        B = h_.ls.modules[1].get();
        // As the combination would number them: CODEA 1, DATAA 2, CODEB a member of 1.
        A->sections[0]->number = 1;
        A->sections[1]->number = 2;
        // A member carries its leader's number plus the member bit, so CODEB belongs to CODEA's
        // section 1 without being equal to it.
        B->sections[0]->number = 1 | kMemberBit;
    }
    // The first error line of a fatal end, "" when fn returned.
    std::string FatalOf(const std::function<void()>& fn) {
        // Clearing the output and both fatal fields lets one test provoke several fatal ends.
        // Without it the first line would still be that of the earlier message.
        h_.out.clear();
        h_.ls.fatalCount = 0;
        h_.ls.fatalDepth = 0;
        if (h_.Run(fn) != 1) return "";
        // Cuts off the line end, the continuation lines and the closing summary, so the expected
        // texts hold just the first line.
        return h_.out.substr(0, h_.out.find('\n'));
    }

    // Must stay declared before cfg_: members are built in declaration order, and cfg_ reads this
    // directory's path.
    bltest::TempDir dir_;
    bltest::ScopedEnv cfg_;
    linktest::Harness h_;
    // A and B are borrowed from ls.modules, which holds its modules by pointer, so they stay valid
    // when a test adds another module.
    Module* A = nullptr;
    Module* B = nullptr;
};

TEST_F(LinkLookups, SectionsByIndexNameAndNumber) {
    LinkState& ls = h_.ls;
    Section* codeA = A->sections[0].get();
    // Local indexes count from 1. With two sections in A, both 0 and 3 give null instead of ending
    // the link.
    EXPECT_EQ(SectionByLocalIndex(*A, 0), nullptr);
    EXPECT_EQ(SectionByLocalIndex(*A, 1), codeA);
    EXPECT_EQ(SectionByLocalIndex(*A, 3), nullptr);
    // Section names match without regard to case: "codea" finds CODEA.
    EXPECT_EQ(SectionByName(ls, "codea"), codeA);
    EXPECT_EQ(SectionByName(ls, "CODEB"), nullptr);  // a member
    // The last argument limits the search to one module. DATAA exists, but in A, so the search in
    // B finds nothing.
    EXPECT_EQ(SectionByName(ls, "DATAA", B), nullptr);
    EXPECT_EQ(SectionByGlobalIndex(ls, 2), A->sections[1].get());
    // An unknown global number is fatal, unlike an unknown local index. The fixture gave out 1 and
    // 2 and a member number, so 7 matches nothing.
    EXPECT_EQ(FatalOf([&] { SectionByGlobalIndex(ls, 7); }), "Error(L1039) : Internal error, failed to get SECDEF");
    EXPECT_EQ(ModuleOfSection(ls, B->sections[0].get()), B);
    EXPECT_EQ(SectionPosition(*A->sections[1]), 2u);
    // True asks for the following section, false for the preceding one. CODEA is the first of its
    // module, so nothing precedes it.
    EXPECT_EQ(NeighbourSection(*codeA, true), A->sections[1].get());
    EXPECT_EQ(NeighbourSection(*codeA, false), nullptr);
    // Public names are compared with case, unlike section names: "Helper" does not find helper.
    EXPECT_EQ(SectionOfPublic(ls, "helper"), B->sections[0].get());
    EXPECT_EQ(SectionOfPublic(ls, "Helper"), nullptr);
    EXPECT_EQ(FirstDataPiece(ls, codeA), A->pieces[0].get());
    EXPECT_EQ(LocalSectionName(*B->sections[0]), "CODEB");
}

TEST_F(LinkLookups, Names) {
    // Global ids: module A's names 11 to 17, module B's 1 to 6.
    for (const auto& m : h_.ls.modules)
        for (size_t i = 0; i < m->names.size(); ++i)
            m->names[i].globalId = static_cast<uint16_t>((m.get() == A ? 10 : 0) + i + 1);
    // CODEA is the sixth name of A, at i = 5, so its id is 10 + 5 + 1 = 16. The lookup below with
    // "codea" gives 0, the value for no match, because case counts here.
    EXPECT_EQ(GlobalNameIndex(h_.ls, "CODEA"), 16);
    EXPECT_EQ(GlobalNameIndex(h_.ls, "codea"), 0);
    EXPECT_EQ(GlobalNameText(h_.ls, 16), "CODEA");
    EXPECT_EQ(LocalNameText(*B, 6), "CODEB");
    EXPECT_EQ(LocalNameText(*B, 7), "");
    // A name the module already holds gives back its index, here 6. A new one is appended after
    // the six present and becomes 7.
    EXPECT_EQ(AddSectionName(*B, "CODEB"), 6u);
    EXPECT_EQ(AddSectionName(*B, "NEW"), 7u);
    // The loop above ran before NEW was added, so this entry has no global id yet and reads 0.
    EXPECT_EQ(GlobalNameIdOf(*B, 7), 0);
    // nameId holds a global name id, not a local index. 16 leads back to the entry CODEA of module
    // A.
    A->sections[0]->nameId = 16;
    ASSERT_NE(SectionNameEntry(h_.ls, *A->sections[0]), nullptr);
    EXPECT_EQ(SectionNameEntry(h_.ls, *A->sections[0])->name, "CODEA");
}

TEST_F(LinkLookups, SetClassKeepsTheFlagBitForTheKnownClasses) {
    LinkState& ls = h_.ls;
    ls.classCode = 2;
    ls.classData = 3;
    ls.classCrom = 4;
    Section* s = A->sections[0].get();
    struct Step {
        uint16_t set;
        uint16_t want;
    };
    // The steps build on one another in the same section, so their order matters. 8000H adds the
    // flag to the class in place. Classes 2 and 4 replace the class and keep the flag, giving
    // 8002H and 8004H. Class 9 is none of the three known classes and clears the flag, and the
    // last step then sets it again on 9.
    const Step steps[] = {{0x8000, 0x8000}, {2, 0x8002}, {4, 0x8004}, {9, 9}, {0x8000, 0x8009}};
    for (const Step& st : steps) {
        SetClass(ls, s, st.set);
        EXPECT_EQ(s->classId, st.want) << st.set;
    }
    // A null section is a fatal internal error and not a silent no-op.
    EXPECT_EQ(FatalOf([&] { SetClass(ls, nullptr, 2); }),
              "QLINK Internal Error (4000) : error message is not defined !!");
}

TEST_F(LinkLookups, BankFromAddress) {
    LinkState& ls = h_.ls;
    ls.classCode = 2;
    ls.classData = 3;
    ls.machine.romEnd = 0x7FFE;  // two ROM banks
    Section* code = A->sections[0].get();
    Section* data = A->sections[1].get();
    code->classId = 2;
    data->classId = 3;
    code->bank = kBankUnassigned;
    // A bank spans 4000H addresses, so 4010H splits into bank 1 and start 10H. The start becomes
    // relative to its bank.
    code->start = 0x4010;
    BankFromAddress(ls, code, true);
    EXPECT_EQ(code->bank, 1);
    EXPECT_EQ(code->start, 0x10u);
    code->start = 0x4020;
    BankFromAddress(ls, code, false);  // already assigned: unchanged
    EXPECT_EQ(code->start, 0x4020u);
    code->bank = kBankUnassigned;
    // 8000H is the first address of bank 2, while two banks allow 0 and 1. The message counts in
    // words: CODEA's 8 bytes appear as 04H.
    code->start = 0x8000;
    EXPECT_EQ(FatalOf([&] { BankFromAddress(ls, code, false); }),
              "Error(L1038) : ROM bank2 overflow (max size 02000H), memory allocation fails for section 'CODEA' (size "
              "04H) in the file '" + A->input.name + "'");
    // The machine description gives RAM from 40H to FFH, so 150H lies beyond it. For data the
    // start is checked against RAM and not against the ROM banks.
    data->bank = kBankUnassigned;
    data->start = 0x150;
    EXPECT_EQ(FatalOf([&] { BankFromAddress(ls, data, false); }),
              "Error(L1064) : The data segment (start Address is 0x150 and length is 4) exceeds the RAM space");
}

TEST_F(LinkLookups, ExternalsAndRenumbering) {
    LinkState& ls = h_.ls;
    // ExternalByPosition takes no module; it reads the current one, which must be set first.
    // Positions count from 1, and A has one external, so 2 is fatal.
    ls.currentModule = A;
    EXPECT_EQ(ExternalByPosition(ls, 1)->name, "helper");
    EXPECT_EQ(FatalOf([&] { ExternalByPosition(ls, 2); }), "Error(L1049) : Illegal extern index (2)");
    // The result is the number of externals removed. B has none, so it is 0. In A the name matches
    // without regard to case.
    EXPECT_EQ(RemoveExternal(ls, "HELPER", *B), 0u);
    const External* gone = A->externals[0].get();
    EXPECT_EQ(RemoveExternal(ls, "HELPER", *A), 1u);
    EXPECT_TRUE(A->externals.empty());
    EXPECT_EQ(gone->name, "helper");  // still valid: unlinked, not freed

    auto& fixups = A->pieces[0]->fixups;
    auto add = [&](uint8_t kind, uint16_t index) {
        auto f = std::make_unique<Fixup>();
        f->targetKind = kind;
        f->targetIndex = index;
        fixups.push_back(std::move(f));
    };
    fixups.clear();
    // The kinds are chosen to tell the selectors apart: 8 and 9 equal 0 and 1 in their lowest bit,
    // and 2 stands by itself.
    for (uint8_t k : {0, 1, 8, 9, 2}) add(k, 5);
    struct Case {
        uint32_t selector;
        const char* want;
    };
    // FFFEH picks kinds 0 and 8, FFFDH kinds 1 and 9, FFFFH takes them all, and a small number
    // such as 2 picks that one kind. Moved fix-ups go from 5 to 4, since 5 lies above position 4
    // and the shift is -1.
    const Case cases[] = {{0xFFFE, "4 5 4 5 5 "}, {0xFFFD, "5 4 5 4 5 "}, {0xFFFF, "4 4 4 4 4 "}, {2, "5 5 5 5 4 "}};
    for (const Case& c : cases) {
        // Puts back the indexes moved by the previous case, so the cases do not add up.
        for (auto& f : fixups) f->targetIndex = 5;
        RenumberFixups(*A, -1, 4, c.selector);
        std::string got;
        for (auto& f : fixups) got += std::to_string(f->targetIndex) + " ";
        EXPECT_EQ(got, c.want) << std::hex << c.selector;
    }
    RenumberFixups(*A, -1, 5, 0xFFFF);  // only indexes above the position move
    EXPECT_EQ(fixups[0]->targetIndex, 5);
}

TEST_F(LinkLookups, CallLists) {
    auto list = std::make_unique<CallList>();
    list->caller = 2;
    // Entries are a kind and a section index. The caller, 2, is a local section index as well,
    // which is why the list belongs to DATAA, the second section of A.
    list->entries = {{0, 3}, {1, 4}, {1, 1}};
    CallList* c = list.get();
    A->callLists.push_back(std::move(list));
    EXPECT_EQ(CallListOfSection(h_.ls, A->sections[1].get()), c);
    EXPECT_EQ(CallListOfSection(h_.ls, A->sections[0].get()), nullptr);
    // Shifts by -1 the indexes above 1 in entries of kind 1: the 4 becomes 3. The kind 0 entry
    // keeps its 3 and the caller stays at 2.
    RenumberCallLists(*A, -1, 1, 1);
    EXPECT_EQ(c->caller, 2);
    EXPECT_EQ(c->entries[1].index, 3);
    EXPECT_EQ(c->entries[0].index, 3);
    // FFH takes both kinds and the caller too: the caller goes from 2 to 3 and the first entry
    // from 3 to 4. The last entry's index 1 is not above position 1 and stays.
    RenumberCallLists(*A, 1, 1, 0xFF);
    EXPECT_EQ(c->caller, 3);
    EXPECT_EQ(c->entries[0].index, 4);
    EXPECT_EQ(c->entries[2].index, 1);
}

TEST_F(LinkLookups, ModulesGroupsAndSymbols) {
    LinkState& ls = h_.ls;
    Module* m = NewModule(ls, "@gen");
    EXPECT_EQ(ls.modules.back().get(), m);
    EXPECT_EQ(m->input.flag, 1);
    EXPECT_EQ(m->input.endAddr, 0xFFFFFFFFu);
    // The first call creates the group for section 3 and the second returns the same one, so
    // publics of one section gather in one group.
    PublicGroup* g = PublicGroupFor(*m, 3);
    EXPECT_EQ(PublicGroupFor(*m, 3), g);
    AppendPublic(*g, "p", 1, 0);
    AppendPublic(*PublicGroupFor(*m, 4), "q", 2, 0);
    // Counts over the groups: one public in group 3 and one in group 4.
    EXPECT_EQ(PublicCount(*m), 2u);
    DebugSymbolGroup* sg = SymbolGroupFor(ls, *m, 3);
    // Symbol ids come from a counter of the whole link, so the expected ids are taken relative to
    // its value before the appends.
    uint32_t next = ls.nextSymbolId;
    EXPECT_EQ(AppendSymbol(ls, *sg, "s", 0, 1)->id, next);
    EXPECT_EQ(AppendSymbol(ls, *sg, "t", 0, 1)->id, next + 1);
    EXPECT_EQ(SymbolCount(*m), 2u);
    EXPECT_EQ(SymbolByName(*m, "t")->name, "t");
    EXPECT_EQ(SymbolByName(*m, "T"), nullptr);
}

TEST_F(LinkLookups, SymbolSourcePosition) {
    EXPECT_EQ(SymbolSourcePosition(*A, "main"), "a.asm:");  // its group names no line group
    // With a line group attached, the position gains a line number after the file name. An unknown
    // symbol, below, gives an empty text instead of an error.
    A->symbolGroups[0]->lineGroup = A->lineGroups[0].get();
    EXPECT_EQ(SymbolSourcePosition(*A, "main"), "a.asm:4:");
    EXPECT_EQ(SymbolSourcePosition(*A, "none"), "");
}

TEST_F(LinkLookups, CompanionsAndPartners) {
    LinkState& ls = h_.ls;
    ls.classCode = 2;
    ls.classData = 3;
    // _f (CODE) and @f (DATA) in module B; CODEB leads nothing here.
    B->names.push_back({"_f", 0});
    // B came with six names, so the two added ones have local indexes 7 and 8, the numbers passed
    // to section() below.
    B->names.push_back({"@f", 0});
    // The new section is owned by B; the pointer returned stays valid as the vector grows, because
    // the vector holds pointers.
    auto section = [&](uint16_t name, uint16_t cls) {
        auto s = std::make_unique<Section>();
        s->module = B;
        s->nameIndex = name;
        s->classId = cls;
        B->sections.push_back(std::move(s));
        return B->sections.back().get();
    };
    Section* code = section(7, 2);
    Section* data = section(8, 3);
    A->sections[0]->classId = 2;
    B->sections[0]->classId = 2;
    // The last argument names the side wanted: 0 for data, 1 for code. The names _f and @f pair up
    // by what follows the first character, and a section already on the wanted side is its own
    // answer.
    EXPECT_EQ(LocalCompanion(ls, code, 0), data);
    EXPECT_EQ(LocalCompanion(ls, data, 1), code);
    EXPECT_EQ(LocalCompanion(ls, code, 1), code);
    EXPECT_EQ(LocalCompanion(ls, B->sections[0].get(), 1), A->sections[0].get());  // a member gives its leader
    Section* trailing = section(7, 2);
    // CODEB is a member of section 1 too, but with attribute byte 22H. The new section has 0AH,
    // and it is the one TrailingPartner returns, so the number by itself does not decide.
    trailing->attributes = 5 << 1;
    trailing->number = 1 | kMemberBit;
    EXPECT_EQ(TrailingPartner(ls, A->sections[0].get()), trailing);
    EXPECT_EQ(TrailingPartner(ls, A->sections[1].get()), nullptr);
}

TEST_F(LinkLookups, RemovingASectionPairTakesItsPiecesAlong) {
    LinkState& ls = h_.ls;
    size_t pieces = A->pieces.size();
    // Makes sure one piece per section is there to begin with, so that the single piece left
    // afterwards shows a removal.
    ASSERT_EQ(pieces, 2u);
    RemoveSectionPair(ls, A->sections[0].get(), nullptr);
    // Only the sections with that very number go: CODEB, a member of it, carries bit 15.
    EXPECT_EQ(A->sections.size(), 1u);
    EXPECT_EQ(A->pieces.size(), 1u);
    EXPECT_EQ(B->sections.size(), 1u);
    // DATAA has moved up to the first place, so its piece must have been renumbered with it for
    // this lookup to find it.
    EXPECT_EQ(FirstDataPiece(ls, A->sections[0].get()), A->pieces[0].get());
}

} // namespace
