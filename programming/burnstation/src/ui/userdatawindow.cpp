/*
 * Lets the user describe up to three data fields for the chip, a field being filled from a
 * preloaded file, an expression or a sum. The model holds the state: Take() copies the typed text
 * of a field into it and Sync() draws the fields from it, in that order, since drawing may
 * overwrite text not yet taken. Two small dialogs produce the expression text, and a third lists a
 * field's values and can cut them to a range. Preview and OK take the three fields first and then
 * let the model judge them.
 */
#include "burnstation/userdatawindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "burnstation/expression.h"
#include "burnstation/smalldialogs.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The box is connected to the virtual QDialog::accept, so OK runs the accept() of the dialog
// passed in. That is how the windows below check their input before they close.
QDialogButtonBox* OkCancelButtons(QDialog* d, CProgrammerApp& app) {
    auto* box = new QDialogButtonBox(d);
    auto* ok = box->addButton(Q(app.TranslateText("OK")), QDialogButtonBox::AcceptRole);
    ok->setObjectName("ctl1");
    ok->setDefault(true);
    box->addButton(Q(app.TranslateText("Cancel")), QDialogButtonBox::RejectRole)->setObjectName("ctl2");
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// The pattern allows zero digits as well, so the box can be emptied while editing; Take() then
// reads the empty text as 0. With 6 digits the largest value is FFFFFF.
QLineEdit* HexEdit(QWidget* parent, int digits) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,%1}").arg(digits)), e));
    return e;
}

}  // namespace

// ---- the expression keypad ----

