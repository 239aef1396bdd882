/*
 * Builds the settings window of a switch bank and writes the choices back into the device it was
 * given by reference. The constructor fills the controls from the bank's present state, and
 * nothing flows back until Ok() runs, so Cancel leaves the bank as it was. RunSwitchBankDialog()
 * shows the dialog modally and returns once it is closed; the bank has to outlive that call.
 */
#include "periph/switchbankdialog.h"
#include "periph/dialogtext.h"
#include "periph/openlevelpicture.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace periph {

SwitchBankDialog::SwitchBankDialog(CSwitchBankDevice& bank, QWidget* parent) : QDialog(parent), bank_(bank) {
    setWindowTitle(DialogText("togglebank Config.", "拨码开关配置"));
    auto* type = new QGroupBox(DialogText("Type", "类型"), this);
    auto* t = new QVBoxLayout(type);
    low_ = new QRadioButton(DialogText("'0' when open", "断开时为 '0'"), type);
    high_ = new QRadioButton(DialogText("'1' when open", "断开时为 '1'"), type);
    // Each choice with its picture: the open switch pulled down to '0' or up to '1'.
    lowPicture_ = AddOpenLevelChoice(t, low_, 0, false);
    highPicture_ = AddOpenLevelChoice(t, high_, 1, false);
    (bank.openLevel() ? high_ : low_)->setChecked(true);
    name_ = new QLineEdit(QString::fromUtf8(bank.GetName()), this);
    name_->setMaxLength(63);
    number_ = new QComboBox(this);
    for (int n = 1; n <= CSwitchBankDevice::kMaxSwitches; ++n) number_->addItem(QString("%1").arg(n, 2, 10, QChar('0')));
    // Entry 0 stands for one switch, so index and count differ by one: a bank of 8 selects index
    // 7, shown as "08", and Ok() adds the one back.
    number_->setCurrentIndex(bank.switchCount() - 1);
    auto* form = new QFormLayout;
    form->addRow(DialogText("Name:", "名称:"), name_);
    form->addRow(DialogText("Number:", "数目:"), number_);
    auto* ok = new QPushButton(DialogText("OK", "确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogText("Cancel", "取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(type);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &SwitchBankDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SwitchBankDialog::Ok() {
    bank_.SetName(name_->text().toUtf8().constData());
    bank_.Configure(high_->isChecked() ? 1 : 0, number_->currentIndex() + 1);
    accept();
}

void RunSwitchBankDialog(CSwitchBankDevice& bank) {
    // Widgets need a QApplication. With no application object, or a plain QCoreApplication, the
    // cast gives null and the bank stays untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    SwitchBankDialog dlg(bank, QApplication::activeWindow());
    dlg.exec();
}

} // namespace periph
