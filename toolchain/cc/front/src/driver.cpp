// The compiler driver.
#include "kcc/dialect.h"
#include "kcc/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chipformat/chipformat.h"
#include "kcc/error.h"
#include "kcc/main.h"
#include "kcc/preproc.h"
#include "kcc/types.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "toolchan/toolchan.h"

namespace kcc {
namespace {

RunSettings g_settings;
AssemblerPhase g_assembler = nullptr;
bool g_chipFileError = false;
uint32_t g_randState = 1;

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view s, size_t p) {
    while (p < s.size() && IsBlankOrTab(s[p])) p++;
    return p;
}

// Hexadecimal digits, most significant first, up to the first other character.
uint32_t ParseHexDigits(std::string_view s, size_t* p) {
    uint32_t v = 0;
    while (*p < s.size()) {
        char c = s[*p];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v * 16 + static_cast<uint32_t>(d);
        (*p)++;
    }
    return v;
}

// A name that the starter writes in double quotes: the opening quote is dropped (a name
// written without quotes is taken whole), the name runs to the next quote or the end.
std::string QuotedName(std::string_view s, size_t* p) {
    if (*p < s.size() && s[*p] == '"') (*p)++;
    size_t start = *p;
    while (*p < s.size() && s[*p] != '"') (*p)++;
    std::string name(s.substr(start, *p - start));
    if (*p < s.size()) (*p)++;  // the closing quote
    return name;
}

std::string DropOpeningQuote(std::string_view w) {
    if (!w.empty() && w[0] == '"') w.remove_prefix(1);
    return std::string(w);
}

toolchan::ToolChannel Channel() { return toolchan::ToolChannel(toolchan::Tool::CCompiler, g_settings.window); }

void RemoveIfNamed(const std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
}

} // namespace

RunSettings& Settings() { return g_settings; }
void ResetSettings() { g_settings = RunSettings{}; }
void SetAssemblerPhase(AssemblerPhase phase) { g_assembler = phase; }

// ---- command line ----

std::optional<plat::Hwnd> ReadHideArgument(std::string_view text, std::string_view* rest) {
    size_t p = SkipBlanks(text, 0);
    if (!plat::IStartsWith(text.substr(p), "/hide=")) {
        if (rest) *rest = text;
        return std::nullopt;
    }
    p = SkipBlanks(text, p + 6);
    uint32_t h = ParseHexDigits(text, &p);
    if (rest) *rest = text.substr(p);
    return h;
}

std::string BaseNameOf(std::string_view source) {
    size_t dot = source.rfind('.');
    if (dot == std::string_view::npos) return std::string(source);
    if (source.find_first_of("\\/", dot) != std::string_view::npos) return std::string(source);
    return std::string(source.substr(0, dot));
}

void TakeCommandWord(std::string_view w) {
    RunSettings& s = g_settings;
    if (w.starts_with("/D")) {
        s.keepLog = true;
    } else if (w.starts_with("-D")) {
        if (!s.definitions.empty()) s.definitions += ' ';
        s.definitions += w.substr(2);
    } else if (plat::IStartsWith(w, "/NOLOGO")) {
        s.noBanner = true;
    } else if (plat::IStartsWith(w, "/Z")) {
        s.debugInfo = true;
    } else if (plat::IStartsWith(w, "/CHIP=")) {
        s.chip = std::string(w.substr(6));
    } else if (plat::IStartsWith(w, "/ASM=")) {
        s.asmText = DropOpeningQuote(w.substr(5));
    } else if (w.starts_with("/")) {
        // Any other option is ignored.
    } else if (w.starts_with("-")) {
        // A slip at a shell ("--bogus") would otherwise be taken as the source and shift the other
        // names one place on, the source into the object's place: it is refused.
        if (s.badOption.empty()) s.badOption = std::string(w);
    } else {
        std::string name = DropOpeningQuote(w);
        s.fileWords++;
        if (s.fileWords == 1)
            s.source = name;
        else if (s.fileWords == 2)
            s.object = name;
        else if (s.fileWords == 3)
            s.listing = name;
    }
}

