// The programmer's session: the chip chosen from the writer driver, its image and the state block,
// the device image builder's blocks, the programming file opened and saved, the settings, the
// writer link and the texts the panel shows of them. The main window (mainwnd.h) is built on it
// and adds its panels, menus, writer work and front ends; a shell host uses one alone
// (session.h). What the window adds is reached through the virtual functions at its end, which
// do nothing here.
#pragma once


#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "burnstation/sninfo.h"
#include "burnstation/app.h"
#include "burnstation/burndata.h"
#include "burnstation/connectmethod.h"
#include "burnstation/firmware.h"
#include "burnstation/icparams.h"
#include "burnstation/mainmenu.h"
#include "burnstation/progfile.h"
#include "burnstation/sipinfo.h"
#include "burnstation/writerrules.h"
#include "burnstation/writerlink.h"
#include "platform/module.h"
#include "platform/tempfile.h"
#include "programming/stateblock.h"
#include "seqapi/seqops.h"

namespace burnstation {

namespace seq = burnseq;

// Controls of dialog 1000.
enum Control : int {
    kCtlBlankCheck = 1001,
    kCtlProgram = 1002,
    kCtlVerify = 1003,
    kCtlLock = 1006,
    kCtlCheckId = 1008,
    kCtlVerifyCodeHidden = 1012,
    kCtlProgress = 1015,
    kCtlHexView = 1017,
    kCtlTabs = 1018,
    kCtlErase = 1019,
    kCtlMessages = 1020,
    kCtlRead = 1021,
    kCtlSmart = 1022,
    kCtlIcCombo = 1033,
    kCtlChecksum = 1034,
    kCtlVerifyCode = 1036,
    kCtlDriverGroup = 1053,
    kCtlCheck = 1196,
    kCtlReset = 1198,
    kCtlScopeCode = 1201,
    kCtlScopeCodeOption = 1202,
    kCtlScopeAll = 1203,
    kCtlFirmwareLabel = 1217,
    kCtlOperationTime = 1219,
    kCtlIcText = 1264,
    kCtlAutoErase = 1269,
    kCtlAutoUpload = 1276,
    kCtlLockLegend = 1289,
    kCtlSecurityMode = 1465,
    kCtlDriverVersion = 1483,
    kCtlBootloader = 1486,
};

// Area kinds of the tabs.
enum AreaKind : int { kAreaEnd = 0, kAreaCode = 1, kAreaOption = 2, kAreaData = 3, kAreaVoice = 4 };

// What the hex view shows for the selected tab.
struct HexViewSetup {
    const uint8_t* data = nullptr;  // null: empty
    int length = 0;
    int unitSize = 1;
    int addressDigits = 8;
    int unitsPerRow = 4;
    int addressBase = 0;
    bool showAddress = true;  // the two display switches
    bool showChars = false;
    bool wordView = false;
    bool whiteOnBlack = false;  // colours white and black
    bool readOnly = false;
    std::vector<std::pair<uint32_t, uint32_t>> highlights;  // first and last byte address
};

// The control's highlight table holds this many ranges; the rest are not marked.
inline constexpr size_t kMaxHighlightRanges = 512;

// The panel's check boxes and checksum scope by what they choose; the window maps its controls.
struct PanelChoices {
    bool autoUpload = false;  // "Auto Upload After Read"
    bool autoErase = false;   // "Auto Erase Before Program"
    bool checkId = false;     // "Check ID"
    bool bootloader = false;  // "Bootloader": the boot-loader block in front of the program in the sums
    int scope = 0;            // kScopeProgram, kScopeProgramOption or kScopeAll; 0 none chosen
};

// The dialog's answers.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

class CWriterSession {
    friend class COperationRunner;  // the writer work reads and fills the session's blocks

public:
    // Sets the block's showStatus.
    CWriterSession(CProgrammerApp& app, programming::ProgrammerStateBlock* block);
    // Lets the writer go and frees what the block points to, clearing all of it, run mode included.
    virtual ~CWriterSession();
    CWriterSession(const CWriterSession&) = delete;
    CWriterSession& operator=(const CWriterSession&) = delete;