ExpressionKeypadWindow::ExpressionKeypadWindow(CProgrammerApp& app, const std::string& expression, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName("ExpressionKeypad");
    setWindowTitle(Q(app.TranslateText("Math Expression Input Dialog")));
    auto* layout = new QVBoxLayout(this);
    edit_ = new QLineEdit(Q(expression), this);
    edit_->setObjectName("ctl1174");
    // Read-only keeps the keyboard out: after the starting expression, the text changes by the
    // keypad's buttons alone.
    edit_->setReadOnly(true);
    layout->addWidget(edit_);
    auto* keys = new QGridLayout;
    const char* const rows[4][5] = {{"7", "8", "9", "(", ")"},
                                    {"4", "5", "6", "*", "/"},
                                    {"1", "2", "3", "+", "-"},
                                    {"0", "N", "<<", ">>", "BS"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const QString key = rows[r][c];
            auto* b = new QPushButton(key, this);
            b->setObjectName("key" + key);
            // A push button in a dialog is an auto-default button by nature and would catch Enter
            // while it has the focus. Switched off here, Enter stays with OK.
            b->setAutoDefault(false);
            keys->addWidget(b, r, c);
            connect(b, &QPushButton::clicked, this, [this, key] {
                const std::string t = edit_->text().toStdString();
                // The key's caption is also the text it adds: "N" followed by "<<" gives "N<<". BS
                // is the exception and hands the text to ExpressionBackspace(), which decides how
                // much to drop.
                edit_->setText(key == "BS" ? Q(ExpressionBackspace(t)) : Q(t) + key);
            });
        }
    auto* clear = new QPushButton("CE", this);
    clear->setObjectName("keyCE");
    clear->setAutoDefault(false);
    keys->addWidget(clear, 4, 4);
    connect(clear, &QPushButton::clicked, edit_, &QLineEdit::clear);
    layout->addLayout(keys);
    layout->addWidget(OkCancelButtons(this, app));
}

std::string ExpressionKeypadWindow::expression() const { return edit_->text().toStdString(); }

// An empty message from the check means the expression is accepted. With a message the dialog
// stays open and the text stays as it is, so the user can go on from there.
void ExpressionKeypadWindow::accept() {
    const std::string message = CheckKeypadExpression(expression(), nullptr);
    if (!message.empty()) {
        HookedMessageBox(app_, app_.TranslateText(message), app_.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

// ---- the step picker ----

ExpressionSelectWindow::ExpressionSelectWindow(CProgrammerApp& app, const std::string& expression, QPoint at,
                                               QWidget* parent)
    : QDialog(parent), app_(app), expression_(expression) {
    setObjectName("ExpressionSelect");
    setWindowTitle(Q(app.TranslateText("Expression Select")));
    // The sign is looked for at the second character, after the N: "N-5" opens with the minus line
    // filled, "N+5" with the plus line. The size test keeps an empty or one-letter expression from
    // being read past its end; such a text counts as plus.
    plus_ = !(expression.size() > 1 && expression[1] == '-');
    const QString step = Q(StepOf(expression));
    auto* layout = new QGridLayout(this);
    auto* plus = new QPushButton("N+", this);
    plus->setObjectName("plus");
    plus->setAutoDefault(false);
    auto* minus = new QPushButton("N-", this);
    minus->setObjectName("minus");
    minus->setAutoDefault(false);
    plusStep_ = new QLineEdit(plus_ ? step : QString(), this);
    plusStep_->setObjectName("ctl1460");
    minusStep_ = new QLineEdit(plus_ ? QString() : step, this);
    minusStep_->setObjectName("ctl1461");
    // Three characters are enough for 255, the largest step the message in Take() allows.
    for (QLineEdit* e : {plusStep_, minusStep_}) e->setMaxLength(3);
    layout->addWidget(plus, 0, 0);
    layout->addWidget(plusStep_, 0, 1);
    layout->addWidget(minus, 1, 0);
    layout->addWidget(minusStep_, 1, 1);
    layout->addWidget(OkCancelButtons(this, app), 2, 0, 1, 2);
    // Calls the base accept by its full name. The overriding accept() would run Take() again with
    // the direction the dialog was opened with, and a click on N- in a dialog opened for "N+1"
    // would then read the plus box.
    connect(plus, &QPushButton::clicked, this, [this] {
        if (Take(true)) QDialog::accept();
    });
    connect(minus, &QPushButton::clicked, this, [this] {
        if (Take(false)) QDialog::accept();
    });
    // The Cancel button closes it; Escape does not.
    if (auto* box = findChild<QDialogButtonBox*>())
        connect(box, &QDialogButtonBox::rejected, this, [this] { QDialog::reject(); });
    // The final height is needed before the move, because the window is placed by its lower edge,
    // 40 pixels above the given point. For a point at y 500 and a height of 120 the top comes to
    // 340.
    adjustSize();
    move(at.x(), at.y() - 40 - height());
}

// Builds the expression for one direction from that direction's box. expression_ is replaced after
// the step has been accepted, so a refused number leaves the earlier expression in place for the
// caller.
bool ExpressionSelectWindow::Take(bool plus) {
    const std::string e = StepExpression(plus, (plus ? plusStep_ : minusStep_)->text().trimmed().toStdString());
    if (e.empty()) {
        HookedMessageBox(app_, app_.TranslateText("Please fill in the integer between 0 and 255"),
                         app_.TranslateText("Input Error"), plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    expression_ = e;
    return true;
}

// OK and Enter have no direction of their own, so they use the one found in the expression at the
// start.
void ExpressionSelectWindow::accept() {
    if (Take(plus_)) QDialog::accept();
}

// ---- the preloaded values ----

PreloadCheckWindow::PreloadCheckWindow(CProgrammerApp& app, const std::vector<uint32_t>& values, int size,
                                       bool numbering, QWidget* parent)
    : QDialog(parent), values_(values) {
    setObjectName("PreloadCheck");
    setWindowTitle(Q(app.TranslateText("Check Value of Preloaded File")));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    list->setObjectName("ctl1220");
    list->setFont(QFont("Monospace"));
    // Lines are numbered from 1, the same numbers that the start and end boxes below use.
    for (size_t i = 0; i < values.size(); ++i) list->addItem(Q(PreloadValueLine(int(i + 1), values[i], size, numbering)));
    layout->addWidget(list);
    // Without numbering the two boxes are not made, and accept() takes the missing start box as
    // the sign to leave the values whole.
    if (numbering) {
        // At least 1 even for an empty list, so that the clamps below keep a lower bound that is
        // not above the upper one.
        const int count = std::max(int(values.size()), 1);
        auto* range = new QHBoxLayout;
        start_ = new QSpinBox(this);
        start_->setObjectName("ctl1508");
        end_ = new QSpinBox(this);
        end_->setObjectName("ctl1509");
        // Typing may go past the ends: the number typed is brought back into its range.
        for (QSpinBox* s : {start_, end_}) s->setRange(1, 0xFFFF);
        // Both starting values are set before the handlers are connected; otherwise the first
        // would be limited by an end box that has not got its value yet.
        start_->setValue(1);
        end_->setValue(count);
        // The start stays at least 1 and not above the end; the end at most the count and not below the start.
        connect(start_, &QSpinBox::valueChanged, this, [this](int v) {
            // Setting the value from its own change signal would call this handler again, so the
            // box is silenced until the handler returns.
            const QSignalBlocker quiet(start_);
            start_->setValue(std::clamp(v, 1, end_->value()));
        });
        connect(end_, &QSpinBox::valueChanged, this, [this, count](int v) {
            const QSignalBlocker quiet(end_);
            // With 10 values and a start of 3, an end of 99 becomes 10 and an end of 2 becomes 3.
            // The inner minimum keeps the lower bound from passing the count, for which std::clamp
            // has no defined result.
            end_->setValue(std::clamp(v, std::min(start_->value(), count), count));
        });
        range->addWidget(new QLabel(Q(app.TranslateText("Start NO.")), this));
        range->addWidget(start_);
        range->addWidget(new QLabel(Q(app.TranslateText("End NO.")), this));
        range->addWidget(end_);
        layout->addLayout(range);
    }
    auto* buttons = OkCancelButtons(this, app);
    buttons->setCenterButtons(!numbering);
    layout->addWidget(buttons);
    resize(300, 380);
}

// Cuts the list to the chosen range, both ends included. Start 3 and end 5 are positions 2 to 4,
// so the copy runs from begin + 2 up to, but not including, begin + 5. An empty list is left out,
// as it has no first value to start from.
void PreloadCheckWindow::accept() {
    if (start_ && !values_.empty()) {
        const size_t s = size_t(start_->value()), e = std::min(size_t(end_->value()), values_.size());
        values_ = std::vector<uint32_t>(values_.begin() + long(s - 1), values_.begin() + long(std::max(e, s)));
    }
    QDialog::accept();
}

// ---- User Specified Data ----

UserDataWindow::UserDataWindow(CProgrammerApp& app, CUserDataDlg& model, QWidget* parent)
    : QDialog(parent), app_(app), model_(model) {
    setObjectName("CUserDataDlg");
    setWindowTitle(Q(app.TranslateText("User Specified Data")));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    for (size_t i = 0; i < kUserDataFields; ++i) {
        Build(i, this);
        row->addWidget(fields_[i].box);
    }
    layout->addLayout(row);
    auto* bottom = new QHBoxLayout;
    // "Real": the values IC after IC as the setting would give them.
    preview_ = new QPushButton("&" + Q(app.TranslateText("Preview")), this);
    preview_->setObjectName("Real");
    preview_->setAutoDefault(false);
    connect(preview_, &QPushButton::clicked, this, [this] { Preview(); });
    bottom->addWidget(preview_);
    bottom->addStretch();
    bottom->addWidget(OkCancelButtons(this, app));
    layout->addLayout(bottom);
    // Comes last because it touches the controls of the three fields, which have to exist by then.
    Sync();
}

// Makes one field's controls and connects them. r is the grid row being filled: it moves on with
// the last widget of a row, so the order of the calls is the layout from top to bottom.
void UserDataWindow::Build(size_t i, QWidget* parent) {
    static const char* const kNames[] = {"First", "Second", "Third"};
    FieldControls& c = fields_[i];
    auto tr = [this](const char* t) { return Q(app_.TranslateText(t)); };
    c.box = new QGroupBox(parent);
    c.box->setObjectName(QStringLiteral("field%1").arg(i));
    auto* g = new QGridLayout(c.box);
    int r = 0;
    c.present = new QCheckBox(tr(kNames[i]), c.box);
    c.present->setObjectName("present");
    g->addWidget(c.present, r++, 0, 1, 3);
    // Puts the caption in column 0 and leaves r alone, so the control added next lands beside it
    // and moves the row on.
    auto label = [&](const char* text) { g->addWidget(new QLabel(tr(text), c.box), r, 0); };
    label("Area");
    c.area = new QComboBox(c.box);
    c.area->setObjectName("area");
    // The translated name is shown and the plain one kept as data. The order matters too, since a
    // choice goes to the model as its position in AreaChoices().
    for (const std::string& a : model_.AreaChoices()) c.area->addItem(tr(a.c_str()), Q(a));
    g->addWidget(c.area, r++, 1, 1, 2);
    label("Start Address");
    c.offset = HexEdit(c.box, 6);
    c.offset->setObjectName("offset");
    g->addWidget(c.offset, r, 1);
    g->addWidget(new QLabel("H", c.box), r++, 2);
    label("Length");
    c.length = new QComboBox(c.box);
    c.length->setObjectName("length");
    // Position n - 1 stands for n bytes; Sync() counts on this when it selects by lengthBytes - 1.
    for (int n = 1; n <= 4; ++n) c.length->addItem(QStringLiteral("%1 Byte").arg(n), n);
    g->addWidget(c.length, r++, 1, 1, 2);
    label("Packing");
    c.packing = new QComboBox(c.box);
    c.packing->setObjectName("packing");
    g->addWidget(c.packing, r++, 1, 1, 2);
    c.checkEmpty = new QCheckBox(tr("Check Empty"), c.box);
    c.checkEmpty->setObjectName("checkEmpty");
    g->addWidget(c.checkEmpty, r++, 0, 1, 3);

    // A group for each field box, so that choosing a source in one field leaves the choices of the
    // others alone.
    auto* sources = new QButtonGroup(c.box);
    c.preload = new QRadioButton(tr("Preload File"), c.box);
    c.preload->setObjectName("sourcePreload");
    c.expression = new QRadioButton(tr("Use Expression"), c.box);
    c.expression->setObjectName("sourceExpression");
    c.sum = new QRadioButton(tr("SUM"), c.box);
    c.sum->setObjectName("sourceSum");
    for (QRadioButton* b : {c.preload, c.expression, c.sum}) sources->addButton(b);

    g->addWidget(c.preload, r++, 0, 1, 3);
    c.file = new QLineEdit(c.box);
    c.file->setObjectName("file");
    c.file->setReadOnly(true);
    g->addWidget(c.file, r++, 0, 1, 3);
    c.open = new QPushButton(tr("OpenFile"), c.box);
    c.open->setObjectName("open");
    c.checkValue = new QPushButton(tr("CheckValue"), c.box);
    // The number follows the field: 1158, 1159 and 1160.
    c.checkValue->setObjectName(QStringLiteral("ctl%1").arg(1158 + i));
    g->addWidget(c.open, r, 0);
    g->addWidget(c.checkValue, r++, 1, 1, 2);

    g->addWidget(c.expression, r++, 0, 1, 3);
    g->addWidget(new QLabel(tr("Exp ="), c.box), r, 0);
    c.exp = new QLineEdit(c.box);
    c.exp->setObjectName("exp");
    c.exp->setReadOnly(true);
    g->addWidget(c.exp, r++, 1, 1, 2);
    c.select = new QPushButton(tr("Select"), c.box);
    c.select->setObjectName("select");
    c.keypad = new QPushButton(tr("Expression"), c.box);
    c.keypad->setObjectName("keypad");
    g->addWidget(c.select, r, 0);
    g->addWidget(c.keypad, r++, 1, 1, 2);
    g->addWidget(new QLabel("N", c.box), r, 0);
    c.seed = new QLineEdit(c.box);
    c.seed->setObjectName(QStringLiteral("ctl%1").arg(1101 + i));
    // Ten digits are what 4294967295 takes. The text goes to the model as typed and is not turned
    // into a number here.
    c.seed->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), c.seed));
    g->addWidget(c.seed, r++, 1, 1, 2);
    g->addWidget(new QLabel(tr("Record"), c.box), r, 0);
    c.records = new QLineEdit(c.box);
    c.records->setObjectName("records");
    c.records->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), c.records));
    g->addWidget(c.records, r, 1);
    c.expCheck = new QPushButton(tr("CheckValue"), c.box);
    c.expCheck->setObjectName("expCheck");
    g->addWidget(c.expCheck, r++, 2);

    g->addWidget(c.sum, r++, 0, 1, 3);
    g->addWidget(new QLabel(tr("Address of Sum"), c.box), r, 0);
    c.sumStart = HexEdit(c.box, 6);
    c.sumStart->setObjectName("sumStart");
    c.sumEnd = HexEdit(c.box, 6);
    c.sumEnd->setObjectName("sumEnd");
    g->addWidget(c.sumStart, r, 1);
    g->addWidget(c.sumEnd, r++, 2);
    c.sumByWord = new QCheckBox(tr("By Word"), c.box);
    c.sumByWord->setObjectName("sumByWord");
    g->addWidget(c.sumByWord, r++, 0, 1, 3);
    for (QPushButton* b : {c.open, c.checkValue, c.select, c.keypad, c.expCheck}) b->setAutoDefault(false);

    // The handlers from here on hang on signals that come from the user alone: clicked, activated
    // and textEdited. Sync() sets the same controls from code, which sends none of these, so
    // drawing a field does not write back into the model.
    connect(c.present, &QCheckBox::clicked, this, [this, i](bool on) {
        model_.SetPresent(i, on);
        Sync();
    });
    connect(c.area, &QComboBox::activated, this, [this, i](int index) {
        // Typed text goes into the model before the area changes, because Sync() afterwards
        // redraws the boxes from the model.
        Take(i);
        model_.SetArea(i, index);
        Sync();
    });
    connect(c.packing, &QComboBox::activated, this, [this, i](int) {
        // Hands over the untranslated name kept as the item's data, so the choice does not depend
        // on the language in use.
        model_.SetPacking(i, fields_[i].packing->currentData().toString().toStdString());
    });
    connect(c.length, &QComboBox::activated, this, [this, i](int) {
        model_.fields[i].lengthBytes = uint8_t(fields_[i].length->currentData().toInt());
    });
    connect(c.checkEmpty, &QCheckBox::clicked, this, [this, i](bool on) { model_.fields[i].checkEmpty = on; });
    // Copied into the three connections below, as this local function object ends with Build().
    // Text already typed is taken first, so it outlives the change of source.
    auto source = [this, i](UserDataField::Source s) {
        Take(i);
        model_.SetSource(i, s);
        Sync();
    };
    connect(c.preload, &QRadioButton::clicked, this, [source] { source(UserDataField::kPreloadFile); });
    connect(c.expression, &QRadioButton::clicked, this, [source] { source(UserDataField::kExpression); });
    connect(c.sum, &QRadioButton::clicked, this, [source] { source(UserDataField::kSum); });
    connect(c.open, &QPushButton::clicked, this, [this, i] { OpenFile(i); });
    connect(c.checkValue, &QPushButton::clicked, this, [this, i] { CheckValues(i); });
    connect(c.expCheck, &QPushButton::clicked, this, [this, i] { CheckValues(i); });
    connect(c.select, &QPushButton::clicked, this, [this, i] {
        Take(i);
        // The picker gets the upper left corner of this button in screen coordinates and places
        // itself above it.
        QPushButton* b = fields_[i].select;
        ExpressionSelectWindow w(app_, model_.fields[i].expression, b->mapToGlobal(QPoint(0, 0)), this);
        if (w.exec() == QDialog::Accepted) model_.SetExpression(i, w.expression());
        Sync();
    });
    connect(c.keypad, &QPushButton::clicked, this, [this, i] {
        Take(i);
        ExpressionKeypadWindow w(app_, model_.fields[i].expression, this);
        // A cancelled keypad leaves the expression as it was; the redraw after it is harmless in
        // both cases.
        if (w.exec() == QDialog::Accepted) model_.SetExpression(i, w.expression());
        Sync();
    });
    // Runs at each keystroke, so the model follows the typing. Sync() passes over the box that has
    // the focus: "00A0" stays as typed there, though the model already holds A0 and would write it
    // without the zeros.
    for (QLineEdit* e : {c.offset, c.seed, c.records, c.sumStart, c.sumEnd})
        connect(e, &QLineEdit::textEdited, this, [this, i] {
            Take(i);
            Sync();
        });
    connect(c.sumByWord, &QCheckBox::clicked, this, [this, i](bool on) { model_.fields[i].sumByWord = on; });
}

