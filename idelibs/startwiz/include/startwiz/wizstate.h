// The state that every page of the wizard reads and writes (the fields of the wizard sheet), and
// the helpers that make and release the description the IDE receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "startwiz/wizardinfo.h"

namespace startwiz {

struct WizardState {
    std::string projectFolder;
    bool projectFolderSet = false;  // the chip page accepted a folder in this run
    std::string chipText;           // as in the chip box; may hold a second name after "/"
    std::string sourceTitle;        // base name of the main source file
    int32_t toolKind = 0;
    int32_t toolId = 0;
    int32_t language = 1;  // 1 C, 2 assembler
    int32_t toolLongInstr = 0;
    int32_t chipLongInstr = 0;
    int32_t romOver8K = 0;
    uint16_t romWidth = 0;
    std::string projectName;
    std::string chipName;  // the chip text up to its first "/"
    std::string package;
    std::string programSection;
    std::string dataSection;
    WizardProjectInfo* description = nullptr;
    uint8_t createSource = 0;
    int32_t ispBootloader = 0;
    int32_t startMode = -1;
    uint8_t folderMadeByWizard = 1;
    int32_t bootloaderFolderMade = 0, applicationFolderMade = 0;
    int32_t printfMode = 0;
    int32_t printfFromIap = 0;
    uint16_t bank0RamStart = 0;
    int32_t romSize = 0;
    int32_t emulatedIsp = 0;
    int32_t apStartAddress = 0;
    uint16_t signatureValue = 0;
    int32_t signatureOutput = 0;
    uint16_t ispBufferLocation = 0;
    int32_t erasePageSize = 0;
    int32_t crom2promAp = 0, crom2promBl = 0;
    int32_t pinforge = 0;
    std::string pinforgeConfig;
    uint16_t partialLockStart = 0;
    int32_t partialLockEnd = 0;
};

// A zeroed description on the library's heap; FreeDescription releases its texts and the record.
WizardProjectInfo* NewDescription();
void FreeDescription(WizardProjectInfo*& info);
// A heap copy of the text that the description owns from now on; "" gives an empty text.
char* DupText(const std::string& text);
// A list of names, each followed by a zero byte, and one more zero byte after the last.
char* MakeTextList(const std::vector<std::string>& names);
// Replaces a text field, releasing what it held.
void SetText(const char*& field, const char* value);

} // namespace startwiz
