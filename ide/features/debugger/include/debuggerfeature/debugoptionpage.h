// The "Debug Option" page of the project settings: the auto-step command, the debugging switches,
// the fields of the trace records, the connection in use and the execution mode.
#pragma once

#include <QWidget>

#include <memory>

#include "project/debugoptions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace idecore {
class DebugOptionsService;
struct FrameServices;
}

namespace shellapp {

using project::DebugOptionValues;

// The page as the project settings reach it through their services: made over the current
// project's options with what the window and its debug session show, and after OK the options
// into the current project, the panes told, and the target bound again when the execution mode
// changed. For the window of the services.
std::unique_ptr<idecore::DebugOptionsService> MakeDebugOptionsService(const idecore::FrameServices* services,
                                                                      QObject* window);

class CDebugOptionPage : public QWidget {
public:
    CDebugOptionPage(const DebugOptionValues& values, QWidget* parent);
    // The page as the user left it.
    DebugOptionValues Values() const;
    // The chip chosen on the first page can be simulated or not: the mode group follows.
    void SetSimulationAvailable(bool available);
    // The same before the sheet is shown: the mode stays unless simulation is not offered.
    void OfferSimulation(bool offered);
    // What the chosen chip can download; a download it cannot take is switched off.
    void SetChipMemories(bool eeprom, bool emulatedOnly, bool voice);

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
