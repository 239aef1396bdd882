// taskstamp: the stamped copy, the command line, and the built program's runs and messages.
#include "taskstamp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

// A task file: header, an image of 8 bytes, the tool-name trailer.
std::string Task(std::string_view chip) {
    std::string t("QLV8.8\0\0", 8);
    t += std::string("\x20\0\0\0\x08\0\0\0", 8);
    std::string name(16, '\0');
    name.replace(0, chip.size(), chip);
    t += name;
    t += "ABCDEFGH";
    t += std::string("MNEMOX\0\0\0\0\0\0\0\0\0\0", 16);
    return t;
}

TEST(TaskStamp, ChipNameFieldIsReplacedAndTheRestKept) {
    struct Case {
        const char* chip;
        std::string field;
    };
    const Case cases[] = {
        {"QX48C", std::string("QX48C\0\0\0\0\0\0\0\0\0\0\0", 16)},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},
        {"", std::string(16, '\0')},
    };
    std::string src = Task("LONGCHIPNAME1234");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        std::string out = taskstamp::StampedCopy(src, c.chip);
        ASSERT_EQ(out.size(), src.size());
        EXPECT_EQ(out.substr(16, 16), c.field);
        EXPECT_EQ(out.substr(0, 16), src.substr(0, 16));
        EXPECT_EQ(out.substr(32), src.substr(32));
    }
}

TEST(TaskStamp, CommandLineTakesTheLastThreeQuotedStrings) {
    taskstamp::Args a;
    ASSERT_TRUE(taskstamp::ParseCommandLine("/HIDE=0000abcd \"X\" \"QX1\" \"a b.tsk\" \"out.tsk\"", &a));
    EXPECT_EQ(a.receiver, 0xabcdu);
    EXPECT_EQ(a.chip, "QX1");
    EXPECT_EQ(a.source, "a b.tsk");
    EXPECT_EQ(a.destination, "out.tsk");
    ASSERT_TRUE(taskstamp::ParseCommandLine("/hide=0000abcd \"QX1\" \"a\" \"b\"", &a));
    EXPECT_EQ(a.receiver, 0u); // exact case only
    EXPECT_FALSE(taskstamp::ParseCommandLine("\"a\" \"b\"", &a));
    EXPECT_FALSE(taskstamp::ParseCommandLine("QX1 a.tsk b.tsk", &a));
}

struct Outcome {
    int exitCode = -1;
    std::vector<bltest::SinkRecord> records;
};

Outcome RunTool(const std::string& args, bool receiver = true) {
    Outcome o;
    bltest::ToolSink sink;
    if (receiver && !sink.Start()) {
        ADD_FAILURE() << sink.error();
        return o;
    }
    std::string text = (receiver ? sink.HideArg() + " " : "") + args;
    std::vector<std::string> argv = plat::CommandTextArgv(bltest::BinDir() + "/taskstamp", text);
    plat::RunOptions ro;
    plat::PassCommandText(ro.spawn, text);
    ro.timeoutMs = 20000;
    plat::RunResult r = plat::Run(argv, ro);
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    o.exitCode = r.exitCode;
    if (receiver) o.records = sink.Finish(300);
    return o;
}

TEST(TaskStampTool, StampsTheCopyAndSendsOnlyItsEnd) {
    bltest::TempDir dir;
    std::string src = dir.Write("prog.tsk", Task("QX48C10"));
    dir.Write("copy.tsk", "old");
    Outcome o = RunTool("\"QX48R30\" \"" + src + "\" \"" + (dir / "copy.tsk") + "\"");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(dir.Read("copy.tsk"), taskstamp::StampedCopy(Task("QX48C10"), "QX48R30"));
    ASSERT_EQ(o.records.size(), 1u);
    EXPECT_EQ(o.records[0].dwData, 0x80000000u);
    EXPECT_EQ(o.records[0].bytes, std::string("\0\0", 2));
}

TEST(TaskStampTool, MissingOrShortSourceFailsAndLeavesTheDestination) {
    bltest::TempDir dir;
    dir.Write("short.tsk", "QL1234");
    dir.Write("cut.tsk", Task("QX48C10").substr(0, 36));  // cut in its image
    for (const char* name : {"missing.tsk", "short.tsk", "cut.tsk"}) {
        SCOPED_TRACE(name);
        dir.Write("copy.tsk", "keep me");
        Outcome o = RunTool("\"QX48R30\" \"" + (dir / name) + "\" \"" + (dir / "copy.tsk") + "\"");
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(dir.Read("copy.tsk"), "keep me");
        ASSERT_EQ(o.records.size(), 2u);
        EXPECT_EQ(toolchan::KindOf(o.records[0].dwData), toolchan::kKindText);
        EXPECT_NE(toolchan::TextOf(o.records[0].bytes).find(name), std::string::npos);
        EXPECT_EQ(o.records[1].dwData, 0x80000000u);
        EXPECT_EQ(toolchan::ValueOf(o.records[1].bytes), 1);
    }
}

TEST(TaskStampTool, ADestinationThatIsTheSourceLeavesTheSourceAlone) {
    // The stamped copy would take the place of the task file it was made from.
    bltest::TempDir dir;
    std::string src = dir.Write("my tasks/prog.tsk", Task("QX48C10"));
    for (const std::string& dest : {src, dir / "my tasks/./prog.tsk"}) {
        SCOPED_TRACE(dest);
        Outcome o = RunTool("\"QX48R30\" \"" + src + "\" \"" + dest + "\"");
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(dir.Read("my tasks/prog.tsk"), Task("QX48C10"));
        ASSERT_EQ(o.records.size(), 2u);
        EXPECT_EQ(toolchan::TextOf(o.records[0].bytes), "'" + dest + "' is the source itself: the copy would replace it\n");
        EXPECT_EQ(toolchan::ValueOf(o.records[1].bytes), 1);
    }
}

TEST(TaskStampTool, WithoutReceiverAFailureIsWrittenToStandardError) {
    bltest::TempDir dir;
    std::string text = "\"Q\" \"" + (dir / "none.tsk") + "\" \"" + (dir / "o.tsk") + "\"";
    std::vector<std::string> argv = plat::CommandTextArgv(bltest::BinDir() + "/taskstamp", text);
    plat::RunOptions ro;
    plat::PassCommandText(ro.spawn, text);
    ro.spawn.mergeStderr = false;
    plat::RunResult r = plat::Run(argv, ro);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("none.tsk"), std::string::npos);
    EXPECT_FALSE(plat::FileExists(dir / "o.tsk"));
}

} // namespace
