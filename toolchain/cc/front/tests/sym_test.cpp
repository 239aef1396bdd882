// Symbols and scopes: hiding and lookup, constants, labels, generated names, temporaries, text
// tables, aliases and the bank lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exprfixture.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/main.h"
#include "kcc/string.h"
#include "kcc/sym.h"

namespace {

using namespace kcc;

const CcBasicTypes& B() { return BasicTypes(); }

CcValue Int(int32_t i) {
    CcValue v;
    v.i = i;
    return v;
}

TEST(SymbolTest, BlocksHideAndUncover) {
    kcctest::ExprFixture f("", false);
    const char* x = InternString("x");
    CcSymbol* global = f.Global("x", B().intType);
    EnterScope();
    EnterScope();
    CcSymbol* local = InstallSymbol(x, &Tables().identifiers, Level(), kFuncArena);
    EXPECT_EQ(LookupSymbol(x, Tables().identifiers), local);
    EXPECT_EQ(local->scope, kLevelLocal);
    EXPECT_EQ(local->address, -1);
    EXPECT_EQ(Tables().identifiers->newest, local);
    EXPECT_EQ(local->older, global);  // the newest chain goes on into the enclosing table
    ExitScope();
    ExitScope();
    EXPECT_EQ(Level(), kLevelGlobal);
    EXPECT_EQ(LookupSymbol(x, Tables().identifiers), global);
    EXPECT_EQ(LookupSymbol(InternString("nothing"), Tables().identifiers), nullptr);
}

TEST(SymbolTest, ConstantsByTypeAndValue) {
    kcctest::ExprFixture f("", false);
    EXPECT_NE(Constant(B().charType, Int(5)), Constant(B().intType, Int(5)));
    EXPECT_EQ(Constant(B().intType, Int(5)), Constant(Qualify(kTyConst, B().intType), Int(5)));
    CcValue d;
    d.d = 1.5;
    EXPECT_EQ(Constant(B().doubleType, d), Constant(B().doubleType, d));
    EXPECT_EQ(SmallIntConstant(200)->type, B().intType);
    EXPECT_EQ(SmallIntConstant(100)->type, B().charType);
    CcSymbol* k = Constant(B().intType, Int(-7));
    EXPECT_EQ(k->scope, kLevelConstants);
    EXPECT_EQ(k->sclass, kClassStatic);
    EXPECT_TRUE(k->Has(kSymDefined));
    EXPECT_EQ(std::string(k->name), "-7");
    // A new constant of a basic type is announced to the back end.
    EXPECT_NE(std::find(kcctest::Record().defined.begin(), kcctest::Record().defined.end(), "-7"),
              kcctest::Record().defined.end());
}

TEST(SymbolTest, ValueTexts) {
    kcctest::ExprFixture f("", false);
    CcValue d;
    d.d = 2.5;
    CcValue s;
    s.p = InternString("hi");
    struct Row {
        CcType* type;
        CcValue value;
        const char* text;
    } rows[] = {
        {B().intType, Int(-5), "-5"},
        {B().bitType, Int(1), "1"},
        {B().unsignedType, Int(0x7FFF), "32767"},
        {B().unsignedType, Int(0x8000), "0x8000"},
        {B().unsignedLongType, Int(-1), "0xffffffff"},  // the compiler's formatter writes hex digits in lower case
        {B().floatType, d, "2.5"},
        {PointerTo(B().charType), Int(0x1234), "0x1234"},
        {ArrayOf(B().charType, 3, 0), s, "hi"},
    };
    for (const Row& r : rows) EXPECT_EQ(std::string(ValueText(r.type, r.value)), r.text) << r.text;
}

TEST(SymbolTest, LabelsAndGeneratedNames) {
    kcctest::ExprFixture f("", true);
    int32_t first = NewLabelNumbers(3);
    EXPECT_EQ(NewLabelNumbers(1), first + 3);
    CcSymbol* l = LabelSymbol(7);
    EXPECT_EQ(LabelSymbol(7), l);
    EXPECT_EQ(std::string(l->name), "7");
    EXPECT_EQ(l->scope, kLevelLabels);
    EXPECT_TRUE(l->Has(kSymGenerated));
    EXPECT_NE(LabelSymbol(7 + 256), l);  // the same bucket, another label

    CcSymbol* g = GeneratedSymbol(kClassStatic, B().intType, kLevelGlobal);
    EXPECT_EQ(std::string(g->name), std::to_string(first + 4));
    EXPECT_EQ(std::string(g->asmname), "_" + std::to_string(first + 4));  // announced at file scope
    CcSymbol* t1 = Temporary(kClassAuto, B().intType);
    CcSymbol* t2 = Temporary(kClassRegister, B().charType);
    EXPECT_EQ(std::string(t1->name), "1");
    EXPECT_EQ(std::string(t2->name), "2");
    EXPECT_TRUE(t2->Has(kSymTemporary) && t2->Has(kSymGenerated));
    EXPECT_EQ(t2->scope, kLevelLocal);
    CcSymbol* typed = TypedTemporary(kClassRegister, kTcU, 2);
    EXPECT_EQ(typed->type, B().unsignedShortType);
    EXPECT_TRUE(typed->Has(kSymDefined));
    EXPECT_EQ(kcctest::Record().locals, std::vector<std::string>{"local 3"});
    // A new outermost block starts the numbering again.
    ExitScope();
    EnterScope();
    EXPECT_EQ(std::string(Temporary(kClassAuto, B().intType)->name), "1");
}

TEST(SymbolTest, StringLocationsAreNamedAfterTheSourceFile) {
    kcctest::ExprFixture f("\"ab\", \"cd\"", true, "/src/my file-1.c");
    CcTree* t = f.ParseExpression();
    ASSERT_EQ(OpGeneric(t->op), kRIGHT);
    std::string second = t->kids[1]->sym->name;
    CcSymbol* firstConstant = StringConstant(InternString("ab"), 3);
    std::string first = firstConstant->loc->name;
    EXPECT_EQ(first.rfind("myfile1_", 0), 0u) << first;
    EXPECT_EQ(second.rfind("myfile1_", 0), 0u) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(firstConstant->loc->bank, -1);
    EXPECT_EQ(TypeText(firstConstant->type), "array 3 of char");
}

// The file-scope table answers a lookup by assembly name from its index; the answer must stay
// the one a walk of the table gives (buckets in order, each chain newest first) however the
// names are given, taken back, shared or copied.
TEST(SymbolTest, AssemblyNameLookupFollowsTheWalk) {
    kcctest::ExprFixture f("", false);
    const char* shared = InternString("CELL0");
    const char* other = InternString("CELL1");
    auto walk = [](const char* asmname) -> CcSymbol* {
        for (CcSymbol* const& bucket : Tables().globals->buckets)
            for (CcSymbol* p = bucket; p != nullptr; p = p->link)
                if (p->asmname == asmname) return p;
        return nullptr;
    };
    std::vector<CcSymbol*> syms;
    for (int i = 0; i < 600; i++) {  // more symbols than buckets: chains of several
        CcSymbol* s = f.Global(("g" + std::to_string(i)).c_str(), B().charType);
        if (i % 7 == 0) s->asmname = shared;
        if (i % 11 == 0) s->asmname = other;
        syms.push_back(s);
    }
    struct Step {
        int symbol;
        const char* asmname;
    };
    const Step steps[] = {{0, nullptr}, {77, other}, {77, shared}, {7, nullptr}, {599, shared}, {300, other},
                          {0, shared},  {14, shared}, {14, shared}, {300, nullptr}};
    for (const Step& step : steps) {
        syms[static_cast<size_t>(step.symbol)]->asmname = step.asmname;
        for (const char* name : {shared, other}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(LookupSymbolByAsmName(name, Tables().globals), walk(name));
        }
    }
    // A copy of a symbol stands in no table; writing its name leaves the table's answers alone.
    CcSymbol copy(*walk(shared));
    copy.asmname = other;
    EXPECT_EQ(LookupSymbolByAsmName(other, Tables().globals), walk(other));
    EXPECT_NE(LookupSymbolByAsmName(shared, Tables().globals), nullptr);
    // A symbol installed later in a chain comes before the older ones of that chain.
    CcSymbol* newer = f.Global("g0x", B().charType);
    newer->asmname = shared;
    EXPECT_EQ(LookupSymbolByAsmName(shared, Tables().globals), walk(shared));
    // After a reset the symbols of before are no longer found, nor do their names reach the index.
    ResetSymbols();
    syms[1]->asmname = shared;
    EXPECT_EQ(LookupSymbolByAsmName(shared, Tables().globals), nullptr);
}

TEST(SymbolTest, TextTablesAndAliases) {
    kcctest::ExprFixture f("", false);
    CcSymbol* v = InstallSymbolByText("handler", &Tables().vectors, kLevelGlobal, kPermArena);
    char copy[] = "handler";
    EXPECT_EQ(LookupSymbolByText(copy, Tables().vectors), v);
    EXPECT_EQ(LookupSymbolByText("other", Tables().vectors), nullptr);

    CcSymbol* p = f.Global("p", PointerTo(B().charType));
    p->asmname = InternString("_p");
    EXPECT_EQ(LookupSymbolByAsmName(p->asmname, Tables().identifiers), p);
    EXPECT_EQ(LookupSymbolByAsmName("_p", Tables().identifiers), nullptr);  // by identity only

    CcSymbol* table = f.Global("tab", ArrayOf(B().charType, 4, 0));
    CcSymbol* a1 = FindOrMakeAlias(p, table, 3, "_p");
    CcSymbol* a0 = FindOrMakeAlias(p, nullptr, 0, "_p");
    EXPECT_NE(a1, a0);
    EXPECT_EQ(FindOrMakeAlias(p, table, 9, nullptr), a1);
    EXPECT_EQ(LookupAlias("p", Tables().aliases, table), a1);
    EXPECT_EQ(LookupAlias("p", Tables().aliases, nullptr), a0);
    EXPECT_EQ(a1->romindex, 3);
    EXPECT_EQ(a1->type, p->type);
    SetGlobalAsmName("p", InternString("_q"));
    EXPECT_EQ(std::string(a0->asmname), "_q");
    EXPECT_EQ(std::string(a1->asmname), "_q");
}

TEST(SymbolTest, ForEachSymbolVisitsOneLevelNewestFirst) {
    kcctest::ExprFixture f("", false);
    f.Global("g1", B().intType)->src.line = 11;
    f.Global("g2", B().intType)->src.line = 12;
    EnterScope();
    InstallSymbol(InternString("p1"), &Tables().identifiers, kLevelParam, kFuncArena);
    struct Seen {
        std::vector<std::string> names;
        std::vector<uint32_t> lines;
    } seen;
    ForEachSymbol(Tables().identifiers, kLevelGlobal, [](CcSymbol* s, void* c) {
        auto* out = static_cast<Seen*>(c);
        out->names.push_back(s->name);
        out->lines.push_back(CurrentPosition().line);
    }, &seen);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"g2", "g1"}));
    EXPECT_EQ(seen.lines, (std::vector<uint32_t>{12, 11}));
    seen = {};
    ForEachSymbol(Tables().identifiers, kLevelLocal, [](CcSymbol* s, void* c) {
        static_cast<Seen*>(c)->names.push_back(s->name);
    }, &seen);
    EXPECT_TRUE(seen.names.empty());
}

