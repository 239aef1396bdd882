// The bookmarks of the IDE: the one bookmark list, the pane that shows it (name, file, line, a
// check box that enables each) and the Edit menu's bookmark commands.
#pragma once

#include <QTreeWidget>

#include "editor/bookmarks.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class SourceViewHost;
class SourceView;

// The marks of every open source view shown anew (after the list was read from a project file).
void RefreshAllBookmarkMarks();

class BookmarkPane : public QTreeWidget {
public:
    BookmarkPane(SourceViewHost* sources, QWidget* parent);
    ~BookmarkPane() override;
    // Shows the list as it is now.
    void Refill();

private:
    SourceViewHost* sources_;
    bool filling_ = false;
};

// The bookmark commands of the Edit menu, and the list's element of the project file.
void RegisterBookmarks(idecore::CommandRegistry& r, SourceViewHost* f);
// Opens the file at the bookmark's line and makes the bookmark the current one.
void GoToBookmark(SourceViewHost* f, int line, const std::string& path);

} // namespace shellapp
