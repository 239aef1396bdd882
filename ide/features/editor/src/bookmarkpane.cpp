/*
 * Shows the bookmarks of the editor as rows with a check box, a name, a path and a line, and
 * registers the commands that toggle, visit and clear them. The bookmark list owns the data; a row
 * carries just the bookmark's id, so the pane looks the item up again whenever it acts on a row. A
 * change in the list calls back into Refill, which deletes and rebuilds the rows. Where the pane
 * changes the list itself it raises quiet_ around the call, so that the row in use is not deleted
 * under it. Edits of a name or a check box also mark the open project as modified.
 */
#include "editorfeature/bookmarkpane.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>

#include "core/commandregistry.h"
#include "platform/paths.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"
#include "editorui/textviewwidget.h"
#include "shellapp/idestrings.h"

namespace shellapp {

namespace {

// The default project counts as none here, so bookmarks set without a real project never mark
// anything as modified and lie in no project folder.
project::CQXIdeProject* OpenProject(SourceViewHost& f) {
    idecore::ProjectService* projects = f.Services().projects;
    project::CQXIdeProject* p = projects ? projects->CurrentProject() : nullptr;
    return p && !p->m_bDefault ? p : nullptr;
}

// Changes the user makes are saved with the project.
void MarkProjectModified(SourceViewHost& f) {
    if (project::CQXIdeProject* p = OpenProject(f)) p->m_bModified = 1;
}

// The folder of the project file the project was opened from, without a trailing separator.
bool IsInProjectFileFolder(SourceViewHost& f, const std::string& path) {
    project::CQXIdeProject* p = OpenProject(f);
    if (!p) return false;
    // The folder comes from the project file's path, and the project directory stands in when that
    // path is empty.
    std::string folder = p->m_sProjectFilePath.empty() ? p->m_sProjectDirectory : plat::DirOf(p->m_sProjectFilePath);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // The character after the prefix must be a separator. With the folder "/work/app" (9
    // characters), "/work/app/a.c" has '/' at index 9 and passes, while "/work/apple/a.c" has 'l'
    // there and fails. The comparison is case-sensitive.
    return !folder.empty() && folder.size() < path.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || path[folder.size()] == '\\');
}

// An empty path stands for all views; otherwise the views whose path is exactly equal reread their
// marks.
void RefreshMarks(SourceViewHost& f, const std::string& path) {
    for (SourceView* v : f.Views())
        if (path.empty() || v->Path() == path) v->RefreshBookmarkMarks();
}

} // namespace

namespace {

// The check box faces: an empty box and a ticked one.
std::vector<QPixmap> CheckBoxes() {
    std::vector<QPixmap> faces;
    // The order matters: DrawItem picks face 0 for a disabled bookmark and face 1 for an enabled
    // one.
    for (bool ticked : {false, true}) {
        QPixmap face(16, 16);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 11, 11);
        if (ticked) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 2));
            p.drawPolyline(QPolygonF{{4.5, 7.5}, {7, 10.5}, {11.5, 4.5}});
        }
        // Painting has to end before the pixmap is copied into the list.
        p.end();
        faces.push_back(face);
    }
    return faces;
}

} // namespace

BookmarkPane::BookmarkPane(SourceViewHost& sources, QWidget* parent)
    : controls::CTreeList(parent), sources_(sources), boxes_(CheckBoxes()) {
    setObjectName("BookmarkList");
    Model().newItemRow = false;
    Model().defaultImage = kBookmarkImage;
    SetImageList(editorui::MarginIconStrip(), 16, 16);
    SetColumns({{QString(), 150}, {QString(), 300}, {QString(), 60}});
    ReloadColumnTitles();
    // Path and line come from the bookmark itself; the name in column 0 is what the user may edit.
    Model().Columns()[1].editable = false;
    Model().Columns()[2].editable = false;
    const EditorSettings& e = sources_.Settings();
    editorui::ApplyEditorFont(*this, e.fontName, e.fontSize);
    Refill();
}

void BookmarkPane::ReloadColumnTitles() {
    // Text ids 110, 111 and 112 belong to the columns in their order, so a new column needs its
    // text right after them or a change here.
    for (uint32_t i = 0; i < 3; ++i) Model().Columns()[i].title = IdeString(110 + i);
    viewport()->update();
}

