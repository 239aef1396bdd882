// The ICE identity and connection records that iceport and every debug target fill in. Both cross
// the wire of the classic and USB ICE, so they are byte arrays with named offsets.
#pragma once

#include <cstdint>

namespace hw {

// Core, trace and four I/O board types and versions.
struct IceIdVersion {
    uint8_t coreType;
    uint8_t coreVersion;
    uint8_t traceType;
    uint8_t traceVersion;
    struct {
        uint8_t type;
        uint8_t version;
    } ioBoard[4];
};
static_assert(sizeof(IceIdVersion) == 12);

struct IceConnectStatus {
    uint8_t coreType;
    uint8_t coreVersion;
    uint8_t ucStatus;     // micro-controller status; bit 0x40: stack overflow
    uint8_t traceType;
    uint8_t traceVersion;
    uint8_t controlPort;  // bit 1 reset line, bit 2 running, bit 3 trace running
    uint8_t traceStatus;  // bit 0: the trace buffer has wrapped
};
static_assert(sizeof(IceConnectStatus) == 7);

// What a live classic ICE answers as core and trace type.
inline constexpr uint8_t kLiveCoreType = 0x80;
inline constexpr uint8_t kLiveTraceType = 0xA0;

// Connection kinds of iceport.
inline constexpr int32_t kKindUsbIce = 4;
inline constexpr int32_t kKindOnChipDebug = 5;

} // namespace hw
