/*
 * Shows the state of a debugged target in dock panes, one set per window, kept in a map keyed by
 * the window object. The panes reach the session, chip, debug info and ROM words through a shared
 * DebugPaneHub, whose word cache serves the program, trace and ROM panes alike. RegisterDebugPanes
 * ties them to the session: refresh requests, resets, trace records and the end of a build arrive
 * as callbacks that first test whether the pane exists. When the program changes, the hub's ROM
 * cache has to be invalidated before the panes refresh, or they show old words.
 */
#include "debuggerfeature/debugpanewidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "builddriver/buildenv.h"
#include "builddriver/chipservices.h"
#include "controls/bitbutton.h"
#include "controls/windowscroller.h"
#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "debugger/debuginfo.h"
#include "debuggerfeature/lcdmonitor.h"
#include "editor/colors.h"
#include "editor/findtext.h"
#include "editor/settingsstore.h"
#include "editor/textbuffer.h"
#include "editor/textview.h"
#include "editorui/textviewwidget.h"
#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "project/filelib.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/session.h"
#include "debuggerfeature/rampane.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QFont PaneFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// The panes of one frame, for the refresh and the build's end.
struct FramePanes {
    // The parent widget owns a pane; a QPointer turns null when its widget is destroyed, so users
    // of this struct test it before a call.
    QPointer<ProgramPane> program;
    QPointer<RegistersPane> registers;
    QPointer<StackPane> stack;
    QPointer<TracePane> trace;
    QPointer<DisassemblyPane> disassembly;
    QPointer<RomPane> rom;
    QPointer<EvOptionPane> evOption;
    // The panes keep a plain pointer to the hub, so it must not be replaced while one of them is
    // in use.
    std::unique_ptr<DebugPaneHub> hub;
    // No layout, menu or command shows it.
    std::unique_ptr<CLCDMonWnd> lcdMonitor;
};

// A std::map keeps the address of an entry when others are added or erased. The session callbacks
// rely on that, since they hold a FramePanes pointer.
std::map<const QObject*, FramePanes>& AllPanes() {
    static std::map<const QObject*, FramePanes> panes;
    return panes;
}

FramePanes& PanesOf(const DebugWindow* f) {
    FramePanes& p = AllPanes()[f->window];
    // The entry appears on first use and gets its hub here, so callers of PanesOf need no null
    // test for it.
    if (!p.hub) p.hub = std::make_unique<DebugPaneHub>(f);
    return p;
}

// A chip that gives a width of 0 counts as 16 bits wide.
int WordWidth(const chipinfo::CChipInfo& chip) { return chip.m_wRomWidth ? chip.m_wRomWidth : 16; }

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---------------------------------------------------------------- lines

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= lines_.size()) return {};
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        // A blank model keeps its lines and its row count and only shows them empty, so the text
        // can return without a new decode or a lost scroll position.
        if (blank) return QString();
        QString text = Q(lines_[size_t(row)]);
        // Four spaces per tab, the same as in LinesDelegate::paint; if the two differed, the
        // painted text would no longer match the width the view measured.
        text.replace('\t', "    ");
        return text;
    }
    if (role == Qt::BackgroundRole && row == mark_ && !blank && markBand) return QColor(0xFF, 0xFF, 0x00);
    return {};
}

void LinesModel::SetLines(std::vector<std::string> lines, std::vector<bool> red) {
    // With the same number of lines only a data change is signalled, which keeps the selection and
    // the scroll position; a model reset would lose them. A different count needs the reset,
    // because the rows themselves change.
    if (lines.size() == lines_.size()) {
        lines_ = std::move(lines);
        red_ = std::move(red);
        if (!lines_.empty()) emit dataChanged(index(0), index(int(lines_.size()) - 1));
        return;
    }
    beginResetModel();
    lines_ = std::move(lines);
    red_ = std::move(red);
    endResetModel();
}

void LinesModel::SetMark(int row) {
    int old = mark_;
    mark_ = row;
    // Both the old and the new row are redrawn. The row is stored unchecked, with -1 for no mark,
    // and only the signals are limited to existing rows.
    if (old >= 0 && size_t(old) < lines_.size()) emit dataChanged(index(old), index(old));
    if (row >= 0 && size_t(row) < lines_.size()) emit dataChanged(index(row), index(row));
}

void LinesModel::SetLine(int row, std::string text) {
    if (row < 0 || size_t(row) >= lines_.size()) return;
    // Replaces the text alone; the row's red flag stays as the last SetLines left it.
    lines_[size_t(row)] = std::move(text);
    emit dataChanged(index(row), index(row));
}

TextLinesView::TextLinesView(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setFont(PaneFont());
    // The rows share one height, so the view measures a single row instead of the whole listing,
    // which has one line per program word.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TextLinesView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        // The middle button starts the scroller and does not reach the list, so the selection
        // stays. The event's position is in viewport coordinates and has to be mapped to the
        // view's.
        controls::CWindowScroller::Start(this, viewport()->mapTo(this, e->position().toPoint()));
        return;
    }
    QListView::mousePressEvent(e);
}

bool TextLinesView::event(QEvent* e) {
    // Ctrl+C copies the pane's current line (the list's own copy key), not the source window's
    // selection through the Edit menu's shortcut.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the keys to this view as an ordinary key press.
        e->accept();
        return true;
    }
    return QListView::event(e);
}

std::string TextLinesView::LineText(int row) const {
    const auto& l = model_.lines();
    return row >= 0 && size_t(row) < l.size() ? l[size_t(row)] : std::string();
}

// ---------------------------------------------------------------- the hub

DebugSession* DebugPaneHub::session() const { return window_->Session(); }

bool DebugPaneHub::OpenSource(const std::string& path, int line) const {
    DebugSession* s = session();
    // Lines count from 1 here, while the debug info counts from 0, so the callers add 1. A missing
    // session gives false.
    return s && s->Host().OpenSourceAt(path, line);
}

bool DebugPaneHub::Connected() const {
    DebugSession* s = session();
    return s && s->Run().monitor.connected;
}

bool DebugPaneHub::Running() const {
    DebugSession* s = session();
    return s && s->Run().monitor.running;
}

bool DebugPaneHub::DebugReady() const {
    DebugSession* s = session();
    return s && s->Run().m_bDebugReady;
}

bool DebugPaneHub::StoppedInDebugMode() const {
    DebugSession* s = session();
    // True implies a session and a target, so a caller may then use session()->Run() without a
    // null test.
    return s && s->Run().m_bInDebugMode && s->Run().monitor.connected && !s->Run().monitor.running && s->Target();
}

const chipinfo::CChipInfo& DebugPaneHub::Chip() const { return window_->Chip(); }

const debugger::CDebugInfo* DebugPaneHub::Info() const {
    DebugSession* s = session();
    return s ? &s->Info() : nullptr;
}

bool DebugPaneHub::BindRom() {
    DebugSession* s = session();
    hw::CMachine* target = s ? s->Target() : nullptr;
    if (!target) return false;
    const int words = static_cast<int>(s->Chip().RomSize());
    // The cache is set up again when the target, the ROM size or the chip name changes; otherwise
    // the words already read are kept. The name is compared too because the decoder is chosen by
    // it, and two chips can have the same ROM size.
    if (target != boundTarget_ || words != boundWords_ || Chip().m_sMcuName != boundChip_) {
        // On failure the bound values stay as they were, so the comparison fails again and the
        // next call makes another attempt.
        if (!memory_.Create(target, 0, words, 1)) return false;
        // A chip whose code is stored encoded: the uploaded words are decoded before they show.
        memory_.SetDecoder(build::ProgramCodeDecoder(Chip().m_sMcuName));
        boundTarget_ = target;
        boundWords_ = words;
        boundChip_ = Chip().m_sMcuName;
    }
    return true;
}

uint16_t DebugPaneHub::RomWord(uint32_t address) {
    // Without a target the answer is the same value that marks an unread word, so callers need no
    // separate error path.
    if (!BindRom()) return debugger::TargetMemory::kRomUnread;
    return memory_.GetRomWord(address);
}

debugger::CWordMemory* DebugPaneHub::RomImage() { return BindRom() ? &memory_.Rom() : nullptr; }

