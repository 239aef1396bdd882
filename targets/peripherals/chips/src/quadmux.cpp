// 74157, quad 2-to-1 multiplexer: a high Strobe (exactly 1) holds every output low; otherwise
// Select picks the B inputs when high and the A inputs when low.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B", "Select", "Strobe", "1Y", "2Y", "3Y", "4Y"};
const periph::ChipDescription kChip{"quadmux", "74157", "74157", 133, 77, 60, 14, kPins, 0x3FF, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        for (int n = 0; n < 4; ++n) {
            if (Value(9) == 1)
                Drive(10 + n, 0);
            else
                Drive(10 + n, High(8) ? High(2 * n + 1) : High(2 * n));
        }
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
