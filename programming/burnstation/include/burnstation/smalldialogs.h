// The programmer's small confirmation and settings windows: the partial confirmation (the word
// "Partial" typed before a partial operation), the lock warning (the word "Lock" in any case),
// the option text, and the protection grid of page check boxes.
#pragma once

#include <QDialog>
#include <map>
#include <string>

class QCheckBox;
class QLineEdit;

namespace burnstation {

class CProgrammerApp;

// What the two confirmations take.
bool PartialConfirmAccepts(const std::string& typed);
bool LockConfirmAccepts(const std::string& typed);

// Dialog 326: OK only with "Partial" typed (letter case counts), else "IDS_INTPUT_ERROR".
class PartialConfirmWindow : public QDialog {
public:
    explicit PartialConfirmWindow(CProgrammerApp& app, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }

protected:
    void accept() override;

private:
    CProgrammerApp& app_;
    QLineEdit* edit_ = nullptr;
};

// Dialog 303 "Lock Warning": the caller's question; "Lock" closes only with "Lock" typed.
class LockConfirmWindow : public QDialog {
public:
    LockConfirmWindow(CProgrammerApp& app, const std::string& question, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }

protected:
    void accept() override;

private:
    CProgrammerApp& app_;
    QLineEdit* edit_ = nullptr;
};

// Dialog 275 "MCU Option": a text, read-only.
class OptionTextWindow : public QDialog {
public:
    OptionTextWindow(CProgrammerApp& app, const std::string& text, QWidget* parent = nullptr);
};

// Dialog 320 "Protection Setting": the page check boxes over the list, read and set by the
// opening window.
class ProtectionWindow : public QDialog {
public:
    explicit ProtectionWindow(CProgrammerApp& app, QWidget* parent = nullptr);
    // The check box of a control id (1008-1011, 1022-1025, 1074-1137, 1489); null for another.
    QCheckBox* box(int id) const;

private:
    std::map<int, QCheckBox*> boxes_;
};

}  // namespace burnstation
