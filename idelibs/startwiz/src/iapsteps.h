// The emulated-ISP pages: CStep2_IAP ("Project Location - Step2") with the two project names, the
// application start address and the signature word, and CStep3_IAP ("Project Location - Step3"),
// the review before the wizard finishes.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <string>

#include "startwiz/isppages.h"
#include "wizsheet.h"

namespace startwiz {

// CTipMaskedEdit: a field of hexadecimal digits within the limits of its mask, which tells its
// page when it gains and loses the focus.
class CTipMaskedEdit : public QLineEdit {
public:
    explicit CTipMaskedEdit(QWidget* parent) : QLineEdit(parent) {}
    void SetMask(const std::string& mask, const std::string& placeholder);
    std::function<void()> gained, lost;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    MaskLimits limits_;
};

class CStep2_IAP : public CWizPage {
public:
    CStep2_IAP();
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return 20000; }

private:
    bool ValidateStartAddress(uint32_t* address);
    void OnPrintfClicked();

    QLineEdit *bootloaderName_, *applicationName_;
    CTipMaskedEdit *startAddress_, *signature_;
    QCheckBox *printf_, *printfFloat_;
};

class CStep3_IAP : public CWizPage {
public:
    CStep3_IAP();
    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;

private:
    QLabel *bootloaderLine_, *applicationLine_, *guide_;
    std::string guidePath_;
};

} // namespace startwiz