void DebugPaneHub::InvalidateRom() {
    if (boundTarget_) memory_.InvalidateRomCache();
}

void DebugPaneHub::VerifyRom(const std::function<bool(int words, uint16_t* data)>& cached) {
    if (BindRom()) memory_.VerifyRomCache(true, cached);
}

// ---------------------------------------------------------------- line colours

namespace {

QColor EditorColour(int category) {
    // Only the low 24 bits of the category's value are used as colour; the rest is masked off
    // before the conversion.
    return QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(category) & 0xFFFFFF));
}

QColor RunColour(LineRun::Kind kind) {
    switch (kind) {
    case LineRun::kComment: return EditorColour(7);
    case LineRun::kChanged: return QColor(0xFF, 0, 0);
    case LineRun::kStack: return EditorColour(26);
    default: return EditorColour(2);
    }
}

// Draws a pane's lines run by run in the editor's colours; with a selection margin, the marked
// line shows the margin's icon of its mark there.
class LinesDelegate : public QStyledItemDelegate {
public:
    using Runs = std::function<std::vector<LineRun>(int row, const std::string& line)>;
    LinesDelegate(TextLinesView* view, Runs runs, int marginIcon = -1)
        : QStyledItemDelegate(view), view_(view), runs_(std::move(runs)), marginIcon_(marginIcon) {}
    static constexpr int kMarginWidth = 23;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // With the text emptied, the style paints just the background and the selection. The text
        // follows below, run by run, and would otherwise be drawn twice.
        item.text.clear();
        const bool margin = marginIcon_ >= 0;
        // The item starts right of the margin, so a selection does not cover the icon's band.
        if (margin) item.rect.setLeft(item.rect.left() + kMarginWidth);
        QStyle* style = view_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view_);
        const LinesModel& model = view_->Model();
        const int row = index.row();
        if (margin) {
            const QRect band(option.rect.left(), option.rect.top(), kMarginWidth, option.rect.height());
            painter->fillRect(band, EditorColour(3));
            // The icon is 16 pixels square and centred in height: in a row 20 pixels high it
            // starts 2 below the top.
            if (row == model.mark() && !model.blank)
                editorui::PaintMarginIcon(*painter, QRectF(band.left() + 2, band.top() + (band.height() - 16) / 2.0, 16, 16),
                                          marginIcon_, item.font);
        }
        if (model.blank || row < 0 || size_t(row) >= model.lines().size()) return;
        const std::string& line = model.lines()[size_t(row)];
        const int left = item.rect.left() + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(item.font);
        QString before;
        for (const LineRun& run : runs_(row, line)) {
            // Run offsets count the bytes of the UTF-8 line, so the piece is cut before it is
            // converted to a QString.
            QString part = QString::fromStdString(line.substr(size_t(run.start), size_t(run.length)));
            part.replace('\t', "    ");
            // The start is measured over the whole text drawn so far, with its tabs already
            // widened, so the runs join without gaps.
            const int x = left + item.fontMetrics.horizontalAdvance(before);
            painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : RunColour(run.kind));
            painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
            before += part;
        }
        painter->restore();
    }

private:
    TextLinesView* view_;
    Runs runs_;
    int marginIcon_;
};

} // namespace

// ---------------------------------------------------------------- program

ProgramPane::ProgramPane(DebugPaneHub* hub, QWidget* parent) : TextLinesView(parent), hub_(hub) {
    // No margin icon is given, so marginIcon_ stays -1 and the lines start at the left edge.
    setItemDelegate(new LinesDelegate(this, [](int, const std::string& line) { return ProgramLineRuns(line); }));
}

void ProgramPane::Reset() {
    // Emptying the listing is what forces a new decode: Fill leaves lines with text alone, so the
    // old program would otherwise stay on show.
    listing_.Reset();
    Model().SetLines({});
    Model().SetMark(-1);
}

bool ProgramPane::RebuildRange() {
    const chipinfo::CChipInfo& chip = hub_->Chip();
    if (chip.m_sMcuName.empty()) return false;
    // Until the target is stopped in debug mode the lines stay as they are, and the result is
    // still true; false only says that no chip is chosen.
    if (!hub_->StoppedInDebugMode()) return true;
    // An end at or below the start gives a listing of a single word.
    const uint32_t last = chip.m_nRomEnd > chip.m_nRomStart ? chip.m_nRomEnd : chip.m_nRomStart;
    const bool newRange = listing_.SetRange(chip.m_nRomStart, last);
    // The rows now stand for other addresses, so the old mark would point at the wrong one.
    if (newRange) Model().SetMark(-1);
    // Compared after Fill: an unchanged count means that no line was decoded and the model can be
    // left alone.
    const int filled = listing_.fillCount;
    const debugger::CDebugInfo* info = hub_->Info();
    listing_.Fill([this](uint32_t a) { return hub_->RomWord(a); },
                  [info](uint32_t a) { return info && info->IsProtectedAddress(static_cast<uint16_t>(a)); }, chip,
                  WordWidth(chip));
    // Handing the lines over redraws every one of them: only a listing that changed is.
    if (newRange || listing_.fillCount != filled || Model().rowCount() != static_cast<int>(listing_.Lines().size()))
        Model().SetLines(listing_.Lines());
    return true;
}

void ProgramPane::MarkProgramCounter(uint16_t pc) {
    // The range comes first, since LineOf answers -1 for an empty listing. A counter outside the
    // range gives -1 as well, which clears the mark and leaves the scroll position.
    RebuildRange();
    int line = listing_.LineOf(pc);
    Model().SetMark(line);
    if (line >= 0) {
        QModelIndex at = Model().index(line);
        setCurrentIndex(at);
        scrollTo(at, QAbstractItemView::EnsureVisible);
    }
}

int ProgramPane::Refresh() {
    if (hub_->Chip().m_sMcuName.empty()) return 0;
    // Blanking lasts only while the target runs, so it is undone first. A stop marks the program
    // counter, a lost connection empties the pane, and a running target hides the lines but keeps
    // them for the next stop. In another state the lines stay as they are.
    Model().blank = false;
    if (hub_->StoppedInDebugMode()) {
        MarkProgramCounter(hub_->session()->Run().m_wStoppedPc);
    } else if (!hub_->Connected()) {
        Reset();
    } else if (hub_->Running()) {
        Model().SetMark(-1);
        Model().blank = true;
    }
    viewport()->update();
    return 1;
}

void ProgramPane::mouseDoubleClickEvent(QMouseEvent* e) {
    QListView::mouseDoubleClickEvent(e);
    const debugger::CDebugInfo* info = hub_->Info();
    QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid() || !info || !hub_->Connected()) return;
    std::string path;
    uint32_t line = 0;
    // There is one row per program word, so the row plus the first address is the word's address:
    // with a start of 0100H, row 5 is 0105H. The line found counts from 0.
    if (info->GetAddressLine(static_cast<uint16_t>(listing_.first() + uint32_t(at.row())), path, line))
        hub_->OpenSource(path, int(line) + 1);
}

// ---------------------------------------------------------------- registers

namespace {

// Draws a register line in its colours (the address in the comment colour, a changed value red)
// and the caret: a bar before the caret's character on the caret line.
class CaretDelegate : public QStyledItemDelegate {
public:
    explicit CaretDelegate(RegistersPane* pane) : QStyledItemDelegate(pane), pane_(pane) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        QStyle* style = pane_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, pane_);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pane_) + 1;
        const int left = option.rect.left() + margin;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(item.font);
        for (const LineRun& run : RegisterLineRuns(text.toStdString(), pane_->Model().red(index.row()))) {
            const QString part = text.mid(run.start, run.length);
            // The address and a changed value keep their own colours on a selected row; only plain
            // text turns to the highlight colour.
            QColor colour = run.kind == LineRun::kComment ? EditorColour(7)
                            : run.kind == LineRun::kChanged ? QColor(0xFF, 0, 0)
                            : selected ? option.palette.color(QPalette::HighlightedText)
                                       : EditorColour(2);
            painter->setPen(colour);
            const int x = left + item.fontMetrics.horizontalAdvance(text.left(run.start));
            painter->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
        }
        painter->restore();
        if (index.row() != pane_->CaretLine() || !pane_->hasFocus()) return;
        // The bar stands at the left edge of the caret's character, or behind the last one when
        // the column equals the text's length.
        const int x = left + option.fontMetrics.horizontalAdvance(text.left(pane_->CaretColumn()));
        painter->fillRect(QRect(x, option.rect.top() + 1, 2, option.rect.height() - 2), option.palette.text());
    }

