/*
 * Runs the option dialog: the entry picked in the list selects one of five stacked pages, and that
 * page edits the shared optmodel::Model directly. The pages hold pointers or indexes into the
 * model's vectors, so those vectors must not be resized while the dialog is open. A typical edit
 * changes the model, calls RefreshSelections(-1) and then shows the result again, with a flag that
 * stops the page from reacting to its own updates. A clockSource of 2 stands for the external
 * clock, other values for an ICE clock with its base and divider. OK validates the typed values,
 * builds the option image, writes the file and resets the target; Cancel does none of this.
 */
#include "fusecfg/configdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

#include "chipcfg/lexer.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace fusecfg {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The modal box can take the focus from a page's edit, and the FocusOut would start a second
// validation inside the first. The callers that validate therefore keep their busy_ flag set until
// the box is closed.
void Box(const std::string& text) { plat::MessageBox(text, "fusecfg", plat::MB_OK | plat::MB_ICONEXCLAMATION); }

// Matches both the main Return key and the keypad's Enter, which Qt reports as different keys.
bool IsEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

// The kind goes into the upper half of the tag, so kind 2 is sent as 0x00020008. The host window
// is passed as sender and receiver alike.
void SendProgressText(plat::Hwnd parent, int kind, const std::string& text) {
    if (!parent) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    std::string data = text;
    // The terminator becomes part of the data and of its size, so the receiver gets a complete C
    // string.
    data.push_back('\0');
    plat::SendCopyData(parent, parent, (static_cast<uint32_t>(kind) << 16) + 8, data);
}

// ================================================================ list page

CNoneIOItem::CNoneIOItem(CConfigDlg* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("ListPage");
    list_ = new QListWidget(this);
    list_->setObjectName("selections");
    internal_ = new QCheckBox("Internal", this);
    internal_->setObjectName("internal");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(list_);
    l->addWidget(internal_);
    // This signal also fires when the code itself clears, fills or positions the list, which is
    // why the two load methods set loading_ around their work.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { OnSelChange(row); });
    connect(internal_, &QCheckBox::clicked, this, [this] { OnInternal(); });
}

// Rebuilds the list from the selections the model allows at the moment. Because others are left
// out, a list row is not a selection index: with selections 0, 1 and 2 and number 1 not
// selectable, map_ holds 0 to 0 and 1 to 2. misc_ is cleared because OnSelChange tests it first.
void CNoneIOItem::LoadOption(optmodel::Option* o) {
    loading_ = true;
    optmodel::Model& m = dlg_->model();
    map_.clear();
    misc_ = nullptr;
    option_ = o;
    internal_->hide();
    list_->clear();
    for (size_t i = 0; i < o->selections.size(); ++i) {
        if (!m.IsSelectable(*o, o->selections[i])) continue;
        map_[list_->count()] = static_cast<int>(i);
        list_->addItem(Q(o->selections[i].description));
    }
    int row = -1;
    for (auto& [li, si] : map_)
        if (si == o->current) row = li;
    // The current selection may itself be left out of the list. The first listed selection with
    // the same value is then highlighted, as it stands for the same option setting.
    if (row < 0 && o->current >= 0 && static_cast<size_t>(o->current) < o->selections.size())
        for (auto& [li, si] : map_)
            if (o->selections[si].value == o->selections[o->current].value) {
                row = li;
                break;
            }
    // Falling back to row 0 changes the highlight alone: loading_ is still set, so nothing is
    // stored in the model.
    list_->setCurrentRow(row < 0 ? 0 : row);
    list_->setFocus();
    loading_ = false;
}

void CNoneIOItem::LoadMisc(optmodel::MiscItem* x) {
    loading_ = true;
    option_ = nullptr;
    misc_ = x;
    internal_->setVisible(plat::IEquals(x->name, "SysFreq"));
    list_->clear();
    for (const optmodel::MiscSel& s : x->selections)
        if (s.visible) list_->addItem(Q(s.text));
    list_->setCurrentRow(x->currentSel);
    list_->setFocus();
    loading_ = false;
}

// A new row is handled in one of three ways: a misc item lets the model take it, an ordinary
// option stores the mapped selection, and an option named SysFreq sets the ICE clock. Row -1,
// which an emptied list reports, is ignored.
void CNoneIOItem::OnSelChange(int row) {
    if (loading_ || row < 0) return;
    optmodel::Model& m = dlg_->model();
    if (misc_) {
        // The row needs no map here: LoadMisc lists the visible selections in order, and this call
        // counts visible ones too. Its result is not used; the call is made for what it does to
        // the item.
        m.GetMiscVisibleSelection(*misc_, row);
    } else if (option_ && !plat::IEquals(option_->name, "SysFreq")) {
        auto it = map_.find(row);
        if (it != map_.end()) m.SelectAndStore(*option_, it->second);
    } else if (option_ && m.clockSource != 2) {
        // The clicked entry does not become current: the clock follows the current selection.
        optmodel::IceClock c;
        optmodel::OptSel* s = m.GetSelection(*option_, -1, false);
        // A result of 0 means no divider was found, and the model then keeps its earlier clock. A
        // missing selection is passed on as frequency 0.
        if (optmodel::ComputeIceDivider(s ? chipcfg::ParseThousandths(s->description) : 0, &c)) {
            m.baseClock = c.base;
            m.clockSource = c.source;
            m.iceDivider = c.divider;
        }
    }
    // One choice can change what other selections allow, so the list is rebuilt after the refresh.
    // The rebuild also moves the highlight back to the model's current selection, and loading_
    // keeps it from calling this method again.
    m.RefreshSelections(-1);
    if (misc_) LoadMisc(misc_);
    else if (option_) LoadOption(option_);
}

