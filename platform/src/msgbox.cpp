/*
 * Shows a message through the first sink that applies and returns the id of the button taken as
 * the answer. MessageBoxEx is where the overloads meet: it tries the current recorder, then the
 * command-line log, then stderr if the environment asks for it, then the GUI sink, and last the
 * host program's copy of this library; with neither a GUI nor a host it falls back to stderr. The
 * settings behind that choice are shared by all threads under g_mutex. The recorder, the log and
 * stderr run with the lock held, while the GUI and the host are called after it is released.
 */
#include "platform/msgbox.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

#include "platform/text.h"

// Declared ahead of its definition because HostOfModule compares its address with what the lookup
// finds.
extern "C" int plat_HostMessageBox(const char* text, size_t textSize, const char* caption, size_t captionSize,
                                   uint32_t flags);

namespace plat {

namespace {

// One lock for the sink settings and for every sink but the GUI one. Recursive, so that a log
// function that shows a message itself does not dead-lock.
std::recursive_mutex g_mutex;
// Head of a chain linked through previous_, newest first. The recorders are not owned here; each
// links itself in and out.
MessageRecorder* g_recorder = nullptr;
GuiSink g_gui;
MessageLog g_log;
// Stays empty without a log; with one, an empty value means the box's default button.
std::optional<int> g_logAnswer;

// The order inside each array matters: DefaultAnswer uses the default-button number as an index
// into it.
constexpr std::array<int, 1> kOk{IDOK};
constexpr std::array<int, 2> kOkCancel{IDOK, IDCANCEL};
constexpr std::array<int, 3> kAbortRetryIgnore{IDABORT, IDRETRY, IDIGNORE};
constexpr std::array<int, 3> kYesNoCancel{IDYES, IDNO, IDCANCEL};
constexpr std::array<int, 2> kYesNo{IDYES, IDNO};
constexpr std::array<int, 2> kRetryCancel{IDRETRY, IDCANCEL};
constexpr std::array<int, 3> kCancelTryContinue{IDCANCEL, IDTRYAGAIN, IDCONTINUE};

bool LogRequested() {
    const char* v = std::getenv("QXMSGBOX");
    return v && IEquals(v, "log");
}

// The text is a view and need not end in NUL, so it is written by length, with its newline in the
// same call.
void WriteStderr(std::string_view text) {
    std::string line = MessageLogLine(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A module carries a copy of this library of its own, with no sinks installed: the host program's
// copy is the one with the dialogs and the command-line log, so a module's messages go there.
using HostSink = HostMessageFn;

HostSink HostOfModule();

} // namespace

// The span points at constants that live as long as the program, so callers may keep it. Any
// unlisted type counts as a plain OK box.
std::span<const int> ButtonsOf(uint32_t flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return kOkCancel;
    case MB_ABORTRETRYIGNORE: return kAbortRetryIgnore;
    case MB_YESNOCANCEL: return kYesNoCancel;
    case MB_YESNO: return kYesNo;
    case MB_RETRYCANCEL: return kRetryCancel;
    case MB_CANCELTRYCONTINUE: return kCancelTryContinue;
    default: return kOk;
    }
}

int DefaultAnswer(uint32_t flags) {
    std::span<const int> buttons = ButtonsOf(flags);
    // The default-button field, shifted down, is a zero-based index. With MB_YESNO, 0x100 gives
    // index 1 and so IDNO; 0x200 gives 2, which is past the two buttons, so the first one, IDYES,
    // is used.
    size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

std::string MessageLogLine(std::string_view text) {
    std::string line = "MessageBox:";
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            // A CR LF pair is one break, so its LF is skipped here; a lone CR or a lone LF also
            // gives one "\n" escape.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += "\\n";
        } else {
            line += ch;
        }
    }
    return line;
}

// Any language other than the two Chinese ones, 0 included, gets the English text; an unknown
// answer gives an empty string.
std::string AnswerButtonText(int answer, uint16_t languageId) {
    struct Row {
        int answer;
        const char* english;
        const char* simplified;
        const char* traditional;
    };
    // With the mnemonic each language gives the button ("&" before the letter).
    static constexpr Row kRows[] = {
        {IDOK, "OK", "确定", "確定"},
        {IDCANCEL, "Cancel", "取消", "取消"},
        {IDABORT, "&Abort", "中止(&A)", "中止(&A)"},
        {IDRETRY, "&Retry", "重试(&R)", "重試(&R)"},
        {IDIGNORE, "&Ignore", "忽略(&I)", "略過(&I)"},
        {IDYES, "&Yes", "是(&Y)", "是(&Y)"},
        {IDNO, "&No", "否(&N)", "否(&N)"},
        {IDTRYAGAIN, "&Try Again", "重试(&T)", "再試一次(&T)"},
        {IDCONTINUE, "&Continue", "继续(&C)", "繼續(&C)"},
    };
    for (const Row& r : kRows)
        if (r.answer == answer) {
            if (languageId == kLangSimplifiedChinese) return r.simplified;
            if (languageId == kLangTraditionalChineseNeutral) return r.traditional;
            return r.english;
        }
    return {};
}

int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    return MessageBoxEx(text, caption, flags, 0);
}

