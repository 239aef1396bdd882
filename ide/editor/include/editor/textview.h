// The read-only text view of a buffer without its window: cursor, anchor and selection (stream or
// column), the display-column rules, the mapping between client pixels and text positions,
// scrolling, the keyboard cursor moves, the mouse selection, the clipboard primitives, the line
// caches, the find commands and the search of its text. A window (or a test) hosts it: it passes in the client size, the
// font metrics, the focus and the mouse, and gets told what to repaint.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/textbuffer.h"
#include "editor/textsearch.h"

namespace editor {

// Colours are 0x00BBGGRR; kNoColor stands for "none".
inline constexpr uint32_t kNoColor = 0xFFFFFFFFu;

// Commands of the text view and the edit view.
namespace cmd {
inline constexpr uint32_t kEditCopy = 57634;
inline constexpr uint32_t kEditCut = 57635;
inline constexpr uint32_t kEditFind = 57636;
inline constexpr uint32_t kEditPaste = 57637;
inline constexpr uint32_t kEditRepeat = 57640;  // Find Next
inline constexpr uint32_t kEditReplace = 57641;
inline constexpr uint32_t kEditSelectAll = 57642;
inline constexpr uint32_t kEditUndo = 57643;
inline constexpr uint32_t kEditRedo = 57644;
inline constexpr uint32_t kFilePageSetup = 57605;
inline constexpr uint32_t kFilePrint = 57607;
inline constexpr uint32_t kFilePrintDirect = 57608;
inline constexpr uint32_t kFilePrintPreview = 57609;
inline constexpr uint32_t kEditDelete = 37000;
inline constexpr uint32_t kEditDeleteBack = 37001;
inline constexpr uint32_t kEditDeleteWordBack = 37002;
inline constexpr uint32_t kEditTab = 37003;
inline constexpr uint32_t kEditUntab = 37004;
inline constexpr uint32_t kEditSwitchOvrmode = 37005;
inline constexpr uint32_t kEditCharLeft = 37100;  // ... 37125: the cursor moves, the odd ids extend
inline constexpr uint32_t kEditScrollUp = 37112;
inline constexpr uint32_t kEditScrollDown = 37113;
inline constexpr uint32_t kEditTextEnd = 37124;
inline constexpr uint32_t kEditExtTextEnd = 37125;
inline constexpr uint32_t kEditFindPrevious = 37126;
inline constexpr uint32_t kIndicatorOvr = 59140;
inline constexpr uint32_t kIndicatorCrlf = 37902;
inline constexpr uint32_t kIndicatorPosition = 37903;
} // namespace cmd

// Display columns. The layout rule (line widths, the caret's visibility, the ideal column)
// counts a code above 127 as two columns, the pixel rule (drawing, mouse mapping) only a code
// above 255; in both a tab advances to the next multiple of the tab width.
int CountColumns(std::u16string_view chars);
int LayoutColumn(std::u16string_view line, int offset, int tabWidth);
int PixelColumn(std::u16string_view line, int offset, int tabWidth);
int LineColumns(std::u16string_view line, int tabWidth);
// The character at a layout column, every character but a tab counting one column.
int OffsetFromColumnIn(std::u16string_view line, int column, int tabWidth);
// The first character after which the pixel-rule column exceeds the column; the line length past
// the end.
int CharAtPixelColumn(std::u16string_view line, int column, int tabWidth);
// count characters from first with their tabs turned into blanks, columns counted from the line
// start by the pixel rule.
std::u16string ExpandTabsIn(std::u16string_view line, int first, int count, int tabWidth);

bool IsBlank(char16_t c);

// The clipboard as the view sees it: UTF-16 text.
class CClipboard {
public:
    virtual ~CClipboard() = default;
    virtual bool HasText() const = 0;
    virtual bool SetText(const std::u16string& text) = 0;
    virtual std::optional<std::u16string> GetText() const = 0;
};

class CMemoryClipboard : public CClipboard {
public:
    bool HasText() const override { return text_.has_value(); }
    bool SetText(const std::u16string& text) override {
        text_ = text;
        return true;
    }
    std::optional<std::u16string> GetText() const override { return text_; }
    void Clear() { text_.reset(); }

private:
    std::optional<std::u16string> text_;
};

// The process-wide clipboard of the views (the window layer puts the system's in place).
CClipboard& ViewClipboard();
void SetViewClipboard(CClipboard* clipboard);

// Keyboard modifiers and mouse points passed in by the window.
struct MouseState {
    int x = 0, y = 0;
    bool shift = false, ctrl = false, alt = false;
};

// What the view needs of its window.
class CViewWindow {
public:
    virtual ~CViewWindow() = default;
    // Rows of lines first..last need repainting (last -1: down to the bottom).
    virtual void InvalidateLines(int /*first*/, int /*last*/) {}
    virtual void InvalidateAll() {}
    virtual void CaretChanged() {}
    virtual void ScrollBarsChanged() {}
    virtual void SelectionTimer(bool /*on*/) {}
    virtual void CaptureMouse(bool /*on*/) {}
    virtual void TakeFocus() {}
    // Starts a system drag of the text; returns the effect: 0 none, 1 copy, 2 move.
    virtual int RunDrag(const std::u16string& /*text*/, int /*effects*/) { return 0; }
    // The find dialog (text given or empty).
    virtual void ShowFindDialog(const std::u16string& /*initial*/) {}
    virtual void ShowReplaceDialog() {}
};

class CCrystalTextView : public CTextBufferView {
public:
    CCrystalTextView();
    ~CCrystalTextView() override;
    CCrystalTextView(const CCrystalTextView&) = delete;
    CCrystalTextView& operator=(const CCrystalTextView&) = delete;

