/*
 * Builds the program's small Qt dialogs in code and hands what the user decides back through
 * dialog results, models or referenced settings. Widgets that other code may need to find get
 * object names of the form "ctl" plus a number. The IC and identification-code dialogs hold no
 * state of their own: handlers change a model, then Sync copies the model back into the widgets.
 * Several dialogs override accept, so pressing OK can be refused and leave the window open. The
 * display dialog instead edits a private copy and writes it back only on acceptance.
 */
#include "burnstation/smalldialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace burnstation {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The signals are bound to QDialog::accept and reject, which are virtual, so a dialog that
// overrides accept gets its own version called when OK is pressed. The object name "ctl1" is also
// a lookup key: IdCodeWindow finds its OK button by it. The box is a child of the dialog and is
// deleted with it.
QDialogButtonBox* OkCancel(QDialog* d, const QString& ok, const QString& cancel) {
    auto* box = new QDialogButtonBox(d);
    box->addButton(ok, QDialogButtonBox::AcceptRole)->setObjectName("ctl1");
    box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName("ctl2");
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

}  // namespace

// An exact, case-sensitive match with no trimming: "Partial" passes, while "partial" and "Partial
// " are refused.
bool PartialConfirmAccepts(const std::string& typed) { return typed == "Partial"; }

bool LockConfirmAccepts(const std::string& typed) { return plat::IEquals(typed, "Lock"); }

// The accept test is a plain function pointer, so it can carry no state and depends on the typed
// text alone. The refusal text is stored untranslated and goes through TranslateText only when it
// is shown.
WordConfirmWindow::WordConfirmWindow(CProgrammerApp& app, const Texts& t, bool (*accepts)(const std::string&),
                                     QWidget* parent)
    : QDialog(parent), app_(app), accepts_(accepts), refusal_(t.refusal), refusalIcon_(t.refusalIcon) {
    setObjectName(t.objectName);
    setWindowTitle(Q(app.TranslateText(t.title)));
    auto* layout = new QVBoxLayout(this);
    auto* q = new QLabel(Q(app.TranslateText(t.question)), this);
    q->setObjectName(QStringLiteral("ctl%1").arg(t.questionId));
    q->setWordWrap(true);
    layout->addWidget(q);
    if (!t.hint.empty()) {
        auto* hint = new QLabel(Q(app.TranslateText(t.hint)), this);
        hint->setObjectName("ctl1453");
        layout->addWidget(hint);
    }
    edit_ = new QLineEdit(this);
    // The edit's number follows the question's: question 1504 gives ctl1505, and any other, such
    // as 1451, gives ctl1452.
    edit_->setObjectName(QStringLiteral("ctl%1").arg(t.questionId == 1504 ? 1505 : 1452));
    layout->addWidget(edit_);
    layout->addWidget(OkCancel(this, Q(app.TranslateText(t.ok)), Q(app.TranslateText("Cancel"))));
}

// The base accept runs only when the word matches. Otherwise the message box is shown and the
// dialog stays open with the typed text untouched, so the user can correct it or cancel.
void WordConfirmWindow::accept() {
    if (accepts_(edit_->text().toStdString())) {
        QDialog::accept();
        return;
    }
    HookedMessageBox(app_, app_.TranslateText(refusal_), app_.TranslateText("Error"), plat::MB_OK | refusalIcon_);
}

// The Texts values are positional: object name, title, question, question id, hint, OK caption,
// refusal message, refusal icon. Reordering the struct's fields would silently mix them up here
// and in LockConfirmWindow. An icon of 0 adds no flag to MB_OK.
PartialConfirmWindow::PartialConfirmWindow(CProgrammerApp& app, QWidget* parent)
    : WordConfirmWindow(app, {"CPartialConfirmDlg", "Warning", "IDS_RANGE_WARNING_MSG", 1504, "", "OK", "IDS_INTPUT_ERROR", 0},
                        &PartialConfirmAccepts, parent) {}

