// The front end's symbol tables: interned names, one file-scope symbol per unit, scopes, what
// forgetting a unit removes and keeps, the basic types and built-in functions of each dialect.
#include <gtest/gtest.h>

#include <string>

#include "csense/engine.h"
#include "feinternal.h"
#include "fesymbols.h"
#include "fetypes.h"

namespace fe = csense::fe;
using fe::SymbolRec;

namespace {

// Works on the symbol tables directly, without scanning or parsing. The front-end state is one
// shared object, so it is reset to dialect 3 both before and after each test. The member names are
// interned when the fixture is built, before SetUp resets the tables, and the tests go on using
// those pointers.
class SymbolsTest : public ::testing::Test {
protected:
    void SetUp() override { fe::ResetSymbols(3); }
    void TearDown() override { fe::ResetSymbols(3); }
    fe::FrontEndState& st = fe::FrontEnd();
    const char* a = fe::InternString("a.c");
    const char* b = fe::InternString("b.c");
    const char* x = fe::InternString("x");
    // A file-scope declaration of name in unit, as the declaration semantics make it.
    SymbolRec* Declare(const char* unit, const char* name) {
        SymbolRec* s = fe::LookupSymbol(st.globalIds, name);
        if (!s) s = fe::InstallSymbol(st.globalIds, fe::LEVEL_GLOBAL, name);
        else if (s->src.start.file != unit) s = fe::DeclareForUnit(unit, s);
        s->src.start.file = unit;
        s->sclass = fe::SC_AUTO;
        s->type = fe::Basic().intType;
        return s;
    }
    // The symbols of the table's all-list.
    std::vector<SymbolRec*> All(fe::ScopeTable* t) {
        std::vector<SymbolRec*> out;
        for (SymbolRec* s = t->all; s; s = s->up) out.push_back(s);
        return out;
    }
};

TEST_F(SymbolsTest, InternedTextsCompareByPointer) {
    EXPECT_EQ(fe::InternString("abc"), fe::InternString(std::string("abc")));
    // The view covers two characters of a longer text with no terminator after them, so interning
    // has to go by the length and add its own terminator.
    const char* ab = fe::InternString(std::string_view("abc", 2));
    EXPECT_STREQ(ab, "ab");
    EXPECT_NE(ab, fe::InternString("abc"));
}

TEST_F(SymbolsTest, EachUnitHasItsOwnFileScopeSymbol) {
    SymbolRec* inA = Declare(a, x);
    SymbolRec* inB = Declare(b, x);
    ASSERT_NE(inA, inB);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), inB);
    EXPECT_EQ(inB->sameName, inA);
    // The all-list holds the newest of the chain only.
    EXPECT_EQ(All(st.globalIds), std::vector<SymbolRec*>{inB});
    // Declaring again in a unit finds its own symbol.
    EXPECT_EQ(Declare(a, x), inA);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), inA);
    EXPECT_EQ(inA->sameName, inB);

    // inA is the head at this point, so removing it must promote inB both in the name lookup and
    // in the all-list.
    fe::ForgetUnitSymbols(a);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), inB);
    EXPECT_EQ(All(st.globalIds), std::vector<SymbolRec*>{inB});
    EXPECT_EQ(inB->sameName, nullptr);
    fe::ForgetUnitSymbols(b);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), nullptr);
    EXPECT_TRUE(All(st.globalIds).empty());
}

TEST_F(SymbolsTest, ForgettingAnOlderUnitKeepsTheNewestInPlace) {
    SymbolRec* inA = Declare(a, x);
    SymbolRec* y = Declare(a, fe::InternString("y"));
    SymbolRec* inB = Declare(b, x);
    // Here the forgotten symbol sits behind the head: inB stays where it is and only its link is
    // cut. y has no symbol in another unit, so that name disappears entirely.
    fe::ForgetUnitSymbols(a);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), inB);
    EXPECT_EQ(inB->sameName, nullptr);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, fe::InternString("y")), nullptr);
    (void)inA;
    (void)y;
    EXPECT_EQ(All(st.globalIds), std::vector<SymbolRec*>{inB});
}