    void SetWindow(CViewWindow* window) { window_ = window; }
    CViewWindow* Window() const { return window_; }
    // The buffer that AttachBuffer binds the view to.
    void SetTextBuffer(CCrystalTextBuffer* buffer) { pending_ = buffer; }
    CCrystalTextBuffer* Buffer() const { return buffer_; }
    void AttachBuffer();
    void DetachBuffer();

    // --- geometry from the window ---
    void SetClientSize(int width, int height);
    void SetFontMetrics(int rowHeight, int columnWidth);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetFocus(bool focus);
    bool HasFocus() const { return hasFocus_; }

    // --- state ---
    virtual void ClearViewState();
    virtual int GetSelectionMarginWidth() const { return selectionMargin_ ? 23 : 1; }
    void SetSelectionMargin(bool shown) { selectionMargin_ = shown; }
    CPoint GetCursorPos() const { return cursor_; }
    CPoint GetAnchor() const { return anchor_; }
    void GetSelection(CPoint& start, CPoint& end) const;
    bool HasSelection() const { return !(selStart_ == selEnd_); }
    bool GetSelectedText(std::u16string& text);
    void NormalizeSelection();
    void ChangeSelection(CPoint start, CPoint end);
    bool IsPosSelected(CPoint pos) const;
    void SetCursorPosition(CPoint pos);
    void SetAnchor(CPoint pos) { anchor_ = pos; }
    void RefreshCaret();
    bool CaretVisible() const { return caretShown_; }
    int IdealColumn() const { return idealColumn_; }
    bool ColumnMode() const { return columnMode_; }
    int TopLine() const { return topLine_; }
    int FirstVisibleColumn() const { return firstVisibleColumn_; }
    int GetTabWidth() const { return tabWidth_; }
    void SetTabWidth(int width);
    bool ShowInactiveSelection() const { return showInactiveSelection_; }
    void SetShowInactiveSelection(bool on) { showInactiveSelection_ = on; }
    void SetDragDropDisabled(bool off) { dragDropDisabled_ = off; }
    bool DragDropDisabled() const { return dragDropDisabled_; }
    void SetHorzScrollLocked(bool locked) { horzScrollLocked_ = locked; }
    bool MouseSelecting() const { return mouseSelecting_; }

