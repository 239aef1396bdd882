/*
 * Shows chosen RAM of a running target and refreshes it by timer, either as byte areas or as
 * variables. Both ways use a list of areas packed one after another into a mirror buffer: Start
 * sends the layout to the target, and OnTimer fetches all of it in one transfer and repaints. Area
 * edits go through Save, which normalizes, stores, redraws and restarts in that order. In variable
 * mode a trial evaluation first collects the ranges the variables need. An LCD simulator can take
 * the last area and the start of the mirror for itself.
 */
#include "debuggerfeature/rammonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cctype>
#include <string_view>

#include "chipinfo/chipinfo.h"
#include "controls/hexedit.h"
#include "controls/listctrls.h"
#include "core/commandregistry.h"
#include "machine/machine.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/ideprofile.h"
#include "shellapp/session.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/watchpanes.h"

namespace shellapp {

namespace {

// The numbered inserts fix the order of the arguments that callers pass, so a reworded text has to
// keep their numbers and types.
constexpr plat::StringRow kRows[] = {
    {54, "Please input number"},
    {57, "Start"},
    {58, "Stop"},
    {59, "Monitor setting (RAM Address ramain:%1!d! Byte(s))"},
    {60, "ID%1!s! and ID%2!s! Address overlapped, It will merge to %3!s!"},
    {61, "Overload Monitor Space!"},
    {116, "LCD Simulator is running,so the address can not overlap with the LCD monitor address(%1!x!H~%2!x!H)"},
    {117, "Address(%1!x!H~%2!x!H) in Ram Monitor and LCD address(%3!x!H~%4!x!H) have the intersection ,so can not start LCD Monitor"},
    {237, "RAM Monitor"},
};
constexpr plat::StringTable kStrings(kRows);

constexpr uint32_t kWarning = plat::MB_OK | plat::MB_ICONWARNING;
constexpr const char* kSection = "RAMMON";

// Maps a main window to its open monitor. The QPointer guards against a dialog that is gone, and
// the dialog's destructor removes the entry.
std::map<const QObject*, QPointer<CRamMonDlg>>& Monitors() {
    static std::map<const QObject*, QPointer<CRamMonDlg>> monitors;
    return monitors;
}

} // namespace

std::string RamMonitorString(uint32_t id) { return kStrings.Load(id); }

// ---------------------------------------------------------------- the areas

void RamMonAreas::Load(const std::vector<project::CQXIdeProject::_RAMMONITOR>& list) {
    areas.clear();
    for (const auto& m : list) areas.push_back({m.AddrFrom, m.AddrTo, m.bEnable, m.reserved});
    // While the LCD holds its range the last area belongs to it, so lcdLength has to be set before
    // Load is called.
    if (lcdLength != 0 && !areas.empty()) areas.pop_back();
}

void RamMonAreas::Store(std::vector<project::CQXIdeProject::_RAMMONITOR>& list) const {
    // Stops at the shorter of the two lists. With the LCD holding an area, the last entry of a
    // four-entry list keeps what it had.
    for (size_t i = 0; i < areas.size() && i < list.size(); ++i) {
        list[i].AddrFrom = areas[i].from;
        list[i].AddrTo = areas[i].end;
        list[i].bEnable = areas[i].enabled;
        list[i].reserved = areas[i].offset;
    }
}

int RamMonAreas::GetTotalLength() const {
    int total = 0;
    for (const RamMonArea& a : areas) total += a.Length();
    return total;
}

// One start and one length describe all enabled areas, which holds because Normalize lays them out
// without gaps. Areas of 16 and 8 bytes at offsets 0 and 16 give offset 0 and total 24. With none
// enabled both are 0.
void RamMonAreas::GetFetchRange(int& total, int& offset) const {
    total = 0;
    offset = 0;
    bool first = true;
    for (const RamMonArea& a : areas) {
        if (!a.enabled) continue;
        if (first) offset = a.offset;
        first = false;
        total += a.Length();
    }
}

// The number shown counts from 1: index 1 with 10H to 1FH gives "2:10H~1FH".
std::string RamMonAreas::RangeText(int index) const {
    const RamMonArea& a = areas[size_t(index)];
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d:%XH~%XH", index + 1, unsigned(a.from), unsigned(a.end));
    return buf;
}

// Works in three passes: put the ends in order and turn off what cannot be monitored, merge
// overlaps, then hand out mirror offsets. The offsets come last because they depend on which areas
// survive and how long they are.
void RamMonAreas::Normalize() {
    for (RamMonArea& a : areas) {
        // -1 marks an address that has not been entered.
        if (a.from == -1 || a.end == -1) {
            a.enabled = 0;
            a.offset = 0;
            continue;
        }
        if (a.end < a.from) std::swap(a.from, a.end);
        if (InLcd(a.from) || InLcd(a.end)) a.enabled = 0;
    }
    for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j) {
            RamMonArea& a = areas[i];
            RamMonArea& b = areas[j];
            // Ranges that merely touch are left apart: 10H to 1FH and 20H to 2FH stay two areas.
            if (!a.enabled || !b.enabled || a.from > b.end || b.from > a.end) continue;
            const std::string later = RangeText(int(j));
            // The earlier area takes the union and the later one is turned off. 10H to 1FH with
            // 18H to 2FH leaves 10H to 2FH in the first, and the following areas are compared with
            // this wider range.
            a.from = std::min(a.from, b.from);
            a.end = std::max(a.end, b.end);
            b.enabled = 0;
            b.offset = 0;
            Message(60, plat::MB_OK | plat::MB_ICONQUESTION, {later, std::to_string(i + 1), RangeText(int(i))});
        }
    // The LCD's share lies at the start of the mirror, so the areas begin behind it.
    int total = lcdLength;
    bool overloaded = false;
    for (RamMonArea& a : areas) {
        if (!a.enabled) {
            a.offset = 0;
            continue;
        }
        // An area that does not fit is turned off, but the pass goes on: with 20 bytes left, one
        // of 24 is dropped and a following one of 8 still gets its place.
        if (total + a.Length() > kMirrorSize) {
            a.enabled = 0;
            a.offset = 0;
            overloaded = true;
            continue;
        }
        a.offset = total;
        total += a.Length();
    }
    // One warning is enough, however many areas were dropped.
    if (overloaded) Message(61, kWarning);
}

