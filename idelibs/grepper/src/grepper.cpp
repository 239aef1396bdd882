// The library's entries and the find dialog.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

#include "grepper/grepper.h"
#include "grepstate.h"
#include "platform/text.h"

namespace grepper {

namespace {

// A label whose mnemonic moves the focus to its field (without a buddy Qt shows the "&").
QLabel* BuddyLabel(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The in-place editor of a further folder. Enter ends the edit and stays in the dialog: it must
// not reach the dialog's default button and start a search.
class FolderEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The base class goes first so that the line edit still handles the key; accepting
        // afterwards is what stops an Enter from travelling on to the parent widgets.
        QLineEdit::keyPressEvent(e);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
    }
};

// The further folders' list, which tells whether an entry is being edited.
class FolderList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // QAbstractItemView keeps state() protected, so the question can be put to the list only
    // through a subclass.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

// The further folders' editor: a line with a browse button at its right end.
class FolderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by the dialog after construction; while it is unset a click on the browse button does
    // nothing.
    std::function<void(QLineEdit*, const QPersistentModelIndex&)> browse;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* edit = new FolderEdit(parent);
        edit->setObjectName("FurtherFolderEdit");
        QAction* button =
            edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        button->setObjectName("FurtherFolderBrowse");
        button->setToolTip("...");
        // A folder browser runs its own event loop, so both captures must survive changes to the
        // list: the guard turns null when the editor is deleted, and the persistent index follows
        // its row or turns invalid when the row goes.
        QPointer<QLineEdit> guard(edit);
        QPersistentModelIndex entry(index);
        connect(button, &QAction::triggered, edit, [this, guard, entry] {
            if (browse && guard) browse(guard, entry);
        });
        return edit;
    }
};

// What the entries keep between calls.
struct Context {
    // Guards the four strings below. Hold it just long enough to copy or set them, never while the
    // dialog runs.
    std::mutex lock;
    std::string callerFolder;  // the folder last passed by the caller
    // Starts as the caller's folder and then follows the user's choice in an accepted dialog,
    // until the caller passes a different folder.
    std::string dialogFolder;  // the folder the dialog proposes
    std::string extraPath;     // kept, not consulted
    std::string searchText;
};

Context& C() {
    // A local static is built at the first call, and the language makes that first call safe among
    // threads.
    static Context c;
    return c;
}