// Gives -1 for a null node, a node without cells and a cell that holds no int. The pointer form of
// any_cast yields null on another type instead of throwing, so a foreign row is simply no
// bookmark.
int BookmarkPane::BookmarkAt(const controls::TreeNode* node) const {
    if (!node || node->cells.empty()) return -1;
    const int* id = std::any_cast<int>(&node->cells[0].data);
    return id ? *id : -1;
}

void BookmarkPane::Refill() {
    // A change that the pane itself is making must not rebuild the rows: the caller still holds a
    // node, and the loop below deletes all of them.
    if (quiet_) return;
    // An open cell editor belongs to a row that is about to be deleted, so the edit ends first.
    if (InPlaceEdit()->isVisible()) EndEdit();
    const bool saved = autoUpdate;
    autoUpdate = false;
    controls::TreeNode& root = Model().Root();
    while (!root.children.empty()) DeleteItem(root.children.back().get());
    for (const editor::CBookMarkList::Item& b : sources_.BookmarkList().Items()) {
        controls::TreeNode* node = InsertItem(QString::fromStdString(b.name));
        SetItemText(node, 1, QString::fromStdString(b.path));
        SetItemText(node, 2, QString::number(b.line));
        // The id is stored, not a pointer to the item, so a row stays usable for a lookup after
        // the list has changed.
        node->cells[0].data = b.id;
        node->rowSelected = b.selected;
    }
    // The former value comes back before the one Relayout that covers all the rows.
    autoUpdate = saved;
    Relayout();
}

controls::TreeHit BookmarkPane::HitTest(QPoint at) const {
    const controls::TreeListModel& m = const_cast<BookmarkPane*>(this)->Model();
    controls::TreeHit hit = m.HitTest(at.x(), at.y());
    if (!hit.node || hit.column != 0) return hit;
    // The base's answer is refined for column 0 alone. With rows 18 high, images 16 wide and a row
    // at depth 0 starting at x 0, x from 1 to 17 is the check box, 18 to 31 the image, and
    // anything else the name. The box is tested first, so it wins where the two ranges overlap.
    const int rh = m.metrics.RowHeight();
    const int box = m.ColumnLeft(0) + hit.node->depth * rh;
    if (at.x() > box && at.x() < box + rh)
        hit.code = controls::kHitExpandBox;
    else if (m.metrics.hasImageList && at.x() > box + 16 && at.x() < box + 16 + m.metrics.imageWidth)
        hit.code = controls::kHitImage;
    else
        hit.code = controls::kHitCell;
    return hit;
}

void BookmarkPane::DrawItem(QPainter& p, controls::TreeNode* node, int x, int& y) {
    // The base method takes y by reference and may move it on, so the top of this row is kept
    // beforehand for the check box.
    const int top = y;
    controls::CTreeList::DrawItem(p, node, x, y);
    // A row that starts above the header's lower edge gets no box, which would otherwise be
    // painted over the header.
    if (top < Model().metrics.HeaderHeight()) return;
    // The square the tree list keeps for an expand box holds the check box.
    const editor::CBookMarkList::Item* b = sources_.BookmarkList().Find(BookmarkAt(node));
    // Centres the 16 pixel face in the square: a row height of 20 gives 10 - 8 = 2 pixels of
    // margin.
    const int u = Model().metrics.RowHeight() / 2 - 8;
    p.drawPixmap(x + u, top + u, boxes_[b && b->enabled ? 1 : 0]);
}

// Carries the selection of the tree over to the bookmark list, with -1 when no row is selected.
// quiet_ is up meanwhile because this runs inside a mouse event, whose rows must survive.
void BookmarkPane::TakeSelection() {
    controls::TreeNode* current = Model().FirstSelected();
    quiet_ = true;
    sources_.BookmarkList().SelectOnly(current ? BookmarkAt(current) : -1);
    quiet_ = false;
}

