/*
 * Shows the workspace's projects as a tree and turns mouse, keyboard, menu, rename and drop input
 * into changes of the model in tree_. The model is the truth: the widget rows hold bare pointers
 * to its items, and Refresh throws the rows away and builds them again from it. Input handlers set
 * the model's context item first, because RunCommand and the commands behind it work on that item
 * more often than on the selected row. The model calls back through the host methods at the end,
 * which pass the work on to the frame's services. An open rename box holds back the refreshes that
 * the class view's findings cause.
 */
#include "projectfeature/projectpane.h"
#include "projectfeature/fileproperties.h"

#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDrag>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolTip>

#include "chipinfo/chipinfo.h"
#include "debugger/runcontrol.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/workspace.h"
#include "shellapp/session.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "projectfeature/locationmanager.h"
#include "projectfeature/projectstate.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/outputpane.h"

namespace shellapp {

using project::CProjectTreeItem;

namespace {

// The data role under which a row keeps the address of its model item; AddWidgetItems writes it
// and ModelItem reads it back.
constexpr int kItemRole = Qt::UserRole + 1;

// The seven pictures of the tree, drawn once.
const QIcon& TreeIcon(int image) {
    // Built on the first call, so the application object must exist by then, as QPixmap needs it.
    // The order of the make calls below is the image number: 0 is the open folder, 4 the page
    // marked "c", 6 the circle.
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> out;
        auto make = [&out](auto draw) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
            out.emplace_back(pm);
        };
        auto folder = [](QPainter& p, bool open) {
            p.setPen(QColor(0x9A, 0x7B, 0x1E));
            p.setBrush(QColor(0xF2, 0xC9, 0x4C));
            p.drawRect(1, 4, 13, 10);
            p.drawRect(1, 2, 6, 2);
            if (open) p.fillRect(3, 7, 12, 7, QColor(0xF8, 0xDE, 0x86));
        };
        // With an empty mark the page gets three text lines, at y = 4, 7 and 10; otherwise the
        // mark is drawn as a bold letter in the given colour.
        auto document = [](QPainter& p, const char* mark, QColor colour) {
            p.setPen(Qt::darkGray);
            p.setBrush(Qt::white);
            p.drawRect(3, 1, 10, 14);
            if (!*mark) {
                for (int y = 4; y <= 12; y += 3) p.drawLine(5, y, 11, y);
                return;
            }
            QFont f = p.font();
            f.setPixelSize(10);
            f.setBold(true);
            p.setFont(f);
            p.setPen(colour);
            p.drawText(QRect(3, 2, 10, 13), Qt::AlignCenter, mark);
        };
        make([&](QPainter& p) {
            folder(p, true);
            p.setPen(Qt::darkRed);
            p.drawLine(9, 9, 13, 13);
        });
        make([](QPainter& p) {
            p.setPen(Qt::black);
            p.setBrush(QColor(0x40, 0x40, 0x40));
            p.drawRect(4, 3, 8, 10);
            // Four pins on each side of the body, at y = 4, 6, 8 and 10.
            for (int y = 4; y <= 11; y += 2) {
                p.drawLine(1, y, 3, y);
                p.drawLine(13, y, 15, y);
            }
        });
        make([&](QPainter& p) { folder(p, false); });
        make([&](QPainter& p) { document(p, "", Qt::black); });
        make([&](QPainter& p) { document(p, "c", Qt::darkBlue); });
        make([&](QPainter& p) { document(p, "h", Qt::darkGreen); });
        make([](QPainter& p) {
            p.setPen(Qt::darkGray);
            p.setBrush(QColor(0xD0, 0xD8, 0xE8));
            p.drawEllipse(2, 2, 12, 12);
            p.setPen(Qt::darkBlue);
            p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, "o");
        });
        return out;
    }();
    // An image number out of range shows the nearest picture instead of reading past the vector:
    // -1 gives picture 0 and 9 gives picture 6.
    return icons[static_cast<size_t>(std::clamp(image, 0, 6))];
}

} // namespace

