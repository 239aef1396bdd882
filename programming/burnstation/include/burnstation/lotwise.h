// The smart-programming settings without their window: which writer operations run (Erase,
// Blank Check, Program, Verify, Lock, user-specified data), on which areas and ranges, with which
// lock bits and programming counter; the lists of operations the settings window offers and has
// chosen; the operation block the writer takes and its reading back; the operation file (.spc)
// that stores one setting for one IC, and its checks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "burnstation/userdata.h"
#include "burnstation/userdatadlg.h"
#include "ddfmaker/exports.h"
#include "drvtable/drvtable.h"
#include "programming/icrecord.h"
#include "programming/stateblock.h"
#include "seqapi/seqops.h"

namespace burnstation {

class CProgrammerApp;

// Area modes: the whole area, ranges of it, or (in the window) nothing chosen.
enum AreaMode : int32_t { kModeAll = 0, kModeRange = 1, kModeNone = 2 };

// One operation's areas. A range list is a count byte n and n pairs of 24-bit start and end
// addresses (inclusive); empty when there is none. In the lock record `codeRanges` holds the
// 64-byte lock map of a partial lock instead.
struct OperationAreas {
    int32_t on = 0;
    int32_t codeMode = kModeAll, optionMode = kModeAll, dataMode = kModeAll, voiceMode = kModeAll;
    int32_t dataChosen = 0, optionChosen = 0, codeChosen = 0, voiceChosen = 0;
    std::vector<uint8_t> codeRanges, optionRanges, dataRanges, voiceRanges;
    void Clear() { *this = OperationAreas{}; }
};

// The operation block's fixed part, its lock map and its range records.
inline constexpr size_t kBlockHeaderSize = 96;
inline constexpr size_t kLockMapOffset = 32;
inline constexpr size_t kLockMapSize = 64;
inline constexpr size_t kRangeRecordSize = 11;
inline constexpr size_t kRangeBufferSize = 704;  // 64 range records
// The operation file: version text, IC name, the block, the user data, the checksum.
inline constexpr size_t kSpcVersionSize = 5;
inline constexpr size_t kSpcNameSize = 16;
inline constexpr size_t kSpcBodyLimit = 32768;

// Operation bits (block byte 2) and option bits (byte 3).
enum OperationBits : uint8_t {
    kOpBitErase = 0x01,
    kOpBitBlankCheck = 0x02,
    kOpBitProgram = 0x04,
    kOpBitVerify = 0x08,
    kOpBitUserData = 0x10,
    kOpBitLock = 0x20,
};

// The device image builder's range functions, as the programmer binds them.
struct RangeFunctions {
    ddfmaker::exports::MakeROMRangedFormatFn make = nullptr;
    ddfmaker::exports::ParseROMRangedFormatFn parse = nullptr;
    ddfmaker::exports::GetROMIndexFn romIndex = nullptr;
};

// The seven operations in the order the window offers them (English; the window shows them
// translated).
inline constexpr const char* kOperationNames[7] = {"Erase", "Blank Check", "Program", "Verify",
                                                   "User Specified Data (USD)", "Lock", "ProgrammingCounter"};
enum OperationIndex : int { kErase, kBlankCheck, kProgram, kVerify, kUserData, kLock, kCounter };

// The seven names as the window shows them, in the current language.
struct OperationNames {
    std::array<std::string, 7> names;
    // Reloads them through the translation (InitalizeData).
    int Reload(CProgrammerApp& app);
    const std::string& operator[](size_t index) const { return names[index]; }
    // The name of an index ("" outside them), and the index of a name (English or translated; -1
    // for none).
    std::string Name(int index) const;
    int IndexOf(const std::string& name) const;
};

// The file code and a password as the words the writer takes: each value replaced by its
// negation minus the addend the writer's firmware shares.
uint16_t SecurityWord(uint16_t value);
// An operation file's check: the 16-bit sum of all bytes but the last two, plus the last two as a
// number, is zero.
bool OperationFileSumChecks(const std::vector<uint8_t>& bytes);

// The settings of templates 1004 and 1007 (inside the programmer, with a writer) and 1017 (the
// host's variant with OK and Cancel and the programming counter).
inline constexpr int kTemplateWriter = 1004;
inline constexpr int kTemplateSecurity = 1007;
inline constexpr int kTemplateHost = 1017;

class CLotwiseDlg {
public:
    // `ic` null: no IC record for the chip (the window then says so and ends with 3). The host
    // variant makes its record the context's current IC record.
    CLotwiseDlg(CProgrammerApp& app, programming::ProgrammingContext& context, int templateId,
                const std::string& icName, std::optional<programming::IcInfoRecord> ic, RangeFunctions ranges);
    // Frees the operation block and the user-data section the context holds.
    ~CLotwiseDlg();
    CLotwiseDlg(const CLotwiseDlg&) = delete;
    CLotwiseDlg& operator=(const CLotwiseDlg&) = delete;

