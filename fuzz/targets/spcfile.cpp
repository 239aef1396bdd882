// The smart-programming operation file (.spc) as the settings load it: the sum, version and IC
// checks, the operation block with its range records read through the device image builder, the
// user-specified-data section and its preload names; what was loaded is written again.
#include <string>
#include <vector>

#include "burnstation/app.h"
#include "burnstation/lotwise.h"
#include "fourareaimage.h"
#include "platform/msgbox.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    static burnstation::CProgrammerApp app(fuzz::ScratchDir());
    plat::MessageRecorder boxes;
    programming::IcInfoRecord ic;
    ic.name = "QXFUZZ";
    ic.kind = 2;
    ic.codeSize = 0x400;
    ic.optionSize = 8;
    ic.dataSize = 64;
    ic.voiceSize = 0x200;
    ic.codeLockWord = 3;
    ic.codeLockMask = 1;
    ic.dataLockWord = 3;
    ic.dataLockMask = 2;
    programming::ProgrammingContext context;
    burnstation::RangeFunctions ranges = burnstation::fixtures::FourAreaRanges();
    burnstation::CLotwiseDlg settings(app, context, burnstation::kTemplateHost, ic.name, ic, ranges);
    if (settings.LoadOperationBytes(std::vector<uint8_t>(data, data + size), size % 2 == 0)) settings.OperationFileBytes();
    return 0;
}
