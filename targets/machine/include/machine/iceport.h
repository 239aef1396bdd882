// iceport, the library through which the IDE and the tools reach every debug target: the block
// that every process loading it shares, and its frame exports as callers bind them by name.
#pragma once

#include <cstdint>

#include "machine/icerecords.h"

namespace hw {

class CMachine;

// Connection kinds (the shared connection-kind field). 0, 1 and 3 are the classic ICE on a
// parallel port, 2 the classic ICE behind the FTDI adaptor; 4 and 5 are in icerecords.h.
inline constexpr int32_t kKindFtdi = 2;
inline constexpr int32_t kKindLast = 5;

// The execution mode that means hardware (compared without regard to case); any other name is a
// simulator body.
inline constexpr const char kEmulationMode[] = "Emulation";
inline constexpr const char kInitialExecMode[] = "QX48C10";

struct IceportOpener {
    uint32_t handle;
    uint32_t processId;
};

// The data every process that has iceport loaded sees in common, in its fixed layout.
struct IceportShared {
    int32_t connectionKind;     // 0-5; written only by xconnect
    char execMode[256];         // NUL-terminated; initial "QX48C10"
    uint8_t lcdArea;            // USB ICE capture area used for LCD RAM
    uint8_t lcdBank;
    uint8_t lcdFirst;
    uint8_t lcdLast;
    uint16_t adapterVendorId;
    uint16_t adapterProductId;
    int32_t waitAck;            // initial 1
    int32_t openerCount;        // used entries of openers (at most kMaxOpeners)
    IceportOpener openers[20];
    int32_t adapterKind;
    uint8_t adapterCache[1024];
    int32_t cacheValid;
    int32_t usbIceHandle;       // 0 or -1: none open
    int32_t usbIceOpeners;
};
static_assert(sizeof(IceportShared) == 1476);
inline constexpr int32_t kMaxOpeners = 19;

// The maker's USB vendor id, and the product ids of the debug adapter and of the USB ICE.
inline constexpr uint16_t kMakerVendorId = 0x0F1E;
inline constexpr uint16_t kAdapterProductId = 0x800C;
inline constexpr uint16_t kUsbIceProductId = 0x8002;

// The name of the shared section (plat::SharedSection) that holds the block.
inline constexpr const char kIceportSection[] = "iceport";

// The size of the name buffer that callers of GetCircuitNameFromFPGASection pass.
inline constexpr int kFpgaNameSize = 260;

// The frame exports.
using XconnectFn = int32_t (*)(int32_t kind);
using IsconnectFn = int32_t (*)();
using GetportFn = int32_t (*)();
using SetExecModeFn = CMachine* (*)(const char* mode);
using GetExecModeFn = char* (*)();
using GetMachineFn = CMachine* (*)();
using CloseIOIFn = void (*)();
using GetICETypeFn = int32_t (*)(const char* chipFile);
using GetCircuitNameFromFPGASectionFn = int32_t (*)(int32_t id, const char* chipFile, char* name,
                                                    uint16_t* value);
using GetUSBICEVersionFn = int32_t (*)(uint16_t* vendorId, uint16_t* productId, uint16_t* version);
// The USB ICE exports that the downloader binds with them.
using UIF_ConnectToUSBICEIFn = int32_t (*)();
using UIF_ReadRealChipIdVerFn = int32_t (*)(uint16_t* id, uint8_t* version);
using UIF_CloseUSBICEFn = int32_t (*)();

} // namespace hw
