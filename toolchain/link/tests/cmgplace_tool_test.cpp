// Placement that follows the call map graphs, on objects that mnemoxg writes from assembly of the
// form the C compilers emit: the RAM of procedures' locals, shared only between procedures that are
// never active together, and the ROM banks of code sections in bank order.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bankplace.h"
#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/program.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {


bool Overlap(const linktest::MapRow& a, const linktest::MapRow& b) {
    return a.bank == b.bank && a.start <= b.end && b.start <= a.end;
}

// A function as the compiler lays it out: code in "@name", locals in the procedure's section.
std::string Function(const std::string& name, unsigned localBytes, const std::string& body) {
    std::string out = "@" + name + " .SECTION 'CODE'\n_" + name + " PROC\n";
    if (localBytes) out += " LOCAL l" + name + " DB " + std::to_string(localBytes) + " DUP (?)\n";
    return out + body + "        RET\n_" + name + " ENDP\n";
}

class CmgPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
            GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    }

    void Assemble(const std::string& chip, const std::string& source) {
        dir_.Write("prog.asm", source);
        plat::RunResult r = bltest::Assemble(dir_.path(), chip, "prog", "mnemoxg");
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    }

    std::string Link(const std::string& chip, const std::string& options) {
        plat::RunResult r = linktest::RunBinder(dir_, "/MCU=" + chip + " /NOLOGO " + options, {"prog.obj"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return dir_.Read("prog.map");
    }

    bltest::TempDir dir_;
};

TEST(BankOrder, NeighboursDifferInOneBankBit) {
    const std::map<uint32_t, std::vector<uint16_t>> cases = {
        {1, {0}}, {2, {0, 1}}, {3, {0, 1, 2}}, {4, {0, 1, 3, 2}}, {8, {0, 1, 3, 2, 6, 4, 5, 7}}, {10, {0, 1, 3, 2, 6, 4, 5, 7, 8, 9}},
    };
    for (const auto& [banks, order] : cases) EXPECT_EQ(binder::BankOrder(banks), order) << banks << " banks";
}

TEST_F(CmgPlacement, LocalsShareRamOnlyBetweenProceduresNeverActiveTogether) {
    // main calls a, b and s; a calls c; the interrupt at vector 8 calls s too.
    Assemble("QX48C10", "RESET   .SECTION AT 0 'CODE'\n"
                        "        JMP _main\n"
                        "VEC8    .SECTION AT 8 'CODE'\n"
                        "        JMP _isr\n"
                        "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                        "@dummy8 PROC\n        CALL _isr\n@dummy8 ENDP\n" +
                            Function("main", 3, "        CALL _a\n        CALL _b\n        CALL _s\n") +
                            Function("a", 4, "        CALL _c\n") + Function("b", 5, "") + Function("c", 6, "") +
                            Function("s", 2, "") + Function("isr", 3, "        CALL _s\n") +
                            "GLOB    .SECTION 'DATA'\nglob    DB 8 DUP (?)\n");
    std::string map = Link("QX48C10", "");
    std::map<std::string, linktest::MapRow> at;
    for (const char* n : {"_main", "_a", "_b", "_c", "_s", "_isr", "GLOB"}) {
        at[n] = linktest::FindMapRow(map, n);
        ASSERT_TRUE(at[n].found) << n << "\n" << map;
    }
    // A procedure never shares with what it calls, nor with the procedures its callers are in.
    const std::pair<const char*, const char*> apart[] = {
        {"_a", "_c"}, {"_main", "_a"}, {"_main", "_b"}, {"_main", "_c"}, {"_main", "_s"}, {"_isr", "_s"},
    };
    for (const auto& [x, y] : apart) EXPECT_FALSE(Overlap(at[x], at[y])) << x << " and " << y << "\n" << map;
    // The interrupt's locals, and the subroutine both contexts call, share with nothing of main's.
    for (const char* isr : {"_isr", "_s"})
        for (const char* m : {"_main", "_a", "_b", "_c"}) EXPECT_FALSE(Overlap(at[isr], at[m])) << isr << " and " << m;
    // Global data takes no procedure's RAM.
    for (const char* n : {"_main", "_a", "_b", "_c", "_s", "_isr"}) EXPECT_FALSE(Overlap(at["GLOB"], at[n])) << n;
    // b runs only while neither a nor c does: it reuses their RAM.
    EXPECT_TRUE(Overlap(at["_b"], at["_c"]) || Overlap(at["_b"], at["_a"])) << map;
}

TEST_F(CmgPlacement, ProceduresOfNoGraphShareTheirLocalsWithEachOther) {
    // Plain assembly: leaf1 and leaf2 call nothing and no procedure calls them; outer calls inner.
    dir_.Write("prog.asm", "RESET .SECTION AT 0 'CODE'\n CALL leaf1\n CALL leaf2\n CALL outer\nstop: JMP stop\n"
                           "CODE .SECTION 'CODE'\n"
                           "leaf1 PROC\n LOCAL a1 DB 4 DUP (?)\n RET\nleaf1 ENDP\n"
                           "leaf2 PROC\n LOCAL a2 DB 6 DUP (?)\n RET\nleaf2 ENDP\n"
                           "outer PROC\n LOCAL o1 DB 3 DUP (?)\n CALL inner\n RET\nouter ENDP\n"
                           "inner PROC\n LOCAL i1 DB 2 DUP (?)\n RET\ninner ENDP\n"
                           "GLOB .SECTION 'DATA'\nglob DB 5 DUP (?)\n");
    plat::RunResult a = bltest::Assemble(dir_.path(), "QX48R30", "prog", "mnemox");
    ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    std::string map = Link("QX48R30", "");
    std::map<std::string, linktest::MapRow> at;
    for (const char* n : {"LEAF1", "LEAF2", "OUTER", "INNER", "GLOB"}) {
        at[n] = linktest::FindMapRow(map, n);
        ASSERT_TRUE(at[n].found) << n << "\n" << map;
    }
    EXPECT_EQ(at["LEAF1"].start, at["LEAF2"].start) << map;
    EXPECT_FALSE(Overlap(at["OUTER"], at["INNER"])) << map;
    for (const char* n : {"LEAF1", "LEAF2", "OUTER", "INNER"}) EXPECT_FALSE(Overlap(at["GLOB"], at[n])) << n << "\n" << map;
    // What the locals take together is counted once.
    EXPECT_NE(map.find("     00h       00c0h     000bh    5%"), std::string::npos) << map;
}

TEST_F(CmgPlacement, MapListsEveryProcedureLocalAtItsSectionsAddress) {
    // a, b and c are never active together, so their locals share RAM, of different lengths so
    // that each one's range starts inside or ends past the others'.
    struct Local {
        const char* name;
        const char* section;
        unsigned offset;
    };
    const Local locals[] = {
        {"a0", "_a", 0}, {"a1", "_a", 2}, {"b0", "_b", 0}, {"c0", "_c", 0}, {"c1", "_c", 2}, {"c2", "_c", 4},
    };
    auto procedure = [&](const std::string& name, const std::vector<unsigned>& sizes) {
        std::string out = "@" + name + " .SECTION 'CODE'\n_" + name + " PROC\n";
        for (size_t i = 0; i < sizes.size(); ++i) {
            std::string local = name + std::to_string(i);
            out += " PUBLIC " + local + "\n LOCAL " + local + " DB " + std::to_string(sizes[i]) + " DUP (?)\n";
        }
        for (size_t i = 0; i < sizes.size(); ++i) out += "        MOV A, " + name + std::to_string(i) + "\n";
        return out + "        RET\n_" + name + " ENDP\n";
    };
    Assemble("QX48C10", "RESET   .SECTION AT 0 'CODE'\n"
                        "        JMP _main\n"
                        "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n" +
                            Function("main", 2, "        CALL _a\n        CALL _b\n        CALL _c\n") +
                            procedure("a", {2, 1}) + procedure("b", {1}) + procedure("c", {2, 2, 1}));
    std::string map = Link("QX48C10", "");
    EXPECT_TRUE(Overlap(linktest::FindMapRow(map, "_a"), linktest::FindMapRow(map, "_c"))) << map;
    for (const Local& l : locals) {
        linktest::MapRow row = linktest::FindMapRow(map, l.section);
        ASSERT_TRUE(row.found) << l.section << "\n" << map;
        EXPECT_EQ(bltest::MapSymbolAddress(map, l.name), static_cast<long>(row.start + l.offset)) << l.name << "\n" << map;
    }
}

TEST_F(CmgPlacement, CodeSectionsTakeBanksInBankOrder) {
    // Four functions of 5001 words each on a chip of four banks: each fills most of a bank.
    std::string big;
    for (int i = 0; i < 500; ++i) big += "        DC 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    std::string source = "RESET   .SECTION AT 0 'CODE'\n"
                         "        JMP _main\n"
                         "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n" +
                         Function("main", 0, "        CALL _f1\n        CALL _f2\n        CALL _f3\n        CALL _f4\n");
    for (const char* f : {"f1", "f2", "f3", "f4"}) source += Function(f, 0, big);
    Assemble("QX66X50", source);
    struct Case {
        const char* options;
        unsigned banks[4];
    } cases[] = {
        // A C link of a chip with more than one bank always has an optimisation level.
        {"", {0, 1, 3, 2}},              // bank order: one bank bit at a time
        {"/compact_rom", {0, 1, 2, 3}},  // plain ascending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string map = Link("QX66X50", c.options);
        const char* names[] = {"@f1", "@f2", "@f3", "@f4"};
        for (int i = 0; i < 4; ++i) {
            linktest::MapRow p = linktest::FindMapRow(map, names[i]);
            ASSERT_TRUE(p.found) << names[i] << "\n" << map;
            EXPECT_EQ(p.bank, c.banks[i]) << names[i] << "\n" << map;
        }
    }
}

TEST_F(CmgPlacement, RangedCodeSectionsTakeBanksInBankOrderCalleesFirst) {
    // Three functions of 5001 words, held to banks 1 to 3 by their object's range; f1 calls f2.
    std::string big;
    for (int i = 0; i < 500; ++i) big += "        DC 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    Assemble("QX66X50", "        EXTERN _f1 : NEAR, _f2 : NEAR, _f3 : NEAR\n"
                        "RESET   .SECTION AT 0 'CODE'\n        JMP _main\n"
                        "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n" +
                            Function("main", 0, "        CALL _f1\n        CALL _f2\n        CALL _f3\n"));
    dir_.Write("funcs.asm", "        PUBLIC _f1, _f2, _f3\n" + Function("f1", 0, "        CALL _f2\n" + big) +
                                Function("f2", 0, big) + Function("f3", 0, big));
    plat::RunResult a = bltest::Assemble(dir_.path(), "QX66X50", "funcs", "mnemoxg");
    ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    struct Case {
        const char* options;
        unsigned banks[3];
    } cases[] = {
        // The callee f2 first, then f1 and f3 in bank order (0 is out of their range, 1 is taken: 3, 2).
        {"", {3, 1, 2}},
        {"/compact_rom", {2, 1, 3}},  // plain ascending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        plat::RunResult r = linktest::RunBinder(dir_, std::string("/MCU=QX66X50 /NOLOGO ") + c.options,
                                                {"prog.obj", "funcs.obj\" \"/start_addr=2000 /end_addr=7FFF"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        const char* names[] = {"@f1", "@f2", "@f3"};
        for (int i = 0; i < 3; ++i) {
            linktest::MapRow p = linktest::FindMapRow(map, names[i]);
            ASSERT_TRUE(p.found) << names[i] << "\n" << map;
            EXPECT_EQ(p.bank, c.banks[i]) << names[i] << "\n" << map;
        }
    }
}

TEST_F(CmgPlacement, ACalleeHeldToAWiderRangeIsPlacedBeforeItsCaller) {
    // f1 (banks 1 and 2) calls f2 (banks 1 to 3), each of 5001 words: f2 is taken first, though
    // its range is the wider one, and takes bank 1; f1 then goes where the order leaves room.
    std::string big;
    for (int i = 0; i < 500; ++i) big += "        DC 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    Assemble("QX66X50", "        EXTERN _f1 : NEAR\n"
                        "RESET   .SECTION AT 0 'CODE'\n        JMP _main\n"
                        "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n" +
                            Function("main", 0, "        CALL _f1\n"));
    dir_.Write("caller.asm", "        PUBLIC _f1\n        EXTERN _f2 : NEAR\n" + Function("f1", 0, "        CALL _f2\n" + big));
    dir_.Write("callee.asm", "        PUBLIC _f2\n" + Function("f2", 0, big));
    for (const char* name : {"caller", "callee"}) {
        plat::RunResult a = bltest::Assemble(dir_.path(), "QX66X50", name, "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    }
    struct Case {
        const char* options;
        unsigned f1, f2;
    } cases[] = {
        {"", 2, 1},              // bank order 0, 1, 3, 2: bank 3 is out of f1's range
        {"/compact_rom", 2, 1},  // plain ascending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        plat::RunResult r = linktest::RunBinder(dir_, std::string("/MCU=QX66X50 /NOLOGO ") + c.options,
                                                {"prog.obj", "caller.obj\" \"/start_addr=2000 /end_addr=5FFF",
                                                 "callee.obj\" \"/start_addr=2000 /end_addr=7FFF"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        linktest::MapRow f1 = linktest::FindMapRow(map, "@f1"), f2 = linktest::FindMapRow(map, "@f2");
        ASSERT_TRUE(f1.found && f2.found) << map;
        EXPECT_EQ(f1.bank, c.f1) << map;
        EXPECT_EQ(f2.bank, c.f2) << map;
    }
}

} // namespace
