/*
 * Shows a tree with two branches of documents, one taken from the Help menu's entries and one from
 * the current project's document book. Refresh throws the whole tree away and builds it again, and
 * each item carries its own kind and path, so later steps need nothing but the item. A double
 * click and the context menu both end in OpenItem, which starts the viewer on a separate thread.
 * That thread touches no widget: a failure comes back as a queued call that shows the message on
 * the UI thread.
 */
#include "projectfeature/documentpane.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

#include "platform/msgbox.h"
#include "platform/strings.h"
#include "shellapp/helpdocs.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "project/project.h"

namespace shellapp {

namespace {

// AddItem writes these two roles and KindOf and PathOf read them back, so both sides must agree on
// column 0 and the role. They start above Qt::UserRole to stay clear of the roles Qt uses itself.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
constexpr uint32_t kOpenDocument = 38244;
constexpr uint32_t kManageDocuments = 38245;
constexpr int kDocumentPage = 3;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// 0 a closed book (a document), 1 an open folder (a branch).
const QIcon& DocumentIcon(bool branch) {
    // The icons are drawn once, on the first call. They are static inside the function because a
    // QPixmap needs the application object, which does not exist yet when namespace-scope statics
    // are built.
    static const QIcon icons[2] = {[] {
                                       QPixmap pm(16, 16);
                                       pm.fill(Qt::transparent);
                                       QPainter p(&pm);
                                       p.setPen(QColor(0x20, 0x30, 0x70));
                                       p.setBrush(QColor(0x4A, 0x6F, 0xC8));
                                       p.drawRect(3, 1, 10, 14);
                                       p.fillRect(4, 12, 9, 2, Qt::white);
                                       p.drawLine(5, 1, 5, 11);
                                       return QIcon(pm);
                                   }(),
                                   [] {
                                       QPixmap pm(16, 16);
                                       pm.fill(Qt::transparent);
                                       QPainter p(&pm);
                                       p.setPen(QColor(0x9A, 0x7B, 0x1E));
                                       p.setBrush(QColor(0xF2, 0xC9, 0x4C));
                                       p.drawRect(1, 4, 13, 10);
                                       p.drawRect(1, 2, 6, 2);
                                       p.fillRect(3, 7, 12, 7, QColor(0xF8, 0xDE, 0x86));
                                       return QIcon(pm);
                                   }()};
    return icons[branch ? 1 : 0];
}

// A path of the book is relative to the project's folder, which the viewer may not share.
std::string InFolder(const std::string& path, const std::string& folder) {
    // With folder "/home/p", "doc/a.pdf" becomes "/home/p/doc/a.pdf", while "/usr/a.pdf" stays as
    // it is. An empty path or folder also leaves the path unchanged.
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return folder + (folder.back() == '/' ? "" : "/") + path;
}

} // namespace

// Cuts a menu text at its last "(" when "&" follows directly. "Guide(&G)" has the bracket at index
// 5 and gives "Guide"; "Guide (v2)" has no "&" there and comes back whole.
std::string DocumentTreeText(const std::string& menuText) {
    const size_t open = menuText.rfind('(');
    if (open == std::string::npos || open == 0 || open + 1 >= menuText.size() || menuText[open + 1] != '&')
        return menuText;
    std::string text;
    for (char c : menuText.substr(0, open))
        if (c != '&') text += c;
    return text;
}

CDocumentWnd::CDocumentWnd(const idecore::FrameServices* services, QWidget* parent)
    : QWidget(parent), services_(services) {
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("DocumentTree");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenItem(item); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // popup returns at once, so the menu has to outlive this call; BuildContextMenu keeps it
        // in menu_. The position is in viewport coordinates, which is what itemAt expects.
        if (QMenu* menu = BuildContextMenu(tree_->itemAt(at))) menu->popup(tree_->viewport()->mapToGlobal(at));
    });
}

// tree_ is a child widget and is destroyed only later, by the QWidget base, so it can still be
// used here.
CDocumentWnd::~CDocumentWnd() { DeleteItems(); }

int CDocumentWnd::KindOf(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : kBuilding; }

std::string CDocumentWnd::PathOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

