/*
 * Turns a tool's progress reports into copy-data messages for its receiver, or into debug lines
 * when it has none, and decodes such messages on the receiving side. A handle read by ParseHide
 * goes into a ToolChannel, whose Send methods build the payload and pass it to Deliver; with
 * handle 0 they follow the no-receiver policy instead. ValueOf, TextOf and TextWOf undo those
 * payload layouts. SilenceWaiter stands apart: it only keeps a deadline, which its user must
 * re-arm on every message.
 */
#include "toolchan/toolchan.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace toolchan {

namespace {

// The result -1 keeps a non-digit apart from the valid digit 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The longest lines whose payload, terminating zero included, fits one message.
constexpr size_t kMaxTextBytes = plat::kMaxCopyData - 1;
// Two bytes per unit, with one unit kept back for the terminating zero.
constexpr size_t kMaxTextUnits = plat::kMaxCopyData / 2 - 1;

} // namespace

std::optional<uint16_t> ValueOf(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    // Without the unsigned casts a signed char of 0x80 or more would sign-extend: bytes F0 01 must
    // give 0x01F0, not 0xFFF0. Bytes after the second are ignored.
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                 (static_cast<unsigned char>(bytes[1]) << 8));
}

std::string TextOf(std::string_view bytes) {
    size_t z = bytes.find('\0');
    // With no zero found, z is npos and substr takes the whole payload.
    return std::string(bytes.substr(0, z));
}

std::u16string TextWOf(std::string_view bytes) {
    std::u16string out;
    // Testing i + 1 drops an odd last byte and also copes with an empty payload, where size() - 1
    // would wrap around.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (u == 0) break;
        out.push_back(u);
    }
    return out;
}

// The status moves from Absent to Malformed to Found as the checks pass, so each early return
// already carries the right one, with hwnd and consumed still 0. "/HIDE=0001A2F4 x" gives handle
// 0x0001A2F4 and consumed 14, leaving " x" to the caller.
HideArg ParseHide(std::string_view text, HideMatch match) {
    HideArg arg;
    std::string_view prefix = text.substr(0, kHidePrefixLength);
    bool hasPrefix = match == HideMatch::ExactCase ? prefix == "/HIDE=" : plat::IEquals(prefix, "/HIDE=");
    if (!hasPrefix) return arg;
    arg.status = HideStatus::Malformed;
    if (text.size() < kHidePrefixLength + kHideDigits) return arg;
    uint32_t h = 0;
    for (size_t i = 0; i < kHideDigits; ++i) {
        int v = HexValue(text[kHidePrefixLength + i]);
        if (v < 0) return arg;
        // Four bits per digit: eight digits fill the 32 bits exactly, so nothing is shifted out.
        h = (h << 4) | static_cast<uint32_t>(v);
    }
    arg.status = HideStatus::Found;
    arg.hwnd = h;
    arg.consumed = kHidePrefixLength + kHideDigits;
    return arg;
}

uint16_t ToolCode(Tool tool) {
    switch (tool) {
    case Tool::Assembler: return kCodeAssembler;
    case Tool::Linker: return kCodeLinker;
    case Tool::Downloader: return kCodeDownloader;
    case Tool::ScriptRunner: return kCodeScriptRunner;
    case Tool::ProgramFileGenerator: return kCodeProgramFileGenerator;
    case Tool::BotGenerator: return kCodeBotGenerator;
    case Tool::CCompiler: return kCodeCCompiler;
    // Shares the compiler's code, so a receiver can't tell the two apart by code alone.
    case Tool::Selector: return kCodeCCompiler;
    case Tool::TaskStamper: return kCodeStamper;
    }
    return 0;
}

// The values are writeText, addLineFeed and valueTag, in that order. A null tag drops start, life
// and end messages; an empty policy drops the text as well.
NoReceiverPolicy NoReceiverPolicyOf(Tool tool) {
    switch (tool) {
    case Tool::Assembler: return {true, false, nullptr};
    // The runner, the downloader and both generators end each text line they write there.
    case Tool::ScriptRunner: return {true, true, "QBUILD"};
    case Tool::Downloader: return {true, true, "QLOAD"};
    case Tool::ProgramFileGenerator:
    case Tool::BotGenerator: return {true, true, "QCODGEN"};
    // A selector's failure would be lost in the null window: a person at a shell reads it on
    // standard error.
    case Tool::Selector: return {true, false, nullptr};
    // These write their texts themselves without a receiver.
    case Tool::Linker:
    case Tool::CCompiler:
    case Tool::TaskStamper: return {};
    }
    return {};
}

