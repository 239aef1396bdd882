// The window of a text view: draws the lines row by row through one off-screen row image, passes
// the keyboard, the mouse, the focus, the scroll bars and the system clipboard to the view, starts
// and takes drags, and hosts the find, replace, print and page setup commands.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editview.h"

class QPrinter;

namespace controls {
class CTreeList;
}

namespace editorui {

// The wheel of a text view: deltas smaller than a line accumulate until a whole line is reached.
class WheelAccumulator {
public:
    // Lines to scroll for a wheel delta (positive: away from the user, up); nullopt when the
    // system scrolls no lines per notch (the default handling then).
    std::optional<int> Lines(int delta, int wheelScrollLines);
    int remainder() const { return accumulated_; }

private:
    int accumulated_ = 0;
};

// The first visible line after scrolling `lines` (positive up): not above line 0; down only when
// the document fills the window, and not beyond its last line.
int ScrolledFirstLine(int firstLine, int lines, int documentLines, int visibleLines);

// The printer every print and preview of the program uses: File > Print Setup chooses it and its
// settings, which later prints keep.
QPrinter& SharedPrinter();

class CTextViewWidget : public QAbstractScrollArea, public editor::CViewWindow {
public:
    explicit CTextViewWidget(QWidget* parent = nullptr);
    // A window over a view of a derived kind (one that colours its lines, say).
    explicit CTextViewWidget(std::unique_ptr<editor::CCrystalEditView> view, QWidget* parent = nullptr);
    ~CTextViewWidget() override;

    editor::CCrystalEditView& View() { return *view_; }
    const editor::CCrystalEditView& View() const { return *view_; }
    // Binds the view to a buffer (not owned).
    void SetBuffer(editor::CCrystalTextBuffer* buffer);
    // The view font: face and size in points; a face that cannot be had falls back to the
    // system's fixed font.
    void SetViewFont(const QString& face, int points);
    const QFont& ViewFont() const { return font_; }
    // The font the view takes for a face and size: the system's fixed-width font where the face is
    // missing or not fixed-pitch.
    static QFont EditorFont(const QString& face, int points);

    // Commands: runs one (false when the view does not handle it) and its enabling.
    bool RunCommand(uint32_t id);
    bool IsCommandEnabled(uint32_t id, bool* checked = nullptr) const;

    // Printing: the text onto a printer (a PDF printer in tests); the pages printed.
    int PrintTo(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintDirect();
    // A line (from 0) as printed: its text with the tabs expanded.
    virtual QString PrintedLineText(int line) const;
    // The printed line as it is drawn: its tabs expanded to the view's tab stops.
    QString DrawnPrintLine(int line) const;
    void OnFilePrintPreview();
    void OnFilePageSetup();

    // Told whenever the cursor or the selection moved and after every change of the text.
    std::function<void()> onCursorMoved;
    // Told after a text was found by the find dialog (the frame keeps a find history of its own).
    std::function<void(const std::u16string&)> onTextFound;
    // Told after the scroll bars took the view's range and position (a splitter shows them on bars
    // of its own).
    std::function<void()> onScrollBarsChanged;

    // CViewWindow
    void InvalidateLines(int first, int last) override;
    void InvalidateAll() override;
    void CaretChanged() override;
    void ScrollBarsChanged() override;
    void SelectionTimer(bool on) override;
    void CaptureMouse(bool) override {}
    void TakeFocus() override { setFocus(); }
    int RunDrag(const std::u16string& text, int effects) override;
    void ShowFindDialog(const std::u16string& initial) override;
    void ShowReplaceDialog() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Tab and Shift+Tab are the view's indent commands, not a move to the next control.
    bool focusNextPrevChild(bool) override { return false; }

    // One row of the text (line -1: below the end) into the row image.
    virtual void PaintRow(QPainter& p, int row, int line);
    // The mouse cursor over a point of the viewport: the arrow in the margin and over the
    // selection (a drag can start there), the I-beam over the text.
    virtual void UpdateMouseCursor(const QPoint& at, Qt::MouseButtons buttons);
    // Drawn over the rows once they are all in place, before the caret.
    virtual void PaintOverRows(QPainter& /*out*/) {}
    editor::MouseState Mouse(const QPointF& pos, Qt::KeyboardModifiers mods) const;

private:
    // The command of a key, 0 for none.
    uint32_t CommandOfKey(const QKeyEvent* event) const;
    void PaintLineText(QPainter& p, int line, int width);
    void DrawRun(QPainter& p, int* x, int line, int first, int count, QColor text, QColor back);
    void ReadSystemColours();
    void Moved();

    std::unique_ptr<editor::CCrystalEditView> view_;
    QFont font_;
    QImage row_;
    QTimer selectionTimer_;
    QPoint lastMouse_;
    Qt::KeyboardModifiers lastMods_;
    bool dropIndicator_ = false;
    // The part of the wheel's turning not yet made into lines.
    WheelAccumulator wheel_;
    editor::CPoint dropPos_;
    bool syncingBars_ = false;
};

// One picture of the selection margin (0 the current line's arrow, 1 the error bar, 2 a
// breakpoint, 3 to 12 the numbered bookmarks, 13 a bookmark, 14 a disabled one, 15 the stack
// arrow) drawn into a 16 x 16 box.
void PaintMarginIcon(QPainter& p, const QRectF& box, int icon, const QFont& font);
// The sixteen margin pictures, 16 x 16 each with a clear background, in that order.
std::vector<QPixmap> MarginIconStrip();

// The editor font for a list pane: given now, and again whenever the editor settings change it
// (ApplyEditorFontToLists over the window).
inline constexpr const char* kFollowsEditorFont = "followsEditorFont";
void ApplyEditorFont(controls::CTreeList& list, const std::string& face, int points);
void ApplyEditorFontToLists(QWidget* window, const std::string& face, int points);

} // namespace editorui
