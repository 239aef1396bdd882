#include "transport.h"

#include <cstring>

#include "frame.h"

namespace iceport {

bool DriverConnect(int32_t) { return ThisProcess().driver >= 0; }

bool ProbeTarget(int32_t) { return false; }

void ReadClassicIdVersion(hw::IceIdVersion* out) { std::memset(out, 0, sizeof *out); }

bool ReadUsbIceAttributes(int32_t, uint16_t*, uint16_t*, uint16_t*) { return false; }

bool ReadRealChipIdVer(int32_t, uint16_t*, uint8_t*) { return false; }

} // namespace iceport