void BookmarkPane::FlipEnabled(controls::TreeNode* node) {
    editor::CBookMarkList& list = sources_.BookmarkList();
    const editor::CBookMarkList::Item* b = list.Find(BookmarkAt(node));
    if (!b) return;
    // The path is copied while the item is known to be valid, since it is needed after the list
    // was changed.
    const std::string path = b->path;
    quiet_ = true;
    list.SetEnabled(b->id, !b->enabled);
    quiet_ = false;
    RefreshMarks(sources_, path);
    MarkProjectModified(sources_);
    // Refill was held back by quiet_, so the new check box state appears through this repaint.
    viewport()->update();
}

void BookmarkPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const controls::TreeHit hit = HitTest(e->position().toPoint());
        // A click on the check box ends here: the base never sees it, so the selection stays as it
        // was.
        if (hit.node && hit.code == controls::kHitExpandBox) {
            setFocus();
            FlipEnabled(hit.node);
            return;
        }
    }
    // The base handles the press first, because TakeSelection reads the selection that results
    // from it.
    controls::CTreeList::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) TakeSelection();
}

void BookmarkPane::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const controls::TreeHit hit = HitTest(e->position().toPoint());
    if (hit.code == controls::kHitHeader) {
        controls::CTreeList::mouseDoubleClickEvent(e);
        return;
    }
    if (!hit.node) return;
    // A double click on the name edits it in place; on the image or another column it goes to the
    // source instead.
    if (hit.code == controls::kHitCell && hit.column == 0) {
        // The name before the edit, as the cell's second text.
        hit.node->cells[0].text2 = hit.node->cells[0].text;
        EditCell(hit.node, 0);
        return;
    }
    if (hit.code == controls::kHitCell || hit.code == controls::kHitImage) {
        const editor::CBookMarkList::Item* b = sources_.BookmarkList().Find(BookmarkAt(hit.node));
        // A bookmark outside the folder of the project file is not opened from here, and neither
        // is one the list no longer knows.
        if (!b || !IsInProjectFileFolder(sources_, b->path)) return;
        // GoToBookmark takes the path by reference, changes the list's selection and refills the
        // pane, so it is given copies and not the item's own fields.
        const std::string path = b->path;
        const int line = b->line;
        GoToBookmark(sources_, this, line, path);
    }
}

// Returning false refuses the text, as for a row without a bookmark or a column other than the
// name. An unchanged name is accepted without a rename, so it does not mark the project as
// modified.
bool BookmarkPane::OnEndEdit(controls::TreeNode* node, int column, QString& text) {
    const editor::CBookMarkList::Item* b = sources_.BookmarkList().Find(BookmarkAt(node));
    if (!b || column != 0) return false;
    const std::string name = text.toStdString();
    if (name != b->name) {
        quiet_ = true;
        sources_.BookmarkList().Rename(b->id, name);
        quiet_ = false;
        MarkProjectModified(sources_);
    }
    return true;
}

// The line counts from 1, as the list stores it. The pane may be null, since it is made when first
// shown; the bookmark then becomes the selected one in the list alone.
void GoToBookmark(SourceViewHost& f, BookmarkPane* pane, int line, const std::string& path) {
    f.OpenSourceAt(path, line);
    editor::CBookMarkList& list = f.BookmarkList();
    int id = list.FindBookmark(path, line);
    if (id >= 0) {
        list.SelectOnly(id);
        if (pane) pane->Refill();
    }
}

