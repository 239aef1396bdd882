// The document's panels made from the Panel Configuration dialog: a new panel, the empty panel of
// a matrix import, and the reconfiguration of the current one.
#include <filesystem>

#include "dialogs.h"
#include "document.h"
#include "files.h"
#include "platform/msgbox.h"
#include "state.h"

namespace panelsim {

namespace {

bool Sure(const char* text) { return plat::MessageBox(text, "panelsim", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES; }

} // namespace

// The count and size fields come from the ProjectConfig constructor, which takes the values
// offered last. The error code form of current_path doesn't throw on a failed lookup, so the
// dialog then opens with an empty directory. With a known LCD area the COM limit is 8 instead of
// 16.
ProjectConfig CPANELSIMDoc::PrepareConfig(bool lcdAreaKnown) const {
    ProjectConfig c;
    std::error_code ec;
    c.m_strPatternDir = std::filesystem::current_path(ec).string();
    c.m_nChipFamily = Shared().g_nChipFamily;
    c.m_strComLabel = Shared().LcdType == kLcdTypeVfd ? "Grid" : "COM";
    c.SetLimits(lcdAreaKnown ? 8 : 16, 80);
    return c;
}

// Reads the document's counts and panel height, so those must be set first. Rows run downward
// while y counts from the bottom: with 8 COMs and side 32 the height is 256, COM 0 lies at y 224
// and COM 7 at y 0.
void CPANELSIMDoc::FillCells(int side) {
    MatrixFill fill;
    fill.pattern = "Grid.bmp";
    fill.cellWidth = fill.cellHeight = side;
    fill.lastCom = m_nComCount - 1;
    fill.lastSeg = m_nSegCount - 1;
    fill.stepX = side;
    fill.stepY = -side;
    fill.firstY = m_nPanelHeight - side;
    FillDefaultMatrix(fill);
}

bool CPANELSIMDoc::NewFromConfig(const ProjectConfig& c) {
    SharedState& s = Shared();
    DeleteContents();
    s.g_nBackColor = 7;
    s.g_strPatternDir = c.m_strPatternDir;
    m_nChipFamily = s.g_nChipFamily = c.m_nChipFamily;
    // Has to follow DeleteContents, which clears this flag.
    s.g_bDefaultMatrix = c.m_bDefaultMatrix;
    m_bUserMatrix = c.m_nMatrixChoice;
    int side = 0, width = c.m_nWidth, height = c.m_nHeight;
    if (c.m_bDefaultMatrix) {
        // Besides choosing the size, this writes Grid.bmp and points the pattern directory at the
        // application data folder, replacing the one set above. FillCells loads its cells from
        // there.
        const int index = ChooseCellSize(c.m_nCom, c.m_nSeg);
        if (index == 0) return false;
        side = CellSide(index);
        // 16 COM x 80 segments gives side 8, hence a panel of 640 x 128; the typed width and
        // height are ignored.
        width = side * c.m_nSeg;
        height = side * c.m_nCom;
    }
    CreatePanel(c.m_nCom, c.m_nSeg, width, height);
    if (c.m_bDefaultMatrix && !m_bUserMatrix) FillCells(side);
    // CreatePanel has already rendered once, but the cells were added after that.
    m_pPanel->SetAllOn();
    m_pPanel->Render();
    SetModifiedFlag();
    return true;
}

bool CPANELSIMDoc::ImportFromConfig(const ProjectConfig& c) {
    SharedState& s = Shared();
    DeleteContents();
    s.g_strPatternDir = c.m_strPatternDir;
    m_nChipFamily = s.g_nChipFamily = c.m_nChipFamily;
    s.g_bDefaultMatrix = 0;
    m_bUserMatrix = 0;
    // No cells are filled in: with the default matrix off, the configured size and pattern
    // directory stand as given.
    CreatePanel(c.m_nCom, c.m_nSeg, c.m_nWidth, c.m_nHeight);
    return true;
}

void CPANELSIMDoc::Reconfigure(const ProjectConfig& c, PanelGrid* grid) {
    if (!m_pPanel) return;
    SharedState& s = Shared();
    SetModifiedFlag();
    m_nChipFamily = c.m_nChipFamily;
    if (!SamePath(c.m_strPatternDir, s.g_strPatternDir) &&
        Sure("Error 0021 : If pattern directory has been changed, all patterns used in this file must be copied "
             "into this new directory.\nAre you sure?"))
        s.g_strPatternDir = c.m_strPatternDir;
    // An equal or larger count is taken without a question. Going from 16 to 8 asks, and No keeps
    // 16 while the remaining settings are still processed.
    if (c.m_nCom >= m_nComCount ||
        Sure("Error 0022 : The COM number is smaller than the original setting, some data will be lost.\nAre you sure?"))
        m_nComCount = c.m_nCom;
    if (c.m_nSeg >= m_nSegCount ||
        Sure("Error 0023 : The Segment number is smaller than the original setting, some data will be lost.\nAre you sure?"))
        m_nSegCount = c.m_nSeg;
    int width = m_nPanelWidth, height = m_nPanelHeight, side = 0;
    if (s.g_bDefaultMatrix) {
        // Uses the counts as they stand after the questions, which may differ from those in the
        // dialog.
        const int index = ChooseCellSize(m_nComCount, m_nSegCount);
        if (index == 0) return;
        side = CellSide(index);
        width = side * m_nSegCount;
        height = side * m_nComCount;
    } else {
        if (c.m_nWidth >= width ||
            Sure("Error 0024 : The panel width is smaller than the original setting, some data will be lost.\nAre you sure?"))
            width = c.m_nWidth;
        if (c.m_nHeight >= height ||
            Sure("Error 0025 : The panel height is smaller than the original setting, some data will be lost.\nAre you sure?"))
            height = c.m_nHeight;
    }
    m_pPanel->SetChipFamily(m_nChipFamily);
    m_pPanel->SetCounts(m_nSegCount, m_nComCount);
    m_pPanel->Resize(width, height, grid);
    m_nPanelWidth = width;
    m_nPanelHeight = height;
    // FillCells works from the stored panel size, so the two assignments above must come first.
    if (s.g_bDefaultMatrix) FillCells(side);
    m_pPanel->SetAllOn();
    m_pPanel->Render();
}

} // namespace panelsim