// Unchecking goes to the external clock, source 2. Checking goes back to an ICE clock worked out
// from the misc item's frequency; if no divider results, the source stays 2.
void CNoneIOItem::OnInternal() {
    optmodel::Model& m = dlg_->model();
    bool checked = internal_->isChecked();
    if (!checked && m.clockSource != 2) {
        m.clockSource = 2;
        m.RefreshSelections(-1);
    } else if (checked && m.clockSource == 2 && misc_) {
        optmodel::IceClock c;
        if (optmodel::ComputeIceDivider(misc_->current, &c)) {
            m.baseClock = c.base;
            m.clockSource = c.source;
            m.iceDivider = c.divider;
        }
        m.RefreshSelections(-1);
    }
}

// ================================================================ bit page

CIOItem::CIOItem(CConfigDlg* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("BitPage");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    value_ = new QLineEdit(this);
    value_->setObjectName("value");
    value_->setMaximumWidth(60);
    value_->installEventFilter(this);
    grid->addWidget(value_, 1, 0);
    // Column 0 (bit 0) is the rightmost.
    for (int j = 0; j < 8; ++j) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("column%1").arg(j));
        label->setAlignment(Qt::AlignCenter);
        columnLabels_.push_back(label);
        // Bit j goes to grid column 8 - j: bit 7 to column 1 and bit 0 to column 8. Column 0 is
        // left for the value edit and column 9 for the row labels.
        grid->addWidget(label, 0, 8 - j);
    }
    radios_.resize(32);
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 8; ++j) {
            auto* r = new QRadioButton(this);
            r->setObjectName(QString("radio%1_%2").arg(j).arg(k));
            // The 32 buttons share one parent, and Qt would otherwise allow a single checked
            // button among them. The price is that code which checks one must uncheck its
            // neighbours in the column itself.
            r->setAutoExclusive(false);
            // The order, row * 8 + column, is the one radio() uses to look a button up.
            radios_[k * 8 + j] = r;
            grid->addWidget(r, 1 + k, 8 - j, Qt::AlignCenter);
            connect(r, &QRadioButton::clicked, this, [this, j, k] { OnRadio(j, k); });
        }
        auto* label = new QLabel(this);
        label->setObjectName(QString("row%1").arg(k));
        rowLabels_.push_back(label);
        grid->addWidget(label, 1 + k, 9);
    }
    auto* buttons = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString("all%1").arg(k));
        b->setAutoDefault(false);
        rowButtons_.push_back(b);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, k] { OnRowButton(k); });
    }
    grid->addLayout(buttons, 5, 0, 1, 10);
    grid->setRowStretch(6, 1);
}

// first is the index of the group's first option in the model; the group's other options follow it
// there. The entry name is kept for looking up bits in the list of those not open.
void CIOItem::LoadGroup(size_t first, const std::string& entryName) {
    first_ = first;
    entry_ = entryName;
    Reload();
}

// Lays the group's options out over eight bit columns, with w as the next option and running as
// the next bit number. A column belongs to option w if its mask fits the column and it is of the
// same group. With baseIndex 2, bitCount 2 and masks 0x0004 and 0x0008, columns 0 and 1 are
// hidden, columns 2 and 3 get the labels 2 and 3, and the rest are hidden since running has
// reached 4.
void CIOItem::Reload() {
    optmodel::Model& m = dlg_->model();
    DialogContext& c = dlg_->context();
    if (first_ >= m.options.size()) return;
    const optmodel::Option& o0 = m.options[first_];
    int rows = static_cast<int>(std::min<size_t>(o0.selections.size(), 4));
    for (int k = 0; k < 4; ++k) {
        bool shown = k < rows;
        rowLabels_[k]->setVisible(shown);
        rowButtons_[k]->setVisible(shown);
        if (!shown) continue;
        rowLabels_[k]->setText(Q(o0.selections[k].description));
        rowButtons_[k]->setText(Q(StrFormat(15, {o0.selections[k].description})));
    }
    // A kIoItem option has one mask bit per pin, the other kind a pair, one in each byte. For
    // column 3 the masks are 0x0008 and 0x0808.
    uint16_t base = o0.type == optmodel::kIoItem ? 0x0001 : 0x0101;
    size_t w = first_;
    int running = o0.baseIndex;
    for (int j = 0; j < 8; ++j) {
        const optmodel::Option* o = w < m.options.size() ? &m.options[w] : nullptr;
        bool owns = o && o->mask == static_cast<uint16_t>(base << j) && running < o->baseIndex + o->bitCount &&
                    o->baseIndex == o0.baseIndex;
        // A bit that is not open loses its column but still uses up its option and its number.
        // Without the two increments the pins after it would be matched with the wrong option.
        if (owns && c.notOpen && c.notOpen->IsBitListed(entry_, 1u << j, c.internalSite)) {
            for (int k = 0; k < 4; ++k) radio(j, k)->hide();
            columnLabels_[j]->clear();
            ++running;
            ++w;
        } else if (owns) {
            for (int k = 0; k < 4; ++k) {
                QRadioButton* r = radio(j, k);
                if (static_cast<size_t>(k) >= o->selections.size()) continue;
                r->show();
                r->setEnabled(o->selections[k].visible != 0);
                r->setChecked(k == o->current);
            }
            columnLabels_[j]->setText(QString::number(running));
            ++running;
            ++w;
        } else {
            for (int k = 0; k < 4; ++k) {
                radio(j, k)->setChecked(false);
                radio(j, k)->hide();
            }
            columnLabels_[j]->clear();
        }
    }
    // The first option decides how many rows the group has, so buttons below that are hidden even
    // if a later option has more selections.
    for (int k = rows; k < 4; ++k)
        for (int j = 0; j < 8; ++j) radio(j, k)->hide();
    // Moving the focus off the value edit raises its FocusOut, which leads to TakeValueEdit; busy_
    // ends that loop when the reload came from there.
    setFocus();
    UpdateValueEdit();
}

