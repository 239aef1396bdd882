// The project settings command: the sheet edits copies of the project's settings, and what
// changed is brought into the project and the IDE (tool chain, chip with its EEPROM data and
// option files, output folder, search folders), followed by the chip set-up.
#include "projectfeature/projectsettings.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>

#include "builddriver/buildenv.h"
#include "builddriver/buildhost.h"
#include "core/framestate.h"
#include "core/services.h"
#include "builddriver/optionpages.h"
#include "builddriver/chipservices.h"
#include "builddriver/vendor.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/partiallock.h"
#include "project/projecthost.h"
#include "projectfeature/buildoptionsheet.h"
#include "shellapp/language.h"
#include "shellapp/session.h"
#include "unbonded/unbondedpins.h"
#include "projectfeature/bootloaderdlg.h"
#include "projectfeature/sourcelistdialog.h"
#include "project/sourcelistedit.h"
#include "shellapp/commands.h"
#include "shellapp/oem.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/helpdocs.h"
#include "shellapp/manuals.h"
#include "projectfeature/printffiles.h"
#include "projectfeature/projectsetup.h"
#include "projectfeature/projectstate.h"
#include "shelllib/chipattrs.h"
#include "shelllib/mcushowlist.h"

namespace shellapp {

namespace {

// Shown by ApplyProjectSettings when the old and the new chip both have voice but differ in their
// voice value. It goes out through IdeMessageBoxId, so it has no row in kSheetRows.
constexpr uint32_t IDS_VROM_CHANGED = 38099;

} // namespace

// Takes the snapshot that the sheet edits and that ApplyProjectSettings later compares against.
// Everything is copied except host, which stays a pointer to the project's host, so the values
// must not outlive it.
ProjectSettingsValues ProjectSettingsValues::From(const project::CQXIdeProject& p) {
    ProjectSettingsValues v;
    v.host = &p.Host();
    v.chip = p.m_sTargetChip;
    v.partialLock = p.m_bPartialLock;
    v.partialLockLib = p.m_strPartialLockLib;
    v.useBootLoader = p.m_bUseBootLoader;
    v.bootLoaderMode = p.m_nBootLoaderMode;
    v.vendor = p.m_nCrossToolVendor;
    v.compilerId = p.m_dwIDCompiler;
    // An empty stored folder is shown as the project's own directory. ApplyProjectSettings
    // compares the edited folder with this value, so a field left untouched keeps m_sOutputDir
    // empty instead of writing the path into the project.
    v.outputDir = p.m_sOutputDir.empty() ? p.m_sProjectDirectory : p.m_sOutputDir;
    v.listFile = p.m_bListFile;
    v.genDisassembly = p.m_bGenDisassembly;
    v.mapFile = p.m_bMapFile;
    v.standAlone = p.m_bStandAlone;
    v.pinforge = p.m_bPinforge != 0;
    v.compilerFlags = p.m_CompilerFlagString;
    v.assemblerFlags = p.m_AssemblerFlagString;
    v.linkFlags = p.m_LinkFlagString;
    v.includeDirs.assign(p.m_listIncludeDir.begin(), p.m_listIncludeDir.end());
    v.libDirs.assign(p.m_listLibDir.begin(), p.m_listLibDir.end());
    v.printfType = p.m_nPrintfType;
    v.runToMainAfterBuild = p.m_bRunToMainAfterBuild;
    v.enterDebugModeAfterBuild = p.m_bEnterDebugModeAfterBuild;
    v.detectStackOverflow = p.m_bDetectStackOverflow;
    // Built here against a default chip because no chip is at hand. EditProjectSettings replaces
    // this member with the options read for the chip being built before the sheet opens.
    v.debug = project::DebugOptionValues::From(p, chipinfo::CChipInfo());
    v.readOnly = p.m_bDefault != 0;
    v.package = p.m_strMCUPackage;
    v.unbondedVersion = p.m_nVersion;
    v.haveUnpinned = p.m_bHaveUnpinned;
    v.codeType = p.m_nCodeType;
    v.bootLoaderId = p.m_byteBLID;
    v.bootLoaderFile = p.m_strUserBCLPath;
    v.useStandardIds = p.m_bUseVarnelID;
    v.bootVendorId = p.m_wCustomVID;
    v.bootProductId = p.m_wCustomPID;
    v.customUsage = p.m_bCustomUsage;
    v.usagePage = p.m_wUsagePage;
    v.usage = p.m_wUsage;
    v.symbols = p.m_listOfSymDef;
    v.sections = p.m_listOfSecAddr;
    v.libraries = p.m_listOfLib;
    v.entryFunction = p.m_strEntryFun;
    v.parseEntryFunction = p.m_bParseEntryFun;
    v.fifoSize = p.m_wFIFOSize;
    v.otpChip = p.m_dwOID;
    v.hasCSource = p.HasCSource() != 0;
    v.projectFolder = p.m_sProjectDirectory;
    v.docBook = p.m_DocBook;
    v.idCodeCheck = p.m_bIdCode_CheckBox;
    v.idCode = p.m_sIdCode_Edit;
    return v;
}

// Decides what a chip change does with the stored data file. When both chips have a real EEPROM
// the emulated sizes are not looked at, even if the inner test fails, and the decision stays as
// constructed. The length in the result is the data size the kept file is resized to for the new
// chip.
EepromDataDecision DecideEepromOnChipChange(const chipinfo::CChipInfo& oldChip, const chipinfo::CChipInfo& newChip) {
    EepromDataDecision d;
    if (oldChip.m_nEepromSize != 0 && newChip.m_nEepromSize != 0) {
        if (oldChip.m_bOtpOnly && newChip.m_bOtpOnly && oldChip.m_nEepromKind == 0 && newChip.m_nEepromKind == 0) {
            d.kind = EepromDataDecision::AskKeepEeprom;
            d.length = newChip.m_nEepromSize;
        }
    } else if (oldChip.m_nEmulatedEeprom != 0 && newChip.m_nEmulatedEeprom != 0) {
        d.kind = EepromDataDecision::AskKeepEmulated;
        // The data length is twice the emulated size of the new chip: a size of 64 asks for 128.
        d.length = 2 * newChip.m_nEmulatedEeprom;
    }
    return d;
}

// The vendor table's own name wins. The fixed names are the fallback for vendors 0 to 3, and any
// other number is shown as its digits, so 7 gives "7" and the range test keeps the array index
// valid.
std::string ToolChainName(int32_t vendor) {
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
    // The first table row with this vendor number decides. A vendor without a row falls out of the
    // loop and counts as present.
    for (const build::CVendor& v : build::VendorTable())
        if (v.m_nToolID == vendor) return !v.m_items.empty() && !build::IsVendorCompilerInstalled(vendor, compilerId);
    return false;
}

// Turns the text of the output field into a folder path. With the project in /p, "out/" loses its
// slash and becomes /p/out, while an empty text gives /p itself. A lone "/" is kept, because the
// slash stripping stops at one character.
std::string ResolveOutputFolder(const std::string& requested, const std::string& projectFolder) {
    std::string folder = plat::ToSlashes(requested);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return projectFolder;
    if (!plat::IsAbsolutePath(folder)) folder = plat::CombinePath(projectFolder, folder);
    struct stat st {};
    // A folder that exists is taken as it is. Otherwise one mkdir is tried, and ENOENT is the one
    // error that falls back to the project folder; after any other result the requested path is
    // returned.
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
    // Only the folder itself is made: a missing parent means a mistyped path.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno == ENOENT) return projectFolder;
    return folder;
}

// ---------------------------------------------------------------- the tool list

std::vector<ToolEntry> InstalledToolEntries(project::ProjectHost& host) {
    std::vector<ToolEntry> out;
    for (const build::CVendor& v : build::VendorTable()) {
        // A vendor without compiler releases gets one entry with compiler id 0 and no check of
        // whether it is installed. The pair of vendor and id is what later identifies the choice.
        if (v.m_items.empty()) {
            out.push_back({v.m_strName, v.m_nToolID, 0});
            continue;
        }
        for (const build::CVendorItem& item : v.m_items) {
            if (!host.IsCompilerInstalled(v.m_nToolID, static_cast<uint32_t>(item.m_nID))) continue;
            std::string text = v.m_strName;
            if (!item.m_strVersion.empty()) {
                std::string version = item.m_strVersion;
                // The version's own V is dropped so that the mark does not double it. The mark
                // goes before the last slash of the name: "A/B" with version "v2" becomes
                // "A(V2)/B", and a name without a slash gets it at the end.
                if (version[0] == 'V' || version[0] == 'v') version.erase(0, 1);
                std::string mark = "(V" + version + ")";
                size_t slash = text.rfind('/');
                if (slash == std::string::npos) text += mark;
                else text.insert(slash, mark);
            }
            out.push_back({text, v.m_nToolID, static_cast<uint32_t>(item.m_nID)});
        }
    }
    // The tool box needs something to choose, so with nothing to list the vendors 0 and 2 are
    // offered with compiler id 0.
    if (out.empty())
        for (int32_t v : {0, 2}) out.push_back({ToolChainName(v), v, 0});
    return out;
}

// Finds the first text that starts with what was typed, either at its beginning or right after its
// first slash. For "AB12/CD34" and typed "cd" the key is "CD", the slash stands at 4, and the
// result's selectFrom is 4 + 1 + 2 = 7. An empty key matches the first text, and a miss returns a
// default hit, which TypeAhead recognises by its negative index.
TypeAheadHit FindTypeAhead(const std::vector<std::string>& texts, const std::string& typed) {
    // If the typed text holds a slash, what follows the first one is the key, so "AB12/CD"
    // searches for "CD". The key is then put in upper case, while the texts are compared as they
    // stand.
    std::string key = typed.substr(typed.find('/') == std::string::npos ? 0 : typed.find('/') + 1);
    key = plat::ToUpperAscii(key);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        if (t.starts_with(key)) return {static_cast<int>(i), key.size()};
        size_t slash = t.find('/');
        if (slash != std::string::npos && std::string_view(t).substr(slash + 1).starts_with(key))
            return {static_cast<int>(i), slash + 1 + key.size()};
    }
    return {};
}