    // ---- the window's start and end ----
    // The start: 3 after the message when there is no IC record; else the lists built, the
    // handed-over operation file loaded when it exists, the host's partial range applied; 0.
    int OnInitDialog();
    // The host variant's OK: the counter from its field when its box is checked, and the warning
    // when ProgrammingCounter is chosen with a counter of 0.
    void OnOk(bool counterChecked, const std::string& counterText);

    // ---- the operation model ----
    // An empty name clears the whole model; else the named operation (English or translated) is
    // switched on, or with `remove` off, as the window's lists change it.
    void ApplyOperation(const std::string& name, bool remove);
    // The window's "---->" and "<-----" for the selected operation; false when nothing changed.
    bool AddOperation(const std::string& name);
    bool RemoveOperation(const std::string& name);
    // The available and the chosen operations, translated, in the window's order.
    void BuildLists();
    const std::vector<std::string>& available() const { return available_; }
    const std::vector<std::string>& chosen() const { return chosen_; }
    OperationNames names;
    // The host's partial-lock triple; a first element not 0 restricts Erase and Program of the
    // program ROM to [data[1], data[2]] and gives Lock the partial map of the lock sections inside.
    void SetPartialLock(const int32_t data[3]);
    void ApplyPartialRange();
    bool partialRange() const { return partial_ && (*partial_)[0] != 0; }

    // ---- the operation block ----
    // Builds the block from the model into the context (replacing and freeing the old one);
    // null when it cannot be made: without a window's answer a lock map that does not fit the
    // IC's lock words is refused (told once), so no block with a wrong lock reaches a writer or a
    // file.
    const uint8_t* BuildOperationBlob();
    // Clears the model and fills it from a block of `size` bytes; 1, or 0 when the block is refused.
    int ReadOperationBlob(const uint8_t* block, size_t size);
    // A host's operation bits (0 Erase, 1 Blank Check, 2 Program, 3 Verify) as a block with the
    // IC's whole areas and the counter 10; the bits the IC does not allow are dropped. Null
    // without an IC record.
    const uint8_t* BuildForOperations(int operations);
    // Those four bits as the model holds them.
    uint8_t OperationBits() const;
    // The user data of the programmer's command line (the text after "/u"):
    // the settings filled as the page's OK fills them and the operation on; false with the reason
    // and the settings untouched when the text is refused.
    bool ReadUserDataCommand(const std::string& text, std::string* reason);
    // The user-data section from the settings into the context (the writer's form with
    // forWriter for a writer of type 5).
    void BuildUserDataSection(bool forWriter);
    // "Setting" (1037): enabled for "User Specified Data (USD)" while user data is allowed.
    bool UserDataSettingEnabled() const;
    // What the user-data window checks the fields against: the IC's areas, the host's partial
    // range, the reserved words and the ROM indexes of the device image builder.
    UserDataIc UserDataIcInfo() const;

