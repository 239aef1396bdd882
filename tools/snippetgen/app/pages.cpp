/*
 * Builds the nine generator pages and ties their widgets to the models that hold the entries and
 * produce the code. Each page constructor creates its widgets under numeric ids, lays them out,
 * connects the signals and ends with ApplyLanguage, which names the same ids to set the captions.
 * On pages with a list, Add hands the field values to the model, which answers with a Focus: None
 * means the list is redrawn, another value sends the user to a field. Modify works in a separate
 * dialog and changes the model only once that dialog is accepted. GenerateCode, where defined
 * here, first copies the widgets' state into the model and then runs it.
 */
#include "pages.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include <filesystem>

namespace snippetgen {

namespace {

// The id becomes the object name as decimal text, so 1056 gives "1056", and ApplyLanguage uses the
// same number when it sets the caption. Id 0 leaves the label unnamed. Ids have a meaning within
// one page only: 1027 is Delete all on the interrupt page but Add on the delay page.
QLabel* Label(QWidget* p, int id, const QString& text = {}) {
    auto* l = new QLabel(text, p);
    if (id) l->setObjectName(QString::number(id));
    return l;
}

// A maxLength of 0 sets no limit here and leaves the one QLineEdit starts with; the name fields
// mostly pass 255.
QLineEdit* Edit(QWidget* p, int id, int maxLength = 0) {
    auto* e = new QLineEdit(p);
    e->setObjectName(QString::number(id));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

CHexEdit* Hex(QWidget* p, int id, int maxLength) {
    auto* e = new CHexEdit(p, maxLength);
    e->setObjectName(QString::number(id));
    return e;
}

QPushButton* Button(QWidget* p, int id) {
    auto* b = new QPushButton(p);
    b->setObjectName(QString::number(id));
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a field
    // would then press one of them. Switching it off keeps Enter from adding or deleting entries
    // by accident.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* Check(QWidget* p, int id, const QString& text = {}) {
    auto* c = new QCheckBox(text, p);
    c->setObjectName(QString::number(id));
    return c;
}

// The page's group box, filling it, with a grid inside.
QGridLayout* Group(QWidget* page, int id) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(page);
    group->setObjectName(QString::number(id));
    outer->addWidget(group);
    // The grid belongs to the group box, so callers fill it but must not delete it.
    return new QGridLayout(group);
}

// Widgets side by side in one cell; fields take the room, labels what they need.
QWidget* Row(QWidget* p, std::initializer_list<QWidget*> widgets) {
    // The widgets may come with the page as parent or with none, as Label(nullptr, 1082) does;
    // moving them into the box gives each an owner, so none has to be deleted by hand.
    auto* box = new QWidget(p);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        w->setParent(box);
        // Stretch 0 keeps a label at its own width and stretch 1 shares out the rest: in "0x",
        // field, ".", field the two fields split what the labels leave over.
        row->addWidget(w, qobject_cast<QLabel*>(w) ? 0 : 1);
    }
    return box;
}

// Label "0x" and the field in one cell.
QWidget* Prefixed(QWidget* p, const QString& prefix, QWidget* field) {
    return Row(p, {new QLabel(prefix), field});
}

// The Add, Delete and Delete all buttons in a row.
QWidget* Buttons(QWidget* p, std::initializer_list<QPushButton*> buttons) {
    auto* box = new QWidget(p);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : buttons) {
        b->setParent(box);
        row->addWidget(b);
    }
    // The stretch at the end takes the spare width, so the buttons stay together on the left
    // instead of spreading over the cell.
    row->addStretch(1);
    return box;
}

// Delete and Delete all of a page's list.
void ConnectListButtons(EntryListView* view, EntryList* list, QPushButton* del, QPushButton* delAll) {
    // The list is captured by address, so it has to be the page's own model list, which stays in
    // place as long as the page does. The view's row numbers are handed to the list as they are;
    // the two must therefore keep the same order, and the view is shown again after each change to
    // bring them back in step.
    QObject::connect(del, &QPushButton::clicked, view, [view, list] {
        list->DeleteSelected(view->SelectedRows());
        view->Show(*list);
    });
    QObject::connect(delAll, &QPushButton::clicked, view, [view, list] {
        list->DeleteAll();
        view->Show(*list);
    });
}

QString TextOf(const QComboBox* c) {
    return c->currentText();
}

// The type, type length and name fields of a modify dialog, in the first rows of its grid, the
// length following the type.
struct TypedEditors {
    // The dialog owns these widgets, so the pointers are good only while the ModifyDialog they
    // were made for is alive.
    QComboBox* type;
    QLineEdit* length;
    QLineEdit* name;
};

// Used by the address-range and the RAM-bank pages. It fills rows 0 to 2 of the dialog's grid, so
// a caller with further fields starts at row 3, as the bank page does with its Bank combo.
TypedEditors AddTypedEditors(ModifyDialog& d, const TypedFields& f) {
    TypedEditors e{TypeCombo(&d, 1057), Edit(&d, 1058), Edit(&d, 1048, 255)};
    e.type->setEditText(Q(f.type));
    e.length->setText(QString::number(f.length));
    e.name->setText(Q(f.name));
    // The type was set before the signal was connected, so the length rule has to be applied once
    // by hand. It comes after the stored length is put in: a type with a fixed length then
    // overwrites that number and locks the field, while any other type leaves it as stored.
    ApplyTypeLength(e.type->currentText(), e.length);
    // The lambda outlives this function, so it takes a copy of the pointer and not a reference to
    // the local struct.
    QLineEdit* length = e.length;
    QObject::connect(e.type, &QComboBox::currentTextChanged, &d,
                     [length](const QString& t) { ApplyTypeLength(t, length); });
    QGridLayout* g = d.grid();
    g->addWidget(Label(&d, 1056, Q(Text(3004))), 0, 0);
    g->addWidget(e.type, 0, 1);
    g->addWidget(Label(&d, 1065, Q(Text(3010))), 1, 0);
    g->addWidget(e.length, 1, 1);
    g->addWidget(Label(&d, 1066, Q(Text(3005))), 1, 2);
    g->addWidget(Label(&d, 1052, Q(Text(3002))), 2, 0);
    g->addWidget(e.name, 2, 1);
    return e;
}

// The editors' fields when they pass the checks (the focus on the one at fault otherwise).
bool ReadTypedEditors(const TypedEditors& e, const std::vector<std::string>& names, TypedFields* f) {
    *f = TypedFields{S(e.type->currentText()), 0, S(e.name->text())};
    // The length is checked before the type and the name, and ReadInteger does its own message and
    // focus. The assignment above has already overwritten *f by then, so after a false return its
    // content must not be stored.
    if (!ReadInteger(e.length, &f->length, false)) return false;
    // `names` holds the names the edited entry is checked against; callers pass the list's names
    // without the entry's own row, so that an unchanged name can be confirmed.
    const Focus focus = ValidateTyped(*f, names);
    if (focus == Focus::Type) e.type->setFocus();
    if (focus == Focus::Name) {
        e.name->setFocus();
        e.name->selectAll();
    }
    return focus == Focus::None;
}

} // namespace

