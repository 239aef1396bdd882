// The bookmark list without its pane: named, enabled or disabled marks on lines (from 1) of files,
// in pane order, with a per-file index by line; the next/previous searches, the moves that keep
// bookmarks on their lines while the editor inserts and deletes lines, and the list's element
// in the project's XML file.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace editor {

struct BookMarkNode {
    std::string path;
    int line = 0;
};

class CBookMarkList {
public:
    struct Item {
        int id = 0;
        std::string name, path;
        int line = 0;  // from 1
        bool enabled = true;
        bool selected = false;  // the first selected one is the current bookmark
    };

    // Whether a path lies in the current project's folder; none set: no path does.
    std::function<bool(const std::string& path)> isInProjectFolder;
    // Told after every change of the list (items added, removed, moved or renamed).
    std::function<void()> onChanged;

    const std::vector<Item>& Items() const { return items_; }
    const Item* Find(int id) const;
    Item* Find(int id);

    // An empty name becomes "Untitled". Returns the new item's id.
    int AddBookmark(std::string name, const std::string& path, int line, bool enabled);
    // The bookmark of the file on that line; -1 when none.
    int FindBookmark(const std::string& path, int line) const;
    void DeleteBookmark(int id);
    void RemoveAllBookmarks(std::vector<BookMarkNode>* removed);
    // The bookmarks of a file; an empty path counts all.
    int GetBookmarkCount(const std::string& path) const;
    // The file's bookmarks in ascending line order.
    std::vector<int> FileIndex(const std::string& path) const;

    void SetEnabled(int id, bool enabled);
    void Rename(int id, const std::string& name);
    // Makes one bookmark the only selected one (-1: none).
    void SelectOnly(int id);

    bool FindNextBookmark(std::string* path, int* line) const;
    bool FindPrevBookmark(std::string* path, int* line) const;
    bool FindNextInFile(const std::string& path, int* line) const;
    bool FindPrevInFile(const std::string& path, int* line) const;

    // `count` lines were inserted below line `after` (from 1): the bookmarks below move down.
    void ShiftOnInsert(const std::string& path, int after, int count);
    // Lines first..last (from 1) were deleted: their bookmarks go, the ones below move up.
    void ShiftOnDelete(const std::string& path, int first, int last);

    // Direction 0 writes the list into the project element, 1 reads it back in place of the
    // list; false with the error's text in *error when an entry is missing or malformed.
    bool ExchangeXml(pugi::xml_node parent, int direction, std::string* error);

private:
    bool InProject(const std::string& path) const { return isInProjectFolder && isInProjectFolder(path); }
    size_t IndexOf(int id) const;
    void Changed() {
        if (onChanged) onChanged();
    }
    std::vector<Item> items_;
    std::map<std::string, std::vector<int>> index_;  // path -> ids by ascending line
    int nextId_ = 1;
};

} // namespace editor
