// The driver's command line, chip format scan and lookup, phase files and exit codes.
#include <unistd.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "kcc/driver.h"
#include "kcc/list.h"
#include "kcc/main.h"
#include "kcc/string.h"
#include "kcc/types.h"
#include "platform/fs.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// Runs each test in a temporary folder made the current one, so bare names such as "a.c" or
// "QX1.fmt" resolve there. The driver keeps its settings in one shared object behind
// kcc::Settings(), so they are reset on both sides of a test and nothing leaks into the next one.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        kcc::ResetSettings();
        // With a null buffer getcwd allocates the text itself, so the fixture owns it and must
        // free it. On failure old_ stays null and TearDown skips the way back.
        old_ = ::getcwd(nullptr, 0);
        // A failed assertion here skips the test body, so no test writes its files into the folder
        // the run was started from. TearDown still runs.
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        // Leaves the temporary folder before dir_ is destroyed, which happens after TearDown.
        if (old_ != nullptr) (void)::chdir(old_);
        free(old_);
        kcc::ResetSettings();
    }
    bltest::TempDir dir_;
    char* old_ = nullptr;
};

TEST_F(DriverTest, HideArgument) {
    std::string_view rest;
    // The number is hexadecimal without a prefix and the switch matches in either case. The rest
    // begins right after the last digit, so the blank before /CHIP is still part of it.
    EXPECT_EQ(kcc::ReadHideArgument("/hide=1a2B /CHIP=X \"a.c\"", &rest), 0x1A2Bu);
    EXPECT_EQ(rest, " /CHIP=X \"a.c\"");
    // Blanks before the switch and after the equals sign are skipped, and leading zeros are
    // harmless. The '@' is no hexadecimal digit, so it ends the number without a blank and stays
    // in the rest for the response file.
    EXPECT_EQ(kcc::ReadHideArgument("  /HIDE=  00C0FFEE@\"r\"", &rest), 0xC0FFEEu);
    EXPECT_EQ(rest, "@\"r\"");
    // Without the switch the result is empty and the rest is the whole text, so a caller can go on
    // with the rest in both cases.
    EXPECT_FALSE(kcc::ReadHideArgument("/CHIP=X", &rest).has_value());
    EXPECT_EQ(rest, "/CHIP=X");
}

