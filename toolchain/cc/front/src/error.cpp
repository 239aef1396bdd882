// Reporting of the front end: error and warning lines, the error limit, syntax errors and the
// fatal path.
#include "kcc/error.h"

#include <cstring>

#include "kcc/lex.h"
#include "kcc/main.h"

namespace kcc {
namespace {

// Lives across runs: nothing here resets it after an abort, so a fresh count needs SetErrorCount.
int32_t g_errors = 0;
int32_t g_warnings = 0;

void WriteErr(const char* format, FmtArgs args) { FormatCore(ErrStream(), nullptr, format, args); }

} // namespace

// bufferSize counts a terminating zero as a C buffer would, so at most bufferSize - 1 bytes of
// text come back, and a size of 0 gives an empty string.
std::string LoadMessageText(uint32_t id, size_t bufferSize) {
    std::string text(MessageTable().Find(id).text);
    if (bufferSize == 0) return {};
    if (text.size() > bufferSize - 1) {
        // text[cut] is the first byte dropped. While it is a UTF-8 continuation byte, the cut
        // would split a character, so it moves back to the lead byte. With "ab错误" and bufferSize
        // 5, cut goes from 4 to 2 and "ab" remains.
        size_t cut = bufferSize - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
        text.resize(cut);
    }
    return text;
}

int32_t ErrorCount() { return g_errors; }
void SetErrorCount(int32_t count) { g_errors = count; }
int32_t WarningCount() { return g_warnings; }
void SetWarningCount(int32_t count) { g_warnings = count; }

// The text is a format string and must bring its own newline, as none is added here; Expect and
// SkipTo rely on that to continue the line. Once the limit is reached, the new error is replaced
// by the "too many errors" line and the call does not return. With a limit of 10, the eleventh
// error sets the count to 9 and the limit's line brings it back to 10.
void ReportError(int code, const char* text, FmtArgs args) {
    int32_t before = g_errors++;
    if (before >= kErrorLimit) {
        // Lowered by two so that the limit's own line is counted and the count ends at the limit.
        g_errors -= 2;
        ErrorById(2050, 257);
        FatalExit();
    }
    FormatTo(ErrStream(), "Error(C%d) %w : ", code, CurrentPosition());
    WriteErr(text, args);
}

void ReportWarning(int code, const char* text, FmtArgs args) {
    g_warnings++;
    FormatTo(ErrStream(), "Warning(W%d) %w: ", code, CurrentPosition());
    WriteErr(text, args);
}

void ErrorByIdArgs(int code, uint32_t id, FmtArgs args) {
    std::string text = LoadMessageText(id, kErrorTextSize);
    ReportError(code, text.c_str(), args);
}

void WarningByIdArgs(int code, uint32_t id, FmtArgs args) {
    std::string text = LoadMessageText(id, kWarningTextSize);
    ReportWarning(code, text.c_str(), args);
}

void PrintToken() {
    const LexToken& tk = Token();
    FILE* err = ErrStream();
    switch (tk.code) {
    case kTokId:
        FormatTo(err, " `%s'", tk.text);
        break;
    case kTokFCon:
    case kTokICon:
        // Character constants, plain or with an L prefix, go on to the quoted form below; other
        // numbers are shown as spelled in the source.
        if (tk.type != ConstType::CharArray && tk.srcLength > 0 && tk.src[0] != '\'' &&
            !(tk.src[0] == 'L' && tk.srcLength > 1 && tk.src[1] == '\'')) {
            FormatTo(err, " `%S'", tk.src, tk.srcLength);
            break;
        }
        [[fallthrough]];
    case kTokSCon: {
        // A blank, the opening quote and at most 20 characters of the text, control and 8-bit
        // characters in octal; " ..." when the text goes on, else the quote once more.
        std::string_view src(tk.src, tk.srcLength);
        // Searching for the quote steps over a prefix such as L. Without a quote only the token
        // kind can be shown.
        size_t q = src.find_first_of("\"'");
        if (q == std::string_view::npos) {
            FormatTo(err, " `%k'", tk.code);
            break;
        }
        char quote = src[q];
        std::string_view body = src.substr(q + 1);
        size_t close = std::string_view::npos;
        // The body of the first literal: up to its closing quote (escapes skipped).
        for (size_t i = 0; i < body.size(); i++) {
            if (body[i] == '\\') {
                i++;
                continue;
            }
            if (body[i] == quote) {
                close = i;
                break;
            }
        }
        if (close != std::string_view::npos) body = body.substr(0, close);
        FormatTo(err, " %c", quote);
        // The limit counts source bytes, so an escape such as \n uses two. A body of exactly 20
        // still ends with its quote.
        size_t shown = body.size() < 20 ? body.size() : 20;
        for (size_t i = 0; i < shown; i++) {
            unsigned char c = static_cast<unsigned char>(body[i]);
            if (c < 32 || c >= 127)
                FormatTo(err, "\\%o", static_cast<int>(c));
            else
                FormatTo(err, "%c", static_cast<int>(c));
        }
        if (body.size() > 20)
            FormatTo(err, " ...");
        else
            FormatTo(err, "%c", quote);
        break;
    }
    case kTokIncr:
        FormatTo(err, " \"%k\"", tk.code);
        break;
    case kTokAt:
        FormatTo(err, " %c", '@');
        break;
    default:
        FormatTo(err, " `%k'", tk.code);
        break;
    }
}

// On a mismatch the token is reported but not consumed, so the caller decides how to recover.
void Expect(int tok) {
    if (CurrentCode() == tok) {
        GetToken();
        return;
    }
    ErrorById(2049, 255);
    PrintToken();
    std::string piece = LoadMessageText(256);
    FormatTo(ErrStream(), piece.c_str(), tok);
}

// Consumes tok at most once: directly on a match, or after a skip that reached it. If the skip
// ended at a stopSet token or the end of input, that token is left for the caller.
void Test(int tok, const char* stopSet) {
    if (CurrentCode() != tok) {
        Expect(tok);
        SkipTo(tok, stopSet);
    }
    if (CurrentCode() == tok) GetToken();
}

// Stops before tok, before a token whose kind is in stopSet, or at the end of input. Twelve
// skipped tokens print as the first eight, " ...", then " up to" and the token it stopped at.
void SkipTo(int tok, const char* stopSet) {
    if (CurrentCode() == kTokEoi) return;
    auto inSet = [stopSet](int code) {
        int kind = TokenKind(code);
        // Kind 0 can't be listed in stopSet, where a zero byte ends the string.
        if (stopSet == nullptr || kind == 0) return false;
        for (const char* s = stopSet; *s != '\0'; s++)
            if (static_cast<unsigned char>(*s) == kind) return true;
        return false;
    };
    int n = 0;
    while (CurrentCode() != tok && !inSet(CurrentCode()) && CurrentCode() != kTokEoi) {
        n++;
        if (n == 1) {
            ErrorById(2051, 258);
            PrintToken();
        } else if (n <= 8) {
            PrintToken();
        } else if (n == 9) {
            FormatTo(ErrStream(), " ...");
        }
        // Advances only after printing, since PrintToken shows the current token.
        GetToken();
    }
    if (n > 8) {
        std::string piece = LoadMessageText(259);
        FormatTo(ErrStream(), piece.c_str());
        PrintToken();
    }
    if (n > 0) FormatTo(ErrStream(), "\n");
}

void FatalInternal(const char* name) {
    OutPrint("\n");
    FormatTo(ErrStream(), "\tfatal name=%s\n", name ? name : "");
    ErrorById(6006, 1007);
    FatalExit();
}

// Does not return: AbortRun throws, so the streams have to be closed first.
void FatalExit() {
    // A stopped run writes no count line: its last message says why it stopped.
    CloseCompilerStreams(true);
    AbortRun();
}

void AbortRun() { throw RunAbort{1, true}; }

// A depth equal to limit is still accepted; the next level ends the run.
NestingLevel::NestingLevel(int& depth, int limit) : depth_(depth) {
    if (++depth_ > limit) {
        ErrorById(6015, 1015);
        FatalExit();
    }
}

} // namespace kcc