// The projects service must be there already: its workspace is handed to the model here, together
// with this pane as the host the model calls back.
CProjectPane::CProjectPane(const idecore::FrameServices* services, QWidget* parent)
    : QTreeWidget(parent), services_(services), tree_(services->projects->Workspace(), this) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // mouseDoubleClickEvent opens and closes rows itself, since a double click also runs an action
    // and project rows must not fold on it.
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's in-place editor stays off; BeginRename puts up its own line edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The user's opening and closing of rows is kept in the model, so that the next Refresh can
    // restore it. Signals raised while Refresh rebuilds the rows are not the user's and are left
    // out.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* w) {
        if (CProjectTreeItem* item = ModelItem(w); item && !refreshing_) item->expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* w) {
        if (CProjectTreeItem* item = ModelItem(w); item && !refreshing_) item->expanded = false;
    });
}

// The box is a child of the viewport, which would delete it later anyway; here it goes while this
// pane's own members still exist. Deleting null does nothing.
CProjectPane::~CProjectPane() { delete renameEdit_; }

// The rename is closed before the model is filled again, because renameItem_ points at one of the
// model's items.
void CProjectPane::Populate() {
    EndRename();
    tree_.Populate();
    Refresh();
    // What the class view already found for the active project.
    if (services_->documents->CollectClassViewSources()) ShowActiveProjectDependencies();
}

// Adds one row and then, by recursion, the rows of its children; a null parent makes a top-level
// row.
void CProjectPane::AddWidgetItems(QTreeWidgetItem* parent, CProjectTreeItem* item) {
    auto* w = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    w->setText(0, QString::fromStdString(item->label));
    w->setIcon(0, TreeIcon(item->image));
    // The row does not own the item. The address is good only while the model keeps that item, so
    // a change that removes items has to be followed by a Refresh.
    w->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Rows take drops in general, and AcceptsDrop decides about the actual pair; whether a row can
    // be dragged is known now, so the flag carries it.
    if (tree_.CanDrag(item)) flags |= Qt::ItemIsDragEnabled;
    w->setFlags(flags);
    for (const auto& c : item->children) AddWidgetItems(w, c.get());
    w->setExpanded(item->expanded);
}

// Destroys and recreates the rows, so no QTreeWidgetItem pointer may be kept across a call. The
// given item becomes the current row, or else the model's context item; if neither has a row, none
// is chosen here.
void CProjectPane::Refresh(CProjectTreeItem* select) {
    refreshing_ = true;
    clear();
    for (const auto& item : tree_.TopItems()) AddWidgetItems(nullptr, item.get());
    refreshing_ = false;
    if (QTreeWidgetItem* w = WidgetItem(select ? select : tree_.ContextItem())) setCurrentItem(w);
}

// Walks the rows one by one until the stored address matches. The cast is there because the
// iterator takes a non-const tree; nothing is changed.
QTreeWidgetItem* CProjectPane::WidgetItem(const CProjectTreeItem* item) const {
    if (!item) return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<CProjectPane*>(this)); *it; ++it)
        if (ModelItem(*it) == item) return *it;
    return nullptr;
}

// A null row gives a null item, so callers can pass the result of itemAt directly, even for a
// click on the blank area.
CProjectTreeItem* CProjectPane::ModelItem(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    return reinterpret_cast<CProjectTreeItem*>(item->data(0, kItemRole).value<quintptr>());
}

void CProjectPane::AfterChange() {
    Refresh();
    services_->frame->UpdateCommandUi();
}

// ---------------------------------------------------------------- the context menu and commands

QMenu* CProjectPane::BuildContextMenu(CProjectTreeItem* hit) {
    // The menu of the previous call goes first, so a pointer returned earlier ends with the next
    // call.
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName("ProjectViewContextMenu");
    for (const project::CProjectTree::MenuEntry& e : tree_.ContextMenu(hit)) {
        // An entry without an id is a separator.
        if (!e.id) {
            menu_->addSeparator();
            continue;
        }
        QAction* a = menu_->addAction(QString::fromStdString(e.text));
        a->setData(e.id);
        a->setEnabled(e.enabled);
        // This entry is the switch that RunCommand hands to ToggleIncludeDependencies; its tick
        // shows the present setting.
        if (e.id == 38386) {
            a->setCheckable(true);
            a->setChecked(services_->session->Editor().showIncludeDepend != 0);
        }
        // The id is copied into the handler, since the entry is gone by the time the user chooses.
        connect(a, &QAction::triggered, this, [this, id = e.id] { RunCommand(id); });
    }
    return menu_;
}

