// The voice value the new-project wizard passes to the voice-template chooser: the chip file
// decoded, then the body's voice line.
#include "records/cfgcodec.h"
#include "startwiz/outside.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzz::Bytes(data, size);
    std::string plain;
    if (chipdata::DecodeCfgBytes(bytes, &plain) == chipdata::CFG_OK) startwiz::VoiceValueOfText(plain);
    startwiz::VoiceValueOfText(bytes);
    return 0;
}
