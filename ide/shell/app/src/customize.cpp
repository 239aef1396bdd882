/*
 * Builds the Customize dialog and its Commands, Toolbars and Font pages, where a change takes
 * effect at once instead of waiting for OK. The Commands page starts drags that carry a command
 * id, the Toolbars page works through the ToolBarCustomizer, and the Font page writes the profile
 * and shows the font through its host. To make Cancel possible, the font and the bars' snapshot
 * are taken while the dialog is being built; reject puts both back, accept keeps what is there.
 * While the dialog is open the customizer is in customizing mode and its changed callback refills
 * the Toolbars page. OnCustomize is the way in and keeps one dialog for a window.
 */
#include "shellapp/customize.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <span>

#include "shellapp/commandicons.h"
#include "shellapp/commands.h"

#include "platform/settings.h"

namespace shellapp {

namespace {

// The span only points into bytes, so the local string has to live until WriteBinary returns.
void WriteMenuFont(plat::AppProfile& profile, const LogFont& font) {
    std::string bytes = LogFontBytes(font);
    profile.WriteBinary("EDIT\\FONT", "FontMenu",
                                 std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

// The height is stored negative, meaning pixels: a 16 pixel font gives -16. QFontInfo is asked
// because QFont::pixelSize is -1 for a font set in points. The weight is cut to two steps, so a
// DemiBold font is stored as 400.
LogFont LogFontOf(const QFont& font) {
    LogFont lf;
    lf.height = -QFontInfo(font).pixelSize();
    lf.weight = font.weight() >= QFont::Bold ? 700 : 400;
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    lf.face = font.family().toStdString();
    return lf;
}

// An empty face means no font is described, and the given font comes back untouched. A height of 0
// keeps the given font's size; -16 and 16 both give 16 pixels, so what LogFontOf wrote reads back
// at the same size.
QFont FontOfLogFont(const LogFont& lf, QFont font) {
    if (lf.face.empty()) return font;
    font.setFamily(QString::fromStdString(lf.face));
    if (lf.height != 0) font.setPixelSize(lf.height < 0 ? -lf.height : lf.height);
    font.setWeight(lf.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeOut != 0);
    return font;
}

QFont DefaultMenuFont() { return QApplication::font("QMenuBar"); }

// saved_ is made from host_, so host_ has to be declared before it in the class. It holds the font
// in use at opening, which Cancel puts back.
CIDEFontPropertyPage::CIDEFontPropertyPage(MenuFontHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), saved_(LogFontOf(host_.current())) {
    setObjectName("Font");
    auto* box = new QVBoxLayout(this);
    menuFont_ = new QPushButton("Menu Font", this);
    menuFont_->setObjectName("1214");
    reset_ = new QPushButton("Reset", this);
    reset_->setObjectName("1216");
    box->addWidget(menuFont_);
    box->addWidget(reset_);
    box->addStretch(1);
    connect(menuFont_, &QPushButton::clicked, this, [this] { ChooseMenuFont(); });
    connect(reset_, &QPushButton::clicked, this, [this] { Reset(); });
}

// The one way both buttons change the font: it is written to the profile and shown at once, so
// closing with OK has nothing left to do for it.
void CIDEFontPropertyPage::Store(const QFont& font) {
    WriteMenuFont(*host_.profile, LogFontOf(font));
    host_.show(font);
    modified_ = true;
}

// getFont returns a font even when its dialog is cancelled, so ok decides whether anything is
// stored.
void CIDEFontPropertyPage::ChooseMenuFont() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, host_.current(), this, "Font");
    if (ok) Store(chosen);
}

void CIDEFontPropertyPage::Reset() { Store(DefaultMenuFont()); }

// Runs on every reject, changed or not. The font shown is rebuilt from saved_ over the default
// menu font, which fills in whatever saved_ leaves open, such as an empty face.
void CIDEFontPropertyPage::Cancel() {
    WriteMenuFont(*host_.profile, saved_);
    host_.show(FontOfLogFont(saved_, DefaultMenuFont()));
}

// ---------------------------------------------------------------- commands

namespace {

// The commands list: a command dragged from it goes onto the bar it is dropped on.
class CommandList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Replaces the list's own drag data with the command id as decimal text under the customizer's
    // mime type. Only copying is offered, so the command stays in the list after the drop.
    void startDrag(Qt::DropActions) override {
        QListWidgetItem* item = currentItem();
        if (!item) return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(ToolBarCustomizer::kMimeType, QByteArray::number(item->data(Qt::UserRole).toUInt()));
        drag->setMimeData(mime);
        drag->setPixmap(item->icon().pixmap(16, 16));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }
};

// Menu texts carry mnemonic marks that a list would show as they are: "&View" becomes "View".
QString Plain(QString text) { return text.remove('&'); }

// The commands a bar can hold: the lists made afresh (recent files, languages) are left out.
bool Lasting(uint32_t id) {
    using namespace cmd;
    // An action without data gives 0 from toUInt and is refused here too. Both ends of each range
    // belong to it.
    return id != 0 && !(id >= kRecentProjectFirst && id <= kRecentProjectLast) &&
           !(id >= kRecentBackupFirst && id <= kRecentBackupLast) && !(id >= kRecentFileFirst && id <= kRecentFileLast) && !(id >= kLanguageFirst && id <= kLanguageLast);
}

// Goes down through submenus in menu order and appends to out. An action that opens a submenu is
// not gathered itself, only the commands below it.
void CollectCommands(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->menu())
            CollectCommands(a->menu(), out);
        else if (!a->isSeparator() && Lasting(a->data().toUInt()))
            out.push_back(a);
    }
}

} // namespace