// The question comes from the caller and still passes through TranslateText in the base
// constructor, so it may be a text key or finished wording.
LockConfirmWindow::LockConfirmWindow(CProgrammerApp& app, const std::string& question, QWidget* parent)
    : WordConfirmWindow(app,
                        {"CLockConfirmDlg", "Lock Warning", question, 1451,
                         "please Enter \"Lock\" in the edit box below", "Lock", "Invalid input", plat::MB_ICONERROR},
                        &LockConfirmAccepts, parent) {}

OptionTextWindow::OptionTextWindow(CProgrammerApp& app, const std::string& text, QWidget* parent) : QDialog(parent) {
    setObjectName("COptionTextDlg");
    setWindowTitle(Q(app.TranslateText("MCU Option")));
    auto* layout = new QVBoxLayout(this);
    auto* edit = new QPlainTextEdit(Q(text), this);
    edit->setObjectName("ctl1296");
    edit->setReadOnly(true);
    // The report's columns line up only in a fixed-width font: the template's, else any such.
    QFont font("SimSun", 11);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    edit->setFont(font);
    // Wrapping would break a long report row in two and spoil the column alignment, so the view
    // scrolls sideways instead.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(edit);
    auto* box = new QDialogButtonBox(this);
    box->addButton(Q(app.TranslateText("OK")), QDialogButtonBox::AcceptRole)->setObjectName("ctl1");
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(box);
}

ProtectionWindow::ProtectionWindow(CProgrammerApp& app, QWidget* parent) : QDialog(parent) {
    setObjectName("CProtectionDlg");
    setWindowTitle(Q(app.TranslateText("Protection Setting")));
    auto tr = [&](const char* t) { return Q(app.TranslateText(t)); };
    auto* layout = new QVBoxLayout(this);
    auto* values = new QGroupBox(tr("Option Byte Values"), this);
    auto* vl = new QVBoxLayout(values);
    for (const char* t : {"OB_PPO:0xFFFFFFFF", "OB_PP1:0xFFFFFFFF", "OB_PP2:0xFFFFFFFF", "OB_PP3:0xFFFFFFFF",
                          "OB_CP0:0xFFFFFFFC"})
        vl->addWidget(new QLabel(t, values));
    layout->addWidget(values);
    // Creates a check box and registers it in boxes_ under its control id, which is how box()
    // finds it later. The map only borrows the pointer; the parent widget owns the box. Ids must
    // be unique, since a repeated one would replace the earlier entry.
    auto add = [&](int id, const QString& text, QWidget* parentWidget) {
        auto* b = new QCheckBox(text, parentWidget);
        b->setObjectName(QStringLiteral("ctl%1").arg(id));
        boxes_[id] = b;
        return b;
    };
    layout->addWidget(add(1008, tr("Option Byte Write Protection"), this));
    // The grid: a heading row ("All", "Page", 0 to f), then four rows of sixteen pages.
    auto* pages = new QGroupBox(tr("Page Erase/Program Protection"), this);
    pages->setObjectName("ctl1487");
    auto* grid = new QGridLayout(pages);
    grid->addWidget(new QLabel(tr("All"), pages), 0, 0);
    grid->addWidget(new QLabel(tr("Page"), pages), 0, 1);
    // Headings are hexadecimal digits, and they start at column 2 because columns 0 and 1 hold
    // each row's "All" box and its label.
    for (int c = 0; c < 16; ++c) grid->addWidget(new QLabel(QString::number(c, 16), pages), 0, 2 + c);
    const char* rowNames[] = {"Page15~00", "Page31~16", "Page47~32", "Page62~48"};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(add(1022 + r, QString(), pages), 1 + r, 0);
        grid->addWidget(new QLabel(rowNames[r], pages), 1 + r, 1);
        // Page boxes are numbered row by row from 1074. Row 2, column 5 is page 37, with id 1074 +
        // 32 + 5 = 1111; the last one, row 3, column 15, is 1137. This range stays clear of the
        // row boxes at 1022 to 1025.
        for (int c = 0; c < 16; ++c) grid->addWidget(add(1074 + 16 * r + c, QString(), pages), 1 + r, 2 + c);
    }
    layout->addWidget(pages);
    layout->addWidget(add(1489, tr("Security Protection"), this));
    auto* box = OkCancel(this, tr("確定"), tr("取消"));
    auto* reset = box->addButton(tr("重置"), QDialogButtonBox::ResetRole);
    reset->setObjectName("ctl1488");
    layout->addWidget(box);
}

