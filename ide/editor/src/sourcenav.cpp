/*
 * Builds the include line for a chip, reads the file name out of an include line, and finds that
 * file on disk. IncludeNameOfLine yields the name that ResolveIncludePath can take: first the
 * given folder is tried, then the QXINCLUDE list in its order.
 */
#include "editor/sourcenav.h"

#include <cstdlib>

#include "editor/sourceview.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace editor {

namespace {

bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t'; }
// An opening quote or "<" also ends a word, so "#include<a.h>" splits into "#include" and the
// name.
bool EndsToken(char16_t c) { return IsBlankChar(c) || c == u'<' || c == u'"' || c == u'\''; }

} // namespace

std::string ChipIncludeLine(const std::string& path, const std::string& chip) {
    std::string ext = CSourceView::GetFileExtension(path);
    if (plat::IEquals(ext, "c") || plat::IEquals(ext, "h")) return "#include <" + chip + ".H>";
    if (plat::IEquals(ext, "asm") || plat::IEquals(ext, "inc")) return "include " + chip + ".inc";
    return {};
}

// On false the caller's name is left untouched.
bool IncludeNameOfLine(std::u16string_view line, std::string* name) {
    size_t b = 0, e = line.size();
    while (b < e && IsBlankChar(line[b])) ++b;
    while (e > b && IsBlankChar(line[e - 1])) --e;
    line = line.substr(b, e - b);
    size_t i = 0;
    while (i < line.size() && !EndsToken(line[i])) ++i;
    std::string first = plat::Utf16ToUtf8(line.substr(0, i));
    if (!plat::IEquals(first, "include") && !plat::IEquals(first, "#include")) return false;
    while (i < line.size() && IsBlankChar(line[i])) ++i;
    size_t start = i, end;
    if (i < line.size() && (line[i] == u'<' || line[i] == u'"' || line[i] == u'\'')) {
        char16_t close = line[i] == u'<' ? u'>' : line[i];
        start = i + 1;
        end = line.find(close, start);
        // Without its closing mark the name runs to the end of the line.
        if (end == std::u16string_view::npos) end = line.size();
    } else {
        end = start;
        while (end < line.size() && !EndsToken(line[end])) ++end;
    }
    *name = plat::Utf16ToUtf8(line.substr(start, end - start));
    return true;
}

std::string ResolveIncludePath(const std::string& name, const std::string& folder) {
    if (name.empty()) return {};
    std::string beside = folder.empty() ? name : folder + "/" + name;
    if (plat::FileExists(beside)) return beside;
    if (const char* list = std::getenv("QXINCLUDE"))
        for (const std::string& dir : plat::SplitPathList(list))
            if (plat::FileExists(dir + "/" + name)) return dir + "/" + name;
    // A name found nowhere comes back unchanged, so a non-empty result does not prove that the
    // file exists.
    return name;
}

} // namespace editor