QTreeWidgetItem* CDocumentWnd::AddItem(QTreeWidgetItem* parent, const std::string& text, Kind kind, const std::string& path) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, Q(text));
    item->setIcon(0, DocumentIcon(kind != kDocument));
    item->setData(0, kKindRole, int(kind));
    item->setData(0, kPathRole, Q(path));
    return item;
}

// With no item the whole tree is emptied. Otherwise takeChildren hands the children over to the
// caller, so they must be deleted here or they would leak.
void CDocumentWnd::DeleteItems(QTreeWidgetItem* item) {
    if (!item) {
        tree_->clear();
        return;
    }
    qDeleteAll(item->takeChildren());
}

void CDocumentWnd::Refresh() {
    DeleteItems();
    QTreeWidgetItem* manuals = AddItem(nullptr, IdeString(IDS_TOOLS_GUIDES), kManuals, {});
    // The Help menu's documents in its order, up to its first separator; the menu may have lost
    // entries to another brand.
    if (QMenu* help = services_->window->Menu("&Help")) {
        for (QAction* a : help->actions()) {
            if (a->isSeparator()) break;
            const uint32_t id = a->data().toUInt();
            std::string path;
            // An entry that is no help document, or whose file cannot be resolved, is left out, so
            // listed manuals have a path from the resolver.
            if (IsHelpDocumentCommand(id) && ResolveHelpDocument(id, &path))
                AddItem(manuals, DocumentTreeText(a->text().toStdString()), kDocument, path);
        }
    }
    manuals->setExpanded(true);
    QTreeWidgetItem* device = AddItem(nullptr, IdeString(IDS_DEVICE_DOCUMENTS), kDeviceData, {});
    if (project::CQXIdeProject* p = services_->projects->CurrentProject())
        for (const project::DOCUMENTBOOK& d : p->m_DocBook) AddItem(device, d.Title, kDocument, d.Path);
    device->setExpanded(true);
}

// The result tells whether the item was handled, not whether the document opened: a branch returns
// true without opening anything, and a document returns true as soon as its thread runs.
bool CDocumentWnd::OpenItem(QTreeWidgetItem* item) {
    if (!item || KindOf(item) == kBuilding) return false;
    if (KindOf(item) != kDocument) return true;
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    const std::string path = PathOf(item);
    const std::string folder = p ? p->m_sProjectDirectory : std::string();
    // The thread has its own copies and shows its message through the UI thread only.
    auto opener = DocumentOpener();
    // The window may be destroyed while the opener is still working. The QPointer then turns null,
    // and the message is shown without an owner instead of through a dangling pointer.
    QPointer<QWidget> owner(services_->window->Window());
    std::thread([path, folder, opener, owner] {
        const plat::OpenResult r = opener(InFolder(path, folder));
        if (r == plat::OpenResult::Started) return;
        const std::string text = IdeFormat(IDS_DOCUMENT_OPEN_ERROR, {path}) + "\n" + OpenFailureText(r);
        QMetaObject::invokeMethod(qApp, [owner, text] {
            IdeMessageBox(owner.data(), text, plat::MB_OK | plat::MB_ICONINFORMATION);
        }, Qt::QueuedConnection);
    }).detach();
    return true;
}

QMenu* CDocumentWnd::BuildContextMenu(QTreeWidgetItem* item) {
    if (!item) return nullptr;
    // The Open action acts on the current item when it is triggered, so the clicked item must
    // become current first. Holding the item pointer instead would dangle if Refresh ran while the
    // menu was up.
    tree_->setCurrentItem(item);
    delete menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName("DocumentContextMenu");
    QAction* open = menu_->addAction("&Open");
    open->setData(kOpenDocument);
    open->setEnabled(KindOf(item) == kDocument);
    connect(open, &QAction::triggered, this, [this] { OpenItem(tree_->currentItem()); });
    QAction* manage = menu_->addAction("&Manage Documents");
    manage->setData(kManageDocuments);
    manage->setEnabled(KindOf(item) == kDeviceData);
    connect(manage, &QAction::triggered, this, [this] { services_->projectSetup->EditProjectSettings(kDocumentPage); });
    return menu_;
}

} // namespace shellapp