// Returns whether the state changed; turning off cannot fail. No offset is assigned here, so
// Normalize has to run before the area is used.
bool RamMonAreas::Toggle(int index) {
    RamMonArea& a = areas[size_t(index)];
    if (a.enabled) {
        a.enabled = 0;
        return true;
    }
    if (a.from == -1 || a.end == -1) return false;
    if (InLcd(a.from) || InLcd(a.end)) {
        Message(116, kWarning, {lcdFirst, lcdLast});
        return false;
    }
    // The ends may still be in reverse order as typed, hence the absolute difference: 1FH to 10H
    // counts 16 bytes.
    const int length = std::abs(a.end - a.from) + 1;
    if (GetTotalLength() + length > kMirrorSize) {
        Message(61, kWarning);
        return false;
    }
    a.enabled = 1;
    return true;
}

// "0x1F" and "1FH" are read as hex, "31" as decimal. "1F" without a mark is refused, as are an
// empty text and a lone "0x" or "H".
std::optional<int32_t> RamMonAreas::ParseAddress(const std::string& text) {
    auto all = [](std::string_view t, int (*test)(int)) {
        // The cast matters: the ctype functions are undefined for negative char values.
        return !t.empty() && std::all_of(t.begin(), t.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    } else if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
        digits.remove_suffix(1);
        base = 16;
    }
    if (!all(digits, base == 16 ? isxdigit : isdigit)) return std::nullopt;
    // RAM addresses are 16 bits; the adapter's records hold no more.
    uint32_t v = 0;
    for (char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        v = v * uint32_t(base) + uint32_t(d);
        // Checked after each digit, so v is at most FFFFH before the next step and the 32-bit
        // product cannot overflow. "10000H" fails at its fifth digit.
        if (v > 0xFFFF) return std::nullopt;
    }
    return int32_t(v);
}

// Column 0 is the start and 1 the end. A refused text leaves the area as it was; an accepted one
// may leave the ends reversed until Normalize.
bool RamMonAreas::SetAddress(int index, int column, const std::string& text) {
    std::optional<int32_t> v = ParseAddress(text);
    if (!v) {
        Message(54, kWarning);
        return false;
    }
    if (InLcd(*v)) {
        Message(116, kWarning, {lcdFirst, lcdLast});
        return false;
    }
    (column == 0 ? areas[size_t(index)].from : areas[size_t(index)].end) = *v;
    return true;
}

// A disabled area yields a record with just its number filled in. For an enabled one the length
// and offset are narrowed to a byte, which matters to anyone who enlarges the mirror.
hw::RamMonitorAreaRecord RamMonAreas::AreaRecord(int index, int areaNumber) const {
    const RamMonArea& a = areas[size_t(index)];
    hw::RamMonitorAreaRecord r;
    r.area = uint8_t(areaNumber);
    if (a.enabled) {
        r.first = uint16_t(a.from);
        r.length = uint8_t(a.Length());
        r.offset = uint8_t(a.offset);
    }
    return r;
}

hw::RamMonitorFetchRecord RamMonAreas::FetchRecord(uint8_t* mirror) const {
    int total = 0, offset = 0;
    GetFetchRange(total, offset);
    hw::RamMonitorFetchRecord r;
    // The destination points into the caller's mirror, at the place of the first enabled area, so
    // the mirror must stay alive while the record is in use.
    r.destination = mirror + offset;
    r.offset = uint32_t(offset);
    r.length = uint16_t(total);
    return r;
}