// LengthForType answers 0 when the type does not settle the length; the field is then left open
// with whatever it holds. For any other answer, say 2, the field shows 2 and is locked. It is
// enabled first in each case, so changing from a fixed type to an open one unlocks it again.
void ApplyTypeLength(const QString& type, QLineEdit* length) {
    const int32_t n = LengthForType(S(type));
    length->setEnabled(true);
    if (n == 0) return;
    length->setEnabled(false);
    length->setText(QString::number(n));
}

// Reads a whole number out of a field, or reports the problem, selects the text for retyping and
// returns false without touching *value. With unsignedOnly, -1 is refused while 0 still passes.
// Callers simply return on false, as the user has already been told.
bool ReadInteger(QLineEdit* field, int32_t* value, bool unsignedOnly) {
    const std::optional<int32_t> v = IntegerField(S(field->text()));
    if (!v || (unsignedOnly && *v < 0)) {
        ShowMessage(unsignedOnly ? "Enter a positive integer." : "Enter an integer.");
        field->setFocus();
        field->selectAll();
        return false;
    }
    *value = *v;
    return true;
}

// ---- absolute-address variables ----

CAbsAddrDlg::CAbsAddrDlg(QWidget* parent) : CMyDialog(parent) {
    // Widgets are created with the page as parent and then placed in the group's grid; Qt moves
    // them under the group box when the layout takes them.
    QGridLayout* g = Group(this, 1070);
    type_ = TypeCombo(this, 1011);
    name_ = Edit(this, 1012, 255);
    addr_ = Hex(this, 1013, 4);
    const_ = Check(this, 1055, "Const");
    init_ = Edit(this, 1092);
    auto *add = Button(this, 1015), *del = Button(this, 1017), *delAll = Button(this, 1027);
    list_ = new EntryListView(this, 1014, 5);
    g->addWidget(Label(this, 1056), 0, 0);
    g->addWidget(type_, 0, 1);
    g->addWidget(Label(this, 1052), 0, 2);
    g->addWidget(name_, 0, 3);
    g->addWidget(Label(this, 1054), 0, 4);
    g->addWidget(Prefixed(this, "0x", addr_), 0, 5);
    g->addWidget(const_, 1, 0);
    g->addWidget(Label(this, 1093), 1, 2);
    g->addWidget(init_, 1, 3);
    g->addWidget(Buttons(this, {add, del, delAll}), 1, 4, 1, 2);
    g->addWidget(list_, 2, 0, 1, 6);
    g->setColumnStretch(3, 1);
    list_->SetWidths(4, 3, 9);
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    // Passing the address of model_.list lets the shared handlers work on this page's entries
    // without knowing the page.
    ConnectListButtons(list_, &model_.list, del, delAll);
    // The initial value can be edited only while Const is ticked. The signal fires on a change
    // only, so the starting state, unticked and locked, is set separately further down.
    connect(const_, &QCheckBox::toggled, init_, &QWidget::setEnabled);
    list_->onOpen = [this](int row) { Modify(row); };
    init_->setEnabled(false);
    // Comes last because it needs the labels, buttons and the list view to exist already.
    ApplyLanguage();
}

AbsAddrFields CAbsAddrDlg::Fields() const {
    return {S(TextOf(type_)), S(name_->text()), S(addr_->text()), const_->isChecked(), S(init_->text())};
}

// Maps the model's answer to this page's widgets; a new Focus value that the model can return here
// needs a pair in this table.
void CAbsAddrDlg::FocusOn(Focus f) {
    CMyDialog::FocusOn(
        f, {{Focus::Type, type_}, {Focus::Name, name_}, {Focus::Addr, addr_}, {Focus::Init, init_}});
}

// The model checks and stores in one step. On an error the fields keep their content so the user
// can correct them; on success the list is redrawn and the focus goes back to the name, ready for
// the next entry.
void CAbsAddrDlg::Add() {
    const Focus f = model_.Add(Fields());
    if (f != Focus::None) return FocusOn(f);
    list_->Show(model_.list);
    FocusField(name_);
}

// Can be called again at any time after construction to switch the captions: it changes only texts
// and column titles, not entries or field contents. The first number is the widget's id, the
// second that of the text.
void CAbsAddrDlg::ApplyLanguage() {
    SetLabelText(this, 1070, 112);
    SetLabelText(this, 1056, 3004);
    SetLabelText(this, 1052, 3002);
    SetLabelText(this, 1054, 3001);
    SetLabelText(this, 1015, 3007);
    SetLabelText(this, 1017, 3008);
    SetLabelText(this, 1027, 3009);
    SetLabelText(this, 1093, 3035);
    list_->SetColumnTitle(0, Q(Text(1000)));
    list_->SetColumnTitle(1, Q(Text(1001)));
    list_->SetColumnTitle(2, Q(Text(1002)));
    list_->SetColumnTitle(3, "const");
    list_->SetColumnTitle(4, Q(Text(1012)));
}

void CAbsAddrDlg::Modify(int row) {
    // A row that is not in the list, -1 included, is ignored; past this line FieldsOf,
    // NamesWithout and Replace can rely on a valid index.
    if (row < 0 || static_cast<size_t>(row) >= model_.list.size()) return;
    // The dialog starts from a copy of the entry, so cancelling leaves the model as it was.
    const AbsAddrFields f = model_.FieldsOf(row);
    ModifyDialog d(this, "Modify Abs Symbol");
    QComboBox* type = TypeCombo(&d, 1011);
    QLineEdit* name = Edit(&d, 1012, 255);
    CHexEdit* addr = Hex(&d, 1013, 4);
    QCheckBox* isConst = Check(&d, 1055, "Const");
    QLineEdit* init = Edit(&d, 1092);
    type->setEditText(Q(f.type));
    name->setText(Q(f.name));
    addr->setText(Q(f.addr));
    isConst->setChecked(f.isConst);
    init->setText(Q(f.init));
    // Set by hand because the check box got its value before the signal below is connected.
    init->setEnabled(f.isConst);
    connect(isConst, &QCheckBox::toggled, init, &QWidget::setEnabled);
    QGridLayout* g = d.grid();
    g->addWidget(Label(&d, 1056, Q(Text(3004))), 0, 0);
    g->addWidget(type, 0, 1);
    g->addWidget(Label(&d, 1052, Q(Text(3002))), 1, 0);
    g->addWidget(name, 1, 1);
    g->addWidget(Label(&d, 1054, Q(Text(3001))), 2, 0);
    g->addWidget(Prefixed(&d, "0x", addr), 2, 1);
    g->addWidget(isConst, 3, 1);
    g->addWidget(Label(&d, 1093, Q(Text(3035))), 4, 0);
    g->addWidget(init, 4, 1);
    // The row being edited is left out, so the entry does not count as a duplicate of itself when
    // its name stays the same.
    const std::vector<std::string> names = model_.list.NamesWithout(row);
    // Reads the dialog's widgets afresh at each call: once per validation and once more after
    // acceptance. Capturing by reference is fine because the dialog and the locals live until the
    // end of this function and exec() returns before that.
    auto fields = [&] {
        return AbsAddrFields{S(type->currentText()), S(name->text()), S(addr->text()), isConst->isChecked(),
                             S(init->text())};
    };
    // Decides whether the dialog may close with its present values. On an error it moves the focus
    // to the widget at fault and answers false.
    d.validate = [&] {
        const Focus focus = ValidateAbsAddr(fields(), names);
        CMyDialog::FocusOn(
            focus, {{Focus::Type, type}, {Focus::Name, name}, {Focus::Addr, addr}, {Focus::Init, init}});
        return focus == Focus::None;
    };
    if (d.exec() != QDialog::Accepted) return;
    // Replace writes to the same row number, which cannot have shifted in between because exec()
    // blocks the page until the dialog is closed.
    model_.Replace(row, fields());
    list_->Show(model_.list);
}