// Names are taken by position as source, object and listing; a fourth one is dropped. The
// assembler text defaults to the source's base name plus "_asm_.c" unless /ASM= gives one.
TEST_F(DriverTest, CommandWords) {
    struct Case {
        const char* text;
        const char* chip;
        const char* source;
        const char* object;
        const char* listing;
        const char* asmText;
        const char* definitions;
        bool keepLog, debug, noBanner;
        const char* log = "";
    };
    // "/d" alone leaves all three flags off, so letter case matters for some switches. The -D
    // words are joined by single blanks with their quotes kept, giving A B=2 S="x y". A tab
    // separates words as a blank does, and names need no quotes.
    const Case cases[] = {
        {"/CHIP=X \"a.c\" \"a.obj\"", "X", "a.c", "a.obj", "", "a_asm_.c", "", false, false, false},
        {"/ERRLOG=\"e.log\" /D /z /NoLogo /CHIP=QX-1 \"s.c\" \"o\" \"l\" \"extra\"", "QX-1", "s.c", "o", "l",
         "s_asm_.c", "", true, true, true, "e.log"},
        {"/d /DEBUG /other \"a.c\"", "", "a.c", "", "", "a_asm_.c", "", true, false, false},
        {"/d \"a.c\"", "", "a.c", "", "", "a_asm_.c", "", false, false, false},
        {"-DA -DB=2 -DS=\"x y\" \"a.c\"", "", "a.c", "", "", "a_asm_.c", "A B=2 S=\"x y\"", false, false, false},
        {"/ASM=\"out dir/x.s\" \"my dir/p.c\"", "", "my dir/p.c", "", "", "out dir/x.s", "", false, false, false},
        {"/CHIP=X\ta.c  b.obj", "X", "a.c", "b.obj", "", "a_asm_.c", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture resets once per test, but this loop parses many lines; without a reset a row
        // could see the names and flags of the row before.
        kcc::ResetSettings();
        EXPECT_EQ(kcc::ParseCommandLine(c.text), kcc::CommandLineResult::Ok);
        const kcc::RunSettings& s = kcc::Settings();
        EXPECT_EQ(s.chip, c.chip);
        EXPECT_EQ(s.source, c.source);
        EXPECT_EQ(s.object, c.object);
        EXPECT_EQ(s.listing, c.listing);
        EXPECT_EQ(s.asmText, c.asmText);
        EXPECT_EQ(s.definitions, c.definitions);
        EXPECT_EQ(s.keepLog, c.keepLog);
        EXPECT_EQ(s.debugInfo, c.debug);
        EXPECT_EQ(s.noBanner, c.noBanner);
        EXPECT_EQ(s.errorLog, c.log);
    }
}

TEST_F(DriverTest, ResponseFiles) {
    // Just the first line of the response file counts: "second.c" stands where a listing name
    // would come next, yet the listing stays empty below.
    dir_.Write("r.txt", "/CHIP=X \"a.c\" \"a.obj\"\r\n\"second.c\"\n");
    // Options before the '@' keep their effect, while text after the response file's name is not
    // read, so "ignored.c" shows up in none of the names.
    EXPECT_EQ(kcc::ParseCommandLine("/ERRLOG=\"e\" @\"r.txt\" \"ignored.c\""), kcc::CommandLineResult::Ok);
    const kcc::RunSettings& s = kcc::Settings();
    EXPECT_EQ(s.errorLog, "e");
    EXPECT_EQ(s.chip, "X");
    EXPECT_EQ(s.source, "a.c");
    EXPECT_EQ(s.object, "a.obj");
    EXPECT_EQ(s.listing, "");
    EXPECT_EQ(s.asmText, "a_asm_.c");
    EXPECT_EQ(s.preprocessed, "a_cpp.c");

    std::string name;
    kcc::ResetSettings();
    // An empty name and a file that can't be opened are separate results. The second one also
    // hands back the name it tried.
    EXPECT_EQ(kcc::ParseCommandLine("@\"\"", &name), kcc::CommandLineResult::NoBatchName);
    EXPECT_EQ(kcc::ParseCommandLine("@\"none.txt\"", &name), kcc::CommandLineResult::BatchOpenError);
    EXPECT_EQ(name, "none.txt");
    // The whole first line is the command text, however long: no name is cut.
    dir_.Write("long.txt", "\"a.c\" " + std::string(1100, 'x') + " \"late.lst\"\nlater.obj\n");
    kcc::ResetSettings();
    EXPECT_EQ(kcc::ParseCommandLine("@\"long.txt\""), kcc::CommandLineResult::Ok);
    // The long word is the second name on the line, hence the object; finding "late.lst" behind it
    // as the listing shows that reading went on past the 1100 characters.
    EXPECT_EQ(kcc::Settings().object, std::string(1100, 'x'));
    EXPECT_EQ(kcc::Settings().listing, "late.lst");
}

// The extension is cut at the last dot, but just when that dot comes after the last slash or
// backslash. So "a.b.c" gives "a.b", while the dot in "dir.old/prog" belongs to the folder and
// nothing is cut.
TEST_F(DriverTest, BaseNames) {
    EXPECT_EQ(kcc::BaseNameOf("a.b.c"), "a.b");
    EXPECT_EQ(kcc::BaseNameOf("dir.old\\prog"), "dir.old\\prog");
    EXPECT_EQ(kcc::BaseNameOf("dir.old/prog"), "dir.old/prog");
    EXPECT_EQ(kcc::BaseNameOf("src/main.c"), "src/main");
    EXPECT_EQ(kcc::BaseNameOf("noext"), "noext");
}

// Shared start of the scan texts. Its interrupt maximum 1CH is the 28 expected in the good rows,
// and it ends inside the %microcomputer section, so a rom or ram line can be appended directly.
constexpr const char* kHead = "; a chip\n%interrupt\nmax 1CH\n%microcomputer\nversion 1\n";

TEST_F(DriverTest, ChipFormatScan) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        // Defaults let the failing rows stop after the flag.
        int32_t romLast = 0, ramStart = 0, intMax = 0;
    };
    // A number may be decimal, end in H or h, or be hexadecimal with a lower-case last letter:
    // 7fff is 32767, but 7FFF makes the scan fail. The scan also needs an end mark; the same
    // %operand text succeeds with a line starting with 5 and fails when the text stops before one.
    const Case cases[] = {
        {"ends at %mnemonic", std::string(kHead) + "rom 0 7FFFH 3FFFH 0\nram 40H 0FFH 0\n%register\nA = 1\n%mnemonic\n1 0 0 NOP\n", true, 32767, 64, 28},
        {"lower-case hexadecimal", std::string(kHead) + "rom 0 7fff 3fff\nram 40h 0ffh\n%register\n%mnemonic\n", true, 32767, 64, 28},
        {"decimal", std::string(kHead) + "rom 0, 32767, 1\nram 64, 100\n%register\n%mnemonic\n", true, 32767, 64, 28},
        {"upper-case last letter is no number", std::string(kHead) + "rom 0 7FFF 3FFF\n%mnemonic\n", false},
        {"a second ram line skips the section", std::string(kHead) + "rom 0 0FFFH 0\nram 40H 7FH\nram 1xx zz\nrom bad\n%register\n%mnemonic\n", true, 4095, 64, 28},
        {"TBHP ends it", std::string(kHead) + "rom 0 1FFFH 0\nram 80H 0FFH\n%register_info\n; c\nTBHP 1 2\n", true, 8191, 128, 28},
        {"an %operand line of 5 ends it", std::string(kHead) + "rom 0 1FFFH 0\nram 80H 0FFH\n%register\nA\n%operand\n1 0 0 1\n5 1 2 3\n", true, 8191, 128, 28},
        {"the end before any end mark", std::string(kHead) + "rom 0 1FFFH 0\nram 80H 0FFH\n%register\nA\n%operand\n1 0 0 1\n", false},
        {"a bad number on the rom line", std::string(kHead) + "rom 0 12G 0\n%mnemonic\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kcc::ChipValues v;
        EXPECT_EQ(kcc::ScanChipFormat(c.text, &v), c.ok);
        // After a failed scan the values are not looked at, so they may hold anything found before
        // the failure.
        if (!c.ok) continue;
        EXPECT_EQ(v.romLast, c.romLast);
        EXPECT_EQ(v.ramStart, c.ramStart);
        EXPECT_EQ(v.interruptMax, c.intMax);
    }
}

