// Every instruction form of each bundled chip, run on a table of operand values with carry in and
// out, against the documented semantics (chips/README.md): results, flags, cycles and skips. The
// reference below is written from the documentation, not from the core.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "simcore/core.h"
#include "testing/toolrun.h"

namespace {

using simcore::Core;
using simcore::InstructionForm;

// Masks into STATUS, not bit numbers. The tests compare status() & 0x0F with them, so the halt bit
// 10H and the time-out bit 20H stay out of the flag checks.
constexpr uint8_t C = 1, AC = 2, Z = 4, OV = 8;

// What one instruction should leave behind. An empty a or m does not mean "unchecked": the operand
// table test then requires A or [m] to keep its old value. The program counter and the cycles are
// not held here, because the tests work them out from the form's length and skip.
struct Expect {
    std::optional<uint8_t> a, m;
    uint8_t flags = 0;  // STATUS bits 0-3 afterwards
    bool skip = false;
};

// Adds with a carry in of 0 or 1 and replaces f completely, so no earlier flag survives. 7FH + 01H
// gives 80H with AC and OV set and C and Z clear; FFH + 01H gives 00H with C, AC and Z.
uint8_t Add(uint8_t x, uint8_t y, unsigned c, uint8_t& f) {
    unsigned r = x + y + c;
    f = 0;
    if (r > 0xFF) f |= C;
    if ((x & 0xF) + (y & 0xF) + c > 0xF) f |= AC;
    if ((r & 0xFF) == 0) f |= Z;
    // Signed overflow needs operands of equal sign and a result of the other sign: 80H + 80H gives
    // 00H and sets OV, while 80H + 7FH can never set it.
    bool sx = x & 0x80, sy = y & 0x80, sr = r & 0x80;
    if (sx == sy && sr != sx) f |= OV;
    return static_cast<uint8_t>(r);
}

// The documented result of a data or immediate form: y is [m] or x; st the flags before.
std::optional<Expect> Reference(const std::string& mn, const std::string& shape, uint8_t a, uint8_t y, uint8_t st) {
    // Starting from the flags before makes "flags unchanged" the default: moves, plain rotates,
    // SWAP and the skip forms touch only a, m or skip.
    Expect e;
    e.flags = st;
    bool c = st & C;
    // For the forms that affect Z alone: C, AC and OV pass through. The result is returned so that
    // a branch can store it and set the flag in one expression.
    auto z = [&](uint8_t r) { e.flags = static_cast<uint8_t>((e.flags & ~Z) | (r == 0 ? Z : 0)); return r; };
    auto arith = [&](uint8_t r, uint8_t f) { e.flags = f; return r; };
    uint8_t f = 0;
    // A trailing M sends the result to memory instead of A: ADDM with shape A,m becomes base ADD
    // and fills e.m. Only the arithmetic group uses base and toM; the logical forms further down
    // compare the full mnemonic.
    bool toM = mn.size() > 3 && mn.back() == 'M' && shape == "A,m";
    std::string base = toM ? mn.substr(0, mn.size() - 1) : mn;
    if (base == "ADD" || base == "ADC" || base == "SUB" || base == "SBC") {
        // Subtraction adds the complement, so C set means no borrow. SUB with A 00H and [m] 01H is
        // 00H + FEH + 1 = FFH with C clear; 01H - 01H is 01H + FEH + 1 = 100H, so 00H with C set.
        // SBC takes C in place of the 1 and equals SUB when C is set.
        uint8_t r = base == "ADD"   ? Add(a, y, 0, f)
                    : base == "ADC" ? Add(a, y, c, f)
                    : base == "SUB" ? Add(a, static_cast<uint8_t>(~y), 1, f)
                                    : Add(a, static_cast<uint8_t>(~y), c, f);
        (toM ? e.m : e.a) = arith(r, f);
        return e;
    }
    if (mn == "AND" || mn == "ANDM") (mn == "ANDM" ? e.m : e.a) = z(a & y);
    else if (mn == "OR" || mn == "ORM") (mn == "ORM" ? e.m : e.a) = z(a | y);
    else if (mn == "XOR" || mn == "XORM") (mn == "XORM" ? e.m : e.a) = z(a ^ y);
    else if (mn == "CPL") e.m = z(static_cast<uint8_t>(~y));
    else if (mn == "CPLA") e.a = z(static_cast<uint8_t>(~y));
    else if (mn == "INC") e.m = z(static_cast<uint8_t>(y + 1));
    else if (mn == "INCA") e.a = z(static_cast<uint8_t>(y + 1));
    else if (mn == "DEC") e.m = z(static_cast<uint8_t>(y - 1));
    else if (mn == "DECA") e.a = z(static_cast<uint8_t>(y - 1));
    else if (mn == "RR" || mn == "RRA") (mn == "RR" ? e.m : e.a) = static_cast<uint8_t>((y >> 1) | ((y & 1) << 7));
    else if (mn == "RL" || mn == "RLA") (mn == "RL" ? e.m : e.a) = static_cast<uint8_t>((y << 1) | (y >> 7));
    else if (mn == "RRC" || mn == "RRCA") {
        (mn == "RRC" ? e.m : e.a) = static_cast<uint8_t>((y >> 1) | (c ? 0x80 : 0));
        // The bit shifted out lands in C, and the old C has already gone into bit 7. Z is left
        // alone: RRC of 01H with C clear gives 00H and C set, but does not set Z.
        e.flags = static_cast<uint8_t>((st & ~C) | (y & 1));
    } else if (mn == "RLC" || mn == "RLCA") {
        (mn == "RLC" ? e.m : e.a) = static_cast<uint8_t>((y << 1) | (c ? 1 : 0));
        // The mirror case: 80H with C clear gives 00H, bit 7 moves to C, and Z again keeps its old
        // value.
        e.flags = static_cast<uint8_t>((st & ~C) | (y >> 7));
    } else if (mn == "SWAP" || mn == "SWAPA") (mn == "SWAP" ? e.m : e.a) = static_cast<uint8_t>((y << 4) | (y >> 4));
    else if (mn == "MOV" && shape == "A,m") e.a = y;
    else if (mn == "MOV" && shape == "m,A") e.m = a;
    else if (mn == "MOV" && shape == "A,x") e.a = y;
    else if (mn == "CLR" && shape == "m") e.m = 0;
    else if (mn == "SET" && shape == "m") e.m = 0xFF;
    else if (mn == "CLR" && shape == "m.b") e.m = static_cast<uint8_t>(y & ~0x08);
    else if (mn == "SET" && shape == "m.b") e.m = static_cast<uint8_t>(y | 0x08);
    else if (mn == "SZ" && shape == "m") e.skip = y == 0;
    else if (mn == "SZA") { e.a = y; e.skip = y == 0; }
    else if (mn == "SNZ" && shape == "m") e.skip = y != 0;
    else if (mn == "SZ" && shape == "m.b") e.skip = !(y & 0x08);
    else if (mn == "SNZ" && shape == "m.b") e.skip = (y & 0x08) != 0;
    else if (mn == "SIZ") { e.m = static_cast<uint8_t>(y + 1); e.skip = *e.m == 0; }
    else if (mn == "SIZA") { e.a = static_cast<uint8_t>(y + 1); e.skip = *e.a == 0; }
    else if (mn == "SDZ") { e.m = static_cast<uint8_t>(y - 1); e.skip = *e.m == 0; }
    else if (mn == "SDZA") { e.a = static_cast<uint8_t>(y - 1); e.skip = *e.a == 0; }
    else if (mn == "DAA") {
        // The source is A and the result goes to [m], so e.a stays empty and A must survive. t is
        // wider than a byte, so a carry out of the first correction is not lost: A = FFH gives
        // 105H, then 165H, and 65H is stored with C set.
        unsigned t = a;
        if ((a & 0xF) > 9 || (st & AC)) t += 6;
        // Tested after the 6 has been added, so that a low digit correction can trigger the high
        // one: 9AH becomes A0H, which is above 9FH, then 100H, and 00H is stored with C set. A C
        // that was set on entry forces the 60H too, so DAA never clears C.
        bool add60 = t > 0x9F || c;
        if (add60) t += 0x60;
        e.m = static_cast<uint8_t>(t);
        e.flags = static_cast<uint8_t>((st & ~C) | (add60 ? C : 0));
    } else return std::nullopt;
    // Reached only by the forms matched above. Any other mnemonic or shape returns nullopt, which
    // the operand table test takes as a control, table or system form, and the PCL test takes as a
    // failure.
    return e;
}

// Encodes an operand value into the form's words through its fields.
void Put(const InstructionForm& f, size_t operand, uint32_t value, uint16_t* w) {
    // The bits are ORed in, so w must start as a fresh copy of the form's template: a second value
    // put over a first would mix with it. An operand may be spread over several fields and both
    // words. A field with source 7, mask 1 and dest 14, for instance, moves bit 7 of the value to
    // bit 14 of its word. Value bits that no field covers are dropped silently.
    for (const simcore::OperandField& b : f.operands[operand].fields)
        w[b.word] = static_cast<uint16_t>(w[b.word] | (((value >> b.source) & b.mask) << b.dest));
}

// The parameter is the name of the chip to load. The fixture holds no state; each test builds its
// own core. Within this namespace Semantics means this class, so the library's type has to be
// written as simcore::Semantics.
class Semantics : public ::testing::TestWithParam<const char*> {};

// Each form runs 100 times: five values of A, five of the operand, carry in clear and set, and
// once each by Step and by Run. One core serves all of them, so every pass has to set up whatever
// the instruction may read.
TEST_P(Semantics, EveryFormOnTheOperandTable) {
    std::string error;
    auto model = simcore::LoadChip(GetParam(), bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    Core core(*model);
    const simcore::ChipModel& chip = core.chip();
    uint32_t status = static_cast<uint32_t>(chip.Address("STATUS"));
    // One-word forms work on near and two-word forms on far, so the longer address field is
    // exercised with an address beyond the first bank.
    uint32_t near = chip.firstGeneral + 5u;
    uint32_t far = chip.ram.back().start + 5u;  // the last range: another bank on these chips
    // There is no break, so the last range outside the LCD memory that starts at 100H or above
    // wins. If there is none, far keeps the last range of the chip.
    for (const simcore::DataRange& r : chip.ram)
        if (!r.lcd && r.start >= 0x100) far = r.start + 5u;
    // The values where flags change: 00H and FFH for zero and wrap-around, 7FH and 80H on either
    // side of the sign change, and 01H to step across both.
    const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    int checked = 0;
    for (const InstructionForm& f : chip.forms) {
        // Two-word forms carry one extra leading letter. Without it they share the reference of
        // their one-word counterparts.
        std::string mn = f.words == 2 ? f.mnemonic.substr(1) : f.mnemonic;
        SCOPED_TRACE(f.mnemonic + " " + f.shape);
        // The lookup needs the full mnemonic, not the shortened mn. A missing entry ends the test
        // for this chip, because the cycle count below reads through sem.
        const simcore::Semantics* sem = simcore::FindSemantics(f.mnemonic, f.shape, f.words);
        ASSERT_NE(sem, nullptr) << "a form of the chip has no semantics";
        uint32_t m = f.words == 2 ? far : near;
        // Cycles without a skip: the count from the table, plus one for fetching a second word. A
        // skip adds one more in the check below.
        unsigned base = sem->cycles + (f.words - 1);
        for (uint8_t a : values)
            for (uint8_t y : values)
                for (uint8_t cin : {uint8_t{0}, uint8_t{C}})
                for (bool viaRun : {false, true}) {
                    uint16_t w[2] = {f.templ[0], f.templ[1]};
                    for (size_t i = 0; i < f.operands.size(); ++i) {
                        switch (f.operands[i].cls) {
                        case simcore::OperandClass::Data: Put(f, i, m, w); break;
                        // A bit operand is encoded as address times 8 plus the bit number. Bit 3
                        // has to agree with the mask 08H in Reference.
                        case simcore::OperandClass::Bit: Put(f, i, m * 8 + 3, w); break;
                        case simcore::OperandClass::Immediate: Put(f, i, y, w); break;
                        case simcore::OperandClass::Address: Put(f, i, 0x30, w); break;
                        }
                    }
                    core.SoftwareReset();  // registers and PC; [m] is set below
                    // Removes what the previous pass left, above all the second word of a two-word
                    // form, which would otherwise stand right behind a one-word instruction.
                    for (uint32_t i = 0; i < 8; ++i) core.WriteCode(0x10 + i, 0);
                    core.WriteCode(0x10, w[0]);
                    if (f.words == 2) core.WriteCode(0x11, w[1]);
                    core.SetAcc(a);
                    core.WriteData(m, y);
                    // The flags in: carry as given, the others from the case too.
                    uint8_t st = static_cast<uint8_t>(cin | ((a ^ y) & 0x80 ? OV : 0) | (y & 1 ? AC : 0));
                    // AC and OV going in vary with the operands, so a form that wrongly clears or
                    // sets them is noticed. A = 00H with y = 01H and carry gives 03H. Z always
                    // goes in clear, so a Z afterwards comes from the instruction.
                    core.WriteData(status, st);
                    // One return address is in place for RET and RETI to pop, and CALL has to push
                    // above it without changing the depth by more than one.
                    core.SetStackCount(1);
                    core.SetStackEntry(0, 0x40);
                    core.SetPc(0x10);
                    // One instruction by a step, and by a run that stops at the next cycle (the
                    // run loop has its own dispatch).
                    uint64_t c0 = core.cycles();
                    // The limit is an absolute cycle count. Any instruction takes at least one
                    // cycle, so c0 + 1 is reached after exactly one of them.
                    if (viaRun)
                        ASSERT_EQ(core.Run(c0 + 1), simcore::StopReason::CycleLimit);
                    else
                        ASSERT_EQ(core.Step(), simcore::StopReason::None);
                    uint64_t cycles = core.cycles() - c0;
                    uint8_t stOut = core.status() & 0x0F;
                    auto e = Reference(mn, f.shape, a, y, st);
                    if (e) {
                        if (e->a) EXPECT_EQ(core.acc(), *e->a) << int(a) << " " << int(y) << " " << int(cin) << (viaRun ? " run" : " step");
                        else EXPECT_EQ(core.acc(), a);
                        uint8_t mNow = core.ReadData(m);
                        if (e->m) EXPECT_EQ(mNow, *e->m) << int(a) << " " << int(y) << " " << int(cin) << (viaRun ? " run" : " step");
                        else EXPECT_EQ(mNow, y);
                        EXPECT_EQ(stOut, e->flags) << int(a) << " " << int(y) << " " << int(cin) << (viaRun ? " run" : " step");
                        // The word behind the form is a cleared one, so a skip passes exactly one
                        // address: a two-word form that skips ends at 13H, one that does not at
                        // 12H.
                        EXPECT_EQ(core.pc(), 0x10u + f.words + (e->skip ? 1 : 0));
                        EXPECT_EQ(cycles, base + (e->skip ? 1 : 0));
                        ++checked;
                        continue;
                    }
                    // Control, table and system forms.
                    EXPECT_EQ(cycles, base);
                    if (mn == "JMP") {
                        EXPECT_EQ(core.pc(), 0x30u);
                    } else if (mn == "CALL") {
                        EXPECT_EQ(core.pc(), 0x30u);
                        EXPECT_EQ(core.stackCount(), 2u);
                        // The return address is the one after the one-word CALL at 10H, stored as
                        // the second entry above the 40H placed earlier.
                        EXPECT_EQ(core.StackEntry(1), 0x11);
                    } else if (mn == "RET" || mn == "RETI") {
                        EXPECT_EQ(core.pc(), 0x40u);
                        EXPECT_EQ(core.stackCount(), 0u);
                        // The form with an immediate also loads it into A on the way back.
                        if (f.shape == "A,x") {
                            EXPECT_EQ(core.acc(), y);
                        }
                    } else if (mn.find("TABRD") != std::string::npos) {
                        // Only the address and the cycles are checked here, as no table is set up
                        // in this test. The PCL test and the table read test check the words that
                        // are read.
                        EXPECT_EQ(core.pc(), 0x10u + f.words);
                    } else if (mn == "HALT") {
                        EXPECT_TRUE(core.halted());
                        // The mask covers both bits, so HALT must set 10H and also leave the
                        // time-out bit 20H clear.
                        EXPECT_EQ(core.status() & 0x30, 0x10);
                    } else if (mn == "CLR" || mn == "NOP") {
                        // CLR arrives here only in a shape other than m and m.b, which Reference
                        // has already handled. Like NOP, it must leave A and the flags alone.
                        EXPECT_EQ(core.pc(), 0x11u);
                        EXPECT_EQ(core.acc(), a);
                        EXPECT_EQ(stOut, st);
                    } else {
                        // A form added to a chip without a check here fails instead of passing
                        // unnoticed.
                        ADD_FAILURE() << "no check for the form";
                    }
                    ++checked;
                }
    }
    // With an empty list of forms the loops would do nothing and the test would pass without
    // having tested anything.
    EXPECT_GT(checked, 0);
}

// Every form with a data operand, PCL as that operand, at addresses where the next address is in
// the middle and at the end of a page: a store replaces the low byte of the next address, a skip
// then passes over the instruction at the address the store made, and an instruction costs at most
// one cycle more than its form (a table read, which costs two already, none).
TEST_P(Semantics, EveryFormWithPclAsItsOperand) {
    std::string error;
    auto model = simcore::LoadChip(GetParam(), bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    Core core(*model);
    const simcore::ChipModel& chip = core.chip();
    const uint32_t pcl = static_cast<uint32_t>(chip.Address("PCL"));
    const uint32_t status = static_cast<uint32_t>(chip.Address("STATUS"));
    // Wraps an address past the end of program memory to 0000H. This works for sizes that are
    // powers of two.
    const uint32_t romMask = chip.romWords - 1;
    // The table: TBLP 34H on page 01H, and the last page; the increment forms read at 35H.
    const uint32_t lastPage = (chip.romWords - 1) >> 8;
    // All four low bytes differ, so the byte that lands in PCL tells which word was read: a wrong
    // page or a missed increment shows up as a different program counter.
    const uint16_t tableWord[2][2] = {{0x12A7, 0x12B8}, {0x13C9, 0x13DA}};  // [last page][incremented]
    std::vector<uint16_t> image(chip.romWords, 0);
    image[0x134] = tableWord[0][0];
    image[0x135] = tableWord[0][1];
    image[lastPage * 256 + 0x34] = tableWord[1][0];
    image[lastPage * 256 + 0x35] = tableWord[1][1];
    ASSERT_TRUE(core.LoadProgram(image));
    for (const InstructionForm& f : chip.forms) {
        // The size of the list stands for "no data or bit operand"; such forms are passed over
        // below.
        size_t operand = f.operands.size();
        for (size_t i = 0; i < f.operands.size(); ++i)
            if (f.operands[i].cls == simcore::OperandClass::Data || f.operands[i].cls == simcore::OperandClass::Bit) operand = i;
        if (operand == f.operands.size()) continue;
        std::string mn = f.words == 2 ? f.mnemonic.substr(1) : f.mnemonic;
        SCOPED_TRACE(f.mnemonic + " " + f.shape);
        const bool table = mn.find("TABRD") != std::string::npos;
        uint16_t w[2] = {f.templ[0], f.templ[1]};
        Put(f, operand, f.operands[operand].cls == simcore::OperandClass::Bit ? pcl * 8 + 3 : pcl, w);
        // For a one-word form the next address is 11H, FFH or 100H: mid-page, the last of a page,
        // and the first of the following page. A two-word form reaches 100H and 101H from the last
        // two.
        for (uint32_t at : {0x10u, 0xFEu, 0xFFu})
            for (uint8_t a : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}})
                for (bool viaRun : {false, true}) {
                    SCOPED_TRACE("at " + std::to_string(at) + ", A " + std::to_string(a) + (viaRun ? ", run" : ", step"));
                    core.SoftwareReset();
                    core.WriteCode(at, w[0]);
                    if (f.words == 2) core.WriteCode(at + 1, w[1]);
                    core.SetAcc(a);
                    const uint8_t st = C;
                    core.WriteData(status, st);
                    core.WriteData(static_cast<uint32_t>(chip.Address("TBLP")), 0x34);
                    core.WriteData(static_cast<uint32_t>(chip.Address("TBHP")), 0x01);
                    core.SetPc(at);
                    const uint32_t next = (at + f.words) & romMask;
                    const uint8_t y = static_cast<uint8_t>(next & 0xFF);  // what PCL reads
                    // Empty means that PCL is not written, which decides both the address and the
                    // extra cycle below.
                    std::optional<uint8_t> stored;
                    bool skip = false;
                    uint8_t flags = st;
                    if (table) {
                        bool last = mn == "TABRDL" || mn == "ITABRDL";
                        bool inc = mn[0] == 'I';
                        // The two bools index the table: the plain increment form reads 12B8H, so
                        // B8H goes into PCL and the form at 10H continues at B8H.
                        stored = static_cast<uint8_t>(tableWord[last][inc] & 0xFF);
                    } else {
                        auto e = Reference(mn, f.shape, a, y, st);
                        ASSERT_TRUE(e) << "no reference for the form";
                        stored = e->m;
                        skip = e->skip;
                        flags = e->flags;
                    }
                    // The page comes from the next address, not from the instruction's own: MOV
                    // [m],A with A = 5AH at FFH has 100H as its next address and continues at
                    // 15AH.
                    uint32_t pc = stored ? (next & ~0xFFu) | *stored : next;
                    if (skip) pc = (pc + (pc == at ? f.words : 1u)) & romMask;
                    // Store and skip share a single extra cycle. One-word AND into A takes one
                    // cycle, ANDM takes two because it writes PCL, and a one-word table read stays
                    // at two although it stores as well.
                    const uint64_t cycles = f.words + (table || stored || skip ? 1u : 0u);

                    uint64_t c0 = core.cycles();
                    if (viaRun)
                        ASSERT_EQ(core.Run(c0 + 1), simcore::StopReason::CycleLimit);
                    else
                        ASSERT_EQ(core.Step(), simcore::StopReason::None);
                    EXPECT_EQ(core.pc(), pc);
                    EXPECT_EQ(core.cycles() - c0, cycles);
                    EXPECT_EQ(core.status() & 0x0F, flags);
                    // Blanks both words again, because the next address tried may lie directly
                    // behind or on them, and the words that are stepped over are counted as single
                    // blank ones.
                    core.WriteCode(at, 0);
                    core.WriteCode(at + 1, 0);
                }
    }
}

// Every form with a data operand on STATUS, on a plain register (TBLP) and through IAR0 on RAM:
// a run (whose loop has a body of each operation for each of these kinds of operand) leaves what
// a step leaves, on a table of values.
TEST_P(Semantics, EveryFormOnEachKindOfRegisterRunsAsItSteps) {
    std::string error;
    auto model = simcore::LoadChip(GetParam(), bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    Core core(*model);
    const simcore::ChipModel& chip = core.chip();
    const uint32_t status = static_cast<uint32_t>(chip.Address("STATUS"));
    const uint32_t near = chip.firstGeneral + 5u;
    struct Target {
        const char* name;
        uint32_t address;
    };
    const Target targets[] = {{"STATUS", status},
                              {"TBLP", static_cast<uint32_t>(chip.Address("TBLP"))},
                              {"IAR0", static_cast<uint32_t>(chip.Address("IAR0"))}};
    // IAR0 reaches the memory that MP0 points to, so MP0 has to hold near before anything goes
    // through IAR0.
    const uint32_t mp0 = static_cast<uint32_t>(chip.Address("MP0"));
    // The defaulted comparison covers every member, so a new one is compared without further code.
    // The members are filled by position in the loop below, so their order must match that list.
    struct State {
        uint32_t pc;
        uint8_t acc, status, target, ram;
        uint64_t cycles;
        bool operator==(const State&) const = default;
    };
    for (const InstructionForm& f : chip.forms) {
        size_t operand = f.operands.size();
        for (size_t i = 0; i < f.operands.size(); ++i)
            if (f.operands[i].cls == simcore::OperandClass::Data || f.operands[i].cls == simcore::OperandClass::Bit) operand = i;
        if (operand == f.operands.size()) continue;
        for (const Target& t : targets) {
            SCOPED_TRACE(f.mnemonic + " " + f.shape + " on " + t.name);
            uint16_t w[2] = {f.templ[0], f.templ[1]};
            for (size_t i = 0; i < f.operands.size(); ++i)
                if (f.operands[i].cls == simcore::OperandClass::Immediate) Put(f, i, 0x5A, w);
            Put(f, operand, f.operands[operand].cls == simcore::OperandClass::Bit ? t.address * 8 + 3 : t.address, w);
            // Written once per form and target, outside the value loops: the passes rely on
            // SoftwareReset leaving program memory as it is.
            core.WriteCode(0x10, w[0]);
            core.WriteCode(0x11, f.words == 2 ? w[1] : 0);
            for (uint8_t a : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}})
                for (uint8_t y : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}})
                    for (uint8_t st : {uint8_t{0}, uint8_t{C | Z}, uint8_t{AC | OV}}) {
                        State by[2];
                        // Both passes start from the same state and differ only in how the
                        // instruction is executed. Step fills by[0] and Run fills by[1].
                        for (int viaRun = 0; viaRun < 2; ++viaRun) {
                            core.SoftwareReset();
                            core.SetAcc(a);
                            // This order matters: MP0 first, since the write to t.address below
                            // goes through it when the target is IAR0.
                            core.WriteData(mp0, static_cast<uint8_t>(near));
                            core.WriteData(near, y);
                            if (t.address != status) core.WriteData(t.address, y);
                            // With STATUS as the target, the operand value is the flags
                            // themselves, cut to the four flag bits: FFH goes in as 0FH and 80H as
                            // 00H. For the other targets st supplies the flags.
                            core.WriteData(status, t.address == status ? static_cast<uint8_t>(y & 0x0F) : st);
                            core.SetStackCount(1);
                            core.SetStackEntry(0, 0x40);
                            core.SetPc(0x10);
                            const uint64_t c0 = core.cycles();
                            if (viaRun)
                                ASSERT_EQ(core.Run(c0 + 1), simcore::StopReason::CycleLimit);
                            else
                                ASSERT_EQ(core.Step(), simcore::StopReason::None);
                            by[viaRun] = {core.pc(), core.acc(), core.status(), core.ReadData(t.address),
                                          core.ReadData(near), core.cycles() - c0};
                        }
                        // Cycles and the byte at near are compared but not printed. If all the
                        // printed values agree, the difference is in one of those two.
                        EXPECT_TRUE(by[0] == by[1]) << "A " << int(a) << ", operand " << int(y) << ", STATUS " << int(st)
                                                    << ": by step pc " << by[0].pc << " A " << int(by[0].acc) << " STATUS "
                                                    << int(by[0].status) << " operand " << int(by[0].target) << "; by run pc "
                                                    << by[1].pc << " A " << int(by[1].acc) << " STATUS " << int(by[1].status)
                                                    << " operand " << int(by[1].target);
                    }
        }
    }
}