// The command runs from the action's signal while exec is still open. It works on the context item
// that mousePressEvent set for the same right click, not on the row made current here.
void CProjectPane::contextMenuEvent(QContextMenuEvent* event) {
    QTreeWidgetItem* w = itemAt(event->pos());
    if (w) setCurrentItem(w);
    BuildContextMenu(ModelItem(w))->exec(event->globalPos());
}

// Runs a window command for the project of the context item, which need not be the active one:
// that project is activated, the command runs, and the earlier project is activated again.
void CProjectPane::SwitchedCommand(uint32_t id) {
    project::CQXIdeProject* before = services_->projects->Workspace().Current();
    tree_.ActivateProject(tree_.ContextItem(), false);
    services_->window->RunCommand(id);
    // The command may have taken the earlier project away, so it is looked up in the tree before
    // it is activated again.
    if (tree_.FindProjectItem(before)) tree_.ActivateProjectOf(before, false);
}

// Goes by the current row, unlike the commands that go by the context item.
project::CQXIdeProject* CProjectPane::SelectedProject() const {
    return tree_.GetItemProject(ModelItem(currentItem()));
}

// Carries out a menu or key command. Most cases use the context item, while the folder commands
// use the selected row. A case that breaks goes on to the refresh at the end; one that returns
// either changed nothing or has refreshed by itself.
void CProjectPane::RunCommand(uint32_t id) {
    CProjectTreeItem* item = tree_.ContextItem();
    CProjectTreeItem* selected = ModelItem(currentItem());
    switch (id) {
    case cmd::kOpenProject:
    case cmd::kCloseProject:
    case cmd::kCloneProject:
    case cmd::kDeleteProject: services_->window->RunCommand(id); break;
    case cmd::kRenameProject:
        // A rename asked for on a file or folder is applied to the project row above it.
        if (item) BeginRename(project::CProjectTree::GetRootItem(item));
        return;
    case cmd::kEditProject:
    case cmd::kConfigurationOptions:
    case cmd::kProjectSettings: SwitchedCommand(id); break;
    case 32847:
        if (item && item->IsFile()) tree_.RemoveFileFromProject(item->record.text, tree_.GetItemProject(item));
        break;
    case 38208:
        // The engine parses only the files that take part in the build.
        if (tree_.ToggleExclusion(item)) services_->documents->RequestFullParse();
        break;
    case 57601: tree_.OpenFileItem(item); break;
    case 32851:
        if (item) ShowFileProperties(this, item->record.text);
        return;
    case 38220:
        if (item && tree_.ActivateProject(project::CProjectTree::GetRootItem(item), true)) services_->projectSetup->SyncPrintfFilesOnActivate();
        break;
    case 38222: ImportProject(); break;
    case 38224: ExportProject(); break;
    case 38270:
        // The new folder needs a row before BeginRename can find it, hence the Refresh in between.
        // The return skips AfterChange, whose rebuild would clear the rows beneath the open rename
        // box.
        if (CProjectTreeItem* folder = tree_.NewFolder(selected)) {
            Refresh(folder);
            BeginRename(folder);
            return;
        }
        break;
    case 38273:
        if (selected && selected->record.kind == project::PTI_FOLDER) BeginRename(selected);
        return;
    case 38274: tree_.DeleteFolder(selected); break;
    case 38310:
        if (item && item->IsFile()) {
            project::CQXIdeProject* p = tree_.GetItemProject(item);
            project::SourceList::iterator pos;
            // On success pos points at the project's own list entry, so the addresses written
            // through it below change the project directly.
            if (!p || !p->FindSourceFile(item->record.text, &pos, false)) return;
            const chipinfo::CChipInfo& chip = services_->buildState->BuildChip();
            RomAddressDialog dlg(pos->path, pos->StartAddr, pos->EndAddr, chip.m_nRomEnd - chip.m_nRomStart, this);
            // Cancelling, or confirming with both addresses as they were, leaves the project
            // unmarked.
            if (dlg.exec() != QDialog::Accepted || (dlg.Start() == pos->StartAddr && dlg.End() == pos->EndAddr)) return;
            pos->StartAddr = dlg.Start();
            pos->EndAddr = dlg.End();
            p->m_bModified = 1;
            // The range may belong to a project that is not the active one; then just its own
            // modified flag is set.
            if (p == services_->projects->CurrentProject()) services_->projects->MarkProjectChanged();
        }
        break;
    case 38386: ToggleIncludeDependencies(); return;
    default: return;
    }
    // After these window commands the pane is not rebuilt here. The configuration options and
    // project settings also go to the window, but do get the refresh.
    if (id != cmd::kOpenProject && id != cmd::kCloseProject && id != cmd::kDeleteProject && id != cmd::kCloneProject &&
        id != cmd::kEditProject)
        AfterChange();
}