// Translates a RAM address into a mirror position. For an area 10H to 1FH at offset 16, a read at
// 14H comes from mirror byte 20. False means that no enabled area holds the address.
bool RamMonAreas::ServeRead(const uint8_t* mirror, uint16_t address, int count, uint8_t* buffer) const {
    for (const RamMonArea& a : areas) {
        if (!a.enabled || address < a.from || address > a.end) continue;
        // The count is cut at the area's end, so a read of 4 bytes at 1EH in that area copies 2.
        const int n = std::min(count, a.end - address + 1);
        std::copy_n(mirror + a.offset + (address - a.from), n, buffer);
        return true;
    }
    return false;
}

// The values are updates per second, as Start divides 1000 ms by them. The more bytes there are to
// fetch, the lower the limit: 100 bytes give at most 65 and a preset of 30.
void RamMonAreas::SpeedLimits(int bytes, int& maximum, int& position) {
    if (bytes < 64) maximum = 100, position = 50;
    else if (bytes < 128) maximum = 65, position = 30;
    else if (bytes < 192) maximum = 50, position = 25;
    else maximum = 40, position = 20;
}

// ---------------------------------------------------------------- the dialog

CRamMonDlg::CRamMonDlg(const DebugWindow* frame)
    : QDialog(nullptr, Qt::Window), frame_(frame), window_(frame->window) {
    setWindowTitle(QString::fromStdString(RamMonitorString(237)));
    setMinimumSize(660, 373);
    // Set before the areas are loaded, because Normalize can already report overlaps while the
    // dialog is being built.
    areas_.message = [this](uint32_t id, uint32_t flags, std::vector<plat::MsgArg> args) {
        IdeMessageBox(this, plat::FormatMessageText(RamMonitorString(id), std::span<const plat::MsgArg>(args)), flags);
    };

    byVariable_ = new QRadioButton(tr("Variable"), this);
    byAddress_ = new QRadioButton(tr("Address"), this);
    varPage_ = new QWidget(this);
    varLabel_ = new QLabel(varPage_);
    varLabel_->setGeometry(0, 0, 600, 16);
    varList_ = new WatchListWidget(
        frame_,
        [](controls::TreeListModel& model, debugger::WatchContext& context, debugger::WatchListHost& host) {
            // The casts to CWatchCtrlListRM in this class rely on the list being made with exactly
            // this type.
            auto rows = std::make_unique<debugger::CWatchCtrlListRM>(model, context, host);
            rows->allowRegisterNames = true;
            return std::unique_ptr<debugger::CWatchCtrlList>(std::move(rows));
        },
        varPage_);
    varList_->setGeometry(0, 20, 600, 250);
    // A build replaces the debug information the rows' types point into.
    if (DebugSession* s = frame_->Session())
        s->Panes().debugInfoForgetters.push_back([list = QPointer<WatchListWidget>(varList_)] {
            // The session keeps the hook after this dialog has closed, so the list may be gone by
            // then.
            if (!list) return;
            list->Rows().ForgetTypes();
            list->Relayout();
        });
    // The values a build is about to make stale go from the shown list; the next start reads them.
    if (DebugSession* s = frame_->Session())
        s->Panes().buildStartHooks.push_back([list = QPointer<WatchListWidget>(varList_)] {
            if (!list || !list->window()->isVisible()) return;
            list->Rows().ClearValues();
            list->Relayout();
        });
    varList_->Model().Columns()[debugger::CWatchCtrlList::kSpace].width = 0;
    auto& rows = static_cast<debugger::CWatchCtrlListRM&>(varList_->Rows());
    rows.monitorOpen = [] { return true; };
    // An index within the stored names replaces that name, any other index appends one.
    rows.onTextChanged = [this](int index, const std::string& text) {
        project::CQXIdeProject* p = frame_->CurrentProject();
        if (!p) return;
        auto& names = p->m_listRamMonVar;
        if (index >= 0 && size_t(index) < names.size()) {
            auto it = names.begin();
            std::advance(it, index);
            *it = text;
        } else {
            names.push_back(text);
        }
        p->m_bModified = 1;
        // A running monitor has to collect its ranges anew, as the areas sent to the target belong
        // to the old names.
        if (IsRunning()) Start();
    };
    rows.onRowRemoved = [this](int index) {
        project::CQXIdeProject* p = frame_->CurrentProject();
        if (!p) return;
        auto& names = p->m_listRamMonVar;
        if (index >= 0 && size_t(index) < names.size()) {
            auto it = names.begin();
            std::advance(it, index);
            names.erase(it);
        }
        p->m_bModified = 1;
        if (IsRunning()) Start();
    };
    // While the monitor collects every byte reads as 1 and each range is taken into its set; while
    // it runs the reads come from its mirror.
    varList_->adjustContext = [this](debugger::WatchContext& c) {
        // The mode is captured when the context is bound, so BindContext must be called again
        // after a change of mode. CollectVariables and RefreshVariables both do so before they
        // evaluate.
        const debugger::EvalMode mode = varList_->Rows().Evaluator().Mode();
        // An ordinary watch evaluation keeps the context's own memory access.
        if (mode == debugger::EvalMode_Watch) return;
        c.readRam = [this, mode](uint16_t address, int count, uint8_t* buffer) {
            if (mode == debugger::EvalMode_CollectRanges) {
                std::fill_n(buffer, count, uint8_t{1});
                return true;
            }
            return varAreas_.ServeRead(varMirror_.data(), address, count, buffer);
        };
        if (mode == debugger::EvalMode_CollectRanges)
            c.isMappedRamRange = [this](int size, uint16_t address) { return ranges_.AddRange(size, int16_t(address)); };
    };

    page_ = new QWidget(this);
    auto* label = new QLabel(tr("Monitor setting"), page_);
    label->setGeometry(0, 0, 290, 16);
    // The areas' list: the check turns an area on, a double click on its addresses edits them.
    table_ = new controls::CListCtrl2(page_);
    table_->setGeometry(0, 20, 290, 150);
    table_->setColumnCount(4);
    table_->setHeaderLabels({"ID", "Address From", "Address End", "Length"});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setColumnWidth(0, 44);
    for (int c = 1; c < 4; ++c) table_->setColumnWidth(c, 76);
    speedLabel_ = new QLabel(tr("Update Speed"), this);
    speed_ = new QSlider(Qt::Horizontal, this);
    start_ = new QPushButton(QString::fromStdString(RamMonitorString(57)), this);
    topMost_ = new QCheckBox(tr("Top Most"), this);

    // A running LCD simulator has its share from the start.
    int32_t lcdFirst = -1, lcdLast = -1;
    // This has to come before the lists are loaded, since Load drops the last area when an LCD
    // range is set.
    if (plat::FindChannelWindow("panelsim", "") && LcdRamRange(frame_->Chip(), &lcdFirst, &lcdLast))
        SetLcdRange(lcdFirst, lcdLast);
    project::CQXIdeProject* p = frame_->CurrentProject();
    if (p) {
        // Shorter lists are filled up to four entries; a longer one is kept whole.
        if (p->m_RamMonList.size() < 4) p->m_RamMonList.resize(4);
        areas_.Load(p->m_RamMonList);
        varAreas_.Load(p->m_RamMonList);
        int index = 0;
        for (const std::string& name : p->m_listRamMonVar) rows.SetRowName(index++, name);
        varList_->Relayout();
    }
    // The variable set is loaded for its number of areas; CollectVariables supplies the contents.
    for (RamMonArea& a : varAreas_.areas) a.enabled = 0;
    varLabel_->setText(QString::fromStdString(PlainLabel()));
    // ShowAreas indexes the views by area, so there must be one for each before it runs.
    for (size_t i = 0; i < areas_.areas.size(); ++i) AddView();
    areas_.Normalize();
    ShowAreas();
    SetupSpeed();

    connect(table_, &QTreeWidget::itemChanged, this, &CRamMonDlg::OnCheckChanged);
    connect(table_, &controls::CListCtrl2::editEnded, this, &CRamMonDlg::OnAddressTyped);
    connect(byVariable_, &QRadioButton::toggled, this, [this](bool on) { ShowPage(on); });
    byVariable_->setChecked(true);
    ShowPage(true);
    connect(start_, &QPushButton::clicked, this, [this] {
        if (IsRunning()) Stop();
        else Start();
    });
    // Acts when the slider is let go, not while it moves. The restart applies the new interval,
    // and it also starts a monitor that was stopped.
    connect(speed_, &QSlider::sliderReleased, this, [this] {
        if (start_->isEnabled()) Start();
    });
    connect(topMost_, &QCheckBox::toggled, this, [this] { ApplyTopMost(); });
    connect(&timer_, &QTimer::timeout, this, &CRamMonDlg::OnTimer);

    topMost_->setChecked(frame_->services->session->Stores().profile.GetInt(kSection, "TopMost", 0) != 0);
    UpdateStartButton();
    // Four views need 10 + 320 + 80 = 410 pixels; three would need 330 and get the minimum of 373.
    resize(660, std::max(373, 10 + int(views_.size()) * 80 + 80));
}

