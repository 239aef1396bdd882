/*
 * Runs the part of a simulated logic chip that does not depend on its type, and the decoders'
 * segment logic. The constructor fills the pins from the chip description; after that, phase 0
 * samples the linked inputs and calls the derived chip's Logic, which only prepares next values,
 * and phase 1 commits them to the outputs. Save and Load must keep the same field order, because
 * the record is a plain sequence without tags.
 */
#include "periph/logicchip.h"

#include <algorithm>
#include <cstring>

#include "platform/le.h"

namespace periph {

namespace {

constexpr uint32_t kBody = 0x00404040;
constexpr uint32_t kLegs = 0x00A0A0A0;
constexpr uint32_t kPrint = 0x00FFFFFF;
constexpr uint32_t kNameColor = 0x00000000;

// Longer text is cut to 63 characters and null gives an empty name. The field is cleared first
// because Save writes all 64 bytes.
void CopyName(char (&field)[64], const char* text) {
    std::memset(field, 0, sizeof field);
    if (text) std::memcpy(field, text, std::min(std::strlen(text), sizeof field - 1));
}

int32_t Read32(sim::DeviceFile& file) {
    unsigned char b[4];
    file.Read(b, sizeof b);
    return static_cast<int32_t>(plat::GetU32LE(b));
}

void Write32(sim::DeviceFile& file, int32_t v) {
    unsigned char b[4];
    plat::PutU32LE(b, static_cast<uint32_t>(v));
    file.Write(b, sizeof b);
}

} // namespace

// The description is kept by reference and must outlive the device. Pins start at 1, which an
// unlinked input keeps unless a record or a later link changes it.
CLogicChipDevice::CLogicChipDevice(const ChipDescription& chip, const char* name, int x, int y) : chip_(chip) {
    m_x = x;
    m_y = y;
    m_nWidth = chip.width;
    m_nHeight = chip.height;
    m_nPinCount = chip.pinCount;
    m_pPins = new sim::PeripheralPin[chip.pinCount]();
    for (int i = 0; i < chip.pinCount; ++i) {
        sim::PeripheralPin& p = m_pPins[i];
        CopyName(p.name, chip.pinNames[i]);
        CopyName(p.label, chip.pinNames[i]);
        p.value = 1;
        p.usableBits = 1;
    }
    CopyName(m_szName, name);
    CopyName(m_szTypeName, chip.typeName);
}

CLogicChipDevice::~CLogicChipDevice() { delete[] m_pPins; }

int CLogicChipDevice::Simulate(sim::DeviceContext*, int, int phase) {
    if (phase == 0) {
        BeforeSampling();
        for (int i = 0; i < m_nPinCount; ++i) {
            if (!IsInput(i)) continue;
            sim::PeripheralPin& p = m_pPins[i];
            // The peer's value may carry several bits and the link picks one: 0xA0 with bit 5
            // gives 1, with bit 4 gives 0.
            if (sim::HasResolvedLink(p))
                p.value = (p.peerPin->value >> (p.bit & 7)) & 1;
            else if (chip_.unlinkedInputsHigh)
                p.value = 1;
        }
        Logic();
    } else if (phase == 1) {
        for (int i = 0; i < m_nPinCount; ++i)
            if (!IsInput(i)) sim::CommitOutput(m_pPins[i]);
    }
    return 0;
}

// The package: a dark body between a row of legs along the top and one along the bottom, the
// chip's number in the middle; the instance name below.
int CLogicChipDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    // Two supply pins are added and the half is rounded up: 14 pins give 8 legs a side, 13 also 8,
    // 12 give 7.
    int legs = (m_nPinCount + 3) / 2;  // the supply pins have legs too
    // The minimums keep the legs visible on a tiny package, as Load accepts a width or height of
    // 0.
    int legLength = std::max(2, m_nHeight / 8);
    int pitch = std::max(1, m_nWidth / (legs + 1));
    for (int i = 1; i <= legs; ++i) {
        int lx = m_x + i * pitch - pitch / 4;
        dc->FillRect(lx, m_y, std::max(1, pitch / 2), legLength, kLegs);
        dc->FillRect(lx, m_y + m_nHeight - legLength, std::max(1, pitch / 2), legLength, kLegs);
    }
    dc->FillRect(m_x, m_y + legLength, m_nWidth, m_nHeight - 2 * legLength, kBody);
    dc->Ellipse(m_x + 2, m_y + m_nHeight / 2 - 3, 6, 6, kLegs, kLegs);  // the notch
    dc->SetBackgroundTransparent(true);
    dc->SetTextColor(kPrint);
    dc->TextOut(m_x + m_nWidth / 4, m_y + m_nHeight / 2 - 6, chip_.number);
    dc->SetTextColor(kNameColor);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

void CLogicChipDevice::Save(sim::DeviceFile& file) {
    Write32(file, m_x);
    Write32(file, m_y);
    Write32(file, m_nDeviceWord);
    Write32(file, m_nWidth);
    Write32(file, m_nHeight);
    file.Write(m_szName, sizeof m_szName);
    file.Write(m_szTypeName, sizeof m_szTypeName);
    for (int i = 0; i < m_nPinCount; ++i) sim::SavePinBlock(file, m_pPins[i]);
}

void CLogicChipDevice::Load(sim::DeviceFile& file) {
    // Far beyond any view, so that positions and sizes from a damaged file never overflow when
    // the view adds them up.
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(file), -kFar, kFar);
    m_y = std::clamp(Read32(file), -kFar, kFar);
    m_nDeviceWord = Read32(file);
    m_nWidth = std::clamp(Read32(file), 0, kFar);
    m_nHeight = std::clamp(Read32(file), 0, kFar);
    file.Read(m_szName, sizeof m_szName);
    // A record may fill all 64 bytes, so the end is set here before the name is used as text.
    m_szName[sizeof m_szName - 1] = '\0';
    file.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    for (int i = 0; i < m_nPinCount; ++i) sim::LoadPinBlock(file, m_pPins[i]);
    // Comes last, so a chip resets its own state after the whole record is in; the counter clears
    // its count here.
    Loaded();
}

// Segments a to g (bit 6 to bit 0) lit for the numbers 0 to 15.
constexpr uint8_t kSegments[16] = {0x7E, 0x30, 0x6D, 0x79, 0x33, 0x5B, 0x1F, 0x70,
                                   0x7F, 0x73, 0x0D, 0x19, 0x23, 0x4B, 0x0F, 0x00};

void CBcdDecoderDevice::Logic() {
    enum { kA = 7, kB, kC, kD, kBI, kRBI, kLT };
    uint8_t lit;
    if (!High(kA) && !High(kB) && !High(kC) && !High(kD) && !High(kRBI))
        lit = 0;
    else if (!High(kBI))
        lit = 0;
    else if (!High(kLT))
        lit = 0x7F;
    else if (!High(kRBI))
        lit = 0;
    else
        lit = kSegments[High(kD) * 8 + High(kC) * 4 + High(kB) * 2 + High(kA)];
    // Bit 6 is segment a, so pin s takes bit 6 - s. Digit 5 is 0x5B, binary 1011011: a, c, d, f
    // and g are lit. Active-low outputs invert blanks too, so a blank digit drives every segment
    // pin to 1.
    for (int s = 0; s < 7; ++s) Drive(s, ((lit >> (6 - s)) & 1) ^ (activeLow_ ? 1 : 0));
}

} // namespace periph
