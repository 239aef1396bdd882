/*
 * Runs GoogleTest checks on the readers of chip format files, using both files from the source
 * tree and short texts written into the tests. ReadChipFormat builds a whole model and gives
 * nothing on a grammar fault; the other readers take single facts from the same kind of text by
 * rules of their own, so one text can pass one reader and fail another. Several tests walk a table
 * of cases and turn each result into a short string, in which a failed read ("-") stays distinct
 * from a good read that found nothing (""). The tests share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "chipformat/chipformat.h"
#include "platform/fs.h"

namespace {

using chipformat::ChipFormat;
using chipformat::PatternItem;
using chipformat::ReadChipFormat;

// A file that can't be read becomes an empty string rather than an error here, so the failure
// shows up in the caller's own checks on the reader's result.
std::string Bundled(const std::string& chip) {
    auto text = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/" + chip + ".fmt");
    return text ? *text : std::string();
}

TEST(ChipFormatFile, ReadsTheBundledChipAsWritten) {
    std::optional<ChipFormat> f = ReadChipFormat(Bundled("QX48C10"));
    ASSERT_TRUE(f);
    const chipformat::Machine& m = f->machine;
    EXPECT_EQ(m.version, 100);
    EXPECT_EQ(m.date, "2024.06.01");
    EXPECT_EQ(m.codeUnit, 1);
    EXPECT_EQ(m.romEnd, 0x3FFu);
    EXPECT_EQ(m.wordMask, 0xFFFF);
    ASSERT_EQ(m.ram.size(), 1u);
    EXPECT_EQ(m.ram[0].start, 0x40);
    EXPECT_EQ(m.ram[0].end, 0x7F);
    // "A = 05H", then WDT, WDT1 and WDT2 at 0.
    ASSERT_EQ(f->registers.size(), 4u);
    EXPECT_EQ(f->registers[0].name, "A");
    EXPECT_EQ(f->registers[0].address, 5u);
    EXPECT_EQ(f->registers[3].name, "WDT2");
    EXPECT_EQ(f->registers[3].address, 0u);
    // The operand table is indexed by operand id and a slot may be empty: id 4 is defined in this
    // chip and id 5 is not, so a slot must be tested before it is used.
    ASSERT_TRUE(f->operands[4]);
    EXPECT_EQ(f->operands[4]->cls, 5u);
    ASSERT_EQ(f->operands[4]->fields.size(), 3u);
    EXPECT_EQ(f->operands[4]->fields[1].source, 3u);
    EXPECT_EQ(f->operands[4]->fields[1].mask, 0x7Fu);
    EXPECT_FALSE(f->operands[5]);
    // The first form: "1, 00300H, 0BF80H, ADD A, &1".
    ASSERT_FALSE(f->forms.empty());
    const chipformat::Form& add = f->forms[0];
    EXPECT_EQ(add.mnemonic, "ADD");
    EXPECT_EQ(add.line, 45u);
    EXPECT_EQ(add.words, 1);
    EXPECT_EQ(add.templ[0], 0x0300);
    EXPECT_EQ(add.fixedMask[0], 0xBF80);
    // The mnemonic is not among the items, and a comma counts as one: "ADD A, &1" gives the word
    // A, the mark "," and operand 1, which makes three.
    std::span<const PatternItem> items = f->ItemsOf(add);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, PatternItem::Word);
    EXPECT_EQ(items[0].text, "A");
    EXPECT_EQ(items[1].kind, PatternItem::Mark);
    EXPECT_EQ(items[1].text, ",");
    EXPECT_EQ(items[2].kind, PatternItem::Operand);
    EXPECT_EQ(items[2].value, 1u);
    EXPECT_EQ(f->ItemsOf(f->forms[1]).size(), 3u) << "each form sees its own items";
    // This list comes from %register_info, while f->registers comes from %register. The two differ
    // in order and content: the first entry here is IAR0, there it is A.
    auto list = chipformat::ReadRegisterList(Bundled("QX48C10"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->front().name, "IAR0");
    EXPECT_EQ((*list)[8].name, "STATUS");
    EXPECT_EQ((*list)[8].address, 0x0Au);
    EXPECT_EQ((*list)[8].bits, 0x3Fu);
    EXPECT_EQ(chipformat::ReadInterruptMax(Bundled("QX48C10")), 8u);
}

TEST(ChipFormatFile, EveryBundledChipReads) {
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        std::optional<ChipFormat> f = ReadChipFormat(Bundled(chip));
        // ASSERT_TRUE leaves the whole test at the first chip that fails, so later chips in the
        // list are then not tried. It has to stop here because f is dereferenced next.
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->forms.empty());
        auto list = chipformat::ReadRegisterList(Bundled(chip));
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->empty());
    }
}

TEST(ChipFormatFile, MarksAndNumbersOfAFormKeepTheirText) {
    std::optional<ChipFormat> f = ReadChipFormat(
        "%microcomputer\n%register\nA\n%operand\n1 7 0 7Fh\n%mnemonic\n2 1 2 3 4 MOV [&1].7, A << 2\n");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->forms.size(), 1u);
    const chipformat::Form& mov = f->forms[0];
    // The first number of a form is its word count, and a template and mask pair follows for each
    // word. "2 1 2 3 4" therefore means two words, the first with template 1 and mask 2, the
    // second with template 3 and mask 4.
    EXPECT_EQ(mov.words, 2);
    EXPECT_EQ(mov.templ[1], 3);
    EXPECT_EQ(mov.fixedMask[1], 4);
    std::string kinds, texts;
    for (const PatternItem& it : f->ItemsOf(mov)) {
        // The item kind is used as an index into the string, so the letters must stand in the
        // order of the enumerators' values: Word, Number, Operand, Mark. Reordering the
        // enumeration breaks this line without a compile error.
        kinds += "WNOM"[it.kind];
        // Operands and numbers carry their content in value, words and marks in text. Operand &1
        // therefore prints as a bare 1, and only the kinds string tells it from a number.
        texts += it.kind == PatternItem::Operand || it.kind == PatternItem::Number ? std::to_string(it.value) : it.text;
        texts += ' ';
    }
    EXPECT_EQ(kinds, "MOMMNMWMN");
    EXPECT_EQ(texts, "[ 1 ] . 7 , A << 2 ");
}

TEST(ChipFormatFile, RegisterListAndInterruptCountAreReadWhereTheyStand) {
    // Builds a small file around one %register_info line. The interrupt count stands on the
    // %interrupt line itself, and 0CH must come back as 12.
    auto text = [](const std::string& info) {
        return "%interrupt max 0CH\n%microcomputer\n%register\nA\n%register_info\n" + info + "\n%mnemonic\n";
    };
    EXPECT_EQ(chipformat::ReadInterruptMax(text("")), 12u);
    // The comment after ";" is dropped before the words are counted; otherwise this line would
    // fail just as the four-word case below does.
    auto list = chipformat::ReadRegisterList(text("ACC 5 0FFH ; the accumulator"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().address, 5u);
    struct Case {
        const char* what;
        const char* line;
    };
    // The strict grammar accepts each of these lines, as it asks less of this section than
    // ReadRegisterList does. The list reader wants three words, a numeric address of at most 0FFH
    // and numeric bits, and one bad line costs the whole list.
    for (const Case& c : {Case{"two words", "ACC 5"}, Case{"four words", "ACC 5 0FFH 1"},
                          Case{"address above 0FFH", "ACC 100H 0FFH"}, Case{"bits not a number", "ACC 5 BITS"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ReadChipFormat(text(c.line))) << "the grammar of the file holds";
        EXPECT_FALSE(chipformat::ReadRegisterList(text(c.line)));
    }
    // A file without %register_info gives an empty list, not a missing one, so callers can tell
    // "nothing listed" from "could not be read". The interrupt count has no such distinction in
    // this case and is 0.
    const std::string none = "%microcomputer\n%register\nA\n%mnemonic\n";
    list = chipformat::ReadRegisterList(none);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(chipformat::ReadInterruptMax(none), 0u);
}

TEST(ChipFormatFile, GrammarFaultsGiveNoModel) {
    // Most of the faults are appended to this opening, which stops inside %register. It is also a
    // case by itself, because a text that never reaches %mnemonic gives no model.
    const std::string head = "%microcomputer\nrom 0 1FFFh 0FFFFh 0\n%register\nACC = 5\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no %microcomputer", "%register\nA\n%mnemonic\n"},
        {"rom with three numbers", "%microcomputer\nrom 0 1 2\n%register\n%mnemonic\n"},
        {"operand id above 35", head + "%operand\n36 1 0 0FFh\n%mnemonic\n"},
        {"operand field in a fifth word", head + "%operand\n0 1 0 0FFh 4 0 0 0FFh\n%mnemonic\n"},
        {"pattern names an empty operand slot", head + "%mnemonic\n1 0 0 JMP &7\n"},
        {"string in a pattern", head + "%mnemonic\n1 0 0 JMP 'x'\n"},
        {"local label", head + "%mnemonic\n1 0 0 JMP $1\n"},
        {"local label in the skipped register list", head + "%register_info\n$1\n%mnemonic\n"},
        {"non-digit in a number", head + "%operand\n0 1 0 0FFx\n%mnemonic\n"},
        {"more than twenty pattern items", head + "%mnemonic\n1 0 0 NOP , , , , , , , , , , , , , , , , , , , , ,\n"},
        {"ends before %mnemonic", head},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadChipFormat(c.text));
    }
}

// The looser readers see each field and each line end as written: commas and carriage returns
// cut fields, a last line without '\n' ends the stream without a line end.
TEST(ChipFormatFile, FieldsAndLineEndsAsWritten) {
    struct Case {
        const char* text;
        const char* stream;  // fields in brackets, '/' a line end
    };
    // Runs of separators never give an empty field, so " , " before a line end yields the line end
    // alone. At this level ";" and quotes have no meaning: ";c" is an ordinary field, and "y z" in
    // quotes is still cut at its blank.
    const Case cases[] = {
        {"", ""},
        {"\n", "/"},
        {"rom 0,1FFFh ,\t0FFFFh\r\n", "[rom][0][1FFFh][0FFFFh]/"},
        {"a\rb\n\n;c d", "[a][b]//[;c][d]"},
        {" , \r\n%mnemonic", "/[%mnemonic]"},
        {"x\"y z\"\n", "[x\"y][z\"]/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        chipformat::FormatWords words(c.text);
        std::string stream;
        std::string_view f;
        // The view f is read only when Next returned a field; for a line end only the kind of the
        // result counts.
        for (auto k = words.Next(&f); k != chipformat::FormatWords::End; k = words.Next(&f))
            stream += k == chipformat::FormatWords::LineEnd ? std::string("/") : "[" + std::string(f) + "]";
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(words.Next(&f), chipformat::FormatWords::End) << "the end stays the end";
    }
    // The three lines are "a\r", an empty one and "b". The flag ended tells whether a '\n' closed
    // the line, which is how a last line without one can be recognised.
    std::vector<chipformat::FormatLine> lines = chipformat::ReadFormatLines("a\r\n\nb");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "a\r") << "the text of a line is as written";
    EXPECT_TRUE(lines[1].ended);
    EXPECT_FALSE(lines[2].ended);
    // A cut keeps a line's first characters and its end; the rest is dropped, not a line of its own.
    lines = chipformat::ReadFormatLines("abcdef\nab\nabcd", 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "abc");
    EXPECT_TRUE(lines[0].ended);
    EXPECT_EQ(lines[1].text, "ab");
    EXPECT_EQ(lines[2].text, "abc");
    EXPECT_FALSE(lines[2].ended);
    std::vector<std::string_view> fields;
    // SectionName gives the first field with its case kept, and only if it is a section word; a
    // "%" word further along the line does not count. The vector is reused on purpose below:
    // CutFields must replace the old fields, or the second check would still find %Register_Info.
    chipformat::CutFields("  %Register_Info x", fields);
    EXPECT_EQ(chipformat::SectionName(fields), "%Register_Info");
    chipformat::CutFields("x %register", fields);
    EXPECT_EQ(chipformat::SectionName(fields), "");

    // Skipping a line passes its end; at a last line without one it says the file ended.
    chipformat::FormatWords words("a b\nc d\ne");
    std::string_view f;
    EXPECT_EQ(words.Next(&f), chipformat::FormatWords::Field);
    // Only "a" has been taken so far, so the skip drops "b" along with the line end and the next
    // field is "c".
    EXPECT_TRUE(words.SkipLine());
    EXPECT_EQ(words.Next(&f), chipformat::FormatWords::Field);
    EXPECT_EQ(f, "c");
    EXPECT_TRUE(words.SkipLine());
    EXPECT_FALSE(words.SkipLine());
    EXPECT_EQ(words.Next(&f), chipformat::FormatWords::End);
}

// The table pointer and the looser readers' numbers: the first TBHP line of %register_info.
TEST(ChipFormatFacts, TheTablePointerAndTheLooseNumbers) {
    EXPECT_EQ(chipformat::ReadTablePointer(Bundled("QX48C10")), 0x1F);
    EXPECT_EQ(chipformat::ReadTablePointer(Bundled("QX66X50")), 9);
    struct Case {
        const char* text;
        // An empty optional means that no pointer was found. In the first case the comment and the
        // ACC line are passed over, 0aH gives 10, and the second TBHP line no longer matters.
        std::optional<int32_t> pointer;
    } cases[] = {
        {"%register_info\n; c\nACC 5 0FFH\nTBHP 0aH 3\nTBHP 1 1\n", 10},
        {"%register_info\nTBHP, 12, 3\n", 12},
        {"%register\nTBHP 5 1\n%mnemonic\n", std::nullopt},     // another section
        {"%register_info\nTBHP 1AB\n", std::nullopt},            // an upper-case last letter
        {"%register_info\nTBHP\n7\n", std::nullopt},            // the number is on the line
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chipformat::ReadTablePointer(c.text), c.pointer) << c.text;

    // The last character decides the base. A digit means decimal, so "10" is 10; h or H means
    // hexadecimal, so "10h" is 16; a lower-case hexadecimal letter also means hexadecimal and
    // belongs to the number, so "1a" is 1AH. An upper-case one at the end is refused, and a lone
    // "h" reads as 0. The layout reader tested below differs on these last two points.
    struct Number {
        const char* text;
        bool ok;
        uint32_t value;
    } numbers[] = {{"10", true, 10}, {"10h", true, 16}, {"0FFH", true, 255}, {"7fff", true, 0x7FFF},
                   {"1a", true, 0x1A},  {"h", true, 0},     {"1A", false, 0},   {"1x", false, 0},
                   {"", false, 0}};
    for (const Number& n : numbers) {
        // The start value is one that no case expects, so a reader that reports success without
        // writing, for instance on "h" with its value 0, is caught.
        uint32_t v = 1234;
        EXPECT_EQ(chipformat::LooseNumber(n.text, &v), n.ok) << n.text;
        if (n.ok) {
            EXPECT_EQ(v, n.value) << n.text;
        }
    }
}

// The selectors' layout, each version on the same text: "-" a failed read, else the flags that are
// set (r multi-ROM, m multi-RAM, e extended operands).
TEST(ChipFormatFacts, TheSelectorsLayout) {
    struct Case {
        const char* what;
        const char* text;
        const char* v1;
        const char* v2;
    };
    // The versions differ in how far they read. V1 needs a %register line and fails without one,
    // while V2 passes with %mnemonic alone, as the "x %register" case shows. V1 also stops with
    // success at a second ram line, where V2 goes on and still needs the sections to end properly.
    // For the ROM flag it is the second number that counts: "rom 0 2000h 0" sets it, "rom 9000 0
    // 0" does not.
    const Case cases[] = {
        {"names without regard to case", "%MicroComputer\nROM 0 2000h 0\nRam 0 7Fh\n%REGISTER\n%Mnemonic\n", "r", "r"},
        {"fields cut at commas, tabs and CRs", "%microcomputer\r\nrom\t0,,2000h ,0\r\n%register\r\n%mnemonic\r\n", "r", "r"},
        {"an upper-case hexadecimal letter may end a number", "%microcomputer\nrom 0 20AB 0\n%register\n%mnemonic\n", "r", "r"},
        {"a lone h is no number", "%microcomputer\nrom 0 h 0\n%register\n%mnemonic\n", "-", "-"},
        {"a number that does not fit", "%microcomputer\nrom 0 100000000h 0\n%register\n%mnemonic\n", "-", "-"},
        {"the rom line's end only", "%microcomputer\nrom 9000 0 0\n%register\n%mnemonic\n", "", ""},
        {"a short rom line", "%microcomputer\nrom 0 2000h\n%register\n%mnemonic\n", "-", "-"},
        {"a comment line", "%microcomputer\n;rom x\n %register\n%mnemonic\n", "", ""},
        {"a word that is not first decides nothing", "%microcomputer\nx rom\nx %register\n%mnemonic\n", "-", ""},
        {"a second ram line needs its numbers", "%microcomputer\nram 0 1\nram x 1\n%register\n%mnemonic\n", "-", "-"},
        {"after a second ram line v2 skips the section",
         "%microcomputer\nram 0 1\nram 2 3\nrom 0 2000h 0\n%register\n%mnemonic\n", "m", "m"},
        {"ram lines count over sections",
         "%microcomputer\nram 0 1\n%interrupt\n%microcomputer\nram 2 3\n%register\n%mnemonic\n", "m", "m"},
        {"v1 ends at a second ram line", "%microcomputer\nram 0 1\nram 2 3\n", "m", "-"},
        {"interrupt max needs its number", "%interrupt\nmax x\n%register\n%mnemonic\n", "-", "-"},
        {"interrupt max", "%interrupt\nmax 4\n%register\n%mnemonic\n", "", ""},
        {"v2 skips the registers", "%register\nrom 0 x 0\n%mnemonic\n", "", ""},
        {"v1 reads on past the forms", "%mnemonic\n%microcomputer\nrom 0 2000h 0\n%register\n", "r", ""},
        {"v2 extended operands", "%operand\n0 1 0 0\n6 1 0 0\n", "-", "e"},
        {"v2 a %mnemonic first word in the operands", "%operand\n0 1 0 0\n%mnemonic\n", "-", ""},
        {"a TBHP line ends the read", "%register_info\nTBHP 1Fh 0\n", "", ""},
        {"a TBHP line with a bad number reads on", "%register_info\nTBHP 1Fh\nTBHP x 0\n", "-", "-"},
        {"the file ends first", "%microcomputer\nrom 0 2000h 0\n", "-", "-"},
    };
    auto flags = [](const std::optional<chipformat::SelectorLayout>& l) {
        if (!l) return std::string("-");
        // The first part is made a std::string because two plain character pointers can't be
        // joined with +.
        return std::string(l->multiRom ? "r" : "") + (l->multiRam ? "m" : "") + (l->extendedOperands ? "e" : "");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(flags(chipformat::ReadSelectorLayout(c.text, chipformat::SelectorVersion::V1)), c.v1);
        EXPECT_EQ(flags(chipformat::ReadSelectorLayout(c.text, chipformat::SelectorVersion::V2)), c.v2);
    }
}

// The IDE's format facts: "-" a format error, else the flags that are set (r big ROM,
// m several ram lines, t TABRDC).
TEST(ChipFormatFacts, TheFormatFacts) {
    struct Case {
        const char* what;
        const char* text;
        const char* facts;
    };
    // These rules are stricter in some places and looser in others than the selectors' above.
    // Section names must match in case, the ram count restarts with each section, and a text that
    // simply ends is still good. In the forms, one word after %mnemonic is dropped and the rest of
    // that line is read as a form: "x 1 0 0 tabrdc" leaves a valid form, while "x" alone leaves an
    // empty one, which is an error.
    const Case cases[] = {
        {"no sections", "", ""},
        {"names as written", "%MICROCOMPUTER\nrom 0 2000H 0\n%microcomputer\nROM 0 2000H 0\n", ""},
        {"any rom line", "%microcomputer\nrom 0 10 0\nrom 0 2000H 0\n", "r"},
        {"fields cut at commas, tabs and CRs", "%microcomputer\r\nrom\t0,,2000H ,0\r\n", "r"},
        {"a lone h is no number", "%microcomputer\nrom 0 h 0\n", "-"},
        {"a number that does not fit", "%microcomputer\nrom 0 100000000H 0\n", "-"},
        {"the numbers are on the line", "%microcomputer\nrom 0 2000H\n0\n", "-"},
        {"the first ram line needs two numbers", "%microcomputer\nram 0\n", "-"},
        {"the ram count starts again in each section",
         "%microcomputer\nram 0 1\n%x\n%microcomputer\nram 2 3\n", ""},
        {"the rest of the section after a second ram line", "%microcomputer\nram 0 1\nram\nrom 0 2000H 0\n", "m"},
        {"a comment line", "; %mnemonic\n%microcomputer\n;rom x\n", ""},
        {"other sections are passed over", "%register\nrom 0 x 0\n%interrupt\nmax x\n", ""},
        {"the word after %mnemonic is dropped", "%mnemonic x 1 0 0 tabrdc\n", "t"},
        {"a form line after the dropped word", "%mnemonic x\n", "-"},
        {"a form line must open with a number", "%mnemonic\n; c\n", "-"},
        {"an empty form line", "%mnemonic\n\n", "-"},
        {"a short form line", "%mnemonic\n1 0\n1 0 0 TabRdcX\n", "t"},
        {"a two-word form ends the scan", "%mnemonic\n2 0 0 tabrdc\n1 0 0 tabrdc\n", ""},
        {"reading ends after the forms", "%mnemonic\n1 0 0 tabrdc\n%microcomputer\nrom 0 x 0\n", "t"},
        {"the last line without its end", "%microcomputer\nrom 0 2000H 0", "r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays "-" unless the read succeeds, so a format error can't pass for a file with no
        // flags set.
        std::string facts = "-";
        if (auto f = chipformat::ReadFormatFacts(c.text))
            facts = std::string(f->bigRom ? "r" : "") + (f->severalRam ? "m" : "") + (f->tableRead ? "t" : "");
        EXPECT_EQ(facts, c.facts);
    }
}

// The lines of a section as the looser readers take them, by each reader's rules.
TEST(ChipFormatFacts, TheLinesOfASection) {
    // The text holds the section twice, the second time in upper case, and the lines of both are
    // expected in one list. The blank line and the line with only a comment must vanish, and the
    // form feed before "2, 0" shows which characters a reader counts as blanks.
    const std::string text =
        "%microcomputer\nrom 0\n%mnemonic ; forms\n  1, 2, 3, NOP   ; c\r\n\n;x\n\f2, 0\n%register\nA\n"
        "%MNEMONIC\n" + std::string(20, 'x') + "\n";
    // The brackets make leading and trailing blanks visible in the comparison.
    auto joined = [](const std::vector<std::string_view>& lines) {
        std::string out;
        for (std::string_view l : lines) out += "[" + std::string(l) + "]";
        return out;
    };
    const std::string longLine = "[" + std::string(20, 'x') + "]";
    EXPECT_EQ(joined(chipformat::ReadSectionLines(text, "%mnemonic")), "[1, 2, 3, NOP   ][\f2, 0]" + longLine);
    // The cut applies to the raw line, before its leading blanks are removed: the first ten
    // characters are two blanks and "1, 2, 3,", so eight remain.
    EXPECT_EQ(joined(chipformat::ReadSectionLines(text, "%mnemonic", {.cut = 10})), "[1, 2, 3,][\f2, 0][xxxxxxxxxx]");
    const chipformat::SectionLineRules whole{.wholeName = true, .trimEnd = true, .blanks = " \t\r\n\f\v"};
    EXPECT_EQ(joined(chipformat::ReadSectionLines(text, "%mnemonic", whole)), "[1, 2, 3, NOP][2, 0]" + longLine)
        << "the section line is the name alone once its comment and blanks are gone";
    // By default the name only has to begin the section word, so "%micro" opens %microcomputer;
    // with wholeName it finds no section and the list is empty.
    EXPECT_EQ(joined(chipformat::ReadSectionLines(text, "%micro")), "[rom 0]");
    EXPECT_EQ(joined(chipformat::ReadSectionLines(text, "%micro", whole)), "");
}

} // namespace
