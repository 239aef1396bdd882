// The project settings command: the sheet edits copies of the project's settings, and what
// changed is brought into the project and the IDE (tool chain, chip with its EEPROM data and
// option files, output folder, search folders), followed by the chip set-up.
#include "shellapp/projectsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

#include "build/buildenv.h"
#include "build/chipservices.h"
#include "build/vendor.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "chipinfo/bodyinfo.h"
#include "shellapp/buildcommands.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/mainframe.h"
#include "shellapp/printffiles.h"
#include "shellapp/projectsetup.h"
#include "shelllib/mcushowlist.h"

namespace shellapp {

namespace {

constexpr uint32_t IDS_VROM_CHANGED = 38099;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One folder per line; surrounding blanks are trimmed and empty lines dropped, so a trailing line
// break adds no empty folder.
std::vector<std::string> Lines(const QPlainTextEdit* e) {
    std::vector<std::string> out;
    for (const QString& l : e->toPlainText().split('\n')) {
        std::string t(plat::TrimView(l.toStdString()));
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

QString Joined(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& s : list) out << Q(s);
    return out.join('\n');
}

QCheckBox* Check(const char* text, int32_t value, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setChecked(value != 0);
    return c;
}

} // namespace

// Takes a snapshot that the sheet can change freely. ApplyProjectSettings later compares it with
// the edited values to find out what changed.
ProjectSettingsValues ProjectSettingsValues::From(const project::CQXIdeProject& p) {
    ProjectSettingsValues v;
    v.chip = p.m_sTargetChip;
    v.partialLock = p.m_bPartialLock;
    v.partialLockLib = p.m_strPartialLockLib;
    v.useBootLoader = p.m_bUseBootLoader;
    v.bootLoaderMode = p.m_nBootLoaderMode;
    v.vendor = p.m_nCrossToolVendor;
    v.compilerId = p.m_dwIDCompiler;
    // A project without an output folder shows its own folder, so the field is not empty.
    v.outputDir = p.m_sOutputDir.empty() ? p.m_sProjectDirectory : p.m_sOutputDir;
    v.listFile = p.m_bListFile;
    v.genDisassembly = p.m_bGenDisassembly;
    v.mapFile = p.m_bMapFile;
    v.standAlone = p.m_bStandAlone;
    v.compilerFlags = p.m_CompilerFlagString;
    v.assemblerFlags = p.m_AssemblerFlagString;
    v.linkFlags = p.m_LinkFlagString;
    v.includeDirs.assign(p.m_listIncludeDir.begin(), p.m_listIncludeDir.end());
    v.libDirs.assign(p.m_listLibDir.begin(), p.m_listLibDir.end());
    v.printfType = p.m_nPrintfType;
    v.runToMainAfterBuild = p.m_bRunToMainAfterBuild;
    v.enterDebugModeAfterBuild = p.m_bEnterDebugModeAfterBuild;
    v.detectStackOverflow = p.m_bDetectStackOverflow;
    v.readOnly = p.m_bDefault != 0;
    return v;
}

// Decides whether the old chip's EEPROM data can be offered for keeping, and at what length. When
// both chips have EEPROM but differ in kind or are not both OTP, d keeps its default and the
// emulated sizes are not considered.
EepromDataDecision DecideEepromOnChipChange(const chipinfo::CChipInfo& oldChip, const chipinfo::CChipInfo& newChip) {
    EepromDataDecision d;
    if (oldChip.m_nEepromSize != 0 && newChip.m_nEepromSize != 0) {
        if (oldChip.m_bOtpOnly && newChip.m_bOtpOnly && oldChip.m_nEepromKind == 0 && newChip.m_nEepromKind == 0) {
            d.kind = EepromDataDecision::AskKeepEeprom;
            d.length = newChip.m_nEepromSize;
        }
    } else if (oldChip.m_nEmulatedEeprom != 0 && newChip.m_nEmulatedEeprom != 0) {
        d.kind = EepromDataDecision::AskKeepEmulated;
        // The emulated size counts double: 512 gives a length of 1024.
        d.length = 2 * newChip.m_nEmulatedEeprom;
    }
    return d;
}

std::string ToolChainName(int32_t vendor) {
    // The build library's name comes first, then the fixed names for 0 to 3, and then the bare
    // number, so an unknown vendor 7 is shown as "7".
    std::string name;
    build::GetVendorName(vendor, &name);
    if (!name.empty()) return name;
    static const char* const kNames[] = {"Varnel assembler and linker", "TRIDENT C compiler",
                                         "Varnel C compiler, version 2", "Varnel C compiler, version 3"};
    return vendor >= 0 && vendor < 4 ? kNames[vendor] : std::to_string(vendor);
}

bool IsToolChainMissing(int32_t vendor, uint32_t compilerId) {
    // Only a compiler can be missing: the assembler chain, a chain the settings do not list and
    // one they list without compiler releases have nothing to judge them by.
    if (vendor == 0) return false;
    for (const build::CVendor& v : build::VendorTable())
        if (v.m_nToolID == vendor) return !v.m_items.empty() && !build::IsVendorCompilerInstalled(vendor, compilerId);
    return false;
}

std::string ResolveOutputFolder(const std::string& requested, const std::string& projectFolder) {
    // "out/" in project "/work/demo" becomes "/work/demo/out", while an empty request gives the
    // project folder. A lone "/" is kept, since removing its slash would leave nothing.
    std::string folder = plat::ToSlashes(requested);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return projectFolder;
    if (!plat::IsAbsolutePath(folder)) folder = plat::CombinePath(projectFolder, folder);
    struct stat st {};
    // A folder that already exists is returned as it is, so mkdir is tried only for a new one.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
    // Only the folder itself is made: a missing parent means a mistyped path.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno == ENOENT) return projectFolder;
    // Only ENOENT falls back to the project folder; other mkdir errors still give the requested
    // folder.
    return folder;
}

// ---------------------------------------------------------------- the sheet

ProjectSettingSheet::ProjectSettingSheet(const ProjectSettingsValues& values, int startPage, QWidget* parent)
    : QDialog(parent), values_(values) {
    setObjectName("ProjectSettingSheet");
    setWindowTitle("Project Settings");
    pages_ = new QTabWidget(this);

    auto* chipPage = new QWidget(pages_);
    chip_ = new QComboBox(chipPage);
    chip_->setObjectName("Chip");
    // The list shows the display name but stores the chip name as item data, and Values() reads
    // the stored one.
    for (const auto& e : shell::McuShowList().m_list) chip_->addItem(Q(e->m_strDisplayName), Q(e->m_strChipName));
    // MatchFixedString ignores case. A chip that the list does not contain is added, so that
    // opening the sheet and pressing OK does not change the project's chip.
    if (chip_->findData(Q(values.chip), Qt::UserRole, Qt::MatchFixedString) < 0 && !values.chip.empty())
        chip_->addItem(Q(values.chip), Q(values.chip));
    // The search is repeated because the chip may just have been added. An empty chip name finds
    // nothing, which leaves the box without a selection.
    chip_->setCurrentIndex(chip_->findData(Q(values.chip), Qt::UserRole, Qt::MatchFixedString));
    auto* chipForm = new QFormLayout(chipPage);
    chipForm->addRow("Chip:", chip_);
    pages_->addTab(chipPage, "Chip");

    auto* outPage = new QWidget(pages_);
    outputDir_ = new QLineEdit(Q(values.outputDir), outPage);
    outputDir_->setObjectName("OutputFolder");
    listFile_ = Check("List file", values.listFile, outPage);
    mapFile_ = Check("Map file", values.mapFile, outPage);
    disassembly_ = Check("Disassembly", values.genDisassembly, outPage);
    auto* outForm = new QFormLayout(outPage);
    outForm->addRow("Output folder:", outputDir_);
    outForm->addRow(listFile_);
    outForm->addRow(mapFile_);
    outForm->addRow(disassembly_);
    pages_->addTab(outPage, "Output");

    auto* dirPage = new QWidget(pages_);
    includeDirs_ = new QPlainTextEdit(Joined(values.includeDirs), dirPage);
    includeDirs_->setObjectName("IncludeFolders");
    libDirs_ = new QPlainTextEdit(Joined(values.libDirs), dirPage);
    libDirs_->setObjectName("LibraryFolders");
    auto* dirForm = new QFormLayout(dirPage);
    dirForm->addRow("Include folders:", includeDirs_);
    dirForm->addRow("Library folders:", libDirs_);
    pages_->addTab(dirPage, "Directories");

    auto* toolPage = new QWidget(pages_);
    compilerFlags_ = new QLineEdit(Q(values.compilerFlags), toolPage);
    assemblerFlags_ = new QLineEdit(Q(values.assemblerFlags), toolPage);
    linkFlags_ = new QLineEdit(Q(values.linkFlags), toolPage);
    toolChain_ = new QComboBox(toolPage);
    toolChain_->setObjectName("ToolChain");
    for (int32_t v = 0; v < 4; ++v) toolChain_->addItem(Q(ToolChainName(v)), v);
    // A project whose compiler is missing starts with chain 2 selected. The item data is the
    // vendor number, so a vendor outside 0 to 3 selects nothing and Values() keeps it.
    toolChain_->setCurrentIndex(toolChain_->findData(values.toolInvalid ? 2 : values.vendor));
    auto* toolForm = new QFormLayout(toolPage);
    toolForm->addRow("Tool chain:", toolChain_);
    toolForm->addRow("Compiler:", compilerFlags_);
    toolForm->addRow("Assembler:", assemblerFlags_);
    toolForm->addRow("Linker:", linkFlags_);
    pages_->addTab(toolPage, "Options");

    auto* debugPage = new QWidget(pages_);
    standAlone_ = Check("Enter free run mode(debug functions disabled) after Build", values.standAlone, debugPage);
    runToMain_ = Check("Run to main() after build", values.runToMainAfterBuild, debugPage);
    debugAfterBuild_ = Check("Enter debug mode after build", values.enterDebugModeAfterBuild, debugPage);
    stackOverflow_ = Check("Detect stack overflow", values.detectStackOverflow, debugPage);
    auto* debugLayout = new QVBoxLayout(debugPage);
    for (QCheckBox* c : {standAlone_, runToMain_, debugAfterBuild_, stackOverflow_}) debugLayout->addWidget(c);
    debugLayout->addStretch();
    pages_->addTab(debugPage, "Debug");

    // Only the pages are disabled: a read-only sheet can still be leafed through and closed.
    for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(!values.readOnly);
    // A page number out of range is pulled to the nearest page: 9 with five pages gives 4.
    pages_->setCurrentIndex(std::clamp(startPage, 0, pages_->count() - 1));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

ProjectSettingsValues ProjectSettingSheet::Values() const {
    // Starting from the original values carries along what the sheet has no field for, such as the
    // compiler id, the printf type and the boot loader settings.
    ProjectSettingsValues v = values_;
    if (chip_->currentIndex() >= 0) v.chip = chip_->currentData().toString().toStdString();
    // Without a selection the original vendor stays, as the chip does above.
    if (toolChain_->currentIndex() >= 0) v.vendor = toolChain_->currentData().toInt();
    v.outputDir = outputDir_->text().toStdString();
    v.listFile = listFile_->isChecked();
    v.mapFile = mapFile_->isChecked();
    v.genDisassembly = disassembly_->isChecked();
    v.standAlone = standAlone_->isChecked();
    v.runToMainAfterBuild = runToMain_->isChecked();
    v.enterDebugModeAfterBuild = debugAfterBuild_->isChecked();
    v.detectStackOverflow = stackOverflow_->isChecked();
    v.compilerFlags = compilerFlags_->text().toStdString();
    v.assemblerFlags = assemblerFlags_->text().toStdString();
    v.linkFlags = linkFlags_->text().toStdString();
    v.includeDirs = Lines(includeDirs_);
    v.libDirs = Lines(libDirs_);
    return v;
}

// ---------------------------------------------------------------- the command

void CMainFrame::EditProjectSettings(int startPage) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p) return;
    ProjectSettingsValues before = ProjectSettingsValues::From(*p);
    // toolInvalid is worked out here and not in From(). It preselects another chain in the sheet
    // and makes ApplyProjectSettings treat the chain as changed.
    before.toolInvalid = IsToolChainMissing(before.vendor, before.compilerId);
    ProjectSettingSheet sheet(before, startPage, this);
    // readOnly is tested as well, because OK can be pressed on the placeholder's sheet too. When
    // nothing is applied, a newly made project still gets its startup file updated; otherwise
    // ApplyProjectSettings does that itself.
    if (sheet.exec() == QDialog::Accepted && !before.readOnly) {
        ApplyProjectSettings(before, sheet.Values());
    } else if (m_bNewProjectPending) {
        p->UpdateStartupFile();
    }
    m_bNewProjectPending = 0;
    setEnabled(true);
    UpdateCommandUi();
}

// Brings the differences between before and after into the project. The order matters: tool chain
// first, then the chip with its data files, then the libraries and address ranges that depend on
// both, and at the end the folders and the final chip set-up.
void CMainFrame::ApplyProjectSettings(const ProjectSettingsValues& before, const ProjectSettingsValues& after) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return;
    p->m_bModified = 1;
    m_bProjectChanged = 1;

