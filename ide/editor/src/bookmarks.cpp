/*
 * Keeps a project's bookmarks in two structures that must agree: items_ holds them in the order
 * they were added, and index_ maps a path to the ids of its bookmarks in ascending line order.
 * Project-wide stepping walks items_ from the selected item, while searches inside a file walk the
 * index from a given line. ShiftOnInsert and ShiftOnDelete follow edits to the text by moving or
 * dropping bookmarks. ExchangeXml writes the list to XML or rebuilds it through AddBookmark, which
 * restores the index as well.
 */
#include "editor/bookmarks.h"

#include <algorithm>

#include "store/xmldom.h"

namespace editor {

const CBookMarkList::Item* CBookMarkList::Find(int id) const {
    size_t i = IndexOf(id);
    return i < items_.size() ? &items_[i] : nullptr;
}

CBookMarkList::Item* CBookMarkList::Find(int id) {
    size_t i = IndexOf(id);
    return i < items_.size() ? &items_[i] : nullptr;
}

// Linear search; an unknown id yields items_.size(), which callers must test before using the
// result as a position.
size_t CBookMarkList::IndexOf(int id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) return i;
    return items_.size();
}

int CBookMarkList::AddBookmark(std::string name, const std::string& path, int line, bool enabled) {
    Item item;
    // The counter isn't rewound on removal, so a deleted bookmark's id isn't handed out again.
    item.id = nextId_++;
    item.name = name.empty() ? "Untitled" : std::move(name);
    item.path = path;
    item.line = line;
    item.enabled = enabled;
    items_.push_back(item);
    // Before the first bookmark of a greater line: one on the same line goes after it.
    std::vector<int>& ids = index_[path];
    auto at = std::find_if(ids.begin(), ids.end(), [&](int other) { return Find(other)->line > line; });
    ids.insert(at, item.id);
    Changed();
    return item.id;
}

int CBookMarkList::FindBookmark(const std::string& path, int line) const {
    auto f = index_.find(path);
    if (f == index_.end()) return -1;
    for (int id : f->second) {
        int l = Find(id)->line;
        if (l == line) return id;
        if (l > line) break;
    }
    return -1;
}

void CBookMarkList::DeleteBookmark(int id) {
    size_t i = IndexOf(id);
    if (i >= items_.size()) return;
    // The index entry goes first, because the path that leads to it is read from the item about to
    // be erased.
    std::vector<int>& ids = index_[items_[i].path];
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    Changed();
}

void CBookMarkList::RemoveAllBookmarks(std::vector<BookMarkNode>* removed) {
    if (removed)
        for (const Item& i : items_) removed->push_back({i.path, i.line});
    items_.clear();
    for (auto& [path, ids] : index_) ids.clear();
    Changed();
}

int CBookMarkList::GetBookmarkCount(const std::string& path) const {
    if (path.empty()) return static_cast<int>(items_.size());
    auto f = index_.find(path);
    return f == index_.end() ? 0 : static_cast<int>(f->second.size());
}

std::vector<int> CBookMarkList::FileIndex(const std::string& path) const {
    auto f = index_.find(path);
    return f == index_.end() ? std::vector<int>{} : f->second;
}

void CBookMarkList::SetEnabled(int id, bool enabled) {
    if (Item* i = Find(id)) {
        i->enabled = enabled;
        Changed();
    }
}

void CBookMarkList::Rename(int id, const std::string& name) {
    if (Item* i = Find(id)) {
        i->name = name;
        Changed();
    }
}

void CBookMarkList::SelectOnly(int id) {
    for (Item& i : items_) i.selected = i.id == id;
}

// Steps in the order bookmarks were added, not by line. With three items and item 1 selected it
// tries 2, 0, then 1. Disabled ones are skipped, and the first enabled one decides the result: if
// its file is outside the project, the call returns false with *path already set and *line
// untouched.
bool CBookMarkList::FindNextBookmark(std::string* path, int* line) const {
    const size_t n = items_.size();
    if (n == 0) return false;
    size_t current = n;
    for (size_t i = 0; i < n; ++i)
        if (items_[i].selected) {
            current = i;
            break;
        }
    // After the current one, round to it (it is the last candidate); from the first without one
    // or after the last.
    size_t start = current >= n - 1 ? 0 : current + 1;
    size_t steps = current >= n - 1 ? n - start : n;
    for (size_t k = 0; k < steps; ++k) {
        const Item& i = items_[(start + k) % n];
        if (!i.enabled) continue;
        *path = i.path;
        if (!InProject(i.path)) return false;
        *line = i.line;
        return true;
    }
    return false;
}

