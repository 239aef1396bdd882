/*
 * Checks how counted lists of INI lines are read: a count key says how many numbered entries to
 * fetch, and the result tells whether they were all found. One test runs a table of small files
 * through ReadBodyLines; the other reads a different section from a loaded IniFile and swaps the
 * rule that reads the count.
 */
#include "chipinfo/bodylist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/numparse.h"
#include "testing/tempdir.h"

namespace {

uint32_t HexCount(std::string_view text) { return plat::StrToU32(text, 16).value; }

}  // namespace

// The one reader of the body lists that the IDE, voicebench and voiceload share.
TEST(BodyList, CountedEntries) {
    // An absent or zero count asks for nothing, so its empty list is still complete. With -1 the
    // first missing entry ends the list, and "2abc" counts as 2.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        bool complete;
    };
    const Case cases[] = {
        {"[Body]\ncount=2\nbody1=QXV1, 1\nbody2= QXV2 ,3\n", {"QXV1, 1", "QXV2 ,3"}, true},
        {"[Body]\ncount=0\nbody1=QXV1\n", {}, true},
        {"[Body]\nbody1=QXV1\n", {}, true},                        // no count: none
        {"[Body]\ncount=3\nbody1=QXV1\nbody3=QXV3\n", {"QXV1"}, false},  // a gap ends the list
        {"[Body]\ncount=2\nbody1=QXV1\nbody2=\n", {"QXV1"}, false},
        {"[Body]\ncount=-1\nbody1=QXV1\n", {"QXV1"}, false},     // read as a huge count
        {"[Body]\ncount=2abc\nbody1=A\nbody2=B\nbody3=C\n", {"A", "B"}, true},
        {"[Other]\ncount=1\nbody1=QXV1\n", {}, true},
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        dir.Write("VMCUInfo.INI", c.text);
        const auto got = chipinfo::ReadBodyLines(dir.path() + "/VMCUInfo.INI");
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->lines, c.lines) << c.text;
        EXPECT_EQ(got->complete, c.complete) << c.text;
    }
    // Only the missing file gives no result at all; a file without [Body] gave an empty list
    // above.
    EXPECT_FALSE(chipinfo::ReadBodyLines(dir.path() + "/missing.INI"));
    // A long entry is cut as a 512-character read would cut it.
    dir.Write("long.INI", "[Body]\ncount=1\nbody1=" + std::string(600, 'x') + "\n");
    EXPECT_EQ(chipinfo::ReadBodyLines(dir.path() + "/long.INI")->lines.at(0).size(), 511u);
}

TEST(BodyList, OtherSectionsAndCountRules) {
    bltest::TempDir dir;
    dir.Write("v.INI", "[Flash]\nflashcount=0x2\nflash1=1, 64\nflash2=2, 64, 128\n");
    plat::IniFile ini;
    ASSERT_TRUE(ini.Load(dir.path() + "/v.INI"));
    EXPECT_TRUE(chipinfo::ReadCountedLines(ini, "Flash", "flashcount", "flash").lines.empty());  // decimal: 0
    // Base 16 accepts the prefix, so "0x2" counts 2. Section and count key are written in another
    // case than in the file and still match.
    const auto hex = chipinfo::ReadCountedLines(ini, "flash", "FLASHCOUNT", "flash", HexCount);
    EXPECT_EQ(hex.lines, (std::vector<std::string>{"1, 64", "2, 64, 128"}));
    EXPECT_TRUE(hex.complete);
}
