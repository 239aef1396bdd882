// The "Set Freq" question of the EV option converter: the emulator's clock source.
#pragma once

#include <QDialog>

class QRadioButton;

namespace evfuse {

// Two choices in one group, "Internal" (the default) and "External", and OK.
class CSetFreqDlg : public QDialog {
public:
    explicit CSetFreqDlg(QWidget* parent = nullptr);
    bool External() const;

private:
    QRadioButton* external_ = nullptr;
};

// Asks modally and answers true for "External". Without a screen to ask on (no application with
// widgets in the process, or QXMSGBOX=log), the default "Internal" is taken.
bool AskExternalClock();

} // namespace evfuse