private:
    RegistersPane* pane_;
};

// The digits a value of the display mode may be typed over.
int EditableDigits(int mode) { return mode == kRegDecimal ? 3 : mode == kRegBinary ? 8 : 2; }

} // namespace

RegistersPane::RegistersPane(DebugPaneHub* hub, QWidget* parent) : TextLinesView(parent), hub_(hub) {
    setItemDelegate(new CaretDelegate(this));
}

void RegistersPane::SetCaret(int line, int column) {
    if (line < 0 || line >= LineCount()) return;
    // The column may equal the length, which puts the caret behind the last character. Lines
    // outside the list are ignored above, so the key handling may pass -1 for an empty pane.
    caretColumn_ = std::clamp(column, 0, int(LineText(line).size()));
    setCurrentIndex(Model().index(line));
    viewport()->update();
}

// Decides whether a line can be edited: -1 unless the target is stopped, the rows belong to the
// current chip and the register is not a special one. Otherwise it is the column of the first
// digit, two past the equals sign: 10 in "A:[03H] = 18H".
int RegistersPane::ValueColumn(int line) const {
    const chipinfo::CChipInfo& chip = hub_->Chip();
    if (!hub_->StoppedInDebugMode() || line < 0 || size_t(line) >= chip.m_listRegisters.size()) return -1;
    if (chip.m_sMcuName != chip_) return -1;
    if (build::IsSpecialRegType(int32_t(chip.m_listRegisters[size_t(line)].address), nullptr)) return -1;
    const std::string text = LineText(line);
    const size_t equals = text.rfind('=');
    if (equals == std::string::npos) return -1;
    return int(equals) + 2;
}

bool RegistersPane::TypeCharacter(QChar c) {
    const int line = CaretLine();
    const int value = ValueColumn(line);
    // A character outside Latin-1 converts to 0 and fails the digit test.
    if (value < 0 || !std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return false;
    // Typing overwrites and is held to the digits of the value: with a hex value at column 10 only
    // columns 10 and 11 take input, so the name, the address and the H stay intact.
    if (caretColumn_ < value || caretColumn_ >= value + EditableDigits(DisplayMode())) return false;
    std::string text = LineText(line);
    // A decimal value can be shorter than its three places, so the line may have to grow before
    // the character is stored.
    if (size_t(caretColumn_) >= text.size()) text.resize(size_t(caretColumn_) + 1, ' ');
    text[size_t(caretColumn_)] = static_cast<char>(std::toupper(c.toLatin1()));
    // Only the shown text changes here; the register itself is written by Commit.
    Model().SetLine(line, text);
    SetCaret(line, caretColumn_ + 1);
    return true;
}

// Parses the line's text and writes it to the register. Enter, Up and Down all come here, whether
// or not a digit was typed, so leaving a line with these keys writes the value it shows. A line
// that ValueColumn rejects is skipped.
void RegistersPane::Commit(int line) {
    const int column = ValueColumn(line);
    if (column < 0) return;
    const std::string text = LineText(line).substr(size_t(column));
    const int mode = DisplayMode();
    long value = -1;
    if (mode == kRegHex) {
        unsigned scanned = 0;
        // The width of 2 ends the scan before the H. In the other modes strtol ends at the first
        // character that is no digit of its base, such as the B of 00000101B.
        if (std::sscanf(text.c_str(), "%2x", &scanned) == 1) value = long(scanned);
    } else {
        value = std::strtol(text.c_str(), nullptr, mode == kRegBinary ? 2 : 10);
    }
    const chipinfo::ChipRegister& reg = hub_->Chip().m_listRegisters[size_t(line)];
    DebugSession* s = hub_->session();
    // A register holds one byte: a larger decimal value is refused rather than cut.
    if (value < 0 || value > 0xFF || !s) {
        Refresh();
        return;
    }
    uint8_t written = static_cast<uint8_t>(value);
    debugger::CRunControl& run = s->Run();
    if (run.UsbIceEmulation() && reg.address == 6) {
        // That ICE keeps the program counter's low byte there: writing it moves the program.
        run.JumpToAddress(static_cast<uint16_t>((written - 1) & 0xFF));
        // The line shows the byte read back after the jump, not the one typed.
        written = s->Memory().ReadRamByte(6, true);
    } else {
        s->Memory().WriteRamByte(reg.address, written);
    }
    // Old and new value are made equal before the refresh below, so that the user's own edit is
    // not painted red as if the program had changed the register.
    current_[size_t(line)] = previous_[size_t(line)] = written;
    s->PaneRefresh(debugger::kPaneAll, 0, true);
    // Set after the refresh, which may have rebuilt the lines.
    Model().SetLine(line, RegisterLine(reg, width_, mode, written, true));
}

bool RegistersPane::event(QEvent* e) {
    // Typed digits and Enter belong to the value being edited, not to the menus' shortcuts.
    if (e->type() == QEvent::ShortcutOverride && ValueColumn(CaretLine()) >= 0) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const QString t = k->text();
        // Combinations with Ctrl or Alt are left out, so Ctrl+C still reaches the copy handling of
        // TextLinesView.
        if (enter || (t.size() == 1 && t[0].isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
            e->accept();
            return true;
        }
    }
    return TextLinesView::event(e);
}

void RegistersPane::keyPressEvent(QKeyEvent* e) {
    const int line = CaretLine();
    const int last = LineCount() - 1;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit(line);
        // On the last line the caret stays where it is. In an empty list last is -1, which
        // SetCaret ignores.
        SetCaret(std::min(line + 1, last), 0);
        return;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int next = e->key() == Qt::Key_Down ? std::min(line + 1, last) : std::max(line - 1, 0);
        Commit(line);
        SetCaret(next, 0);
        return;
    }
    case Qt::Key_Left:
        SetCaret(line, caretColumn_ - 1);
        return;
    case Qt::Key_Right:
        SetCaret(line, caretColumn_ + 1);
        return;
    case Qt::Key_Home:
        SetCaret(line, 0);
        return;
    case Qt::Key_End:
        SetCaret(line, int(LineText(line).size()));
        return;
    default:
        break;
    }
    const QString t = e->text();
    if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Printable keys end here even when TypeCharacter refuses them; otherwise the list would
        // use them for its own search by the first letters of a row.
        TypeCharacter(t[0]);
        return;
    }
    TextLinesView::keyPressEvent(e);
}

void RegistersPane::mousePressEvent(QMouseEvent* e) {
    TextLinesView::mousePressEvent(e);
    const QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid()) return;
    const QRect r = visualRect(at);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QString text = Q(LineText(at.row()));
    const QFontMetrics fm(font());
    int column = 0;
    // Finds the character boundary nearest to the click by stepping on while the click lies right
    // of a character's middle. With characters 8 pixels wide, a click 11 pixels into the text
    // passes the first middle at 4 but not the second at 12, which gives column 1.
    while (column < text.size() && r.left() + margin + fm.horizontalAdvance(text.left(column + 1)) -
                                           fm.horizontalAdvance(text.at(column)) / 2 <
                                       int(e->position().x()))
        ++column;
    SetCaret(at.row(), column);
}

void RegistersPane::Reset() {
    // Clearing the name makes the next Refresh with a chip rebuild the width and the value lists.
    chip_.clear();
    width_ = 0;
    current_.clear();
    previous_.clear();
    Model().SetLines({});
}

int RegistersPane::DisplayMode() const {
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    // The project field holds a mode number, 0 to 2 from the context menu, and not a flag. Without
    // a project the mode is 0.
    return p ? p->m_bDisplayHexValueReg : 0;
}

void RegistersPane::SetDisplayMode(int mode) {
    if (project::CQXIdeProject* p = hub_->window().CurrentProject()) {
        // The mode is kept in the project and marks it as modified; without a project the choice
        // has no effect.
        p->m_bDisplayHexValueReg = mode;
        p->m_bModified = 1;
    }
    Refresh();
}

