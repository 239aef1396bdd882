// The P-Timer panel without its widgets: the programmer shows it in place of its main window while
// the current IC is the P-Timer. Its whole content is the option image that the user composes row by
// row in the option grid; the panel keeps the image's option area in step with the grid, keeps it
// in ".opn" option files, sends it to the writer and runs the writer's operations on it, and hands
// to the main window what it cannot do itself (another IC, a programming file) by a next action.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "burnstation/panelhost.h"
#include "burnstation/ptimer.h"
#include "seqapi/seqops.h"

namespace drvtable {
struct DriverBody;
}

namespace burnstation {

class CProgrammerApp;

// The option data of a P-Timer body: two bytes an option word, the table's 16 words when it
// names none.
size_t PTimerOptionBytes(const drvtable::DriverBody* body);

class CPTimerPanelDlg {
public:
    // Controls of dialog 253.
    enum Control : int {
        kCtlEdit = 1001, kCtlAuto = 1013, kCtlBlankBox = 1017, kCtlProgramBox = 1018, kCtlVerifyBox = 1019,
        kCtlLockBox = 1020, kCtlProgram = 1022, kCtlCalibration = 1023, kCtlBlankCheck = 1024, kCtlVerify = 1025,
        kCtlRead = 1026, kCtlLock = 1027, kCtlSetWriter = 1096, kCtlReset = 1198, kCtlCounterGroup = 1210,
        kCtlGridFrame = 1211, kCtlHScroll = 1212, kCtlVScroll = 1213, kCtlOptionsGroup = 1215,
        kCtlSmartGroup = 1216, kCtlProcessGroup = 1265
    };
    // The main window's next actions the panel starts with and hands back.
    enum Action : int { kActionOpen = 1, kActionOpenDownload = 2, kActionSelectIc = 3, kActionRfid = 4,
                        kActionNew = 5, kActionTakeOver = 6, kActionUpload = 7, kActionReset = 16 };

    CPTimerPanelDlg(CProgrammerApp& app, PTimerHost& main);
    PTimerHost& host() const { return main_; }

    // The start-up with the main window's pending action and its file or IC name; false when the
    // panel is to close at once (the action failed: action 16 handed back, or it handed over).
    bool OnInitDialog(int action, const std::string& text);

    // ---- what the window shows ----
    COptionGrid grid;
    bool optionChanged = false;    // the grid changed since the file was opened or saved
    bool downloadDisabled = false; // the P-Timer's driver did not load
    bool autoAllowed = false;      // a download went through: Auto may run
    bool lastResult = false;
    // The Smart Programming boxes by control.
    std::map<int, bool> checked{{kCtlBlankBox, false}, {kCtlProgramBox, true}, {kCtlVerifyBox, true},
                                {kCtlLockBox, false}, {kCtlCalibration, false}};
    std::map<int, bool> enabled;  // buttons and menu commands by id
    std::string status, title;
    // The option data size of the P-Timer's body: 2 bytes an option word.
    size_t optionBytes() const;

    // ---- rules ----
    void UpdateMenus();
    void UpdateButtons(bool busy);
    void RefreshTitle(bool updateMenus, bool setTitle);

    // ---- commands; false when the command stopped ----
    // The grid's choice of a row changed (from its list): the image follows, the file is changed.
    void OnOptionChanged(size_t row, uint32_t index);
    // Yes saves (as Save does), No goes on, Cancel stops; only with unsaved changes.
    bool SavePrompt();
    bool NewPTimerFile();
    // Chooses a chip by name: the P-Timer is prepared here with a blank option image and sent to
    // the writer; any other chip goes to the main window.
    bool OpenChipByName(const std::string& name);
    // Open or Open and Download: a ".opn" file stays here, any other goes to the main window.
    bool Open(const std::string& path, bool download);
    bool LoadOptionFile(const std::string& path);
    bool Save(const std::string& path);
    bool SaveAs();
    bool Download();
    // The main window reads the writer once the panel has closed: a P-Timer it finds comes to a
    // panel again.
    bool Upload();
    // A host's upload into the named file, run at once: a P-Timer's options come into this grid,
    // and any other chip goes to the main window with what was read.
    bool UploadInto(const std::string& path);
    // Blank Check, Program, Verify, Lock and Read by their buttons: the sequencer's result (0 done).
    int RunOperation(int control);
    int OnAuto();
    // The Smart Programming boxes as an operation block for the writer: the sequencer's result, or
    // -1 after the message of a choice that sets nothing.
    int OnSetWriter();
    std::vector<uint8_t> SetWriterBlock(int* message) const;
    bool OnReset();
    // Status message 0x4C8 from the sequencer and the grid.
    void OnStatusMessage(uint32_t code, const std::string& text);
    // A host's copy-data command: what the command gives, 0 for one the panel does not take.
    uint32_t OnCopyData(uint32_t command, const std::string& text);

    // The main window's next action and its file or IC name once the panel closes.
    int handMode = 0;
    std::string handText;
    bool closing = false;
    bool exitProgrammer = false;
    void CloseWithNextAction(int action, const std::string& file);

    // Told whenever the panel changed the main window's image, which shows it.
    std::function<void()> imageChanged;
    // Runs a sequencer call beside the window's thread (at once without one).
    std::function<int(const std::function<int()>&)> runOnWriter;
    // The file name chosen for Save As ("" for Cancel).
    std::function<std::string()> askSavePath;

private:
    bool ChooseChip();
    // The main window's option image into the grid, as downloaded.
    void TakeOverImage();
    void NewOptionImage(uint8_t fill);
    void GridToImage();
    bool WriterReady();
    bool IsCurrentFileOpn() const;
    int Run(const burnseq::Call& call);
    int Run(burnseq::Op op) { return Run(burnseq::Whole(op)); }
    void ImageChanged() {
        if (imageChanged) imageChanged();
    }
    CProgrammerApp& app_;
    PTimerHost& main_;
    std::vector<uint8_t> setWriterBlock_;
};

}  // namespace burnstation