    // ---- the editor: the selected operation's areas ----
    enum AreaIndex : int { kAreaCodeIdx, kAreaOptionIdx, kAreaDataIdx, kAreaVoiceIdx };
    // What the Code, Option, Data and Voice controls show for the selected operation: the check
    // box (enabled, checked), the All/Range pair (which is chosen: kModeAll, kModeRange or
    // kModeNone; each enabled) and "Select...".
    struct AreaControl {
        bool enabled = false, checked = false;
        int32_t mode = kModeNone;
        bool allEnabled = false, rangeEnabled = false, selectEnabled = false;
        bool rangeShown = true;
    };
    std::array<AreaControl, 4> areaControls{};
    // A selection in either list: the working copy of its areas and the controls' states.
    void SelectOperation(const std::string& name);
    void ResetAreaControls();
    void RefreshAreaControls();
    // The record the selected operation edits (null for user data, the counter or nothing).
    OperationAreas* SelectedRecord();
    // A check box or a radio of an area: a "Range" for Program is confirmed first (the partial
    // confirmation; without it the radio goes back to "All"); then the choice goes into the
    // selected operation's record and the setting is changed.
    void OnAreaCheck(int area, bool on);
    void OnAreaMode(int area, int32_t mode);
    // "Select..." of code, data or voice: the range setting for the selected operation's list;
    // true when it ended with OK and the list was taken.
    bool OnSelectRanges(int area);
    // Plug and Burn, Check ID; Reset All.
    void OnResetAll();
    // The partial confirmation and the range setting, run by the window (both end with OK: true).
    std::function<bool()> confirmPartial;
    std::function<bool(class CRangeSettingDlg&)> runRangeSetting;
    // The units the range setting last chose, per memory.
    uint32_t codeUnit = 256, dataUnit = 16, voiceUnit = 1024;
    // Words the main window keeps at the end of the program ROM (its reserved byte count / 2).
    uint32_t reservedWords = 0;
    // The data bytes the main window's loaded file gave (0 none): the writer's settings cut the
    // first data range of Program to them.
    uint32_t fileDataBytes = 0;

    // ---- security programming (template 1007) ----
    bool securityControls() const { return templateId == kTemplateSecurity; }
    struct Security {
        std::string restrictText = "10";
        uint32_t restrictTimes = 10;
        std::string mcuName, password, confirm, fileCode;
        bool passwordOk = false, confirmOk = false;
        // The programmer's setting that allows runs without Lock, and Auto, in security mode.
        bool allowWithoutLock = false;
        std::string mainPassword;       // a password the main window already holds
        bool passwordMode = false;
    } security;
    // The fields' change handlers: what the field shows afterwards.
    std::string OnRestrictTimesChanged(const std::string& text);
    std::string OnFileCodeChanged(const std::string& text);
    void OnPasswordChanged(const std::string& password, const std::string& confirm);

    // ---- writer runs ----
    // The writer's state the editor reads (from the main window).
    bool writerConnected = false;
    bool writerBusy = false;
    bool autoAllowed = false;
    bool runActive = false;
    std::string statusText;       // the status line 1062
    std::string operationTime;    // 1219
    // "Next User Specified Data" First/Second/Third ("%08Xh"), read back after a run with
    // user-specified data; nextValuesRead: the read's outcome (-1 none yet, 0 failed, 1 read).
    std::array<std::string, 3> nextValueTexts;
    int nextValuesRead = -1;
    // The writer's next values into nextValueTexts (on the run's thread): 1 read, 0 failed.
    int ReadNextValues();
    // After a run: the values shown, or string 132 for a read that failed.
    void ShowNextValues();
    // "Set Writer" before the writer is touched: the checks and questions, the lock rules, the
    // block and the user-data section built. False when the run is not to start (the reason
    // told).
    bool PrepareSend();
    // The download of the built block and section (operation 7, argument 253); the result.
    int RunSend();
    // After the run: the time shown, "Auto" allowed after a download that went through.
    void FinishSend(int result, double seconds);
    // A protected set-up reached the writer (Set Writer in security mode): the restrict-burn-times
    // text and the custom MCU name, for the writer's record of it.
    std::function<void(const std::string&, const std::string&)> protectedSetUpSent;
    // Security Mode: before the block goes, the restrict-burn-times count, the file code, the
    // password and the custom MCU name go to the main window for the writer (nonzero done), after
    // a settling time of the writer; a failure ends the run with string 185.
    std::function<int(uint32_t, const std::string&, const std::string&, const std::string&)> sendSecurityValues;
    int securitySettleMs = 1000;
    // Security Mode's Save Config: before the file is saved the main window tells the device
    // image builder the data addresses and the device name, and builds its image again.
    std::function<void()> prepareSecuritySave;
    bool securityValuesFailed = false;
    // Security Mode: after the download the writer is reset (operation 27) and given this long to
    // start again, twice after a download that went through.
    int securityResetMs = 2000;
    // A text for the status line while a run goes on; called on the run's thread.
    std::function<void(const std::string&)> runNote;
    // "Auto": refused with string 138 for Plug and Burn; the run (operation 9, argument 255);
    // afterwards the time shown and, when Program was chosen, the IC counted as passed or failed.
    bool PrepareAuto();
    int RunAuto();
    void FinishAuto(int result, double seconds);
    // Whether "Set Writer" and "Auto" may be pressed now.
    bool SetWriterEnabled() const;
    bool AutoEnabled() const;
    // The sequencer's operations, and the state block the block goes to.
    std::function<int(const burnseq::Call&)> runOperation;
    // The lock question (the lock warning dialog): true when the user typed "Lock".
    std::function<bool(const std::string&)> confirmLock;
    // The main window's current programming file (Save Config names it).
    std::string programmingFilePath;
    // "Save Config" (writer mode): asks (unless told not to), saves interactively; 1 saved.
    int OnSaveConfig(bool ask);
    // Leaving with Cancel or "Quit": false while it must stay open.
    bool CanLeave();

