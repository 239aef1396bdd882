// The tool progress channel: how every console tool of the suite reports its start, its text
// lines, signs of life and its end to the window named by "/HIDE=" on its command line, and how a
// waiter decides that a silent tool has hung.
//
// One message is WM_COPYDATA sent (and waited for) to the receiver, wParam = the receiver's own
// handle, dwData = (kind << 16) | tool code:
//   kind 1 start        2 bytes, u16 0
//   kind 2 text line    the bytes of the line and a terminating zero (cbData = length + 1); the
//                       line keeps its own line feed; one ending in a lone CR is a progress line
//                       that replaces the previous one at the receiver
//   kind 3 UTF-16 line  the UTF-16LE units and a terminating zero unit
//   kind 4 sign of life 2 bytes, u16 0
//   kind 0x8000 end     2 bytes, u16 status: 0 success, 1 failure, 2 the tool could not set up
// The senders never look at the result: a receiver that has gone away makes messages vanish and
// the tool still runs to its end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cmdline.h"
#include "platform/window.h"

namespace toolchan {

// Kinds (high half of dwData).
inline constexpr uint16_t kKindStart = 1;
inline constexpr uint16_t kKindText = 2;
inline constexpr uint16_t kKindTextW = 3;
inline constexpr uint16_t kKindLife = 4;
inline constexpr uint16_t kKindEnd = 0x8000;

// End statuses.
inline constexpr uint16_t kStatusSuccess = 0;
inline constexpr uint16_t kStatusFailure = 1;     // errors, or a fatal error that ended the run
inline constexpr uint16_t kStatusSetupFailed = 2; // no message buffer, or no window of its own

// Tool codes (low half of dwData).
inline constexpr uint16_t kCodeStamper = 0x0000;  // the task-file stamper's end message
inline constexpr uint16_t kCodeAssembler = 0x0002;  // also the version-2 selector's text lines
inline constexpr uint16_t kCodeLinker = 0x0004;
inline constexpr uint16_t kCodeDownloader = 0x0008;
inline constexpr uint16_t kCodeScriptRunner = 0x0010;
inline constexpr uint16_t kCodeProgramFileGenerator = 0x0040;
inline constexpr uint16_t kCodeBotGenerator = 0x0080;
inline constexpr uint16_t kCodeCCompiler = 0x0100;  // C compilers and the selectors

constexpr uint32_t MakeDwData(uint16_t kind, uint16_t code) {
    return (static_cast<uint32_t>(kind) << 16) | code;
}
constexpr uint16_t KindOf(uint32_t dwData) { return static_cast<uint16_t>(dwData >> 16); }
constexpr uint16_t CodeOf(uint32_t dwData) { return static_cast<uint16_t>(dwData & 0xFFFFu); }

// Reading a received payload (a receiver copies what it keeps before its handler returns).
// The u16 of a value message (low byte first); nullopt when fewer than 2 bytes came.
std::optional<uint16_t> ValueOf(std::string_view bytes);
// The text of a kind 2 payload: the bytes up to the first zero (all of them when none).
std::string TextOf(std::string_view bytes);
// The text of a kind 3 payload: the UTF-16LE units up to the first zero unit; an odd last byte
// is dropped.
std::u16string TextWOf(std::string_view bytes);

// ---- "/HIDE=" on the command line ----

enum class HideMatch {
    ExactCase,  // "/HIDE=" only
    AnyCase,    // "/hide=", "/Hide=" ... as well
};

enum class HideStatus {
    Absent,     // the text does not start with the prefix: no receiver
    Found,      // prefix and 8 hexadecimal digits
    Malformed,  // the prefix is there, but not followed by 8 hexadecimal digits
};

struct HideArg {
    HideStatus status = HideStatus::Absent;
    plat::Hwnd hwnd = 0;  // Found: the receiver's handle
    size_t consumed = 0;  // Found: 14 (prefix and digits); else 0. The command goes on after it.
    bool found() const { return status == HideStatus::Found; }
};

inline constexpr size_t kHidePrefixLength = 6;  // "/HIDE="
inline constexpr size_t kHideDigits = 8;

// Reads "/HIDE=" and exactly 8 hexadecimal digits (either case) at the very start of the command
// text; nothing is skipped before it. What follows the digits (normally a blank) is left to the
// caller, so a ninth hexadecimal digit is not part of the handle.
HideArg ParseHide(std::string_view commandText, HideMatch match = HideMatch::ExactCase);

// ---- what a tool does without a receiver ----

enum class Tool {
    Assembler,             // text lines as they are; no value lines
    Linker,                // everything lost
    Downloader,            // text + "\n"; values as "QLOAD(0x%04x,0x%04x)\n"
    ScriptRunner,          // text + "\n"; values as "QBUILD(0x%04x,0x%04x)\n"
    ProgramFileGenerator,  // text + "\n"; values as "QCODGEN(0x%04x,0x%04x)\n"
    BotGenerator,          // text + "\n"; values as "QCODGEN(0x%04x,0x%04x)\n"
    CCompiler,             // everything lost
    Selector,              // everything lost (start and end are not sent, text goes nowhere)
    TaskStamper,           // everything lost
};

// Where messages go when no receiver was named: the "debugger output" (standard error) or
// nowhere.
struct NoReceiverPolicy {
    bool writeText = false;       // text lines are written
    bool addLineFeed = false;     // ... each followed by a line feed
    const char* valueTag = nullptr;  // value messages written as "<tag>(0x<kind>,0x<value>)\n";
                                     // null: not written
};

uint16_t ToolCode(Tool tool);
NoReceiverPolicy NoReceiverPolicyOf(Tool tool);

// Writes the bytes to standard error as they are (no line end added) in one write where it can.
void WriteDebugOutput(std::string_view text);

using DebugOutput = std::function<void(std::string_view)>;

// ---- the sender ----

class ToolChannel {
public:
    // A tool's channel: its code and no-receiver policy. receiver 0: none.
    ToolChannel(Tool tool, plat::Hwnd receiver);
    // Any code with any policy, e.g. the version-2 selector's text lines: code 0x0002 with the
    // selector's policy.
    ToolChannel(plat::Hwnd receiver, uint16_t code, NoReceiverPolicy policy);

