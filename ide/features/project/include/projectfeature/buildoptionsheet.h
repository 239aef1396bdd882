// The build-option sheet that the project option page opens: the compiler page (switches by
// category, the predefined symbols, the entry function, the unbonded-pin check and printf
// support) and, when the tool chain has linker switches, the linker page.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "builddriver/optionpages.h"
#include "project/projecthost.h"

class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace shellapp {

struct BuildOptionValues {
    int32_t vendor = 0;
    uint32_t compilerId = 0;
    int32_t codeType = 1;  // 2: an assembly project
    int32_t printfType = 0;
    std::string compilerFlags, assemblerFlags, linkFlags;
    std::string entryFunction;
    int32_t parseEntryFunction = 0;
    int32_t checkPin = 1;
    std::vector<std::string> symbols;
    build::CompilerPageChip chip;
    bool hasCSource = false;
    std::string toolsFolder = project::DefaultHost().ToolsFolder();  // its tool-chain settings file
};

class BuildOptionSheet : public QDialog {
public:
    BuildOptionSheet(const BuildOptionValues& values, QWidget* parent);
    BuildOptionValues Values() const { return values_; }
    QTabWidget* Pages() const { return pages_; }
    void accept() override;

private:
    void ShowCategory(QListWidget* list, const build::FlagPage& page, int position);
    void ReadChecks(QListWidget* list, build::FlagPage& page);
    void ShowDefinitions();
    void DefinitionsEdited();
    void PrintfChanged();

    BuildOptionValues values_;
    build::FlagPage compiler_, linker_;
    bool hasLinker_ = false, initialising_ = true;
    QTabWidget* pages_;
    QComboBox *compilerCategory_ = nullptr, *linkerCategory_ = nullptr;
    QListWidget *compilerFlags_ = nullptr, *defineList_ = nullptr, *linkerFlags_ = nullptr;
    QLineEdit *definitions_ = nullptr, *entryName_ = nullptr;
    QCheckBox *parseEntry_ = nullptr, *checkPin_ = nullptr, *usePrintf_ = nullptr, *printfFloat_ = nullptr;
    QLabel* printfGuide_ = nullptr;
};

} // namespace shellapp
