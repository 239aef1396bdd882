// The device image builder's line readers one by one. Part 0 is a power-on line, part 1 a package
// line of a pin table, part 2 a Trim_RC line, part 3 a Trim_MIRC line, part 4 a Trim_LIRC line,
// part 5 a Trim_Temperature line, part 6 a ConvertToDIP text, part 7 the option words.
#include "ddfmaker/app.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    ddfmaker::DeviceImageApp app("/nonexistent", "/nonexistent");
    app.show = nullptr;
    ddfmaker::DeviceImageBuilder& b = app.builder;
    for (int mode = 0; mode < 3; ++mode) b.compilePowerOn(fuzz::Part(input, 0), mode, 0);
    bool newFb00 = false;
    ddfmaker::PackageLine line;
    ddfmaker::parsePackageLine(fuzz::Part(input, 1), &newFb00, &line);
    app.readHircTrim(fuzz::Part(input, 2), 0x3F80, 128, 0);
    app.readMircTrim(fuzz::Part(input, 3), 0x3F80, 128, 0);
    b.setHolderText(7, fuzz::Part(input, 4), 0);
    app.readTemperatureTrim(fuzz::Part(input, 5));
    ddfmaker::parseConvertToDipList(fuzz::Part(input, 6));
    std::string_view bytes = fuzz::Part(input, 7);
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size() && words.size() < 256; i += 2)
        words.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    for (int trim = 0; trim < 2; ++trim) {
        app.buildHircData(&words, uint16_t(2 * words.size()), trim, 0);
        app.buildLircData(&words, uint16_t(2 * words.size()), trim, 0);
        app.buildMircData(&words, uint16_t(2 * words.size()), trim, 0);
    }
    return 0;
}
