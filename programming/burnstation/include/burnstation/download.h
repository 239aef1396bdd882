// The download image a stand-alone writer receives for one chip: program, data, voice and option
// parts at 256-byte aligned offsets, 0xFF between them, closed by a 16-bit checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "burnstation/burndata.h"
#include "drvtable/drvtable.h"

namespace burnstation {

// The room the writer has for the image (the voice part is cut to fit it).
inline constexpr uint32_t kWriterImageRoom = 0x1EFFFE;

struct DownloadLayout {
    // Offsets of the parts, -1 for a part the image does not hold.
    int64_t program = -1, data = -1, voice = -1, option = -1;
    uint32_t optionLength = 0;  // the option part: 2 x option words, 64 for 16 words or fewer (not group C)
    uint32_t voiceInImage = 0;  // the voice bytes inside the image
    uint32_t voiceRest = 0;     // the voice bytes that do not fit
    uint32_t length = 2;        // the whole image, the checksum included
};

// The parts' places for the chip: the program unless Security Mode is on, the voice only when
// voiceInside (writer model 0).
DownloadLayout ComputeAreaLayout(const drvtable::DriverBody& body, bool securityMode, bool voiceInside);

// What the image takes from the window besides the programming image.
struct DownloadSettings {
    int32_t firmwareVersion = 0;
    bool writeProtection = false;  // write IC protection on: the ignored option bits stay
    // A boot loader kept apart (boot-loader mode 2): the program goes in bootBytes further on, the
    // first bootBytes bytes hold bootBlock (Security Mode off) or stay 0.
    uint32_t bootBytes = 0;
    std::vector<uint8_t> bootBlock;
    bool voiceFile = false;  // the current file is a voice or data file: the image is its checksum alone
};

// The image built from the programming image for writer `writerModel`; the voice of other models
// goes separately, but its byte sum still enters the checksum (unless Security Mode is on). The
// option part loses the bits the writer sets itself: option byte 63 of 1AH for the first two
// models, bits 8-13 of words 20-29 for the models that do not take them, and the chip's ignored
// bits unless write IC protection is on; in Security Mode a chip of body class 19, 20 or 28 gets
// its option words transformed as the program is.
std::vector<uint8_t> BuildDownloadImage(const CBurnData& image, const drvtable::DriverBody& body, int writerModel,
                                        bool securityMode, DownloadLayout* layout = nullptr,
                                        const DownloadSettings& settings = {});

// The boot loader a writer keeps in front of the program taken off an uploaded program part of
// `programBytes`: its first min(headBytes, programBytes) bytes, returned; the rest moves down to
// their place and the freed tail becomes 0.
std::vector<uint8_t> TakeProgramHead(uint8_t* program, uint32_t programBytes, uint32_t headBytes);

// The Security Mode form of the program: 2 x ROM words + 2 bytes, every block of N words (N by the
// ROM type: 16 -> 64, 32 -> 128, 64 -> 256, else 32) that is not all zero with each word replaced
// by (mask XOR word) + addend (by the ROM word width), the first block moved to the end, and the
// checksum of the words in the last word. The program comes after a boot block when there is one.
std::vector<uint8_t> TransformProgram(const uint8_t* program, uint32_t programBytes, const drvtable::DriverBody& body,
                                      const std::vector<uint8_t>& bootBlock = {});
// The writer's inverse of TransformProgram (the program bytes, without the checksum); empty when
// the checksum does not hold.
std::vector<uint8_t> UntransformProgram(const std::vector<uint8_t>& sent, const drvtable::DriverBody& body);
// The block rule alone over `words` 16-bit words in place (no move, no checksum), blocks of at
// most `limit` words.
void TransformBlocks(uint8_t* bytes, uint32_t words, const drvtable::DriverBody& body, uint32_t limit);
// The mask and addend of the transform for a ROM word width (14, 15 or 16; other widths as 16).
struct TransformKey {
    uint16_t mask, addend;
};
TransformKey TransformKeyFor(uint32_t wordWidth);

// The partial-lock map: 32 lock words (bit b of word n for each lock entry of word n <= 32), then
// the checksum of the 64 bytes.
std::vector<uint8_t> BuildLockMap(const drvtable::DriverBody& body);

// The area and offset a writer address names (for a writer's error): "Code" and "Option" at word
// offsets, "Data" and "Voice" at byte offsets, "Unknown" (offset 0) for anything else. With
// `voiceNamed` (the error named the voice area already) on writers other than model 0, an address
// within the voice area is "Voice" ("Data" for a chip with external flash).
struct WriterPlace {
    std::string area;
    uint32_t offset = 0;
};
WriterPlace AreaOfWriterAddress(const drvtable::DriverBody& body, uint32_t address, int writerModel,
                                bool voiceNamed = false, bool externalFlash = false);

// The warning for voice bytes the image cannot hold: the cut-off count and the usable range.
std::string VoiceRestrictionText(uint32_t voiceBytes, uint32_t rest, const std::string& before,
                                 const std::string& after);

}  // namespace burnstation
