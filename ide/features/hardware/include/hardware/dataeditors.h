// The Tools menu's data editors: the EEPROM data editor and, for chips whose EEPROM is emulated in
// flash, the emulated-EEPROM editor. Both keep the chip's EEPROM contents in the project's memory
// file (.MEM: the data, then their 16-bit sum), edit them as a hex table with a Fill Memory dialog,
// and write them to the target or read them back as the connection allows.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "controls/hexedit.h"
#include "icpapi/icpengine.h"
#include "platform/module.h"
#include "platform/strings.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace chipinfo {
class CChipInfo;
}

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace shellapp {

inline constexpr uint32_t kToolsDataEditor = 32827;

// ---------------------------------------------------------------- the memory file and fills

// Loads the first `size` bytes of a memory file into `buffer`; a shorter file leaves the rest as
// it was. False when the file cannot be read.
bool LoadMemoryFile(const std::string& path, uint8_t* buffer, size_t size);
void LoadMemoryImage(std::string_view bytes, uint8_t* buffer, size_t size);
// The file's bytes: the data, then their sum modulo 65536, low byte first.
std::string MemoryFileImage(const uint8_t* data, size_t size);
// Writes the image whole or not at all.
bool SaveMemoryFile(const std::string& path, const uint8_t* data, size_t size);

// The mask of an emulated-EEPROM word of `bits` bits (1-16).
uint16_t EmulatedWordMask(int bits);
// Every word (low byte first) ANDed with the mask.
void MaskWords(uint8_t* data, size_t size, uint16_t mask);

// The ways Fill Memory uses its value (the ids of its radio buttons).
inline constexpr uint32_t kFillValue = 1308, kFillSequence = 1309, kFillRandom = 1310;

struct FillRequest {
    uint32_t start = 0, end = 0, data = 0, mode = kFillValue;
};

struct FillInput {
    std::string start, end, data;
    bool hex = true;
    uint32_t mode = kFillValue;
};

// The request of the dialog's Set, or the message that refuses the input.
std::variant<FillRequest, std::string> CheckFillInput(const FillInput& in, uint32_t maxAddress, uint32_t maxData);

// The fills of the two editors. `random` gives the next pseudo-random byte.
void FillBytes(uint8_t* data, size_t size, const FillRequest& r, uint8_t (*random)());
// Over words (low byte first), each byte ANDed with its byte of the mask.
void FillWords(uint8_t* data, size_t words, const FillRequest& r, uint16_t mask, uint8_t (*random)());

// ---------------------------------------------------------------- Fill Memory

class CFillMemoryDlg : public QDialog {
public:
    CFillMemoryDlg(QWidget* parent, uint32_t maxAddress, uint32_t maxData);
    // The start and end texts in lower-case hexadecimal; -1 leaves a text empty.
    void SetRange(int32_t start, int32_t end);
    // The checks of Set; a request goes to `fill`, the dialog stays open.
    void Set();

    QLineEdit* StartEdit() const { return start_; }
    QLineEdit* EndEdit() const { return end_; }
    QLineEdit* DataEdit() const { return data_; }
    QRadioButton* Button(uint32_t id) const;
    // Where Set sends its request (the editor's fill).
    std::function<void(const FillRequest&)> onFill;

private:
    uint32_t maxAddress_, maxData_;
    QLineEdit *start_, *end_, *data_;
    QButtonGroup *radix_, *use_;
};

// ---------------------------------------------------------------- the editors

// What differs between the two editors is kept in the base's few virtual steps.
class CDataEditorBase : public QDialog {
public:
    // The memory file path in the project's output folder.
    std::string MemoryFilePath() const;
    controls::CHexEdit* Edit() const { return edit_; }
    std::vector<uint8_t>& Buffer() { return buffer_; }
    bool Modified() const;
    // The context menu's commands by id.
    QMenu* BuildContextMenu();
    void Save();
    void ResetMemory();
    void OpenFillDialog();
    CFillMemoryDlg* FillDialog() const { return fill_; }
    // The notification of the frame: 0 project or chip changed, 1 running, 2 transfers shown,
    // 3 connected.
    void Notify(int kind, int value);
    // Row lengths of the display format: 0 automatic, else 8, 16 or 32 cells.
    void SetRowLength(int cells);
    virtual void Download() = 0;
    virtual void Upload() = 0;
    // Exit: asks to save when modified; false when the window stays.
    bool Exit();
    // The last message of a silent run (the build's download).
    const std::string& MessageText() const { return message_; }
    bool silent = false;

protected:
    CDataEditorBase(const idecore::FrameServices& services, const char* title, int cellBytes, bool transfers);
    void Setup();
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    // The bytes of the chip's EEPROM, the byte Reset fills with and the fill of one request.
    virtual size_t ChipSize() const = 0;
    virtual uint8_t BlankByte() const = 0;
    // The byte the buffer starts from when the project or its chip changed under the open editor.
    virtual uint8_t ReloadByte() const { return BlankByte(); }
    virtual void ApplyFill(const FillRequest& r) = 0;
    virtual void AfterLoad() {}
    // The message of a transfer result (shown, or kept when silent); nothing for "".
    void Report(const std::string& text);
    bool Connected() const;
    bool Running() const;
    int32_t ConnectionKind() const;
    void Busy(bool on);
    void Load(uint8_t fill);

    const idecore::FrameServices& services_;
    std::vector<uint8_t> buffer_;
    controls::CHexEdit* edit_ = nullptr;
    QLabel* file_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton *save_ = nullptr, *download_ = nullptr, *upload_ = nullptr, *exit_ = nullptr;
    QPointer<CFillMemoryDlg> fill_;
    std::string message_;
    int cellBytes_;
    int rowLength_ = 0;
    bool busy_ = false;
    bool modified_ = false;
    bool transfers_;
};

// The record the classic ICE's EEPROM library takes before its transfers (12 bytes, little-endian).
struct EepromInterfaceInfo {
    uint8_t addressRegister;
    uint8_t addressHighRegister;
    uint16_t dataRegister;
    uint16_t controlRegister;  // a serial EEPROM's port register
    uint16_t board;
    uint16_t optionOffset;
    uint16_t bitNumber;
};
static_assert(sizeof(EepromInterfaceInfo) == 12);
EepromInterfaceInfo EepromInfoOf(const chipinfo::CChipInfo& chip);

class CEEDataEditor : public CDataEditorBase {
public:
    // `silentRun`: the build's hidden editor, whose messages are kept instead of shown.
    CEEDataEditor(const idecore::FrameServices& services, bool downloadAllowed, bool silentRun = false);
    ~CEEDataEditor() override;
    void Download() override;
    void Upload() override;
    // Whether the classic ICE's EEPROM library is bound with all its entries.
    bool EeportBound() const { return eeport_.write != nullptr; }
    // Whether the in-circuit engine is bound for a chip whose EEPROM it reaches.
    bool IcpBound() const { return icp_.download != nullptr; }

protected:
    size_t ChipSize() const override;
    uint8_t BlankByte() const override;
    // A project or chip change starts the buffer from 0xFF; the first opening from the blank byte.
    uint8_t ReloadByte() const override { return 0xFF; }
    void ApplyFill(const FillRequest& r) override;

private:
    void BindEeport();
    // The classic ICE's transfer of the whole buffer; the result code, -2 when it was refused
    // with its message.
    int ClassicTransfer(bool download);
    // The USB ICE's transfer: the helper program run on the emulated chip once per byte.
    int UsbIceTransfer(bool download);
    // For the chips whose EEPROM the in-circuit engine reaches: the adapter opened, the engine
    // bound and the supply read from the option file; and one transfer through it.
    void BindIcpEngine();
    int IcpTransfer(bool download);
    void AfterIcp();
    void closeEvent(QCloseEvent* e) override;

    plat::Module eeportModule_;
    std::string eeportError_;  // why the library is not bound
    struct {
        int32_t (*init)(const EepromInterfaceInfo*, int32_t) = nullptr;
        int32_t (*read)(char*, int32_t, int32_t, int32_t) = nullptr;
        int32_t (*write)(const char*, int32_t, int32_t, int32_t) = nullptr;
        int32_t (*readInternal)(char*, int32_t, int32_t) = nullptr;
        int32_t (*writeInternal)(const char*, int32_t, int32_t) = nullptr;
        const char* (*result)(int32_t) = nullptr;
    } eeport_;
    plat::Module icpModule_;
    std::string icpError_;  // why the engine is not bound
    struct {
        ::icpengine::exports::DownloaEEDataFn download = nullptr;
        ::icpengine::exports::UpLoadEEDataFn upload = nullptr;
        ::icpengine::exports::SetEEDataNoVerifyFuncFn noVerify = nullptr;
    } icp_;
    std::string optionFile_;
    void* adapter_ = nullptr;
    double vdd_ = 0, sysVolt_ = 0;
    int32_t codePage_ = 0, adapterType_ = 0;
    bool icpUsed_ = false;    // an in-circuit transfer was made
    bool holdsMonitor_ = false;  // the status monitor was paused for the engine
};

// The frame's adapter model flags, which the in-circuit engine takes as the adapter type (the
// in-circuit programming keeps them).
void SetDataEditorAdapterType(const idecore::FrameServices& services, std::function<int32_t()> type);

class CEmulatedEditor : public CDataEditorBase {
public:
    explicit CEmulatedEditor(const idecore::FrameServices& services);
    uint16_t Mask() const { return mask_; }
    void Download() override;
    void Upload() override;

protected:
    size_t ChipSize() const override;
    uint8_t BlankByte() const override { return 0; }
    void ApplyFill(const FillRequest& r) override;
    void AfterLoad() override;

private:
    int Transfer(bool download);
    uint16_t mask_;
};

// The open editor of a main window, by its services (null when none is open).
CDataEditorBase* OpenDataEditor(const idecore::FrameServices& services);
// The Tools command: brings the open editor to the front or opens the one the chip needs.
void OnToolsDataEditor(const idecore::FrameServices& services);
// The frame's notification (kind 0 to 3) to an open editor; a project change closes an editor
// that no longer fits the chip.
void NotifyDataEditor(const idecore::FrameServices& services, int kind);
// Saves the open editor's contents when modified (before a build reads the memory file).
void SaveOpenDataEditor(const idecore::FrameServices& services);
// The build's download of the memory file: a hidden editor's Download; its message, "" on success.
std::string DownloadEepromSilently(const idecore::FrameServices& services, bool emulated);
void RegisterDataEditors(idecore::CommandRegistry& r, const idecore::FrameServices* s);

} // namespace shellapp
