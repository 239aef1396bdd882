// The MTP file library's master reader over a decoded chip configuration: every section of bodies
// 1 to 3 with their pin, connector, LDO, ISP and slave-IC tables, then the record's release.
#include "progimage/body.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietOutput();
    std::string plain = fuzz::WriteScratch("chip.txt", fuzz::Bytes(data, size));
    for (int32_t index = 1; index <= 3; ++index) {
        progimage::BodyObject body;
        progimage::CBody8Handler handler(body, "", plain, "Body8", 1);
        handler.ReadDecodedConfiguration(plain, index, 0, 0, "");
        progimage::CBody8Handler::ReleaseBodyRecord(body.record);
    }
    return 0;
}