// Builds the lines anew from one round of reads and keeps the values of the round before to find
// the changes. Returns 0 when there is nothing to show: a default project or a chip without
// registers.
int RegistersPane::Refresh() {
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    if (p && p->m_bDefault) return 0;
    const chipinfo::CChipInfo& chip = hub_->Chip();
    if (chip.m_sMcuName != chip_) {
        Reset();
        chip_ = chip.m_sMcuName;
        for (const chipinfo::ChipRegister& r : chip.m_listRegisters) width_ = std::max(width_, int(r.name.size()));
        // An empty value means not read yet. The old chip's bytes must go, or they would be
        // compared with unrelated registers.
        current_.assign(chip.m_listRegisters.size(), std::nullopt);
        previous_ = current_;
    }
    if (chip.m_listRegisters.empty()) return 0;
    DebugSession* s = hub_->session();
    hw::CMachine* target = s ? s->Target() : nullptr;
    const bool connected = hub_->Connected() && target;
    // Reading also needs a build mode of 0 in the project, if there is one. When this fails while
    // connected, the lines show @@ for the value; without a connection they show Error.
    const bool readable = connected && hub_->DebugReady() && !hub_->Running() && (!p || p->m_nBuildMode == 0);
    const bool stopped = hub_->StoppedInDebugMode();
    // Each read of the target is made as often as the chip asks, the last one counting.
    const int repeat = std::max(chip.m_nRegisterLayout, 1);
    auto readTarget = [target, repeat](uint16_t address) {
        int32_t v = 0;
        for (int k = 0; k < repeat; ++k) v = target->ReadRam(address);
        return static_cast<uint8_t>(v);
    };
    // The chip's read sequence first, in its order (reading some registers changes others); the
    // value read then is the one its line shows.
    std::map<uint16_t, uint8_t> first;
    // An address listed twice in the sequence is read at its first place only, so that it is not
    // disturbed by a further read.
    if (readable)
        for (const chipinfo::CRegReadSeq& seq : chip.m_arrRegReadSeq)
            if (!first.count(seq.m_wAddr)) first[seq.m_wAddr] = readTarget(seq.m_wAddr);
    std::vector<std::string> lines;
    std::vector<bool> red;
    for (size_t i = 0; i < chip.m_listRegisters.size(); ++i) {
        const chipinfo::ChipRegister& r = chip.m_listRegisters[i];
        std::optional<uint8_t> value;
        if (readable) {
            // Moved on only when a new value follows, so a refresh while the target runs does not
            // lose the value to compare with.
            previous_[i] = current_[i];
            auto seen = first.find(r.address);
            value = seen != first.end() ? seen->second : readTarget(r.address);
            // The first value read has nothing to differ from and counts as unchanged.
            if (!previous_[i]) previous_[i] = value;
            current_[i] = value;
        }
        // The argument is connected and not readable, which keeps the address on show when only
        // the value is missing.
        lines.push_back(RegisterLine(r, width_, DisplayMode(), value, connected));
        // Red lasts until the next read: 18H followed by 19H is red, and another 19H is plain
        // again because previous_ has caught up.
        red.push_back(stopped && value && previous_[i] != current_[i]);
    }
    Model().SetLines(std::move(lines), std::move(red));
    return 1;
}

void RegistersPane::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    // The position of a text is the mode number that its entry sets, so the order has to agree
    // with the modes RegisterLine switches on.
    const char* const texts[] = {"Hexadecimal Display", "Decimal Display", "Binary Display"};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* a = menu.addAction(texts[mode]);
        a->setData(38253 + mode);
        a->setCheckable(true);
        a->setChecked(DisplayMode() == mode);
        connect(a, &QAction::triggered, this, [this, mode] { SetDisplayMode(mode); });
    }
    menu.exec(e->globalPos());
}

// ---------------------------------------------------------------- stack

StackPane::StackPane(DebugPaneHub* hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new TextLinesView(this);
    // The level at the stack pointer in the stack colour, with the stack arrow in the margin.
    view_->Model().markBand = false;
    // A line is a single run, so the whole level takes the stack colour when it is the marked one.
    view_->setItemDelegate(new LinesDelegate(
        view_,
        [view = view_](int row, const std::string& line) {
            return std::vector<LineRun>{{0, int(line.size()), row == view->Model().mark() ? LineRun::kStack : LineRun::kText}};
        },
        editor::CCrystalTextView::MarginIconIndex(editor::LineMarkStack)));
    status_ = new QLabel(Q(StackStatusText(false, 0)), this);
    status_->setFixedHeight(18);
    status_->setAutoFillBackground(true);
    QPalette pal = status_->palette();
    pal.setColor(QPalette::Window, QColor(0xF1, 0xED, 0xED));
    status_->setPalette(pal);
    status_->setContentsMargins(23, 0, 0, 0);
    layout->addWidget(view_);
    layout->addWidget(status_);
    // Levels beyond these 30 are still listed, but their text is built again at each refresh and
    // OpenSource refuses them.
    cache_.resize(30);
    connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex& i) { OpenSource(i.row()); });
    // Covers Enter on the current level.
    connect(view_, &QListView::activated, this, [this](const QModelIndex& i) { OpenSource(i.row()); });
}

void StackPane::Reset() {
    chip_.clear();
    stackPointer_ = 0;
    view_->Model().SetLines({});
    // The cached texts name source lines of the old program; emptied entries are looked up again
    // at the next stop.
    for (Entry& e : cache_) e = Entry{};
}

int StackPane::Refresh() {
    DebugSession* s = hub_->session();
    if (!s) return 1;
    // No project open: no chip's stack to show.
    if (project::CQXIdeProject* p = hub_->window().CurrentProject(); p && p->m_bDefault) return 0;
    if (hub_->Chip().m_sMcuName != chip_) {
        Reset();
        chip_ = hub_->Chip().m_sMcuName;
    }
    debugger::CRunControl& run = s->Run();
    const bool stopped = hub_->StoppedInDebugMode();
    // While the target is not stopped the last pointer is kept. A stack level of -1 becomes 0, so
    // that no level is marked.
    if (stopped) stackPointer_ = std::max(0, run.m_nStackLevel);
    const int depth = s->Chip().stackDepth;
    std::vector<std::string> lines;
    for (int level = 0; level < depth; ++level) {
        uint16_t value = 0xFFFF;
        // With a stack level of -1 the entries read FFFF; a level missing from the image reads 0.
        if (run.m_nStackLevel != -1) value = size_t(level) < run.stackImage.size() ? run.stackImage[size_t(level)] : 0;
        Entry scratch;
        // Past the end of the cache a scratch entry takes its place. It is new at each level, so
        // nothing carries over from one to the next.
        Entry& e = size_t(level) < cache_.size() ? cache_[size_t(level)] : scratch;
        // A level at or above the stack pointer shows what it still holds; Enter does not open it.
        if (stopped) {
            // The debug info is searched only for a level whose value has changed or that has no
            // text yet.
            if (e.code != value || e.text.empty()) {
                std::string path;
                uint32_t line = 0;
                const debugger::CDebugInfo* info = hub_->Info();
                bool known = info && info->GetAddressLine(value, path, line);
                e.code = value;
                e.file = known ? path : std::string();
                // Kept counted from 0, with -1 for no source, while the text on the next line
                // shows it counted from 1.
                e.line = known ? int32_t(line) : -1;
                e.text = StackLine(level, value, BaseName(path), known ? int(line) + 1 : -1);
            }
            lines.push_back(e.text);
        } else {
            // An emptied entry has no text, which forces a fresh lookup at the next stop.
            e = Entry{};
            lines.push_back(StackLine(level, std::nullopt, {}, -1));
        }
    }
    const bool readable = hub_->DebugReady() && hub_->Connected() && !hub_->Running();
    status_->setText(Q(StackStatusText(readable, stackPointer_)));
    view_->Model().SetLines(std::move(lines));
    // The pointer counts the levels in use, so the top one is the row before it: pointer 3 marks
    // row 2, and pointer 0 marks none.
    view_->Model().SetMark(stopped && stackPointer_ > 0 ? stackPointer_ - 1 : -1);
    return 1;
}