CCommandsPage::CCommandsPage(QMenuBar* menus, QWidget* parent) : QWidget(parent), menus_(menus) {
    setObjectName("Commands");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Categories:", this), 0, 0);
    grid->addWidget(new QLabel("Commands:", this), 0, 1);
    categories_ = new QListWidget(this);
    categories_->setObjectName("Categories");
    commands_ = new CommandList(this);
    commands_->setObjectName("CommandList");
    commands_->setDragEnabled(true);
    commands_->setDragDropMode(QAbstractItemView::DragOnly);
    commands_->setIconSize(QSize(16, 16));
    grid->addWidget(categories_, 1, 0);
    grid->addWidget(commands_, 1, 1);
    grid->setColumnStretch(1, 2);
    grid->addWidget(new QLabel("Drag a command onto a toolbar to add its button; drag a button off a toolbar to "
                               "remove it.", this),
                    2, 0, 1, 2);
    // Only actions with a menu become rows. ShowCategory counts with the same test, so the two
    // must change together or a row would show another menu's commands.
    for (QAction* a : menus_->actions())
        if (a->menu()) categories_->addItem(Plain(a->text()));
    // Connected before the first row is chosen, since that choice is what fills the commands list
    // for the first time.
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { ShowCategory(row); });
    categories_->setCurrentRow(0);
}

// The row counts only the actions that have a menu: with File, a plain action and Edit on the bar,
// row 1 is Edit. A row of -1 matches none and leaves the list empty.
void CCommandsPage::ShowCategory(int row) {
    commands_->clear();
    int at = 0;
    for (QAction* a : menus_->actions()) {
        if (!a->menu()) continue;
        if (at++ != row) continue;
        std::vector<QAction*> found;
        CollectCommands(a->menu(), found);
        for (QAction* c : found) {
            const uint32_t id = c->data().toUInt();
            auto* item = new QListWidgetItem(c->icon().isNull() ? CommandIcon(id, c->text(), style()) : c->icon(),
                                             Plain(c->text()), commands_);
            // CommandList::startDrag reads the id back from this role.
            item->setData(Qt::UserRole, id);
        }
    }
}

// ---------------------------------------------------------------- toolbars

