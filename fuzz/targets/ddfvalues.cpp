// The value syntax of the device image builder's description: items, numbers, brace groups, values
// with a sub-value, hexadecimal byte strings, the option encoding list and the name=value texts the
// programmer changes the image with.
#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(fuzz::Bytes(data, size));
    std::string rest = text;
    for (int i = 0; i < 64 && !rest.empty(); ++i) {
        std::string item = ddfmaker::takeToken(rest, ",");
        ddfmaker::parseNumber(item);
        ddfmaker::parseSubValue(item);
    }
    rest = text;
    while (!ddfmaker::takeBraced(rest).empty()) {
    }
    std::vector<uint8_t> bytes;
    ddfmaker::parseHexBytes(text, &bytes, false);
    ddfmaker::parseHexBytes(text, &bytes, true);
    ddfmaker::DeviceImageBuilder b;
    b.encodeOptionTable(text, 0);
    b.modifyInfo(text, 1);
    b.modifyInfo(text, 0);
    return 0;
}
