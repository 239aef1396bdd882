// The console's commands against a stand-in IDE on the console channel: the text typed, the
// requests that reach the IDE's window, and what the console shows of the IDE's replies.
#include <gtest/gtest.h>

#include "dbgconsole/console.h"
#include "peer.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "consolechan/consolechannel.h"

namespace {

using namespace dbgtest;
using namespace shell::console;
using dbgconsole::Console;

std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) out += plat::StrPrintf("%02x", c);
    return out;
}

// A request as the table writes it: the number, a colon and its payload taken apart.
std::string Describe(const Sent& r) {
    std::string out = std::to_string(r.number) + ":";
    switch (r.number) {
    case kReqBreakAdd:
        EXPECT_EQ(r.data.size(), kBreakSpecSize);
        return out + DecodeBreakSpec(r.data);
    case kReqDumpRom:
    case kReqDumpRam: {
        auto d = DecodeDumpRequest(r.data);
        EXPECT_EQ(r.data.size(), kDumpRequestSize);
        return d ? out + plat::StrPrintf("%d,%d,%d", d->address, d->count, d->pageOrBank) : out + "?";
    }
    case kReqWriteRam: {
        auto w = DecodeRamWrite(r.data);
        EXPECT_EQ(r.data.size(), kRamWriteSize);
        if (!w) return out + "?";
        for (size_t i = size_t(w->count); i < w->data.size(); ++i) EXPECT_EQ(w->data[i], 0) << "unused fill bytes are zero";
        return out + plat::StrPrintf("%d,%d,%s,%d,", w->bank, w->address, w->symbol.c_str(), w->count) +
               Hex(std::string(w->data.begin(), w->data.begin() + std::min<long>(w->count, 1024)));
    }
    case kReqGo:
    case kReqJump: {
        auto v = DecodeInt32(r.data);
        EXPECT_EQ(r.data.size(), 4u);
        return out + (v ? std::to_string(*v) : "?");
    }
    case kReqTrace:
    case kReqTraceLong: {
        auto v = DecodeCount16(r.data);
        EXPECT_EQ(r.data.size(), 2u);
        return out + (v ? std::to_string(*v) : "?");
    }
    default:
        return out + Hex(r.data);
    }
}

std::string Requests(const std::vector<Sent>& list) {
    std::string out;
    for (const Sent& r : list) out += (out.empty() ? "" : " | ") + Describe(r);
    return out;
}

std::string Words(uint16_t start, std::initializer_list<uint16_t> words) { return EncodeRomDump(start, words); }

const std::string kWordHead = "\n         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n";
const std::string kByteHead = "\n      0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F \n";

struct Case {
    const char* line;
    std::vector<Reply> replies;  // the IDE's answers to the line's request
    std::string requests;        // what reached the IDE
    std::string shown;           // the text the line added to the window
    bool ok = true;              // the command counted as succeeded
};

class ConsoleCommands : public ConsoleFixture {};

