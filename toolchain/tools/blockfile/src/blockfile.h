// blockfile: joins a project's option file and the program's binary image into a BOT file, the
// stand-alone start-up block that the downloader loads into the emulator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace blockfile {

inline constexpr size_t kBlockSize = 1024;

struct Args {
    plat::Hwnd receiver = 0;
    std::string optionFile;
    std::string binaryImage;
    std::string botFile;
};

// [/HIDE=<hex> ]("opt" "bin" "bot" | @"response file"): the last three quoted strings, found from
// the end. False when the handle is not hexadecimal, the response file is unusable or fewer than
// three quoted paths are found.
bool ParseCommandLine(std::string_view text, Args* out);

// Results; message id = result + 1.
enum Result {
    kOk = 0,
    kOptOpen = 1,
    kBinOpen = 2,
    kBotCreate = 3,
    kReadByte = 4,
    kBadSocket = 5,
    kOptFormat = 6,
};

// Socket offsets in the block and the most bytes each takes.
struct SocketPlace {
    size_t offset;
    size_t max;
};
inline constexpr SocketPlace kSockets[5] = {{512, 32}, {0, 128}, {128, 128}, {256, 128}, {384, 128}};

// The BOT file's bytes from the two inputs' bytes, or the failing result.
Result BuildBot(std::string_view option, std::string_view binary, std::string* bot);

// Reads the inputs, writes the BOT file (never a partial one); no BOT file remains after a failure.
Result WriteBot(const Args& args);

// The message text of an id (1 to 8).
std::string MessageText(int id);

// The whole run with its messages; returns the exit code.
int Run(const Args& args);

} // namespace blockfile
