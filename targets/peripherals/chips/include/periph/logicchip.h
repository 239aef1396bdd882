// The 74-series logic chips' shared device: built from a chip description (pins, size, names),
// it samples its inputs and runs the chip's logic in phase 0, drives its outputs in phase 1,
// draws its package and stores one record. Each chip plug-in adds only its logic routine.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "simulator/peripheral_device.h"

namespace periph {

struct ChipDescription {
    const char* typeName;    // the plug-in's name, which DAV.INI lists
    const char* namePrefix;  // instance names are the prefix, "_" and the plug-in's counter
    const char* number;      // the number printed on the package
    int picture;             // the package picture's resource number
    int width;
    int height;
    int pinCount;
    const char* const* pinNames;
    uint32_t inputs;            // bit i set: pin i is sampled in phase 0; the others are driven
    bool unlinkedInputsHigh;    // every input without a link reads 1 at each sampling
};

class CLogicChipDevice : public sim::CPeripheralDevice {
public:
    CLogicChipDevice(const ChipDescription& chip, const char* name, int x, int y);
    ~CLogicChipDevice() override;

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override {}
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;

    const ChipDescription& chip() const { return chip_; }
    bool IsInput(int pin) const { return (chip_.inputs >> pin) & 1; }

protected:
    // Sets the nextValue of the outputs from the sampled inputs; outputs it leaves keep theirs.
    virtual void Logic() = 0;
    // Runs before the inputs are sampled (a clock's edge needs the level it had).
    virtual void BeforeSampling() {}
    // Called when a record has been read.
    virtual void Loaded() {}

    // An input's level: high when its value is not 0.
    int High(int pin) const { return m_pPins[pin].value != 0; }
    uint8_t Value(int pin) const { return m_pPins[pin].value; }
    void Drive(int pin, int level) { m_pPins[pin].nextValue = level ? 1 : 0; }

    int32_t m_nDeviceWord = 0;  // stored and read back, not used

private:
    const ChipDescription& chip_;
};

// The BCD to seven-segment decoders: pins "a" to "g" first, then A, B, C, D, BI, RBI, LT. Blank,
// lamp test or the digit D·8 + C·4 + B·2 + A; active-low outputs give every level inverted.
class CBcdDecoderDevice : public CLogicChipDevice {
public:
    CBcdDecoderDevice(const ChipDescription& chip, const char* name, int x, int y, bool activeLow)
        : CLogicChipDevice(chip, name, x, y), activeLow_(activeLow) {}

private:
    void Logic() override;
    bool activeLow_;
};

// PMAIN's body: the next instance name from the plug-in's counter, which advances also when the
// device cannot be made (then null).
template <class Chip>
sim::CPeripheralDevice* MakeChip(const ChipDescription& chip, int& counter, int x, int y) {
    std::string name = std::string(chip.namePrefix) + "_" + std::to_string(counter++);
    try {
        return new Chip(chip, name.c_str(), x, y);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace periph
