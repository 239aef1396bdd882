// The RAM pane: one tab per RAM bank of the chip, each a grid over the bank's part of the debug
// session's RAM image. While the target is stopped in debug mode the shown bank is read once per
// stop and can be edited; every typed byte is written to the target and read back.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "shellapp/banktabs.h"
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/hexedit.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

struct DebugWindow;

class RamPane : public QWidget {
public:
    RamPane(const DebugWindow* frame, QWidget* parent);

    struct Bank {
        int bank = 0;
        uint16_t start = 0;
        uint16_t end = 255;
        bool cacheValid = false;
        bool viewStale = true;
        controls::CHexDecEdit* grid = nullptr;  // none for a bank that holds only registers
        std::vector<uint8_t> lastShown;         // the bytes as last shown
        std::vector<uint8_t> previous;          // the bytes shown before the last stop: the red marks
        uint32_t shownAtStop = 0;               // the stop count when lastShown was taken
    };

    // Drops every bank and builds them again from the chip's RAM map.
    void CreateBankViews();
    void DestroyBankViews();
    void MarkBanksStale();
    // Bank number of the active tab, -1 without tabs.
    int GetSelectedBank() const;
    // Refreshes the grid of the active tab; 0 when there is no tab.
    int UpdateBanks();
    void ApplyViewSelection();
    // The address box and the labels take the editor's font; then the column choice again.
    void UpdateFont();
    // The pane-refresh bit of the RAM pane: the chip may have changed, the target has stopped.
    void Refresh();

    const std::vector<Bank>& Banks() const { return banks_; }
    controls::CHexDecEdit* ActiveGrid() const;
    QTabWidget* Tabs() const { return tabs_; }
    QLineEdit* AddressBox() const { return address_; }
    QComboBox* ColumnBox() const { return columns_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool DataShown() const;
    void BindGrid(Bank& b);
    void OnGridChanged(controls::CHexDecEdit* grid, int address, const QByteArray& bytes);
    void GotoAddress();

    const DebugWindow* frame_;
    CMyTabWidget* tabs_;
    QLineEdit* address_;
    QLabel* addressLabel_;
    QLabel* columnLabel_;
    QComboBox* columns_;
    std::vector<Bank> banks_;
    std::vector<Bank> registerBanks_;
    std::string chip_;
    int columnChoice_ = 8;
};

// The pane's registration in the frame and its refresh on the RAM bit of the pane-refresh message.
void RegisterRamPane(idecore::CommandRegistry& r, const DebugWindow* f);
RamPane* RamPaneOf(const QObject* window);
// The editor font setting's face and size, for the memory panes' address boxes; `otherwise`
// without a session.
QFont EditorPaneFont(const DebugWindow* frame, const QFont& otherwise);

} // namespace shellapp
