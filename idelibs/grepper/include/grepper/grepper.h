// Find in files: the search dialog, the search itself on a worker thread, and the find history
// that the dialog, the IDE's find box and the editor's find dialogs share in the IDE's settings
// file. Every matching line goes to the owner window as a tool text message ("<file>(<line>):
// <text>"), so that it lands in the IDE's Find in Files pane and a double click opens it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grepper {

struct GrepOptions {
    std::string what;
    std::string fileTypes = "*.c;*.h;*.asm;*.inc;*.as;*.cd";  // ';'-separated patterns
    std::string folder;
    bool subfolders = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// The patterns of a file-type list, trimmed, without empty ones; "*" when none is left.
std::vector<std::string> SplitFileTypes(std::string_view types);
// Whether a file name matches one of the patterns ('*' and '?', without regard to case).
bool MatchesFileTypes(std::string_view name, const std::vector<std::string>& patterns);
// Whether the line holds the text under the options (a whole word: no letter, digit or '_'
// touches it on either side).
bool LineMatches(std::string_view line, const GrepOptions& options);
std::string FormatResultLine(const std::string& path, int line, std::string_view text);

// Searches the folder (and its subfolders) in name order, one report per matching line; stops
// when cancel is set or report returns false. Returns the number of matching lines.
int SearchFiles(const GrepOptions& options, const std::function<bool(const std::string& line)>& report,
                const std::atomic<bool>& cancel);

// The find history: at most 16 texts, newest first, kept as "FindWhat0" to "FindWhat15" in the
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

} // namespace grepper

// The library's entries, as the IDE calls them (texts UTF-8).
int GREPPER_IsSearching();
void GREPPER_CancelSearching();
void GREPPER_SetSearchString(const char* text);
// Shows the dialog (over the active window) and starts the search; non-zero when it started. The
// result lines go to the owner window (a window-channel handle) with a 10-second time-out each.
int GREPPER_Search(uint32_t owner, const char* settingsFile, const char* folder, const char* projectName);
// The same without the dialog, with the options given: for a host that has its own way to ask.
int GREPPER_SearchWith(uint32_t owner, const grepper::GrepOptions& options);
