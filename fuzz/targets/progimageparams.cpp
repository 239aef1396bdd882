// The MTP file library's programming parameters as a host writes them (page sizes and the range
// texts of operations 2, 8, 1, 4 and 16 and the bytes of its first extra data item, one part
// each) into its state, stored as the class-19 block, read again and written back as texts.
#include <algorithm>

#include "progimage/smart.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    progimage::BodyRecord body;
    body.head.romWords = 0x400;
    body.head.optionWords = 8;
    body.head.eepromSize = 64;
    body.head.chipKind = 1;
    // A voice area and the body's own program and data lock bits, which whole-area locks set.
    body.head.extraAddress = 0xF0000000;
    body.head.extraSize = 16;
    body.head.protection = {0, 0x0001, 0, 0x0100};
    body.partialLock.items = std::make_unique<progimage::PartialLockEntry[]>(2);
    body.partialLock.items[0] = {1, 3, 2, 3};
    body.partialLock.items[1] = {31, 15, 0, 255};
    body.partialLock.count = 2;
    progimage::ImageAreas areas = progimage::CreateAreas(body, true);
    progimage::ProgParamRecord r;
    std::string* texts[] = {&r.pageSizes, &r.operation2, &r.operation8, &r.operation1, &r.operation4, &r.operation16};
    for (size_t i = 0; i < 6; ++i) *texts[i] = std::string(fuzz::Part(input, i));
    const std::string_view item = fuzz::Part(input, 6);
    std::copy_n(item.begin(), std::min(item.size(), r.items[0].bytes.size()), r.items[0].bytes.begin());
    progimage::SmartState state;
    progimage::SmartItems items;
    progimage::CSmartHandler handler(body, state, items);
    handler.ResetState();
    if (handler.ReadParams(r, areas, 1) == 0) {
        std::vector<uint8_t> block;
        if (handler.BuildBlock(block) == 0 && handler.ParseBlock(block.data(), block.size()) == 0) {
            progimage::ProgParamRecord out;
            out.pageSizes = r.pageSizes;
            handler.WriteParams(out, areas, 1);
        }
    }
    return 0;
}
