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

// The image built from the programming image for writer `writerModel`; the voice of other models
// goes separately, but its byte sum still enters the checksum (unless Security Mode is on).
std::vector<uint8_t> BuildDownloadImage(const CBurnData& image, const drvtable::DriverBody& body, int writerModel,
                                        bool securityMode, DownloadLayout* layout = nullptr);

// The warning for voice bytes the image cannot hold: the cut-off count and the usable range.
std::string VoiceRestrictionText(uint32_t voiceBytes, uint32_t rest, const std::string& before,
                                 const std::string& after);

}  // namespace burnstation
