// The lists behind the source list editor and the library list editor: the entries a file dialog
// adds (with the extension checks and the one-.cd rule), deleting, moving up and down and
// reordering by dragging, and what Accept hands back to the caller's list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/project.h"

namespace project {

// An ordered list of names with one selected entry (-1: none), as the editors' list boxes hold it.
class CFileListModel {
public:
    struct Entry {
        std::string text;
        int32_t value = 0;  // the source entry's Attribute; not carried along by a drag
    };

    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<std::string> Texts() const;
    int Selected() const { return selected_; }
    void Select(int index) { selected_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1; }
    bool Contains(const std::string& text) const;  // without regard to case
    void Append(const std::string& text, int32_t value);

    // Delete: the entry now at the index is selected. Move Up and Move Down keep the entry
    // selected; the first (last) one stays where it is. False when nothing changed.
    bool Delete();
    bool MoveUp();
    bool MoveDown();
    // A drag from one index to another: the entry's text taken out and put in at the new place,
    // selected there.
    bool DragTo(int from, int to);
    bool modified = false;  // set by Delete

protected:
    std::vector<Entry> entries_;
    int selected_ = -1;
};

// The source list editor over the caller's list, which only Accept changes.
class CSourceListEditor : public CFileListModel {
public:
    explicit CSourceListEditor(SourceList& callerList);

    // One path: an unsupported extension tells "Invalidate Extension!"; a listed path is skipped.
    // True when added (and selected).
    bool AddSourceToList(const std::string& path, int32_t value);
    // The files the file dialog's Add button hands over: accepted by extension, at most one .cd
    // source in the list (a further one is told and skipped), others skipped silently.
    void AddFiles(const std::vector<std::string>& paths);
    // The list as shown becomes the caller's list; entries that stay keep every field. Returns the
    // paths that were removed (their editor windows close).
    std::vector<std::string> Accept();

private:
    SourceList& caller_;
};

// The library list editor over the caller's list of library names.
class CLibraryListEditor : public CFileListModel {
public:
    explicit CLibraryListEditor(StringList& callerList);
    // The file name of each chosen file, unless listed.
    void AddFiles(const std::vector<std::string>& paths);
    void Accept();

private:
    StringList& caller_;
};

} // namespace project
