// The emulator hardware checks: the list of limited board revisions that ships beside the
// program ("recall.ini") read and compared with what the connected emulator reports.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/icerecords.h"

namespace chipinfo {
struct BODYRECORD;
class CChipInfo;
}
namespace shell {
class ToolChainChipAttributes;
}

namespace shellapp {

// One record of the list: a board, the identity it must have and the least version that is not
// limited.
struct RecallSocket {
    uint32_t board = 0;
    uint16_t id = 0;
    uint16_t minVersion = 0;
    bool operator==(const RecallSocket&) const = default;
};

// The section of the list for a connection kind: "QX-ICE" (0 to 3), "Tracewell" (4), "OCDS" (5).
std::string RecallSection(int32_t kind);

// Every value of `key` in `section` of the list's text (a key may appear more than once), in
// order; keys and sections compared without regard to case. `found` tells whether the section
// exists.
std::vector<std::string> RecallValues(const std::string& text, const std::string& section, const std::string& key,
                                      bool* found = nullptr);

// The records of the values: their numbers read in groups of three; an incomplete group at the
// end of a value is dropped.
std::vector<RecallSocket> RecallRecords(const std::vector<std::string>& values);

// The outcome of the comparison: the emulator does not match the list (the check is given up),
// it is a full version, or a limited one.
enum class RecallOutcome { Abandoned, Full, Limited };

// Whether a classic ICE carries the chip's boards: each entry of the chip's board list (up to the
// one whose first word is FFFFh) names a board type in byte 0 and a board in byte 1 (0 the core,
// n I/O board n), and that board must report the type.
bool ClassicIceHasChipBoards(const hw::IceIdVersion& identity, const std::array<uint32_t, 16>& boardList);
// A classic ICE (kinds 0 to 3): board 0 is the core, boards 1 to 4 the I/O boards of the identity.
RecallOutcome CheckClassicIce(const hw::IceIdVersion& identity, const std::vector<RecallSocket>& records);
// On-chip debug (kind 5): the chip id the identity reports (bytes 2 and 3) must be one of the
// accepted ids, and board 0's records must carry it; its version is byte 4.
RecallOutcome CheckOnChipDebug(const hw::IceIdVersion& identity, const std::vector<uint16_t>& acceptedIds,
                               const std::vector<RecallSocket>& records);

// What a USB ICE (kind 4) reports and the list's speed section say about it.
struct UsbIceFacts {
    uint16_t realChipId = 0;
    uint8_t realChipVersion = 0;
    std::vector<uint16_t> expectedRealChipIds;  // the chip's (ExpectedRealChipIds)
    uint16_t coreId = 0;
    uint8_t coreVersion = 0;
    // "MEVVER" of "Tracewell_SPEED_UNREACH" (its low 8 bits; none when empty) and the real chip ids
    // listed there for the chip.
    std::optional<uint8_t> speedMevVersion;
    std::vector<uint16_t> speedRealChipIds;
};
struct UsbIceRecall {
    RecallOutcome outcome = RecallOutcome::Abandoned;
    bool speed = false;  // limited because the main emulation board is too slow
};
// Board 0 is the core, board 1 the real chip; other boards are skipped. A full core at or below
// the speed section's version, with the real chip listed there, is limited for its speed.
UsbIceRecall CheckUsbIce(const UsbIceFacts& facts, const std::vector<RecallSocket>& records);
// The real chips the chip's emulation chips are made for: bytes 40H (low) and 41H of each EV
// option code that reaches them, in the chip file's order.
std::vector<uint16_t> ExpectedRealChipIds(const chipinfo::CChipInfo& chip);
// The speed section's "MEVVER" (its low 8 bits; none when empty) and the real chip ids its key of
// the chip lists.
void ReadSpeedSection(const std::string& text, const std::string& chip, UsbIceFacts& facts);
// The message of a limited emulator: string 71 when it is limited for its speed, else 66.
uint32_t RecallMessageId(bool speed);

// The programming timing an on-chip-debug target is given for the chip's MTP memory: shift value,
// page size, write pulse in seconds, two zero bytes and an extra value. The chip's own six bytes,
// when its configuration has them, stand as they are; otherwise the chip's programming body (null
// when the database does not list it) decides the page size, `writePulseMs` the pulse, and the
// tool chain's shift timing entry for the body's programming index bytes 0, 1 and 5 (its read
// shift, write shift and page size, in that order).
std::array<uint8_t, 6> MtpTimingBlock(const std::optional<std::array<uint8_t, 6>>& chipOverride,
                                      const chipinfo::BODYRECORD* body, int32_t writePulseMs,
                                      const shell::ToolChainChipAttributes& shiftTimings);

// The list's text as read from its file (UTF-16 with a byte-order mark, or 8-bit).
std::string RecallText(const std::string& bytes);

} // namespace shellapp