// An id that is not in the list falls back to the first entry, so -1 means an empty list and
// nothing else. ChipChanged relies on this when it passes 0 to start another chip at its first
// entry.
int OtpChipList::IndexOf(uint32_t oid) const {
    for (size_t i = 0; i < oids.size(); ++i)
        if (oids[i] == oid) return static_cast<int>(i);
    return oids.empty() ? -1 : 0;
}

// Walks two nested lists through the chip database's exported functions: the ids of a body, and
// the chip names under each id. No value means that a function is missing; an empty list means
// that the body has no ids. FillOtpChipList treats the two cases differently.
std::optional<OtpChipList> ReadOtpChipList(plat::Module& chipdb, const std::string& body) {
    auto firstOid = chipdb.Symbol<char* (*)(const char*)>("GetBodyFirstOID");
    auto nextOid = chipdb.Symbol<uint32_t (*)(char**)>("GetBodyNextOID");
    auto firstChip = chipdb.Symbol<char* (*)(uint32_t)>("GetOIDFirstChip");
    auto nextChip = chipdb.Symbol<char* (*)(char**, char*)>("GetOIDNextChip");
    if (!firstOid || !nextOid || !firstChip || !nextChip) return std::nullopt;
    OtpChipList list;
    // The walk pointer is the iterator: the next function takes its address and moves it on, and a
    // null pointer ends the loop. The inner loop works the same way.
    for (char* walk = firstOid(body.c_str()); walk;) {
        uint32_t oid = nextOid(&walk);
        std::string names;
        for (char* chips = firstChip(oid); chips;) {
            char name[32] = {};
            nextChip(&chips, name);
            if (!names.empty()) names += '/';
            names += name;
        }
        // items and oids grow together, so one index serves both. The names under one id are
        // joined with slashes, as in "A/B".
        list.items.push_back(names);
        list.oids.push_back(oid);
    }
    return list;
}

// ---------------------------------------------------------------- the sheet

namespace {

// The values equal the row numbers of the folder kind box, and shownFolders_ holds one of them to
// tell which list the folder box shows.
constexpr int kFolderInclude = 0, kFolderLibrary = 1;

// The texts used when the language module has none for an id. Most inserts are in the %1 form that
// SheetMessage fills in; row 82 has printf's %s instead and must go through StrPrintf, as
// CheckLongInstructions does.
constexpr plat::StringRow kSheetRows[] = {
    {82, "Selected %s does not support %s"},
    {119, "This IC can not use Varnel C, please write all the code in assembly"},
    {163, "Size of USB FIFO must be a multiple of 8"},
    {164, "Size of USB FIFO must be less than or equal %1!d!"},
    {243, "Library Edit"},
    {211, "For the less pin count package type there will be unbonded pins which should be properly configured to "
          "avoid unwanted power consumption resulting from floating input conditions."},
    {2035, "%1.unb file is corrupted! "},
    {2036, "The unbonded_init.h/.inc file has been modified, do you need to back it up? "},
    {2037, "Select the save path"},
    {38047, "Failed to load chip information!"},
    {38052, "Unable to get process address!"},
    {38073, "Chip information not available.\nSet to default."},
    {38127, "Library file (*.lib) |*.lib||"},
    {38151, "Unable to save %1!s!"},
};
constexpr plat::StringTable kSheetTable(kSheetRows);

std::string SheetString(uint32_t id) {
    if (auto text = LanguageModuleString(id)) return *text;
    return kSheetTable.Load(id);
}

// Formats the inserts of a sheet text and returns the button that was pressed, which matters where
// the type asks a yes or no question.
int SheetMessage(QWidget* owner, uint32_t id, uint32_t type, std::initializer_list<plat::MsgArg> args = {}) {
    return IdeMessageBox(owner, plat::FormatMessageText(SheetString(id), args), type);
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

std::string Upper(const QString& s) { return s.toUpper().toStdString(); }

// Without a slash, find gives npos and the whole text comes back; "AB12/CD34" gives "AB12".
std::string BeforeSlash(const std::string& s) { return s.substr(0, s.find('/')); }

// A field of the page's form shown or hidden with its label.
void ShowRow(QWidget* field, bool shown) {
    field->setVisible(shown);
    // The label is found only if the field's parent widget has the form as its own layout. Fields
    // in a row without a label are shown or hidden alone.
    if (auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
        if (QWidget* label = form->labelForField(field)) label->setVisible(shown);
}

} // namespace

// Builds the pages, then plays the stored chip and tool through the same handlers a user's change
// runs. While inInit_ is set those handlers keep the project's values instead of resetting them. A
// read-only project gets the Directories page alone, so code that touches the other pages' widgets
// must first check readOnly or be reachable only from those pages.
ProjectSettingSheet::ProjectSettingSheet(const idecore::FrameServices& services, const ProjectSettingsValues& values,
                                         int startPage, QWidget* parent)
    : QDialog(parent), services_(services), values_(values) {
    setObjectName("ProjectSettingSheet");
    setWindowTitle("Project settings");
    pages_ = new QTabWidget(this);
    // accept() compares the final chip with this one to tell whether the package files have to be
    // generated for a new chip.
    openingChip_ = values.chip;
    if (!values.readOnly) {
        auto* option = new QWidget(pages_);
        option->setObjectName("ProjectOptionPage");
        BuildOptionPage(option);
        pages_->addTab(option, "Project Option");
        debugPage_ = services_.debugOptions->MakeDebugOptionPage(values.debug, pages_);
        pages_->addTab(debugPage_, "Debug Option");
    }
    auto* folders = new QWidget(pages_);
    folders->setObjectName("DirectoriesPage");
    BuildFolderPage(folders);
    pages_->addTab(folders, "Directories");
    if (!values.readOnly) {
        docPage_ = new CDocumentBookPage(values.projectFolder, pages_);
        docPage_->FillFromProject(values.docBook);
        pages_->addTab(docPage_, "Document");
        productionPage_ = new CProductionPage(pages_);
        productionPage_->SetValues(values.idCodeCheck, values.idCode);
        pages_->addTab(productionPage_, "Production");
        // Leaving the Production page needs its consent. If OnKillActive refuses, the page is made
        // current again, which runs this handler a second time inside the first and activates the
        // page anew.
        connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
            if (pages_->widget(index) == productionPage_) productionPage_->OnSetActive();
            else if (pages_->widget(previousPage_) == productionPage_ && !productionPage_->OnKillActive())
                pages_->setCurrentWidget(productionPage_);
            // Read from the tab widget and not from index, since a refused change has moved the
            // current page back in the meantime.
            previousPage_ = pages_->currentIndex();
        });
    }
    // A start page outside the tabs is brought to the nearest one. In a read-only sheet, with its
    // single tab, each start page becomes 0.
    pages_->setCurrentIndex(std::clamp(startPage, 0, pages_->count() - 1));
    previousPage_ = pages_->currentIndex();
    // The state of the start page is set directly, because the handler below is connected after
    // the page was chosen. EnsureStandardInclude uses the flag to choose where a new folder goes.
    folderPageShown_ = pages_->currentWidget() == folders;
    connect(pages_, &QTabWidget::currentChanged, this, [this, folders](int index) {
        if (pages_->widget(index) == folders) folderPageShown_ = true;
    });
    if (pages_->currentWidget() == productionPage_) productionPage_->OnSetActive();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);

    if (!values.readOnly) {
        // The simulator takes the place of free run (its debug functions stay on).
        if (services_.frame && services_.frame->State().m_nExecMode == 0) values_.standAlone = 0;
        // The opening: the chip and tool follow the stored values once, as a change would.
        ChipChanged();
        // ChipChanged reaches ToolChanged itself only when the box holds a chip. This call brings
        // the tool's options in line when there is no current chip as well.
        ToolChanged();
        // From here on the handlers treat a change as the user's: a new chip resets the
        // boot-loader values, starts its OTP list afresh and reloads the tool options.
        inInit_ = false;
        // The code configuration tool owns the chip of its projects.
        if (values_.pinforge) chipBox_->setEnabled(false);
    }

}

