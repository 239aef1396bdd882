// The one-line window that long operations show while they run.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;

namespace shellapp {

class CWaitDlg : public QDialog {
public:
    CWaitDlg(uint32_t stringId, QWidget* parent);
    QString Text() const;

private:
    QLabel* text_;
};

} // namespace shellapp