TEST_F(ConsoleCommands, EveryCommandSendsItsRequestAndShowsTheReply) {
    StartConsole(runDir_.path() + "/demo");
    const std::string syntaxBp = "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowBreak);
    const std::vector<Case> cases = {
        // Program memory: words from the program counter, from an address, with a range.
        {"DB", {{kAnsRomDump, Words(0x10, {})}}, "6:-1,16,0", kWordHead + " 0010 :" + [] {
             std::string cells;
             for (int i = 0; i < 16; ++i) cells += " XXXX";
             return cells;
         }()},
        {"db 100", {{kAnsDone, {}}}, "6:256,16,0", ""},
        {"DB 1.100", {{kAnsDone, {}}}, "6:256,16,1", ""},
        {"DB 5,8", {{kAnsRomDump, Words(5, {1, 2, 3, 4, 5, 6, 7, 0xABCD})}}, "6:5,8,0",
         kWordHead + " 0000 : XXXX XXXX XXXX XXXX XXXX 0001 0002 0003 0004 0005 0006 0007 ABCD XXXX XXXX XXXX"},
        {"DB 5", {{kAnsRomDump, Words(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}}, "6:5,16,0",
         kWordHead + " 0000 : XXXX XXXX XXXX XXXX XXXX 0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B\n"
                     " 0010 : 000C 000D 000E 000F 0010 XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX XXXX"},
        {"DB 100,2001", {}, "", "\n    ROM bank Out of range ", false},
        {"DB 100,2000", {{kAnsDone, {}}}, "6:256,8192,0", ""},
        {"DB 12345", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowDumpRom), false},
        {"DB 100,", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowDumpRom), false},
        // Data memory: the rows labelled from the address, not the bank.
        {"DR 1.40", {{kAnsRamDump, std::string("\x01\x02\xFF", 3)}}, "17:64,16,1",
         kByteHead + " 40 : 01 02 FF XX XX XX XX XX XX XX XX XX XX XX XX XX"},
        {"DR 62,3", {{kAnsRamDump, std::string("\x0A\x0B\x0C", 3)}}, "17:98,3,0",
         kByteHead + " 60 : XX XX 0A 0B 0C XX XX XX XX XX XX XX XX XX XX XX"},
        {"DR 20,101", {}, "", "\n    RAM bank Out of range ", false},
        {"DR", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowDumpRam), false},
        // Breakpoints.
        {"BP -L", {{kAnsBreakList, {}}}, "4:", "\n        NO BREAK POINT   "},
        {"BP -L", {{kAnsBreakList, EncodeText("+ {C,100h,,}\r\n- {D/W,.x,,}\r\ncut")}}, "4:",
         "\n 1:   + {C,100h,,}\r\n 2:   - {D/W,.x,,}\r\n"},
        {"BP -C *", {{kAnsDone, {}}}, "1:2a", ""},
        {"BP -C 1 2 3", {{kAnsDone, {}}}, "1:010203", ""},
        {"bp -e 4", {{kAnsDone, {}}}, "2:04", ""},
        {"BP -D FF", {{kAnsDone, {}}}, "3:ff", ""},
        {"BP -D 100", {}, "", syntaxBp, false},
        {"BP -C", {}, "", syntaxBp, false},
        {"BP -X 1", {}, "", syntaxBp, false},
        {"BP -L 1", {}, "", syntaxBp, false},
        {"BP C,100h", {{kAnsDone, {}}}, "5:C,100h,,", ""},
        {"BP c,r,100H", {{kAnsDone, {}}}, "5:C,100H,,", ""},
        {"BP D,RW,.counter,5Ah", {{kAnsDone, {}}}, "5:D/RW,.counter,5Ah,", ""},
        {"BP d,w,1x0x,00001111b,01x1", {{kAnsDone, {}}}, "5:D/W,1x0x,00001111b,01x1", ""},
        {"BP C,demo.c!.49", {{kAnsDone, {}}}, "5:C,demo.c!.49,,", ""},
        {"BP C,W,100h", {}, "", syntaxBp, false},
        {"BP D,100h", {}, "", syntaxBp, false},
        {"BP C,100h,", {}, "", syntaxBp, false},
        {"BP C 100h", {}, "", syntaxBp, false},
        {"BP C", {}, "", syntaxBp, false},
        {"BP C,100h", {{kAnsError, EncodeText("Syntax error!")}}, "5:C,100h,,", "\nSyntax error!", false},
        // Fills by symbol and by address.
        {"FA .buffer \"AB\"", {{kAnsDone, {}}}, "7:0,0,.buffer,2,4142", ""},
        {"FA main.c!.buf \"x y\"", {{kAnsDone, {}}}, "7:0,0,main.c!.buf,3,782079", ""},
        {"FB 2.60 1 2 ff", {{kAnsDone, {}}}, "7:2,96,,3,0102ff", ""},
        {"FA 60 \"\"", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowFillString), false},
        {"FB .9x 1", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowFillBytes), false},
        {"FB 60 100", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowFillBytes), false},
        {"FB .x 1", {{kAnsError, EncodeText("Unable to find the symbol!")}}, "7:0,0,.x,1,01",
         "\nUnable to find the symbol!", false},
        // Jump, steps, resets, trace.
        {"JP 12", {{kAnsDone, {}}}, "9:18", ""},
        {"JP", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowJump), false},
        {"S", {{kAnsStepResult, EncodeStepResult({0x0123, 0x40, 0x5A})}}, "12:", "\n    PC=0123h   STATUS=40h   ACC=5Ah "},
        {"S -I", {{kAnsDone, {}}}, "12:", ""},
        {"S -V", {{kAnsDone, {}}}, "14:", ""},
        {"S -O", {{kAnsDone, {}}}, "13:", ""},
        {"S -X", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowStep), false},
        {"R", {{kAnsDone, {}}}, "10:", ""},
        {"POR", {{kAnsError, EncodeText("Power-on Reset has fails!")}}, "11:", "\nPower-on Reset has fails!", false},
        {"R 1", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowReset), false},
        {"TR", {{kAnsTraceList, {}}}, "16:5", "\nNO TRACE DATA"},
        {"TR 70000", {{kAnsTraceList, EncodeText("0010 NOP\r\n")}}, "16:4464", "\n0010 NOP\r\n"},
        {"TR -L", {{kAnsDone, {}}}, "15:5", ""},
        {"TR -L 3", {{kAnsDone, {}}}, "15:3", ""},
        {"TR x", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowTrace), false},
        {"WES", {{kAnsRunEnded, {}}}, "22:", ""},
        {"WES and more", {{kAnsRunEnded, {}}}, "22:", ""},
        // Lines that send nothing.
        {"D", {}, "", "\n    Invalid Command ", false},
        {"; a comment", {}, "", ""},
        {"", {}, "", ""},
        {"H x", {}, "", "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowHelp), false},
        {"FA 60 \"AB", {}, "", "\n    Unterminated string", false},
        // An answer that never comes.
        {"DB 10", {{0x0999, {}}}, "6:16,16,0", "\n    Command Time out", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (!c.requests.empty()) peer_->Queue(c.replies);
        EXPECT_EQ(Enter(c.line), c.shown);
        EXPECT_EQ(Requests(peer_->Take()), c.requests);
        EXPECT_EQ(console_->lastResult() != 0, c.ok);
        EXPECT_EQ(console_->flags() & (dbgconsole::AwaitingReply | dbgconsole::TargetRunning), 0u);
    }
}

