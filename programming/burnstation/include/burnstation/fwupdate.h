// The writer firmware update: what the writer runs against the file the program folder offers
// (its firmware and LCD-data rows), and the update itself over the sequencer's firmware
// operations: update mode, erase, write, read back and compare, leave the update mode, reconnect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "burnstation/panelhost.h"
#include "seqapi/seqops.h"

namespace burnstation {


class CFirmwareUpdateDlg {
public:
    explicit CFirmwareUpdateDlg(FirmwareHost& main);
    FirmwareHost& host() const { return main_; }

    struct Row {
        std::string name, current, next;
    };
    // Reads the writer's kind and information and fills the rows. False, with the reason shown,
    // when the dialog has to close (no writer, a writer without the function, outdated LCD data).
    bool Open();
    // "Start": checks the files and the choice, asks when nothing is newer, runs the update.
    // False when it did not run or failed (the reason shown).
    bool Start();
    // The update of a writer of `kind` with a firmware HEX file: 0, or the failing step (1-9),
    // reported once as "ERR_0038: Update F/W Failed ! (SID-<step>)".
    int UpdateWriterFirmware(int kind, const std::string& file);
    // Waits for the writer to be there again as `kind` (or a Pro writer for kind 4).
    bool WaitForWriter(int kind);

    std::vector<Row> rows;
    std::string firmwarePath, lcdPath, revisedList;
    int writerKind = 9;
    bool infoValid = false;
    uint32_t writerFirmwareCode = 0, writerFirmwareVersion = 0, expectedCode = 0, newVersion = 0;
    // Waits between the steps; tests shorten them.
    int settleMs = 2000, reconnectMs = 3000;
    // What the window shows while the update runs (called on the updating thread).
    std::function<void(const std::string&)> onStatus;
    std::function<void(int)> onProgress;
    // Runs a writer operation or a wait (the window: beside its thread, so that it keeps painting).
    std::function<int(const std::function<int()>&)> runBeside;

private:
    int Run(burnseq::Op op);
    int ReadKind();
    void Status(const std::string& text);
    void Progress(int value);
    void Wait(int ms);

    FirmwareHost& main_;
};

// The firmware code a firmware file's name gives ("InkpressPro_0136_04.hex": 0136H).
uint32_t FileFirmwareCode(const std::string& path);
// The family of MCUs a firmware code serves (the codes C000H-DFFFH, E000H-FFFFH, 100H-1FFH; 0 others).
int FirmwareFamily(uint32_t code);
// "%04XH_%02X" for a firmware code and version, "%04XH" without a version.
std::string FirmwareVersionText(uint32_t code, uint32_t version);

}  // namespace burnstation