// Collects the columns that Reload left showing, judged by their top button; columns 2 and 3 give
// 0x000C. isHidden tells whether the button itself was hidden, whereas isVisible would also be
// false while the page or dialog is not on screen.
uint16_t CIOItem::VisibleMask() const {
    uint16_t mask = 0;
    for (int j = 0; j < 8; ++j)
        if (!radio(j, 0)->isHidden()) mask = static_cast<uint16_t>(mask | 1u << j);
    return mask;
}

// Shows the low byte in hexadecimal with a trailing H, so 0x0C appears as CH. first_ must be a
// valid index; Reload has checked that before it calls this.
void CIOItem::UpdateValueEdit() {
    optmodel::Model& m = dlg_->model();
    const optmodel::Option& o0 = m.options[first_];
    uint16_t v = m.GetOptionBits(o0.offset, VisibleMask());
    value_->setText(Q(plat::StrPrintf("%XH", static_cast<unsigned>(v & 0xFF))));
}

// Finds the option of the clicked column by its distance from the first option's column. If the
// first mask is 0x0004, p is 2 and a click in column 3 goes to option first_ + 1. This relies on
// the options of a group standing in neighbouring columns.
void CIOItem::OnRadio(int j, int k) {
    optmodel::Model& m = dlg_->model();
    const optmodel::Option& o0 = m.options[first_];
    uint16_t base = o0.type == optmodel::kIoItem ? 0x0001 : 0x0101;
    int p = 0;
    while (p < 7 && static_cast<uint16_t>(base << p) != o0.mask) ++p;
    long at = static_cast<long>(first_) + (j - p);
    if (at < 0 || static_cast<size_t>(at) >= m.options.size()) return;
    m.SelectAndStore(m.options[at], k);
    m.RefreshSelections(-1);
    // The reload sets the column's buttons from the stored selection, which also unchecks the one
    // chosen before.
    Reload();
}

// Gives selection k to the group's pins one after another, each through OnRadio as if it had been
// clicked. The model is therefore refreshed and the page reloaded after each pin.
void CIOItem::OnRowButton(int k) {
    optmodel::Model& m = dlg_->model();
    const optmodel::Option& o0 = m.options[first_];
    uint16_t base = o0.type == optmodel::kIoItem ? 0x0001 : 0x0101;
    size_t w = first_;
    size_t end = first_ + static_cast<size_t>(std::max(o0.bitCount, 0));
    for (int j = 0; j < 8 && w < end && w < m.options.size(); ++j) {
        const optmodel::Option& o = m.options[w];
        if (!(o.mask & static_cast<uint16_t>(base << j))) continue;
        // A pin that lacks this selection, cannot take it at the moment or has a hidden column
        // keeps its setting. w still moves on below, so the next column meets its own option.
        if (static_cast<size_t>(k) < o.selections.size() && o.selections[k].visible && !radio(j, 0)->isHidden()) {
            for (int r = 0; r < 4; ++r) radio(j, r)->setChecked(false);
            radio(j, k)->setChecked(true);
            OnRadio(j, k);
        }
        ++w;
    }
}

// Writes the typed number straight into the option bits and then brings the selections and buttons
// into line. The visible mask is passed along so that bits without a column on the page are not
// part of the write.
void CIOItem::TakeValueEdit() {
    if (busy_) return;
    busy_ = true;
    optmodel::Model& m = dlg_->model();
    if (first_ < m.options.size()) {
        uint32_t v = ParseValueText(S(value_->text()));
        m.SetOptionBits(m.options[first_].offset, VisibleMask(), static_cast<uint16_t>(v));
        // The bits were written without going through a selection, and Reload checks the buttons
        // by each option's current one, so the selections have to be synced first.
        m.SyncAllSelections();
        Reload();
    }
    busy_ = false;
}

bool CIOItem::eventFilter(QObject* o, QEvent* e) {
    if (o == value_ && IsEnter(e)) {
        TakeValueEdit();
        // Enter is used up here; passed on, it would reach the dialog, which moves the focus to
        // the entry list.
        return true;
    }
    // Leaving the edit takes its value as Enter does, but not when the focus is lost because the
    // page is no longer visible.
    if (o == value_ && e->type() == QEvent::FocusOut && isVisible()) TakeValueEdit();
    return QWidget::eventFilter(o, e);
}

// ================================================================ system frequency page

CFreq::CFreq(CConfigDlg* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("FreqPage");
    edit_ = new QLineEdit(this);
    edit_->setObjectName("frequency");
    edit_->installEventFilter(this);
    internal_ = new QCheckBox("Internal (Use ICE on-board crystal)", this);
    internal_->setObjectName("internal");
    auto* l = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(edit_);
    row->addWidget(new QLabel("KHz", this));
    l->addLayout(row);
    l->addWidget(internal_);
    l->addWidget(new QLabel("(for setting the ICE emulation)", this));
    l->addStretch(1);
    // clicked comes from the user alone. Load can call setChecked without starting the clock
    // switch in OnInternal.
    connect(internal_, &QCheckBox::clicked, this, [this] { OnInternal(); });
}

void CFreq::Load(optmodel::MiscItem* x) {
    item_ = x;
    Show(x->current);
    internal_->setChecked(dlg_->model().clockSource != 2);
    edit_->setFocus();
}

void CFreq::Show(int32_t hz) { edit_->setText(Q(optmodel::FormatThousandths(hz))); }

