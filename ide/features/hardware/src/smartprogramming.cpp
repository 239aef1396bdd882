/*
 * Puts two chip commands on the Tools menu and runs them. Switching the OCDS mode asks fusecfg.DLL
 * where the option lies, reads that option word from the target, shows the present mode in a small
 * dialog and hands the chosen one to iceport.dll. The mass-production command drives
 * burnstation.dll through one shared table of function pointers, in the order load, create, select
 * language, initialize, show, save, destroy. Destroying the dialog leaves the library loaded, so
 * the next use skips the symbol lookup.
 */
#include "hardware/smartprogramming.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

#include "builddriver/builder.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "machine/machine.h"
#include "machine/ocdcontrol.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"

namespace shellapp {

namespace {

// The placeholders take the arguments of Text() in order: row 38063 with {"GetOptItemAddr",
// "fusecfg.DLL"} names the function first and the module second.
constexpr plat::StringRow kRows[] = {
    {39, "Unable to upload data"},
    {189, "failed to get address of 'OCDS or IO Selection' from cfg file"},
    {37853, "Unable to load '%1!s!'"},
    {38032, "Cannot find '%1!s!'"},
    {38033, "Unable to execute '%1!s!'"},
    {38063, "Unable to get function '%1!s!' from '%2!s!'!"},
};
constexpr plat::StringTable kStrings(kRows);

std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

// The pointers lead into the module's code, so they are valid only while it is loaded. After
// LoadSmartProgrammingLibrary() either all six are set or all six are null.
struct SmartLibrary {
    plat::Module module;
    void (*selectLang)(int32_t) = nullptr;
    int32_t (*create)(const char*) = nullptr;
    int32_t (*initialize)(const int32_t*) = nullptr;
    int32_t (*show)(const char*) = nullptr;
    int32_t (*save)(const char*) = nullptr;
    void (*destroy)() = nullptr;
};

SmartLibrary& Smart() {
    static SmartLibrary library;
    return library;
}

// A chip-file text of the brand's chip-file suffix in place of "cfg".
std::string CfgSuffixed(std::string text) {
    const std::string suffix = chipinfo::ChipFileExtension();
    if (plat::IEquals(suffix, "CFG")) return text;
    // Only the first lower-case "cfg" is replaced, and a text without one comes back unchanged.
    // With the suffix "ABC", "from cfg file" becomes "from ABC file".
    const size_t at = text.find("cfg");
    if (at != std::string::npos) text.replace(at, 3, suffix);
    return text;
}

} // namespace

// ---------------------------------------------------------------- the mode dialog

COCDSModeDlg::COCDSModeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("COCDSModeDlg");
    setWindowTitle("OCDS Mode");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    ocds_ = new QRadioButton("OCDS", this);
    ocds_->setObjectName("1256");
    ic_ = new QRadioButton("IC", this);
    ic_->setObjectName("1206");
    // Neither is checked for a mode other than 0 and 1.
    ocds_->setAutoExclusive(false);
    ic_->setAutoExclusive(false);
    // With auto-exclusion off Qt no longer clears the other button, so these two handlers do. They
    // act only on a button going on; the toggled(false) they cause is ignored, which ends the
    // exchange after one step.
    connect(ocds_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ic_->setChecked(false);
    });
    connect(ic_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) ocds_->setChecked(false);
    });
    row->addWidget(ocds_);
    row->addWidget(ic_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Copies m_nMode into the buttons, so it must be called after m_nMode is set and before the dialog
// is shown.
void COCDSModeDlg::OnInitDialog() {
    ocds_->setChecked(m_nMode == 0);
    ic_->setChecked(m_nMode == 1);
}

// The Ok button reaches this override because QDialog::accept is virtual. The mode is stored
// before the base call ends the dialog; with neither button checked it becomes 0. Cancel leaves
// m_nMode untouched.
void COCDSModeDlg::accept() {
    m_nMode = ic_->isChecked() ? 1 : 0;
    QDialog::accept();
}

// The address counts bytes while the option is read as a 16-bit word: an odd address picks the
// high byte, an even one the low byte. Address 0x21, mask 0x04 and word 0x0400 give byte 0x04, so
// the mode is 1 (IC); with address 0x20 the byte is 0x00 and the mode 0 (OCDS). Only the low eight
// bits of the mask count.
int32_t OcdsModeFromOptionWord(uint16_t address, uint16_t mask, uint16_t word) {
    const uint8_t byte = (address & 1) ? uint8_t(word >> 8) : uint8_t(word);
    return (byte & uint8_t(mask)) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the programmer library

int LoadSmartProgrammingLibrary(QWidget* owner) {
    SmartLibrary& s = Smart();
    // A loaded module is proof enough that every pointer is set, because a load that misses a
    // symbol is undone below before returning.
    if (s.module.loaded()) return 1;
    // The programmer library's windows and statics live in the IDE's Qt application: its code
    // stays mapped after the handle goes.
    plat::LoadOptions options;
    options.keepMapped = true;
    if (s.module.Load("burnstation.dll", options)) {
        // The names must match the library's exports letter for letter, "InitalizeData" included.
        // The signatures are not checked by the lookup, so a change to one has to be made on both
        // sides.
        s.selectLang = s.module.Symbol<void (*)(int32_t)>("SelectLang");
        s.create = s.module.Symbol<int32_t (*)(const char*)>("CreateLotwise");
        s.initialize = s.module.Symbol<int32_t (*)(const int32_t*)>("InitalizeData");
        s.show = s.module.Symbol<int32_t (*)(const char*)>("ShowLotwise");
        s.save = s.module.Symbol<int32_t (*)(const char*)>("SaveConfig");
        s.destroy = s.module.Symbol<void (*)()>("DestroyLotwise");
        if (s.selectLang && s.create && s.initialize && s.show && s.save && s.destroy) return 1;
    }
    // Reached when the library is missing and also when it lacks a symbol. Unloading here keeps a
    // half-filled table from passing the loaded() test on the next call.
    UnloadSmartProgrammingLibrary();
    IdeMessageBox(owner, "Failed to load smart programming dll.", kInfo);
    return 0;
}

void UnloadSmartProgrammingLibrary() {
    SmartLibrary& s = Smart();
    s.module.Unload();
    s.selectLang = nullptr;
    s.create = nullptr;
    s.initialize = nullptr;
    s.show = nullptr;
    s.save = nullptr;
    s.destroy = nullptr;
}

// Returns 0 when the library or its dialog could not be had, with the message already shown;
// otherwise the result of ShowLotwise, of which the caller takes 1 as the sign to save. The dialog
// is not destroyed here, so the caller can still save from it and must then call
// DestroySmartProgrammingDialog().
int RunSmartProgrammingDialog(QWidget* owner, const std::string& chip, const std::string& settings, int32_t a,
                              int32_t b, int32_t c) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack in Qt, so each set needs one restore. The guard does it on
    // every return path, the early failures included.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (!LoadSmartProgrammingLibrary(owner)) return 0;
    SmartLibrary& s = Smart();
    if (!s.create(chip.c_str())) {
        IdeMessageBox(owner, "Failed to creat smart programming dialog.", kInfo);
        return 0;
    }
    s.selectLang(GetUiCodePage(Languages().m_nUiLanguage));
    const std::array<int32_t, 3> values{a, b, c};
    s.initialize(values.data());
    return s.show(settings.c_str());
}

// Returns 1 for a successful save and 0 for a failed one or for a library that is not loaded.
int SaveSmartProgrammingConfig(const std::string& path) {
    SmartLibrary& s = Smart();
    return s.save && s.save(path.c_str()) != 0 ? 1 : 0;
}

// Does nothing without a loaded library, so it may be called after a failed
// RunSmartProgrammingDialog() too.
void DestroySmartProgrammingDialog() {
    if (Smart().destroy) Smart().destroy();
}

// ---------------------------------------------------------------- the commands

void OnToolsSwitchOcdsMode(const idecore::FrameServices& services) {
    QWidget* window = services.window->Window();
    chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    uint16_t address = 0, mask = 0;
    {
        // The module is needed only for this lookup and its object ends with the block; address
        // and mask are declared outside because the read and the decoding below use them.
        plat::Module fusecfg;
        if (!fusecfg.Load("fusecfg.DLL")) {
            IdeMessageBox(window, Text(37853, {"fusecfg.DLL"}), kInfo);
            return;
        }
        auto find = fusecfg.Symbol<int (*)(const char*, const char*, uint16_t*, uint16_t*)>("GetOptItemAddr");
        if (!find) {
            IdeMessageBox(window, Text(38063, {"GetOptItemAddr", "fusecfg.DLL"}), kInfo);
            return;
        }
        if (!find(chip.m_sMcuName.c_str(), "OCDS or IO Selection", &address, &mask)) {
            IdeMessageBox(window, CfgSuffixed(Text(189)), kInfo);
            return;
        }
    }
    idecore::TargetService& debugger = *services.target;
    hw::CMachine* target = debugger.Target();
    services.tools->SetMonitorBusy(true);
    // From here on each return, be it a failed read, a cancelled dialog or the normal end, clears
    // the busy state again.
    struct Idle {
        idecore::ToolStateService* tools;
        ~Idle() { tools->SetMonitorBusy(false); }
    } idle{services.tools};
    const uint8_t index = debugger.Bodies().GetMcuEvProgrammingIndex(chip.m_sMcuName);
    // These chips take the MTP timing and the page of their mode before their option space is read.
    if (const std::optional<uint16_t> page = hw::OcdsAddressPointer(index)) {
        debugger.ApplyMtpTiming();
        if (target) hw::SetAddressPointer(*target, *page);
    }
    // The target is addressed in words: byte address 0x21 becomes word 0x10. The dropped low bit
    // is not lost, since OcdsModeFromOptionWord() gets the full address and uses it to choose the
    // byte.
    const uint32_t wordAddress = address >> 1;
    // Bytes 3 to 6 carry the word address, lowest byte first, so word 0x10 is sent as 0, 0, 0,
    // 0x10, 0, 0, 0. The same buffer receives the answer.
    uint8_t record[7] = {0, 0, 0, uint8_t(wordAddress), uint8_t(wordAddress >> 8), uint8_t(wordAddress >> 16),
                         uint8_t(wordAddress >> 24)};
    if (!target || !target->Control(146, record)) {
        plat::MessageBox(Text(39), "ERROR", plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    // The answer's word lies in bytes 1 and 2, low byte first: 0x34 and 0x12 make 0x1234.
    const uint16_t word = uint16_t(record[1] | (record[2] << 8));
    COCDSModeDlg dialog(window);
    dialog.m_nMode = OcdsModeFromOptionWord(address, mask, word);
    dialog.OnInitDialog();
    if (dialog.exec() != QDialog::Accepted) return;
    plat::Module iceport;
    // A library that does not load and one without the function both end in a null pointer and
    // share one message.
    auto select = iceport.Load("iceport.dll") ? iceport.Symbol<int32_t (*)(int32_t, double)>("OCDI_ModeSelect") : nullptr;
    if (!select) {
        IdeMessageBox(window, Text(38032, {"iceport.dll"}), kInfo);
        return;
    }
    // Here the timing is applied for every chip, whereas before the read it was applied only for
    // those with an address page.
    debugger.ApplyMtpTiming();
    if (!select(dialog.m_nMode, chip.m_dSysVolt)) plat::MessageBox(Text(38033, {"switch"}), "Error", plat::MB_OK);
}

void OnToolsSmartProgramming(const idecore::FrameServices& services) {
    project::CQXIdeProject* p = services.projects->CurrentProject();
    if (!p) return;
    QWidget* window = services.window->Window();
    const std::string& chip = services.buildState->BuildChip().m_sMcuName;
    const std::string path = p->GetOutputFilePath("SPC");
    const std::string settings = plat::FileExists(path) ? path : std::string();
    uint16_t start = 0, end = 0;
    // Without a partial lock both bounds stay 0, and the flag passed along as the first of the
    // three values is 0 as well.
    if (p->m_bPartialLock) build::GetPartialLockMemInfo(p->Host().ToolsFolder(), chip, p->m_strPartialLockLib, &start, &end);
    // The save is tried only after a result of 1, so a dialog that was left otherwise or never
    // opened neither writes the file nor reports a failed save.
    if (RunSmartProgrammingDialog(window, chip, settings, p->m_bPartialLock, start, end) == 1 &&
        !SaveSmartProgrammingConfig(path))
        IdeMessageBox(window, "Failed to save smart programming data.", kInfo);
    DestroySmartProgrammingDialog();
}

void RegisterChipCommands(idecore::CommandRegistry& r, const idecore::FrameServices* s) {
    r.Add({.id = kToolsSwitchOcdsMode, .menu = "&Tools", .weight = 108, .text = "S&witch OCDS Mode",
           .handler = [s] { OnToolsSwitchOcdsMode(*s); },
           .rule = [s](const idecore::FrameState& state) -> std::optional<idecore::CommandUi> {
               if (!s) return std::nullopt;
               // Enabled only for a connected kind 5 device in emulation (mode 1), with a chip
               // whose mode can be chosen, no build script pending and no partial lock in the
               // project.
               return std::optional(idecore::Enabled(state.monitor.m_bConnected && state.m_nConnectKind == 5 &&
                                                     s->buildState->BuildChip().m_bOcdsSelectable &&
                                                     !state.m_bWaitBuildScript && state.m_nExecMode == 1 &&
                                                     !state.projectPartialLock));
           }});
    r.Add({.id = kToolsSmartProgramming, .menu = "&Tools", .weight = 109,
           .text = "Smart programming settings (for mass production)", .handler = [s] { OnToolsSmartProgramming(*s); },
           .rule = [s](const idecore::FrameState&) -> std::optional<idecore::CommandUi> {
               if (!s) return std::nullopt;
               const chipinfo::CChipInfo& chip = s->buildState->BuildChip();
               const int32_t kind = chip.m_nEepromKind;
               return std::optional(idecore::Enabled(chip.m_nFlashValue2 == 0 && chip.m_bOtpOnly &&
                                                     (kind == 0 || kind == 1 || kind == -1)));
           }});
}

} // namespace shellapp
