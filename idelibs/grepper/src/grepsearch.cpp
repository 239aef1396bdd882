// The search and the history, without a window.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>

#include "grepper/grepper.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace grepper {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool SameChar(char a, char b, bool matchCase) {
    return matchCase ? a == b
                     : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

std::vector<std::string> SplitFileTypes(std::string_view types) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= types.size()) {
        size_t end = types.find_first_of(";,", at);
        if (end == std::string_view::npos) end = types.size();
        std::string_view p = plat::TrimView(types.substr(at, end - at));
        if (!p.empty()) out.emplace_back(p);
        at = end + 1;
    }
    if (out.empty()) out.push_back("*");
    return out;
}

bool MatchesFileTypes(std::string_view name, const std::vector<std::string>& patterns) {
    std::string n(name);
    for (const std::string& p : patterns)
        if (p == "*.*" || fnmatch(p.c_str(), n.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

bool LineMatches(std::string_view line, const GrepOptions& o) {
    const std::string& what = o.what;
    if (what.empty() || what.size() > line.size()) return false;
    for (size_t i = 0; i + what.size() <= line.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && SameChar(line[i + k], what[k], o.matchCase)) ++k;
        if (k != what.size()) continue;
        if (o.wholeWord && ((i > 0 && IsWordChar(line[i - 1])) ||
                            (i + what.size() < line.size() && IsWordChar(line[i + what.size()]))))
            continue;
        return true;
    }
    return false;
}

std::string FormatResultLine(const std::string& path, int line, std::string_view text) {
    return path + "(" + std::to_string(line) + "): " + std::string(text);
}

int SearchFiles(const GrepOptions& o, const std::function<bool(const std::string&)>& report,
                const std::atomic<bool>& cancel) {
    std::vector<std::string> patterns = SplitFileTypes(o.fileTypes);
    std::vector<std::string> files;
    std::error_code ec;
    auto take = [&](const std::filesystem::directory_entry& e) {
        std::error_code fe;
        if (e.is_regular_file(fe) && MatchesFileTypes(e.path().filename().string(), patterns))
            files.push_back(e.path().string());
    };
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    if (o.subfolders) {
        for (std::filesystem::recursive_directory_iterator it(o.folder, options, ec), end; !ec && it != end;
             it.increment(ec))
            take(*it);
    } else {
        for (std::filesystem::directory_iterator it(o.folder, options, ec), end; !ec && it != end; it.increment(ec))
            take(*it);
    }
    std::sort(files.begin(), files.end());
    int found = 0;
    for (const std::string& path : files) {
        if (cancel) break;
        auto bytes = plat::ReadFileBytes(path);
        // Files with zero bytes are not text.
        if (!bytes || bytes->find('\0') != std::string::npos) continue;
        std::string_view all(*bytes);
        int lineNo = 0;
        size_t at = 0;
        while (at < all.size() && !cancel) {
            size_t end = all.find('\n', at);
            if (end == std::string_view::npos) end = all.size();
            std::string_view line = all.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++lineNo;
            at = end + 1;
            if (!LineMatches(line, o)) continue;
            ++found;
            if (!report(FormatResultLine(path, lineNo, line))) return found;
        }
    }
    return found;
}

void FindHistory::Load(const std::string& settingsFile) {
    items_.clear();
    for (size_t i = 0; i < kMax; ++i) {
        std::string v = plat::ini::GetString(settingsFile, "EDIT\\Find", plat::StrPrintf("FindWhat%zu", i), {}, kMaxText);
        if (v.empty()) break;
        items_.push_back(v);
    }
}

void FindHistory::Add(const std::string& text, const std::string& settingsFile) {
    if (text.empty()) return;
    items_.erase(std::remove(items_.begin(), items_.end(), text), items_.end());
    items_.insert(items_.begin(), text);
    if (items_.size() > kMax) items_.resize(kMax);
    if (settingsFile.empty()) return;
    for (size_t i = 0; i < items_.size(); ++i)
        plat::ini::WriteString(settingsFile, "EDIT\\Find", plat::StrPrintf("FindWhat%zu", i).c_str(), items_[i].c_str(),
                               plat::IniEncoding::Utf16Le);
}

} // namespace grepper