// Takes the typed frequency into the item and the clock settings into the model. It runs when the
// edit loses the focus and again on OK, where the page may never have been opened; item_ is then
// null and the clock is worked out from the stored SysFreq.
void CFreq::Validate() {
    optmodel::Model& m = dlg_->model();
    int hostKind = dlg_->context().hostKind;
    if (!item_) {
        // There is nothing to work out for an external clock, and host kind 8 gets no base and
        // divider settings here.
        if (m.clockSource == 2 || hostKind == 8) return;
        if (optmodel::MiscItem* x = m.FindMisc("SysFreq")) {
            optmodel::IceClock c;
            if (int32_t g = optmodel::ComputeIceDivider(x->current, &c)) {
                x->current = g;
                m.baseClock = c.base;
                m.clockSource = c.source;
                m.iceDivider = c.divider;
            }
        }
        return;
    }
    if (busy_) return;
    busy_ = true;
    // The edit shows KHz with up to three decimals and the model counts in Hz, so 4000 is read as
    // 4000000.
    int32_t a = chipcfg::ParseThousandths(S(edit_->text()));
    optmodel::MiscSel* sel = m.GetMiscSelection(*item_, -1);
    int32_t lo = sel ? sel->minimum : 0, hi = sel ? sel->maximum : 0;
    bool ice = m.clockSource != 2;
    // Outside the range the typed number is never stored as it stands. With the external clock
    // this happens without a box, and the item keeps its earlier frequency.
    if (a < lo || a > hi) {
        if (ice) {
            Box(StrFormat(6, {optmodel::FormatThousandths(lo), optmodel::FormatThousandths(hi)}));
            NearestResult r = NearestFrequency(item_->current, lo, hi);
            item_->current = r.frequency;
            Show(r.frequency);
            m.baseClock = r.clock.base;
            m.clockSource = r.clock.source;
            m.iceDivider = r.clock.divider;
            edit_->setFocus();
        }
        busy_ = false;
        return;
    }
    if (ice && hostKind == 8) {
        // A USB ICE divides 24 MHz by a whole number. For 5000 KHz the nearest divider is 5, which
        // gives 4800 KHz; the edit shows this figure and the user is told.
        int32_t g = UsbIceFrequency(a);
        if (g != a) {
            Show(g);
            Box(StrFormat(5, {optmodel::FormatThousandths(g)}));
            edit_->setFocus();
            a = g;
        }
    } else if (ice) {
        optmodel::IceClock settings;
        int32_t g = optmodel::ComputeIceDivider(a, &settings);
        if (g != a) {
            // The frequency the divider yields is preferred, but it may fall outside the range the
            // voltage allows. In that case the nearest achievable one inside the range is taken.
            int32_t chosen = g >= lo && g <= hi ? g : NearestFrequency(a, lo, hi).frequency;
            Show(chosen);
            edit_->setFocus();
            Box(StrFormat(5, {optmodel::FormatThousandths(chosen)}));
            a = chosen;
        }
        m.baseClock = settings.base;
        m.clockSource = settings.source;
        m.iceDivider = settings.divider;
    }
    item_->current = a;
    // Which selections are allowed can depend on the frequency, so the model is refreshed once the
    // new value is stored.
    m.RefreshSelections(-1);
    busy_ = false;
}

void CFreq::OnInternal() {
    optmodel::Model& m = dlg_->model();
    if (!item_) return;
    if (internal_->isChecked()) {
        // In mode 4 the user may choose the clock but not the frequency, so the edit stays locked.
        // CConfigDlg::OnSelChange applies the same rule when the page opens.
        edit_->setEnabled(m.sysFreqMode != 4);
        if (m.clockSource == 2) {
            optmodel::MiscSel* sel = m.GetMiscSelection(*item_, -1);
            int32_t lo = sel ? sel->minimum : 0, hi = sel ? sel->maximum : 0;
            // A frequency of 0 means none has been set; the lower bound gives the divider
            // calculation something to start from.
            if (item_->current == 0) {
                item_->current = lo;
                Show(lo);
            }
            optmodel::IceClock settings;
            int32_t b = optmodel::ComputeIceDivider(item_->current, &settings);
            if (b != item_->current) {
                int32_t shown = b;
                if (b < lo || b > hi) {
                    shown = NearestFrequency(b, lo, hi).frequency;
                    Show(shown);
                } else {
                    item_->current = b;
                    Show(b);
                    edit_->setFocus();
                }
                Box(StrFormat(5, {optmodel::FormatThousandths(shown)}));
            }
            m.baseClock = settings.base;
            m.clockSource = settings.source;
            m.iceDivider = settings.divider;
            m.RefreshSelections(-1);
        }
    } else {
        // The item keeps its frequency while the external clock is in use, and checking the box
        // again starts from it.
        edit_->setEnabled(false);
        if (m.clockSource != 2) {
            m.clockSource = 2;
            m.RefreshSelections(-1);
        }
    }
}

bool CFreq::eventFilter(QObject* o, QEvent* e) {
    // Enter is not caught on this page. It reaches the dialog, which gives the focus to the entry
    // list, and the FocusOut this causes runs the validation.
    if (o == edit_ && e->type() == QEvent::FocusOut && item_ && isVisible()) Validate();
    return QWidget::eventFilter(o, e);
}

// ================================================================ system voltage page

CVolt::CVolt(CConfigDlg* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("VoltPage");
    edit_ = new QLineEdit(this);
    edit_->setObjectName("voltage");
    edit_->installEventFilter(this);
    external_ = new QCheckBox("External", this);
    external_->setObjectName("external");
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel("(for choosing the SysFreq range)", this));
    auto* row = new QHBoxLayout;
    row->addWidget(edit_);
    row->addWidget(new QLabel("V", this));
    l->addLayout(row);
    l->addWidget(external_);
    l->addStretch(1);
    connect(external_, &QCheckBox::clicked, this, [this] { OnExternal(); });
}

// Offers an external supply on connection kind 5, if the chip's cdrom field is 0 and the adapter
// is none of the models tested. Flags 7 are bits 1, 2 and 4, which cover models 0 to 2. It has to
// run before LoadVoltage, which reads the box set here.
void CVolt::PageShown() {
    DialogContext& c = dlg_->context();
    bool offered = c.machine && c.machine->ConnectionKind() == 5 &&
                   (!c.checkAdapterModel || c.checkAdapterModel(7) == 0) && dlg_->model().program.cdrom == 0;
    external_->setVisible(offered);
    external_->setChecked(offered);
}

