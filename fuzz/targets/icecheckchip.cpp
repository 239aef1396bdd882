// The USB ICE self-test's chip description readers: the decoded chip configuration's BANK and ROM
// lines, the chip format file's special RAM ranges and the option file's EV option blocks.
#include <cstring>

#include "icecheck/mcuinfo.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        icecheck::CRamMap banks;
        uint16_t rom[3] = {};
        icecheck::ReadChipConfig(bytes, &banks, rom);
        icecheck::CMcuInfo chip("X", rom[0], rom[1], rom[2], banks, {}, {});
        (void)chip.CodeWords();
        break;
    }
    case 1: (void)icecheck::ReadChipFormat(bytes); break;
    default: {
        bool ok = false;
        for (const icecheck::EVOPT& b : icecheck::ReadEvOptions(bytes, &ok)) (void)b.RealChipId();
        break;
    }
    }
    return 0;
}
