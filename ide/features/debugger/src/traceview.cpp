#include "debuggerfeature/traceview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "debugger/debuginfo.h"
#include "editor/colors.h"
#include "editor/editview.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugwindow.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/debugpanewidgets.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// The margin holds a record number: as wide as seven characters of the view's font.
class TraceEditView : public editor::CCrystalEditView {
public:
    int GetSelectionMarginWidth() const override { return 7 * std::max(1, GetColumnWidth()); }
};

QColor Colour(uint32_t colorRef) { return QColor::fromRgb(editor::ColorRefToRgb(colorRef & 0xFFFFFF)); }

// View > Trace: the trace as a text window of its own.
constexpr uint32_t kViewTraceText = 141;

// The text window of each main window, while it is open.
std::map<const QObject*, QPointer<TraceTextView>>& TextViews() {
    static std::map<const QObject*, QPointer<TraceTextView>> views;
    return views;
}

TraceTextView* TextViewOf(const QObject* frame) {
    auto it = TextViews().find(frame);
    return it == TextViews().end() ? nullptr : it->second.data();
}

} // namespace

TraceTextView::TraceTextView(DebugPaneHub* hub, TracePane* pane, QWidget* parent)
    : CTextViewWidget(std::make_unique<TraceEditView>(), parent), hub_(hub), pane_(pane) {
    setObjectName("TraceTextView");
    setWindowTitle("Trace");
    View().editorColors = true;
    const EditorSettings& editor = hub->window().services->session->Editor();
    SetViewFont(QString::fromStdString(editor.fontName), editor.fontSize);
    buffer_.InitNew();
    buffer_.SetReadOnly(true);
    SetBuffer(&buffer_);
}

TraceTextView::~TraceTextView() { View().DetachBuffer(); }

int TraceTextView::LineCount() const {
    // The empty buffer still has its one empty line.
    return numbers_.empty() ? 0 : buffer_.GetLineCount();
}

std::string TraceTextView::LineText(int line) const {
    if (line < 0 || line >= LineCount()) return {};
    return plat::Utf16ToUtf8(buffer_.GetLineChars(line));
}

std::string TraceTextView::NumberText(int line) const {
    return line >= 0 && size_t(line) < numbers_.size() ? numbers_[size_t(line)] : std::string();
}

bool TraceTextView::IsMarked(int line) const {
    return line >= 0 && line < LineCount() && (buffer_.GetLineFlags(line) & editor::LineMarkTrace);
}

void TraceTextView::Clear() {
    numbers_.clear();
    markedNumbers_.clear();
    View().DetachBuffer();
    buffer_.FreeAll();
    buffer_.InitNew();
    buffer_.SetReadOnly(true);
    SetBuffer(&buffer_);
}

void TraceTextView::Refresh(bool force) {
    if (readingPane_) return;
    refreshPending_ = true;
    if (!force && !isVisible()) return;
    refreshPending_ = false;
    if (!pane_) return;
    // A pane hidden since the last stop has not read the target yet.
    if (pane_->RefreshPending()) {
        readingPane_ = true;
        pane_->Refresh(true);
        readingPane_ = false;
    }
    project::CQXIdeProject* p = hub_->window().CurrentProject();
    const std::array<uint16_t, 10> on = p ? p->m_bTraceFields : std::array<uint16_t, 10>{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    DebugSession* s = hub_->session();
    const bool withData = !(s && s->Run().UsbIceEmulation());
    const TraceRows& rows = pane_->Rows();
    if (rows.Rows().empty()) markedNumbers_.clear();
    std::vector<std::u16string> lines;
    numbers_.clear();
    for (size_t i = 0; i < rows.Rows().size(); ++i) {
        std::string text = TraceTextLine(rows.Rows()[i], on, withData);
        if (text.empty()) continue;
        lines.push_back(plat::Utf8ToUtf16(text));
        numbers_.push_back(rows.Number(i));
    }
    View().DetachBuffer();
    buffer_.FreeAll();
    buffer_.InitNew();
    if (!lines.empty()) buffer_.ReplaceLineText(0, lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) buffer_.InsertLine(lines[i]);
    for (size_t i = 0; i < numbers_.size(); ++i)
        if (markedNumbers_.count(numbers_[i])) buffer_.ChangeLineFlag(int(i), editor::LineMarkTrace, true, false);
    buffer_.SetReadOnly(true);
    SetBuffer(&buffer_);
    // The last line in view.
    const int visible = View().GetVisibleLineCount();
    const int count = LineCount();
    View().ScrollToTopLine(count < visible ? std::max(0, count - 1) : count - visible);
    if (count > 0) View().SetCursorPosition({0, count - 1});
    ScrollBarsChanged();
    viewport()->update();
}

void TraceTextView::ToggleMark(int line) {
    if (line < 0 || line >= LineCount() || buffer_.GetLineLength(line) == 0) return;
    DebugSession* s = hub_->session();
    if (IsMarked(line)) {
        buffer_.ChangeLineFlag(line, editor::LineMarkTrace, false, false);
        markedNumbers_.erase(NumberText(line));
        if (s) s->ClearLineMarksAll(editor::LineMarkTrace);
        viewport()->update();
        return;
    }
    buffer_.ChangeLineFlag(line, editor::LineMarkTrace, true, false);
    markedNumbers_.insert(NumberText(line));
    viewport()->update();
    const std::string text = LineText(line);
    char* end = nullptr;
    const unsigned long address = std::strtoul(text.c_str(), &end, 16);
    std::string path;
    uint32_t sourceLine = 0;
    const debugger::CDebugInfo* info = hub_->Info();
    if (end != text.c_str() && address <= 0xFFFF && info && info->GetAddressLine(uint16_t(address), path, sourceLine)) {
        if (hub_->OpenSource(path, int(sourceLine) + 1))
            hub_->session()->Host().AddLineMark(path, editor::LineMarkTrace, int(sourceLine) + 1);
        return;
    }
    IdeMessageBox(this, "No debug information.", plat::MB_OK | plat::MB_ICONINFORMATION);
}

void TraceTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    CTextViewWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) ToggleMark(View().GetCursorPos().y);
}

