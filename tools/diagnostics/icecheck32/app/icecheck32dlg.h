// icecheck32's dialog: the test switches, the code-size choice, Test, Test All and Close, the
// result pane, and the port and About items (the window's menu stands for the system menu).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "icecheck32/diagnosis.h"

namespace icecheck32 {

class CIcecheck32Dlg : public QDialog, public Host {
public:
    CIcecheck32Dlg(Diagnosis& diagnosis, QWidget* parent = nullptr);

    Switches ReadSwitches() const;
    QPlainTextEdit* pane() const { return pane_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* testAllButton() const { return testAll_; }
    QPushButton* closeButton() const { return close_; }
    // The switches in the dialog's order: resource, code, trace, data, system, IO EV 0-2.
    QCheckBox* box(int i) const { return boxes_[size_t(i)]; }
    QRadioButton* largeCode() const { return large_; }
    QAction* portAction(int port) const { return ports_[size_t(port)]; }
    void SelectPort(int port);

    void Append(const std::string& text) override;
    void Clear() override;
    void Busy(bool on) override;
    void Sleep(int ms) override;
    void Message(const std::string& text) override;

private:
    Diagnosis& diagnosis_;
    QPlainTextEdit* pane_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* testAll_ = nullptr;
    QPushButton* close_ = nullptr;
    std::vector<QCheckBox*> boxes_;
    QRadioButton* large_ = nullptr;
    QRadioButton* others_ = nullptr;
    std::vector<QAction*> ports_;
};

} // namespace icecheck32
