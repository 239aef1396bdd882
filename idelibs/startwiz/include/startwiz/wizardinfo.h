// What the new-project wizard (startwiz) gives back: the answer record and its entries as the IDE
// binds them by name. Texts are UTF-8; the record never leaves the process.
#pragma once

#include <cstdint>

namespace startwiz {

struct WizardProjectInfo {
    const char* projectPath = nullptr;     // the project's folder and name
    const char* chipName = nullptr;        // may end in "_BL": the boot-loader is switched on
    const char* fileList = nullptr;        // names each ended by a zero byte, an empty name last
    int32_t vendor = 0;                    // tool-chain vendor
    int32_t startMode = 0;                 // boot-loader start: 0 ISP mode, 1 user mode, -1 none
    const char* partialLockLib = nullptr;  // null: no partial lock
    const char* outputPath = nullptr;      // an output file; its folder is the output folder
    const char* secondProjectPath = nullptr;  // set: an application and boot-loader pair
    const char* secondFileList = nullptr;
    int32_t bootLoaderWords = 0;           // boot-loader area size in words (pair)
    int32_t pinforge = 0;                  // uses the code configuration tool
    const char* pinforgeSettings = nullptr;
    uint32_t compilerId = 0;
    int32_t signatureWords = 0;            // signature area size in words (pair)
    int32_t crom2prom1 = 0;                // "_CROM2PROM" of the first project
    int32_t crom2prom2 = 0;                // and of the second
    const char* package = nullptr;
    int32_t codeType = 0;
    int32_t printfType = 0;
};

using SetLanguageFn = void (*)(int codePage);
// Nonzero when the user finished the wizard; the record stays the library's until FreePrjMem.
using QStartwizardFn = int (*)(void* mainWindow, int* iceBoardType, WizardProjectInfo** info);
using FreePrjMemFn = void (*)(WizardProjectInfo** info);

} // namespace startwiz