void CRamMonDlg::AddView() {
    auto* view = new controls::CHexEdit(page_, true);
    controls::HexEditModel& m = view->Model();
    m.requestedCellsPerRow = 8;
    m.showAddress = true;
    m.addressDigits = 4;
    view->SetReadOnly(true, false);
    view->hide();
    views_.push_back(view);
    // snapshots_ runs parallel to views_ and has to keep the same length.
    snapshots_.resize(views_.size());
}

// Both area sets get the same range, and -1 releases it. The ends are inclusive, so 100H to 11FH
// makes 32 bytes. The area lists themselves are left for the caller to adjust.
void CRamMonDlg::SetLcdRange(int32_t first, int32_t last) {
    for (RamMonAreas* a : {&areas_, &varAreas_}) {
        a->lcdFirst = first;
        a->lcdLast = last;
        a->lcdLength = first == -1 ? 0 : last - first + 1;
    }
}

// True also when the range is already held or the chip has none to reserve. False, with the text
// in *message, means an enabled area has an end inside the LCD's range; nothing has been changed
// then.
bool CRamMonDlg::ReserveLcdRange(std::string* message) {
    int32_t first = -1, last = -1;
    if (HoldsLcdRange() || !LcdRamRange(frame_->Chip(), &first, &last)) return true;
    for (const RamMonArea& a : areas_.areas) {
        auto inside = [&](int32_t v) { return v != -1 && v >= first && v <= last; };
        if (a.enabled && (inside(a.from) || inside(a.end))) {
            *message = plat::FormatMessageText(RamMonitorString(117), {a.from, a.end, first, last});
            return false;
        }
    }
    // Read before Stop, which ends the running state. The areas are changed while the timer is
    // off, and the monitor is restarted with the new layout afterwards.
    const bool running = IsRunning();
    Stop();
    SetLcdRange(first, last);
    // The LCD takes the last area; its view goes with it.
    if (!areas_.areas.empty()) areas_.areas.pop_back();
    if (!varAreas_.areas.empty()) varAreas_.areas.pop_back();
    if (!views_.empty()) {
        // Deleting the widget also removes it from its parent page; its pointer and snapshot go
        // right after.
        delete views_.back();
        views_.pop_back();
        snapshots_.resize(views_.size());
    }
    Save();
    if (running) Start();
    return true;
}