// Returns null for an id that was never registered, so callers must check before using the result.
// Using find keeps the lookup from inserting an empty entry.
QCheckBox* ProtectionWindow::box(int id) const {
    auto it = boxes_.find(id);
    return it == boxes_.end() ? nullptr : it->second;
}

// ---- IC selection ----

IcSelectWindow::IcSelectWindow(CProgrammerApp& app, CIcSelectDlg& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("CIcSelectDlg");
    setWindowTitle(Q(app.TranslateText("IC Select")));
    // Start has to come before the model's lists and selections are read, both in the fill loop
    // below and in the closing Sync.
    model_.Start();
    auto* layout = new QGridLayout(this);
    fromRecent_ = new QRadioButton(Q(app.TranslateText("From Recent IC")), this);
    fromRecent_->setObjectName("ctl1261");
    fromAll_ = new QRadioButton(Q(app.TranslateText("From All IC")), this);
    fromAll_->setObjectName("ctl1262");
    recent_ = new QComboBox(this);
    recent_->setObjectName("ctl1258");
    all_ = new QComboBox(this);
    all_->setObjectName("ctl1259");
    clear_ = new QPushButton(Q(app.TranslateText("Clear")), this);
    clear_->setObjectName("ctl1263");
    clearAll_ = new QPushButton(Q(app.TranslateText("Clear All")), this);
    clearAll_->setObjectName("ctl1260");
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could trigger one
    // of the clearing buttons instead of OK.
    for (QPushButton* b : {clear_, clearAll_}) b->setAutoDefault(false);
    layout->addWidget(fromRecent_, 0, 0);
    layout->addWidget(recent_, 0, 1);
    layout->addWidget(clear_, 0, 2);
    layout->addWidget(clearAll_, 0, 3);
    layout->addWidget(fromAll_, 1, 0);
    layout->addWidget(all_, 1, 1, 1, 3);
    layout->addWidget(OkCancel(this, Q(app.TranslateText("OK")), Q(app.TranslateText("Cancel"))), 2, 0, 1, 4);
    // This list is filled once, and Sync only moves its index. The recent list is rebuilt on each
    // Sync because Clear and Clear All may change it.
    for (const std::string& n : model_.all) all_->addItem(Q(n));
    // The clicked and activated signals come from user actions only, so the setChecked and
    // setCurrentIndex calls in Sync do not run these handlers again.
    connect(fromRecent_, &QRadioButton::clicked, this, [this] { model_.SetMode(CIcSelectDlg::kRecent); Sync(); });
    connect(fromAll_, &QRadioButton::clicked, this, [this] { model_.SetMode(CIcSelectDlg::kAll); Sync(); });
    connect(recent_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_.recentSelection = i; });
    connect(all_, qOverload<int>(&QComboBox::activated), this, [this](int i) { model_.allSelection = i; });
    connect(clear_, &QPushButton::clicked, this, [this] { model_.Clear(); Sync(); });
    connect(clearAll_, &QPushButton::clicked, this, [this] { model_.ClearAll(); Sync(); });
    Sync();
}