// Reads the boxes that hold typed text; check boxes and lists write to the model in their own
// handlers. Empty hexadecimal text becomes 0. The old seed and record texts have to be compared
// before they are overwritten below, or a change would go unnoticed and values of the earlier seed
// would stay.
void UserDataWindow::Take(size_t i) {
    FieldControls& c = fields_[i];
    UserDataField& f = model_.fields[i];
    f.offset = c.offset->text().toUInt(nullptr, 16);
    const std::string seed = c.seed->text().toStdString(), records = c.records->text().toStdString();
    // Values made from other boxes are made again.
    if (f.source == UserDataField::kExpression && (seed != model_.seedText[i] || records != model_.recordText[i]))
        f.values.clear();
    model_.seedText[i] = seed;
    model_.recordText[i] = records;
    f.sumStart = c.sumStart->text().toUInt(nullptr, 16);
    f.sumEnd = c.sumEnd->text().toUInt(nullptr, 16);
}

// Draws the three fields from the model and sets which controls can be used. syncing_ stops a
// second run from starting inside the first, should a control set here lead back to this method.
void UserDataWindow::Sync() {
    if (syncing_) return;
    syncing_ = true;
    for (size_t i = 0; i < kUserDataFields; ++i) {
        FieldControls& c = fields_[i];
        const UserDataField& f = model_.fields[i];
        c.present->setChecked(f.present);
        // "First" is always there; "Second" and "Third" go in order.
        c.present->setEnabled(i > 0 && model_.CanSetPresent(i, !f.present));
        // The list is emptied and refilled because the packings on offer depend on the field. Its
        // signals stay off until the end of this pass of the loop, so the steps in between are not
        // reported as choices.
        const QSignalBlocker quiet(c.packing);
        c.packing->clear();
        for (const std::string& p : model_.PackingChoices(i)) c.packing->addItem(Q(app_.TranslateText(p)), Q(p));
        // findData() gives -1 for a packing that is not on offer; the first entry is then shown
        // instead of a blank list.
        c.packing->setCurrentIndex(std::max(0, c.packing->findData(QString(CUserDataDlg::PackingName(f.packing)))));
        c.area->setCurrentIndex(model_.AreaIndex(i));
        // A length of 0 is shown as 1 byte and one above 4 as 4 bytes, which keeps the position
        // inside the list.
        c.length->setCurrentIndex(std::clamp(int(f.lengthBytes) - 1, 0, 3));
        c.checkEmpty->setChecked(f.checkEmpty);
        auto setText = [](QLineEdit* e, const QString& t) {
            // Writing the same text again would still move the cursor and drop the selection and
            // the undo history.
            if (e->text() != t) e->setText(t);
        };
        // A box being typed in keeps what is typed.
        auto setHex = [&](QLineEdit* e, uint32_t v) {
            if (!e->hasFocus()) setText(e, QString::asprintf("%X", unsigned(v)));
        };
        setHex(c.offset, f.offset);
        setHex(c.sumStart, f.sumStart);
        setHex(c.sumEnd, f.sumEnd);
        // In an exclusive group the checked button cannot be unchecked directly. Going from file
        // to expression, the first call has no effect, and the second checks the new button and
        // thereby releases the old one.
        c.preload->setChecked(f.source == UserDataField::kPreloadFile);
        c.expression->setChecked(f.source == UserDataField::kExpression);
        c.sum->setChecked(f.source == UserDataField::kSum);
        setText(c.file, Q(f.preloadName));
        setText(c.exp, f.source == UserDataField::kExpression ? Q(f.expression) : QString());
        if (!c.seed->hasFocus()) setText(c.seed, Q(model_.seedText[i]));
        if (!c.records->hasFocus()) setText(c.records, Q(model_.recordText[i]));
        c.sumByWord->setChecked(f.sumByWord);
        // A field's controls only while it is there, each source's only while it is chosen.
        for (QWidget* w : std::initializer_list<QWidget*>{c.area, c.offset, c.length, c.packing, c.checkEmpty, c.preload,
                                                          c.expression, c.sum})
            w->setEnabled(f.present);
        const bool preload = f.present && f.source == UserDataField::kPreloadFile;
        const bool expression = f.present && f.source == UserDataField::kExpression;
        const bool sum = f.present && f.source == UserDataField::kSum;
        for (QWidget* w : std::initializer_list<QWidget*>{c.file, c.open, c.checkValue}) w->setEnabled(preload);
        for (QWidget* w : std::initializer_list<QWidget*>{c.exp, c.select, c.keypad, c.seed}) w->setEnabled(expression);
        // The record count needs one thing more than the expression's other controls: the model
        // has to allow it for this field.
        for (QWidget* w : std::initializer_list<QWidget*>{c.records, c.expCheck}) w->setEnabled(expression && model_.RecordEnabled(i));
        for (QWidget* w : std::initializer_list<QWidget*>{c.sumStart, c.sumEnd, c.sumByWord}) w->setEnabled(sum);
    }
    syncing_ = false;
}