void RegisterBookmarks(idecore::CommandRegistry& r, SourceViewHost* f) {
    using namespace cmd;
    using idecore::FrameState;
    // The window's pane, once made; the commands and the list's changes refill it.
    auto pane = std::make_shared<QPointer<BookmarkPane>>();
    if (f) {
        // The pane shows every change; the list asks which files lie in the project's folder.
        editor::CBookMarkList& list = f->BookmarkList();
        list.isInProjectFolder = [f](const std::string& path) { return IsInProjectFileFolder(*f, path); };
        // The callbacks share a QPointer, which is null until the pane is made and again after it
        // is destroyed, so a change of the list at such a time does nothing here.
        list.onChanged = [pane] {
            if (*pane) (*pane)->Refill();
        };
    }
    r.AddPane({.command = kPaneBookmark, .titleId = 109, .controlId = 109, .side = Qt::RightDockWidgetArea,
               .tabOf = kPaneOutput, .name = "Bookmarks", .weight = 390,
               .content = [f, pane](QWidget* parent) -> QWidget* {
                   auto* made = new BookmarkPane(*f, parent);
                   *pane = made;
                   return made;
               },
               .madeWhenShown = true});
    r.AddTextsChanged([pane] {
        if (*pane) (*pane)->ReloadColumnTitles();
    });
    // Shared by the next, previous and clear commands. The two in-document commands use it as
    // well, so they can be enabled while the active source has no bookmark; their handlers then
    // find nothing and return.
    auto anyBookmark = [f](const FrameState&) {
        return std::optional(idecore::Enabled(f && f->BookmarkList().GetBookmarkCount({}) > 0));
    };
    r.Add({.id = kToggleBookmark, .menu = "&Edit/&Bookmarks", .weight = 100, .text = "Toggle Bookmark",
           .shortcut = QKeySequence(Qt::CTRL | Qt::Key_F2),
           .handler = [f] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               editor::CBookMarkList& list = f->BookmarkList();
               int line = v->View().GetCursorPos().y;
               const std::string& path = v->Path();
               uint32_t marks = v->Buffer().GetLineFlags(line);
               // A switched-off bookmark counts as present, so toggling removes it and does not
               // switch it on again.
               if (marks & (editor::LineMarkBookmark | editor::LineMarkBookmarkOff)) {
                   int id = list.FindBookmark(path, line + 1);
                   if (id >= 0) list.DeleteBookmark(id);
                   v->Source().SetExclusiveLineMark(line, 0, false);
               } else {
                   list.AddBookmark("", path, line + 1, true);
                   v->Source().SetExclusiveLineMark(line, editor::LineMarkBookmark, true);
               }
               v->viewport()->update();
               MarkProjectModified(*f);
           },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.activeSourcePath)); },
           .toolBar = 270, .toolWeight = 10});
    r.Add({.id = kNextBookmark, .menu = "&Edit/&Bookmarks", .weight = 110, .text = "Next Bookmark",
           .shortcut = QKeySequence(Qt::Key_F2),
           .handler = [f, pane] {
               std::string path;
               int line = 0;
               if (f->BookmarkList().FindNextBookmark(&path, &line)) GoToBookmark(*f, *pane, line, path);
           },
           .rule = anyBookmark, .toolBar = 270, .toolWeight = 30});
    r.Add({.id = kPrevBookmark, .menu = "&Edit/&Bookmarks", .weight = 120, .text = "Previous Bookmark",
           .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F2),
           .handler = [f, pane] {
               std::string path;
               int line = 0;
               if (f->BookmarkList().FindPrevBookmark(&path, &line)) GoToBookmark(*f, *pane, line, path);
           },
           .rule = anyBookmark, .toolBar = 270, .toolWeight = 20});
    r.Add({.id = kNextBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 130, .text = "Next Bookmark In Document",
           .handler = [f, pane] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               // The line goes in as the place to search from and comes back as the line of the
               // bookmark found.
               int line = v->CurrentLine();
               if (f->BookmarkList().FindNextInFile(v->Path(), &line)) GoToBookmark(*f, *pane, line, v->Path());
           },
           .rule = anyBookmark, .toolBar = 270, .toolWeight = 50});
    r.Add({.id = kPrevBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 140,
           .text = "Previous Bookmark In Document",
           .handler = [f, pane] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->CurrentLine();
               if (f->BookmarkList().FindPrevInFile(v->Path(), &line)) GoToBookmark(*f, *pane, line, v->Path());
           },
           .rule = anyBookmark, .toolBar = 270, .toolWeight = 40});
    r.Add({.id = kClearBookmarks, .menu = "&Edit/&Bookmarks", .weight = 150, .text = "Clear Bookmarks",
           .shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2),
           .handler = [f] {
               // The removed bookmarks are collected because the list no longer knows their files
               // afterwards, yet the open views of those files still have to drop their marks.
               std::vector<editor::BookMarkNode> removed;
               f->BookmarkList().RemoveAllBookmarks(&removed);
               for (const editor::BookMarkNode& b : removed) RefreshMarks(*f, b.path);
               MarkProjectModified(*f);
           },
           .rule = anyBookmark, .toolBar = 270, .toolWeight = 60});
}

} // namespace shellapp