// Lives for one exec(): the constructor builds the widgets and Open fills them from the settings
// file, OnFind takes them back into s_, text_ and patterns_, writes the file and accepts.
// GREPPER_Search then reads the result through the accessors, so the object must outlive exec().
class CFindInFilesDlg : public QDialog {
public:
    CFindInFilesDlg(std::string settingsFile, const std::string& proposed, const std::string& dialogFolder,
                    std::string callerFolder, QWidget* parent)
        : QDialog(parent), settings_(std::move(settingsFile)), callerFolder_(std::move(callerFolder)) {
        setObjectName("FindInFilesDialog");
        setWindowTitle("Find in Files");
        what_ = Combo("FindWhat");
        types_ = Combo("FileTypes");
        folder_ = Combo("Folder");
        auto* browse = new QPushButton("&...", this);
        browse->setObjectName("BrowseButton");
        // The browser starts at the folder the caller passed, not at the one shown in the field.
        connect(browse, &QPushButton::clicked, this, [this] { Browse(folder_->lineEdit(), callerFolder_); });
        find_ = new QPushButton("&Find", this);
        find_->setObjectName("FindButton");
        // Enter in one of the fields presses this button; while UpdateFind keeps it disabled,
        // Enter starts nothing.
        find_->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        advancedButton_ = new QPushButton("&Advanced", this);
        advancedButton_->setObjectName("AdvancedButton");
        word_ = Check("Match &whole word only", "WholeWord");
        case_ = Check("Match &case", "MatchCase");
        subfolders_ = Check("Look in &subfolders", "Subfolders");
        connect(find_, &QPushButton::clicked, this, &CFindInFilesDlg::OnFind);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(advancedButton_, &QPushButton::clicked, this, [this] { SetAdvanced(!advanced_); });
        // Both typing and picking from the list must reach UpdateFind. The slot uses find_, what_
        // and types_, so these have to exist before the first signal can fire.
        for (QComboBox* box : {what_, types_}) {
            connect(box, &QComboBox::editTextChanged, this, &CFindInFilesDlg::UpdateFind);
            connect(box, &QComboBox::currentIndexChanged, this, &CFindInFilesDlg::UpdateFind);
        }

        extension_ = new QWidget(this);
        further_ = new FolderList(extension_);
        further_->setObjectName("FurtherFolders");
        // setItemDelegate does not take ownership; the list as parent is what deletes the
        // delegate.
        auto* delegate = new FolderDelegate(further_);
        delegate->browse = [this](QLineEdit* edit, const QPersistentModelIndex& entry) {
            BrowseFurther(edit, entry);
        };
        further_->setItemDelegate(delegate);
        // An entry whose edit ends empty, committed or abandoned, goes.
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this] { QTimer::singleShot(0, this, [this] { DropEmptyFurther(); }); });
        // Lets the dialog's eventFilter see the list's keys before the list acts on them.
        further_->installEventFilter(this);
        auto* bar = new QHBoxLayout;
        bar->addWidget(new QLabel("Look in additional folders:", extension_), 1);
        // The step parameter is auto because each lambda passed in has a type of its own. The
        // reference capture is fine as the helper is used only inside this constructor.
        auto button = [&](const char* text, const char* name, auto step) {
            auto* b = new QPushButton(text, extension_);
            b->setObjectName(name);
            b->setToolTip(text);
            connect(b, &QPushButton::clicked, this, step);
            bar->addWidget(b);
        };
        button("New", "NewFolder", [this] { NewFurther(); });
        // takeItem hands the entry over to the caller, hence the delete. With no current entry the
        // row is -1, takeItem gives null and the delete does nothing.
        button("Delete", "DeleteFolder", [this] { delete further_->takeItem(further_->currentRow()); });
        button("Move Up", "MoveFolderUp", [this] { MoveFurther(-1); });
        button("Move Down", "MoveFolderDown", [this] { MoveFurther(1); });
        auto* ext = new QVBoxLayout(extension_);
        ext->setContentsMargins(0, 0, 0, 0);
        ext->addLayout(bar);
        ext->addWidget(further_);

        auto* grid = new QGridLayout;
        grid->addWidget(BuddyLabel("Fi&nd what:", what_, this), 0, 0);
        grid->addWidget(what_, 0, 1, 1, 2);
        grid->addWidget(BuddyLabel("In files/file &types:", types_, this), 1, 0);
        grid->addWidget(types_, 1, 1, 1, 2);
        grid->addWidget(BuddyLabel("In f&older:", folder_, this), 2, 0);
        grid->addWidget(folder_, 2, 1);
        grid->addWidget(browse, 2, 2);
        auto* checks = new QVBoxLayout;
        checks->addWidget(word_);
        checks->addWidget(case_);
        checks->addWidget(subfolders_);
        grid->addLayout(checks, 3, 1);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(find_);
        buttons->addWidget(cancel);
        buttons->addWidget(advancedButton_);
        buttons->addStretch(1);
        auto* top = new QHBoxLayout;
        top->addLayout(grid, 1);
        top->addLayout(buttons);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(extension_);

        // Has to come last: it fills, shows or hides nearly every widget made above.
        Open(proposed, dialogFolder);
    }

    // Holds the stored values after Open and the user's choices only once OnFind has run.
    const DialogSettings& Settings() const { return s_; }
    std::string Text() const { return text_; }
    std::vector<std::string> Patterns() const { return patterns_; }
    // Read from the widget itself, so unlike Text and Patterns it is current even before OnFind.
    std::string Folder() const { return folder_->currentText().toStdString(); }
    bool Subfolders() const { return subfolders_->isChecked(); }