TEST_F(DriverTest, TheBundledChipFormatFilesScan) {
    struct Case {
        const char* chip;
        int32_t romLast, ramStart, intMax;
    };
    // Expected values for the chip files in the source tree; a change to a rom, ram or interrupt
    // line in one of them must be matched here.
    const Case cases[] = {{"QX48C10", 0x3FF, 0x40, 8}, {"QX48R30", 0x3FFF, 0x40, 0xC}, {"QX66X50", 0x7FFF, 0x60, 0xC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        auto text = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/" + c.chip + ".fmt");
        // The text is dereferenced below, so a missing file has to end the test here, not merely
        // be recorded as a failure.
        ASSERT_TRUE(text.has_value());
        kcc::ChipValues v;
        ASSERT_TRUE(kcc::ScanChipFormat(*text, &v));
        EXPECT_EQ(v.romLast, c.romLast);
        EXPECT_EQ(v.ramStart, c.ramStart);
        EXPECT_EQ(v.interruptMax, c.intMax);
    }
}

TEST_F(DriverTest, TheChipFileInTheCurrentFolderWinsOverQxcfg) {
    std::string good = std::string(kHead) + "rom 0 0FFFH 0\nram 40H 7FH\n%mnemonic\n";
    dir_.Write("cfg1/QX1.fmt", good);
    dir_.Write("cfg2/qx1.fmt", good);
    // The list starts with a folder that doesn't exist, which must be passed over. cfg2 comes
    // before cfg1, so its lower-case file wins although cfg1 holds the exact spelling: folder
    // order counts before letter case.
    std::string list = (dir_ / "none") + ";" + (dir_ / "cfg2") + ";" + (dir_ / "cfg1");
    bltest::ScopedEnv cfg("QXCFG", list.c_str());
    kcc::Settings().chip = "QX1";
    kcc::FindChipFormatFile();
    EXPECT_EQ(kcc::Settings().formatFile, dir_ / "cfg2/qx1.fmt");
    EXPECT_EQ(kcc::Settings().formatFolder, dir_ / "cfg2/");
    // The check returns 1 on success and 0 on failure, and copies the scanned values into the
    // settings; 0FFFH arrives as 4095.
    EXPECT_EQ(kcc::CheckChipFormatFile(), 1);
    EXPECT_EQ(kcc::Settings().romLast, 4095);
    // The same chip now exists in the current folder too, so a second lookup must replace the
    // result of the first, even with QXCFG still set.
    dir_.Write("QX1.fmt", good);
    kcc::FindChipFormatFile();
    EXPECT_EQ(kcc::Settings().formatFile, "./QX1.fmt");
    // Missing, and a name that is no plain file name.
    kcc::Settings().chip = "QX9";
    kcc::FindChipFormatFile();
    // When nothing is found the format folder falls back to the program's own folder, and it is
    // the check afterwards that reports the failure.
    EXPECT_EQ(kcc::Settings().formatFolder, kcc::Settings().programFolder);
    EXPECT_EQ(kcc::CheckChipFormatFile(), 0);
    // Seen from cfg2 this path leads to cfg1/QX1.fmt, which exists, so the 0 comes from refusing
    // the name and not from a missing file.
    kcc::Settings().chip = "../cfg1/QX1";
    kcc::FindChipFormatFile();
    EXPECT_EQ(kcc::CheckChipFormatFile(), 0);
}

kcc::CcTargetInterface g_smallTarget, g_anyTarget;
const kcc::CcTargetInterface& SmallTarget() { return g_smallTarget; }
const kcc::CcTargetInterface& AnyTarget() { return g_anyTarget; }
// The limit is inclusive: a last ROM address of 0x0FFF is still taken, 0x7FFF is not.
bool SmallRom(const kcc::RunSettings& s) { return s.romLast <= 0xFFF; }
bool NoChip(const kcc::RunSettings&) { return false; }

TEST_F(DriverTest, TheFirstBackEndThatTakesTheChipIsPicked) {
    // Order matters. A null test accepts whatever chip comes, so the "any" entry must stand last
    // or it would hide the entries after it.
    const kcc::CcBackEnd table[] = {{"small", SmallRom, SmallTarget, {}}, {"any", nullptr, AnyTarget, {}}};
    kcc::RunSettings s;
    s.romLast = 0x0FFF;
    EXPECT_STREQ(kcc::PickBackEnd(table, s)->name, "small");
    s.romLast = 0x7FFF;
    EXPECT_STREQ(kcc::PickBackEnd(table, s)->name, "any");
    // With the table cut to its first entry nothing accepts 0x7FFF, and the result is null, as it
    // is for an empty table. Callers must test it before use.
    EXPECT_EQ(kcc::PickBackEnd(std::span(table, 1), s), nullptr);
    EXPECT_EQ(kcc::PickBackEnd({}, s), nullptr);
    // kcc2's own table takes every chip.
    ASSERT_FALSE(kcc::Kcc2BackEnds().empty());
    EXPECT_NE(kcc::PickBackEnd(kcc::Kcc2BackEnds(), s), nullptr);
}

TEST_F(DriverTest, AChipNoBackEndTakesEndsTheRunAsAChipFileError) {
    // The chip file itself is valid, so the failure below comes from the choice of back end and
    // not from the scan.
    dir_.Write("QX1.fmt", std::string(kHead) + "rom 0 0FFFH 0\nram 40H 7FH\n%mnemonic\n");
    dir_.Write("t.c", "void main(void) {}\n");
    const kcc::CcBackEnd table[] = {{"none", NoChip, AnyTarget, {}}};
    ::testing::internal::CaptureStderr();
    // Runs the whole driver with a table whose one entry refuses the chip. The run must stop with
    // exit code 2 and leave neither an object nor an assembler text behind.
    int code = kcc::Kcc2Main("/NOLOGO /CHIP=QX1 t.c t.obj", "kcc2", table);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Chip file error\n");
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(plat::FileExists(dir_ / "t.obj"));
    EXPECT_FALSE(plat::FileExists(dir_ / "t_asm_.c"));
}

TEST_F(DriverTest, PhaseFilesNeverReplaceAUsersFile) {
    // The plain name is used when it is free.
    std::string a = kcc::CreatePhaseFile("p", ".tmp");
    EXPECT_EQ(a, "p.tmp");
    dir_.Write("q.tmp", "user");
    // The name is taken, so a dash and some further text go between base and extension, and the
    // user's file keeps its content.
    std::string b = kcc::CreatePhaseFile("q", ".tmp");
    EXPECT_NE(b, "q.tmp");
    EXPECT_EQ(b.substr(0, 2), "q-");
    EXPECT_EQ(b.substr(b.size() - 4), ".tmp");
    EXPECT_EQ(dir_.Read("q.tmp"), "user");
    // The file is really created, not just named, which keeps the name reserved for the caller.
    EXPECT_TRUE(plat::FileExists(b));
    // An empty name reports that the file couldn't be created, here because its folder doesn't
    // exist.
    EXPECT_EQ(kcc::CreatePhaseFile("missing/dir/x", ".tmp"), "");
}

// The error count is the exit code except in two places: a count of 2 becomes 3, and large counts
// stop at 255. An exit status has 8 bits, so 256 or 512 errors would otherwise wrap to 0 and look
// like success.
TEST_F(DriverTest, ExitCodes) {
    EXPECT_EQ(kcc::ExitCodeFor(0, false), 0);
    EXPECT_EQ(kcc::ExitCodeFor(2, true), 2);
    EXPECT_EQ(kcc::ExitCodeFor(1, false), 1);
    EXPECT_EQ(kcc::ExitCodeFor(2, false), 3);  // 2 is the chip file error's alone
    EXPECT_EQ(kcc::ExitCodeFor(3, false), 3);
    EXPECT_EQ(kcc::ExitCodeFor(256, false), 255);
    EXPECT_EQ(kcc::ExitCodeFor(512, false), 255);
}

TEST_F(DriverTest, StaticNameNumbersFollowTheSeed) {
    {
        bltest::ScopedEnv seed(kcc::kSeedEnv, "1234");
        EXPECT_EQ(kcc::StaticNameSeed(), 1234u);
    }
    {
        // The whole value must be a number. "12x" is not read as 12 but ignored, and the process
        // id serves as the seed.
        bltest::ScopedEnv seed(kcc::kSeedEnv, "12x");
        EXPECT_EQ(kcc::StaticNameSeed(), static_cast<uint32_t>(::getpid()));
    }
    kcc::SeedStaticNames(1);
    int32_t a = kcc::NextStaticNameNumber();
    int32_t b = kcc::NextStaticNameNumber();
    // The generator's state is global, so seeding again restarts the sequence; equal seeds give
    // equal static names.
    kcc::SeedStaticNames(1);
    EXPECT_EQ(kcc::NextStaticNameNumber(), a);
    EXPECT_EQ(kcc::NextStaticNameNumber(), b);
    EXPECT_EQ(a, 41);  // the classic generator's first value for seed 1
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 32767);
}

