// The project settings: the copies of a project's settings that the settings sheet edits, the
// decisions the IDE takes when they come back (the EEPROM data file of a changed chip, the
// output folder), and the sheet itself.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "project/project.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace shellapp {

struct ProjectSettingsValues {
    std::string chip;
    std::string partialLockLib;
    int32_t partialLock = 0;
    int32_t useBootLoader = 0, bootLoaderMode = 0;
    int32_t vendor = 0;
    uint32_t compilerId = 0;
    std::string outputDir;
    int32_t listFile = 1, genDisassembly = 1, mapFile = 1, standAlone = 0;
    std::string compilerFlags, assemblerFlags, linkFlags;
    std::vector<std::string> includeDirs, libDirs;
    int32_t printfType = 0;
    int32_t runToMainAfterBuild = 1, enterDebugModeAfterBuild = 1, detectStackOverflow = 1;
    bool readOnly = false;  // the placeholder project
    bool toolInvalid = false;  // the chain's compiler is not installed: the sheet offers chain 2

    static ProjectSettingsValues From(const project::CQXIdeProject& p);
};

// What a chip change does to the EEPROM data file.
struct EepromDataDecision {
    enum Kind { Delete, AskKeepEeprom, AskKeepEmulated } kind = Delete;
    uint32_t length = 0;  // the new data length when kept
};
EepromDataDecision DecideEepromOnChipChange(const chipinfo::CChipInfo& oldChip, const chipinfo::CChipInfo& newChip);

// The tool chains the sheet offers (0 to 3), named by the tool-chain settings where they list them.
std::string ToolChainName(int32_t vendor);
// The chain is listed by the tool-chain settings and its compiler is not installed.
bool IsToolChainMissing(int32_t vendor, uint32_t compilerId);

// The output folder a changed setting gives: trailing separators dropped, the folder created (its
// parent must exist); the project folder when the parent is missing. Relative folders are taken
// in the project folder.
std::string ResolveOutputFolder(const std::string& requested, const std::string& projectFolder);

// The sheet: chip, output, folders, tool options and debug pages; it edits a copy only.
class ProjectSettingSheet : public QDialog {
public:
    ProjectSettingSheet(const ProjectSettingsValues& values, int startPage, QWidget* parent);
    ProjectSettingsValues Values() const;
    QTabWidget* Pages() const { return pages_; }

private:
    ProjectSettingsValues values_;
    QTabWidget* pages_;
    QComboBox* chip_;
    QLineEdit* outputDir_;
    QCheckBox *listFile_, *mapFile_, *disassembly_, *standAlone_, *runToMain_, *debugAfterBuild_, *stackOverflow_;
    QLineEdit *compilerFlags_, *assemblerFlags_, *linkFlags_;
    QComboBox* toolChain_;
    QPlainTextEdit *includeDirs_, *libDirs_;
};

} // namespace shellapp
