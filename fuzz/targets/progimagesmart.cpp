// The MTP file library's programming-parameter block (an MTP file's class-19 comment) into its
// state, range lists and items, and built again.
#include "progimage/smart.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    progimage::BodyRecord body;
    body.head.romWords = 0x400;
    body.head.optionWords = 8;
    body.head.eepromSize = 64;
    progimage::SmartState state;
    progimage::SmartItems items;
    progimage::CSmartHandler handler(body, state, items);
    if (handler.ParseBlock(data, size) == 0) {
        std::vector<uint8_t> block;
        handler.BuildBlock(block);
    }
    return 0;
}
