/*
 * Simulates one logic gate with a single output, draws its symbol and keeps it in a layout file. A
 * tick has two phases: phase 0 samples the pins and works out the output's next value, phase 1
 * commits it. Each gate type has its own stored input count, and the number of pins in use is the
 * current type's count plus one for the output. GateSettings holds a pending type and the typed
 * text apart from the device, and nothing of it reaches the gate until Accept has checked the
 * number and called Configure.
 */
#include "periph/gatedevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/le.h"
#include "platform/strings.h"

namespace periph {

namespace {

// Accept asks for these rows by id: 1 for a wrong NOT count, 2 for the other types. It replaces
// the first %d of row 2 by text search, so each language's text needs that mark for the limit to
// appear.
constexpr plat::StringRow kRows[] = {
    {1, "Port Num must be 1.", nullptr, "引脚数必须为 1。"},
    {2, "Port Num must be between 2 ~ %d", nullptr, "引脚数必须在 2 ~ %d 之间"},
};
constexpr plat::StringTable kStrings(kRows);

constexpr uint32_t kInk = 0x00000000;
constexpr uint32_t kBody = 0x00FFFFFF;
constexpr uint32_t kBackground = 0x00C0C0C0;
// Indexed directly by gate type in DrawGatePicture, so the order has to follow the numbering of
// the kGate constants.
const char* const kTypeNames[kGateTypes] = {"AND", "OR", "XOR", "NAND", "NOR", "NOT"};

int32_t Read32(sim::DeviceFile& f) {
    unsigned char b[4];
    f.Read(b, 4);
    return static_cast<int32_t>(plat::GetU32LE(b));
}

void Write32(sim::DeviceFile& f, int32_t v) {
    unsigned char b[4];
    plat::PutU32LE(b, static_cast<uint32_t>(v));
    f.Write(b, 4);
}

// NOT gets 1 whatever number comes in; for the other types a count of 0 or 1 becomes 2 and one
// above kMaxInputs becomes kMaxInputs.
int32_t ValidCount(int type, int32_t n) {
    if (type == kGateNot) return 1;
    return std::clamp<int32_t>(n, 2, CGateDevice::kMaxInputs);
}

} // namespace

std::string GateText(unsigned id) { return kStrings.Load(id); }

// Defined with the settings dialog: runs it modally in a Qt host, does nothing elsewhere.
void RunGateDialog(CGateDevice& gate);

CGateDevice::CGateDevice(const char* name, int x, int y) {
    SetName(name);
    std::strcpy(m_szTypeName, "boolcell");
    m_x = x;
    m_y = y;
    m_nWidth = 48;
    m_nHeight = 48;
    m_pPins = pins_;
    // Slot 0 is the output and slot i is input i. Simulate and the pin count both rest on this
    // layout.
    for (int i = 0; i < kPins; ++i) {
        char pinName[8];
        if (i == 0)
            std::snprintf(pinName, sizeof pinName, "OUT");
        else
            std::snprintf(pinName, sizeof pinName, "IN%d", i);
        std::strcpy(pins_[i].name, pinName);
        std::strcpy(pins_[i].label, pinName);
        pins_[i].usableBits = 1;
    }
    // The extra one is OUT: a gate with two inputs has three pins in use.
    m_nPinCount = m_anInputCount[m_nGateType] + 1;
}

// The type is clamped first because it then indexes m_anInputCount. Only the chosen type's count
// is rewritten, so the other types keep theirs. Going from five inputs to two gives a pin count of
// 3, and the loop then visits the pins from index 3 up.
void CGateDevice::Configure(int32_t type, int32_t inputs) {
    m_nGateType = std::clamp<int32_t>(type, 0, kGateTypes - 1);
    m_anInputCount[m_nGateType] = ValidCount(m_nGateType, inputs);
    m_nPinCount = m_anInputCount[m_nGateType] + 1;
    // The manager sees only the pins in use: a pin it no longer sees must hold no pointer, or it
    // would outlive the device it points at once that goes. The link is kept by name, as a
    // layout file keeps it, and the manager makes it anew when the pin is in use again.
    for (int i = m_nPinCount; i < kPins; ++i) {
        sim::PeripheralPin& pin = pins_[i];
        if (!sim::HasResolvedLink(pin)) continue;
        // A marker stands in the pointer's place without pointing to a device, so it must not be
        // followed to ask for a name; the name already stored is then left as it is.
        if (pin.peerDevice && !sim::IsLinkMarker(pin.peerDevice)) {
            // Clearing the whole field first and copying at most its size less one leaves the name
            // terminated. If the peer has no name, the field stays empty.
            std::memset(pin.peerDeviceName, 0, sizeof pin.peerDeviceName);
            if (const char* now = pin.peerDevice->GetName())
                std::memcpy(pin.peerDeviceName, now, strnlen(now, sizeof pin.peerDeviceName - 1));
        }
        // Device and pin are replaced together, so the link is never half marker and half live
        // pointer.
        pin.peerDevice = sim::DeviceLinkMarker(1);
        pin.peerPin = sim::PinLinkMarker(1);
    }
}

int CGateDevice::Simulate(sim::DeviceContext*, int, int phase) {
    if (phase == 0) {
        for (auto& p : pins_) sim::SampleInput(p);
        // Only the inputs in use enter the result; pins above k are sampled but not looked at.
        int k = m_anInputCount[m_nGateType];
        bool anyZero = false, anyOne = false;
        int ones = 0;
        for (int i = 1; i <= k; ++i) {
            anyZero |= pins_[i].value == 0;
            anyOne |= pins_[i].value == 1;
            ones += pins_[i].value == 1;
        }
        int out = 0;
        switch (m_nGateType) {
        case kGateAnd: out = !anyZero; break;
        case kGateOr: out = anyOne; break;
        // Odd parity, not "exactly one": inputs 1, 0, 1 give ones = 2 and an output of 0, while 1,
        // 1, 1 give 3 and an output of 1.
        case kGateXor: out = ones & 1; break;
        case kGateNand: out = anyZero; break;
        case kGateNor: out = !anyOne; break;
        // NOT arrives here and looks at IN1 alone.
        default: out = pins_[1].value == 0; break;
        }
        pins_[0].nextValue = static_cast<uint8_t>(out);
    } else if (phase == 1) {
        sim::CommitOutput(pins_[0]);
    }
    return 0;
}

// The gate's symbol: inputs on the left, the output on the right, a bubble on the inverting kinds.
void DrawGatePicture(sim::DeviceContext& dc, int x, int y, int type, int inputs) {
    dc.FillRect(x, y, 48, 48, kBackground);
    dc.Line(x + 38, y + 24, x + 48, y + 24, kInk);
    if (type == kGateNot) {
        const int tri[] = {x + 12, y + 10, x + 12, y + 38, x + 34, y + 24};
        dc.Polygon(tri, 3, kBody, kInk);
    } else if (type == kGateAnd || type == kGateNand) {
        dc.FillRect(x + 12, y + 8, 12, 33, kBody);
        dc.Ellipse(x + 6, y + 8, 28, 33, kBody, kInk);
        // Only the ellipse's right half is the symbol's front: its left arc would stand out
        // behind the flat back.
        dc.FillRect(x + 6, y + 8, 6, 34, kBackground);
        // Comes after the erasing fill, and covers what is left of the ellipse's outline between x
        // + 12 and the middle, so the three lines below can draw a flat back and straight edges.
        dc.FillRect(x + 12, y + 9, 10, 31, kBody);
        dc.Line(x + 12, y + 8, x + 20, y + 8, kInk);
        dc.Line(x + 12, y + 40, x + 20, y + 40, kInk);
        dc.Line(x + 12, y + 8, x + 12, y + 40, kInk);
    } else {
        const int body[] = {x + 12, y + 8, x + 24, y + 10, x + 34, y + 24, x + 24, y + 38, x + 12, y + 40, x + 17, y + 24};
        dc.Polygon(body, 6, kBody, kInk);
        if (type == kGateXor) dc.Line(x + 8, y + 8, x + 13, y + 40, kInk);
    }
    for (int i = 1; i <= inputs; ++i) {
        // Spreads the inputs evenly over 40 pixels, with integer division. One input lands at y +
        // 24, level with the output; two land at y + 17 and y + 30.
        int py = y + 4 + (40 * i) / (inputs + 1);
        dc.Line(x, py, x + 12, py, kInk);
    }
    // Drawn after the body and the output line, so it sits on top of both, starting at the body's
    // tip at x + 34.
    if (type == kGateNand || type == kGateNor || type == kGateNot) dc.Ellipse(x + 34, y + 21, 6, 6, kBody, kInk);
    dc.SetBackgroundTransparent(true);
    dc.SetTextColor(kInk);
    dc.TextOut(x + 14, y + 1, kTypeNames[type]);
}

int CGateDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    DrawGatePicture(*dc, m_x, m_y, m_nGateType, m_anInputCount[m_nGateType]);
    dc->SetBackgroundTransparent(true);
    dc->SetTextColor(kInk);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

void CGateDevice::Properties() { RunGateDialog(*this); }

// The order of these writes is the file's format, and Load reads in the same order. The counts of
// all types are written, not just the current one's, and the names go out as whole fixed-size
// arrays.
void CGateDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    Write32(f, m_nGateType);
    Write32(f, m_nWidth);
    Write32(f, m_nHeight);
    for (int32_t n : m_anInputCount) Write32(f, n);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    for (auto& p : pins_) sim::SavePinBlock(f, p);
}

