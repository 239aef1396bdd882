// The trace as a text window of the MDI area: one line per row of the Trace pane (the pane reads
// the target; this window only shows its rows again, with the record numbers in the margin),
// read only, searched, copied and printed like the other text views. A double-click marks a
// line and its source line.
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

class TraceTextView : public editorui::CTextViewWidget, public idecore::DebugViewCommands {
public:
    TraceTextView(DebugPaneHub* hub, TracePane* pane, QWidget* parent = nullptr);
    ~TraceTextView() override;

    // Makes the lines again from the pane's rows; while hidden (unless forced) only when next
    // shown.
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

    bool IsEditCommandEnabled(uint32_t id) override;
    void OnEditCommand(uint32_t id) override;

protected:
    void PaintRow(QPainter& p, int row, int line) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    DebugPaneHub* hub_;
    QPointer<TracePane> pane_;
    editor::CCrystalTextBuffer buffer_;
    std::vector<std::string> numbers_;
    // Marks stay with their records from one refresh to the next.
    std::set<std::string> markedNumbers_;
    bool refreshPending_ = true;
    bool readingPane_ = false;
};

struct DebugWindow;

// The trace text window of the main window, opened (or brought to the front) as View > Trace does.
TraceTextView* ShowTraceText(const QObject* window);
// View > Trace, and the window kept showing the Trace pane's rows; after the panes' own.
void RegisterTraceText(idecore::CommandRegistry& r, const DebugWindow* window);

} // namespace shellapp
