// The checksum, verify code and identification code a locked IC keeps, decoded from the block
// the writer reads back, by the IC family's layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programming/stateblock.h"
#include "seqapi/seqops.h"

namespace burnstation {

// The block's layouts in the order their family flags are tested; E when none is set.
enum class LockedLayout { A, B, C, D, E };

struct LockedSumResult {
    std::string checksum, verifyCode, idCode;  // the three edits ("" when not shown)
    std::string firmware;  // "FW: ..." when the identification bytes are a firmware code
    std::string result;    // the result line: "Checksum format error!", "No checksum!" or ""
};

// `expectedFormat` is the main window's checksum scope (1-3, 0 none), `cell16` whether the IC's
// storage cell is 16 bits wide, `deviceCode` the IC record's device code. A block shorter than the
// layout reads counts its missing bytes as 0.
LockedSumResult DecodeLockedChecksum(LockedLayout layout, const std::vector<uint8_t>& block, int expectedFormat,
                                     bool cell16, uint32_t deviceCode);
// The bytes a layout reads from the start of the block (layout D reaches word 78H).
size_t LockedLayoutExtent(LockedLayout layout);

// "Read locked IC's checksum" without its window: the writer reads the values back through the
// sequencer and the dialog shows them in its edits 1443 (identification code), 1444 (checksum),
// 1445 (verify code), the firmware line 1485 and the result line 1466.
class CProgrammerApp;

class CLockedChecksumDlg {
public:
    using RunFn = std::function<int(const burnseq::Call&)>;
    CLockedChecksumDlg(CProgrammerApp& app, programming::ProgrammerStateBlock& block, RunFn run);

    // What the main window fills in.
    int expectedFormat = 0;  // the checksum scope 1-3, 0 none
    LockedLayout layout = LockedLayout::E;
    int writerType = 0;       // 0 basic, 1 and 3 with an LCD, 5 the newer writer
    uint32_t firmwareVersion = 0;
    uint32_t checksumBlockLength = 0;  // the IC's, in words
    bool cell16 = false;
    uint32_t deviceCode = 0;
    // The older writers' road: the upload area laid out for the current file (the checksum part's
    // offset, -1 when the layout has none) and the writer's reserved head taken off afterwards.
    std::function<int32_t()> layoutUpload;
    std::function<void()> takeReservedHead;
    // The main window's read settings; the old road clears bit 4.
    uint8_t* readSettings = nullptr;
    // The window's programming context: the read block is its upload area while the writer
    // fills it.
    programming::ProgrammingContext* context = nullptr;

    // The Read button: false when the writer cannot read checksums (string 202 shown).
    bool Read();
    LockedSumResult shown;     // what the edits and lines show after the last Read
    bool readAttempted = false;  // the main window refreshes its state after the dialog
    bool readFailed = false;     // a step of the older writers' road failed ("Read error!")
    std::vector<uint8_t> readBlock;  // the checksum block the last Read decoded, empty when none
    bool busy = false;           // Read and Exit are disabled while true

private:
    // The IC's checksum block, and never less than the layout reads: a block cut short would show
    // the missing words as zeros.
    size_t BlockSize() const {
        return std::max({2 * size_t(checksumBlockLength), size_t(64), LockedLayoutExtent(layout)});
    }
    CProgrammerApp& app_;
    programming::ProgrammerStateBlock& block_;
    RunFn run_;
};

}  // namespace burnstation