    // A missing compiler counts as a change even when the user picked the same numbers, so
    // libraries and object files are renewed in that case too.
    const bool chainChanged =
        before.vendor != after.vendor || before.compilerId != after.compilerId || before.toolInvalid;
    if (chainChanged) {
        state_.m_bDebugMode = 0;
        // Object files made by the old chain are removed so that the next build makes them with
        // the new one.
        DeleteProjectObjectFiles(p->m_listOfSources);
        p->m_nCrossToolVendor = after.vendor;
        p->m_dwIDCompiler = after.compilerId;
    }
    const bool bootLoaderChanged = before.useBootLoader != after.useBootLoader;
    p->m_bUseBootLoader = after.useBootLoader;
    p->m_nBootLoaderMode = after.bootLoaderMode;
    p->m_bListFile = static_cast<uint16_t>(after.listFile);
    p->m_bGenDisassembly = after.genDisassembly;
    p->m_bMapFile = after.mapFile;
    p->m_bStandAlone = after.standAlone;
    p->m_CompilerFlagString = after.compilerFlags;
    p->m_AssemblerFlagString = after.assemblerFlags;
    // Only the presence of the option is compared: going from "-a" to "-a -mtabrd-const" is a
    // change, while editing another flag is not.
    const bool tabrdChanged = (before.linkFlags.find("-mtabrd-const") != std::string::npos) !=
                              (after.linkFlags.find("-mtabrd-const") != std::string::npos);
    p->m_LinkFlagString = after.linkFlags;

