// The classic ICE self-test's readers of outside input: a firmware file's Intel HEX text (after
// the unscrambling that a non-".MCS" file gets), the chip configuration's FPGA entry, and the
// command line.
#include "icecheck32/diagnosis.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(fuzz::Bytes(data + 1, size - 1));
    switch (data[0] % 4) {
    case 0: {
        std::vector<uint8_t> out;
        (void)icecheck32::ReadFirmwareHex(bytes, &out);
        break;
    }
    case 1: {
        for (char& c : bytes) c = char(uint8_t(c) ^ icecheck32::kFirmwareScramble);
        std::vector<uint8_t> out;
        (void)icecheck32::ReadFirmwareHex(bytes, &out);
        break;
    }
    case 2:
        if (auto e = icecheck32::ReadFpgaEntry(bytes)) (void)icecheck32::PluginName(uint8_t(e->id), 0);
        break;
    default: {
        const icecheck32::CommandLine c = icecheck32::ParseCommandLine(bytes);
        (void)icecheck32::Title(c.port);
        (void)icecheck32::IsPlainFirmware(c.chip);
        break;
    }
    }
    return 0;
}
