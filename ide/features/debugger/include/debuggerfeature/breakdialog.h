// The breakpoint dialog: the project's breaks edited on a copy (added from the edit fields,
// enabled or disabled in the list, deleted) together with the on-chip-debug event flags.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "debugger/breakmodel.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace shellapp {

// What the dialog asks of the frame.
struct BreakDialogHost {
    int32_t frameKind = 3;   // the frame's connection kind
    int32_t execMode = 1;    // 1 emulation
    int32_t targetKind = 0;  // the debug-target object's connection kind
    std::string workspaceFile;
    // The line count of the file's open document; nullopt when it is not open.
    std::function<std::optional<int>(const std::string& path)> openLineCount;
};

// The cells of a break's row: Space, Location, Source File, Content, RW.
std::array<std::string, 5> BreakRowTexts(const debugger::CSymbolicBreak& b, const std::string& workspaceFile);

// The line exists in the file: within the open document's lines, else at least line - 1 line
// feeds in the file on disk. False when the file cannot be read.
bool LineExists(const std::string& path, int line, const std::function<std::optional<int>(const std::string&)>& openLines);

// How many enabled breaks the target takes: unlimited on the USB ICE in emulation, 7 on on-chip
// debug, else 3.
int BreakLimit(int32_t frameKind, int32_t execMode, int32_t targetKind);

// The value-form exchange toward the break: the text without leading blanks (an empty one as
// `width` "x"), parsed and no wider than `width`.
bool ExchangeValueForm(const std::string& text, int width, debugger::QFORM& out);

class CBreakDialog : public QDialog {
public:
    CBreakDialog(BreakDialogHost host, QWidget* parent = nullptr);

    int m_nCurrentLine = 1;
    std::string m_sCurrentFile;
    debugger::CBreakpoint m_breakpoints;

    // Fills the controls from the members set by the caller (before exec).
    void Init();
    // The buttons.
    bool OnAdd();
    void OnDelete();
    void OnClearAll();
    void OnSpace(int space);
    void OnAddressLine(int addrLine);
    void LoadRow(int row);
    void ToggleRow(int row);
    void accept() override;

    QTreeWidget* list = nullptr;
    std::array<QRadioButton*, 3> space{};  // Code, Data, EEData
    QRadioButton *address = nullptr, *line = nullptr;
    QLineEdit *location = nullptr, *from = nullptr, *to = nullptr, *content = nullptr;
    QCheckBox *read = nullptr, *write = nullptr;
    QPushButton *browse = nullptr, *add = nullptr, *del = nullptr, *clearAll = nullptr;
    std::array<QCheckBox*, 6> events{};  // PC Overflow, Cycle Count Overflow, Stack Overflow, LVR, Stack Underflow, Wakeup

private:
    void RefreshList();
    void UpdateControls();
    bool ExchangeToMembers();
    void EventsToControls();
    uint16_t EventsFromControls() const;
    int CheckedSpace() const;

    BreakDialogHost host_;
    debugger::CSymbolicBreak m_editBreak;
    QLabel* contentLabel_ = nullptr;
    QGroupBox* eventGroup_ = nullptr;
    bool filling_ = false;
};

} // namespace shellapp