// ---- bit variables ----

CBitDlg::CBitDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1077);
    save_ = Check(this, 1046);
    folder_ = Edit(this, 1045);
    browse_ = Button(this, 1027);
    // The caption is fixed, since ApplyLanguage sets no text for 1027 on this page; Delete all has
    // the id 1028 here.
    browse_->setText("...");
    cFile_ = Edit(this, 1043);
    hFile_ = Edit(this, 1044);
    name_ = Edit(this, 1018, 255);
    addrFlag_ = Check(this, 1019);
    addr_ = Hex(this, 1020, 4);
    bitNum_ = Edit(this, 1021);
    volatile_ = Check(this, 1047, "Volatile");
    byteType_ = Edit(this, 1050);
    byteVar_ = Edit(this, 1051);
    auto *add = Button(this, 1023), *del = Button(this, 1025), *delAll = Button(this, 1028);
    list_ = new EntryListView(this, 1022, 4);
    // The model's settings supply the starting texts. From then on the widgets are the ones that
    // count, and ReadSettings copies them back when code is generated.
    cFile_->setText(Q(model_.settings.cFile));
    hFile_->setText(Q(model_.settings.hFile));
    byteType_->setText(Q(model_.settings.byteType));
    byteVar_->setText(Q(model_.settings.byteVarName));
    // Add reads the bit number even while its field is locked, so the field needs an integer from
    // the start or an entry without a fixed address could not be added.
    bitNum_->setText("0");

    g->addWidget(save_, 0, 0);
    g->addWidget(Label(this, 1078), 0, 1);
    g->addWidget(folder_, 0, 2, 1, 3);
    g->addWidget(browse_, 0, 5);
    g->addWidget(Label(this, 1079), 1, 1);
    g->addWidget(cFile_, 1, 2);
    g->addWidget(Label(this, 1080), 1, 3);
    g->addWidget(hFile_, 1, 4);
    g->addWidget(Label(this, 1084), 2, 1);
    g->addWidget(byteType_, 2, 2);
    g->addWidget(Label(this, 1085), 2, 3);
    g->addWidget(byteVar_, 2, 4);
    g->addWidget(Label(this, 1081), 3, 1);
    g->addWidget(name_, 3, 2);
    g->addWidget(volatile_, 3, 3);
    g->addWidget(addrFlag_, 4, 0);
    g->addWidget(Label(this, 1054), 4, 1);
    // The labels 1082 and 1083 are made without a parent and get one from Row; they have ids
    // because their texts change with the language.
    g->addWidget(Row(this, {new QLabel("0x"), addr_, Label(nullptr, 1082), bitNum_, Label(nullptr, 1083)}), 4,
                 2, 1, 2);
    g->addWidget(Buttons(this, {add, del, delAll}), 4, 4, 1, 2);
    g->addWidget(list_, 5, 0, 1, 6);
    g->setColumnStretch(2, 1);
    g->setColumnStretch(4, 1);
    list_->SetWidths(4);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    ConnectListButtons(list_, &model_.list, del, delAll);
    connect(addrFlag_, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(save_, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, {}, folder_->text());
        // Cancelling the folder dialog returns an empty string, and the folder already entered is
        // then kept.
        if (!chosen.isEmpty()) folder_->setText(chosen);
    });
    // textEdited fires for the user's typing but not for setText, so the check runs while a name
    // is being entered and not when the program fills the field.
    connect(byteVar_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!ByteVarNameBadWhileTyping(S(text))) return;
        ShowMessageId(2011);
        byteVar_->setFocus();
    });
    list_->onOpen = [this](int row) { Modify(row); };
    ApplyLanguage();
    // Brings the locked and open fields in line with the two unticked check boxes; the toggled
    // signals would do so only after the first click.
    Enable();
}

// Sets the model and the field together. ReadSettings later overwrites the model's folder with the
// field's text, so a folder put in the model alone would be lost at the next generation.
void CBitDlg::SetFolder(const std::string& folder) {
    model_.settings.folder = folder;
    folder_->setText(Q(folder));
}

// Applies two independent switches. A fixed address opens the address and bit fields and ticks and
// locks Volatile; taking the flag away unlocks Volatile but leaves it ticked, as the earlier state
// is not remembered. The save flag opens the folder, both file names and the browse button.
void CBitDlg::Enable() {
    const bool fixed = addrFlag_->isChecked();
    addr_->setEnabled(fixed);
    bitNum_->setEnabled(fixed);
    volatile_->setEnabled(!fixed);
    if (fixed) volatile_->setChecked(true);
    const bool save = save_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(folder_), static_cast<QWidget*>(cFile_),
                       static_cast<QWidget*>(hFile_), static_cast<QWidget*>(browse_)})
        w->setEnabled(save);
}

// Leaves bitNum at its default, because reading it can fail and show a message; Add fills it in
// through ReadInteger.
BitFields CBitDlg::Fields() const {
    BitFields f;
    f.name = S(name_->text());
    f.addrFlag = addrFlag_->isChecked();
    f.addr = S(addr_->text());
    f.volatileFlag = volatile_->isChecked();
    return f;
}

// Must run before the model generates, since edits to these fields are not passed on while the
// user types.
void CBitDlg::ReadSettings() {
    BitSettings& s = model_.settings;
    s.cFile = S(cFile_->text());
    s.hFile = S(hFile_->text());
    s.folder = S(folder_->text());
    s.save = save_->isChecked();
    s.byteType = S(byteType_->text());
    s.byteVarName = S(byteVar_->text());
}

void CBitDlg::FocusOn(Focus f) {
    CMyDialog::FocusOn(f, {{Focus::Name, name_},
                           {Focus::Addr, addr_},
                           {Focus::BitNum, bitNum_},
                           {Focus::ByteVarName, byteVar_}});
}

void CBitDlg::Add() {
    BitFields f = Fields();
    // A text that is no integer ends the attempt before the model sees the entry, with ReadInteger
    // having placed the focus.
    if (!ReadInteger(bitNum_, &f.bitNum, false)) return;
    const Focus focus = model_.Add(f);
    if (focus != Focus::None) return FocusOn(focus);
    list_->Show(model_.list);
    FocusField(name_);
}

int CBitDlg::GenerateCode() {
    ReadSettings();
    std::error_code ec;
    // The error_code form does not throw when the working directory cannot be read; it yields an
    // empty path, and the model then gets an empty string.
    const std::string cwd = std::filesystem::current_path(ec).string();
    // Here the model answers with a Focus, not a number, so the page turns it into a focus change
    // and returns 0 whatever the outcome.
    FocusOn(model_.GenerateCode(cwd));
    return 0;
}

