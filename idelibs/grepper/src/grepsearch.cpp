// The search and the history, without a window.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <mutex>
#include <thread>

#include "grepper/grepper.h"
#include "grepstate.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/window.h"
#include "text/encodeconvert.h"
#include "toolchan/toolchan.h"

namespace fs = std::filesystem;

namespace grepper {

namespace {

// The limit applies to each message, not to the whole search.
constexpr int kSendTimeoutMs = 10000;
constexpr const char kSection[] = "EDIT\\Find";

// The parameter is unsigned because std::isalnum is undefined for negative values, which a plain
// char above 127 can have.
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

// Works byte by byte, so the result is as long as the input and offsets agree between the two.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The text codec module, bound once: the files are read as the editor reads them.
text::CEncodeConvert* Codec() {
    static text::CEncodeConvert* codec = [] () -> text::CEncodeConvert* {
        // Static, so that the library stays loaded for as long as the codec pointer from it is in
        // use.
        static plat::Module module;
        // A failed load is remembered too: the initializer runs once, and later calls get the same
        // null without another try.
        if (!module.Load("textcodec.dll")) return nullptr;
        auto get = module.Symbol<text::GetEncodeConvertInsFn>(text::kEncodeConvertEntry);
        return get ? get() : nullptr;
    }();
    return codec;
}

// The file's text in UTF-8; nullopt for a file that cannot be read or is no text.
std::optional<std::string> ReadText(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    text::CEncodeConvert* codec = Codec();
    // Without the codec the file is searched as it is.
    if (!codec || bytes->empty()) return bytes;
    int kind = 0, codePage = 0, mark = 0;
    codec->DetectEncoding(bytes->data(), bytes->size(), &kind, &codePage, &mark);
    // Taken as no text; RunSearch skips the file.
    if (kind == text::kEncBytesWithZeros) return std::nullopt;
    char16_t* wide = nullptr;
    size_t length = 0;
    // Leaves out the mark at the start of the file, and never more than the file holds.
    const size_t skip = std::min(bytes->size(), static_cast<size_t>(mark));
    if (codec->MultiByteToWide(bytes->data() + skip, bytes->size() - skip, codePage, &wide, &length) != 1 || !wide)
        return bytes;  // a conversion that fails: the file unconverted
    // Converted before FreeWide, as the view points into the codec's buffer. That buffer has to go
    // back through the codec that allocated it.
    std::string utf8 = plat::Utf16ToUtf8(std::u16string_view(wide, length));
    codec->FreeWide(wide);
    return utf8;
}

void Send(uint32_t owner, uint16_t kind, const std::string& bytes) {
    plat::SendCopyData(owner, owner, toolchan::MakeDwData(kind, 0), bytes, nullptr, kSendTimeoutMs);
}

// The terminator is added by hand because Send passes on just the bytes it is given.
void SendStatus(uint32_t owner, const std::string& text) { Send(owner, toolchan::kKindText, text + '\0'); }

void SendResult(uint32_t owner, const std::string& line) {
    std::u16string w = plat::Utf8ToUtf16(line);
    std::string bytes;
    bytes.reserve(w.size() * 2 + 2);
    // Low byte first: "A" (0x0041) becomes 41 00. Two zero bytes then end the text.
    for (char16_t u : w) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
    bytes.append(2, '\0');
    Send(owner, toolchan::kKindTextW, bytes);
}

// Runs on the worker thread. It has three stages, listing the files, reading them all, and sending
// the hits, and looks at the flag between and within them, so a cancel takes effect at the next
// file or the next line sent.
void RunSearch(uint32_t owner, SearchRequest request) {
    SearchState& s = State();
    SendStatus(owner, "Searching for '" + request.text + "'...");
    if (!s.Searching()) return;
    std::vector<std::string> files = BuildFileList(request);
    // A search cancelled while its files were listed ends without a final status.
    if (!s.Searching()) return;
    std::vector<std::string> results;
    for (const std::string& path : files) {
        if (!s.Searching()) break;
        std::optional<std::string> text = ReadText(path);
        if (!text) continue;
        for (auto& [line, t] : MatchingLines(*text, request))
            results.push_back(path + "(" + std::to_string(line) + "): " + t);
    }
    int sent = 0;
    for (const std::string& line : results) {
        if (!s.Searching()) break;
        SendResult(owner, line);
        ++sent;
    }
    SendStatus(owner, sent > 0 ? std::to_string(sent) + " occurrence(s) have been found."
                               : "Cannot find the string '" + request.text + "'.");
    // Cleared last, so that Searching() stays true until the closing status has been sent.
    s.SetSearching(false);
}

} // namespace

SearchState& State() {
    // One state for the whole process, built at first use; its destructor ends the worker at exit.
    static SearchState s;
    return s;
}

SearchState::~SearchState() {
    // Before the join, or the exit would wait for the whole search. The join itself is needed
    // because destroying a joinable std::thread terminates the program.
    SetSearching(false);
    if (worker_.joinable()) worker_.join();
}

// The flag is atomic: the worker reads it while the entries set it from other threads.
bool SearchState::Searching() const { return searching_.load(); }
void SearchState::SetSearching(bool on) { searching_.store(on); }

// Does not cancel the earlier search itself. The GREPPER_ entries clear the flag first; without
// that, this call waits until the earlier search is through.
void SearchState::Start(std::function<void()> work) {
    // The worker of an earlier search finishes its file first; the owner's messages are served
    // meanwhile, so that it is never left waiting on us.
    while (worker_.joinable() && !done_.load()) plat::PumpMessages(5);
    // Needed even though the work is done: assigning to a std::thread that is still joinable
    // terminates the program.
    if (worker_.joinable()) worker_.join();
    // Both flags are set before the thread exists. Set afterwards, they could overwrite the
    // worker's own done_, or let it find searching_ still false and end at once.
    done_ = false;
    searching_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        done_ = true;
    });
}

