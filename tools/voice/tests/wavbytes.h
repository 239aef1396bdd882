// The voice tests' WAV files: 16-bit mono samples of one value at 8000 Hz.
#pragma once

#include <cstdint>
#include <string>

#include "platform/le.h"

namespace voicetest {

// The sizes are written after the parts they count, so they cannot disagree. Two samples give 4
// data bytes and a RIFF size of 40, in a file of 48 bytes.
inline std::string Wav(size_t samples, int16_t value) {
    std::string data;
    for (size_t i = 0; i < samples; ++i) plat::AppendU16LE(data, static_cast<uint16_t>(value));
    std::string fmt;
    for (uint16_t v : {1, 1}) plat::AppendU16LE(fmt, v);
    plat::AppendU32LE(fmt, 8000);
    // Bytes per second: 8000 samples of 2 bytes.
    plat::AppendU32LE(fmt, 16000);
    plat::AppendU16LE(fmt, 2);
    plat::AppendU16LE(fmt, 16);
    std::string body = "WAVEfmt ";
    plat::AppendU32LE(body, 16);
    body += fmt + "data";
    plat::AppendU32LE(body, static_cast<uint32_t>(data.size()));
    body += data;
    std::string riff = "RIFF";
    plat::AppendU32LE(riff, static_cast<uint32_t>(body.size()));
    return riff + body;
}

} // namespace voicetest
