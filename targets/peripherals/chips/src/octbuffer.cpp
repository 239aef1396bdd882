// 74244, octal buffer with two enables: a group whose enable is high follows its inputs, one
// whose enable is low holds its outputs.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"1A1", "1A2", "1A3", "1A4", "2A1", "2A2", "2A3", "2A4", "1GB", "2GB",
                             "1Y1", "1Y2", "1Y3", "1Y4", "2Y1", "2Y2", "2Y3", "2Y4"};
const periph::ChipDescription kChip{"octbuffer", "74244", "74244", 133, 93, 68, 18, kPins, 0x3FF, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void Logic() override {
        for (int group = 0; group < 2; ++group) {
            if (!High(8 + group)) continue;
            for (int n = 0; n < 4; ++n) Drive(10 + 4 * group + n, High(4 * group + n));
        }
    }
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