// ---------------------------------------------------------------- what the class view found

void CProjectPane::RefreshUnlessRenaming() {
    // The class view can report while the user is typing a name, and a rebuild would pull the row
    // away from under the box. The model has the news already, and the next Refresh shows it.
    if (!renameEdit_) Refresh();
}

void CProjectPane::ResetExternalFiles(project::CQXIdeProject* project) {
    tree_.ResetExternalFiles(project);
    RefreshUnlessRenaming();
}

void CProjectPane::FileIncludes(project::CQXIdeProject* project, const std::string& path,
                                const std::vector<std::string>& paths) {
    // The project is looked up in the tree before it is used, so a report for one that has left
    // the tree is dropped.
    if (paths.empty() || !tree_.FindProjectItem(project)) return;
    std::vector<std::string> external;
    for (const std::string& p : paths)
        if (!project->FindSourceFile(p, nullptr, false) && plat::FileExists(p)) external.push_back(p);
    tree_.AddExternalFiles(project, external);
    if (services_->session->Editor().showIncludeDepend) tree_.UpdateFileDependencies(path, paths, project);
    RefreshUnlessRenaming();
}

// A project without a row in the model is passed over.
void CProjectPane::BuildExternalFiles(project::CQXIdeProject* project, const std::vector<std::string>& files) {
    project::CProjectTreeItem* item = tree_.FindProjectItem(project);
    if (!item) return;
    tree_.BuildExternalFiles(item, files);
    RefreshUnlessRenaming();
}

// Does nothing unless the setting is on, a class view exists and a project is active. The model
// asks the class view for each file's includes through the function passed in.
void CProjectPane::ShowActiveProjectDependencies() {
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    if (!services_->session->Editor().showIncludeDepend || !services_->documents->HasClassView() || !p)
        return;
    tree_.ShowProjectDependencies(p, [this](const std::string& path, std::vector<std::string>* out) {
        return services_->documents->ProjectFilesIncludedBy(path, out);
    });
    RefreshUnlessRenaming();
}

// The settings file is tried first; the profile gets the value only when that write reports
// failure.
void CProjectPane::StoreIncludeDependencies() {
    const int32_t value = services_->session->Editor().showIncludeDepend;
    if (!WriteShowIncludeDependSetting(services_->session->Stores().settingIniPath, value))
        services_->session->Stores().profile.WriteInt("EDIT\\EDITOR", "ShowIncludeFileDepend", value);
}