TEST(SymbolTest, InternalSymbolsAndTypedefs) {
    kcctest::ExprFixture f("", false);
    CcSymbol* e = InternalSymbol(kClassExtern, "helper", FunctionType(B().voidType, nullptr, true));
    EXPECT_EQ(LookupSymbol(InternString("helper"), Tables().globals), e);
    EXPECT_TRUE(e->Has(kSymDefined));
    CcSymbol* s = InternalSymbol(kClassStatic, "cell", B().charType);
    EXPECT_EQ(LookupSymbol(InternString("cell"), Tables().globals), nullptr);
    EXPECT_EQ(s->scope, kLevelGlobal);
    CcType* t = ArrayOf(B().intType, 2, 0);
    EXPECT_EQ(FindTypedef(t), nullptr);
    CcSymbol* td = f.Typedef("Two", t);
    EXPECT_EQ(FindTypedef(t), td);
}

TEST(SymbolTest, BankListsFindTheFirstBank) {
    kcctest::ExprFixture f("", false);
    ResetInput();
    AddBankName(2, "isr");
    AddBankName(5, "isr");
    AddBankName(2, "isr");
    AddBankName(9, "bad");
    EXPECT_EQ(FindBankOf("isr"), 2);
    EXPECT_EQ(FindBankOf("bad"), -1);
    EXPECT_EQ(FindBankOf("none"), -1);
    EXPECT_EQ(Pragmas().romBanks[2].size(), 1u);
}