// A stored voltage of 0 means an external supply. With a target connected and the box unchecked, a
// 0 is first replaced by the item's default. An LDO chip shows the box checked and locks both
// controls.
void CVolt::LoadVoltage(optmodel::MiscItem* x) {
    optmodel::Model& m = dlg_->model();
    DialogContext& c = dlg_->context();
    bool external = external_->isChecked();
    if (!external && x->current == 0 && c.isConnected && c.isConnected()) x->current = x->defaultValue;
    item_ = x;
    external_->setEnabled(true);
    edit_->setEnabled(true);
    if (m.ldo) {
        external = true;
        external_->setEnabled(false);
        edit_->setEnabled(false);
    } else if (x->current == 0) {
        external = true;
        edit_->setEnabled(false);
    } else {
        external = false;
    }
    // This comes after the LDO case because it overrules it: such a chip always gets a voltage of
    // its own, with the edit open and the default in place of 0.
    if (m.program.cdrom) {
        if (x->current == 0) x->current = x->defaultValue;
        external = false;
        edit_->setEnabled(true);
    }
    external_->setChecked(external);
    edit_->setText(Q(optmodel::FormatThousandths(x->current)));
    setFocus();
}

void CVolt::OnExternal() {
    if (!item_) return;
    optmodel::Model& m = dlg_->model();
    if (external_->isChecked()) {
        item_->current = 0;
        m.RefreshSelections(-1);
        edit_->setText(Q(optmodel::FormatThousandths(0)));
        edit_->setEnabled(false);
    } else {
        // Unchecking goes back to the item's default and not to the voltage typed earlier, since
        // checking the box overwrote that with 0.
        item_->current = item_->defaultValue;
        m.RefreshSelections(-1);
        edit_->setText(Q(optmodel::FormatThousandths(item_->current)));
        edit_->setEnabled(true);
    }
}

// Tells the user and puts the stored voltage back into the edit, leaving the model as it was.
// item_ must be set, and busy_ must still be on so that the focus changes do not validate again.
void CVolt::Refuse(const std::string& message) {
    Box(message);
    edit_->setText(Q(optmodel::FormatThousandths(item_->current)));
    edit_->setFocus();
}

// Checks the typed voltage, counted in millivolts, so 3.3 is read as 3300. Without an item the
// page was never opened and nothing is done, which lets accept call it in any case.
void CVolt::ValidateVoltage() {
    if (!item_ || busy_) return;
    busy_ = true;
    optmodel::Model& m = dlg_->model();
    DialogContext& c = dlg_->context();
    int32_t a = chipcfg::ParseThousandths(S(edit_->text()));
    optmodel::MiscSel* sel = m.GetMiscSelection(*item_, -1);
    int32_t lo = sel ? sel->minimum : 0, hi = sel ? sel->maximum : 0;
    if (external_->isChecked()) {
        a = 0;
    } else {
        // Flags 14 are bits 2, 4 and 8, the adapter models 1 to 4. With one of these attached, 3.3
        // V and 5 V are the two voltages accepted, and the selection's own range is not consulted.
        bool fixed = c.isAdapterAttached && c.isAdapterAttached() && c.checkAdapterModel && c.checkAdapterModel(14) == 1;
        bool valid = fixed ? (a == 3300 || a == 5000) : (a >= lo && a <= hi);
        if (!valid) {
            Refuse(fixed ? StrFormat(76, {"3.300", "5.000"})
                         : StrFormat(6, {optmodel::FormatThousandths(lo), optmodel::FormatThousandths(hi)}));
            busy_ = false;
            return;
        }
        // An EV chip has limits of its own on top of the range above, from 1.4 V to 5.8 V
        // inclusive.
        if (m.evFlag && (a < 1400 || a > 5800)) {
            Refuse(Str(8));
            busy_ = false;
            return;
        }
    }
    item_->current = a;
    m.RefreshSelections(-1);
    edit_->setText(Q(optmodel::FormatThousandths(a)));
    busy_ = false;
}

bool CVolt::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && e->type() == QEvent::FocusOut && isVisible()) ValidateVoltage();
    return QWidget::eventFilter(o, e);
}

// ================================================================ ICE HIRC trim page

CTrim::CTrim(CConfigDlg* dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName("TrimPage");
    auto make = [this](const char* name) {
        auto* b = new QScrollBar(Qt::Horizontal, this);
        b->setObjectName(name);
        b->setSingleStep(1);
        b->setPageStep(5);
        b->installEventFilter(this);
        return b;
    };
    flat_ = make("flat");
    fine_ = make("fine");
    flatEdit_ = new QLineEdit(this);
    flatEdit_->setObjectName("flatValue");
    fineEdit_ = new QLineEdit(this);
    fineEdit_->setObjectName("fineValue");
    flatEdit_->installEventFilter(this);
    fineEdit_->installEventFilter(this);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Flat tuning", this), 0, 0);
    g->addWidget(flatEdit_, 0, 2);
    g->addWidget(flat_, 1, 0, 1, 3);
    g->addWidget(new QLabel("Min", this), 2, 0);
    g->addWidget(new QLabel("Max", this), 2, 2, Qt::AlignRight);
    g->addWidget(new QLabel("Fine tuning", this), 3, 0);
    g->addWidget(fineEdit_, 3, 2);
    g->addWidget(fine_, 4, 0, 1, 3);
    g->addWidget(new QLabel("Min", this), 5, 0);
    g->addWidget(new QLabel("Max", this), 5, 2, Qt::AlignRight);
    g->setRowStretch(6, 1);
    connect(flat_, &QScrollBar::actionTriggered, this, [this](int a) { OnAction(flat_, a); });
    connect(fine_, &QScrollBar::actionTriggered, this, [this](int a) { OnAction(fine_, a); });
}