    // The chip map, the writer's firmware files, the bound libraries, the languages and the
    // settings of Config.ini (its menu into `menu`); false after the failing step's message.
    bool Start();
    // What the writer keeps of the last download's file information (data kinds 4 and 16, into
    // writerFileInfo and writerFileInfo16; the state block's buffers are put back): 0 or the
    // sequencer's result.
    int ReadWriterFileInfo();
    // Binds sealpack and ddfmaker, and with withWriter the writer layers and burnseq; false after
    // the failing step's message and the exit routine.
    int BindProgrammingLibraries(int withWriter);

    // ---- the chip ----
    // 1 loaded (or cancelled), 2 handed to the RFID or P-Timer dialog, 0 failed (view reset).
    int LoadIc(const std::string& chip, bool continueDownload);
    // The same while a writer run is busy (the upload's chip).
    int LoadIcNow(const std::string& chip, bool continueDownload);
    void ResetIcState();
    void ResetView();
    // Without a current IC 0; else whether code, data and option areas fit the writer's store.
    int CheckRomFitsWriter() const;
    // Whether the connected writer model takes the chip (its body code, field 22, for the base and
    // Plus models; its class for the module model); 0 after the message.
    int CheckWriterSupportsIc();
    const drvtable::DriverBody* body() const;
    // Tells the device image builder the chip and process: the builder's own result, 0 without
    // one.
    int SelectIcProcess(const std::string& chip, int areaFlags, const std::string& chipLabel);
    // The slave of a system-in-package chip chosen from the SIP driver, its file read and its
    // device image, RC data, area data, download image and auto-command made into the SIP object:
    // 1 go on (a slave made, none for the chip, or a slave file that cannot be read), 0 after the
    // message (sipError says why).
    int SelectSipSlave(const std::string& chip, int areaFlags);
    // Has the builder make the device image, RC data, area data and trim data for the chip's
    // options and keeps copies for the writer; non-zero when both the area and the trim data came.
    int PrepareDeviceImage(int keepRcData);
    // The device image, RC data and area data the builder made for the chip it was told.
    struct DeviceBlocks {
        std::vector<uint8_t> device, rc, area;
    };
    // The builder's blocks of the current chip, its option and the window's settings, as
    // PrepareDeviceImage makes them (false when the builder gives none).
    bool BuildCurrentDeviceBlocks(DeviceBlocks* made);
    // The builder's blocks for a chip body, its package index and option words (a chip without
    // option words gives the builder a zero 64-byte block); false when the builder made none.
    bool BuildDeviceBlocks(const drvtable::DriverBody& b, int package, const uint8_t* option, uint32_t optionBytes,
                           DeviceBlocks* out);
    // The blocks of a chip other than the current one (a system-in-package slave, the writer's LCD
    // chip) made and put into the state block's device image, RC data and area data; unless
    // noDownload the device image, RC data, lock map and file information then go to the writer
    // (operation 7, kinds 4, 16, 2 and 8; one with nothing to send is passed over), ending at the
    // first that fails. 1 made (and sent), 0 not. The caller puts the state block's buffers back.
    int PrepareSlaveImage(const drvtable::DriverBody& b, const uint8_t* option, uint32_t optionBytes, int noDownload);
    DeviceBlocks slaveBlocks;
    // A builder parameter's value by name (case ignored); false when the builder has none.
    bool FindParamValue(const std::string& name, int* value);
    // Marks (store 1) or clears the option bit of a low-voltage download for the chip's class; with
    // store 1 the chip's voltage also goes into the builder's ProgramVDD and VerifyVDD.
    void ApplyVoltageCode(int store);
    // Reads ProgramVDD and VerifyVDD back from the builder; 1 when both are 5 V.
    int ReadDeviceVoltages();
    // Tells the builder the window's settings for the chip: buzzer, ROM width, SIP and lock
    // protection in its property flags, and the data addresses in security mode.
    void ConfigureImageBuilder();
    // The load's settings of the builder for the chip whose buffers were just made (the window's
    // writer work adds the boot loader, the connection method, the slave package, the RC and clock
    // settings and the LDO record): what the load does next.
    enum SetUp : int { kSetUpFailed, kSetUpDone, kSetUpCancelled, kSetUpNoSlavePackage };
    virtual int SetUpLoadedIc(bool cont);
    const std::vector<uint8_t>& trimData() const { return trimData_; }

