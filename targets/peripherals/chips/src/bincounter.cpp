// 74163, synchronous 4-bit counter: on a rising edge of CP, SR low clears it, otherwise CEP and
// CET both high count up; TC is high while the count is 15. There is no parallel load: PE and
// P0 to P3 are sampled and take no part.
#include "periph/logicchip.h"
#include "platform/export.h"

namespace {

enum { kSR, kCP, kP0, kP1, kP2, kP3, kCEP, kPE, kCET, kTC, kQ0 };
const char* const kPins[] = {"SR", "CP", "P0", "P1", "P2", "P3", "CEP", "PE", "CET", "TC", "Q0", "Q1", "Q2", "Q3"};
const periph::ChipDescription kChip{"bincounter", "74163", "74163", 1000, 87, 60, 14, kPins, 0x1FF, false};

class Chip : public periph::CLogicChipDevice {
public:
    using CLogicChipDevice::CLogicChipDevice;

private:
    void BeforeSampling() override { clockWas_ = Value(kCP); }
    void Loaded() override { count_ = 0; }
    void Logic() override {
        if (clockWas_ != 0 || Value(kCP) == 0) return;
        if (!High(kSR)) {
            count_ = 0;
            Drive(kTC, 0);
            for (int n = 0; n < 4; ++n) Drive(kQ0 + n, 0);
            return;
        }
        if (!High(kCEP) || !High(kCET)) return;
        ++count_;
        for (int n = 0; n < 4; ++n) Drive(kQ0 + n, (count_ >> n) & 1);
        if (count_ == 16) count_ = 0;
        Drive(kTC, count_ == 15);
    }

    uint8_t count_ = 0;
    uint8_t clockWas_ = 0;
};

int gCounter = 0;

} // namespace

BL_EXPORT sim::CPeripheralDevice* PMAIN(int x, int y) { return periph::MakeChip<Chip>(kChip, gCounter, x, y); }
