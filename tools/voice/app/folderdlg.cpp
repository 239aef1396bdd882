/*
 * Shows the file system as a tree that is read one level at a time, and lets two dialogs pick a
 * project's place in it. A folder that may have something below it holds either its read children
 * or one blank placeholder; opening it swaps the placeholder for a fresh read, closing it puts the
 * placeholder back. Items store no path: GetItemPath rebuilds it from the texts up the parent
 * chain. Both dialogs connect currentItemChanged before they call Init and SelectPath, so the
 * starting folder fills their fields as a click would.
 */
#include "folderdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace voicebench {

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Names beginning with a dot are the system's hidden entries.
bool Hidden(const fs::path& p) { return p.filename().string().starts_with('.'); }

// "/a/b//" becomes "/a/b", while "/" stays whole because the last character is never removed.
std::string WithoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The subfolders (or the files) of a folder, sorted without regard to case.
std::vector<std::string> Entries(const std::string& folder, bool folders) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be read gives an empty list, and an
    // error on the way ends the walk with what was found so far.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        // The entry's own error goes to e2, so one bad entry does not stop the loop through ec.
        // Such an entry counts as no directory and is listed among the files.
        if (Hidden(it->path()) || it->is_directory(e2) != folders) continue;
        out.push_back(it->path().string());
    }
    // Whole paths are compared, but they share the same parent, so the names decide. Names that
    // differ only in case keep the order in which the directory gave them.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return plat::ToUpperAscii(a) < plat::ToUpperAscii(b);
    });
    return out;
}

} // namespace

CFolderBrowser::CFolderBrowser(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every opening reads the folder again, so that folders made meanwhile appear.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        qDeleteAll(item->takeChildren());
        ReadChildren(item, GetItemPath(item));
    });
    // The placeholder keeps the closed folder openable; without a child it would lose its
    // expander.
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) {
        qDeleteAll(item->takeChildren());
        AddPlaceholder(item);
    });
}

void CFolderBrowser::AddPlaceholder(QTreeWidgetItem* item) { item->addChild(new QTreeWidgetItem(QStringList{QString()})); }

// A child shows only its last name, a top item its whole path: "/srv/voice" reads "voice" below a
// parent and "/srv/voice" at the top. GetItemPath depends on this split.
QTreeWidgetItem* CFolderBrowser::AddItem(QTreeWidgetItem* parent, const std::string& path) {
    static const QFileIconProvider icons;
    const std::string text = parent ? fs::path(WithoutTrailingSlashes(path)).filename().string() : WithoutTrailingSlashes(path);
    auto* item = new QTreeWidgetItem(QStringList{Q(text)});
    item->setIcon(0, icons.icon(QFileIconProvider::Folder));
    if (parent) parent->addChild(item);
    else addTopLevelItem(item);
    return item;
}

// Stops at the first entry that would be shown, so a large folder need not be read and sorted just
// to decide on an expander.
bool CFolderBrowser::MayHaveChildren(const std::string& folder) const {
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code e2;
        if (Hidden(it->path())) continue;
        if (it->is_directory(e2) || m_showFiles) return true;
    }
    return false;
}

// Appends without clearing, so the item must come in empty. Folders come first, then the files if
// they are shown.
void CFolderBrowser::ReadChildren(QTreeWidgetItem* item, const std::string& folder) {
    const std::vector<std::string> folders = Entries(folder, true);
    setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const std::string& f : folders) {
        QTreeWidgetItem* child = AddItem(item, f);
        if (MayHaveChildren(f)) AddPlaceholder(child);
    }
    if (m_showFiles)
        for (const std::string& f : Entries(folder, false)) AddItem(item, f);
    QApplication::restoreOverrideCursor();
    setUpdatesEnabled(true);
}

bool CFolderBrowser::Init(const std::string& root, bool showFiles) {
    clear();
    // Set before anything is read, since MayHaveChildren and ReadChildren both go by it.
    m_showFiles = showFiles;
    m_lastError.clear();
    if (root.empty()) {
        m_root.clear();
        QTreeWidgetItem* top = AddItem(nullptr, "/");
        if (MayHaveChildren("/")) AddPlaceholder(top);
        return true;
    }
    // The old tree is already cleared here, so a failed Init leaves it empty.
    if (!plat::DirectoryExists(root)) {
        m_lastError = "Error Gettting SystemFileInfo!";
        return false;
    }
    m_root = WithoutTrailingSlashes(root);
    QTreeWidgetItem* top = AddItem(nullptr, m_root);
    ReadChildren(top, m_root);
    top->setExpanded(true);
    return true;
}

std::string CFolderBrowser::GetItemPath(const QTreeWidgetItem* item) const {
    std::vector<std::string> parts;
    for (const QTreeWidgetItem* i = item; i; i = i->parent()) parts.push_back(i->text(0).toStdString());
    if (parts.empty()) return {};
    std::string path = parts.back();
    // The parts run from the item up to the top, so they are joined backwards: "music", "home",
    // "/" gives "/home/music". The test for a slash at the end avoids "//home". A null item has
    // returned an empty path above.
    for (auto it = parts.rbegin() + 1; it != parts.rend(); ++it) path += (path.ends_with('/') ? "" : "/") + *it;
    return WithoutTrailingSlashes(path);
}

