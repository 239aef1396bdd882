// The runner's readers of its command line and of script lines.
#include <gtest/gtest.h>

#include "platform/strings.h"
#include "scriptrun.h"

namespace {

using scriptrun::CommandLineError;
using scriptrun::LineKind;

struct CmdCase {
    const char* text;
    CommandLineError error;
    bool receiver;
    uint32_t hwnd;
    bool all;
    const char* script;
};

TEST(ScriptRunCommandLine, Table) {
    const CmdCase cases[] = {
        {"/HIDE=0000abcd \"/p/make.mak\"", CommandLineError::None, true, 0xabcd, false, "/p/make.mak"},
        {"/HIDE=0000abcd /All \"/p/make.mak\"", CommandLineError::None, true, 0xabcd, true, "/p/make.mak"},
        {"/HIDE=0000ABCD < \"/p/x.mak\"", CommandLineError::None, true, 0xabcd, false, "/p/x.mak"},
        {"-All \"a.mak\"", CommandLineError::None, false, 0, true, "a.mak"},
        // The option is taken out wherever it stands; inside quotes it is part of a path.
        {"\"a.mak\" -All", CommandLineError::None, false, 0, true, "a.mak"},
        {"\"/work/All/a.mak\"", CommandLineError::None, false, 0, false, "/work/All/a.mak"},
        {"/all \"a.mak\"", CommandLineError::None, false, 0, false, "a.mak"},
        // The last double-quoted string is the script.
        {"\"first\" \"second.mak\"", CommandLineError::None, false, 0, false, "second.mak"},
        // "/HIDE=" counts only at the very start and in exact case.
        {" /HIDE=0000abcd \"a.mak\"", CommandLineError::None, false, 0, false, "a.mak"},
        {"/hide=0000abcd \"a.mak\"", CommandLineError::None, false, 0, false, "a.mak"},
        {"/HIDE=00000000 \"a.mak\"", CommandLineError::None, false, 0, false, "a.mak"},
        // "-All" before "/HIDE=" leaves it in front once taken out.
        {"/All/HIDE=0000abcd \"a.mak\"", CommandLineError::None, true, 0xabcd, true, "a.mak"},
        {"/HIDE=xyz \"a.mak\"", CommandLineError::BadHide, false, 0, false, ""},
        {"/HIDE=", CommandLineError::BadHide, false, 0, false, ""},
        {"/HIDE=0000abcd a.mak", CommandLineError::NoScript, true, 0xabcd, false, ""},
        {"\"a.mak", CommandLineError::NoScript, false, 0, false, ""},
        {"", CommandLineError::NoScript, false, 0, false, ""},
    };
    for (const CmdCase& c : cases) {
        SCOPED_TRACE(c.text);
        scriptrun::Options o;
        CommandLineError e = scriptrun::ParseCommandLine(c.text, &o);
        EXPECT_EQ(e, c.error);
        if (e == CommandLineError::BadHide) continue;
        EXPECT_EQ(o.hasReceiver, c.receiver);
        EXPECT_EQ(o.receiver, c.hwnd);
        EXPECT_EQ(o.rebuildAll, c.all);
        if (e == CommandLineError::None) {
            EXPECT_EQ(o.scriptPath, c.script);
        }
    }
}

TEST(ScriptRunLines, Classify) {
    const std::pair<const char*, LineKind> cases[] = {
        {"# a : \"b\"", LineKind::Comment},
        {":CheckBreak", LineKind::Control},
        {":Other", LineKind::Control},
        {"out.obj : \"in.asm\"", LineKind::Rule},
        {"faketool a:b", LineKind::Command},
        {"faketool a :b", LineKind::Command},
        {"", LineKind::Blank},
        {" \t", LineKind::Blank},
    };
    for (const auto& [line, kind] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(scriptrun::ClassifyLine(line), kind);
    }
    EXPECT_TRUE(scriptrun::IsCheckBreak(":checkbreak"));
    EXPECT_TRUE(scriptrun::IsCheckBreak(":CHECKBREAK \t"));
    EXPECT_FALSE(scriptrun::IsCheckBreak(":CheckBreaks"));
}

TEST(ScriptRunLines, RuleAndContinuation) {
    scriptrun::RuleHead rule;
    ASSERT_TRUE(scriptrun::ParseRuleLine("\t out/a.obj  : \"src/a b.asm\" \"/inc/x.h\"", &rule));
    EXPECT_EQ(rule.target, "out/a.obj");
    EXPECT_EQ(rule.deps, (std::vector<std::string>{"src/a b.asm", "/inc/x.h"}));
    EXPECT_FALSE(rule.more);  // a '/' inside quotes is part of a name

    // The link rule: the list starts on the next line.
    ASSERT_TRUE(scriptrun::ParseRuleLine("task.tsk :  /", &rule));
    EXPECT_EQ(rule.target, "task.tsk");
    EXPECT_TRUE(rule.deps.empty());
    EXPECT_TRUE(rule.more);

    std::vector<std::string> names;
    bool more = false;
    ASSERT_TRUE(scriptrun::ParseNames("x \"a.obj\" junk \"b.obj\" / \"ignored\"", &names, &more));
    EXPECT_EQ(names, (std::vector<std::string>{"a.obj", "b.obj"}));
    EXPECT_TRUE(more);

    EXPECT_FALSE(scriptrun::ParseRuleLine("t : \"open", &rule));
}

TEST(ScriptRunLines, SplitCommand) {
    scriptrun::CommandParts p;
    ASSERT_TRUE(scriptrun::SplitCommand("binder @\"/p/link.rsp\"", &p));
    EXPECT_EQ(p.program, "binder");
    EXPECT_FALSE(p.quoted);
    EXPECT_EQ(p.args, "@\"/p/link.rsp\"");

    ASSERT_TRUE(scriptrun::SplitCommand("\"/opt/cc dir/cc\" < /p/cmd.txt", &p));
    EXPECT_EQ(p.program, "/opt/cc dir/cc");
    EXPECT_TRUE(p.quoted);
    EXPECT_EQ(p.args, "< /p/cmd.txt");

    ASSERT_TRUE(scriptrun::SplitCommand("tool\t a  b", &p));
    EXPECT_EQ(p.program, "tool");
    EXPECT_EQ(p.args, " a  b");

    ASSERT_TRUE(scriptrun::SplitCommand("tool", &p));
    EXPECT_EQ(p.program, "tool");
    EXPECT_EQ(p.args, "");

    EXPECT_FALSE(scriptrun::SplitCommand("\"/no/close < x", &p));
}

TEST(ScriptRunMessages, FrameAndLanguages) {
    EXPECT_EQ(scriptrun::FormatMessage(scriptrun::kMsgNotFound, "cc", plat::kLangEnglish),
              "Error(B1002) : Command file 'cc' not found");
    EXPECT_EQ(scriptrun::FormatMessage(scriptrun::kMsgArgsTooLong, "", plat::kLangEnglish),
              "Error(B1004) : Command argument too long");
    // A '%' in the argument is shown as it is.
    EXPECT_EQ(scriptrun::FormatMessage(scriptrun::kMsgTimeOut, "/p/100%s", plat::kLangEnglish),
              "Error(B1005) : '/p/100%s' time out");
    for (plat::LangId lang : {plat::kLangTraditionalChinese, plat::kLangSimplifiedChinese}) {
        for (uint32_t n = 1; n <= 9; ++n) {
            SCOPED_TRACE(n);
            auto t = scriptrun::Strings().Find(n, lang);
            ASSERT_TRUE(t.found);
            EXPECT_NE(t.text, scriptrun::Strings().Load(n, plat::kLangEnglish));
            // The same conversions as the English text, so the argument lands where it should.
            EXPECT_EQ(t.text.find("%s") != std::string_view::npos,
                      scriptrun::Strings().Load(n, plat::kLangEnglish).find("%s") != std::string::npos);
        }
        EXPECT_EQ(scriptrun::FormatMessage(scriptrun::kMsgCannotExecute, "x", lang).rfind("Error(B1003) : ", 0), 0u);
    }
}

} // namespace
