// The RAM monitor: up to four RAM areas of the active project that the on-chip debug adapter
// mirrors while the program runs, fetched a number of times a second and shown in hex views that
// mark the bytes that changed since the last fetch.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/rammonitor.h"
#include "shelllib/monitoraddr.h"
#include "platform/strings.h"
#include "project/project.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QString;
class QTreeWidgetItem;

namespace chipinfo {
class CChipInfo;
}
namespace hw {
class CMachine;
}

namespace idecore {
class CommandRegistry;
}

namespace controls {
class CHexEdit;
class CListCtrl2;
}

namespace shellapp {

struct DebugWindow;
class WatchListWidget;

// The Debug menu's RAM Monitor.
inline constexpr uint32_t kDebugRamMonitor = 38257;

// One monitored area: RAM addresses (-1 unset) and its place in the adapter's 256-byte mirror.
struct RamMonArea {
    int32_t from = -1;
    int32_t end = -1;
    int32_t enabled = 0;
    int32_t offset = 0;
    int Length() const { return enabled && from != -1 && end != -1 ? end - from + 1 : 0; }
};

// The areas of a page with the rules that keep them consistent; message ids and their inserts go
// to `message`, which answers the box.
class RamMonAreas {
public:
    static constexpr int kMirrorSize = 256;
    std::vector<RamMonArea> areas;
    // The LCD simulator's part of the mirror, at its start; length 0 when none runs.
    int32_t lcdFirst = -1, lcdLast = -1, lcdLength = 0;
    std::function<void(uint32_t id, uint32_t flags, std::vector<plat::MsgArg> args)> message;

    // The project's areas; the last one given up while the LCD holds a range.
    void Load(const std::vector<project::CQXIdeProject::_RAMMONITOR>& list);
    void Store(std::vector<project::CQXIdeProject::_RAMMONITOR>& list) const;
    int GetTotalLength() const;
    void GetFetchRange(int& total, int& offset) const;
    bool InLcd(int32_t address) const { return lcdLength != 0 && address >= lcdFirst && address <= lcdLast; }

    // Unset areas disabled, reversed ends swapped, overlapping areas merged, mirror offsets given
    // (areas that do not fit disabled).
    void Normalize();
    // The check box of an area clicked: true when its state changed.
    bool Toggle(int index);
    // An address typed in a cell: hexadecimal with a trailing h or H, 0x and hexadecimal, or decimal.
    static std::optional<int32_t> ParseAddress(const std::string& text);
    // Stores a typed address (column 0 first, 1 end); false after the message that refused it.
    bool SetAddress(int index, int column, const std::string& text);

    // The adapter's records: one area (command 11) and the fetch into `mirror` (command 135).
    hw::RamMonitorAreaRecord AreaRecord(int index, int areaNumber) const;
    hw::RamMonitorFetchRecord FetchRecord(uint8_t* mirror) const;
    // The bytes of a RAM read served from the mirror: the first enabled area that holds the address.
    bool ServeRead(const uint8_t* mirror, uint16_t address, int count, uint8_t* buffer) const;

    // The track bar's maximum and default position for `bytes` monitored bytes.
    static void SpeedLimits(int bytes, int& maximum, int& position);
    // "%d:%XH~%XH" of an area.
    std::string RangeText(int index) const;

private:
    void Message(uint32_t id, uint32_t flags, std::vector<plat::MsgArg> args = {}) const {
        if (message) message(id, flags, std::move(args));
    }
};

// The monitor's texts.
std::string RamMonitorString(uint32_t id);

// The chip's LCD RAM as bank x 256 + address, first and last; false when it has none.
bool LcdRamRange(const chipinfo::CChipInfo& chip, int32_t* first, int32_t* last);

class CRamMonDlg : public QDialog {
public:
    CRamMonDlg(const DebugWindow* frame);
    ~CRamMonDlg() override;

    // Opens the monitor of the frame's active project, or brings the open one forward.
    static void Open(const QObject* window);
    static CRamMonDlg* Of(const QObject* window);

    // Start is enabled only in debug mode (the target status calls this when it changes).
    void UpdateStartButton();
    // The LCD simulator's share: the chip's LCD RAM at the start of the mirror in place of the last
    // area (refused, with the text to show, when an enabled address area touches it), and given
    // back when the simulator ends.
    bool ReserveLcdRange(std::string* message);
    void ReleaseLcdRange();
    bool HoldsLcdRange() const { return areas_.lcdLength != 0; }
    void Start();
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }
    void OnTimer();

    // The page in use: by variable (the list's names) or by address (the table).
    bool ByVariable() const;
    void ShowPage(bool byVariable);
    RamMonAreas& Areas() { return ByVariable() ? varAreas_ : areas_; }
    const std::array<uint8_t, RamMonAreas::kMirrorSize>& Mirror() const { return ByVariable() ? varMirror_ : mirror_; }
    // The address page: the areas, their addresses edited in place.
    controls::CListCtrl2* Table() const { return table_; }
    WatchListWidget* Variables() const { return varList_; }
    QLabel* VariableLabel() const { return varLabel_; }
    QRadioButton* VariableButton() const { return byVariable_; }
    QRadioButton* AddressButton() const { return byAddress_; }
    QSlider* Speed() const { return speed_; }
    QPushButton* StartButton() const { return start_; }
    QCheckBox* TopMost() const { return topMost_; }
    controls::CHexEdit* View(int index) const { return views_[size_t(index)]; }

protected:
    void reject() override;
    void accept() override {}
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SetLcdRange(int32_t first, int32_t last);
    void AddView();
    hw::CMachine* Target() const;
    bool InDebugMode() const;
    void Save();
    void ShowAreas();
    void SetupSpeed();
    void ApplyTopMost();
    void OnCheckChanged(QTreeWidgetItem* item, int column);
    void OnAddressTyped(int row, int column, const QString& text);
    // The variable page: its names' RAM ranges collected into its areas; their values again.
    bool CollectVariables();
    void RefreshVariables();
    void EndVariables();
    std::string PlainLabel() const;

    const DebugWindow* frame_;
    // The main window it belongs to: the monitor goes with it, after its record.
    const QObject* window_;
    RamMonAreas areas_;
    std::array<uint8_t, RamMonAreas::kMirrorSize> mirror_{};
    std::vector<std::vector<uint8_t>> snapshots_;
    std::vector<controls::CHexEdit*> views_;
    QWidget* page_;
    controls::CListCtrl2* table_;
    QRadioButton* byVariable_;
    QRadioButton* byAddress_;
    QWidget* varPage_;
    QLabel* varLabel_;
    WatchListWidget* varList_;
    RamMonAreas varAreas_;
    std::array<uint8_t, RamMonAreas::kMirrorSize> varMirror_{};
    shell::CMonitorAddr ranges_;
    std::vector<int> items_;  // the rows whose names were collected
    QLabel* speedLabel_;
    QSlider* speed_;
    QPushButton* start_;
    QCheckBox* topMost_;
    QTimer timer_;
    bool filling_ = false;
};

// The Debug menu's command (only over the on-chip debug adapter) and the Start button's state on
// every pane refresh.
void RegisterRamMonitor(idecore::CommandRegistry& r, const DebugWindow* f);

} // namespace shellapp
