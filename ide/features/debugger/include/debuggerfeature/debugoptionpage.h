// The "Debug Option" page of the project settings: the auto-step command, the debugging switches,
// the fields of the trace records, the connection in use and the execution mode.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace chipinfo {
class CChipInfo;
}
namespace idecore {
struct FrameState;
}
namespace project {
class CQXIdeProject;
}

namespace shellapp {

class DebugSession;

struct DebugOptionValues {
    // What the page edits.
    int32_t steppingCmd = 0;  // 0 Step Into, 1 Step Over
    int32_t detectStackOverflow = 1, displayVariableValue = 1, displayHexValue = 0;
    int32_t downloadEeprom = 0, downloadVoice = 0, runToMainAfterBuild = 1, ignoreChangeWhenDebugging = 0;
    std::array<uint16_t, 10> traceFields{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    int32_t execMode = 1;  // 1 emulation, 0 simulation
    int32_t enterDebugModeAfterBuild = 1;  // carried through: the page has no control for it
    // What it shows of the chip, the target and the IDE.
    bool hasEeprom = false, eepromEmulated = false, hasVoice = false, simulationAvailable = false;
    bool ownBrand = true;
    int32_t traceType = 0;
    int32_t connection = 3;  // 0 LPT1, 1 LPT2, 2 USB2LPT, 3 None, 4 Tracewell ICE, 5 Tapbridge

    // The project's options, the chip's memories, and the frame's state and target (none: the
    // defaults).
    static DebugOptionValues From(const project::CQXIdeProject& p, const chipinfo::CChipInfo& chip,
                                  const idecore::FrameState* frame, DebugSession* session);
    void StoreInto(project::CQXIdeProject& p) const;
};

// After OK: the options into the current project, the panes told, and the target bound again when
// the execution mode changed; the main window's state and session, and the parent of its warning.
void ApplyDebugOptions(project::CQXIdeProject* current, const idecore::FrameState& frame, QWidget* window,
                       const DebugOptionValues& before, const DebugOptionValues& after);

class CDebugOptionPage : public QWidget {
public:
    CDebugOptionPage(const DebugOptionValues& values, QWidget* parent);
    // The page as the user left it.
    DebugOptionValues Values() const;
    // The chip chosen on the first page can be simulated or not: the mode group follows.
    void SetSimulationAvailable(bool available);

    QCheckBox* Check(int id) const;
    QRadioButton* Radio(int id) const;
    QGroupBox* ModeGroup() const { return modeGroup_; }
    QGroupBox* ConnectionGroup() const { return connectionGroup_; }
    QGroupBox* TraceGroup() const { return traceGroup_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnSetActive();
    DebugOptionValues values_;
    QGroupBox *modeGroup_, *connectionGroup_, *traceGroup_;
};

} // namespace shellapp
