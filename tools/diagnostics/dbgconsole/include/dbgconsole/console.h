// The debug console: command lines typed at the prompt or read from a script, turned into requests
// to the IDE's debugger over the console channel, and the IDE's answers shown below the line. The
// console itself debugs nothing. What it needs of its window and of the channel it asks of its
// host, so that the same console runs in a window, at a terminal and against a test peer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace dbgconsole {

inline constexpr const char* kPrompt = "QX8>";
inline constexpr int kHistorySize = 20;
inline constexpr int kReplyWaitMs = 3000;

enum ConsoleFlags : uint32_t {
    LoadFileMode = 0x01,
    RecordMode = 0x02,
    RecallPending = 0x04,
    AwaitingReply = 0x10,
    ResultFileOpen = 0x20,
    TargetRunning = 0x40,
    NoProject = 0x80,
};

// Rows of the command table; a row names its command in messages and picks its usage text.
enum Row : int {
    kRowRecall = 0,
    kRowBreak,
    kRowDumpRom,
    kRowDumpRam,
    kRowFillString,
    kRowFillBytes,
    kRowGo,
    kRowJump,
    kRowHelp,
    kRowHistory,
    kRowLoadFile,
    kRowQuit,
    kRowReset,
    kRowPowerOnReset,
    kRowStep,
    kRowTrace,
    kRowWrite,
    kRowComment,
    kRowEmpty,
    kRowWaitStop,
    kRowCount
};

// The console's texts by their string ids (English).
std::string Text(uint32_t id);
std::string CommandName(int row);
std::string HelpText(int row);
std::string UsageText(int row);

class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // The IDE's main window by its class; 0 when there is none.
    virtual plat::Hwnd FindIde() = 0;
    virtual bool WindowAlive(plat::Hwnd hwnd) = 0;
    // Sends a request and returns once the IDE has handled it; its answers arrive (through
    // Console::OnCopyData) while this waits. False when the window was gone.
    virtual bool Send(plat::Hwnd ide, uint32_t dwData, std::string_view data) = 0;
    // Waits up to timeoutMs for answers on the channel, taking nothing else.
    virtual void WaitChannel(int timeoutMs) = 0;
    // Lets one pending window message be processed (a script between its lines).
    virtual void ProcessOneMessage() = 0;
    // Processes every window message for up to timeoutMs (the wait for the target's stop).
    virtual void ProcessMessages(int timeoutMs) = 0;
    // Closes the console's main window (posted, so the command in hand finishes first).
    virtual void CloseWindow() = 0;
    virtual int Message(const std::string& text, const std::string& caption, uint32_t flags) = 0;
    // The window's text, the status bar's mode pane and the title.
    virtual void AppendText(const std::string& text) = 0;
    virtual void SetModeText(const std::string& text) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual bool ChangeDirectory(const std::string& folder) = 0;
    virtual uint64_t NowMs() = 0;
};

// A host on the real window channel: the IDE found by its class, requests sent on the channel,
// message boxes through the program's message sink. Window text and status are the subclass's.
class ChannelHost : public ConsoleHost {
public:
    plat::Hwnd FindIde() override;
    bool WindowAlive(plat::Hwnd hwnd) override;
    bool Send(plat::Hwnd ide, uint32_t dwData, std::string_view data) override;
    void WaitChannel(int timeoutMs) override;
    void ProcessOneMessage() override;
    void ProcessMessages(int timeoutMs) override;
    int Message(const std::string& text, const std::string& caption, uint32_t flags) override;
    bool ChangeDirectory(const std::string& folder) override;
    uint64_t NowMs() override;
};

// A token of a command line: its text and kind (1 a word or punctuation, 2 a quoted string).
struct Token {
    std::string text;
    int kind = 1;
};

// The command line as the console starts from it.
struct StartLine {
    bool ok = false;
    plat::Hwnd ide = 0;
    std::string project;                // empty without "/Prj="
    std::vector<std::string> messages;  // the message boxes to show when not ok, in order
};
StartLine ParseStartLine(std::string_view text);

class Console {
public:
    explicit Console(ConsoleHost& host);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Start-up: the handle of the command line (replaced by the window found by class) and the
    // project; the banner and the first prompt.
    void Start(plat::Hwnd ide, const std::string& project);
    std::string Banner() const;

    // One line typed after the prompt (without the prompt): runs it, its answers, any recalled
    // line and any script it started. The caller shows the next prompt.
    void EnterLine(std::string_view line);

    // A message on the console's window (the IDE's answers).
    uint32_t OnCopyData(const plat::WindowMessage& m);
    void OnReply(uint16_t code, std::string_view data);

    // The status-bar hint for the text typed so far after the prompt.
    static std::string CommandHint(std::string_view text);

    // The project path (without extension); empty closes it.
    void SetProject(const std::string& path);
    // Closes the open script, command log and result file, each with a message box.
    void CloseConsoleFiles(const std::string& caption);

    uint32_t flags() const { return flags_; }
    int lastResult() const { return lastResult_; }
    // True when some command of the session failed (for the exit code at a terminal).
    bool anyFailed() const { return anyFailed_; }
    const std::string& project() const { return project_; }
    std::vector<std::string> History() const;  // newest first
    std::string ModeText() const;

    // Splits a line as the commands read it (tests).
    static std::vector<Token> Tokenize(std::string_view line);

private:
    struct File {
        std::string name;
        std::FILE* f = nullptr;
        bool open() const { return f != nullptr; }
        bool Close();
    };

    int Dispatch();
    int RunCommand(int row, const std::string& word, const std::vector<Token>& args);
    void ReportError(int code, int row = kRowComment);
    bool SendRequest(uint16_t request, std::string_view data, int row);
    void WaitForReply();
    void Show();
    void RecordLine(bool withLine, File& file);
    void AfterPass();
    void RunRecalled();
    void RunScript();
    void RecordHistory();
    bool OpenScript(const std::string& name);
    bool OpenResult();
    bool OpenLog(const std::string& name);
    void DumpWords(uint32_t start, const std::vector<uint16_t>& words);
    void DumpBytes(uint32_t start, std::string_view bytes);

    int CmdRecall(const std::vector<Token>& a);
    int CmdBreak(const std::vector<Token>& a);
    int CmdDumpRom(const std::vector<Token>& a);
    int CmdDumpRam(const std::vector<Token>& a);
    int CmdFill(int row, const std::vector<Token>& a);
    int CmdGoOrJump(int row, const std::vector<Token>& a);
    int CmdHelp(const std::vector<Token>& a);
    int CmdHistory(const std::vector<Token>& a);
    int CmdLoadFile(const std::vector<Token>& a);
    int CmdQuit(const std::vector<Token>& a);
    int CmdReset(int row, const std::vector<Token>& a);
    int CmdStep(const std::vector<Token>& a);
    int CmdTrace(const std::vector<Token>& a);
    int CmdWrite(const std::vector<Token>& a);
    int CmdWaitStop();

    ConsoleHost& host_;
    uint32_t flags_ = 0;
    int historyCounter_ = -1;
    std::string history_[kHistorySize];
    std::string input_;
    std::string output_;
    std::string project_;
    bool projectSet_ = false;
    File script_, log_, result_;
    plat::Hwnd ide_ = 0;
    int lastResult_ = 0;
    bool replyFailed_ = false;
    bool anyFailed_ = false;
    std::string recalled_;
    uint32_t dumpRamStart_ = 0;
    int scriptLine_ = 0;
};

} // namespace dbgconsole