TEST_F(SymbolsTest, ForgettingAUnitDropsTheTagsOfAllUnits) {
    const char* tag = fe::InternString("S");
    SymbolRec* s = fe::InstallSymbol(st.fileTags, fe::LEVEL_GLOBAL, tag);
    s->src.start.file = a;
    fe::TypeRec* type = fe::MakeType(fe::TK_STRUCT, nullptr, 0, s);
    s->type = type;
    SymbolRec* global = Declare(a, x);
    // The unit forgotten is b, while the tag and the global both belong to a. The tag goes all the
    // same and the global stays; the built-in entries of the same table, such as int and T*, stay
    // too.
    fe::ForgetUnitSymbols(b);
    EXPECT_EQ(fe::LookupSymbol(st.globalIds, x), global);
    EXPECT_EQ(fe::LookupSymbol(st.fileTags, tag), nullptr);
    EXPECT_NE(fe::LookupSymbol(st.fileTags, fe::InternString("int")), nullptr);
    EXPECT_NE(fe::LookupSymbol(st.fileTags, fe::InternString("T*")), nullptr);
    // The aggregate type left the type table: asking again makes a new record.
    EXPECT_NE(fe::MakeType(fe::TK_STRUCT, nullptr, 0, s), type);
}

TEST_F(SymbolsTest, ABlockExternOutlivesTheGlobalItMeant) {
    const char* y = fe::InternString("y");
    SymbolRec* global = Declare(b, y);
    fe::ScopeTable* block = st.globalIds;
    // Installing at a deeper level than the table's replaces the pointer passed in by a new nested
    // table. A local copy is passed, so that st.globalIds itself keeps pointing at the file scope.
    SymbolRec* d = fe::InstallSymbol(block, fe::LEVEL_LOCAL, y);
    ASSERT_NE(block, st.globalIds);
    EXPECT_EQ(block->previous, st.globalIds);
    d->src.start.file = a;
    d->sclass = fe::SC_EXTERN;
    // The link is made in both directions: d points to the global it means, and the global lists
    // d. Forgetting b uses that list to find d, clear its target and file it under the extern
    // names.
    d->target = global;
    global->refs.push_back(d);
    fe::ForgetUnitSymbols(b);
    SymbolRec* e = fe::LookupSymbol(st.externIds, y);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->refs, std::vector<SymbolRec*>{d});
    EXPECT_EQ(d->target, nullptr);
    // Forgetting A then empties the extern entry.
    fe::ForgetUnitSymbols(a);
    EXPECT_EQ(fe::LookupSymbol(st.externIds, y), nullptr);
}

TEST_F(SymbolsTest, ScopesNestAndCloseAtTheirBrace) {
    SymbolRec* outer = Declare(a, x);
    // Installing a symbol opens the nested table but is given its level by the caller; the state's
    // own level is set by hand, since ExitScope works from it.
    st.scopeLevel = fe::LEVEL_LOCAL;
    SymbolRec* inner = fe::InstallSymbol(st.currentIds, fe::LEVEL_LOCAL, x);
    EXPECT_EQ(fe::LookupSymbol(st.currentIds, x), inner);
    EXPECT_EQ(fe::LookupSymbol(st.currentIds, fe::InternString("nope")), nullptr);
    fe::ScopeTable* block = st.currentIds;
    fe::ExitScope({{a, 3, 9}, {a, 3, 9}});
    EXPECT_EQ(st.currentIds, st.globalIds);
    // The body's outermost block closes to the parameters' level.
    EXPECT_EQ(st.scopeLevel, fe::LEVEL_PARAM);
    EXPECT_EQ(block->endPos.line, 9);
    EXPECT_EQ(fe::LookupSymbol(st.currentIds, x), outer);
}

TEST_F(SymbolsTest, UsesAreKeptForTheUnitsOwnSymbols) {
    csense::SetCurrentUnit("a.c");
    SymbolRec* own = Declare(a, x);
    SymbolRec* other = Declare(b, fe::InternString("z"));
    fe::AddUse(own, {a, 1, 2});
    // The use itself lies in a.c, but z was declared by b.c, and what counts is whether the symbol
    // belongs to the current unit. The use is therefore dropped.
    fe::AddUse(other, {a, 1, 4});
    EXPECT_EQ(own->uses.size(), 1u);
    EXPECT_TRUE(other->uses.empty());
    csense::SetCurrentUnit("");
}