    // --- line access ---
    int GetLineCount() const;
    int GetLineLength(int line) const;
    std::u16string_view GetLineChars(int line) const;
    uint32_t GetLineFlags(int line) const;
    int GetLineColumns(int line);
    int GetLongestLineColumns();
    std::u16string GetText(CPoint start, CPoint end) const;
    int ColumnFromOffset(int line, int offset) const;
    int OffsetFromColumn(int line, int column) const;
    std::u16string ExpandTabs(int line, int first, int count) const;
    // Line -1 or less gives 0.
    int GetLineParseState(int line);
    // A derived view's colour parser: runs of (character position, colour index).
    struct TextBlock {
        int charPos;
        int colorIndex;
    };
    virtual int ParseLineColors(int /*stateAtStart*/, int /*line*/, std::vector<TextBlock>* /*runs*/) { return 0; }
    // The built-in colours, or with editorColors the editor colour table (the IDE's panes).
    virtual uint32_t GetColorForCategory(int index) const;
    bool editorColors = false;
    struct MarkColors {
        uint32_t background = kNoColor, text = kNoColor;
        bool fillWholeRow = false;
    };
    virtual MarkColors GetLineMarkColors(int line) const;
    // The margin icon of a line's marks, -1 for none.
    static int MarginIconIndex(uint32_t marks);
    virtual bool IsCategoryBold(int) const { return false; }
    virtual bool IsCategoryItalic(int) const { return false; }

    // --- pixels ---
    int GetRowHeight() const { return rowHeight_; }
    int GetColumnWidth() const { return columnWidth_; }
    int GetVisibleLineCount() const;
    int GetVisibleColumnCount() const;
    virtual CPoint ClientToText(int x, int y) const;
    virtual void TextToClient(CPoint pos, int* x, int* y) const;
    // The character range of a column-selection line between the columns a and b.
    void ColumnRangeOnLine(int line, int a, int b, int* first, int* last) const;

    // --- scrolling ---
    virtual void ScrollToTopLine(int line);
    void ScrollToColumn(int column);
    virtual void ScrollIntoView(CPoint pos);
    // Scroll bar events: the new value asked for (limits applied here).
    void OnVScrollTo(int line);
    // The rows a window shows and scrolls by: one per line here; a view that hides lines counts
    // only the shown ones. The line of the row-th row from the top (-1 past the end).
    virtual int RowCount() const { return GetLineCount(); }
    virtual int TopRow() const { return topLine_; }
    virtual void ScrollToRow(int row) { OnVScrollTo(row); }
    virtual int LineAtRow(int row) const { return topLine_ + row < GetLineCount() ? topLine_ + row : -1; }
    void OnHScrollTo(int column);
    // The other panes that scroll with this one.
    std::vector<CCrystalTextView*> verticalSiblings, horizontalSiblings;
    void SyncSiblingPanes(bool vertical);
    void OnSiblingScrolled(CCrystalTextView* sibling, bool vertical);

    // --- cursor moves ---
    void MoveCharLeft(bool extend);
    void MoveCharRight(bool extend);
    void MoveWordLeft(bool extend);
    void MoveWordRight(bool extend);
    virtual void MoveLineUp(bool extend);
    virtual void MoveLineDown(bool extend);
    void MovePageUp(bool extend);
    void MovePageDown(bool extend);
    void MoveLineHome(bool extend);
    void MoveLineEnd(bool extend);
    void MoveTextHome(bool extend);
    void MoveTextEnd(bool extend);
    void ScrollLineUp();
    void ScrollLineDown();
    void ScrollColumnLeft();
    void ScrollColumnRight();
    CPoint WordStartFrom(CPoint pos) const;
    CPoint WordEndFrom(CPoint pos) const;
    void SelectAll();

    // --- mouse ---
    void OnLButtonDown(const MouseState& m);
    void OnMouseMove(const MouseState& m);
    void OnLButtonUp(const MouseState& m);
    void OnLButtonDblClk(const MouseState& m);
    void OnRButtonDown(const MouseState& m);
    void OnSelectionTimer(const MouseState& m);
    // The rectangle of a column selection being dragged out (client pixels), when one is.
    bool ColumnDragRect(int* x1, int* y1, int* x2, int* y2) const;
    enum class CursorShape { IBeam, Arrow, Margin, Unchanged };
    CursorShape CursorShapeAt(int x, int y) const;