    // ---- the operation file ----
    // 1 written, 0 not. A path given is written as it is; without one the interactive rules
    // choose it (the private temporary "spc.tmp", or for the voice pseudo-IC the current file).
    int SaveOperationFile(bool report, const char* path);
    // 1 loaded, 0 not; `quiet` 0 shows the messages of the first checks.
    int LoadOperationFile(const std::string& path, bool quiet);
    // The same for the file's bytes, after the file was found and read.
    int LoadOperationBytes(const std::vector<uint8_t>& bytes, bool quiet);
    // The bytes behind the IC name: the count used, negative when they are refused.
    int ReadOperationBody(const uint8_t* data, size_t size);
    // The file's bytes as SaveOperationFile writes them; empty when the block is refused.
    std::vector<uint8_t> OperationFileBytes();

    // ---- state ----
    CProgrammerApp& app;
    programming::ProgrammingContext& context;
    const int templateId;
    int writerMode = 0;
    int emulatedData = 0;
    int userDataAllowed = 1;
    OperationAreas erase, program, lock;
    int32_t checkId = 0, plugAndBurn = 0, userData = 0;
    // The three operations of the program record, each on its own.
    int32_t blankCheck = 0, programOp = 0, verify = 0;
    uint32_t programmingCounter = 0;
    UserDataSettings userDataSettings;
    struct CodePage {
        int32_t index = 0;
        int32_t aligned = 1;
    };
    CodePage erasePage, programPage;
    bool changed = false;
    bool commandRun = false;
    bool noHandOver = false;
    bool hasWindow = false;
    std::string operationFilePath, lastChosenFile;
    // The programmer's operation-file path: where the interactive save puts its file.
    std::string* programmerOperationFile = nullptr;
    std::string icName;  // kept in the operation file
    std::string selected;
    int writing = 0;
    // The interactive save of the voice pseudo-IC asks for a file ("" when the user cancels), and
    // hands the saved file to the programmer's main window.
    std::function<std::string()> chooseSaveFile;
    std::function<void()> handOverFile;
    // The dialog's answer when it ends.
    int result = 0;
    const programming::IcInfoRecord* ic() const { return ic_ ? &*ic_ : nullptr; }

private:
    // Whether the IC has the area of a size field (&IcInfoRecord::codeSize ...).
    bool Has(uint32_t programming::IcInfoRecord::*size) const { return ic_ && (*ic_).*size; }
    bool Offers(int index) const;
    void ChooseIcAreas(OperationAreas& r) const;
    void ClearModel();
    void StoreWorking();
    bool IsSelected(int index) const;
    bool ProgramImageEmpty() const;
    int ReadLockMap(const uint8_t* map);
    void Warn(const std::string& text, const std::string& caption);
    std::optional<programming::IcInfoRecord> ic_;
    RangeFunctions ranges_;
    std::optional<std::array<int32_t, 3>> partial_;
    std::vector<std::string> available_, chosen_;
    OperationAreas working_;
    std::vector<uint8_t> sendSection_;
};

// The IC record of a driver body: kind and sizes, the alternate-data mark and the data kind,
// the lock words and masks (fields 13-16), the lock family (field 21) and step (field 22), the
// lock sections of its partial-lock table.
programming::IcInfoRecord IcInfoRecordOf(const drvtable::DriverBody& body);

}  // namespace burnstation