CommandLineResult ParseCommandLine(std::string_view text, std::string* batchName) {
    RunSettings& s = g_settings;
    size_t p = SkipBlanks(text, 0);
    if (plat::IStartsWith(text.substr(p), "/ERRLOG=")) {
        p += 8;
        s.errorLog = QuotedName(text, &p);
        p = SkipBlanks(text, p);
    }
    std::string command;
    if (p < text.size() && text[p] == '@') {
        p++;
        std::string name = QuotedName(text, &p);
        if (batchName) *batchName = name;
        if (name.empty()) return CommandLineResult::NoBatchName;
        // Its first line is the command text; later lines, and the words after the name on the
        // real command line, are ignored. The line is read whole: cut at 1023 characters, a line
        // that names long paths would name outputs by a part of their names.
        auto first = plat::ReadResponseFirstLine(name);
        if (!first) return CommandLineResult::BatchOpenError;
        command = *first;
    } else {
        // Held whole: a command text longer than the 1023 characters of a response file's line
        // has no buffer to overflow here.
        command = std::string(text.substr(p));
    }
    // Words: blanks, tabs and line ends split outside double quotes; a quoted stretch ends the
    // word at its closing quote, which only a -D word keeps.
    size_t i = SkipBlanks(command, 0);
    std::string word;
    bool inWord = false;
    auto endWord = [&]() {
        if (inWord && !word.empty()) TakeCommandWord(word);
        word.clear();
        inWord = false;
    };
    while (i < command.size()) {
        char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            endWord();
            i = SkipBlanks(command, i + 1);
            continue;
        }
        if (c == '"') {
            inWord = true;
            word.push_back('"');
            size_t close = command.find('"', i + 1);
            if (close == std::string::npos) {
                word += command.substr(i + 1);
                i = command.size();
                break;
            }
            word += command.substr(i + 1, close - i - 1);
            if (word.starts_with("-D")) word.push_back('"');
            endWord();
            i = SkipBlanks(command, close + 1);
            continue;
        }
        inWord = true;
        word.push_back(c);
        i++;
    }
    endWord();
    s.base = BaseNameOf(s.source);
    if (s.asmText.empty()) s.asmText = s.base + "_asm_.c";
    s.preprocessed = s.base + "_cpp.c";
    return CommandLineResult::Ok;
}

// ---- chip format file ----

bool ScanChipFormat(std::string_view text, ChipValues* values) { return chipformat::ReadMemoryLimits(text, values); }

void FindChipFormatFile() {
    RunSettings& s = g_settings;
    s.programFolder = plat::SelfExeDir() + "/";
    std::string name = s.chip + ".fmt";
    std::optional<std::string> found;
    // Chip names come from data: only a plain name is looked for.
    if (!s.chip.empty() && plat::IsPlainFileName(name)) {
        found = plat::FindNoCase(".", name);
        if (!found) {
            const char* cfg = std::getenv("QXCFG");
            for (const std::string& dir : plat::SplitPathList(cfg ? cfg : ""))
                if ((found = plat::FindNoCase(dir, name))) break;
        }
        if (!found) found = plat::FindNoCase(s.programFolder, name);
        // The bundled chip data lies in the tool folder's chips folder.
        if (!found) found = plat::FindNoCase(s.programFolder + "chips", name);
    }
    if (found) {
        std::string dir = plat::DirOf(*found);
        s.formatFolder = (dir.empty() ? std::string(".") : dir) + "/";
        s.formatFile = *found;
    } else {
        s.formatFolder = s.programFolder;
        s.formatFile = s.programFolder + name;
    }
}

