// The programmer's slave-IC files: a decoded SIP driver read for the master named on its first
// line, and, after the first NUL byte, the work file whose package values go into a slave image.
#include <string>
#include <vector>

#include "burnstation/sipinfo.h"
#include "platform/ini.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(fuzz::Bytes(data, size));
    const size_t nul = all.find('\0');
    const std::string driverText = all.substr(0, nul);
    const std::string master = driverText.substr(0, driverText.find('\n'));
    plat::IniFile driver;
    driver.Parse(driverText);
    burnstation::SipSettings s;
    burnstation::ReadSipSettings(driver, master, &s);
    if (nul == std::string::npos) return 0;
    plat::IniFile common;
    common.Parse(all.substr(nul + 1));
    std::vector<uint8_t> image(size % 64, 0x5A);
    for (size_t i = 0; i < 4; ++i) burnstation::PlaceSlavePackage(common, i, &image);
    return 0;
}