// Redraws the whole dialog from the model; call it after any model change that affects more than a
// combo index.
void IcSelectWindow::Sync() {
    const QSignalBlocker quiet(recent_);
    recent_->clear();
    for (const std::string& n : model_.recent) recent_->addItem(Q(n));
    // Must follow the refill: adding the first item to an empty combo box selects it, which would
    // hide the model's own selection.
    recent_->setCurrentIndex(model_.recentSelection);
    all_->setCurrentIndex(model_.allSelection);
    const bool recentMode = model_.mode == CIcSelectDlg::kRecent;
    // The two radio buttons are siblings and therefore auto-exclusive. When switching to the full
    // list, this call cannot uncheck the button that is currently checked; checking fromAll_ on
    // the next line is what does it.
    fromRecent_->setChecked(recentMode);
    fromAll_->setChecked(!recentMode);
    fromRecent_->setEnabled(model_.recentEnabled);
    recent_->setEnabled(recentMode);
    clear_->setEnabled(recentMode && model_.clearEnabled);
    clearAll_->setEnabled(recentMode);
    all_->setEnabled(!recentMode);
}

// Reads both indices straight from the combo boxes, so the model matches the screen even if no
// activated signal was sent. An empty combo box yields -1. The model then decides the outcome, and
// pressing OK may still end as a rejection.
void IcSelectWindow::accept() {
    model_.recentSelection = recent_->currentIndex();
    model_.allSelection = all_->currentIndex();
    switch (model_.Ok()) {
    case CIcSelectDlg::kStay: return;
    case CIcSelectDlg::kCancelled: QDialog::reject(); return;
    case CIcSelectDlg::kChosen: QDialog::accept(); return;
    }
}

// ---- identification code ----

IdCodeWindow::IdCodeWindow(CProgrammerApp& app, CIdCodeDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("CIdCodeDlg");
    setWindowTitle(Q(app.TranslateText("Identification Code")));
    // Start comes first because the caption of the OK button and the countdown are read from the
    // model further down.
    model_.Start();
    auto* layout = new QVBoxLayout(this);
    const char* texts[3] = {"Enable identification code", "Enable password code", "Disable password code"};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = new QCheckBox(Q(app.TranslateText(texts[i])), this);
        boxes_[i]->setObjectName(QStringLiteral("ctl%1").arg(1008 + i));
        layout->addWidget(boxes_[i]);
        // The model decides what a click means for all three boxes, and Sync then shows its
        // answer, which may differ from the state Qt has just given the clicked box.
        connect(boxes_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            model_.ClickBox(i, on);
            Sync();
        });
    }
    boxes_[1]->setToolTip(Q(app.TranslateText("Configure the burning action to ensure that the password function is enabled")));
    boxes_[2]->setToolTip(Q(app.TranslateText("Configure the erase action to ensure that the password function is removed")));
    auto* row = new QHBoxLayout;
    code_ = new QLineEdit(this);
    code_->setObjectName("ctl1443");
    code_->setMaxLength(3);
    // Accepts printable ASCII from "!" to "~", which leaves out the space: "A1~" can be typed, "a
    // b" cannot. The lower bound of zero lets the field be emptied again.
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression("[!-~]{0,3}"), code_));
    // The code is typed as it is, never through an input method.
    code_->setAttribute(Qt::WA_InputMethodEnabled, false);
    row->addWidget(code_);
    row->addWidget(new QLabel(Q(app.TranslateText("(Enter up to 3 characters)")), this));
    layout->addLayout(row);
    show_ = new QCheckBox(Q(app.TranslateText("Show password")), this);
    show_->setObjectName("ctl1503");
    layout->addWidget(show_);
    auto* box = OkCancel(this, Q(model_.okText), Q(app.TranslateText("Cancel")));
    // Relies on the object name given in OkCancel. If that name changed, ok_ would be null and
    // Sync would dereference it.
    ok_ = box->findChild<QPushButton*>("ctl1");
    layout->addWidget(box);
    // textEdited, unlike textChanged, is not sent for setText, so Sync can write the field without
    // feeding the value back into the model.
    connect(code_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.code = t.toStdString(); });
    connect(show_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showPassword = on;
        Sync();
    });
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    // Each second the model advances, and the timer stops once Tick returns false. Sync runs after
    // that last tick too, so the final caption and enabled state of OK reach the screen.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!model_.Tick()) timer_->stop();
        Sync();
    });
    if (model_.countdown > 0) timer_->start();
    Sync();
}