TEST_F(ConsoleCommands, HelpListsEveryCommandWithItsUsage) {
    StartConsole(runDir_.path() + "/demo");
    const std::string shown = Enter("h");
    EXPECT_TRUE(peer_->Take().empty());
    ASSERT_EQ(shown.substr(0, 1), "\n");
    EXPECT_EQ(shown.find("\t*Command :  ! Repeat a previous command \n\t   Usage :  !dd    dd=0 ~19. \n"), 1u) << shown;
    EXPECT_NE(shown.find("\t*Command :  ; Comment \n\t   Usage :  ;                          \n"), std::string::npos);
    EXPECT_EQ(shown.find("WES"), std::string::npos) << "the listing holds rows 0 to 17";
    size_t lines = 0;
    for (size_t at = 0; (at = shown.find("\t*Command :  ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 18u);
}

TEST_F(ConsoleCommands, AGoLetsOnlyResetsAndTheWaitThroughUntilTheTargetStops) {
    StartConsole(runDir_.path() + "/demo");
    peer_->Queue({{kAnsRunning, {}}});
    EXPECT_EQ(Enter("GO"), "");
    EXPECT_EQ(Requests(peer_->Take()), "8:-1");
    EXPECT_TRUE(console_->flags() & dbgconsole::TargetRunning);
    EXPECT_EQ(Enter("GO 20"), "\n    Can not run 'GO' command in emulation mode");
    EXPECT_EQ(Enter("DR 60"), "\n    Can not run 'DR' command in emulation mode");
    EXPECT_TRUE(peer_->Take().empty());

    // The wait returns once the IDE reports the stop, sent later from its own thread.
    peer_->Queue({{kAnsRunning, {}}});
    peer_->SendLater({kAnsRunEnded, {}}, 1);
    EXPECT_EQ(Enter("WES"), "");
    EXPECT_EQ(Requests(peer_->Take()), "22:");
    EXPECT_FALSE(console_->flags() & dbgconsole::TargetRunning);

    // A run to an address, stopped by a reset of the console.
    peer_->Queue({{kAnsRunning, {}}});
    Enter("GO 1A");
    EXPECT_EQ(Requests(peer_->Take()), "8:26");
    peer_->Queue({{kAnsDone, {}}});
    EXPECT_EQ(Enter("R"), "");
    EXPECT_EQ(Requests(peer_->Take()), "10:");
    EXPECT_FALSE(console_->flags() & dbgconsole::TargetRunning);
    EXPECT_EQ(console_->lastResult(), 1);
}

TEST_F(ConsoleCommands, RequestsNeedAProjectAndTheIde) {
    StartConsole("");
    EXPECT_EQ(Enter("DB"), "\n    NO project for debug");
    EXPECT_EQ(Enter("LF x"), "\n    NO project for debug");
    EXPECT_EQ(Enter("W -S"), "\n    NO project for debug");
    EXPECT_TRUE(peer_->Take().empty());
    EXPECT_TRUE(console_->flags() & dbgconsole::NoProject);
    EXPECT_EQ(host_.title, "");
}

// The texts follow the user's language: English, Traditional or Simplified Chinese; a command's
// syntax reads the same in all three.
TEST_F(ConsoleCommands, TheTextsComeInTheUsersLanguage) {
    struct Restore {
        plat::LangId was = plat::GetUiLanguage();
        ~Restore() { plat::SetUiLanguage(was); }
    } restore;
    const struct {
        plat::LangId lang;
        const char* noProject;
        const char* mode;
    } cases[] = {{plat::kLangEnglish, "\n    NO project for debug", "Normal"},
                 {plat::kLangTraditionalChinese, "\n    沒有可除錯的專案", "一般"},
                 {plat::kLangSimplifiedChinese, "\n    没有可调试的项目", "普通"}};
    StartConsole("");
    for (const auto& c : cases) {
        plat::SetUiLanguage(c.lang);
        EXPECT_EQ(Enter("DB"), c.noProject) << c.lang;
        EXPECT_EQ(console_->ModeText(), c.mode) << c.lang;
        EXPECT_EQ(Enter("R 1"), std::string("\n    ") + dbgconsole::Text(61258) + "R                          \n") << c.lang;
    }
    plat::SetUiLanguage(plat::kLangSimplifiedChinese);
    EXPECT_EQ(dbgconsole::Text(61258), "语法错误:");
    EXPECT_EQ(dbgconsole::UsageText(dbgconsole::kRowReset), "R                          \n");
    EXPECT_EQ(dbgconsole::Text(61217), "VARNEL DBGCONSOLE Ver 1.01 \n");
}

TEST_F(ConsoleCommands, AConsoleWithoutTheIdeSaysSo) {
    StartConsole(runDir_.path() + "/demo", false);
    EXPECT_EQ(Enter("GO"), "\n    Can not find QX-IDE");
    EXPECT_EQ(Enter("BP -L"), "\n    Can not find QX-IDE");
    EXPECT_EQ(console_->lastResult(), 0);
}

TEST_F(ConsoleCommands, AnIdeThatGoesDuringTheSendIsReportedAtOnce) {
    StartConsole(runDir_.path() + "/demo");
    host_.windowGone = true;
    const uint64_t before = host_.NowMs();
    EXPECT_EQ(Enter("DB"), "\n    Can not find QX-IDE");
    EXPECT_LT(host_.NowMs() - before, uint64_t(dbgconsole::kReplyWaitMs)) << "no wait for an answer that cannot come";
    EXPECT_EQ(console_->flags() & dbgconsole::AwaitingReply, 0u);
}

TEST_F(ConsoleCommands, TheIdeTellsTheConsoleToCloseAndQuitTellsTheIde) {
    StartConsole(runDir_.path() + "/demo");
    peer_->Queue({{kAnsClose, {}}, {kAnsDone, {}}});
    Enter("R");
    EXPECT_EQ(host_.closes, 1);
    peer_->Take();
    EXPECT_EQ(Enter("Q"), "");
    EXPECT_EQ(Requests(peer_->Take()), "0:");
    EXPECT_EQ(host_.closes, 2);
    EXPECT_EQ(Enter("Q now"), "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowQuit));
}

TEST_F(ConsoleCommands, AProjectPathFromTheIdeReplacesTheProject) {
    StartConsole(runDir_.path() + "/demo");
    // The path arrives as the answer to a request: the folder becomes the working folder.
    peer_->Queue({{kAnsProjectPath, EncodeText(runDir_.path() + "/other")}, {kAnsDone, {}}});
    Enter("R");
    EXPECT_EQ(console_->project(), runDir_.path() + "/other");
    EXPECT_EQ(host_.title, runDir_.path() + "/other.prj");
    // The project file of the IDE beside the name is the one the title names.
    runDir_.Write("mine.pjtx", "<QXIDE/>");
    peer_->Queue({{kAnsProjectPath, EncodeText(runDir_.path() + "/mine")}, {kAnsDone, {}}});
    Enter("R");
    EXPECT_EQ(console_->project(), runDir_.path() + "/mine");
    EXPECT_EQ(host_.title, runDir_.path() + "/mine.pjtx");
    char buf[4096];
    ASSERT_TRUE(::getcwd(buf, sizeof buf));
    EXPECT_EQ(std::string(buf), runDir_.path());
    peer_->Queue({{kAnsProjectPath, EncodeText("")}});
    Enter("R");
    EXPECT_TRUE(console_->flags() & dbgconsole::NoProject);
    EXPECT_EQ(host_.title, "");
}

// ---------------------------------------------------------------- history

TEST_F(ConsoleCommands, TheHistoryHoldsTheLastTwentyLinesAndRecallsThem) {
    StartConsole(runDir_.path() + "/demo");
    EXPECT_EQ(Enter("!"), "\n    No Command in history buffer ");
    EXPECT_EQ(Enter("HIS"), "\n    No Command in history buffer ");
    EXPECT_EQ(Enter("! 21"), "\n    Syntax error:" + dbgconsole::UsageText(dbgconsole::kRowRecall));
    for (int i = 0; i < 21; ++i) {
        peer_->Queue({{kAnsDone, {}}});
        Enter(plat::StrPrintf("JP %X", i));
    }
    peer_->Take();
    const std::vector<std::string> history = console_->History();
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "JP 14\n");
    EXPECT_EQ(history.back(), "JP 1\n") << "the 21st line replaced the oldest";

    const std::string his = Enter("HIS");
    EXPECT_EQ(his.rfind("\n    0 : JP 14\n    1 : JP 13\n", 0), 0u) << his;
    EXPECT_NE(his.find("    19 : JP 1\n"), std::string::npos);
    EXPECT_EQ(his.find("    20 :"), std::string::npos);
    EXPECT_EQ(console_->History().size(), 20u) << "HIS is not recorded";

    // ! 1 is the newest line, ! 0 the oldest of the full ring; the recalled line runs at once.
    peer_->Queue({{kAnsDone, {}}});
    EXPECT_EQ(Enter("!1"), "\n    Run Previous command:  JP 14\n");
    EXPECT_EQ(Requests(peer_->Take()), "9:20");
    peer_->Queue({{kAnsDone, {}}});
    Enter("! 0");
    EXPECT_EQ(Requests(peer_->Take()), "9:2") << "JP 1 dropped out when JP 14 ran again";
    peer_->Queue({{kAnsDone, {}}});
    Enter("! 4");
    EXPECT_EQ(Requests(peer_->Take()), "9:19");
}

TEST_F(ConsoleCommands, RecallZeroNeedsAFullRing) {
    StartConsole(runDir_.path() + "/demo");
    EXPECT_EQ(Enter("D"), "\n    Invalid Command ");
    EXPECT_EQ(console_->History(), std::vector<std::string>{"D\n"}) << "an unknown command is recorded";
    EXPECT_EQ(Enter("! 0"), "\n    No Command in history buffer ");
    Enter("FA 1 \"x");
    EXPECT_EQ(console_->History().front(), "FA 1 \"x\n") << "an unterminated string is recorded";
    Enter("; note");
    Enter("");
    EXPECT_EQ(console_->History().size(), 2u) << "comments and empty lines are not";
}

// ---------------------------------------------------------------- the reader and the hint

TEST(ConsoleTokens, TheLineSplitsIntoWordsPunctuationAndQuotedStrings) {
    struct Row {
        const char* line;
        std::vector<std::string> tokens;  // quoted strings in <>
    };
    const std::vector<Row> rows = {
        {"DB 5,8\n", {"DB", "5", ",", "8"}},
        {"!12\n", {"!", "12"}},
        {"BP C,demo.c!.49\n", {"BP", "C", ",", "demo.c!.49"}},
        {"FA .b \"A B\" x\n", {"FA", ".b", "<A B>", "x"}},
        {"FA .b \"A\n", {"FA", ".b", "<\">", "A"}},
        {"DB 1;x\n", {"DB", "1", ";", "x"}},
        {"\t  R\t\n", {"R"}},
        {"GO", {}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> got;
        for (const dbgconsole::Token& t : Console::Tokenize(r.line)) got.push_back(t.kind == 2 ? "<" + t.text + ">" : t.text);
        EXPECT_EQ(got, r.tokens) << r.line;
    }
}

TEST(ConsoleHint, TheHintNamesTheCommandsThatFitTheWordTyped) {
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"D", "DB   DR   "},
        {"d", "DB   DR   "},
        {"W", "W   WES   "},
        {"W ", "W   " + dbgconsole::UsageText(dbgconsole::kRowWrite)},
        {"DB 100", "DB   " + dbgconsole::UsageText(dbgconsole::kRowDumpRom)},
        {"WE", "WES   WES       \n"},
        {"!", "!   " + dbgconsole::UsageText(dbgconsole::kRowRecall)},
        {"!12", dbgconsole::UsageText(dbgconsole::kRowRecall)},
        {"X", "Invalid Command "},
        {"", ""},
        {" DB", ""},
    };
    for (const auto& [text, hint] : rows) EXPECT_EQ(Console::CommandHint(text), hint) << text;
}

TEST(ConsoleStartLine, TheCommandLineNamesTheIdeWindowAndTheProject) {
    struct Row {
        const char* text;
        bool ok;
        plat::Hwnd ide;
        std::string project;
        std::vector<std::string> messages;
    };
    const std::string fail = "Get QX-IDE Command Line FAIL";
    const std::vector<Row> rows = {
        {"/Prj=/home/u/my proj/demo /HIDE=0000ABCD", true, 0xABCD, "/home/u/my proj/demo", {}},
        {"/prj=/p/demo /HIDE=00000010", true, 0x10, "/p/demo", {}},
        {"/HIDE=0001F00D", true, 0x1F00D, "", {}},
        {"", false, 0, "", {fail}},
        {"demo", false, 0, "", {fail}},
        {"/Prj=/p/demo", false, 0, "", {"/HIDE  option FAIL", fail}},
        {"/HIDE=00AB /Prj=/p/demo", false, 0, "", {"/HIDE  option FAIL", fail}},
        {"/Prj=/p/demo /HIDE=window", false, 0, "", {"get QX-IDE HWND FAIL", fail}},
        {"/Prj=/p/demo /HIDE=", false, 0, "", {"get QX-IDE HWND FAIL", fail}},
    };
    for (const Row& r : rows) {
        const dbgconsole::StartLine s = dbgconsole::ParseStartLine(r.text);
        EXPECT_EQ(s.ok, r.ok) << r.text;
        EXPECT_EQ(s.messages, r.messages) << r.text;
        if (!r.ok) continue;
        EXPECT_EQ(s.ide, r.ide) << r.text;
        EXPECT_EQ(s.project, r.project) << r.text;
    }
}

} // namespace
