/*
 * Turns argument lists into one command-line text and splits such text again, under quote and
 * backslash rules that let SplitCommandLine give back what BuildCommandLine was given.
 * InitCommandLine fills a record for the whole process, guarded by a mutex; the text and argument
 * getters read that record, so they return nothing useful before it has run. ShellCommandText is a
 * second way to write the arguments, steered by a grammar instead of the escape rules. The
 * response-file readers decode a file first and then cut it into lines or join those lines with
 * spaces.
 */
#include "platform/cmdline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/fs.h"
#include "platform/text.h"

namespace plat {

namespace {

bool IsSep(char c) { return c == ' ' || c == '\t'; }

// An empty argument needs quotes too, or it would vanish between two separators when the line is
// split.
bool NeedsQuotes(std::string_view a) {
    return a.empty() || a.find_first_of(" \t\"") != std::string_view::npos;
}

// A backslash is special only in front of a quote, so a run of them is counted and held back until
// the next character shows how to write it.
void AppendArgument(std::string& out, std::string_view a) {
    if (!NeedsQuotes(a)) {
        out += a;
        return;
    }
    out += '"';
    size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // ReadArgument halves the run before a quote, and an odd one left over makes the quote
            // literal. So n backslashes and a quote go out as 2n+1 and the quote: a\"b becomes
            // "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
}

// The program name has no escapes: SplitCommandLineWithProgram toggles on every quote and keeps
// backslashes as they are. A quote inside the name cannot be expressed and is dropped. An empty
// name is written "" so that the first argument does not take its place.
void AppendProgramName(std::string& out, std::string_view p) {
    std::string name;
    for (char c : p) {
        if (c != '"') name += c;
    }
    bool quote = name.empty() || name.find_first_of(" \t") != std::string::npos;
    if (quote) out += '"';
    out += name;
    if (quote) out += '"';
}

// Reads one argument by the run-time rules from text[i]; i is at a non-separator character.
std::string ReadArgument(std::string_view text, size_t& i) {
    std::string arg;
    bool inQuotes = false;
    while (i < text.size()) {
        char c = text[i];
        // Only a separator outside quotes ends the argument; an unclosed quote runs to the end of
        // the text.
        if (!inQuotes && IsSep(c)) break;
        if (c == '\\') {
            size_t n = 0;
            while (i < text.size() && text[i] == '\\') ++n, ++i;
            if (i < text.size() && text[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote; two and a
                // quote give one backslash, and the quote then opens or closes quoting.
                arg.append(n / 2, '\\');
                if (n % 2 == 1) {
                    arg += '"';
                    ++i;
                }
                // An even count leaves the quote to the quote rule below.
            } else {
                // With no quote behind them backslashes stand for themselves, so C:\dir\f needs no
                // doubling.
                arg.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // A doubled quote inside quotes is one literal quote and quoting goes on: "a""b" reads
            // as a"b. Outside quotes the same pair opens and closes, which is how an empty
            // argument is read.
            if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
                arg += '"';
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
            continue;
        }
        arg += c;
        ++i;
    }
    return arg;
}

void SplitRest(std::string_view text, size_t i, std::vector<std::string>& out) {
    for (;;) {
        while (i < text.size() && IsSep(text[i])) ++i;
        if (i >= text.size()) return;
        out.push_back(ReadArgument(text, i));
    }
}

// mu guards the other three fields. At most one of raw and shell is set: the grammar form of
// InitCommandLine leaves shell empty when raw was accepted.
struct ProcessCommandLine {
    std::mutex mu;
    std::vector<std::string> argv;
    std::optional<std::string> raw;    // the starter's own text, when it matched argv
    std::optional<std::string> shell;  // the shell form of argv, for a tool that declared its grammar
};

ProcessCommandLine& Process() {
    static ProcessCommandLine p;
    return p;
}

std::string_view SkipLeadingBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSep(s[i])) ++i;
    return s.substr(i);
}

// The caller holds p.mu. The sources are tried from the most faithful to the rebuilt one, and the
// program name is in none of them.
std::string ArgumentText(const ProcessCommandLine& p) {
    if (p.raw) return std::string(SkipLeadingBlanks(*p.raw));
    if (p.shell) return *p.shell;
    if (p.argv.size() <= 1) return {};
    return BuildCommandLine(std::vector<std::string>(p.argv.begin() + 1, p.argv.end()));
}

// Cuts a line to maxChars bytes, backing off so that no UTF-8 sequence is split.
void CutLine(std::string& line, size_t maxChars) {
    // A limit of 0 means no limit. Past this line line[maxChars] exists, which the loop below
    // relies on.
    if (maxChars == 0 || line.size() <= maxChars) return;
    // line[n] is the first byte to go. While it is a continuation byte the cut lies inside a
    // sequence: for the bytes 61 C3 A9 and a limit of 2, n moves from 2 to 1 and only the 61
    // stays.
    size_t n = maxChars;
    while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
    line.resize(n);
}

// A newline ends a line rather than starting one: "a\n" gives one line, "a\n\nb" three, and an
// empty text none.
std::vector<std::string> SplitLines(std::string_view text, size_t maxChars) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        size_t stop = nl == std::string_view::npos ? text.size() : nl;
        std::string line(text.substr(i, stop - i));
        // A carriage return goes only when a newline followed it, and before the cut, so it does
        // not count towards maxChars.
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
        CutLine(line, maxChars);
        lines.push_back(std::move(line));
        if (nl == std::string_view::npos) break;
        i = nl + 1;
    }
    return lines;
}

