// Constant data of C links on chips read without the table-read instruction: the CROM sections
// (return-with-value words, as mnemoxg assembles them) are packed into one table with a
// computed-jump word at the start of every page, and the linker writes the read routine that
// jumps into it. The programs read bytes through `_Crom2Prom` and `_Crom2PromNext` in the
// simulator, across page starts, from a table in each ROM bank, and from RAM through the same
// pointer.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

// The byte at index i of table t.
unsigned TableByte(unsigned t, unsigned i) { return (i * 7 + 3 + t * 0x40) & 0xFF; }

// The pointer's registers and the results' RAM of each chip.
struct Chip {
    const char* name;
    unsigned low, high;  // the pointer's low and high byte
    unsigned results;    // RAM that receives the bytes read
    bool banked;         // the program bank is switched around calls
};
const Chip kSmall{"QX48C10", 0x01, 0x07, 0x60, false};
const Chip kBanked{"QX48R30", 0x03, 0x07, 0xC0, true};

std::string Hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0%02XH", v);
    return text;
}

// A table section of `count` return-with-value words.
std::string Table(unsigned t, unsigned count) {
    std::string text = "T" + std::to_string(t) + "      .SECTION 'CROM'\nt" + std::to_string(t) + ":\n";
    for (unsigned i = 0; i < count; ++i) text += "        RET A, " + Hex(TableByte(t, i)) + "\n";
    return text;
}

// Code that leaves `words` free at the end of ROM bank 0, so that a longer table goes to bank 1.
std::string Filler(unsigned words) {
    std::string text = "FILL    .SECTION AT 10H 'CODE'\n";
    for (unsigned i = 0x10; i < 8192 - words; ++i) text += "        NOP\n";
    return text;
}

// A call of a read routine entry whose result goes to RAM `to`, with the program bank set before
// it and restored after the store as the compiler writes them on a banked chip.
std::string Call(const Chip& chip, const std::string& entry, unsigned to) {
    std::string call = "        CALL " + entry + "\n        MOV [" + Hex(to) + "], A\n";
    if (!chip.banked) return call;
    return "        MOV A, BANK " + entry + "\n        MOV [04H], A\n" + call + "        MOV A, BANK _main\n        MOV [04H], A\n";
}

// Reads `count` bytes from `label` + `from` on, into RAM `at` onwards.
std::string Read(const Chip& chip, const std::string& label, unsigned from, unsigned count, unsigned at) {
    std::string where = "(" + label + " + " + std::to_string(from) + ")";
    std::string text = "        MOV A, LOW " + where + "\n        MOV [" + Hex(chip.low) + "], A\n        MOV A, HIGH " + where +
                       "\n        MOV [" + Hex(chip.high) + "], A\n";
    for (unsigned i = 0; i < count; ++i)
        text += Call(chip, i == 0 ? "_Crom2Prom" : "_Crom2PromNext", at + i);
    return text;
}

class ReturnTable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
            GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    }

    // Assembles (no table-read addressing) and links; the map's text.
    std::string Build(const Chip& chip, const std::string& source, const std::string& options = "") {
        return linktest::AssembleAndLink(dir_, chip.name, source, {}, options);
    }

    bltest::TempDir dir_;
};

