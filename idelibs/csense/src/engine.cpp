/*
 * Runs the module's one engine object: calls enter here, take the shared re-entrant lock and pass
 * on to the result tables, the preprocessor or the front end. A unit goes through Preprocess,
 * which fills the tables, then Parse, then AssignOwner, which makes it the owner of the still
 * unowned headers it reaches. Once a header has an owner, skip lines, blocks and unforced
 * diagnostics for it are turned away, so later units that include it do not record them again. The
 * last message, the current unit and the message texts are module-wide variables beside the
 * object.
 */
#include "csense/engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

#include "csense/frontend.h"
#include "csense/preproc.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace csense {

namespace {

// Built into the module, so these texts are there even when the message file is missing;
// LookupMessage does not read them.
constexpr plat::StringRow kRows[] = {
    {kStrFailedToOpen, "Failed to open %1!s!", "無法打開文件%1!s!", "无法打开文件%1!s!"},
    {kStrEncountersException, "IntelliSense encounters an exception:", "智能分析模塊遇到異常:", "智能分析模块遇到异常:"},
};
constexpr plat::StringTable kStrings(kRows);

HostHooks gHooks;
DetectCodePageFn gDetect = nullptr;
std::string gMessageFile;
std::string gSection;
// The one buffer LookupMessage returns: the next lookup overwrites it, so a caller that needs two
// texts must copy the first.
char gMessage[1024];
std::string gLastMessage;
std::string gCurrentUnit;

using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

std::string EngineString(unsigned id) { return kStrings.Load(id); }

HostHooks& Hooks() { return gHooks; }
void SetCodePageDetector(DetectCodePageFn fn) { gDetect = fn; }
int DetectCodePage(const char* data, size_t length) { return gDetect ? gDetect(data, length) : 0; }

// Re-entrant because locked operations call each other: AddDiagnostic holds the lock when HasOwner
// takes it again, which a plain mutex would not allow. The function-local static is built on first
// use, whichever thread comes first.
std::recursive_mutex& EngineLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Only notes the path; the next lookup that has a section sees that it differs from the cached one
// and reads the new file.
void SetMessageFile(const std::string& path) { gMessageFile = path; }
const std::string& MessageFile() { return gMessageFile; }
const std::string& MessageSection() { return gSection; }

namespace {

// The message file as last read: a parse may look up a text for every diagnostic, so the file is
// read again only when it changed (or another one is named).
struct MessageCache {
    std::string path;
    int64_t mtimeNs = -1;
    int64_t size = -1;
    plat::IniFile file;
};

// Relies on its caller, LookupMessage, holding the engine lock, since the cache is one static
// object.
const plat::IniFile& MessageFileNow() {
    static MessageCache cache;
    struct stat st {};
    // -1 stands for a file that cannot be found. That state is cached too, so a missing file costs
    // one stat per lookup and is loaded as soon as it appears.
    int64_t mtime = -1, size = -1;
    if (::stat(gMessageFile.c_str(), &st) == 0) {
        // Nanoseconds in one number, so two writes within a second still differ: 5 s and 7 ns give
        // 5000000007. The size is compared as well, for a change that leaves the time alone.
        mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        size = static_cast<int64_t>(st.st_size);
    }
    if (cache.path != gMessageFile || cache.mtimeNs != mtime || cache.size != size) {
        cache.path = gMessageFile;
        cache.mtimeNs = mtime;
        cache.size = size;
        // Emptied before loading, so that texts of the former file do not live on when the new one
        // is missing.
        cache.file = plat::IniFile();
        if (mtime >= 0) cache.file.Load(gMessageFile);
    }
    return cache.file;
}

} // namespace

const char* LookupMessage(const char* key) {
    Lock lock(EngineLock());
    std::string text = key ? key : "";
    // The key is also the default, so an unknown key comes back as its own text. Before
    // SetLanguage the section is empty and the file is not consulted at all; a null key gives an
    // empty text.
    if (!gSection.empty() && key) text = MessageFileNow().GetString(gSection, key, key);
    size_t n = std::min(text.size(), sizeof gMessage - 1);
    std::memcpy(gMessage, text.data(), n);
    gMessage[n] = 0;
    return gMessage;
}

void SetLastMessage(std::string text) { gLastMessage = std::move(text); }

std::string LowerCaseName(std::string_view name) { return plat::ToLowerAscii(name); }

const std::string& CurrentUnit() { return gCurrentUnit; }
void SetCurrentUnit(std::string name) { gCurrentUnit = std::move(name); }

CIntelliSense& Engine() {
    static CIntelliSense engine;
    return engine;
}

// A file without a node in the include graph counts as unowned, so its results are accepted.
bool CIntelliSense::HasOwner(const std::string& file) {
    Lock lock(EngineLock());
    FileDependMapNode* n = includes_.Find(Lowered(file));
    return n && n->owner;
}

// The reference points at one shared member, and a call with another name changes the text behind
// it. Lookups with two names, such as Includes, therefore use LowerCaseName. Key and result both
// start empty, which is already the right answer for an empty name.
const std::string& CIntelliSense::Lowered(std::string_view file) {
    if (file != loweredKey_) {
        loweredKey_.assign(file);
        loweredName_ = LowerCaseName(file);
    }
    return loweredName_;
}

int CIntelliSense::AddDiagnostic(const char* file, int line, int start, int end, const char* text, int kind,
                                 int force) {
    Lock lock(EngineLock());
    if (!file) return 0;
    // An owned header already has its diagnostics from the owner's run. A nonzero force skips this
    // test, but the table may still reject the record.
    if (!force && HasOwner(file)) return 0;
    return diagnostics_.InsertDiagnostic(file, line, static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                                         text, kind);
}

int CIntelliSense::RemoveDiagnostic(const char* file, int line, int start) {
    Lock lock(EngineLock());
    return diagnostics_.RemoveDiagnostic(file, line, static_cast<uint32_t>(start));
}

void CIntelliSense::ClearDiagnostics() {
    Lock lock(EngineLock());
    diagnostics_.ClearDiagnostics();
}

CMacroNodeInstance* CIntelliSense::AddMacro(const char* name, const char* file, int line, int column,
                                            const std::vector<std::string>& params, const char* body) {
    Lock lock(EngineLock());
    return macros_.AddMacro(name, file, line, column, params, body);
}

void CIntelliSense::ClearMacros() {
    Lock lock(EngineLock());
    macros_.ClearMacros();
}

void CIntelliSense::AddInclude(const char* includer, const char* included, int line) {
    Lock lock(EngineLock());
    includes_.AddInclude(includer, included, line);
}

void CIntelliSense::ClearIncludes() {
    Lock lock(EngineLock());
    includes_.ClearIncludes();
}

void CIntelliSense::AddSkipLine(const char* file, int line) {
    Lock lock(EngineLock());
    if (!file || HasOwner(file)) return;
    skipLines_.AddSkipLine(file, static_cast<unsigned>(line));
}

void CIntelliSense::ClearSkipLines() {
    Lock lock(EngineLock());
    skipLines_.ClearSkipLines();
}

void CIntelliSense::BeginBlock(const char* file, int start, int level) {
    if (!file || HasOwner(file)) return;
    Lock lock(EngineLock());
    blocks_.BeginBlock(file, start, level);
}

void CIntelliSense::EndBlock(const char* file, int end, int level) {
    if (!file || HasOwner(file)) return;
    Lock lock(EngineLock());
    blocks_.EndBlock(file, end, level);
}

int CIntelliSense::FindEnclosingBlock(const char* file, int line, int level, int* start) {
    Lock lock(EngineLock());
    return file ? blocks_.FindEnclosingBlock(LowerCaseName(file), line, level, start) : 0;
}

// Names that differ only in ASCII case count as one file, and the spelling that came first is the
// one kept.
void CIntelliSense::MarkFileChanged(const char* file) {
    Lock lock(EngineLock());
    if (!file) return;
    for (const std::string& f : changed_)
        if (plat::IEquals(f, file)) return;
    changed_.push_back(file);
}

int CIntelliSense::GetDiagnosticAt(const char* file, int line, int column, std::string* text, int* kind) {
    Lock lock(EngineLock());
    return file ? diagnostics_.FindDiagnosticAt(Lowered(file), line, static_cast<uint32_t>(column), text,
                                                kind)
                : 0;
}

// Starts the walk that FindNextLineDiagnostic continues. Its place is kept in the table and the
// lock is released between the calls, so a change made by another thread in between ends the walk.
int CIntelliSense::FindFirstLineDiagnostic(const char* file, int line) {
    Lock lock(EngineLock());
    return file ? diagnostics_.FindFirstLineDiagnostic(Lowered(file), line) : 0;
}

int CIntelliSense::FindNextLineDiagnostic(int* start, int* end, int* kind) {
    Lock lock(EngineLock());
    return diagnostics_.FindNextLineDiagnostic(start, end, kind);
}

CMacroNodeInstance* CIntelliSense::GetFirstMacro() {
    Lock lock(EngineLock());
    return macros_.GetFirstMacro();
}

CMacroNodeInstance* CIntelliSense::FindFirstMacro(const char* name) {
    Lock lock(EngineLock());
    return name ? macros_.FindFirstMacro(name) : nullptr;
}

CMacroNodeInstance* CIntelliSense::FindNextMacroInFile(const char* file) {
    Lock lock(EngineLock());
    return file ? macros_.FindNextMacroInFile(file) : nullptr;
}

CMacroNodeInstance* CIntelliSense::GetNextMacro() {
    Lock lock(EngineLock());
    return macros_.GetNextMacro();
}

CMacroNodeInstance* CIntelliSense::FindFirstMacroInFile(const char* file) {
    Lock lock(EngineLock());
    return file ? macros_.FindFirstMacroInFile(file) : nullptr;
}

int CIntelliSense::FindMacroDefinition(const char* name, const char* file, int column, int line,
                                       std::string* defFile, int* defLine, int* defColumn) {
    Lock lock(EngineLock());
    if (!name || !file) return 0;
    // A named copy, because the pointer passed on the next line must stay valid through the whole
    // search.
    std::string lower = LowerCaseName(file);
    return macros_.FindMacroAtPosition(name, lower.c_str(), column, line, defFile, defLine, defColumn);
}

int CIntelliSense::GetFirstIncludedFile(std::string* name) {
    Lock lock(EngineLock());
    return includes_.GetFirstIncludedFile(name);
}

int CIntelliSense::GetNextIncludedFile(std::string* name) {
    Lock lock(EngineLock());
    return includes_.GetNextIncludedFile(name);
}

int CIntelliSense::Includes(const char* file, const char* other) {
    Lock lock(EngineLock());
    if (!file || !other) return 0;
    return includes_.Includes(LowerCaseName(file), LowerCaseName(other));
}

int CIntelliSense::IsIncludedFile(const char* file) {
    Lock lock(EngineLock());
    return file ? includes_.IsIncludedFile(LowerCaseName(file)) : 0;
}

// Shares results_ with CollectIncludedFiles, so a new collection replaces the list an unfinished
// walk is reading. The return value is the starting index for GetNextResultFile: 0 for the first
// name, -1 when there is none.
int CIntelliSense::CollectRootFiles(const std::string& file) {
    Lock lock(EngineLock());
    results_.clear();
    includes_.CollectRootFiles(LowerCaseName(file), results_);
    return results_.empty() ? -1 : 0;
}

int CIntelliSense::CollectIncludedFiles(const std::string& file) {
    Lock lock(EngineLock());
    results_.clear();
    includes_.CollectIncludedFiles(LowerCaseName(file), results_);
    return results_.empty() ? -1 : 0;
}

namespace {
// Gives the name at the index and moves the index on, setting -1 together with the last name. With
// two names, index 0 yields the first and becomes 1; index 1 yields the second and becomes -1. The
// caller must therefore use the name before testing the index. An index outside the list becomes
// -1 and leaves the name untouched.
void NextOf(const std::vector<std::string>& list, int* index, std::string* name) {
    if (!index) return;
    if (*index < 0 || static_cast<size_t>(*index) >= list.size()) {
        *index = -1;
        return;
    }
    if (name) *name = list[static_cast<size_t>(*index)];
    ++*index;
    if (static_cast<size_t>(*index) >= list.size()) *index = -1;
}
} // namespace

void CIntelliSense::GetNextResultFile(int* index, std::string* name) {
    Lock lock(EngineLock());
    NextOf(results_, index, name);
}

int CIntelliSense::GetIncludeLine(const char* file, const char* other, int* line) {
    Lock lock(EngineLock());
    if (!file || !other) return 0;
    return includes_.GetIncludeLine(LowerCaseName(file), LowerCaseName(other), line);
}

// The text is cleared first, so an empty result means that the file is unknown or has no owner.
void CIntelliSense::GetOwnerFile(const char* file, std::string* owner) {
    Lock lock(EngineLock());
    if (!owner) return;
    owner->clear();
    if (!file) return;
    FileDependMapNode* n = includes_.Find(LowerCaseName(file));
    if (n && n->owner) *owner = n->owner->name;
}

// Takes the owner away and drops the header's results in one step, so that the next unit to
// include it can record them afresh. Returns 0 when the file is not in the include graph.
int CIntelliSense::ReleaseFile(const char* file, const char* unit) {
    Lock lock(EngineLock());
    if (!file) return 0;
    std::string name = LowerCaseName(file);
    FileDependMapNode* n = includes_.Find(name);
    if (!n) return 0;
    // Without this, HasOwner would stay true and the results dropped below would be refused when
    // they are recorded again.
    n->owner = nullptr;
    DropHeaderResults(name, unit ? unit : "");
    return 1;
}

int CIntelliSense::GetFirstChangedFile() {
    Lock lock(EngineLock());
    return changed_.empty() ? -1 : 0;
}

void CIntelliSense::GetNextChangedFile(int* index, std::string* name) {
    Lock lock(EngineLock());
    NextOf(changed_, index, name);
}

BlockPosition CIntelliSense::GetFirstBlock(const char* file) {
    Lock lock(EngineLock());
    return file ? blocks_.GetFirstBlock(LowerCaseName(file)) : 0;
}

void CIntelliSense::GetNextBlock(BlockPosition* position, int* start, int* level, int* length) {
    Lock lock(EngineLock());
    blocks_.GetNextBlock(position, start, level, length);
}

const std::vector<unsigned>* CIntelliSense::GetSkipLines(const char* file) {
    Lock lock(EngineLock());
    return file ? skipLines_.GetSkipLines(LowerCaseName(file)) : nullptr;
}

int CIntelliSense::IsSkipLine(const char* file, int line) {
    Lock lock(EngineLock());
    return file ? skipLines_.IsSkipLine(Lowered(file), static_cast<unsigned>(line)) : 0;
}

// The callback runs with the engine lock held. It may call the engine from the same thread, but
// other threads wait until the walk is over.
void CIntelliSense::EnumSymbols(const char* file, int kind, SymbolCallback callback, std::intptr_t parent,
                                std::intptr_t user) {
    Lock lock(EngineLock());
    if (kind == 3)
        fe::EnumerateAggregates(file, callback, parent, user);
    else if (kind == 4)
        fe::EnumerateEnums(file, callback, parent, user);
    else
        fe::EnumerateUnitSymbols(file, kind, callback, parent, user);
}

int CIntelliSense::GetGlobalNames(int size, char* buffer) {
    Lock lock(EngineLock());
    return fe::ListEntryFunctions(size, buffer);
}

// Removes macro uses but not the header's macro definitions, which ForgetFile removes for the file
// it is given. The graph node and its owner are left alone; ReleaseFile clears the owner itself.
void CIntelliSense::DropHeaderResults(const std::string& header, const std::string& unit) {
    Lock lock(EngineLock());
    diagnostics_.RemoveFileDiagnostics(header);
    macros_.RemoveUsesIn(header.c_str(), header.c_str());
    macros_.RemoveUsesIn(header.c_str(), unit.c_str());
    skipLines_.RemoveFile(header);
    blocks_.RemoveFile(header);
    fe::ForgetUnit(header);
}

void CIntelliSense::ForgetFile(const char* file, int keepHeaders) {
    Lock lock(EngineLock());
    // The whole list of changed files is emptied, whichever file is named, and also when the name
    // is null.
    changed_.clear();
    if (!file) return;
    std::string name = LowerCaseName(file);
    std::vector<std::string> reached;
    // Must come before RemoveFile: the headers are found by walking the graph from this file's
    // node.
    if (!keepHeaders) includes_.CollectIncludedFiles(name, reached);
    includes_.RemoveFile(name);
    diagnostics_.RemoveFileDiagnostics(name);
    macros_.RemoveMacrosOfFile(name.c_str());
    skipLines_.RemoveFile(name);
    blocks_.RemoveFile(name);
    fe::ForgetUnit(name);
    if (keepHeaders) return;
    for (const std::string& h : reached) {
        FileDependMapNode* n = includes_.Find(h);
        // A header that still has an owner keeps its results. For one without a node or an owner
        // they are dropped, so the next unit that includes it starts clean.
        if (!n || !n->owner) DropHeaderResults(h, name);
    }
}

// Empties the tables and the front end but keeps the settings, such as the dialect, and the last
// collected result list.
void CIntelliSense::ClearAll() {
    Lock lock(EngineLock());
    changed_.clear();
    diagnostics_.ClearDiagnostics();
    macros_.ClearMacros();
    includes_.ClearIncludes();
    skipLines_.ClearSkipLines();
    blocks_.ClearBlocks();
    fe::ResetFrontEnd();
}

void CIntelliSense::ClearDiagnosticsAndSymbols() {
    Lock lock(EngineLock());
    diagnostics_.ClearDiagnostics();
    fe::ResetFrontEnd();
}

int CIntelliSense::Preprocess(const char* input, const char* output, const char* options) {
    Lock lock(EngineLock());
    // Null arguments become empty texts; an empty input or output name makes the run return 1. The
    // options go first here, unlike in this method's own order.
    return pp::RunPreprocessor(options ? options : "", input ? input : "", output ? output : "");
}

int CIntelliSense::Parse(const char* preprocessed, const char* unit) {
    bool outOfMemory = false;
    // Stays -1 unless ParseFile returns, so a parse ended by an exception reports -1 and not an
    // error count.
    int result = -1;
    {
        Lock lock(EngineLock());
        // Nothing of a failed parse leaves the engine, not even what the failure message needs.
        auto fail = [](const char* what) noexcept {
            // Building the message allocates and can throw again, most likely after a failed
            // allocation. An exception leaving this noexcept lambda would end the process, so it
            // is swallowed and the former message stays.
            try {
                SetLastMessage(EngineString(kStrEncountersException) + what);
            } catch (...) {
            }
        };
        try {
            SetCurrentUnit(LowerCaseName(unit ? unit : ""));
            // Opened only to test that the file can be read, which ParseFile requires; it is
            // closed again and ParseFile gets the name. A null or empty name is reported like a
            // file that does not open.
            std::FILE* f = preprocessed && *preprocessed ? std::fopen(preprocessed, "r") : nullptr;
            if (!f) {
                SetLastMessage(
                    plat::FormatMessageText(EngineString(kStrFailedToOpen), {preprocessed ? preprocessed : ""}));
                return -1;
            }
            std::fclose(f);
            result = fe::ParseFile(preprocessed);
        } catch (const std::bad_alloc& e) {
            // Caught ahead of std::exception, its base class, which would otherwise take it. The
            // flag carries the case out of the locked block.
            outOfMemory = true;
            fail(e.what());
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail("");
        }
    }
    // Told once the engine is free again: the box waits for the user, other callers need not.
    if (outOfMemory) {
        try {
            plat::MessageBox("Memory allocate failed in alloc", "", plat::MB_OK);
        } catch (...) {
        }
    }
    return result;
}

// The pointer leads into the stored text and holds only until the next message is set.
const char* CIntelliSense::GetLastMessage() { return gLastMessage.c_str(); }

void CIntelliSense::BeginBulkParse() {
    Lock lock(EngineLock());
    bulkParse_ = 1;
}

void CIntelliSense::EndBulkParse() {
    Lock lock(EngineLock());
    bulkParse_ = 0;
    // No unused-symbol pass over the file-scope identifiers: the check reports none of them.
}

void CIntelliSense::AssignOwner(const char* unit) {
    Lock lock(EngineLock());
    if (!unit) return;
    std::string name = LowerCaseName(unit);
    FileDependMapNode* self = includes_.Find(name);
    std::vector<std::string> reached;
    includes_.CollectIncludedFiles(name, reached);
    for (const std::string& f : reached) {
        FileDependMapNode* n = includes_.Find(f);
        if (n && !n->owner) n->owner = self;
    }
}

int CIntelliSense::FindDefinition(const char* name, const char* file, int column, int line, std::string* defFile,
                                  int* defLine, int* defColumn) {
    Lock lock(EngineLock());
    if (!name || !file) return 0;
    // Macros are tried first, so the front end is asked only when no macro matches the position.
    // The front end's query takes the line but no column.
    if (macros_.FindMacroAtPosition(name, file, column, line, defFile, defLine, defColumn)) return 1;
    return fe::QueryDefinition(file, line, name, defFile, defLine, defColumn);
}

void CIntelliSense::SetDialect(int dialect) {
    Lock lock(EngineLock());
    dialect_ = dialect;
}
int CIntelliSense::GetDialect() {
    Lock lock(EngineLock());
    return dialect_;
}
void CIntelliSense::SetAsmDirectiveMode(int mode) {
    Lock lock(EngineLock());
    asmDirective_ = mode;
}
int CIntelliSense::GetAsmDirectiveMode() {
    Lock lock(EngineLock());
    return asmDirective_;
}
void CIntelliSense::SetSpareSetting(int value) {
    Lock lock(EngineLock());
    spare_ = value;
}
int CIntelliSense::GetSpareSetting() {
    Lock lock(EngineLock());
    return spare_;
}

void CIntelliSense::SetLanguage(int codePage) {
    Lock lock(EngineLock());
    // Code page 950 selects the Traditional Chinese section and 936 the Simplified one; any other
    // value, such as 0 or 1252, gives "EN". The section is never empty after this call, so lookups
    // begin to consult the message file.
    gSection = codePage == 950 ? "Tran" : codePage == 936 ? "Simp" : "EN";
}

// Writes macros, includes and skip lines, in that order; diagnostics and blocks are not part of
// the dump.
void CIntelliSense::DumpTables(std::FILE* out) {
    Lock lock(EngineLock());
    if (!out) return;
    macros_.DumpMacroTable(out);
    includes_.DumpIncludeGraph(out);
    skipLines_.DumpSkipLines(out);
}

} // namespace csense
