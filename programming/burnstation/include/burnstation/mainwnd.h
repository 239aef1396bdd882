// The programmer's main window without widgets, built on its session (writersession.h): the
// start-up, the area tabs and what the hex view shows of each, the panel's enable rules, the main
// menu, the writer work, the status timer's writer poll, the console, window and remote commands
// and the exit. The same object, never shown, is the state of the command-line and window-command
// modes. The Qt window (mainwindow.h) shows what it holds and hands it the user's commands.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "burnstation/fronts.h"
#include "burnstation/writersession.h"

namespace burnstation {

class CInternalFunctionsDlg;
class CLockedChecksumDlg;

class CWriterMainDlg : public CWriterSession {
public:
    // Registers itself as the application's main window and sets the block's showStatus.
    CWriterMainDlg(CProgrammerApp& app, programming::ProgrammerStateBlock* block);
    // Frees what the block points to and clears all of it, run mode included.
    ~CWriterMainDlg() override;
    CWriterMainDlg(const CWriterMainDlg&) = delete;
    CWriterMainDlg& operator=(const CWriterMainDlg&) = delete;

    // ---- start-up ----
    // The start-up of the shown window; false when a step failed (its message shown), the
    // dialog then ends with Cancel and nothing after the step ran (no timer).
    bool OnInitDialog();
    // What the writer keeps of the last download's file information (data kinds 4 and 16, into
    // writerFileInfo and writerFileInfo16; the state block's buffers are put back): 0 or the
    // sequencer's result.
    int ReadWriterFileInfo();
    // The writer's blocks for a P-Timer's option image: its device image, the download image and
    // the file information, which names the chip for an upload. False when the builder fails.
    bool PreparePTimerDownload();

    // Each time the window becomes active: when the current file was changed on disk since this
    // window opened or saved it, the user is asked once whether to reload it; Yes reloads it,
    // keeping the low-voltage choice, and downloads it again when the writer answered. Nothing
    // while another check or a writer run goes on (the question comes at a later activation).
    void CheckFileChanged();
    bool reloadCheckRunning() const { return reloadCheck_; }
    // Runs the operation (download, upload) on a thread of its own in the window (1; nothing while
    // another runs) and at once in the console modes (its result: 1 done, 0 failed).
    int StartOperation(int operation);
    int StartDownload();
    int StartUpload();
    // The workers: 1 on success, 0 after the message of the failure.
    int RunOperation(int operation);
    int DownloadWorker();
    int UploadWorker();
    // Waits for a run the window started.
    void WaitForWork();

    // The Pro model's serial-data block of an upload: 0 when its package is one of the chip's (the
    // chip's selected package then), 0xFFFF after string 111 or 164, else the sequencer's result.
    int UploadSerialBlock();

