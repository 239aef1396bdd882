// The class view's display settings dialog: thirteen check boxes for the class view's display and
// grouping options.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;

namespace shellapp {

// The thirteen options in the order of the dialog's check boxes (controls 1378, 1379, 1367 to
// 1377): the class view's eight kind switches, then SortAlphabetically, GroupByType, GroupByFile,
// ShowLineNumbers and ShowFileIcons.
struct DisplaySettings {
    static constexpr std::array<int, 13> kControls = {1378, 1379, 1367, 1368, 1369, 1370, 1371,
                                                       1372, 1373, 1374, 1375, 1376, 1377};
    static constexpr std::array<int, 13> kDefaults = {1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1};
    std::array<int, 13> states = kDefaults;
};

class CDisplaySettingsDlg : public QDialog {
public:
    explicit CDisplaySettingsDlg(DisplaySettings& settings, QWidget* parent = nullptr);
    QCheckBox* Box(int control) const;
    void OnApply();    // takes the states from the boxes without closing
    void OnDefault();  // the defaults, shown
    void accept() override;

private:
    void Show();
    DisplaySettings& settings_;
    std::array<QCheckBox*, 13> boxes_{};
};

} // namespace shellapp
