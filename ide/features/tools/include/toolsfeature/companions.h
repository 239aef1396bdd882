// The Tools menu's companion programs: the LCD simulator, the library manager, the virtual
// peripheral manager, the C code generator, the writer of voice programming files and the ICE
// self-test, each looked up along QXBIN and handed the project's and the chip's facts on its
// command line or in a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace shellapp {

// The LCD simulator's segment-enable block: 64 rows of 16 bytes, all bits set except those the
// chip's options clear (the "QXK40" family, by the option file's type-0x50 record).
using LcdSegmentBlock = std::array<uint8_t, 1024>;
LcdSegmentBlock MakeLcdSegmentBlock(const std::string& targetChip, const std::string* optionFile);

// The LCD map file panelsim reads at its start: the block, the chip name's length (32 bits) and
// its characters, the chip's second LCD value, and the first and last address of its LCD RAM
// range, each as bank x 256 + address (16 bits each, little-endian).
std::string LcdMapFileBytes(const LcdSegmentBlock& block, const std::string& chip, uint16_t lcdValue,
                            uint16_t firstAddress, uint16_t lastAddress);

// The LCD simulator's arguments: " %d " with the execution mode, then, when the LCD data file
// exists, the target chip, a blank and the file's path.
std::string LcdSimulatorArguments(int32_t execMode, bool lcdFileExists, const std::string& chip,
                                  const std::string& lcdPath);

// The voice programming file writer's one parameter: the .COD path when it is strictly newer
// than both the option file and the task file (a missing one counts as older), else none.
std::string VmfWriterParameter(const std::string& codPath, const std::string& optPath, const std::string& tskPath);

// The Tools menu's commands of the companion programs and Tools > Diagnose, handed the frame's
// services (null: the enable rules and the layout only).
void RegisterToolsPrograms(idecore::CommandRegistry& registry, const idecore::FrameServices* services);

} // namespace shellapp
