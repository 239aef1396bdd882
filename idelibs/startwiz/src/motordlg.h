// CMotorDlg ("Project Option (Motor) - Step3"): the motor and drive parameters of a motor project.
// Its confirm copies the chip's motor template and writes the parameter header; its Back button
// ends it with kMotorBack.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <array>

#include "startwiz/motor.h"
#include "startwiz/wizstate.h"

namespace startwiz {

inline constexpr int kMotorBack = 3;

class CMotorDlg : public QDialog {
public:
    CMotorDlg(QWidget* parent, WizardState* state);

private:
    void OnHallClicked();
    void OnAngleClicked();
    void OnConfirm();
    // Reads the controls into the parameters; false after the framework's message, with the
    // offending field focused.
    bool ReadControls();
    void ShowAngle();

    WizardState* state_;
    MotorParams params_;
    QLineEdit *type_, *voltage_, *current_, *speed_, *accRate_, *decRate_, *pwmFreq_, *pwmDuty_;
    QLineEdit *voltLimit_, *currentLimit_, *speedLimit_, *inputVoltage_;
    QComboBox *inputType_, *poles_;
    QCheckBox* hall_;
    QRadioButton *angle60_, *angle120_;
    QLabel* hallLabel_;
    std::array<std::array<QComboBox*, 3>, 6> forward_{};
    std::array<std::array<QLineEdit*, 3>, 6> hallStates_{};
};

} // namespace startwiz