// "/usr/x", "/tmp", "/": the first folder of the path exists, so the word is a path.
bool IsExistingRootPath(std::string_view word) {
    if (word.empty() || word[0] != '/') return false;
    size_t e = word.find('/', 1);
    std::string first(word.substr(0, e == std::string_view::npos ? word.size() : e));
    struct stat st;
    return first == "/" || ::lstat(first.c_str(), &st) == 0;
}

// A word that opens with a switch character and is no existing path.
bool IsOptionWord(std::string_view word, const ShellGrammar& g) {
    // A lone switch character is no option and is handled as a file name.
    return word.size() > 1 && g.switches.find(word[0]) != std::string_view::npos && !IsExistingRootPath(word);
}

// The characters of a word that the option's own word takes: its switch character (unless the option
// word names one itself) and the option word.
size_t OptionHead(const ShellOption& o, const ShellGrammar& g) {
    // An option word that names its switch character matches only with that one.
    bool ownSwitch = !o.word.empty() && g.switches.find(o.word[0]) != std::string_view::npos;
    return (ownSwitch ? 0 : 1) + o.word.size();
}

// The option an option word is; null when the grammar knows none.
const ShellOption* MatchOption(std::string_view word, const ShellGrammar& g) {
    const ShellOption* best = nullptr;
    for (const ShellOption& o : g.options) {
        // OptionHead less the option word is 0 or 1, and IsOptionWord lets through only words
        // longer than 1, so substr stays in range.
        std::string_view body = word.substr(OptionHead(o, g) - o.word.size());
        // A flag must be the whole word; the other kinds may have their value attached, so a
        // matching start is enough.
        bool hit = o.kind == ShellOptionKind::Flag ? IEquals(body, o.word) : IStartsWith(body, o.word);
        // The longest option word wins: "/MAP" is not "/M" with a value.
        if (hit && (!best || o.word.size() > best->word.size())) best = &o;
    }
    return best;
}

// Unlike AppendArgument this copies s as it stands, without escapes.
void AppendQuoted(std::string& out, std::string_view s, bool quote) {
    if (quote) out += '"';
    out += s;
    if (quote) out += '"';
}

} // namespace

