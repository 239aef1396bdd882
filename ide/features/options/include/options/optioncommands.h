// The configuration option commands of the Project menu: the option editor on the project's option
// file, the import of another option file, the option table viewer, the conversion of the option
// file when the project's chip changes and the options saved before a build; and their helpers
// that need no window: the chip name an option file was made for, the import's chip check, and the
// program file the option table viewer shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/services.h"

namespace shellapp {

namespace cmd {
inline constexpr uint32_t kOptionTableViewer = 32781;
inline constexpr uint32_t kImportConfigurationOptions = 38228;
} // namespace cmd

class OptionCommands : public idecore::OptionsService {
public:
    // The services may be null where only the rules are registered.
    explicit OptionCommands(const idecore::FrameServices* services) : services_(services) {}

    void OnConfigurationOptions() override;
    // Another option file in place of the project's (false when nothing was copied), then the editor.
    bool ImportConfigurationOptions(const std::string& path);
    void OnImportConfigurationOptions();
    void OnOptionTableViewer();
    bool ConvertProjectOptions(const std::string& oldChip) override;
    void SaveProjectOptions() override;

private:
    const idecore::FrameServices* services_;
};

// The three commands of the Project menu; options may be null (the rules alone).
void RegisterOptionsFeature(idecore::CommandRegistry& registry, OptionCommands* options);

// The option editor's and the converter's entries as the IDE binds them by name.
using MicFigFn = int (*)(uint32_t window, const char* chip, const char* optionFile, int iceBoardType);
using SetPartialInfoFn = int (*)(int enable, int sizeWords);
using SaveOptionFn = void (*)(const char* chip, const char* optionFile, int iceBoardType);
using FuseportFn = int (*)(const char* optionFile, const char* oldChip, const char* newChip);

// One record of an option file: type (255 when it cannot be read whole), payload (L - 1 bytes)
// and the checksum byte.
struct OptionRecord {
    uint8_t type = 255;
    std::vector<uint8_t> payload;
    uint8_t checksum = 0;
};
OptionRecord ReadOptionRecord(std::FILE* f);

// The chip name of an option file: empty when the file is missing or has no header record.
std::string GetOptionFileChipName(const std::string& path);

// An imported option file fits the project's chip: the names are equal without regard to case,
// or, for a project chip "A/B", the file's chip is A or B.
bool OptionChipMatches(const std::string& fileChip, const std::string& projectChip);

// The extension of the program file the viewer shows: "PND", "MTP", "OTP" or "COD" by the chip;
// an OEM brand's own program-file extension, when it names one, in their place.
std::string ViewerProgramKind(const chipinfo::CChipInfo& chip, const std::string& brandExtension = {});

// The program must be built again before the options can be printed: the option file exists and
// the program file or the task file is missing or older than it.
bool ViewerNeedsBuild(const std::string& optionFile, const std::string& programFile, const std::string& taskFile);

} // namespace shellapp