void IdCodeWindow::Sync() {
    for (int i = 0; i < 3; ++i) boxes_[i]->setChecked(model_.checked[i]);
    boxes_[1]->setVisible(model_.passwordBoxesShown);
    boxes_[2]->setVisible(model_.passwordBoxesShown);
    show_->setVisible(model_.showPasswordShown);
    show_->setChecked(model_.showPassword);
    code_->setEnabled(model_.codeEnabled);
    // setText moves the cursor to the end and drops the undo history. Skipping it when nothing
    // changed lets the user keep editing mid-text while the timer calls Sync every second.
    if (code_->text() != Q(model_.code)) code_->setText(Q(model_.code));
    code_->setEchoMode(model_.showPassword ? QLineEdit::Normal : QLineEdit::Password);
    ok_->setEnabled(model_.okEnabled);
    ok_->setText(Q(model_.okText));
}

// A false result from the model keeps the dialog open.
void IdCodeWindow::accept() {
    if (model_.Ok()) QDialog::accept();
}

// ---- writer display ----

namespace {

// The display as the writer shows it: the logo, the product name, the smart-programming line and
// the checksum and verify code lines.
class DisplayPreview : public QWidget {
public:
    // Keeps a reference, not a copy, so the choices must outlive any painting. In return, a caller
    // only has to change them and call update() to refresh the picture.
    DisplayPreview(const WriterDisplayChoices& c, QWidget* parent) : QWidget(parent), c_(c) {
        setObjectName("ctl1481");
        setMinimumSize(220, 140);
    }

protected:
    // Draws into a pixmap first and copies it to the widget in one step. The variable y is the top
    // of the next free row and advances only for rows that are shown, so switching one off moves
    // the later ones up.
    void paintEvent(QPaintEvent*) override {
        QPixmap off(size());
        off.fill(Qt::white);
        QPainter p(&off);
        int y = 4;
        if (c_.logo) {
            p.fillRect(QRect(4, y, 48, 16), QColor(0, 0, 160));
            p.setPen(Qt::white);
            p.drawText(QRect(4, y, 48, 16), Qt::AlignCenter, "LOGO");
            // The 16-pixel logo plus a 4-pixel gap: the product name's row starts at 24 with the
            // logo and at 4 without it.
            y += 20;
        }
        QFont f("Arial");
        f.setPointSize(15);
        p.setFont(f);
        const int line = QFontMetrics(f).height();
        const QColor purple(0xA0, 0x00, 0xA0);
        p.setPen(purple);
        // drawText with a point takes the text baseline, not its top. The baseline sits 4 pixels
        // above the bottom of the row to leave room for descenders.
        p.drawText(QPoint(4, y + line - 4), QString::fromStdString(c_.productName));
        y += line;
        if (c_.smartLine) {
            p.setPen(QColor(0, 255, 0));
            p.drawText(QPoint(4, y + line - 4), "E+P+V+");
            const int x = 4 + QFontMetrics(f).horizontalAdvance("E+P+V+");
            p.setPen(QColor(255, 0, 0));
            // The rectangle form is positioned by its top edge, so y is used directly here. x
            // begins where the preceding text ends, which keeps both parts on one row.
            p.drawText(QRect(x, y, 5 * QFontMetrics(f).averageCharWidth(), line), Qt::AlignLeft, "Lock");
            y += line;
        }
        p.setPen(purple);
        if (c_.checksum) {
            p.drawText(QPoint(4, y + line - 4), "Checksum: XXXX");
            y += line;
        }
        if (c_.verifyCode) p.drawText(QPoint(4, y + line - 4), "VerifyCod: XXXX");
        // The painter must let go of the pixmap before it is drawn onto the widget.
        p.end();
        QPainter(this).drawPixmap(0, 0, off);
    }

private:
    const WriterDisplayChoices& c_;
};

}  // namespace

