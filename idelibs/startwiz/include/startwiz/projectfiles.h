// What the wizard puts on disk once the user finished the sheet: the main source of an ordinary
// project, the option file copies and the library code of an emulated-ISP project, and the
// unbonded-pin fragments and file. Every operation reports failure as 0 (or an empty path); the
// caller ends the run then.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "startwiz/ispinfo.h"
#include "startwiz/wizstate.h"

namespace startwiz {

// The generator's language code: C with a tool of kind 3 gives 2, other C 1, assembler 3.
int UnbondedLanguageCode(int language, int toolKind);
// The include line and the call block of the main source; `out` stays as passed unless the chip
// is the one the unbonded-pin store was loaded for.
void MakeUnbondedIncludeLine(std::string_view chip, std::string_view package, int code, std::string& out);
void MakeUnbondedCallLine(std::string_view chip, std::string_view package, int code, std::string& out);
// Generates the unbonded-pin file into the folder when the package has pins; its result.
bool GenerateWizardUnbondedFile(int code, std::string_view package, int toolKind, std::string_view chip,
                                uint16_t romWidth, const std::string& folder);

// Reads HIRC of the Pinforge configuration and has fusecfg write it into a default option file.
int ApplyHircOption(const std::string& pinforgeConfig, const WizardState& state, int iceType);
int CopyOptionFileToIapProjects(const WizardState& state, const std::string& optionFile);
// The main source: its full path, or "" (after a message) when it could not be written. Empty
// section names become "cs" and "ds" in the state's buffers.
std::string WriteMainSourceFile(int language, const std::string& folder, const std::string& title,
                                const std::string& chip, std::string& programSection, std::string& dataSection,
                                int romOver8K, const std::string& package, int toolKind, uint16_t romWidth = 16);
int CopyIapLibraryCode(WizardState& state, std::vector<std::string>& apList, std::vector<std::string>& blList);
int CopyFolderFiles(const std::string& from, const std::string& to, std::vector<std::string>& list);
int CopyOptionalFiles(const std::string& library, const std::string& apFolder, const std::string& blFolder,
                      std::vector<std::string>& apList, std::vector<std::string>& blList,
                      const std::vector<COptionalFile>& files);
int FixupApplicationTemplates(const std::string& folder, const WizardState& state, std::vector<std::string>& list);
int FixupBootloaderTemplates(const std::string& folder, const WizardState& state, std::vector<std::string>& list);
// Replaces the markers of the template kind in the file; 0 when it cannot be opened or a value the
// kind needs is unknown (the file is then left as it was).
int FillTemplateMarkers(const std::string& path, int kind, const WizardState& state);
// The text with the kind's markers replaced; false when a needed value is unknown.
bool ReplaceTemplateMarkers(std::string& text, int kind, const WizardState& state);
// Renames every listed file whose name holds "$mcu$" (replaced by the chip text); false when a
// file could not be moved.
bool RenameMcuFiles(std::vector<std::string>& list, const std::string& chipText);

} // namespace startwiz