// The reverse of ReserveLcdRange: both sets get a blank area back, with a view for the address
// page, and the freed mirror space is shared out again by Save.
void CRamMonDlg::ReleaseLcdRange() {
    if (!HoldsLcdRange()) return;
    const bool running = IsRunning();
    Stop();
    SetLcdRange(-1, -1);
    areas_.areas.push_back({});
    varAreas_.areas.push_back({});
    AddView();
    Save();
    if (running) Start();
}

// The outputs are written on success alone.
bool LcdRamRange(const chipinfo::CChipInfo& chip, int32_t* first, int32_t* last) {
    if (!chip.m_bHasLcd) return false;
    uint16_t bank = 0, low = 0, high = 0;
    if (!chip.FindFlaggedRamRange(&bank, &low, &high)) return false;
    // A range from the lookup above is used only if the RAM map really contains one marked
    // special.
    bool flagged = false;
    for (const auto& [b, ranges] : chip.m_RamMap)
        for (const chipinfo::RamRange& r : ranges) flagged = flagged || r.special;
    if (!flagged) return false;
    *first = bank * 256 + low;
    *last = bank * 256 + high;
    // Bank and low byte join into one address: bank 1 with 20H gives 120H.
    return true;
}

CRamMonDlg::~CRamMonDlg() {
    timer_.stop();
    Monitors().erase(window_);
}

// Null when this window has no open monitor.
CRamMonDlg* CRamMonDlg::Of(const QObject* frame) {
    auto it = Monitors().find(frame);
    return it == Monitors().end() ? nullptr : it->second.data();
}

// Keeps one monitor per main window: a second call brings the open one to the front. Without a
// project, or with the default one, nothing opens.
void CRamMonDlg::Open(const QObject* window) {
    const DebugWindow* frame = DebugWindow::Of(window);
    project::CQXIdeProject* p = frame ? frame->CurrentProject() : nullptr;
    if (!p || p->m_bDefault) return;
    if (CRamMonDlg* open = Of(window)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dlg = new CRamMonDlg(frame);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    Monitors()[window] = dlg;
    // A window of its own, it would outlive the main window and the records it reads.
    QObject::connect(window, &QObject::destroyed, dlg, [dlg] { delete dlg; });
    // It opens above the other windows, and its box says so.
    dlg->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // This overrides the saved TopMost value read in the constructor.
    dlg->topMost_->setChecked(true);
    dlg->show();
}

hw::CMachine* CRamMonDlg::Target() const {
    DebugSession* s = frame_->Session();
    return s ? s->Target() : nullptr;
}

bool CRamMonDlg::InDebugMode() const {
    DebugSession* s = frame_->Session();
    return s && s->Run().m_bDebugReady;
}

// Called again on pane refreshes, so the button follows the debugger in and out of debug mode.
void CRamMonDlg::UpdateStartButton() { start_->setEnabled(InDebugMode()); }

void CRamMonDlg::SetupSpeed() {
    int maximum = 100, position = 50;
    RamMonAreas::SpeedLimits(Areas().GetTotalLength(), maximum, position);
    speed_->setRange(1, maximum);
    // The saved speed may come from a time with fewer bytes, so it is clamped to the present
    // limit.
    speed_->setValue(std::clamp(frame_->services->session->Stores().profile.GetInt(kSection, "Speed", position), 1, maximum));
}

// Qt hides a window when its flags change, so a visible one is given its old geometry and shown
// again.
void CRamMonDlg::ApplyTopMost() {
    const bool visible = isVisible();
    const QRect geometry = this->geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, topMost_->isChecked());
    if (visible) {
        setGeometry(geometry);
        show();
    }
}

