// WAV sources of the PCM encoder: the chunk walk (format, data, cue points, the label list), the
// segments and every record of the coded file, for both kinds of timer header.
#include "support.h"
#include "voice/pcmpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    const std::string path = fuzz::WriteScratch("voice.wav", fuzz::Bytes(data, size));
    const uint32_t threshold = size ? data[0] : 0;
    voice::PcmPack(nullptr, path.c_str(), "4000000", "8", 0, threshold);
    voice::PcmPack(nullptr, path.c_str(), "3580000", "8", 0, threshold * 16);
    return 0;
}
