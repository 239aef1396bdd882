#include "platform/msgbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/env.h"

using namespace plat;
using ::testing::ElementsAre;

namespace {

using bltest::ScopedEnv;

// Every test leaves the sinks as it found them: none installed.
class MessageSink : public ::testing::Test {
protected:
    void TearDown() override {
        SetGuiSink(nullptr);
        SetCommandLineLog(nullptr);
    }
};

} // namespace

TEST(MessageFlags, DefaultAnswerPerFlagSet) {
    struct Case {
        uint32_t flags;
        int want;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // beyond the last button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {0x0000000F, IDOK},             // unknown button set
        {MB_YESNO | 0x0F00, IDYES},     // unknown default button
        {MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND, IDNO},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.flags), c.want) << std::hex << c.flags;

    EXPECT_THAT(std::vector<int>(ButtonsOf(MB_YESNOCANCEL).begin(), ButtonsOf(MB_YESNOCANCEL).end()),
                ElementsAre(IDYES, IDNO, IDCANCEL));
    EXPECT_THAT(std::vector<int>(ButtonsOf(0xE).begin(), ButtonsOf(0xE).end()), ElementsAre(IDOK));
}

TEST(MessageFlags, LogLineIsOneLine) {
    struct Case {
        const char *text, *want;
    } cases[] = {
        {"Firmware download OK!", "MessageBox:Firmware download OK!"},
        {"a.c\n\nThis file has been modified", "MessageBox:a.c\\n\\nThis file has been modified"},
        {"x\r\ny\rz", "MessageBox:x\\ny\\nz"},
        {"", "MessageBox:"},
        {"中文", "MessageBox:中文"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageLogLine(c.text), c.want);
}

TEST_F(MessageSink, RecorderRecordsAndAnswersFromItsQueue) {
    MessageRecorder rec{IDNO, IDRETRY};
    EXPECT_EQ(MessageBox("Save changes?", "Benchline", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(std::string("Connect again?"), "ICE", MB_RETRYCANCEL), IDRETRY);
    // Queue empty: the default button.
    EXPECT_EQ(MessageBox("Rebuild?", "Benchline", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    rec.QueueAnswer(IDOK);
    EXPECT_EQ(MessageBox("Rebuild?", "Benchline", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    EXPECT_EQ(MessageBox(nullptr, nullptr), IDOK);

    auto m = rec.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].text, "Save changes?");
    EXPECT_EQ(m[0].caption, "Benchline");
    EXPECT_EQ(m[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(m[0].answer, IDNO);
    EXPECT_EQ(m[2].answer, IDCANCEL);
    EXPECT_EQ(m[3].answer, IDOK);
    EXPECT_EQ(m[4].text, "");
    EXPECT_EQ(m[4].caption, "Error");
    EXPECT_EQ(m[4].flags, MB_OK);

    rec.Clear();
    EXPECT_EQ(rec.count(), 0u);
}

TEST_F(MessageSink, RecorderWinsOverEverySinkAndNests) {
    int guiCalls = 0;
    std::vector<std::string> log;
    SetGuiSink([&](const MessageRequest&) { return ++guiCalls, IDOK; });
    SetCommandLineLog([&](std::string_view line) { log.emplace_back(line); }, 0);

    MessageRecorder outer;
    MessageBox("one", "c", MB_OK);
    {
        MessageRecorder inner{IDNO};
        EXPECT_EQ(MessageBox("two", "c", MB_YESNO), IDNO);
        EXPECT_THAT(inner.texts(), ElementsAre("two"));
    }
    MessageBox("three", "c", MB_OK);
    EXPECT_THAT(outer.texts(), ElementsAre("one", "three"));
    EXPECT_EQ(guiCalls, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(MessageSink, RecordersDestroyedOutOfOrderLeaveNoDanglingSink) {
    auto outer = std::make_unique<MessageRecorder>();
    auto inner = std::make_unique<MessageRecorder>();
    outer.reset();
    MessageBox("to inner", "c", MB_OK);
    EXPECT_EQ(inner->count(), 1u);
    inner.reset();

    MessageRecorder last;
    MessageBox("to last", "c", MB_OK);
    EXPECT_THAT(last.texts(), ElementsAre("to last"));
}

TEST_F(MessageSink, RecorderIsThreadSafe) {
    MessageRecorder rec;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) EXPECT_EQ(MessageBox("msg", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(rec.count(), 1600u);
}

TEST_F(MessageSink, CommandLineLogWritesTheLineAndTakesItsAnswer) {
    std::vector<std::string> log;
    // The IDE answers 0 in command-line mode, so that a Yes/No question is not answered No.
    SetCommandLineLog([&](std::string_view line) { log.emplace_back(line); }, 0);
    EXPECT_EQ(MessageBox("Save?\nNow", "Benchline", MB_YESNO | MB_DEFBUTTON2), 0);
    EXPECT_THAT(log, ElementsAre("MessageBox:Save?\nNow"));

    // Without a fixed answer: the default button.
    SetCommandLineLog([&](std::string_view line) { log.emplace_back(line); });
    EXPECT_EQ(MessageBox("Retry?", "c", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(log.size(), 2u);

    // Leaving command-line mode falls back to standard error (QXMSGBOX or no GUI sink).
    SetCommandLineLog(nullptr, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("after", "c", MB_YESNO), IDYES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MessageBox:after\n");
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MessageSink, CommandLineLogMayShowAMessageItself) {
    std::vector<std::string> log;
    SetCommandLineLog([&](std::string_view line) {
        log.emplace_back(line);
        if (log.size() == 1) MessageBox("nested", "c", MB_OK);
    });
    EXPECT_EQ(MessageBox("outer", "c", MB_OK), IDOK);
    EXPECT_THAT(log, ElementsAre("MessageBox:outer", "MessageBox:nested"));
}

TEST_F(MessageSink, EnvironmentLogOverridesTheGuiSink) {
    int guiCalls = 0;
    SetGuiSink([&](const MessageRequest&) { return ++guiCalls, IDCANCEL; });
    ScopedEnv env("QXMSGBOX", "log");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("Detect program counter overflow.(0123h)\nCheck", "Benchline",
                         MB_OKCANCEL | MB_ICONWARNING),
              IDOK);
    EXPECT_EQ(MessageBox("second", "c", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MessageBox:Detect program counter overflow.(0123h)\\nCheck\nMessageBox:second\n");
    EXPECT_EQ(guiCalls, 0);
}

TEST(MessageFlags, ButtonTextsPerLanguage) {
    struct Case {
        int answer;
        uint16_t language;
        const char* text;
    } cases[] = {
        {IDOK, kLangEnglish, "OK"},
        {IDNO, kLangSimplifiedChinese, "否(&N)"},
        {IDCANCEL, kLangTraditionalChineseNeutral, "取消"},
        {IDRETRY, kLangSimplifiedChinese, "重试(&R)"},
        {IDRETRY, kLangTraditionalChineseNeutral, "重試(&R)"},
        {IDTRYAGAIN, kLangEnglish, "&Try Again"},
        {IDCONTINUE, 1028, "&Continue"},  // a language without texts of its own: English
        {IDYES, 0, "&Yes"},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerButtonText(c.answer, c.language), c.text) << c.answer << " " << c.language;
}

TEST_F(MessageSink, GuiSinkGetsTheRequestWhenNoLogIsAsked) {
    ScopedEnv env("QXMSGBOX", nullptr);
    std::vector<std::string> seen;
    SetGuiSink([&](const MessageRequest& r) {
        seen.push_back(std::string(r.caption) + "|" + std::string(r.text) + "|" + std::to_string(r.flags));
        // A GUI sink may show a message of its own (a nested dialog): no lock is held.
        if (seen.size() == 1) MessageBox("nested", "n", MB_OK);
        return IDNO;
    });
    EXPECT_EQ(MessageBox("Reload?", "Benchline", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_THAT(seen, ElementsAre("Benchline|Reload?|36", "n|nested|0"));
    // The buttons' language goes with the request.
    uint16_t language = 0;
    SetGuiSink([&](const MessageRequest& r) { return language = r.languageId, IDOK; });
    MessageBoxEx("Saved", "Benchline", MB_OK, kLangSimplifiedChinese);
    EXPECT_EQ(language, kLangSimplifiedChinese);

    // Removed: standard error and the default answer; nobody waits.
    SetGuiSink(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox("headless", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MessageBox:headless\n");
}
