// The generated tables against the numbering, counts and chain-rule order the grammar fixes, and
// the operator forms the selector dispatches on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "kcc/dag.h"
#include "kcc/enhanced/grammar.h"
#include "kcc/node.h"
#include "kcctest/second_figures.h"

namespace {

using namespace kcc;
using namespace kcc::enhanced;

int NtNumber(const std::string& name) { return NonterminalNumber(name.c_str()); }

TEST(GrammarTablesTest, NumberingAndFixedPoints) {
    EXPECT_STREQ(kRules[1].string, "con0: CNSTI1");
    EXPECT_STREQ(kRules[4451].string, "stmt: rega");
    EXPECT_EQ(kRules[0].string, nullptr);
    EXPECT_STREQ(kNonterminalNames[0], "");
    EXPECT_STREQ(kNonterminalNames[1], "stmt");
    EXPECT_STREQ(kNonterminalNames[136], "rega");
    EXPECT_STREQ(kNonterminalNames[137], "");
    // "stmt: reg" is the first stmt rule.
    EXPECT_EQ(kRules[278].local, 1);
    EXPECT_EQ(kNonterminalInfo[kStmt].decode[0], 0);
    EXPECT_EQ(kNonterminalInfo[kStmt].decode[1], 278);
    EXPECT_STREQ(kRules[299].string, "con: LOADU1(INDIRI1(cc2))");
    EXPECT_STREQ(kRules[4308].templ, "&aMOV A,%0\nMOV [07H],A\nMOV A,%H0\nMOV RH,A\n");
    EXPECT_STREQ(kRules[278].templ, "");
    EXPECT_STREQ(kRules[4451].templ, "a");
}

TEST(GrammarTablesTest, StateWordsAndFieldWidths) {
    EXPECT_EQ(kStateWords, 13);
    const std::map<std::string, int> bits = {{"stmt", 12}, {"reg", 9}, {"reg2", 9}, {"reg4", 8}, {"reg1", 7},
                                             {"con0", 5}, {"c1_01", 3}, {"rega", 1}, {"xpregc", 1}};
    for (const auto& [name, b] : bits) EXPECT_EQ(kNonterminalInfo[NtNumber(name)].bits, b) << name;
    EXPECT_EQ(kNonterminalInfo[kStmt].word, 0);
    EXPECT_EQ(kNonterminalInfo[kStmt].shift, 0);
    int32_t total = 0;
    for (int nt = 1; nt <= kNonterminals; ++nt) {
        const NonterminalInfo& f = kNonterminalInfo[nt];
        EXPECT_LE(f.shift + f.bits, 32) << kNonterminalNames[nt];
        EXPECT_LT(f.word, 13);
        total += f.rules;
    }
    EXPECT_EQ(kNonterminalInfo[kNonterminals].word, 12);
    EXPECT_EQ(total, 4451);
}

// The groups of rules built so far: constants 284, addresses 30, operand classes 60, chains 78,
// returns, jumps and labels 48, loads 147, LOAD and bit conversions 47, conversions 71, register
// writes and direct stores 92, byte add and subtract 49, byte compare-and-branch 99, calls,
// arguments and built-ins 152.
TEST(GrammarTablesTest, RuleGroupsPresent) {
    int chains = 0, present = 0, operands = 0;
    std::set<std::string> leafless;
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        if (!kRules[r].string) continue;
        ++present;
        if (kRules[r].pattern < 0) ++chains;
        if (!kRules[r].isInstruction) ++operands;
    }
    // ... and the store groups: through pointers, pointer stores, add/subtract, single bits,
    // bitwise, shifts of 1, 2 and 4 bytes, conversions, call results, one-bit stores, structure
    // copies, memory-to-memory copies, program-memory reads, far pointer stores.
    constexpr int kStores = 158 + 138 + 181 + 192 + 344 + 190 + 183 + 57 + 58 + 116 + 46 + 22 + 40 + 150 + 45;
    // Multiply, divide, modulo and floating-point arithmetic: the stores and the register rules;
    // the one-bit rules.
    constexpr int kMath = 65 + 38 + 55;
    // Bit tests and masked compares; wide and floating compares.
    constexpr int kCompares = 470 + 92;
    // Data, constant and table pointer arithmetic.
    constexpr int kPointerArithmetic = 125 + 38;
    // 2- and 4-byte add and subtract, shifts by constants, shift loops, bitwise/complement/negation,
    // arithmetic on a call's result.
    constexpr int kWide = 31 + 226 + 49 + 141 + 44;
    EXPECT_EQ(present, 284 + 30 + 60 + 78 + 48 + 147 + 47 + 71 + 92 + 49 + 99 + 152 + kStores + kMath + kCompares + kPointerArithmetic +
                           kWide);
    EXPECT_EQ(kRulesPresent, present);
    EXPECT_EQ(chains, 78);
    // The instruction chain rules and all others but the six that print only their operand.
    EXPECT_EQ(present - operands,
              27 + 48 + 147 + 47 + 71 + 92 + 49 + 99 + 152 - 6 + kStores + kMath + kCompares + kPointerArithmetic + kWide);
    // Every operator of every pattern is an operator form of the selector.
    for (int i = 0; kOperatorNames[i]; ++i) EXPECT_GE(OperatorCode(i), 0) << kOperatorNames[i];
    // ... and every test a cost names is a predicate of the back end.
    for (int i = 0; kTestNames[i][0]; ++i) EXPECT_NE(FindCostTest(kTestNames[i]), nullptr) << kTestNames[i];
    // Leaves in pattern order, chain rules with their one source.
    EXPECT_EQ(std::vector<int16_t>(kRules[299].leaves, kRules[299].leaves + 2),
              (std::vector<int16_t>{static_cast<int16_t>(NtNumber("cc2")), 0}));
    EXPECT_EQ(kRules[16].leaves[0], NtNumber("con1"));
    EXPECT_EQ(kRules[1].leaves[0], 0);
}

