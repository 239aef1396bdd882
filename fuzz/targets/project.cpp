// Project files: the XML project (.pjtx), the binary project (.pjt), the workspace file and the
// window-state file (.pjw) in its XML and archive forms. The first byte picks the form.
#include "project/project.h"
#include "project/windowstate.h"
#include "project/workspace.h"
#include "store/archiveio.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    if (size == 0) return 0;
    std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        project::CQXIdeProject p;
        p.OpenXml(fuzz::WriteScratch("in.pjtx", bytes));
        break;
    }
    case 1: {
        project::CQXIdeProject p;
        try {
            p.Serialize(bytes, fuzz::ScratchDir() + "/in.pjt");
        } catch (const store::ArchiveError&) {
        }
        break;
    }
    case 2: {
        project::CProjectWorkspace ws;
        ws.OpenXml(fuzz::WriteScratch("in.qxw", bytes));
        break;
    }
    case 3: {
        project::CWorkSpace ws;
        project::LoadWorkspaceXml(fuzz::WriteScratch("in.pjw", bytes), ws);
        break;
    }
    default: {
        project::CWorkSpace ws;
        for (uint16_t version : {uint16_t(21), uint16_t(22)}) {
            store::ArchiveIn ar(bytes);
            try {
                ws.Load(ar, version);
            } catch (const store::ArchiveError&) {
            }
        }
        break;
    }
    }
    return 0;
}
