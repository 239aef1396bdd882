// The programmer's record files (OTP, MTP, BTP, PND) as a user opens them: read into the image of
// a chip with options, data and voice areas, every comment taken in; what was read is saved again.
#include <string>

#include "burnstation/progfile.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drvtable::DriverBody chip;
    chip.name = "QXFUZZ";
    chip.romWords = 0x400;
    chip.optionAddress = 0x8000;
    chip.optionWords = 32;
    chip.eepromAddress = 0x9000;  // the data area
    chip.eepromSize = 64;
    chip.extraAddress = 0x20000;  // the voice area
    chip.extraSize = 0x200;
    auto find = [&](uint16_t, uint16_t) { return std::make_unique<drvtable::DriverBody>(chip); };
    std::unique_ptr<drvtable::DriverBody> body;
    burnstation::CBurnData image;
    burnstation::FileComments comments;
    const std::string bytes(fuzz::Bytes(data, size));
    if (burnstation::ReadRecordBytes(bytes, find, body, image, &comments) == burnstation::kReadOk && body) {
        std::string out;
        burnstation::WriteRecordBytes(out, *body, image, comments, size % 2 == 0, false);
    }
    return 0;
}
