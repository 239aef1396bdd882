// The programmer's RFID files as it reads them: the first byte chooses a .rop option file (read
// into a definition with every key, then packed and written again), or a decoded .CFG definition
// followed by the identification codes (the rest split at the first NUL byte).
#include <map>
#include <string>
#include <vector>

#include "burnstation/rfid.h"
#include "platform/ini.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(fuzz::Bytes(data + 1, size - 1));
    if (data[0] & 1) {
        std::map<std::string, burnstation::RfidChipDef> chips;
        burnstation::RfidChipDef& chip = chips["QX6740"];
        chip.name = "QX6740";
        chip.checksumWidth = data[0] >> 1;
        for (const char* key : burnstation::kRfidKeys) {
            burnstation::RfidOptionDef o;
            o.key = key;
            o.kind = 1;
            o.width = 8u + 9u * uint32_t(o.key.size() % 7);
            o.editable = 1;
            chip.options[key] = o;
        }
        std::string current;
        uint8_t mode = 0;
        burnstation::ReadRopFile(std::vector<uint8_t>(rest.begin(), rest.end()), &chips, &current, &mode);
        const std::vector<uint8_t> image = burnstation::PackRfidImage(chip);
        burnstation::UnpackRfidImage(image, &chip);
        burnstation::BuildRopFile("Corvane", chip, mode);
        return 0;
    }
    const size_t nul = rest.find('\0');
    plat::IniFile cfg, codes;
    cfg.Parse(rest.substr(0, nul));
    if (nul != std::string::npos) codes.Parse(rest.substr(nul + 1));
    burnstation::RfidChipDef chip;
    if (burnstation::ParseRfidChipDef(cfg, &chip) && burnstation::ApplyRfidIdCodes(codes, &chip))
        burnstation::PackRfidImage(chip);
    return 0;
}