CToolBarsPage::CToolBarsPage(ToolBarCustomizer& bars, QWidget* parent) : QWidget(parent), bars_(&bars) {
    setObjectName("Toolbars");
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Toolbars:", this));
    list_ = new QListWidget(this);
    list_->setObjectName("ToolBarList");
    left->addWidget(list_);
    labels_ = new QCheckBox("Show text labels", this);
    labels_->setObjectName("TextLabels");
    left->addWidget(labels_);
    row->addLayout(left, 1);
    auto* side = new QVBoxLayout;
    new_ = new QPushButton("&New...", this);
    new_->setObjectName("New");
    rename_ = new QPushButton("Rena&me...", this);
    rename_->setObjectName("Rename");
    delete_ = new QPushButton("&Delete", this);
    delete_->setObjectName("Delete");
    reset_ = new QPushButton("&Reset", this);
    reset_->setObjectName("Reset");
    for (QPushButton* b : {new_, rename_, delete_, reset_}) side->addWidget(b);
    side->addStretch(1);
    row->addLayout(side);
    // Needs the check box and the four buttons made above, as it ends in ChosenChanged. It runs
    // before the connections, so the first filling reaches none of the handlers below.
    Refill();
    connect(list_, &QListWidget::currentRowChanged, this, [this] { ChosenChanged(); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // While filling_ is set a change comes from the code and not from the user, and must not
        // show or hide a bar.
        if (filling_ || !bars_) return;
        if (QToolBar* bar = bars_->BarById(item->data(Qt::UserRole).toInt()))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    // setChecked in ChosenChanged also raises this signal; without the filling_ test, merely
    // choosing a bar could write its label setting back.
    connect(labels_, &QCheckBox::toggled, this, [this](bool on) {
        if (QToolBar* bar = Chosen(); bar && !filling_) bars_->SetTextLabels(bar, on);
    });
    connect(new_, &QPushButton::clicked, this, [this] {
        if (!bars_) return;
        bool ok = false;
        // Looks for the lowest free number: with "Custom 1" and "Custom 3" present, "Custom 2" is
        // offered.
        int n = 1;
        const std::vector<QToolBar*> all = bars_->Bars();
        while (std::any_of(all.begin(), all.end(), [&](QToolBar* b) { return b->windowTitle() == QString("Custom %1").arg(n); }))
            ++n;
        const QString name = QInputDialog::getText(this, "New Toolbar", "Toolbar name:", QLineEdit::Normal,
                                                   QString("Custom %1").arg(n), &ok);
        if (ok) NewBar(name);
    });
    connect(rename_, &QPushButton::clicked, this, [this] {
        QToolBar* bar = Chosen();
        if (!bar) return;
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, "Rename Toolbar", "Toolbar name:", QLineEdit::Normal, bar->windowTitle(), &ok);
        if (ok) RenameBar(name);
    });
    // Neither Delete nor Reset refills the list here; that is left to the customizer's changed
    // callback, which the dialog sets.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (QToolBar* bar = Chosen()) bars_->DeleteUserBar(bar);
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (QToolBar* bar = Chosen()) bars_->ResetBar(bar);
    });
}

// The rows hold ids and not pointers, so the bar is looked up anew at each use. The result is null
// without a current row or a customizer, and callers test for it.
QToolBar* CToolBarsPage::Chosen() const {
    QListWidgetItem* item = list_->currentItem();
    if (!bars_) return nullptr;
    return item ? bars_->BarById(item->data(Qt::UserRole).toInt()) : nullptr;
}

void CToolBarsPage::Refill() {
    if (!bars_) return;
    filling_ = true;
    // Read before clear() destroys the items. The id finds the same bar again in the new list even
    // if its name or row has changed.
    const int chosen = list_->currentItem() ? list_->currentItem()->data(Qt::UserRole).toInt() : 0;
    list_->clear();
    for (QToolBar* bar : bars_->Bars()) {
        if (!bar) continue;
        auto* item = new QListWidgetItem(bar->windowTitle());
        item->setData(Qt::UserRole, bars_->IdOf(bar));
        // isHidden tells whether the bar itself was hidden; isVisible would also be false while
        // the frame is not on screen.
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        list_->addItem(item);
        if (bars_->IdOf(bar) == chosen) list_->setCurrentItem(item);
    }
    if (!list_->currentItem() && list_->count()) list_->setCurrentRow(0);
    filling_ = false;
    // Called by hand because the signal is not connected during the constructor, and because an
    // empty list must still disable the buttons.
    ChosenChanged();
}

