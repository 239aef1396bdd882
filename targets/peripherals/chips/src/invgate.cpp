// 7404, hex inverter: nY = nA XOR 1.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"1A", "2A", "3A", "4A", "5A", "6A", "1Y", "2Y", "3Y", "4Y", "5Y", "6Y"};
// 0x3F sets bits 0 to 5, so pins 0 to 5 are sampled and 6 to 11 driven.
const periph::ChipDescription kChip{"invgate", "7404", "7404", 133, 77, 60, 12, kPins, 0x3F, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        // High gives exactly 0 or 1, so XOR 1 inverts it. Input 2 (3A) drives pin 8 (3Y).
        for (int n = 0; n < 6; ++n) Drive(6 + n, High(n) ^ 1);
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