// The dialog walks all six by index and takes index 1 as its default, so a change in number or
// order has to be made there too.
const char* const kTypePresets[6] = {"*.c;*.h", "*.c;*.h;*.asm;*.as;*.inc", "*.asm;*.as;*.inc",
                                     "*.map",   "*.lst",                    "*.txt"};

std::vector<std::string> SplitPatterns(std::string_view types) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < types.size()) {
        size_t end = types.find(';', at);
        if (end == std::string_view::npos) end = types.size();
        std::string_view p = plat::TrimView(types.substr(at, end - at));
        // Empty parts are dropped: "*.c;;*.h" gives two patterns.
        if (!p.empty()) out.emplace_back(p);
        at = end + 1;
    }
    return out;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // "*.*" means every file here, also one without a dot such as "Makefile", which fnmatch would
    // refuse.
    if (pattern == "*.*" || pattern == "*") return true;
    // The copies supply the terminating zero fnmatch needs. Case is ignored, so "*.c" finds
    // "MAIN.C", while FNM_PERIOD keeps a leading dot from matching a wildcard: "*.txt" does not
    // find ".a.txt".
    return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// Gives the byte offset of the first whole word, or -1. In "print int" the word "int" is found at
// 2 first, refused because of the "r" before it, and then accepted at 6, where a space precedes it
// and the text ends. Case is the caller's business: MatchingLines lowers both sides beforehand.
int IsWholeWordAt(std::string_view text, std::string_view word) {
    if (word.empty()) return -1;
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        bool before = at > 0 && IsWordChar(static_cast<unsigned char>(text[at - 1]));
        bool after = at + word.size() < text.size() && IsWordChar(static_cast<unsigned char>(text[at + word.size()]));
        if (!before && !after) return static_cast<int>(at);
    }
    return -1;
}

