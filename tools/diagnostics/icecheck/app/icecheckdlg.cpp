/*
 * Builds the dialog and serves as the Host of a test run, so the log box, the waits and the button
 * states are all driven from here. A click on Test or Test All calls into the SelfTest, which runs
 * in the GUI thread and calls back Log, Pump, Sleep and Busy before the click handler returns. The
 * window stays painted during a run because Pump and Sleep process events themselves, leaving user
 * input out. The SelfTest is held by reference and must outlive the dialog.
 */
#include "icecheckdlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QVBoxLayout>

namespace icecheck {

CIcecheckDlg::CIcecheckDlg(SelfTest& test, QWidget* parent) : QDialog(parent), test_state_(test) {
    const std::string chip = test.chip() ? test.chip()->chip() : std::string();
    setWindowTitle(QStringLiteral("QX-ICE Diagnosis - %1").arg(QString::fromStdString(chip)));
    auto* options = new QGroupBox(QStringLiteral("Option"), this);
    auto* boxes = new QVBoxLayout(options);
    const std::pair<uint32_t, const char*> rows[] = {{kTestCode, "&Code space"},   {kTestBreak, "&Break space"},
                                                     {kTestTrace, "&Trace space"}, {kTestOption, "&Option space"},
                                                     {kTestData, "Data space"},    {kTestArea, "&Area space"}};
    for (auto [bit, text] : rows) {
        auto* b = new QCheckBox(QString::fromUtf8(text), options);
        boxes->addWidget(b);
        // The option space's test checks nothing it could find wrong: its box stays hidden.
        if (bit == kTestOption) b->hide();
        // Kept for the hidden box too, so box(kTestOption) still finds it.
        boxes_.emplace_back(bit, b);
    }
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setMinimumSize(420, 300);
    test_ = new QPushButton(QStringLiteral("&Test"), this);
    testAll_ = new QPushButton(QStringLiteral("Test A&ll"), this);
    close_ = new QPushButton(QStringLiteral("Clos&e"), this);
    close_->setDefault(true);
    auto* side = new QVBoxLayout;
    side->addWidget(options);
    side->addWidget(test_);
    side->addWidget(testAll_);
    side->addStretch();
    side->addWidget(close_);
    auto* body = new QHBoxLayout;
    body->addWidget(log_, 1);
    body->addLayout(side);
    auto* top = new QVBoxLayout(this);
    // An X11 window has no system menu of its own: the about item lives in the dialog's menu bar.
    auto* bar = new QMenuBar(this);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    about_ = help->addAction(QStringLiteral("&About icecheck..."), this, [this] {
        QMessageBox::about(this, QStringLiteral("About icecheck"), QStringLiteral("QX-ICE Diagnosis (icecheck)"));
    });
    top->setMenuBar(bar);
    top->addLayout(body);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // The mask is read at the click, not when the connection is made. Test passes through
    // TestButton, which puts the monitor messages around the run; Test All calls Run directly.
    connect(test_, &QPushButton::clicked, this, [this] { test_state_.TestButton(Mask(), *this); });
    connect(testAll_, &QPushButton::clicked, this, [this] { test_state_.Run(kTestAll, *this); });
}

uint32_t CIcecheckDlg::Mask() const {
    // Code and Data checked give 0x01 | 0x10 = 0x11; with no box checked the mask is 0.
    uint32_t mask = 0;
    for (auto [bit, b] : boxes_)
        if (b->isChecked()) mask |= bit;
    return mask;
}

QCheckBox* CIcecheckDlg::box(uint32_t bit) const {
    for (auto [b, w] : boxes_)
        if (b == bit) return w;
    return nullptr;
}

void CIcecheckDlg::Log(const std::string& line) {
    // insertPlainText writes at the text cursor, which a click in the read-only log can move, so
    // it is put back at the end first.
    QTextCursor c = log_->textCursor();
    c.movePosition(QTextCursor::End);
    log_->setTextCursor(c);
    log_->insertPlainText(QString::fromStdString(line) + QLatin1Char('\n'));
    log_->ensureCursorVisible();
}

void CIcecheckDlg::ClearLog() { log_->clear(); }

void CIcecheckDlg::Pump() {
    log_->repaint();
    // User input stays queued until the run is over, so a click on Close cannot end the dialog in
    // the middle of a test.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CIcecheckDlg::Sleep(int ms) {
    QElapsedTimer t;
    t.start();
    // The scale is a percentage: 500 ms at 10 gives 50 ms, and at 0 the loop below is not entered.
    const int wait = ms * waitScale_ / 100;
    while (t.elapsed() < wait) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

void CIcecheckDlg::Busy(bool on) {
    // Override cursors stack in Qt, so each Busy(true) needs exactly one Busy(false);
    // SelfTest::Run pairs them on its error returns as well.
    test_->setEnabled(!on);
    testAll_->setEnabled(!on);
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace icecheck