bool CFolderBrowser::SelectPath(const std::string& given) {
    const std::string path = WithoutTrailingSlashes(plat::ToSlashes(given));
    QTreeWidgetItem* top = nullptr;
    for (int i = 0; i < topLevelItemCount() && !top; ++i) {
        const std::string t = GetItemPath(topLevelItem(i));
        // The slash added to the top's path makes whole names match: "/srv/voice" covers
        // "/srv/voice/a" but not "/srv/voice2".
        if (path == t || path.starts_with(t.ends_with('/') ? t : t + "/")) top = topLevelItem(i);
    }
    // The folder must be there, in any case of its names.
    const std::optional<std::string> there = plat::ResolveNoCase(path);
    if (!top || !there || !plat::DirectoryExists(*there)) return false;
    const std::string topPath = GetItemPath(top);
    // Under "/" the path "/home/u" leaves "home/u"; under "/home" it leaves "/u", whose leading
    // "/" the loop skips as a part of its own.
    std::string rest = path.substr(std::min(path.size(), topPath.size()));
    QTreeWidgetItem* current = top;
    setUpdatesEnabled(false);
    bool found = true;
    current->setExpanded(false);
    current->setExpanded(true);
    for (const fs::path& part : fs::path(rest)) {
        const std::string name = part.string();
        if (name.empty() || name == "/") continue;
        // The exact name first, else one that differs only in case.
        QTreeWidgetItem* next = nullptr;
        // With both "Music" and "music" in a folder, the exact pass runs over all children before
        // case is ignored, so the given spelling wins.
        for (int pass = 0; pass < 2 && !next; ++pass)
            for (int k = 0; k < current->childCount() && !next; ++k) {
                const std::string t = current->child(k)->text(0).toStdString();
                if (pass == 0 ? t == name : plat::IEquals(t, name)) next = current->child(k);
            }
        // A folder can exist and still not be found here: the tree leaves out names that begin
        // with a dot, so a path through one ends at that part.
        if (!next) {
            found = false;
            break;
        }
        // Opening reads the children that the next round searches. It is closed first because
        // opening an item that is already open emits no itemExpanded and so reads nothing.
        next->setExpanded(false);
        next->setExpanded(true);
        current = next;
    }
    if (found) setCurrentItem(current);
    else setCurrentItem(nullptr);
    setUpdatesEnabled(true);
    if (found) scrollToItem(current);
    return found;
}

CNewProjectDlg::CNewProjectDlg(const std::string& folder, QWidget* parent) : QDialog(parent) {
    setWindowTitle("New Project");
    auto* layout = new QVBoxLayout(this);
    auto* nameGroup = new QGroupBox("Project Name", this);
    auto* n = new QVBoxLayout(nameGroup);
    nameEdit = new QLineEdit("Untitled", nameGroup);
    n->addWidget(nameEdit);
    auto* folderGroup = new QGroupBox("Project Folder Path", this);
    auto* f = new QVBoxLayout(folderGroup);
    folderEdit = new QLineEdit(folderGroup);
    folderEdit->setReadOnly(true);
    tree = new CFolderBrowser(folderGroup);
    f->addWidget(folderEdit);
    f->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(nameGroup);
    layout->addWidget(folderGroup, 1);
    layout->addWidget(buttons);
    resize(360, 460);
    // accept is virtual, so OK runs the override with its checks although the base class's member
    // is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        // When the selection is cleared, the path box keeps its last folder.
        if (!item) return;
        const std::string dir = tree->GetItemPath(item);
        folderEdit->setText(Q((dir.ends_with('/') ? dir : dir + "/") + nameEdit->text().toStdString()));
    });
    connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString& name) {
        const QString text = folderEdit->text();
        // Only the part after the last slash is replaced: "/home/u/Untitled" becomes
        // "/home/u/Bells". With no slash in the box yet, lastIndexOf gives -1 and the name stands
        // alone.
        folderEdit->setText(text.left(text.lastIndexOf('/') + 1) + name);
    });
    tree->Init();
    tree->SelectPath(folder.empty() ? fs::current_path().string() : folder);
}

// Returning without the base call keeps the dialog open, both for an empty name and for a No to
// overwriting. m_path is set only once the checks have passed, and nothing is created or deleted
// on disk here.
void CNewProjectDlg::accept() {
    if (nameEdit->text().isEmpty()) {
        plat::MessageBox("Project Name is not specified yet !", "");
        return;
    }
    const std::string target = folderEdit->text().toStdString();
    if (plat::DirectoryExists(target) &&
        plat::MessageBox("Project Folder is existed ! Do you wish to overwrite it ?", "", plat::MB_YESNO) == plat::IDNO)
        return;
    m_path = target;
    QDialog::accept();
}

COpenProjectDlg::COpenProjectDlg(const std::string& project, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Open Project");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Project Name", this);
    auto* g = new QVBoxLayout(group);
    nameEdit = new QLineEdit(group);
    nameEdit->setReadOnly(true);
    nameEdit->setAlignment(Qt::AlignCenter);
    tree = new CFolderBrowser(group);
    g->addWidget(nameEdit);
    g->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    // Off until the handler below finds a project file in the selected folder.
    okButton->setEnabled(false);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);
    resize(360, 460);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        const std::string dir = item ? tree->GetItemPath(item) : std::string();
        const std::string name = fs::path(dir).filename().string();
        // A project file bears its folder's name: for "/srv/Bells" the search is for "Bells.VTP"
        // in that folder. The root "/" and a cleared selection have no name, so they turn OK off
        // and empty the path.
        const auto file = name.empty() ? std::nullopt : plat::FindNoCase(dir, name + ".VTP");
        okButton->setEnabled(file.has_value());
        nameEdit->setText(file ? Q(name) : QString());
        // Follows every change of selection, not just OK, so the path is also set after Cancel;
        // the dialog's result tells the two apart.
        m_path = file.value_or("");
    });
    tree->Init();
    tree->SelectPath(project.empty() ? fs::current_path().string() : plat::DirOf(plat::ToSlashes(project)));
}

} // namespace voicebench
