#include "editorfeature/bookmarkpane.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/commandregistry.h"
#include "platform/paths.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"

namespace shellapp {

namespace {

SourceViewHost* g_sources = nullptr;
BookmarkPane* g_pane = nullptr;

project::CQXIdeProject* OpenProject() {
    idecore::ProjectService* projects = g_sources ? g_sources->Services().projects : nullptr;
    project::CQXIdeProject* p = projects ? projects->CurrentProject() : nullptr;
    return p && !p->m_bDefault ? p : nullptr;
}

// Changes the user makes are saved with the project.
void MarkProjectModified() {
    if (project::CQXIdeProject* p = OpenProject()) p->m_bModified = 1;
}

// The folder of the project file the project was opened from, without a trailing separator.
bool IsInProjectFileFolder(const std::string& path) {
    project::CQXIdeProject* p = OpenProject();
    if (!p) return false;
    std::string folder = p->m_sProjectFilePath.empty() ? p->m_sProjectDirectory : plat::DirOf(p->m_sProjectFilePath);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return !folder.empty() && folder.size() < path.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || path[folder.size()] == '\\');
}

std::vector<SourceView*> OpenViews() {
    std::vector<SourceView*> out;
    if (!g_sources) return out;
    for (QMdiSubWindow* w : g_sources->MdiArea()->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) out.push_back(v);
    return out;
}

// The list of the session the source windows were handed; without a window nothing is marked and
// an empty list stands in.
editor::CBookMarkList& Bookmarks() {
    static editor::CBookMarkList none;
    return g_sources ? g_sources->BookmarkList() : none;
}

void RefreshMarks(const std::string& path) {
    for (SourceView* v : OpenViews())
        if (path.empty() || v->Path() == path) v->RefreshBookmarkMarks();
}

} // namespace

void RefreshAllBookmarkMarks() { RefreshMarks({}); }


BookmarkPane::BookmarkPane(SourceViewHost* sources, QWidget* parent) : QTreeWidget(parent), sources_(sources) {
    g_pane = this;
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
        const editor::CBookMarkList::Item* b = Bookmarks().Find(id);
        if (!b) return;
        std::string path = b->path;
        bool enabled = item->checkState(0) == Qt::Checked;
        std::string name = item->text(0).toStdString();
        if (enabled != b->enabled) {
            Bookmarks().SetEnabled(id, enabled);
            RefreshMarks(path);
            MarkProjectModified();
        } else if (name != b->name) {
            Bookmarks().Rename(id, name);
            MarkProjectModified();
        }
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        QTreeWidgetItem* item = currentItem();
        Bookmarks().SelectOnly(item ? item->data(0, Qt::UserRole).toInt() : -1);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) {
            editItem(item, 0);
            return;
        }
        const editor::CBookMarkList::Item* b = Bookmarks().Find(item->data(0, Qt::UserRole).toInt());
        if (b && IsInProjectFileFolder(b->path)) GoToBookmark(sources_, b->line, b->path);
    });
    Refill();
}

BookmarkPane::~BookmarkPane() {
    if (g_pane == this) g_pane = nullptr;
}

void BookmarkPane::Refill() {
    filling_ = true;
    clear();
    QTreeWidgetItem* current = nullptr;
    for (const editor::CBookMarkList::Item& b : Bookmarks().Items()) {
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

void GoToBookmark(SourceViewHost* f, int line, const std::string& path) {
    f->OpenSourceAt(path, line);
    int id = Bookmarks().FindBookmark(path, line);
    if (id >= 0) {
        Bookmarks().SelectOnly(id);
        if (g_pane) g_pane->Refill();
    }
}

void RegisterBookmarks(idecore::CommandRegistry& r, SourceViewHost* f) {
    using namespace cmd;
    using idecore::FrameState;
    g_sources = f;
    if (f) {
        // The pane shows every change; the list asks which files lie in the project's folder.
        editor::CBookMarkList& list = f->BookmarkList();
        list.isInProjectFolder = IsInProjectFileFolder;
        list.onChanged = [] {
            if (g_pane) g_pane->Refill();
        };
    }
    r.AddPane({.command = kPaneBookmark, .titleId = 109, .controlId = 109, .side = Qt::RightDockWidgetArea,
               .tabOf = kPaneOutput, .name = "Bookmarks", .weight = 390,
               .content = [f](QWidget* parent) -> QWidget* { return new BookmarkPane(f, parent); }});
    auto anyBookmark = [](const FrameState&) { return std::optional(idecore::Enabled(Bookmarks().GetBookmarkCount({}) > 0)); };
    r.Add({.id = kToggleBookmark, .menu = "&Edit/&Bookmarks", .weight = 100, .text = "Toggle Bookmark",
           .shortcut = QKeySequence(Qt::CTRL | Qt::Key_F2),
           .handler = [f] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->View().GetCursorPos().y;
               const std::string& path = v->Path();
               uint32_t marks = v->Buffer().GetLineFlags(line);
               if (marks & (editor::LineMarkBookmark | editor::LineMarkBookmarkOff)) {
                   int id = Bookmarks().FindBookmark(path, line + 1);
                   if (id >= 0) Bookmarks().DeleteBookmark(id);
                   v->Source().SetExclusiveLineMark(line, 0, false);
               } else {
                   Bookmarks().AddBookmark("", path, line + 1, true);
                   v->Source().SetExclusiveLineMark(line, editor::LineMarkBookmark, true);
               }
               v->viewport()->update();
               MarkProjectModified();
           },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.activeSourcePath)); }});
    r.Add({.id = kNextBookmark, .menu = "&Edit/&Bookmarks", .weight = 110, .text = "Next Bookmark",
           .shortcut = QKeySequence(Qt::Key_F2),
           .handler = [f] {
               std::string path;
               int line = 0;
               if (Bookmarks().FindNextBookmark(&path, &line)) GoToBookmark(f, line, path);
           },
           .rule = anyBookmark});
    r.Add({.id = kPrevBookmark, .menu = "&Edit/&Bookmarks", .weight = 120, .text = "Previous Bookmark",
           .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_F2),
           .handler = [f] {
               std::string path;
               int line = 0;
               if (Bookmarks().FindPrevBookmark(&path, &line)) GoToBookmark(f, line, path);
           },
           .rule = anyBookmark});
    r.Add({.id = kNextBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 130, .text = "Next Bookmark In Document",
           .handler = [f] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->CurrentLine();
               if (Bookmarks().FindNextInFile(v->Path(), &line)) GoToBookmark(f, line, v->Path());
           },
           .rule = anyBookmark});
    r.Add({.id = kPrevBookmarkInDocument, .menu = "&Edit/&Bookmarks", .weight = 140,
           .text = "Previous Bookmark In Document",
           .handler = [f] {
               SourceView* v = f->ActiveSourceView();
               if (!v) return;
               int line = v->CurrentLine();
               if (Bookmarks().FindPrevInFile(v->Path(), &line)) GoToBookmark(f, line, v->Path());
           },
           .rule = anyBookmark});
    r.Add({.id = kClearBookmarks, .menu = "&Edit/&Bookmarks", .weight = 150, .text = "Clear Bookmarks",
           .shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2),
           .handler = [] {
               std::vector<editor::BookMarkNode> removed;
               Bookmarks().RemoveAllBookmarks(&removed);
               for (const editor::BookMarkNode& b : removed) RefreshMarks(b.path);
               MarkProjectModified();
           },
           .rule = anyBookmark});
}

} // namespace shellapp