std::vector<std::pair<int, std::string>> MatchingLines(std::string_view all, const SearchRequest& r) {
    // Pairs of line number, counted from 1, and the line in its original spelling. A line appears
    // once however many hits it has.
    std::vector<std::pair<int, std::string>> out;
    if (r.text.empty()) return out;
    const std::string what = r.matchCase ? r.text : Lower(r.text);
    int number = 0;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        // May pass the end of the text, which ends the loop; "a\nb\n" therefore has two lines and
        // no empty third.
        at = end + 1;
        // A named string and not a temporary, because look is only a view and needs it alive until
        // the test is done.
        const std::string lowered = r.matchCase ? std::string() : Lower(line);
        std::string_view look = r.matchCase ? line : std::string_view(lowered);
        bool hit = r.wholeWord ? IsWholeWordAt(look, what) >= 0 : look.find(what) != std::string_view::npos;
        if (hit) out.emplace_back(number, std::string(line));
    }
    return out;
}

bool CSearchFolderArray::AddUnique(const std::string& folder) {
    // Folders that differ only in ASCII case count as one, and the spelling added first is kept.
    std::string key = plat::ToUpperAscii(folder);
    if (std::find(upper_.begin(), upper_.end(), key) != upper_.end()) return false;
    items_.push_back(folder);
    upper_.push_back(std::move(key));
    return true;
}

// Leaves no key in upper_, so AddUnique compares only with folders that were added through itself.
void CSearchFolderArray::Add(const std::string& folder) { items_.push_back(folder); }

void CSearchFolderArray::Clear() {
    items_.clear();
    upper_.clear();
}

// Adds each folder directly followed by its own subtree, siblings sorted: a, a/x, b. The start
// folder is not added. One that cannot be opened yields nothing and no error.
void CollectSubfolders(const std::string& folder, CSearchFolderArray* out) {
    // Gathered in full before descending, so no directory is held open during the recursion.
    std::vector<std::string> subs;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Apart from ec, so that trouble with a single entry does not end the walk through its
        // siblings.
        std::error_code de;
        // A link to a folder is not followed: a link to a parent would never end.
        if (it->is_directory(de) && !it->is_symlink(de)) subs.push_back(it->path().string());
    }
    std::sort(subs.begin(), subs.end());
    for (const std::string& s : subs) {
        out->Add(s);
        CollectSubfolders(s, out);
    }
}

// The order is folder, then pattern, then name: a.c, a.h, b.c with the patterns "*.c" and "*.h"
// gives a.c, b.c, a.h. The results reach the owner in this order. Subfolders are not entered here;
// they have to be in r.folders already.
std::vector<std::string> BuildFileList(const SearchRequest& r) {
    std::vector<std::string> files;
    for (const std::string& folder : r.folders) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& pattern : r.patterns)
            for (const std::string& n : names)
                if (MatchesPattern(n, pattern))
                    files.push_back(folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + n);
    }
    return files;
}

// True means that the search was started, not that anything was found. The call can take a while,
// as Start first waits for an earlier worker.
bool StartSearch(uint32_t owner, SearchRequest request) {
    if (request.text.empty()) return false;
    State().Start([owner, request = std::move(request)] { RunSearch(owner, request); });
    return true;
}

void FindHistory::Load(const std::string& settingsFile) {
    items_.clear();
    for (size_t i = 0; i < kMax; ++i) {
        std::string v = plat::ini::GetString(settingsFile, kSection, plat::StrPrintf("FindWhat%zu", i), {}, kMaxText);
        // Ends at the first empty slot, whereas ReadDialogSettings passes over gaps: with slots
        // "a", empty, "b" this loads "a" alone.
        if (v.empty()) break;
        items_.push_back(v);
    }
}

void FindHistory::Add(const std::string& text, const std::string& settingsFile) {
    if (text.empty()) return;
    // Taking the old copy out first makes a repeated text move to the front without doubling.
    items_.erase(std::remove(items_.begin(), items_.end(), text), items_.end());
    items_.insert(items_.begin(), text);
    if (items_.size() > kMax) items_.resize(kMax);
    // Without a settings file the history lives in memory only.
    if (settingsFile.empty()) return;
    for (size_t i = 0; i < items_.size(); ++i)
        plat::ini::WriteString(settingsFile, kSection, plat::StrPrintf("FindWhat%zu", i).c_str(), items_[i].c_str(),
                               plat::IniEncoding::Utf16Le);
}