std::string ShellCommandText(const std::vector<std::string>& args, const ShellGrammar& g) {
    // Each word's text, and for a leading option its place in the table.
    std::vector<std::pair<size_t, std::string>> words;
    // One past every table index, so words that are not leading options sort behind those that
    // are.
    const size_t kNotLeading = g.options.size();
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& w = args[k];
        std::string out;
        size_t rank = kNotLeading;
        if (!w.empty() && w[0] == '@') {
            out += '@';
            AppendQuoted(out, std::string_view(w).substr(1), g.quoteResponse);
        } else if (IsOptionWord(w, g)) {
            const ShellOption* o = MatchOption(w, g);
            if (!o) {
                // The tool says best what is wrong with an option word it does not know.
                words.emplace_back(rank, w);
                continue;
            }
            // MatchOption returns a pointer into g.options, so the difference is the table index.
            if (o->leading) rank = static_cast<size_t>(o - g.options.data());
            bool attached = o->kind == ShellOptionKind::AttachedQuotedValue;
            bool quoted = o->kind == ShellOptionKind::QuotedValue || attached;
            size_t head = OptionHead(*o, g);
            // The next argument is the value only when this word is nothing but the option. It is
            // consumed here by ++k: /O and "my file" become /O"my file" for a quoted kind, while
            // an unquoted kind gets a space between the two.
            if (o->kind != ShellOptionKind::Flag && !attached && w.size() == head && k + 1 < args.size()) {
                // The value typed as a word of its own.
                out += w;
                if (!quoted) out += ' ';
                AppendQuoted(out, args[++k], quoted);
            } else if (quoted && w.size() > head) {
                // The value is in the same word: /Oout with the option word O has a head of 2 and
                // becomes /O"out".
                out.append(w, 0, head);
                AppendQuoted(out, std::string_view(w).substr(head), true);
            } else {
                out += w;
            }
        } else {
            // File names, with the field separators of the grammar inside the word or alone.
            std::string_view rest = w;
            if (rest.empty()) AppendQuoted(out, rest, true);
            while (!rest.empty()) {
                // Each name between separators is quoted by itself: a,b with the separator "," and
                // quoteFiles set becomes "a","b". At sep 0 there is no name, so no empty pair of
                // quotes is written.
                size_t sep = g.separators.empty() ? std::string_view::npos : rest.find_first_of(g.separators);
                if (sep != 0) {
                    AppendQuoted(out, rest.substr(0, sep), g.quoteFiles);
                    if (sep == std::string_view::npos) break;
                }
                out += rest[sep];
                rest.remove_prefix(sep + 1);
            }
        }
        words.emplace_back(rank, std::move(out));
    }
    // The sort must be stable: words of equal rank, among them all file names, keep the order they
    // were typed in.
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [rank, w] : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

std::string BuildCommandLine(const std::vector<std::string>& args) {
    std::string out;
    for (size_t k = 0; k < args.size(); ++k) {
        if (k) out += ' ';
        AppendArgument(out, args[k]);
    }
    return out;
}

std::string BuildCommandLineWithProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    std::string out;
    AppendProgramName(out, argv[0]);
    for (size_t k = 1; k < argv.size(); ++k) {
        out += ' ';
        AppendArgument(out, argv[k]);
    }
    return out;
}

// The escape rules apply from the first word on, so the text must not begin with a program name;
// SplitCommandLineWithProgram is for that.
std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> out;
    SplitRest(text, 0, out);
    return out;
}

std::vector<std::string> SplitCommandLineWithProgram(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size() && IsSep(text[i])) ++i;
    if (i >= text.size()) return out;
    std::string name;
    bool inQuotes = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (!inQuotes && IsSep(c)) break;
        name += c;
    }
    out.push_back(std::move(name));
    SplitRest(text, i, out);
    return out;
}

