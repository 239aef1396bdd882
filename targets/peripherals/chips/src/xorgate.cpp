// 7486, quad 2-input exclusive-OR: nY = nA XOR nB.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B", "1Y", "2Y", "3Y", "4Y"};
const periph::ChipDescription kChip{"xorgate", "7486", "7486", 133, 77, 60, 12, kPins, 0xFF, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        // Pins 2n and 2n+1 feed output 8+n, so the order of kPins matters: n = 2 reads 3A and 3B
        // (pins 4 and 5) and drives 3Y (pin 10).
        for (int n = 0; n < 4; ++n) Drive(8 + n, High(2 * n) ^ High(2 * n + 1));
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
