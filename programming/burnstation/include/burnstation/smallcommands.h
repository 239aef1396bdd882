// Small commands of the main window: the warnings some chips need before they are programmed, the
// auto-erase box, the chip's time-table flag and the firmware updater of the in-circuit
// programming module.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace burnstation {

class CProgrammerApp;
class CWriterMainDlg;

// The language keys of the warnings a chip needs (its exact name in the first, then the second
// table); none for other chips.
std::vector<std::string> SpecialChipWarningKeys(const std::string& chipName);
// Shows each of them (translated, caption "Warning!!!").
void ShowSpecialChipWarning(CProgrammerApp& app, const std::string& chipName);

// Box 1269: the application's erase-before-program flag follows it; returns the flag.
bool OnAutoEraseClicked(CWriterMainDlg& main, bool checked);

// The current chip's time-table flag to 0 (Clear) or 1 (Set); a change, or no chip, sends the
// process again (process state 0) and refreshes the panel.
void ClearTimeTableFlag(CWriterMainDlg& main);
void SetTimeTableFlag(CWriterMainDlg& main);

// The in-circuit programming module's firmware updater: its argument vector (the program, then
// MFW, SFW and LANG as the updater reads them), from the newest master and slave firmware files
// of the program folder and the current language.
std::vector<std::string> FirmwareUpdaterCommand(CWriterMainDlg& main);
// Starts it; false after "The update program does not exist!!!". `started` is told once the
// process runs (the window puts itself away), `ended` once it has ended (on the watcher's thread).
bool StartFirmwareUpdater(CWriterMainDlg& main, const std::function<void()>& started,
                          const std::function<void()>& ended);

}  // namespace burnstation