void CRamMonDlg::ShowAreas() {
    // Filling the rows emits itemChanged; this flag makes OnCheckChanged ignore those signals.
    filling_ = true;
    while (table_->topLevelItemCount() > int(areas_.areas.size())) delete table_->takeTopLevelItem(table_->topLevelItemCount() - 1);
    while (table_->topLevelItemCount() < int(areas_.areas.size())) {
        auto* row = new QTreeWidgetItem(table_);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    int y = 10;
    for (size_t i = 0; i < areas_.areas.size(); ++i) {
        const RamMonArea& a = areas_.areas[i];
        // At least two digits: 5 shows as "05H". An address not entered shows as an empty cell.
        auto text = [](int32_t v) { return v == -1 ? QString() : QString::asprintf("%02XH", unsigned(v)); };
        QTreeWidgetItem* row = table_->topLevelItem(int(i));
        row->setText(0, QString::asprintf("%d:", int(i) + 1));
        row->setCheckState(0, a.enabled ? Qt::Checked : Qt::Unchecked);
        row->setText(1, text(a.from));
        row->setText(2, text(a.end));
        row->setText(3, QString::number(a.Length()));

        controls::CHexEdit* view = views_[i];
        if (!a.enabled) {
            view->SetData(0, 0, nullptr, false);
            view->hide();
            continue;
        }
        // Eight bytes per line, rounded up, to match the cells per row set in AddView: 20 bytes
        // take 3 lines.
        const int lines = (a.Length() + 7) / 8;
        const int height = lines * view->Model().charH + 30;
        view->setGeometry(300, y, 300, height);
        view->SetData(a.from, a.Length(), mirror_.data() + a.offset);
        view->show();
        // Only shown views move the position down, so they stack without holes.
        y += height + 5;
    }
    filling_ = false;
}

// The order matters: Normalize settles the final areas and offsets, which are then stored, drawn
// and, if the monitor is running, sent to the target again.
void CRamMonDlg::Save() {
    areas_.Normalize();
    project::CQXIdeProject* p = frame_->CurrentProject();
    if (p) {
        areas_.Store(p->m_RamMonList);
        p->m_bModified = 1;
    }
    ShowAreas();
    if (IsRunning()) Start();
}

void CRamMonDlg::OnCheckChanged(QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0) return;
    const int row = table_->indexOfTopLevelItem(item);
    if (row < 0 || size_t(row) >= areas_.areas.size()) return;
    // The signal also comes for changes other than the check; a check that agrees with the area
    // needs no work.
    if ((item->checkState(0) == Qt::Checked) == bool(areas_.areas[size_t(row)].enabled)) return;
    // A refusal needs no handling here, because the redraw in Save sets the check back to the
    // area's state.
    areas_.Toggle(row);
    // The posted refill keeps the list from being rebuilt under its own signal.
    QMetaObject::invokeMethod(this, [this] { Save(); }, Qt::QueuedConnection);
}

void CRamMonDlg::OnAddressTyped(int row, int column, const QString& text) {
    if (row < 0 || size_t(row) >= areas_.areas.size() || (column != 1 && column != 2)) return;
    // Table columns 1 and 2 map to the start and end columns 0 and 1. After a refused text the
    // redraw brings the old address back.
    areas_.SetAddress(row, column - 1, text.trimmed().toStdString());
    QMetaObject::invokeMethod(this, [this] { Save(); }, Qt::QueuedConnection);
}

// Doubles as restart: it stops first, which also ends an earlier variable run, and then builds
// everything anew.
void CRamMonDlg::Start() {
    Stop();
    hw::CMachine* m = Target();
    if (!m || m->GetConnectionKind() != 5) return;
    // The ranges have to be collected before the total is taken, because they fill the variable
    // areas.
    if (ByVariable() && !CollectVariables()) return;
    RamMonAreas& areas = Areas();
    if (areas.GetTotalLength() == 0) {
        // CollectVariables can succeed with no bytes while the LCD holds a share; the evaluator is
        // then already in monitoring mode and must be put back.
        if (ByVariable()) EndVariables();
        return;
    }
    int number = 0;
    // Disabled areas are sent too, so the target hears about every number and not just the ones in
    // use.
    for (size_t i = 0; i < areas.areas.size(); ++i, ++number) {
        hw::RamMonitorAreaRecord record = areas.AreaRecord(int(i), number);
        m->Control(hw::kControlRamMonitorArea, &record);
    }
    // A speed of 30 gives an interval of 33 ms; the lower bound of 1 rules out a division by zero.
    timer_.start(1000 / std::max(speed_->value(), 1));
    start_->setText(QString::fromStdString(RamMonitorString(58)));
    // The choice is locked during a run, so OnTimer and Stop see the same mode that Start used.
    byVariable_->setEnabled(false);
    byAddress_->setEnabled(false);
}