    // ---- programming files ----
    // Opens a programming file: finds its chip, loads the chip and fills the image; the file
    // becomes the current one. False, after the message, with no file shown.
    bool LoadProgrammingFile(const std::string& path, const std::string& icName = {}, bool checkExists = true,
                             uint32_t excludeAreas = 0, bool keepCurrentPath = false);
    // The chip of the combo box (the IC text outside the window modes) becomes the current one, the
    // image kept (a raw file's bytes fill a data area); false after string 117 or 129.
    bool OnIcSelectionChanged();
    // Takes the areas of the bits (0 program, 1 option, 2 data, 3 voice) out of the chip and the
    // state block, their places kept in excludedAreas.
    void ExcludeAreas(uint32_t flags);
    // The boot-loader file of a code ("<tool folder>/Misc/<name><code>.bcl"; code 0 is 150H); empty
    // after "Not find ..." when it is missing or without a boot-loader name.
    void LocateBootLoaderFile(uint16_t code);
    // Export to HEX file: the program, option and data areas of the current file as Intel-HEX
    // beside it (".HEX"), reported as exported or not.
    bool OnExportHex();
    // The partial-lock map of the chip into the state block.
    void PrepareLockMap();
    // What the sums read: the state block's areas, the boot loader kept apart in front when the
    // "Bootloader" box is checked.
    ImageView View() const;
    // Writes the image as a file of the path's kind (false for an empty path: the window asks for
    // the name first). A failed save leaves the file as it was and says in saveError which file
    // could not be written and why.
    bool SaveFile(const std::string& path, bool report);
    std::string saveError;
    // Save As to a name chosen in the dialog: the file keeps the current file's kind, and a name
    // without that kind's extension gets it (so that the file opens again).
    bool SaveFileAs(const std::string& chosen, bool report);
    // Save: refused for a file with partial-lock information, and for an uploaded image that holds
    // the boot loader (string 67); else SaveFile(current file). A chosen chip's image has no file
    // yet: the user is asked where it goes (askSavePath, the chip's name proposed), as Save As.
    bool OnSave();
    // Whether the image came from a file or was saved as one (a chosen chip's has only its name).
    bool ImageHasFile() const { return app.currentFile.find('/') != std::string::npos; }
    // The current file's name, without the "*" that marks an upload left unsaved, and its kind:
    // the read-back is saved, and sent, as the kind of file the writer was given (the chip's
    // kind for a name the writer kept without one).
    std::string CurrentFileName() const;
    int CurrentFileKind() const { return GetFileKind(CurrentFileName()); }
    // The refusal of Save and Save As while uploadedImage is set: string 67, true.
    bool RefuseUploadedImageSave();
    // Before another file or chip replaces the image: an image changed since its file asks to be
    // saved (Yes saves; a failed save warns and stops), and the file to open when it is the one
    // already open asks to be opened again. False stops the caller; `noStops` makes No stop too.
    bool ConfirmModifiedFile(const std::string& toOpen, bool noStops = false);
    // After a file loads the writer detects the target's supply again, where the Setting menu
    // offers VDD Detection: both flags on, On checked and kept in the settings.
    void VddDetectionOn();
    // The download image of the current file (read again from disk; the chosen chip's image when
    // no file is open) into the state block's program data; the voice warning when voice bytes
    // do not fit. 0, or the file reader's result (the previous image stays then).
    // With fromImage the image in memory is taken whatever file is current.
    int BuildDownloadImage(bool fromImage = false);
    const std::vector<uint8_t>& downloadImage() const { return downloadImage_; }
    // The file-information block of the current file and chip into the state block (150 bytes).
    void PrepareDriverFile(bool useDialog);
    // Whether Upload is offered: not in security mode (unless in engineering mode), nor while the
    // lock-upload byte is set.
    bool UploadAllowed() const { return (!securityMode || engineeringMode) && lockUpload == 0; }
    // The programming context of the window's own path (the application points at it unless the
    // smart-programming exports made one): the writer, the run mode and the images as the window
    // holds them, brought up to date by RefreshContext for the dialogs that read it.
    programming::ProgrammingContext context;
    programming::ProgrammingContext& RefreshContext();
    // The context's data image and size become these bytes: they are the image's data area, which
    // the state block hands to the sequencer, so that the record and the image never disagree.
    void ReplaceContextDataImage(const std::vector<uint8_t>& bytes);
    // A dialog that edits the context's buffers in place (Code Edit) works on the image's own
    // areas and on the context's word copies. KeepImage is taken before it opens; OK makes the
    // program words the image's program area again, Cancel puts the kept bytes back where they
    // were (the state block keeps pointing at them). The context is refreshed either way.
    using KeptImage = std::array<std::vector<uint8_t>, 4>;
    KeptImage KeepImage() const;
    void EndContextEdit(bool ok, const KeptImage& kept);
    // What the opened file's comments gave (the next save writes it back). Its boot-loader settings
    // outlast a reset of the chip state (an upload splits the writer's boot loader by them); a
    // chip chosen, or a file opened, gives them anew.
    FileComments fileComments;
    // An upload read back an image holding the boot loader: it is not offered for saving, and
    // Save refuses it. Opening a file and choosing a chip clear it.
    int32_t uploadedImage = 0;
    // The option words' bits the chip ignores, as mask * 10000H + word, made as a file opens.
    std::vector<uint32_t> optionMaskList;
    // Where a class-19 comment's bytes are kept: a file of this session's own, made on first use
    // and removed with the session, so that two programmer processes never share it.
    std::string AttachedFilePath() const;
    // The translation of a format text when it converts the same values in the same order (a
    // language file never changes what a format reads), else the text itself.
    std::string SameConversions(const std::string& format) const;
    // The modification time of the file as this window last saw it (none when it does not exist).
    void RememberFileTime(const std::string& path);

