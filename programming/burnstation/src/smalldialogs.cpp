#include "burnstation/smalldialogs.h"

#include <QCheckBox>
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

QDialogButtonBox* OkCancel(QDialog* d, const QString& ok, const QString& cancel) {
    auto* box = new QDialogButtonBox(d);
    box->addButton(ok, QDialogButtonBox::AcceptRole)->setObjectName("ctl1");
    box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName("ctl2");
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

}  // namespace

bool PartialConfirmAccepts(const std::string& typed) { return typed == "Partial"; }

bool LockConfirmAccepts(const std::string& typed) { return plat::IEquals(typed, "Lock"); }

PartialConfirmWindow::PartialConfirmWindow(CProgrammerApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("CPartialConfirmDlg");
    setWindowTitle(Q(app.TranslateText("Warning")));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(Q(app.TranslateText("IDS_RANGE_WARNING_MSG")), this);
    text->setObjectName("ctl1504");
    text->setWordWrap(true);
    layout->addWidget(text);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("ctl1505");
    layout->addWidget(edit_);
    layout->addWidget(OkCancel(this, Q(app.TranslateText("OK")), Q(app.TranslateText("Cancel"))));
}

void PartialConfirmWindow::accept() {
    if (PartialConfirmAccepts(edit_->text().toStdString())) {
        QDialog::accept();
        return;
    }
    HookedMessageBox(app_, app_.TranslateText("IDS_INTPUT_ERROR"), app_.TranslateText("Error"), plat::MB_OK);
}

LockConfirmWindow::LockConfirmWindow(CProgrammerApp& app, const std::string& question, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName("CLockConfirmDlg");
    setWindowTitle(Q(app.TranslateText("Lock Warning")));
    auto* layout = new QVBoxLayout(this);
    auto* q = new QLabel(Q(app.TranslateText(question)), this);
    q->setObjectName("ctl1451");
    q->setWordWrap(true);
    layout->addWidget(q);
    auto* hint = new QLabel(Q(app.TranslateText("please Enter \"Lock\" in the edit box below")), this);
    hint->setObjectName("ctl1453");
    layout->addWidget(hint);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("ctl1452");
    layout->addWidget(edit_);
    layout->addWidget(OkCancel(this, Q(app.TranslateText("Lock")), Q(app.TranslateText("Cancel"))));
}

void LockConfirmWindow::accept() {
    if (LockConfirmAccepts(edit_->text().toStdString())) {
        QDialog::accept();
        return;
    }
    HookedMessageBox(app_, app_.TranslateText("Invalid input"), app_.TranslateText("Error"),
                     plat::MB_OK | plat::MB_ICONERROR);
}

OptionTextWindow::OptionTextWindow(CProgrammerApp& app, const std::string& text, QWidget* parent) : QDialog(parent) {
    setObjectName("COptionTextDlg");
    setWindowTitle(Q(app.TranslateText("MCU Option")));
    auto* layout = new QVBoxLayout(this);
    auto* edit = new QPlainTextEdit(Q(text), this);
    edit->setObjectName("ctl1296");
    edit->setReadOnly(true);
    edit->setFont(QFont("SimSun", 11));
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
    for (int c = 0; c < 16; ++c) grid->addWidget(new QLabel(QString::number(c, 16), pages), 0, 2 + c);
    const char* rowNames[] = {"Page15~00", "Page31~16", "Page47~32", "Page62~48"};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(add(1022 + r, QString(), pages), 1 + r, 0);
        grid->addWidget(new QLabel(rowNames[r], pages), 1 + r, 1);
        for (int c = 0; c < 16; ++c) grid->addWidget(add(1074 + 16 * r + c, QString(), pages), 1 + r, 2 + c);
    }
    layout->addWidget(pages);
    layout->addWidget(add(1489, tr("Security Protection"), this));
    auto* box = OkCancel(this, tr("確定"), tr("取消"));
    auto* reset = box->addButton(tr("重置"), QDialogButtonBox::ResetRole);
    reset->setObjectName("ctl1488");
    layout->addWidget(box);
}

QCheckBox* ProtectionWindow::box(int id) const {
    auto it = boxes_.find(id);
    return it == boxes_.end() ? nullptr : it->second;
}

}  // namespace burnstation