// Prepares the page for the trim entry whose code matches the selector bits, or for the first
// entry if none does. It ends with a full download, so merely choosing this page resets the target
// and loads it.
void CTrim::SetUp() {
    DialogContext& c = dlg_->context();
    optmodel::Model& m = dlg_->model();
    if (!c.iceTrim || c.trim.entries.empty()) return;
    // The trim record counts in words while the model takes byte offsets, hence the factor of 2:
    // index 5 is offset 10.
    uint16_t selector = m.GetOptionBits(c.trim.selectorIndex * 2, c.trim.selectorMask);
    c.trimSel = 0;
    for (size_t i = 0; i < c.trim.entries.size(); ++i)
        if (c.trim.entries[i].code == selector) {
            c.trimSel = static_cast<int>(i);
            break;
        }
    const TrimEntry& t = c.trim.entries[c.trimSel];
    int lo, hi;
    TrimRange(t.flatMask, &lo, &hi);
    flat_->setRange(lo, hi);
    TrimRange(t.fineMask, &lo, &hi);
    fine_->setRange(lo, hi);
    // ApplyOptionsToImage may overwrite the two trim words, so they are read before it and written
    // back after it. Decoding then uses the saved copies.
    uint16_t flatWord = m.GetOptionBits(t.flatIndex * 2, 0xFFFF);
    uint16_t fineWord = m.GetOptionBits(t.fineIndex * 2, 0xFFFF);
    m.ApplyOptionsToImage();
    m.SetOptionBits(t.flatIndex * 2, 0xFFFF, flatWord);
    m.SetOptionBits(t.fineIndex * 2, 0xFFFF, fineWord);
    flatValue_ = DecodeTrim(static_cast<uint8_t>(flatWord & t.flatMask), t.flatMask);
    fineValue_ = DecodeTrim(static_cast<uint8_t>(fineWord & t.fineMask), t.fineMask);
    ShowValues();
    // The ranges must be in place by now, as the bar clamps its value to them. setValue raises no
    // actionTriggered, so OnAction does not run here.
    flat_->setValue(flatValue_);
    fine_->setValue(fineValue_);
    EndScroll();
}

void CTrim::ShowValues() {
    flatEdit_->setText(QString::number(flatValue_));
    fineEdit_->setText(QString::number(fineValue_));
}

// Writes both trim values into the image, replacing just the bits of their masks. It does nothing
// until SetUp has chosen an entry, as trimSel starts at -1.
void CTrim::SaveTrimValues() {
    DialogContext& c = dlg_->context();
    if (c.trimSel < 0 || static_cast<size_t>(c.trimSel) >= c.trim.entries.size()) return;
    optmodel::Model& m = dlg_->model();
    const TrimEntry& t = c.trim.entries[c.trimSel];
    uint16_t flatWord = m.GetOptionBits(t.flatIndex * 2, 0xFFFF);
    m.SetOptionBits(t.flatIndex * 2, 0xFFFF, WriteTrimField(flatWord, flatValue_, t.flatMask));
    // This word is read after the flat value has been written. If both fields share a word, an
    // earlier copy would undo that write.
    uint16_t fineWord = m.GetOptionBits(t.fineIndex * 2, 0xFFFF);
    m.SetOptionBits(t.fineIndex * 2, 0xFFFF, WriteTrimField(fineWord, fineValue_, t.fineMask));
}

// Qt raises this signal before the bar takes its new value, so the position set here is the one
// that counts. Going to either end is treated as a single step. A page step is 5: from 13 with a
// maximum of 15 it gives 18, clamped to 15.
void CTrim::OnAction(QScrollBar* bar, int action) {
    int pos = bar->value();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: case QAbstractSlider::SliderToMinimum: pos -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: case QAbstractSlider::SliderToMaximum: pos += 1; break;
    case QAbstractSlider::SliderPageStepSub: pos -= 5; break;
    case QAbstractSlider::SliderPageStepAdd: pos += 5; break;
    default: pos = bar->sliderPosition(); break;
    }
    pos = std::clamp(pos, bar->minimum(), bar->maximum());
    bar->setSliderPosition(pos);
    // Page moves take effect when the scroll ends.
    if (action == QAbstractSlider::SliderPageStepSub || action == QAbstractSlider::SliderPageStepAdd) return;
    (bar == flat_ ? flatValue_ : fineValue_) = pos;
    ShowValues();
    SaveTrimValues();
}

// The values are saved first because the download writes its option file from the model.
void CTrim::EndScroll() {
    SaveTrimValues();
    DownloadCycle();
}

// Loads the current options into the target and starts the test program: reset, option file
// through quickLoad, program, second reset, start. It blocks the user interface meanwhile,
// including resetWaitMs after each reset. The page is disabled and cycling_ turns away a nested
// call.
void CTrim::DownloadCycle() {
    if (cycling_) return;
    cycling_ = true;
    DialogContext& c = dlg_->context();
    optmodel::Model& m = dlg_->model();
    setEnabled(false);
    auto reset = [&] {
        if (c.machine) c.machine->PowerOnReset();
        if (c.resetWaitMs > 0) QThread::msleep(c.resetWaitMs);
    };
    reset();
    std::string temp = plat::CreateTempFile("fusecfg", ".opt");
    if (!temp.empty()) m.WriteOptionFile(temp);
    std::string command =
        plat::StrPrintf("/HIDE=%08X /MCU=%s \"%s\"", c.parent, m.bodyName.c_str(), temp.c_str());
    // A result of 0 is success, and a missing quickLoad counts as that, so the steps after it
    // still run. With another result the test program is not loaded and emulation is not started.
    int result = c.quickLoad ? c.quickLoad(command) : 0;
    if (result == 0) {
        DownloadTestProgram();
        reset();
        if (c.machine) c.machine->StartEmulation();
    }
    // The temporary file has to exist until quickLoad has returned, as the command refers to it by
    // name.
    if (!temp.empty()) std::remove(temp.c_str());
    setEnabled(true);
    cycling_ = false;
}

