// The RFID window without its widgets: the programmer shows it in place of its main window while
// the current IC is an RFID IC. It holds the RFID definitions, the chosen IC and option, the value
// shown for editing, the ProductID count mode and the Process boxes; it runs the writer through
// the sequencer, packs the fields into the data image, and saves and loads ".rop" files. What it
// cannot do itself (another IC kind, a programming file) it hands to the main window by a mode.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "burnstation/panelhost.h"
#include "burnstation/rfid.h"
#include "seqapi/seqops.h"

namespace burnstation {

class CProgrammerApp;

class CRfidDlg {
public:
    // Controls of dialog 265.
    enum Control : int {
        kCtlIc = 1000, kCtlOptions = 1001, kCtlStatus = 1003, kCtlProgram = 1010, kCtlVerify = 1013,
        kCtlBlankCheck = 1015, kCtlAuto = 1017, kCtlBlankBox = 1018, kCtlProgramBox = 1020, kCtlRead = 1024,
        kCtlNoCount = 1025, kCtlCountDown = 1026, kCtlCountUp = 1027, kCtlReset = 1198, kCtlKey = 1249,
        kCtlBits = 1250, kCtlUnit = 1251, kCtlVerifyBox = 1252, kCtlFixed = 1257
    };
    // Modes the main window hands over and takes back.
    enum Mode : int { kModeOpen = 1, kModeOpenDownload = 2, kModeSelectIc = 3, kModeNew = 4, kModePTimer = 5,
                      kModeUpload = 6, kModeNothing = 16 };

    CRfidDlg(CProgrammerApp& app, PanelHost& main);
    PanelHost& host() const { return main_; }

    // The mode and file or IC name the main window passed; false when the window is to close at
    // once (the definitions did not load, or the mode's action failed: mode 16 handed back).
    bool OnInitDialog(int mode, const std::string& text);

    // ---- what the window shows and edits ----
    std::vector<std::string> IcNames() const;
    const RfidChipDef* chip() const;
    std::vector<std::string> EditableKeys() const;
    std::string FixedText() const;  // the IC's identification-code fields, "%s: %XH\n" each
    const RfidOptionDef* ShownOption() const;
    std::string current;  // the current IC
    int option = -1;      // the shown option, an index into EditableKeys()
    // The value control's content, kept by the window: the typed digits ("12-34", "-" ignored)
    // or the chosen entry of a list.
    std::string typed;
    int chosen = 0;
    int countMode = 0;  // 0 no count, 1 count down, 2 count up
    bool blankCheck = true, program = true, verify = true;
    bool changed = false, transferred = false;
    std::string status;  // the status line 1003
    std::string title;
    bool autoEnabled() const { return countMode == 0; }

    // ---- actions; false when the action stopped ----
    // The shown value into its option: a typed value that does not fit its width is refused with
    // string 63 and the range.
    bool CheckShownValue();
    // Yes saves (as Save As), No goes on, Cancel stops; only for a changed, untransferred setting.
    bool AskToSave();
    bool SwitchIc(const std::string& name);
    void ShowOption(int index);
    // Blank Check, Program, Verify and Read by their buttons: the sequencer's result (0 done).
    int RunOperation(int control);
    void OnAuto();
    bool OnReset();
    bool NewSetting();
    bool SelectIc(const std::string& name);
    bool Download();
    bool Upload();
    bool Save(const std::string& path);
    bool SaveAs();
    bool Load(const std::string& path);
    // Open or Open and Download of a chosen file: a ".rop" stays here, any other file is handed to
    // the main window (true: the window closes).
    bool Open(const std::string& path, bool download);

    // The main window's next mode and its file or IC name once this window closes.
    int handMode = kModeNothing;
    std::string handText;
    bool closing = false;
    bool exitProgrammer = false;  // Exit: the programmer ends with this window

    // Told at once whenever this window changed the main window's image, which shows it.
    std::function<void()> imageChanged;
    // Runs a sequencer call: the window runs it beside its own thread, which keeps taking the
    // sequencer's status messages meanwhile (without it the call runs at once).
    std::function<int(const std::function<int()>&)> runOnWriter;
    // The file name chosen for Save As ("" for Cancel).
    std::function<std::string()> askSavePath;
    std::map<std::string, RfidChipDef> chips;

private:
    RfidOptionDef* Shown();
    void HandOver(int mode, const std::string& text);
    bool WriterReady();
    // The current IC becomes the programming context's current IC (the main window loads it).
    void MakeContextIc();
    void ResetValues(RfidChipDef& c);
    void ImageChanged() {
        if (imageChanged) imageChanged();
    }
    void UpdateTitle();
    int Run(const burnseq::Call& call);
    int Run(burnseq::Op op) { return Run(burnseq::Whole(op)); }
    CProgrammerApp& app_;
    PanelHost& main_;
};

}  // namespace burnstation
