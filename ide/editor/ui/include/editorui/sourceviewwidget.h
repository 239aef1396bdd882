// The window of a source view: the text view's window with the source margin (line numbers, fold
// boxes, change bars), collapsed blocks underlined, a press in the fold column that collapses or
// expands a block, and a double click in the margin handed to the owner (the breakpoint toggle).
#pragma once

#include <functional>
#include <vector>

#include "editor/sourceview.h"
#include "editorui/textviewwidget.h"

namespace editorui {

class CSourceViewWidget : public CTextViewWidget {
public:
    explicit CSourceViewWidget(QWidget* parent = nullptr);
    // A window over a source view of a derived kind (one that colours its lines, say).
    explicit CSourceViewWidget(std::unique_ptr<editor::CSourceView> view, QWidget* parent = nullptr);

    editor::CSourceView& Source() { return static_cast<editor::CSourceView&>(View()); }
    const editor::CSourceView& Source() const { return static_cast<const editor::CSourceView&>(View()); }
    // Binds the view to a buffer (not owned) for the document at the path.
    void SetSourceBuffer(editor::CCrystalTextBuffer* buffer, const std::string& path);

    // A double click left of the margin's edge, on a line (from 0).
    std::function<void(int line)> onMarginDoubleClick;
    // The execution point's arrow dragged in the margin and let go over a line (from 0): the
    // owner moves the program counter there.
    std::function<void(int line)> onExecutionPointDropped;
    // Whether a press at a point of the viewport picks up the execution point: left of the
    // arrow's edge, on the line that carries the current-execution mark.
    bool IsExecutionPointHit(int x, int y) const;
    // With line numbers shown, each printed line carries its number: "00001:" and a tab.
    QString PrintedLineText(int line) const override;

    // The marks the source intelligence engine holds for a line (from 0), drawn below its text:
    // columns from 1, kind 0 an error (colour 13), 1 a warning (colour 14).
    struct Underline {
        int first = 0, last = 0, kind = 0;
    };
    std::function<std::vector<Underline>(int line)> engineUnderlines;

protected:
    void PaintRow(QPainter& p, int row, int line) override;
    // A dotted guide down each expanded block of a C source, at its head's indentation; in the
    // margin, each breakpoint joined to the origin line its range reaches.
    void PaintOverRows(QPainter& out) override;
    void DrawEngineUnderlines(QPainter& p, int line);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void UpdateMouseCursor(const QPoint& at, Qt::MouseButtons buttons) override;

private:
    bool movingExecutionPoint_ = false;
    int executionPointLine_ = -1;
};

} // namespace editorui