void StackPane::OpenSource(int row) {
    // Only levels below the pointer can be opened: with pointer 3 these are rows 0 to 2.
    if (row < 0 || row >= stackPointer_ || size_t(row) >= cache_.size()) return;
    const Entry& e = cache_[size_t(row)];
    if (e.code < 0 || e.line < 0) return;
    hub_->OpenSource(e.file, e.line + 1);
}

// ---------------------------------------------------------------- trace

std::string TraceModel::Cell(int row, int column) const { return rows_.Cell(size_t(row), column); }

QVariant TraceModel::data(const QModelIndex& index, int role) const {
    // Keeps bad rows away from Cell, which would throw on them.
    if (!index.isValid() || size_t(index.row()) >= rows_.Rows().size()) return {};
    if (role == Qt::DisplayRole) return Q(Cell(index.row(), index.column()));
    // The editor's colours: the trace mark's for the marked row, plain text's for the others.
    const bool marked = rows_.Rows()[size_t(index.row())].marked;
    auto colour = [](int category) { return QColor::fromRgb(editor::ColorRefToRgb(editor::GetCategoryColor(category) & 0xFFFFFF)); };
    if (role == Qt::ForegroundRole) return colour(marked ? 28 : 2);
    if (role == Qt::BackgroundRole) return colour(marked ? 27 : 0);
    return {};
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order is that of TraceRows::Cell; a column added there also needs a head here and a
    // width in TracePane.
    static const char* const kHeads[] = {"No.", "PC", "CODE", "INSTRUCTION", "DAT", "FILE-LINE", "SOURCE"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7) return kHeads[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TracePane::TracePane(DebugPaneHub* hub, QWidget* parent) : QTableView(parent), hub_(hub) {
    model_ = new TraceModel(rows_, this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setWordWrap(false);
    const int widths[] = {70, 50, 50, 140, 100, 200, 200};
    for (int c = 0; c < 7; ++c) setColumnWidth(c, widths[c]);
    // Comes last, since it replaces the width just set for the instruction column.
    SetListFont(EditorFontOf(hub->window()));
}

void TracePane::SetListFont(const QFont& font) {
    setFont(font);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    // The instruction cell puts its operands at column 21: room for them in the pane's font.
    setColumnWidth(3, std::max(140, fontMetrics().horizontalAdvance(QString(30, '0'))));
}

uint32_t TracePane::Capacity() const {
    DebugSession* s = hub_->session();
    return s ? s->Trace().TraceCapacity() : 2048;
}

void TracePane::ResetTrace() {
    rows_.Reset();
    model_->Changed();
    if (onRowsChanged) onRowsChanged();
    // The list is empty by now, with or without a session. With one, the recorded trace goes too,
    // and so do the target's counter and record point if there is a target, so that the pane and
    // the target start again together.
    if (DebugSession* s = hub_->session()) {
        s->Trace().ClearRecordedTrace();
        if (hw::CMachine* m = s->Target()) {
            m->ClearTraceCounter();
            m->ClearTraceRecordPoint();
        }
    }
}

// Collects what is the same for a whole batch of records, so that MakeRow does not ask for it per
// row. It has to be taken anew for the next batch, because the run state, the chip or the shown
// fields can change in between.
TracePane::RowSource TracePane::CurrentRowSource() {
    RowSource source;
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    // Without a project the fields 4 to 7, which TraceTextLine prints from the status bits, are
    // off and the others on.
    source.on = p ? p->m_bTraceFields : std::array<uint16_t, 10>{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    source.running = hub_->Running();
    // The order matters: the ROM is bound only when the target does not run. MakeRow then reads
    // through BoundRomWord and counts on this bind.
    source.romBound = !source.running && hub_->BindRom();
    source.wordWidth = WordWidth(hub_->Chip());
    source.info = hub_->Info();
    DebugSession* s = hub_->session();
    source.pcOnly = s && s->Run().UsbIceEmulation();
    return source;
}

TraceRow TracePane::MakeRow(const RowSource& source, const uint8_t* record) {
    TraceRow row;
    const std::array<uint16_t, 10>& on = source.on;
    // The low byte comes first: 34H followed by 12H is address 1234H.
    const uint16_t pc = static_cast<uint16_t>(record[0] | record[1] << 8);
    const uint8_t data = record[2];
    row.status = record[4];
    const bool running = source.running;
    auto rom = [&](uint32_t a) {
        // Without a bound ROM the marker of an unread word stands in, so the row still gets a code
        // and an instruction.
        return source.romBound ? hub_->BoundRomWord(a) : uint16_t(debugger::TargetMemory::kRomUnread);
    };
    if (on[kTracePc]) row.pc = plat::StrPrintf("%04X", unsigned(pc));
    // While the target runs, the code and instruction cells are filled with @ signs, because the
    // ROM is not read then.
    if (on[kTraceCode]) row.code = running ? "@@@@" : plat::StrPrintf("%04X", unsigned(rom(pc)));
    if (on[kTraceInstruction]) {
        if (running) {
            row.instruction = std::string(40, '@');
        } else {
            std::string m, o;
            // The word after this one goes along in case the instruction takes two.
            DisassembleWords(source.wordWidth, rom(pc), rom(pc + 1u), m, o);
            row.instruction = TraceInstructionText(m, o);
        }
    }
    if (on[kTraceDat] && !source.pcOnly) row.dat = plat::StrPrintf("%2X", unsigned(data));
    std::string path;
    uint32_t line = 0;
    const debugger::CDebugInfo* info = source.info;
    if (info && info->GetAddressLine(pc, path, line)) {
        // The trace text reads the line from the file itself, whatever the cells show.
        row.path = path;
        // Kept counted from 0, as the debug info gives it; the cell text and OpenSource add 1.
        row.line = int32_t(line);
        if (on[kTraceFileLine]) {
            row.fileLine = plat::StrPrintf("%s(%d)", BaseName(path).c_str(), int(line) + 1);
        }
        if (on[kTraceSource]) {
            // Each file is read once per build of the rows.
            const project::FILELIBENTRY* file = project::FileLib().Load(path);
            // The file may be shorter than the debug info expects, so the line is checked before
            // it is used.
            if (file && line < file->lines.size()) {
                row.source = file->lines[line];
            } else {
                IdeMessageBox(hub_->window().Widget(),
                              plat::StrPrintf("Cannot find line %d in file '%s", int(line) + 1, path.c_str()), 0x40);
            }
        }
    }
    return row;
}

int TracePane::Refresh(bool force) {
    // Set before the test: a hidden pane returns with the request still pending, and showEvent
    // makes up for it. A forced refresh skips the test.
    refreshPending_ = true;
    if (!force && !isVisible()) return 1;
    refreshPending_ = false;
    // The rows come back through AddRecords, as they do when another reader takes the records.
    if (DebugSession* s = hub_->session(); s && hub_->StoppedInDebugMode()) s->Trace().TakeTraceRecords();
    viewport()->update();
    return 1;
}

void TracePane::AddRecords(const TraceRecorder::TraceTake& take) {
    // An empty take changes nothing, not even the scroll position.
    if (take.records.empty()) return;
    std::vector<TraceRow> made;
    made.reserve(take.records.size());
    // The source files may have changed since the last batch, so the loaded ones are dropped
    // before the rows quote them. Within the batch a file is then loaded once and reused.
    project::FileLib().RemoveAll();
    const RowSource source = CurrentRowSource();
    for (const TraceRecorder::TraceRecord& r : take.records) made.push_back(MakeRow(source, r.data()));
    rows_.Update(take.counter, take.wrapped, take.capacity, std::move(made));
    model_->Changed();
    if (onRowsChanged) onRowsChanged();
    // The newest record is the last row and is scrolled into view.
    if (!rows_.Rows().empty()) scrollTo(model_->index(int(rows_.Rows().size()) - 1, 0));
}

void TracePane::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (refreshPending_) Refresh(true);
}

void TracePane::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    QModelIndex at = indexAt(e->position().toPoint());
    if (!at.isValid()) return;
    std::vector<TraceRow>& rows = rows_.Rows();
    TraceRow& r = rows[size_t(at.row())];
    if (r.fileLine.empty()) {
        IdeMessageBox(hub_->window().Widget(), "No debug information.", 0x40);
        viewport()->update();
        return;
    }
    // Worked out before the loop clears the marks, r among them. A double click on the marked row
    // therefore takes its mark away.
    const bool mark = !r.marked;
    for (TraceRow& other : rows) other.marked = false;
    r.marked = mark;
    if (hub_->OpenSource(r.path, r.line + 1)) {
        // OpenSource succeeds only with a session, so the pointer needs no further test.
        DebugHost& host = hub_->session()->Host();
        // The file's old trace marks go before the new one is set, which leaves one mark in it, or
        // none when the row was unmarked.
        host.ClearLineMarksOf(r.path, editor::LineMarkTrace);
        if (mark) host.AddLineMark(r.path, editor::LineMarkTrace, r.line + 1);
    }
    viewport()->update();
}

void TracePane::keyPressEvent(QKeyEvent* e) {
    // Tested first, because the plain F3 test below does not look at Shift.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & Qt::ShiftModifier)) {
        FindPrevious();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        FindNext();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool TracePane::IsEditCommandEnabled(uint32_t id) {
    return id == cmd::kEditFind || id == cmd::kEditRepeat || id == editor::cmd::kEditFindPrevious;
}

void TracePane::OnEditCommand(uint32_t id) {
    if (id == cmd::kEditFind) Find();
    if (id == cmd::kEditRepeat) FindNext();
    if (id == editor::cmd::kEditFindPrevious) FindPrevious();
}

bool TracePane::ShowFound(int row) {
    // No hit leaves the current row and the scroll position alone.
    if (row < 0) return false;
    const QModelIndex at = model_->index(row, 0);
    scrollTo(at);
    setCurrentIndex(at);
    selectRow(row);
    return true;
}

void TracePane::Find() {
    std::string text = hub_->window().services->find->FindText();
    TraceFindDialog dlg(text, this);
    if (onFindDialog) onFindDialog(dlg);
    if (dlg.exec() != QDialog::Accepted) return;
    // Kept for FindNext and FindPrevious, which open this dialog only until a first search has
    // been accepted.
    findText_ = dlg.Text();
    findFlags_ = dlg.Flags();
    findActive_ = true;
    // The text heads the find box's history, as a search of the editor's does.
    if (idecore::FindService* find = hub_->window().services->find) find->AddFindHistory(findText_);
    editor::FindOptions options;
    options.matchCase = findFlags_ & editor::kFindMatchCase;
    options.wholeWord = findFlags_ & editor::kFindWholeWord;
    options.direction = findFlags_ & editor::kFindDirectionUp ? 0 : 1;
    editor::SaveFindOptions(options);
    editor::EditorSettingsFile().WriteString("EDIT\\Find", "FindWhat0", findText_);
    // Without a current row the index is -1 and the search starts at 0. It begins on the current
    // row itself, so a match there counts; if nothing is found down to the end, a second pass
    // starts from the top.
    const int mark = std::max(0, currentIndex().row());
    int row = rows_.Find(findText_, findFlags_, mark, false);
    if (row < 0) row = rows_.Find(findText_, findFlags_, 0, false);
    ShowFound(row);
    setFocus();
}

void TracePane::FindNext() {
    if (!findActive_) {
        Find();
        return;
    }
    // One past the current row, or 0 without one. In the second case the wrap below is skipped, as
    // the whole list has just been searched.
    const int from = currentIndex().row() + 1;
    int row = rows_.Find(findText_, findFlags_, from, false);
    if (row < 0 && from > 0) row = rows_.Find(findText_, findFlags_, 0, false);
    ShowFound(row);
}

void TracePane::FindPrevious() {
    if (!findActive_) {
        Find();
        return;
    }
    // Starts above the current row and does not wrap: on row 0 the start is -1 and the search
    // reports no hit.
    ShowFound(rows_.Find(findText_, findFlags_, currentIndex().row() - 1, true));
}

TraceFindDialog::TraceFindDialog(const std::string& text, QWidget* parent) : QDialog(parent) {
    setObjectName("TraceFindDialog");
    setWindowTitle("Find");
    const editor::FindOptions options = editor::LoadFindOptions();
    findWhat_ = new QComboBox(this);
    findWhat_->setObjectName("FindWhat");
    findWhat_->setEditable(true);
    // Enter does not add the text to the box's list; TracePane::Find puts it into the history
    // instead.
    findWhat_->setInsertPolicy(QComboBox::NoInsert);
    findWhat_->setMinimumContentsLength(24);
    findWhat_->setEditText(Q(text));
    wholeWord_ = new QCheckBox("Match &whole word only", this);
    wholeWord_->setChecked(options.wholeWord);
    matchCase_ = new QCheckBox("Match &case", this);
    matchCase_->setChecked(options.matchCase);
    auto* direction = new QGroupBox("Direction", this);
    // The two buttons share the group box as parent, which is what makes them exclude each other.
    up_ = new QRadioButton("&Up", direction);
    down_ = new QRadioButton("&Down", direction);
    (options.direction == 0 ? up_ : down_)->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton("&Find Next", QDialogButtonBox::AcceptRole);
    next->setObjectName("FindNext");
    next->setDefault(true);
    // Nothing to look for, nothing to find.
    next->setEnabled(!text.empty());
    // Follows later edits; the state for the text passed in has been set just above.
    connect(findWhat_, &QComboBox::editTextChanged, next, [next](const QString& t) { next->setEnabled(!t.isEmpty()); });
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* what = new QHBoxLayout;
    auto* whatLabel = new QLabel("Fi&nd what:", this);
    whatLabel->setBuddy(findWhat_);
    what->addWidget(whatLabel);
    what->addWidget(findWhat_, 1);
    auto* middle = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(wholeWord_);
    boxes->addWidget(matchCase_);
    middle->addLayout(boxes);
    middle->addWidget(direction);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(what);
    layout->addLayout(middle);
    layout->addWidget(buttons);
}

std::string TraceFindDialog::Text() const { return findWhat_->currentText().toStdString(); }

uint32_t TraceFindDialog::Flags() const {
    // The flags are independent bits. With none set, a search goes down, ignores the case of ASCII
    // letters and matches the start of a cell.
    return (matchCase_->isChecked() ? editor::kFindMatchCase : 0) | (wholeWord_->isChecked() ? editor::kFindWholeWord : 0) |
           (up_->isChecked() ? editor::kFindDirectionUp : 0);
}

// ---------------------------------------------------------------- disassembly

DisassemblyPane::DisassemblyPane(DebugPaneHub* hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel("PC           CODE       INSTRUCTION", this);
    header->setFixedHeight(20);
    header->setContentsMargins(5, 0, 0, 0);
    header->setFont(PaneFont());
    view_ = new TextLinesView(this);
    layout->addWidget(header);
    layout->addWidget(view_);
}

void DisassemblyPane::Reset() {
    // With the document gone, the next GotoAddress loads the listing again.
    doc_.reset();
    selected_ = -1;
    view_->Model().SetLines({});
    view_->Model().SetMark(-1);
}

namespace {

// The chip whose task file the disassembly document reads, for its decoding hooks.
std::string& DecodingChip() {
    // The hooks below are plain functions without a context argument, so the chip's name reaches
    // them through this static. Reload has to set it before it opens the document.
    static std::string chip;
    return chip;
}

int32_t ChipCodeIsEncoded() { return build::EncodeDllExists(DecodingChip()) ? 1 : 0; }

void DecodeChipCode(uint16_t* words, int32_t count) { build::DecodeProgramCode(DecodingChip(), words, count); }

} // namespace

void DisassemblyPane::Reload() {
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    DebugSession* s = hub_->session();
    // Without a project or a session the listing on show stays as it is.
    if (!p || !s) return;
    auto doc = disview::GetDisview();
    // Right after a build the session has not read the new debug file yet: the listing takes
    // its names and source lines from the file itself.
    std::unique_ptr<debugger::CDebugInfo> own;
    debugger::CDebugInfo* info = &s->Info();
    if (info->FileNames().empty()) {
        own = std::make_unique<debugger::CDebugInfo>();
        const std::string dbg = build::ExistingCase(p->GetOutputFilePath("DBG"));
        // Load returns 0 on success. If the file is missing or does not load, the session's info
        // is used, without names.
        if (plat::FileExists(dbg) && own->Load(dbg) == 0) info = own.get();
    }
    // These settings belong to the whole disview module, so they are made just for the open and
    // taken back right after it, also when it fails. Otherwise pointers to the chip and to a local
    // debug info would stay behind.
    disview::SetChipInfo(&hub_->Chip());
    disview::SetDebugInfo(info);
    // The task file of a chip with an encoder module holds encoded words: they are decoded first.
    DecodingChip() = hub_->Chip().m_sMcuName;
    disview::SetFntNeedToEncode(&ChipCodeIsEncoded);
    disview::SetFntDecode(&DecodeChipCode);
    const bool opened = doc->OnOpenDocument(p->GetOutputFilePath("TSK"));
    disview::SetFntNeedToEncode(nullptr);
    disview::SetFntDecode(nullptr);
    disview::SetChipInfo(nullptr);
    disview::SetDebugInfo(nullptr);
    // A failed open keeps the listing shown before, since doc_ has not been touched yet.
    if (!opened) return;
    std::vector<std::string> lines;
    for (int i = 0; i < doc->GetLineCount(); ++i) lines.push_back(doc->GetLineText(i));
    // The old document is released before the old debug info, so it does not outlive the info it
    // was opened with. ownInfo_ then keeps the new info alive beside its document.
    doc_ = std::move(doc);
    ownInfo_ = std::move(own);
    selected_ = -1;
    view_->Model().SetLines(std::move(lines));
    view_->Model().SetMark(-1);
}

// Without a document there is nothing to write, and that counts as success.
bool DisassemblyPane::SetListFile(const std::string& path) { return !doc_ || doc_->SaveListing(path); }

void DisassemblyPane::GotoAddress(uint16_t address) {
    // The listing is loaded when an address is first asked for. If that fails, the second test
    // gives up without a message.
    if (!doc_) Reload();
    if (!doc_) return;
    int line = doc_->LineOfAddress(address);
    if (line < 0) {
        // No instruction of the listing is the current one: none is shown as if it were.
        selected_ = -1;
        view_->Model().SetMark(-1);
        view_->clearSelection();
        return;
    }
    selected_ = line;
    view_->Model().SetMark(line);
    QModelIndex at = view_->Model().index(line);
    view_->setCurrentIndex(at);
    view_->scrollTo(at, QAbstractItemView::EnsureVisible);
}

// ---------------------------------------------------------------- ROM

RomPane::RomPane(DebugPaneHub* hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    label_ = new QLabel("Address:", this);
    label_->move(5, 5);
    address_ = new QLineEdit(this);
    address_->setGeometry(100, 2, 200, 22);
    address_->setFont(EditorFontOf(hub->window()));
    // Lets eventFilter catch Enter in the address box.
    address_->installEventFilter(this);
    auto* refresh = new controls::CBitButtonNL(this);
    refresh->setObjectName("RomRefresh");
    refresh->LoadDefaultBitmaps();
    refresh->setGeometry(QRect(QPoint(315, 5), refresh->sizeHint()));
    connect(refresh, &QPushButton::clicked, this, [this] { ReadAgain(); });
    hex_ = new controls::CHexEdit(this);
    controls::HexEditModel& m = hex_->Model();
    // A cell is one program word of two bytes, and 16 of them fill a row whatever the width of the
    // pane.
    m.bytesPerCell = 2;
    m.showChars = false;
    m.showAddress = true;
    m.autoCellsPerRow = false;
    m.requestedCellsPerRow = 16;
    m.addressDigits = 4;
    m.headerMargin = 6;
    // Nothing has been read yet; Refresh clears this once the target can be read.
    m.unavailable = true;
    hex_->SetReadOnly(true, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xDC, 0xDC, 0xDC));
    setPalette(pal);
    UpdateFont();
}

void RomPane::UpdateFont() {
    const QFont f = EditorPaneFont(&hub_->window(), font());
    label_->setFont(f);
    label_->adjustSize();
    address_->setFont(f);
    address_->setGeometry(100, 2, 200, 22);
    update();
}

int RomPane::Refresh() {
    // The editor's font may have changed since the last refresh.
    UpdateFont();
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    if (p && p->m_bDefault) return 0;
    debugger::CWordMemory* rom = hub_->RomImage();
    // Without a chip or a ROM image the editor keeps its last contents.
    if (hub_->Chip().m_sMcuName.empty() || !rom) return 0;
    // The size is given in bytes, two per word: 1000H words make 2000H.
    hex_->SetData(0, rom->GetCount() * 2, rom->GetData(), false);
    controls::HexEditModel& m = hex_->Model();
    m.specials.clear();
    if (hub_->DebugReady() && hub_->Connected() && !hub_->Running()) {
        m.placeholder = u'-';
        // A range is two 16-bit numbers packed into one: 00200010H gives 0010H from the low half
        // and 0020H from the high half. The list was cleared above, so the ranges do not pile up
        // from one refresh to the next.
        if (const debugger::CDebugInfo* info = hub_->Info())
            for (uint32_t r : info->ProtectedRanges())
                m.specials.push_back({int(r & 0xFFFF), int(r >> 16), 0xFF0000, 1});
        m.unavailable = false;
        // Every word of the image is read now, so that the editor shows the target's program.
        for (int i = 0; i < rom->GetCount(); ++i)
            if (rom->Word(i) == debugger::TargetMemory::kRomUnread) {
                // One request ends the loop: the first unread word is asked for through the hub.
                // If no word is unread, nothing is asked for.
                hub_->RomWord(uint32_t(i));
                break;
            }
    } else {
        m.unavailable = true;
    }
    hex_->viewport()->update();
    chip_ = hub_->Chip().m_sMcuName;
    return 1;
}

void RomPane::Reset() {
    // Leaves the editor without data until a Refresh hands it the image again.
    hex_->SetData(0, 0, nullptr);
    chip_.clear();
}

void RomPane::ReadAgain() {
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    if ((p && p->m_bDefault) || hub_->Chip().m_sMcuName.empty()) return;
    if (!(hub_->DebugReady() && hub_->Connected() && !hub_->Running())) return;
    // Comes before the refreshes, or the panes would be served the old words. The program pane
    // needs its Reset as well, because its listing keeps the lines it has decoded.
    hub_->InvalidateRom();
    FramePanes& panes = PanesOf(&hub_->window());
    if (panes.program) {
        panes.program->Reset();
        panes.program->Refresh();
    }
    if (DebugSession* s = hub_->session()) s->PaneRefresh(0xC50, 1, false);
    Refresh();
}

void RomPane::GotoAddress() {
    const uint32_t value = static_cast<uint32_t>(debugger::ParseNumberText(address_->text().toStdString()));
    const int cells = hex_->Model().CellCount();
    if (cells <= 0) return;
    // An address past the end goes to the last cell: FFFFH with 1000H cells selects 0FFFH. The
    // comparison is unsigned, so a negative number lands there too.
    const int cell = std::min<int>(int(std::min<uint32_t>(value, uint32_t(cells - 1))), cells - 1);
    hex_->SetSelection(cell, cell, true);
    hex_->setFocus();
}

void RomPane::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The top 26 pixels belong to the address box and the button; a pane lower than that gives the
    // editor a height of 0 instead of a negative one.
    hex_->setGeometry(0, 26, width(), std::max(0, height() - 26));
}

bool RomPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            GotoAddress();
            // The key is used up here and does not travel on to the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- EV options

EvOptionPane::EvOptionPane(DebugPaneHub* hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    hex_ = new controls::CHexEdit(this);
    hex_->setObjectName("EvOptions");
    controls::HexEditModel& m = hex_->Model();
    m.bytesPerCell = 1;
    m.showChars = false;
    m.showAddress = true;
    m.autoCellsPerRow = false;
    m.requestedCellsPerRow = 16;
    m.addressDigits = 2;
    m.headerMargin = 6;
    hex_->SetReadOnly(true, false);
    // ReadFromIce writes into this same array and then only repaints, so the address and the size
    // given here have to stay valid.
    hex_->SetData(0, int(options_.size()), options_.data(), true);
}

int EvOptionPane::ReadFromIce() {
    DebugSession* s = hub_->session();
    hw::CMachine* m = s ? s->Target() : nullptr;
    // Only a target connected through a USB ICE is asked; otherwise the bytes stay as they were
    // and the result is 0.
    if (!m || m->GetConnectionKind() != hw::kKindUsbIce) return 0;
    m->ReadResourceOption(int32_t(options_.size()), reinterpret_cast<char*>(options_.data()));
    hex_->viewport()->update();
    return 1;
}

void EvOptionPane::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Shown again, the pane reads at once, because the refreshes leave it out while it is hidden.
    ReadFromIce();
}