// choices_ refers to the caller's object, while edited_ is a working copy that the controls and
// the preview share. Cancelling therefore leaves the caller's settings as they were.
WriterDisplayWindow::WriterDisplayWindow(CProgrammerApp& app, WriterDisplayChoices& choices, QWidget* parent)
    : QDialog(parent), choices_(choices), edited_(choices) {
    setObjectName("CWriterDisplayDlg");
    setWindowTitle(Q(app.TranslateText("SimpleLCMSetting")));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    bool* values[4] = {&edited_.logo, &edited_.smartLine, &edited_.checksum, &edited_.verifyCode};
    const char* names[4] = {"Show Logo", "Smart Program", "Checksum", "Verify Code"};
    for (int i = 0; i < 4; ++i) {
        left->addWidget(new QLabel(Q(app.TranslateText(names[i])), this), i, 0);
        // All eight radio buttons have the dialog as parent and would otherwise form a single
        // exclusive set. One group per row keeps the four yes/no answers independent.
        auto* group = new QButtonGroup(this);
        auto* yes = new QRadioButton(Q(app.TranslateText("Yes")), this);
        // Each row takes two consecutive ids: row 0 has 1473 and 1474, row 3 has 1479 and 1480.
        yes->setObjectName(QStringLiteral("ctl%1").arg(1473 + 2 * i));
        auto* no = new QRadioButton(Q(app.TranslateText("No")), this);
        no->setObjectName(QStringLiteral("ctl%1").arg(1474 + 2 * i));
        group->addButton(yes);
        group->addButton(no);
        (*values[i] ? yes : no)->setChecked(true);
        left->addWidget(yes, i, 1);
        left->addWidget(no, i, 2);
        // The handlers copy this pointer because the values array is gone once the constructor
        // returns. The pointer itself stays valid, as it leads to a member of edited_. preview_ is
        // reached through this and is set before any click can arrive.
        bool* value = values[i];
        connect(yes, &QRadioButton::clicked, this, [this, value] { *value = true; preview_->update(); });
        connect(no, &QRadioButton::clicked, this, [this, value] { *value = false; preview_->update(); });
    }
    auto* name = new QLineEdit(Q(edited_.productName), this);
    name->setObjectName("ctl1482");
    name->setMaxLength(15);
    left->addWidget(new QLabel(Q(app.TranslateText("Product Name")), this), 4, 0);
    left->addWidget(name, 4, 1, 1, 2);
    connect(name, &QLineEdit::textEdited, this, [this](const QString& t) {
        edited_.productName = t.toStdString();
        preview_->update();
    });
    left->addWidget(OkCancel(this, Q(app.TranslateText("OK")), Q(app.TranslateText("Cancel"))), 5, 0, 1, 3);
    layout->addLayout(left);
    // Bound to edited_ rather than choices_, so the picture follows unsaved changes.
    preview_ = new DisplayPreview(edited_, this);
    layout->addWidget(preview_);
}

void WriterDisplayWindow::accept() {
    edited_.productName = edited_.productName.substr(0, 15);
    // The only place where the caller's object is written.
    choices_ = edited_;
    QDialog::accept();
}

// ---- user-data preview ----

UserDataPreviewWindow::UserDataPreviewWindow(const UserDataSettings* settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("CUserDataPreviewDlg");
    // The window list names it (the template has no caption of its own).
    setWindowTitle(QStringLiteral("User Data Preview"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("ctl1297");
    text_->setReadOnly(true);
    // The text is produced once, at construction, so later changes to the settings do not appear
    // in an open window. Line ends are reduced to "\n" for the text widget.
    if (settings_) text_->setPlainText(QString::fromStdString(UserDataPreviewText(*settings_)).replace("\r\n", "\n"));
    layout->addWidget(text_);
    resize(360, 420);
}

// Without settings there is nothing to preview, so the call returns Rejected at once and no window
// appears. The check belongs to exec alone; the constructor accepts null and leaves the text
// empty.
int UserDataPreviewWindow::exec() {
    if (!settings_) return QDialog::Rejected;
    return QDialog::exec();
}

}  // namespace burnstation