TEST_F(ReturnTable, BytesAreReadFromEveryPlaceOfTheTable) {
    // Short tables take one computed jump; long ones a page dispatch, with the word at each page's
    // low byte FFH kept in the routine. The reads run across page starts and from the second
    // section of the table.
    struct Span {
        unsigned table, from, count;
    };
    struct Case {
        const char* what;
        const Chip* chip;
        unsigned sizes[2];
        unsigned free;  // words left free in bank 0 (0: no filler)
        unsigned bank;  // where the table goes
        const char* options;
        std::vector<Span> reads;
        unsigned routine;  // words
    } cases[] = {
        {"short, one bank", &kSmall, {5, 7}, 0, 0, "", {{0, 0, 5}, {1, 0, 7}}, 7},
        {"long, one bank", &kSmall, {300, 40}, 0, 0, "", {{0, 0, 2}, {0, 253, 5}, {0, 298, 2}, {1, 0, 3}, {1, 37, 3}}, 15 + 1 + 2 * 2},
        {"two pages and a half", &kBanked, {600, 0}, 0, 0, "", {{0, 254, 3}, {0, 510, 3}, {0, 597, 3}}, 18 + 3 + 2 + 2 * 3},
        {"short, bank 0", &kBanked, {5, 7}, 0, 0, "", {{0, 0, 5}, {1, 2, 5}}, 13},
        {"short, bank 1", &kBanked, {100, 100}, 150, 1, "", {{0, 0, 5}, {1, 95, 5}}, 13},
        {"long, bank 1", &kBanked, {300, 20}, 150, 1, "", {{0, 252, 6}, {1, 0, 4}}, 18 + 3 + 1 + 2 * 2},
        {"long, bank 1, dead procedures removed", &kBanked, {300, 20}, 150, 1, "/OptimizeParam=16", {{0, 252, 6}, {1, 0, 4}}, 18 + 3 + 1 + 2 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Chip& chip = *c.chip;
        std::string source = std::string(linktest::kCromReadHead) + (c.free ? Filler(c.free) : "");
        for (unsigned t = 0; t < 2; ++t)
            if (c.sizes[t]) source += Table(t, c.sizes[t]);
        source += "@main   .SECTION 'CODE'\n_main   PROC\n";
        unsigned at = chip.results;
        for (const auto& r : c.reads) {
            source += Read(chip, "t" + std::to_string(r.table), r.from, r.count, at);
            at += r.count;
        }
        source += "        RET\n_main   ENDP\n";
        std::string map = Build(chip, source, c.options);
        linktest::MapRow routine = linktest::FindMapRow(map, "_CROM2PROM");
        ASSERT_TRUE(routine.found) << map;
        EXPECT_EQ(routine.length, c.routine) << map;
        EXPECT_EQ(linktest::FindMapRow(map, "T0").bank, c.bank) << map;

        bltest::SimRun run(chip.name, dir_ / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(run.RunTo(1)) << map;
        at = chip.results;
        for (const auto& r : c.reads)
            for (unsigned i = 0; i < r.count; ++i, ++at)
                EXPECT_EQ(run.Ram(at), TableByte(r.table, r.from + i)) << "table " << r.table << " byte " << r.from + i;
    }
}

TEST_F(ReturnTable, APointerToRamReadsRamThroughTheSameRoutine) {
    for (const Chip* chip : {&kSmall, &kBanked}) {
        SCOPED_TRACE(chip->name);
        unsigned ram = chip->results + 8;
        std::string source = std::string(linktest::kCromReadHead) + Table(0, 3) + "@main   .SECTION 'CODE'\n_main   PROC\n" +
                             "        MOV A, 5AH\n        MOV [" + Hex(ram) + "], A\n        MOV A, 0A5H\n        MOV [" +
                             Hex(ram + 1) + "], A\n        MOV A, " + Hex(ram) + "\n        MOV [" + Hex(chip->low) +
                             "], A\n        CLR [" + Hex(chip->high) + "]\n" + Call(*chip, "_Crom2Prom", chip->results) +
                             Call(*chip, "_Crom2PromNext", chip->results + 1) + Read(*chip, "t0", 1, 2, chip->results + 2) +
                             "        RET\n_main   ENDP\n";
        std::string map = Build(*chip, source);
        bltest::SimRun run(chip->name, dir_ / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(run.RunTo(1)) << map;
        EXPECT_EQ(run.Ram(chip->results), 0x5A);
        EXPECT_EQ(run.Ram(chip->results + 1), 0xA5);
        EXPECT_EQ(run.Ram(chip->results + 2), TableByte(0, 1));
        EXPECT_EQ(run.Ram(chip->results + 3), TableByte(0, 2));
    }
}

TEST_F(ReturnTable, AnAbsoluteTableMayCoverTwoBanks) {
    // Four words on each side of the bank boundary, called directly (no computed jump).
    std::string source = std::string(linktest::kCromReadHead) + "ABS     .SECTION AT 1FFCH 'CROM'\n";
    for (unsigned i = 0; i < 8; ++i) source += "        RET A, " + Hex(0x30 + i) + "\n";
    source += "@main   .SECTION 'CODE'\n_main   PROC\n";
    for (unsigned i = 0; i < 8; ++i) {
        unsigned word = 0x1FFC + i;
        source += "        MOV A, " + Hex((word >> 13) << 5) + "\n        MOV [04H], A\n        CALL " + Hex(word & 0x1FFF) +
                  "\n        CLR [04H]\n        MOV [" + Hex(kBanked.results + i) + "], A\n";
    }
    source += "        RET\n_main   ENDP\n";
    std::string map = Build(kBanked, source);
    bltest::SimRun run(kBanked.name, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(run.Ram(kBanked.results + i), 0x30 + i) << i;
}

} // namespace