    // ---- writer work ----
    // The chip operations of the panel's buttons.
    enum Operation : int { kOpErase, kOpBlankCheck, kOpProgram, kOpVerify, kOpLock, kOpRead };
    // Whether a download opens its settings dialog (the window-command host may say not).
    int32_t downloadSettingsDialog = 1;
    // Opens the panel of an uploaded chip of kind 7 over the window with the uploaded data (unset:
    // no window, nothing opens).
    std::function<void(int kind)> openSubPanel;

    // ---- the download's settings ----
    using ConnectMethod = burnstation::ConnectMethod;
    // The dialog, run on the window's thread (the window sets it): false for Cancel. Without it
    // the dialog does not open.
    std::function<bool(ConnectMethod&)> connectMethodDialog;
    // Runs the firmware update dialog (called on the window's thread); true when the writer was updated.
    std::function<bool()> firmwareUpdateDialog;
    int32_t promptBeforeDownload = 1, suppressPrompt = 0;
    bool packageSelectionClosed = false;  // the engineering setting "Close Select Package Function"
    bool request3V = false;               // the command line asks for 3 V programming
    int32_t idCodeEnabled = 0, idCodeLength = 0;
    std::string idCode;  // the user's identification code (at most 3 characters)
    int32_t passwordMode = 0;
    // Records a protected set-up for the writer on line in the InformationForSN.dat of a folder
    // the user picks (browseForFolder; nothing when it gives none): the caller's two texts, the
    // current file, the selected package, the password mode and the code.
    std::function<std::optional<std::string>(const std::string& title)> browseForFolder;
    int32_t icProtection = 0, ldoRCode = 0;
    // Bit 2 of its second byte asks for the security block (no file gives one yet).
    uint8_t encodedPackageFlags = 0;
    static constexpr size_t kLdoRecordSize = 47;
    // The newest writer firmware and LCD data files of the program folder (WriterFW, FW, LCDData)
    // by prefix, and the LCD flash data's version, found at start-up.
    std::map<std::string, FirmwareFile> firmwareFiles;
    uint16_t lcdFlashVersion = 0;
    void FindWriterFiles();
    struct SavedWriterInfo {
        std::vector<uint8_t> device, rc;
    } savedWriterInfo;
    std::string lcdReferenceChip = "VQ128";
    std::optional<uint32_t> lastWriterLcdVersion;
    // Hands work to the window's thread (at once without a window).
    std::function<void(std::function<void()>)> post;
    // Where an upload is saved: asked of the user by the window (empty: not saved), or the path set
    // beforehand (console modes and tests).
    std::function<std::string(const std::string& proposed)> askSavePath;
    std::string uploadSavePath;
    int32_t icWasRead = 0;
    bool checkIdSetting = true;  // the engineering setting "Check ID" is open
    void RefreshChecksums();
    // The checksum scope of the radio buttons while the window is in use (else the whole image),
    // a click on one of them, and the "Bootloader" box (the boot-loader block in front of the
    // program), each showing the checksum again.
    int ChosenScope() const;
    // The names the IC selection offers: every chip of the chip map.
    std::vector<std::string> ChipNames() const;
    std::function<void()> pollDone;
    uint32_t writerCode = 0, writerVersion = 0;
    bool scWriter = false;
    int32_t countdown = 0;
    bool countdownRunning = false;
    // The software mode, IC detection, power-on reset and IC protection settings follow the chip
    // in the profile: they are written whenever the user changes one, and loading the chip the
    // profile names last ("LastIC", case ignored) takes them back, so a reload keeps what the user
    // chose last, also after a restart. Another chip keeps the settings as they are and becomes
    // the one named.
    void RememberChipSettings(const std::string& chip);
    void WriteChipSettings();
    int32_t rangeByLockDef = 0, icDetect = 0, powerDownBetweenOps = 0, optionEditable = 0;
    int32_t writeIdentify = 1;
    // The window's choosers the RFID window uses too: a chip of the chip map and a programming file
    // ("" for Cancel).
    std::function<std::string()> chooseChip, chooseProgrammingFile;
    // The connection method remembered for the process.
    ConnectChoice connectChoice;

