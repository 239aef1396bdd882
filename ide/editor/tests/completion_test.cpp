// The completion list, the call the cursor is in, the parameter tip's emphasis and the expression
// under a point, over a small source of symbols.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "editor/completion.h"

namespace {

using editor::CompletionItem;
using editor::CompletionList;

// The tests drive CompletionList through a CompletionSource whose two callbacks return fixed
// symbols, count the lookups and note the expression asked for. Update takes the text before the
// cursor: a plain word goes to visible, while a text with a member operator goes to members with
// the part before the operator. The remaining tests check the free functions that find the call,
// the argument and the expression in source text, with lines and columns counted from zero.
std::vector<std::string> Names(const CompletionList& l) {
    std::vector<std::string> out;
    for (const CompletionItem& i : l.Items()) out.emplace_back(i.name.begin(), i.name.end());
    return out;
}

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The failed prefix is shared between lists, so one left by an earlier test could suppress
        // a lookup here.
        CompletionList::LastFailedPrefix().clear();
        source.visible = [this](const std::string&, int) -> std::optional<std::vector<CompletionItem>> {
            ++lookups;
            return std::vector<CompletionItem>{{u"point", 1, 2, u"struct P point"},
                                               {u"PortA", 1, 2, u"char PortA"},
                                               {u"print", 2, 1, u"void print(int x, char y)"},
                                               {u"count", 1, 2, u"int count"}};
        };
        source.members = [this](const std::string&, int, std::u16string_view e) -> std::optional<std::vector<CompletionItem>> {
            ++lookups;
            expression = std::u16string(e);
            if (e != u"point" && e != u"q") return std::nullopt;
            // The members are handed out as y, x, so the expected x, y shows that the list sorts
            // them.
            return std::vector<CompletionItem>{{u"y", 1, 2, u"int y"}, {u"x", 1, 2, u"int x"}};
        };
    }
    editor::CompletionSource source;
    CompletionList list;
    int lookups = 0;
    std::u16string expression;
};

