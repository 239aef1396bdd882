// Compiler main: the front end's phase of a run.
#include "kcc/main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "kcc/decl.h"
#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/string.h"
#include "kcc/sym.h"
#include "kcc/types.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/tempfile.h"

namespace kcc {
namespace {

bool g_debug = false;
FILE* g_in = nullptr;
FILE* g_out = nullptr;
FILE* g_err = nullptr;
FILE* g_redirect = nullptr;
// The assembly text is written beside its final name and put in place when the phase closes
// normally, so an aborted run never leaves a half-written file under that name.
std::string g_outTemp;
std::string g_outPath;
std::vector<char> g_romBuffers[2];

} // namespace

bool DebugOutput() { return g_debug; }
void SetDebugOutput(bool on) { g_debug = on; }

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The two digits of a byte, in the spelling's case.
char* TwoDigits(char* out, int32_t v, bool upper) {
    const char* d = upper ? kUpperDigits : kLowerDigits;
    *out++ = d[(v >> 4) & 15];
    *out++ = d[v & 15];
    return out;
}

// A value below 256 in capital hexadecimal digits without leading zeros.
char* ShortDigits(char* out, int32_t v) {
    if (v > 15) *out++ = kUpperDigits[v >> 4];
    *out++ = kUpperDigits[v & 15];
    return out;
}

int HexValue(char c, bool* lower, bool* upper) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') {
        *upper = false;
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        *lower = false;
        return c - 'A' + 10;
    }
    *lower = *upper = false;
    return 0;
}

// The places whose text (the name, or the assembly name) is exactly text, out of the candidates.
int Confirmed(const char* text, bool asmName, const int32_t* candidates, int count, int32_t places[2]) {
    int found = 0;
    for (int i = 0; i < count; i++) {
        char buf[kRamTextSize];
        RamNameText(candidates[i], asmName, buf);
        if (std::strcmp(buf, text) == 0) places[found++] = candidates[i];
    }
    return found;
}

} // namespace

void RamNameText(int32_t place, bool asmName, char out[kRamTextSize]) {
    char* o = out;
    if (place < kRamBitNames) {
        // "_%02x_%d", "_%02X_%d"; "[0%XH].%d"
        const int32_t a = place / 16, b = (place / 2) % 8;
        if (asmName) {
            *o++ = '[';
            *o++ = '0';
            o = ShortDigits(o, a);
            *o++ = 'H';
            *o++ = ']';
            *o++ = '.';
        } else {
            *o++ = '_';
            o = TwoDigits(o, a, place % 2 != 0);
            *o++ = '_';
        }
        *o++ = static_cast<char>('0' + b);
    } else {
        // "_%02x%02x", "_%02X%02X" with the bank and the address; "[%X%02XH]"
        const int32_t j = place - kRamBitNames, a = j / 64, k = (j / 2) % 32;
        if (asmName) {
            *o++ = '[';
            o = ShortDigits(o, k);
            o = TwoDigits(o, a, true);
            *o++ = 'H';
            *o++ = ']';
        } else {
            *o++ = '_';
            o = TwoDigits(o, k, j % 2 != 0);
            o = TwoDigits(o, a, j % 2 != 0);
        }
    }
    *o = '\0';
}

RamName RamNameAt(int32_t place) {
    char buf[kRamTextSize];
    RamName n;
    RamNameText(place, false, buf);
    n.name = InternString(buf);
    RamNameText(place, true, buf);
    n.asmName = InternString(buf);
    n.isBit = place < kRamBitNames;
    if (n.isBit) {
        n.bank = 0;
        n.placement = 3;
    } else {
        n.bank = ((place - kRamBitNames) / 2) % 32;
        n.placement = 6;
    }
    return n;
}

