/*
 * Simulates a row of toggle switches, each joining its own input to its own output. A click on a
 * lever flips that switch's stored state, and the next phase 0 turns the states into output
 * values: a closed switch passes its input on, an open one gives the open level. Phase 1 commits
 * them. Configure sets the open level and the number of switches, then has the width and the pin
 * marks brought into line.
 */
#include "periph/switchbank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/le.h"

namespace periph {

namespace {

constexpr uint32_t kInk = 0x00000000;
constexpr uint32_t kCase = 0x00D00000;
constexpr uint32_t kWindow = 0x00FFFFFF;
constexpr uint32_t kLever = 0x00404040;
constexpr uint32_t kStrip = 0x00F0F0F0;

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

} // namespace

// Defined with the settings dialog: runs it modally in a Qt host, does nothing elsewhere.
void RunSwitchBankDialog(CSwitchBankDevice& bank);

CSwitchBankDevice::CSwitchBankDevice(const char* name, int x, int y) {
    SetName(name);
    std::strcpy(m_szTypeName, "togglebank");
    m_x = x;
    m_y = y;
    m_nHeight = kSwitchHeight;
    m_nPinCount = 2 * kMaxSwitches;
    m_pPins = pins_;
    // Input i and output i sit kMaxSwitches slots apart. Simulate finds a switch's two pins by
    // that distance.
    for (int i = 0; i < kMaxSwitches; ++i) {
        std::snprintf(pins_[i].name, sizeof pins_[i].name, "IN%d", i);
        std::snprintf(pins_[kMaxSwitches + i].name, sizeof pins_[i].name, "OUT%d", i);
    }
    for (auto& p : pins_) std::memcpy(p.label, p.name, sizeof p.label);
    MarkPinsInUse();
}

// Keeps width and pin marks in step with the switch count. With 4 switches, IN0 to IN3 and OUT0 to
// OUT3 have one usable bit each and the rest none, though all pins remain in the array.
void CSwitchBankDevice::MarkPinsInUse() {
    m_nWidth = m_nSwitchCount * kSwitchWidth;
    for (int i = 0; i < kMaxSwitches; ++i) {
        uint8_t used = i < m_nSwitchCount ? 1 : 0;
        pins_[i].usableBits = used;
        pins_[kMaxSwitches + i].usableBits = used;
    }
}

// The lever states are not touched, so a switch hidden by a smaller count comes back in its old
// position when the count grows again.
void CSwitchBankDevice::Configure(int32_t openLevel, int32_t count) {
    m_nOpenLevel = openLevel ? 1 : 0;
    m_nSwitchCount = std::clamp<int32_t>(count, 1, kMaxSwitches);
    MarkPinsInUse();
}

int CSwitchBankDevice::Simulate(sim::DeviceContext*, int, int phase) {
    if (phase == 0) {
        for (int i = 0; i < m_nSwitchCount; ++i) {
            sim::PeripheralPin& out = pins_[kMaxSwitches + i];
            // The input is sampled only for a closed switch; the output of an open one does not
            // depend on it.
            if (m_anSwitchState[i]) {
                sim::SampleInput(pins_[i]);
                out.nextValue = pins_[i].value;
            } else {
                out.nextValue = static_cast<uint8_t>(m_nOpenLevel);
            }
        }
    } else if (phase == 1) {
        for (int i = 0; i < m_nSwitchCount; ++i) sim::CommitOutput(pins_[kMaxSwitches + i]);
    }
    return 0;
}

// Each switch: a case with its lever window, the lever at the bottom when open and at the top
// when closed, and a label strip with its number; the row's name below.
int CSwitchBankDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    dc->SetBackgroundTransparent(true);
    for (int i = 0; i < m_nSwitchCount; ++i) {
        int x = m_x + kSwitchWidth * i;
        dc->FillRect(x, m_y, kSwitchWidth, kSwitchHeight, kCase);
        dc->FrameRect(x, m_y, kSwitchWidth, kSwitchHeight, kInk);
        dc->FillRect(x + 6, m_y + 10, 13, 24, kWindow);
        // The window covers rows 10 to 33. The lever is 11 high and starts at 11 when closed or 22
        // when open, so it fills rows 11 to 21 or 22 to 32 and leaves a pixel of window above and
        // below.
        dc->FillRect(x + 7, m_y + (m_anSwitchState[i] ? 11 : 22), 11, 11, kLever);
        dc->FillRect(x + 2, m_y + kSwitchHeight - 20, kSwitchWidth - 4, 18, kStrip);
    }
    dc->SetTextColor(kInk);
    for (int i = 0; i < m_nSwitchCount; ++i) {
        // Twelve bytes hold any 32-bit number with its sign and terminator.
        char n[12];
        std::snprintf(n, sizeof n, "%d", i);
        dc->TextOut(m_x + kSwitchWidth * i + 3, m_y + m_nHeight - 18, n);
    }
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

int CSwitchBankDevice::OnMouseDown(sim::DeviceContext* dc, int x, int y) {
    m_ptLastPress[0] = x;
    m_ptLastPress[1] = y;
    // Takes only presses inside the lever window, the same 6 to 18 by 10 to 33 that Draw fills,
    // measured from the row's corner. Negative x is ruled out before the remainder is used. A
    // press 8 pixels into the third switch at y = 20 flips switch 2.
    if (x < 0 || y < 10 || y > 33 || x % kSwitchWidth < 6 || x % kSwitchWidth > 18) return 0;
    int i = x / kSwitchWidth;
    // A press to the right of the last switch in use could otherwise flip a hidden one or index
    // past the array.
    if (i >= m_nSwitchCount) return 0;
    m_anSwitchState[i] = m_anSwitchState[i] ? 0 : 1;
    Draw(dc);
    return 0;
}

void CSwitchBankDevice::Properties() { RunSwitchBankDialog(*this); }

void CSwitchBankDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    Write32(f, m_nOpenLevel);
    Write32(f, m_nWidth);
    Write32(f, m_nHeight);
    Write32(f, m_nSwitchCount);
    // All kMaxSwitches states are written, whatever the count, so the pin blocks after them stay
    // at a fixed place in the file.
    for (int32_t s : m_anSwitchState) Write32(f, s);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    for (auto& p : pins_) sim::SavePinBlock(f, p);
}

// Reads in the order Save wrote. Numbers are brought into range as they arrive, because the count
// later bounds the loops over pins and states.
void CSwitchBankDevice::Load(sim::DeviceFile& f) {
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    m_nOpenLevel = Read32(f) ? 1 : 0;
    m_nWidth = std::clamp(Read32(f), 0, kFar);
    m_nHeight = std::clamp(Read32(f), 0, kFar);
    // A count no dialog could have given is taken as the nearest one it could.
    m_nSwitchCount = std::clamp<int32_t>(Read32(f), 1, kMaxSwitches);
    // Any nonzero state counts as closed and is stored as 1.
    for (int32_t& s : m_anSwitchState) s = Read32(f) ? 1 : 0;
    f.Read(m_szName, sizeof m_szName);
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    for (auto& p : pins_) sim::LoadPinBlock(f, p);
}

} // namespace periph
