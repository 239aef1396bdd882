/*
 * Works on paths whose separators may be "/" or "\", and finds files whose names differ from the
 * request only in letter case. Most functions here only handle text; FindNoCase, FindProgramNoCase
 * and ResolveNoCase look at the disk, the latter two by way of FindNoCase. Components splits a
 * path for normalizing, resolving and relating, and MatchOne does the wildcard work for MatchSpec.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/text.h"

namespace plat {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Empty components vanish, so "a//b/" gives "a" and "b". A leading separator vanishes too, so
// callers ask IsAbsolutePath separately.
std::vector<std::string> Components(std::string_view p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (IsSep(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            // A moved-from string has unspecified content, so it must be cleared before it is
            // filled again.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool MatchOne(std::string_view name, std::string_view pat) {
    // Iterative wildcard match with back-tracking on the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || AsciiLower(pat[p]) == AsciiLower(name[n]))) {
            ++n, ++p;
        } else if (p < pat.size() && pat[p] == '*') {
            // The star first stands for nothing; its place and the name position are kept for a
            // later retry.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes after it.
            // For "aab" against "*ab", the second "a" fails against "b", the star takes the first
            // "a", and the rest matches. Earlier stars never need another try.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

} // namespace

std::string ToSlashes(std::string_view p) {
    std::string r(p);
    for (auto& c : r)
        if (c == '\\') c = '/';
    return r;
}

bool IsAbsolutePath(std::string_view p) { return !p.empty() && IsSep(p[0]); }

// An absolute second part replaces the folder altogether, and an empty one gives the folder alone.
std::string JoinPath(std::string_view dir, std::string_view rel) {
    std::string r = ToSlashes(rel);
    if (IsAbsolutePath(r) || dir.empty()) return r;
    std::string d = ToSlashes(dir);
    if (r.empty()) return d;
    if (d.back() != '/') d += '/';
    return d + r;
}

// Works on the text alone, so ".." after a symbolic link simply removes the link's name.
// "a/../../b" becomes "../b", "/../b" becomes "/b", and an empty path becomes ".".
std::string NormalizePath(std::string_view p) {
    bool abs = IsAbsolutePath(p);
    std::vector<std::string> out;
    for (auto& c : Components(p)) {
        if (c == ".") continue;
        if (c == "..") {
            // A ".." that was kept leads out of the start folder, so a further ".." must be added
            // to it and not cancel it.
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
                continue;
            }
            if (abs) continue;  // ".." above the root stays at the root
        }
        out.push_back(c);
    }
    std::string r = abs ? "/" : "";
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) r += '/';
        r += out[i];
    }
    if (r.empty()) r = ".";
    return r;
}

std::string CombinePath(std::string_view dir, std::string_view rel) { return NormalizePath(JoinPath(dir, rel)); }

std::string FileNameOf(std::string_view p) {
    size_t pos = p.find_last_of("/\\");
    return std::string(pos == std::string_view::npos ? p : p.substr(pos + 1));
}

std::string DirOf(std::string_view p) {
    size_t pos = p.find_last_of("/\\");
    if (pos == std::string_view::npos) return {};
    // Keeps the root for "/file", where cutting at the separator would leave an empty string, the
    // result meant for a bare name.
    if (pos == 0) return "/";
    return ToSlashes(p.substr(0, pos));
}

// The dot belongs to the extension. A name such as ".profile" is all extension, and StemOf gives
// an empty string for it.
std::string ExtensionOf(std::string_view p) {
    std::string name = FileNameOf(p);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string StemOf(std::string_view p) {
    std::string name = FileNameOf(p);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ReplaceExtension(std::string_view p, std::string_view ext) {
    size_t sep = p.find_last_of("/\\");
    size_t dot = p.find_last_of('.');
    std::string base(p);
    // Only a dot after the last separator starts an extension: "a.d/file" with ".o" becomes
    // "a.d/file.o".
    if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) base.resize(dot);
    return base + std::string(ext);
}

// The name should be a single component, since the scan compares it with whole directory entries.
std::optional<std::string> FindNoCase(const std::string& dir, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::string d = dir.empty() ? std::string(".") : ToSlashes(dir);
    std::string exact = JoinPath(d, name);
    struct stat st{};
    // The exact spelling wins when several entries differ only in case; otherwise the first match
    // in directory order is taken.
    if (::stat(exact.c_str(), &st) == 0) return exact;
    DIR* dh = ::opendir(d.c_str());
    if (!dh) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dh)) {
        if (IEquals(e->d_name, name)) {
            found = JoinPath(d, e->d_name);
            break;
        }
    }
    ::closedir(dh);
    return found;
}

// Accepts regular files only, so a folder with the program's name does not hide the same name
// without ".exe".
std::optional<std::string> FindProgramNoCase(const std::string& dir, std::string_view name) {
    auto regular = [](const std::optional<std::string>& p) {
        struct stat st{};
        return p && ::stat(p->c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    auto found = FindNoCase(dir, name);
    if (regular(found)) return found;
    // The length test keeps a bare ".exe" from being cut down to an empty name.
    if (name.size() > 4 && IEndsWith(name, ".exe")) {
        found = FindNoCase(dir, name.substr(0, name.size() - 4));
        if (regular(found)) return found;
    }
    return std::nullopt;
}

// Corrects one component at a time, each looked up in the folder already found, and gives nothing
// as soon as one is missing.
std::optional<std::string> ResolveNoCase(std::string_view path) {
    std::string p = ToSlashes(path);
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) return p;
    std::string cur = IsAbsolutePath(p) ? "/" : ".";
    bool first = true;
    for (auto& c : Components(p)) {
        if (c == "." || c == "..") {
            // A leading "." or ".." in a relative path replaces the starting ".", so "../x" does
            // not turn into "./../x".
            cur = (first && !IsAbsolutePath(p)) ? c : JoinPath(cur, c);
        } else {
            auto f = FindNoCase(cur, c);
            if (!f) return std::nullopt;
            cur = *f;
        }
        first = false;
    }
    // Removes the "./" that comes from starting at ".", unless the caller wrote it.
    if (!IsAbsolutePath(p) && cur.rfind("./", 0) == 0 && p.rfind("./", 0) != 0) cur = cur.substr(2);
    return cur;
}

// Climbs from the start folder to the shared part and then goes down to the target: from the
// folder "/a/b" to "/a/c/d" gives "../c/d", and from "/a" to "/a/x" gives "./x". Components are
// compared without regard to case.
std::optional<std::string> RelativePathTo(std::string_view from, bool fromIsDir, std::string_view to,
                                          bool toIsDir, char sep, size_t maxLen) {
    (void)toIsDir;
    if (IsAbsolutePath(from) != IsAbsolutePath(to)) return std::nullopt;
    auto f = Components(NormalizePath(from));
    auto t = Components(NormalizePath(to));
    if (!fromIsDir && !f.empty()) f.pop_back();
    // NormalizePath writes the current folder as ".", which must count as no components or it
    // would add a false "..".
    if (f.size() == 1 && f[0] == ".") f.clear();
    if (t.size() == 1 && t[0] == ".") t.clear();
    // Relative inputs need a shared first component to have a common root.
    if (!IsAbsolutePath(from) && (!f.empty() && !t.empty()) && !IEquals(f[0], t[0])) return std::nullopt;
    size_t common = 0;
    while (common < f.size() && common < t.size() && IEquals(f[common], t[common])) ++common;
    std::string r;
    if (common == f.size()) {
        r = ".";
    } else {
        for (size_t i = common; i < f.size(); ++i) {
            if (!r.empty()) r += sep;
            r += "..";
        }
    }
    for (size_t i = common; i < t.size(); ++i) {
        // The separator can always come first, because r already holds "." or at least one "..".
        r += sep;
        r += t[i];
    }
    if (r.size() > maxLen) return std::nullopt;
    return r;
}

bool MatchSpec(std::string_view name, std::string_view spec) {
    size_t start = 0;
    // With an empty spec the loop still runs once, finds an empty pattern and matches nothing.
    while (start <= spec.size()) {
        size_t end = spec.find(';', start);
        if (end == std::string_view::npos) end = spec.size();
        std::string_view pat = TrimView(spec.substr(start, end - start));
        if (!pat.empty()) {
            // "*.*" needs its own test, as MatchOne would demand a dot in the name.
            if (pat == "*.*" || pat == "*") return true;
            if (MatchOne(name, pat)) return true;
            // "*." matches a name without extension, as the shell does.
            if (pat.size() >= 2 && pat.back() == '.' && name.find('.') == std::string_view::npos &&
                MatchOne(name, pat.substr(0, pat.size() - 1)))
                return true;
        }
        start = end + 1;
    }
    return false;
}

std::vector<std::string> SplitPathList(std::string_view list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        std::string item = Trim(list.substr(start, end - start));
        if (!item.empty()) out.push_back(ToSlashes(item));
        // After the last item this goes one past the size, which ends the loop.
        start = end + 1;
    }
    return out;
}

} // namespace plat
