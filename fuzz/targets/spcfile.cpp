// The smart-programming operation file (.spc) as the settings load it: the sum, version and IC
// checks, the operation block with its range records read through the device image builder, the
// user-specified-data section and its preload names; what was loaded is written again.
#include <string>
#include <vector>

#include "burnstation/app.h"
#include "burnstation/lotwise.h"
#include "ddfmaker/image.h"
#include "platform/msgbox.h"
#include "support.h"

namespace {

// Code, option, data and voice areas, as the builder describes a chip with all four.
ddfmaker::DeviceImageBuilder& Builder() {
    static ddfmaker::DeviceImageBuilder b = [] {
        ddfmaker::DeviceImageBuilder d;
        const struct {
            int area, type, size, flash, chip;
        } areas[] = {{1, 1, 0x800, 0, 0}, {2, 128, 16, 0x800, 0x8000}, {3, 3, 64, 0x900, 0x2100}, {4, 65, 0x200, 0x1000, 0x8000}};
        for (const auto& a : areas) {
            const std::string n = std::to_string(a.area);
            d.setFieldValue("DataType" + n, uint32_t(a.type), 0);
            d.setFieldValue("DataSize" + n, uint32_t(a.size), 0);
            d.setFieldValue("DataAddrInFlash" + n, uint32_t(a.flash), 0);
            d.setFieldValue("DataAddrInChip" + n, uint32_t(a.chip), 0);
        }
        return d;
    }();
    return b;
}

}  // namespace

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
    burnstation::RangeFunctions ranges{
        [](uint8_t t, int e, uint8_t* b, uint16_t s) { return Builder().makeRangedFormat(t, e, b, s); },
        [](uint8_t c, uint8_t* t, uint8_t* b, uint16_t s) { return Builder().parseRangedFormat(c, t, b, s); },
        [](uint8_t t) { return Builder().romIndexOfType(t); }};
    burnstation::CLotwiseDlg settings(app, context, burnstation::kTemplateHost, ic.name, ic, ranges);
    if (settings.LoadOperationBytes(std::vector<uint8_t>(data, data + size), size % 2 == 0)) settings.OperationFileBytes();
    return 0;
}
