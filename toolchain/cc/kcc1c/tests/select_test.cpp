// kcc1c's selector: the table's figures, the bank protocol every template keeps (each call selects
// its callee's ROM bank, each run-time routine and ROM table call ROM bank 0, each jump the ROM
// bank of a label of the function), the delay sequences and the selector's failures.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kcc/error.h"
#include "kcc/kcc1a/emit.h"
#include "kcc/kcc1a/grammar.h"
#include "kcc/kcc1a/model.h"
#include "kcc/list.h"
#include "kcc/node.h"
#include "support.h"

namespace {

using namespace kcc;
using namespace kcc::kcc1a;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line[0] == '=' ? line.substr(1) : line);
    return out;
}

std::string Body(const char* t) {
    std::string s = t;
    while (s.size() >= 2 && s[0] == '&') s = s.substr(2);
    return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool IsSkip(const std::string& line) {
    for (const char* w : {"SZ ", "SNZ ", "SZA ", "SNZA ", "SDZ ", "SIZ ", "SDZA ", "SIZA "})
        if (StartsWith(line, w)) return true;
    return false;
}

bool IsRoutine(const std::string& name) {
    for (const char* r : {"MULI", "MULL", "DIVI", "DIVUI", "DIVL", "DIVUL"})
        if (name == r) return true;
    return false;
}

bool IsKidOperand(const std::string& s) { return s.size() == 2 && s[0] == '%' && s[1] >= '0' && s[1] <= '9'; }

bool NamesPointerOfOneByte(const std::string& rule) {
    for (size_t at = rule.find("P1"); at != std::string::npos; at = rule.find("P1", at + 1)) {
        const char next = at + 2 < rule.size() ? rule[at + 2] : ')';
        if (!std::isalnum(static_cast<unsigned char>(next))) return true;
    }
    return false;
}

// What is wrong with a template's (or a sequence's) bank selections; empty when it keeps the
// protocol. A line is taken in the order written: a loop's backward jump must find the bank of a
// label selected since the last call or other write of [04H] before it.
std::string ProtocolFault(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    bool ownBank = false;      // a label's ROM bank is selected
    bool bankWritten = false;  // [04H] written since the last function call
    bool romZero = false;      // [04H] cleared: the labels of ROM bank 0 (a jump to a bank-0 label)
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (i > 0 && IsSkip(lines[i - 1]) && (l.find("[04H]") != std::string::npos || l.find("BANK") != std::string::npos))
            return "a bank selection right after a skip: " + l;
        if (StartsWith(l, "CALL ")) {
            const std::string target = l.substr(5);
            if (IsKidOperand(target)) {
                if (i < 2 || lines[i - 2] != "MOV A,BANK " + target || lines[i - 1] != "MOV [04H],A")
                    return "a call of " + target + " without its bank selected right before";
                ownBank = bankWritten = romZero = false;
            } else {
                if (!bankWritten) return "a call of " + target + " without ROM bank 0 selected";
                ownBank = false;
            }
        } else if (StartsWith(l, "JMP ") && l != "JMP $") {
            if (!ownBank && !(romZero && IsKidOperand(l.substr(4)))) return "a jump to " + l.substr(4) + " without a label's bank selected";
        } else if (l == "CLR [04H]") {
            ownBank = false;
            bankWritten = romZero = true;
        } else if (l == "MOV [04H],A") {
            // The value written: BANK of a label selects its ROM bank (OR'ed into a RAM bank, too).
            bool label = false;
            for (size_t j = i; j-- > 0;) {
                const std::string& w = lines[j];
                if (StartsWith(w, "MOV A,BANK ") || StartsWith(w, "OR A,BANK ")) {
                    const std::string what = w.substr(w.find("BANK ") + 5);
                    label = what == "%a" || what.find("%B") != std::string::npos || IsKidOperand(what);
                    break;
                }
                if (StartsWith(w, "MOV A,")) break;
            }
            ownBank = label;
            bankWritten = true;
            romZero = false;
        }
    }
    return "";
}

// Every template that calls or jumps keeps the protocol, and there are such templates of every
// kind: function calls, routine calls, table reads, conditional branches, loops and jumps.
TEST(Kcc1cGrammarTest, EveryTemplateKeepsTheBankProtocol) {
    int calls = 0, routines = 0, tables = 0, branches = 0, loops = 0, jumps = 0;
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        if (kRules[r].string == nullptr) continue;
        SCOPED_TRACE(std::string(kRules[r].string) + " " + kRules[r].templ);
        const std::string t = Body(kRules[r].templ);
        EXPECT_EQ(ProtocolFault(t), "");
        bool call = false, routine = false;
        for (const std::string& l : Lines(t)) {
            call |= StartsWith(l, "CALL ") && IsKidOperand(l.substr(5));
            routine |= StartsWith(l, "CALL ") && IsRoutine(l.substr(5));
        }
        calls += call;
        routines += routine;
        tables += t.find("CALL %D") != std::string::npos;
        branches += t.find("JMP %a") != std::string::npos;
        loops += t.find("JMP sha%B") != std::string::npos || t.find("JMP ASB%B") != std::string::npos;
        jumps += t.find("JMP %0") != std::string::npos;
        // What an interrupt routine saves comes from the prefixes: a template that moves a pointer
        // register says so.
        const std::string prefix = std::string(kRules[r].templ).substr(0, std::string(kRules[r].templ).size() - t.size());
        const bool pointer1 = t.find("[03H]") != std::string::npos || t.rfind("@41", 0) == 0 || t.rfind("@42", 0) == 0;
        const bool pointer0 = t.find("[01H]") != std::string::npos || t.find("[01h]") != std::string::npos;
        EXPECT_TRUE(!pointer1 || prefix.find("&2") != std::string::npos);
        EXPECT_TRUE(!pointer0 || prefix.find("&1") != std::string::npos);
        // The accumulator kept in T2 around a selection is one of the template's temporaries.
        if (t.find("MOV T2,A\nMOV A,BANK") != std::string::npos) {
            bool declared = false;
            for (size_t i = 1; i < prefix.size(); i += 2) declared |= prefix[i] >= 'b' && prefix[i] <= 'z';
            EXPECT_TRUE(declared);
        }
    }
    EXPECT_GT(calls, 100);
    EXPECT_GT(routines, 20);
    EXPECT_GT(tables, 5);
    EXPECT_GT(branches, 150);
    EXPECT_GT(loops, 40);
    EXPECT_EQ(jumps, 3);
}

