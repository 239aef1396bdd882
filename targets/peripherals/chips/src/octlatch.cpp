// 74373, octal transparent latch: OutControl high holds every output low; otherwise the outputs
// follow D while G(Enable) is high and keep the last latched levels while it is low.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"1D", "2D", "3D", "4D", "5D", "6D", "7D", "8D", "OutControl", "G(Enable)",
                             "1Q", "2Q", "3Q", "4Q", "5Q", "6Q", "7Q", "8Q"};
const periph::ChipDescription kChip{"octlatch", "74373", "74373", 133, 107, 68, 18, kPins, 0x3FF, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        for (int n = 0; n < 8; ++n) {
            if (High(8))
                Drive(10 + n, 0);
            else if (High(9))
                Drive(10 + n, High(n));
        }
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
