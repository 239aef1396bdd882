// A stand-in for the simulator engine in the frame's tests: its GetMachine hands out a marker that
// the tests compare with what SetExecMode returns. iceport never calls through the object itself.
#include "platform/export.h"

namespace {
char marker[16];
} // namespace

BL_EXPORT void* GetMachine() { return marker; }
BL_EXPORT void* StandInMarker() { return marker; }
