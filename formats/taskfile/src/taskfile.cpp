/*
 * Converts between a task file's bytes and its parts. Parse walks the header front to back and
 * stops at the first field the bytes cannot fill, so whatever it set earlier stays usable. Words
 * decodes the image Parse found; Header and Trailer build the pieces placed around an image. A
 * Task's views point into the caller's bytes, which must outlive it.
 */
#include "taskfile/taskfile.h"

#include <algorithm>

#include "platform/le.h"

namespace taskfile {
namespace {

std::string UpToZero(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

} // namespace

Field Parse(std::string_view bytes, Task* out, ImageAt at) {
    *out = Task{};
    if (bytes.size() < 2 || bytes.substr(0, 2) != "QL") return Field::Mark;
    // Each check asks for the end of a field: 7 bytes answer Version, 8 get as far as Offset.
    if (bytes.size() < kImageOffsetOffset) return Field::Version;
    out->version = UpToZero(bytes.substr(kVersionOffset, kVersionSize));
    if (bytes.size() < kImageSizeOffset) return Field::Offset;
    out->offset = plat::U32At(bytes, kImageOffsetOffset);
    if (bytes.size() < kChipNameOffset) return Field::Size;
    out->size = plat::U32At(bytes, kImageSizeOffset);
    if (bytes.size() < kHeaderSize) return Field::Chip;
    out->chip = UpToZero(bytes.substr(kChipNameOffset, kChipNameSize));
    const uint64_t start = at == ImageAt::Header ? kHeaderSize : out->offset;
    // The sum is taken in 64 bits: 32 + 0xFFFFFFFF gives 0x10000001F, where 32 bits would wrap to
    // 31.
    if (start < kHeaderSize || start + out->size > bytes.size()) return Field::Image;
    out->image = bytes.substr(start, out->size);
    std::string_view rest = bytes.substr(start + out->size);
    out->hasTrailer = !rest.empty();
    out->trailer = rest.substr(0, kTrailerSize);
    return Field::None;
}

std::vector<uint16_t> Words(std::string_view image) {
    std::vector<uint16_t> words(image.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(image.data());
    for (size_t i = 0; i < words.size(); ++i) words[i] = plat::GetU16LE(p + 2 * i);
    return words;
}

std::string Header(std::string_view version, uint32_t imageSize, std::string_view chip) {
    std::string h(kHeaderSize, '\0');
    h[0] = 'Q';
    h[1] = 'L';
    // As many bytes are replaced as are put in, so the string keeps its length and the rest stays
    // NUL.
    h.replace(kVersionOffset, std::min(version.size(), kVersionSize), version.substr(0, kVersionSize));
    auto* p = reinterpret_cast<unsigned char*>(h.data());
    plat::PutU32LE(p + kImageOffsetOffset, kHeaderSize);
    plat::PutU32LE(p + kImageSizeOffset, imageSize);
    h.replace(kChipNameOffset, std::min(chip.size(), kChipNameSize), chip.substr(0, kChipNameSize));
    return h;
}

std::string Trailer(std::string_view translator) {
    std::string t(kTrailerSize, '\0');
    t.replace(0, std::min(translator.size(), kTrailerSize), translator.substr(0, kTrailerSize));
    return t;
}

} // namespace taskfile
