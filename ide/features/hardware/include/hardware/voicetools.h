// The voice tools of the Tools menu: the voice ROM editor (the voice bench of a voice chip, or the
// voice ROM manager of a chip with a voice template) and the voice and flash data downloader, with
// the voice chip tables they are enabled by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chipinfo/fmcuinfo.h"
#include "shelllib/mcushowlist.h"

class QObject;

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace shellapp {

inline constexpr uint32_t kToolsVoiceRomEditor = 32823, kToolsVoiceDownload = 32824;

// The voice chip bodies (VMCUInfo.INI) and the flash chip bodies (FMCUInfo.INI) beside the program,
// read with each project's chip.
struct VoiceChipTables {
    std::vector<shell::VoiceMcuBody> voice;
    chipinfo::CFMCUInfo flash;
    const shell::VoiceMcuBody* VoiceBody(const std::string& chip) const;
    const chipinfo::FMCUBody* FlashBody(const std::string& chip) const;
};
// The tables are kept with the main window.
VoiceChipTables& VoiceTablesOf(QObject* window);
void LoadVoiceChipTables(QObject* window);
// The chips with voice templates, read at start.
shell::CMCUInVocTempl& VoiceTemplates();

// The voice template body line names SPI as its fifth word (blanks and tabs separate words).
bool IsSpiTemplateLine(const std::string& line);
// The downloader's data file: .DAT for external flash, a voice body record or an SPI template.
std::string VoiceDataExtension(bool flash, bool voiceRecord, bool spi);
// The 1Mx8 warning of a data file this long under the other conditions.
bool VoiceDataTooLong(uint64_t length, int32_t iceBoardType, bool flash, int32_t connectionKind,
                      const shell::VoiceMcuBody* record);

void OnToolsVoiceRomEditor(const idecore::FrameServices& services);
// 1 when the downloader was started.
int OnToolsVoiceDownload(const idecore::FrameServices& services);
void RegisterVoiceTools(idecore::CommandRegistry& registry, const idecore::FrameServices* services);

} // namespace shellapp
