// "Range Setting" on the screen: the map of units (clicked cell by cell), the list of start and
// end addresses, the unit radios and the page-size box, OK and Cancel. It shows what its
// CRangeSettingDlg holds; every control carries its dialog id as the object name "ctl<id>".
#pragma once

#include <QDialog>
#include <map>

#include "burnstation/rangesetting.h"

class QComboBox;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableWidget;
class QWidget;

namespace burnstation {

class RangeSettingWindow : public QDialog {
public:
    explicit RangeSettingWindow(CRangeSettingDlg& model, QWidget* parent = nullptr);
    void Sync();
    // The map's cell of a unit in widget pixels (for a click); an empty rectangle when it is not
    // visible.
    QRect CellRect(uint32_t unit) const;
    QWidget* map() const { return map_; }
    QTableWidget* list() const { return list_; }

    // Map layout: the first cell's corner, the cells per row and a cell's size.
    static constexpr int kLeft = 70, kTop = 70, kPerRow = 8, kCellWidth = 40, kCellHeight = 20;

protected:
    void accept() override;

private:
    friend class RangeMapView;
    void ClickAt(const QPoint& at);

    CRangeSettingDlg& model_;
    std::map<int, QRadioButton*> units_;
    QRadioButton* mapRadio_ = nullptr;
    QRadioButton* listRadio_ = nullptr;
    QComboBox* pageBox_ = nullptr;
    QWidget* map_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QTableWidget* list_ = nullptr;
    std::map<int, QPushButton*> buttons_;
    bool syncing_ = false;
};

}  // namespace burnstation