    // ---- the front ends ----
    CCommandLineMode console{*this};
    CRemoteCommands remote{*this};
    CWindowCommands windowCommands{*this};
    // Select IC Package: a chip whose set-up is still to be done is downloaded (the download asks
    // the connection itself); otherwise the connection-method dialog opens, offering the trim
    // voltages when a trim check applies, and after OK the window takes back the package, the
    // voltage choice and the set-up flag and downloads without asking again. Cancel changes and
    // sends nothing. True when a download was started.
    bool OnSelectIcPackage();
    // A trim check applies: a module writer or firmware above 10EH, a chip with a voltage code and
    // 5 V programming and verify voltages.
    bool TrimCheckApplies();
    // The code the download writes into the option words: the user's when it is on, else the
    // writer firmware's default; nothing for classes 15-18, 21 and 27.
    void WriteDownloadIdentificationCode();
    // The identification code set by the user (with applyId), its enabled flag and the whole-chip
    // scope, and with applyVerify and applySecond the verify code and the second code the checksum
    // display shows (1034 and 1036), written into the option image; with buildAfterwards the
    // download image is built again and, unless skipped or without a writer on line, downloaded.
    // False after "Error Identification Code!" (the code is cleared then and nothing is written)
    // or a failed last step.
    bool ApplyProtectionCodes(bool applyId = true, bool applyVerify = false, bool applySecond = false,
                              bool buildAfterwards = false, bool skipDownload = false);
    // "Identification Code Setting" confirmed: the enabled flag and the password mode (0 none, 1
    // enable, 2 disable; either of the last two starts the 20-second countdown afresh), the code up
    // to its first blank, then the codes into the option image and the download.
    bool ConfirmIdentificationCode(bool enabled, int mode, const std::string& text);
    SnWrite WriteSnInformation(const std::string& text1, const std::string& text2, int mode, const std::string& code);
    // The smart-programming settings of a download (Blank Check, Program, Verify and, but for the
    // voice chip, Lock over the whole chip) as the auto-command data of the state block; the
    // process settings leave out Lock of kinds 4 and 5 and of VQ58 as well.
    void PrepareAutoCommand(bool processSettings = false);
    // The chip's process settings for the writer after the window chose it (the area data, and the
    // device image with the auto-command data through operation 7): 1 sent, 0 after the view was
    // reset. The Pro model takes the area data in its own block (SendProcessBuffer; other models
    // send nothing there and give 1).
    int DownloadProcessSettings() override;
    int SendProcessBuffer(const programming::DataArea& buffer, bool slave);
    // A system-in-package chip's slave after the master: its area data (Pro model), then its
    // device image, RC data, download image and auto-command data in the state block's places
    // (operation 7, kinds 26, 27, 25 and 29, the first with `deviceFlag`, the rest with `flag`),
    // the master's buffers back afterwards. True when every step went through.
    bool SendSlaveImage(int deviceFlag, int flag);
    // The chip may be programmed at 3 V: a voltage code, 5 V programming and verify voltages, the
    // HASRC option's trim bit (or no HASRC option) and a writer that knows it.
    bool Allow3V();
    bool HasrcOptionPasses();
    // The security block of operation 7, kind 23: 1 sent (or nothing to send), 0 after string 195.
    int SendSecurityBlock(int send);
    // The boot loader's size and flag for the builder: 0 after string 129.
    int WriteBootLoaderSettings();
    void ReportDownloadVoltages();
    const std::vector<uint8_t>& ldoRecord() const { return ldoRecord_; }
    // The version of the LCD data the writer holds (read with data kind 33); none when it holds
    // none or its block does not check.
    std::optional<uint32_t> ReadWriterLcdVersion();
    // The LCD program file for the Pro model (the SC one in Security Mode, the trim-LDO one for a
    // chip of that firmware, else the Pro one) with its version; an empty name when there is none.
    FirmwareFile LcdProgramFile() const;
    // The LCD data to a Plus (its flash data file) or Pro writer (the LCD program's header, code,
    // security block in Security Mode, option words); other models take none and give 1. Mode 0
    // reads the writer's file information first; 1 and 2 choose the security block's sum. 1 sent,
    // 0 failed (string 129 when the LCD chip is not in the driver).
    // The Pro model first gets the LCD chip's device image, RC data, lock map and file information
    // (in mode 0 the writer's own lock map and file information read back, what it held kept in
    // savedWriterInfo); a block that fails ends the transfer. Afterwards the builder is told the
    // current chip again (string 129 and the view reset when it cannot be) and the chip's process
    // is to be sent again.
    int SendWriterLcdData(int mode, int value) override;
    // Check (1196): the chip in the writer identified beside the window, in every run mode.
    int StartCheck();
    // Reset (1198): the counters cleared once the user says Yes to string 41.
    bool OnResetCounters();
    // The chip in the writer named in the identified-IC field; 0 when none answers (the message
    // in the status list unless silent).
    int IdentifyIc(bool silent, uint16_t* readId);
    // The identification check before every operation: false stops it before the writer is touched.
    bool CheckBeforeOperation();
    // The status timer's polls stop, a running one waited for, and start again.
    void StopStatusTimer();
    void StartStatusTimer();

    // ---- panel ----
    void RebuildAreaTabs();
    // Shows tab `index` of the area list in the hex view.
    void OnAreaTabChanged(int index);
    std::vector<std::pair<uint32_t, uint32_t>> GetLockRanges() const;
    void RefreshPanel() override;
    void UpdateOperationButtons(bool busy);
    void UpdateCheckBoxes();
    void OnChecksumScope(int scope);
    void OnBootloader(bool on);
    void UpdateChecksumScope();
    void UpdateMenuState();
    // While an operation runs the commands that would start another or change the chip are
    // grayed; afterwards the menu's own rules hold again.
    void UpdateMenusWhileBusy(bool busy);
    void SetTitleSuffix(const std::string& suffix);
    std::string DriverVersionText() const;

    // ---- commands ----
    // Exit 32779 and the window's close: false while an operation runs (string 131 shown).
    bool OnExit();
    void OnProgrammingSpeed(int command);
    void OnLanguage(int command);
    void OnLockUpload();
    void OnBuzzer(int command);
    void OnVddDetection(int command);
    // Setting > Security Mode On/Off: the mode and its label; true (after the warning) when the
    // writer runs the firmware of the other mode and the firmware update is to start.
    bool OnSecurityMode(bool on);