int CheckChipFormatFile() {
    RunSettings& s = g_settings;
    if (s.chip.empty() || !plat::IsPlainFileName(s.chip + ".fmt")) return 0;
    auto bytes = plat::ReadFileBytes(s.formatFile);
    if (!bytes) return 0;
    ChipValues v;
    if (!ScanChipFormat(*bytes, &v)) return 0;
    s.romLast = v.romLast;
    s.ramStart = v.ramStart;
    s.interruptMax = v.interruptMax;
    // Without a TBHP line (the extended core's scan ends at its operand lines, before it) the
    // table pointer keeps its usual address.
    s.tableHigh = chipformat::ReadTablePointer(*bytes).value_or(RunSettings{}.tableHigh);
    // A chip with a PBP register takes the program bank of JMP and CALL from it, not from [04H].
    s.programBank = -1;
    if (auto registers = chipformat::ReadRegisterList(*bytes))
        for (const chipformat::RegisterInfo& r : *registers)
            if (plat::ToUpperAscii(r.name) == "PBP") s.programBank = static_cast<int32_t>(r.address);
    return 1;
}

// ---- the tool progress channel ----

void SendToolMessage(uint16_t kind, uint16_t value) {
    if (g_settings.window == 0) return;
    Channel().SendValue(kind, value);
}
void SendToolText(std::string_view line) {
    if (g_settings.window == 0) return;
    Channel().SendText(line);
}
void SendStartMessage() { SendToolMessage(toolchan::kKindStart, 0); }
void SendValueMessage() { SendToolMessage(toolchan::kKindLife, 0); }
void SendEndMessage(uint16_t status) { SendToolMessage(toolchan::kKindEnd, status); }

void ForwardErrorLog() {
    const RunSettings& s = g_settings;
    if (s.errorLog.empty()) return;
    if (s.window == 0) {
        // No receiver: a person at a shell reads the log on standard error.
        if (auto text = plat::ReadFileBytes(s.errorLog)) toolchan::WriteDebugOutput(*text);
        if (!s.keepLog || s.ownLog) ::unlink(s.errorLog.c_str());
        return;
    }
    FILE* f = std::fopen(s.errorLog.c_str(), "rb");
    if (f == nullptr) return;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SendToolText(line);
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (line.size() == kForwardPiece) {
            // A long line goes in pieces of 511 bytes, never split inside a UTF-8 sequence.
            size_t cut = line.size();
            size_t back = cut;
            while (back > 0 && (static_cast<unsigned char>(line[back - 1]) & 0xC0) == 0x80) back--;
            if (back > 0 && static_cast<unsigned char>(line[back - 1]) >= 0xC0) {
                size_t lead = back - 1;
                size_t need = static_cast<unsigned char>(line[lead]) >= 0xF0 ? 4 : static_cast<unsigned char>(line[lead]) >= 0xE0 ? 3 : 2;
                if (cut - lead < need && lead > 0) cut = lead;
            }
            SendToolText(line.substr(0, cut));
            line.erase(0, cut);
        }
    }
    // A last line without its line end (a message that ended the run at once) is sent too.
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        SendToolText(line);
    }
    std::fclose(f);
    if (!s.keepLog || s.ownLog) ::unlink(s.errorLog.c_str());
}

// ---- phase files ----

std::string CreatePhaseFile(const std::string& base, const std::string& suffix) {
    std::string name = base + suffix;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return name;
    }
    if (errno != EEXIST) return {};
    std::string tmpl = base + "-XXXXXX" + suffix;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    fd = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    ::fchmod(fd, 0644 & ~0022);
    ::close(fd);
    return std::string(buf.data());
}

FILE* CreatePreprocessedFile() {
    RunSettings& s = g_settings;
    std::string name = CreatePhaseFile(s.base + "_cpp", ".c");
    if (name.empty()) {
        s.preprocessed = s.base + "_cpp.c";
        return nullptr;
    }
    s.preprocessed = name;
    s.preprocessedMade = true;
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) RemovePreprocessedFile();
    return f;
}

void RemovePreprocessedFile() {
    RunSettings& s = g_settings;
    if (s.preprocessedMade) ::unlink(s.preprocessed.c_str());
    s.preprocessedMade = false;
}

// ---- texts ----

