// boolcell's configurable logic gate: AND, OR, XOR, NAND, NOR or NOT of two to eight inputs (NOT:
// one), one output, the type and the input counts chosen in its settings dialog and stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulator/peripheral_device.h"

namespace periph {

enum GateType : int32_t { kGateAnd, kGateOr, kGateXor, kGateNand, kGateNor, kGateNot, kGateTypes };

class CGateDevice : public sim::CPeripheralDevice {
public:
    static constexpr int kPins = 9;  // OUT, IN1 to IN8
    static constexpr int kMaxInputs = 8;

    CGateDevice(const char* name, int x, int y);

    int Draw(sim::DeviceContext* dc) override;
    void Properties() override;
    int Simulate(sim::DeviceContext* dc, int time_us, int phase) override;
    void Save(sim::DeviceFile& file) override;
    void Load(sim::DeviceFile& file) override;

    int32_t gateType() const { return m_nGateType; }
    int32_t inputCount(int type) const { return m_anInputCount[type]; }
    // The dialog's OK: the type and its input count (checked by GateSettings). A pin left out of
    // use keeps its link by name only (the markers a layout leaves), for the manager to make anew.
    void Configure(int32_t type, int32_t inputs);

private:
    int32_t m_nGateType = kGateAnd;
    int32_t m_anInputCount[kGateTypes] = {2, 2, 2, 2, 2, 1};
    sim::PeripheralPin pins_[kPins] = {};
};

// The settings dialog's data: the chosen type, the text of the input-count field and the check
// that OK makes.
class GateSettings {
public:
    explicit GateSettings(const CGateDevice& gate);
    int32_t type() const { return type_; }
    const std::string& field() const { return field_; }
    void SetField(std::string text) { field_ = std::move(text); }
    // Choosing a radio button shows that type's stored count.
    void Choose(int32_t type);
    // OK: the message that keeps the dialog open, or nothing once the gate took the settings.
    std::optional<std::string> Accept(CGateDevice& gate);

private:
    int32_t type_;
    int32_t counts_[kGateTypes];
    std::string field_;
};

// The picture of a gate type, 48 by 48 at (x, y), with `inputs` input lines: the device draws it
// in the layout and the settings dialog beside each type's button.
void DrawGatePicture(sim::DeviceContext& dc, int x, int y, int type, int inputs);

// The plug-in's texts: 1 "Port Num must be 1.", 2 "Port Num must be between 2 ~ %d".
std::string GateText(unsigned id);

} // namespace periph
