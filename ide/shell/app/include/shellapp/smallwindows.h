// Small shared windows of the IDE: the MDI child frame with its splitter, the class view's display
// settings dialog, and the wheel scrolling of the IDE's text views.
#pragma once

#include <QDialog>
#include <QMdiSubWindow>

#include <array>
#include <cstdint>
#include <optional>

#include "editorui/splitterwnd.h"

class QCheckBox;

namespace shellapp {

// The MDI child of most document windows: its views sit in a dynamic splitter of at most two
// rows and two columns, panes no smaller than 10 x 10, with both scroll bars.
class CChildFrame : public QMdiSubWindow {
public:
    explicit CChildFrame(editorui::CSplitterWnd::PaneMaker makePane, QWidget* parent = nullptr);
    editorui::CSplitterWnd* Splitter() const { return splitter_; }

private:
    editorui::CSplitterWnd* splitter_;
};

// The thirteen display and grouping options of the class view, in the order of the dialog's
// check boxes (controls 1378, 1379, 1367 to 1377).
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

// The wheel of a text view: deltas smaller than a line accumulate until a whole line is reached.
class WheelAccumulator {
public:
    // Lines to scroll for a wheel delta (positive: away from the user, up); nullopt when the
    // system scrolls no lines per notch (the default handling then).
    std::optional<int> Lines(int delta, int wheelScrollLines);
    int remainder() const { return accumulated_; }

private:
    int accumulated_ = 0;
};

// The first visible line after scrolling `lines` (positive up): not above line 0; down only when
// the document fills the window, and not beyond its last line.
int ScrolledFirstLine(int firstLine, int lines, int documentLines, int visibleLines);

} // namespace shellapp
