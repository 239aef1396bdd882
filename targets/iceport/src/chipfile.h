// The two sections of a chip file that iceport reads: [ICE_TYPE], which tells the ICE type from
// the boards the ICE reports, and [FPGA], which names a board's configuration image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/icerecords.h"

namespace iceport {

// One (id, version) pair; 255 matches anything.
struct EvIdVer {
    uint16_t id = 0;
    uint16_t version = 0;
};

struct IceTypeEntry {
    uint16_t type = 0;
    uint16_t board3 = 255;  // required type of I/O board 3, 255 any
    std::vector<EvIdVer> pairs;
};

// A number of these sections: blanks and tabs first, hexadecimal digits and an optional radix
// letter (H, B, O, none decimal), up to 20 characters, nothing after it but blanks; 16 bits.
std::optional<uint16_t> ParseChipNumber(std::string_view text);

// "type, board 3 type, id, version, id, version ..."; nullopt when it does not parse.
std::optional<IceTypeEntry> ParseIceTypeLine(std::string_view line);

// The ICE's own boards as the entries are matched against them: (core), boards 0, 1, 2.
std::vector<EvIdVer> EvIdVerList(const hw::IceIdVersion& id);
// The first entry that fits the boards, or 0.
int32_t MatchIceType(const std::vector<IceTypeEntry>& entries, const hw::IceIdVersion& id);

struct IceTypeScan {
    std::vector<IceTypeEntry> entries;
    bool found = false;      // the section is there
    bool malformed = false;  // reading stopped at a line that does not parse
};
// Reads [ICE_TYPE] from plain chip-file text.
IceTypeScan ScanIceTypeSection(std::string_view text);

// Looks up `id` in [FPGA] of plain chip-file text: 1 found (name and value filled), -2 no such
// line, 0 no section.
int32_t ScanFpgaSection(std::string_view text, int32_t id, std::string* name, uint16_t* value);

// Decodes a stored chip file into a temporary plain copy and returns its text; nullopt when the
// file cannot be decoded or read. The copy is removed again.
std::optional<std::string> ReadPlainChipFile(const std::string& path);

// Whether the ICE reports the 'C' board with a chip file of the QX46 family (GetICEType's -1).
bool IsCBoardWithQx46(const hw::IceIdVersion& id, std::string_view chipFile);

} // namespace iceport
