/*
 * Shows the debugged chip's RAM as one hex grid per bank, each on its own tab, and lets the user
 * edit bytes while the target is halted. The grids draw straight from the session's RAM image. On
 * a refresh every bank is marked stale, but just the bank on the current tab is read from the
 * target and compared with what it showed before, so changed bytes can be coloured. Edits go the
 * other way: written to the target, read back, then the panes are refreshed. Registration puts the
 * pane in the dock and ties it to the session's refresh, reset and connection-lost hooks.
 */
#include "debuggerfeature/rampane.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <map>

#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "debugger/debuginfo.h"
#include "debugger/runcontrol.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// Keyed by the frame's window. The QPointer turns null when Qt destroys the pane, so an entry left
// behind never leads to a dead widget.
std::map<const QObject*, QPointer<RamPane>>& AllRamPanes() {
    static std::map<const QObject*, QPointer<RamPane>> panes;
    return panes;
}

// The grid's marks (0x00BBGGRR): changed bytes red, unimplemented addresses blue.
constexpr uint32_t kChangedColor = 0x0000FF;
constexpr uint32_t kGapColor = 0xFF0000;

// A bank's grid answers the frame's Edit commands while it has the focus: Copy with a selection,
// Cut, Paste and Select All as its own keys do them.
class RamGrid : public controls::CHexDecEdit, public idecore::DebugViewCommands {
public:
    using CHexDecEdit::CHexDecEdit;
    bool IsEditCommandEnabled(uint32_t id) override {
        switch (id) {
        case cmd::kEditCopy: return HasSelection();
        case cmd::kEditCut:
        case cmd::kEditPaste:
        case cmd::kEditSelectAll: return true;
        default: return false;
        }
    }
    void OnEditCommand(uint32_t id) override {
        switch (id) {
        case cmd::kEditCopy: Copy(); break;
        case cmd::kEditCut: Cut(); break;
        case cmd::kEditPaste: Paste(); break;
        case cmd::kEditSelectAll: SelectAll(); break;
        default: break;
        }
    }
};

} // namespace

// Null both when no pane was built for this window and when the pane has since been destroyed, so
// callers have to check.
RamPane* RamPaneOf(const QObject* f) {
    auto it = AllRamPanes().find(f);
    return it == AllRamPanes().end() ? nullptr : it->second.data();
}

// Builds the fixed controls but no grids. Those come with the first Refresh that finds the chip's
// name different from chip_.
RamPane::RamPane(const DebugWindow* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    addressLabel_ = new QLabel(QStringLiteral("Address:"), this);
    addressLabel_->move(5, 5);
    address_ = new QLineEdit(this);
    address_->setObjectName("RamAddress");
    address_->setGeometry(80, 2, 70, 22);
    address_->setFont(EditorFontOf(*frame));
    address_->installEventFilter(this);
    columnLabel_ = new QLabel(QStringLiteral("Column:"), this);
    columnLabel_->move(160, 5);
    columns_ = new QComboBox(this);
    columns_->setObjectName("RamColumns");
    columns_->setGeometry(230, 1, 60, 23);
    columns_->addItems({QStringLiteral("Auto"), "4", "8", "16"});
    connect(columns_, &QComboBox::activated, this, [this] { ApplyViewSelection(); });
    tabs_ = new CMyTabWidget(this);
    tabs_->setObjectName("RamBanks");
    tabs_->Bar()->updateBanks = [this] { UpdateBanks(); };
    // A child widget paints its palette's Window colour only with this set; without it the grey
    // below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xDC, 0xDC, 0xDC));
    setPalette(pal);
    setMinimumHeight(80);
    UpdateFont();
}

// Gives the caller's own font back while there is no session to ask. A size of zero or less is not
// passed on, since QFont accepts only positive point sizes.
QFont EditorPaneFont(const DebugWindow* frame, const QFont& otherwise) {
    if (!frame || !frame->services || !frame->services->session) return otherwise;
    const EditorSettings& e = frame->services->session->Editor();
    QFont f(QString::fromStdString(e.fontName));
    if (e.fontSize > 0) f.setPointSize(e.fontSize);
    return f;
}

void RamPane::UpdateFont() {
    const QFont f = EditorPaneFont(frame_, font());
    for (QWidget* w : std::initializer_list<QWidget*>{address_, addressLabel_, columnLabel_}) {
        w->setFont(f);
        w->adjustSize();
    }
    // adjustSize above has just resized the address field to its hint, so its fixed place and
    // width are set again.
    address_->setGeometry(80, 2, 70, 22);
    ApplyViewSelection();
}

// The top 26 pixels belong to the address and column controls. A pane 20 pixels high would give -6
// for the tabs, hence the lower limit of 0.
void RamPane::resizeEvent(QResizeEvent*) { tabs_->setGeometry(0, 26, width(), std::max(height() - 26, 0)); }