void EvOptionPane::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    hex_->setGeometry(rect());
}

// ---------------------------------------------------------------- the frame

QWidget* MakeDebugPane(uint32_t command, const DebugWindow* frame, QWidget* parent) {
    if (!frame) return nullptr;
    FramePanes& p = PanesOf(frame);
    DebugPaneHub* hub = p.hub.get();
    // The entry only tracks the new pane. If a second one is made for the same command, the
    // callbacks serve the newer one from then on. An unknown command gives null.
    switch (command) {
    case cmd::kPaneProgram: return p.program = new ProgramPane(hub, parent);
    case cmd::kPaneRegister: return p.registers = new RegistersPane(hub, parent);
    case cmd::kPaneStack: return p.stack = new StackPane(hub, parent);
    case cmd::kPaneTrace: return p.trace = new TracePane(hub, parent);
    case cmd::kPaneDisassembly: return p.disassembly = new DisassemblyPane(hub, parent);
    case cmd::kPaneRom: return p.rom = new RomPane(hub, parent);
    case cmd::kPaneEvOption: return p.evOption = new EvOptionPane(hub, parent);
    default: return nullptr;
    }
}

DebugPaneHub* PaneHubOf(const QObject* window) {
    const DebugWindow* w = DebugWindow::Of(window);
    // Makes the entry and its hub if the window has none yet, so null only means that there is no
    // debug window for this object.
    return w ? PanesOf(w).hub.get() : nullptr;
}

