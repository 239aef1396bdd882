/*
 * Simulates, paints and stores an LED matrix, and lets a dialog change its colour, name and size.
 * Phase 0 samples the column and row lines in use, works out each LED's state in states_, and has
 * Draw paint those that differ from previous_; the states are then copied to previous_ for the
 * next comparison. Both arrays and the pin table have their full size from the start, so changing
 * the counts never moves memory or pins. The counts must stay within 0 to 128, which Configure and
 * Load both enforce.
 */
#include "periph/dotpanel.h"
#include "periph/dialogtext.h"
#include "periph/paintercontext.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/le.h"

namespace periph {

namespace {

constexpr int kLines = CDotpanelDevice::kMaxLines;
constexpr uint32_t kGround = 0x00C0C0C0;
constexpr uint32_t kHighlight = 0x00FFFFFF;
constexpr uint32_t kInk = 0x00000000;
// Lit and dark per colour: red, green, yellow.
constexpr uint32_t kLitColour[3] = {0x000000FF, 0x0000FF00, 0x0000FFFF};
// Indexed by m_nColour like the lit table, so both need the same order of colours; here each
// component has half strength.
constexpr uint32_t kDarkColour[3] = {0x00000080, 0x00008000, 0x00008080};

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

// The order matters, as each shape covers the one before: the full 13 by 13 cell, a disc of 11
// with a margin of one pixel, then the highlight. Filling the whole cell also erases the LED's
// former state.
void DrawLed(sim::DeviceContext& dc, int x, int y, uint32_t colour) {
    dc.FillRect(x, y, CDotpanelDevice::kLed, CDotpanelDevice::kLed, kGround);
    dc.Ellipse(x + 1, y + 1, 11, 11, colour, colour);
    dc.FillRect(x + 4, y + 3, 2, 2, kHighlight);
}

// A colour choice's icon: a lit LED of that colour, as the panel draws it.
QIcon LedIcon(int colour) {
    QPixmap pm(CDotpanelDevice::kLed, CDotpanelDevice::kLed);
    QPainter p(&pm);
    PainterContext dc(p);
    DrawLed(dc, 0, 0, kLitColour[colour]);
    return QIcon(pm);
}

} // namespace

// The trailing () zeroes the arrays, so every LED starts dark and every pin unlinked.
CDotpanelDevice::CDotpanelDevice(const char* name, int x, int y)
    : states_(new uint8_t[kLines * kLines]()), previous_(new uint8_t[kLines * kLines]()),
      pins_(new sim::PeripheralPin[2 * kLines]()) {
    SetName(name);
    std::strcpy(m_szTypeName, "dotpanel");
    m_x = x;
    m_y = y;
    // All 256 pins are always in the table: columns at 0 to 127, rows from 128 on, whatever the
    // panel's size. Row 5 is therefore pin 133.
    m_nPinCount = 2 * kLines;
    m_pPins = pins_.get();
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(pins_[i].name, sizeof pins_[i].name, "X_%d", i);
        std::snprintf(pins_[kLines + i].name, sizeof pins_[i].name, "Y_%d", i);
    }
    for (int i = 0; i < 2 * kLines; ++i) std::memcpy(pins_[i].label, pins_[i].name, sizeof pins_[i].label);
    MarkPinsInUse();
}

// The one place that derives both the pixel size and the pins in use from the counts: 8 columns
// give a width of 104, and X_8 onwards get 0 usable bits. It has to run after a change of either
// count.
void CDotpanelDevice::MarkPinsInUse() {
    m_nWidth = m_nColumns * kLed;
    m_nHeight = m_nRows * kLed;
    for (int i = 0; i < kLines; ++i) {
        pins_[i].usableBits = i < m_nColumns ? 1 : 0;
        pins_[kLines + i].usableBits = i < m_nRows ? 1 : 0;
    }
}

// The colour is taken as it comes, since Draw checks it before using it as an index. States are
// not cleared; lines outside the counts are simply no longer visited.
void CDotpanelDevice::Configure(int32_t colour, int32_t columns, int32_t rows) {
    m_nColour = colour;
    m_nColumns = std::clamp<int32_t>(columns, 0, kLines);
    m_nRows = std::clamp<int32_t>(rows, 0, kLines);
    MarkPinsInUse();
}

int CDotpanelDevice::Simulate(sim::DeviceContext* dc, int, int phase) {
    if (phase == 0) {
        // All lines are sampled before any state is worked out, so that every LED of a tick sees
        // the same set of inputs.
        for (int c = 0; c < m_nColumns; ++c) sim::SampleInput(pins_[c]);
        for (int r = 0; r < m_nRows; ++r) sim::SampleInput(pins_[kLines + r]);
        for (int c = 0; c < m_nColumns; ++c) {
            bool on = pins_[c].value == 1;
            // The stride is 128 whatever the row count, as lit() expects: X_2 at 1 with Y_5 at 0
            // lights entry 2 * 128 + 5 = 261.
            for (int r = 0; r < m_nRows; ++r) states_[c * kLines + r] = on && pins_[kLines + r].value == 0;
        }
        m_bChangesOnly = 1;
        Draw(dc);
        m_bChangesOnly = 0;
    } else if (phase != 1) {
        return 0;
    }
    // Has to follow the drawing: copied earlier, the two arrays would be equal and Draw would find
    // nothing to paint. Phase 1 comes here too, without sampling.
    std::memcpy(previous_.get(), states_.get(), kLines * kLines);
    return 0;
}

int CDotpanelDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    // Load keeps whatever colour number the file holds, so it is brought into the tables' range
    // before the first lookup.
    if (m_nColour < 0 || m_nColour > 2) m_nColour = 0;
    dc->SetBackgroundTransparent(true);
    for (int c = 0; c < m_nColumns; ++c) {
        for (int r = 0; r < m_nRows; ++r) {
            int i = c * kLines + r;
            // A full repaint passes this test for every LED; a tick paints only those that
            // changed.
            if (m_bChangesOnly && states_[i] == previous_[i]) continue;
            DrawLed(*dc, m_x + kLed * c, m_y + kLed * r, states_[i] ? kLitColour[m_nColour] : kDarkColour[m_nColour]);
        }
    }
    dc->SetTextColor(kInk);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

void CDotpanelDevice::Properties() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    DotpanelDialog dlg(*this, QApplication::activeWindow());
    dlg.exec();
}

void CDotpanelDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    Write32(f, m_nColour);
    Write32(f, m_nColumns);
    Write32(f, m_nRows);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    // All 256 blocks are written, used or not, so Load can read them without regard to the counts.
    // No width or height is stored, as both follow from the counts.
    for (int i = 0; i < 2 * kLines; ++i) sim::SavePinBlock(f, pins_[i]);
}

void CDotpanelDevice::Load(sim::DeviceFile& f) {
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    m_nColour = Read32(f);
    // Counts beyond the pin table are limited to it.
    m_nColumns = std::clamp<int32_t>(Read32(f), 0, kLines);
    m_nRows = std::clamp<int32_t>(Read32(f), 0, kLines);
    f.Read(m_szName, sizeof m_szName);
    // A name that fills its array in the file would otherwise have no end.
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    for (int i = 0; i < 2 * kLines; ++i) sim::LoadPinBlock(f, pins_[i]);
    // Only the size is derived here. The usable bits have just come from the pin blocks, and
    // MarkPinsInUse would overwrite them.
    m_nWidth = m_nColumns * kLed;
    m_nHeight = m_nRows * kLed;
}

DotpanelDialog::DotpanelDialog(CDotpanelDevice& panel, QWidget* parent) : QDialog(parent), panel_(panel) {
    setWindowTitle(DialogText("dotpanel Config.", "LED 矩阵配置"));
    auto* colour = new QGroupBox(DialogText("Color", "颜色"), this);
    auto* c = new QHBoxLayout(colour);
    const char* names[3][2] = {{"RED", "红"}, {"GREEN", "绿"}, {"YELLOW", "黄"}};
    // The button's index is the colour number itself, which Ok hands back to Configure and LedIcon
    // uses for its table.
    for (int i = 0; i < 3; ++i) {
        colours_[i] = new QRadioButton(DialogText(names[i][0], names[i][1]), colour);
        colours_[i]->setObjectName(QString::number(1000 + i));
        colours_[i]->setIcon(LedIcon(i));
        colours_[i]->setIconSize(QSize(CDotpanelDevice::kLed, CDotpanelDevice::kLed));
        c->addWidget(colours_[i]);
    }
    // The panel may hold an out-of-range colour from a file if it has not been drawn yet, so the
    // index is limited here too.
    colours_[std::clamp(panel.colour(), 0, 2)]->setChecked(true);
    name_ = new QLineEdit(QString::fromUtf8(panel.GetName()), this);
    name_->setObjectName("1003");
    name_->setMaxLength(63);
    columns_ = new QLineEdit(QString::number(panel.columns()), this);
    columns_->setObjectName("1006");
    rows_ = new QLineEdit(QString::number(panel.rows()), this);
    rows_->setObjectName("1007");
    auto* size = new QGroupBox(DialogText("Size", "大小"), this);
    auto* s = new QHBoxLayout(size);
    s->addWidget(columns_);
    s->addWidget(new QLabel("X", size));
    s->addWidget(rows_);
    auto* form = new QFormLayout;
    form->addRow(DialogText("Name", "名称:"), name_);
    auto* ok = new QPushButton(DialogText("OK", "确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogText("Cancel", "取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(colour);
    layout->addLayout(form);
    layout->addWidget(size);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &DotpanelDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DotpanelDialog::Ok() {
    // Decimal, the low 16 bits kept; a count beyond the pin table is limited to it.
    auto count = [](const QLineEdit* e) {
        // Reading stops at the first character that is not a digit: "12a" gives 12, and an empty
        // field or "-5" gives 0. Masking at each step keeps n from overflowing: "65537" becomes 1,
        // while "200" stays 200 and is then cut to 128 by Configure.
        uint32_t n = 0;
        for (QChar ch : e->text().trimmed()) {
            if (!ch.isDigit()) break;
            n = (n * 10 + static_cast<uint32_t>(ch.digitValue())) & 0xFFFF;
        }
        return static_cast<int32_t>(n);
    };
    // Red is the fallback if no button is checked.
    int32_t colour = 0;
    for (int i = 0; i < 3; ++i)
        if (colours_[i]->isChecked()) colour = i;
    panel_.SetName(name_->text().toUtf8().constData());
    // Applies colour and both counts together, so size and usable pins are worked out once from
    // the new values. Cancel never gets here and leaves the panel unchanged.
    panel_.Configure(colour, count(columns_), count(rows_));
    accept();
}

} // namespace periph