controls::CHexDecEdit* RamPane::ActiveGrid() const {
    return qobject_cast<controls::CHexDecEdit*>(tabs_->currentWidget());
}

void RamPane::DestroyBankViews() {
    while (tabs_->count() > 0) {
        QWidget* w = tabs_->widget(0);
        tabs_->removeTab(0);
        // removeTab takes the page out of the tab widget but does not delete it, so the grid has
        // to be deleted here.
        delete w;
    }
    banks_.clear();
    registerBanks_.clear();
    // Built again for the next chip, the same one too.
    chip_.clear();
}

// Tab index and index in banks_ must stay equal, because the other methods use the current tab's
// index to pick the bank. So a skipped bank gets neither an entry nor a tab. Signals are blocked
// so that nothing reacts to tabs while the list is half built.
void RamPane::CreateBankViews() {
    QSignalBlocker block(tabs_);
    QSignalBlocker blockBar(tabs_->Bar());
    DestroyBankViews();
    const chipinfo::CChipInfo& chip = frame_->Chip();
    chip_ = chip.m_sMcuName;
    std::vector<uint16_t> numbers;
    chip.GetSortedRamBanks(numbers);
    for (uint16_t number : numbers) {
        auto it = chip.m_RamMap.find(number);
        if (it == chip.m_RamMap.end() || it->second.empty()) continue;
        Bank b;
        b.bank = number;
        // The grid spans from the first range's start to the last range's end, which relies on the
        // ranges being in order. Ranges 0x00-0x3F and 0x80-0xFF give one grid 0x00-0xFF; the hole
        // is marked later by UpdateBanks.
        b.start = it->second.front().start;
        b.end = it->second.back().end;
        if (b.end < b.start) continue;
        controls::CHexDecEdit* grid = new RamGrid(tabs_);
        grid->setObjectName(QString("RamGrid%1").arg(number));
        controls::HexEditModel& m = grid->Model();
        m.caption.clear();
        m.headerMargin = 6;
        m.bytesPerCell = 1;
        m.showChars = true;
        m.addressDigits = 2;
        m.showAddress = true;
        m.autoCellsPerRow = true;
        m.requestedCellsPerRow = 8;
        // Stays so until UpdateBanks has found data to show and clears it, together with the
        // read-only state.
        m.unavailable = true;
        grid->SetReadOnly(true, false);
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        connect(grid, &controls::CHexEdit::changed, this,
                [this, grid](int address, const QByteArray& bytes) { OnGridChanged(grid, address, bytes); });
        b.grid = grid;
        banks_.push_back(std::move(b));
        tabs_->addTab(grid, QString("%1%2").arg(QStringLiteral("RAM")).arg(number));
    }
    // Banks that hold registers but no RAM still take part in the read bookkeeping.
    for (const chipinfo::ChipRegister& r : chip.m_listRegisters) {
        // The high part of the address is the bank: 0x0F12 lies in bank 0x0F. Both lists are
        // searched, so each bank is entered once however many registers it holds.
        const int bank = r.address >> 8;
        auto has = [bank](const Bank& b) { return b.bank == bank; };
        if (std::any_of(banks_.begin(), banks_.end(), has) ||
            std::any_of(registerBanks_.begin(), registerBanks_.end(), has))
            continue;
        Bank b;
        b.bank = bank;
        registerBanks_.push_back(b);
    }
    for (Bank& b : banks_) BindGrid(b);
    ApplyViewSelection();
}

// Drops validity without reading anything, so banks on hidden tabs cost no transfer. cacheValid
// says the bank was read from the target, viewStale that the grid's marks must be rebuilt. The
// bytes last shown are kept, as the next comparison needs them.
void RamPane::MarkBanksStale() {
    for (Bank& b : banks_) {
        b.cacheValid = false;
        b.viewStale = true;
    }
    for (Bank& b : registerBanks_) b.cacheValid = false;
}

// Gives the bank's number, not the tab's index: with tabs for banks 0 and 3, the second tab gives
// 3. Without a valid tab it is -1.
int RamPane::GetSelectedBank() const {
    const int i = tabs_->currentIndex();
    return i < 0 || size_t(i) >= banks_.size() ? -1 : banks_[size_t(i)].bank;
}

// True only with a debug-ready session whose target is connected and halted. An open project must
// also have build mode 0; having no project at all does not prevent it.
bool RamPane::DataShown() const {
    DebugSession* s = frame_->Session();
    if (!s || !s->Run().m_bDebugReady || !s->Target()) return false;
    if (!s->Run().monitor.connected || s->Run().monitor.running) return false;
    project::CQXIdeProject* p = frame_->CurrentProject();
    return !p || p->m_nBuildMode == 0;
}