// Closure order of every source nonterminal, as the chain rules are tried.
TEST(GrammarTablesTest, ChainRuleClosures) {
    const std::map<std::string, std::vector<int>> closures = {
        {"con0", {367, 352, 350}}, {"con1", {16}}, {"con_u1", {368, 353, 346}}, {"con_f", {371}},
        {"con", {351, 348, 345, 339}}, {"con2", {369, 365, 364, 357, 354}}, {"con4", {380, 378, 370}},
        {"reg", {393, 344, 340, 278}}, {"adrl", {372, 355}}, {"addr", {373, 356, 335}}, {"mem", {336}},
        {"meml", {381, 366, 349}}, {"ptr1", {3753}}, {"ptr", {3754}}, {"ml1", {341}}, {"ml2", {359}},
        {"ml4", {374}}, {"bit", {392, 391}}, {"rml", {347}}, {"rcml", {382}}, {"reg2", {362, 358}},
        {"r2ml", {363}}, {"rc2ml", {383}}, {"reg4", {377}}, {"regf", {389, 386}}, {"r4ml", {379}},
        {"rc4ml", {384}}, {"memlf", {387}}, {"rfml", {390}}, {"preg2", {394}}, {"preg", {538}},
        {"preg11", {3761}}, {"preg1", {552}}, {"cp", {786}}, {"ptr1c", {716}}, {"pregc", {692}},
        {"ptrc", {693}}, {"pregc2", {695}}, {"preg2c", {741}}, {"mcp", {996}},
        {"ptr1b", {1023, 1006, 1005}}, {"ptr2b", {1024}}, {"preg1b", {1021}}, {"preg2b", {1022}},
        {"xcp", {4437, 4307}}, {"xptr2", {4287}}, {"xptr3", {4288}}, {"xptrc", {4308}}, {"xpreg", {4304}},
        {"xpregc", {4289}}, {"rega", {4451}}};
    EXPECT_EQ(closures.size(), 51u);
    int sources = 0;
    for (int nt = 1; nt <= kNonterminals; ++nt) {
        std::vector<int> got;
        for (const int16_t* r = kNonterminalInfo[nt].closure; *r; ++r) got.push_back(*r);
        if (got.empty()) continue;
        ++sources;
        auto it = closures.find(kNonterminalNames[nt]);
        ASSERT_NE(it, closures.end()) << kNonterminalNames[nt];
        EXPECT_EQ(got, it->second) << kNonterminalNames[nt];
    }
    EXPECT_EQ(sources, 51);
}

// Names are the grammar's terminals; void and block forms and the register forms carry no size.
TEST(SelectorFormsTest, NamesOfTheSelectorsForms) {
    struct Row {
        const char* name;
        int code;
    } rows[] = {
        {"CALLV", 217},    {"JUMPV", 585},    {"LABELV", 601},   {"CNSTF4", 4113},  {"CNSTI1", 1045},
        {"VREGP", 712},    {"VREGCP", 168},   {"VREGMP", 760},   {"ASGNU2", 2103},  {"ADDRGP2", 2312},
        {"ARGB", 42},      {"CALLB", 218},    {"INDIRB", 74},    {"CVPU3", 3223},   {"ASGNP3", 3128},
        {"DARGU4", 5015},  {"ADDRSP2", 2984}, {"IOCALLU1", 1815}, {"IOCALLV", 793}, {"SARGP2", 2936},
        {"ADDRCB2", 2874}, {"ADDRCF1", 1841}, {"ADDRMF2", 2129}, {"ADDRXP3", 3848}, {"NEGT1", 1222},
        {"BCOMT1", 1430},  {"BXORU4", 4535},  {"NEU4", 4663},    {"GEF4", 4593},    {"ADDRZP2", 2888},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(OpName(r.code), r.name);
        EXPECT_TRUE(IsSelectorForm(r.code)) << r.name;
    }
}

