#include "project/sourcelistedit.h"

#include <algorithm>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/projecthost.h"
#include "projectstrings.h"

namespace project {

namespace {

// The upper-cased text after the last '.' of the path (a.b.c gives "C"); empty without a '.'.
std::string UpperExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : plat::ToUpperAscii(path.substr(dot + 1));
}

bool OneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

PRJSOURCEFILE NewEntry(const std::string& path) {
    PRJSOURCEFILE s;
    s.path = path;
    return s;
}

} // namespace

std::vector<std::string> CFileListModel::Texts() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.push_back(e.text);
    return out;
}

bool CFileListModel::Contains(const std::string& text) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return plat::IEquals(e.text, text); });
}

void CFileListModel::Append(const std::string& text, int32_t value) {
    entries_.push_back({text, value});
    selected_ = static_cast<int>(entries_.size()) - 1;
}

bool CFileListModel::Delete() {
    if (selected_ < 0) return false;
    entries_.erase(entries_.begin() + selected_);
    Select(selected_);
    modified = true;
    return true;
}

bool CFileListModel::MoveUp() {
    if (selected_ <= 0) return false;
    std::swap(entries_[static_cast<size_t>(selected_)], entries_[static_cast<size_t>(selected_ - 1)]);
    --selected_;
    return true;
}

bool CFileListModel::MoveDown() {
    if (selected_ < 0 || selected_ + 1 >= static_cast<int>(entries_.size())) return false;
    std::swap(entries_[static_cast<size_t>(selected_)], entries_[static_cast<size_t>(selected_ + 1)]);
    ++selected_;
    return true;
}

bool CFileListModel::DragTo(int from, int to) {
    const int n = static_cast<int>(entries_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    std::string text = entries_[static_cast<size_t>(from)].text;
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, Entry{text, 0});
    selected_ = to;
    return true;
}

// ---------------------------------------------------------------- sources

CSourceListEditor::CSourceListEditor(SourceList& callerList) : caller_(callerList) {
    for (const PRJSOURCEFILE& s : caller_) AddSourceToList(s.path, s.Attribute);
}

bool CSourceListEditor::AddSourceToList(const std::string& path, int32_t value) {
    if (!OneOf(UpperExtension(path), {"C", "H", "ASM", "AS", "INC", "OBJ", "CD"})) {
        IdeMessageBox(kProjectStrings.Load(IDS_INVALID_EXTENSION), plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    if (Contains(path)) return false;
    Append(path, value);
    return true;
}

void CSourceListEditor::AddFiles(const std::vector<std::string>& paths) {
    int cd = static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return UpperExtension(e.text) == "CD"; }));
    std::vector<std::string> accepted;
    for (const std::string& p : paths) {
        std::string ext = UpperExtension(p);
        if (ext == "CD") {
            if (cd > 0) {
                IdeMessageBox(kProjectStrings.Format(IDS_ONE_CD_SOURCE, {p}), plat::MB_OK | plat::MB_ICONINFORMATION);
                continue;
            }
            cd = 1;
        } else if (!OneOf(ext, {"C", "ASM", "AS", "H", "INC", "OBJ"})) {
            continue;
        }
        accepted.push_back(p);
    }
    for (const std::string& p : accepted) AddSourceToList(p, 0);
}

std::vector<std::string> CSourceListEditor::Accept() {
    SourceList next;
    for (const Entry& e : entries_) {
        auto it = std::find_if(caller_.begin(), caller_.end(), [&](const PRJSOURCEFILE& s) { return s.path == e.text; });
        if (it != caller_.end()) {
            next.push_back(*it);
            caller_.erase(it);
        } else {
            next.push_back(NewEntry(e.text));
        }
    }
    std::vector<std::string> removed;
    for (const PRJSOURCEFILE& s : caller_) removed.push_back(s.path);
    caller_ = std::move(next);
    return removed;
}

// ---------------------------------------------------------------- libraries

CLibraryListEditor::CLibraryListEditor(StringList& callerList) : caller_(callerList) {
    for (const std::string& name : caller_)
        if (!Contains(name)) Append(name, 0);
}

void CLibraryListEditor::AddFiles(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        size_t sep = p.find_last_of("/\\");
        std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
        if (!Contains(name)) Append(name, 0);
    }
}

void CLibraryListEditor::Accept() { caller_ = Texts(); }

} // namespace project
