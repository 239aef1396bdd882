// What the programmer's panels (the P-Timer panel, the RFID window, the firmware update, the smart
// programming) take from the main window they work over: its chip and image, the writer link and
// the state of the writer, the message list, the choosers it offers. A panel's model is handed one
// of these and never sees the window's own class, so it can be made and tested with a host of its
// own; the main window hands in MainPanelHost (mainpanelhost.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "burnstation/writerrules.h"

namespace drvtable {
struct DriverBody;
}
namespace programming {
struct ProgrammerStateBlock;
struct ProgrammingContext;
}

namespace burnstation {

class CBurnData;
class CProgrammerApp;
class CWriterLink;
struct MenuNode;

class PanelHost {
public:
    virtual ~PanelHost() = default;

    // ---- the chip and its image ----
    virtual CProgrammerApp& app() = 0;
    virtual programming::ProgrammerStateBlock* block() = 0;  // null in a host without a writer
    virtual CBurnData& image() = 0;
    // The programming context the window's dialogs share, brought up to date with its writer and
    // images.
    virtual programming::ProgrammingContext& context() = 0;
    // The context's data image and size become these bytes, and the writer is handed them
    // (CWriterSession::ReplaceContextDataImage).
    virtual void ReplaceDataImage(const std::vector<uint8_t>& bytes) = 0;
    virtual const drvtable::DriverBody* body() const = 0;  // the current chip's, null without one
    // 1 loaded (or cancelled), 2 handed to the RFID or P-Timer panel, 0 failed.
    virtual int LoadIc(const std::string& chip, bool continueDownload) = 0;
    virtual void ResetIcState() = 0;
    // The current file's download image into the state block: 0, or the file reader's result.
    virtual int BuildDownloadImage() = 0;
    virtual bool securityMode() const = 0;

    // ---- the writer ----
    virtual CWriterLink& link() = 0;
    // A writer answered and its firmware is accepted.
    virtual bool writerReady() const = 0;
    virtual bool busy() const = 0;
    virtual void SetBusy(bool on) = 0;
    // The status timer's writer polls stop (a running one waited for) and start again.
    virtual void StopPolls() = 0;
    virtual void StartPolls() = 0;

    // ---- what the main window offers ----
    // A chip of the chip map and a programming file ("" for Cancel, or when the window offers none).
    virtual std::string ChooseChip() = 0;
    virtual std::string ChooseProgrammingFile() = 0;
    // The window's Language menu (null without one) and the choice of one of its commands.
    virtual const MenuNode* LanguageMenu() const = 0;
    virtual void OnLanguage(int command) = 0;
};

// What the P-Timer panel also takes: the main window's process state and its P-Timer download and
// upload.
class PTimerHost : public virtual PanelHost {
public:
    // 0 nothing sent, 1 the process downloaded, 2 the chip's driver downloaded.
    virtual int processState() const = 0;
    virtual void SetProcessState(int state) = 0;
    virtual bool UploadAllowed() const = 0;
    // The writer's blocks for the P-Timer's option image; false when the builder fails.
    virtual bool PreparePTimerDownload() = 0;
    // The main window's upload, saved to `path`, opening no panel of its own: 1 done, 0 failed.
    virtual int UploadInto(const std::string& path) = 0;
};

// What the firmware update also takes: the firmware the chip asks of the writer and the writer's
// LCD data.
class FirmwareHost : public virtual PanelHost {
public:
    virtual uint32_t ExpectedFirmware() const = 0;
    // The LCD program file for the Pro model; an empty name when there is none.
    virtual FirmwareFile LcdProgramFile() const = 0;
    virtual uint16_t lcdFlashVersion() const = 0;
    virtual std::optional<uint32_t> ReadWriterLcdVersion() = 0;
    // 1 sent, 0 failed.
    virtual int SendWriterLcdData(int mode, int value) = 0;
};

// What the smart programming also takes: the writer's state and the run's texts as the main window
// shows them, its operation file and its protected set-up record.
class SmartHost : public virtual PanelHost {
public:
    virtual bool writerInitialised() const = 0;
    // The operation file the settings save for the programming file (the next File Save stores it).
    virtual std::string& operationFile() = 0;
    // The operation file becomes the one the programming file's comment names.
    virtual void AttachOperationFile() = 0;
    // The main window's message list, its progress bar (range, position), and its buttons while a
    // run goes on.
    virtual const std::vector<std::string>& messages() const = 0;
    virtual std::pair<int, int> progress() const = 0;
    virtual void ShowBusy(bool busy) = 0;
    // Records the protected set-up of the writer on line (the user picks the folder).
    virtual void WriteProtectedSetUp(const std::string& text1, const std::string& text2) = 0;
    // Reset: the counters cleared once the user says Yes.
    virtual bool ResetCounters() = 0;
    // The programmer's debug switch (Internal Functions, S/W Mode "Debug").
    virtual bool debugSwitch() const = 0;
    // The bytes the writer keeps at the end of the program ROM (the opened file's boot loader).
    virtual uint32_t reservedProgramBytes() const = 0;
    // Security Mode's Set Writer: the restrict-burn-times count, file code, password and custom
    // MCU name handed to the main window for the writer (1 done, 0 failed).
    virtual int WriteSecurityValues(uint32_t restrictTimes, const std::string& fileCode,
                                    const std::string& password, const std::string& mcuName) = 0;
    // Security Mode's Save Config: the builder's data addresses and device name set, the download
    // image built again.
    virtual void PrepareSecuritySave() = 0;
};

}  // namespace burnstation
