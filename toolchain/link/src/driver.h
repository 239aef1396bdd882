// Linker driver and link sequence: the entry, the command line and link batch file, the option
// table, the derived file names, the order of the link steps, the tool progress channel and the
// closing output (usage tables and summary).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace binder {

struct LinkState;

// The command line and every batch-file line are held in a 512-byte line buffer.
inline constexpr size_t kLineMax = 511;
// File names are held in 512-byte buffers.
inline constexpr size_t kNameMax = 511;
// CopyToken keeps at most this many characters.
inline constexpr size_t kTokenMax = 511;

// The whole run on a fresh state; returns the exit code (0 no errors, 1 errors or a fatal end,
// 0 after the usage text).
int LinkerMain(std::string_view commandLine);
int LinkerMain(LinkState& ls, std::string_view commandLine);

void LinkSequence(LinkState& ls, std::string_view commandLine);
void ReadCommandLine(LinkState& ls, std::string_view text);
// `text` follows the '/' or '-'; returns the number of characters used.
// `switchChar` is the character in front of the option ('/' or '-'): an unknown word after '-'
// is refused (fatal 1005), after '/' it is warning 3017.
size_t ParseOption(LinkState& ls, std::string_view text, char switchChar = '/');
void ReadPositionalFiles(LinkState& ls, std::string_view text);
// `text` follows the '@'.
void ReadBatchFile(LinkState& ls, std::string_view text);

enum class ListEnd {
    End,        // end of the text or the line: the file fields end
    Semicolon,  // ';': the file fields end
    Plus,       // '+' at the end of the line: the list goes on on the next batch-file line
    Comma,      // ',': the next field follows
};
struct ListResult {
    size_t pos = 0;  // where reading stopped (after the ',' for Comma)
    ListEnd end = ListEnd::End;
};
ListResult ReadFileList(LinkState& ls, std::string_view text, bool library);
size_t ReadFileEntry(LinkState& ls, std::string_view text, bool library);

// 0 when the text does not start with a double quote (or the quote is never closed), 2 for an
// empty pair of quotes, else the name's length + 2.
size_t ReadQuotedName(std::string_view text, std::string* out);
// 1 to 4 hexadecimal digits ended by the end of the text, a blank, a tab, a line feed or a comma;
// -1 otherwise. *used receives the number of digits.
int32_t ParseHexValue(std::string_view text, size_t* used = nullptr);
// The text up to the first blank, '/', ',', ';' or '+' (or line end), at most kTokenMax
// characters, trailing blanks removed; returns the characters used.
size_t CopyToken(std::string_view text, std::string* out);
// Whether an output of this name would replace an input of the link (or, by extension, an object
// or a library): such a name is refused and never written.
bool RefusedOutput(const LinkState& ls, const std::string& name, bool byExtension);
// Rebuilds the name with the extension when it has none, or always when `force` is set.
std::string ApplyDefaultExtension(std::string_view name, std::string_view ext, bool force);

// In channel mode a kind-2 message; otherwise standard output, flushed.
void PrintText(LinkState& ls, std::string_view text);
// When the map file is wanted and has been created: appended to it (failure: fatal 1024).
void AppendToMap(LinkState& ls, std::string_view text);
// Puts the map file written so far in its place; false when that fails (nothing more is appended
// then). The summary and the end of a run do it.
bool FlushMap(LinkState& ls);
// A value message to the receiver (kinds 1, 4, 0x8000).
void SendProgress(LinkState& ls, uint16_t kind, uint16_t value);
// A text message to the receiver, also appended to the error log when one is named.
void SendProgressText(LinkState& ls, std::string_view text);
// The file names are checked (or the run ends before): the texts held back go to the error log,
// unless its name was refused.
void SettleErrorLog(LinkState& ls);

void PrintUsage(LinkState& ls);
void PrintBanner(LinkState& ls);
// selector 1 ROM, 2 RAM, 3 both.
void PrintUsageStatistics(LinkState& ls, int selector);
void PrintSummary(LinkState& ls);
std::string EntryPointLine(LinkState& ls);

// Appends to a file through a temporary file and a rename, so that it is never left half-written.
bool AppendToFile(const std::string& path, std::string_view text);

} // namespace binder
