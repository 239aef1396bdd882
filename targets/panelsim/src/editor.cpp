/*
 * Applies the user's edits to the panel held by the document. An edit changes the panel's items or
 * display bits, has the panel drawn again, passes a changed cell text to the grid through onCell
 * and marks the document modified. Copy, Cut and Paste work on the cell in com_ and seg_, so
 * Select comes before them. Select and SetCell take COM first, while CPanel's cell methods take
 * SEG first.
 */
#include "editor.h"

#include "files.h"
#include "state.h"

namespace panelsim {

std::string CellName(const std::string& file) {
    std::string name = BaseName(file);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The header row and column shift the cells by one: row 3, col 5 shows COM 2, SEG 4. A cell
// without an item, or no panel at all, gives an empty text.
std::string PanelEditor::CellText(int row, int col) const {
    if (row == 0 && col == 0) return Shared().LcdType == kLcdTypeVfd ? "Grid\\SEG" : "COM\\SEG";
    if (row == 0) return std::to_string(col - 1);
    if (col == 0) return std::to_string(row - 1);
    CItem* item = panel() ? panel()->FindItem(col - 1, row - 1) : nullptr;
    return item ? CellName(item->m_strName) : std::string();
}

void PanelEditor::SetCell(int com, int seg, const std::string& text) {
    if (onCell) onCell(com + 1, seg + 1, text);
}

CItem* PanelEditor::SelectedItem() const { return panel() ? panel()->FindItem(seg_, com_) : nullptr; }

void PanelEditor::Select(int com, int seg) {
    CPanel* p = panel();
    if (!p) return;
    // The old cell must lose its focus while com_ and seg_ still name it, because SelectedItem
    // reads them. Choosing the same cell again skips this step.
    if ((com != com_ || seg != seg_) && SelectedItem()) p->Unfocus(seg_, com_);
    com_ = com;
    seg_ = seg;
    if (SelectedItem()) p->Focus(seg_, com_);
    p->Render();
}

void PanelEditor::ClearSelection() {
    if (CPanel* p = panel(); p && SelectedItem()) {
        p->Unfocus(seg_, com_);
        p->Render();
    }
    com_ = seg_ = -1;
}

CItem* PanelEditor::HitTest(int x, int y) const {
    CPanel* p = panel();
    if (!p) return nullptr;
    for (int com = 0; com < p->ComCount(); ++com)
        for (int seg = 0; seg < p->SegCount(); ++seg) {
            CItem* item = p->FindItem(seg, com);
            if (!item || !item->m_pBitmap) continue;
            // The whole bitmap rectangle counts, without its right and top edges: an item at x 8
            // and 16 wide is hit from 8 to 23. Where patterns overlap, the lowest COM wins, then
            // the lowest SEG.
            if (x >= item->m_nX && x < item->m_nX + item->m_pBitmap->Width() && y >= item->m_nY &&
                y < item->m_nY + item->m_pBitmap->Height())
                return item;
        }
    return nullptr;
}

std::unique_ptr<CItem> PanelEditor::Clone(const CItem& item, int seg, int com) const {
    // The pixels are copied too, so the clipboard outlives the item it came from.
    auto bitmap = item.m_pBitmap ? std::make_unique<BMP_File>(*item.m_pBitmap) : std::make_unique<BMP_File>();
    auto copy = std::make_unique<CItem>(item.m_strName, seg, com, item.m_nX, item.m_nY, std::move(bitmap));
    copy->m_area = item.m_area;
    return copy;
}

void PanelEditor::Copy() {
    if (Shared().g_bDefaultMatrix || !panel()) return;
    CItem* item = SelectedItem();
    clip_ = item ? Clone(*item, item->m_nSeg, item->m_nCom) : nullptr;
    filled_ = true;
    panel()->Render();
}

void PanelEditor::Cut() {
    if (Shared().g_bDefaultMatrix || !panel()) return;
    CItem* item = SelectedItem();
    clip_ = item ? Clone(*item, item->m_nSeg, item->m_nCom) : nullptr;
    if (item) {
        panel()->RemoveItem(seg_, com_);
        SetCell(com_, seg_, "");
    }
    panel()->Render();
    filled_ = true;
    doc_.SetModifiedFlag();
}

bool PanelEditor::Paste() {
    if (Shared().g_bDefaultMatrix || !panel()) return true;
    if (!Shared().Permitted(com_, seg_)) {
        ShowMessage(MaskMessage(com_, seg_));
        return false;
    }
    if (clip_) {
        // AddItem does not look for an item already in the cell, so the old one has to go first.
        if (panel()->FindItem(seg_, com_)) {
            panel()->RemoveItem(seg_, com_);
            SetCell(com_, seg_, "");
        }
        panel()->AddItem(Clone(*clip_, seg_, com_));
        panel()->Render();
        SetCell(com_, seg_, CellName(clip_->m_strName));
    }
    doc_.SetModifiedFlag();
    return true;
}

void PanelEditor::BeginDrag(CItem& item) {
    panel()->SetSegmentOff(item.m_nSeg, item.m_nCom);
    panel()->Render();
}

void PanelEditor::Drop(CItem& item, int left, int bottom) {
    // Only the left edge is rounded, up to a multiple of 8: 9 becomes 16 and 16 stays.
    item.SetPosition(SnapX(left), bottom);
    panel()->SetSegmentOn(item.m_nSeg, item.m_nCom);
    panel()->Render();
    doc_.SetModifiedFlag();
}

bool PanelEditor::MayEditCell(int com, int seg) const {
    if (Shared().g_bDefaultMatrix || !panel()) return false;
    if (!Shared().Permitted(com, seg)) {
        ShowMessage(MaskMessage(com, seg));
        return false;
    }
    return true;
}

bool PanelEditor::PlacePattern(int com, int seg, const std::string& file, const std::array<int32_t, 4>& area,
                               int x, int y) {
    CPanel* p = panel();
    if (!p || file.empty()) return false;
    auto read = std::make_unique<BMP_File>();
    if (!read->ReadFile(file) || read->BitCount() != 1) {
        ShowMessage("Error opening file " + file);
        return false;
    }
    // The old item is removed only after the file has passed the checks, so a refused file leaves
    // the cell as it was.
    p->RemoveItem(seg, com);
    // No width or no height means the whole file; the area 8, 0, 24, 16 cuts out 16 by 16 pixels.
    const bool whole = area[0] == area[2] || area[1] == area[3];
    std::unique_ptr<BMP_File> bitmap = std::move(read);
    if (!whole) {
        auto part = std::make_unique<BMP_File>();
        if (part->CreateMono(area[2] - area[0], area[3] - area[1])) {
            part->CopyArea(0, 0, *bitmap, area[0], area[1], area[2], area[3]);
            bitmap = std::move(part);
        }
    }
    auto item = std::make_unique<CItem>(BaseName(file), seg, com, x, y, std::move(bitmap));
    item->m_area = area;
    p->AddItem(std::move(item));
    p->Render();
    SetCell(com, seg, CellName(file));
    doc_.SetModifiedFlag();
    return true;
}

} // namespace panelsim
