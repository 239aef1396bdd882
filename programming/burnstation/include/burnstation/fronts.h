// The main window's front ends, each a part of the window that a kind of caller drives: the
// console commands of the command-line mode, the copy-data commands a console program sends, and
// the commands of a host window. They work on the window's state (mainwnd.h), which owns one of
// each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace drvtable {
struct DriverBody;
}

namespace burnstation {

class CWriterMainDlg;

// The command-line mode: a console host runs one command a call on the writer it names, without
// the window; every text goes to standard output.
class CCommandLineMode {
public:
    explicit CCommandLineMode(CWriterMainDlg& window) : w_(window) {}
    // One console command by code (0-15) with its text, its texts on standard output; the result
    // as the command gives it (1 done, 0 failed; the checksum for a file's checksum). `extended`:
    // the caller passed a third text (`extra`, the driver argument of code 0).
    int Run(int code, const std::string& text, const std::string& extra, bool extended);
    // Connects the writers and reads the writer's firmware and information; false after the message.
    bool InitCommandWriter();
    // The writer of "/w" (cut from the text) selected; false after the message.
    bool SelectCommandWriter(std::string* text);
    // An empty text passes; else "Invalid parameter : ..." and false.
    bool RejectExtraParameter(const std::string& text);
    int32_t extendedCaller = 0, writerHardwareCode = 0, trimLdoWriter = 0;
    int32_t checkIdValue = 1, writerTrimFlag = 0, checkIdClosed = 0;
    std::string commandMcu;
    // The writer test's key press on the console (a test sets it; unset, one key from standard
    // input without echo).
    std::function<void()> waitForKey;

private:
    void Print(const std::string& line);
    int CommandWriterTest(std::string text);
    int CommandDownload(std::string text);
    int CommandUpload(std::string text);
    int CommandAreaOperation(int operation, std::string text);
    int CommandOperationSet(std::string text);
    int CommandRomWrite(std::string text);
    int CommandChecksumReport(std::string text);
    int CommandFileChecksum(std::string text);
    int CommandPackageList(std::string text);
    std::vector<std::string> PackageNames(const drvtable::DriverBody& b) const;
    uint32_t ProgramUnit() const;
    CWriterMainDlg& w_;
};

// The remote commands: a console program of the same user sends the window copy-data commands
// 512-534 to open, download, upload, save, run the chip operations, change settings, write the
// image's cells and compare files.
class CRemoteCommands {
public:
    explicit CRemoteCommands(CWriterMainDlg& window) : w_(window) {}
    // A copy-data command 512-534 of a console program (run mode 1 while it runs): its result;
    // other commands give 1. The texts it would show go to `sender` (the window the program gave
    // as the message's wParam), never into a box.
    int OnCopyData(uint32_t command, const std::string& text, plat::Hwnd sender = 0);
    // While a sub-panel is open it takes the commands (all but 525, 526 and 534) in the window's
    // place.
    std::function<uint32_t(uint32_t command, const std::string& text)> subPanelCommands;
    // The image's cells by area name ("Program", "Option": 16-bit cells erased 0; "Data": bytes
    // erased FFH; "Voice": bytes erased FFH on an external flash, else 0); width 0 for no area.
    struct RomArea {
        uint8_t* bytes = nullptr;
        uint32_t cells = 0;
        int width = 0;
        uint16_t erased = 0;
        uint16_t value = 0;  // what a cell command gives
    };
    RomArea RomAreaByName(const std::string& name);
    // "Area=address:value", "Area=value", "Area=address", "Area": 1 / 0, the cell, the first
    // erased cell's index (7FFFFFFFH none, F0000000H no area), each refusal said with "Error".
    int SetRomCell(const std::string& text);
    int FillRomArea(const std::string& text);
    uint32_t GetRomCell(const std::string& text);
    uint32_t FindFirstErased(const std::string& text);
    // 1 when both files hold the same bytes; else the differences listed, 0.
    int CompareFiles(const std::string& pathA, const std::string& pathB);

private:
    int RunRemoteCommand(uint32_t command, const std::string& text);
    uint32_t Refuse(const std::string& text, uint32_t result);
    // "Area=address:value" of a cell command; false after its refusal.
    bool ReadCellCommand(const std::string& text, RomArea* area, uint32_t* address);
    CWriterMainDlg& w_;
};

// The window-command mode: a host program's commands, which load, download and run operations and
// copy what they made into the host's own buffers.
class CWindowCommands {
public:
    explicit CWindowCommands(CWriterMainDlg& window) : w_(window) {}
    // A host's command by type (1 loads a file and copies its data or voice area into the host's
    // buffer, 2 downloads, 3 runs operations, 4 loads, downloads and runs, 5 copies the image into
    // the host's block); the host window hears 512 or 513 with the type. The result: bytes copied
    // or 1, 0 on failure.
    int Run(int type, const std::string& text);
    int LoadAndCopyArea(const std::string& text, uint32_t* mask);
    // Type 3: the operations of the flags (bit 0 erase on flash chips, 1 blank check, 2 program,
    // 3 verify) over the chip's areas but those of the skip flags, sent as the writer's own runs
    // and run once. Type 4: load (the mask's areas left out), download, then type 3. Type 5: the
    // file's image and the download's blocks copied into the host's block, the window keeping none
    // of the image.
    int RunFlagOperations(uint32_t flags, uint32_t skip);
    int LoadDownloadRun(const std::string& text);
    int CopyImageToCaller(const std::string& text);

private:
    CWriterMainDlg& w_;
};

}  // namespace burnstation
