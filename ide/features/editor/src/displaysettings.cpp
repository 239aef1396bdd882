/*
 * Shows the class view's switches as check boxes in a dialog and carries them to and from the
 * settings object. Box i, its text, its control number and state i belong together by index, so
 * their orders must agree. Show copies the states into the boxes and OnApply copies them back,
 * which OK also does before it closes the dialog.
 */
#include "editorfeature/displaysettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shellapp {

CDisplaySettingsDlg::CDisplaySettingsDlg(DisplaySettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("DisplaySettingsDlg263");
    setWindowTitle("Class View Settings");
    // The sixth and the eighth switch admit no kind of symbol of their own.
    static const char* const kTexts[] = {
        "Show s&tructures and typedefs", "Show &functions",      "Show &variables",       "Show &enumerations",
        "Show &macros",                  "Show &classes",        "Show &labels",          "Show &other symbols",
        "&Sort alphabetically",          "Group by t&ype",       "&Group by file",        "Show line &numbers",
        "Show file &icons",
    };
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(kTexts[i], this);
        boxes_[i]->setObjectName(QString::number(DisplaySettings::kControls[i]));
        // The first eight boxes fill the left column; box 8 starts the right one at row 0 and box
        // 12 stands at row 4.
        grid->addWidget(boxes_[i], static_cast<int>(i < 8 ? i : i - 8), i < 8 ? 0 : 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                         QDialogButtonBox::RestoreDefaults, this);
    buttons->button(QDialogButtonBox::Apply)->setText("&Apply");
    buttons->button(QDialogButtonBox::Apply)->setObjectName("1380");
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText("&Default");
    buttons->button(QDialogButtonBox::RestoreDefaults)->setObjectName("1006");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply and Default raise neither accepted nor rejected, so each needs a connection of its
    // own, and the dialog stays open after them.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { OnApply(); });
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] { OnDefault(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Runs last because it needs all the boxes to exist.
    Show();
}

// Gives null for a number that belongs to no switch.
QCheckBox* CDisplaySettingsDlg::Box(int control) const {
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (DisplaySettings::kControls[i] == control) return boxes_[i];
    return nullptr;
}

void CDisplaySettingsDlg::Show() {
    for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(settings_.states[i] != 0);
}

void CDisplaySettingsDlg::OnApply() {
    for (size_t i = 0; i < boxes_.size(); ++i) settings_.states[i] = boxes_[i]->isChecked() ? 1 : 0;
}

void CDisplaySettingsDlg::OnDefault() {
    // The defaults go straight into the settings, without waiting for OK or Apply, so a later
    // Cancel does not bring the former states back.
    settings_.states = DisplaySettings::kDefaults;
    Show();
}

void CDisplaySettingsDlg::accept() {
    // The states are stored before the dialog ends, so code that runs once it is accepted finds
    // the new ones.
    OnApply();
    QDialog::accept();
}

} // namespace shellapp