private:
    QComboBox* Combo(const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        // Must precede setCompleter: it creates the line edit, and with it the default completer
        // that is then taken away.
        box->setEditable(true);
        // Otherwise Enter would add the typed text to the list; the history is kept by OnFind
        // alone.
        box->setInsertPolicy(QComboBox::NoInsert);
        // What is typed is what is searched: a completion from the history would be taken by Enter.
        box->setCompleter(nullptr);
        // Keeps a long history entry or path from widening the whole dialog.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return box;
    }
    QCheckBox* Check(const char* text, const char* name) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(name);
        return box;
    }

    void Open(const std::string& proposed, const std::string& dialogFolder) {
        s_ = ReadDialogSettings(settings_);
        word_->setChecked(s_.wholeWord);
        case_->setChecked(s_.matchCase);
        // Ticked at every opening; the choice is not a member of DialogSettings.
        subfolders_->setChecked(true);
        // Index of the first history entry equal to the proposed text. With the history "foo",
        // "bar" and the proposal "bar" it becomes 1 and that entry is selected; with "baz" it
        // stays -1 and the text is put into the field. This comes after the items are added,
        // because the first item added to an empty box becomes the current one and would replace
        // the text.
        int k = -1;
        for (size_t i = 0; i < s_.history.size(); ++i) {
            what_->addItem(QString::fromStdString(s_.history[i]));
            if (k < 0 && s_.history[i] == proposed) k = static_cast<int>(i);
        }
        if (k >= 0)
            what_->setCurrentIndex(k);
        else
            what_->setEditText(QString::fromStdString(proposed));
        for (int i = 0; i < 6; ++i) types_->addItem(kTypePresets[i], i);
        if (s_.types.empty()) {
            // With no stored types the second preset, C and assembler sources together, is the
            // default.
            types_->setCurrentIndex(1);
        } else {
            // Clears the choice so that types which fit no preset leave none selected. A stored
            // "*.MAP" selects the preset "*.map", and setEditText below then restores the user's
            // spelling, which the selection has just overwritten.
            types_->setCurrentIndex(-1);
            for (int i = 0; i < 6; ++i)
                if (plat::IEquals(s_.types, kTypePresets[i])) types_->setCurrentIndex(i);
            types_->setEditText(QString::fromStdString(s_.types));
        }
        for (const std::string& f : s_.folders) folder_->addItem(QString::fromStdString(f));
        int found = -1;
        for (int i = 0; i < folder_->count() && found < 0; ++i)
            if (plat::IStartsWith(folder_->itemText(i).toStdString(), dialogFolder)) found = i;
        if (found < 0) {
            // Makes room first, so that adding the folder to ten entries leaves ten: the one at
            // index 9 goes and the new one takes its place.
            if (folder_->count() > 9) folder_->removeItem(folder_->count() - 1);
            folder_->addItem(QString::fromStdString(dialogFolder));
            found = folder_->count() - 1;
        }
        folder_->setCurrentIndex(found);
        for (const std::string& f : s_.further) AddFurther(QString::fromStdString(f));
        // Sizes the dialog too, so it follows the filling of the fields. UpdateFind is called once
        // more below because SetAdvanced calls it only when the extension opens.
        SetAdvanced(s_.advanced);
        UpdateFind();
    }

    void AddFurther(const QString& folder) {
        auto* item = new QListWidgetItem(folder, further_);
        // Items of a QListWidget are not editable by default; without the flag a double click
        // would open no editor. The list given to the constructor appends the item and owns it.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }

    // A new empty entry at the end, being edited.
    void NewFurther() {
        auto* item = new QListWidgetItem(QString(), further_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        further_->setCurrentItem(item);
        // Opens the FolderEdit made by the delegate. If it is left empty, closeEditor leads to
        // DropEmptyFurther, which removes the entry again.
        further_->editItem(item);
    }

    // The editor's browse button: the folder browser starts at the first entry's folder, or at
    // the caller's folder when the list is empty. The chosen folder goes into the editor, which
    // keeps the focus; the browser may have ended the edit, which then goes on with that folder.
    void BrowseFurther(QLineEdit* edit, const QPersistentModelIndex& entry) {
        QPointer<QLineEdit> guard(edit);
        const std::string start = further_->count() && !further_->item(0)->text().isEmpty()
                                      ? further_->item(0)->text().toStdString()
                                      : callerFolder_;
        // Holds DropEmptyFurther back while the browser is open. A new entry is still empty then,
        // and if the loss of focus ends its edit it would be deleted before the chosen folder
        // could be put in.
        browsing_ = true;
        QString dir = QFileDialog::getExistingDirectory(this, QString(), QString::fromStdString(start));
        browsing_ = false;
        // Still being edited: the text goes into the editor and is committed when the edit ends.
        // Visibility is tested as well because a closed editor is hidden first and deleted later.
        if (guard && guard->isVisible()) {
            if (!dir.isEmpty()) guard->setText(dir);
            guard->setFocus();
            return;
        }
        // The edit has ended meanwhile, so the entry is looked up again through the persistent
        // index, which is invalid if the row was removed.
        if (!entry.isValid()) return;
        QListWidgetItem* item = further_->item(entry.row());
        if (!item) return;
        if (!dir.isEmpty()) item->setText(dir);
        further_->setCurrentItem(item);
        // Reopened even when the browser was cancelled. Its closing sends closeEditor once more,
        // which gives DropEmptyFurther the chance it skipped while browsing_ was set.
        further_->editItem(item);
        if (auto* again = qobject_cast<QLineEdit*>(further_->indexWidget(further_->indexFromItem(item))))
            again->setFocus();
    }

    void DropEmptyFurther() {
        // Runs from a zero timer after closeEditor, when another entry may already be in edit;
        // that one may well be empty and must stay.
        if (browsing_ || further_->Editing()) return;
        // Goes backwards so that a removal does not shift the rows still to be looked at.
        for (int i = further_->count() - 1; i >= 0; --i)
            if (further_->item(i)->text().isEmpty()) delete further_->takeItem(i);
    }

    // Delete takes the selected entry out; Alt with an arrow moves it by one place.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // While an entry is edited, Delete and the arrows belong to its editor.
        if (watched == further_ && e->type() == QEvent::KeyPress && !further_->Editing()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                delete further_->takeItem(further_->currentRow());
                return true;
            }
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::AltModifier) {
                MoveFurther(key->key() == Qt::Key_Up ? -1 : 1);
                // Returning true keeps the list from also moving its selection with the arrow.
                return true;
            }
        }
        return QDialog::eventFilter(watched, e);
    }

    void MoveFurther(int by) {
        int row = further_->currentRow(), to = row + by;
        // Covers no current entry (row -1) and both ends: with three entries, moving row 2 down
        // gives 3 and is refused.
        if (row < 0 || to < 0 || to >= further_->count()) return;
        QListWidgetItem* item = further_->takeItem(row);
        // After takeItem the later rows have moved up by one, yet the target row needs no
        // correction: with A, B, C, moving row 0 down takes A out, leaves B, C and inserts at 1,
        // giving B, A, C.
        further_->insertItem(to, item);
        further_->setCurrentRow(to);
    }

    void Browse(QLineEdit* into, const std::string& start) {
        QString dir = QFileDialog::getExistingDirectory(this, QString(), QString::fromStdString(start));
        // An empty result means the browser was cancelled; the field keeps its text.
        if (!dir.isEmpty()) into->setText(dir);
    }

    void SetAdvanced(bool open) {
        advanced_ = open;
        advancedButton_->setText(open ? "&Advanced<<" : "&Advanced>>");
        extension_->setVisible(open);
        // Only after setVisible, since a hidden widget takes no room in the layout; the dialog
        // shrinks or grows to fit.
        adjustSize();
        if (open) UpdateFind();
    }

    void UpdateFind() { find_->setEnabled(!what_->currentText().isEmpty() && !types_->currentText().isEmpty()); }

    // Reached only through the Find button, so the text and the types are not empty here. The
    // settings are written before accept(), and a cancelled dialog leaves the file as it was.
    void OnFind() {
        s_.wholeWord = word_->isChecked();
        s_.matchCase = case_->isChecked();
        text_ = what_->currentText().toStdString();
        AddDialogHistory(&s_.history, text_);
        s_.types = types_->currentText().toStdString();
        AddFolderHistory(&s_.folders, Folder());
        // Still holds the entries loaded by Open; without the clearing they would be written
        // twice.
        s_.further.clear();
        // An entry still being edited counts with the text its editor holds.
        if (auto* edit = qobject_cast<QLineEdit*>(further_->indexWidget(further_->currentIndex())))
            further_->currentItem()->setText(edit->text());
        for (int i = 0; i < further_->count(); ++i)
            if (!further_->item(i)->text().isEmpty()) s_.further.push_back(further_->item(i)->text().toStdString());
        s_.advanced = advanced_;
        // The subfolder choice is passed beside s_, which has no member for it. With an empty file
        // name nothing is written and the search still runs.
        WriteDialogSettings(settings_, s_, subfolders_->isChecked());
        patterns_ = SplitPatterns(s_.types);
        accept();
    }

    std::string settings_;
    std::string callerFolder_;
    DialogSettings s_;
    std::string text_;
    std::vector<std::string> patterns_;
    // The state of the extension as last set by SetAdvanced; the Advanced button toggles from it
    // and OnFind stores it.
    bool advanced_ = false;
    QComboBox* what_;
    QComboBox* types_;
    QComboBox* folder_;
    QPushButton* find_;
    QPushButton* advancedButton_;
    QCheckBox* word_;
    QCheckBox* case_;
    QCheckBox* subfolders_;
    QWidget* extension_;
    FolderList* further_;
    // True just while BrowseFurther has its folder browser open.
    bool browsing_ = false;
};

} // namespace

} // namespace grepper

