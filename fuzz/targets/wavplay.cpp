// WAV files as the play box reads them for playing: the chunk walk, the PCM format and the samples.
#include <string_view>

#include "voice/playback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sound = voice::ParseWav(std::string_view(reinterpret_cast<const char*>(data), size));
    if (sound) (void)sound->Milliseconds();
    return 0;
}