// The user's own bars can be renamed and deleted, the others only reset. With no bar chosen
// everything is disabled.
void CToolBarsPage::ChosenChanged() {
    QToolBar* bar = Chosen();
    const bool user = bar && bars_ && bars_->IsUserBar(bar);
    rename_->setEnabled(user);
    delete_->setEnabled(user);
    reset_->setEnabled(bar && !user);
    labels_->setEnabled(bar != nullptr);
    // The former value is put back instead of false, since this can run from a signal inside
    // Refill, where the flag has to stay set.
    const bool filling = filling_;
    filling_ = true;
    labels_->setChecked(bar && bars_ && bars_->TextLabels(bar));
    filling_ = filling;
}

// A name of blanks alone makes no bar. Refill keeps the former choice, so the new bar's row is
// chosen afterwards by its id.
void CToolBarsPage::NewBar(const QString& name) {
    const QString plain = name.trimmed();
    if (plain.isEmpty() || !bars_) return;
    QToolBar* bar = bars_->NewUserBar(plain);
    if (!bar) return;
    Refill();
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(Qt::UserRole).toInt() == bars_->IdOf(bar)) list_->setCurrentRow(i);
}

void CToolBarsPage::RenameBar(const QString& name) {
    if (QToolBar* bar = Chosen()) bars_->RenameUserBar(bar, name);
    Refill();
}

// ---------------------------------------------------------------- the dialog

CCustomizeDlg::CCustomizeDlg(const MenuFontHost& host, ToolBarCustomizer* bars) : QDialog(host.window), bars_(bars) {
    setObjectName("Customize");
    setWindowTitle("Customize");
    auto* box = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // Without a customizer the dialog has the Font page alone.
    if (bars) {
        auto* frame = qobject_cast<QMainWindow*>(host.window);
        if (frame) {
            commandsPage_ = new CCommandsPage(frame->menuBar(), pages_);
            pages_->addTab(commandsPage_, "Commands");
        }
        toolBarsPage_ = new CToolBarsPage(*bars, pages_);
        pages_->addTab(toolBarsPage_, "Toolbars");
        // Taken before customizing begins, so that End can apply the bars as they were at opening.
        opened_ = bars->Snapshot();
        bars->SetCustomizing(true);
        // The refill is queued, as a direct one could clear the list while one of its own signals
        // is still being handled. The QPointer covers a page destroyed before the call comes.
        bars->changed = [page = QPointer<CToolBarsPage>(toolBarsPage_)] {
            if (page) QMetaObject::invokeMethod(page, [page] { if (page) page->Refill(); }, Qt::QueuedConnection);
        };
    }
    // The frame's own pages follow the class library's.
    fontPage_ = new CIDEFontPropertyPage(host, pages_);
    pages_->addTab(fontPage_, "Font");
    box->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);
    resize(520, 400);
}

// Does its work only when neither accept nor reject has ended customizing. Unlike End, it neither
// applies the snapshot nor stores.
CCustomizeDlg::~CCustomizeDlg() {
    // Gone with its window unanswered: the bars stay as they are.
    if (bars_ && bars_->Customizing()) {
        bars_->SetCustomizing(false);
        bars_->changed = nullptr;
    }
}

// The callback goes first, so that applying the snapshot does not refill a closing page. Store
// comes last and runs for Cancel too, so what is stored matches the bars after the snapshot is
// back.
void CCustomizeDlg::End(bool keep) {
    if (!bars_) return;
    bars_->changed = nullptr;
    if (!keep) bars_->Apply(opened_);
    bars_->SetCustomizing(false);
    bars_->Store();
}

void CCustomizeDlg::accept() {
    End(true);
    QDialog::accept();
}

// Escape and the window's close button come here as well, so they undo the changes just as Cancel
// does.
void CCustomizeDlg::reject() {
    fontPage_->Cancel();
    End(false);
    QDialog::reject();
}

// A visible dialog of the same window is raised and not made twice. The dialog deletes itself once
// finished, which also clears the static QPointer, so a caller must not keep the returned pointer
// beyond that.
CCustomizeDlg* OnCustomize(const MenuFontHost& host, ToolBarCustomizer* bars) {
    static QPointer<CCustomizeDlg> open;
    if (open && open->isVisible() && open->parentWidget() == host.window) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* dlg = new CCustomizeDlg(host, bars);
    QObject::connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
    open = dlg;
    // Not modal, because the frame's toolbars must still take drops and give up buttons while the
    // dialog is open.
    dlg->setModal(false);
    dlg->show();
    return dlg;
}

} // namespace shellapp