void CTrim::DownloadTestProgram() {
    DialogContext& c = dlg_->context();
    SendProgressText(c.parent, 2, "Download Program...");
    std::vector<uint16_t> words = TrimTestProgram(dlg_->model().program);
    if (words.empty()) {
        SendProgressText(c.parent, 2, "Error: PAC and PA not found!");
        return;
    }
    if (c.machine) c.machine->DownloadCode(words);
    SendProgressText(c.parent, 2, "OK");
}

void CTrim::TakeEdits() {
    // Text that is no number is read as 0 and then clamped, so it ends up as the value of the
    // range closest to 0.
    flatValue_ = std::clamp(flatEdit_->text().toInt(), flat_->minimum(), flat_->maximum());
    fineValue_ = std::clamp(fineEdit_->text().toInt(), fine_->minimum(), fine_->maximum());
    ShowValues();
    flat_->setValue(flatValue_);
    fine_->setValue(fineValue_);
    EndScroll();
    dlg_->entries()->setFocus();
}

bool CTrim::eventFilter(QObject* o, QEvent* e) {
    if ((o == flatEdit_ || o == fineEdit_) && IsEnter(e)) {
        TakeEdits();
        return true;
    }
    if ((o == flat_ || o == fine_) && (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease)) {
        // A key held down sends repeated releases. Skipping them leaves one download for the real
        // release instead of one per repeat.
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->isAutoRepeat())
            return QWidget::eventFilter(o, e);
        (o == flat_ ? flatValue_ : fineValue_) = static_cast<QScrollBar*>(o)->value();
        ShowValues();
        // Releasing the mouse or key is what makes page steps count; single steps were saved
        // already but are downloaded here too.
        EndScroll();
    }
    return QWidget::eventFilter(o, e);
}

// ================================================================ the dialog

CConfigDlg::CConfigDlg(DialogContext& context, QWidget* parent) : QDialog(parent), c_(context) {
    setObjectName("ConfigDialog");
    setWindowTitle("QCONFIG");
    QFont f("Arial", 10);
    setFont(f);
    list_ = new QListWidget(this);
    list_->setObjectName("entries");
    list_->setMinimumWidth(220);
    name_ = new QLabel(this);
    name_->setObjectName("name");
    description_ = new QLabel(this);
    description_->setObjectName("description");
    description_->setWordWrap(true);
    version_ = new QLabel(this);
    version_->setObjectName("version");
    ok_ = new QPushButton("&OK", this);
    ok_->setObjectName("ok");
    cancel_ = new QPushButton("&Cancel", this);
    cancel_->setObjectName("cancel");
    for (QPushButton* b : {ok_, cancel_}) {
        // A button without autodefault passes Enter on to the dialog, where PageKey clicks the one
        // that has the focus.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* pages = new QWidget(this);
    pages->setObjectName("pages");
    pages->setMinimumSize(420, 220);
    auto* stack = new QGridLayout(pages);
    stack->setContentsMargins(0, 0, 0, 0);
    // The pages get a dialog that is still being built. That works because their constructors just
    // store the pointer; the model is first used when an entry is loaded.
    bitPage_ = new CIOItem(this, pages);
    listPage_ = new CNoneIOItem(this, pages);
    freqPage_ = new CFreq(this, pages);
    voltPage_ = new CVolt(this, pages);
    trimPage_ = new CTrim(this, pages);
    for (QWidget* p : std::initializer_list<QWidget*>{bitPage_, listPage_, freqPage_, voltPage_, trimPage_}) {
        // The five pages share one grid cell, so no more than one may be shown at a time; ShowOnly
        // keeps to that.
        stack->addWidget(p, 0, 0);
        p->hide();
    }
    auto* right = new QVBoxLayout;
    right->addWidget(name_);
    right->addWidget(description_);
    right->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(version_);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    // The filter sits on the application so that it sees Alt keys before whichever child has the
    // focus. The destructor takes it off again.
    qApp->installEventFilter(this);
}

CConfigDlg::~CConfigDlg() { qApp->removeEventFilter(this); }

// Fills the entry list and gathers the chip's warnings. Entries are appended without clearing the
// list, so this is meant to run once per dialog.
bool CConfigDlg::Initialise() {
    optmodel::Model& m = model();
    setWindowTitle(Q(c_.caption));
    version_->setText(Q(c_.versionLine));
    ListContext lc;
    lc.internalSite = c_.internalSite;
    lc.partialInfo = c_.partialInfo;
    lc.connectionKind = c_.machine ? c_.machine->ConnectionKind() : -1;
    lc.notOpen = c_.notOpen;
    lc.open = c_.open;
    for (size_t i : ShownEntries(m, lc)) list_->addItem(Q(m.display[i].name));

    // The key picks the warnings for the attached EV chip, found by chip id on host kind 8 and by
    // I/O board otherwise. It stays -1 without a target or after a failed read.
    int32_t key = -1;
    if (c_.machine) {
        if (c_.hostKind == 8) {
            uint16_t id = 0;
            if (c_.readRealChipId && c_.readRealChipId(&id)) key = WarningKeyForChipId(m, id);
        } else {
            uint8_t id = 0;
            if (c_.machine->ReadIoBoardId(&id)) key = WarningKeyForIoBoard(m, id);
        }
    }
    auto it = m.warnings.find(key);
    // A chip without warnings of its own gets the general ones, which are stored under -1.
    if (it == m.warnings.end()) it = m.warnings.find(-1);
    warnTexts_.clear();
    warnDocs_.clear();
    if (it != m.warnings.end()) {
        warnTexts_ = it->second.texts;
        for (const std::string& d : it->second.companions) warnDocs_.push_back(FindDocument(d, c_.docDir, LanguageLetter()));
    }
    if (c_.iceTrim) list_->addItem("ICE_HIRC Trim");
    return !warnTexts_.empty();
}

int CConfigDlg::Run() {
    if (Initialise()) {
        CWarning w(c_, parentWidget());
        for (const std::string& t : warnTexts_) w.AddMessage(t);
        for (const std::string& d : warnDocs_) w.AddDocument(d);
        w.exec();
    }
    // reject ends with 2 and accept with 1, the value of QDialog::Accepted, so closing the window
    // counts as Cancel.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CConfigDlg::ShowOnly(QWidget* page) {
    for (QWidget* p : std::initializer_list<QWidget*>{bitPage_, listPage_, freqPage_, voltPage_, trimPage_})
        if (p != page) p->hide();
    page->show();
}

void CConfigDlg::SelectEntry(const QString& name) {
    // MatchFixedString compares the whole text without regard to case. If nothing matches, the
    // selection stays as it is.
    auto found = list_->findItems(name, Qt::MatchFixedString);
    if (!found.isEmpty()) list_->setCurrentItem(found.front());
}

// Finds the display entry by its name and opens the page for its type; with equal names the first
// one wins. The trim entry is not in the display list and is recognised by its text.
void CConfigDlg::OnSelChange() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    std::string text = S(item->text());
    optmodel::Model& m = model();
    const optmodel::DisplayEntry* e = nullptr;
    for (const optmodel::DisplayEntry& d : m.display)
        if (plat::IEquals(d.name, text)) {
            e = &d;
            break;
        }
    if (!e) {
        if (text != "ICE_HIRC Trim") return;
        ShowOnly(trimPage_);
        name_->setText("ICE_HIRC Trim");
        description_->setText("ICE_HIRC Trim");
        trimPage_->SetUp();
        return;
    }
    trimPage_->hide();
    name_->setText(Q(e->name));
    // A misc item keeps its description as the chip file quotes it; it is shown as the options'
    // are, without the quotes.
    std::string description = e->description;
    if (description.size() >= 2 && description.front() == '\'' && description.back() == '\'')
        description = description.substr(1, description.size() - 2);
    description_->setText(Q(description));
    switch (e->type) {
    case optmodel::kNonIoItem: case optmodel::kNonTypeinMode: case optmodel::kMultipleMode:
        ShowOnly(listPage_);
        if (e->misc) listPage_->LoadMisc(&m.misc[e->index]);
        else listPage_->LoadOption(&m.options[e->index]);
        break;
    case optmodel::kIoItem: case optmodel::kIo2Item:
        ShowOnly(bitPage_);
        bitPage_->LoadGroup(e->index, e->name);
        break;
    default:
        if (!e->misc) break;
        if (plat::IEquals(e->name, "SysFreq")) {
            ShowOnly(freqPage_);
            if (m.sysFreqMode == 2) {
                freqPage_->internal()->setChecked(false);
                freqPage_->internal()->setEnabled(false);
            }
            freqPage_->Load(&m.misc[e->index]);
            // The edit follows the box, which Load has just set from the clock source, so this has
            // to come after it.
            freqPage_->edit()->setEnabled(freqPage_->internal()->isChecked());
            if (m.sysFreqMode == 4) {
                freqPage_->internal()->setEnabled(true);
                freqPage_->edit()->setEnabled(false);
            }
        } else if (plat::IEquals(e->name, "SysVolt")) {
            ShowOnly(voltPage_);
            // PageShown decides on the External box and LoadVoltage then reads it, so the two
            // calls cannot change places.
            voltPage_->PageShown();
            voltPage_->LoadVoltage(&m.misc[e->index]);
        }
        break;
    }
}

