/*
 * Runs the console's command lines: a line is split into words, matched against the command table,
 * checked, and either answered here or encoded as a request to the IDE. The IDE's answer comes in
 * through OnCopyData and OnReply, possibly while the request is still being sent, and leaves its
 * text in output_ and its outcome in flags_ and replyFailed_. EnterLine sets the order: Dispatch,
 * WaitForReply, Show, then AfterPass for a recalled line or a script, and Show again. Commands
 * leave their text in output_, and Show picks the window, the command log or the result file for
 * it.
 */
#include "dbgconsole/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "consolechan/consolechannel.h"

namespace dbgconsole {

namespace ch = shell::console;

namespace {

// The texts carry one "%s" or "%d" insert.
std::string Fill(const std::string& pattern, const std::string& value) {
    // One insert is filled per call, the first "%s" before any "%d"; a pattern with two needs two
    // calls, as in CmdHelp. A pattern without an insert comes back unchanged.
    for (const char* insert : {"%s", "%d"}) {
        const size_t at = pattern.find(insert);
        if (at != std::string::npos) return pattern.substr(0, at) + value + pattern.substr(at + 2);
    }
    return pattern;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllOf(std::string_view s, bool (*pred)(char)) {
    // An empty text fails, although all_of alone would accept it; the callers rely on this to
    // refuse a missing number.
    return !s.empty() && std::all_of(s.begin(), s.end(), pred);
}

// Hexadecimal of 1 to maxDigits digits, no prefix or suffix.
std::optional<uint32_t> Hex(std::string_view s, size_t maxDigits = 8) {
    // With at most 8 digits the value fits 32 bits exactly, so the sum cannot overflow. "1F4"
    // gives 1*256 + 15*16 + 4 = 500.
    if (s.empty() || s.size() > maxDigits || !AllOf(s, IsHexDigit)) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) v = v * 16 + static_cast<uint32_t>(IsDigit(c) ? c - '0' : (plat::AsciiLower(c) - 'a' + 10));
    return v;
}

// Decimal digits taken modulo 65536 (TR) or checked against a bound.
std::optional<uint32_t> DecimalMod(std::string_view s, uint32_t modulo) {
    if (!AllOf(s, IsDigit)) return std::nullopt;
    uint32_t v = 0;
    // Reducing at each digit keeps a number of any length in range: "70000" modulo 65536 ends as
    // 4464.
    for (char c : s) v = (v * 10 + static_cast<uint32_t>(c - '0')) % modulo;
    return v;
}

std::optional<uint32_t> DecimalUpTo(std::string_view s, uint32_t max) {
    if (!AllOf(s, IsDigit)) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked at each digit, so v is never above max when it is multiplied and a very long
        // number cannot overflow the 64 bits. Leading zeros do no harm: "007" is 7.
        if (v > max) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// A name of the symbol forms: shorter than 240 characters, a letter or "_" first, then letters,
// digits or "_".
bool IsName(std::string_view s) {
    if (s.empty() || s.size() >= 240) return false;
    if (!IsLetter(s[0]) && s[0] != '_') return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

// "." and a name, or a file name holding a "." followed by "!." and a name; digits in place of
// the name where a breakpoint location allows a line number.
bool IsSymbolTarget(std::string_view s, bool lineNumbers) {
    // ".main" and "main.c!.loop" are accepted in either mode, "main.c!.42" only with lineNumbers.
    auto tail = [&](std::string_view t) { return IsName(t) || (lineNumbers && AllOf(t, IsDigit)); };
    // A leading "." settles the form at once, so a text such as "./a.c!.f" is judged by what
    // follows its first dot and refused.
    if (s.size() > 1 && s[0] == '.') return tail(s.substr(1));
    const size_t bang = s.find("!.");
    if (bang == std::string_view::npos || bang == 0) return false;
    const std::string_view file = s.substr(0, bang);
    if (file.find('.') == std::string_view::npos) return false;
    return tail(s.substr(bang + 2));
}

struct Address {
    uint32_t bank = 0;
    uint32_t address = 0;
};

// [BANK.]ADDRESS: 1 to 4 hexadecimal digits, or 1 to 2 digits, ".", 1 to 4 digits.
std::optional<Address> BankAddress(std::string_view s) {
    const size_t dot = s.find('.');
    // Without a dot the bank is 0: "2F0" is address 2F0h of bank 0, and "1.2F0" the same address
    // of bank 1. A dot with nothing on one side fails, because Hex refuses an empty text.
    if (dot == std::string_view::npos) {
        auto a = Hex(s, 4);
        if (!a) return std::nullopt;
        return Address{0, *a};
    }
    auto bank = Hex(s.substr(0, dot), 2);
    auto address = Hex(s.substr(dot + 1), 4);
    if (!bank || !address) return std::nullopt;
    return Address{*bank, *address};
}

bool Is01(char c) { return c == '0' || c == '1'; }
bool Is01x(char c) { return c == '0' || c == '1' || c == 'x'; }

// The fields of a breakpoint setting, each tried on a token in lower case.
bool AcceptType(const std::string& t) { return t == "c" || t == "d"; }
bool AcceptAccess(const std::string& t) { return t == "r" || t == "w" || t == "rw"; }
bool AcceptLocation(const std::string& typed) {
    // Symbols are tested as typed, numbers in lower case. Numbers may be 1 to 8 hexadecimal digits
    // and "h", 1 to 8 binary digits and "b", up to 8 of 0, 1 and x with at least one x, or up to 3
    // decimal digits.
    const std::string t = plat::ToLowerAscii(typed);
    if (IsSymbolTarget(typed, true)) return true;
    const std::string_view body = std::string_view(t).substr(0, t.empty() ? 0 : t.size() - 1);
    if (t.size() >= 2 && t.size() <= 9 && t.back() == 'h' && AllOf(body, IsHexDigit)) return true;
    if (t.size() >= 2 && t.size() <= 9 && t.back() == 'b' && AllOf(body, Is01)) return true;
    if (t.size() <= 8 && AllOf(t, Is01x) && t.find('x') != std::string::npos) return true;
    return t.size() <= 3 && AllOf(t, IsDigit);
}
bool AcceptData(const std::string& typed) {
    // Stricter than a location, since the widths are fixed: "05h" is accepted and "5h" is not, a
    // binary value needs 8 digits before its "b", and a pattern with x needs exactly 8 characters.
    // Plain decimal may have 1 to 3 digits.
    const std::string t = plat::ToLowerAscii(typed);
    const std::string_view body = std::string_view(t).substr(0, t.empty() ? 0 : t.size() - 1);
    if (t.size() == 3 && t.back() == 'h' && AllOf(body, IsHexDigit)) return true;
    if (t.size() == 9 && t.back() == 'b' && AllOf(body, Is01)) return true;
    if (t.size() <= 3 && AllOf(t, IsDigit)) return true;
    return t.size() == 8 && AllOf(t, Is01x);
}
bool AcceptSignal(const std::string& typed) {
    const std::string t = plat::ToLowerAscii(typed);
    return t.size() == 4 && AllOf(t, Is01x);
}

// The text of a breakpoint setting; nullopt when it is not valid.
std::optional<std::string> BreakSetting(const std::vector<Token>& args) {
    // The slots are type, access, location, data and signal, in that order. A token goes to the
    // first slot after the last one filled that accepts it, so a slot can be left out without
    // marking its place. "D,R,80h,1010" puts 1010 in the signal slot, because it is no valid data
    // value, and gives "D/R,80h,,1010".
    std::string field[5];
    int last = -1;
    bool needComma = false, endsInComma = false;
    for (const Token& tok : args) {
        // A comma only ends the wait for a separator, so several in a row count as one; a comma at
        // the end of the setting is refused after the loop.
        if (tok.kind == 1 && tok.text == ",") {
            needComma = false;
            endsInComma = true;
            continue;
        }
        endsInComma = false;
        // Two values with just a blank between them are refused, and so is a quoted string.
        if (needComma || tok.kind != 1) return std::nullopt;
        const std::string lower = plat::ToLowerAscii(tok.text);
        int taken = -1;
        for (int k = last + 1; k < 5 && taken < 0; ++k) {
            const bool ok = k == 0   ? AcceptType(lower)
                            : k == 1 ? AcceptAccess(lower)
                            : k == 2 ? AcceptLocation(tok.text)
                            : k == 3 ? AcceptData(tok.text)
                                     : AcceptSignal(tok.text);
            if (ok) taken = k;
        }
        if (taken < 0) return std::nullopt;
        // Type and access are put in upper case, which the comparisons below expect; the other
        // fields keep their spelling, as symbol names may depend on it.
        field[taken] = taken < 2 ? plat::ToUpperAscii(tok.text) : tok.text;
        last = taken;
        needComma = true;
    }
    if (endsInComma) return std::nullopt;
    const std::string &type = field[0], &access = field[1], &location = field[2];
    std::string text;
    // "C" allows no access or "R", and the access is not passed on; "D" needs both an access and a
    // location. Empty fields keep their commas, so "C,main.c!.42" becomes "C,main.c!.42,,".
    if (type == "C" && (access.empty() || access == "R"))
        text = "C," + location + "," + field[3] + "," + field[4];
    else if (type == "D" && !access.empty() && !location.empty())
        text = "D/" + access + "," + location + "," + field[3] + "," + field[4];
    else
        return std::nullopt;
    // Equality is refused too, so the text stays at least one character shorter than the size of
    // the request's field.
    if (text.size() >= ch::kBreakSpecSize) return std::nullopt;
    return text;
}

// The reader of one command line.
class Lexer {
public:
    explicit Lexer(std::string_view line) : line_(line) {}
    // True while the first word is read: "!" then stands alone, so "!3" splits into "!" and "3".
    // The caller clears it afterwards, so that an argument such as "main.c!.loop" stays whole.
    bool commandWord = true;

    // 0 at the end of the line, 1 a word or punctuation, 2 a quoted string.
    int Next(std::string& tok) {
        tok.clear();
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
        // The end of the line gives "\r" as its token, which is what Dispatch gets as the command
        // word of an empty line.
        if (pos_ >= line_.size() || line_[pos_] == '\n' || line_[pos_] == '\r') {
            tok = "\r";
            return 0;
        }
        const char c = line_[pos_];
        if (c == ',' || c == ';') {
            tok.assign(1, c);
            ++pos_;
            return 1;
        }
        if (c == '"') {
            const size_t close = line_.find('"', pos_ + 1);
            // A quote without a partner becomes a one-character string token, and reading goes on
            // right after it.
            if (close == std::string_view::npos) {
                tok = "\"";
                ++pos_;
            } else {
                tok = std::string(line_.substr(pos_ + 1, close - pos_ - 1));
                pos_ = close + 1;
            }
            return 2;
        }
        if (c == '!' && commandWord) {
            tok = "!";
            ++pos_;
            return 1;
        }
        const size_t start = pos_;
        // A word ends at a separator or line end, which is left for the next call. The loop has to
        // meet one before the text runs out, so the input must carry the line feed that
        // NormaliseLine adds.
        while (pos_ < line_.size()) {
            const char d = line_[pos_];
            if (d == ' ' || d == '\t' || d == ';' || d == ',' || d == '\r' || d == '\n' || (commandWord && d == '!'))
                break;
            ++pos_;
        }
        if (pos_ >= line_.size()) {
            tok = "\r";
            return 0;
        }
        tok = std::string(line_.substr(start, pos_ - start));
        return 1;
    }

private:
    std::string_view line_;
    size_t pos_ = 0;
};

// The line with its line end made one line feed.
std::string NormaliseLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::string out(line);
    out += '\n';
    return out;
}

// The file-name part of a path, where the ".cmd" and ".res" rules look for a suffix.
std::string_view BaseName(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string WithSuffix(std::string name, const char* suffix) {
    // Looks at the last path part alone, so a dot in a folder name does not count: "v1.0/demo"
    // becomes "v1.0/demo.cmd", while "demo.txt" stays as it is.
    if (BaseName(name).find('.') != std::string_view::npos) return name;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    return name + suffix;
}

// The title of a project path (the project's folder and name, no extension): the project file
// that is there beside it, else the name with ".prj". A title never names a file that is not there
// while the project's own is.
std::string ProjectTitle(const std::string& path) {
    if (path.empty()) return {};
    for (const char* suffix : {".pjtx", ".pjt", ".prj"})
        if (plat::FileExists(path + suffix)) return path + suffix;
    return path + ".prj";
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    // For a file directly under the root the slash itself is kept, so "/demo" gives "/". A path
    // without a slash gives an empty text, on which SetProject leaves the working directory alone.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// One line of a script; false at the end of the file or on a read error.
bool ReadScriptLine(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') return true;
        line += static_cast<char>(c);
    }
    // A last line without a line feed still counts as a line; the call after it finds nothing and
    // reports the end. Text cut off by a read error is dropped, and RunScript asks ferror to tell
    // the two cases apart.
    return !line.empty() && !std::ferror(f);
}

} // namespace

// ---------------------------------------------------------------- the channel host

plat::Hwnd ChannelHost::FindIde() { return plat::FindChannelWindow(ch::kIdeWindowClass, ""); }
bool ChannelHost::WindowAlive(plat::Hwnd hwnd) { return plat::IsChannelWindow(hwnd); }
bool ChannelHost::Send(plat::Hwnd ide, uint32_t dwData, std::string_view data) {
    // Stays false unless the channel reports delivery, which SendRequest needs to know so as not
    // to wait for an answer.
    bool delivered = false;
    plat::SendCopyData(ide, 0, dwData, data, &delivered);
    return delivered;
}
void ChannelHost::WaitChannel(int timeoutMs) { plat::PumpMessages(timeoutMs); }
void ChannelHost::ProcessOneMessage() { plat::PumpMessages(0); }
void ChannelHost::ProcessMessages(int timeoutMs) { plat::PumpMessages(timeoutMs); }
int ChannelHost::Message(const std::string& text, const std::string& caption, uint32_t flags) {
    return plat::MessageBox(text, caption, flags);
}
bool ChannelHost::ChangeDirectory(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }
uint64_t ChannelHost::NowMs() {
    // The steady clock does not jump when the system time is set, so the reply deadline keeps its
    // length.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// ---------------------------------------------------------------- the command line

StartLine ParseStartLine(std::string_view text) {
    StartLine s;
    const std::string fail = Text(61205);
    // The last slash is searched because a project path holds slashes of its own.
    // "/Prj=/home/a/demo /HIDE=0x1F4" has it at 18: the handle is 1F4h and the project
    // "/home/a/demo".
    const size_t last = text.rfind('/');
    if (last == std::string_view::npos) {
        s.messages = {fail};
        return s;
    }
    const std::string_view tail = text.substr(last);
    if (!plat::IStartsWith(tail, "/HIDE=")) {
        s.messages = {"/HIDE  option FAIL", fail};
        return s;
    }
    std::string_view value = plat::TrimView(tail.substr(6));
    if (plat::IStartsWith(value, "0x")) value.remove_prefix(2);
    const auto hwnd = Hex(value, 8);
    if (!hwnd) {
        s.messages = {Text(61206), fail};
        return s;
    }
    s.ide = *hwnd;
    // The path lies between the five characters of "/Prj=" and the last slash; min keeps the
    // unsigned length from wrapping below zero. The option is recognised only at the very start of
    // the text.
    if (plat::IStartsWith(text, "/Prj=")) s.project = plat::Trim(text.substr(5, last - std::min<size_t>(last, 5)));
    s.ok = true;
    return s;
}

// ---------------------------------------------------------------- the console

bool Console::File::Close() {
    // Closing a file that is not open succeeds, so callers need no check. The pointer is cleared
    // even when fclose fails, since the stream may not be used again either way.
    if (!f) return true;
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
}

Console::Console(ConsoleHost& host) : host_(host) {}

Console::~Console() {
    // Closes without the message boxes that CloseConsoleFiles would show.
    script_.Close();
    log_.Close();
    result_.Close();
}

std::string Console::Banner() const { return Text(61217); }

void Console::Start(plat::Hwnd ide, const std::string& project) {
    ide_ = ide;
    // A window found by its class wins over the handle from the command line, which serves only
    // when none is found.
    if (plat::Hwnd found = host_.FindIde()) ide_ = found;
    SetProject(project);
    host_.SetTitle(ProjectTitle(project));
    host_.SetModeText(ModeText());
}

std::string Console::ModeText() const {
    // A script may itself start recording, so both flags can be set; the script then decides the
    // text.
    if (flags_ & LoadFileMode) return Text(61219);
    if (flags_ & RecordMode) return Text(61220);
    return Text(61221);
}

std::vector<std::string> Console::History() const {
    std::vector<std::string> out;
    // Walks back from the newest entry and stops at the first line ever recorded or after the
    // ring's 20 slots.
    for (int i = 0; i <= historyCounter_ && i < kHistorySize; ++i)
        out.push_back(history_[(historyCounter_ - i) % kHistorySize]);
    return out;
}

std::vector<Token> Console::Tokenize(std::string_view line) {
    Lexer lx(line);
    std::vector<Token> out;
    std::string tok;
    for (int kind; (kind = lx.Next(tok)) != 0;) {
        // The kind is copied with the text because tok is used again for the next token.
        out.push_back({tok, kind});
        lx.commandWord = false;
    }
    return out;
}

void Console::RecordHistory() {
    // The counter starts at -1, so the first line goes to slot 0; from the 21st line on, the
    // oldest entry is overwritten.
    ++historyCounter_;
    history_[historyCounter_ % kHistorySize] = input_;
}

void Console::ReportError(int code, int row) {
    // Replaces whatever text the command had gathered. The code selects one of 16 consecutive
    // texts: 0 to 3 name a file, chosen by the command's row, 4 adds the usage and 7 to 9 name the
    // command.
    output_ = "\n    ";
    if (code > 15) return;
    std::string text = Text(61254 + static_cast<uint32_t>(code));
    if (code <= 3)
        text = Fill(text, row == kRowLoadFile ? script_.name : row == kRowWrite ? log_.name : result_.name);
    else if (code == 4)
        text += UsageText(row);
    else if (code >= 7 && code <= 9)
        text = Fill(text, CommandName(row));
    output_ += text;
}

void Console::SetProject(const std::string& path) {
    const bool hadProject = !project_.empty();
    const std::string caption = !path.empty() ? (hadProject ? "CHANGE PROJECT " : "NEW PROJECT ")
                                              : (hadProject ? "CLOSE PROJECT" : "NULL PROJECT ");
    if (!path.empty()) {
        flags_ &= ~NoProject;
        const std::string folder = FolderOf(path);
        // File names without a folder then refer to the project's folder. If the change fails a
        // box says so, and the project is set all the same.
        if (!folder.empty() && !host_.ChangeDirectory(folder)) host_.Message(folder, Text(61204), plat::MB_OK);
    } else {
        flags_ |= NoProject;
    }
    project_ = path;
    // The open script, log and result file belong to the project before, so a change of project
    // ends them.
    CloseConsoleFiles(caption);
}

void Console::CloseConsoleFiles(const std::string& caption) {
    // Goes by the open files and not by the mode flags, because OnReply sets the flags to zero
    // before it changes the project. Clearing LoadFileMode here is also what makes a running
    // RunScript leave its loop.
    if (script_.open()) {
        host_.Message(Text(61215), caption, plat::MB_OK);
        script_.Close();
        flags_ &= ~LoadFileMode;
        script_.name.clear();
    }
    if (log_.open()) {
        // The box comes before the close and the clearing, since it still shows the name.
        host_.Message(Fill(Text(61216), log_.name), caption, plat::MB_OK);
        log_.Close();
        flags_ &= ~RecordMode;
        log_.name.clear();
    }
    if (result_.open()) {
        host_.Message(Fill(Text(61216), result_.name), caption, plat::MB_OK);
        result_.Close();
        flags_ &= ~ResultFileOpen;
        result_.name.clear();
    }
}

bool Console::OpenScript(const std::string& name) {
    script_.Close();
    // Without a name the project's own script is meant: project "/home/a/demo" gives
    // "/home/a/demo.cmd".
    script_.name = WithSuffix(name.empty() ? project_ : name, ".cmd");
    // A folder opens for reading but gives no lines: it is refused as a missing file is.
    script_.f = plat::FileExists(script_.name) ? std::fopen(script_.name.c_str(), "rb") : nullptr;
    if (!script_.f) {
        ReportError(0, kRowLoadFile);
        return false;
    }
    return true;
}

bool Console::OpenResult() {
    result_.Close();
    result_.name = WithSuffix(project_, ".res");
    // Opening for writing empties the results of an earlier run.
    result_.f = std::fopen(result_.name.c_str(), "wb");
    if (!result_.f) {
        // Row 0 is neither the load nor the write command, so ReportError fills in the result
        // file's name.
        ReportError(0, 0);
        return false;
    }
    flags_ |= ResultFileOpen;
    return true;
}

bool Console::OpenLog(const std::string& name) {
    if (name.empty()) {
        host_.Message(Text(61209), "program", plat::MB_OK);
        return false;
    }
    log_.name = WithSuffix(name, ".cmd");
    // An existing file is emptied only after a Yes, and No is the default button. On a refusal the
    // name stays set, because CmdWrite's error message shows it.
    if (plat::FileExists(log_.name) &&
        host_.Message(Fill(Text(61213), log_.name), Text(61214), plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) !=
            plat::IDYES)
        return false;
    log_.f = std::fopen(log_.name.c_str(), "wb");
    return log_.f != nullptr;
}

bool Console::SendRequest(uint16_t request, std::string_view data, int row) {
    if (flags_ & NoProject) {
        ReportError(10);
        return false;
    }
    // While the target runs only the two resets and the wait for its stop may go out; other
    // requests fail here with the command's name.
    if ((flags_ & TargetRunning) && row != kRowReset && row != kRowPowerOnReset && row != kRowWaitStop) {
        ReportError(7, row);
        return false;
    }
    // Looked up anew for each request, so an IDE started again since the last one is found.
    ide_ = host_.FindIde();
    if (!ide_) {
        ReportError(6);
        return false;
    }
    // The answer can arrive inside Send, where OnReply fills output_ and clears AwaitingReply.
    // Emptying the text or setting the flag after Send would wipe that answer or wait for one
    // already received.
    output_.clear();
    flags_ |= AwaitingReply;
    if (!host_.Send(ide_, ch::RequestDwData(request), data)) {
        // The IDE went between the look-up and the send: no answer will come.
        flags_ &= ~AwaitingReply;
        ReportError(6);
        return false;
    }
    return true;
}

void Console::WaitForReply() {
    const uint64_t deadline = host_.NowMs() + kReplyWaitMs;
    // Returns at once when nothing was asked or the answer came during the send, so it can follow
    // any command. It waits in slices of at most 50 ms and never past the deadline, looking at the
    // flag in between.
    while (flags_ & AwaitingReply) {
        const uint64_t now = host_.NowMs();
        if (now >= deadline) break;
        host_.WaitChannel(static_cast<int>(std::min<uint64_t>(deadline - now, 50)));
    }
    if (flags_ & AwaitingReply) {
        output_ = Text(61218);
        flags_ &= ~AwaitingReply;
        // Dispatch has already returned success for the request, so this flag is what turns a
        // missing answer into a failure.
        replyFailed_ = true;
    }
}

void Console::RecordLine(bool withLine, File& file) {
    if (!file.open()) return;
    std::string text;
    if (withLine) {
        // An empty input means there is nothing to record. Clearing it after use matters because
        // EnterLine calls Show twice, and the line would otherwise be logged twice.
        if (plat::TrimView(input_).empty()) return;
        text = kPrompt + input_;
        input_.clear();
    }
    // Output lines get a leading ";", which RunScript skips, so a log can be played back as a
    // script. Input "R" with the output "\n    OK" is written as "QX8>R", ";" and ";    OK".
    for (size_t at = 0; at < output_.size();) {
        const size_t end = output_.find('\n', at);
        if (end == std::string::npos) {
            text += ";" + output_.substr(at) + "\n";
            break;
        }
        text += ";" + output_.substr(at, end + 1 - at);
        at = end + 1;
    }
    // Flushing at each record brings a full disk to light here. The error goes straight to the
    // window, as output_ may still be waiting to be shown.
    if (std::fwrite(text.data(), 1, text.size(), file.f) != text.size() || std::fflush(file.f) != 0) {
        host_.AppendText("\n    " + Fill(Text(61257), file.name));
        anyFailed_ = true;
    }
}

void Console::Show() {
    host_.SetModeText(ModeText());
    if (flags_ & RecordMode) {
        // Only lines that succeeded are logged. With a recall pending the input is not logged yet;
        // the Show after RunRecalled does that once the recalled line has run.
        if (lastResult_ && !(flags_ & RecallPending)) RecordLine(true, log_);
        host_.AppendText(output_);
        return;
    }
    // A script run without "-V" sends its output to the result file and not to the window.
    if (flags_ & ResultFileOpen) {
        RecordLine(false, result_);
        return;
    }
    host_.AppendText(output_);
}

void Console::EnterLine(std::string_view line) {
    input_ = NormaliseLine(line);
    replyFailed_ = false;
    int result = 0;
    // An odd number of quotes means one is left open; the line goes into the history, where it can
    // be recalled, but is not run.
    if (std::count(input_.begin(), input_.end(), '"') % 2) {
        RecordHistory();
        ReportError(15, 15);
    } else {
        result = Dispatch();
    }
    WaitForReply();
    lastResult_ = result && !replyFailed_;
    if (!lastResult_) anyFailed_ = true;
    // The first Show puts out the command's own text, before AfterPass empties output_; the second
    // shows what a recalled line left there.
    Show();
    AfterPass();
    Show();
}

void Console::RunRecalled() {
    input_ = recalled_;
    replyFailed_ = false;
    const int result = Dispatch();
    WaitForReply();
    // Cleared after the line has run, so that it does not run again and the next Show may log it.
    flags_ &= ~RecallPending;
    lastResult_ = result && !replyFailed_;
    if (!lastResult_) anyFailed_ = true;
}

void Console::AfterPass() {
    output_.clear();
    // The recall goes first because the recalled line may itself be a load command, whose script
    // then starts in the same pass.
    if (flags_ & RecallPending) RunRecalled();
    if (flags_ & LoadFileMode) RunScript();
}

void Console::RunScript() {
    // The result of the command that started the script is put back at the end; a failure inside
    // the script stays visible through anyFailed_.
    const int started = lastResult_;
    while (flags_ & LoadFileMode) {
        // Keeps the window alive between lines. A message handled here can close the files or
        // change the project, hence the check that follows.
        host_.ProcessOneMessage();
        if (!(flags_ & LoadFileMode) || !script_.open()) break;
        // Skipped lines count too, so the number in an error message is the line's place in the
        // file.
        ++scriptLine_;
        std::string line;
        if (!ReadScriptLine(script_.f, line)) {
            const bool atEnd = !std::ferror(script_.f);
            flags_ &= ~LoadFileMode;
            if (atEnd)
                output_ = "\n\nEnd of load File.";
            else
                ReportError(2, kRowLoadFile);
            if (!atEnd) anyFailed_ = true;
            script_.Close();
            // ResultFileOpen is still set here, so the closing text goes to the result file when
            // there is one; the file is closed after that.
            Show();
            output_.clear();
            result_.Close();
            flags_ &= ~(LoadFileMode | ResultFileOpen);
            host_.SetModeText(ModeText());
            break;
        }
        if (line.find(';') != std::string::npos) continue;
        // Recorded lines begin with the prompt, which is cut off with whatever stands before it:
        // "QX8>R" runs as "R". Lines written without a prompt run as they are.
        const size_t prompt = line.find(kPrompt);
        input_ = NormaliseLine(prompt == std::string::npos ? std::string_view(line)
                                                           : std::string_view(line).substr(prompt + 4));
        output_ = Fill(Text(61222), input_);
        // While recording, Show would log the line before it has run, so the echo goes to the
        // window directly.
        if (flags_ & RecordMode)
            host_.AppendText(output_);
        else
            Show();
        output_.clear();
        replyFailed_ = false;
        int ok = Dispatch();
        WaitForReply();
        ok = ok && !replyFailed_;
        // A recalled line runs within the same script line, and its result decides whether the
        // script goes on.
        if (ok && (flags_ & RecallPending)) {
            lastResult_ = ok;
            Show();
            output_.clear();
            RunRecalled();
            ok = lastResult_;
        }
        if (!ok) {
            // A failed line ends the script. The result file's flag is cleared before Show, so the
            // error and its line number appear in the window.
            flags_ &= ~(LoadFileMode | ResultFileOpen);
            output_ += Fill(Text(61223), std::to_string(scriptLine_));
            anyFailed_ = true;
        }
        lastResult_ = ok;
        Show();
        output_.clear();
    }
    lastResult_ = started;
    // The script's last line is no typed line to record.
    input_.clear();
    script_.Close();
    result_.Close();
    flags_ &= ~ResultFileOpen;
}

int Console::Dispatch() {
    Lexer lx(input_);
    std::string word;
    // The first word is read with commandWord still set, the arguments without it, so "!" is split
    // off from the command alone.
    lx.Next(word);
    lx.commandWord = false;
    std::vector<Token> args;
    std::string tok;
    for (int kind; (kind = lx.Next(tok)) != 0;) args.push_back({tok, kind});
    for (int row = 0; row < kRowCount; ++row)
        if (plat::IEquals(word, CommandName(row))) return RunCommand(row, word, args);
    // Known commands do their own recording, since some must not enter the history; an unknown
    // word is recorded here.
    RecordHistory();
    ReportError(5, kRowComment);
    return 0;
}

int Console::RunCommand(int row, const std::string&, const std::vector<Token>& a) {
    switch (row) {
    case kRowRecall: return CmdRecall(a);
    case kRowBreak: return CmdBreak(a);
    case kRowDumpRom: return CmdDumpRom(a);
    case kRowDumpRam: return CmdDumpRam(a);
    case kRowFillString:
    case kRowFillBytes: return CmdFill(row, a);
    case kRowGo:
    case kRowJump: return CmdGoOrJump(row, a);
    case kRowHelp: return CmdHelp(a);
    case kRowHistory: return CmdHistory(a);
    case kRowLoadFile: return CmdLoadFile(a);
    case kRowQuit: return CmdQuit(a);
    case kRowReset:
    case kRowPowerOnReset: return CmdReset(row, a);
    case kRowStep: return CmdStep(a);
    case kRowTrace: return CmdTrace(a);
    case kRowWrite: return CmdWrite(a);
    case kRowWaitStop: return CmdWaitStop();
    default: return 1;  // a comment or an empty line
    }
}

// ---------------------------------------------------------------- the commands

int Console::CmdRecall(const std::vector<Token>& a) {
    uint32_t n = 1;
    if (a.size() == 1) {
        auto v = a[0].kind == 1 ? DecimalUpTo(a[0].text, 20) : std::nullopt;
        if (!v) {
            ReportError(4, kRowRecall);
            return 0;
        }
        n = *v;
    } else if (!a.empty()) {
        ReportError(4, kRowRecall);
        return 0;
    }
    // A recall is not itself recorded, so a repeated "!" brings back the same line and cannot
    // recall itself.
    if (historyCounter_ < 0) {
        ReportError(12);
        return 0;
    }
    // After 23 recorded lines the newest is in slot 2: n = 1 gives slot 2, and n = 5 gives 2 + 1 -
    // 5 = -2, which wraps to slot 18. With n = 0 the sum can reach 20, which wraps to 0. A slot
    // never filled is empty and refused below.
    int entry = historyCounter_ % kHistorySize + 1 - static_cast<int>(n);
    if (entry < 0) entry += kHistorySize;
    if (entry == kHistorySize) entry = 0;
    if (history_[entry].empty()) {
        ReportError(12);
        return 0;
    }
    recalled_ = history_[entry];
    input_ = recalled_;
    // The line runs later, from AfterPass or RunScript, so that the text naming it is shown first.
    flags_ |= RecallPending;
    output_ = Fill(Text(61210), recalled_);
    return 1;
}

int Console::CmdBreak(const std::vector<Token>& a) {
    RecordHistory();
    if (!a.empty() && a[0].kind == 1 && !a[0].text.empty() && a[0].text[0] == '-') {
        const std::string& opt = a[0].text;
        if (plat::IEquals(opt, "-L")) {
            if (a.size() != 1) {
                ReportError(4, kRowBreak);
                return 0;
            }
            return SendRequest(ch::kReqBreakList, {}, kRowBreak);
        }
        // Zero stands for an invalid command; an unknown option, a wrong count and a bad number
        // all leave it at zero for the one check below.
        uint16_t request = 0;
        if (plat::IEquals(opt, "-C"))
            request = ch::kReqBreakClear;
        else if (plat::IEquals(opt, "-D"))
            request = ch::kReqBreakDisable;
        else if (plat::IEquals(opt, "-E"))
            request = ch::kReqBreakEnable;
        std::string payload;
        if (request && a.size() == 2 && a[1].kind == 1 && a[1].text == "*") {
            // The limit of 33 tokens is the option and 32 numbers, each of one or two hexadecimal
            // digits. The numbers are parted by blanks; a comma would be a token of its own and
            // fail as a number.
            payload = ch::EncodeAllBreaks();
        } else if (request && a.size() >= 2 && a.size() <= 33) {
            std::vector<uint8_t> numbers;
            for (size_t i = 1; i < a.size(); ++i) {
                auto v = a[i].kind == 1 ? Hex(a[i].text, 2) : std::nullopt;
                if (!v) {
                    request = 0;
                    break;
                }
                numbers.push_back(static_cast<uint8_t>(*v));
            }
            payload = ch::EncodeBreakNumbers(numbers);
        } else {
            request = 0;
        }
        if (!request) {
            ReportError(4, kRowBreak);
            return 0;
        }
        return SendRequest(request, payload, kRowBreak);
    }
    std::optional<std::string> text;
    if (a.size() >= 2) text = BreakSetting(a);
    if (!text) {
        ReportError(4, kRowBreak);
        return 0;
    }
    return SendRequest(ch::kReqBreakAdd, ch::EncodeBreakSpec(*text), kRowBreak);
}

namespace {

// The arguments of the dump commands: "[BANK.]ADDRESS[,RANGE]" (16 bytes when no range is given).
std::optional<ch::DumpRequest> DumpArguments(const std::vector<Token>& a) {
    if (a.empty() || a[0].kind != 1) return std::nullopt;
    const std::optional<Address> at = BankAddress(a[0].text);
    if (!at) return std::nullopt;
    uint32_t range = 16;
    // Both numbers are hexadecimal: "100,20" asks for 32 bytes from address 100h. Any token count
    // other than one or three is refused.
    if (a.size() == 3 && a[1].text == "," && a[2].kind == 1) {
        const std::optional<uint32_t> asked = Hex(a[2].text);
        if (!asked) return std::nullopt;
        range = *asked;
    } else if (a.size() != 1) {
        return std::nullopt;
    }
    return ch::DumpRequest{static_cast<int32_t>(at->address), static_cast<int32_t>(range),
                           static_cast<int32_t>(at->bank)};
}

} // namespace

int Console::CmdDumpRom(const std::vector<Token>& a) {
    RecordHistory();
    ch::DumpRequest r;
    // Without arguments the request goes out with the values it was constructed with.
    if (!a.empty()) {
        std::optional<ch::DumpRequest> asked = DumpArguments(a);
        if (!asked) {
            ReportError(4, kRowDumpRom);
            return 0;
        }
        // Compared as unsigned, so a range such as FFFFFFFF, negative in the signed field, is
        // refused as well.
        if (static_cast<uint32_t>(asked->count) > 0x2000) {
            ReportError(13);
            return 0;
        }
        r = *asked;
    }
    return SendRequest(ch::kReqDumpRom, ch::EncodeDumpRequest(r), kRowDumpRom);
}

int Console::CmdDumpRam(const std::vector<Token>& a) {
    RecordHistory();
    std::optional<ch::DumpRequest> asked = DumpArguments(a);
    if (!asked) {
        ReportError(4, kRowDumpRam);
        return 0;
    }
    if (static_cast<uint32_t>(asked->count) > 0x100) {
        ReportError(14);
        return 0;
    }
    // The RAM answer holds only the bytes, so their start is kept for DumpBytes. It must be set
    // before the send, during which the answer may already arrive.
    dumpRamStart_ = static_cast<uint32_t>(asked->address);
    return SendRequest(ch::kReqDumpRam, ch::EncodeDumpRequest(*asked), kRowDumpRam);
}

int Console::CmdFill(int row, const std::vector<Token>& a) {
    RecordHistory();
    ch::RamWriteRequest r;
    bool ok = a.size() >= 2 && a[0].kind == 1;
    if (ok) {
        // A plain address is tried first, then a symbol without line numbers, which must be
        // shorter than its field in the request.
        if (auto at = BankAddress(a[0].text)) {
            r.bank = static_cast<int32_t>(at->bank);
            r.address = static_cast<int32_t>(at->address);
        } else if (IsSymbolTarget(a[0].text, false) && a[0].text.size() < ch::kRamWriteSymbolSize) {
            r.symbol = a[0].text;
        } else {
            ok = false;
        }
    }
    if (ok && row == kRowFillString) {
        // The string form takes exactly one quoted string that is not empty and fits the data
        // field.
        ok = a.size() == 2 && a[1].kind == 2 && !a[1].text.empty() && a[1].text.size() <= ch::kRamWriteDataSize;
        if (ok) r.data.assign(a[1].text.begin(), a[1].text.end());
    } else if (ok) {
        ok = a.size() - 1 <= ch::kRamWriteDataSize;
        // Each byte is a token of one or two hexadecimal digits, so "1 2F" after the address
        // writes 01 and 2F. The size check above guarantees at least one.
        for (size_t i = 1; ok && i < a.size(); ++i) {
            auto v = a[i].kind == 1 ? Hex(a[i].text, 2) : std::nullopt;
            if (v)
                r.data.push_back(static_cast<uint8_t>(*v));
            else
                ok = false;
        }
    }
    if (!ok) {
        ReportError(4, row);
        return 0;
    }
    r.count = static_cast<int32_t>(r.data.size());
    return SendRequest(ch::kReqWriteRam, ch::EncodeRamWrite(r), row);
}

int Console::CmdGoOrJump(int row, const std::vector<Token>& a) {
    RecordHistory();
    std::optional<uint32_t> address;
    if (a.size() == 1 && a[0].kind == 1)
        address = Hex(a[0].text);
    else if (a.empty() && row == kRowGo)
        address = 0xFFFFFFFFu;
    if (!address) {
        ReportError(4, row);
        return 0;
    }
    return SendRequest(row == kRowGo ? ch::kReqGo : ch::kReqJump, ch::EncodeInt32(static_cast<int32_t>(*address)), row);
}

int Console::CmdHelp(const std::vector<Token>& a) {
    if (!a.empty()) {
        ReportError(4, kRowHelp);
        return 0;
    }
    RecordHistory();
    output_ = "\n";
    const std::string line = Text(61207);
    // Stops at the comment row, so the empty line and the wait command after it in the table are
    // not listed.
    for (int row = 0; row <= kRowComment; ++row) {
        // The line has two inserts; the first call fills one with the help text, the second the
        // other with the usage.
        std::string text = Fill(line, HelpText(row));
        output_ += Fill(text, UsageText(row));
    }
    return 1;
}

int Console::CmdHistory(const std::vector<Token>& a) {
    if (!a.empty()) {
        ReportError(4, kRowHistory);
        return 0;
    }
    // The listing does not record itself, so before the first recorded line there is nothing to
    // show and the command fails.
    if (historyCounter_ < 0) {
        ReportError(12);
        return 0;
    }
    output_ = "\n";
    const std::vector<std::string> lines = History();
    for (size_t i = 0; i < lines.size(); ++i) output_ += plat::StrPrintf("    %zu : ", i) + lines[i];
    return 1;
}

int Console::CmdLoadFile(const std::vector<Token>& a) {
    if (flags_ & NoProject) {
        ReportError(10);
        return 0;
    }
    RecordHistory();
    if (flags_ & RecordMode) {
        ReportError(9, kRowLoadFile);
        return 0;
    }
    // A script that loads a script (itself, say) would never end.
    if (flags_ & LoadFileMode) {
        ReportError(8, kRowLoadFile);
        return 0;
    }
    bool verbose = false;
    std::string name;
    // A single argument is either "-V" or a name; with "-V" a name may follow. An empty name makes
    // OpenScript use the project's.
    if (a.size() == 1) {
        if (a[0].kind == 1 && plat::IEquals(a[0].text, "-V"))
            verbose = true;
        else
            name = a[0].text;
    } else if (a.size() == 2 && a[0].kind == 1 && plat::IEquals(a[0].text, "-V")) {
        verbose = true;
        name = a[1].text;
    } else if (!a.empty()) {
        ReportError(4, kRowLoadFile);
        return 0;
    }
    if (!OpenScript(name)) return 0;
    // Without "-V" the output goes to a result file; if that cannot be opened the script is closed
    // again and no mode is entered.
    if (!verbose && !OpenResult()) {
        script_.Close();
        return 0;
    }
    // This only arms the script: AfterPass runs it after the text naming the file has been shown.
    flags_ |= LoadFileMode;
    scriptLine_ = 0;
    output_ = Fill(Text(61208), script_.name);
    return 1;
}

int Console::CmdQuit(const std::vector<Token>& a) {
    if (flags_ & LoadFileMode) {
        ReportError(8, kRowQuit);
        return 0;
    }
    if (!a.empty()) {
        ReportError(4, kRowQuit);
        return 0;
    }
    // Sent directly and not through SendRequest, so quitting works without a project or while the
    // target runs, and no answer is awaited.
    if (ide_) host_.Send(ide_, ch::RequestDwData(ch::kReqQuit), {});
    // With the input empty, Show does not write the quit command into an open log.
    input_.clear();
    host_.CloseWindow();
    return 1;
}

int Console::CmdReset(int row, const std::vector<Token>& a) {
    RecordHistory();
    if (!a.empty()) {
        ReportError(4, row);
        return 0;
    }
    // The running flag is cleared only when the request went out, so a failed reset still leaves
    // other commands barred.
    if (!SendRequest(row == kRowReset ? ch::kReqReset : ch::kReqPowerOnReset, {}, row)) return 0;
    flags_ &= ~TargetRunning;
    return 1;
}

int Console::CmdStep(const std::vector<Token>& a) {
    RecordHistory();
    uint16_t request = 0;
    if (a.empty())
        request = ch::kReqStepInto;
    else if (a.size() == 1 && a[0].kind == 1) {
        if (plat::IEquals(a[0].text, "-I")) request = ch::kReqStepInto;
        if (plat::IEquals(a[0].text, "-V")) request = ch::kReqStepOver;
        if (plat::IEquals(a[0].text, "-O")) request = ch::kReqStepOut;
    }
    // An unknown option or extra arguments leave the request at zero, which is refused.
    if (!request) {
        ReportError(4, kRowStep);
        return 0;
    }
    return SendRequest(request, {}, kRowStep);
}

int Console::CmdTrace(const std::vector<Token>& a) {
    RecordHistory();
    size_t at = 0;
    bool longForm = false;
    if (!a.empty() && a[0].kind == 1 && plat::IEquals(a[0].text, "-L")) {
        longForm = true;
        at = 1;
    }
    // Five is the length when none is given. With "-L" the length is expected one token later, and
    // a count too large for 16 bits wraps modulo 65536.
    std::optional<uint32_t> length = 5;
    if (a.size() == at + 1)
        length = a[at].kind == 1 ? DecimalMod(a[at].text, 65536) : std::nullopt;
    else if (a.size() > at + 1)
        length = std::nullopt;
    if (!length) {
        ReportError(4, kRowTrace);
        return 0;
    }
    return SendRequest(longForm ? ch::kReqTraceLong : ch::kReqTrace, ch::EncodeCount16(static_cast<uint16_t>(*length)),
                       kRowTrace);
}

int Console::CmdWrite(const std::vector<Token>& a) {
    if (flags_ & NoProject) {
        ReportError(10);
        return 0;
    }
    RecordHistory();
    const bool start = !a.empty() && a[0].kind == 1 && plat::IEquals(a[0].text, "-S") && a.size() <= 2;
    const bool close = a.size() == 1 && a[0].kind == 1 && plat::IEquals(a[0].text, "-C");
    if (start) {
        if (flags_ & RecordMode) {
            ReportError(9, kRowWrite);
            return 0;
        }
        if (!OpenLog(a.size() == 2 ? a[1].text : project_)) {
            ReportError(0, kRowWrite);
            return 0;
        }
        flags_ |= RecordMode;
        // The command that starts the log must not be its first entry, so the input is emptied
        // before Show sees the new mode.
        input_.clear();
        output_ = Fill(Text(61211), log_.name);
        return 1;
    }
    if (close) {
        if (!(flags_ & RecordMode)) {
            ReportError(11);
            return 0;
        }
        // Closing writes out what is still buffered and can fail; the name is cleared only after
        // the message that shows it.
        const bool closed = log_.Close();
        flags_ &= ~RecordMode;
        if (!closed) {
            ReportError(1, kRowWrite);
            log_.name.clear();
            return 0;
        }
        output_ = Fill(Text(61212), log_.name);
        log_.name.clear();
        return 1;
    }
    ReportError(4, kRowWrite);
    return 0;
}

int Console::CmdWaitStop() {
    RecordHistory();
    if (!SendRequest(ch::kReqWaitRun, {}, kRowWaitStop)) return 0;
    // The stop may take far longer than WaitForReply allows, so the loop below waits instead,
    // without a time limit.
    flags_ &= ~AwaitingReply;
    // The stop arrives as a message; a gone IDE will never send it.
    while (flags_ & TargetRunning) {
        // Every window message is processed here, not just the channel's, so the window stays
        // usable and can be closed. The loop ends at once if the target is not running.
        host_.ProcessMessages(100);
        if ((flags_ & TargetRunning) && !host_.WindowAlive(ide_)) {
            flags_ &= ~TargetRunning;
            ReportError(6);
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- the answers

uint32_t Console::OnCopyData(const plat::WindowMessage& m) {
    if (m.message == plat::WM_CLOSE) {
        host_.CloseWindow();
        return 0;
    }
    if (m.message != plat::WM_COPYDATA) return 0;
    // The answer's code is in the upper 16 bits of the message's number: 00050000h carries code 5.
    OnReply(static_cast<uint16_t>(m.dwData() >> 16), m.data);
    return 1;
}

void Console::DumpWords(uint32_t start, const std::vector<uint16_t>& words) {
    output_ = "\n         0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F \n";
    // Each word takes one address. A start of 1003h gives the row 1000h with three XXXX before the
    // first word, and XXXX fills the last row as well.
    uint32_t row = start & 0xFFF0u;
    output_ += plat::StrPrintf(" %04X :", row);
    unsigned cell = start % 16;
    for (unsigned i = 0; i < cell; ++i) output_ += " XXXX";
    for (uint16_t w : words) {
        // A new row begins only when another word follows, so a dump ending at column F adds no
        // empty row. The row address wraps after FFF0h to 0000h.
        if (cell == 16) {
            row = (row + 16) & 0xFFFF;
            output_ += plat::StrPrintf("\n %04X :", row);
            cell = 0;
        }
        output_ += plat::StrPrintf(" %04X", w);
        ++cell;
    }
    for (; cell < 16; ++cell) output_ += " XXXX";
}

void Console::DumpBytes(uint32_t start, std::string_view bytes) {
    output_ = "\n      0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F \n";
    uint32_t row = start & 0xFFF0u;
    output_ += plat::StrPrintf(" %02X :", row);
    unsigned cell = start % 16;
    for (unsigned i = 0; i < cell; ++i) output_ += " XX";
    for (char b : bytes) {
        if (cell == 16) {
            row = (row + 16) & 0xFFFF;
            output_ += plat::StrPrintf("\n %02X :", row);
            cell = 0;
        }
        // The step through unsigned char keeps a byte such as 80h from being sign-extended and
        // printed as FFFFFF80.
        output_ += plat::StrPrintf(" %02X", static_cast<unsigned>(static_cast<unsigned char>(b)));
        ++cell;
    }
    for (; cell < 16; ++cell) output_ += " XX";
}

void Console::OnReply(uint16_t code, std::string_view data) {
    // A new message replaces the text of the one before, so when several arrive before Show, only
    // the last one's text is seen.
    output_.clear();
    switch (code) {
    case ch::kAnsRunning:
        flags_ |= TargetRunning;
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsClose:
        host_.CloseWindow();
        break;
    case ch::kAnsBreakList: {
        output_ = "\n";
        const std::string text = ch::DecodeText(data);
        if (text.empty()) output_ += "        NO BREAK POINT   ";
        int number = 0;
        for (size_t at = 0;;) {
            const size_t end = text.find('\n', at);
            // Each entry ends in a line feed; they are numbered from 1, and a last piece without
            // one is not listed.
            if (end == std::string::npos) break;
            output_ += plat::StrPrintf(" %d:   ", ++number) + text.substr(at, end + 1 - at);
            at = end + 1;
        }
        flags_ &= ~AwaitingReply;
        break;
    }
    case ch::kAnsRomDump:
        // The first two bytes are the start address, low byte first, then the words: 10 00 34 12
        // is the word 1234h at 0010h. A single byte left over is dropped, and a shorter answer
        // gives no text but still ends the wait.
        if (data.size() >= 2) {
            std::vector<uint16_t> words;
            for (size_t at = 2; at + 2 <= data.size(); at += 2)
                words.push_back(plat::GetU16LE(reinterpret_cast<const unsigned char*>(data.data() + at)));
            DumpWords(plat::GetU16LE(reinterpret_cast<const unsigned char*>(data.data())), words);
        }
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsTraceList:
        output_ = "\n" + (data.empty() ? std::string("NO TRACE DATA") : ch::DecodeText(data));
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsRamDump:
        DumpBytes(dumpRamStart_, data);
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsProjectPath: {
        // A new project starts from nothing: a pending answer, a running target, a script and a
        // recording all end. SetProject then closes the files and sets NoProject if the path is
        // empty.
        flags_ = 0;
        const std::string path = ch::DecodeText(data);
        SetProject(path);
        host_.SetTitle(ProjectTitle(path));
        host_.SetModeText(ModeText());
        break;
    }
    case ch::kAnsDone:
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsError:
        output_ = "\n" + ch::DecodeText(data);
        // Makes the command count as failed although its request was sent; in a script this ends
        // the run.
        replyFailed_ = true;
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsStepResult:
        // Data that cannot be decoded gives no text, but the step still counts as answered.
        if (auto r = ch::DecodeStepResult(data))
            output_ = plat::StrPrintf("\n    PC=%04Xh   STATUS=%02Xh   ACC=%02Xh ", r->pc, r->status, r->accumulator);
        flags_ &= ~AwaitingReply;
        break;
    case ch::kAnsRunEnded:
        // Clearing TargetRunning ends CmdWaitStop's loop and lets the other commands through
        // again.
        flags_ &= ~(TargetRunning | AwaitingReply);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the hint

std::string Console::CommandHint(std::string_view text) {
    const size_t end = text.find_first_of(" \t\r\n");
    const std::string_view word = text.substr(0, end);
    if (word.empty()) return {};
    // A blank after the word means it is finished and must match a whole name; before that, any
    // name beginning with the typed letters is offered.
    const bool exact = end != std::string_view::npos && text[end] == ' ';
    std::string hint;
    int matches = 0, matched = -1;
    for (int row = 0; row < kRowCount; ++row) {
        const std::string name = CommandName(row);
        if (exact ? plat::IEquals(name, word) : plat::IStartsWith(name, word)) {
            hint += name + "   ";
            ++matches;
            matched = row;
        }
    }
    if (matches == 0) {
        // Here the number is still joined to the "!", as the hint does not use the lexer, so "!3"
        // matches no name and is recognised separately.
        if (word[0] == '!' && word.size() > 1 && AllOf(word.substr(1), IsDigit)) return UsageText(kRowRecall);
        // The same text that ReportError gives for code 5, an unknown command: 61254 + 5.
        return Text(61259);
    }
    // The usage is added once a single command is left; with several, their names alone are
    // listed.
    if (matches == 1) return hint + UsageText(matched);
    return hint;
}

} // namespace dbgconsole
