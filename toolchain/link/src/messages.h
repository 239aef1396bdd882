// Linker messages: the message store loaded from the string table, the one reporter every
// diagnostic goes through, and the printf-style formatting of the texts.
//
// Numbers by thousands group: 1001-1075 fatal (the link ends at once), 2001-2003 counted errors
// (the exit code becomes 1), 3001-3017 warnings. The number shown in "Error(L%d)" is the number
// as passed; groups 1 and 3 keep their text under string id number - 1, group 2 under number + 71.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace binder {

struct LinkState;

using MsgArgs = std::initializer_list<plat::MsgArg>;

// Every stored text is held in a 128-byte buffer: at most 127 bytes (cut at a character boundary).
inline constexpr size_t kMessageTextMax = 127;
// The formatting buffer: a formatted message is cut to this many bytes, its line end kept.
inline constexpr size_t kFormatBufferMax = 1023;

// Our own numbers of group 1. 1074: the instruction format file of the link's chip cannot be
// read (a link without it would encode every generated instruction as 0). 1075: more source files
// than a debug file's 15-bit file index can name. 1076: a debug record that its 16-bit length
// cannot frame. 1077: an output named as an input (a slip in the order of the names would
// otherwise replace an object or a library).
inline constexpr uint32_t kFatalFormatFile = 1074;
inline constexpr uint32_t kFatalDebugFiles = 1075;
inline constexpr uint32_t kFatalDebugRecord = 1076;
inline constexpr uint32_t kFatalOutputIsInput = 1077;
// The last number of group 1.
inline constexpr uint32_t kLastFatal = kFatalOutputIsInput;

// The string table of the linker (ids as the messages are numbered, plus 1073 to 1076 for our
// messages 1074 to 1077).
const plat::StringTable& LinkerStrings();

// Fills the store from the string table in the UI language (English where a text is missing).
void LoadMessages(LinkState& ls);
// A plain text of the store ("" when it has none).
const std::string& PlainText(const LinkState& ls, uint32_t id);
// The text for a message number: the group's table searched from its last entry backwards; plain
// text 45 when none matches.
const std::string& LookupMessage(const LinkState& ls, uint32_t number);

// Reports a message with its arguments (groups: 1 fatal, 2 counted errors, 3 warnings); returns only for groups 2
// and 3. A fatal message throws LinkExit after the summary and the end message.
void ReportMessage(LinkState& ls, uint32_t number, std::span<const plat::MsgArg> args);
inline void ReportMessage(LinkState& ls, uint32_t number, MsgArgs args = {}) {
    ReportMessage(ls, number, std::span<const plat::MsgArg>(args.begin(), args.size()));
}
[[noreturn]] void Fatal(LinkState& ls, uint32_t number, MsgArgs args = {});

// Whether an option suppresses this warning.
bool WarningSuppressed(const LinkState& ls, uint32_t number);

// printf-style formatting with typed arguments: %d %i (32-bit signed), %u %x %X %o (32-bit
// unsigned), %c, %s, %%, with flags, width and precision (at most 4096); length letters (h, l) are
// accepted and ignored. A conversion without an argument, or a text given to a number conversion,
// stays as it stands. *used receives the number of arguments taken. No output beyond `max` bytes.
std::string FormatText(std::string_view format, std::span<const plat::MsgArg> args, size_t* used = nullptr,
                       size_t max = kFormatBufferMax);

// Cuts a text to at most `max` bytes without splitting a UTF-8 sequence; a cut text keeps a final
// line feed when the original ended with one.
std::string CutText(std::string text, size_t max);

} // namespace binder
