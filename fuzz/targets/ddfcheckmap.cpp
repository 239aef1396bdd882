// The device image builder's conditional check line (blocks of index,mask,{values},entries joined
// by "+") and ignore line (index,bits,...). Part 0 is the check line, part 1 the ignore line, part 2
// the option words (two bytes each) whose first byte is the option byte count and whose second is
// the ROM index that decides the cleaning; an empty part 2 means no option words.
#include "ddfmaker/image.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    std::string_view check = fuzz::Part(input, 0), ignore = fuzz::Part(input, 1), bytes = fuzz::Part(input, 2);
    uint16_t optionBytes = bytes.empty() ? 64 : uint8_t(bytes[0]);
    int rom = bytes.size() > 1 ? uint8_t(bytes[1]) : 0;
    std::vector<uint16_t> words;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) words.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    ddfmaker::OptionWords given = bytes.empty() ? nullptr : &words;
    ddfmaker::DeviceImageBuilder b;
    b.setNumericParam(24, rom, 0);
    b.compileMap(ignore, ddfmaker::MapKind::Ignore, optionBytes, 0, given);
    b.compileMap(check, ddfmaker::MapKind::Check, optionBytes, 0, given);
    b.compileConditionalCheck(check, given, optionBytes, 0);
    b.compileConditionalCheck(check, nullptr, optionBytes, 0);
    std::vector<uint8_t> block;
    b.ignoreMapBlock(&block);
    b.updateChecksums();
    return 0;
}
