// The program file of an update: its image and checksum through optdigest's reader, and its
// chip body from the file's head record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace targetflash {

struct ProgramImage {
    std::vector<uint8_t> bytes;  // program words, low byte first
    uint16_t checksum = 0;
    std::string chipName;
};
ProgramImage& LoadedImage();

// Loads optdigest from the program folder and binds ParseMtp and GetMtpProgram.
bool BindOptdigest(const std::string& folder);
bool LoadProgramImage(const std::string& path);
// The chip of a program file: "" for a compiled program (.cod); else the body that its head
// record names by ids (the body list must be loaded).
bool ReadFileChip(const std::string& path, std::string& chip);
// The body named by the first head record (type 0xC0) of record-form bytes.
bool ReadHeadChip(std::string_view bytes, std::string& chip);

} // namespace targetflash
