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
#include "burnstation/runner.h"
#include "burnstation/writersession.h"

namespace burnstation {

class CInternalFunctionsDlg;
class CLockedChecksumDlg;

class CWriterMainDlg : public CWriterSession, public RunnerHost {
public:
    // Registers itself as the application's main window and sets the block's showStatus.
    CWriterMainDlg(CProgrammerApp& app, programming::ProgrammerStateBlock* block);
    // Frees what the block points to and clears all of it, run mode included.
    ~CWriterMainDlg() override;
    CWriterMainDlg(const CWriterMainDlg&) = delete;
    CWriterMainDlg& operator=(const CWriterMainDlg&) = delete;

    // The writer work of the window's buttons, menus and commands.
    COperationRunner runner{*this, *this};
    bool IsMainDialog() const override;

    // ---- start-up ----
    // The start-up of the shown window; false when a step failed (its message shown), the
    // dialog then ends with Cancel and nothing after the step ran (no timer).
    bool OnInitDialog();

    // Each time the window becomes active: when the current file was changed on disk since this
    // window opened or saved it, the user is asked once whether to reload it; Yes reloads it,
    // keeping the low-voltage choice, and downloads it again when the writer answered. Nothing
    // while another check or a writer run goes on (the question comes at a later activation).
    void CheckFileChanged();
    bool reloadCheckRunning() const { return reloadCheck_; }

    // ---- the front ends ----
    CCommandLineMode console{*this};
    CRemoteCommands remote{*this};
    CWindowCommands windowCommands{*this};
    int DownloadProcessSettings() override;
    int SetUpLoadedIc(bool cont) override;
    const std::vector<uint8_t>& ldoRecord() const { return ldoRecord_; }
    int SendWriterLcdData(int mode, int value) override;
    // Reset (1198): the counters cleared once the user says Yes to string 41.
    bool OnResetCounters();
    // The status timer's polls stop, a running one waited for, and start again.
    void StopStatusTimer() override;
    void StartStatusTimer() override;

    // ---- panel ----
    void RebuildAreaTabs() override;
    // Shows tab `index` of the area list in the hex view.
    void OnAreaTabChanged(int index);
    std::vector<std::pair<uint32_t, uint32_t>> GetLockRanges() const;
    void RefreshPanel() override;
    void RefreshWriterControls() override { UpdateMenuState(); }
    void UpdateOperationButtons(bool busy) override;
    void UpdateCheckBoxes();
    // The panel's hover tips in the current language.
    void RegisterTips();
    void OnChecksumScope(int scope);
    // A scope button clicked while no operation runs: the scope, and outside security mode a
    // download when the writer answered its last poll, so that it shows the sum of that scope.
    void OnChecksumScopeClicked(int scope);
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
    // Lock Upload, Buzzer, VDD Detection and LCM store the setting and download it at once, so
    // that the writer holds it (when Download is offered: the writer's firmware accepted).
    void OnLockUpload();
    void OnBuzzer(int command);
    void OnVddDetection(int command);
    // LCM > Default (31) or the Simple dialog's flags and product name.
    void OnLcm(uint8_t flags, const std::string& productName);
    // Setting > Convert to DIP: whether the current chip's package may be converted (a body of
    // kind 5 or a package above 270, with a supply voltage code), and the dialog's choice taken:
    // the package, the convert flag (the menu's check), the image marked changed and downloaded.
    bool ConvertToDipAllowed() const;
    // After Tool > Code Edit's OK (the edits already in the image): the RC-trim state of the
    // option words as edited, the process to be sent again, the chip selected again with no trim
    // voltage, and the reminder to download; false when the chip cannot be selected (message 129).
    bool AfterCodeEdit();
    // The current chip's packages by name, each with whether the driver lets it become DIP.
    std::vector<std::pair<std::string, bool>> ChipPackages() const;
    std::string CurrentPackage() const;
    void OnConvertToDip(const std::string& package, bool convert);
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
    bool EnsureWriterFirmware(bool skipCompare) override;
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
    // Internal Functions' "Examine PROGSPEC.INI": the view is reset and the device image builder
    // checks the chip descriptions, showing its report. False without the builder's entry.
    bool OnExamineDescriptions();
    // The window-command console: the program "NewburncmdMode" of the program folder, started when
    // no console window is open. False when it is not installed there or does not start.
    bool CommandConsoleInstalled() const;
    bool StartCommandConsole();
    // The checksum reader's settings from the window: the scope, the layout by the chip's family,
    // the writer, the chip's cell and, for the older writers, the window's upload area.
    void FillLockedChecksum(CLockedChecksumDlg& dlg);
    // The older writers' checksum road. The upload area laid out for the current chip in the
    // state block's program data, 0xFF (two bytes for a voice or data file), the voice of a
    // writer that keeps it apart in a buffer of its own: the offset of its option part, where the
    // checksum block comes, -1 when it has none.
    int32_t LayOutUploadArea();
    // The boot loader the writer keeps in front of the program taken off the uploaded program.
    void TakeReservedHead();
    // After the reader: the chip's buffers and lock detection as they were, the download image
    // built again (the read used its place) and the window refreshed.
    void AfterLockedChecksum();


private:
    // The upload area's program part, and the lock-detection byte the checksum read cleared.
    int64_t uploadProgramAt_ = -1;
    uint8_t* lockDetectionByte_ = nullptr;
    uint8_t lockDetectionKept_ = 0;
    // The chip and the Check ID setting the box was last ticked for: a refresh for the same ones
    // keeps what the user (or a host) made of it.
    std::string checkIdChip_;
    bool checkIdFor_ = false, checkIdSettingFor_ = true;
    void DownloadSettingChange();

    // The front ends are parts of the window and work on all of its state.
    friend class CCommandLineMode;
    friend class CRemoteCommands;
    friend class CWindowCommands;

    struct PollOutcome {
        bool reset = false, changed = false, initialised = false, scWriter = false;
        uint32_t writerCode = 0;
        int status = -1;  // the new connection status, -1 unchanged
        int answered = -1;  // a connected writer's status result, -1 when it was not asked
        std::string label, unsupported;
        std::array<uint8_t, 20> serial{};
    };
    std::mutex pollMutex_;
    PollOutcome pending_;
    bool pollPending_ = false;
    int StartWork(std::function<int()> worker) override;
    std::atomic<bool> pollsStopped_{false};
    std::atomic<bool> pollRunning_{false};
    std::thread pollThread_;
    std::atomic<bool> reloadCheck_{false};
};

}  // namespace burnstation