void InitCommandLine(int argc, char** argv) {
    auto& p = Process();
    std::lock_guard lock(p.mu);
    p.argv.clear();
    p.raw.reset();
    p.shell.reset();
    for (int k = 0; k < argc && argv && argv[k]; ++k) p.argv.emplace_back(argv[k]);
    if (const char* raw = std::getenv(kRawCommandLineEnv)) {
        std::string text = raw;
        // The text describes this process only; left in place it would be inherited by child
        // processes. It is copied first because the pointer from getenv may not outlive the
        // removal.
        unsetenv(kRawCommandLineEnv);
        std::vector<std::string> rest;
        if (p.argv.size() > 1) rest.assign(p.argv.begin() + 1, p.argv.end());
        // The raw text is kept only if it splits into exactly the arguments received, so a value
        // left over from another start is ignored.
        if (SplitCommandLine(text) == rest) p.raw = std::move(text);
    }
}

void InitCommandLine(int argc, char** argv, const ShellGrammar& grammar) {
    // This call takes and releases the mutex itself; locking before it would deadlock, as
    // std::mutex is not recursive.
    InitCommandLine(argc, argv);
    auto& p = Process();
    std::lock_guard lock(p.mu);
    if (p.raw) return;
    std::vector<std::string> rest;
    if (p.argv.size() > 1) rest.assign(p.argv.begin() + 1, p.argv.end());
    p.shell = ShellCommandText(rest, grammar);
}

std::string CommandLineText() {
    auto& p = Process();
    std::lock_guard lock(p.mu);
    return ArgumentText(p);
}

std::string FullCommandLineText() {
    auto& p = Process();
    std::lock_guard lock(p.mu);
    if (p.argv.empty()) return {};
    std::string out;
    AppendProgramName(out, p.argv[0]);
    // Calls ArgumentText rather than CommandLineText because the mutex is already held.
    std::string rest = ArgumentText(p);
    if (!rest.empty()) {
        out += ' ';
        out += rest;
    }
    return out;
}

std::vector<std::string> CommandLineArgs() {
    auto& p = Process();
    std::lock_guard lock(p.mu);
    return p.argv;
}

std::optional<std::string> ReadResponseFile(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    std::string_view b = *bytes;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
        std::u16string u;
        u.reserve((b.size() - 2) / 2);
        // An odd last byte is no whole unit and is dropped.
        for (size_t i = 2; i + 1 < b.size(); i += 2) {
            // The low byte comes first: 41 00 is the unit 0x0041.
            u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                       (static_cast<unsigned char>(b[i + 1]) << 8));
        }
        return Utf16ToUtf8(u);
    }
    // Only the mark is dropped; text without a known mark is returned byte for byte.
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return std::string(b.substr(3));
    return std::move(*bytes);
}

std::optional<std::vector<std::string>> ReadResponseLines(const std::string& path, size_t maxChars) {
    auto text = ReadResponseFile(path);
    if (!text) return std::nullopt;
    return SplitLines(*text, maxChars);
}

std::optional<std::string> ReadResponseFirstLine(const std::string& path, size_t maxChars) {
    auto text = ReadResponseFile(path);
    if (!text) return std::nullopt;
    std::string_view t = *text;
    size_t nl = t.find('\n');
    // The newline stays in the piece so that SplitLines still sees it and drops a carriage return
    // before it. An empty file gives an empty string, an unreadable one nullopt.
    auto lines = SplitLines(t.substr(0, nl == std::string_view::npos ? t.size() : nl + 1), maxChars);
    return lines.empty() ? std::string() : std::move(lines[0]);
}

std::optional<std::string> ReadResponseCommandText(const std::string& path) {
    auto lines = ReadResponseLines(path);
    if (!lines) return std::nullopt;
    std::string out;
    for (size_t k = 0; k < lines->size(); ++k) {
        // An empty line in the middle still gets its space, so "a\n\nb" becomes a and b with two
        // spaces between.
        if (k) out += ' ';
        out += (*lines)[k];
    }
    return out;
}

} // namespace plat
