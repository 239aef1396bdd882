/*
 * Simulates a grid of push buttons in which holding a key passes its row's input on to its
 * column's output. A mouse press records the key and the time from which it counts, based on the
 * last tick seen by Simulate. In phase 0 each column in use starts at the idle level and the
 * pressed key may override one of them; phase 1 commits the columns. One key can be held at a
 * time. The settings dialog hands its values to Configure, which also derives the drawn size and
 * marks the pins in use.
 */
#include "periph/keygrid.h"
#include "periph/dialogtext.h"
#include "periph/openlevelpicture.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

constexpr uint32_t kFace = 0x00E0E0E0;
constexpr uint32_t kPressed = 0x00909090;
constexpr uint32_t kLight = 0x00FFFFFF;
constexpr uint32_t kShadow = 0x00404040;
constexpr uint32_t kInk = 0x00000000;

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

// A key of 30 by 30: raised (light top left edge) or sunken (dark top left edge).
void DrawKey(sim::DeviceContext& dc, int x, int y, bool pressed) {
    // The far edges lie at s - 1, which is 29 for a key of 30, so they stay inside this key's
    // square and clear of its neighbour at offset 30.
    int s = CKeygridDevice::kKey;
    dc.FillRect(x, y, s, s, pressed ? kPressed : kFace);
    dc.Line(x, y, x + s - 1, y, pressed ? kShadow : kLight);
    dc.Line(x, y, x, y + s - 1, pressed ? kShadow : kLight);
    dc.Line(x + s - 1, y, x + s - 1, y + s - 1, pressed ? kLight : kShadow);
    dc.Line(x, y + s - 1, x + s - 1, y + s - 1, pressed ? kLight : kShadow);
}

} // namespace

CKeygridDevice::CKeygridDevice(const char* name, int x, int y) {
    SetName(name);
    std::strcpy(m_szTypeName, "keygrid");
    m_x = x;
    m_y = y;
    // The pin count covers the largest grid whatever the current size: rows take the first
    // kMaxLines slots, columns the second. Pins outside the current grid stay in the array and are
    // told apart by usableBits.
    m_nPinCount = 2 * kMaxLines;
    m_pPins = pins_;
    for (int i = 0; i < kMaxLines; ++i) {
        std::snprintf(pins_[i].name, sizeof pins_[i].name, "IN%d", i);
        std::snprintf(pins_[kMaxLines + i].name, sizeof pins_[i].name, "OUT%d", i);
    }
    for (auto& p : pins_) std::memcpy(p.label, p.name, sizeof p.label);
    MarkPinsInUse();
}

// Derives size and pin marks from the row and column counts, so it runs after those are set. With
// 4 rows and 3 columns the grid is 90 wide and 120 high, IN0 to IN3 and OUT0 to OUT2 get one
// usable bit, and the other pins get none.
void CKeygridDevice::MarkPinsInUse() {
    m_nWidth = m_nColumns * kKey;
    m_nHeight = m_nRows * kKey;
    for (int i = 0; i < kMaxLines; ++i) {
        pins_[i].usableBits = i < m_nRows ? 1 : 0;
        pins_[kMaxLines + i].usableBits = i < m_nColumns ? 1 : 0;
    }
}

// Any nonzero idle level becomes 1, and a size outside the range moves to its nearest end, while
// the debounce time is taken as given.
void CKeygridDevice::Configure(int32_t idleLevel, int32_t debounce, int32_t rows, int32_t columns) {
    m_nIdleLevel = idleLevel ? 1 : 0;
    m_nDebounce = debounce;
    m_nRows = std::clamp<int32_t>(rows, 2, kMaxLines);
    m_nColumns = std::clamp<int32_t>(columns, 2, kMaxLines);
    MarkPinsInUse();
}