void WriteDebugOutput(std::string_view text) {
    // Raw bytes, no line end added: a progress line ending in CR must stay as it is.
    const char* p = text.data();
    size_t n = text.size();
    // A write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted write is simply tried again.
    while (n > 0) {
        ssize_t w = ::write(STDERR_FILENO, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere to report it; the tool goes on
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

ToolChannel::ToolChannel(Tool tool, plat::Hwnd receiver)
    : ToolChannel(receiver, ToolCode(tool), NoReceiverPolicyOf(tool)) {}

ToolChannel::ToolChannel(plat::Hwnd receiver, uint16_t code, NoReceiverPolicy policy)
    : receiver_(receiver), code_(code), policy_(policy) {}

// Callers check hasReceiver() first, so a local delivery is used only when the channel also has a
// nonzero receiver handle.
void ToolChannel::Deliver(uint16_t kind, std::string_view bytes) {
    if (local_) {
        local_(MakeDwData(kind, code_), bytes);
        return;
    }
    // SendMessage's result is not looked at: a receiver that is gone loses the message.
    plat::SendCopyData(receiver_, receiver_, MakeDwData(kind, code_), bytes);
}

void ToolChannel::WriteNoReceiverText(std::string_view text) {
    if (!policy_.writeText) return;
    std::string line(text);
    if (policy_.addLineFeed) line += '\n';
    if (out_) out_(line);
    else WriteDebugOutput(line);
}

void ToolChannel::SendValue(uint16_t kind, uint16_t value) {
    if (hasReceiver()) {
        // Splitting by hand fixes the byte order whatever the host's: status 1 travels as 01 00,
        // which ValueOf reads back as 1.
        const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
        Deliver(kind, std::string_view(bytes, 2));
        return;
    }
    if (!policy_.valueTag) return;
    char line[64];
    // A downloader ending with failure writes "QLOAD(0x8000,0x0001)". The tool code does not
    // appear, and snprintf cuts the line if a caller's own tag is too long for the buffer.
    std::snprintf(line, sizeof line, "%s(0x%04x,0x%04x)\n", policy_.valueTag, static_cast<unsigned>(kind),
                  static_cast<unsigned>(value));
    if (out_) out_(line);
    else WriteDebugOutput(line);
}

void ToolChannel::SendText(std::string_view line) {
    // TextOf stops at the first zero, so anything after it would be lost at the receiver anyway.
    // Both cuts come before the branch, so the text is the same with or without a receiver.
    line = line.substr(0, line.find('\0'));
    if (line.size() > kMaxTextBytes) line = line.substr(0, kMaxTextBytes);
    if (!hasReceiver()) {
        WriteNoReceiverText(line);
        return;
    }
    std::string bytes(line);
    bytes.push_back('\0');
    Deliver(kKindText, bytes);
}

void ToolChannel::SendTextW(std::u16string_view line) {
    line = line.substr(0, line.find(u'\0'));
    if (line.size() > kMaxTextUnits) line = line.substr(0, kMaxTextUnits);
    if (!hasReceiver()) {
        WriteNoReceiverText(plat::Utf16ToUtf8(line));
        return;
    }
    std::string bytes;
    bytes.reserve((line.size() + 1) * 2);
    for (char16_t u : line) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    // The zero unit goes out even for an empty line, whose payload is then just these two bytes.
    bytes.append(2, '\0');
    Deliver(kKindTextW, bytes);
}

void ToolChannel::Relay(uint32_t dwData, std::string_view bytes) {
    if (!hasReceiver()) return;
    // Bypasses Deliver, which would put this channel's code in place of the original sender's.
    plat::SendCopyData(receiver_, receiver_, dwData, bytes);
}

int32_t SilenceLimitMs() {
    const char* v = std::getenv(kSilenceEnv);
    if (!v || !*v) return kSilenceMs;
    int64_t n = 0;
    for (const char* p = v; *p; ++p) {
        if (*p < '0' || *p > '9') return kSilenceMs;
        n = n * 10 + (*p - '0');
        // Checking after each digit keeps n at or below INT32_MAX before the next multiplication,
        // so a digit string of any length can't overflow the 64-bit value.
        if (n > INT32_MAX) return kSilenceMs;
    }
    // "0" falls back to the default, while leading zeros are harmless: "007" gives 7.
    return n > 0 ? static_cast<int32_t>(n) : kSilenceMs;
}

// A negative limit becomes 0, which expires at once. limitMs_ must be set before Arm() reads it.
SilenceWaiter::SilenceWaiter(int32_t limitMs) : limitMs_(limitMs < 0 ? 0 : limitMs) { Arm(); }

// Counts from now and replaces the old deadline, so time left over from before is not added.
void SilenceWaiter::Arm() {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs_);
}

bool SilenceWaiter::Expired() const { return std::chrono::steady_clock::now() >= deadline_; }

int32_t SilenceWaiter::RemainingMs() const {
    auto left = deadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounding down would turn the last 0.3 ms into 0 while Expired() is still false, and a waiter
    // would spin. The cast fits because the time left never exceeds limitMs_.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int32_t>(ms);
}

const plat::ShellGrammar& CompilerShellGrammar() {
    using K = plat::ShellOptionKind;
    // "/D" and "-D" carry their lead character because they differ in kind: the first is a bare
    // flag, the second takes a value.
    static constexpr plat::ShellOption kOptions[] = {
        {"hide=", K::Value, true}, {"ERRLOG=", K::QuotedValue, true}, {"OPT", K::Flag, true}, {"/D", K::Flag},
        {"-D", K::Value},    {"NOLOGO", K::Flag},         {"Z", K::Flag},     {"CHIP=", K::Value},
        {"ASM=", K::QuotedValue},
    };
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; kOptions is static too and outlives any use through g.options.
    static const plat::ShellGrammar grammar = [] {
        plat::ShellGrammar g;
        g.options = kOptions;
        g.switches = "/-";
        return g;
    }();
    return grammar;
}

} // namespace toolchan
