// The panel document: one LCD or VFD panel with its counts, picture size and chip family, and
// the panel file (".lcd") it is loaded from and saved to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "panel.h"

namespace panelsim {

struct MatrixFill {
    std::string pattern;
    int replace = 1;
    int cellWidth = 0, cellHeight = 0;
    int firstCom = 0, lastCom = -1;
    int firstSeg = 0, lastSeg = -1;
    int stepX = 0, stepY = 0;
    int firstX = 0, firstY = 0;
};

struct ProjectConfig;

// The cell side of a matrix cell-size index 1..6.
int CellSide(int index);

class CPANELSIMDoc {
public:
    CPANELSIMDoc();

    // The document part of the panel file, then the panel record. Storing needs a panel.
    std::string Store() const;
    // Loads the bytes of a panel file; throws FileError (LoadCancelled when the user ended it).
    void Load(std::string_view bytes, const std::string& path);

    bool OnOpenDocument(const std::string& path);
    bool OnSaveDocument(const std::string& path);
    void DeleteContents();
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool flag = true) {
        const bool changed = m_bModified != flag;
        m_bModified = flag;
        if (changed && onModifiedChanged) onModifiedChanged();
    }
    // Told when the modified flag changes: Save is offered only for a modified document.
    std::function<void()> onModifiedChanged;
    void SetLcdWindow(PanelTarget* window) { m_pLcdWnd = window; }

    // 1..6, or 0 when the matrix does not fit (message shown); writes "Grid.bmp".
    int ChooseCellSize(int rows, int cols);
    void FillDefaultMatrix(const MatrixFill& request);
    // A new panel of the given counts and size, all segments on.
    void CreatePanel(int coms, int segs, int width, int height);

    // The Panel Configuration dialog as New opens it (the COM limit is 8 when the chip's LCD area
    // is known, else 16); New with its answer (false when no cell size fits a default matrix); the
    // empty panel of a matrix import; and the current panel changed to the answer, asking before
    // anything is lost.
    ProjectConfig PrepareConfig(bool lcdAreaKnown) const;
    bool NewFromConfig(const ProjectConfig& config);
    bool ImportFromConfig(const ProjectConfig& config);
    void Reconfigure(const ProjectConfig& config, PanelGrid* grid);

    // Reads a matrix definition into the current panel: 1, or 0 after an error (message shown).
    int ApplyMatrixDefinition(const std::string& path);
    // Adds the items a batch file lists; false after an error (message shown).
    bool ReadBatchFile(const std::string& path);
    bool WriteBatchFile(const std::string& path) const;

    CPanel* Panel() const { return m_pPanel.get(); }
    void SetGrid(PanelGrid* grid) { m_pGrid = grid; }

    int m_bSkipConfigure = 0;
    int m_nComCount = 1;
    int m_nSegCount = 2;
    std::unique_ptr<CPanel> m_pPanel;
    PanelTarget* m_pLcdWnd = nullptr;
    int m_nChipFamily;
    int m_bUserMatrix = 0;
    int m_nPanelWidth = 100, m_nPanelHeight = 100;

private:
    void FillCells(int side);
    bool m_bModified = false;
    PanelGrid* m_pGrid = nullptr;
};

} // namespace panelsim