void TraceTextView::showEvent(QShowEvent* e) {
    CTextViewWidget::showEvent(e);
    if (refreshPending_) Refresh(true);
}

void TraceTextView::PaintRow(QPainter& p, int row, int line) {
    CTextViewWidget::PaintRow(p, row, line);
    const int margin = View().GetSelectionMarginWidth(), height = View().GetRowHeight();
    p.fillRect(0, 0, margin, height, Colour(View().GetColorForCategory(1)));
    if (line < 0 || line >= LineCount()) return;
    p.setPen(Colour(View().GetColorForCategory(2)));
    p.drawText(QRect(0, 0, margin, height), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(NumberText(line)));
}

bool TraceTextView::IsEditCommandEnabled(uint32_t id) {
    if (id == cmd::kEditUndo || id == cmd::kEditRedo) return false;
    return IsCommandEnabled(id);
}

void TraceTextView::OnEditCommand(uint32_t id) { RunCommand(id); }

// Brings the frame's trace text window to the front, made the first time.
TraceTextView* ShowTraceText(const QObject* frame) {
    const DebugWindow* window = DebugWindow::Of(frame);
    DebugSession* session = window ? window->Session() : nullptr;
    if (!session) return nullptr;
    TraceTextView* view = TextViewOf(frame);
    if (!view) {
        view = new TraceTextView(PaneHubOf(frame), TracePaneOf(frame));
        TextViews()[frame] = view;
    }
    session->Host().ShowDocumentWindow(view);
    return view;
}

void RegisterTraceText(idecore::CommandRegistry& r, const DebugWindow* window) {
    if (!window) return;
    const QObject* frame = window->window;
    // Enabled as the trace list is, and not while a build runs; checked while the window is open.
    r.Add({.id = kViewTraceText, .menu = "&View", .weight = 225, .text = "T&race", .checkable = true,
           .handler = [frame] { ShowTraceText(frame); },
           .rule = [frame](const idecore::FrameState& s) {
               idecore::CommandUi ui;
               ui.enabled = !idecore::ToolsRunning(s) && s.m_nConnectKind <= 3;
               TraceTextView* view = TextViewOf(frame);
               ui.checked = view && view->isVisible();
               return std::optional(ui);
           }});
    r.AddSetup([frame] {
        DebugSession* s = DebugSession::Of(frame);
        if (!s) return;
        QObject::connect(frame, &QObject::destroyed, [frame] { TextViews().erase(frame); });
        // The text window shows the pane's rows: a hidden pane reads the target for it.
        s->AddPaneRefresher(debugger::kPaneTrace, [frame] {
            TracePane* trace = TracePaneOf(frame);
            TraceTextView* view = TextViewOf(frame);
            if (trace && trace->RefreshPending() && view && view->isVisible()) view->Refresh();
        });
        if (TracePane* trace = TracePaneOf(frame))
            trace->onRowsChanged = [frame] {
                if (TraceTextView* view = TextViewOf(frame)) view->Refresh();
            };
    });
}

} // namespace shellapp