// Can be called when nothing runs. The timer state is read first, so that the variable mode is
// ended only for a run that was active.
void CRamMonDlg::Stop() {
    const bool was = timer_.isActive();
    timer_.stop();
    start_->setText(QString::fromStdString(RamMonitorString(57)));
    byVariable_->setEnabled(true);
    byAddress_->setEnabled(true);
    if (was && ByVariable()) EndVariables();
}

bool CRamMonDlg::ByVariable() const { return byVariable_->isChecked(); }

void CRamMonDlg::ShowPage(bool byVariable) {
    if (IsRunning()) return;
    varPage_->setVisible(byVariable);
    page_->setVisible(!byVariable);
    // The two pages can hold different numbers of bytes, and the speed limit depends on that.
    SetupSpeed();
}

// Cuts the text before " (", which leaves "Monitor setting". Without that mark the whole text is
// returned.
std::string CRamMonDlg::PlainLabel() const {
    const std::string text = RamMonitorString(59);
    return text.substr(0, text.find(" ("));
}

// Evaluates each variable once in collecting mode, so that the ranges it would read are gathered
// in ranges_, and makes areas of them. Returns true with the evaluator in monitoring mode, or
// false with it back in watch mode when there is nothing to monitor.
bool CRamMonDlg::CollectVariables() {
    auto& rows = static_cast<debugger::CWatchCtrlListRM&>(varList_->Rows());
    const int limit = RamMonAreas::kMirrorSize - varAreas_.lcdLength;
    // The mode must be set before BindContext, which captures it.
    rows.Evaluator().SetMode(debugger::EvalMode_CollectRanges);
    ranges_.SetChip(&frame_->Chip());
    ranges_.SetLimits(limit, int(varAreas_.areas.size()));
    ranges_.RemoveAll();
    items_.clear();
    for (RamMonArea& a : varAreas_.areas) a = {};
    auto build = [this](const shell::CMonitorAddr& set) {
        int total = varAreas_.lcdLength;
        size_t i = 0;
        // Ranges follow each other in the mirror behind the LCD's share. One that starts at 10H
        // with 4 bytes becomes 10H to 13H, and the next one's offset is 4 higher.
        for (const auto& r : set.Ranges()) {
            if (i >= varAreas_.areas.size()) break;
            varAreas_.areas[i++] = {r.start, r.start + r.length - 1, 1, total};
            total += r.length;
        }
    };
    bool built = false;
    const auto& top = varList_->Model().Root().children;
    for (int i = 0; i < int(top.size()); ++i) {
        const std::string name = top[size_t(i)]->cells[0].text;
        // A row can add some ranges and then fail, so the set is copied first and put back if the
        // row is not taken.
        const shell::CMonitorAddr before = ranges_;
        varList_->BindContext();
        if (!rows.EvaluateRow(i, name)) {
            ranges_ = before;
            continue;
        }
        if (ranges_.OverLimit()) {
            rows.SetRowValueText(i, "Error:Overload Monitor Space");
            if (!built) build(before);
            built = true;
            ranges_ = before;
            continue;
        }
        // RefreshVariables evaluates just the rows noted here.
        items_.push_back(i);
        rows.SetRowFlag(i, true);
    }
    if (!built) build(ranges_);
    varList_->Relayout();
    varList_->viewport()->update();
    const int total = varAreas_.GetTotalLength();
    // An LCD share keeps the result true even without variable bytes; Start deals with that case.
    if (total == 0 && varAreas_.lcdLength == 0) {
        varLabel_->setText(QString::fromStdString(PlainLabel()));
        rows.Evaluator().SetMode(debugger::EvalMode_Watch);
        return false;
    }
    // The label shows the bytes still free, the limit less what the areas take.
    varLabel_->setText(QString::fromStdString(
        plat::FormatMessageText(RamMonitorString(59), {limit - total})));
    rows.Evaluator().SetMode(debugger::EvalMode_Monitoring);
    return true;
}

void CRamMonDlg::RefreshVariables() {
    auto& rows = varList_->Rows();
    // The old texts are saved before the evaluation replaces them; MarkChangedValues needs both to
    // find the differences.
    rows.SavePreviousTexts();
    varList_->BindContext();
    const auto& top = varList_->Model().Root().children;
    // Rows may have been removed since the ranges were collected, hence the check of the index
    // below.
    for (int i : items_)
        if (i < int(top.size())) rows.EvaluateRow(i, top[size_t(i)]->cells[0].text);
    rows.MarkChangedValues();
    varList_->viewport()->update();
}

void CRamMonDlg::EndVariables() {
    varList_->Rows().Evaluator().SetMode(debugger::EvalMode_Watch);
    varLabel_->setText(QString::fromStdString(PlainLabel()));
}

