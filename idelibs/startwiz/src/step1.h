// CStep1: the chip page, the first of the wizard sheet ("Project Location - Step1"): the project's
// name and folder, the chip from the user's chip list, the language tool, and the per-chip options
// that decide which pages follow.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "startwiz/chippage.h"
#include "startwiz/toollist.h"
#include "wizsheet.h"

namespace startwiz {

// The Pinforge program of the installation its set-up recorded ("Dir" of its settings key).
bool GetPinforgeExePath(std::string& path);

// The chip box: an editable combo box that tells when its list closes.
class ChipCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> closedUp;
    bool Dropped() const { return dropped_; }
    void showPopup() override;
    void hidePopup() override;

private:
    bool dropped_ = false;
};

class CStep1 : public CWizPage {
public:
    CStep1();

    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;

    // The handlers, as the controls call them.
    void OnChipChanged();
    void OnChipEdited(const QString& text);
    void OnChipListClosed();
    void OnToolChanged();
    void OnIspBootloaderClicked();
    void OnEmulatedIspChanged();
    void OnIspInterfaceChanged();
    void OnPinforgeClicked();
    void OnMoreSettingsClicked();
    void OnBrowseLocation();
    void OnCheckToolSupport();

    const std::string& SettingsFile() const { return settingsFile_; }
    const LanguageTools& Tools() const { return tools_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillToolBox();
    void RefillPackages();
    void ArrangeOptionBoxes();
    void RefillChipList();
    void PostToolCheck();
    std::string ChipText() const { return chip_->currentText().toStdString(); }

    QLineEdit *name_, *location_;
    QPushButton* browse_;
    ChipCombo* chip_;
    QComboBox *package_, *partialLock_, *startMode_, *ispInterface_, *tool_;
    QCheckBox *createDir_, *ispBootloader_, *emulatedIsp_, *pinforge_, *moreSettings_;
    QLabel *ramSize_, *romSize_, *stackSize_, *bootSize_;

    std::string settingsFile_;
    LanguageTools tools_;
    ChipFacts facts_;
    uint16_t ispBufferLocation_ = 0;
    int packageCheck_ = 0;
    int noSleepNoteShown_ = 0;
    int checkAfterChange_ = 1;
    int packageBoxInUse_ = 1;
    std::vector<std::string> chipNames_;
    std::vector<std::string> pinforgeChips_;
    std::unique_ptr<chipinfo::CPartialLockMcuInfo> partialLock_table_;
};

} // namespace startwiz
