/*
 * Checks how text is cut into lines, sections and comma fields, with tables of input and expected
 * result. Joined puts brackets around each part, so one string comparison covers the number of
 * parts, their order and their blanks. The section test runs FindSection over one shared list of
 * lines and varies only the name and the starting index.
 */
#include "chipcfg/lines.h"

#include <gtest/gtest.h>

#include <string>

namespace chipcfg {
namespace {

// The brackets keep an empty part visible: no parts give "", one empty part gives "[]".
std::string Joined(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::string_view p : parts) out += "[" + std::string(p) + "]";
    return out;
}

TEST(ChipCfgLines, LinesAndTheirContent) {
    struct Case {
        const char* text;
        const char* lines;
    };
    const Case cases[] = {
        {"", ""},
        {"\n", "[]"},
        {"a\r\nb", "[a][b]"},
        {"a\r\r\n\nb\n", "[a\r][][b]"},  // one '\r' belongs to the line end
        {"a\rb\n", "[a\rb]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Joined(ReadConfigLines(c.text)), c.lines) << c.text;

    EXPECT_EQ(LineContent("  STACK, 8 ; depth ; more"), "STACK, 8");
    EXPECT_EQ(LineContent("\t; only a comment"), "");
    EXPECT_EQ(LineContent(" 'a;b', 1"), "'a") << "a quote does not hide the comment";
}

TEST(ChipCfgLines, SectionNames) {
    struct Case {
        const char* line;
        const char* name;  // nullptr: no section line
    };
    const Case cases[] = {
        {"[BODY]", "BODY"},      {" \t[Program] ; x", "Program"}, {"[ICE_TYPE]]x", "ICE_TYPE"},
        {"[]", ""},              {"[BODY", nullptr},              {"x[BODY]", nullptr},
        {"\r[BODY]", nullptr},   {"", nullptr},                   {"[a;b]", "a;b"},
    };
    // An empty name and no name are different results: "[]" opens a section named "", while
    // "[BODY" opens none.
    for (const Case& c : cases) {
        std::optional<std::string_view> name = SectionName(c.line);
        if (c.name) {
            ASSERT_TRUE(name) << c.line;
            EXPECT_EQ(*name, c.name) << c.line;
        } else {
            EXPECT_FALSE(name) << c.line;
        }
    }
}

// A section runs from after its section line to the next line that opens one; the first of its
// name from the line asked for on.
TEST(ChipCfgLines, TheLinesOfASection) {
    // By index, "[program] ; c" is 2 and " [MISC]" is 6, so the first PROGRAM section is [3, 6).
    // "[BODY" at 4 lacks its ']' and counts as content, which is also why BODY searched from 1 is
    // not found.
    const std::vector<std::string_view> lines = {"[BODY]", "a", "[program] ; c", "b", "[BODY", "c", " [MISC]",
                                                 "d",      "[PROGRAM]", "e"};
    struct Case {
        const char* name;
        size_t from;
        std::optional<size_t> begin, end;
    } cases[] = {
        {"BODY", 0, 1, 2}, {"PROGRAM", 0, 3, 6}, {"PROGRAM", 3, 9, 10}, {"misc", 0, 7, 8}, {"VERSION", 0, {}, {}},
        {"BODY", 1, {}, {}},
    };
    for (const Case& c : cases) {
        std::optional<chipcfg::SectionRange> r = chipcfg::FindSection(lines, c.name, c.from);
        // Presence is compared first, so the dereferences below are reached only when both sides
        // hold a value.
        ASSERT_EQ(r.has_value(), c.begin.has_value()) << c.name << " " << c.from;
        if (!r) continue;
        EXPECT_EQ(r->begin, *c.begin) << c.name << " " << c.from;
        EXPECT_EQ(r->end, *c.end) << c.name << " " << c.from;
    }
}

TEST(ChipCfgLines, CommaFields) {
    // The old entry shows that the vector is cleared before it is filled.
    std::vector<std::string_view> fields{"stale"};
    // Blanks are kept, and a comma inside quotes cuts like any other, so the quoted text ends up
    // in two fields.
    CutCommaFields("reg, PSW ,0Ah,'0=C,1=Z'", fields);
    EXPECT_EQ(Joined(fields), "[reg][ PSW ][0Ah]['0=C][1=Z']");
    CutCommaFields("", fields);
    EXPECT_EQ(Joined(fields), "[]");
    CutCommaFields(",", fields);
    EXPECT_EQ(Joined(fields), "[][]");
}

} // namespace
} // namespace chipcfg
