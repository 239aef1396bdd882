// What the view does to the panel while the LCD window is docked: the grid's texts, the selected
// cell, the clipboard of one pattern item, a dragged pattern's drop and a pattern placed from the
// Pattern Information dialog. The widgets only show it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document.h"

namespace panelsim {

class PanelEditor {
public:
    explicit PanelEditor(CPANELSIMDoc& doc) : doc_(doc) {}

    // The grid: COM rows and SEG columns, each with a header row or column.
    int Rows() const { return doc_.m_nComCount + 1; }
    int Cols() const { return doc_.m_nSegCount + 1; }
    std::string CellText(int row, int col) const;
    // Told when a cell's text changes (row, column as in the grid).
    std::function<void(int row, int col, const std::string& text)> onCell;

    // The selection, from the grid or a click on a pattern; focused (drawn black) when it holds one.
    void Select(int com, int seg);
    void ClearSelection();
    int SelectedCom() const { return com_; }
    int SelectedSeg() const { return seg_; }
    CItem* SelectedItem() const;
    // The pattern under a point of the panel picture (y counted from the bottom); null when none.
    CItem* HitTest(int x, int y) const;

    // The clipboard; each does nothing for a default matrix.
    void Copy();
    void Cut();
    // False when the target is forbidden by the chip (Error 0003 shown, clipboard kept).
    bool Paste();
    bool ClipboardFilled() const { return filled_; }

    // A pattern picked up to be dragged is drawn off until it is dropped.
    void BeginDrag(CItem& item);
    // A dragged pattern dropped with its left edge at `left` and its bottom at `bottom`.
    void Drop(CItem& item, int left, int bottom);
    static int SnapX(int left) { return (left + 7) / 8 * 8; }

    // Whether the pattern dialog may open for the cell: nothing for a default matrix; the Error
    // 0003 text for a pair the chip cannot drive.
    bool MayEditCell(int com, int seg) const;
    // The dialog's answer: the pattern file (full path), its area (empty: all of it) and position.
    bool PlacePattern(int com, int seg, const std::string& file, const std::array<int32_t, 4>& area, int x, int y);

private:
    std::unique_ptr<CItem> Clone(const CItem& item, int seg, int com) const;
    void SetCell(int com, int seg, const std::string& text);
    CPanel* panel() const { return doc_.Panel(); }

    CPANELSIMDoc& doc_;
    int com_ = -1, seg_ = -1;
    std::unique_ptr<CItem> clip_;
    bool filled_ = false;
};

// A pattern file's name as the grid shows it: without folder and extension.
std::string CellName(const std::string& file);

} // namespace panelsim
