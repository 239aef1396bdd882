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

class BookmarkPane : public QTreeWidget {
public:
    BookmarkPane(SourceViewHost& sources, QWidget* parent);
    // Shows the list as it is now.
    void Refill();

private:
    SourceViewHost& sources_;
    bool filling_ = false;
};

// The bookmark commands of the Edit menu and the pane; with the source windows `f` (null when
// registered for the rules alone) the list shows its changes in the pane.
void RegisterBookmarks(idecore::CommandRegistry& r, SourceViewHost* f);
// Opens the file at the bookmark's line and makes the bookmark the current one (shown so in
// `pane`, when there is one).
void GoToBookmark(SourceViewHost& f, BookmarkPane* pane, int line, const std::string& path);

} // namespace shellapp
