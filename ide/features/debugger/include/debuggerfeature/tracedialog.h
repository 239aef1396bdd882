// The trace condition dialogs: the trace settings (trace and trigger modes, loop count, forward
// rate, conditions A and B, the qualify list) and the editor of one condition.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/breakmodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace shellapp {

// The frames recorded after the trigger for a trace depth and forward rate (percent).
uint32_t TraceFrames(int depth, int ratePercent);

// One condition as a break: code or data, location, content, access.
class CSetTraceConditionDialog : public QDialog {
public:
    CSetTraceConditionDialog(const QString& caption, QWidget* parent);
    debugger::CSymbolicBreak m_editBreak;

    // Fills the controls from m_editBreak (before exec).
    void Init();
    void accept() override;
    void UpdateControls();

    QRadioButton *code = nullptr, *data = nullptr;
    QLineEdit *location = nullptr, *content = nullptr;
    QCheckBox *read = nullptr, *write = nullptr;

private:
    bool ExchangeToMembers();
    QLabel* contentLabel_ = nullptr;
    QLineEdit* externals_ = nullptr;
};

class CTraceConditionDialog : public QDialog {
public:
    explicit CTraceConditionDialog(QWidget* parent = nullptr);

    int m_nTraceMode = 0;  // 0, 2 or 3
    int m_nTriggerMode = -1;
    std::string m_sCondA, m_sCondB;
    std::vector<std::string> m_qualifyTexts;
    int m_nLoopCount = 0;
    int m_nForwardRate = 0;
    int m_nDepth = 0;
    int m_nCurrentLine = 0;
    std::string m_sCurrentFile;
    // Runs with the condition dialog before it is shown (the tests drive it from here).
    std::function<void(CSetTraceConditionDialog&)> onSetDialog;

    void Init();
    void OnTriggerMode(int t);
    void OnSet();
    void OnAdd();
    void OnDelete();
    void OnClearAll();
    void UpdateControls();
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QComboBox *traceMode = nullptr, *triggerMode = nullptr;
    QLineEdit *loopCount = nullptr, *condA = nullptr, *condB = nullptr, *qualify = nullptr;
    QScrollBar* rate = nullptr;
    QLabel *rateText = nullptr, *framesText = nullptr;
    QRadioButton *radioA = nullptr, *radioB = nullptr, *radioQualify = nullptr;
    QListWidget* list = nullptr;
    QPushButton *set = nullptr, *add = nullptr, *del = nullptr, *clearAll = nullptr;

private:
    bool ExchangeToMembers();
    void AddEntry(const std::string& text, bool checked);
    QLabel *loopLabel_ = nullptr, *rateLabel_ = nullptr;
};

} // namespace shellapp
