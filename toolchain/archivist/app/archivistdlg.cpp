// The main dialog's widgets.
#include "archivistdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "aboutdlg.h"
#include "archivist/brandkit.h"
#include "archivist/messages.h"
#include "platform/fs.h"
#include "platform/msgbox.h"

namespace archivist {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

template <class W>
W* Tag(W* w, int id, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty("controlId", id);
    return w;
}

void Fill(QListWidget* list, const std::vector<std::string>& lines) {
    list->clear();
    for (const std::string& l : lines) list->addItem(Q(l));
}

std::vector<std::string> SelectedTexts(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(list->item(i)->text().toStdString());
    return out;
}

} // namespace

CArchivistDlg::CArchivistDlg(DialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("CArchivistDlg"));
    setWindowTitle(QStringLiteral("archivist"));

    libraryName_ = Tag(new QLabel(this), kIdcLibraryName, "libraryName");
    auto* open = Tag(new QPushButton(QStringLiteral("Open"), this), kIdcOpen, "openButton");
    auto* create = Tag(new QPushButton(QStringLiteral("New"), this), kIdcNew, "newButton");
    libraryList_ = Tag(new QListWidget(this), kIdcLibraryList, "libraryList");
    libraryList_->setSelectionMode(QAbstractItemView::MultiSelection);
    add_ = Tag(new QPushButton(QStringLiteral("ADD"), this), kIdcAdd, "addButton");
    extract_ = Tag(new QPushButton(QStringLiteral("EXTract"), this), kIdcExtract, "extractButton");
    delete_ = Tag(new QPushButton(QStringLiteral("Delete"), this), kIdcDelete, "deleteButton");
    directoryList_ = Tag(new QListWidget(this), kIdcDirectoryList, "directoryList");
    directoryList_->setSelectionMode(QAbstractItemView::MultiSelection);
    informationList_ = Tag(new QListWidget(this), kIdcInformationList, "informationList");
    objectFolder_ = Tag(new QLabel(this), kIdcObjectFolder, "objectFolder");
    auto* browse = Tag(new QPushButton(QStringLiteral("Browse"), this), kIdcBrowse, "browseButton");
    removeDebug_ = Tag(new QCheckBox(QStringLiteral("Remove debug info"), this), kIdcRemoveDebug, "removeDebug");
    auto* about = Tag(new QPushButton(QStringLiteral("About"), this), kIdcAbout, "aboutButton");
    auto* quit = Tag(new QPushButton(QStringLiteral("Quit"), this), kIdcQuit, "quitButton");

    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(libraryName_, 1);
    top->addWidget(open);
    top->addWidget(create);
    grid->addLayout(top, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Object in Library:"), this), 1, 0);
    grid->addWidget(libraryList_, 2, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add_);
    middle->addWidget(extract_);
    middle->addWidget(delete_);
    middle->addStretch();
    grid->addLayout(middle, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Object in Directory:"), this), 1, 2);
    grid->addWidget(directoryList_, 2, 2);
    auto* folder = new QHBoxLayout;
    folder->addWidget(objectFolder_, 1);
    folder->addWidget(browse);
    grid->addLayout(folder, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Objects' information  :"), this), 3, 0);
    grid->addWidget(informationList_, 4, 0, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(removeDebug_);
    bottom->addStretch();
    bottom->addWidget(about);
    bottom->addWidget(quit);
    grid->addLayout(bottom, 5, 0, 1, 3);

    removeDebug_->setChecked(model_.session().removeDebug);
    connect(removeDebug_, &QCheckBox::toggled, this, [this](bool on) { model_.session().removeDebug = on; });
    connect(open, &QPushButton::clicked, this, [this] { OnOpen(false); });
    connect(create, &QPushButton::clicked, this, [this] { OnOpen(true); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(extract_, &QPushButton::clicked, this, [this] { OnExtract(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(about, &QPushButton::clicked, this, [this] { OnAbout(); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(libraryList_, &QListWidget::itemSelectionChanged, this, [this] { OnLibrarySelection(); });
    connect(directoryList_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

    // The About item of the window's menu: Qt has no system menu, so it is the dialog's own.
    auto* aboutItem = new QAction(Q(Strings().Load(kStrAboutItem)), this);
    aboutItem->setObjectName(QStringLiteral("aboutItem"));
    aboutItem->setProperty("controlId", kIdmAbout);
    connect(aboutItem, &QAction::triggered, this, [this] { OnAbout(); });
    addAction(aboutItem);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // An X server takes Ctrl+Alt+F8 for a console switch, so Ctrl+Shift+F8 and the window's menu
    // reach the same toggle.
    auto* protection = new QAction(QStringLiteral("Protection"), this);
    protection->setObjectName(QStringLiteral("protectionItem"));
    protection->setShortcuts({QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F8), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8)});
    connect(protection, &QAction::triggered, this, [this] { OnProtection(); });
    addAction(protection);

    Refresh();
}

QWidget* CArchivistDlg::Control(int id) const {
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("controlId").toInt() == id) return w;
    return nullptr;
}

void CArchivistDlg::OpenLibrary(const QString& path, bool asNew) {
    model_.OpenLibrary(path.toStdString(), asNew);
    AfterAction();
}

void CArchivistDlg::ShowFolder(const QString& folder) {
    model_.SetObjectFolder(folder.toStdString());
    Refresh();
}

void CArchivistDlg::Refresh() {
    libraryName_->setText(Q(model_.shownLibrary()));
    objectFolder_->setText(Q(model_.objectFolder()));
    Fill(libraryList_, model_.LibraryList());
    Fill(informationList_, model_.InformationList());
    Fill(directoryList_, model_.directoryObjects());
    UpdateButtons();
}

void CArchivistDlg::UpdateButtons() {
    add_->setEnabled(model_.AddEnabled());
    bool selected = !libraryList_->selectedItems().isEmpty();
    extract_->setEnabled(model_.ModuleActionsEnabled(selected));
    delete_->setEnabled(model_.ModuleActionsEnabled(selected));
}

void CArchivistDlg::OnOpen(bool asNew) {
    QFileDialog dialog(this, Q(Strings().Load(asNew ? kStrNewTitle : kStrOpenTitle)), Q(model_.objectFolder()),
                       QStringLiteral("Library files Data (*.lib)"));
    dialog.setDefaultSuffix(QStringLiteral("lib"));
    dialog.setAcceptMode(asNew ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OpenLibrary(dialog.selectedFiles().front(), asNew);
}

void CArchivistDlg::OnBrowse() {
    QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Obj Directory:"),
                                                       Q(model_.objectFolder()));
    if (!folder.isEmpty()) ShowFolder(folder);
}

void CArchivistDlg::OnAdd() {
    model_.Add(SelectedTexts(directoryList_));
    AfterAction();
}

void CArchivistDlg::OnExtract() {
    model_.Extract(SelectedTexts(libraryList_));
    AfterAction();
}

void CArchivistDlg::OnDelete() {
    model_.Delete(SelectedTexts(libraryList_));
    AfterAction();
}

void CArchivistDlg::OnLibrarySelection() {
    UpdateButtons();
    int row = libraryList_->currentRow();
    if (row < 0 || !libraryList_->item(row)->isSelected()) return;
    int line = model_.InformationLineOf(static_cast<size_t>(row));
    if (line >= 0 && line < informationList_->count()) informationList_->setCurrentRow(line);
}

void CArchivistDlg::OnProtection() {
    std::string text = model_.session().ToggleProtection();
    plat::MessageBox(text, "Protection", plat::MB_OK | plat::MB_ICONINFORMATION);
}

void CArchivistDlg::OnAbout() {
    CAboutDlg about(LoadCompanyNames(plat::SelfExeDir()), this);
    about.exec();
}

void CArchivistDlg::AfterAction() {
    // Reading past the end of a file ends the program at once.
    if (model_.session().fatal()) {
        reject();
        return;
    }
    Refresh();
}

} // namespace archivist
