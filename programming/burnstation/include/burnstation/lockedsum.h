// The checksum, verify code and identification code a locked IC keeps, decoded from the block
// the writer reads back, by the IC family's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace burnstation