bool CBookMarkList::FindPrevBookmark(std::string* path, int* line) const {
    const size_t n = items_.size();
    if (n == 0) return false;
    size_t current = n;
    for (size_t i = n; i-- > 0;)
        if (items_[i].selected) {
            current = i;
            break;
        }
    bool fromEnd = current == n || current == 0;
    size_t start = fromEnd ? n - 1 : current - 1;
    size_t steps = fromEnd ? n : n;
    for (size_t k = 0; k < steps; ++k) {
        // Adding n before subtracting k keeps the unsigned value from going below zero: with n = 3
        // and start = 0, k = 1 gives (0 + 3 - 1) % 3 = 2, the last item.
        const Item& i = items_[(start + n - k) % n];
        if (!i.enabled) continue;
        *path = i.path;
        if (!InProject(i.path)) return false;
        *line = i.line;
        return true;
    }
    return false;
}

// *line is both input and output: the search wants a line strictly greater than it and otherwise
// wraps to the first enabled bookmark. A lone enabled bookmark on the current line is therefore
// found again, and the call returns true.
bool CBookMarkList::FindNextInFile(const std::string& path, int* line) const {
    if (!InProject(path)) return false;
    std::vector<int> ids = FileIndex(path);
    const Item* first = nullptr;
    for (int id : ids) {
        const Item* i = Find(id);
        if (!i->enabled) continue;
        if (!first) first = i;
        if (i->line > *line) {
            *line = i->line;
            return true;
        }
    }
    if (!first) return false;
    *line = first->line;
    return true;
}

bool CBookMarkList::FindPrevInFile(const std::string& path, int* line) const {
    if (!InProject(path)) return false;
    std::vector<int> ids = FileIndex(path);
    const Item* last = nullptr;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const Item* i = Find(*it);
        if (!i->enabled) continue;
        if (!last) last = i;
        if (i->line < *line) {
            *line = i->line;
            return true;
        }
    }
    if (!last) return false;
    *line = last->line;
    return true;
}

void CBookMarkList::ShiftOnInsert(const std::string& path, int after, int count) {
    auto f = index_.find(path);
    if (f == index_.end() || count <= 0) return;
    bool changed = false;
    for (auto it = f->second.rbegin(); it != f->second.rend(); ++it) {
        Item* i = Find(*it);
        if (i->line <= after) break;
        i->line += count;
        changed = true;
    }
    if (changed) Changed();
}

void CBookMarkList::ShiftOnDelete(const std::string& path, int first, int last) {
    auto f = index_.find(path);
    if (f == index_.end() || last < first) return;
    // Ids are gathered here and erased after the loop, because erasing from the vector being
    // walked would invalidate the iterators.
    std::vector<int> gone;
    bool changed = false;
    for (auto it = f->second.rbegin(); it != f->second.rend(); ++it) {
        Item* i = Find(*it);
        if (i->line < first) break;
        if (i->line <= last)
            gone.push_back(i->id);
        else
            i->line -= last - first + 1;
        changed = true;
    }
    for (int id : gone) {
        std::vector<int>& ids = index_[path];
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(IndexOf(id)));
    }
    if (changed) Changed();
}

bool CBookMarkList::ExchangeXml(pugi::xml_node parent, int direction, std::string* error) {
    using namespace xmldom;
    try {
        if (direction == 0) {
            pugi::xml_node list = Append(parent, "CBookMarkList");
            SetInt(list, "Count", static_cast<int32_t>(items_.size()));
            for (size_t n = 0; n < items_.size(); ++n) {
                const Item& i = items_[n];
                pugi::xml_node e = Append(list, IndexName(static_cast<int>(n)).c_str());
                SetText(e, "Name", i.name);
                SetText(e, "Path", i.path);
                SetText(e, "Line", std::to_string(i.line));
                SetInt(e, "Enable", i.enabled ? 1 : 0);
            }
            return true;
        }
        // The old bookmarks go before anything is read, so a missing list leaves the object empty,
        // and an XmlError part-way leaves the bookmarks added up to then.
        RemoveAllBookmarks(nullptr);
        pugi::xml_node list = parent.child("CBookMarkList");
        if (!list) return false;
        uint32_t count = RequireU32(list, "Count");
        for (uint32_t n = 0; n < count; ++n) {
            pugi::xml_node e = Need(list, IndexName(static_cast<int>(n)).c_str());
            std::string name;
            GetText(e, "Name", &name);
            std::string path = RequireText(e, "Path");
            int line = static_cast<int>(RequireU32(e, "Line"));
            uint32_t enable = 1;
            GetU32(e, "Enable", &enable);
            // A file outside the project's folder cannot be reached from its bookmark.
            AddBookmark(name, path, line, enable != 0 && InProject(path));
        }
        return true;
    } catch (const XmlError& e) {
        if (error) *error = ErrorText(e.code());
        return false;
    }
}

} // namespace editor
