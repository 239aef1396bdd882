// Matrix definition files (.def): the panel document's matrix reader on a small panel.
#include "document.h"
#include "state.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    panelsim::ResetShared();
    panelsim::Shared().m_szAppDataPath = fuzz::ScratchDir();
    panelsim::Shared().ComSegMask[3] = 0x0F;  // a few pairs forbidden
    std::string path = fuzz::WriteScratch("in.def", fuzz::Bytes(data, size));
    panelsim::CPANELSIMDoc doc;
    doc.CreatePanel(4, 20, 100, 100);
    doc.ApplyMatrixDefinition(path);
    doc.Store();
    return 0;
}
