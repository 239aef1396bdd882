// The PCM encoder plug-in: its one entry bears the library's own name.
#include "platform/export.h"
#include "voice/pcmpack.h"

BL_EXPORT int32_t PCMPACK(const char* unused, const char* source, const char* clock, const char* bits,
                          uint32_t reserved, uint32_t threshold) {
    return voice::PcmPack(unused, source, clock, bits, reserved, threshold);
}