int CKeygridDevice::Simulate(sim::DeviceContext*, int time_us, int phase) {
    if (phase == 0) {
        // Noted even when no key is down, because OnMouseDown is given no time and needs this one
        // as its starting point.
        lastTick_ = static_cast<uint32_t>(time_us);
        // Setting the columns in use to idle first means that a released key, or one still within
        // its debounce time, needs no handling of its own.
        for (int c = 0; c < m_nColumns; ++c) pins_[kMaxLines + c].nextValue = static_cast<uint8_t>(m_nIdleLevel);
        if (!m_bPressed) return 0;
        for (int r = 0; r < m_nRows; ++r) sim::SampleInput(pins_[r]);
        // A press can lie below or to the right of the grid, since OnMouseDown checks for negative
        // positions only. With 4 rows, y = 125 gives row 4, which is no key, and the column stays
        // idle.
        if (static_cast<uint32_t>(time_us) >= m_nThreshold && m_nPressedRow < m_nRows && m_nPressedColumn < m_nColumns)
            pins_[kMaxLines + m_nPressedColumn].nextValue = pins_[m_nPressedRow].value;
    } else if (phase == 1) {
        for (int c = 0; c < m_nColumns; ++c) sim::CommitOutput(pins_[kMaxLines + c]);
    }
    return 0;
}

int CKeygridDevice::OnMouseDown(sim::DeviceContext* dc, int x, int y) {
    m_ptPress[0] = x;
    m_ptPress[1] = y;
    // Positions are relative to the grid's corner. Negative ones must be kept out before the
    // division, which rounds toward zero: -5 / 30 is 0 and would press the first key.
    if (!m_bPressed && x >= 0 && y >= 0) {
        m_bPressed = 1;
        m_nPressedRow = y / kKey;
        m_nPressedColumn = x / kKey;
        // The debounce time counts from the press, the time of the last tick.
        m_nPressBase = lastTick_;
        // Fixed at the press, so a new debounce time applies from the next press on. With the last
        // tick at 1000 and a debounce of 500, a tick at 1499 still gives the idle level and one at
        // 1500 passes the row through.
        m_nThreshold = m_nPressBase + static_cast<uint32_t>(m_nDebounce);
    }
    Draw(dc);
    return 0;
}

int CKeygridDevice::OnMouseUp(sim::DeviceContext* dc, int) {
    // Row, column and threshold keep their old values, which Simulate ignores while this flag is
    // 0. The column returns to idle with the next phase 0.
    m_bPressed = 0;
    Draw(dc);
    return 0;
}

int CKeygridDevice::Draw(sim::DeviceContext* dc) {
    if (!dc) return 0;
    dc->SetBackgroundTransparent(true);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c) DrawKey(*dc, m_x + kKey * c, m_y + kKey * r, false);
    // Painted over the raised key already drawn there. Dividing and multiplying by kKey rounds the
    // press down to the key's corner: a press at 65, 40 draws the key at offset 60, 30.
    if (m_bPressed && m_ptPress[0] >= 0 && m_ptPress[1] >= 0)
        DrawKey(*dc, m_x + kKey * (m_ptPress[0] / kKey), m_y + kKey * (m_ptPress[1] / kKey), true);
    dc->SetTextColor(kInk);
    dc->TextOut(m_x, m_y + m_nHeight, m_szName);
    return 0;
}

void CKeygridDevice::Properties() {
    // Without a QApplication no widget may be made, so in such a host the call does nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    KeygridDialog dlg(*this, QApplication::activeWindow());
    dlg.exec();
}

// Load reads these fields back in the same order. Width and height are left out because they
// follow from rows and columns.
void CKeygridDevice::Save(sim::DeviceFile& f) {
    Write32(f, m_x);
    Write32(f, m_y);
    Write32(f, m_nIdleLevel);
    Write32(f, m_nRows);
    Write32(f, m_nColumns);
    Write32(f, m_nDebounce);
    f.Write(m_szName, sizeof m_szName);
    f.Write(m_szTypeName, sizeof m_szTypeName);
    for (auto& p : pins_) sim::SavePinBlock(f, p);
}

