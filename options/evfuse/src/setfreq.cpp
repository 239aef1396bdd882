/*
 * Asks whether the emulator's clock is internal or external, in a modal dialog that
 * AskExternalClock creates, runs and reads. When no dialog can be shown, the answer is internal.
 */
#include "evfuse/setfreq.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "platform/text.h"

namespace evfuse {

CSetFreqDlg::CSetFreqDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SetFreq");
    setWindowTitle("Set Freq");
    auto* layout = new QVBoxLayout(this);
    auto* internal = new QRadioButton("Internal", this);
    external_ = new QRadioButton("External", this);
    internal->setObjectName("Internal");
    external_->setObjectName("External");
    auto* group = new QButtonGroup(this);
    group->addButton(internal);
    group->addButton(external_);
    internal->setChecked(true);
    layout->addWidget(internal);
    layout->addWidget(external_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

bool CSetFreqDlg::External() const { return external_->isChecked(); }

bool AskExternalClock() {
    const char* log = std::getenv("QXMSGBOX");
    // The cast also rejects a plain QCoreApplication, with which widgets cannot be created.
    if ((log && plat::IEquals(log, "log")) || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    CSetFreqDlg dlg(QApplication::activeWindow());
    // The result of exec is not used: the button checked when the dialog closes decides, however
    // it was closed.
    dlg.exec();
    return dlg.External();
}

} // namespace evfuse