// Creates the page, fills it from values_ and connects the chip and tool handlers last. With that
// order, filling the boxes does not run ChipChanged or ToolChanged while widgets they use are
// still missing; the constructor calls them once the page is complete.
void ProjectSettingSheet::BuildOptionPage(QWidget* page) {
    chipBox_ = new QComboBox(page);
    chipBox_->setObjectName("Chip");
    chipBox_->setEditable(true);
    chipBox_->setInsertPolicy(QComboBox::NoInsert);
    chipBox_->setCompleter(nullptr);  // the box proposes names itself, aliases included
    chipBox_->lineEdit()->installEventFilter(this);
    // The drop-down's closing is seen on its window; the keys typed while it is open are the
    // box's (installed after the drop-down's own filter, so this one sees them first).
    chipBox_->view()->window()->installEventFilter(this);
    chipBox_->view()->installEventFilter(this);
    package_ = new QComboBox(page);
    package_->setObjectName("Package");
    // The activated signal comes from user action and not from code that sets the index, so
    // filling the box does not count as choosing a package.
    connect(package_, &QComboBox::activated, this, [this] { packageChosen_ = true; });
    partialLock_ = new QComboBox(page);
    partialLock_->setObjectName("PartialLock");
    tool_ = new QComboBox(page);
    tool_->setObjectName("ToolChain");
    buildOptions_ = Button("Build Option...", "BuildOptions", page);
    bootLoader_ = Button("ISP Bootloader Option", "BootLoaderOptions", page);
    revisionNotes_ = new QLabel("<a href=\"notes\">V3 C compiler revision notes</a>", page);
    revisionNotes_->setObjectName("RevisionNotes");
    revisionNotes_->hide();
    symbols_ = new QLineEdit(QString::fromStdString(build::JoinStringList(values_.symbols)), page);
    symbols_->setObjectName("DefineSymbol");
    listFile_ = new QCheckBox("Generate l&isting file", page);
    listFile_->setChecked(values_.listFile != 0);
    projectListing_ = new QCheckBox("Generate Project listing file(list)", page);
    projectListing_->setChecked(values_.genDisassembly != 0);
    std::vector<std::string> libs;
    // The field shows the paths alone. The address range in each LibFile stays in
    // values_.libraries, which ApplyControls passes back in when it parses the text.
    for (const project::LibFile& l : values_.libraries) libs.push_back(l.path);
    libraries_ = new QLineEdit(QString::fromStdString(build::JoinStringList(libs)), page);
    libraries_->setObjectName("Libraries");
    auto* browse = Button("&Browse", "BrowseLibraries", page);
    sections_ = new QLineEdit(QString::fromStdString(build::JoinStringList(values_.sections)), page);
    sections_->setObjectName("SectionAddress");
    mapFile_ = new QCheckBox("Generate &Map File", page);
    mapFile_->setChecked(values_.mapFile != 0);
    fifoLabel_ = new QLabel("USB FIFO Size:", page);
    fifo_ = new QLineEdit(page);
    fifo_->setObjectName("UsbFifoSize");
    // Up to ten digits are accepted, and so is an empty field, which reads as 0 in accept().
    fifo_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), fifo_));
    fifoUnit_ = new QLabel("Bytes(Decimal)", page);

    auto* form = new QFormLayout(page);
    form->addRow("Micro Controller:", chipBox_);
    form->addRow("Package:", package_);
    form->addRow("Partial Lock:", partialLock_);
    auto* toolRow = new QHBoxLayout;
    toolRow->addWidget(tool_, 1);
    toolRow->addWidget(buildOptions_);
    form->addRow("Language Tool:", toolRow);
    form->addRow(bootLoader_);
    form->addRow(revisionNotes_);
    form->addRow("Define S&ymbol", symbols_);
    form->addRow(listFile_);
    form->addRow(projectListing_);
    auto* libRow = new QHBoxLayout;
    libRow->addWidget(libraries_, 1);
    libRow->addWidget(browse);
    form->addRow("Libraries", libRow);
    form->addRow("&Section address", sections_);
    form->addRow(mapFile_);
    auto* fifoRow = new QHBoxLayout;
    fifoRow->addWidget(fifo_);
    fifoRow->addWidget(fifoUnit_);
    form->addRow(fifoLabel_, fifoRow);

    FillChipList();
    // The list is filled once and must come before AddToolItem, because each item in the box
    // stores its index into it. Items can leave and return with the chip, but tools_ itself stays
    // unchanged.
    tools_ = InstalledToolEntries(*values_.host);
    for (size_t i = 0; i < tools_.size(); ++i)
        AddToolItem(i);
    // A missing tool chain or an unknown pair of vendor and compiler falls back to the first
    // entry. ToolChanged then sees a pair that differs from the stored one and loads that entry's
    // default options, even during the opening.
    int selected = 0;
    for (size_t i = 0; i < tools_.size(); ++i)
        if (!values_.toolInvalid && tools_[i].vendor == values_.vendor && tools_[i].compilerId == values_.compilerId)
            selected = static_cast<int>(i);
    tool_->setCurrentIndex(selected);

    connect(chipBox_, &QComboBox::activated, this, [this] {
        typing_ = false;
        ChipChanged();
    });
    connect(chipBox_->lineEdit(), &QLineEdit::textEdited, this, [this] { TypeAhead(); });
    // currentIndexChanged also fires for changes made by code, which is why this is connected
    // after the stored tool was selected and why OfferV3Tools blocks signals.
    connect(tool_, &QComboBox::currentIndexChanged, this, [this] { ToolChanged(); });
    connect(buildOptions_, &QPushButton::clicked, this, [this] { OpenBuildOptions(); });
    connect(bootLoader_, &QPushButton::clicked, this, [this] { OpenBootLoaderOptions(); });
    connect(browse, &QPushButton::clicked, this, [this] { BrowseLibraries(); });
    connect(revisionNotes_, &QLabel::linkActivated, this, [this] {
        std::string notes;
        if (OpenDocumentManual(&notes, this, true, "Varnel C Compiler V3 Release Note")) OpenManualFile(this, notes);
    });
}

// The one page every project gets. For a read-only project the output folder is locked, while the
// search folders can still be edited.
void ProjectSettingSheet::BuildFolderPage(QWidget* page) {
    outputDir_ = new QLineEdit(QString::fromStdString(values_.outputDir), page);
    outputDir_->setObjectName("OutputFolder");
    outputDir_->setMaxLength(260);
    auto* chooseOutput = Button("...", "ChooseOutputFolder", page);
    folderKind_ = new QComboBox(page);
    folderKind_->setObjectName("ShowDirectories");
    folderKind_->addItem("Include paths", 8633);
    folderKind_->addItem("Library paths", 8634);
    folders_ = new CDirListBox(page);
    folders_->setObjectName("Directories");
    auto* bar = new CDirListBoxBuddy(page);
    bar->setObjectName("DirectoriesBar");
    bar->list = folders_;
    bar->setMinimumSize(100, 22);
    auto* form = new QFormLayout(page);
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(outputDir_, 1);
    outRow->addWidget(chooseOutput);
    form->addRow("Output files path:", outRow);
    form->addRow("Show directories for:", folderKind_);
    form->addRow("Directories:", bar);
    form->addRow(folders_);
    ShowFolders(values_.includeDirs);
    if (values_.readOnly) {
        outputDir_->setEnabled(false);
        chooseOutput->setEnabled(false);
    }
    connect(folderKind_, &QComboBox::currentIndexChanged, this, [this] { SwitchFolderList(); });
    connect(chooseOutput, &QPushButton::clicked, this, [this] {
        QString dir = QFileDialog::getExistingDirectory(this, "Output files path", outputDir_->text());
        // A cancelled dialog returns an empty string and leaves the field as it was.
        if (!dir.isEmpty()) outputDir_->setText(dir);
    });
}

// Replaces the contents of the folder box, including its model and selection. Edits in the box are
// dropped, so callers that may have some must run StoreShownFolders first.
void ProjectSettingSheet::ShowFolders(const std::vector<std::string>& list) {
    folders_->Model().items.clear();
    folders_->Model().selected = -1;
    folders_->clear();
    for (const std::string& d : list) folders_->AddString(QString::fromStdString(d));
}

void ProjectSettingSheet::StoreShownFolders() {
    // A folder still being typed counts.
    if (folders_->Model().Editing()) folders_->EndEdit(false);
    std::vector<std::string> list;
    // Each row is trimmed, and rows that end up empty are left out, so a blank line in the box
    // does not become a search folder.
    for (int i = 0; i < folders_->Model().Count(); ++i) {
        std::string t(plat::TrimView(folders_->Text(i).toStdString()));
        if (!t.empty()) list.push_back(t);
    }
    (shownFolders_ == kFolderInclude ? values_.includeDirs : values_.libDirs) = std::move(list);
}

// The order matters: the rows are stored under the old kind before shownFolders_ changes. The
// other way round, the include folders would be written into the library list or the reverse.
void ProjectSettingSheet::SwitchFolderList() {
    StoreShownFolders();
    shownFolders_ = folderKind_->currentIndex() == 1 ? kFolderLibrary : kFolderInclude;
    ShowFolders(shownFolders_ == kFolderInclude ? values_.includeDirs : values_.libDirs);
}

// Adds the tool chain's header folder to the include list if CollectIncludePaths finds it lacking.
// The edits in the box are stored first, since the list is worked on in values_ and the box may be
// refilled from it.
void ProjectSettingSheet::EnsureStandardInclude(int32_t vendor) {
    StoreShownFolders();
    // CollectIncludePaths works on a project, so a temporary one carries the include list. The
    // real project stays untouched until the sheet ends with OK.
    project::CQXIdeProject scratch(*values_.host);
    scratch.m_listIncludeDir = values_.includeDirs;
    // A list the user has had in front of them takes a folder it lacked at its end, after their
    // own folders; one not shown yet at its head, as the build would put it.
    const build::IncludePlace place = folderPageShown_ ? build::IncludePlace::kAtEnd : build::IncludePlace::kAtHead;
    if (!build::CollectIncludePaths(scratch, vendor, place)) return;
    values_.includeDirs = scratch.m_listIncludeDir;
    // With the library list on view the box is left alone; SwitchFolderList shows the new include
    // list when the user goes back to it.
    if (shownFolders_ == kFolderInclude) ShowFolders(values_.includeDirs);
}

