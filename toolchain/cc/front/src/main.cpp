// Compiler main: the front end's phase of a run.
#include "kcc/main.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "kcc/driver.h"
#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/string.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"

namespace kcc {
namespace {

CompilerHooks g_hooks;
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

void InstallOne(const RamName& n, void*) {
    if (g_hooks.installRamName != nullptr) g_hooks.installRamName(n);
}

} // namespace

CompilerHooks& Hooks() { return g_hooks; }
bool DebugOutput() { return g_debug; }
void SetDebugOutput(bool on) { g_debug = on; }

void ForEachRamName(void (*f)(const RamName&, void*), void* context) {
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 8; b++) {
            const char* asmName = InternString(plat::StrPrintf("[0%XH].%d", a, b).c_str());
            for (const char* form : {"_%02x_%d", "_%02X_%d"}) {
                RamName n;
                n.name = InternString(plat::StrPrintf(form, a, b).c_str());
                n.asmName = asmName;
                n.isBit = true;
                n.bank = 0;
                n.placement = 3;
                f(n, context);
            }
        }
    for (int a = 0; a < 256; a++)
        for (int k = 0; k < 32; k++) {
            const char* asmName = InternString(plat::StrPrintf("[%X%02XH]", k, a).c_str());
            for (const char* form : {"_%02x%02x", "_%02X%02X"}) {
                RamName n;
                n.name = InternString(plat::StrPrintf(form, k, a).c_str());
                n.asmName = asmName;
                n.isBit = false;
                n.bank = k;
                n.placement = 6;
                f(n, context);
            }
        }
}

void PredefineRamNames() {
    // Without an identifier table there is nowhere to install them.
    if (g_hooks.installRamName == nullptr) return;
    ForEachRamName(InstallOne, nullptr);
}

void OpenCompilerStreams() {
    const RunSettings& s = Settings();
    if (g_hooks.initTypes != nullptr) g_hooks.initTypes();
    g_debug = s.debugInfo;
    // Only a preprocessed file that this run made is read.
    g_in = s.preprocessedMade ? std::fopen(s.preprocessed.c_str(), "rb") : nullptr;
    g_outPath = s.asmText;
    if (!g_outPath.empty()) {
        std::string dir = plat::DirOf(g_outPath);
        g_outTemp = plat::CreateTempFile("." + plat::FileNameOf(g_outPath) + "-", ".tmp", dir.empty() ? "." : dir);
        if (!g_outTemp.empty()) g_out = std::fopen(g_outTemp.c_str(), "wb");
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

void CloseCompilerStreams(bool aborted) {
    if (g_in != nullptr) std::fclose(g_in);
    g_in = nullptr;
    if (g_out != nullptr) {
        bool ok = std::fflush(g_out) == 0 && std::ferror(g_out) == 0;
        ok = std::fclose(g_out) == 0 && ok;
        if (!aborted && ok)
            ok = std::rename(g_outTemp.c_str(), g_outPath.c_str()) == 0;
        if (aborted || !ok) ::unlink(g_outTemp.c_str());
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
    PredefineRamNames();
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
    if (g_hooks.programBegin != nullptr) g_hooks.programBegin();
    if (g_hooks.parseProgram != nullptr) {
        g_hooks.parseProgram();
    } else {
        // No declaration module yet: the tokens are read to the end of the input.
        while (CurrentCode() != kTokEoi) GetToken();
    }
    if (g_hooks.finishDeclarations != nullptr) g_hooks.finishDeclarations();
    if (g_hooks.programEnd != nullptr) g_hooks.programEnd();
    int32_t errors = ErrorCount();
    if (errors != 0) FormatTo(ErrStream(), "\n\t %d Error(s), %d Warning(s)\n", errors, WarningCount());
    CloseCompilerStreams(false);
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
    if (g_hooks.releaseTables != nullptr) g_hooks.releaseTables();
    Deallocate(kPermArena);
    ResetStringPool();
    for (auto& b : g_romBuffers) std::vector<char>().swap(b);
    return errors;
}

} // namespace kcc
