// CStep2, the file-type page ("Project Option - Step2"): whether a main source is made and in
// which language; CStep3, the deployment page ("Project Deployment - Step3"): its name, the
// assembler's section names, and an option file to import.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <set>
#include <string>

#include "wizsheet.h"

namespace startwiz {

class CStep2 : public CWizPage {
public:
    CStep2();
    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    bool CBlocked() const;
    void OnCreateSourceClicked();
    void OnAsmClicked();
    void OnCClicked();
    void OnPrintfClicked();
    void OnPrintfFloatClicked();

    QCheckBox* createSource_;
    QLabel* chooseType_;
    QRadioButton *asm_, *c_;
    QLabel *voice_, *voiceNote_, *faq_;
    QCheckBox *printf_, *printfFloat_;
    std::set<std::string> disabledC_;
    std::string faqPath_;
};

class CStep3 : public CWizPage {
public:
    CStep3();
    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;

private:
    void UpdateNext();
    void OnFileNameLeft();
    void OnImportClicked();
    void OnBrowse();

    QLineEdit *fileName_, *programSection_, *header_, *dataSection_, *path_;
    QLabel *programLabel_, *dataLabel_, *pathLabel_;
    QCheckBox* import_;
    QPushButton* browse_;
};

} // namespace startwiz