// An item carries two values: the vendor number as its plain data, which OfferV3Tools searches
// for, and its index in tools_ under kToolEntryRole. The second keeps the link when items are
// removed and the row numbers shift.
void ProjectSettingSheet::AddToolItem(size_t entry) {
    tool_->addItem(QString::fromStdString(tools_[entry].text), tools_[entry].vendor);
    tool_->setItemData(tool_->count() - 1, static_cast<int>(entry), kToolEntryRole);
}

// Looks up the entry through the stored index and not the row number. The result is null when
// nothing is selected or the index does not fit, and callers test for that; otherwise it points
// into tools_.
const ToolEntry* ProjectSettingSheet::CurrentTool() const {
    if (tool_->currentIndex() < 0) return nullptr;
    bool ok = false;
    int entry = tool_->currentData(kToolEntryRole).toInt(&ok);
    return ok && entry >= 0 && entry < static_cast<int>(tools_.size()) ? &tools_[static_cast<size_t>(entry)] : nullptr;
}

// Appends to the box without clearing it, so it is meant for an empty one. An item shows the
// display name and carries the chip name as data. Sorting gives each refill the same order, which
// the indexes into typeAheadTexts_ depend on.
void ProjectSettingSheet::LoadChipItems() {
    QSignalBlocker quiet(chipBox_);
    for (const auto& e : shell::McuShowList().m_list)
        chipBox_->addItem(QString::fromStdString(e->m_strDisplayName), QString::fromStdString(e->m_strChipName));
    chipBox_->model()->sort(0);
}

