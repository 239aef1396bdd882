// The device image builder's body reader and image build over a whole description. Part 0 is the
// decoded description (an INI text); part 1 the body line of image 0, part 2 that of image 1 (none
// when empty); part 3 the option words (two bytes each) for the build.
#include "ddfmaker/app.h"
#include "platform/ini.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    plat::IniFile ini;
    ini.Parse(fuzz::Part(input, 0));
    std::string_view body = fuzz::Part(input, 1), body2 = fuzz::Part(input, 2), bytes = fuzz::Part(input, 3);
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size() && words.size() < 256; i += 2)
        words.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    ddfmaker::DeviceImageApp app("/nonexistent", "/nonexistent");
    app.show = nullptr;
    if (!body2.empty()) app.builder.addSecondImage();
    for (int image = 0; image <= (body2.empty() ? 0 : 1); ++image) {
        if (app.readBody(image ? body2 : body, ini, 0, image, 0, {}) != ddfmaker::kSuccess) return 0;
    }
    for (int image = 0; image <= (body2.empty() ? 0 : 1); ++image) {
        app.buildImage(words.empty() ? nullptr : &words, uint16_t(2 * words.size()), 1, image, 0, 0, image);
        app.buildImage(nullptr, 64, 0, 0, 1, 1, image);
    }
    app.builder.updateChecksums();
    std::vector<uint8_t> block;
    app.builder.ignoreMapBlock(&block);
    app.builder.rcBlock(&block);
    block = app.builder.asic.blockBytes();
    return 0;
}