// The grid's buffer is the session's RAM image, which is made again when the target changes.
void RamPane::BindGrid(Bank& b) {
    DebugSession* s = frame_->Session();
    if (!b.grid) return;
    uint8_t* data = nullptr;
    if (s) {
        s->Watches().Watch();
        debugger::CByteMemory& ram = s->Memory().Ram();
        // The bank's last byte must lie inside the image. Bank 1 ending at 0xFF needs index 511,
        // so 512 bytes are enough; with a start of 0x20 the grid's buffer begins at index 288.
        if (b.bank * 256 + b.end < ram.SizeInBytes()) data = ram.GetData() + b.bank * 256 + b.start;
    }
    if (data) {
        // This runs at every paint and key press, so a grid that already has this buffer is left
        // alone.
        if (b.grid->Model().Data() != data) b.grid->SetData(b.start, b.end - b.start + 1, data, false);
    } else {
        b.grid->SetData(b.start, 0, nullptr, false);
    }
}

// Works on the current tab's bank and returns 0 if there is none, otherwise 1. A bank that is not
// stale is left as it is, so repeated calls are cheap; MarkBanksStale has to come first to force
// new data.
int RamPane::UpdateBanks() {
    const int i = tabs_->currentIndex();
    if (i < 0 || size_t(i) >= banks_.size()) return 0;
    Bank& b = banks_[size_t(i)];
    if (!b.viewStale) return 1;
    BindGrid(b);
    controls::CHexDecEdit* grid = b.grid;
    controls::HexEditModel& m = grid->Model();
    const bool shown = DataShown() && m.Data();
    if (shown && !b.cacheValid) {
        DebugSession* s = frame_->Session();
        s->Memory().ReadRamBank(unsigned(b.bank));
        b.cacheValid = true;
    }
    m.specials.clear();
    m.placeholder = 0;
    const int count = m.ByteLength();
    if (shown) {
        const uint8_t* now = m.Data();
        // The target ran since the bank was last shown: what it showed then is what this stop's
        // bytes are compared with. A refresh without a stop (an edit) keeps the marks of the stop.
        const uint32_t stops = frame_->Session()->Panes().stops;
        // If a byte was 0x10 at the bank's last showing and is 0x12 at this stop, it is marked,
        // and later refreshes within the stop still compare with 0x10. A bank not looked at for
        // some stops is compared with the last one at which it was shown. On its first showing the
        // sizes differ, so nothing is marked.
        if (b.shownAtStop != stops || b.lastShown.size() != size_t(count)) {
            b.previous = b.lastShown;
            b.shownAtStop = stops;
        }
        if (b.previous.size() == size_t(count)) {
            for (int k = 0; k < count; ++k)
                if (now[k] != b.previous[size_t(k)]) m.specials.push_back({k, k, kChangedColor, 0});
        }
        b.lastShown.assign(now, now + count);
    }
    // The gaps are bank addresses; the grid counts from the bank's first byte.
    std::vector<int32_t> gaps;
    if (frame_->Chip().GetRamBankGaps(uint16_t(b.bank), gaps) > 0) {
        m.placeholder = u'-';
        // Gaps come as pairs of first and last address, taken here from the back. In a bank
        // starting at 0x20, the gap 0x40-0x4F becomes 0x20-0x2F in the grid.
        for (size_t g = gaps.size(); g >= 2; g -= 2)
            m.specials.push_back({gaps[g - 2] - b.start, gaps[g - 1] - b.start, kGapColor, 1});
    }
    b.viewStale = false;
    m.unavailable = !shown;
    grid->SetReadOnly(!shown, false);
    grid->viewport()->update();
    return 1;
}

// Index 0, or no selection, means automatic width; otherwise the item's text is itself the number
// of cells per row. Going back to automatic leaves the last requested number in place.
void RamPane::ApplyViewSelection() {
    const int item = columns_->currentIndex();
    bool ok = false;
    const int n = item > 0 ? columns_->currentText().toInt(&ok) : 0;
    if (item > 0 && ok) columnChoice_ = n;
    for (Bank& b : banks_) {
        if (!b.grid) continue;
        controls::HexEditModel& m = b.grid->Model();
        if (item <= 0) {
            m.autoCellsPerRow = true;
        } else {
            m.autoCellsPerRow = false;
            if (n != 0) m.requestedCellsPerRow = n;
        }
        b.grid->Relayout();
        b.grid->viewport()->update();
    }
}

void RamPane::Refresh() {
    // No project open: no chip's banks to show.
    if (project::CQXIdeProject* p = frame_->CurrentProject(); p && p->m_bDefault) return;
    // The editor's font may have changed since the last stop.
    UpdateFont();
    // DestroyBankViews empties chip_, so after a reset this rebuilds the grids even for an
    // unchanged chip.
    if (frame_->Chip().m_sMcuName != chip_) CreateBankViews();
    // Must come before UpdateBanks, which would otherwise return early and keep the old bytes and
    // marks.
    MarkBanksStale();
    for (Bank& b : banks_) BindGrid(b);
    UpdateBanks();
}

