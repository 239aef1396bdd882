// The message reporter by group, the continuation lines, the store's limits and the three
// language tables.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/messages.h"
#include "driver.h"
#include "fixtures.h"
#include "lookups.h"
#include "messages.h"
#include "platform/strings.h"
#include "testing/tempdir.h"

namespace {

using binder::ReportMessage;
using plat::MsgArg;

// Checks what happens to a message number from the call of ReportMessage to the printed text, the
// counters, the kept lists and the end of the link. The thousands digit chooses the path: 1000s
// are fatal, 2000s count as errors, 3000s as warnings, and the last two normally return to the
// caller. A fatal end prints the summary and completes a map file that was already begun. The
// remaining tests cover what lies below the reporter: the language tables, the store loaded from
// them, FormatText and the cutting of long texts.
const std::string kSummary1 = "\nTotal 1 error(s), Total 0 Warning(s)\n";

TEST(LinkMessages, ReporterByGroup) {
    struct Case {
        uint32_t number;
        std::vector<MsgArg> args;
        std::string out;
        int rc;  // -1: the reporter returned
        int fatal, errors, warnings;
    };
    // A number its group does not know is replaced by an internal error with a number of its own:
    // 1080 gives 4001, 2050 gives 4002 and 3050 gives 4003. The counter of the original group
    // still rises. 2050 ends the link although it lies among the errors, while 3050 returns. A
    // number outside the three groups, such as 4001, gives 4000 and ends the link with no summary
    // and no count.
    const Case cases[] = {
        {1008, {}, "Error(L1008) : Command line syntax error\n" + kSummary1, 1, 1, 0, 0},
        {1012, {"b.obj", "a.obj"},
         "Error(L1012) : MCU information mismatch\n               File 'b.obj' and file 'a.obj'\n" + kSummary1, 1, 1,
         0, 0},
        {1031, {"x.asm:3:", "X", "a.obj", "y.asm:", "X", "b.obj"},
         "Error(L1031) : Public symbols are duplicated\n"
         "               x.asm:3: note: Public symbol 'X' in the file a.obj\n"
         "               y.asm: note: Public symbol 'X' in the file b.obj\n" +
             kSummary1,
         1, 1, 0, 0},
        {1036, {"S", 1, 0x20, 0x10},
         "Error(L1036) : The absolute address for the section (S) is illegal\n"
         "               Bank number 1, Section start addr 20H, length 10H\n" +
             kSummary1,
         1, 1, 0, 0},
        {1037, {"S", "a.obj", "T", "b.obj"},
         "Error(L1037) : Two sections are overlapped\n               Section 'S' in the file 'a.obj'\n"
         "               Section 'T' in the file 'b.obj'\n" +
             kSummary1,
         1, 1, 0, 0},
        {1080, {}, "QLINK Internal Error (4001) : error message is not defined !!\n" + kSummary1, 1, 1, 0, 0},
        {2002, {"p", "a.obj", "e", "b.obj"},
         "Error(L2002) : Symbol type mismatch\n               Public symbol 'p' in the file a.obj\n"
         "               External symbol 'e' in the file b.obj\n",
         -1, 0, 1, 0},
        {2003, {"x.asm:7:"},
         "Error(L2003) : Variable is defined out of RAM bank0\n\t\t\t   x.asm:7: note: Extension instructions or "
         "indirect addressing should be used\n",
         -1, 0, 1, 0},
        {2050, {}, "QLINK Internal Error (4002) : error message is not defined !!\n" + kSummary1, 1, 0, 1, 0},
        {3017, {"XYZ"}, "Warning(L3017):unrecognized option \"/XYZ\"\n", -1, 0, 0, 1},
        {3012, {"b.obj", "a.obj"},
         "Warning(L3012) : MCU RAM information mismatch\n               File 'b.obj' and file 'a.obj'\n", -1, 0, 0, 1},
        {3050, {}, "QLINK Internal Error (4003) : error message is not defined !!\n", -1, 0, 0, 1},
        {4001, {}, "QLINK Internal Error (4000) : error message is not defined !!\n", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new harness per case, because output and counters would otherwise add up over the
        // table.
        linktest::Harness h;
        int rc = h.Run([&] { ReportMessage(h.ls, c.number, std::span<const MsgArg>(c.args)); });
        EXPECT_EQ(rc, c.rc) << c.number;
        EXPECT_EQ(h.out, c.out) << c.number;
        EXPECT_EQ(h.ls.fatalCount, c.fatal) << c.number;
        EXPECT_EQ(h.ls.errorCount, c.errors) << c.number;
        EXPECT_EQ(h.ls.warningCount, c.warnings) << c.number;
    }
}

TEST(LinkMessages, ListsKeepErrorsAndWarnings) {
    linktest::Harness h;
    ReportMessage(h.ls, 2002, {"p", "a.obj", "e", "b.obj"});
    ReportMessage(h.ls, 3017, {"Q"});
    ASSERT_EQ(h.ls.symbolErrorList.size(), 1u);
    // The message and its two continuation lines are kept as a single entry, so the list holds one
    // string with three line ends.
    EXPECT_EQ(std::count(h.ls.symbolErrorList[0].begin(), h.ls.symbolErrorList[0].end(), '\n'), 3);
    ASSERT_EQ(h.ls.generalList.size(), 1u);
    EXPECT_EQ(h.ls.generalList[0], "Warning(L3017):unrecognized option \"/Q\"\n");
}

TEST(LinkMessages, SuppressedWarningsAreNeitherPrintedNorCounted) {
    struct Case {
        uint32_t flag;
        uint32_t number;
    };
    // Two flags cover more than one number: kFlagNoW3002 also silences 3003, and kFlagFwCrossCmg
    // silences both 3008 and 3009.
    const Case cases[] = {{binder::kFlagNoW3001, 3001}, {binder::kFlagNoW3002, 3002}, {binder::kFlagNoW3002, 3003},
                          {binder::kFlagNoW3005, 3005}, {binder::kFlagNoW3011, 3011}, {binder::kFlagNoW3012, 3012},
                          {binder::kFlagNoW3015, 3015}, {binder::kFlagNoW3016, 3016}, {binder::kFlagFwCrossCmg, 3008},
                          {binder::kFlagFwCrossCmg, 3009}};
    for (const Case& c : cases) {
        linktest::Harness h;
        h.ls.flags |= c.flag;
        // The same four arguments serve every number in the table, whatever its text makes use of.
        ReportMessage(h.ls, c.number, {"a", "b", "c", "d"});
        EXPECT_EQ(h.out, "") << c.number;
        EXPECT_EQ(h.ls.warningCount, 0) << c.number;
        // Repeating the call on the same state with the flag cleared shows that the flag caused
        // the silence, and not a number that prints nothing anyway.
        h.ls.flags &= ~c.flag;
        ReportMessage(h.ls, c.number, {"a", "b", "c", "d"});
        EXPECT_EQ(h.ls.warningCount, 1) << c.number;
    }
}

TEST(LinkMessages, UnresolvedExternalsAreListedPerModule) {
    linktest::Harness h;
    binder::Module* a = binder::NewModule(h.ls, "a.obj");
    binder::Module* b = binder::NewModule(h.ls, "b.obj");
    // Nothing but its address is used: an external counts as resolved as soon as its target is not
    // null.
    binder::Public pub;
    auto add = [](binder::Module* m, const char* name, uint16_t type, binder::Public* target) {
        auto e = std::make_unique<binder::External>();
        e->name = name;
        e->type = type;
        e->target = target;
        m->externals.push_back(std::move(e));
    };
    add(a, "x", 0, nullptr);
    add(a, "resolved", 0, &pub);
    add(a, "table", 30, nullptr);  // a const-ROM table is no exception
    add(b, "y", 4, nullptr);
    // One call without arguments walks the modules in order and reports each unresolved external
    // on its own line. Each line counts as an error and becomes an entry of its own in the list,
    // hence 3 and 3.
    ReportMessage(h.ls, 2001);
    EXPECT_EQ(h.out,
              "Error(L2001) : Unresolved external symbol 'x' in file 'a.obj'\n"
              "Error(L2001) : Unresolved external symbol 'table' in file 'a.obj'\n"
              "Error(L2001) : Unresolved external symbol 'y' in file 'b.obj'\n");
    EXPECT_EQ(h.ls.errorCount, 3);
    EXPECT_EQ(h.ls.symbolErrorList.size(), 3u);
}

TEST(LinkMessages, FatalErrorEndsTheMapFileWithItsTextAndTheSummary) {
    bltest::TempDir dir;
    linktest::Harness h;
    // Stands for a link that has already begun its map file, so that the fatal end has a map to
    // complete.
    h.ls.flags |= binder::kFlagMap | binder::kFlagMapCreated;
    // The earlier content must be gone afterwards: the check below wants the version line at
    // position 0.
    h.ls.mapName = dir.Write("p.MAP", "map so far\n");
    EXPECT_EQ(h.Run([&] { ReportMessage(h.ls, 1008); }), 1);
    // The map is written afresh with the state reached so far, then the message and the summary.
    std::string map = dir.Read("p.MAP");
    const std::string tail = "Error(L1008) : Command line syntax error\n" + kSummary1;
    EXPECT_EQ(map.rfind("\nLinker Version 8.8.1.250507\n", 0), 0u) << map;
    // Guards the subtraction below. Sizes are unsigned, so a map shorter than the tail would wrap
    // to a huge start position.
    ASSERT_GE(map.size(), tail.size());
    EXPECT_EQ(map.substr(map.size() - tail.size()), tail);
    // The map is put in its place whole: no temporary file of it is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"p.MAP"});
}

TEST(LinkMessages, MapFileThatCannotBeWrittenIsReportedOnce) {
    bltest::TempDir dir;
    linktest::Harness h;
    h.ls.flags |= binder::kFlagMap | binder::kFlagMapCreated;
    // The directory does not exist, so creating the map fails while message 1008 is being
    // reported.
    h.ls.mapName = dir / "missing/p.MAP";
    EXPECT_EQ(h.Run([&] { ReportMessage(h.ls, 1008); }), 1);
    // The failure is a second fatal error raised from within the first. Both are counted, giving a
    // total of 2, but just the text of 1024 reaches the output, once.
    EXPECT_EQ(h.out, "Error(L1024) : Unable to create the map file '" + h.ls.mapName +
                         "'\n\nTotal 2 error(s), Total 0 Warning(s)\n");
}

TEST(LinkMessages, StoredTextsFitTheirBuffersInEveryLanguage) {
    const plat::StringTable& t = binder::LinkerStrings();
    // Probes the numbers from 0 to 4999 and skips those the table does not hold, so a newly added
    // text is checked without a change here.
    for (plat::LangId lang : {plat::kLangEnglish, plat::kLangTraditionalChinese, plat::kLangSimplifiedChinese})
        for (uint32_t id = 0; id < 5000; ++id)
            if (t.Contains(id)) {
                EXPECT_LE(t.Find(id, lang).text.size(), binder::kMessageTextMax) << id << " " << lang;
            }
}

TEST(LinkMessages, TranslationsKeepTheConversionsInOrder) {
    // Arguments are matched to conversions by position. If a translation swapped %s and %d, a text
    // could meet %d and the conversion would be left unfilled in the output.
    bltest::ExpectTranslationsKeepConversions(binder::LinkerStrings(), 5000);
}

TEST(LinkMessages, StoreFollowsTheUiLanguageWithEnglishWhereATextHasNone) {
    // The language is read when the store is loaded. It is set back before the lookups, which
    // still give the Chinese text, and later tests find English again.
    plat::SetUiLanguage(plat::kLangSimplifiedChinese);
    binder::LinkState ls;
    binder::LoadMessages(ls);
    plat::SetUiLanguage(plat::kLangEnglish);
    EXPECT_EQ(binder::LookupMessage(ls, 1008), "Error(L%d) : 命令行语法错误\n");
    // This number has no Chinese text, so the English one fills its place.
    EXPECT_EQ(binder::PlainText(ls, 22), "V8.8");
    EXPECT_EQ(binder::PlainText(ls, 21), "");  // not held
}

TEST(LinkMessages, FormatText) {
    struct Case {
        const char* format;
        std::vector<MsgArg> args;
        std::string out;
        size_t used;
    };
    // A conversion takes the next argument in turn. %% and the unknown %q take none, so "%q %d"
    // uses 1. A text meeting %d is used up although the conversion stays as written, so nothing is
    // left for the %s after it. -1 under %u reads as 2 to the 32nd power less 1, and %c takes a
    // number as a character code or the first character of a text.
    const Case cases[] = {
        {"%d|%u|%x|%X", {-1, -1, 255, 255}, "-1|4294967295|ff|FF", 4},
        {"%04X %02xh %3d%%", {0x1F, 10, 7}, "001F 0ah   7%", 3},
        {"[%s] [%5s] [%-4s] [%.2s]", {"ab", "ab", "ab", "abc"}, "[ab] [   ab] [ab  ] [ab]", 4},
        {"%s", {42}, "42", 1},
        {"%d and %s", {"text"}, "%d and %s", 1},  // a text for a number stays as it stands
        {"%s %s", {"one"}, "one %s", 1},          // no argument left
        {"%q %d", {5}, "%q 5", 1},
        {"%c%c", {65, "bc"}, "Ab", 2},
        {"%ld %lX", {70000, 0x12345}, "70000 12345", 2},
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so a count that was not written would show.
        size_t used = 99;
        EXPECT_EQ(binder::FormatText(c.format, c.args, &used), c.out) << c.format;
        EXPECT_EQ(used, c.used) << c.format;
    }
}

TEST(LinkMessages, FormattedMessagesAreCutKeepingTheLineEnd) {
    std::string longName(3000, 'n');
    std::vector<MsgArg> args{longName};
    std::string s = binder::FormatText("Error '%s'\n", args);
    // The 3000-character name is cut so that the whole text, its line end included, exactly fills
    // the limit. Without the line end the next message would run on in the same line.
    EXPECT_EQ(s.size(), binder::kFormatBufferMax);
    EXPECT_EQ(s.back(), '\n');
    // Never inside a UTF-8 sequence.
    std::string wide;
    for (int i = 0; i < 500; ++i) wide += "字";
    // One character takes 3 bytes here. Of the 10 allowed, 1 is kept for the line end, and the
    // remaining 9 hold three whole characters.
    std::string cut = binder::CutText(wide + "\n", 10);
    EXPECT_EQ(cut, "字字字\n");
}

} // namespace
