// The wizard's brand settings (from the optional brand module beside startwiz), the file names
// that depend on them, and the voice-template test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace startwiz {

struct WizardOem {
    bool defaultBrand = true;  // no brand module was loaded
    std::string prefix = "QX";
    std::string company = "Varnel";
    std::string cfgSuffix = "CFG";
    std::string drvSuffix = "DRV";
    std::string encSuffix = "ENC";
    int32_t needPinforge = 0;
    std::string nameBuffer;  // what the name builders return
};
WizardOem& Oem();

// The wizard's tool folder: startwiz's own, which in an installation is also the IDE's. The data
// files and modules the wizard uses beside the IDE are found there.
std::string& WizardToolFolder();
// The per-user application-data folder that QXCommon of the tool folder gives; "" without it.
std::string WizardAppDataDir();

// Loads "brandkit.dll" from the given folder (startwiz's own), or keeps the default brand.
void LoadWizardOem(const std::string& folder);

// The name builders write into the one name buffer and return it: copy the text before calling
// another one. The tool-chain file and template folder names begin with a separator, to be
// appended to a folder.
const std::string& GetToolchainSettingsFileName();
const std::string& GetIdeSettingsFileName();
const std::string& GetProjectTemplateFolderName();

// The string of that id, with "CFG" (else "cfg") replaced by the brand's chip-file extension when a
// brand module is loaded.
std::string LoadCfgSuffixedString(uint32_t id);
std::string ApplyCfgSuffix(std::string text);

// "QX-VOICETEM.INI" and "Tmplpick.exe" along QXVOCBIN, and the chip among the MCU%d keys of the
// file's TEMPLATE_INI section.
bool IsVoiceTemplateChip(std::string_view chip);

} // namespace startwiz
