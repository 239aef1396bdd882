// The source view without its window: the edit view with the outline of C sources (blocks between
// matching braces that collapse, rows counted over the lines they leave shown), the wide margin
// with line numbers and fold boxes, indentation after an opening brace, the comment toggle, the
// line marks of breakpoints and bookmarks, and the line moves of an edit told to the bookmarks.
#pragma once

#include <functional>
#include <string>

#include "editor/editview.h"

namespace editor {

namespace cmd {
inline constexpr uint32_t kGoTo = 32773;
inline constexpr uint32_t kToggleBreakpoint = 32810;
inline constexpr uint32_t kFoldAll = 38184;
inline constexpr uint32_t kUnfoldAll = 38185;
inline constexpr uint32_t kCommentSelection = 38218;
} // namespace cmd

class CSourceView : public CCrystalEditView {
public:
    CSourceView();

    // The document's path: its extension decides whether the text has an outline and how it is
    // commented.
    // A new name may be another language: the lines are coloured again.
    void SetDocumentPath(const std::string& path) {
        if (path != path_) parseValidTo_ = 0;
        path_ = path;
    }
    const std::string& DocumentPath() const { return path_; }
    static std::string GetFileExtension(const std::string& path);

    // --- outline ---
    void ComputeOutline();
    void RecalcLineTops();
    int CountVisibleLines() const;
    void ExpandToShowLine(int line);
    // Collapses or expands the block a line heads; false when it heads none.
    bool ToggleFold(int line);
    void FoldAll(bool collapse);
    std::u16string GetIndentText(int line) const;

    // --- margin ---
    bool LineNumbersShown() const { return lineNumbers_; }
    void SetLineNumbersShown(bool on) { lineNumbers_ = on; }
    int MarginWidth() const { return marginWidth_; }
    // The margin's width for the line count in digits of that width; true when it changed.
    bool UpdateMarginWidth(int digitWidth);
    int GetSelectionMarginWidth() const override { return selectionMargin_ ? marginWidth_ : 21; }
    // Whether a press at client x on the line toggles its block: 20 pixels left of the margin's
    // right edge, on a block head.
    bool IsFoldBoxHit(int x, int line) const;

    // --- line marks ---
    // Removes both bookmark marks from the line, then sets the mark when asked.
    void SetExclusiveLineMark(int line, uint32_t mark, bool set);
    void ClearLineFlagAll(uint32_t marks);
    void MoveLineFlag(int oldLine, int newLine, uint32_t marks, bool set, bool exclusive, bool goTo);

    // The debugger's line colours, only while the host says a debug session shows them (a
    // debuggable build in debug mode, the target stopped); the marks' icons show always.
    MarkColors GetLineMarkColors(int line) const override;
    std::function<bool()> debugColoursShown;

    // --- editing ---
    // The comment toggle with a typed character ('/', '*', ';') or 0 for the command's choice by
    // the selection's first line; false when it changed nothing.
    bool ToggleComment(char16_t c);
    void OnChar(char16_t c, bool mouseButtonDown = false) override;
    void Paste() override;
    void OnEditOperation(int action, const std::u16string& text) override;
    // The Go To dialog's answer: a line from 1 that the text has; false for any other.
    bool GoToLine(int line);

    // Told when an edit grew or joined lines: `count` lines inserted below line `after`, and lines
    // first..last removed (all from 1), as the bookmarks keep them.
    std::function<void(int after, int count)> onLinesInserted;
    std::function<void(int first, int last)> onLinesDeleted;
    // Told after every change of the text.
    std::function<void()> onTextChanged;
    // A text Find Next or Find Previous searches for, for the frame's find history.
    std::function<void(const std::u16string&)> onSearchText;

    // --- rows over the lines the outline shows ---
    int RowCount() const override { return CountVisibleLines(); }
    int TopRow() const override;
    void ScrollToRow(int row) override;
    int LineAtRow(int row) const override;
    CPoint ClientToText(int x, int y) const override;
    void TextToClient(CPoint pos, int* x, int* y) const override;
    void ScrollToTopLine(int line) override;
    void ScrollIntoView(CPoint pos) override;
    bool ShowLine(int line, bool placeCursor) override;
    bool SelectFoundText(CPoint pos, int length) override;

    bool OnCommand(uint32_t id) override;
    void FindAgain(bool previous);
    bool IsCommandEnabled(uint32_t id, bool* checked = nullptr) const override;
    void UpdateView(CTextBufferView* source, const CUpdateContext* context, uint32_t hints, int line) override;

private:
    int RowHeight() const { return std::max(1, rowHeight_); }
    int Top(int line) const;
    // The first shown line at or after a line (a hidden one belongs to its block's head).
    int ShownLine(int line) const;
    bool IsC() const;
    bool IsAsm() const;
    // Replaces the selection by the text and selects it (keep) or puts the cursor at its end.
    void ReplaceSelectionWith(CPoint s, CPoint e, const std::u16string& text, bool keepSelected);
    bool ToggleLineComments(std::u16string_view marker, bool anySelection);
    bool ToggleBlockComment();
    // A "}" typed after blanks only, indented as its block's opening line; false when typed plainly.
    bool TypeClosingBrace();

    std::string path_;
    int marginWidth_ = 23;
    bool lineNumbers_ = true;
};

} // namespace editor