// Storage class auto at file scope counts as a definition by itself; an extern symbol counts only
// with SYM_DEFINED. The search starts at inB and moves down the chain to inA.
TEST_F(SymbolsTest, ChainDefinitionIsTheFirstDefinedOrDefiningSymbol) {
    SymbolRec* inA = Declare(a, x);
    SymbolRec* inB = Declare(b, x);
    inB->sclass = fe::SC_EXTERN;
    EXPECT_EQ(fe::FindChainDefinition(inB), inA);
    inA->sclass = fe::SC_EXTERN;
    EXPECT_EQ(fe::FindChainDefinition(inB), nullptr);
    inA->flags |= fe::SYM_DEFINED;
    EXPECT_EQ(fe::FindChainDefinition(inB), inA);
}

TEST_F(SymbolsTest, GeneratedNamesShareOneCounter) {
    EXPECT_STREQ(fe::GeneratedTagName(fe::TK_STRUCT), "__unname_struct_001");
    EXPECT_STREQ(fe::GeneratedTagName(fe::TK_UNION), "__unname_union_002");
    EXPECT_STREQ(fe::GeneratedTagName(fe::TK_ENUM), "__unname_enum_003");
    // The member's name does not continue from the three tags before it but starts at 1.
    EXPECT_STREQ(fe::GeneratedMemberName(), "1");
    fe::ResetTables();
    EXPECT_STREQ(fe::GeneratedTagName(fe::TK_STRUCT), "__unname_struct_001");
}

TEST_F(SymbolsTest, BasicTypesAndBuiltinsFollowTheDialect) {
    auto basic = [&](const char* name) { return fe::LookupSymbol(st.fileTags, fe::InternString(name)); };
    auto global = [&](const char* name) { return fe::LookupSymbol(st.globalIds, fe::InternString(name)); };
    // This replaces the symbols made by SetUp. The two lookups above read the tables afresh at
    // each call, so they follow every later reset, whereas a pointer such as rr is used only until
    // the next one.
    fe::ResetSymbols(0);
    EXPECT_EQ(basic("int")->type->size, 1);
    EXPECT_EQ(basic("long int")->type->size, 2);
    EXPECT_EQ(basic("int")->low, -128);
    EXPECT_EQ(basic("int")->high, 127);
    EXPECT_EQ(basic("unsigned long")->high, 65535);
    SymbolRec* rr = global("_rr");
    ASSERT_NE(rr, nullptr);
    EXPECT_EQ(rr->builtin, 1);
    EXPECT_EQ(rr->sclass, fe::SC_AUTO);
    EXPECT_TRUE(rr->flags & fe::SYM_DEFINED);
    ASSERT_EQ(rr->type->proto->size(), 1u);
    // Comparing pointers is enough because asking for a pointer to the same type gives the same
    // record again. The parameter follows the dialect: pointer to int here, pointer to char in
    // dialect 2, and in dialect 3 the function does not exist.
    EXPECT_EQ((*rr->type->proto)[0], fe::PointerTo(fe::Basic().intType));
    EXPECT_TRUE(global("_nop")->type->proto->empty());
    EXPECT_EQ((*global("_lrr")->type->proto)[0], fe::PointerTo(fe::Basic().longInt));
    fe::ResetSymbols(2);
    EXPECT_EQ((*global("_rr")->type->proto)[0], fe::PointerTo(fe::Basic().charType));
    EXPECT_EQ((*global("_delay")->type->proto)[0], fe::Basic().unsignedLong);
    EXPECT_EQ(basic("unsigned long")->high, 0xFFFFFFFF);
    fe::ResetSymbols(3);
    EXPECT_EQ(global("_rr"), nullptr);
    EXPECT_EQ(basic("float")->type->size, 3);
    EXPECT_EQ(basic("T*")->high, 0xFFFFFFFF);
}

} // namespace