void CBitDlg::ApplyLanguage() {
    SetLabelText(this, 1077, 110);
    SetLabelText(this, 1046, 3017);
    SetLabelText(this, 1078, 3018);
    SetLabelText(this, 1079, 3019);
    SetLabelText(this, 1080, 3020);
    SetLabelText(this, 1081, 3021);
    SetLabelText(this, 1019, 3000);
    SetLabelText(this, 1054, 3001);
    SetLabelText(this, 1082, 3022);
    SetLabelText(this, 1083, 3023);
    SetLabelText(this, 1023, 3007);
    SetLabelText(this, 1025, 3008);
    SetLabelText(this, 1028, 3009);
    SetLabelText(this, 1084, 3024);
    SetLabelText(this, 1085, 3025);
    list_->SetColumnTitle(0, Q(Text(1003)));
    list_->SetColumnTitle(1, "Volatile");
    list_->SetColumnTitle(2, Q(Text(1004)));
    list_->SetColumnTitle(3, Q(Text(1005)));
}

void CBitDlg::Modify(int row) {
    if (row < 0 || static_cast<size_t>(row) >= model_.list.size()) return;
    const BitFields f = model_.FieldsOf(row);
    ModifyDialog d(this, "Modify Bit");
    QLineEdit* name = Edit(&d, 1018, 255);
    QCheckBox* isVolatile = Check(&d, 1047, "Volatile");
    QCheckBox* addrFlag = Check(&d, 1019, Q(Text(3000)));
    CHexEdit* addr = Hex(&d, 1020, 4);
    QLineEdit* bit = Edit(&d, 1021);
    name->setText(Q(f.name));
    isVolatile->setChecked(f.volatileFlag);
    addrFlag->setChecked(f.addrFlag);
    addr->setText(Q(f.addr));
    bit->setText(QString::number(f.bitNum));
    // The same rule as the page's Enable, applied to the dialog's widgets. The pointers are
    // captured by value because the connection keeps the lambda after this scope's statement is
    // done.
    auto enable = [=] {
        const bool fixed = addrFlag->isChecked();
        addr->setEnabled(fixed);
        bit->setEnabled(fixed);
        isVolatile->setEnabled(!fixed);
        if (fixed) isVolatile->setChecked(true);
    };
    // Run once by hand, as the flag was set before the connection exists; an entry with a fixed
    // address thus opens with Volatile ticked and locked.
    enable();
    connect(addrFlag, &QCheckBox::toggled, &d, enable);
    QGridLayout* g = d.grid();
    g->addWidget(Label(&d, 1048, Q(Text(3002))), 0, 0);
    g->addWidget(name, 0, 1, 1, 4);
    g->addWidget(isVolatile, 1, 1);
    g->addWidget(addrFlag, 2, 1);
    g->addWidget(Label(&d, 1049, Q(Text(3001))), 3, 0);
    g->addWidget(Prefixed(&d, "0x", addr), 3, 1);
    g->addWidget(new QLabel(".", &d), 3, 2);
    g->addWidget(bit, 3, 3);
    g->addWidget(new QLabel("Bit", &d), 3, 4);
    const std::vector<std::string> names = model_.list.NamesWithout(row);
    // Filled only inside validate, so the entry stored after acceptance is exactly what the last
    // check read, including the bit number that ReadInteger parsed.
    BitFields result;
    d.validate = [&] {
        // The 0 stands in for the bit number until the next statement reads it from the field.
        result =
            BitFields{S(name->text()), addrFlag->isChecked(), S(addr->text()), 0, isVolatile->isChecked()};
        if (!ReadInteger(bit, &result.bitNum, false)) return false;
        const Focus focus = ValidateBit(result, names);
        CMyDialog::FocusOn(focus, {{Focus::Name, name}, {Focus::Addr, addr}, {Focus::BitNum, bit}});
        return focus == Focus::None;
    };
    if (d.exec() != QDialog::Accepted) return;
    model_.Replace(row, result);
    list_->Show(model_.list);
}

// ---- delay routines ----

CDelayDlg::CDelayDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1072);
    name_ = Edit(this, 1028, 255);
    type_ = TypeCombo(this, 1029, false, false);
    auto *add = Button(this, 1027), *del = Button(this, 1024), *delAll = Button(this, 1030);
    list_ = new EntryListView(this, 1031, 2);
    g->addWidget(Label(this, 1073), 0, 0);
    g->addWidget(name_, 0, 1);
    g->addWidget(Label(this, 1074), 0, 2);
    g->addWidget(type_, 0, 3);
    g->addWidget(Buttons(this, {add, del, delAll}), 0, 4);
    g->addWidget(list_, 1, 0, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    list_->SetWidths(2);
    // A starting suggestion; the combo's text is what Add reads, so the user may replace it.
    type_->setEditText("unsigned long");
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    ConnectListButtons(list_, &model_.list, del, delAll);
    ApplyLanguage();
}

// Only a type error leads to the type field. Otherwise the focus ends on the name, either because
// the name was refused or because the entry went in and the next one can be typed.
void CDelayDlg::Add() {
    const Focus f = model_.Add({S(name_->text()), S(type_->currentText())});
    if (f == Focus::Type) return FocusField(type_);
    if (f == Focus::None) list_->Show(model_.list);
    FocusField(name_);
}

void CDelayDlg::ApplyLanguage() {
    SetLabelText(this, 1072, 113);
    SetLabelText(this, 1073, 3011);
    SetLabelText(this, 1074, 3012);
    SetLabelText(this, 1027, 3007);
    SetLabelText(this, 1024, 3008);
    SetLabelText(this, 1030, 3009);
    list_->SetColumnTitle(0, Q(Text(1008)));
    list_->SetColumnTitle(1, Q(Text(1009)));
}

// ---- function skeleton ----

CFunctionDlg::CFunctionDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1086);
    returnType_ = TypeCombo(this, 1033, true);
    name_ = Edit(this, 1034, 255);
    addrFlag_ = Check(this, 1038);
    addr_ = Hex(this, 1039, 4);
    entryFlag_ = Check(this, 1040);
    paramType_ = TypeCombo(this, 1029);
    paramName_ = Edit(this, 1030);
    // This page uses a plain list widget and not EntryListView, so Add and Delete keep its rows in
    // step with model_.params themselves.
    params_ = new QListWidget(this);
    params_->setObjectName("1037");
    add_ = Button(this, 1027);
    delete_ = Button(this, 1024);
    g->addWidget(Label(this, 1087), 0, 0);
    g->addWidget(returnType_, 0, 1);
    g->addWidget(Label(this, 1073), 0, 2);
    g->addWidget(name_, 0, 3);
    g->addWidget(addrFlag_, 1, 0);
    g->addWidget(Prefixed(this, "0x", addr_), 1, 1);
    g->addWidget(entryFlag_, 1, 2);
    g->addWidget(Label(this, 1074), 2, 0);
    g->addWidget(paramType_, 2, 1);
    g->addWidget(Label(this, 1088), 2, 2);
    g->addWidget(paramName_, 2, 3);
    g->addWidget(Buttons(this, {add_, delete_}), 2, 4);
    g->addWidget(Label(this, 1089), 3, 0, Qt::AlignTop);
    g->addWidget(params_, 3, 1, 1, 4);
    g->setColumnStretch(3, 1);
    returnType_->setEditText("void");
    connect(add_, &QPushButton::clicked, this, [this] { Add(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(addrFlag_, &QCheckBox::toggled, this, [this] { Enable(); });
    // Ticking the entry flag also resets the return type to "void". Unticking opens the fields
    // again but does not bring back the type that stood there before.
    connect(entryFlag_, &QCheckBox::toggled, this, [this](bool on) {
        Enable();
        if (on) returnType_->setEditText("void");
    });
    ApplyLanguage();
    Enable();
}

// The address follows its own flag whatever the entry flag says. The entry flag locks the return
// type and all parameter widgets; parameters already added stay in the list and in the model.
void CFunctionDlg::Enable() {
    addr_->setEnabled(addrFlag_->isChecked());
    const bool open = !entryFlag_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(returnType_), static_cast<QWidget*>(paramType_),
                       static_cast<QWidget*>(paramName_), static_cast<QWidget*>(add_),
                       static_cast<QWidget*>(delete_), static_cast<QWidget*>(params_)})
        w->setEnabled(open);
}

