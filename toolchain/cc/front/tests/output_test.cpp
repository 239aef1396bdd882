// The formatter's conversions and the back end's two lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/output.h"
#include "kcc/string.h"
#include "kcc/types.h"
#include "support.h"

namespace {

template <typename... A>
std::string Fmt(const char* format, const A&... a) {
    auto args = kcc::MakeFmtArgs(a...);
    return kcc::FormatToString(format, args);
}

TEST(FormatTest, Conversions) {
    kcc::CcSourcePos pos{"main.c", 3, 12};
    kcc::CcSourcePos nofile{"", 0, 7};
    struct Case {
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {Fmt("%d", -1), "-1"},
        {Fmt("%D|%u", 42, -1), "42|4294967295"},
        {Fmt("%x %X", -1, 255), "ffffffff ff"},
        {Fmt("%o", 8), "10"},
        {Fmt("%o", -1), "37777777777"},
        {Fmt("%c%c", 'a', 'b'), "ab"},
        {Fmt("[%s]", "text"), "[text]"},
        {Fmt("[%S]", "abcdef", 3), "[abc]"},
        {Fmt("[%S]", "abc", 0), "[]"},
        {Fmt("[%I]", 4), "[    ]"},
        {Fmt("[%I]", -2), "[]"},
        {Fmt("%w", pos), "main.c 12"},
        {Fmt("%w", nofile), "7"},
        {Fmt("%k %k %k", kcc::kTokId, kcc::kTokLeq, kcc::kTokEoi), "identifier <= end of input"},
        {Fmt("%k", kcc::kTokAt), ""},  // looked up by the low 7 bits: code 0 has no name
        {Fmt("%t", static_cast<const kcc::CcType*>(nullptr)), "void"},
        {Fmt("%p", nullptr), "0"},
        {Fmt("100%%"), "100%"},
        {Fmt("%q"), "q"},
        {Fmt("%g|%f", 1.5, 0.25), "1.5|0.250000"},
        {Fmt("%d-%s", 1), "1-"},           // a missing argument prints nothing
        {Fmt("%s", 5), ""},                // nor does one of another kind
        {Fmt("%d", 4294967296LL + 5), "5"},  // integers are 32 bits
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, LeadBytesAreCopiedWhole) {
    // UTF-8 characters of three bytes: their last byte never starts a conversion.
    EXPECT_EQ(Fmt("\xE4\xB8\xAD%d", 5), "\xE4\xB8\xAD" "5");
    // A legacy double-byte character: lead byte and the byte after it, even a '%'.
    EXPECT_EQ(Fmt("\x81%d"), "\x81%d");
    EXPECT_EQ(kcc::LeadSequenceLength("\xC3\xA9x"), 2u);
    EXPECT_EQ(kcc::LeadSequenceLength("\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(kcc::LeadSequenceLength("\xA5\\"), 2u);
    EXPECT_EQ(kcc::LeadSequenceLength("\xA5\n"), 1u);
    EXPECT_EQ(kcc::LeadSequenceLength("a"), 1u);
}

TEST(FormatTest, TypesPrintAsTheTypeModuleSpellsThem) {
    const kcc::CcTargetInterface* bound = kcc::Target();
    const kcc::CcTargetInterface target = kcctest::TargetMetrics();
    kcc::BindTarget(&target);
    kcc::InitTypes();
    const kcc::CcBasicTypes& b = kcc::BasicTypes();
    EXPECT_EQ(Fmt("`%t'", static_cast<const kcc::CcType*>(b.unsignedCharType)), "`unsigned char'");
    EXPECT_EQ(Fmt("%t", static_cast<const kcc::CcType*>(nullptr)), "void");
    kcc::ReleaseTypes();
    kcc::BindTarget(bound);
}

TEST(FormatTest, StreamsAndInternedResults) {
    kcctest::Capture out;
    kcc::SetOutputStreams(out.file(), nullptr);
    kcc::OutPrint("MOV A,%d\n", 3);
    kcc::FormatTo(out.file(), "%s DB ?\n", "b0");
    kcc::OutPrint("x");  // no argument at all
    kcc::SetOutputStreams(nullptr, nullptr);
    kcc::OutPrint("lost");
    EXPECT_EQ(out.Text(), "MOV A,3\nb0 DB ?\nx");

    const char* a = kcc::FormatInterned("_%s%s", "v", "@12");
    EXPECT_STREQ(a, "_v@12");
    EXPECT_EQ(a, kcc::InternString("_v@12"));
    std::string big(2000, 'y');
    EXPECT_EQ(std::string(kcc::FormatInterned("%s", big)).size(), 1023u);
    kcc::Deallocate(kcc::kPermArena);
    kcc::ResetStringPool();
}

TEST(FormatTest, EmittedNamesAreASet) {
    kcc::ResetOutputLists();
    EXPECT_FALSE(kcc::IsNameEmitted("_x"));
    EXPECT_FALSE(kcc::IsNameEmitted(nullptr));
    std::string name = "_x";
    EXPECT_TRUE(kcc::MarkNameEmitted(name.c_str()));
    name = "changed";  // the set keeps its own copy
    EXPECT_TRUE(kcc::IsNameEmitted("_x"));
    EXPECT_FALSE(kcc::MarkNameEmitted("_x"));
    EXPECT_TRUE(kcc::MarkNameEmitted("_y"));
    EXPECT_TRUE(kcc::IsNameEmitted("_y"));
    kcc::ResetOutputLists();
    EXPECT_FALSE(kcc::IsNameEmitted("_x"));
}

// Symbols of the test: an int standing for each; 100 and up have a fixed address.
std::vector<int> g_written;
std::vector<std::string> g_calls;
int g_vector = 0;

TEST(FormatTest, PendingLocalsAreWrittenOnceAndSkipFixedAddresses) {
    kcc::ResetOutputLists();
    g_written.clear();
    g_calls.clear();
    kcc::CcTargetInterface target;
    kcc::CcTargetInterface::PendingLocals& hooks = target.pendingLocals;
    hooks.storageWritten = [](const kcc::CcSymbol* s) {
        int id = *reinterpret_cast<const int*>(s);
        for (int w : g_written)
            if (w == id) return true;
        return false;
    };
    hooks.hasFixedAddress = [](const kcc::CcSymbol* s) { return *reinterpret_cast<const int*>(s) >= 100; };
    hooks.inVectorFunction = [] { return g_vector != 0; };
    hooks.writeVariableStorage = [](kcc::CcSymbol* s, bool isPublic) {
        int id = *reinterpret_cast<int*>(s);
        g_written.push_back(id);
        g_calls.push_back("local " + std::to_string(id) + (isPublic ? " public" : ""));
    };
    hooks.writeVectorLocalStorage = [](kcc::CcSymbol* s) {
        int id = *reinterpret_cast<int*>(s);
        g_written.push_back(id);
        g_calls.push_back("vector " + std::to_string(id));
    };
    const kcc::CcTargetInterface* bound = kcc::Target();
    kcc::BindTarget(&target);
    int syms[3] = {1, 2, 100};
    for (int& s : syms) kcc::AddPendingLocal(reinterpret_cast<kcc::CcSymbol*>(&s));
    EXPECT_EQ(kcc::PendingLocalCount(), 3);
    kcc::EmitPendingLocals();
    kcc::EmitPendingLocals();  // the back end marked them: nothing twice
    EXPECT_EQ(g_calls, (std::vector<std::string>{"local 1", "local 2"}));
    kcc::EmitPendingVectorLocals();  // not an interrupt function: nothing
    g_vector = 1;
    kcc::EmitPendingVectorLocals();  // the fixed-address one, still unwritten
    EXPECT_EQ(g_calls.back(), "vector 100");
    EXPECT_EQ(kcc::PendingLocalCount(), 3);  // the walks leave the list as it is
    kcc::ClearPendingLocals();
    EXPECT_EQ(kcc::PendingLocalCount(), 0);
    kcc::BindTarget(bound);
    g_vector = 0;
}

// The program-bank selections of a text moved to a PBP register at 0BH: a bank of a called or
// jumped-to name, a code bank ORed with a data bank, a bank 0 cleared for a call (in place of the
// clear of [04H] before a delay, which counts its cycles) and bank 0 for a run-time routine called
// without a selection; a data bank stays in [04H].
TEST(ProgramBankText, SelectionsOfCodeMoveToTheBankRegister) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"MOV A,BANK _f\nMOV [04H],A\nCALL _f\n", "MOV A,BANK _f\nMOV [0BH],A\nCALL _f\n"},
        {"MOV T2,A\nMOV A,BANK L3\nMOV [04H],A\nMOV A,T2\nSZ [0AH].0\nJMP L3\n",
         "MOV T2,A\nMOV A,BANK L3\nMOV [0BH],A\nMOV A,T2\nSZ [0AH].0\nJMP L3\n"},
        {"L3:\nINC b0\nMOV A, BANK L3\nMOV [04H],A\nJMP L3", "L3:\nINC b0\nMOV A, BANK L3\nMOV [0BH],A\nJMP L3"},
        {"MOV A,BANK _g\nMOV [04H],A\nMOV A,OFFSET _g\nMOV [03H],A\nMOV A,[02H]\nCALL _f\n",
         "MOV A,BANK _g\nMOV [04H],A\nMOV A,OFFSET _g\nMOV [03H],A\nMOV A,[02H]\nCLR [0BH]\nCALL _f\n"},
        {"CLR [04H]\nMOV A,b0\nMOV T2,A\nCALL Q_FTOL\n", "CLR [04H]\nCLR [0BH]\nMOV A,b0\nMOV T2,A\nCALL Q_FTOL\n"},
        {"CLR [04H]\nMOV A,[02H]\nL1:\nCALL _f\n", "CLR [04H]\nMOV A,[02H]\nL1:\nCLR [0BH]\nCALL _f\n"},
        {"CLR [04H]\nMOV A,BANK _f\nMOV [04H],A\nCALL _f\n", "CLR [04H]\nMOV A,BANK _f\nMOV [0BH],A\nCALL _f\n"},
        {"CLR [04H]\nMOV A,0FH\nCALL __DELAYX2\n", "CLR [0BH]\nMOV A,0FH\nCALL __DELAYX2\n"},
        {"MOV A,BANK _g\nOR A,BANK L4\nMOV [04H],A\nSZ [02H]\nJMP L4\n",
         "MOV A,BANK L4\nMOV [0BH],A\nMOV A,BANK _g\nMOV [04H],A\nSZ [02H]\nJMP L4\n"},
        {"MOV A,BANK sha2\nOR A,BANK _g\nMOV [04H],A\nsha2:\nJMP sha2\n",
         "MOV A,BANK sha2\nMOV [0BH],A\nMOV A,BANK _g\nMOV [04H],A\nsha2:\nJMP sha2\n"},
        {"MOV A,[02H]\nOR A,BANK L1\nMOV [04H],A\nJMP L1\n", "MOV A,BANK L1\nMOV [0BH],A\nMOV A,[02H]\nMOV [04H],A\nJMP L1\n"},
        {"MOV A,BANK _g\nMOV [04H],A\nMOV A,03h\nCALL DIVUI\nCALL DIVUI\n",
         "MOV A,BANK _g\nMOV [04H],A\nMOV A,03h\nCLR [0BH]\nCALL DIVUI\nCLR [0BH]\nCALL DIVUI\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(kcc::SelectProgramBanksThrough(c.in, 0x0B), c.out) << c.in;
}

// After a call the function's own bank is written back (the callee left its own there, and an
// instruction rule's jumps choose none), in front of the first instruction that overwrites A with
// no skip before it; not in front of a selection, not after a call of a bank-0 function to a
// run-time routine, and for no call while an earlier one could not get it (the binder edits a
// call's selections for a caller in its own bank).
TEST(ProgramBankText, TheOwnBankIsWrittenBackAfterACall) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"_f PROC\nCLR [04H]\nCALL l_t\nMOV b0,A\nINCA RH\nSNZ [05H].7\nJMP $+3\n",
         "_f PROC\nCLR [04H]\nCLR [0BH]\nCALL l_t\nMOV b0,A\nMOV A,BANK _f\nMOV [0BH],A\nINCA RH\nSNZ [05H].7\nJMP $+3\n"},
        {"_f PROC\nMOV A,BANK _g\nMOV [04H],A\nCALL _g\nSZ b0\nMOV A,b1\nL2:\nMOV A,b2\n",
         "_f PROC\nMOV A,BANK _g\nMOV [0BH],A\nCALL _g\nSZ b0\nMOV A,b1\nL2:\nMOV A,BANK _f\nMOV [0BH],A\nMOV A,b2\n"},
        {"ROMBANK 0 @MAINCODE\n@MAINCODE .SECTION 'CODE'\n_main PROC\nCLR [04H]\nCALL DIVUI\nMOV A,T3\n",
         "ROMBANK 0 @MAINCODE\n@MAINCODE .SECTION 'CODE'\n_main PROC\nCLR [04H]\nCLR [0BH]\nCALL DIVUI\nMOV A,T3\n"},
        {"_f PROC\nMOV A,BANK _g\nMOV [04H],A\nCALL _g\nMOV A,BANK L1\nMOV [04H],A\nJMP L1\n",
         "_f PROC\nMOV A,BANK _g\nMOV [0BH],A\nCALL _g\nMOV A,BANK L1\nMOV [0BH],A\nJMP L1\n"},
        {"_f PROC\nMOV A,BANK _g\nMOV [04H],A\nCALL _g\nMOV A,BANK _p\nMOV [04H],A\nSNZ [05H].7\nJMP $+4\n",
         "_f PROC\nMOV A,BANK _g\nMOV [0BH],A\nCALL _g\nMOV A,BANK _f\nMOV [0BH],A\nMOV A,BANK _p\nMOV [04H],A\nSNZ [05H].7\nJMP $+4\n"},
        {"_f PROC\nMOV A,BANK _g\nMOV [04H],A\nCALL _g\nCLR [04H]\nCALL DIVUI\nMOV A,T3\n",
         "_f PROC\nMOV A,BANK _g\nMOV [0BH],A\nCALL _g\nCLR [04H]\nCLR [0BH]\nCALL DIVUI\nMOV A,T3\n"},
        {"_f PROC\nCLR [04H]\nCALL DIVUI\nMOV A,T3\nsha1:\nRLC b0\nSDZ RH\nJMP $-2\n",
         "_f PROC\nCLR [04H]\nCLR [0BH]\nCALL DIVUI\nMOV A,T3\nsha1:\nRLC b0\nSDZ RH\nJMP $-2\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(kcc::SelectProgramBanksThrough(c.in, 0x0B), c.out) << c.in;
}

// Where a jump, a return or the end of the function comes before any instruction that overwrites
// A (a call's value returned over a jump, a run-time routine's value returned at once), the own
// bank is written back at once after the call with bit instructions, which keep A; relative jumps
// over them count their words. A callee of this file in the caller's bank and a run-time routine
// of a bank-0 function need none.
TEST(ProgramBankText, AValueKeptInAGetsTheOwnBankByBits) {
    const std::string head = "#pragma rombank 1 @f\n#pragma rombank 2 @h\nROMBANK 0 @g\n@f .SECTION 'CODE'\n_f PROC\n";
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"MOV A,BANK _g\nMOV [04H],A\nCALL _g\nCLR [04H]\nJMP L2\nL3:\nMOV A,0ah\nL2:\nRET\n_f ENDP\n",
         "MOV A,BANK _g\nMOV [0BH],A\nCALL _g\nCLR [0BH]\nSET [0BH].0\nCLR [04H]\nJMP L2\nL3:\nMOV A,0ah\nL2:\nRET\n_f ENDP\n"},
        {"CLR [04H]\nCALL DIVUI\nRET\n_f ENDP\n", "CLR [04H]\nCLR [0BH]\nCALL DIVUI\nCLR [0BH]\nSET [0BH].0\nRET\n_f ENDP\n"},
        {"MOV A,BANK _h\nMOV [04H],A\nCALL _h\nSDZ RH\nJMP $-4\nRET\n",
         "MOV A,BANK _h\nMOV [0BH],A\nCALL _h\nCLR [0BH]\nSET [0BH].0\nSDZ RH\nJMP $-6\nRET\n"},
        {"MOV A,BANK _f\nMOV [04H],A\nCALL _f\nJMP L2\n", "MOV A,BANK _f\nMOV [0BH],A\nCALL _f\nJMP L2\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(kcc::SelectProgramBanksThrough(head + c.in, 0x0B), head + c.out) << c.in;
    // A function of bank 2 sets its bank's bit; one of bank 0 clears the register after a callee
    // of another bank.
    EXPECT_EQ(kcc::SelectProgramBanksThrough("#pragma rombank 2 @h\n@h .SECTION 'CODE'\n_h PROC\nCLR [04H]\nCALL DIVUI\nRET\n", 0x0B),
              "#pragma rombank 2 @h\n@h .SECTION 'CODE'\n_h PROC\nCLR [04H]\nCLR [0BH]\nCALL DIVUI\nCLR [0BH]\nSET [0BH].1\nRET\n");
    EXPECT_EQ(kcc::SelectProgramBanksThrough("#pragma rombank 1 @f\nROMBANK 0 @g\n@g .SECTION 'CODE'\n_g PROC\nMOV A,BANK _f\n"
                                             "MOV [04H],A\nCALL _f\nRET\n",
                                             0x0B),
              "#pragma rombank 1 @f\nROMBANK 0 @g\n@g .SECTION 'CODE'\n_g PROC\nMOV A,BANK _f\nMOV [0BH],A\nCALL _f\nCLR [0BH]\nRET\n");
}

// Where [04H] holds the program bank beside the data bank, a function placed above bank 0 gets
// its bank set again in front of a jump that a data bank, a clear or a call left without it (at
// the place it was lost, relative jumps counting the words put between), bank 0 cleared in front
// of a run-time call and a return that need it; a selection of its own for a jump or call, a
// bank-0 function and the restore of an interrupt's bank are left as they are.
TEST(ProgramBankText, BankPointerKeepsTheFunctionsBank) {
    const std::string head = "#pragma rombank 1 @f\n@f .SECTION 'CODE'\n_f PROC\n";
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"MOV A,BANK _g1\nMOV [04H],A\nMOV A,07h\nMOV [02H],A\nASB6:\nINC T2\nSDZ RH\nJMP ASB6\n",
         "MOV A,BANK _g1\nMOV [04H],A\nSET [04H].5\nMOV A,07h\nMOV [02H],A\nASB6:\nINC T2\nSDZ RH\nJMP ASB6\n"},
        {"MOV A,BANK L4\nMOV [04H],A\nJMP L4\nL4:\nMOV A,CR1\nCALL DIVUI\nL1:\nRET\n",
         "MOV A,BANK L4\nMOV [04H],A\nJMP L4\nL4:\nMOV A,CR1\nCLR [04H].5\nCALL DIVUI\nL1:\nRET\n"},
        {"CLR [04H]\nMOV A,1\nCALL DIVUI\nMOV A,b0\nSNZ [05H].7\nJMP $+3\nMOV A,BANK _p\nMOV [04H],A\nMOV A,b1\n",
         "CLR [04H]\nMOV A,1\nCALL DIVUI\nSET [04H].5\nMOV A,b0\nSNZ [05H].7\nJMP $+3\nMOV A,BANK _p\nMOV [04H],A\nMOV A,b1\n"},
        {"MOV A,BANK _g\nMOV [04H],A\nSNZ [05H].7\nJMP $+3\nMOV A,BANK _p\nMOV [04H],A\nMOV A,b1\nSDZ RH\nJMP $-7\n",
         "MOV A,BANK _g\nMOV [04H],A\nSET [04H].5\nSNZ [05H].7\nJMP $+4\nMOV A,BANK _p\nMOV [04H],A\nSET [04H].5\nMOV A,b1\nSDZ RH\nJMP $-9\n"},
        {"MOV A,BANK _h\nMOV [04H],A\nCALL _h\nMOV A,BANK L2\nMOV [04H],A\nJMP L2\nL2:\nMOV A,VBP\nMOV [04H],A\nRETI\n",
         "MOV A,BANK _h\nMOV [04H],A\nCALL _h\nMOV A,BANK L2\nMOV [04H],A\nJMP L2\nL2:\nMOV A,VBP\nMOV [04H],A\nRETI\n"},
        {"MOV A,BANK L3\nMOV [04H],A\nSZ b0\nJMP L3\nSZ b1\nRET\nL3:\nRET\n",
         "MOV A,BANK L3\nMOV [04H],A\nSZ b0\nJMP L3\nCLR [04H].5\nSZ b1\nRET\nL3:\nCLR [04H].5\nRET\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(kcc::KeepProgramBanksInBankPointer(head + c.in), head + c.out) << c.in;
    // A function of bank 0 and a text without a function above it stay as they are.
    const std::string bankZero = "#pragma rombank 1 @g\n@f .SECTION 'CODE'\n_f PROC\nMOV A,BANK _g1\nMOV [04H],A\nSDZ RH\nJMP $-1\n";
    EXPECT_EQ(kcc::KeepProgramBanksInBankPointer(bankZero), bankZero);
}

} // namespace