void CGateDevice::Load(sim::DeviceFile& f) {
    // Bounds what a file can place, so that adding the symbol's offsets to a position cannot
    // overflow an int.
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    // A type or count no dialog could have given is taken as the nearest one it could.
    m_nGateType = std::clamp<int32_t>(Read32(f), 0, kGateTypes - 1);
    m_nWidth = std::clamp(Read32(f), 0, kFar);
    m_nHeight = std::clamp(Read32(f), 0, kFar);
    // The number stored for NOT is read although ValidCount ignores it, since skipping it would
    // shift the fields that follow.
    for (int t = 0; t < kGateTypes; ++t) m_anInputCount[t] = ValidCount(t, Read32(f));
    f.Read(m_szName, sizeof m_szName);
    // The file's bytes may fill the array without a terminator, so the last one is forced to zero.
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    for (auto& p : pins_) sim::LoadPinBlock(f, p);
    // Not stored in the file, so it is derived again once type and counts are known.
    m_nPinCount = m_anInputCount[m_nGateType] + 1;
}

GateSettings::GateSettings(const CGateDevice& gate) : type_(gate.gateType()) {
    for (int t = 0; t < kGateTypes; ++t) counts_[t] = gate.inputCount(t);
    field_ = std::to_string(counts_[type_]);
}