int GREPPER_IsSearching() { return grepper::State().Searching() ? 1 : 0; }

// Only clears the flag and returns at once; the worker ends when it next looks at it.
void GREPPER_CancelSearching() { grepper::State().SetSearching(false); }

// Changes the flag alone: a nonzero state starts no worker.
void GREPPER_SetSearching(int state) { grepper::State().SetSearching(state != 0); }

void GREPPER_SetSearchString(const char* text) {
    // The text is copied, so the caller's buffer may go afterwards. GREPPER_Search proposes it in
    // the dialog; null proposes nothing.
    std::lock_guard<std::mutex> l(grepper::C().lock);
    grepper::C().searchText = text ? text : "";
}

int GREPPER_SearchWith(uint32_t owner, const grepper::GrepOptions& options) {
    using namespace grepper;
    // Tested before the cancelling, so unusable options leave a running search alone.
    if (options.what.empty() || options.folder.empty()) return 0;
    GREPPER_CancelSearching();
    SearchRequest r;
    r.text = options.what;
    r.matchCase = options.matchCase;
    r.wholeWord = options.wholeWord;
    r.patterns = SplitPatterns(options.fileTypes);
    CSearchFolderArray folders;
    // The folder itself comes first, since CollectSubfolders adds only what lies below it.
    folders.AddUnique(options.folder);
    if (options.subfolders) CollectSubfolders(options.folder, &folders);
    r.folders = folders.Items();
    return StartSearch(owner, std::move(r)) ? 1 : 0;
}

