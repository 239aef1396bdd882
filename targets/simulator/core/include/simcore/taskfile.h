// Reading a linked task file for the simulator (the format: taskfile/taskfile.h), its image taken
// at the header's offset field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simcore/chip.h"

namespace simcore {

struct TaskImage {
    std::string chip;
    std::vector<uint16_t> words;
};

// Reads the file and checks it against the chip (nullptr: no check): a file that is truncated,
// names another chip or does not fit the chip's program memory is refused with *error set.
std::optional<TaskImage> ReadTaskFile(const std::string& path, const ChipModel* chip, std::string* error);

} // namespace simcore
