// taskstamp: copies a linked task file and writes another chip name into the copy's 16-byte
// chip-name field (bytes 16 to 31).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"
#include "taskfile/taskfile.h"

namespace taskstamp {

using taskfile::kChipNameOffset;
using taskfile::kChipNameSize;
using taskfile::kHeaderSize;
using taskfile::kImageSizeOffset;

struct Args {
    plat::Hwnd receiver = 0;
    std::string chip;
    std::string source;
    std::string destination;
};

// [/HIDE=<hex>] "<chip>" "<source>" "<destination>": the three strings are the last three quoted
// ones, taken from the end. False when fewer than three are there.
bool ParseCommandLine(std::string_view text, Args* out);

enum class Result {
    Stamped,
    NoSource,    // the source cannot be read: nothing written
    ShortSource, // the source ends before the chip-name field or its image: nothing written
    WriteFailed, // the destination could not be written: it is unchanged
};

// The copy with the name in place of bytes 16..31 (zero-filled, at most 16 characters, no
// terminator when all 16 are used).
std::string StampedCopy(std::string_view task, std::string_view chip);

// Does the work; *message gets the text for a failure.
Result Stamp(const Args& args, std::string* message);

// The whole run with its messages; returns the exit code.
int Run(const Args& args);

} // namespace taskstamp