// Matching ignores case, as "pR" finds print, but sorting does not: PortA comes before point
// because capitals sort first. An empty text shows no list.
TEST_F(CompletionTest, TheListHoldsTheSymbolsOrMembersThatStartWithTheWord) {
    struct Case {
        std::u16string text;
        bool shown;
        std::vector<std::string> names;
        std::u16string expression;
    };
    const Case cases[] = {
        {u"p", true, {"PortA", "point", "print"}, u""},
        {u"pR", true, {"print"}, u""},
        {u"point.", true, {"x", "y"}, u"point"},
        {u"q->", true, {"x", "y"}, u"q"},
        {u"q->x", true, {"x"}, u"q"},
        {u"count.", false, {}, u"count"},
        {u"", false, {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CompletionList::LastFailedPrefix().clear();
        // The visible callback does not set the expression, so the value from the case before
        // would remain.
        expression.clear();
        EXPECT_EQ(list.Update(c.text, "a.c", 3, source), c.shown);
        if (c.shown) {
            EXPECT_EQ(Names(list), c.names);
        }
        EXPECT_EQ(expression, c.expression);
    }
    // The selection keeps within the list.
    list.Update(u"p", "a.c", 3, source);
    EXPECT_EQ(list.Selection(), 0);
    list.Move(-1);
    EXPECT_EQ(list.Selection(), 0);
    list.Move(5);
    EXPECT_EQ(list.Selection(), 2);
    ASSERT_NE(list.Selected(), nullptr);
    EXPECT_EQ(list.Selected()->tip, u"void print(int x, char y)");
    EXPECT_EQ(list.LongestName(), 5u);
}

TEST_F(CompletionTest, AWordLongerThanOneThatFoundNothingIsNotLookedUp) {
    EXPECT_FALSE(list.Update(u"zz", "a.c", 0, source));
    EXPECT_EQ(lookups, 1);
    // "zzz" begins with the failed "zz", so it cannot match anything either and the lookup count
    // stays at 1.
    EXPECT_FALSE(list.Update(u"zzz", "a.c", 0, source));
    EXPECT_FALSE(list.Update(u"zzzq", "a.c", 0, source));
    EXPECT_EQ(lookups, 1);
    // Another word is looked up, and a hit forgets the failure.
    EXPECT_TRUE(list.Update(u"c", "a.c", 0, source));
    EXPECT_EQ(lookups, 2);
    EXPECT_TRUE(CompletionList::LastFailedPrefix().empty());
    EXPECT_TRUE(list.Update(u"co", "a.c", 0, source));
    // A hit is not reused: the longer word "co" asks the source again.
    EXPECT_EQ(lookups, 3);
}

// The list keeps copies: what the source handed out may go as soon as the list is filled.
TEST_F(CompletionTest, TheItemsOutliveTheRecordsTheyWereCopiedFrom) {
    auto records = std::make_unique<std::vector<CompletionItem>>(std::vector<CompletionItem>{{u"alpha", 2, 1, u"int alpha(void)"}});
    source.visible = [&](const std::string&, int) -> std::optional<std::vector<CompletionItem>> { return *records; };
    ASSERT_TRUE(list.Update(u"al", "a.c", 0, source));
    // The callback reads through this pointer, so from here on the list has only its own copies to
    // answer from.
    records.reset();
    ASSERT_NE(list.Selected(), nullptr);
    EXPECT_EQ(list.Selected()->tip, u"int alpha(void)");
}

TEST(CompletionIcons, EachKindHasTheClassViewsImage) {
    const std::pair<int, int> cases[] = {{3, 0}, {4, 0}, {2, 1}, {8, 4}, {6, 3}, {7, 3}, {1, 2}, {9, 2}, {0, -1}, {12, -1}};
    for (auto [kind, icon] : cases) EXPECT_EQ(editor::CompletionIcon(kind, false), icon) << kind;
    // For kind 5 the second argument decides the image.
    EXPECT_EQ(editor::CompletionIcon(5, true), 1);
    EXPECT_EQ(editor::CompletionIcon(5, false), 4);
}

// A position is the line and column of the open parenthesis, then the argument index. In "f(g(1,
// 2), " the inner call is closed, so its comma does not count and the cursor is at argument 1 of
// f. The two-line case counts one comma on each line and gives 2. A cursor inside a comment is in
// no call.
TEST(CallStart, TheOpenParenthesisAndTheArgumentTheCursorIsAt) {
    struct Case {
        std::vector<std::u16string> lines;
        int line, column;
        std::optional<std::vector<int>> at;  // line, column, argument
    };
    const Case cases[] = {
        {{u"  print(a, "}, 0, 11, std::vector<int>{0, 7, 1}},
        {{u"f(g(1, 2), "}, 0, 11, std::vector<int>{0, 1, 1}},
        {{u"f(g(1, "}, 0, 7, std::vector<int>{0, 3, 1}},
        {{u"x = f(1,", u"      2, "}, 1, 9, std::vector<int>{0, 5, 2}},
        {{u"a; b, c"}, 0, 7, std::nullopt},
        {{u"f(a, // b, "}, 0, 11, std::nullopt},
        {{u"no call"}, 0, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lines[static_cast<size_t>(c.line)].begin(), c.lines[static_cast<size_t>(c.line)].end()));
        auto r = editor::FindCallStart([&](int l) { return c.lines[static_cast<size_t>(l)]; }, c.line, c.column);
        // An assertion, because the value of c.at is read below once r is known to hold one.
        ASSERT_EQ(r.has_value(), c.at.has_value());
        if (!r) continue;
        EXPECT_EQ((std::vector<int>{r->line, r->column, r->argument}), *c.at);
    }
}

// The pair is a start and an exclusive end. Argument 0 covers "int x" at 6 to 11; argument 1
// starts right after the comma, so its 12 to 19 includes the space. An argument past the last
// gives an empty range at the end of the tip, 20.
TEST(ParameterTip, TheArgumentAtTheCursorIsEmphasised) {
    std::u16string tip = u"print(int x, char y)";
    EXPECT_EQ(editor::ParameterEmphasis(tip, 0), std::make_pair(6, 11));
    EXPECT_EQ(editor::ParameterEmphasis(tip, 1), std::make_pair(12, 19));
    EXPECT_EQ(editor::ParameterEmphasis(tip, 2), std::make_pair(20, 20));
    EXPECT_EQ(editor::ParameterEmphasis(u"f(void)", 0), std::make_pair(2, 6));
}

// The path runs left from the name under the point but never right of it: on the a of "p->a.bc"
// the result is "p->a". A dot with no name before it is left out.
TEST(ExpressionAt, NamesWithTheirMemberPath) {
    struct Case {
        std::u16string line;
        int at;
        std::u16string expression;
        int start;
    };
    const Case cases[] = {
        {u"  x = p->a.b + 1;", 11, u"p->a.b", 6},
        {u"  x = p->a.bc + 1;", 6, u"p", 6},
        {u"  x = p->a.bc + 1;", 9, u"p->a", 6},
        {u"  s.field", 5, u"s.field", 2},
        {u"  .x", 3, u"x", 3},
        {u"  a + b", 4, u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        int start = 0;
        EXPECT_EQ(editor::ExpressionAt(c.line, c.at, &start), c.expression);
        if (!c.expression.empty()) {
            EXPECT_EQ(start, c.start);
        }
    }
}

// Here the text ends at the cursor and keeps a trailing "." or "->", the form that Update takes.
// With no name before the cursor the text is empty and the start equals the column.
TEST(CompletionText, TheNameBeforeTheCursorWithItsMemberPath) {
    const std::tuple<std::u16string, int, std::u16string, int> cases[] = {
        {u"  x = co", 8, u"co", 6},   {u"  x = p.", 8, u"p.", 6},   {u"  x = p->", 9, u"p->", 6},
        {u"  x = p->a.b", 12, u"p->a.b", 6}, {u"  x = p->a.b", 10, u"p->a", 6}, {u"x = 1 + ", 8, u"", 8},
        {u"  .x", 4, u"x", 3},
    };
    for (const auto& [line, column, text, start] : cases) {
        int at = -1;
        EXPECT_EQ(editor::CompletionTextBefore(line, column, &at), text) << column;
        EXPECT_EQ(at, start);
    }
}

} // namespace
