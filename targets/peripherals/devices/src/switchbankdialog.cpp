#include "periph/switchbankdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace periph {

SwitchBankDialog::SwitchBankDialog(CSwitchBankDevice& bank, QWidget* parent) : QDialog(parent), bank_(bank) {
    setWindowTitle(tr("togglebank Config."));
    auto* type = new QGroupBox(tr("Type"), this);
    auto* t = new QVBoxLayout(type);
    low_ = new QRadioButton(tr("'0' when open"), type);
    high_ = new QRadioButton(tr("'1' when open"), type);
    t->addWidget(low_);
    t->addWidget(high_);
    (bank.openLevel() ? high_ : low_)->setChecked(true);
    name_ = new QLineEdit(QString::fromUtf8(bank.GetName()), this);
    name_->setMaxLength(63);
    number_ = new QComboBox(this);
    for (int n = 1; n <= CSwitchBankDevice::kMaxSwitches; ++n) number_->addItem(QString("%1").arg(n, 2, 10, QChar('0')));
    number_->setCurrentIndex(bank.switchCount() - 1);
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), name_);
    form->addRow(tr("Number:"), number_);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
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
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    SwitchBankDialog dlg(bank, QApplication::activeWindow());
    dlg.exec();
}

} // namespace periph
