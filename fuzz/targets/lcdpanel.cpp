// Panel files (.lcd): the panel document's reader in all its forms, and the writer of what it read.
#include "document.h"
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
        std::string stored = doc.Store();
        panelsim::CPANELSIMDoc again;
        again.Load(stored, path);
    }
    return 0;
}
