// Chip-specific outside code and files that the build reaches: the per-chip encoder module, the
// blank and resized EEPROM data files, the downloader's mask-chip switch, the build output line
// and the register-type test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chipinfo {
class CChipInfo;
}

namespace build {

class BuildHost;

// "<chip>_Encode.dll" found along QXBIN.
bool EncodeDllExists(const std::string& chip);
// Encodes the code image of a task file in place (size at offset 12, image from offset 32).
bool EncodeTaskFileCode(const std::string& chip, const std::string& taskFile);
int32_t DecodeProgramCode(const std::string& chip, uint16_t* words, int32_t count);
// Turns program words read from the chip back into instructions when the chip's code is stored
// encoded (its encoder module is on the tool path when the words are read); else leaves them.
std::function<void(uint16_t* words, int count)> ProgramCodeDecoder(const std::string& chip);
// The first "*_Encode.dll" in the tools folder: its GetSpecialTitle text.
bool LoadEncodeDllInfo(const std::string& toolsFolder, std::string* title);

// The verification module "QConfigVerify.dll" of the tools folder: the answer of its entry
// "QConfigVerify" (module path, 0); 0 when the module or the entry is missing.
int32_t CallExternalDomainVerify(const std::string& toolsFolder);

// The EEPROM data file: image bytes and their 16-bit little-endian sum.
bool CreateBlankMemoryFile(const chipinfo::CChipInfo& chip, const std::string& path);
bool ResizeMemoryFile(const std::string& path, uint32_t newLength, uint32_t oldLength, uint8_t fill);

// The downloader's "/TracewellMASKMCU=" value.
bool IsIceMaskMcu(BuildHost& host, const chipinfo::CChipInfo& chip);

// A line of the build's own into the output pane, as a tool output message to the main window
// (WM_COPYDATA 0x00020010, ANSI text with its zero). Without a main window it goes to the host.
void SendBuildOutputLine(BuildHost& host, const std::string& text);

// Whether a register type is special: in the chip's table when it gave one, else 8, 12, 13, 15, 16.
bool IsSpecialRegType(int32_t type, const std::vector<int32_t>* chipTable);

} // namespace build
