#include "simcore/taskfile.h"

#include "platform/fs.h"
#include "platform/le.h"
#include "platform/text.h"

namespace simcore {

std::optional<TaskImage> ReadTaskFile(const std::string& path, const ChipModel* chip, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TaskImage> {
        if (error) *error = "'" + path + "': " + why;
        return std::nullopt;
    };
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return fail("cannot be opened");
    const std::string& b = *bytes;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
        return v;
    };
    if (b.size() < 32) return fail("the task file is truncated (no complete header)");
    if (b[0] != 'Q' || b[1] != 'L') return fail("Unable to get file mark");
    uint32_t offset = u32(8);
    uint32_t size = u32(12);
    TaskImage img;
    for (size_t i = 16; i < 32 && b[i] != '\0'; ++i) img.chip += b[i];
    if (offset < 32 || size % 2 != 0 || static_cast<uint64_t>(offset) + size > b.size())
        return fail("the task file is truncated (its program image ends early)");
    if (chip) {
        if (!plat::IEquals(img.chip, chip->name))
            return fail("the task file is linked for " + img.chip + ", not for " + chip->name);
        if (size / 2 > chip->romWords)
            return fail("the program (" + std::to_string(size / 2) + " words) does not fit the program memory of " +
                        chip->name + " (" + std::to_string(chip->romWords) + " words)");
    }
    img.words.resize(size / 2);
    for (size_t i = 0; i < img.words.size(); ++i)
        img.words[i] = static_cast<uint16_t>(static_cast<uint8_t>(b[offset + 2 * i]) |
                                             (static_cast<uint8_t>(b[offset + 2 * i + 1]) << 8));
    return img;
}

} // namespace simcore