    // ---- what the window shows ----
    std::map<int, std::string> texts;
    std::map<int, bool> enabled, shown;
    PanelChoices choices;
    std::map<int, std::string> tips;  // hover tips by control
    std::vector<std::string> tabs;
    int selectedTab = -1;
    HexViewSetup hex;
    MenuNode menu;
    std::vector<std::string> icList;
    int icSelected = -1;
    std::string title;
    // The image differs from its file (an edit, a read-back): the title carries a "*", Save and
    // Save As are offered, and a save drops the file's kept comments 9 to 11.
    bool modified = false;
    void MarkModified();
    std::vector<std::string> messages;  // the message list 1020
    int progressRange = 100, progressPosition = 0;
    // Called after the state changed, so the window can show it (may come from the poll thread:
    // the window hands it to its own thread).
    std::function<void()> changed;
    // Ends the shown dialog with the answer.
    std::function<void(int)> endDialog;

    // ---- state record ----
    CProgrammerApp& app;
    programming::ProgrammerStateBlock* block;
    // The slave of the current system-in-package chip.
    CSipInfo sip{app};
    CBurnData image;
    std::array<int32_t, 6> areaList{};
    int32_t emulatedEeprom = 0;
    uint8_t lockUpload = 255;
    int32_t busy = 0;
    int32_t selection = -1;
    int32_t buzzer = 3, previousBuzzer = 3;
    int32_t vddDetection = 1, previousVddDetection = 1;
    uint8_t displayFlags = 0x1F;
    std::string displayProductName;  // what the writer's simple display names
    int32_t rcDataFlag = 1;
    // 0 until a poll finds no writer, so that the first such poll says so.
    int32_t connectionStatus = 0;
    int32_t firmwareAccepted = 0, writerInitialising = 0, writerInitialised = 0;
    std::array<uint8_t, 20> writerSerial{};
    int32_t writerTrim = 0;
    uint8_t sipFlag = 0;
    int32_t codeEditMode = 0, rcTrimState = 0, secondTrim = 0, newIc = 0, lowVoltage = 0, vq58 = 0;
    int32_t processDownloaded = 0, uploadProtected = 0;
    // A programming image stands in the window: a file opened or an image read back.
    int32_t fileLoaded = 0;
    int32_t softwareDebug = 0, icLockDetection = 0, icSetup = 0;
    int32_t lockProtection = 0;  // the loaded file may not be read back
    int32_t sipError = -1;
    int32_t continueDownload = 0;
    int32_t autoConnect = 1;
    int32_t processState = 0;
    int32_t speedIndex = -1;
    bool securityMode = false, engineeringMode = false, fullRangeOption = false;
    bool panelEnabled = true;
    bool started = false;
    std::string tempImagePath;
    std::string rememberedIc;  // the IC whose package was last chosen
    int32_t packageChosen = 0, packagePosition = 0, voltagePackage = 0;
    int32_t convertToDip = 0;  // Setting > Convert to DIP's flag
    std::string secondFile;    // the file Shift+Ctrl+Alt+B opened
    std::string rememberedPath;  // the file the window last opened or saved
    // The last operation file the smart-programming settings saved for the programming file; the
    // next File Save stores it in the file (its class-19 comment).
    std::string operationFile;
    std::string chipLabel, packageName;
    std::vector<uint8_t> rawFile;  // a VOC, DAT or V58 file's bytes, for the chip chosen later
    // The areas ExcludeAreas took out: start and size of program, option, data and voice.
    std::array<std::pair<uint32_t, uint32_t>, 4> excludedAreas{};
    bool exclusionActive = false;
    // The device codes the writer takes in security mode: those the firmware table names.
    std::vector<uint32_t> securityDeviceCodes = FirmwareHardwareCodes();
    bool bootLoaderSetting = true;  // how the "Bootloader" box is checked for a file with one
    std::string bootLoaderFile;     // the boot-loader file LocateBootLoaderFile found
    int32_t writeIcProtection = 0;  // 1: the ignored option bits go to the writer as they are
    // The serial-data values of the file information; in Security Mode the file code (4 bytes)
    // and the password (6 bytes) as the writer takes them (SecurityWords), which the writer's LCD
    // data carries as well.
    uint32_t serial4 = 0;
    std::array<uint8_t, 6> serial6{};
    // In Security Mode the name the writer shows for the chip (empty: the chip's own).
    std::string securityDeviceName;
    // Set Writer in Security Mode hands over the restrict-burn-times count, the file code, the
    // password and the custom MCU name: they become the values above, and writers of models 1 and
    // 3 are sent their LCD data with them. 1 done, 0 failed.
    int WriteSecurityValues(uint32_t restrictTimes, const std::string& fileCode, const std::string& password,
                            const std::string& mcuName);
    std::vector<uint8_t> writerFileInfo, writerFileInfo16;  // ReadWriterFileInfo's data kinds 4 and 16
    uint16_t programVdd = 0, verifyVdd = 0;