    // The project's copies of the printf files follow the printf setting.
    if (after.printfType != before.printfType || after.printfType != 0) {
        // This also runs for an unchanged setting other than 0, which brings the copies up to date
        // again. The new type is stored first, and the old one is handed over as the argument.
        p->m_nPrintfType = after.printfType;
        SyncPrintfFilesForSetting(before.printfType);
    }

    // Names that differ only in case count as the same chip, so the data files are not touched for
    // them.
    const bool chipChanged = !plat::IEquals(before.chip, after.chip);
    const bool libChanged = !plat::IEquals(before.partialLockLib, after.partialLockLib);
    chipinfo::CChipInfo oldChip;
    // The old chip gets its own object, because chip_ changes to the new chip below while the
    // comparisons still need the old values.
    oldChip.LoadCfg(before.chip);
    if (chipChanged || libChanged) {
        state_.m_bDebugMode = 0;
        // The project gets the new name before LoadProjectChip, which loads the chip the project
        // names.
        p->m_sTargetChip = after.chip;
        LoadProjectChip(false, false);
    }
    if (chipChanged) {
        chipinfo::CChipInfo newChip;
        newChip.LoadCfg(after.chip);
        std::string mem = build::ExistingCase(p->GetOutputFilePath("MEM"));
        EepromDataDecision d = DecideEepromOnChipChange(oldChip, newChip);
        bool kept = false;
        // The question appears only when the data can be kept and a MEM file exists. Any answer
        // other than Yes leads to the file's deletion below.
        if (d.kind != EepromDataDecision::Delete && plat::FileExists(mem) &&
            IdeMessageBoxId(IDS_SAVE_EEDATA, this, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
            uint8_t fill = 0;
            // Real EEPROM is filled with the new chip's blank value; emulated EEPROM keeps the
            // fill of 0.
            if (d.kind == EepromDataDecision::AskKeepEeprom) fill = chipinfo::CBodyInfo().GetMcuEepromBlankValue(after.chip);
            auto bytes = plat::ReadFileBytes(mem);
            // Two bytes of the file are not counted as data: a file of 514 bytes has 512. A file
            // that cannot be read or is shorter than two bytes counts as 0, which also keeps the
            // unsigned subtraction from wrapping.
            uint32_t have = bytes && bytes->size() >= 2 ? static_cast<uint32_t>(bytes->size() - 2) : 0;
            build::ResizeMemoryFile(mem, d.length, have, fill);
            kept = true;
        }
        if (!kept) build::DeleteFileForce(mem);
        build::DeleteFileForce(build::ExistingCase(p->GetOutputFilePath("SPC")));
        build::DeleteFileForce(build::ExistingCase(p->GetProjectFilePath("CCF")));
        // The project already names the new chip, so the old name has to be passed for the
        // conversion.
        ConvertProjectOptions(before.chip);
        // The message concerns only a change between two chips with voice whose values differ;
        // gaining or losing voice does not show it.
        if (newChip.m_bHasVoice && oldChip.m_bHasVoice && newChip.m_nVoiceValue != oldChip.m_nVoiceValue)
            IdeMessageBoxId(IDS_VROM_CHANGED, this, plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    p->UpdateStartupFile();
    // The program file kinds follow the chip.
    p->m_bOtpFile = chip_.m_bOtpOnly ? 1 : 0;
    p->m_bCodFile = chip_.m_bOtpOnly ? 0 : 1;
    // Single libraries are exchanged only while chain and chip stay the same; a new chain has its
    // system libraries selected afresh below.
    if (!chainChanged && !chipChanged) {
        if (bootLoaderChanged)
            p->ApplyBootLoaderLibraries(after.useBootLoader != 0, chip_.m_listBootLoaderLibs);
        else if (tabrdChanged)
            p->SwitchTabrdLibrary(after.linkFlags.find("-mtabrd-const") != std::string::npos);
    }
    if (chainChanged) p->SelectSystemLibraries();
    if (chipChanged) {
        // The placement of every file is worked out again for the new chip.
        p->SetAllAddressRanges(-1, -1);
        // The libraries keep their ranges in their own list, so they are reset separately, with
        // the same -1 for start and end.
        for (project::LibFile& l : p->m_listOfLib) l.StartAddr = l.EndAddr = -1;
    }
    p->m_bPartialLock = after.partialLock;
    p->m_strPartialLockLib = after.partialLockLib;
    // The options come up for the new chip only after the old ones have been converted and the
    // libraries and address ranges settled.
    if (chipChanged) OnConfigurationOptions();

    p->m_bRunToMainAfterBuild = after.runToMainAfterBuild;
    p->m_bEnterDebugModeAfterBuild = after.enterDebugModeAfterBuild;
    p->m_bDetectStackOverflow = after.detectStackOverflow;

    std::string oldOut = before.outputDir;
    // An unchanged field is not written back. A project with an empty output folder, for which the
    // sheet showed the project folder, therefore keeps it empty.
    if (!plat::IEquals(oldOut, after.outputDir)) p->m_sOutputDir = ResolveOutputFolder(after.outputDir, p->m_sProjectDirectory);
    p->m_listIncludeDir.assign(after.includeDirs.begin(), after.includeDirs.end());
    p->m_listLibDir.assign(after.libDirs.begin(), after.libDirs.end());
    // The search folders are stored before the paths are applied.
    ApplyProjectPaths(p->m_nCrossToolVendor);
    // This second load passes true for both arguments, unlike the one above, and comes after the
    // settings have been stored. It runs even when the chip is the same.
    LoadProjectChip(true, true);
    // A rebuild is asked for after each OK, even when no value was changed.
    m_bRebuildNeeded = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

} // namespace shellapp
