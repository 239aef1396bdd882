// The message sink: every message box of a program goes through MessageBox(), which hands it to
// the sink in force and returns the answer (the button pressed).
//
// Sinks, first match wins:
//   1. a MessageRecorder alive in this process (tests);
//   2. the command-line log a program installs (SetCommandLineLog): it gets "MessageBox:<text>";
//   3. QXMSGBOX=log in the environment: "MessageBox:<text>" on standard error;
//   4. the GUI sink a Qt program installs (SetGuiSink);
//   5. otherwise standard error as in 3.
// 1, 2, 3 and 5 never wait for a person. Except where a command-line log names a fixed answer,
// they answer with the default button of the flags (DefaultAnswer).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace plat {

// Buttons (the low 4 bits).
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons.
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button.
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;
// Modality and placement; only a GUI sink gives them a meaning.
inline constexpr uint32_t MB_APPLMODAL = 0x0000;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_TASKMODAL = 0x2000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;
inline constexpr uint32_t MB_TOPMOST = 0x40000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// The answers of the buttons the flags name, left to right. An unknown button set is MB_OK.
std::span<const int> ButtonsOf(uint32_t flags);
// The answer of the default button; a default button beyond the last one is the first.
int DefaultAnswer(uint32_t flags);

// The product's name: the title of a box that has none of its own.
inline constexpr std::string_view kProductName = "Benchline";

// The language-neutral id of Traditional Chinese, which message boxes take for their buttons
// (with kLangEnglish and kLangSimplifiedChinese; 0 leaves the choice to the sink).
inline constexpr LangId kLangTraditionalChineseNeutral = 0x7C04;

// The text of the button that gives `answer`, in the language; English for any other language.
std::string AnswerButtonText(int answer, uint16_t languageId);

// Shows a message and returns the answer. A null text is "", a null caption "Error".
int MessageBox(std::string_view text, std::string_view caption = "Error", uint32_t flags = MB_OK);
int MessageBox(const char* text, const char* caption = nullptr, uint32_t flags = MB_OK);
// The same with the language of the buttons' texts.
int MessageBoxEx(std::string_view text, std::string_view caption, uint32_t flags, uint16_t languageId);

struct MessageRequest {
    std::string_view text;
    std::string_view caption;
    uint32_t flags;
    uint16_t languageId = 0;
};

// The GUI program's dialog; an empty function removes it. It is called without any lock of ours
// held (it may run a nested event loop), from whatever thread called MessageBox.
using GuiSink = std::function<int(const MessageRequest&)>;
void SetGuiSink(GuiSink sink);

// In a module: the message entry of the program that loaded it (text, its size, caption, its
// size, flags), through which the module's own GUI sink can show its messages as the program's;
// null in the program itself or when the program exports none.
using HostMessageFn = int (*)(const char*, size_t, const char*, size_t, uint32_t);
HostMessageFn HostMessageEntry();

// Command-line mode: log receives the line "MessageBox:<text>" (the text as it is, line breaks
// included). The answer is `answer` when given, else the default button's. An empty log
// function leaves command-line mode. Calls to log are serialised.
using MessageLog = std::function<void(std::string_view line)>;
void SetCommandLineLog(MessageLog log, std::optional<int> answer = std::nullopt);

// The line the standard-error sink writes for a text: "MessageBox:" and the text with every line
// break (CR LF, LF or CR) written as the two characters "\n", so that one message is one line.
std::string MessageLogLine(std::string_view text);

// Tests: while alive, takes every message (from any thread), records it and answers from the
// scripted queue, then with the default button once the queue is empty. Recorders nest: the newest
// is in force, and destroying it brings back the one before (destroy them in reverse order).
class MessageRecorder {
public:
    struct Message {
        std::string text;
        std::string caption;
        uint32_t flags = 0;
        int answer = 0;
        uint16_t languageId = 0;
    };

    MessageRecorder();
    explicit MessageRecorder(std::initializer_list<int> answers);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void QueueAnswer(int answer);
    std::vector<Message> messages() const;
    std::vector<std::string> texts() const;
    size_t count() const;
    void Clear();  // forgets the messages; queued answers stay

private:
    friend int MessageBoxEx(std::string_view, std::string_view, uint32_t, uint16_t);
    int Take(std::string_view text, std::string_view caption, uint32_t flags, uint16_t languageId);

    MessageRecorder* previous_ = nullptr;
    std::deque<int> answers_;
    std::vector<Message> messages_;
};

} // namespace plat
