/*
 * Asks for one of two clock rates in a modal dialog, and settles on 6 MHz by itself where no
 * dialog can be shown.
 */
#include "pintest/clockdlg.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pintest {

// Widgets need a QApplication: without an application object, or with a plain QCoreApplication,
// the cast gives null.
bool CanAsk() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

Clock ChooseClock() {
    if (!CanAsk()) return Clock::Mhz6;
    QDialog d(QApplication::activeWindow());
    d.setWindowTitle(QStringLiteral("Fsys"));
    d.setObjectName(QStringLiteral("clockDialog"));
    auto* six = new QRadioButton(QStringLiteral("6M Hz"), &d);
    auto* twelve = new QRadioButton(QStringLiteral("12M Hz"), &d);
    six->setChecked(true);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(six);
    layout->addWidget(twelve);
    layout->addWidget(ok);
    QObject::connect(ok, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    // Esc or closing the window gives None, which callers can tell from the preselected 6 MHz.
    if (d.exec() != QDialog::Accepted) return Clock::None;
    return twelve->isChecked() ? Clock::Mhz12 : Clock::Mhz6;
}

} // namespace pintest
