// Splitting texts into tokens, and the list of the variables of one position.
#include <gtest/gtest.h>

#include "debugger/token.h"
#include "debugger/varlist.h"
#include "testing/tempdir.h"

using namespace debugger;

namespace {

// Checks how Ctoken cuts a text, how tool texts are translated and how a variable is found by its
// name. Step is one expected NextToken call: the answer is 1 when a further call is due and 0 for
// the last token, and the delimiter is the separator that ended the token, or 0. The steps of a
// case run in order on one Ctoken, which keeps its place between calls.
struct Step {
    int answer;
    const char* token;
    char delimiter;
};

TEST(Tokenizer, SplitsAtSeparatorsAndKeepsQuotedText) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<Step> steps;
    };
    // An unclosed quote gives a token of the quote mark alone, then the rest. A leading tab is
    // skipped, while the blank inside "x y" stays because it is no separator there.
    const Case cases[] = {
        {"arr[3]", "[]", {{1, "arr", '['}, {1, "3", ']'}, {0, "", 0}}},
        {"name", "[]", {{0, "name", 0}}},
        {"  \"a b\" c", " ", {{1, "a b", 0}, {0, "c", 0}}},
        {"\"open", " ", {{1, "\"", 0}, {0, "open", 0}}},
        {"a b,c", "", {{0, "a b,c", 0}}},
        {"\tx y;z", ";", {{1, "x y", ';'}, {0, "z", 0}}},
    };
    for (const Case& c : cases) {
        Ctoken t(c.text);
        for (const Step& s : c.steps) {
            EXPECT_EQ(t.NextToken(c.separators), s.answer) << c.text;
            EXPECT_EQ(t.Token(), s.token) << c.text;
            EXPECT_EQ(t.Delimiter(), s.delimiter) << c.text;
        }
    }
    Ctoken q("\"x\"");
    q.NextToken(" ");
    EXPECT_TRUE(q.Quoted());

    std::string longText(2000, 'a');
    longText += ",b";
    Ctoken t(longText);
    EXPECT_EQ(t.NextToken(","), 1);
    // A token is cut at 1023 characters and the other 977 are dropped: the next call resumes after
    // the comma, not inside the long run.
    EXPECT_EQ(t.Token().size(), 1023u);
    EXPECT_EQ(t.NextToken(","), 0);
    EXPECT_EQ(t.Token(), "b");
}

TEST(ToolText, TranslatedFromTheLanguageSectionOrKept) {
    bltest::TempDir dir;
    dir.Write("tools.lng", "[English]\nAssembler=Assembler\n[Deutsch]\nAssembler=Assemblierer\n");
    SetToolTextSource(dir / "tools.lng", "Deutsch");
    std::string t = "Assembler";
    TranslateToolText(t);
    EXPECT_EQ(t, "Assemblierer");
    t = "Linker";
    TranslateToolText(t);
    EXPECT_EQ(t, "Linker");
    // The text source outlives this test but the temporary folder does not, so it is reset for the
    // tests that follow.
    SetToolTextSource("", "");
}

TEST(VariableList, FirstOfANameExactCase) {
    VariableList v;
    v.RemoveAllEntries();
    ASSERT_TRUE(v.Add(std::nullopt, "x", 0x40, 0, 4, 1));
    // Both entries are named x; the one added first wins, so the search gives 0x40 and not 0x50.
    ASSERT_TRUE(v.Add(3, "x", 0x50, 0, 2, 0));
    uint16_t address = 0;
    const VariableEntry* e = nullptr;
    ASSERT_TRUE(v.FindName("x", address, &e));
    EXPECT_EQ(address, 0x40);
    EXPECT_EQ(e->type, 4);
    EXPECT_FALSE(v.FindName("X", address));
    v.RemoveAllEntries();
    EXPECT_FALSE(v.FindName("x", address));
}

} // namespace