const char* const kBannerLines[2] = {
    "kcc2 enhanced C compiler, version ZOR2.47\n",
    "Benchline tool chain for the enhanced 8-bit cores\n",
};

namespace {
const char* g_bannerFirstLine = kBannerLines[0];
} // namespace

void SetBannerFirstLine(const char* line) { g_bannerFirstLine = line != nullptr ? line : kBannerLines[0]; }

namespace {
std::vector<std::string>& AsmTexts() {
    static std::vector<std::string> texts;
    return texts;
}
} // namespace

void LoadAssemblerTexts() {
    auto& texts = AsmTexts();
    texts.assign(81, std::string());
    for (uint32_t id = 2; id <= 80; id++) texts[id] = LoadMessageText(id, kAsmTextSlot);
}

const std::string& AssemblerText(uint32_t id) {
    static const std::string empty;
    auto& texts = AsmTexts();
    if (texts.empty()) LoadAssemblerTexts();
    return id < texts.size() ? texts[id] : empty;
}

// ---- static-name numbers ----

uint32_t StaticNameSeed() {
    if (const char* v = std::getenv(kSeedEnv); v != nullptr && *v != '\0') {
        char* end = nullptr;
        unsigned long n = std::strtoul(v, &end, 10);
        if (end != nullptr && *end == '\0') return static_cast<uint32_t>(n);
    }
    return static_cast<uint32_t>(::getpid());
}

void SeedStaticNames(uint32_t seed) { g_randState = seed; }

int32_t NextStaticNameNumber() {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int32_t>((g_randState >> 16) & 0x7FFF);
}

// ---- the run ----

std::string RefusedCommandText() {
    const RunSettings& s = g_settings;
    if (!s.badOption.empty())
        return FormatToString(LoadMessageText(2018, kMessageBufferSize).c_str(), MakeFmtArgs(s.badOption.c_str()));
    // The source's name goes into the line marks of every text the run writes and reads back, in
    // double quotes on a line of its own: a line break or a double quote in it would be read as
    // errors in the source.
    if (s.source.find_first_of("\n\r\"") != std::string::npos) {
        std::string shown;
        for (char c : s.source) shown += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        return "Error: the source name '" + shown +
               "' holds a line break or a double quote, which the compiler cannot write in its line marks; "
               "rename the file";
    }
    // No output of the run, deleted at its start and written later, may be the source or a C file:
    // names in the wrong order would otherwise lose the source.
    const bool kinds[] = {true, true, true, false};
    const std::string* outputs[] = {&s.object, &s.listing, &s.errorLog, &s.asmText};
    for (size_t i = 0; i < std::size(outputs); i++) {
        const std::string* out = outputs[i];
        if (out->empty()) continue;
        const std::string ext = plat::ExtensionOf(*out);
        if (plat::SameFile(*out, s.source) || (kinds[i] && (plat::IEquals(ext, ".c") || plat::IEquals(ext, ".h"))))
            return FormatToString(LoadMessageText(2019, kMessageBufferSize).c_str(), MakeFmtArgs(out->c_str()));
    }
    return {};
}

int ExitCodeFor(int32_t result, bool chipFileError) {
    if (chipFileError) return 2;
    if (result == 0) return 0;
    // Any error count stays non-zero, and an exit code of 2 means a chip file error alone.
    int32_t code = result < 1 ? 1 : result > 255 ? 255 : result;
    if (code == 2) code = 3;
    return code;
}

const CcBackEnd* PickBackEnd(std::span<const CcBackEnd> backEnds, const RunSettings& settings) {
    for (const CcBackEnd& b : backEnds)
        if (b.target != nullptr && (b.takesChip == nullptr || b.takesChip(settings))) return &b;
    return nullptr;
}

