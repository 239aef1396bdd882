// The P-Timer panel on the screen (dialog 253) and its option grid: a row per option, each a button
// with the option's name (its label as the hover tip) and a drop-down list of its choices, over
// the panel's two scroll bars. The window shows what its CPTimerPanelDlg holds; every control
// carries its dialog id as the object name "ctl<id>" (the grid's lists 3000 + row, its buttons
// 5000 + row).
#pragma once

#include <QDialog>
#include <QFrame>

#include <functional>
#include <map>
#include <vector>

#include "burnstation/ptimerpanel.h"
#include "burnstation/subpanelwindow.h"

class QComboBox;
class QMenu;
class QPushButton;
class QScrollBar;

namespace burnstation {

class CHoverTip;

class OptionGridWidget : public QFrame {
public:
    // The grid's rows are the model's; the scroll bars are the parent's.
    OptionGridWidget(COptionGrid& grid, QScrollBar* vertical, QScrollBar* horizontal, QWidget* parent);
    ~OptionGridWidget() override;
    // Creates a list and a button for every row of the model (the earlier ones go) and lays them
    // out; the scroll bars follow.
    void Init();
    void FinishLayout();
    // Every list shows its row's choice; the "OSC" row decides whether Calibration may be checked.
    void ApplySelections();
    void EnableLists(bool disable);
    QComboBox* List(size_t row) const { return row < lists_.size() ? lists_[row] : nullptr; }
    QPushButton* Button(size_t row) const { return row < buttons_.size() ? buttons_[row] : nullptr; }
    // A row's list took another choice (row, index).
    std::function<void(size_t, uint32_t)> chosen;
    // The "OSC" row's rule for the parent's Calibration box: enabled (and else cleared).
    std::function<void(bool)> calibrationAllowed;
    int verticalPosition() const { return v_; }
    int horizontalPosition() const { return h_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Place();
    void OscillatorRule(size_t row);
    COptionGrid& grid_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    CHoverTip* tip_ = nullptr;
    std::vector<QComboBox*> lists_;
    std::vector<QPushButton*> buttons_;
    std::vector<int> listWidths_;
    int buttonWidth_ = 80;
    int v_ = 0, h_ = 0;
};

class PTimerWindow : public SubPanelWindow {
public:
    PTimerWindow(CPTimerPanelDlg& model, CProgrammerApp& app, QWidget* parent = nullptr);
    ~PTimerWindow() override;
    void Sync();
    void OnCommand(int id) override;
    // A host's copy-data command to the panel (through the main window or its own channel).
    uint32_t HostCommand(uint32_t command, const std::string& text);
    OptionGridWidget* grid() const { return grid_; }
    CPTimerPanelDlg& model() const { return model_; }

protected:
    bool Closing() const override { return model_.closing; }

private:
    void CloseIfHandedOver();
    std::string ChooseOpenPath();
    // Every caption and menu text in the current language.
    void SetCaptions();
    // The recent files ("&1 <path>" ...) before Exit in the File menu.
    void ShowRecentFiles();
    QMenu* language_ = nullptr;
    std::vector<QAction*> recent_;
    CPTimerPanelDlg& model_;
    OptionGridWidget* grid_ = nullptr;
    CHoverTip* tips_ = nullptr;
    bool syncing_ = false;
};

}  // namespace burnstation
