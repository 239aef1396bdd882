// Find in files: the search dialog, the search on a worker thread, and the find history that the
// dialog, the IDE's find box and the editor's find dialogs share in the IDE's settings file.
//
// A search takes the files of its folders whose names match its patterns, reads each through the
// text codec (so that any encoding the editor reads is searched as text), and sends the owner
// window a status line when it starts (tool text, kind 2), every matching line as "<file>(<line>):
// <text>" in UTF-16 (kind 3) once the files are searched, and the count or the not-found status at
// the end. A cancelled search sends no further line; cancelled before its files were searched it
// sends no final status either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grepper {

// ---- what is searched

struct GrepOptions {
    std::string what;
    std::string fileTypes = "*.c;*.h;*.asm;*.as;*.inc";  // ';'-separated patterns
    std::string folder;
    bool subfolders = true;
    bool matchCase = false;
    bool wholeWord = false;
};

struct SearchRequest {
    std::string text;
    bool matchCase = false;
    bool wholeWord = false;
    std::vector<std::string> patterns;
    std::vector<std::string> folders;  // in order, each searched for every pattern
};

// The patterns of a types text: split at ';', each trimmed; empty parts dropped.
std::vector<std::string> SplitPatterns(std::string_view types);
// Whether a file name matches a pattern ('*' and '?', without regard to case, "*.*" any name).
bool MatchesPattern(std::string_view name, std::string_view pattern);
// The offset of the first occurrence of the word in the text that neither a letter, a digit nor
// '_' touches; -1 when none.
int IsWholeWordAt(std::string_view text, std::string_view word);
// The line numbers (from 1) and texts of the lines that hold the text under the options.
std::vector<std::pair<int, std::string>> MatchingLines(std::string_view utf8, const SearchRequest& request);

// Folders to search: added once each without regard to case by AddUnique, as they come by Add.
class CSearchFolderArray {
public:
    bool AddUnique(const std::string& folder);
    void Add(const std::string& folder);
    void Clear();
    const std::vector<std::string>& Items() const { return items_; }

private:
    std::vector<std::string> items_;
    std::vector<std::string> upper_;
};

// Appends every folder below the folder, depth first, in name order.
void CollectSubfolders(const std::string& folder, CSearchFolderArray* out);

// The paths the request searches: for every folder and every pattern, the entries of the folder
// whose names match.
std::vector<std::string> BuildFileList(const SearchRequest& request);

// Starts the search on its worker thread; false when another is still running its files.
bool StartSearch(uint32_t owner, SearchRequest request);

// ---- the find history

// The IDE's find box: at most 16 texts, newest first, kept as "FindWhat0" to "FindWhat15" in the
// section "EDIT\Find" of the settings file.
class FindHistory {
public:
    static constexpr size_t kMax = 16;
    static constexpr size_t kMaxText = 260;
    // Reads the keys from 0 up and stops at the first missing or empty one.
    void Load(const std::string& settingsFile);
    // Nothing for an empty text; an equal entry moves to the top, the oldest entries beyond 16
    // are dropped, and every entry is written under its position (nothing written without a file).
    void Add(const std::string& text, const std::string& settingsFile);
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items) { items_ = std::move(items); }

private:
    std::vector<std::string> items_;
};

// The find dialog's rule for a confirmed text: a text already listed swaps places with the first
// entry; a new one goes first, the oldest dropped beyond 16.
void AddDialogHistory(std::vector<std::string>* history, const std::string& text);

// The find dialog's settings in the section "EDIT\Find".
struct DialogSettings {
    std::vector<std::string> history;  // the non-empty "FindWhat0".."FindWhat15", in order
    std::string types;                 // "FindType"
    std::vector<std::string> folders;  // "FolderList"
    std::vector<std::string> further;  // "IncDirList"
    bool wholeWord = false, matchCase = false, advanced = false;
};
DialogSettings ReadDialogSettings(const std::string& settingsFile);
// Writes them all, with "LookinSubFolders" and every history key up to 15 (the unused ones empty).
void WriteDialogSettings(const std::string& settingsFile, const DialogSettings& s, bool subfolders);
// The folder history's rule: nothing when an item begins with the folder (without regard to
// case); else the last item goes when there are more than 9, and the folder is appended.
void AddFolderHistory(std::vector<std::string>* folders, const std::string& folder);

// The six presets of the types box.
extern const char* const kTypePresets[6];

} // namespace grepper

// The library's entries, as the IDE calls them (texts UTF-8).
int GREPPER_IsSearching();
void GREPPER_CancelSearching();
void GREPPER_SetSearching(int state);
void GREPPER_SetSearchString(const char* text);
// Shows the dialog (over the active window) and starts the search; non-zero when it started.
int GREPPER_Search(uint32_t owner, const char* settingsFile, const char* folder, const char* extraPath);
// The same without the dialog, with the options given: for a host that has its own way to ask.
int GREPPER_SearchWith(uint32_t owner, const grepper::GrepOptions& options);