int MessageBoxEx(std::string_view text, std::string_view caption, uint32_t flags, uint16_t languageId) {
    GuiSink gui;
    HostSink host = nullptr;
    {
        std::lock_guard lock(g_mutex);
        // Take needs the lock, and the destructor needs it too, so the recorder cannot be unlinked
        // by another thread during the call.
        if (g_recorder) return g_recorder->Take(text, caption, flags, languageId);
        if (g_log) {
            MessageLog log = g_log;  // a copy: the function may replace the sink while it runs
            // Copied before the call for the same reason as the function: SetCommandLineLog may
            // run inside it and change both.
            std::optional<int> answer = g_logAnswer;
            std::string line = "MessageBox:";
            line += text;
            log(line);
            return answer ? *answer : DefaultAnswer(flags);
        }
        // When the variable asks for the log, gui and host both stay empty, which leads to the
        // stderr branch below.
        if (!LogRequested()) {
            // Copying the sink lets it be called after the unlock even if SetGuiSink replaces it
            // meanwhile.
            if (g_gui) gui = g_gui;
            else host = HostOfModule();
        }
        if (!gui && !host) {
            WriteStderr(text);
            return DefaultAnswer(flags);
        }
    }
    // Outside the lock: a dialog may run an event loop.
    if (host) return host(text.data(), text.size(), caption.data(), caption.size(), flags);
    // The language id reaches only the GUI and the recorder; the host entry has no parameter for
    // it.
    return gui(MessageRequest{text, caption, flags, languageId});
}

// Only a null caption becomes "Error"; an empty one stays empty.
int MessageBox(const char* text, const char* caption, uint32_t flags) {
    return MessageBox(std::string_view(text ? text : ""), std::string_view(caption ? caption : "Error"), flags);
}

void SetGuiSink(GuiSink sink) {
    std::lock_guard lock(g_mutex);
    g_gui = std::move(sink);
}

void SetCommandLineLog(MessageLog log, std::optional<int> answer) {
    std::lock_guard lock(g_mutex);
    g_log = std::move(log);
    // Tests the member, not the parameter, which has been moved from. Removing the log thus drops
    // its answer too.
    g_logAnswer = g_log ? answer : std::nullopt;
}

MessageRecorder::MessageRecorder() {
    std::lock_guard lock(g_mutex);
    previous_ = g_recorder;
    g_recorder = this;
}

// The delegated constructor has released the lock by the time this body runs, so it is taken
// again.
MessageRecorder::MessageRecorder(std::initializer_list<int> answers) : MessageRecorder() {
    std::lock_guard lock(g_mutex);
    answers_.assign(answers.begin(), answers.end());
}

MessageRecorder::~MessageRecorder() {
    std::lock_guard lock(g_mutex);
    if (g_recorder == this) {
        g_recorder = previous_;
        return;
    }
    // Destroyed out of order: unlink it from the chain all the same.
    for (MessageRecorder* r = g_recorder; r; r = r->previous_) {
        // With a chain C, B, A, destroying B makes C point to A, so that C later restores a live
        // recorder.
        if (r->previous_ == this) {
            r->previous_ = previous_;
            break;
        }
    }
}

void MessageRecorder::QueueAnswer(int answer) {
    std::lock_guard lock(g_mutex);
    answers_.push_back(answer);
}

std::vector<MessageRecorder::Message> MessageRecorder::messages() const {
    std::lock_guard lock(g_mutex);
    return messages_;
}

std::vector<std::string> MessageRecorder::texts() const {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    out.reserve(messages_.size());
    for (const Message& m : messages_) out.push_back(m.text);
    return out;
}

size_t MessageRecorder::count() const {
    std::lock_guard lock(g_mutex);
    return messages_.size();
}

// Forgets the messages only; answers still queued remain for later boxes.
void MessageRecorder::Clear() {
    std::lock_guard lock(g_mutex);
    messages_.clear();
}

// Called with g_mutex held.
int MessageRecorder::Take(std::string_view text, std::string_view caption, uint32_t flags, uint16_t languageId) {
    // Queued answers are used oldest first and not checked against the box's buttons. With just
    // IDNO queued, two MB_YESNO boxes answer IDNO and then the default, IDYES.
    int answer = DefaultAnswer(flags);
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    messages_.push_back(Message{std::string(text), std::string(caption), flags, answer, languageId});
    return answer;
}

namespace {

HostSink HostOfModule() {
    // The executable exports its copy's entry (see the platform's CMakeLists); in the executable
    // itself the lookup finds this very function, which is no other host.
    static const HostSink host = [] {
        // Looked up once, on first use, and kept; dlsym gives null if no loaded object exports the
        // name.
        auto found = reinterpret_cast<HostSink>(dlsym(RTLD_DEFAULT, "plat_HostMessageBox"));
        return found == &plat_HostMessageBox ? nullptr : found;
    }();
    return host;
}

} // namespace

HostMessageFn HostMessageEntry() { return HostOfModule(); }

} // namespace plat

// Must stay visible, or the lookup by name from a module fails. It runs in the host's copy, so
// that copy's sinks are used. Lengths are passed because the views behind the pointers need not
// end in NUL.
extern "C" __attribute__((visibility("default"))) int plat_HostMessageBox(const char* text, size_t textSize,
                                                                          const char* caption, size_t captionSize,
                                                                          uint32_t flags) {
    return plat::MessageBox(std::string_view(text, textSize), std::string_view(caption, captionSize), flags);
}
