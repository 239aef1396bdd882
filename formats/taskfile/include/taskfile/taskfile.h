// The task file the linker writes and every loader reads: a 32-byte header ("QL", a 6-byte version
// text, the image's offset, the image's size in bytes, the 16-byte chip name; texts NUL-padded),
// the program image (two bytes a word, low byte first) and a 16-byte trailer naming the translator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taskfile {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kTrailerSize = 16;
inline constexpr size_t kVersionOffset = 2;
inline constexpr size_t kVersionSize = 6;
inline constexpr size_t kImageOffsetOffset = 8;
inline constexpr size_t kImageSizeOffset = 12;
inline constexpr size_t kChipNameOffset = 16;
inline constexpr size_t kChipNameSize = 16;

// The fields in the order a reader meets them; Parse answers the first one the bytes do not hold.
enum class Field { None, Mark, Version, Offset, Size, Chip, Image };

// Where a reader takes the image from: right after the header (the loaders: the linker always
// writes offset 32) or at the header's offset field (the simulator).
enum class ImageAt { Header, Offset };

struct Task {
    std::string version;  // up to its first NUL
    uint32_t offset = 0;
    uint32_t size = 0;    // of the image, in bytes
    std::string chip;     // up to its first NUL
    std::string_view image;
    // Whatever follows the image, up to the trailer's size; a file may end right after the image.
    bool hasTrailer = false;
    std::string_view trailer;
};

// Reads the fields in order into *out (those before the one answered are set); Field::None when
// the file holds them all. The mark is "QL"; the image must lie wholly inside the file.
Field Parse(std::string_view bytes, Task* out, ImageAt at = ImageAt::Header);

// The image's program words (an odd last byte is left out).
std::vector<uint16_t> Words(std::string_view image);

// The header for an image of that size at offset 32; version and chip are cut to their fields.
std::string Header(std::string_view version, uint32_t imageSize, std::string_view chip);
// The trailer naming the translator, cut to its size and NUL-padded.
std::string Trailer(std::string_view translator);

} // namespace taskfile