void CFunctionDlg::Add() {
    const Focus f = model_.AddParam(S(paramType_->currentText()), S(paramName_->text()));
    if (f == Focus::ParamType) return FocusField(paramType_);
    // The model builds the parameter's text, and the page shows that same text as a new last row.
    // This keeps row n of the widget equal to element n of model_.params, which Delete depends on.
    if (f == Focus::None) params_->addItem(Q(model_.params.back()));
    FocusField(paramName_);
}

// Nothing happens unless the current row is also selected, because a list widget can have a
// current item that is not highlighted.
void CFunctionDlg::Delete() {
    const int index = params_->currentRow();
    if (index < 0 || !params_->currentItem() || !params_->currentItem()->isSelected()) return;
    // The model removes its element first and names the row to select next. That row is set only
    // after the item has left the widget, so it counts in the shortened list.
    const int next = model_.DeleteParam(index);
    // takeItem removes the item from the widget and gives up ownership, so it has to be deleted
    // here.
    delete params_->takeItem(index);
    params_->setCurrentRow(next);
}

// The parameters are missing here on purpose of order: Add and Delete write them to the model at
// once, while these fields are copied only at generation.
void CFunctionDlg::ReadSettings() {
    FunctionSettings& s = model_.settings;
    s.returnType = S(returnType_->currentText());
    s.name = S(name_->text());
    s.addrFlag = addrFlag_->isChecked();
    s.entryFlag = entryFlag_->isChecked();
    s.addr = S(addr_->text());
}

int CFunctionDlg::GenerateCode() {
    ReadSettings();
    // A refused name is the one answer that moves the focus; the return value is 0 in either case.
    if (model_.GenerateCode() == Focus::Name) FocusField(name_);
    return 0;
}

void CFunctionDlg::ApplyLanguage() {
    SetLabelText(this, 1086, 115);
    SetLabelText(this, 1087, 3026);
    SetLabelText(this, 1073, 3011);
    SetLabelText(this, 1038, 3036);
    SetLabelText(this, 1074, 3012);
    SetLabelText(this, 1088, 3027);
    SetLabelText(this, 1089, 3028);
    SetLabelText(this, 1040, 3029);
    SetLabelText(this, 1027, 3007);
    SetLabelText(this, 1024, 3008);
}

// ---- inline assembly ----

CAsmblockDlg::CAsmblockDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1071);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("1032");
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setTabChangesFocus(false);
    // Tab stops are set in pixels: with an average character width of 7 a tab reaches to the next
    // multiple of 56, which is eight columns in a fixed-width font.
    text_->setTabStopDistance(8 * text_->fontMetrics().averageCharWidth());
    // Routes the field's events through eventFilter below, which would otherwise not see its key
    // presses.
    text_->installEventFilter(this);
    g->addWidget(text_, 0, 0);
    ApplyLanguage();
}

// Returning true ends the handling of a key, so the text field never gets it; everything else goes
// on to the base class.
bool CAsmblockDlg::eventFilter(QObject* watched, QEvent* e) {
    // Tab types a tab into the field; Escape goes nowhere.
    if (watched == text_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only the bare key is taken, so Shift+Tab and other combinations keep their usual effect.
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier) {
            // Inserting at the cursor replaces selected text, as typing a character would.
            text_->textCursor().insertText("\t");
            return true;
        }
        // An unhandled Escape would travel up to the main window, which is a QDialog and closes on
        // that key.
        if (k->key() == Qt::Key_Escape) return true;
    }
    return CMyDialog::eventFilter(watched, e);
}

// The text goes to the model at generation only. toPlainText separates the lines with "\n".
int CAsmblockDlg::GenerateCode() {
    model_.text = S(text_->toPlainText());
    return model_.GenerateCode();
}

void CAsmblockDlg::ApplyLanguage() {
    SetLabelText(this, 1071, 114);
}

// ---- interrupt routines ----

CIsrDlg::CIsrDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1067);
    name_ = Edit(this, 1006, 255);
    vector_ = Hex(this, 1007, 0);
    addrFlag_ = Check(this, 1038);
    addr_ = Hex(this, 1039, 4);
    auto *add = Button(this, 1009), *del = Button(this, 1010), *delAll = Button(this, 1027);
    list_ = new EntryListView(this, 1005, 3);
    g->addWidget(Label(this, 1068), 0, 0);
    g->addWidget(name_, 0, 1);
    g->addWidget(Label(this, 1069), 0, 2);
    g->addWidget(Prefixed(this, "0x", vector_), 0, 3);
    g->addWidget(addrFlag_, 1, 0);
    g->addWidget(Prefixed(this, "0x", addr_), 1, 1);
    g->addWidget(Buttons(this, {add, del, delAll}), 1, 2, 1, 2);
    g->addWidget(list_, 2, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    list_->SetWidths(3);
    // The flag starts unticked and its signal reports changes only, so the first state is set
    // here.
    addr_->setEnabled(false);
    connect(addrFlag_, &QCheckBox::toggled, addr_, &QWidget::setEnabled);
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    ConnectListButtons(list_, &model_.list, del, delAll);
    list_->onOpen = [this](int row) { Modify(row); };
    ApplyLanguage();
}

IsrFields CIsrDlg::Fields() const {
    return {S(name_->text()), S(vector_->text()), addrFlag_->isChecked(), S(addr_->text())};
}

void CIsrDlg::FocusOn(Focus f) {
    // The model calls the address Location on this page, whereas the variable and bit pages use
    // Addr for theirs.
    CMyDialog::FocusOn(f, {{Focus::Name, name_}, {Focus::Vector, vector_}, {Focus::Location, addr_}});
}

void CIsrDlg::Add() {
    const Focus f = model_.Add(Fields());
    if (f != Focus::None) return FocusOn(f);
    list_->Show(model_.list);
    FocusField(name_);
}

