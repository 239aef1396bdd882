// Panel files (.lcd): the panel document's reader in all its forms, the grid the view fills from
// what it read, and the writer of what it read.
#include "document.h"
#include "editor.h"
#include "state.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    panelsim::ResetShared();
    panelsim::Shared().m_szAppDataPath = fuzz::ScratchDir();
    panelsim::Shared().askPatternDir = [](const std::string&) { return fuzz::ScratchDir(); };
    fuzz::WriteScratch("seg.bmp", fuzz::ReadSource("fuzz/corpus/lcdpanel/seg.bmp"));
    std::string path = fuzz::WriteScratch("in.lcd", fuzz::Bytes(data, size));
    panelsim::CPANELSIMDoc doc;
    if (doc.OnOpenDocument(path) && doc.Panel()) {
        // Every cell of the grid, as the view shows them after an open.
        panelsim::PanelEditor editor(doc);
        size_t text = 0;
        for (int r = 0; r < editor.Rows(); ++r)
            for (int c = 0; c < editor.Cols(); ++c) text += editor.CellText(r, c).size();
        (void)text;
        doc.Panel()->SetAllOn();
        doc.Panel()->Render();
        std::string stored = doc.Store();
        panelsim::CPANELSIMDoc again;
        again.Load(stored, path);
    }
    return 0;
}