int GREPPER_Search(uint32_t owner, const char* settingsFile, const char* folder, const char* extraPath) {
    using namespace grepper;
    // Comes before the dialog, so a running search ends even if the user then cancels.
    GREPPER_CancelSearching();
    Context& c = C();
    std::string proposed, dialogFolder, callerFolder;
    {
        std::lock_guard<std::mutex> l(c.lock);
        c.extraPath = extraPath ? extraPath : "";
        const std::string given = folder ? folder : "";
        // Repeating the same folder keeps the user's last choice: after "/a" and a choice of "/b",
        // another "/a" proposes "/b", while "/c" sets both to "/c".
        if (given != c.callerFolder) c.callerFolder = c.dialogFolder = given;
        proposed = c.searchText;
        dialogFolder = c.dialogFolder;
        callerFolder = c.callerFolder;
    }
    CFindInFilesDlg dialog(settingsFile ? settingsFile : "", proposed, dialogFolder, callerFolder,
                           QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 0;
    SearchRequest r;
    r.text = dialog.Text();
    r.matchCase = dialog.Settings().matchCase;
    r.wholeWord = dialog.Settings().wholeWord;
    r.patterns = dialog.Patterns();
    {
        std::lock_guard<std::mutex> l(c.lock);
        // Only the proposal for the next dialog is cut to 259 bytes; the search below uses the
        // full folder.
        c.dialogFolder = dialog.Folder().substr(0, 259);
    }
    CSearchFolderArray folders;
    folders.AddUnique(dialog.Folder());
    if (dialog.Subfolders()) CollectSubfolders(dialog.Folder(), &folders);
    // Further folders are searched themselves but not descended into, whatever the subfolder box
    // says.
    for (const std::string& f : dialog.Settings().further) folders.AddUnique(f);
    r.folders = folders.Items();
    return StartSearch(owner, std::move(r)) ? 1 : 0;
}