// The setting cannot be switched while the class view is disabled, as that is where the include
// lists come from; the user gets a message and the value stays.
void CProjectPane::ToggleIncludeDependencies() {
    if (services_->session->Editor().disableClassView) {
        IdeMessageBoxId(IDS_CLASSVIEW_DISABLED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // Flips to exactly 0 or 1: any non-zero value counts as on and becomes 0.
    services_->session->Editor().showIncludeDepend = services_->session->Editor().showIncludeDepend ? 0 : 1;
    StoreIncludeDependencies();
    if (services_->session->Editor().showIncludeDepend) {
        ShowActiveProjectDependencies();
    } else {
        tree_.HideProjectDependencies(services_->projects->CurrentProject());
        RefreshUnlessRenaming();
    }
}

// Switches the display off without a message, and does nothing when it is off already, so the
// stored setting is not written again needlessly.
void CProjectPane::DisableIncludeDependencies() {
    if (!services_->session->Editor().showIncludeDepend) return;
    services_->session->Editor().showIncludeDepend = 0;
    StoreIncludeDependencies();
    tree_.HideProjectDependencies(services_->projects->CurrentProject());
    RefreshUnlessRenaming();
}

void CProjectPane::ImportProject() {
    QString file = QFileDialog::getOpenFileName(this, {}, {}, "Project file (*.pjt *.pjtx)");
    if (file.isEmpty() || RefusedProjectPath(file.toStdString(), this)) return;
    project::CQXIdeProject* p = services_->projects->Workspace().AddProject(file.toStdString());
    if (!p) {
        IdeMessageBoxId(IDS_IMPORT_FAILED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    // The tree has to know the project before it can be activated, and the startup file is worked
    // out before its mark is shown.
    tree_.AddProject(p);
    tree_.ActivateProjectOf(p, true);
    p->UpdateStartupFile();
    tree_.RefreshStartupFiles(p);
}

void CProjectPane::ExportProject() {
    CProjectTreeItem* item = tree_.ContextItem();
    // Exports the project of the context item, whether or not it is the active one.
    project::CQXIdeProject* p = tree_.GetItemProject(item);
    if (!p) return;
    QString file = QFileDialog::getSaveFileName(this, {}, QString::fromStdString(p->GetFilePath()),
                                                "Project file (*.pjt *.pjtx)");
    if (file.isEmpty()) return;
    std::string path = file.toStdString();
    p->SaveAs(&path);
}

// ---------------------------------------------------------------- mouse and keys

void CProjectPane::mousePressEvent(QMouseEvent* event) {
    // Must come before itemAt: ending a rename can rebuild the rows, and a row found earlier would
    // then be gone.
    EndRename();
    QTreeWidgetItem* w = itemAt(event->pos());
    if (w) setCurrentItem(w);
    // A click on the blank area sets a null context item, which is why RunCommand tests for one.
    tree_.SetContextItem(ModelItem(w));
    // The right button stops here, with the row and the context item set for the menu that
    // follows.
    if (event->button() == Qt::RightButton) return;
    QTreeWidget::mousePressEvent(event);
}

void CProjectPane::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* w = itemAt(event->pos());
    CProjectTreeItem* item = ModelItem(w);
    if (!item) return;
    tree_.SetContextItem(item);
    // A file row with dependencies both unfolds and opens its file. The unfolding comes first,
    // because the action may rebuild the rows and leave w dangling.
    if (item->record.kind != project::PTI_PROJECT && w->childCount() > 0) w->setExpanded(!w->isExpanded());
    OnDoubleClick(item);
}

// The project and chip cases rely on the context item the caller has just set, since
// SwitchedCommand reads it.
void CProjectPane::OnDoubleClick(CProjectTreeItem* item) {
    switch (item->record.kind) {
    case project::PTI_PROJECT: SwitchedCommand(cmd::kProjectSettings); break;
    case project::PTI_CHIP: SwitchedCommand(cmd::kConfigurationOptions); break;
    case project::PTI_HEADER_FILE:
    case project::PTI_SOURCE_FILE:
    case project::PTI_DEPENDENCY: tree_.OpenFileItem(item); break;
    default: break;
    }
}

void CProjectPane::keyPressEvent(QKeyEvent* event) {
    CProjectTreeItem* selected = ModelItem(currentItem());
    // With a row selected the key is used up here, even for kinds that cannot be deleted. While a
    // name is being edited this branch is skipped.
    if (event->key() == Qt::Key_Delete && !renameEdit_ && selected) {
        tree_.SetContextItem(selected);
        if (selected->IsFile()) {
            tree_.RemoveFileFromProject(selected->record.text, tree_.GetItemProject(selected));
            AfterChange();
        } else if (selected->record.kind == project::PTI_PROJECT) {
            services_->window->RunCommand(cmd::kDeleteProject);
        } else if (selected->record.kind == project::PTI_FOLDER) {
            RunCommand(38274);
        }
        return;
    }
    if (event->key() == Qt::Key_F2 && selected) {
        // The rename command reads the context item, which a selection moved by the arrow keys has
        // not updated.
        tree_.SetContextItem(selected);
        if (selected->record.kind == project::PTI_PROJECT) {
            RunCommand(cmd::kRenameProject);
            return;
        }
        if (selected->record.kind == project::PTI_FOLDER) {
            RunCommand(38273);
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

bool CProjectPane::viewportEvent(QEvent* event) {
    // The path tip: the file's path, a folder's filter, a group's label.
    if (event->type() == QEvent::ToolTip && !dragged_ && !renameEdit_) {
        // The help position is in viewport coordinates, which is what itemAt expects. The tip
        // appears 12 pixels to the right of the pointer for 1.5 seconds.
        auto* help = static_cast<QHelpEvent*>(event);
        std::string path = tree_.GetItemPath(ModelItem(itemAt(help->pos())));
        if (path.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos() + QPoint(12, 0), QString::fromStdString(path), this, {}, 1500);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

// ---------------------------------------------------------------- renaming

QLineEdit* CProjectPane::BeginRename(CProjectTreeItem* item) {
    // An earlier rename is finished first; it can rebuild the rows, so the row is looked up only
    // afterwards.
    EndRename();
    if (!item) item = ModelItem(currentItem());
    QTreeWidgetItem* w = WidgetItem(item);
    if (!w) return nullptr;
    std::string name = item->label;
    // A project's label may hold more than its name, so the box starts with the bare name.
    if (item->record.kind == project::PTI_PROJECT && item->record.project) name = item->record.project->m_sProjectName;
    QRect r = visualItemRect(w);
    // The box covers the text but not the icon, and runs to the right edge of the viewport: with
    // the row at 20 and icons 16 wide it starts at 40.
    r.setLeft(r.left() + iconSize().width() + 4);
    r.setRight(viewport()->width() - 1);
    r.setHeight(r.height() + 1);
    renameEdit_ = new QLineEdit(viewport());
    renameEdit_->setObjectName("RenameEdit");
    renameEdit_->setFont(font());
    renameEdit_->setGeometry(r);
    renameEdit_->setText(QString::fromStdString(name));
    renameEdit_->selectAll();
    renameEdit_->installEventFilter(this);
    renameEdit_->show();
    renameEdit_->raise();
    renameEdit_->setFocus();
    renameItem_ = item;
    return renameEdit_;
}

void CProjectPane::EndRename() {
    if (!renameEdit_) return;
    std::string text = renameEdit_->text().toStdString();
    QLineEdit* edit = renameEdit_;
    // Cleared before the box loses the focus: a focus-out that calls EndRename again then returns
    // at its first line, and the name is committed once.
    renameEdit_ = nullptr;
    edit->removeEventFilter(this);
    // This often runs inside an event of the box itself, through eventFilter, so the box must
    // outlive the call.
    edit->deleteLater();
    CProjectTreeItem* item = renameItem_;
    renameItem_ = nullptr;
    // Read before the commit, since renaming a project can change its file path.
    const std::string oldFile = item && item->record.project ? item->record.project->GetFilePath() : std::string();
    if (tree_.CommitRename(item, text)) {
        // The first project's file goes with its name: the recent list follows it.
        std::string newFile = item->record.project ? item->record.project->GetFilePath() : std::string();
        if (!oldFile.empty() && newFile != oldFile) {
            CQRecentFileList& recent = services_->session->Recent().projects;
            for (int i = 0; i < recent.size(); ++i)
                if (recent[i] == oldFile) {
                    // The old path is replaced only if it was in the list; removing comes first so
                    // that both names are never listed together.
                    recent.Remove(i);
                    recent.Add(newFile);
                    services_->window->RebuildRecentMenus();
                    break;
                }
        }
        Refresh(item);
        services_->frame->UpdateCommandUi();
    }
    setFocus();
}

// Watches the rename box. Its closing keys are used up here and do not reach the line edit; a loss
// of focus also commits the name, but the event still goes on to the box.
bool CProjectPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == renameEdit_) {
        if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Escape both keep the text.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                EndRename();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            EndRename();
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- dragging

void CProjectPane::startDrag(Qt::DropActions actions) {
    dragged_ = ModelItem(currentItem());
    if (!tree_.CanDrag(dragged_)) {
        dragged_ = nullptr;
        return;
    }
    // The base call returns only when the drag is over, so dragged_ is set for the move and drop
    // events in between and null at other times.
    QTreeWidget::startDrag(actions);
    dragged_ = nullptr;
}

// Reports the item under the pointer, null over the blank area, and whether the drop is allowed.
// The pane's own drags are judged by the pair of items; for files from outside the target plays no
// part in the answer.
bool CProjectPane::AcceptsDrop(QDropEvent* event, CProjectTreeItem** target) const {
    *target = ModelItem(itemAt(event->position().toPoint()));
    if (event->source() == this) return dragged_ && tree_.CanDropOn(dragged_, *target);
    return event->mimeData()->hasUrls() && tree_.AcceptsDroppedFiles();
}

// Only the kind of drag is judged on entering; dragMoveEvent tests the row under the pointer.
void CProjectPane::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || (event->mimeData()->hasUrls() && tree_.AcceptsDroppedFiles()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CProjectPane::dragMoveEvent(QDragMoveEvent* event) {
    CProjectTreeItem* target = nullptr;
    if (AcceptsDrop(event, &target)) {
        // The base class does the scrolling and the drop indicator but may refuse the event, so
        // the acceptance has to come after it.
        QTreeWidget::dragMoveEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CProjectPane::dropEvent(QDropEvent* event) {
    CProjectTreeItem* target = nullptr;
    if (!AcceptsDrop(event, &target)) {
        event->ignore();
        return;
    }
    // The tree moves nothing itself: the model does, and the widget shows the model again.
    event->setDropAction(Qt::IgnoreAction);
    // With the ignore action set above, the base class's startDrag does not see a move and so does
    // not remove the dragged rows itself.
    event->accept();
    if (event->source() == this) {
        tree_.MoveItem(dragged_, target);
    } else {
        bool refused = false;
        for (const QUrl& url : event->mimeData()->urls()) {
            if (!url.isLocalFile()) continue;
            std::string path = url.toLocalFile().toStdString();
            // The file enters the tree first, and project setup is asked only if the tree took it.
            // One refusal is enough for the rebuild, which happens once after the last file.
            if (tree_.DropShellFile(path) && !services_->projectSetup->OnAddProjectFile(path, 0, true)) refused = true;
        }
        // A file the project did not take (a second .cd source) leaves the tree again.
        if (refused) Populate();
    }
    // Queued, because a Refresh inside the drop handler would destroy rows that Qt is still
    // working with.
    QMetaObject::invokeMethod(this, [this] { AfterChange(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- CProjectTreeHost

void CProjectPane::ProjectActivatedFull(project::CQXIdeProject* project) {
    // The chip is loaded before the documents hear of the new project, so what they do next finds
    // the new chip in place.
    services_->projectSetup->LoadProjectChip(false, true);
    services_->documents->ProjectActivated();
    // The marks of the project before go (its errors; the breakpoint marks become the new
    // project's), and the class view and the watch panes turn to the new project.
    services_->documents->ClearSourceMarks();
    // And the marks of the output lines jumped from (Output and Find in Files).
    if (QDockWidget* pane = services_->frame ? services_->frame->Pane(cmd::kPaneOutput) : nullptr)
        if (auto* output = dynamic_cast<shellapp::OutputPane*>(pane->widget())) output->MarkLine(-1);
    if (services_->find) services_->find->ClearFoundMark();
    // Break lines are marked again only while a debug session exists.
    if (services_->target && services_->target->HasDebugSession()) services_->target->Run().MarkBreakLines();
    services_->projectSetup->ApplyProjectPaths(project->m_nCrossToolVendor);
    services_->projects->RefreshProjectTree();
}

bool CProjectPane::OpenDocument(const std::string& path) { return services_->documents->OpenSource(path, 0); }

void CProjectPane::CloseDocument(const std::string& path) { services_->documents->CloseSource(path); }

void CProjectPane::SetProjectChanged() { services_->projects->MarkProjectChanged(); }

// Files that left the active project still stand in the parsed data and the class view, so both
// are asked to catch up.
void CProjectPane::SourcesLeftCurrentProject() {
    services_->documents->RequestFullParse();
    services_->documents->RefreshClassView();
}

// Differs from the load in ProjectActivatedFull in its second argument, and none of the other
// activation steps follow.
void CProjectPane::ReloadChip() { services_->projectSetup->LoadProjectChip(false, false); }

} // namespace shellapp
