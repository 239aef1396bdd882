#include "debuggerfeature/traceview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "debugger/debuginfo.h"
#include "editor/colors.h"
#include "editor/editview.h"
#include "platform/fs.h"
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

// The trace document of each main window, while its window is open.
std::map<const QObject*, QPointer<TraceTextDoc>>& TextDocs() {
    static std::map<const QObject*, QPointer<TraceTextDoc>> docs;
    return docs;
}

// A line of a source file as the file holds it: its indentation kept, its line end removed, at
// most 255 characters; empty when the file has no such line. Each file is read once per refresh.
std::string SourceLineAsWritten(std::map<std::string, std::vector<std::string>>& files, const std::string& path,
                                int32_t line) {
    auto it = files.find(path);
    if (it == files.end()) {
        std::vector<std::string> lines;
        if (std::optional<std::string> bytes = plat::ReadFileBytes(path)) {
            std::string_view text = *bytes;
            while (!text.empty()) {
                const size_t end = text.find('\n');
                std::string_view one = text.substr(0, end);
                if (!one.empty() && one.back() == '\r' && end != std::string_view::npos) one.remove_suffix(1);
                lines.emplace_back(one.substr(0, 255));
                if (end == std::string_view::npos) break;
                text.remove_prefix(end + 1);
            }
        }
        it = files.emplace(path, std::move(lines)).first;
    }
    return line >= 0 && size_t(line) < it->second.size() ? it->second[size_t(line)] : std::string();
}

TraceTextDoc* TextDocOf(const QObject* frame) {
    auto it = TextDocs().find(frame);
    return it == TextDocs().end() ? nullptr : it->second.data();
}

} // namespace

TraceTextDoc::TraceTextDoc(DebugPaneHub* hub, TracePane* pane) : hub_(hub), pane_(pane) {
    buffer_.InitNew();
    buffer_.SetReadOnly(true);
}

TraceTextDoc::~TraceTextDoc() {
    for (TraceTextView* v : Views()) v->View().DetachBuffer();
}

TraceTextView* TraceTextDoc::MakeView() {
    auto* view = new TraceTextView(this);
    views_.push_back(view);
    if (!active_) active_ = view;
    return view;
}

std::vector<TraceTextView*> TraceTextDoc::Views() const {
    std::vector<TraceTextView*> views;
    for (const QPointer<TraceTextView>& v : views_)
        if (v) views.push_back(v.data());
    return views;
}

TraceTextView* TraceTextDoc::ActiveView() const {
    if (active_) return active_.data();
    std::vector<TraceTextView*> views = Views();
    return views.empty() ? nullptr : views.front();
}

bool TraceTextDoc::IsShown() const {
    for (TraceTextView* v : Views())
        if (v->isVisible()) return true;
    return false;
}

int TraceTextDoc::LineCount() const {
    // The empty buffer still has its one empty line.
    return numbers_.empty() ? 0 : buffer_.GetLineCount();
}

std::string TraceTextDoc::LineText(int line) const {
    if (line < 0 || line >= LineCount()) return {};
    return plat::Utf16ToUtf8(buffer_.GetLineChars(line));
}

std::string TraceTextDoc::NumberText(int line) const {
    return line >= 0 && size_t(line) < numbers_.size() ? numbers_[size_t(line)] : std::string();
}

bool TraceTextDoc::IsMarked(int line) const {
    return line >= 0 && line < LineCount() && (buffer_.GetLineFlags(line) & editor::LineMarkTrace);
}

void TraceTextDoc::UpdateViews() {
    for (TraceTextView* v : Views()) v->viewport()->update();
}

void TraceTextDoc::Clear() {
    numbers_.clear();
    markedNumbers_.clear();
    const std::vector<TraceTextView*> views = Views();
    for (TraceTextView* v : views) v->View().DetachBuffer();
    buffer_.FreeAll();
    buffer_.InitNew();
    buffer_.SetReadOnly(true);
    for (TraceTextView* v : views) v->SetBuffer(&buffer_);
}

void TraceTextDoc::Refresh(bool force) {
    if (readingPane_) return;
    refreshPending_ = true;
    if (!force && !IsShown()) return;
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
    // The pane's SOURCE cells are trimmed; the text shows each line as its file holds it.
    std::map<std::string, std::vector<std::string>> files;
    for (size_t i = 0; i < rows.Rows().size(); ++i) {
        const TraceRow* row = &rows.Rows()[i];
        TraceRow withSource;
        if (on[kTraceSource] && !row->path.empty()) {
            withSource = *row;
            withSource.source = SourceLineAsWritten(files, row->path, row->line);
            row = &withSource;
        }
        std::string text = TraceTextLine(*row, on, withData);
        if (text.empty()) continue;
        lines.push_back(plat::Utf8ToUtf16(text));
        numbers_.push_back(rows.Number(i));
    }
    const std::vector<TraceTextView*> views = Views();
    std::vector<int> tops;
    for (TraceTextView* v : views) {
        tops.push_back(v->View().TopLine());
        v->View().DetachBuffer();
    }
    buffer_.FreeAll();
    buffer_.InitNew();
    if (!lines.empty()) buffer_.ReplaceLineText(0, lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) buffer_.InsertLine(lines[i]);
    for (size_t i = 0; i < numbers_.size(); ++i)
        if (markedNumbers_.count(numbers_[i])) buffer_.ChangeLineFlag(int(i), editor::LineMarkTrace, true, false);
    buffer_.SetReadOnly(true);
    const int count = LineCount();
    TraceTextView* active = ActiveView();
    for (size_t i = 0; i < views.size(); ++i) {
        TraceTextView* v = views[i];
        v->SetBuffer(&buffer_);
        if (v == active) continue;
        // The other panes of a split window stay where the user left them.
        v->View().ScrollToTopLine(std::clamp(tops[i], 0, std::max(0, count - 1)));
    }
    if (active) {
        if (count > 0) active->View().SetCursorPosition({0, count - 1});
        ShowLastLine(active);
    }
    for (TraceTextView* v : views) {
        v->ScrollBarsChanged();
        v->viewport()->update();
    }
}

