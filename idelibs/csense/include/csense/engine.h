// The engine object behind GetIntelliSense, and the module-wide state beside it: the host's hooks,
// the text codec's detection, the message file and its section, the last message and the lock.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "csense/intellisense.h"
#include "csense/macrotable.h"
#include "csense/tables.h"

namespace csense {

// The string table's ids.
inline constexpr unsigned kStrFailedToOpen = 2001;       // "Failed to open %1!s!"
inline constexpr unsigned kStrEncountersException = 2002;  // "IntelliSense encounters an exception:"
std::string EngineString(unsigned id);

struct HostHooks {
    HostOpenFn open = nullptr;
    HostReadFn read = nullptr;
    HostCloseFn close = nullptr;
    HostCodePageFn codePage = nullptr;
};
HostHooks& Hooks();

// The code page the text codec detects for a buffer (0 when no codec is bound).
using DetectCodePageFn = int (*)(const char* data, size_t length);
void SetCodePageDetector(DetectCodePageFn fn);
int DetectCodePage(const char* data, size_t length);

std::recursive_mutex& EngineLock();

// The message file ("IntelliSenseString.lang" beside the host program) and its lookup: the key's
// text in the section chosen by SetLanguage, else the key itself; at most 1023 characters.
void SetMessageFile(const std::string& path);
const std::string& MessageFile();
const char* LookupMessage(const char* key);
const std::string& MessageSection();

void SetLastMessage(std::string text);

// File names are looked up in lower case.
std::string LowerCaseName(std::string_view name);

// The unit being parsed (lower case).
const std::string& CurrentUnit();
void SetCurrentUnit(std::string name);

class CIntelliSense final : public CIntelliSenseBase {
public:
    CIntelliSense() = default;
    ~CIntelliSense() override = default;

    int AddDiagnostic(const char* file, int line, int start, int end, const char* text, int kind,
                      int force) override;
    int RemoveDiagnostic(const char* file, int line, int start) override;
    void ClearDiagnostics() override;
    CMacroNodeInstance* AddMacro(const char* name, const char* file, int line, int column,
                                 const std::vector<std::string>& params, const char* body) override;
    void ClearMacros() override;
    void AddInclude(const char* includer, const char* included, int line) override;
    void ClearIncludes() override;
    void AddSkipLine(const char* file, int line) override;
    void ClearSkipLines() override;
    void BeginBlock(const char* file, int start, int level) override;
    void EndBlock(const char* file, int end, int level) override;
    int FindEnclosingBlock(const char* file, int line, int level, int* start) override;
    void MarkFileChanged(const char* file) override;
    int GetDiagnosticAt(const char* file, int line, int column, std::string* text, int* kind) override;
    int FindFirstLineDiagnostic(const char* file, int line) override;
    int FindNextLineDiagnostic(int* start, int* end, int* kind) override;
    CMacroNodeInstance* GetFirstMacro() override;
    CMacroNodeInstance* FindFirstMacro(const char* name) override;
    CMacroNodeInstance* FindNextMacroInFile(const char* file) override;
    CMacroNodeInstance* GetNextMacro() override;
    CMacroNodeInstance* FindFirstMacroInFile(const char* file) override;
    int FindMacroDefinition(const char* name, const char* file, int column, int line, std::string* defFile,
                            int* defLine, int* defColumn) override;
    int GetFirstIncludedFile(std::string* name) override;
    int GetNextIncludedFile(std::string* name) override;
    int Includes(const char* file, const char* other) override;
    int IsIncludedFile(const char* file) override;
    int CollectRootFiles(const std::string& file) override;
    void GetNextResultFile(int* index, std::string* name) override;
    int GetIncludeLine(const char* file, const char* other, int* line) override;
    int CollectIncludedFiles(const std::string& file) override;
    void GetNextResultFile2(int* index, std::string* name) override { GetNextResultFile(index, name); }
    void GetOwnerFile(const char* file, std::string* owner) override;
    int ReleaseFile(const char* file, const char* unit) override;
    int GetFirstChangedFile() override;
    void GetNextChangedFile(int* index, std::string* name) override;
    BlockPosition GetFirstBlock(const char* file) override;
    void GetNextBlock(BlockPosition* position, int* start, int* level, int* length) override;
    const std::vector<unsigned>* GetSkipLines(const char* file) override;
    int IsSkipLine(const char* file, int line) override;
    void EnumSymbols(const char* file, int kind, SymbolCallback callback, std::intptr_t parent,
                     std::intptr_t user) override;
    int GetGlobalNames(int size, char* buffer) override;
    void ForgetFile(const char* file, int keepHeaders) override;
    void ClearAll() override;
    void ClearDiagnosticsAndSymbols() override;
    int Preprocess(const char* input, const char* output, const char* options) override;
    int Parse(const char* preprocessed, const char* unit) override;
    const char* GetLastMessage() override;
    void BeginBulkParse() override;
    void EndBulkParse() override;
    int IsBulkParse() override { return bulkParse_; }
    void AssignOwner(const char* unit) override;
    int FindDefinition(const char* name, const char* file, int column, int line, std::string* defFile,
                       int* defLine, int* defColumn) override;
    void SetDialect(int dialect) override;
    int GetDialect() override;
    void SetAsmDirectiveMode(int mode) override;
    int GetAsmDirectiveMode() override;
    void SetSpareSetting(int value) override;
    int GetSpareSetting() override;
    void SetLanguage(int codePage) override;
    void DumpTables(std::FILE* out) override;

    // Library-side helpers outside the object's slots.
    bool HasOwner(const std::string& file);
    void DropHeaderResults(const std::string& header, const std::string& unit);
    CMacroInfo& Macros() { return macros_; }
    bool IncludeNodeExists(const std::string& name) const { return includes_.Find(name) != nullptr; }

private:
    // A file name in lower case, kept for the next call with the same name (the per-line queries
    // ask for one file line after line); only for a lookup that asks for no other name meanwhile.
    const std::string& Lowered(std::string_view file);

    std::string loweredKey_;
    std::string loweredName_;
    DiagnosticTable diagnostics_;
    CMacroInfo macros_;
    IncludeGraph includes_;
    SkipLineTable skipLines_;
    BlockTable blocks_;
    int dialect_ = 3;
    int asmDirective_ = 0;
    int spare_ = 4;
    std::vector<std::string> changed_;
    std::vector<std::string> results_;
    int bulkParse_ = 0;
};

// The module's one engine object.
CIntelliSense& Engine();

// The module's start: the message file beside the host program and the text codec from its folder
// (a missing codec is reported and leaves sources read as plain text).
void StartModule();

} // namespace csense
