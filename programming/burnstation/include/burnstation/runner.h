// The operation runner: the writer work of the programmer on its session and writer link, with no
// window in it. The chip operations (erase, blank check, program, verify, lock, read) with the
// identification check before each, the download of the current image with its steps (the
// builder's settings, the protection codes, the process, the slave of a system-in-package chip,
// the LCD data), and the upload of what the writer holds. Each runs on a thread of the runner's
// own while the window is in use (the session's busy flag lets one run at a time) and at once in
// the console modes; what the window shows goes through the session (its texts, the message list,
// Post) and what the window does beside a run through RunnerHost.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "burnstation/writersession.h"

namespace burnstation {

// What the window does beside a run.
class RunnerHost {
public:
    virtual ~RunnerHost() = default;
    // The status timer's writer polls stop (a running one waited for) and start again.
    virtual void StopStatusTimer() = 0;
    virtual void StartStatusTimer() = 0;
    // The buttons and menus while a run goes on (busy) and after it.
    virtual void UpdateOperationButtons(bool busy) = 0;
    // Before a download: true when the writer's firmware need not be replaced; else the messages of
    // the firmware files and false.
    virtual bool EnsureWriterFirmware(bool skipCompare) = 0;
    // The area tabs again, after an upload replaced the areas.
    virtual void RebuildAreaTabs() = 0;
    // Whether the runner works for the application's main window (not a console's copy of it).
    virtual bool IsMainDialog() const = 0;
};

class COperationRunner {
public:
    COperationRunner(CWriterSession& session, RunnerHost& host) : s_(session), host_(host) {}
    // Waits for a run it started.
    ~COperationRunner() { WaitForWork(); }
    COperationRunner(const COperationRunner&) = delete;
    COperationRunner& operator=(const COperationRunner&) = delete;

    // The writer's blocks for a P-Timer's option image: its device image, the download image and
    // the file information, which names the chip for an upload. False when the builder fails.
    bool PreparePTimerDownload();
    // Security Mode's Save Config: the builder's data addresses and device name as the download
    // sets them, then the download image built again.
    void PrepareSecuritySave();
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
    int DownloadProcessSettings();
    // The builder's settings of a chip just loaded in the window, on the window's thread: the boot
    // loader, the connection method of a Pro writer for a new chip when the process follows, the
    // slave's package, the voltage, the download image, write IC protection, the RC setting, the
    // property flags, the clock divider, the device image and the LDO record. A CWriterSession::SetUp.
    int SetUpLoadedIc(bool cont);
    // Read HASRC; when it is not 0 the writer-trim flag goes there and HASRCDATA becomes 0.
    bool WriteRcSetting();
    // The writer on line knows write IC protection.
    bool WriterFeatureTest() const;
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
    int SendWriterLcdData(int mode, int value);
    // Check (1196): the chip in the writer identified beside the window, in every run mode.
    int StartCheck();
    // The chip in the writer named in the identified-IC field; 0 when none answers (the message
    // in the status list unless silent).
    int IdentifyIc(bool silent, uint16_t* readId);
    // The identification check before every operation: false stops it before the writer is touched.
    bool CheckBeforeOperation();
    void StatusText(const std::string& text, bool translate);
    // String 202 in a box (caption "Warning") on the Plus writer, whose firmware lacks the
    // locked-checksum and identification-code functions; the run does not wait for it.
    void PlusWriterWarning();
    void SetBusy(bool on);
    void ShowOperationTime(std::chrono::steady_clock::time_point start);
    int StartWork(std::function<int()> worker);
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
    CWriterSession::ConnectMethod CurrentConnectMethod(bool voltageVariants) const;
    void TakeConnectMethod(const CWriterSession::ConnectMethod& m);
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
                          programming::DataArea& slot, std::vector<uint8_t>& bytes, bool wide = false);
    bool FinishUpload(const std::string& name);
    // The smart-programming setting the writer held, written as the programmer's operation file
    // (which Smart Programming Setting then opens with); false when it could not be written.
    bool SaveUploadedSettings();
    bool FinishPTimerUpload(const std::string& name);

private:
    CWriterSession& s_;
    RunnerHost& host_;
    std::thread workThread_;

    // A read whose upload follows at once: the operation time counts from the read's start.
    std::chrono::steady_clock::time_point readStart_{};
    bool uploadAfterRead_ = false;
    // What IdentifyIc last put in the identified-IC field. The field itself changes on the window's
    // thread later, so the check that follows on the worker reads this one.
    std::string identified_ = "N/A";
};

}  // namespace burnstation