    // --- clipboard and drag ---
    virtual bool ClipboardHasText() const { return ViewClipboard().HasText(); }
    virtual bool CopyToClipboard(const std::u16string& text);
    virtual bool ReadClipboard(std::u16string* text) const;
    void CopySelection();
    virtual int GetDragEffects() const { return 1; }
    virtual void OnDragSourceDone(int /*effect*/) {}
    bool DragSourceActive() const { return dragSourceActive_; }
    void GetDraggedRange(CPoint& start, CPoint& end) const {
        start = draggedStart_;
        end = draggedEnd_;
    }

    // --- find ---
    bool LastSearchValid() const { return lastSearchValid_; }
    const std::u16string& LastSearchText() const { return lastSearchText_; }
    uint32_t LastSearchFlags() const { return lastSearchFlags_; }
    void SetLastSearch(const std::u16string& text, uint32_t flags);
    virtual bool SelectFoundText(CPoint pos, int length);
    void OnEditRepeat();
    void OnEditFindPrevious();

    // --- commands ---
    // Runs a command; false when the view does not handle it.
    virtual bool OnCommand(uint32_t id);
    // Whether a command is enabled (and, through checked, checked); false when not the view's.
    virtual bool IsCommandEnabled(uint32_t id, bool* checked = nullptr) const;
    // The texts of the status panes: the CR/LF mode (empty and false when none) and the position.
    bool CrlfPaneText(std::string* text) const;
    std::string PositionPaneText() const;
    virtual bool ShowLine(int line, bool placeCursor);

    // CTextBufferView
    void UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) override;

protected:
    // Ends every cursor move: ideal column, scroll, caret, anchor, selection.
    void FinishMove(bool extend);
    // The sideways part of ScrollIntoView.
    void ScrollIntoViewHorz(CPoint pos);
    void UpdateScrollBars();
    CPoint TextPoint(const MouseState& m) const;  // half a column right

    CCrystalTextBuffer* buffer_ = nullptr;
    CCrystalTextBuffer* pending_ = nullptr;
    CViewWindow* window_ = nullptr;

    bool lastSearchValid_ = false;
    uint32_t lastSearchFlags_ = 0;
    std::u16string lastSearchText_;
    bool columnMode_ = false;
    CPoint columnAnchor_;
    int columnDragX_ = 0, columnDragY_ = 0;
    int rowHeight_ = -1, columnWidth_ = -1;
    int tabWidth_ = 4;
    bool selectionMargin_ = true;
    int longestLine_ = -1;
    int idealColumn_ = -1;
    bool hasFocus_ = false;
    CPoint anchor_;
    std::vector<int> parseStates_;
    int parseValidTo_ = 0;  // states of lines below this are known
    std::vector<int> lineWidths_;
    bool clickInsideSelection_ = false;
    bool dragSourceActive_ = false;
    bool mouseSelecting_ = false;
    bool wordSelection_ = false, lineSelection_ = false;
    CPoint orderedStart_, orderedEnd_;
    CPoint cursor_;
    CPoint selStart_, selEnd_;
    bool horzScrollLocked_ = false;
    CPoint draggedStart_, draggedEnd_;
    bool showInactiveSelection_ = false;
    bool dragDropDisabled_ = false;
    int topLine_ = 0;
    int firstVisibleColumn_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool caretShown_ = false;
};

// The text of a view searched from start for text with the search flags, within the block from
// blockBegin to blockEnd (wrapping round inside it when asked); where it was found in *found.
bool FindTextInRange(const CCrystalTextView& view, const std::u16string& text, CPoint start, CPoint blockBegin,
                     CPoint blockEnd, uint32_t flags, bool wrap, CPoint* found);
// The same over the whole text.
bool FindTextFrom(const CCrystalTextView& view, const std::u16string& text, CPoint start, uint32_t flags, bool wrap,
                  CPoint* found);

} // namespace editor