// The predefined data-memory names go into the global table with their assembly names.
TEST(SymbolTest, PredefinedRamNames) {
    kcctest::ExprFixture f("", false);
    ForEachRamName([](const RamName& n, void*) { InstallRamName(n); }, nullptr);
    struct Row {
        const char* name;
        const char* asmname;
        int bank;
        int placement;
        CcType* type;
    } rows[] = {
        {"_0a_3", "[0AH].3", 0, 3, B().bitType},
        {"_0A_3", "[0AH].3", 0, 3, B().bitType},
        {"_0125", "[125H]", 1, 6, B().unsignedCharType},
        {"_1fff", "[1FFFH]", 31, 6, B().unsignedCharType},
    };
    for (const Row& r : rows) {
        CcSymbol* s = LookupSymbol(InternString(r.name), Tables().identifiers);
        ASSERT_NE(s, nullptr) << r.name;
        EXPECT_EQ(std::string(s->asmname), r.asmname);
        EXPECT_EQ(s->bank, r.bank);
        EXPECT_EQ(s->placement, r.placement);
        EXPECT_EQ(s->type, r.type);
        EXPECT_TRUE(s->Has(kSymDefined));
    }
}

} // namespace

namespace {

// What a scenario of installs and lookups gives: the file-scope walk (name, assembly name), and
// each lookup's answer: by name its place in that walk (-1 none, -2 the local); by assembly name
// what it reads as (which of the two spellings of a cell comes first in the buckets depends on
// where their names lie in memory).
struct Observed {
    std::vector<std::string> walk;
    std::vector<std::string> answers;
};

std::string Signature(const CcSymbol* p, bool withName = true) {
    return (withName ? std::string(p->name) + "|" : std::string()) + (p->asmname != nullptr ? p->asmname.get() : "-") +
           "|" + std::to_string(p->placement) + "|" + std::to_string(p->bank);
}

Observed RunScenario(bool wholeSet) {
    kcctest::ExprFixture f("", false);
    f.Global("before", B().intType);
    if (wholeSet)
        ForEachRamName([](const RamName& n, void*) { InstallRamName(n); }, nullptr);
    else
        PredefineRamNamesOnDemand();
    std::vector<std::pair<const CcSymbol*, bool>> found;  // the answer, and whether by name
    auto byName = [&](const char* n) { found.emplace_back(LookupSymbol(InternString(n), Tables().identifiers), true); };
    auto byAsm = [&](const char* n) { found.emplace_back(LookupSymbolByAsmName(InternString(n), Tables().globals), false); };
    byName("_0125");
    f.Global("a", B().intType);
    byName("_0a_3");
    byName("_0040");  // reads alike in both spellings: two symbols, the second found
    f.Global("_0126", B().intType);  // declared again before any lookup: the predefined one is older
    byAsm("[0FFH].7");
    byAsm("[1F3CH]");
    byName("_1FFF");
    byName("_1fff");
    byName("_00_0");
    EnterScope();
    CcSymbol* local = InstallSymbol(InternString("_0b_2"), &Tables().identifiers, Level(), kFuncArena);
    byName("_0b_2");  // the parameter hides it
    byName("_0c_2");
    ExitScope();
    f.Global("b", B().intType);
    byName("_0b_2");
    byName("_0126");
    for (const char* none : {"_2000", "_0aA5", "_0a_8", "_1FfF", "_0a3", "_0a_33"}) byName(none);
    byAsm("[0125H]");
    byAsm("[0aH].3");
    Observed o;
    std::vector<const CcSymbol*> walk;
    ForEachSymbol(Tables().globals, kLevelGlobal, [](CcSymbol* p, void* w) { static_cast<std::vector<const CcSymbol*>*>(w)->push_back(p); }, &walk);
    // The whole set is filtered to the names that were entered on demand: what a pass meets.
    std::vector<const CcSymbol*> kept;
    for (const CcSymbol* p : walk)
        if (!wholeSet || p->placement < 3 || std::string("_0125 _0a_3 _0040 _0126 _ff_7 _FF_7 _1f3c _1F3C _1FFF _1fff "
                                                          "_00_0 _0b_2 _0c_2 ").find(std::string(p->name) + " ") !=
                                                   std::string::npos)
            kept.push_back(p);
    for (const CcSymbol* p : kept) o.walk.push_back(Signature(p));
    for (auto [p, named] : found) {
        int at = -1;
        for (size_t i = 0; i < kept.size(); i++)
            if (kept[i] == p) at = static_cast<int>(i);
        if (p == local) at = -2;
        o.answers.push_back(named || p == nullptr ? std::to_string(at) : Signature(p, false));
    }
    return o;
}

// The predefined names entered on first use answer every lookup as the whole set entered at
// once does, and stand in the file-scope walk where the whole set would have them.
TEST(SymbolTest, PredefinedRamNamesOnDemandAnswerAsTheWholeSet) {
    Observed whole = RunScenario(true);
    Observed lazy = RunScenario(false);
    EXPECT_EQ(lazy.walk, whole.walk);
    EXPECT_EQ(lazy.answers, whole.answers);
    // The four declared names and the seventeen predefined ones asked for: both spellings of a
    // name that reads alike in both, of each assembly name, and one of any other name.
    EXPECT_EQ(lazy.walk.size(), 4u + 17);
    EXPECT_EQ(lazy.walk.front().substr(0, 2), "b|");
    EXPECT_EQ(lazy.walk.back().substr(0, 7), "before|");
}

// Every place's name and assembly name lead back to it; near misses lead nowhere.
TEST(SymbolTest, PredefinedRamNamePlaces) {
    for (int32_t place = 0; place < kRamNameCount; place++) {
        char name[kRamTextSize], asmName[kRamTextSize];
        RamNameText(place, false, name);
        RamNameText(place, true, asmName);
        int32_t places[2];
        int n = RamNamePlaces(name, places);
        ASSERT_GE(n, 1) << name;
        EXPECT_TRUE(places[0] == place || (n == 2 && places[1] == place)) << name;
        // A name that reads alike in both spellings is the pair of an even place and the next.
        if (n == 2) {
            EXPECT_EQ(places[1], places[0] + 1) << name;
        }
        ASSERT_EQ(RamAsmNamePlaces(asmName, places), 2) << asmName;
        EXPECT_EQ(places[0], place & ~1) << asmName;
    }
    for (const char* none : {"", "_", "_0a_8", "_0aA5", "_2000", "_0a_", "_0a_33", "_0g_1", "_00000", "0a_3_", "_0a-3"}) {
        int32_t places[2];
        EXPECT_EQ(RamNamePlaces(none, places), 0) << none;
    }
    for (const char* none : {"", "[0aH].3", "[00AH].3", "[0AH].8", "[0125H]", "[20FFH]", "[125h]", "[125H", "[1FFFH].1",
                             "[0H]", "[0FFH]7", "[H].3"}) {
        int32_t places[2];
        EXPECT_EQ(RamAsmNamePlaces(none, places), 0) << none;
    }
    int32_t places[2];
    EXPECT_EQ(RamNamePlaces(nullptr, places), 0);
    EXPECT_EQ(RamAsmNamePlaces(nullptr, places), 0);
}

} // namespace