    // ---- bound libraries ----
    CWriterLink link;

    // ---- the sequencer's and the programmer's status messages ----
    // A status message (code, text): lines for the message list, progress for the bar.
    void OnStatusMessage(uint32_t code, const std::string& text);
    // A 256 text as the list shows it: the main part translated, a writer's failing address
    // ("@@@" address "@@@" area) as " (area:Address->offsetH)", an error and selection code after
    // "$$$" as "(ERR_code,SEL_code)".
    // The selection code comes from the area data of a device image prepared afresh.
    std::string DecodeStatusText(const std::string& text);

    // ---- what the window adds (nothing without one) ----
    // Shows the chip, the image and the buttons again.
    virtual void RefreshPanel() {}
    // Grays and enables what depends on the writer's connection and identity.
    virtual void RefreshWriterControls() {}
    // The writer's LCD data (the window's writer work): 1 sent.
    virtual int SendWriterLcdData(int mode, int value) { (void)mode, (void)value; return 1; }
    // Runs writer work: on a thread of the window's, else at once (its result).
    virtual int StartWork(std::function<int()> worker) { return worker(); }
    // The chip's process settings to the writer on line: 1 sent.
    virtual int DownloadProcessSettings() { return 1; }
    // True when the writer's firmware need not be replaced (the window may offer the update).
    virtual bool EnsureWriterFirmware(bool skipCompare) { (void)skipCompare; return true; }

protected:

    std::shared_ptr<void> sequencerTexts_;  // who hears the sequencer while this state binds it
    void CreateIcBuffers(const drvtable::DriverBody& b);
    void CommonErrorExit();
    void ExitRoutine();
    void Changed();
    void Show(int id, bool on) { shown[id] = on; }
    void Enable(int id, bool on) { enabled[id] = on; }
    void StatusLine(const std::string& text);
    std::vector<uint8_t> downloadImage_, fileInfo_, lockMap_;
    std::vector<uint16_t> contextProgram_, contextOption_;  // the context's word images
    // The context's IC record, of the current chip; kept in one place so that a dialog holding it
    // outlives a refresh.
    std::optional<programming::IcInfoRecord> contextIc_;
    void Post(std::function<void()> fn);
    void PostAndWait(std::function<void()> fn);
    bool writeProtectStep_ = false;
    std::vector<uint8_t> ldoRecord_, securityBlock_, serialBlock_, downloadAutoCommand_;
    std::vector<uint8_t> transformed_, header_, info_, idBlock_, uploadImage_, uploadVoice_, autoCommand_, userData_;
    std::string uploadName_, uploadExtension_;
    std::vector<uint8_t> secondOption_, deviceImage_, rcData_, areaData_, trimData_;
    std::array<uint8_t, 32> icRecord_{};
    std::string watchedPath_;
    std::optional<std::filesystem::file_time_type> watchedTime_;
    mutable plat::TempFile attachedFile_;
};

}  // namespace burnstation
