// The PCM encoder: one WAV source of 16-bit samples into the coded file (stem.COD) with its
// by-product of raw pieces (stem.COD.PCM). The plug-in `pcmpack` exports it as PCMPACK.
#pragma once

#include <cstdint>

namespace voice {

// Results: 1 written; 0 an empty argument (no file touched), a source that is not a WAVE form,
// a label list before any LIST chunk, a sample rate of 0, a source path of more than 255
// characters, or a file that cannot be opened or created; 2 not 16 bits per sample.
int32_t PcmPack(const char* unused, const char* source, const char* clock, const char* bits, uint32_t reserved,
                uint32_t threshold);

} // namespace voice
