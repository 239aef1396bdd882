/*
 * Simulates, paints and stores a seven-segment digit, and offers a dialog for its name and
 * polarity. In phase 0 a tick samples the nine pins and, while the common pin is at the active
 * level, compares the segment inputs with m_abShown, the remembered picture. A difference makes
 * Draw run in its changes-only mode, which updates that memory and paints the changed segments. A
 * full repaint reads only the memory, so the digit keeps its picture while the common pin is
 * inactive.
 */
#include "periph/digitlamp.h"
#include "periph/dialogtext.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "platform/le.h"

namespace periph {

namespace {

// Red is in the low byte, then green, then blue: 0x0000FFFF is full red and full green, hence
// yellow.
constexpr uint32_t kLit = 0x0000FFFF;   // yellow
constexpr uint32_t kDark = 0x00C0C0C0;  // light grey
constexpr uint32_t kFrame = 0x00303030;
constexpr uint32_t kInk = 0x00000000;

struct Place {
    int x, y, w, h;
};
// a, b, c, d, e, f, g, the point, relative to the device.
constexpr Place kPlaces[CDigitlampDevice::kSegments] = {
    {10, 6, 20, 4}, {28, 10, 4, 17}, {28, 31, 4, 17}, {10, 48, 20, 4},
    {8, 31, 4, 17}, {8, 10, 4, 17},  {10, 27, 20, 4}, {36, 45, 4, 4},
};

// Numbers are stored as four bytes, low byte first, whatever the host's order; the cast brings the
// sign back, so FD FF FF FF reads as -3.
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

CDigitlampDevice::CDigitlampDevice(const char* name, int x, int y) {
    SetName(name);
    std::strcpy(m_szTypeName, "7-Segment");
    m_x = x;
    m_y = y;
    m_nWidth = 44;
    m_nHeight = 56;
    m_nPinCount = 9;
    m_pPins = pins_;
    // The order is shared: index s means the same segment here, in kPlaces and in m_abShown, and
    // "Com0" has to stay at kCommon.
    const char* names[9] = {"a", "b", "c", "d", "e", "f", "g", "ptr", "Com0"};
    for (int i = 0; i < 9; ++i) {
        std::strcpy(pins_[i].name, names[i]);
        std::strcpy(pins_[i].label, names[i]);
        pins_[i].usableBits = 1;
    }
}

int CDigitlampDevice::Simulate(sim::DeviceContext* dc, int, int phase) {
    if (phase != 0) return 0;
    for (auto& p : pins_) sim::SampleInput(p);
    // With polarity 1 the digit is active while Com0 is 1, and a segment is lit when its input is
    // 0; with polarity 0 both levels are reversed.
    if (pins_[kCommon].value != m_nPolarity) return 0;
    for (int s = 0; s < kSegments; ++s) {
        // One difference is enough to call Draw, since it goes through all the segments itself.
        if (Lit(s) != (m_abShown[s] != 0)) {
            m_bChangesOnly = 1;
            // Called even without a context, because Draw is also what brings m_abShown up to
            // date.
            Draw(dc);
            m_bChangesOnly = 0;
            break;
        }
    }
    return 0;
}

// Changes only (from a tick): the segments whose state changed take it, painted when there is a
// context. Otherwise the whole digit as it was last shown.
int CDigitlampDevice::Draw(sim::DeviceContext* dc) {
    if (m_bChangesOnly) {
        for (int s = 0; s < kSegments; ++s) {
            bool lit = Lit(s);
            if (lit == (m_abShown[s] != 0)) continue;
            // Stored before the context is looked at, so a tick that cannot paint still counts and
            // the next full repaint shows it.
            m_abShown[s] = lit ? 1 : 0;
            const Place& p = kPlaces[s];
            if (dc) dc->FillRect(m_x + p.x, m_y + p.y, p.w, p.h, lit ? kLit : kDark);
        }
        if (dc) {
            dc->SetBackgroundTransparent(true);
            dc->TextOut(m_x, m_y + m_nHeight, m_szName);
        }
        return 0;
    }
    if (!dc) return 0;
    dc->FillRect(m_x, m_y, m_nWidth, m_nHeight, kFrame);
    for (int s = 0; s < kSegments; ++s) {
        const Place& p = kPlaces[s];
        dc->FillRect(m_x + p.x, m_y + p.y, p.w, p.h, m_abShown[s] ? kLit : kDark);
    }
    dc->SetBackgroundTransparent(true);
    dc->SetTextColor(kInk);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

void CDigitlampDevice::Properties() {
    // Widgets need a QApplication; with none, or with only a QCoreApplication, the cast gives null
    // and no dialog opens.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    DigitlampDialog dlg(*this, QApplication::activeWindow());
    dlg.exec();
}

void CDigitlampDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    // Holds the place of the changes-only flag, which Load reads and drops; leaving it out would
    // shift every later field.
    Write32(f, 0);
    Write32(f, m_nWidth);
    Write32(f, m_nHeight);
    Write32(f, m_nReserved);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    Write32(f, m_nPolarity);
    for (auto& p : pins_) sim::SavePinBlock(f, p);
}

void CDigitlampDevice::Load(sim::DeviceFile& f) {
    // Limiting position and size to 16777216 either way keeps sums such as m_y + m_nHeight far
    // inside the range of int.
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    Read32(f);  // the changes-only flag, 0 in every record
    m_nWidth = std::clamp(Read32(f), 0, kFar);
    m_nHeight = std::clamp(Read32(f), 0, kFar);
    m_nReserved = Read32(f);
    f.Read(m_szName, sizeof m_szName);
    // The file may fill the whole array, so the last byte is forced to NUL before the name is used
    // as a string.
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    // Reduced to 0 or 1 because pin values are compared with it directly; a stored 2 would match
    // neither level.
    m_nPolarity = Read32(f) ? 1 : 0;
    for (auto& p : pins_) sim::LoadPinBlock(f, p);
}

DigitlampDialog::DigitlampDialog(CDigitlampDevice& digit, QWidget* parent) : QDialog(parent), digit_(digit) {
    setWindowTitle(DialogText("7-Seg Config Dialog", "配置"));
    auto* nameGroup = new QGroupBox(QString("Name"), this);
    auto* n = new QVBoxLayout(nameGroup);
    name_ = new QLineEdit(QString::fromUtf8(digit.GetName()), nameGroup);
    name_->setObjectName("1000");
    // This counts UTF-16 units, while SetName stores up to 63 bytes of UTF-8, so a non-ASCII name
    // can still be shortened there.
    name_->setMaxLength(63);
    n->addWidget(name_);
    auto* common = new QGroupBox(QString("Common"), this);
    auto* c = new QVBoxLayout(common);
    cathode_ = new QRadioButton(QString("CATHODE   ( -- ) "), common);
    cathode_->setObjectName("1002");
    anode_ = new QRadioButton(QString("ANODE       ( + )"), common);
    anode_->setObjectName("1003");
    c->addWidget(cathode_);
    c->addWidget(anode_);
    (digit.polarity() ? anode_ : cathode_)->setChecked(true);
    auto* exit = new QPushButton(DialogText("EXIT", "确定"), this);
    exit->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameGroup);
    layout->addWidget(common);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(exit, &QPushButton::clicked, this, &DigitlampDialog::Exit);
}

// Only this button applies the entries; closing the dialog another way changes nothing. The
// picture follows a new polarity at the next phase 0 in which the common pin is active.
void DigitlampDialog::Exit() {
    digit_.SetPolarity(anode_->isChecked() ? 1 : 0);
    digit_.SetName(name_->text().toUtf8().constData());
    accept();
}

} // namespace periph