// A chip added here runs through all the parameterised tests above. It must have the registers
// they look up by name: STATUS, PCL, TBLP, TBHP, IAR0 and MP0.
INSTANTIATE_TEST_SUITE_P(Chips, Semantics, ::testing::Values("QX48C10", "QX48R30", "QX66X50"));

// Two table reads in a row, the second depending on the pointer the first leaves. TBHP 03H and
// TBLP 12H select 0312H for the first; the second increments TBLP to 13H before reading, and takes
// the last page, so 3F13H. The low byte goes to the operand and the high byte to 08H, where the
// second read replaces A5H with 12H.
TEST(Semantics, TableReadsTakeTheAddressedWordAndItsHighByte) {
    std::string error;
    auto model = simcore::LoadChip("QX48R30", bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    Core core(*model);
    // TABRDC [41H]; ITABRDL [42H]
    core.WriteCode(0, 0x1D00 | 0x41);
    core.WriteCode(1, 0x1C80 | 0x42);
    core.WriteCode(0x0312, 0xA55A);
    core.WriteCode(0x3F13, 0x1234);
    core.WriteData(0x07, 0x12);  // TBLP
    core.WriteData(0x09, 0x03);  // TBHP
    ASSERT_EQ(core.Step(), simcore::StopReason::None);
    EXPECT_EQ(core.ReadData(0x41), 0x5A);
    EXPECT_EQ(core.ReadData(0x08), 0xA5);
    EXPECT_EQ(core.cycles(), 2u);
    ASSERT_EQ(core.Step(), simcore::StopReason::None);
    EXPECT_EQ(core.ReadData(0x07), 0x13);
    EXPECT_EQ(core.ReadData(0x42), 0x34);
    EXPECT_EQ(core.ReadData(0x08), 0x12);
    // TBLH is read-only.
    EXPECT_FALSE(core.WriteData(0x08, 0));
}

// SIZ [06H] at 00FEH: PCL reads FFH, the increment stores 00H (the next address becomes 0000H, the
// page of 00FFH) and skips from there over the instruction at 0000H; two cycles in all.
TEST(Semantics, ASkipThatStoresIntoPclSkipsFromTheAddressItMade) {
    std::string error;
    auto model = simcore::LoadChip("QX48R30", bltest::ChipsDir(), &error);
    ASSERT_TRUE(model) << error;
    Core core(*model);
    core.WriteCode(0x00FE, 0x1680 | 0x06);
    // No reset is needed between the passes: the operand is PCL, which follows from the address
    // set here, and the cycles are counted from c0.
    for (bool viaRun : {false, true}) {
        SCOPED_TRACE(viaRun ? "run" : "step");
        core.SetPc(0x00FE);
        uint64_t c0 = core.cycles();
        if (viaRun)
            ASSERT_EQ(core.Run(c0 + 1), simcore::StopReason::CycleLimit);
        else
            ASSERT_EQ(core.Step(), simcore::StopReason::None);
        EXPECT_EQ(core.pc(), 0x0001u);
        EXPECT_EQ(core.cycles() - c0, 2u);
    }
}

} // namespace