    plat::Hwnd receiver() const { return receiver_; }
    bool hasReceiver() const { return receiver_ != 0; }
    uint16_t code() const { return code_; }

    // In place of standard error for the no-receiver lines (tests, a tool's own log).
    void SetDebugOutput(DebugOutput out) { out_ = std::move(out); }
    // A tool run inside its receiver's own thread: the messages are handed over as a call with
    // the dwData and bytes the window would get, a send to the waiting window never returning.
    using LocalDelivery = std::function<void(uint32_t dwData, std::string_view bytes)>;
    void SetLocalDelivery(LocalDelivery deliver) { local_ = std::move(deliver); }

    // cbData 2, the value low byte first. Used for kinds 1, 4 and 0x8000.
    void SendValue(uint16_t kind, uint16_t value);
    // Kind 2: the line up to its first zero byte (if any), then a terminating zero. A line longer
    // than a message can carry is cut.
    void SendText(std::string_view line);
    // Kind 3: the line as UTF-16LE units and a zero unit. Without a receiver it is written (as
    // UTF-8) where the policy writes text lines.
    void SendTextW(std::u16string_view line);

    void SendStart() { SendValue(kKindStart, 0); }
    void SendLife() { SendValue(kKindLife, 0); }
    void SendEnd(uint16_t status) { SendValue(kKindEnd, status); }

    // Passes a received message on unchanged (same dwData and bytes) to this channel's receiver;
    // nothing happens without one.
    void Relay(uint32_t dwData, std::string_view bytes);

private:
    void Deliver(uint16_t kind, std::string_view bytes);
    void WriteNoReceiverText(std::string_view text);

    plat::Hwnd receiver_ = 0;
    uint16_t code_ = 0;
    NoReceiverPolicy policy_;
    DebugOutput out_;
    LocalDelivery local_;
};

// ---- the silence rule ----

// A waiter takes a tool to have hung when no message of any kind came from it for this long.
inline constexpr int32_t kSilenceMs = 40000;

// For tests only: the environment variable BL_TOOL_SILENCE_MS, when it holds a decimal number
// from 1 to 2147483647 (and nothing else), replaces kSilenceMs, so that a time-out can be tried
// in a moment. Any other value (or none) gives kSilenceMs.
inline constexpr const char* kSilenceEnv = "BL_TOOL_SILENCE_MS";
int32_t SilenceLimitMs();

// The deadline of one tool run on the monotonic clock: armed when the tool is started (on
// construction), re-armed on every message from it.
class SilenceWaiter {
public:
    explicit SilenceWaiter(int32_t limitMs = SilenceLimitMs());

    void Arm();
    bool Expired() const;
    // Milliseconds left, rounded up (so that a wait of that long reaches the deadline); 0 once
    // expired.
    int32_t RemainingMs() const;
    int32_t limitMs() const { return limitMs_; }

private:
    int32_t limitMs_;
    std::chrono::steady_clock::time_point deadline_;
};

// The shell form of a C compiler's command (kcc2, and the selectors that pass it on): the words
// /hide=, /ERRLOG="log", /OPT, /D, -Dname, /NOLOGO, /Z, /CHIP=, /ASM="file", then the source,
// object and listing names in quotes.
const plat::ShellGrammar& CompilerShellGrammar();

} // namespace toolchan
