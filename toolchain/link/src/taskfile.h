// The task file: a 32-byte header ("QL", the version text, the code offset 32, the image size,
// the chip name), the whole ROM image, and a 16-byte trailer naming the translator. The file is
// written through a temporary file and renamed into place when it is closed, so a link that stops
// before that leaves no partial task file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state.h"
#include "taskfile/taskfile.h"

namespace binder {

inline constexpr uint32_t kTaskHeaderSize = taskfile::kHeaderSize;
inline constexpr uint32_t kTaskTrailerSize = taskfile::kTrailerSize;

// The header's bytes for an image of that size.
std::string TaskHeader(const LinkState& ls, uint32_t imageSize);
// The trailer's text: the CVER= text for a C-debug link that gives one, else the translator.
std::string TaskToolName(const LinkState& ls);

// Writes bytes at an image offset (file position 32 + offset). Beyond the image: fatal 1025.
void WriteImage(LinkState& ls, uint64_t offset, std::vector<uint8_t> bytes);
// The chip rule of KM72B806: an operand that names address 0AH is moved to 09H.
void ApplyChipRule(const LinkState& ls, std::vector<uint8_t>& bytes);

} // namespace binder