// Validates both edits first, as a value may still be in a field that has not lost the focus. The
// trim values must follow ApplyOptionsToImage, which could overwrite them, and come before the
// file is written. A failed write is reported, but the dialog still resets the target and closes
// with 1.
void CConfigDlg::accept() {
    freqPage_->Validate();
    voltPage_->ValidateVoltage();
    optmodel::Model& m = model();
    m.ApplyOptionsToImage();
    if (c_.iceTrim) trimPage_->SaveTrimValues();
    if (!m.WriteOptionFile(c_.optionFile)) optmodel::ReportLibraryError(m.lastError, &m);
    if (c_.machine) c_.machine->PowerOnReset();
    done(1);
}

// No file is written, but changes the pages have already made remain in the model that the caller
// passed in.
void CConfigDlg::reject() { done(2); }

void CConfigDlg::PageKey(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        reject();
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter on a focused button presses it; anywhere else it gives the focus to the list.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) b->click();
        else list_->setFocus();
    }
}

void CConfigDlg::keyPressEvent(QKeyEvent* e) {
    // These keys are kept from QDialog, whose own handling of Enter would look for a default
    // button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        PageKey(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool CConfigDlg::eventFilter(QObject* o, QEvent* e) {
    // Keys pressed with Alt are the dialog's own: print, self-checks, or nothing.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == this) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & Qt::AltModifier) {
            // One keystroke arrives first as ShortcutOverride and then as KeyPress. Acting on the
            // second alone, and not on repeats, runs the report or the checks once.
            if (e->type() == QEvent::KeyPress && !k->isAutoRepeat()) {
                if (k->key() == Qt::Key_P) PrintReport();
                else if (k->key() == Qt::Key_S) model().RunOptionChecks();
            }
            // Accepting the ShortcutOverride keeps Qt from matching shortcuts, so Alt+O and Alt+C
            // do not press the OK and Cancel buttons.
            e->accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Prints the model as it is in memory, including choices not yet saved to the file. Text still
// being typed in an edit is not part of it.
void CConfigDlg::PrintReport() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Clearing the options removes extras such as the page range, which PrintOptionReport is not
    // told about.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    if (dialog.exec() != QDialog::Accepted) return;
    PrintOptionReport(model(), &printer);
}

} // namespace fusecfg
