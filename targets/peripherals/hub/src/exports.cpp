// The entry by which the simulator engine steps the peripheral manager.
#include "periph/hub.h"
#include "platform/export.h"

namespace {
constexpr int kTick = 1000;
} // namespace

BL_EXPORT void DoPeripheral(int code, int time_us) {
    periph::Hub* hub = periph::ActiveHub();
    if (!hub) return;
    if (code == kTick) hub->Tick(time_us);
}
