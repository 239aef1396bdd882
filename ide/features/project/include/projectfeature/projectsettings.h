// Project Settings: the copies of a project's settings that the settings sheet edits, the
// decisions the IDE takes when they come back (the EEPROM data file of a changed chip, the
// output folder), and the sheet itself with its project option, debug option, folder, document
// and production pages. The project set-up opens it (ProjectSetup::EditProjectSettings) and
// brings what came back into the project (ProjectSetup::ApplyProjectSettings).
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chipinfo/chipinfo.h"
#include "controls/listboxex.h"
#include "platform/module.h"
#include "project/debugoptions.h"
#include "project/project.h"
#include "projectfeature/dirlistbox.h"
#include "projectfeature/documentbookpage.h"
#include "projectfeature/productionpage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace idecore {
struct FrameServices;
}

namespace shellapp {

struct ProjectSettingsValues {
    std::string chip;
    std::string package;
    int32_t unbondedVersion = 0, haveUnpinned = 0, codeType = 1;
    std::string partialLockLib;
    int32_t partialLock = 0;
    int32_t useBootLoader = 0, bootLoaderMode = 1;
    uint8_t bootLoaderId = 0;
    // The bootloader's own file and USB identities.
    std::string bootLoaderFile;
    int32_t useStandardIds = 1, customUsage = 0;
    uint16_t bootVendorId = 0, bootProductId = 0, usagePage = 0xFF00, usage = 0x20;
    int32_t vendor = 0;
    uint32_t compilerId = 0;
    std::string outputDir;
    int32_t listFile = 1, genDisassembly = 1, mapFile = 1, standAlone = 0;
    std::string compilerFlags, assemblerFlags, linkFlags;
    std::vector<std::string> symbols, sections;
    project::LibList libraries;
    std::vector<std::string> includeDirs, libDirs;
    int32_t printfType = 0;
    std::string entryFunction;
    int32_t parseEntryFunction = 0;
    uint16_t fifoSize = 0;
    uint32_t otpChip = 0;
    int32_t runToMainAfterBuild = 1, enterDebugModeAfterBuild = 1, detectStackOverflow = 1;
    project::DebugOptionValues debug;
    std::list<project::DOCUMENTBOOK> docBook;
    int32_t idCodeCheck = 0;
    std::string idCode;
    bool hasCSource = false;
    std::string projectFolder;
    bool readOnly = false;  // the placeholder project: the folder page alone
    bool pinforge = false;  // the project uses the code configuration tool
    bool toolInvalid = false;  // the chain's compiler is not installed: the sheet offers the first chain
    project::ProjectHost* host = &project::DefaultHost();  // the project's: its tool folder and chains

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

// One entry of the tool list: the installed compilers of each chain in the settings' order; a
// chain without compiler releases (the assembler) is one entry of its own.
struct ToolEntry {
    std::string text;
    int32_t vendor = 0;
    uint32_t compilerId = 0;
};
std::vector<ToolEntry> InstalledToolEntries(project::ProjectHost& host);

// The output folder a changed setting gives: trailing separators dropped, the folder created (its
// parent must exist); the project folder when the parent is missing. Relative folders are taken
// in the project folder.
std::string ResolveOutputFolder(const std::string& requested, const std::string& projectFolder);

// The chip box's type-ahead: the first of the box's texts that starts with what is typed (the part
// after a '/', upper-cased), or whose alias after its '/' does; the proposal is the text from
// `selectFrom` on.
struct TypeAheadHit {
    int index = -1;
    size_t selectFrom = 0;
};
TypeAheadHit FindTypeAhead(const std::vector<std::string>& texts, const std::string& typed);

// The OTP chips of a chip body as the chip database lists them: one item per identity, its chips
// joined with '/'. nullopt when the database lacks the entries that list them.
struct OtpChipList {
    std::vector<std::string> items;
    std::vector<uint32_t> oids;
    // The item of `oid`, else the first; -1 for an empty list.
    int IndexOf(uint32_t oid) const;
};
std::optional<OtpChipList> ReadOtpChipList(plat::Module& chipdb, const std::string& body);

class BuildOptionSheet;

// The sheet; it edits a copy only and writes nothing but the unbonded-pin file of a changed
// package, which OK regenerates, and the project's pin check, which the build-option sheet's OK
// sets. The services give it the debugger's page and the chip database.
class ProjectSettingSheet : public QDialog {
public:
    ProjectSettingSheet(const idecore::FrameServices& services, const ProjectSettingsValues& values, int startPage,
                        QWidget* parent);
    ProjectSettingsValues Values() const { return values_; }
    QTabWidget* Pages() const { return pages_; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TypeAhead();
    void BuildOptionPage(QWidget* page);
    void BuildFolderPage(QWidget* page);
    void FillChipList();
    void LoadChipItems();
    void RefillChipItems();  // after type-ahead emptied the list
    void ChipListClosed();
    void OpenChipList();  // the chip box's drop-down, opened by typing
    void AddToolItem(size_t entry);
    const ToolEntry* CurrentTool() const;
    void CheckLongInstructions(const std::string& chosen);
    void OfferV3Tools();
    void FillPackages();
    // The package list of the chip the box shows, shown or hidden by whether it has packages.
    void RefillPackages();
    // The chip whose packages the list holds (the box's item up to its '/'; empty for none).
    std::string PackageChip() const;
    bool PackagesLoaded();
    void ChipChanged();
    void ToolChanged();
    void EnsureStandardInclude(int32_t vendor);
    std::string CheckChipName(bool quiet);
    bool ApplyControls();
    void OpenBuildOptions();
    void OpenBootLoaderOptions();
    void BrowseLibraries();
    void SwitchFolderList();
    void StoreShownFolders();
    void ShowFolders(const std::vector<std::string>& list);
    void ShowSymbols();
    void FillOtpChipList(uint32_t selected);

    const idecore::FrameServices& services_;
    ProjectSettingsValues values_;
    chipinfo::CChipInfo chip_;  // the chip being chosen
    std::string openingChip_;
    std::vector<ToolEntry> tools_;
    std::vector<std::string> typeAheadTexts_;
    OtpChipList otpChips_;
    int otpIndex_ = -1;
    bool otpSwitch_ = false;  // the chip is OTP-only: OK takes the OTP chip of the list
    bool typing_ = false;  // the chip box's text is being typed, not chosen
    bool reopening_ = false;  // the chip list closes only to open again at its new size
    uint32_t romSize_ = 0;
    bool inInit_ = true, firstPass_ = true, chipChanged_ = false, packageShown_ = true, packageMissing_ = false;
    // The user chose a package in the box (the box's first package shown for a project that names
    // none is no choice).
    bool packageChosen_ = false;
    std::string packageShownFirst_;
    std::string packagesOf_;
    int shownFolders_ = 0;  // 0 include folders, 1 library folders
    // The Directories page has been shown: from then on a header folder it lacks is added at the
    // end of its list, after the folders the user sees there; before, at the head.
    bool folderPageShown_ = false;
    int previousPage_ = 0;

    static constexpr int kToolEntryRole = Qt::UserRole + 1;  // the tool list's entry index
    QTabWidget* pages_;
    QComboBox *chipBox_ = nullptr, *package_ = nullptr, *partialLock_ = nullptr, *tool_ = nullptr;
    QPushButton *buildOptions_ = nullptr, *bootLoader_ = nullptr;
    QLineEdit *symbols_ = nullptr, *libraries_ = nullptr, *sections_ = nullptr, *fifo_ = nullptr;
    QLabel *fifoLabel_ = nullptr, *fifoUnit_ = nullptr, *revisionNotes_ = nullptr;
    QCheckBox *listFile_ = nullptr, *projectListing_ = nullptr, *mapFile_ = nullptr;
    QWidget* debugPage_ = nullptr;  // the debugger's
    CDocumentBookPage* docPage_ = nullptr;
    CProductionPage* productionPage_ = nullptr;
    QLineEdit* outputDir_ = nullptr;
    QComboBox* folderKind_ = nullptr;
    CDirListBox* folders_ = nullptr;
};

} // namespace shellapp