void CRamMonDlg::OnTimer() {
    // The session can leave debug mode or lose its target between two ticks; the monitor then
    // stops itself.
    if (!InDebugMode()) return Stop();
    hw::CMachine* m = Target();
    if (!m) return Stop();
    if (ByVariable()) {
        // The fetch fills varMirror_ first, and the evaluation that follows reads its values from
        // there.
        hw::RamMonitorFetchRecord record = varAreas_.FetchRecord(varMirror_.data());
        m->Control(hw::kControlRamMonitorFetch, &record);
        return RefreshVariables();
    }
    // The old bytes must be copied before the fetch writes over them in the same mirror.
    for (size_t i = 0; i < areas_.areas.size(); ++i) {
        const RamMonArea& a = areas_.areas[i];
        if (a.enabled) snapshots_[i].assign(mirror_.begin() + a.offset, mirror_.begin() + a.offset + a.Length());
    }
    hw::RamMonitorFetchRecord record = areas_.FetchRecord(mirror_.data());
    m->Control(hw::kControlRamMonitorFetch, &record);
    for (size_t i = 0; i < areas_.areas.size(); ++i) {
        const RamMonArea& a = areas_.areas[i];
        if (!a.enabled) continue;
        controls::HexEditModel& model = views_[i]->Model();
        // Marks are rebuilt on every tick, one entry per byte that differs from the snapshot, so a
        // mark goes away when the byte stays the same.
        model.specials.clear();
        for (int k = 0; k < a.Length(); ++k)
            if (size_t(k) < snapshots_[i].size() && mirror_[size_t(a.offset + k)] != snapshots_[i][size_t(k)])
                model.specials.push_back({k, k, 0x0000FF, 0});
        views_[i]->viewport()->update();
        snapshots_[i].clear();
    }
}

// Escape arrives here and the window's close button in closeEvent, so both stop the monitor and
// save the settings.
void CRamMonDlg::reject() {
    Stop();
    frame_->services->session->Stores().profile.WriteInt(kSection, "TopMost", topMost_->isChecked() ? 1 : 0);
    frame_->services->session->Stores().profile.WriteInt(kSection, "Speed", speed_->value());
    QDialog::reject();
    close();
}

// The base handler would call reject, which calls close again, so the event is accepted here
// directly.
void CRamMonDlg::closeEvent(QCloseEvent* e) {
    Stop();
    frame_->services->session->Stores().profile.WriteInt(kSection, "TopMost", topMost_->isChecked() ? 1 : 0);
    frame_->services->session->Stores().profile.WriteInt(kSection, "Speed", speed_->value());
    e->accept();
}

void CRamMonDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const int w = width(), h = height();
    byVariable_->setGeometry(10, 8, 100, 22);
    byAddress_->setGeometry(120, 8, 100, 22);
    // The page ends 50 pixels above the bottom, clear of the controls: at a height of 373 it ends
    // at 323 and they begin at 333.
    page_->setGeometry(10, 36, w - 20, h - 86);
    varPage_->setGeometry(10, 36, w - 20, h - 86);
    varList_->resize(w - 20, h - 110);
    speedLabel_->setGeometry(10, h - 40, 90, 24);
    speed_->setGeometry(100, h - 40, 200, 24);
    topMost_->setGeometry(320, h - 40, 100, 24);
    start_->setGeometry(w - 110, h - 40, 100, 26);
}

} // namespace shellapp

namespace shellapp {

// Ties the monitor to the IDE: a menu command, a refresh hook for its start button, and reopening
// on a change of language.
void RegisterRamMonitor(idecore::CommandRegistry& r, const DebugWindow* f) {
    r.Add({.id = kDebugRamMonitor, .menu = "&Debug", .weight = 700, .text = "RAM &Monitor...",
           .handler = [f] { CRamMonDlg::Open(f->window); },
           .rule = [f](const idecore::FrameState& s) -> std::optional<idecore::CommandUi> {
               if (!f) return std::nullopt;
               const chipinfo::CChipInfo& chip = f->Chip();
               return std::optional(idecore::Enabled(s.debugTargetKind == 5 && !chip.m_sMcuName.empty() &&
                                                     !chip.m_bNoRamMonitor));
           }});
    r.AddSetup([f] {
        DebugSession* s = f->Session();
        if (!s) return;
        // With all bits set, the hook runs for any refresh with a nonzero mask. The dialog is
        // looked up each time, since it may have been closed or opened in between.
        s->Panes().AddPaneRefresher(0xFFFFFFFFu, [f] {
            if (CRamMonDlg* d = CRamMonDlg::Of(f->window)) d->UpdateStartButton();
        });
    });
    // The monitor builds its texts when it opens: an open one opens again in the new language.
    if (f)
        r.AddTextsChanged([f] {
            if (CRamMonDlg* monitor = CRamMonDlg::Of(f->window); monitor && monitor->isVisible()) {
                monitor->close();
                QApplication::processEvents();
                CRamMonDlg::Open(f->window);
            }
        });
}

} // namespace shellapp
