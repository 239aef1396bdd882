// The LCD map file the IDE writes before it starts panelsim, and the LCD type and chip quirks
// derived from the chip name.
#pragma once

#include <cstdint>
#include <string>

namespace panelsim {

// Handed to the emulator: u8 monitor channel, u16 start word (bank, address), u8 length.
struct LcdAreaRecord {
    uint8_t channel = 0;
    uint16_t start = 0;
    uint8_t length = 0;
};

struct StartUp {
    bool mapPresent = false;
    std::string chipName;
    LcdAreaRecord area;
};

// The longest chip name taken from the map file; a longer one is cut.
inline constexpr size_t kMaxChipName = 31;

// Reads "panelsim.MAP" when it exists: fills the shared COM/SEG mask, the chip name and the LCD
// area. Without it the chip name is the command line's. Then sets the LCD type and quirks.
StartUp ReadStartUp(const std::string& mapPath, const std::string& commandLineChip);
// The LCD type of a chip name (2 when no row matches) and its seven quirk groups, into Shared().
void ClassifyChip(const std::string& chipName);
// The picture shown for a pattern that cannot be read: "_X_.BMP" beside the program, else one
// written into the application-data folder ("Error 0002" when it cannot be written).
void PrepareSubstitute(const std::string& programDir);
// "glowsim" for a VFD, else "panelsim".
std::string WindowTitle();

} // namespace panelsim