    // Hidden keys: Shift+Ctrl+F1 says where its function went; Shift+Ctrl+C polls the writer once
    // when auto-connect is off (true when a poll started).
    void OnMovedFunctionKey();
    bool OnPollKey();

    // ---- the status timer ----
    bool StatusTimerWanted() const;  // run modes 0 and 1 with auto-connect on
    // One tick: false when the last poll still runs (no second one starts).
    bool TryStartPoll();
    // The writer poll the tick's thread runs: status, and when no writer answered, connect; then
    // pollDone (when set) is called on that thread. The window's thread shows the result with
    // ApplyPoll.
    void PollWriter();
    void ApplyPoll();
    bool pollRunning() const { return pollRunning_; }
    // The firmware check of a connect answer of model 1, 3 or 5 (the writer's information read
    // once): 0 go on, 2 the writer cannot be reached, 3 its firmware is not valid here.
    int CheckWriterFirmware(int model);
    // The firmware code the current chip asks of the writer, and whether the writer's code (its
    // information block's word) is that one (outside Security Mode) or another (in it).
    uint32_t ExpectedFirmware() const;
    // The display name of a writer model (the state block's when model is -1).
    std::string WriterName(bool trimLdo, int model = -1) const;
    bool FirmwareAccepted() const;
    // Before a download: true when the writer's firmware need not be replaced; else the messages of
    // the firmware files and false.
    bool EnsureWriterFirmware(bool skipCompare);
    // Timer 2, the identification code's countdown: each tick counts down while above 0; false
    // (the timer is to be killed, the countdown no longer running) on a tick that finds it at 0.
    bool OnCountdownTick();

    // ---- the service page and the settings dialogs ----
    // "Internal Functions" filled from the window's settings, and its answer applied: each setting
    // that changed is announced in the message list and takes its effect.
    void FillInternalFunctions(CInternalFunctionsDlg& dlg) const;
    void ApplyInternalFunctions(const CInternalFunctionsDlg& dlg);
    // The builder's entries the timing and voltage dialogs use.
    ParamEntries paramEntries();
    // After OK of the timing or voltage dialog the process must be sent again.
    void AfterParameterChange();
    // The checksum reader's settings from the window: the scope, the layout by the chip's family,
    // the writer and the chip's cell.
    void FillLockedChecksum(CLockedChecksumDlg& dlg) const;


private:
    // The front ends are parts of the window and work on all of its state.
    friend class CCommandLineMode;
    friend class CRemoteCommands;
    friend class CWindowCommands;

    struct PollOutcome {
        bool reset = false, changed = false, initialised = false, scWriter = false;
        uint32_t writerCode = 0;
        int status = -1;  // the new connection status, -1 unchanged
        std::string label, unsupported;
        std::array<uint8_t, 20> serial{};
    };
    std::mutex pollMutex_;
    PollOutcome pending_;
    bool pollPending_ = false;
    void StatusText(const std::string& text, bool translate);
    void SetBusy(bool on);
    void ShowOperationTime(std::chrono::steady_clock::time_point start);
    int StartWork(std::function<int()> worker) override;
    uint16_t IdMask() const;
    bool WriteParam(const std::string& text, int kind);
    int SpeedStepValue() const;
    void ShiftClockWidth(int by);
    bool WritePropertyFlags();
    void WriteClockDivider();
    void WriteSecurityModeSettings();
    void WriteFunctionMap();
    void BuildLdoRecord();
    bool ApplyIcProtection();
    bool RunConnectMethodDialog(bool allow3V);
    // The dialog's fields from the window's settings, and the dialog's answer taken back.
    ConnectMethod CurrentConnectMethod(bool voltageVariants) const;
    void TakeConnectMethod(const ConnectMethod& m);
    // Security Mode: the program travels transformed in the voice buffer's place.
    void TransformProgramForWriter(const drvtable::DriverBody& b);
    uint16_t ExpectedId(const drvtable::ChipEntry& e) const;
    int UploadHeader();
    // Why an upload whose first read failed (that read runs with the status texts off) did not
    // start: the writer's cause, or a closed upload when the writer refused it.
    std::string UploadRefusedText() const;
    int UploadFileInfo();
    bool UploadAreas();
    int UploadLengthBlock(int kind, size_t probe, size_t lengthAt, size_t smallest, size_t largest,
                          programming::DataArea& slot, std::vector<uint8_t>& bytes);
    bool FinishUpload(const std::string& name);
    bool FinishPTimerUpload(const std::string& name);
    std::thread workThread_;
    std::atomic<bool> pollsStopped_{false};
    std::atomic<bool> pollRunning_{false};
    std::thread pollThread_;
    std::atomic<bool> reloadCheck_{false};
};

}  // namespace burnstation