TEST_F(DriverTest, AssemblerTextsFitTheirSlots) {
    // The texts must be loaded before they are asked for. Numbers without a text, on either side
    // of the filled ones, give an empty string.
    kcc::LoadAssemblerTexts();
    EXPECT_EQ(kcc::AssemblerText(71), "ZOR2.47");
    EXPECT_EQ(kcc::AssemblerText(80), "Error(A4009) : Out of memory\n");
    EXPECT_EQ(kcc::AssemblerText(1), "");
    EXPECT_EQ(kcc::AssemblerText(81), "");
}

TEST(RamNamesTest, BothSpellingsOfEveryBitAndByte) {
    struct Seen {
        int count = 0;
        std::map<std::string, kcc::RamName> names;
    } seen;
    // The callback has no captures and gets its state through the context pointer, so a plain
    // function pointer is enough.
    kcc::ForEachRamName(
        [](const kcc::RamName& n, void* ctx) {
            auto* s = static_cast<Seen*>(ctx);
            s->count++;
            s->names[n.name] = n;
        },
        &seen);
    // Bits: 256 addresses times 8 bits times 2 spellings is 4096. Bytes: 32 banks times 256
    // addresses times 2 spellings is 16384. Names without letters, such as _0125, arrive twice and
    // are counted twice, though the map keeps one entry.
    EXPECT_EQ(seen.count, 4096 + 16384);
    struct Case {
        const char* name;
        const char* asmName;
        bool isBit;
        int32_t bank, placement;
    };
    // The bank is the high byte of the address: _0125 is in bank 1, _1fff in bank 31. A null
    // assembler name marks a spelling that must not exist, here one that mixes upper and lower
    // case.
    const Case cases[] = {
        {"_0a_3", "[0AH].3", true, 0, 3},   {"_0A_3", "[0AH].3", true, 0, 3},
        {"_ff_7", "[0FFH].7", true, 0, 3},  {"_0125", "[125H]", false, 1, 6},
        {"_1FfF", nullptr, false, 0, 0},    {"_1fff", "[1FFFH]", false, 31, 6},
        {"_0040", "[040H]", false, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto it = seen.names.find(c.name);
        if (c.asmName == nullptr) {
            EXPECT_EQ(it, seen.names.end());
            continue;
        }
        ASSERT_NE(it, seen.names.end());
        EXPECT_STREQ(it->second.asmName, c.asmName);
        EXPECT_EQ(it->second.isBit, c.isBit);
        EXPECT_EQ(it->second.bank, c.bank);
        EXPECT_EQ(it->second.placement, c.placement);
    }
    EXPECT_EQ(seen.names.count("_2000"), 0u);  // bank 0x20 is past the last
    EXPECT_EQ(seen.names.count("_0a_8"), 0u);
    // Released last, because the checks above still read the texts of the collected names.
    kcc::Deallocate(kcc::kPermArena);
    kcc::ResetStringPool();
}

} // namespace