// Refills the field from the count held for the new type. A number typed for the previous type is
// dropped: type 5 under AND, go to OR and back, and the field shows AND's held count again.
void GateSettings::Choose(int32_t type) {
    type_ = std::clamp<int32_t>(type, 0, kGateTypes - 1);
    field_ = type_ == kGateNot ? "1" : std::to_string(counts_[type_]);
}

// Returns the message to show when the number is refused, leaving the gate untouched, or nothing
// once the gate has been configured.
std::optional<std::string> GateSettings::Accept(CGateDevice& gate) {
    // A field that does not begin with a digit counts as 0.
    long n = 0;
    // Reading stops at the first non-digit, so "4x" counts as 4. It also stops once n reaches
    // 1000, which keeps n at 9999 or less however long the text is: "123456" gives 1234.
    for (size_t i = 0; i < field_.size() && std::isdigit(static_cast<unsigned char>(field_[i])) && n < 1000; ++i)
        n = n * 10 + (field_[i] - '0');
    if (type_ == kGateNot && n != 1) return GateText(1);
    if (type_ != kGateNot && (n < 2 || n > CGateDevice::kMaxInputs))
    {
        std::string text = GateText(2);
        size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(CGateDevice::kMaxInputs));
        return text;
    }
    gate.Configure(type_, static_cast<int32_t>(n));
    return std::nullopt;
}

} // namespace periph