void TraceTextDoc::ShowLastLine(TraceTextView* view) {
    // The last line in view in the pane the user works in; the panes beside it follow. A pane with
    // no room for a line (a tab behind another) does it when it has its size again.
    const int visible = view->View().GetVisibleLineCount(), count = LineCount();
    lastLinePending_ = visible <= 0;
    if (lastLinePending_) return;
    view->View().ScrollToTopLine(count < visible ? std::max(0, count - 1) : count - visible);
    view->View().SyncSiblingPanes(true);
}

void TraceTextDoc::ToggleMark(int line) {
    if (line < 0 || line >= LineCount() || buffer_.GetLineLength(line) == 0) return;
    DebugSession* s = hub_->session();
    if (IsMarked(line)) {
        buffer_.ChangeLineFlag(line, editor::LineMarkTrace, false, false);
        markedNumbers_.erase(NumberText(line));
        if (s) s->RunHost().ClearLineMarksAll(editor::LineMarkTrace);
        UpdateViews();
        return;
    }
    buffer_.ChangeLineFlag(line, editor::LineMarkTrace, true, false);
    markedNumbers_.insert(NumberText(line));
    UpdateViews();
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
    IdeMessageBox(ActiveView(), "No debug information.", plat::MB_OK | plat::MB_ICONINFORMATION);
}

TraceTextView::TraceTextView(TraceTextDoc* doc, QWidget* parent)
    : CTextViewWidget(std::make_unique<TraceEditView>(), parent), doc_(doc) {
    setObjectName("TraceTextView");
    setWindowTitle("Trace");
    View().editorColors = true;
    const EditorSettings& editor = doc->Hub()->window().services->session->Editor();
    SetViewFont(QString::fromStdString(editor.fontName), editor.fontSize);
    SetBuffer(&doc->buffer_);
}

TraceTextView::~TraceTextView() { View().DetachBuffer(); }

void TraceTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    CTextViewWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) ToggleMark(View().GetCursorPos().y);
}

void TraceTextView::showEvent(QShowEvent* e) {
    CTextViewWidget::showEvent(e);
    if (doc_->refreshPending_) doc_->Refresh(true);
}

void TraceTextView::resizeEvent(QResizeEvent* e) {
    CTextViewWidget::resizeEvent(e);
    if (doc_->lastLinePending_ && doc_->ActiveView() == this) {
        doc_->ShowLastLine(this);
        ScrollBarsChanged();
    }
}

void TraceTextView::focusInEvent(QFocusEvent* e) {
    CTextViewWidget::focusInEvent(e);
    // Tab is a key of the text here, so a focus that comes by Tab was moved by the toolkit (the
    // window went behind another), not by the user.
    if (e->reason() != Qt::TabFocusReason && e->reason() != Qt::BacktabFocusReason) doc_->active_ = this;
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
    TraceTextDoc* doc = TextDocOf(frame);
    if (!doc) {
        doc = new TraceTextDoc(PaneHubOf(frame), TracePaneOf(frame));
        QWidget* child = session->Host().OpenDocumentWindow("Trace", [doc] { return doc->MakeView(); });
        // The document goes with its window.
        doc->setParent(child);
        TextDocs()[frame] = doc;
    }
    TraceTextView* view = doc->ActiveView();
    if (view) session->Host().ShowDocumentWindow(view);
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
               TraceTextDoc* doc = TextDocOf(frame);
               ui.checked = doc && doc->IsShown();
               return std::optional(ui);
           }});
    r.AddSetup([frame] {
        DebugSession* s = DebugSession::Of(frame);
        if (!s) return;
        QObject::connect(frame, &QObject::destroyed, [frame] { TextDocs().erase(frame); });
        // The text window shows the pane's rows: a hidden pane reads the target for it.
        s->Panes().AddPaneRefresher(debugger::kPaneTrace, [frame] {
            TracePane* trace = TracePaneOf(frame);
            TraceTextDoc* doc = TextDocOf(frame);
            if (trace && trace->RefreshPending() && doc && doc->IsShown()) doc->Refresh();
        });
        if (TracePane* trace = TracePaneOf(frame))
            trace->onRowsChanged = [frame] {
                if (TraceTextDoc* doc = TextDocOf(frame)) doc->Refresh();
            };
    });
}

} // namespace shellapp
