#include "shellapp/smallwindows.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shellapp {

CChildFrame::CChildFrame(editorui::CSplitterWnd::PaneMaker makePane, QWidget* parent) : QMdiSubWindow(parent) {
    splitter_ = new editorui::CSplitterWnd(std::move(makePane), 2, 2, QSize(10, 10));
    setWidget(splitter_);
}

CDisplaySettingsDlg::CDisplaySettingsDlg(DisplaySettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("DisplaySettingsDlg263");
    static const char* const kTexts[] = {
        "Show &members",        "Show &inherited members", "Group by &type",      "Show &functions",
        "Show &variables",      "Show &macros",            "Show &enumerators",   "Show &structures",
        "Show &classes",        "Show &typedefs",          "Show &files",         "Show &locals",
        "&Sort alphabetically",
    };
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(kTexts[i], this);
        boxes_[i]->setObjectName(QString::number(DisplaySettings::kControls[i]));
        grid->addWidget(boxes_[i], static_cast<int>(i % 7), static_cast<int>(i / 7));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                         QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { OnApply(); });
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] { OnDefault(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    Show();
}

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
    settings_.states = DisplaySettings::kDefaults;
    Show();
}

void CDisplaySettingsDlg::accept() {
    OnApply();
    QDialog::accept();
}

std::optional<int> WheelAccumulator::Lines(int delta, int wheelScrollLines) {
    int unit = wheelScrollLines > 0 ? 120 / wheelScrollLines : 0;
    if (unit == 0) return std::nullopt;
    accumulated_ += delta;
    int lines = accumulated_ / unit;  // whole units in either direction
    accumulated_ -= lines * unit;     // the remainder keeps its sign
    return lines;
}

int ScrolledFirstLine(int firstLine, int lines, int documentLines, int visibleLines) {
    if (lines > 0) return std::max(0, firstLine - lines);
    if (lines < 0 && documentLines >= visibleLines) return std::min(std::max(documentLines - 1, 0), firstLine - lines);
    return firstLine;
}

} // namespace shellapp
