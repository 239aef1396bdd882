// The chips' include files name every register of the chip's table in chips/README.md, with its
// named bits: C programs (kcc2, and the version-1 compiler of the chip) and assembly programs that
// write registers through those names reach the table's addresses and bits in the simulator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/program.h"
#include "testing/simrun.h"
#include "testing/toolrun.h"

namespace {

struct Write {
    const char* name;  // a register or a bit of the table
    uint32_t address;
    int bit;        // -1: the whole byte
    uint8_t value;  // the byte written, or the bit's value
};

struct Chip {
    const char* chip;
    const char* narrow;  // the version-1 compiler for the chip, or none
    // Every name of the table, read by the programs (the registers the compiler's code and the
    // program counter use are read, never written).
    std::vector<const char*> names;
    // The writes the programs make, in order, and what the table says they reach.
    std::vector<Write> writes;
};

const std::vector<Chip>& Chips() {
    static const std::vector<Chip> chips = {
        {"QX48C10",
         "kcc1a",
         {"IAR0", "MP0", "IAR1", "MP1", "ACC", "PCL", "TBLP", "TBLH", "STATUS", "INTC0", "EMI", "EEI", "ETI", "EIF", "TF", "TMR",
          "TMRC", "TON", "PA", "PA0", "PA7", "PAC", "PAC7", "PB", "PB3", "PBC", "PBC3", "TBHP"},
         {{"PAC", 0x13, -1, 0x00}, {"PA", 0x12, -1, 0x5A}, {"PA0", 0x12, 0, 1}, {"PBC", 0x15, -1, 0x00}, {"PB3", 0x14, 3, 1},
          {"TMR", 0x0C, -1, 0x77}, {"MP0", 0x01, -1, 0x7E}, {"MP1", 0x03, -1, 0x7D}, {"TBLP", 0x07, -1, 0x21}, {"TBHP", 0x1F, -1, 0x02},
          {"ETI", 0x0B, 2, 1}, {"EEI", 0x0B, 1, 1}, {"TON", 0x0D, 4, 1}}},
        {"QX48R30",
         "kcc1c",
         {"IAR0", "MP0", "IAR1", "MP1", "BP", "ACC", "PCL", "TBLP", "TBLH", "TBHP", "STATUS", "INTC0", "EMI", "EEI", "ETI", "ETBI",
          "EIF", "TF", "TBF", "TMR", "TMRC", "TON", "TBC", "TBON", "LCDC", "LCDON", "PA", "PA7", "PAC", "PB", "PBC", "PC", "PC7",
          "PCC", "PCC7"},
         {{"PCC", 0x17, -1, 0x00}, {"PC", 0x16, -1, 0x3C}, {"PC7", 0x16, 7, 1}, {"TMR", 0x0C, -1, 0x77}, {"MP0", 0x01, -1, 0x7E},
          {"MP1", 0x03, -1, 0x7D}, {"TBLP", 0x07, -1, 0x21}, {"TBHP", 0x09, -1, 0x13}, {"ETBI", 0x0B, 3, 1}, {"ETI", 0x0B, 2, 1},
          {"TON", 0x0D, 4, 1}, {"TBON", 0x0E, 4, 1}, {"LCDON", 0x0F, 0, 1}}},
        {"QX66X50",
         nullptr,
         {"IAR0", "MP0", "IAR1", "MP1L", "MP1H", "ACC", "PCL", "TBLP", "TBLH", "TBHP", "STATUS", "PBP", "IAR2", "MP2L", "MP2H",
          "INTC0", "EMI", "EEI", "ETI", "ETBI", "EIF", "TF", "TBF", "TMR", "TMRC", "TON", "PA", "PAC", "PB", "PBC", "PC", "PC7",
          "PCC", "PCC7", "TBC", "TBON"},
         {{"PCC", 0x17, -1, 0x00}, {"PC", 0x16, -1, 0x3C}, {"PC7", 0x16, 7, 1}, {"TMR", 0x10, -1, 0x77}, {"MP0", 0x01, -1, 0x7E},
          {"MP2L", 0x0D, -1, 0x7D}, {"MP2H", 0x0E, -1, 0x01}, {"TBLP", 0x07, -1, 0x21}, {"TBHP", 0x09, -1, 0x13},
          {"ETBI", 0x0F, 3, 1}, {"ETI", 0x0F, 2, 1}, {"TON", 0x11, 4, 1}, {"TBON", 0x18, 4, 1}}},
    };
    return chips;
}

// What the writes leave at an address, the bits the table names only.
uint8_t Expected(const Chip& c, uint32_t address) {
    uint8_t v = 0;
    for (const Write& w : c.writes)
        if (w.address == address) v = w.bit < 0 ? w.value : static_cast<uint8_t>(v | (w.value << w.bit));
    return v;
}

void CheckWrites(const Chip& c, bltest::SimRun& run) {
    for (const Write& w : c.writes) {
        const uint8_t got = run.Ram(w.address);
        if (w.bit < 0 && w.address != 0x0C && w.address != 0x10) {
            EXPECT_EQ(got, Expected(c, w.address)) << w.name;
        } else if (w.bit >= 0) {
            EXPECT_EQ((got >> w.bit) & 1, w.value) << w.name;
        }
    }
}

TEST(ChipHeaders, CProgramsReachEveryRegisterOfTheTableByItsName) {
    for (const Chip& c : Chips()) {
        std::vector<const char*> compilers = {"kcc2"};
        if (c.narrow != nullptr) compilers.push_back(c.narrow);
        for (const char* compiler : compilers) {
            SCOPED_TRACE(std::string(c.chip) + " " + compiler);
            std::string src = std::string("#include <") + c.chip + ".h>\nunsigned char v;\nunsigned char done @ 0x7F;\n"
                              "void main(void)\n{\n";
            for (const char* n : c.names) src += std::string("    v ^= ") + n + ";\n";
            for (const Write& w : c.writes) src += std::string("    ") + w.name + " = " + std::to_string(w.value) + ";\n";
            // The timer counts from the value written: it is read back before it runs.
            src += "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
            bltest::TestProgram prog(c.chip, compiler);
            prog.Add("t.c", src);
            ASSERT_TRUE(prog.Build()) << prog.log() << src;
            bltest::SimRun run(c.chip, prog.task());
            ASSERT_TRUE(run.ok()) << run.error();
            ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
            CheckWrites(c, run);
        }
    }
}

// The assembler finds the chips' .inc files along QXINCLUDE, as the IDE sets it.
TEST(ChipHeaders, AssemblyProgramsReachEveryRegisterOfTheTableByItsName) {
    const char* had = std::getenv("QXINCLUDE");
    const std::string saved = had != nullptr ? had : "";
    setenv("QXINCLUDE", (bltest::BinDir() + "/../INCLUDE").c_str(), 1);
    struct Restore {
        const char* had;
        std::string saved;
        ~Restore() {
            if (had != nullptr) setenv("QXINCLUDE", saved.c_str(), 1);
            else unsetenv("QXINCLUDE");
        }
    } restore{had, saved};
    for (const Chip& c : Chips()) {
        SCOPED_TRACE(c.chip);
        std::string src = std::string("INCLUDE ") + c.chip + ".inc\n@CODE .SECTION AT 0 'CODE'\n";
        for (const char* n : c.names) {
            const std::string name = n;
            bool bit = false;
            for (const char* b : {"EMI", "EEI", "ETI", "ETBI", "EIF", "TF", "TBF", "TON", "TBON", "LCDON"}) bit = bit || name == b;
            bit = bit || (name.size() > 2 && name.back() >= '0' && name.back() <= '7' && name.rfind("IAR", 0) != 0 &&
                          name.rfind("MP", 0) != 0 && name != "INTC0");
            src += bit ? "    SNZ " + name + "\n    NOP\n" : "    MOV A," + name + "\n";
        }
        for (const Write& w : c.writes) {
            if (w.bit >= 0) src += std::string("    ") + (w.value ? "SET " : "CLR ") + w.name + "\n";
            else src += "    MOV A," + std::to_string(w.value) + "\n    MOV " + w.name + ",A\n";
        }
        src += "    MOV A,0A5H\n    MOV [7FH],A\nL1:\n    JMP L1\n    END\n";
        bltest::TestProgram prog(c.chip);
        prog.Add("t.asm", src);
        ASSERT_TRUE(prog.Build()) << prog.log() << src;
        bltest::SimRun run(c.chip, prog.task());
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
        CheckWrites(c, run);
    }
}

} // namespace