CLCDMonWnd* LcdMonitorOf(const QObject* window) {
    const DebugWindow* w = DebugWindow::Of(window);
    if (!w) return nullptr;
    // Looks the entry up without making one. The monitor is created by the setup in
    // RegisterDebugPanes, so the result is null until that has run.
    auto it = AllPanes().find(w->window);
    return it == AllPanes().end() ? nullptr : it->second.lcdMonitor.get();
}

TracePane* TracePaneOf(const QObject* window) {
    const DebugWindow* w = DebugWindow::Of(window);
    return w ? PanesOf(w).trace : nullptr;
}

RomPane* RomPaneOf(const QObject* window) {
    const DebugWindow* w = DebugWindow::Of(window);
    return w ? PanesOf(w).rom : nullptr;
}

void ApplyEditorSettingsToPanes(const QObject* window, uint32_t hint) {
    const DebugWindow* w = DebugWindow::Of(window);
    if (!w) return;
    const QFont font = EditorFontOf(*w);
    FramePanes& p = PanesOf(w);
    // Bit 0 of the hint covers the address boxes; the trace list takes the font whatever the hint
    // says.
    if (hint & 1) {
        if (RamPane* ram = RamPaneOf(window)) ram->AddressBox()->setFont(font);
        if (p.rom) {
            p.rom->AddressBox()->setFont(font);
            p.rom->update();
        }
    }
    if (p.trace) p.trace->SetListFont(font);
}

