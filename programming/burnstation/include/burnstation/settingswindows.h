// The programmer's settings dialogs on the screen: "Internal Functions", "Modify IC Parameter",
// "Modify Voltage", "Read locked IC's checksum" and "Select IC Connection Method". Each shows
// what its model holds and hands it the user's choices; every control carries its dialog id as the
// object name "ctl<id>".
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <map>

#include "burnstation/connectmethod.h"
#include "burnstation/icparams.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/lockedsum.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace burnstation {

// The edit for hexadecimal values in the programmer's dialogs: at most a set number of characters
// (-1: any), and with hex-only on nothing but hexadecimal digits, Backspace and Ctrl+V.
class CHexValueEdit : public QLineEdit {
public:
    explicit CHexValueEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void SetMaxChars(int n) { maxChars_ = n; }
    void SetHexOnly(bool on) { hexOnly_ = on; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int maxChars_ = -1;
    bool hexOnly_ = true;
};


// A writer run beside the window's thread, which meanwhile goes on taking the sequencer's status
// messages and painting; the window takes no input until the run ends. The run's result.
int RunBesideWindow(QWidget* window, const std::function<int()>& call);

class InternalFunctionsWindow : public QDialog {
public:
    InternalFunctionsWindow(CInternalFunctionsDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    QAbstractButton* Button(int id) const;

private:
    void Click(int id);
    CInternalFunctionsDlg& model_;
    CProgrammerApp& app_;
    std::map<int, QAbstractButton*> buttons_;
    QLineEdit* access_ = nullptr;
};

class IcTimingWindow : public QDialog {
public:
    // The model's start-up ran and passed.
    IcTimingWindow(CIcTimingDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    void accept() override;

private:
    CIcTimingDlg& model_;
    std::array<QLineEdit*, 4> edits_{};
};

class IcVoltageWindow : public QDialog {
public:
    IcVoltageWindow(CIcVoltageDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    void accept() override;

private:
    CIcVoltageDlg& model_;
    std::array<std::pair<CHexValueEdit*, CHexValueEdit*>, 5> edits_{};
};

class LockedChecksumWindow : public QDialog {
public:
    LockedChecksumWindow(CLockedChecksumDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    void OnRead();

private:
    void ShowResult();
    CLockedChecksumDlg& model_;
    CProgrammerApp& app_;
    QLineEdit *id_ = nullptr, *sum_ = nullptr, *verify_ = nullptr;
    QLabel *firmware_ = nullptr, *result_ = nullptr;
    QPushButton *read_ = nullptr, *exit_ = nullptr;
};

// The connection method with the main window's download settings it edits beside it (buzzer,
// VDD detection, the prompt).
class ConnectMethodWindow : public QDialog {
public:
    ConnectMethodWindow(CConnectMethodDlg& model, ConnectMethod& settings, CProgrammerApp& app,
                        QWidget* parent = nullptr);
    void accept() override;
    void OpenGuide();

private:
    void ShowKind();
    void ShowEntry();
    CConnectMethodDlg& model_;
    ConnectMethod& settings_;
    CProgrammerApp& app_;
    QComboBox *kind_ = nullptr, *trim_ = nullptr, *buzzer_ = nullptr;
    QListWidget* list_ = nullptr;
    QCheckBox *dip_ = nullptr, *prompt_ = nullptr, *vdd_ = nullptr;
    QLabel* trimLabel_ = nullptr;
    QWidget* picture_ = nullptr;
    bool filling_ = false;
};

}  // namespace burnstation