void UserDataWindow::OpenFile(size_t i) {
    QFileDialog dlg(this, Q(app_.TranslateText("Load a preload file")), QString(),
                    "Text File(*.txt);;Binary File(*.bin)");
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    // An empty answer means the file was taken. The redraw below runs after a refusal too, so the
    // boxes show whatever the model then holds.
    const std::string message = model_.OpenPreload(i, dlg.selectedFiles().first().toStdString());
    if (!message.empty())
        HookedMessageBox(app_, message, app_.TranslateText("Warning"), plat::MB_OK | plat::MB_ICONWARNING);
    Sync();
}

// Serves both CheckValue buttons of a field; the source decides what happens. An expression is
// worked out first, while a preload needs values read earlier by OpenFile().
void UserDataWindow::CheckValues(size_t i) {
    Take(i);
    UserDataField& f = model_.fields[i];
    if (f.source == UserDataField::kExpression) {
        const std::string message = model_.Evaluate(i);
        if (!message.empty()) {
            HookedMessageBox(app_, message, app_.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
            return;
        }
    } else if (f.values.empty()) {
        HookedMessageBox(app_, app_.TranslateText("- No preload file"), app_.TranslateText("Warning"),
                         plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    PreloadCheckWindow w(app_, f.values, f.lengthBytes, true, this);
    if (w.exec() == QDialog::Accepted) f.values = w.values();
    // The record text follows the number of values kept: 10 values cut to numbers 3 to 5 give "3".
    // Once Sync() has put it into the box, the next Take() finds both texts equal and does not
    // clear the shortened list.
    if (f.source == UserDataField::kExpression) model_.recordText[i] = std::to_string(f.values.size());
    Sync();
}

void UserDataWindow::Preview() {
    // Takes the three fields first, so the preview shows what is in the boxes now. The record is a
    // local one that the model fills; after a refusal no preview opens.
    for (size_t i = 0; i < kUserDataFields; ++i) Take(i);
    UserDataSettings record;
    std::string problems;
    if (!model_.PreviewRecord(&record, &problems)) {
        HookedMessageBox(app_, problems, app_.TranslateText("Input Error"), plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    UserDataPreviewWindow(&record, this).exec();
}

// The model has the last word. If it refuses, the problems are shown, the fields are drawn again
// from the model and the dialog stays open for corrections.
void UserDataWindow::accept() {
    for (size_t i = 0; i < kUserDataFields; ++i) Take(i);
    std::string problems;
    if (!model_.Accept(&problems)) {
        HookedMessageBox(app_, problems, app_.TranslateText("Input Error"), plat::MB_OK | plat::MB_ICONWARNING);
        Sync();
        return;
    }
    QDialog::accept();
}

}  // namespace burnstation