void RegisterDebugPanes(idecore::CommandRegistry& r, const DebugWindow* frame) {
    if (!frame) return;
    r.AddSetup([frame] {
        // The session is looked up when the setup runs and not when it is registered; without one,
        // nothing is connected.
        DebugSession* s = frame->Session();
        if (!s) return;
        // The callbacks below keep this pointer, which stays valid until the window's entry is
        // erased. They test the panes at the time of the call, since a pane may be made later or
        // be gone already.
        FramePanes* p = &PanesOf(frame);
        p->lcdMonitor = std::make_unique<CLCDMonWnd>(frame);
        QObject* window = frame->window;
        // The pointer serves only as the map key, because the window is already being destroyed.
        // Erasing the entry also deletes the hub and the LCD monitor.
        QObject::connect(window, &QObject::destroyed, [window] { AllPanes().erase(window); });
        // The EV option pane waits for its View command.
        if (frame->services->frame)
            if (QDockWidget* ev = frame->services->frame->Pane(cmd::kPaneEvOption)) ev->hide();
        s->Panes().AddPaneRefresher(debugger::kPaneProgram, [p] {
            if (p->program) p->program->Refresh();
        });
        s->Panes().AddPaneRefresher(debugger::kPaneRegisters, [p] {
            if (p->registers) p->registers->Refresh();
        });
        s->Panes().AddPaneRefresher(debugger::kPaneStack, [p] {
            if (p->stack) p->stack->Refresh();
        });
        s->Panes().AddPaneRefresher(debugger::kPaneTrace, [p] {
            if (p->trace) p->trace->Refresh();
        });
        s->Panes().AddPaneRefresher(debugger::kPaneRom, [p] {
            if (p->rom) p->rom->Refresh();
        });
        // Whatever the refresh asks for, the visible EV option pane reads the ICE again.
        s->Panes().AddPaneRefresher(~0u, [p] {
            if (p->evOption && p->evOption->isVisible()) p->evOption->ReadFromIce();
        });
        s->Panes().AddPaneRefresher(debugger::kPaneDisassembly, [p, s] {
            // Outside debug mode the stopped address is not used, and the listing keeps the mark
            // it has.
            if (p->disassembly && s->Run().m_bInDebugMode) p->disassembly->GotoAddress(s->Run().m_wStoppedPc);
        });
        // The way by which records reach the pane, whoever asked for them; without a trace pane no
        // rows are made.
        s->Trace().onTraceTaken = [p](const TraceRecorder::TraceTake& take) {
            if (p->trace) p->trace->AddRecords(take);
        };
        s->Panes().onProgramReset = [p] {
            if (p->program) p->program->Reset();
        };
        s->Panes().onDisassemblyReset = [p] {
            if (p->disassembly) p->disassembly->Reset();
        };
        s->Trace().onTraceReset = [p, s] {
            if (p->trace) {
                // The pane's reset includes the target's counter and record point. Without a pane
                // the branch below clears those two itself.
                p->trace->ResetTrace();
            } else if (hw::CMachine* m = s->Target()) {
                m->ClearTraceCounter();
                m->ClearTraceRecordPoint();
            }
        };
        // A build changes the program: the ROM image is read again, the listing reloaded and the
        // trace of the old program dropped.
        s->Panes().debugPaneResetters.push_back([p] {
            if (p->program) p->program->Reset();
            if (p->disassembly) p->disassembly->Reset();
            if (p->registers) p->registers->Reset();
            if (p->stack) p->stack->Reset();
            if (p->rom) p->rom->Reset();
            if (p->trace) p->trace->ResetTrace();
        });
        s->Panes().onRomCacheCheck = [p](const auto& cached) { p->hub->VerifyRom(cached); };
        s->Panes().onBuildEnd = [p](bool ok) {
            // The ROM is read anew even after a failed build, and the program pane loses its
            // decoded lines with it. The trace is dropped only after a successful one.
            p->hub->InvalidateRom();
            if (p->program) p->program->Reset();
            if (ok && p->trace) p->trace->ResetTrace();
        };
        // The listing comes again from the build's output when the project asks for it;
        // otherwise the pane reads it when the program next stops.
        s->Panes().onDisassemblyReload = [p](const std::string& listFile) {
            if (!p->disassembly) return true;
            // The reload comes first, so that the list file is written from the new document.
            // Without a pane nothing is written and the answer is true.
            p->disassembly->Reload();
            return p->disassembly->SetListFile(listFile);
        };
    });
}

} // namespace shellapp
