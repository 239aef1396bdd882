/*
 * Drives one pin with a square wave by counting ticks and switching the level whenever the count
 * reaches the half period. The level goes straight into the pin and into the one it is linked to,
 * all in phase 0, so there is nothing to commit in phase 1. The dialog passes its text to
 * Configure, which either takes both half period and name or changes neither. The layout file
 * keeps the level and the half period but not the running count.
 */
#include "periph/squarewave.h"
#include "periph/dialogtext.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace periph {

namespace {

constexpr uint32_t kInk = 0x00000000;
constexpr uint32_t kTrace = 0x0000A000;
constexpr uint32_t kPaper = 0x00FFFFFF;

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

CSquareWaveDevice::CSquareWaveDevice(const char* name, int x, int y) {
    SetName(name);
    std::strcpy(m_szTypeName, "pulsesource");
    m_x = x;
    m_y = y;
    m_nWidth = 57;
    m_nHeight = 32;
    m_nPinCount = 1;
    m_pPins = &pin_;
    std::strcpy(pin_.name, "pin");
    std::strcpy(pin_.label, "pin");
    pin_.usableBits = 1;
}

int CSquareWaveDevice::Simulate(sim::DeviceContext*, int, int phase) {
    if (phase != 0) return 0;
    // A count the dialog left at or past a shorter half period switches at once.
    if (++m_nTickCount >= m_nHalfPeriod) {
        m_nTickCount = 0;
        // m_nPhase is the wave's own state, 1 for high and 2 for low, and has nothing to do with
        // the phase argument. With a half period of 3 the level switches on every third tick, so a
        // full wave takes six.
        m_nPhase = m_nPhase == 1 ? 2 : 1;
    }
    // Driven in phase 0: devices after this one see the new level in the same tick.
    uint8_t level = m_nPhase == 1 ? 1 : 0;
    pin_.value = level;
    // peerPin is followed below, so the link has to be resolved first. Without one, only this
    // device's own pin shows the level.
    if (sim::HasResolvedLink(pin_)) {
        // The peer's value may hold several bits, and only the linked one may change: bit 3 gives
        // the mask 0x08, which is set or cleared while the other seven stay. The & 7 keeps the
        // shift within the byte.
        uint8_t mask = static_cast<uint8_t>(1u << (pin_.bit & 7));
        uint8_t& v = pin_.peerPin->value;
        v = static_cast<uint8_t>(level ? (v | mask) : (v & ~mask));
    }
    return 0;
}

// A square-wave trace on a white plate; the name below.
int CSquareWaveDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    dc->FillRect(m_x, m_y, m_nWidth, m_nHeight, kPaper);
    dc->FrameRect(m_x, m_y, m_nWidth, m_nHeight, kInk);
    const int hi = m_y + 8, lo = m_y + 24;
    // Five positions 12 pixels apart bound four level stretches, high and low in turn, each closed
    // by a vertical edge. The trace is a fixed picture and does not follow the current level.
    const int xs[] = {m_x + 4, m_x + 16, m_x + 28, m_x + 40, m_x + 52};
    for (int i = 0; i + 1 < 5; ++i) {
        int level = i % 2 == 0 ? hi : lo;
        dc->Line(xs[i], level, xs[i + 1], level, kTrace);
        dc->Line(xs[i + 1], hi, xs[i + 1], lo, kTrace);
    }
    dc->SetBackgroundTransparent(true);
    dc->SetTextColor(kInk);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

// Returns the message to show if the half period is refused, or nothing on success. Both members
// are set after the last check, so a refusal also leaves the old name.
std::optional<std::string> CSquareWaveDevice::Configure(const std::string& halfPeriod, const std::string& name) {
    std::string t = halfPeriod;
    // Text made only of blanks is erased whole here, as the search finds nothing and returns npos.
    // The next line then computes npos + 1, which wraps to 0 and is harmless on an empty string.
    t.erase(0, t.find_first_not_of(" \t"));
    t.erase(t.find_last_not_of(" \t") + 1);
    // Nine digits at most, 999999999, fit a 32-bit long, so std::stol cannot throw. The test for
    // empty text is needed because all_of is true for an empty range.
    bool digits = !t.empty() && t.size() <= 9 &&
                  std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    long n = digits ? std::stol(t) : 0;
    if (!digits || n < 1 || n > kMaxHalfPeriod)
        return plat::FormatMessageText("Please enter an integer between %1 and %2.", {1, kMaxHalfPeriod});
    m_nHalfPeriod = static_cast<int32_t>(n);
    SetName(name.c_str());
    return std::nullopt;
}

void CSquareWaveDevice::Properties() {
    // The dialog is made of widgets, which need a QApplication; a host without one gets no dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    SquareWaveDialog dlg(*this, QApplication::activeWindow());
    dlg.exec();
}

// The half period comes after the two names, and Load depends on that place.
void CSquareWaveDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    Write32(f, m_nPhase);
    Write32(f, m_nWidth);
    Write32(f, m_nHeight);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    Write32(f, m_nHalfPeriod);
    sim::SavePinBlock(f, pin_);
}

void CSquareWaveDevice::Load(sim::DeviceFile& f) {
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    // Anything other than 2 is taken as 1, so a loaded wave is in one of its two states, high by
    // default.
    m_nPhase = Read32(f) == 2 ? 2 : 1;
    m_nWidth = std::clamp(Read32(f), 0, kFar);
    m_nHeight = std::clamp(Read32(f), 0, kFar);
    f.Read(m_szName, sizeof m_szName);
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    // A half period no dialog could have given is taken as the nearest one it could.
    m_nHalfPeriod = std::clamp<int32_t>(Read32(f), 1, kMaxHalfPeriod);
    sim::LoadPinBlock(f, pin_);
    // The count is not in the file, so a loaded wave begins a full half period at its stored
    // level.
    m_nTickCount = 0;
}

SquareWaveDialog::SquareWaveDialog(CSquareWaveDevice& wave, QWidget* parent) : QDialog(parent), wave_(wave) {
    setWindowTitle(DialogText("pulsesource Config.", "方波发生器配置"));
    auto* frequency = new QGroupBox(DialogText("Frequency", "频率"), this);
    auto* f = new QHBoxLayout(frequency);
    // The number is the count of ticks between two switches, not a whole wave: 10 gives a wave 20
    // ticks long.
    cycle_ = new QLineEdit(QString::number(wave.halfPeriod()), frequency);
    f->addWidget(cycle_);
    f->addWidget(new QLabel(DialogText("Cycle", "周期"), frequency));
    name_ = new QLineEdit(QString::fromUtf8(wave.GetName()), this);
    name_->setMaxLength(63);
    auto* form = new QFormLayout;
    form->addRow(DialogText("Name:", "名称:"), name_);
    auto* ok = new QPushButton(DialogText("OK", "确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogText("Cancel", "取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frequency);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &SquareWaveDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SquareWaveDialog::Ok() {
    // On refusal the dialog stays open with both fields as typed, ready to be corrected.
    if (auto refused = wave_.Configure(cycle_->text().toStdString(), name_->text().toUtf8().constData())) {
        plat::MessageBox(*refused, "pulsesource", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }
    accept();
}

} // namespace periph