int RamNamePlaces(const char* name, int32_t places[2]) {
    // "_hh_b" or "_kkaa": five characters, the first '_'.
    if (name == nullptr || name[0] != '_') return 0;
    for (int i = 1; i < 5; i++)
        if (name[i] == '\0') return 0;
    if (name[5] != '\0') return 0;
    bool lower = true, upper = true;
    int32_t candidates[2];
    if (name[3] == '_') {
        const int32_t a = HexValue(name[1], &lower, &upper) * 16 + HexValue(name[2], &lower, &upper);
        const int32_t b = name[4] - '0';
        if (b < 0 || b > 7) return 0;
        candidates[0] = (a * 8 + b) * 2;
    } else {
        const int32_t k = HexValue(name[1], &lower, &upper) * 16 + HexValue(name[2], &lower, &upper);
        const int32_t a = HexValue(name[3], &lower, &upper) * 16 + HexValue(name[4], &lower, &upper);
        if (k > 31) return 0;
        candidates[0] = kRamBitNames + (a * 32 + k) * 2;
    }
    if (!lower && !upper) return 0;
    candidates[1] = candidates[0] + 1;
    return Confirmed(name, false, candidates, 2, places);
}

int RamAsmNamePlaces(const char* asmName, int32_t places[2]) {
    // "[0%XH].%d" or "[%X%02XH]"
    if (asmName == nullptr || asmName[0] != '[') return 0;
    size_t n = std::strlen(asmName);
    if (n < 6 || n > 8) return 0;
    bool lower = true, upper = true;
    int32_t candidates[2];
    if (asmName[n - 2] == '.') {
        int32_t a = 0;
        for (size_t i = 2; i + 4 < n; i++) a = a * 16 + HexValue(asmName[i], &lower, &upper);
        const int32_t b = asmName[n - 1] - '0';
        if (a > 255 || b < 0 || b > 7) return 0;
        candidates[0] = (a * 8 + b) * 2;
    } else {
        int32_t v = 0;
        for (size_t i = 1; i + 2 < n; i++) v = v * 16 + HexValue(asmName[i], &lower, &upper);
        const int32_t k = v >> 8, a = v & 255;
        if (k > 31) return 0;
        candidates[0] = kRamBitNames + (a * 32 + k) * 2;
    }
    if (!upper) return 0;
    candidates[1] = candidates[0] + 1;
    return Confirmed(asmName, true, candidates, 2, places);
}

void ForEachRamName(void (*f)(const RamName&, void*), void* context) {
    for (int32_t place = 0; place < kRamNameCount; place++) f(RamNameAt(place), context);
}

void OpenCompilerStreams() {
    const RunSettings& s = Settings();
    ReleaseFrontEndTables();
    InitTypes();
    g_debug = s.debugInfo;
    // Only a preprocessed file that this run made is read.
    g_in = s.preprocessedMade ? std::fopen(s.preprocessed.c_str(), "rb") : nullptr;
    g_outPath = s.asmText;
    if (!g_outPath.empty()) {
        std::string dir = plat::DirOf(g_outPath);
        g_outTemp = plat::CreateTempFile("." + plat::FileNameOf(g_outPath) + "-", ".tmp", dir.empty() ? "." : dir);
        if (!g_outTemp.empty()) g_out = std::fopen(g_outTemp.c_str(), "wb");
        // The text takes the place of the file named, with the mode of the tools' other outputs.
        if (g_out != nullptr) ::fchmod(::fileno(g_out), static_cast<mode_t>(plat::OutputFileMode(g_outPath)));
    }
    g_err = s.errorLog.empty() ? nullptr : std::fopen(s.errorLog.c_str(), "ab");
    SetOutputStreams(g_out, g_err);
    if (g_in != nullptr && g_out != nullptr && g_err != nullptr) return;
    FILE* err = g_err != nullptr ? g_err : stderr;
    if (g_in == nullptr) FormatTo(err, LoadMessageText(2005).c_str(), s.preprocessed);
    if (g_out == nullptr) FormatTo(err, LoadMessageText(2007).c_str(), s.asmText);
    if (g_err == nullptr) FormatTo(err, LoadMessageText(2008).c_str());
    FatalExit();
}