void RamPane::OnGridChanged(controls::CHexDecEdit* grid, int address, const QByteArray& bytes) {
    auto it = std::find_if(banks_.begin(), banks_.end(), [grid](const Bank& b) { return b.grid == grid; });
    DebugSession* s = frame_->Session();
    if (it == banks_.end() || !s || bytes.isEmpty()) return;
    // Address within the bank to address in RAM: bank 2 with 0x15 gives 0x215.
    const uint32_t at = uint32_t(it->bank) * 256 + uint16_t(address);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::vector<uint8_t> back(size_t(bytes.size()));
    s->Memory().WriteRamBlock(at, int(bytes.size()), data);
    s->Memory().ReadRamBlock(at, int(bytes.size()), back.data(), true);
    it->cacheValid = true;
    // What the user wrote is read back as the previous value too: it is no change of the program.
    const int offset = uint16_t(address) - it->start;
    // A byte typed as 0x55 and read back as 0x55 now equals its previous value, so it gets no
    // change mark. Bytes outside the saved copy are skipped, which covers a bank that has no
    // earlier copy yet.
    for (size_t k = 0; k < back.size(); ++k)
        if (offset >= 0 && size_t(offset) + k < it->previous.size()) it->previous[size_t(offset) + k] = back[k];
    s->PaneRefresh(debugger::kPaneRam | debugger::kPaneWatch, 1, false);
}

void RamPane::GotoAddress() {
    const int i = tabs_->currentIndex();
    if (i < 0 || size_t(i) >= banks_.size()) return;
    const Bank& b = banks_[size_t(i)];
    controls::CHexDecEdit* grid = b.grid;
    const int cells = grid->Model().CellCount();
    // An empty grid would give std::clamp an upper bound below its lower one, which is undefined.
    if (cells <= 0) return;
    const long long value = debugger::ParseNumberText(address_->text().toStdString());
    // The cell that holds the byte at the address: in the 2-byte and 4-byte views a cell is more
    // than one byte.
    const long long bytes = std::max(grid->Model().bytesPerCell, 1);
    // The number counts as an address within the shown bank. With a start of 0x20, 0x35 is byte
    // 21: cell 21 with one byte per cell, cell 10 with two. Addresses before the bank go to the
    // first cell, those past its end to the last.
    const long long offset = std::clamp<long long>(std::max(value - b.start, 0LL) / bytes, 0, cells - 1);
    // Digits typed next make the byte at that address: from its first digit, wherever the caret
    // stood in the byte before.
    grid->Model().nibble = 0;
    grid->SetSelection(int(offset), int(offset), true);
    grid->setFocus();
}

bool RamPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint || event->type() == QEvent::KeyPress) {
        // The filter runs before the widget gets the event, so a grid is bound to the present RAM
        // image before it draws or edits. Paints arrive at the viewport and keys at the grid,
        // which is why both are watched.
        for (Bank& b : banks_)
            if (b.grid && (watched == b.grid || watched == b.grid->viewport())) BindGrid(b);
    }
    if (watched == address_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            GotoAddress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Without a frame the pane is an empty widget and no hooks are set. The lambdas keep the bare
// frame pointer, so the frame must outlive the registry's and the session's use of them.
void RegisterRamPane(idecore::CommandRegistry& r, const DebugWindow* f) {
    r.AddPane({.command = cmd::kPaneRam, .titleId = 151, .controlId = 151, .side = Qt::RightDockWidgetArea,
               .name = "RAM", .weight = 340, .content = [f](QWidget* parent) -> QWidget* {
                   if (!f) return new QWidget(parent);
                   auto* pane = new RamPane(f, parent);
                   AllRamPanes()[f->window] = pane;
                   return pane;
               }});
    if (!f) return;
    r.AddSetup([f] {
        DebugSession* s = f->Session();
        if (!s) return;
        // The hooks look the pane up at each call instead of holding it, because it may not be
        // built yet or may already be gone.
        s->Panes().AddPaneRefresher(debugger::kPaneRam, [f] {
            if (RamPane* p = RamPaneOf(f->window)) p->Refresh();
        });
        s->Panes().debugPaneResetters.push_back([f] {
            if (RamPane* p = RamPaneOf(f->window)) p->DestroyBankViews();
        });
        // Losing the connection leaves the grids in place; their banks are merely marked to be
        // read again at the next update that can show data.
        s->Connection().connectionLostHooks.push_back([f] {
            if (RamPane* p = RamPaneOf(f->window)) p->MarkBanksStale();
        });
    });
}

} // namespace shellapp
