// The bookmarks of the IDE: the one bookmark list, the pane that shows it (a tree list with a
// check box that enables each bookmark, its name, file and line) and the Edit menu's bookmark
// commands.
#pragma once

#include <QPixmap>

#include <string>
#include <vector>

#include "controls/treelist.h"
#include "editor/bookmarks.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class SourceViewHost;
class SourceView;

class BookmarkPane : public controls::CTreeList {
public:
    BookmarkPane(SourceViewHost& sources, QWidget* parent);
    // Shows the list as it is now.
    void Refill();
    // The column titles in the UI language.
    void ReloadColumnTitles();
    // The bookmark a row of the pane shows (-1 when none).
    int BookmarkAt(const controls::TreeNode* node) const;
    // Where a left press lands: the tree list's codes, with 3 for the check box of column 0 and
    // 4 for its image, whether or not the row has children.
    controls::TreeHit HitTest(QPoint at) const;

    // The bookmark image of the margin, every row's default image.
    static constexpr int kBookmarkImage = 13;

protected:
    void DrawItem(QPainter& p, controls::TreeNode* node, int x, int& y) override;
    bool OnEndEdit(controls::TreeNode* node, int column, QString& text) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void FlipEnabled(controls::TreeNode* node);
    // The list's current bookmark follows the rows the pane shows selected.
    void TakeSelection();

    SourceViewHost& sources_;
    std::vector<QPixmap> boxes_;  // 0 an empty box, 1 a ticked one
    bool quiet_ = false;          // a change made here: the rows already show it
};

// The bookmark commands of the Edit menu and the pane; with the source windows `f` (null when
// registered for the rules alone) the list shows its changes in the pane.
void RegisterBookmarks(idecore::CommandRegistry& r, SourceViewHost* f);
// Opens the file at the bookmark's line and makes the bookmark the current one (shown so in
// `pane`, when there is one).
void GoToBookmark(SourceViewHost& f, BookmarkPane* pane, int line, const std::string& path);

} // namespace shellapp
