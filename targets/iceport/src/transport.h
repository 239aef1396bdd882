// What the frame asks of the transports. The classic ICE's kernel driver and FTDI adaptor, the USB
// ICE and the on-chip debug adapter are not attached on this system: there is no parallel port,
// and the USB transports come with their own devices. Until one is attached, every probe finds
// its target missing and every read gives 0, as from a target that does not answer.
#pragma once

#include <cstdint>

#include "hardware/icerecords.h"

namespace iceport {

// The kernel driver's "connect" request for the parallel-port kinds (0, 1, 3).
bool DriverConnect(int32_t kind);
// isconnect's probe of the target of a connection kind: true when it answers.
bool ProbeTarget(int32_t kind);
// The classic ICE's identity record (Read_id_ver); zeros when nothing answers.
void ReadClassicIdVersion(hw::IceIdVersion* out);
// The HID attributes of the open USB ICE; false when they cannot be read.
bool ReadUsbIceAttributes(int32_t handle, uint16_t* vendorId, uint16_t* productId, uint16_t* version);
// The real chip on the USB ICE; false when it cannot be read.
bool ReadRealChipIdVer(int32_t handle, uint16_t* id, uint8_t* version);

} // namespace iceport
