/*
 * Keeps the panel document: it creates the panel, fills a default matrix with cells, and converts
 * the whole to and from the panel file. Opening reads the colour side file, then the panel file,
 * and passes the bytes to Load, which restores the shared settings before it builds the panel and
 * lets it read its items. Store writes the fields in the order Load expects, so a change to one
 * needs the same change in the other. Many settings live in the shared state and not in the
 * document, so loading replaces them for the rest of the program as well.
 */
#include "document.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dialogs.h"
#include "files.h"
#include "state.h"

namespace panelsim {

namespace fs = std::filesystem;

namespace {

// Must stay in ascending order, as ChooseCellSize keeps the last side that fits.
constexpr int kSides[] = {1, 2, 4, 8, 16, 32};
constexpr int kHeaderSpace = 214;  // both strings and their padding
constexpr int kIntermediateSkip = 247;

void ReadSideFile(const std::string& path) {
    SharedState& s = Shared();
    ReadVfdColors(VfdColorPath(path), s.g_VfdColorTableA, s.g_VfdColorTableB);
}

bool StartsSimulation(const std::string& commandLine) {
    std::string upper = commandLine;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The search starts at the second character, so a switch at the very beginning is not seen.
    // Case is ignored, and "-E" overrides "-S".
    size_t s = upper.find("-S", 1);
    size_t e = upper.find("-E", 1);
    return upper.size() > 1 && s != std::string::npos && e == std::string::npos;
}

} // namespace

// Indexes start at 1, leaving 0 to mean that no size fits.
int CellSide(int index) { return index >= 1 && index <= 6 ? kSides[index - 1] : 0; }

CPANELSIMDoc::CPANELSIMDoc() : m_nChipFamily(Shared().g_nChipFamily) {}

int CPANELSIMDoc::ChooseCellSize(int rows, int cols) {
    int index = 0;
    if (rows >= 0 && cols >= 0)
        for (int i = 0; i < 6; ++i)
            if (int64_t{rows} * kSides[i] <= 600 && int64_t{cols} * kSides[i] <= 800) index = i + 1;
    if (index == 0) {
        ShowMessage("Error 0016 : Panel size out of range : ");
        return 0;
    }
    SharedState& s = Shared();
    // FillDefaultMatrix loads its pattern from this directory, so it has to point to where
    // Grid.bmp is written. A failed write shows a message but still returns the index.
    s.g_strPatternDir = s.m_szAppDataPath;
    if (!WriteWholeFile(JoinPath(s.m_szAppDataPath, "Grid.bmp"), CellBitmap(CellSide(index))))
        ShowMessage("Error 0002 : Unable to process the internal bitmap file.");
    return index;
}

void CPANELSIMDoc::FillDefaultMatrix(const MatrixFill& q) {
    SharedState& s = Shared();
    int y = q.firstY;
    for (int com = q.firstCom; com <= q.lastCom; ++com) {
        int x = q.firstX;
        for (int seg = q.firstSeg; seg <= q.lastSeg; ++seg) {
            if (!s.Permitted(com, seg)) {
                // Ends this COM's row only; the next COM is tried again and may show its own
                // message.
                ShowMessage(MaskMessage(com, seg));
                break;
            }
            // Without replace, a cell that already has an item keeps it.
            if (q.replace || !m_pPanel->FindItem(seg, com)) {
                m_pPanel->RemoveItem(seg, com);
                auto bitmap = std::make_unique<BMP_File>();
                bitmap->ReadFile(JoinPath(s.g_strPatternDir, q.pattern));
                auto item = std::make_unique<CItem>(q.pattern, seg, com, x, y, std::move(bitmap));
                m_pPanel->AddItem(std::move(item));
            }
            x += q.stepX;
            // Stops when the next cell would cross the right edge: at width 640 and cell width 8,
            // x reaches 640 after segment 79 and 648 is too far.
            if (x + q.cellWidth > m_nPanelWidth) break;
        }
        y += q.stepY;
    }
}

void CPANELSIMDoc::CreatePanel(int coms, int segs, int width, int height) {
    m_nComCount = coms;
    m_nSegCount = segs;
    m_nPanelWidth = width;
    m_nPanelHeight = height;
    // Takes m_nChipFamily from the document, so callers set it before this call. A previous panel
    // is destroyed.
    m_pPanel = std::make_unique<CPanel>(m_nChipFamily, width, height, segs, coms, m_pLcdWnd);
    m_pPanel->SetAllOn();
    m_pPanel->Render();
    SetModifiedFlag();
}

void CPANELSIMDoc::DeleteContents() {
    m_pPanel.reset();
    // Callers that want a default matrix must set the flag after this call.
    Shared().g_bDefaultMatrix = 0;
}

std::string CPANELSIMDoc::Store() const {
    const SharedState& s = Shared();
    Writer w;
    // A leading zero marks the layout with a version string; a file that starts with another
    // number starts directly with its COM count.
    w.I32(0);
    w.String(s.g_strFileVersion);
    w.I32(s.g_bDefaultMatrix);
    w.String(s.g_strPatternDir);
    // Pads both strings to a fixed total: 4 and 10 characters get 200 zeros. Longer strings get no
    // padding, and Load applies the same rule, so the fields after them still line up.
    int pad = kHeaderSpace - static_cast<int>(s.g_strFileVersion.size() + s.g_strPatternDir.size());
    if (pad > 0) w.Zeros(static_cast<size_t>(pad));
    w.I32(s.g_nBackColor);
    w.I32(s.g_bEcbMode);
    for (int c : s.g_nLevelColor) w.I32(c);
    w.I32(m_bUserMatrix);
    w.I32(m_nChipFamily);
    w.I32(m_nComCount);
    w.I32(m_nSegCount);
    w.I32(m_nPanelWidth);
    w.I32(m_nPanelHeight);
    w.Zeros(16);
    w.I32(s.g_bLcdDocked);
    if (m_pPanel) m_pPanel->Store(w);
    return w.bytes();
}

void CPANELSIMDoc::Load(std::string_view bytes, const std::string& path) {
    SharedState& s = Shared();
    s.g_bAbortAllMissing = 0;
    s.g_bReplaceAllMissing = 0;
    s.g_bModifiedAfterLoad = 0;
    s.g_strReplaceAll.clear();
    s.g_strLoadedVersion.clear();
    Reader r(bytes);
    int32_t first = r.I32();
    if (first != 0) {
        m_nComCount = first;
        m_nChipFamily = s.g_nChipFamily;
    } else {
        s.g_strLoadedVersion = r.String();
        // An empty version string marks a layout without stored settings: the pattern directory is
        // asked for, or the current one taken, and the document counts as modified after loading.
        if (!s.g_strLoadedVersion.empty()) {
            s.g_bDefaultMatrix = r.I32();
            s.g_strPatternDir = r.String();
            int64_t skip = kHeaderSpace - static_cast<int64_t>(s.g_strLoadedVersion.size()) -
                           static_cast<int64_t>(s.g_strPatternDir.size());
            if (skip > 0) r.Skip(static_cast<size_t>(skip));
            // The mask keeps a colour from the file inside the 16 entry palette.
            s.g_nBackColor = r.I32() & 15;
            s.g_bEcbMode = r.I32();
            for (int& c : s.g_nLevelColor) c = r.I32() & 15;
            // Drawing by level uses the derived tables, so they must follow the colours just read.
            s.DeriveLevelColors();
            m_bUserMatrix = r.I32();
        } else {
            s.g_bModifiedAfterLoad = 1;
            std::error_code ec;
            std::string offered = fs::current_path(ec).string();
            s.g_strPatternDir = s.askPatternDir ? s.askPatternDir(offered) : offered;
            r.Skip(kIntermediateSkip);
        }
        m_nChipFamily = r.I32();
        s.g_nChipFamily = m_nChipFamily;
        m_nComCount = r.I32();
    }
    m_nSegCount = r.I32();
    m_nPanelWidth = r.I32();
    m_nPanelHeight = r.I32();
    // Another kind of file read as a panel gives counts no panel has: refused before anything
    // is sized by them.
    if (!PanelShapeOk(m_nComCount, m_nSegCount, m_nPanelWidth, m_nPanelHeight))
        throw FileError("Unexpected file format.");
    r.Skip(8);
    r.Skip(8);
    if (s.g_bDefaultMatrix) {
        // Also replaces the pattern directory read from the file. The sizes are recomputed before
        // the panel is built with them; if no side fits, those from the file remain.
        int index = ChooseCellSize(m_nComCount, m_nSegCount);
        if (index) {
            m_nPanelWidth = CellSide(index) * m_nSegCount;
            m_nPanelHeight = CellSide(index) * m_nComCount;
        }
    }
    // The stored docking value is read just to move past it; the command line decides instead.
    r.I32();
    s.g_bLcdDocked = StartsSimulation(s.commandLine) ? 0 : 1;
    m_pPanel = std::make_unique<CPanel>(m_nChipFamily, m_nPanelWidth, m_nPanelHeight, m_nSegCount,
                                        m_nComCount, m_pLcdWnd);
    m_pPanel->Load(r, FolderOf(path));
}

bool CPANELSIMDoc::OnOpenDocument(const std::string& path) {
    SharedState& s = Shared();
    ReadSideFile(path);
    s.g_szDocFolder = FolderOf(path);
    std::string bytes;
    if (!IsFile(path) || !ReadWholeFile(path, bytes)) {
        ShowMessage("Failed to open document.\n" + path);
        return false;
    }
    DeleteContents();
    SetModifiedFlag();
    try {
        // An empty file opens successfully as a document without a panel.
        if (!bytes.empty()) Load(bytes, path);
    } catch (const FileError& e) {
        // Load may have stopped halfway, so whatever panel it had built is dropped.
        DeleteContents();
        // A load the user ended in the missing-pattern dialog leaves an empty document for the New
        // that follows; it fails as any other load does, naming the panel file.
        if (dynamic_cast<const LoadCancelled*>(&e)) m_bSkipConfigure = 1;
        ShowMessage("Failed to open document.\n" + path + ": " + e.what());
        return false;
    }
    SetModifiedFlag(false);
    if (m_pPanel) {
        m_pPanel->SetAllOn();
        m_pPanel->Render();
    }
    // Comes after the flag was cleared above, otherwise the mark set by Load would be lost.
    if (s.g_bModifiedAfterLoad) SetModifiedFlag();
    return true;
}

bool CPANELSIMDoc::OnSaveDocument(const std::string& path) {
    // The modified flag is cleared only once the write has succeeded, so a failed save still
    // counts as unsaved changes.
    if (!WriteWholeFile(path, Store())) {
        ShowMessage("Failed to save document.\n" + path);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

} // namespace panelsim
