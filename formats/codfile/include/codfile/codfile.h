// The COD program file (and its CV variant): a 256-byte head (the mark "CD", the directory's end,
// the tool version, the chip name, the checksum, the configuration, format and option versions,
// the agent's id and version) whose directory from byte 32 lists the blocks (kind, size, offset),
// and the blocks at their offsets. The program-file generator writes it; the option digest reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codfile {

inline constexpr size_t kHeadSize = 256;
inline constexpr size_t kDirStart = 32;
inline constexpr size_t kDirEntry = 10;
inline constexpr size_t kChipNameOffset = 6;
inline constexpr size_t kChipNameSize = 10;
inline constexpr size_t kSumOffset = 16;
inline constexpr uint16_t kFormatVersion = 0x0020;

// Block kinds.
inline constexpr uint16_t kBlockProgram = 0xB0;
inline constexpr uint16_t kBlockOptions = 0xB2;
inline constexpr uint16_t kBlockEvItem = 0xB3;
inline constexpr uint16_t kBlockMisc = 0xBA;  // counted texts
inline constexpr uint16_t kBlockVoice = 0xBC;
inline constexpr uint16_t kBlockRemote = 0xBD;  // a second data area, which the EV converter keeps
inline constexpr uint16_t kBlockAreaCode = 0xBF;
inline constexpr uint16_t kBlockToolName = 0xC0;
inline constexpr uint16_t kBlockVersion = 0xC1;

struct Head {
    uint16_t dirEnd = 0;  // where the directory ends: 32 + 10 per entry
    uint16_t toolVersion = 0;
    std::string chip;     // up to its first NUL
    uint16_t sum = 0;
    uint16_t cfgVersion = 0;
    uint16_t format = kFormatVersion;  // written as 32, where the directory starts
    uint16_t opnVersion = 0;
    uint16_t agentId = 0;
    uint16_t agentVersion = 0;
};

struct Entry {
    uint16_t kind = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The sum of every byte but the checksum's two.
uint16_t ByteSumWithoutChecksum(std::string_view bytes);

// Writes the head's fields and the directory into the first bytes of `file` (at least kHeadSize
// and room for the directory), then the checksum over the whole file.
void PutHead(std::string& file, const Head& head, const std::vector<Entry>& dir);

// The head's fields as they stand, unchecked (the file holds at least kDirStart bytes).
Head ReadHead(std::string_view file);
// The directory entry at byte `at` (the file holds at + kDirEntry bytes).
Entry EntryAt(std::string_view file, size_t at);

enum class Fault {
    None,
    NotCod,     // too short for a head, no mark, or a checksum that does not match
    Directory,  // no entry, or an entry past the end of the file or whose block is
};

// Reads the head and checks it: mark and checksum; then the directory, its entries up to the
// head's directory end. On Directory, *dir holds the entries before the one that
// does not read; a block of an entry lies inside the file.
Fault Read(std::string_view file, Head* head, std::vector<Entry>* dir);

} // namespace codfile