// The checker itself finds each kind of fault.
TEST(Kcc1cGrammarTest, TheProtocolCheckFindsFaults) {
    const std::pair<const char*, bool> cases[] = {
        {"MOV A,BANK %1\nMOV [04H],A\nCALL %1\nMOV %0,A\n", true},
        {"CALL %1\nMOV %0,A\n", false},
        {"MOV A,BANK %0\nMOV [04H],A\nCALL %1\n", false},
        {"CLR [04H]\nMOV A,%1\nCALL MULI\n", true},
        {"MOV A,%1\nCALL MULI\n", false},
        {"MOV A,BANK %a\nMOV [04H],A\nSZ %0\nJMP %a\n", true},
        {"SZ %0\nJMP %a\n", false},
        {"SZ %0\nMOV A,BANK %a\nMOV [04H],A\nJMP %a\n", false},
        {"CLR [04H]\nJMP %a\n", false},
        {"=MOV A,BANK sha%B\nMOV [04H],A\nMOV A,6\nsha%B:\nRLC %0\nSDZ [05H]\nJMP sha%B\n", true},
        {"MOV A,BANK ASB%B\nMOV [04H],A\nASB%B:\nCLR [04H]\nCALL %D\nSDZ RH\nJMP ASB%B\n", false},
        {"MOV A,BANK %a\nMOV [04H],A\nMOV A,BANK %1\nMOV [04H],A\nCALL %1\nSZ [05H]\nJMP %a\n", false},
    };
    for (const auto& [text, keeps] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ProtocolFault(text).empty(), keeps) << ProtocolFault(text);
    }
}

// The delay sequences call their routines with ROM bank 0 selected; each threshold is one higher
// than without banks.
TEST(Kcc1cGrammarTest, DelaysSelectRomBankZero) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "JMP $\n"},
        {1, "NOP\n"},
        {4, "NOP\nNOP\nNOP\nNOP\n"},
        {5, "CLR [04H]\nCALL __DELAY0\n"},
        {8, "CLR [04H]\nCALL __DELAY3\n"},
        {9, "CLR [04H]\nMOV A,01H\nCALL __DELAYX0\n"},
        {1028, "CLR [04H]\nMOV A,0FFH\nCALL __DELAYX3\n"},
        {1029, "CLR [04H]\nMOV A,0\nCALL __DELAYX0\n"},
        {1035, "CLR [04H]\nMOV A,0\nCALL __DELAYX6\n"},
        {1036, "CLR [04H]\nMOV A,01H\nMOV RH,A\nMOV A,01H\nCALL __DELAYY0\n"},
    };
    for (const auto& [n, text] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(DelaySequence(n), text);
        EXPECT_EQ(ProtocolFault(DelaySequence(n)), "");
    }
    for (uint32_t n = 0; n < 70000; n += 97) EXPECT_EQ(ProtocolFault(DelaySequence(n)), "") << n;
}

TEST(Kcc1cGrammarTest, FiguresOfTheTable) {
    EXPECT_TRUE(kMultiRom);
    EXPECT_EQ(kMaxRule, 2402);
    EXPECT_EQ(kNonterminals, 65);
    EXPECT_STREQ(kNonterminalNames[1], "stmt");
    EXPECT_STREQ(kNonterminalNames[62], "addr");
    EXPECT_STREQ(kNonterminalNames[63], "ma");
    EXPECT_STREQ(kNonterminalNames[64], "preg2");
    EXPECT_STREQ(kNonterminalNames[65], "pv2");
    // No rule keeps a pointer in one byte.
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        if (kRules[r].string == nullptr) continue;
        EXPECT_FALSE(NamesPointerOfOneByte(kRules[r].string)) << kRules[r].string;
    }
}

// Every failure of the selector ends the compilation with the one internal error; its own texts
// are not shown.
TEST(Kcc1cGrammarTest, FailuresEndTheCompilation) {
    CcNode leaf;
    leaf.op = static_cast<int16_t>(AcceptedForm(0));
    const std::function<void()> cases[] = {
        [&] { CcNode* k[3]; RuleKids(&leaf, 2403, k); },
        [&] { CcNode* k[3]; RuleKids(&leaf, 0, k); },
        [&] { LabelTree(nullptr); },
        [&] { RuleOf(nullptr, kNonterminals + 1); },
    };
    int i = 0;
    for (const auto& run : cases) {
        SCOPED_TRACE(i++);
        kcctest::FrontEnd fe("x\n");
        EXPECT_THROW(run(), RunAbort);
        EXPECT_NE(fe.Messages().find("function not supported yet"), std::string::npos) << fe.Messages();
        EXPECT_NE(fe.Messages().find("6001"), std::string::npos) << fe.Messages();
        for (const char* hidden : {"Null", "Bad "}) EXPECT_EQ(fe.Messages().find(hidden), std::string::npos) << fe.Messages();
    }
    Deallocate(kFuncArena);
}

} // namespace
