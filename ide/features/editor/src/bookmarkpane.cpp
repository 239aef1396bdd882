#include "editorfeature/bookmarkpane.h"

#include <QHeaderView>
#include <QPointer>

#include <memory>

#include "core/commandregistry.h"
#include "platform/paths.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"

namespace shellapp {

namespace {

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
    std::string folder = p->m_sProjectFilePath.empty() ? p->m_sProjectDirectory : plat::DirOf(p->m_sProjectFilePath);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return !folder.empty() && folder.size() < path.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || path[folder.size()] == '\\');
}

void RefreshMarks(SourceViewHost& f, const std::string& path) {
    for (SourceView* v : f.Views())
        if (path.empty() || v->Path() == path) v->RefreshBookmarkMarks();
}

} // namespace

BookmarkPane::BookmarkPane(SourceViewHost& sources, QWidget* parent) : QTreeWidget(parent), sources_(sources) {
    setColumnCount(3);
    setHeaderLabels({"Bookmarks", "File location", "Line number"});
    setColumnWidth(0, 150);
    setColumnWidth(1, 300);
    setColumnWidth(2, 60);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != 0) return;
        int id = item->data(0, Qt::UserRole).toInt();
        editor::CBookMarkList& list = sources_.BookmarkList();
        const editor::CBookMarkList::Item* b = list.Find(id);
        if (!b) return;
        std::string path = b->path;
        bool enabled = item->checkState(0) == Qt::Checked;
        std::string name = item->text(0).toStdString();
        if (enabled != b->enabled) {
            list.SetEnabled(id, enabled);
            RefreshMarks(sources_, path);
            MarkProjectModified(sources_);
        } else if (name != b->name) {
            list.Rename(id, name);
            MarkProjectModified(sources_);
        }
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        QTreeWidgetItem* item = currentItem();
        sources_.BookmarkList().SelectOnly(item ? item->data(0, Qt::UserRole).toInt() : -1);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) {
            editItem(item, 0);
            return;
        }
        const editor::CBookMarkList::Item* b = sources_.BookmarkList().Find(item->data(0, Qt::UserRole).toInt());
        if (b && IsInProjectFileFolder(sources_, b->path)) GoToBookmark(sources_, this, b->line, b->path);
    });
    Refill();
}

void BookmarkPane::Refill() {
    filling_ = true;
    clear();
    QTreeWidgetItem* current = nullptr;
    for (const editor::CBookMarkList::Item& b : sources_.BookmarkList().Items()) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setText(0, QString::fromStdString(b.name));
        item->setCheckState(0, b.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(b.path));
        item->setText(2, QString::number(b.line));
        item->setData(0, Qt::UserRole, b.id);
        if (b.selected && !current) current = item;
    }
    if (current) setCurrentItem(current);
    filling_ = false;
}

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
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.activeSourcePath)); }});
    r.Add({.id = kNextBookmark, .menu = "&Edit/&Bookmarks", .weight = 110, .text = "Next Bookmark",
           .shortcut = QKeySequence(Qt::Key_F2),
           .handler = [f, pane] {
               std::string path;
               int line = 0;
               if (f->BookmarkList().FindNextBookmark(&path, &line)) GoToBookmark(*f, *pane, line, path);
           },
           .rule = anyBookmark});
    r.Add({.id = kPrevBookmark, .menu = "&Edit/&Bookmarks", .weight = 120, .text = "Previous Bookmark",
           .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F2),
           .handler = [f, pane] {
               std::string path;
               int line = 0;
               if (f->BookmarkList().FindPrevBookmark(&path, &line)) GoToBookmark(*f, *pane, line, path);
           },
           .rule = anyBookmark});
    r.Add({.id = kNextBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 130, .text = "Next Bookmark In Document",
           .handler = [f, pane] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->CurrentLine();
               if (f->BookmarkList().FindNextInFile(v->Path(), &line)) GoToBookmark(*f, *pane, line, v->Path());
           },
           .rule = anyBookmark});
    r.Add({.id = kPrevBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 140,
           .text = "Previous Bookmark In Document",
           .handler = [f, pane] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->CurrentLine();
               if (f->BookmarkList().FindPrevInFile(v->Path(), &line)) GoToBookmark(*f, *pane, line, v->Path());
           },
           .rule = anyBookmark});
    r.Add({.id = kClearBookmarks, .menu = "&Edit/&Bookmarks", .weight = 150, .text = "Clear Bookmarks",
           .shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2),
           .handler = [f] {
               std::vector<editor::BookMarkNode> removed;
               f->BookmarkList().RemoveAllBookmarks(&removed);
               for (const editor::BookMarkNode& b : removed) RefreshMarks(*f, b.path);
               MarkProjectModified(*f);
           },
           .rule = anyBookmark});
}

} // namespace shellapp
