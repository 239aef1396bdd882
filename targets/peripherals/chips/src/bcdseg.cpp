// 7448, BCD to seven-segment decoder with active-high outputs; inputs without a link read high.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

const char* const kPins[] = {"a", "b", "c", "d", "e", "f", "g", "A", "B", "C", "D", "BI", "RBI", "LT"};
const periph::ChipDescription kChip{"bcdseg", "7448", "7448", 129, 78, 73, 14, kPins, 0x3F80, true};

class Chip : public periph::CBcdDecoderDevice {
public:
    Chip(const periph::ChipDescription& chip, const char* name, int x, int y)
        : CBcdDecoderDevice(chip, name, x, y, false) {}
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
