// The trace as a text window of the MDI area: one line per row of the Trace pane (the pane reads
// the target; this window only shows its rows again, with the record numbers in the margin),
// read only, searched, copied and printed like the other text views, split into panes as the other
// document windows are. A double-click marks a line and its source line.
#pragma once

#include <QPointer>

#include <set>
#include <string>
#include <vector>

#include "core/commandregistry.h"
#include "editor/textbuffer.h"
#include "editorui/textviewwidget.h"
#include "core/services.h"

namespace shellapp {

class DebugPaneHub;
class TracePane;

class TraceTextView;

// The trace as a document: one line per row of the pane with its record number; its window's
// panes show it.
class TraceTextDoc : public QObject {
public:
    TraceTextDoc(DebugPaneHub* hub, TracePane* pane);
    ~TraceTextDoc() override;

    // A new pane's view of the document.
    TraceTextView* MakeView();
    // The pane the user last worked in (the first one before any had the focus); null without panes.
    TraceTextView* ActiveView() const;
    std::vector<TraceTextView*> Views() const;
    bool IsShown() const;

    // Makes the lines again from the pane's rows; while no pane is shown (unless forced) only when
    // one next is.
    void Refresh(bool force = false);
    void Clear();
    const editor::CCrystalTextBuffer& Buffer() const { return buffer_; }
    int LineCount() const;
    std::string LineText(int line) const;
    // The record number the margin shows beside a line ("%+05d:").
    std::string NumberText(int line) const;
    bool IsMarked(int line) const;
    // The double-click's work on a line: a marked line loses the mark here and in every source
    // view; another gets it, and so does its source line.
    void ToggleMark(int line);
    void UpdateViews();
    void ShowLastLine(TraceTextView* view);

    DebugPaneHub* Hub() const { return hub_; }

private:
    friend class TraceTextView;
    DebugPaneHub* hub_;
    QPointer<TracePane> pane_;
    editor::CCrystalTextBuffer buffer_;
    std::vector<std::string> numbers_;
    // Marks stay with their records from one refresh to the next.
    std::set<std::string> markedNumbers_;
    std::vector<QPointer<TraceTextView>> views_;
    QPointer<TraceTextView> active_;
    bool refreshPending_ = true;
    bool readingPane_ = false;
    bool lastLinePending_ = false;
};

// One pane of the trace text window.
class TraceTextView : public editorui::CTextViewWidget, public idecore::DebugViewCommands {
public:
    explicit TraceTextView(TraceTextDoc* doc, QWidget* parent = nullptr);
    ~TraceTextView() override;

    TraceTextDoc& Doc() const { return *doc_; }
    void Refresh(bool force = false) { doc_->Refresh(force); }
    void Clear() { doc_->Clear(); }
    const editor::CCrystalTextBuffer& Buffer() const { return doc_->Buffer(); }
    int LineCount() const { return doc_->LineCount(); }
    std::string LineText(int line) const { return doc_->LineText(line); }
    std::string NumberText(int line) const { return doc_->NumberText(line); }
    bool IsMarked(int line) const { return doc_->IsMarked(line); }
    void ToggleMark(int line) { doc_->ToggleMark(line); }

    bool IsEditCommandEnabled(uint32_t id) override;
    void OnEditCommand(uint32_t id) override;

protected:
    void PaintRow(QPainter& p, int row, int line) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    TraceTextDoc* doc_;
};

struct DebugWindow;

// The trace text window of the main window, opened (or brought to the front) as View > Trace does;
// its active pane.
TraceTextView* ShowTraceText(const QObject* window);
// View > Trace, and the window kept showing the Trace pane's rows; after the panes' own.
void RegisterTraceText(idecore::CommandRegistry& r, const DebugWindow* window);

} // namespace shellapp
