/*
 * Builds the diagnosis dialog and lends it to the run as its host. A click on either test button
 * reads the boxes into a Switches value and calls the Diagnosis object's Run with the dialog
 * itself, whose output, busy state, waits and messages then come back through the methods below.
 * All of it happens on the GUI thread inside the click, so the pane has to be repainted by hand.
 * The Diagnosis is held by reference and must outlive the dialog.
 */
#include "icecheck32dlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace icecheck32 {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

CIcecheck32Dlg::CIcecheck32Dlg(Diagnosis& diagnosis, QWidget* parent) : QDialog(parent), diagnosis_(diagnosis) {
    setWindowTitle(Q(Text("QX-ICE Diagnosis")));
    auto* options = new QGroupBox(Q(Text("Options")), this);
    auto* grid = new QGridLayout(options);
    // The order is a contract with ReadSwitches, which pairs boxes and flags by position alone; a
    // text added here needs its flag at the same place there.
    const char* texts[] = {"uC &resource option space", "&Code space", "&Trace space", "&Data space",
                           "&System space",             "IO EV &0",    "IO EV &1",     "IO EV &2"};
    int row = 0;
    for (const char* t : texts) {
        auto* b = new QCheckBox(Q(Text(t)), options);
        boxes_.push_back(b);
        grid->addWidget(b, row++, 0, 1, 2);
        // True just once, right after the code space box is stored: that box is in row 1, the two
        // radio buttons share row 2, and the trace box follows in row 3.
        if (boxes_.size() == 2) {
            // The code size beside the code space's switch.
            large_ = new QRadioButton(QStringLiteral("QXG2190"), options);
            others_ = new QRadioButton(Q(Text("Others")), options);
            others_->setChecked(true);
            auto* group = new QButtonGroup(this);
            group->addButton(large_);
            group->addButton(others_);
            grid->addWidget(large_, row, 0);
            grid->addWidget(others_, row++, 1);
        }
    }
    pane_ = new QPlainTextEdit(this);
    pane_->setReadOnly(true);
    pane_->setMinimumSize(420, 320);
    testAll_ = new QPushButton(Q(Text("Test &All")), this);
    test_ = new QPushButton(Q(Text("&Test")), this);
    close_ = new QPushButton(Q(Text("&Close")), this);
    auto* side = new QVBoxLayout;
    side->addWidget(options);
    side->addWidget(testAll_);
    side->addWidget(test_);
    side->addStretch();
    side->addWidget(close_);
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(pane_, 1);
    auto* top = new QVBoxLayout(this);

    // Without the iceport entries there is no port to choose and nothing to test.
    if (diagnosis_.bound()) {
        auto* bar = new QMenuBar(this);
        QMenu* port = bar->addMenu(Q(Text("&Port")));
        auto* group = new QActionGroup(this);
        for (const char* name : {"LPT1", "LPT2", "USB"}) {
            QAction* a = port->addAction(QString::fromUtf8(name));
            a->setCheckable(true);
            group->addAction(a);
            // Taken before the push, so LPT1 is 0, LPT2 is 1 and USB is 2, the numbers SelectPort
            // passes on.
            const int index = int(ports_.size());
            connect(a, &QAction::triggered, this, [this, index] { SelectPort(index); });
            ports_.push_back(a);
        }
        port->addSeparator();
        port->addAction(Q(Text("&About icecheck32...")), this, [this] {
            QMessageBox::about(this, Q(Text("About icecheck32")), Q(Text("Varnel ICE Diagnostic Utility Version 6.1")));
        });
        top->setMenuBar(bar);
        // Has to follow the loop that fills ports_, or no item would be ticked; it also replaces
        // the plain title set at the top.
        SelectPort(diagnosis_.port());
    }
    top->addLayout(body);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(test_, &QPushButton::clicked, this, [this] { diagnosis_.Run(false, ReadSwitches(), *this); });
    connect(testAll_, &QPushButton::clicked, this, [this] { diagnosis_.Run(true, ReadSwitches(), *this); });
}

void CIcecheck32Dlg::SelectPort(int port) {
    diagnosis_.SetPort(port);
    // The range check guards the tick only: with -1 or 3 the port is still handed on and the title
    // still changes. setChecked does not emit triggered, so this does not call itself again.
    if (port >= 0 && size_t(port) < ports_.size()) ports_[size_t(port)]->setChecked(true);
    setWindowTitle(QString::fromStdString(Title(port)));
}

Switches CIcecheck32Dlg::ReadSwitches() const {
    Switches s;
    bool* flags[] = {&s.resource, &s.code, &s.trace, &s.data, &s.system, &s.slot[0], &s.slot[1], &s.slot[2]};
    for (size_t i = 0; i < boxes_.size(); ++i) *flags[i] = boxes_[i]->isChecked();
    // Read whether or not the code space box is ticked.
    s.largeCode = large_->isChecked();
    return s;
}

void CIcecheck32Dlg::Append(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Moving to the end first keeps new text last even if the user has clicked or selected
    // elsewhere in the pane. insertPlainText adds no line break, so a line may arrive in pieces.
    QTextCursor c = pane_->textCursor();
    c.movePosition(QTextCursor::End);
    pane_->setTextCursor(c);
    pane_->insertPlainText(t);
    pane_->ensureCursorVisible();
}

void CIcecheck32Dlg::Clear() {
    pane_->clear();
    pane_->repaint();
}

void CIcecheck32Dlg::Busy(bool on) {
    for (QPushButton* b : {test_, testAll_, close_}) b->setEnabled(!on);
    if (on) {
        // Override cursors stack, so each Busy(true) needs exactly one Busy(false).
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        QApplication::beep();
    }
}

void CIcecheck32Dlg::Sleep(int ms) {
    // The run blocks the dialog; only the pane is repainted while it waits.
    pane_->repaint();
    // Clicks and keys made during the wait stay queued and are delivered afterwards. processEvents
    // can return early when nothing is pending, hence the loop on the elapsed time; with 0 ms it
    // is not entered.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, ms);
}

void CIcecheck32Dlg::Message(const std::string& text) {
    // Modal: the caller goes on only after the user has closed the box.
    QMessageBox::warning(this, QStringLiteral("icecheck32"), QString::fromStdString(text));
}

} // namespace icecheck32
