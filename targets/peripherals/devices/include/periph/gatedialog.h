// boolcell's settings dialog over GateSettings.
#pragma once

#include <QDialog>

#include "periph/gatedevice.h"

class QLineEdit;

namespace periph {

class GateDialog : public QDialog {
public:
    GateDialog(CGateDevice& gate, QWidget* parent);
    void Ok();

private:
    CGateDevice& gate_;
    GateSettings settings_;
    QLineEdit* field_;
};

} // namespace periph