void CKeygridDevice::Load(sim::DeviceFile& f) {
    constexpr int32_t kFar = 1 << 24;
    m_x = std::clamp(Read32(f), -kFar, kFar);
    m_y = std::clamp(Read32(f), -kFar, kFar);
    m_nIdleLevel = Read32(f) ? 1 : 0;
    // A size no dialog could have given is taken as the nearest one it could.
    m_nRows = std::clamp<int32_t>(Read32(f), 2, kMaxLines);
    m_nColumns = std::clamp<int32_t>(Read32(f), 2, kMaxLines);
    m_nDebounce = Read32(f);
    f.Read(m_szName, sizeof m_szName);
    m_szName[sizeof m_szName - 1] = '\0';
    f.Read(m_szTypeName, sizeof m_szTypeName);
    m_szTypeName[sizeof m_szTypeName - 1] = '\0';
    for (auto& p : pins_) sim::LoadPinBlock(f, p);
    // Computed only now that rows and columns have been read and brought into range.
    m_nWidth = m_nColumns * kKey;
    m_nHeight = m_nRows * kKey;
}

KeygridDialog::KeygridDialog(CKeygridDevice& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
    setWindowTitle(DialogText("keygrid Config.", "矩阵开关配置"));
    auto* type = new QGroupBox(DialogText("Type", "类型"), this);
    auto* t = new QVBoxLayout(type);
    low_ = new QRadioButton(DialogText("'0' when open", "断开时为 '0'"), type);
    low_->setObjectName("1002");
    high_ = new QRadioButton(DialogText("'1' when open", "断开时为 '1'"), type);
    high_->setObjectName("1003");
    // Each choice with its picture: the open key pulled down to '0' or up to '1'.
    lowPicture_ = AddOpenLevelChoice(t, low_, 0, true);
    highPicture_ = AddOpenLevelChoice(t, high_, 1, true);
    (grid.idleLevel() ? high_ : low_)->setChecked(true);
    name_ = new QLineEdit(QString::fromUtf8(grid.GetName()), this);
    name_->setObjectName("1000");
    name_->setMaxLength(63);
    debounce_ = new QLineEdit(QString::number(grid.debounce()), this);
    debounce_->setObjectName("1004");
    auto* size = new QGroupBox(DialogText("Size", "大小"), this);
    auto* s = new QHBoxLayout(size);
    rows_ = new QComboBox(size);
    rows_->setObjectName("1001");
    columns_ = new QComboBox(size);
    columns_->setObjectName("1005");
    // The lists begin at 2, so an entry's index is its number less 2: a grid of 4 rows selects
    // index 2, shown as "04". Ok adds the 2 back.
    for (int n = 2; n <= CKeygridDevice::kMaxLines; ++n) {
        rows_->addItem(QString("%1").arg(n, 2, 10, QChar('0')));
        columns_->addItem(QString("%1").arg(n, 2, 10, QChar('0')));
    }
    rows_->setCurrentIndex(grid.rows() - 2);
    columns_->setCurrentIndex(grid.columns() - 2);
    s->addWidget(rows_);
    s->addWidget(new QLabel("X", size));
    s->addWidget(columns_);
    auto* form = new QFormLayout;
    form->addRow(DialogText("Name:", "名称:"), name_);
    form->addRow(DialogText("Debounce Time:", "延时时间:"), debounce_);
    auto* ok = new QPushButton(DialogText("OK", "确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(DialogText("Cancel", "取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(type);
    layout->addLayout(form);
    layout->addWidget(size);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &KeygridDialog::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void KeygridDialog::Ok() {
    // Shown and read back in decimal; anything but digits gives 0.
    std::string text = debounce_->text().trimmed().toStdString();
    int64_t debounce = 0;
    // An empty field never enters the loop and gives 0. A sign or a letter anywhere discards the
    // digits before it: "12a" gives 0, not 12.
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            debounce = 0;
            break;
        }
        // Capping after each digit keeps the product small enough for 64 bits however long the
        // text is, and makes the later cast to 32 bits exact: "99999999999" ends as 2147483647.
        debounce = std::min<int64_t>(debounce * 10 + (c - '0'), INT32_MAX);
    }
    // Nothing is refused here: the name and the settings are applied, then the dialog closes.
    grid_.SetName(name_->text().toUtf8().constData());
    grid_.Configure(high_->isChecked() ? 1 : 0, static_cast<int32_t>(debounce), rows_->currentIndex() + 2,
                    columns_->currentIndex() + 2);
    accept();
}

} // namespace periph
