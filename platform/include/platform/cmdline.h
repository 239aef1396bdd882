// Command-line text. The tools parse one command text (quotes, "@" response files, "/HIDE=" first);
// on Linux the text is rebuilt from argv by the Windows quoting rules, and a command string is
// turned back into an argument vector by the same rules.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Joins arguments so that SplitCommandLine gives them back unchanged. An argument that is empty or
// holds a blank, tab or double quote is put in double quotes; inside, backslashes before a quote
// or before the closing quote are doubled and a quote is written as \".
std::string BuildCommandLine(const std::vector<std::string>& args);

// As BuildCommandLine, with args[0] written as a program name (see SplitCommandLineWithProgram):
// quoted when empty or holding a blank or tab, backslashes kept as they are. A double quote cannot
// stand in a program name and is left out.
std::string BuildCommandLineWithProgram(const std::vector<std::string>& argv);

// Splits a command text by the C run-time rules. Blanks and tabs separate arguments outside
// quotes. 2n backslashes and a quote give n backslashes and the quote opens or closes a quoted
// run; 2n+1 backslashes and a quote give n backslashes and a literal quote; other backslashes are
// literal. Inside a quoted run "" gives one literal quote and the run goes on. "" alone is an
// empty argument. Empty or blank text gives no arguments.
std::vector<std::string> SplitCommandLine(std::string_view text);

// As SplitCommandLine, but the first word is a program name: it ends at a blank or tab outside
// quotes, quotes open and close runs and are dropped, backslashes are always literal.
std::vector<std::string> SplitCommandLineWithProgram(std::string_view text);

// The process's own command text. InitCommandLine keeps argv (call it first thing in main).
//
// A quote in the command text that a starter wrote (@"file", /ERRLOG="log") cannot survive the
// round trip through argv, yet the tools read such quotes. So a starter that begins a program from
// a command string passes the text after the program name in the environment variable
// kRawCommandLineEnv; InitCommandLine takes it (and removes it, so that it is not inherited) and
// uses it only when it splits into exactly argv[1..]. Otherwise the text is rebuilt from argv.
inline constexpr const char* kRawCommandLineEnv = "BL_RAW_CMDLINE";
void InitCommandLine(int argc, char** argv);

// The shell form. A person at a shell types what the IDE would write, but the shell has taken the
// quotes away. A tool that declares its grammar's shape gets its command text rebuilt from argv the
// way its own starter writes it, so that both mean the same.
enum class ShellOptionKind : unsigned char {
    Flag,         // matches the whole word only: "/MAP"
    Value,        // a prefix, the value in the same word as typed ("/MCU=QX48C10", "/Dname"), or alone
                  // as the whole word with the value in the next word ("/D name")
    QuotedValue,  // as Value, the value put in quotes: /ERRLOG=t.err gives /ERRLOG="t.err"
    AttachedQuotedValue,  // as QuotedValue, but the value only in the same word: the option word
                          // alone is written as typed, and the next word is read on its own
};
struct ShellOption {
    // Compared without regard to case, after any switch character; a word that starts with a
    // switch character ("-D") matches only with that one.
    std::string_view word;
    ShellOptionKind kind;
    // The grammar reads this option only at the head of the text ("/hide=", then "/ERRLOG="):
    // the shell form writes such options first, in the table's order, wherever they were typed.
    bool leading = false;
};
struct ShellGrammar {
    std::span<const ShellOption> options;
    std::string_view switches = "/";  // characters that open an option word
    std::string_view separators;      // characters that separate file fields (",;+"), kept unquoted
    bool quoteFiles = true;           // file names are written in quotes
    bool quoteResponse = true;        // @file is written @"file"
};

// Rebuilds the command text (without the program name) from the arguments by the grammar's shape.
// A path whose first folder exists ("/tmp/x.obj", "/dev/null") is a file name, never an option,
// even where a prefix option would match ("/D"); any other word that starts with a switch character
// is an option word, written as typed when the grammar does not know it, so that the tool reports
// it in its own words; the rest are file names.
std::string ShellCommandText(const std::vector<std::string>& args, const ShellGrammar& grammar);

// As InitCommandLine; without a starter's text the command text is the shell form of argv.
void InitCommandLine(int argc, char** argv, const ShellGrammar& grammar);
// The command text without the program name (the argument text a tool parses).
std::string CommandLineText();
// The full command text, program name first.
std::string FullCommandLineText();
// The arguments kept by InitCommandLine, program name first.
std::vector<std::string> CommandLineArgs();

// Response files (the file named after "@"). The text is read as bytes: UTF-8 or 8-bit text is
// kept as it is (a UTF-8 byte-order mark dropped); UTF-16LE with its byte-order mark becomes UTF-8.
// Lines end at LF; a CR before the LF is dropped. Each function gives nullopt when the file cannot
// be opened or read, so that the tool can give its own message.

// The decoded text, line ends as in the file.
std::optional<std::string> ReadResponseFile(const std::string& path);
// Every line, without its line end. With maxChars > 0 a longer line is cut to that many bytes
// (never inside a UTF-8 sequence). A last line without a line end counts; an empty file has none.
std::optional<std::vector<std::string>> ReadResponseLines(const std::string& path, size_t maxChars = 0);
// The first line (empty for an empty file), cut like ReadResponseLines: "a response file whose
// first line is the command line".
std::optional<std::string> ReadResponseFirstLine(const std::string& path, size_t maxChars = 0);
// The whole file as one command text: its lines joined by a blank.
std::optional<std::string> ReadResponseCommandText(const std::string& path);

} // namespace plat