TEST(SelectorFormsTest, TheSelectorKnowsExactly283Forms) {
    ASSERT_EQ(SelectorFormCount(), 283);
    std::set<int> seen;
    for (int32_t k = 0; k < SelectorFormCount(); k++) {
        int op = SelectorForm(k);
        EXPECT_TRUE(seen.insert(op).second) << OpName(op) << " twice";
        int g = OpGeneric(op) >> 4;
        EXPECT_TRUE(g >= 1 && g <= kGenericOps) << op;
        EXPECT_TRUE(IsSelectorForm(op));
        // No tree-only operator, nor the names that no node uses, reaches the selector.
        for (int never : {kAND, kNOT, kOR, kCOND, kRIGHT, kFIELD, kCVD, kINC, kDEC, kCVT})
            EXPECT_NE(OpGeneric(op), never) << OpName(op);
    }
    EXPECT_EQ(SelectorForm(283), -1);
    EXPECT_EQ(SelectorForm(-1), -1);
    for (int op : {MakeOp(kIOCALL, kTcU, 4), MakeOp(kADDRG, kTcP, 3), MakeOp(kCNST, kTcT, 1), MakeOp(kLSH, kTcT, 1),
                   MakeOp(kCVF, kTcF, 4), 0})
        EXPECT_FALSE(IsSelectorForm(op)) << OpName(op);
}

// Each generated grammar has a labeller state record of its own, in its namespace and sized by its
// files, that a node carries as the front end's state record.
TEST(GrammarGeneratorTest, EachGrammarHasItsOwnLabellerState) {
    using Second = kcctest::second::LabelState;
    static_assert(!std::is_same_v<LabelState, Second>);
    static_assert(std::is_base_of_v<CcLabelState, LabelState> && std::is_base_of_v<CcLabelState, Second>);
    EXPECT_EQ(kcctest::second::kMaxRule, 3);
    EXPECT_EQ(kcctest::second::kNonterminals, 2);
    EXPECT_EQ(kcctest::second::kStateWords, 1);
    EXPECT_EQ(std::size(Second{}.cost), 3u);
    EXPECT_EQ(std::size(LabelState{}.cost), static_cast<size_t>(kNonterminals + 1));
    Second s{};
    s.cost[2] = 7;
    CcNode n;
    n.state = &s;
    EXPECT_EQ(static_cast<const Second*>(n.state)->cost[2], 7);
}

// A fault in a grammar file names the file and line, and no table is written.
TEST(GrammarGeneratorTest, BadInputIsReported) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kccgram_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string src = std::string(BL_SOURCE_DIR) + "/toolchain/cc/enhanced";
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"1 op con0: CNSTI1 range(0,0) \"0\"\n1 op con1: CNSTI1 0 \"1\"", "bad.grm:2: rule 1 already given"},
        {"5000 op con0: CNSTI1 0 \"0\"", "bad.grm:1: rule number 5000 outside 1..4451"},
        {"7 op nosuch: CNSTI1 0 \"0\"", "bad.grm:1: unknown nonterminal nosuch"},
        {"7 op con0: ADDI1(con0,rega 0 \"0\"", "bad.grm:1: bad pattern"},
        {"7 op con0: CNSTI1 cheap \"0\"", "bad.grm:1: bad cost cheap"},
        {"7 op con0: con1 range(0,0) \"0\"", "bad.grm:1: a chain rule costs a constant"},
        {"7 op con0: ADDI1(con0,junk) 0 \"0\"", "bad.grm:1: unknown nonterminal junk"},
        {"7 con0: CNSTI1 0 \"0\"", "bad.grm:1: expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(dir / "bad.grm") << c.line << "\n";
        const fs::path out = dir / "tables.cpp";
        const std::string cmd = "cd '" + dir.string() + "' && python3 '" + BL_SOURCE_DIR +
                                "/toolchain/cc/burs/gen/kccgram.py' --namespace kcc::enhanced --include kcc/enhanced/grammar.h tables.cpp "
                                "figures.h '" + src + "/grammar/nonterminals.grm' bad.grm 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string text;
        char buf[256];
        while (fgets(buf, sizeof buf, p)) text += buf;
        const int status = pclose(p);
        EXPECT_NE(status, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(dir / "figures.h"));
    }
    fs::remove_all(dir);
}

} // namespace