bool CloseCompilerStreams(bool aborted) {
    bool written = true;
    if (g_in != nullptr) std::fclose(g_in);
    g_in = nullptr;
    if (g_out != nullptr) {
        bool ok = std::fflush(g_out) == 0 && std::ferror(g_out) == 0;
        ok = std::fclose(g_out) == 0 && ok;
        if (!aborted && ok && Settings().programBank >= 0) {
            const std::optional<std::string> text = plat::ReadFileBytes(g_outTemp);
            ok = text && plat::WriteFileAtomic(g_outTemp, SelectProgramBanksThrough(*text, Settings().programBank),
                                           plat::Durability::kBuildProduct);
        } else if (!aborted && ok && Settings().romLast >= kProgramBankWords) {
            // Several program banks chosen through [04H], beside the data bank.
            const std::optional<std::string> text = plat::ReadFileBytes(g_outTemp);
            ok = text && plat::WriteFileAtomic(g_outTemp, KeepProgramBanksInBankPointer(*text), plat::Durability::kBuildProduct);
        }
        if (!aborted && ok)
            ok = std::rename(g_outTemp.c_str(), g_outPath.c_str()) == 0;
        if (aborted || !ok) ::unlink(g_outTemp.c_str());
        if (!aborted && !ok) {
            // The assembly text is gone: the run must not end as a success.
            FormatTo(g_err != nullptr ? g_err : stderr, LoadMessageText(2017).c_str(), g_outPath);
            written = false;
        }
    } else if (!g_outTemp.empty()) {
        ::unlink(g_outTemp.c_str());
    }
    g_out = nullptr;
    g_outTemp.clear();
    if (g_redirect != nullptr) std::fclose(g_redirect);
    g_redirect = nullptr;
    if (g_err != nullptr) std::fclose(g_err);
    g_err = nullptr;
    SetOutputStreams(nullptr, nullptr);
    return written;
}

int32_t CompilerMain(int32_t startErrors) {
    SetErrorCount(startErrors);
    SetWarningCount(0);
    for (auto& b : g_romBuffers) b.assign(kRomTableBufferSize, 0);
    ResetInput();
    ResetLexer();
    ResetOutputLists();
    SeedStaticNames(StaticNameSeed());

    OpenCompilerStreams();
    InitInput(g_in);
    PredefineRamNamesOnDemand();
    if (!Pragmas().redirect.empty()) {
        // Only a plain name is taken, and only in the source's folder.
        const std::string& name = Pragmas().redirect;
        if (plat::IsPlainFileName(name)) {
            std::string dir = plat::DirOf(Settings().source);
            std::string path = dir.empty() ? name : plat::JoinPath(dir, name);
            g_redirect = std::fopen(path.c_str(), "w+b");
            if (g_redirect != nullptr) SetOutputStreams(g_out, g_redirect);
        }
    }
    GetToken();
    if (Target() != nullptr && Target()->programBegin != nullptr) Target()->programBegin();
    ParseProgram();
    Finalize();
    if (Target() != nullptr && Target()->programEnd != nullptr) Target()->programEnd();
    int32_t errors = ErrorCount();
    if (errors != 0) FormatTo(ErrStream(), "\n\t %d Error(s), %d Warning(s)\n", errors, WarningCount());
    if (!CloseCompilerStreams(false)) errors++;
    // The names of the run lived in the permanent arena: the tables that hold them were for the
    // front end and the back end, which are done; the flags and the first file's name stay.
    Input() = InputState{};
    ResetLexer();
    PragmaState& p = Pragmas();
    p.firstFile = nullptr;
    p.vectors.clear();
    p.functions.clear();
    for (auto& bank : p.romBanks) bank.clear();
    p.noLocal.clear();
    ReleaseFrontEndTables();
    Deallocate(kPermArena);
    ResetStringPool();
    for (auto& b : g_romBuffers) std::vector<char>().swap(b);
    return errors;
}

} // namespace kcc
