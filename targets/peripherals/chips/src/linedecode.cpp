// 74138, 3-to-8 line decoder: every output high, and with G1 high and G2 other than 1 the output
// numbered C·4 + B·2 + A low.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"A", "B", "C", "G1", "G2", "Y0", "Y1", "Y2", "Y3", "Y4", "Y5", "Y6", "Y7"};
const periph::ChipDescription kChip{"linedecode", "74138", "74138", 133, 93, 68, 13, kPins, 0x1F, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        for (int n = 0; n < 8; ++n) Drive(5 + n, 1);
        if (High(3) && Value(4) != 1) Drive(5 + High(2) * 4 + High(1) * 2 + High(0), 0);
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