// Brings the items back after TypeAhead has emptied the list, and does nothing while there are
// items. Adding items and clearing the index change the edit text, so the typed text and caret are
// saved before and put back after.
void ProjectSettingSheet::RefillChipItems() {
    if (chipBox_->count() != 0) return;
    QLineEdit* edit = chipBox_->lineEdit();
    QString text = edit->text();
    int cursor = edit->cursorPosition();
    LoadChipItems();
    QSignalBlocker quiet(chipBox_);
    chipBox_->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void ProjectSettingSheet::FillChipList() {
    LoadChipItems();
    int found = -1;
    // The stored name may be the chip name or the display name, and case does not matter. The
    // first match ends the search.
    for (int i = 0; i < chipBox_->count() && found < 0; ++i)
        if (plat::IEquals(chipBox_->itemData(i).toString().toStdString(), values_.chip) ||
            plat::IEquals(chipBox_->itemText(i).toStdString(), values_.chip))
            found = i;
    if (found < 0 && chipBox_->count() == 0 && !values_.chip.empty()) {
        // Without a chip list (no chip folder) the project's own chip stays choosable.
        chipBox_->addItem(QString::fromStdString(values_.chip), QString::fromStdString(values_.chip));
        found = 0;
    }
    if (found < 0) {
        SheetMessage(this, 38073, plat::MB_OK | plat::MB_ICONINFORMATION);
        inInit_ = false;  // the rest of the opening acts as a user change
        found = chipBox_->count() ? 0 : -1;
    }
    chipBox_->setCurrentIndex(found);
    // This copy outlives the clearing of the box in TypeAhead, so a later match can still be
    // found. Its order is that of the sorted box, and a hit's index is used for both.
    typeAheadTexts_.clear();
    for (int i = 0; i < chipBox_->count(); ++i) typeAheadTexts_.push_back(chipBox_->itemText(i).toStdString());
}

// Completes what the user types: the first matching name goes into the box with its remaining part
// selected, and the list opens on it. Nothing is loaded for the chip yet; that happens in
// ChipChanged, on Enter, on a click or when the list closes.
void ProjectSettingSheet::TypeAhead() {
    typing_ = true;
    QLineEdit* edit = chipBox_->lineEdit();
    TypeAheadHit hit = FindTypeAhead(typeAheadTexts_, edit->text().toStdString());
    if (hit.index < 0) {
        // Nothing starts so: the list is emptied and shown open, the typed text stays; the items
        // come back with the next match or when the list closes.
        if (chipBox_->count() == 0) return;
        QString text = edit->text();
        int cursor = edit->cursorPosition();
        OpenChipList();  // opened while it has items: an empty box opens no list
        QSignalBlocker quiet(chipBox_);
        chipBox_->clear();
        edit->setText(text);
        edit->setCursorPosition(cursor);
        return;
    }
    // Has to be read before the refill, which makes the count nonzero.
    const bool refilled = chipBox_->count() == 0;
    RefillChipItems();
    QSignalBlocker quiet(chipBox_);
    chipBox_->setCurrentIndex(hit.index);
    int length = static_cast<int>(typeAheadTexts_[hit.index].size());
    int from = std::min(static_cast<int>(hit.selectFrom), length);
    // An open list that was empty takes its new size.
    if (refilled && chipBox_->view()->isVisible()) {
        // The flag is up while hidePopup runs, so eventFilter does not take this Hide for the user
        // closing the list and does not queue ChipListClosed.
        reopening_ = true;
        chipBox_->hidePopup();
        reopening_ = false;
    }
    OpenChipList();
    chipBox_->view()->setCurrentIndex(chipBox_->model()->index(hit.index, 0));
    chipBox_->view()->scrollTo(chipBox_->view()->currentIndex(), QAbstractItemView::PositionAtTop);
    edit->setText(chipBox_->itemText(hit.index));
    // For "AB12/CD34" and typed "cd", length is 9 and from is 7, so this is setSelection(9, -2):
    // the last two characters are selected backwards and the next key replaces them.
    edit->setSelection(length, from - length);  // the caret stays after what was typed
}

// Opens the list without disturbing the edit line. It does nothing if the list is already open or
// the box itself is not visible. Text, selection and caret are read before showPopup, since
// opening may change them.
void ProjectSettingSheet::OpenChipList() {
    if (chipBox_->view()->isVisible() || !chipBox_->isVisible()) return;
    QLineEdit* edit = chipBox_->lineEdit();
    const QString text = edit->text();
    const int start = edit->selectionStart(), length = static_cast<int>(edit->selectedText().size());
    const int cursor = edit->cursorPosition();
    chipBox_->showPopup();
    // Opening shows the current item; what the user typed stays in the box as it was.
    if (edit->text() != text) edit->setText(text);
    if (length > 0) {
        // A caret at the start of the selection means it was made backwards, and it has to be
        // rebuilt that way. Start 7 with length 2 and the caret at 7 becomes setSelection(9, -2),
        // which leaves the caret at 7.
        edit->setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
    } else {
        edit->setCursorPosition(cursor);
    }
}

// Runs from the event queue after the list has closed. It refills an emptied list, takes a chip
// name that was typed but not confirmed, and brings the packages in line with the chip shown.
void ProjectSettingSheet::ChipListClosed() {
    RefillChipItems();
    // Closed without a click into the list: the name in the box is taken when it is a chip's.
    QWidget* popup = chipBox_->view()->window();
    // With the mouse over the list the closing counts as a click, and the box's activated signal
    // handles the choice.
    if (!popup->geometry().contains(QCursor::pos())) {
        int at = chipBox_->findText(chipBox_->lineEdit()->text(), Qt::MatchFixedString);
        // The name is looked up without regard to case. If it is the chip already loaded, nothing
        // is done, which avoids loading it again and resetting the values that go with a chip
        // change.
        if (at >= 0 && chipBox_->itemData(at) != QVariant(QString::fromStdString(chip_.m_sMcuName))) {
            chipBox_->setCurrentIndex(at);
            typing_ = false;
            ChipChanged();
        }
    }
    // The packages are the shown chip's, also after a change that ended at its C message; the
    // list of the chip they already are keeps the package chosen in it.
    if (PackageChip() != packagesOf_) RefillPackages();
}

// Serves three objects: the drop-down's window, whose hiding ends a choice; the list inside it,
// which has the keys while it is open; and the edit line. Typed keys that reach the list are sent
// on to the edit line and pass through here again, so the Backspace and Enter rules at the end
// cover both states.
bool ProjectSettingSheet::eventFilter(QObject* watched, QEvent* event) {
    if (chipBox_ && watched == chipBox_->view()->window() && event->type() == QEvent::Hide && !reopening_) {
        // After the box's own handling of the closing.
        QMetaObject::invokeMethod(this, [this] { ChipListClosed(); }, Qt::QueuedConnection);
        return QDialog::eventFilter(watched, event);
    }
    if (chipBox_ && watched == chipBox_->view() && event->type() == QEvent::ShortcutOverride) {
        // Return is the box's below (the drop-down would take the item under its highlight).
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (chipBox_ && watched == chipBox_->view() && event->type() == QEvent::KeyPress) {
        // The open list keeps the keys that move in it and close it; what is typed goes on into
        // the box's text, as it would with the list closed.
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Moving in the list names the item in the box, so that Return takes what is shown.
            if (key->modifiers() & Qt::AltModifier) return QDialog::eventFilter(watched, event);
            const int count = chipBox_->count();
            if (count == 0) return true;
            const int page = std::max(1, chipBox_->maxVisibleItems() - 1);
            const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_PageUp ? -page : page;
            const int from = chipBox_->view()->currentIndex().isValid() ? chipBox_->view()->currentIndex().row() : -1;
            // Without a highlighted row, moving down starts at the first row and moving up at the
            // last. Otherwise the step is added and held within the list: with 10 visible items a
            // page is 9 rows, so Page Up from row 3 gives -6 and ends at 0.
            const int row = std::clamp(from < 0 ? (step > 0 ? 0 : count - 1) : from + step, 0, count - 1);
            QSignalBlocker quiet(chipBox_);
            chipBox_->setCurrentIndex(row);
            chipBox_->view()->setCurrentIndex(chipBox_->model()->index(row, 0));
            chipBox_->lineEdit()->setText(chipBox_->itemText(row));
            chipBox_->lineEdit()->selectAll();
            return true;
        }
        case Qt::Key_Escape:
        case Qt::Key_F4:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QDialog::eventFilter(watched, event);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The chip named in the box is taken, the list closes on it.
            QCoreApplication::sendEvent(chipBox_->lineEdit(), event);
            return true;
        default:
            break;
        }
        // Key combinations with Ctrl, Alt or Meta keep the drop-down's own handling; other keys go
        // to the edit line as text.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QDialog::eventFilter(watched, event);
        QCoreApplication::sendEvent(chipBox_->lineEdit(), event);
        return true;
    }
    if (watched != chipBox_->lineEdit() || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* edit = chipBox_->lineEdit();
    if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
        // The proposed rest goes with the character before it, so that a proposal is not typed again.
        int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        int length = edit->hasSelectedText() ? static_cast<int>(edit->selectedText().size()) : 0;
        int from = std::max(start - 1, 0);
        QString text = edit->text();
        // With "AB" typed and "12" proposed, start is 2 and length is 2, so from is 1 and three
        // characters go, leaving "A". At the start of the text from stays 0 and at most the
        // selection is removed.
        text.remove(from, start - from + length);
        edit->setText(text);
        edit->setCursorPosition(from);
        typing_ = true;
        // With the list open the box proposes again from what is left.
        if (chipBox_->view()->isVisible()) TypeAhead();
        return true;
    }
    // Enter with the list open takes the chip named in the box and closes the list on it; with
    // the list closed it is the sheet's, as anywhere on the page.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && chipBox_->view()->isVisible()) {
        typing_ = false;
        // Selects the item named in the box, so that ChipChanged finds it as the current one. An
        // unknown name leaves the index as it was, and ChipChanged then ends early because its own
        // check fails too.
        CheckChipName(true);
        ChipChanged();
        const int chosen = chipBox_->currentIndex();
        chipBox_->hidePopup();
        // Closing the list may move the current item. The chosen one is put back, since
        // ChipChanged has already loaded everything for it.
        if (chosen >= 0 && chipBox_->currentIndex() != chosen) {
            QSignalBlocker quiet(chipBox_);
            chipBox_->setCurrentIndex(chosen);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The packages are looked up under the part before the slash, and an empty string means no current
// item. ChipListClosed compares this value with packagesOf_ to see whether the package list is out
// of date.
std::string ProjectSettingSheet::PackageChip() const {
    return chipBox_->currentIndex() < 0 ? std::string() : BeforeSlash(chipBox_->currentText().toStdString());
}

// Fills the package box for the shown chip and selects the first entry. Loading replaces the
// shared unbonded-pin tables, not a copy held by the sheet, which is why EditProjectSettings saves
// them beforehand. The result is false without a chip, without a description or without packages
// in it.
bool ProjectSettingSheet::PackagesLoaded() {
    package_->clear();
    // Recorded before loading, so a chip whose description cannot be loaded is not tried again
    // each time the list closes.
    packagesOf_ = PackageChip();
    if (packagesOf_.empty()) return false;
    if (!unbonded::LoadUnbondedPinInfo(packagesOf_, values_.host->ToolsFolder())) return false;
    const unbonded::UnbondedPinTables& t = unbonded::GetUnbondedPinTables();
    for (const auto& [pkg, pins] : t.pinMap) package_->addItem(QString::fromStdString(pkg));
    if (package_->count()) package_->setCurrentIndex(0);
    values_.unbondedVersion = t.version;
    return package_->count() > 0;
}

// The package fill for the opening, which keeps the project's stored package. If the chip's list
// lacks it, it is added with an "(EOL)" mark. If no list can be loaded, a stored package is shown
// alone after a message, and without a stored package the row is hidden.
void ProjectSettingSheet::FillPackages() {
    packageMissing_ = false;
    bool has = PackagesLoaded();
    if (has) {
        packageShown_ = true;
        if (values_.package.empty()) return;
        int at = package_->findText(QString::fromStdString(values_.package), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at < 0) {
            // accept() reads this flag: the loaded tables do not describe the package, so the
            // stored haveUnpinned value is left alone there.
            packageMissing_ = true;
            package_->addItem(QString::fromStdString(values_.package + "(EOL)"));
            at = package_->count() - 1;
        }
        package_->setCurrentIndex(at);
        return;
    }
    if (values_.package.empty()) {
        packageShown_ = false;
        return;
    }
    SheetMessage(this, 2035, plat::MB_OK, {chipBox_->currentText().toStdString()});
    packageShown_ = true;
    packageMissing_ = true;
    package_->addItem(QString::fromStdString(values_.package));
    package_->setCurrentIndex(package_->count() - 1);
}

// Resolves the text in the box to an item and selects it. Whole names are tried first, then the
// part after the slash, so "CD34" finds "AB12/CD34" unless some item is called just "CD34". The
// quiet form shows no message and returns the display text; the other returns the chip name. An
// empty result means no match in both forms.
std::string ProjectSettingSheet::CheckChipName(bool quiet) {
    RefillChipItems();
    std::string typed = Upper(chipBox_->currentText());
    int found = -1;
    for (int i = 0; i < chipBox_->count() && found < 0; ++i)
        if (plat::IEquals(chipBox_->itemText(i).toStdString(), typed)) found = i;
    for (int i = 0; i < chipBox_->count() && found < 0; ++i) {
        std::string text = chipBox_->itemText(i).toStdString();
        size_t slash = text.find('/');
        if (slash != std::string::npos && plat::IEquals(text.substr(slash + 1), typed)) found = i;
    }
    if (found < 0) {
        if (!quiet) IdeMessageBox(this, "Invalid MCU name!", plat::MB_OK | plat::MB_ICONINFORMATION);
        return {};
    }
    // The box is connected through activated, which setting the index from code does not emit, so
    // this cannot call ChipChanged again.
    chipBox_->setCurrentIndex(found);
    chipBox_->setEditText(chipBox_->itemText(found));
    if (quiet) return chipBox_->itemText(found).toStdString();
    return chipBox_->itemData(found).toString().toStdString();
}

// Loads the selected chip and updates everything on the sheet that depends on it. The chip record
// comes first, because the boot loader, debug page, OTP list, ROM size and tool choice are all
// worked out from it. A name that cannot be resolved ends the change before anything is loaded.
void ProjectSettingSheet::ChipChanged() {
    if (chipBox_->currentIndex() < 0) return;
    // Stays set until the change is complete, so the ToolChanged call below reloads the tool
    // options even though the tool is the same. If the change ends at the C message, the flag
    // remains set for the next tool change.
    chipChanged_ = true;
    std::string chosen = CheckChipName(true).empty() ? std::string() : chipBox_->currentData().toString().toStdString();
    if (chosen.empty()) return;
    // Starts from an empty record so that nothing of the previous chip remains when the file is
    // read only in part.
    chip_ = chipinfo::CChipInfo();
    // Any fault of the chip file is told, as the frame tells it; the page goes on with what was read.
    if (chip_.LoadCfg(chosen) != chipinfo::CFGLOAD_OK) SheetMessage(this, 38047, plat::MB_OK | plat::MB_ICONINFORMATION);
    if (!inInit_) {
        // Another chip: every boot-loader value returns to its default.
        values_.useBootLoader = 0;
        values_.bootLoaderMode = 1;
        values_.bootLoaderId = 0;
        values_.bootLoaderFile.clear();
        values_.useStandardIds = 1;
        values_.bootVendorId = 0;
        values_.bootProductId = 0;
        values_.customUsage = 0;
        values_.usagePage = 0xFF00;
        values_.usage = 32;
    }
    bootLoader_->setEnabled(chip_.m_wBootLoaderInfo != 0);
    // The ID code is offered for an OTP chip, or when a build host exists and SaveDefaultOption
    // succeeds for the chip. Without a host the second test is skipped.
    if (productionPage_)
        productionPage_->SetIdCodeAvailable(chip_.m_bOtpOnly != 0 ||
                                            (services_.buildHost &&
                                             build::SaveDefaultOption(chip_, services_.buildHost->FindMcuCfgByName(chosen),
                                                                      services_.buildHost->ChipIceType())));
    const bool simulator = build::SimulatorDllExists();
    // Before the sheet is shown the page only learns what is offered; later the mode follows.
    if (debugPage_) services_.debugOptions->ChipChosen(debugPage_, chip_, simulator, inInit_);
    // The opening keeps the project's OTP chip; another chip starts from its first.
    FillOtpChipList(inInit_ ? values_.otpChip : 0);
    otpSwitch_ = chip_.m_bOtpOnly != 0;
    // The end address is inclusive, hence the + 1: 0 to 0x0FFF gives 0x1000. An end below the
    // start counts as no ROM. ToolChanged passes this size on when it updates the defines.
    romSize_ = chip_.m_nRomEnd >= chip_.m_nRomStart ? chip_.m_nRomEnd - chip_.m_nRomStart + 1 : 0;

    // The partial-lock libraries the table offers for the chip.
    chipinfo::CPartialLockMcuInfo table(values_.host->ToolsFolder());
    std::vector<std::string> names;
    if (const auto* records = table.Find(plat::ToLowerAscii(chosen)))
        for (const auto& r : *records) names.push_back(r.GetLibName());
    std::sort(names.begin(), names.end());
    partialLock_->clear();
    if (!names.empty()) {
        // The blank first row stands for no partial lock, and accept() reads index 0 that way. A
        // stored library the table does not offer for this chip ends up on this row too.
        partialLock_->addItem(QString());
        for (const std::string& n : names) partialLock_->addItem(QString::fromStdString(n));
        int at = partialLock_->findText(QString::fromStdString(values_.partialLockLib), Qt::MatchFixedString);
        partialLock_->setCurrentIndex(std::max(at, 0));
    }
    ShowRow(partialLock_, !names.empty());
    partialLock_->setEnabled(!names.empty());

    if (!inInit_ && chip_.m_bLongInstr) CheckLongInstructions(chosen);
    // Comes before ToolChanged because it may change the selected tool with signals blocked. The
    // explicit call that follows is what makes the new selection take effect.
    OfferV3Tools();
    ToolChanged();
    // The opening's packages, the project's own among them, come with the chip list.
    const bool opening = firstPass_;
    if (opening) {
        firstPass_ = false;
        FillPackages();
        // The text as first shown, including any "(EOL)" mark. accept() compares against it to
        // tell a real change from an untouched box.
        packageShownFirst_ = package_->currentText().toStdString();
        ShowRow(package_, packageShown_);
    }
    // A chip that takes no C is said so and its change ends there: its packages come when the
    // list closes.
    if (!inInit_ && shell::ToolChainChips().IsCDisabled(chosen)) {
        SheetMessage(this, 119, plat::MB_OK);
        return;
    }
    chipChanged_ = false;
    bool fifo = chip_.m_wUsbFifoCount != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{fifoLabel_, fifo_, fifoUnit_}) w->setVisible(fifo);
    if (fifo) fifo_->setText(QString::number(values_.fifoSize));
    if (!opening) RefillPackages();
}

// The package fill for a change after the opening. Unlike FillPackages it ignores the project's
// stored package: the first package of the new chip is selected, and the row is hidden if there is
// none.
void ProjectSettingSheet::RefillPackages() {
    packageMissing_ = false;
    packageShown_ = PackagesLoaded();
    ShowRow(package_, packageShown_);
}

// Gives a message and changes nothing, so the user may keep the combination. It stays silent
// without C sources, without a tool, or when the vendor's flag is nonzero.
void ProjectSettingSheet::CheckLongInstructions(const std::string& chosen) {
    // A long-instruction chip cannot take the C of a chain that lacks them.
    const ToolEntry* tool = CurrentTool();
    if (!values_.hasCSource || !tool || build::GetVendorFlag(tool->vendor) != 0) return;
    IdeMessageBox(this,
                  plat::StrPrintf(SheetString(82).c_str(), BeforeSlash(tool_->currentText().toStdString()).c_str(),
                                  chosen.c_str()),
                  plat::MB_OK);
}

void ProjectSettingSheet::OfferV3Tools() {
    // The V3 compiler needs 8-bit memory pointers.
    bool listed = false;
    for (int i = 0; i < tool_->count(); ++i) listed = listed || tool_->itemData(i).toInt() == 3;
    if (chip_.m_byMpWidth == 8) {
        if (listed) return;
        // Adding items can change the current index. Blocked signals keep ToolChanged from running
        // in the middle of a chip change.
        QSignalBlocker quiet(tool_);
        for (size_t i = 0; i < tools_.size(); ++i)
            if (tools_[i].vendor == 3) AddToolItem(i);
        return;
    }
    QSignalBlocker quiet(tool_);
    // The box moves its selection to a neighbour when the chosen item goes; the chain that takes
    // a V3 choice's place is the last V2 entry, whatever stands next to it.
    const bool chosenGoes = tool_->currentIndex() < 0 || tool_->currentData().toInt() == 3;
    // Runs backwards so that removing an item does not shift the rows still to be checked.
    for (int i = tool_->count() - 1; i >= 0; --i)
        if (tool_->itemData(i).toInt() == 3) tool_->removeItem(i);
    if (chosenGoes)
        for (int i = 0; i < tool_->count(); ++i)
            if (tool_->itemData(i).toInt() == 2) tool_->setCurrentIndex(i);
}

// Brings the options in line with the selected tool chain. When the chain differs from the stored
// one, or a chip change is under way, the flags are reloaded from the option file and the defines
// updated. With neither, the stored flags remain, so the opening does not overwrite the project's
// own settings.
void ProjectSettingSheet::ToolChanged() {
    const ToolEntry* current = CurrentTool();
    if (!current) return;
    const ToolEntry& entry = *current;
    // Kept because values_.vendor is overwritten below, and UpdateToolChainDefines needs both the
    // old and the new vendor.
    int32_t oldVendor = values_.vendor;
    bool changed = entry.vendor != values_.vendor || entry.compilerId != values_.compilerId;
    // The other maker's compiler cannot be simulated.
    if (entry.vendor == 1 && debugPage_) services_.debugOptions->ChipChosen(debugPage_, chip_, false, inInit_);
    buildOptions_->show();
    revisionNotes_->setVisible(OwnBrand() && entry.vendor == 3);
    const bool refresh = changed || (!inInit_ && chipChanged_);
    if (refresh) {
        // Each flag string is emptied before loading, so options set for the previous chain or
        // chip do not carry over.
        values_.compilerFlags.clear();
        values_.linkFlags.clear();
        values_.assemblerFlags.clear();
        build::LoadCompilerOptionsXml(values_.host->ToolsFolder(), &values_.linkFlags, &values_.assemblerFlags,
                                      entry.vendor, &values_.compilerFlags, chip_, entry.compilerId);
        values_.vendor = entry.vendor;
        values_.compilerId = entry.compilerId;
    }
    // Every pass, the opening's too: a list that lost or never had the chain's header folder gets it.
    EnsureStandardInclude(entry.vendor);
    if (refresh) {
        // The edit field may hold symbols that are not yet in values_. Without reading it first,
        // ShowSymbols would write over them with the older list.
        values_.symbols = build::SplitAtCommas(symbols_->text().toStdString());
        build::UpdateToolChainDefines(oldVendor, entry.vendor, romSize_, values_.compilerFlags, &values_.printfType,
                                      values_.symbols);
        ShowSymbols();
    }
    // Covers a change of tool alone. During a chip change ChipChanged has already made this check,
    // and a second one would repeat the message.
    if (!chipChanged_ && !inInit_ && chip_.m_bLongInstr)
        CheckLongInstructions(chipBox_->currentData().toString().toStdString());
}

// Loads the OTP chips of the body, the part of the name before the slash, with "_BL" added when
// the boot loader is used. If the functions cannot be reached, a message is shown and the previous
// list and index stay.
void ProjectSettingSheet::FillOtpChipList(uint32_t selected) {
    std::string body = BeforeSlash(chipBox_->currentText().toStdString());
    if (values_.useBootLoader) body += "_BL";
    plat::Module none;
    std::optional<OtpChipList> list = ReadOtpChipList(
        services_.session && services_.session->chipDatabase ? *services_.session->chipDatabase : none, body);
    if (!list) {
        SheetMessage(this, 38052, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    otpChips_ = std::move(*list);
    otpIndex_ = otpChips_.IndexOf(selected);
}

void ProjectSettingSheet::ShowSymbols() { symbols_->setText(QString::fromStdString(build::JoinStringList(values_.symbols))); }

// Moves the edit fields that other code needs into values_. It fails only when the chip name is
// unknown, and CheckChipName has told the user by then. Both the build-option sheet and accept()
// depend on it to work with what is on screen.
bool ProjectSettingSheet::ApplyControls() {
    std::string chosen = CheckChipName(false);
    if (chosen.empty()) return false;
    values_.chip = chosen;
    if (const ToolEntry* tool = CurrentTool()) {
        values_.vendor = tool->vendor;
        values_.compilerId = tool->compilerId;
    }
    values_.symbols = build::SplitAtCommas(symbols_->text().toStdString());
    values_.sections = build::SplitAtCommas(sections_->text().toStdString());
    build::ParseLibraryText(libraries_->text().toStdString(), values_.libraries);
    return true;
}

// Opens the nested sheet on a copy of the current values. Its OK writes to values_ and reaches the
// project when Project Settings is accepted, apart from the pin check, which goes to the project
// at once.
void ProjectSettingSheet::OpenBuildOptions() {
    if (!ApplyControls()) return;
    BuildOptionValues in;
    in.toolsFolder = values_.host->ToolsFolder();
    in.vendor = values_.vendor;
    in.compilerId = values_.compilerId;
    in.codeType = values_.codeType;
    in.printfType = values_.printfType;
    in.compilerFlags = values_.compilerFlags;
    in.assemblerFlags = values_.assemblerFlags;
    in.linkFlags = values_.linkFlags;
    in.entryFunction = values_.entryFunction;
    in.parseEntryFunction = values_.parseEntryFunction;
    // The pin check is the project's own: the build-option sheet's OK writes it to the project,
    // whatever Project Settings ends with.
    project::CQXIdeProject* p = services_.projects ? services_.projects->CurrentProject() : nullptr;
    if (p) in.checkPin = p->m_bCheckPin;
    in.symbols = values_.symbols;
    in.chip = build::CompilerPageChipOf(chip_);
    in.hasCSource = values_.hasCSource;
    BuildOptionSheet sheet(in, this);
    if (sheet.exec() == QDialog::Accepted) {
        BuildOptionValues out = sheet.Values();
        values_.compilerFlags = out.compilerFlags;
        values_.assemblerFlags = out.assemblerFlags;
        values_.linkFlags = out.linkFlags;
        values_.entryFunction = out.entryFunction;
        values_.parseEntryFunction = out.parseEntryFunction;
        values_.printfType = out.printfType;
        // The default project is not written to, and the project is marked as modified only if the
        // setting really differs.
        if (p && !p->m_bDefault && p->m_bCheckPin != out.checkPin) {
            p->m_bCheckPin = out.checkPin;
            p->m_bModified = 1;
        }
        values_.symbols = out.symbols;
    }
    // Either way the three list edits show the lists as the page now holds them.
    ShowSymbols();
    std::vector<std::string> libs;
    for (const project::LibFile& l : values_.libraries) libs.push_back(l.path);
    libraries_->setText(QString::fromStdString(build::JoinStringList(libs)));
    sections_->setText(QString::fromStdString(build::JoinStringList(values_.sections)));
}

void ProjectSettingSheet::OpenBootLoaderOptions() {
    // The values are given by position, so their order must match the fields of
    // BootloaderSettings. The dialog edits this copy, and Cancel leaves values_ as it was.
    BootloaderSettings b{values_.useBootLoader, values_.bootLoaderMode, values_.bootLoaderId, values_.bootLoaderFile,
                         values_.useStandardIds, values_.bootVendorId, values_.bootProductId, values_.customUsage,
                         values_.usagePage, values_.usage};
    CBTLInfoDlg dialog(this, b, chip_.m_sMcuName, chip_.m_wBootLoaderSize);
    if (dialog.exec() != QDialog::Accepted) return;
    b = dialog.Settings();
    values_.useBootLoader = b.use;
    values_.bootLoaderMode = b.mode;
    values_.bootLoaderId = b.id;
    values_.bootLoaderFile = b.customFile;
    values_.useStandardIds = b.useStandardIds;
    values_.bootVendorId = b.vendorId;
    values_.bootProductId = b.productId;
    values_.customUsage = b.customUsage;
    values_.usagePage = b.usagePage;
    values_.usage = b.usage;
}

void ProjectSettingSheet::BrowseLibraries() {
    // The library list editor over the names in the field; its OK hands the list back joined.
    project::StringList libs = build::SplitAtCommas(libraries_->text().toStdString());
    // The editor works on libs, so libs must live as long as the editor does. After Cancel, Accept
    // is not called and the field keeps its text.
    project::CLibraryListEditor editor(libs);
    CEditProjectDialog dialog(
        editor, [&editor](const std::vector<std::string>& files) { editor.AddFiles(files); },
        QString::fromStdString(SheetString(243)), QString::fromStdString(values_.projectFolder),
        QtFilter(SheetString(38127)), this);
    dialog.setObjectName("EditLibDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    editor.Accept();
    libraries_->setText(QString::fromStdString(build::JoinStringList(libs)));
}

// Checks the input, collects the controls into values_ and closes the sheet. Each return before
// QDialog::accept leaves the sheet open for correction. values_ may be partly updated by then,
// which does no harm, because the caller reads it only after an accepted sheet.
void ProjectSettingSheet::accept() {
    StoreShownFolders();
    values_.outputDir = outputDir_->text().toStdString();
    // The other pages do not exist for a read-only project, so this must return before any of
    // their widgets is touched.
    if (values_.readOnly) {
        QDialog::accept();
        return;
    }
    if (pages_->currentWidget() == productionPage_ && !productionPage_->OnKillActive()) return;
    if (CheckChipName(false).empty()) return;
    uint16_t fifo = 0;
    // An empty field counts as 0. The size that is stored comes back through fifo, and a size such
    // as 12, not a multiple of 8, keeps the sheet open.
    switch (build::CheckUsbFifoSize(chip_, fifo_->text().toUInt(), &fifo)) {
    case build::FifoCheck::NotMultipleOf8:
        SheetMessage(this, 163, plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    case build::FifoCheck::TooLarge:
        SheetMessage(this, 164, plat::MB_OK | plat::MB_ICONINFORMATION, {int(build::UsbFifoRoom(chip_))});
        return;
    case build::FifoCheck::Ok:
        break;
    }
    values_.fifoSize = fifo;
    if (!ApplyControls()) return;
    if (otpSwitch_) {
        // The index is negative when the list is empty. The user is then told, and 0 is stored as
        // the OTP chip.
        if (otpIndex_ >= 0) {
            values_.otpChip = otpChips_.oids[static_cast<size_t>(otpIndex_)];
        } else {
            IdeMessageBox(this, GetEncSuffixText(Brand()), plat::MB_OK | plat::MB_ICONINFORMATION);
            values_.otpChip = 0;
        }
    }
    values_.listFile = listFile_->isChecked();
    values_.genDisassembly = projectListing_->isChecked();
    values_.mapFile = mapFile_->isChecked();
    values_.debug = services_.debugOptions->DebugOptionPageValues(debugPage_);
    values_.docBook = docPage_->SaveToProject();
    values_.idCodeCheck = productionPage_->IdCodeCheck();
    values_.idCode = productionPage_->IdCode();
    // These three settings exist both in the debug values and as members of their own.
    // ApplyProjectSettings writes the members after the debug options, so they have to agree.
    values_.runToMainAfterBuild = values_.debug.runToMainAfterBuild;
    values_.enterDebugModeAfterBuild = values_.debug.enterDebugModeAfterBuild;
    values_.detectStackOverflow = values_.debug.detectStackOverflow;
    // Index 0 is the blank row and -1 an empty box; both mean no partial lock, and the library
    // name is cleared with the flag.
    if (partialLock_->currentIndex() <= 0) {
        values_.partialLock = 0;
        values_.partialLockLib.clear();
    } else {
        values_.partialLock = 1;
        values_.partialLockLib = partialLock_->currentText().toStdString();
    }
    bool reminder = true;
    if (packageShown_) {
        std::string text = package_->currentText().toStdString();
        size_t eol = text.find("(EOL)");
        // The five characters of the mark are cut out again, so "X(EOL)" is stored and looked up
        // as "X".
        if (eol != std::string::npos && eol > 0) text.erase(eol, 5);
        // Only a package the user chose, or a new chip, makes a file, and only when the package
        // leaves pins unbonded: an untouched sheet writes nothing into the project's folder.
        const bool chosen = ((packageChosen_ || text != packageShownFirst_) && text != values_.package) ||
                            values_.chip != openingChip_;
        if (chosen && !unbonded::HasUnbondedPins(text)) values_.package = text;
        if (chosen && unbonded::HasUnbondedPins(text)) {
            reminder = false;
            int kind = values_.codeType == 1 ? unbonded::kUnbondedC : unbonded::kUnbondedAsm;
            bool exists = true;
            // The question is asked when the scan fails while reporting through exists that the
            // file is there. Answering No, or leaving the file dialog without a name, goes
            // straight on to generating the file.
            if (!unbonded::ScanUnbondedInitFiles(kind, exists, values_.projectFolder) && exists &&
                SheetMessage(this, 2036, plat::MB_YESNO) == plat::IDYES) {
                const char* name = kind == unbonded::kUnbondedC ? "unbonded_init.h" : "unbonded_init.inc";
                QString target = QFileDialog::getSaveFileName(this, QString::fromStdString(SheetString(2037)),
                                                              name, "All Files (*)");
                if (!target.isEmpty()) {
                    auto bytes = plat::ReadFileBytes(values_.projectFolder + "/" + name);
                    // The file is generated again below: without its backup the user's edits would be
                    // lost, so the sheet stays open.
                    if (!bytes || !plat::WriteFileAtomic(target.toStdString(), *bytes)) {
                        SheetMessage(this, 38151, plat::MB_OK | plat::MB_ICONSTOP, {target.toStdString()});
                        return;
                    }
                }
            }
            values_.package = text;
            unbonded::GenerateUnbondedInitFiles(kind, {chip_.m_wRomWidth, values_.vendor, values_.chip, values_.host->ToolsFolder()},
                                             text, values_.projectFolder);
            values_.haveUnpinned = unbonded::HasUnbondedPins(text) ? 1 : 0;
        }
    } else {
        values_.package.clear();
    }
    // The flag is worked out again from the tables of the chip shown. For a package those tables
    // lack, the earlier value is kept.
    if (!packageMissing_) {
        const unbonded::UnbondedPinTables& t = unbonded::GetUnbondedPinTables();
        values_.haveUnpinned = t.loaded && unbonded::HasUnbondedPins(values_.package) ? 1 : 0;
    }
    // The reminder about unbonded pins follows only when a file was generated above.
    if (!reminder) SheetMessage(this, 211, plat::MB_OK);
    QDialog::accept();
}

// ---------------------------------------------------------------- the command

void ProjectSetup::EditProjectSettings(int startPage) {
    // The command itself: take a snapshot, run the sheet on it, and apply the difference if it
    // ends with OK. Without a current project it does nothing.
    project::CQXIdeProject* p = CurrentProject();
    if (!p) return;
    ProjectSettingsValues before = ProjectSettingsValues::From(*p);
    before.debug = services_->debugOptions->DebugOptionsOf(*p, BuildChip());
    // Makes the sheet fall back to the first tool entry and makes ApplyProjectSettings treat the
    // chain as changed, even if the user ends up with the same numbers.
    before.toolInvalid = IsToolChainMissing(before.vendor, before.compilerId);
    // The sheet loads the unbonded-pin description of each chip it shows; the project's own
    // comes back unless the sheet ends with OK.
    unbonded::UnbondedPinTables tables = unbonded::GetUnbondedPinTables();
    ProjectSettingSheet sheet(*services_, before, startPage, Window());
    if (sheet.exec() == QDialog::Accepted) {
        ProjectSettingsValues after = sheet.Values();
        if (!before.readOnly) {
            ApplyProjectSettings(before, after);
        } else if (after.includeDirs != before.includeDirs || after.libDirs != before.libDirs) {
            // The default project keeps its search folders only.
            p->m_listIncludeDir = after.includeDirs;
            p->m_listLibDir = after.libDirs;
            ApplyProjectPaths(p->m_nCrossToolVendor);
        }
    } else {
        unbonded::GetUnbondedPinTables() = std::move(tables);
        // A new project still needs its startup file when the sheet is cancelled. After OK,
        // ApplyProjectSettings has taken care of it.
        if (m_bNewProjectPending) p->UpdateStartupFile();
    }
    m_bNewProjectPending = 0;
    if (QWidget* window = Window()) window->setEnabled(true);
    UpdateCommandUi();
}

// Writes the accepted values into the project in a fixed order: tool chain, chip, files that
// depend on the chip, libraries, then the plain settings. The differences are taken from before
// and after and not from the project, whose members change along the way. Each OK marks the
// project as modified and in need of a rebuild, even with nothing altered.
void ProjectSetup::ApplyProjectSettings(const ProjectSettingsValues& before, const ProjectSettingsValues& after) {
    project::CQXIdeProject* p = CurrentProject();
    if (!p || p->m_bDefault) return;
    p->m_bModified = 1;
    m_bProjectChanged = 1;

    const bool chainChanged =
        before.vendor != after.vendor || before.compilerId != after.compilerId || before.toolInvalid;
    // Debug mode is left and the object files are deleted before the new numbers are stored, since
    // objects from the old compiler do not belong in a build with the new one.
    if (chainChanged) {
        services_->tools->LeaveDebugMode();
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
    p->m_listOfLib = after.libraries;
    // Compares whether the option is present before and after, so other changes to the link flags
    // do not cause a library switch.
    const bool tabrdChanged = (before.linkFlags.find("-mtabrd-const") != std::string::npos) !=
                              (after.linkFlags.find("-mtabrd-const") != std::string::npos);
    p->m_LinkFlagString = after.linkFlags;

    // The project's copies of the printf files follow the printf setting.
    if (after.printfType != before.printfType || after.printfType != 0) {
        p->m_nPrintfType = after.printfType;
        SyncPrintfFilesForSetting(before.printfType);
    }

    const bool chipChanged = !plat::IEquals(before.chip, after.chip);
    const bool libChanged = !plat::IEquals(before.partialLockLib, after.partialLockLib);
    // The old chip is read by its name in the snapshot, because the project's own chip is replaced
    // just below. The EEPROM and voice comparisons need both.
    chipinfo::CChipInfo oldChip;
    oldChip.LoadCfg(before.chip);
    if (chipChanged || libChanged) {
        services_->tools->LeaveDebugMode();
        p->m_sTargetChip = after.chip;
        LoadProjectChip(false, false);
    }
    if (chipChanged) {
        chipinfo::CChipInfo newChip;
        newChip.LoadCfg(after.chip);
        std::string mem = build::ExistingCase(p->GetOutputFilePath("MEM"));
        EepromDataDecision d = DecideEepromOnChipChange(oldChip, newChip);
        bool kept = false;
        // The user is asked only if the data can be kept and the file exists. On No, or if there
        // was nothing to ask, the file is deleted.
        if (d.kind != EepromDataDecision::Delete && plat::FileExists(mem) &&
            IdeMessageBoxId(IDS_SAVE_EEDATA, Window(), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
            // Emulated data is padded with 0. For a real EEPROM the padding is the new chip's own
            // blank value.
            uint8_t fill = 0;
            if (d.kind == EepromDataDecision::AskKeepEeprom) fill = chipinfo::CBodyInfo().GetMcuEepromBlankValue(after.chip);
            auto bytes = plat::ReadFileBytes(mem);
            // Two bytes of the file are not counted as data: a file of 130 bytes holds 128. A file
            // that cannot be read or is shorter than two bytes counts as 0, which also keeps the
            // subtraction from wrapping around.
            uint32_t have = bytes && bytes->size() >= 2 ? static_cast<uint32_t>(bytes->size() - 2) : 0;
            build::ResizeMemoryFile(mem, d.length, have, fill);
            kept = true;
        }
        if (!kept) build::DeleteFileForce(mem);
        // These two files belong to the old chip and go whichever way the question about the data
        // was answered.
        build::DeleteFileForce(build::ExistingCase(p->GetOutputFilePath("SPC")));
        build::DeleteFileForce(build::ExistingCase(p->GetProjectFilePath("CCF")));
        services_->options->ConvertProjectOptions(before.chip);
        if (newChip.m_bHasVoice && oldChip.m_bHasVoice && newChip.m_nVoiceValue != oldChip.m_nVoiceValue)
            IdeMessageBoxId(IDS_VROM_CHANGED, Window(), plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    p->UpdateStartupFile();
    // The program file kinds follow the chip.
    const chipinfo::CChipInfo& chip = BuildChip();
    p->m_bOtpFile = chip.m_bOtpOnly ? 1 : 0;
    p->m_bCodFile = chip.m_bOtpOnly ? 0 : 1;
    // Single libraries are exchanged only if chain and chip both stayed the same. For a new chain,
    // SelectSystemLibraries below makes the whole choice again.
    if (!chainChanged && !chipChanged) {
        if (bootLoaderChanged)
            p->ApplyBootLoaderLibraries(after.useBootLoader != 0, chip.m_listBootLoaderLibs);
        else if (tabrdChanged)
            p->SwitchTabrdLibrary(after.linkFlags.find("-mtabrd-const") != std::string::npos);
    }
    if (chainChanged) p->SelectSystemLibraries();
    if (chipChanged) {
        // The placement of every file is worked out again for the new chip.
        p->SetAllAddressRanges(-1, -1);
        for (project::LibFile& l : p->m_listOfLib) l.StartAddr = l.EndAddr = -1;
    }
    p->m_bPartialLock = after.partialLock;
    p->m_strPartialLockLib = after.partialLockLib;
    if (chipChanged) services_->options->OnConfigurationOptions();

    p->m_strMCUPackage = after.package;
    p->m_nVersion = after.unbondedVersion;
    p->m_bHaveUnpinned = after.haveUnpinned;
    p->m_byteBLID = after.bootLoaderId;
    p->m_strUserBCLPath = after.bootLoaderFile;
    p->m_bUseVarnelID = after.useStandardIds;
    p->m_wCustomVID = after.bootVendorId;
    p->m_wCustomPID = after.bootProductId;
    p->m_bCustomUsage = after.customUsage;
    p->m_wUsagePage = after.usagePage;
    p->m_wUsage = after.usage;
    p->m_listOfSymDef = after.symbols;
    p->m_listOfSecAddr = after.sections;
    p->m_strEntryFun = after.entryFunction;
    p->m_bParseEntryFun = after.parseEntryFunction;
    p->m_wFIFOSize = after.fifoSize;
    p->m_dwOID = after.otpChip;
    p->m_DocBook = after.docBook;
    p->m_bIdCode_CheckBox = after.idCodeCheck;
    p->m_sIdCode_Edit = after.idCode;
    services_->debugOptions->ApplyDebugOptions(CurrentProject(), before.debug, after.debug);
    p->m_bRunToMainAfterBuild = after.runToMainAfterBuild;
    p->m_bEnterDebugModeAfterBuild = after.enterDebugModeAfterBuild;
    p->m_bDetectStackOverflow = after.detectStackOverflow;

    std::string oldOut = before.outputDir;
    // ResolveOutputFolder may create a folder, so it runs only for a changed path. A project that
    // stored no folder was shown its own directory, and as long as the field still says so, the
    // stored value stays empty.
    if (!plat::IEquals(oldOut, after.outputDir)) p->m_sOutputDir = ResolveOutputFolder(after.outputDir, p->m_sProjectDirectory);
    p->m_listIncludeDir.assign(after.includeDirs.begin(), after.includeDirs.end());
    p->m_listLibDir.assign(after.libDirs.begin(), after.libDirs.end());
    // Needs the two folder lists and the vendor in the project, so it follows all of those
    // assignments.
    ApplyProjectPaths(p->m_nCrossToolVendor);
    // Loads the chip once more, now that the package, OTP chip, boot-loader and debug values are
    // in the project; the earlier load ran before they were stored.
    LoadProjectChip(true, true);
    m_bRebuildNeeded = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

} // namespace shellapp
