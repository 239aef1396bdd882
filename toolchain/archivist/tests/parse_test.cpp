// The command-line parser: tokens, the commands and their lists, and every parse error.
#include "archivist/parse.h"

#include <gtest/gtest.h>

#include "archivist/messages.h"
#include "testing/tempdir.h"

namespace {

using namespace archivist;

// Quotes group text without ending a token, so x"y z"w comes out as the single token "xy zw". A
// bare "" still yields an empty token, while a run of blanks yields none.
TEST(Parse, TokensSplitOnBlanksAndTabsWithQuotedRuns) {
    EXPECT_EQ(SplitCommandTokens(" -a\t\"my lib.lib\"  a.obj \"\" x\"y z\"w "),
              (std::vector<std::string>{"-a", "my lib.lib", "a.obj", "", "xy zw"}));
    EXPECT_TRUE(SplitCommandTokens(" \t ").empty());
    // The backslash is an ordinary character here, not an escape, so Windows paths pass through
    // unchanged.
    EXPECT_EQ(SplitCommandTokens("C:\\dir\\a.obj"), std::vector<std::string>{"C:\\dir\\a.obj"});
}

TEST(Parse, CommandsTakeTheirArgumentsAndModifiers) {
    // One line mixes short and long switches. The same -r means different things by position:
    // after the add it becomes that command's modifier, after -o rep it sets replaceReport.
    ParsedLine line = ParseCommandLine(
        "-a lib a.obj b.obj -r --delete lib x.obj -s lib /? -o rep -r -g lib m.obj n.obj --show lib");
    // These two checks are fatal because the indexing below would run past the vector if a command
    // were lost.
    ASSERT_EQ(line.errorId, 0u) << line.errorArg;
    ASSERT_EQ(line.commands.size(), 6u);
    const auto& add = line.commands[0];
    EXPECT_EQ(add.action, CMD_ADD);
    EXPECT_EQ(add.library, "lib");
    EXPECT_EQ(add.objects, (std::vector<std::string>{"a.obj", "b.obj"}));
    EXPECT_TRUE(add.HasModifier(CMD_REMOVE));
    EXPECT_EQ(line.commands[1].deleteNames, std::vector<std::string>{"x.obj"});
    EXPECT_FALSE(line.commands[1].HasModifier(CMD_REMOVE));
    EXPECT_EQ(line.commands[2].showNames, std::vector<std::string>{"/?"});
    EXPECT_EQ(line.commands[3].action, CMD_OUTPUT);
    // The arguments of a get are split in half, names first and destination paths second: m.obj
    // n.obj gives one name and one path.
    EXPECT_EQ(line.commands[4].getNames, std::vector<std::string>{"m.obj"});
    EXPECT_EQ(line.commands[4].getPaths, std::vector<std::string>{"n.obj"});
    EXPECT_EQ(line.commands[5].action, CMD_SHOW);
    EXPECT_TRUE(line.commands[5].showNames.empty());
    EXPECT_EQ(line.reportFile, "rep");
    EXPECT_TRUE(line.replaceReport);
    EXPECT_TRUE(line.hasOutput);

    // The last output command names the report file.
    ParsedLine two = ParseCommandLine("-o first -r -s lib -o second");
    EXPECT_EQ(two.reportFile, "second");
    // The -r belonged to the first -o, and the second -o starts again without it.
    EXPECT_FALSE(two.replaceReport);
}

TEST(Parse, ErrorsStopTheWholeLine) {
    bltest::TempDir dir;
    // The parser looks at the disk for get destinations, so this file has to exist for the
    // kMsgDestinationExists case.
    std::string existing = dir.Write("there.obj", "x");
    struct Case {
        std::string line;
        uint32_t id;
        std::string arg;
    };
    // Three words after -g lib cannot be halved into names and paths, hence kMsgPathCount. In the
    // -o -r case the switch is not taken as a file name.
    const Case cases[] = {
        {"lib.lib -a", kMsgUnsupported, "lib.lib"},
        {"-A lib a.obj", kMsgUnsupported, "-A"},          // switches are compared exactly
        {"-r -a lib a.obj", kMsgUnsupported, "-r"},       // a modifier needs its command
        {"-a lib a.obj -r b.obj", kMsgUnsupported, "b.obj"},
        {"-o rep extra", kMsgUnsupported, "extra"},
        {"-a lib", kMsgMissingObjPath, ""},
        {"-a", kMsgMissingObjPath, ""},
        {"-d lib -s lib", kMsgMissingObjName, ""},
        {"-g lib", kMsgMissingObjName, ""},
        {"-g lib a.obj b.obj out.obj", kMsgPathCount, ""},
        {"-g lib a.obj " + existing, kMsgDestinationExists, existing},
        {"-s lib -o", kMsgMissingOutput, ""},
        {"-s lib -o -r", kMsgMissingOutput, ""},
    };
    for (const Case& c : cases) {
        ParsedLine line = ParseCommandLine(c.line);
        EXPECT_EQ(line.errorId, c.id) << c.line;
        EXPECT_EQ(line.errorArg, c.arg) << c.line;
        // Commands that parsed well before the error are dropped too, as with the show in "-s lib
        // -o", so a caller cannot run half a line.
        EXPECT_TRUE(line.commands.empty()) << c.line;
    }
    // The report file named before the error still receives it.
    EXPECT_EQ(ParseCommandLine("-o rep -d lib").reportFile, "rep");
}

} // namespace