void CIsrDlg::ApplyLanguage() {
    SetLabelText(this, 1067, 111);
    SetLabelText(this, 1068, 1006);
    SetLabelText(this, 1069, 3003);
    // Shares text 1007 with the third column's title; the extra argument supplies the colon for
    // the caption.
    SetLabelText(this, 1038, 1007, ":");
    SetLabelText(this, 1009, 3007);
    SetLabelText(this, 1010, 3008);
    SetLabelText(this, 1027, 3009);
    list_->SetColumnTitle(0, Q(Text(1006)));
    list_->SetColumnTitle(1, Q(Text(1010)));
    list_->SetColumnTitle(2, Q(Text(1007)));
}

void CIsrDlg::Modify(int row) {
    if (row < 0 || static_cast<size_t>(row) >= model_.list.size()) return;
    const IsrFields f = model_.FieldsOf(row);
    ModifyDialog d(this, "Modify ISR");
    QLineEdit* name = Edit(&d, 1006);
    CHexEdit* vector = Hex(&d, 1007, 4);
    QCheckBox* addrFlag = Check(&d, 1038, Q(Text(3000)));
    CHexEdit* addr = Hex(&d, 1039, 4);
    name->setText(Q(f.name));
    vector->setText(Q(f.vector));
    addrFlag->setChecked(f.addrFlag);
    addr->setText(Q(f.addr));
    addr->setEnabled(f.addrFlag);
    connect(addrFlag, &QCheckBox::toggled, addr, &QWidget::setEnabled);
    QGridLayout* g = d.grid();
    g->addWidget(Label(&d, 1052, Q(Text(3002))), 0, 0);
    g->addWidget(name, 0, 1);
    g->addWidget(Label(&d, 1053, Q(Text(3003))), 1, 0);
    g->addWidget(Prefixed(&d, "0x", vector), 1, 1);
    g->addWidget(addrFlag, 2, 1);
    g->addWidget(Label(&d, 1054, Q(Text(3001))), 3, 0);
    g->addWidget(Prefixed(&d, "0x", addr), 3, 1);
    const std::vector<std::string> names = model_.list.NamesWithout(row);
    // Vectors are checked like names: the entry's own is left out so it can be kept.
    const std::vector<std::string> vectors = model_.VectorsWithout(row);
    auto fields = [&] {
        return IsrFields{S(name->text()), S(vector->text()), addrFlag->isChecked(), S(addr->text())};
    };
    d.validate = [&] {
        const Focus focus = ValidateIsr(fields(), names, vectors);
        CMyDialog::FocusOn(focus, {{Focus::Name, name}, {Focus::Vector, vector}, {Focus::Location, addr}});
        return focus == Focus::None;
    };
    if (d.exec() != QDialog::Accepted) return;
    // The fields are read again here, which gives the values just validated, since the dialog has
    // closed and nothing changes them in between.
    model_.Replace(row, fields());
    list_->Show(model_.list);
}

// ---- variables in an address range ----

CRangeSymbolDlg::CRangeSymbolDlg(QWidget* parent) : CMyDialog(parent) {
    QGridLayout* g = Group(this, 1063);
    start_ = Hex(this, 1059, 4);
    end_ = Hex(this, 1060, 4);
    type_ = TypeCombo(this, 1057);
    length_ = Edit(this, 1058);
    name_ = Edit(this, 1048, 255);
    auto *add = Button(this, 1015), *del = Button(this, 1017), *delAll = Button(this, 1027);
    list_ = new EntryListView(this, 1014, 3);
    // The model's limits are shown as starting values. Changes made here reach it only in
    // GenerateCode, so Add works with the limits the model had before.
    start_->setText(Q(model_.start));
    end_->setText(Q(model_.end));
    // Gives Add a valid integer from the start when the chosen type leaves the length open.
    length_->setText("1");
    g->addWidget(Label(this, 1064), 0, 0);
    g->addWidget(Row(this, {new QLabel("0x"), start_, new QLabel("~ 0x"), end_}), 0, 1, 1, 3);
    g->addWidget(Label(this, 1056), 1, 0);
    g->addWidget(type_, 1, 1);
    g->addWidget(Label(this, 1065), 1, 2);
    g->addWidget(Row(this, {length_, Label(nullptr, 1066)}), 1, 3);
    g->addWidget(Label(this, 1052), 2, 0);
    g->addWidget(name_, 2, 1);
    g->addWidget(Buttons(this, {add, del, delAll}), 2, 2, 1, 2);
    g->addWidget(list_, 3, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    list_->SetWidths(3);
    // currentTextChanged covers both choosing an entry and typing a type by hand, so the length
    // follows in either case.
    connect(type_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ApplyTypeLength(t, length_); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    ConnectListButtons(list_, &model_.list, del, delAll);
    list_->onOpen = [this](int row) { Modify(row); };
    ApplyLanguage();
}

// Negative lengths are refused right here, before the model is asked; 0 gets past this step and is
// left to the model.
void CRangeSymbolDlg::Add() {
    TypedFields f{S(type_->currentText()), 0, S(name_->text())};
    if (!ReadInteger(length_, &f.length, true)) return;
    const Focus focus = model_.Add(f);
    if (focus == Focus::Type) return FocusField(type_);
    if (focus == Focus::None) list_->Show(model_.list);
    FocusField(name_);
}

// Hands over the two limits as text and returns the model's own result.
int CRangeSymbolDlg::GenerateCode() {
    model_.start = S(start_->text());
    model_.end = S(end_->text());
    return model_.GenerateCode();
}

void CRangeSymbolDlg::ApplyLanguage() {
    SetLabelText(this, 1063, 116);
    SetLabelText(this, 1064, 3006);
    SetLabelText(this, 1056, 3004);
    SetLabelText(this, 1065, 3010);
    SetLabelText(this, 1066, 3005);
    SetLabelText(this, 1052, 3002);
    SetLabelText(this, 1015, 3007);
    SetLabelText(this, 1017, 3008);
    SetLabelText(this, 1027, 3009);
    list_->SetColumnTitle(0, Q(Text(1000)));
    list_->SetColumnTitle(1, Q(Text(1011)));
    list_->SetColumnTitle(2, Q(Text(1001)));
}

void CRangeSymbolDlg::Modify(int row) {
    if (row < 0 || static_cast<size_t>(row) >= model_.list.size()) return;
    ModifyDialog d(this, "Modify Symbol");
    const TypedEditors e = AddTypedEditors(d, model_.FieldsOf(row));
    const std::vector<std::string> names = model_.list.NamesWithout(row);
    // Collects the checked values in ReadTypedEditors; it is stored only if the dialog is
    // accepted.
    TypedFields result;
    d.validate = [&] { return ReadTypedEditors(e, names, &result); };
    if (d.exec() != QDialog::Accepted) return;
    model_.Replace(row, result);
    list_->Show(model_.list);
}

// ---- chip list ----

ChipCombo::ChipCombo(QWidget* parent, const std::vector<std::string>& chips) : QComboBox(parent) {
    setObjectName("1096");
    setEditable(true);
    // Typed text must not become an entry, because the list stands for the chips that were found;
    // Qt's own completer is turned off so it does not compete with the handler below.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    for (const std::string& c : chips)
        addItem(Q(c));
    // Adding the first item makes it current, so the choice is cleared to start without a chip.
    setCurrentIndex(-1);
    // activated comes from the user's choice only; setCurrentIndex in the code below and in
    // ShowChip does not cause another report.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onChip) onChip(S(itemText(index)));
    });
    // Completes to the first entry that starts with the typed text, ignoring case. With the
    // entries AB12 and AB34, typing "AB3" leaves the caret at 3 and shows AB34. setSelection(4,
    // -1) then marks the last character backwards, so the caret stays at 3 and the next key
    // replaces the "4". setText does not fire textEdited, so this does not call itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        const int caret = lineEdit()->cursorPosition();
        int found = -1;
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) found = i;
        // An empty text is a prefix of each entry and would pick the first one, so it is tested on
        // its own.
        if (found < 0 || typed.isEmpty()) {
            if (onChip) onChip({});
            return;
        }
        const QString full = itemText(found);
        setCurrentIndex(found);
        lineEdit()->setText(full);
        lineEdit()->setSelection(full.size(), caret - static_cast<int>(full.size()));
        if (onChip) onChip(S(full));
    });
}

