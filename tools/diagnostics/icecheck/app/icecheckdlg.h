// icecheck's dialog: the test log, the space boxes, Test, Test All and Close.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "icecheck/selftest.h"

namespace icecheck {

class CIcecheckDlg : public QDialog, public Host {
public:
    CIcecheckDlg(SelfTest& test, QWidget* parent = nullptr);

    // The boxes' test mask (the option space's box is never shown).
    uint32_t Mask() const;
    QPlainTextEdit* log() const { return log_; }
    QCheckBox* box(uint32_t bit) const;
    QPushButton* testButton() const { return test_; }
    QPushButton* testAllButton() const { return testAll_; }
    QAction* aboutAction() const { return about_; }
    // A test's wait without its real length.
    void SetWaitScale(int percent) { waitScale_ = percent; }

    void Log(const std::string& line) override;
    void ClearLog() override;
    void Pump() override;
    void Sleep(int ms) override;
    void Busy(bool on) override;

private:
    SelfTest& test_state_;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* testAll_ = nullptr;
    QPushButton* close_ = nullptr;
    QAction* about_ = nullptr;
    std::vector<std::pair<uint32_t, QCheckBox*>> boxes_;
    int waitScale_ = 100;
};

} // namespace icecheck
