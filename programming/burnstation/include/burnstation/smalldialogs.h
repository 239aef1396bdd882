// The programmer's small confirmation and settings windows: the partial confirmation (the word
// "Partial" typed before a partial operation), the lock warning (the word "Lock" in any case),
// the option text, and the protection grid of page check boxes.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "burnstation/icdialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace burnstation {

class CProgrammerApp;

// What the two confirmations take.
bool PartialConfirmAccepts(const std::string& typed);
bool LockConfirmAccepts(const std::string& typed);

// A question that closes with OK only when the word it asks for is typed; else the refusal is
// told and the window stays.
class WordConfirmWindow : public QDialog {
public:
    QLineEdit* edit() const { return edit_; }

protected:
    struct Texts {
        const char* objectName;
        std::string title, question;
        int questionId;
        std::string hint, ok, refusal;
        uint32_t refusalIcon;
    };
    WordConfirmWindow(CProgrammerApp& app, const Texts& texts, bool (*accepts)(const std::string&), QWidget* parent);
    void accept() override;

private:
    CProgrammerApp& app_;
    bool (*accepts_)(const std::string&);
    std::string refusal_;
    uint32_t refusalIcon_;
    QLineEdit* edit_ = nullptr;
};

// Dialog 326: OK only with "Partial" typed (letter case counts), else "IDS_INTPUT_ERROR".
class PartialConfirmWindow : public WordConfirmWindow {
public:
    explicit PartialConfirmWindow(CProgrammerApp& app, QWidget* parent = nullptr);
};

// Dialog 303 "Lock Warning": the caller's question; "Lock" closes only with "Lock" typed.
class LockConfirmWindow : public WordConfirmWindow {
public:
    LockConfirmWindow(CProgrammerApp& app, const std::string& question, QWidget* parent = nullptr);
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

// "IC Select" (268) over its model.
class IcSelectWindow : public QDialog {
public:
    IcSelectWindow(CProgrammerApp& app, CIcSelectDlg& model, QWidget* parent = nullptr);
    void Sync();

protected:
    void accept() override;

private:
    CIcSelectDlg& model_;
    QRadioButton* fromRecent_ = nullptr;
    QRadioButton* fromAll_ = nullptr;
    QComboBox* recent_ = nullptr;
    QComboBox* all_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* clearAll_ = nullptr;
};

// "Identification Code" (300) over its model.
class IdCodeWindow : public QDialog {
public:
    IdCodeWindow(CProgrammerApp& app, CIdCodeDlg& model, QWidget* parent = nullptr);
    void Sync();

protected:
    void accept() override;

private:
    CIdCodeDlg& model_;
    QCheckBox* boxes_[3] = {};
    QLineEdit* code_ = nullptr;
    QCheckBox* show_ = nullptr;
    QPushButton* ok_ = nullptr;
    QTimer* timer_ = nullptr;
};

// "SimpleLCMSetting" (310): the four choices, the product name and the preview of the display.
class WriterDisplayWindow : public QDialog {
public:
    WriterDisplayWindow(CProgrammerApp& app, WriterDisplayChoices& choices, QWidget* parent = nullptr);
    QWidget* preview() const { return preview_; }

protected:
    void accept() override;

private:
    WriterDisplayChoices& choices_;
    WriterDisplayChoices edited_;
    QWidget* preview_ = nullptr;
};

// The user-data preview (276): the values IC after IC, or Cancel at once without a setting.
class UserDataPreviewWindow : public QDialog {
public:
    UserDataPreviewWindow(const UserDataSettings* settings, QWidget* parent = nullptr);
    int exec() override;
    QPlainTextEdit* text() const { return text_; }

private:
    const UserDataSettings* settings_;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace burnstation