void AddDialogHistory(std::vector<std::string>* h, const std::string& text) {
    if (h->empty()) {
        h->push_back(text);
        return;
    }
    auto it = std::find(h->begin(), h->end(), text);
    if (it != h->end()) {
        // Swaps with the front and does not shift the rest: "a", "b", "c" with "c" used again
        // becomes "c", "b", "a".
        std::iter_swap(h->begin(), it);
        return;
    }
    // Drops the last entry before the insertion, so a full history stays at kMax.
    if (h->size() >= FindHistory::kMax) h->pop_back();
    h->insert(h->begin(), text);
}

void AddFolderHistory(std::vector<std::string>* folders, const std::string& folder) {
    for (const std::string& f : *folders)
        if (plat::IStartsWith(f, folder)) return;
    if (folders->size() > 9) folders->pop_back();
    folders->push_back(folder);
}

namespace {

// Unlike SplitPatterns it keeps empty parts and does not trim: "a;;b" gives three parts. A closing
// ";" adds none.
std::vector<std::string> SplitList(const std::string& joined) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < joined.size()) {
        size_t end = joined.find(';', at);
        if (end == std::string::npos) end = joined.size();
        out.push_back(joined.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The inverse of SplitList as long as no part holds a ";" itself, since nothing is escaped.
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
    return out;
}

int ReadInt(const std::string& file, const char* key, int fallback) {
    return plat::ini::GetInt(file, kSection, key, fallback);
}

void WriteText(const std::string& file, const std::string& key, const std::string& value) {
    plat::ini::WriteString(file, kSection, key.c_str(), value.c_str(), plat::IniEncoding::Utf16Le);
}

} // namespace

DialogSettings ReadDialogSettings(const std::string& f) {
    DialogSettings s;
    for (size_t k = 0; k < FindHistory::kMax; ++k) {
        std::string v = plat::ini::GetString(f, kSection, plat::StrPrintf("FindWhat%zu", k), {}, FindHistory::kMaxText);
        if (!v.empty()) s.history.push_back(v);
    }
    s.types = plat::ini::GetString(f, kSection, "FindType", {}, 520);
    auto list = [&](const char* key, const char* lengthKey) {
        // The list's own length is read first and limits the read that follows, 260 if it is
        // missing. The lower bound of 1 keeps a negative value from becoming a huge size_t.
        int length = std::max(1, ReadInt(f, lengthKey, 260));
        return SplitList(plat::ini::GetString(f, kSection, key, {}, static_cast<size_t>(length)));
    };
    s.folders = list("FolderList", "FolderListLen");
    s.further = list("IncDirList", "IncDirListLen");
    s.wholeWord = ReadInt(f, "WholeWord", 0) != 0;
    s.matchCase = ReadInt(f, "MatchCase", 0) != 0;
    // Only exactly 1 opens the extension, while the two flags above take any nonzero value.
    s.advanced = ReadInt(f, "Advanced", 0) == 1;
    return s;
}

void WriteDialogSettings(const std::string& f, const DialogSettings& s, bool subfolders) {
    if (f.empty()) return;
    WriteText(f, "WholeWord", s.wholeWord ? "1" : "0");
    WriteText(f, "MatchCase", s.matchCase ? "1" : "0");
    WriteText(f, "LookinSubFolders", subfolders ? "1" : "0");
    // All kMax slots are written, the unused ones empty, so that nothing of an earlier, longer
    // history is left behind them.
    for (size_t k = 0; k < FindHistory::kMax; ++k)
        WriteText(f, plat::StrPrintf("FindWhat%zu", k), k < s.history.size() ? s.history[k] : std::string());
    WriteText(f, "FindType", s.types);
    const std::string folders = Join(s.folders), further = Join(s.further);
    WriteText(f, "FolderList", folders);
    // One more than the text is long: "/a;/b" stores 6. ReadDialogSettings uses it as its read
    // limit, so it must be written together with the list.
    WriteText(f, "FolderListLen", std::to_string(folders.size() + 1));
    WriteText(f, "IncDirList", further);
    WriteText(f, "IncDirListLen", std::to_string(further.size() + 1));
    WriteText(f, "Advanced", s.advanced ? "1" : "0");
}

} // namespace grepper
