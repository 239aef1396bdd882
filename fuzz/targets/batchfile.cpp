// Add-item batch files (.bth): the panel document's batch reader, and the export of what it added.
#include <filesystem>

#include "document.h"
#include "state.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    static bool moved = (std::filesystem::current_path(fuzz::ScratchDir()), true);
    (void)moved;
    panelsim::ResetShared();
    panelsim::Shared().m_szAppDataPath = fuzz::ScratchDir();
    panelsim::Shared().ComSegMask[16] = 0xFE;  // COM 1, SEG 0 forbidden
    fuzz::WriteScratch("seg.bmp", fuzz::ReadSource("fuzz/corpus/lcdpanel/seg.bmp"));
    fuzz::WriteScratch("seg two.bmp", fuzz::ReadSource("fuzz/corpus/lcdpanel/seg.bmp"));
    std::string path = fuzz::WriteScratch("in.bth", fuzz::Bytes(data, size));
    panelsim::CPANELSIMDoc doc;
    doc.CreatePanel(4, 20, 200, 60);
    doc.ReadBatchFile(path);
    doc.WriteBatchFile(fuzz::ScratchDir() + "/out.bth");
    return 0;
}