int32_t RunCompilation(std::string_view commandText, std::span<const CcBackEnd> backEnds) {
    RunSettings& s = g_settings;
    g_chipFileError = false;
    std::string batch;
    CommandLineResult r = ParseCommandLine(commandText, &batch);
    if (r != CommandLineResult::Ok) {
        std::string text = r == CommandLineResult::NoBatchName
                               ? LoadMessageText(2014, kMessageBufferSize)
                               : FormatToString(LoadMessageText(2015, kMessageBufferSize).c_str(),
                                                MakeFmtArgs(batch.c_str()));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        AbortRun();
    }
    if (const std::string refused = RefusedCommandText(); !refused.empty()) {
        // Nothing named is touched, the error log included (the abort would forward and delete it).
        s.errorLog.clear();
        std::fwrite(refused.data(), 1, refused.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        AbortRun();
    }
    if (s.errorLog.empty()) {
        // Every phase writes its messages to the log: without one of the caller's, the run keeps
        // its own and forwards it as it would the caller's.
        s.errorLog = plat::CreateTempFile("kcc2-", ".err");
        s.ownLog = !s.errorLog.empty();
    }
    FindChipFormatFile();
    if (!s.ownLog) RemoveIfNamed(s.errorLog);
    RemoveIfNamed(s.object);
    RemoveIfNamed(s.listing);
    if (!s.errorLog.empty()) {
        FILE* log = std::fopen(s.errorLog.c_str(), "ab");
        if (log != nullptr && !s.noBanner) {
            std::fputs(g_bannerFirstLine, log);
            std::fputs(kBannerLines[1], log);
        }
        if (!CheckChipFormatFile() || PickBackEnd(backEnds, s) == nullptr) {
            if (log != nullptr) {
                std::fputs("Chip file error\n", log);
                std::fclose(log);
            }
            ForwardErrorLog();
            g_chipFileError = true;
            return 2;
        }
        if (log != nullptr) std::fclose(log);
    }
    const CcBackEnd* backEnd = PickBackEnd(backEnds, s);
    if (backEnd == nullptr) {
        ForwardErrorLog();
        g_chipFileError = true;
        return 2;
    }
    BindTarget(&backEnd->target());
    SetDialect(backEnd->dialect);
    int32_t ppErrors = PreprocessFile();
    int32_t feErrors = CompilerMain(ppErrors);
    if (feErrors != 0) {
        ForwardErrorLog();
        return feErrors;
    }
    if (g_assembler == nullptr) {
        // Without the embedded assembler the run ends after the front end.
        ForwardErrorLog();
        return 0;
    }
    int32_t asmErrors = g_assembler();
    ForwardErrorLog();
    if (asmErrors != 0 && !s.errorLog.empty()) ::unlink(s.errorLog.c_str());
    return asmErrors;
}

int Kcc2Main(std::string_view commandText, std::string_view programWord, std::span<const CcBackEnd> backEnds) {
    ResetSettings();
    std::string_view rest;
    std::optional<plat::Hwnd> window = ReadHideArgument(commandText, &rest);
    if (!window && plat::IStartsWith(programWord, "/hide=")) {
        // The starter passed the handle in place of the program name.
        size_t p = SkipBlanks(programWord, 6);
        window = ParseHexDigits(programWord, &p);
    }
    g_settings.window = window.value_or(0);
    SendStartMessage();
    LoadAssemblerTexts();
    int code;
    bool sendEnd = true;
    try {
        int32_t result = RunCompilation(rest, backEnds);
        code = ExitCodeFor(result, g_chipFileError);
    } catch (const RunAbort& abort) {
        sendEnd = abort.sendEnd;
        if (abort.sendEnd) ForwardErrorLog();
        code = abort.exitCode;
    }
    if (sendEnd) SendEndMessage(code != 0 ? toolchan::kStatusFailure : toolchan::kStatusSuccess);
    RemovePreprocessedFile();
    const RunSettings& s = g_settings;
    if (s.ownLog) ::unlink(s.errorLog.c_str());
    // An assembly text that the run left empty holds nothing for anybody.
    struct stat st{};
    if (!s.asmText.empty() && ::stat(s.asmText.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(s.asmText.c_str());
    return code;
}

} // namespace kcc