// Shows a chip chosen by the program or reported back by the owner. The search ignores case, and a
// listed chip appears in the list's spelling; a name that is not listed is shown as given.
void ChipCombo::ShowChip(const std::string& name) {
    const int entry = findText(Q(name), Qt::MatchFixedString);
    // While typing, onChip leads back here through the owner. The completed text then already
    // equals the entry, and setting it again would drop the selection that the next key is meant
    // to overwrite.
    const QString shown = entry >= 0 ? itemText(entry) : Q(name);
    // A completed entry keeps its highlighted rest.
    if (lineEdit()->text() == shown) return;
    if (entry >= 0) setCurrentIndex(entry);
    setEditText(shown);
}

// ---- variables in RAM banks ----

CBankDlg::CBankDlg(QWidget* parent) : CMyDialog(parent) {
    // The folders have to be in the model before the combo is built, because ListChips reads them
    // a few lines down.
    model_.m_chipDirs = ChipFolders(InstallFolder());
    QGridLayout* g = Group(this, 1095);
    chip_ = new ChipCombo(this, ListChips(model_.m_chipDirs));
    bank_ = new QComboBox(this);
    bank_->setObjectName("1099");
    range_ = Label(this, 1101);
    type_ = TypeCombo(this, 1011);
    length_ = Edit(this, 1058);
    name_ = Edit(this, 1012);
    auto *add = Button(this, 1015), *del = Button(this, 1017), *delAll = Button(this, 1027);
    list_ = new EntryListView(this, 1098, 4);
    // An integer from the start, so that Add is not stopped at the length when the user leaves it
    // alone.
    length_->setText("0");
    g->addWidget(Label(this, 1097, "MCU:"), 0, 0);
    g->addWidget(chip_, 0, 1);
    g->addWidget(new QLabel("Bank:", this), 0, 2);
    g->addWidget(bank_, 0, 3);
    g->addWidget(range_, 0, 4, 1, 2);
    g->addWidget(Label(this, 1056), 1, 0);
    g->addWidget(type_, 1, 1);
    g->addWidget(Label(this, 1065), 1, 2);
    g->addWidget(Row(this, {length_, Label(nullptr, 1066)}), 1, 3);
    g->addWidget(Label(this, 1052), 1, 4);
    g->addWidget(name_, 1, 5);
    g->addWidget(Buttons(this, {add, del, delAll}), 2, 0, 1, 6);
    g->addWidget(list_, 3, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(5, 1);
    list_->SetWidths(4);
    // Empty names are ignored, so while the typed text fits no chip the page keeps the banks
    // loaded last.
    chip_->onChip = [this](const std::string& name) {
        if (!name.empty()) LoadChip(name);
    };
    connect(bank_, &QComboBox::activated, this,
            [this] { range_->setText(Q(model_.RangeLabel(ParseNumber(S(bank_->currentText()))))); });
    connect(type_, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ApplyTypeLength(t, length_); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    ConnectListButtons(list_, &model_.list, del, delAll);
    list_->onOpen = [this](int row) { Modify(row); };
    ApplyLanguage();
}

// On failure the combo and the bank list are left alone and false is returned. On success the name
// is shown first and the banks are rebuilt from the model.
bool CBankDlg::LoadChip(const std::string& name) {
    if (!model_.LoadChip(name)) return false;
    chip_->ShowChip(name);
    ShowBanks();
    return true;
}

void CBankDlg::ShowBanks() {
    // Without this the banks of the chip before would stay in front of the new ones.
    bank_->clear();
    for (const std::string& b : model_.bankList)
        bank_->addItem(Q(b));
    // With no banks the index is -1, so currentText is empty and Add passes an empty bank.
    bank_->setCurrentIndex(model_.bankList.empty() ? -1 : 0);
    // Setting the index in code does not fire activated, so the range label is brought up to date
    // here as well.
    range_->setText(Q(model_.RangeLabel(0)));
}

void CBankDlg::Add() {
    // The bank goes in as the combo's text, just as the model listed it.
    BankFields f{S(type_->currentText()), 0, S(name_->text()), S(bank_->currentText())};
    if (!ReadInteger(length_, &f.length, false)) return;
    const Focus focus = model_.Add(f);
    if (focus == Focus::Type) return FocusField(type_);
    if (focus == Focus::None) list_->Show(model_.list);
    FocusField(name_);
}

void CBankDlg::ApplyLanguage() {
    SetLabelText(this, 1095, 118);
    SetLabelText(this, 1056, 3004);
    SetLabelText(this, 1065, 3010);
    SetLabelText(this, 1066, 3005);
    SetLabelText(this, 1052, 3002);
    SetLabelText(this, 1015, 3007);
    SetLabelText(this, 1017, 3008);
    SetLabelText(this, 1027, 3009);
    list_->SetColumnTitle(0, Q(Text(1000)));
    list_->SetColumnTitle(1, Q(Text(1011)));
    list_->SetColumnTitle(2, Q(Text(1001)));
    list_->SetColumnTitle(3, "Bank");
}

// Works like the address-range page's Modify, with the bank as an extra field. The banks offered
// are those of the chip loaded now, which need not be the one loaded when the entry was added.
void CBankDlg::Modify(int row) {
    if (row < 0 || static_cast<size_t>(row) >= model_.list.size()) return;
    const BankFields f = model_.FieldsOf(row);
    ModifyDialog d(this, "Modify Symbol");
    const TypedEditors e = AddTypedEditors(d, f);
    auto* bank = new QComboBox(&d);
    bank->setObjectName("1099");
    QStringList banks;
    for (const std::string& b : model_.bankList)
        banks << Q(b);
    banks.sort(); // the dialog's list sorts its entries
    bank->addItems(banks);
    // addItems makes the first bank current; clearing it means that a bank not found below shows
    // as no choice.
    bank->setCurrentIndex(-1);
    // Takes the first entry that begins with the stored bank. Because the list is sorted as text,
    // a shorter string comes before longer ones with the same start: a stored "1" finds "1" before
    // "10".
    for (int i = 0; i < bank->count(); ++i)
        if (bank->itemText(i).startsWith(Q(f.bank))) {
            bank->setCurrentIndex(i);
            break;
        }
    d.grid()->addWidget(new QLabel("Bank:", &d), 3, 0);
    d.grid()->addWidget(bank, 3, 1);
    const std::vector<std::string> names = model_.list.NamesWithout(row);
    BankFields result;
    // The bank is set apart from the rest. ReadTypedEditors assigns through a TypedFields pointer,
    // which replaces only the type, length and name and leaves the bank as it stands.
    d.validate = [&] {
        result.bank = S(bank->currentText());
        return ReadTypedEditors(e, names, &result);
    };
    if (d.exec() != QDialog::Accepted) return;
    model_.Replace(row, result);
    list_->Show(model_.list);
}

// ---- the banks' check boxes ----

CContainBanksDlg::CContainBanksDlg(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setObjectName("155");
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The content keeps the size that CreateBoxes gives it, and the scroll range follows from
    // that; a resizable widget would be fitted to the visible area instead.
    setWidgetResizable(false);
    content_->resize(1, 1);
    // The scroll area takes ownership of the content, and the boxes on it go with it.
    setWidget(content_);
    // Lines move 5 pixels, pages half the visible part, on both bars.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setSingleStep(5);
        // At this signal the slider position has moved but value() still holds the old one, so the
        // new target can be worked out from it: value 100 and a page step of 80 give 140 instead
        // of 180. Qt keeps the position within the bar's range.
        connect(bar, &QAbstractSlider::actionTriggered, bar, [bar](int action) {
            if (action == QAbstractSlider::SliderPageStepAdd)
                bar->setSliderPosition(bar->value() + bar->pageStep() / 2);
            if (action == QAbstractSlider::SliderPageStepSub)
                bar->setSliderPosition(bar->value() - bar->pageStep() / 2);
        });
    }
}

// Replaces all boxes. They are kept in the order of model.boxes, because the owner pairs the two
// by index when it reads the ticks. They start hidden and unticked; the owner shows and ticks them
// afterwards.
void CContainBanksDlg::CreateBoxes(const BankPanelModel& model, const QFont& font) {
    for (QCheckBox* b : boxes_)
        delete b;
    boxes_.clear();
    for (const BankPanelModel::Box& box : model.boxes) {
        auto* b = new QCheckBox(Q(box.caption), content_);
        b->setObjectName(QString::number(box.id));
        b->setGeometry(box.left, box.top, box.width, box.height);
        b->setFont(font);
        b->hide();
        // clicked reports the user only, so ticking boxes from code does not come back here. The
        // handler behind onClicked must not call CreateBoxes, which would delete the very box
        // whose signal is still running.
        connect(b, &QCheckBox::clicked, this, [this] {
            if (!parentWidget()) {
                ShowMessage("获得父窗口句柄失败！,void CContainBanksDlg::OnButtonClick(unsigned btnID)");
                return;
            }
            const bool all =
                std::all_of(boxes_.begin(), boxes_.end(), [](QCheckBox* c) { return c->isChecked(); });
            if (onClicked) onClicked(all);
        });
        boxes_.push_back(b);
    }
    // The size comes from the model along with the boxes' positions, since no layout measures
    // them; the view then returns to the top left.
    content_->resize(model.contentRight, model.contentBottom);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

// ---- clearing RAM banks ----

CAutoGenRAMResetProgramDlg::CAutoGenRAMResetProgramDlg(QWidget* parent) : CMyDialog(parent) {
    // The install folder is set first, as the chip folders derive from it and the chip list in
    // turn from those.
    model_.m_installDir = InstallFolder();
    model_.m_chipDirs = ChipFolders(model_.m_installDir);
    QGridLayout* g = Group(this, 1102);
    m_comboChip = new ChipCombo(this, ListChips(model_.m_chipDirs));
    m_btnSelectAll = Check(this, 1104);
    m_pBankPanel = new CContainBanksDlg(this);
    m_pBankPanel->setFixedSize(500, 120);
    g->addWidget(Label(this, 1106, "MCU:"), 0, 0);
    g->addWidget(m_comboChip, 0, 1);
    g->addWidget(m_btnSelectAll, 1, 1);
    g->addWidget(m_pBankPanel, 2, 1, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    m_btnSelectAll->setChecked(true);
    m_comboChip->onChip = [this](const std::string& name) {
        // Runs on each edit of the chip text as well as on a pick. Text that fits no chip, or a
        // chip that cannot be selected, empties the chip data and the panel, so the boxes never
        // belong to a chip other than the one named.
        if (name.empty() || !SelectChip(name)) {
            model_.ClearChipData();
            FillBankPanel();
        }
    };
    // Uses clicked, so a setChecked from code, as in SelectChip or the panel's handler, does not
    // tick or untick the boxes. The loop sets the boxes silently, hence the explicit ReadTicks.
    connect(m_btnSelectAll, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* b : m_pBankPanel->boxes())
            b->setChecked(on);
        ReadTicks();
    });
    // The select-all box follows the boxes: unticking one clears it, ticking the last one missing
    // sets it again.
    m_pBankPanel->onClicked = [this](bool all) {
        m_btnSelectAll->setChecked(all);
        ReadTicks();
    };
    ApplyLanguage();
}

// On failure the panel is rebuilt from whatever the model then holds, the combo text stays, and
// the caller decides whether to clear the data.
bool CAutoGenRAMResetProgramDlg::SelectChip(const std::string& chip) {
    if (!model_.SelectChip(chip)) {
        FillBankPanel();
        return false;
    }
    m_comboChip->ShowChip(chip);
    // Has to come before FillBankPanel, which copies this state to each new box; a newly chosen
    // chip thus starts with all banks ticked.
    m_btnSelectAll->setChecked(true);
    FillBankPanel();
    return true;
}

// Rebuilds the panel from the model, borrowing the select-all box's font so the captions match.
// The ticks come from that box and not from the model, and are then written back so both agree.
void CAutoGenRAMResetProgramDlg::FillBankPanel() {
    m_pBankPanel->CreateBoxes(model_.panel, m_btnSelectAll->font());
    for (QCheckBox* b : m_pBankPanel->boxes()) {
        b->show();
        b->setChecked(m_btnSelectAll->isChecked());
    }
    ReadTicks();
}

// Copies the ticks into the model by position. Stopping at the shorter of the two lists keeps the
// index valid in both.
void CAutoGenRAMResetProgramDlg::ReadTicks() {
    const std::vector<QCheckBox*>& boxes = m_pBankPanel->boxes();
    for (size_t i = 0; i < boxes.size() && i < model_.panel.boxes.size(); ++i)
        model_.panel.boxes[i].checked = boxes[i]->isChecked();
}

int CAutoGenRAMResetProgramDlg::GenerateCode() {
    // Repeated just before generating so that the model works with the ticks now on screen.
    ReadTicks();
    // The chip is passed as the text in the combo, which may be something typed that matches no
    // entry.
    return model_.GenerateCode(S(m_comboChip->currentText()));
}

void CAutoGenRAMResetProgramDlg::ApplyLanguage() {
    SetLabelText(this, 1102, 119);
    SetLabelText(this, 1104, 3037);
}

} // namespace snippetgen
