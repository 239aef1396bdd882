#include "burnstation/mainwnd.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <thread>
#include <utility>

#include "burnstation/about.h"
#include "burnstation/firmware.h"
#include "burnstation/uiservices.h"
#include "ddfmaker/exports.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// The File menu of the tree as the application object edits it (recent files, New).
class NodeEditor : public MenuEditor {
public:
    explicit NodeEditor(MenuNode* node) : node_(node) {}
    int ItemCount() const override { return int(node_->items.size()); }
    void InsertItem(int position, int id, const std::string& text) override {
        MenuNode n;
        n.id = id;
        n.text = n.key = text;
        position = std::clamp(position, 0, ItemCount());
        node_->items.insert(node_->items.begin() + position, std::move(n));
    }
    void RemoveAt(int position) override {
        if (position >= 0 && position < ItemCount()) node_->items.erase(node_->items.begin() + position);
    }
    void RemoveById(int id) override {
        auto& items = node_->items;
        items.erase(std::remove_if(items.begin(), items.end(), [&](const MenuNode& n) { return !n.popup && n.id == id; }),
                    items.end());
    }
    void SetText(int id, const std::string& text) override {
        for (MenuNode& n : node_->items)
            if (!n.popup && n.id == id) n.text = text;
    }

private:
    MenuNode* node_;
};

uint32_t Align256(uint32_t v) { return (v + 255u) & ~255u; }

// The template captions of dialog 1000, translated at start-up by their English text.
const std::pair<int, const char*> kCaptions[] = {
    {1054, "Process"}, {kCtlBlankCheck, "Blank Check"}, {kCtlProgram, "Program"}, {kCtlVerify, "Verify"},
    {kCtlLock, "Lock"}, {kCtlErase, "Erase"}, {kCtlRead, "Read"}, {kCtlAutoUpload, "Auto Upload After Read"},
    {kCtlAutoErase, "Auto Erase Before Program"}, {kCtlCheckId, "Check ID"}, {kCtlSmart, "Smart Programming Setting"},
    {kCtlScopeCode, "Code"}, {kCtlScopeCodeOption, "Code+Option"}, {kCtlScopeAll, "Code+Option+Data"},
    {1317, "PreV1.04 Algorithm(No Suggest)"}, {1210, "Counter"}, {1270, "Success"}, {1271, "Fail"},
    {1272, "Total"}, {kCtlReset, "Reset"}, {1200, "Checksum"}, {kCtlCheck, "Check"},
    {1219, "Operation Time:"}, {kCtlDriverGroup, "Driver"}, {1011, "IC"}, {kCtlLockLegend, "- : Lock Area"},
    {1441, "Checksum"}, {1442, "Verify Code"}, {kCtlSecurityMode, "Security Mode"}, {kCtlDriverVersion, "DRV: "},
    {kCtlBootloader, "Bootloader"},
};

// The option words the builder reads. A chip without option words still gives the writer the
// 64-byte option block its image counts: the builder reads its maps over those bytes.
std::pair<const uint16_t*, int> BuilderOptions(const uint8_t* option, uint32_t bytes) {
    static const uint16_t kNoOptions[32] = {};
    if (option && bytes) return {reinterpret_cast<const uint16_t*>(option), int(bytes)};
    return {kNoOptions, int(sizeof kNoOptions)};
}

}  // namespace

uint32_t OptionBufferSize(const drvtable::DriverBody& b) {
    const uint32_t words = b.optionWords;
    if (!words) return 0;
    return words <= 16 && !drvtable::IsBodyGroupC(&b) ? 64u : 2u * words;
}

bool IsSipChip(const drvtable::DriverBody& b) {
    const uint32_t w = b.idWord2;
    return ((w >> 1) & w & 0x7FFFC000u) != 0;
}

int ClassifyWriter(int model, int32_t firmware) {
    switch (model) {
    case 0: return firmware < 0x0A00 ? 8 : firmware < 0x9000 ? 0 : 2;
    case 1: return firmware < 0xC000 ? 1 : 8;
    case 3:
        return firmware >= 0x200 && firmware <= 0xBFFF && uint32_t(firmware) == FirmwareCodeByPrefix("InkpressPro_") ? 8
                                                                                                                   : 3;
    case 5:
        return firmware >= 1 && firmware <= 0xCFFF && uint32_t(firmware) == FirmwareCodeByPrefix("Gangpress8-8_") ? 5
                                                                                                                  : 8;
    default: return model;
    }
}

int32_t RcTrimStateOf(const drvtable::DriverBody& b) { return b.timeTableVersion > 879 ? 2 : 1; }

int32_t BodyPropertyFlagValue(int32_t value, int32_t buzzer) {
    return (value & ~0x30) | (((3 - std::clamp(buzzer, 0, 3)) & 3) << 4);
}

uint16_t VoltageCodeValue(uint32_t code) {
    const uint8_t d = uint8_t(code - 1);
    return uint16_t(((d / 10 + 3) << 8) | (d % 10));
}

std::string PackageFromFileName(const std::string& name) {
    const std::string upper = plat::ToUpperAscii(name);
    const size_t at = upper.find("PACKAGE");
    const size_t dot = upper.rfind('.');
    if (at == std::string::npos || dot == std::string::npos || dot < at + 7) return {};
    return plat::Trim(std::string_view(upper).substr(at + 7, dot - at - 7));
}

CWriterSession::CWriterSession(CProgrammerApp& application, programming::ProgrammerStateBlock* stateBlock)
    : app(application), block(stateBlock) {
    if (block) block->showStatus = 1;
}

CWriterSession::~CWriterSession() {
    sequencerTexts_.reset();
    // The sequencer stays loaded for the process: the writer is let go, so that the next window
    // connects and identifies it afresh rather than finding a connection it never set up.
    if (link.funOperate && block) link.Run(seq::Op::Disconnect);
    if (!tempImagePath.empty()) CProgrammerApp::DeleteFileIfPresent(tempImagePath);
    image.Clear();
    secondOption_.clear();
    if (block) block->Clear();
    app.driverTable().SetCurrentBody(nullptr);
}

CWriterMainDlg::CWriterMainDlg(CProgrammerApp& application, programming::ProgrammerStateBlock* stateBlock)
    : CWriterSession(application, stateBlock) {
    app.mainDialog = this;
    for (const auto& [id, text] : kCaptions) texts[id] = text;
    shown[kCtlSecurityMode] = false;
    shown[1317] = false;
    shown[kCtlCheck] = false;
    shown[kCtlVerifyCodeHidden] = false;
}

CWriterMainDlg::~CWriterMainDlg() {
    // The poll's thread uses this object: it ends before the object goes (the sequencer's calls end
    // in their own time-outs).
    if (pollThread_.joinable()) pollThread_.join();
    runner.WaitForWork();
    pollDone = nullptr;
    // The shared object of the console modes is the main window again once a modal one is gone.
    if (app.mainDialog == this) app.mainDialog = app.sharedDialog != this ? app.sharedDialog : nullptr;
}

void CWriterSession::Changed() {
    if (changed) changed();
}

void CWriterSession::StatusLine(const std::string& text) {
    messages.push_back(text);
    Changed();
}

// ---- start-up ----

void CWriterSession::FindWriterFiles() {
    auto names = [](const std::string& folder) {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string root = app.programFolder();
    const std::vector<std::string> writerFw = names(plat::JoinPath(root, "WriterFW")), fw = names(plat::JoinPath(root, "FW")),
                                   lcd = names(plat::JoinPath(root, "LCDData"));
    firmwareFiles.clear();
    for (const char* prefix : {"InkpressPlus_", "InkpressPro_", "InkpressProTrimLDO_"})
        firmwareFiles[prefix] = NewestFirmwareFile(writerFw, prefix);
    for (const char* prefix : {"Tethera_Master_FW_", "Tethera_Slave_FW_"}) firmwareFiles[prefix] = NewestFirmwareFile(fw, prefix);
    for (const char* prefix : {"InkpressProLCD_", "InkpressProSClcd_", "InkpressProTrimLDOLCD_"})
        firmwareFiles[prefix] = NewestFirmwareFile(lcd, prefix);
    const auto flash = plat::ReadFileBytes(plat::JoinPath(plat::JoinPath(root, "LCDData"), "LCDDataFlash.bin"));
    lcdFlashVersion = flash ? LcdFlashVersion(*flash) : 0;
}

bool CWriterSession::Start() {
    if (!app.LoadChipMap(1)) return false;
    FindWriterFiles();
    if (!BindProgrammingLibraries(1)) return false;
    if (!app.LoadLanguages()) return false;
    std::vector<std::string> speeds;
    for (const drvtable::ProgSpeedEntry& s : app.driverTable().speeds()) speeds.push_back(s.name);
    MenuSettings settings;
    if (!BuildMainMenu(app.configPath(), [this](const std::string& t) { return app.TranslateText(t); }, speeds,
                       speedIndex, &menu, &settings)) {
        // A product configuration without its File menu cannot run: the window does not open, and
        // the host that asked for it goes on.
        HookedMessageBox(app, "Config.ini Error!", "Error", plat::MB_OK);
        return false;
    }
    if (settings.buzzer >= 0) buzzer = previousBuzzer = settings.buzzer;
    vddDetection = previousVddDetection = settings.vddDetection ? 1 : 0;
    securityMode = settings.securityMode;
    return true;
}

bool CWriterMainDlg::OnInitDialog() {
    if (!Start()) return false;
    for (const auto& [id, text] : kCaptions) texts[id] = app.TranslateText(text);
    const drvtable::DriverBody* b = body();
    texts[kCtlAutoErase] = app.TranslateText(b && b->kind == 1 && b->noDataArea ? "Erase Data Before Program"
                                                                                 : "Auto Erase Before Program");
    texts[kCtlScopeAll] = app.TranslateText(emulatedEeprom ? "Code+Option+Emulated EEPROM" : "Code+Option+Data");
    RebuildAreaTabs();
    // The Language menu: one item per language file, the current one checked.
    const std::vector<std::string> names = app.LanguageMenuTexts();
    if (names.empty()) return false;
    if (MenuNode* lang = menu.FindPopup("&Language")) {
        for (size_t i = 0; i < lang->items.size(); ++i) {
            MenuNode& item = lang->items[i];
            if (i < names.size() && item.id != 20) {
                item.text = names[i];
                item.checked = plat::IEquals(app.languages[i], app.language);
            } else {
                item.removed = true;
            }
        }
    }
    MenuNode* file = menu.FindPopup("&File");
    NodeEditor fileEditor(file);
    app.fileMenu = [this]() -> MenuEditor* {
        static thread_local std::unique_ptr<NodeEditor> editor;
        MenuNode* f = menu.FindPopup("&File");
        if (!f) return nullptr;
        editor = std::make_unique<NodeEditor>(f);
        return editor.get();
    };
    static const std::pair<int, const char*> kTips[] = {
        {kCtlBlankCheck, "Blank Check"}, {kCtlProgram, "Program"}, {kCtlErase, "Erase"},
        {kCtlVerify, "Verify"}, {kCtlLock, "Lock"}, {kCtlRead, "Read"}, {kCtlCheckId, "Check ID"},
        {kCtlSmart, "Smart Programming Setting"}, {kCtlVerifyCodeHidden, "Verify Code"}, {kCtlIcCombo, "IC"},
        {kCtlCheck, "Check"}};
    for (const auto& [id, text] : kTips) tips[id] = app.TranslateText(text);

    title.clear();
    RefreshPanel();
    texts[kCtlVerifyCodeHidden] = "N/A";
    if (file) {
        MenuNode* newPopup = file->FindPopup("New");
        NodeEditor newEditor(newPopup ? newPopup : file);
        app.RemoveUnusedNewItems(&fileEditor, newPopup ? &newEditor : nullptr);
    }
    // The recent block's place counts the New popup only where it stays: the cleanup comes first,
    // or each later rebuild of the block would be one item off and number two entries alike.
    app.UpdateRecentFileMenu(file ? &fileEditor : nullptr);
    app.setControlText = [this](int id, const std::string& text) { texts[id] = text; };
    app.UpdateCounters(0, false);
    texts[kCtlDriverVersion] = DriverVersionText();
    Show(kCtlSecurityMode, securityMode);
    started = true;
    Changed();
    return true;
}

int CWriterSession::BindProgrammingLibraries(int withWriter) {
    if (const int failed = link.Bind(app.programFolder(), withWriter != 0)) {
        app.ShowMessageById(failed, "Error", true);
        ExitRoutine();
        return 0;
    }
    if (!withWriter) return 1;
    link.initModule(block);
    // A host program hears the sequencer as it would this window, by message 0x4C8 to its window;
    // this window hears it by a call handed to its own thread; without either nobody does.
    if (app.hostWindow) sequencerTexts_ = link.SendStatusTo(app.hostWindow);
    else if (app.mainWindow)
        sequencerTexts_ = link.Listen([this](uint32_t code, const std::string& bytes) {
            Post([this, code, bytes] { OnStatusMessage(code, bytes); });
        });
    else sequencerTexts_ = link.SendStatusTo(0);
    return 1;
}

void CWriterSession::ExitRoutine() {
    // The settings go back into an existing Config.ini only: a new file without its File menu
    // key would keep the next start from opening the window.
    const std::string& config = app.configPath();
    if (plat::FileExists(config)) {
        plat::ini::WriteString(config, "Setting", "Buzzer_Sound", std::to_string(buzzer).c_str());
        plat::ini::WriteString(config, "Setting", "VDD Detection", vddDetection ? "On" : "Off");
        plat::ini::WriteString(config, "Setting", "Security Mode", securityMode ? "On" : "Off");
    }
    app.NotifyConsole(kConsoleWindowClosed);
    if (endDialog) endDialog(kDialogCancel);
}

bool CWriterMainDlg::OnExit() {
    if (!panelEnabled) {
        app.ShowMessageById(131, "Warning", true);
        return false;
    }
    ExitRoutine();
    return true;
}

// ---- the chip ----

const drvtable::DriverBody* CWriterSession::body() const {
    return app.driverTable().currentBody();
}

std::vector<std::string> CWriterSession::ChipNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : app.driverTable().entries()) names.push_back(entry.name.empty() ? name : entry.name);
    return names;
}

void CWriterSession::ResetIcState() {
    if (block) block->ResetChip();
    image.Clear();
    downloadImage_.clear();
    fileInfo_.clear();
    lockMap_.clear();
    fileComments = FileComments{};
    secondOption_.clear();
    deviceImage_.clear();
    rcData_.clear();
    areaData_.clear();
    trimData_.clear();
    icRecord_.fill(0);
    app.driverTable().SetCurrentBody(nullptr);
    hex = HexViewSetup{};
}

void CWriterSession::ResetView() {
    ResetIcState();
    processState = 0;
    processDownloaded = 0;
    app.currentFile.clear();
    RefreshPanel();
}

void CWriterSession::CommonErrorExit() { ResetView(); }

int CWriterSession::CheckRomFitsWriter() const {
    const drvtable::DriverBody* b = body();
    if (!b) return 0;
    const uint32_t optionWords = b->optionWords;
    uint32_t end = 2u * b->romWords;
    end = Align256(end) + b->eepromSize;
    end = Align256(end) + (optionWords <= 16 ? 64u : 2u * optionWords);
    if (uint64_t(end) + 2 > 0x1F0000u) return 0;
    if (block && block->writerModel != 0 && b->extraSize > 0x200000u) return 0;
    return 1;
}

int CWriterSession::CheckWriterSupportsIc() {
    const drvtable::DriverBody* b = body();
    if (!b || !block) return 1;
    const int32_t firmware = block->firmwareVersion;
    const uint8_t code = b->powerOnKey, c = b->bodyClass;
    bool ok = true;
    int message = 161;
    switch (block->writerModel) {
    case 1:
        // The Plus model's first firmware took only a few OTP kinds; 2 to 9 none.
        if (firmware <= 9 && code == 14) ok = false;
        else if (firmware >= 2 && firmware <= 9) ok = false;
        else if (firmware <= 1) ok = b->kind == 1 && (code == 0 || code == 1 || code == 9);
        break;
    case 0:
        if (code == 14) ok = false, message = 191;
        break;
    case 5:
        if (c == 21 || c == 29 || (c >= 30 && c <= 32)) ok = false, message = 191;
        break;
    default: break;
    }
    if (ok) return 1;
    Post([this, message] { app.ShowMessageById(message, "Error", true); });
    return 0;
}

void CWriterSession::CreateIcBuffers(const drvtable::DriverBody& b) {
    image.Clear();
    image.SetArea(Area::Program, 2u * b.romWords, 0);
    const uint32_t optionSize = OptionBufferSize(b);
    image.SetArea(Area::Option, optionSize, 0);
    secondOption_.assign(optionSize, 0);
    codeEditMode = b.optionWords && b.eepromAddress == 0x40000000u ? 1 : 0;
    rcTrimState = RcTrimStateOf(b);
    image.SetArea(Area::Data, b.eepromSize, b.eepromBlank);
    image.SetArea(Area::Voice, b.extraSize, 0xFF);
    if (block) {
        image.ToStateBlock(*block);
        block->secondOptionBuffer = secondOption_.empty() ? nullptr : secondOption_.data();
    }
}

int CWriterSession::LoadIc(const std::string& chip, bool cont) {
    // In Security Mode the writer's LCD data is sent again for each chip chosen; its result does
    // not stop the load.
    if (securityMode) SendWriterLcdData(1, 10);
    shown[kCtlBootloader] = true;
    Enable(kCtlBootloader, false);
    choices.bootloader = false;
    continueDownload = cont ? 1 : 0;
    if (busy) return 1;
    return LoadIcNow(chip, cont);
}

int CWriterSession::LoadIcNow(const std::string& chip, bool cont) {
    continueDownload = cont ? 1 : 0;
    vq58 = plat::IEquals(chip, "VQ58") ? 1 : 0;
    app.setupDone = 0;
    ResetIcState();
    lowVoltage = 0;
    processState = 0;
    idCodeEnabled = idCodeLength = 0;
    idCode.clear();
    std::unique_ptr<drvtable::DriverBody> loaded = app.driverTable().LoadBody(chip);
    if (!loaded) {
        app.ShowMessageById(117, "Error", true);
        CommonErrorExit();
        return 0;
    }
    const drvtable::DriverBody& b = *loaded;
    const size_t n = std::min(b.name.size(), size_t(15));
    std::copy_n(b.name.begin(), n, icRecord_.begin());
    app.driverTable().SetCurrentBody(std::move(loaded));
    if (block) block->icRecord = icRecord_.data();

    sipFlag = IsSipChip(b) ? 1 : 0;
    drvtable::DriverBody& current = const_cast<drvtable::DriverBody&>(*body());
    if (!voltagePackage && packageChosen && rememberedIc == b.name) {
        newIc = 0;
        if (b.ldoTrim) current.selectedLdoPackage = uint32_t(packagePosition);
        else {
            current.selectedPackage = uint32_t(packagePosition);
            lowVoltage = 0;
        }
    } else {
        packageChosen = 0;
        rememberedIc = b.name;
        newIc = 1;
    }
    if (!CheckWriterSupportsIc()) {
        CommonErrorExit();
        return 0;
    }
    RememberChipSettings(b.name);
    if (!SelectIcProcess(b.name, 0, {})) {
        app.ShowMessageById(129, "Error", true);
        CommonErrorExit();
        return 0;
    }
    if (!CheckRomFitsWriter()) {
        app.ShowMessageById(160, "Error", true);
        CommonErrorExit();
        return 0;
    }
    if (b.kind == 6 || b.kind == 7) return 2;  // the RFID and P-Timer windows take these chips
    CreateIcBuffers(b);
    if ((b.bodyClass < 15 || b.bodyClass > 18) && b.bodyClass != 21 && b.bodyClass != 27)
        WriteIdentificationCode(image.area(Area::Option), image.areaSize(Area::Option), b,
                                FirmwareIdentificationCode(block ? block->firmwareVersion : 0));
    ApplyVoltageCode(lowVoltage);
    ConfigureImageBuilder();
    if (!PrepareDeviceImage(0)) {
        app.ShowMessageById(106, "Error", true);
        CommonErrorExit();
        return 0;
    }
    image.dataRecordSeen = b.eepromSize != 0 ? 1 : 0;
    app.currentFile = vq58 ? b.name + ".V58" : b.name + DefaultSaveExtension(int(b.kind), b.noDataArea != 0);
    RefreshPanel();
    RefreshChecksums();
    // The writer on line learns the chosen chip's process settings at once; without one (or for a
    // file, whose own download follows) nothing is sent, so a missing writer never resets the view.
    if (cont && writerInitialised && connectionStatus == 0 && block && block->runMode == 0)
        StartWork([this] { return DownloadProcessSettings(); });
    return 1;
}

int CWriterSession::SelectIcProcess(const std::string& chip, int areaFlags, const std::string& chipLabel) {
    // A system-in-package chip goes on as a plain one: the slave's selection is not here.
    sipError = -1;
    auto init = reinterpret_cast<ddfmaker::exports::InitialAreaInfoFn>(link.ddfEntries["InitialAreaInfo"]);
    if (!init) return 0;
    return init(chip.c_str(), areaFlags, softwareDebug, 0, chipLabel.c_str());
}

bool CWriterSession::FindParamValue(const std::string& name, int* value) {
    auto info = reinterpret_cast<ddfmaker::exports::GetParamInfoFn>(link.ddfEntries["GetParamInfo"]);
    if (!info) return false;
    int index = -1;
    // The builder's parameter list is finite; the bound keeps a builder that never ends it from
    // holding the window.
    for (int guard = 0; guard < 100000; ++guard) {
        char text[100] = {};
        int v = 0;
        const int before = index;
        if (!info(text, int(sizeof text), &v, &index, 1) || index == before) return false;
        if (plat::IEquals(text, name)) {
            *value = v;
            return true;
        }
    }
    return false;
}

void CWriterSession::ApplyVoltageCode(int store) {
    const drvtable::DriverBody* b = body();
    if (!b) return;
    uint8_t* option = image.area(Area::Option);
    const uint32_t optionSize = image.areaSize(Area::Option);
    const uint8_t c = b->bodyClass;
    int word = 30, bit = 8;
    if (c >= 15 && c <= 18) word = 3, bit = 3;
    else if (c == 19 || c == 20 || c == 28 || c == 29 || (c >= 30 && c <= 32)) word = 56, bit = 1;
    else if (c >= 22 && c <= 26) word = 8, bit = 1;
    const bool applies = word != 30 || optionSize > 32;
    if (option && applies && uint32_t(2 * word + 1) < optionSize) {
        uint16_t w = uint16_t(option[2 * word] | option[2 * word + 1] << 8);
        w = store ? uint16_t(w | 1u << bit) : uint16_t(w & ~(1u << bit));
        option[2 * word] = uint8_t(w);
        option[2 * word + 1] = uint8_t(w >> 8);
    }
    if (!store) return;
    const uint16_t value = VoltageCodeValue(b->powerFlags & 0x0F);
    auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    if (value > 0x700 || !modify) return;
    modify(plat::StrPrintf("ProgramVDD=%04d", value).c_str(), 1);
    modify(plat::StrPrintf("VerifyVDD=%04d", value).c_str(), 1);
}

int CWriterSession::ReadDeviceVoltages() {
    int v = 0;
    if (FindParamValue("ProgramVDD", &v)) programVdd = uint16_t(v);
    if (FindParamValue("VerifyVDD", &v)) verifyVdd = uint16_t(v);
    return (programVdd >> 8) == 5 && (programVdd >> 8) == (verifyVdd >> 8) ? 1 : 0;
}

void CWriterSession::ConfigureImageBuilder() {
    auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    const drvtable::DriverBody* b = body();
    if (!modify || !b) return;
    auto write = [&](const std::string& text) { modify(text.c_str(), 1); };
    int v = 0;
    if (FindParamValue("BodyPropertyFlag", &v)) {
        write(plat::StrPrintf("BodyPropertyFlag=%d", BodyPropertyFlagValue(v, buzzer)));
        write(plat::StrPrintf("PROMwidth=%d", int(b->romWidth)));
    }
    if (FindParamValue("BodyPropertyFlag2", &v)) write(plat::StrPrintf("BodyPropertyFlag2=%d", sipFlag ? v | 2 : v));
    if (FindParamValue("BodyPropertyFlag3", &v))
        write(plat::StrPrintf("BodyPropertyFlag3=%d", lockProtection ? v & 0x7F : v | 0x80));
    if (securityMode) {
        int size = 0, flash0 = 0, flash = 0;
        FindParamValue("DataSize1", &size);
        FindParamValue("DataAddrInFlash0", &flash0);
        if (auto setIni = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(link.ddfEntries["ModifyINIValue"]))
            setIni(16, flash0 - size, 0);
        write("DataAddrInFlash1=0X10000");
        for (int k = 2; k <= 4; ++k) {
            const std::string key = "DataAddrInFlash" + std::to_string(k);
            flash = 0;
            FindParamValue(key, &flash);
            write(plat::StrPrintf("%s=%d", key.c_str(), flash - size));
        }
        write("DeviceName=VQ128");
    }
}

bool CWriterSession::BuildDeviceBlocks(const drvtable::DriverBody& b, int package, const uint8_t* option,
                                       uint32_t optionBytes, DeviceBlocks* out) {
    using namespace ddfmaker::exports;
    auto getArea = reinterpret_cast<GetAreaDataFn>(link.ddfEntries["GetAreaData"]);
    auto releaseArea = reinterpret_cast<ReleaseAreaDataFn>(link.ddfEntries["ReleaseAreaData"]);
    if (!getArea || !releaseArea || !block) return false;
    const auto [words, bytes] = BuilderOptions(option, optionBytes);
    uint8_t *device = nullptr, *rc = nullptr, *area = nullptr;
    int deviceLength = 0, rcLength = 0, areaLength = 0;
    const int model = block->writerModel;
    if (!getArea(&device, &deviceLength, &rc, &rcLength, &area, &areaLength, package, words, bytes,
                 int(b.timeTableBit0), model, softwareDebug, model == 0 ? 1 : 0, icSetup))
        return false;
    auto copy = [](const uint8_t* from, int length) {
        return from && length > 0 ? std::vector<uint8_t>(from, from + length) : std::vector<uint8_t>();
    };
    out->device = copy(device, deviceLength);
    out->rc = copy(rc, rcLength);
    out->area = copy(area, areaLength);
    releaseArea(&device, &rc, &area);
    return true;
}

int CWriterSession::PrepareDeviceImage(int keepRcData) {
    using namespace ddfmaker::exports;
    auto getTrim = reinterpret_cast<GetTrimDataFn>(link.ddfEntries["GetTrimData"]);
    auto releaseTrim = reinterpret_cast<ReleaseTrimDataFn>(link.ddfEntries["ReleaseTrimData"]);
    auto modify = reinterpret_cast<ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    const drvtable::DriverBody* b = body();
    if (!link.ddfEntries["GetAreaData"] || !link.ddfEntries["ReleaseAreaData"] || !getTrim || !releaseTrim || !b ||
        !block)
        return 0;
    int funcMap = 0;
    if (!icLockDetection && modify && FindParamValue("FuncMap", &funcMap))
        modify(plat::StrPrintf("FuncMap=%d", funcMap & ~0x10).c_str(), 1);
    const int package = int(b->ldoTrim ? b->selectedLdoPackage : b->selectedPackage);
    DeviceBlocks made;
    const bool ok = BuildDeviceBlocks(*b, package, image.area(Area::Option), image.areaSize(Area::Option), &made);
    auto keep = [](std::vector<uint8_t>& to, std::vector<uint8_t>&& from, programming::DataArea& field) {
        to = std::move(from);
        field = {to.empty() ? nullptr : to.data(), int32_t(to.size())};
    };
    const int model = block->writerModel;
    if (ok) {
        keep(deviceImage_, std::move(made.device), block->deviceDescription);
        const bool rcWanted = keepRcData || model != 0 || block->firmwareVersion > 2566;
        keep(rcData_, rcWanted ? std::move(made.rc) : std::vector<uint8_t>(), block->rcCalibration);
        keep(areaData_, std::move(made.area), block->generalBuffer);
    }
    trimData_.clear();
    if (!ok) return 0;
    const auto [option, optionBytes] = BuilderOptions(image.area(Area::Option), image.areaSize(Area::Option));
    uint8_t* trim = nullptr;
    int trimLength = 0;
    const int trimOk = getTrim(option, optionBytes, &trim, &trimLength);
    if (trimOk) {
        if (trim && trimLength > 0) trimData_.assign(trim, trim + trimLength);
        releaseTrim(&trim);
    }
    return trimOk;
}

int CWriterSession::PrepareSlaveImage(const drvtable::DriverBody& b, const uint8_t* option, uint32_t optionBytes,
                                      int noDownload) {
    if (!block || !BuildDeviceBlocks(b, int(b.selectedPackage), option, optionBytes, &slaveBlocks)) return 0;
    const int model = block->writerModel;
    if (model == 0 && block->firmwareVersion <= 2566) slaveBlocks.rc.clear();
    auto put = [](std::vector<uint8_t>& v) {
        return programming::DataArea{v.empty() ? nullptr : v.data(), int32_t(v.size())};
    };
    block->deviceDescription = put(slaveBlocks.device);
    block->rcCalibration = put(slaveBlocks.rc);
    block->generalBuffer = put(slaveBlocks.area);
    if (noDownload) return 1;
    using seq::Data;
    for (Data kind : {Data::DeviceDescription, Data::RcCalibration, Data::LockMap, Data::FileInformation}) {
        const programming::DataArea& a = kind == Data::DeviceDescription ? block->deviceDescription
                                         : kind == Data::RcCalibration   ? block->rcCalibration
                                         : kind == Data::LockMap         ? block->partialLockMap
                                                                         : block->fileInformation;
        if (!a.present()) continue;
        if (link.Run(seq::Download(kind, model == 0 ? 1 : 0))) return 0;
    }
    return 1;
}

// ---- panel ----

void CWriterMainDlg::RebuildAreaTabs() {
    areaList.fill(0);
    size_t n = 0;
    if (image.areaSize(Area::Program)) areaList[n++] = kAreaCode;
    if (image.areaSize(Area::Option)) areaList[n++] = kAreaOption;
    if (image.areaSize(Area::Data)) areaList[n++] = kAreaData;
    if (image.areaSize(Area::Voice)) areaList[n++] = kAreaVoice;
    const drvtable::DriverBody* b = body();
    tabs.clear();
    for (int kind : areaList) {
        if (kind == kAreaEnd) break;
        const char* name = kind == kAreaCode     ? "Code"
                           : kind == kAreaOption ? "Option"
                           : kind == kAreaData   ? (emulatedEeprom ? "Emulated EEPROM" : "Data")
                                                 : (b && b->noDataArea ? "Data" : "Voice");
        tabs.push_back(app.TranslateText(name));
    }
    Show(kCtlLockLegend, true);
    OnAreaTabChanged(0);
}

std::vector<std::pair<uint32_t, uint32_t>> CWriterMainDlg::GetLockRanges() const {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const drvtable::DriverBody* b = body();
    const uint8_t* option = image.area(Area::Option);
    const uint32_t optionSize = image.areaSize(Area::Option);
    if (!b || !option) return ranges;
    for (const drvtable::PartialLockRange& r : b->partialLock) {
        const uint32_t at = 2u * r.first;
        if (at + 1 >= optionSize) continue;
        const uint16_t word = uint16_t(option[at] | option[at + 1] << 8);
        if (word >> (r.second & 31) & 1) ranges.emplace_back(r.start * 256u, r.end * 256u + 255u);
    }
    return ranges;
}

void CWriterMainDlg::OnAreaTabChanged(int index) {
    selectedTab = index;
    HexViewSetup v;
    const drvtable::DriverBody* b = body();
    v.readOnly = b && b->flagBit7;
    const int kind = index >= 0 && index < int(areaList.size()) ? areaList[size_t(index)] : kAreaEnd;
    switch (kind) {
    case kAreaCode:
        v.wordView = true;
        v.unitSize = 2;
        v.unitsPerRow = 8;
        v.data = image.area(Area::Program);
        v.length = int(image.areaSize(Area::Program));
        if (b && !b->partialLock.empty() && image.areaSize(Area::Option)) {
            v.highlights = GetLockRanges();
            if (v.highlights.size() > kMaxHighlightRanges) v.highlights.resize(kMaxHighlightRanges);
        }
        break;
    case kAreaOption: {
        const uint32_t size = image.areaSize(Area::Option);
        v.data = image.area(Area::Option);
        v.length = int(fullRangeOption ? size : size == 128 ? 128 : std::min<uint32_t>(size, 32));
        break;
    }
    case kAreaData:
        v.unitSize = emulatedEeprom ? 2 : 1;
        v.showChars = true;
        v.addressDigits = emulatedEeprom ? 4 : 6;
        v.unitsPerRow = 8;
        v.whiteOnBlack = true;
        v.data = image.area(Area::Data);
        v.length = int(image.areaSize(Area::Data));
        break;
    case kAreaVoice:
        v.showChars = true;
        v.addressDigits = 6;
        v.unitsPerRow = 8;
        v.whiteOnBlack = true;
        v.data = image.area(Area::Voice);
        v.length = int(image.areaSize(Area::Voice));
        break;
    default:
        break;
    }
    hex = std::move(v);
    Changed();
}

void CWriterMainDlg::SetTitleSuffix(const std::string& suffix) {
    title = suffix.empty() ? app.swName() : app.swName() + "  -  " + suffix;
}

std::string CWriterMainDlg::WriterName(bool trimLdo, int model) const {
    if (model < 0) model = block ? block->writerModel : 9;
    if (model == 0) return "Inkpress";
    if (model == 1) return "Inkpress plus";
    if (model == 3)
        return !block || block->writerPurpose != 256 ? "???"
               : block->writerType == 1              ? "InkpressProSC"
               : trimLdo                             ? "InkpressProTrimLDO"
                                                     : "InkpressPro";
    return model == 5 ? "Tethera" : "???";
}

std::string CWriterMainDlg::DriverVersionText() const {
    const drvtable::CDriverTable& t = app.driverTable();
    if (t.tag().empty()) return plat::StrPrintf("DRV: %08d-%04d ", int(t.major()), int(t.minor()));
    return plat::StrPrintf("DRV: %08d-%04d_%s ", int(t.major()), int(t.minor()), t.tag().c_str());
}

void CWriterSession::RefreshChecksums() {
    if (!block) return;
    const drvtable::DriverBody* b = body();
    const ImageView view = View();
    const ChecksumRules rules = ChecksumRules::Of(b);
    const int scope = ChosenScope();
    texts[kCtlChecksum] = plat::StrPrintf("%04XH", unsigned(Checksum(view, rules, scope)));
    const bool voice = b && plat::IEquals(b->name, "Voice");
    Enable(kCtlVerifyCode, !voice);
    texts[kCtlVerifyCode] = voice ? "" : plat::StrPrintf("%04XH", unsigned(VerifyCode(view, rules, scope)));
    Changed();
}

int CWriterSession::ChosenScope() const {
    const int mode = block ? block->runMode : 0;
    if (mode != 0 && mode != 1) return kScopeAll;
    return choices.scope ? choices.scope : kScopeAll;
}

void CWriterMainDlg::OnChecksumScope(int scope) {
    choices.scope = scope;
    RefreshChecksums();
}

void CWriterMainDlg::OnBootloader(bool on) {
    if (busy) return;
    choices.bootloader = on;
    RefreshChecksums();
}

void CWriterMainDlg::RefreshPanel() {
    const int mode = block ? block->runMode : 0;
    if (mode == 2 || mode == 3) {
        RefreshChecksums();
        return;
    }
    UpdateMenuState();
    RebuildAreaTabs();
    UpdateCheckBoxes();
    icList.clear();
    icSelected = -1;
    if (const drvtable::DriverBody* b = body()) {
        icList.push_back(plat::IEquals(b->name, "voice") ? "Voice Data" : b->name);
        icSelected = 0;
        if (const drvtable::ChipEntry* e = app.driverTable().FindEntry(b->name))
            for (const std::string& other : e->alternatives) icList.push_back(other);
    }
    texts[kCtlIcText] = "";
    texts[kCtlVerifyCodeHidden] = "N/A";
    UpdateChecksumScope();
    SetTitleSuffix("");
    UpdateOperationButtons(busy != 0);
    Changed();
}

void CWriterMainDlg::UpdateOperationButtons(bool isBusy) {
    const int mode = block ? block->runMode : 0;
    if (mode == 2 || mode == 3 || app.mainDialog != this) return;
    panelEnabled = !isBusy;
    UpdateMenusWhileBusy(isBusy);
    const drvtable::DriverBody* b = body();
    const bool allowed = !securityMode || engineeringMode;
    const bool ic = b != nullptr;
    const uint32_t kind = b ? b->kind : 0;
    const bool set = processState == 1;
    const bool voiceEntry = b && plat::IEquals(b->name, "Voice");
    const bool idle = !isBusy;
    Enable(kCtlBlankCheck, allowed && idle && ic && kind != 4 && kind != 5);
    Enable(kCtlProgram, allowed && idle && set);
    Enable(kCtlVerify, allowed && idle && set);
    Enable(kCtlLock, allowed && idle && ic && kind != 4 && kind != 5 && !voiceEntry && !uploadProtected);
    Enable(kCtlErase, allowed && idle && ic && (kind == 2 || kind == 3 || kind == 4));
    Enable(kCtlRead, allowed && idle && !uploadProtected);
    Enable(kCtlSmart, idle && processDownloaded && processState != 2);
    Enable(kCtlAutoUpload, idle && !uploadProtected);
    Enable(kCtlAutoErase, idle && set && ic && (kind == 2 || kind == 3 || b->noDataArea));
    Enable(kCtlCheckId, idle && !uploadProtected && ic && kind == 1 && !b->noDataArea);
    Enable(kCtlIcCombo, idle && processDownloaded);
    Enable(kCtlDriverGroup, idle);
    Enable(kCtlCheck, idle);
    Enable(kCtlReset, idle);
    const bool code = ic && b->romWords != 0;
    const bool option = ic && b->optionWords != 0;
    Enable(kCtlScopeCode, idle && processDownloaded && code);
    Enable(kCtlScopeCodeOption, idle && processDownloaded && code && option);
    Enable(kCtlScopeAll, idle && processDownloaded && ic && (b->eepromSize != 0 || b->extraSize != 0));
    Enable(kCtlBootloader, processDownloaded && idle && code);
}

void CWriterMainDlg::UpdateCheckBoxes() {
    const drvtable::DriverBody* b = body();
    choices.autoUpload = b && !uploadProtected;
    const uint32_t kind = b ? b->kind : 0;
    choices.autoErase = b && (kind == 2 || kind == 3 || b->noDataArea) &&
                        (processState != 2 || app.eraseBeforeProgram);
    const bool voiceOnly = b && b->extraSize && !b->eepromSize && !b->noDataArea;
    texts[kCtlScopeAll] = app.TranslateText(voiceOnly        ? "Code+Option+Voice"
                                            : emulatedEeprom ? "Code+Option+Emulated EEPROM"
                                                             : "Code+Option+Data");
}

void CWriterMainDlg::UpdateChecksumScope() {
    const drvtable::DriverBody* b = body();
    choices.scope = 0;
    if (!b) {
        // Neither sum stays from an image no longer there.
        texts[kCtlChecksum] = texts[kCtlVerifyCode] = "";
        return;
    }
    choices.scope = b->eepromSize || b->extraSize ? kScopeAll
                    : b->optionWords               ? kScopeProgramOption
                                                   : kScopeProgram;
}

void CWriterMainDlg::UpdateMenuState() {
    const drvtable::DriverBody* b = body();
    auto gray = [&](int id, bool on) {
        if (MenuNode* n = menu.Find(id)) n->enabled = !on;
    };
    auto grayPopup = [&](const char* caption, bool on) {
        if (MenuNode* n = menu.FindPopup(caption)) n->enabled = !on;
    };
    const bool file = !app.currentFile.empty();
    gray(kCmdSave, !file);
    gray(kCmdSaveAs, !file);
    gray(kCmdExportHex, !file);
    gray(kCmdFusesheet, !file);
    gray(kCmdCodeEdit, b && b->flagBit7);
    gray(kCmdLockedChecksum, !file || (b && b->timeTableKey == 5));
    if (MenuNode* n = menu.Find(kCmdSupportedChips)) {
        n->enabled = plat::FileExists(SupportedChipListPath(app));
        n->tip = n->enabled ? std::string() : app.TranslateText("The supported MCU list is not installed in the Manual folder.");
    }
    const bool noWriter = !writerInitialised || writerInitialising;
    const int model = block ? block->writerModel : 9;
    // The firmware a chip asks for depends on the chip: it is weighed again for the current one.
    if (writerInitialised) firmwareAccepted = FirmwareAccepted() ? 1 : 0;
    if (noWriter) {
        for (int id : {int(kCmdSelectIc), int(kCmdOpenAndDownload), int(kCmdDownload), int(kCmdUpload),
                       int(kCmdSelectPackage), int(kCmdIdCode), int(kCmdLockUpload), int(kCmdLockedChecksum)})
            gray(id, true);
        grayPopup("Download Setting", true);
        grayPopup("Buzzer", true);
    } else {
        gray(kCmdSelectIc, securityMode);
        gray(kCmdOpenAndDownload, false);
        gray(kCmdDownload, (securityMode && !engineeringMode) || !firmwareAccepted);
        gray(kCmdUpload, !UploadAllowed());
        gray(kCmdSelectPackage, model == 5);
        gray(kCmdIdCode, false);
        gray(kCmdLockUpload, false);
        grayPopup("Download Setting", false);
        grayPopup("Buzzer", model != 5 && securityMode);
        grayPopup("VDD Detection", model != 5 && securityMode);
        grayPopup("Security Mode", model == 5);
        grayPopup("LCM", model == 5 || !file || securityMode);
    }
    if (MenuNode* n = menu.Find(kCmdLockUpload)) n->checked = lockUpload != 0;
    for (int id = kCmdBuzzerGreat; id <= kCmdBuzzerMute; ++id)
        if (MenuNode* n = menu.Find(id)) n->checked = id - kCmdBuzzerGreat == 3 - buzzer;
    if (MenuNode* n = menu.Find(kCmdBuzzerAlert)) n->checked = buzzer == 0;
    if (MenuNode* n = menu.Find(kCmdVddOn)) n->checked = vddDetection != 0;
    if (MenuNode* n = menu.Find(kCmdVddOff)) n->checked = vddDetection == 0;
    if (MenuNode* n = menu.Find(kCmdSecurityOn)) n->checked = securityMode;
    if (MenuNode* n = menu.Find(kCmdSecurityOff)) n->checked = !securityMode;
    if (MenuNode* n = menu.Find(kCmdLcmDefault)) n->checked = displayFlags == 0x1F;
    for (int i = 0; i < 4; ++i)
        if (MenuNode* n = menu.Find(kCmdFirstSpeed + i)) {
            n->checked = i == speedIndex;
            n->enabled = i < 2;
        }
}

void CWriterMainDlg::UpdateMenusWhileBusy(bool isBusy) {
    auto setAll = [&](bool on) {
        for (int id : {int(kCmdSelectIc), int(kCmdRfid), int(kCmdPTimer), int(kCmdOpen), int(kCmdOpenAndDownload),
                       int(kCmdDownload), int(kCmdUpload), int(kCmdSave), int(kCmdSaveAs), int(kCmdExportHex),
                       int(kCmdSelectPackage), int(kCmdConvertToDip), int(kCmdLockUpload), int(kCmdCodeEdit),
                       int(kCmdFusesheet), int(kCmdFwUpdate), int(kCmdLockedChecksum)})
            if (MenuNode* n = menu.Find(id)) n->enabled = on;
        for (int k = 0; k < int(kMaxRecentFiles); ++k)
            if (MenuNode* n = menu.Find(kFirstRecentCommand + k)) n->enabled = on;
        for (int k = 0; k < kMaxLanguageCommands; ++k)
            if (MenuNode* n = menu.Find(kFirstLanguageCommand + k)) n->enabled = on;
        if (MenuNode* n = menu.FindPopup("Download Setting")) n->enabled = on;
    };
    if (isBusy) {
        setAll(false);
        return;
    }
    // Afterwards every entry is open again as far as the menu's own rules let it.
    setAll(true);
    UpdateMenuState();
}

// ---- commands ----

void CWriterMainDlg::OnProgrammingSpeed(int command) {
    if (command - kCmdFirstSpeed == speedIndex) return;
    speedIndex = command - kCmdFirstSpeed;
    processState = 0;
    RefreshPanel();
    plat::MessageBox("You need to execute 'Menu/File/Download' to download your setting to writer", "Warning",
                     plat::MB_OK);
}

void CWriterMainDlg::OnLanguage(int command) {
    if (!app.ChooseLanguageCommand(command)) return;
    for (const auto& [id, text] : kCaptions) texts[id] = app.TranslateText(text);
    MenuSettings ignored;
    std::vector<std::string> speeds;
    for (const drvtable::ProgSpeedEntry& s : app.driverTable().speeds()) speeds.push_back(s.name);
    MenuNode rebuilt;
    if (BuildMainMenu(app.configPath(), [this](const std::string& t) { return app.TranslateText(t); }, speeds,
                      speedIndex, &rebuilt, &ignored)) {
        menu = std::move(rebuilt);
        const std::vector<std::string> names = app.LanguageMenuTexts();
        if (MenuNode* lang = menu.FindPopup("&Language"))
            for (size_t i = 0; i < lang->items.size(); ++i) {
                MenuNode& item = lang->items[i];
                if (i < names.size() && item.id != 20) {
                    item.text = names[i];
                    item.checked = item.id == command;
                } else {
                    item.removed = true;
                }
            }
        if (MenuNode* file = menu.FindPopup("&File")) {
            NodeEditor editor(file);
            MenuNode* newPopup = file->FindPopup("New");
            NodeEditor newEditor(newPopup ? newPopup : file);
            app.RemoveUnusedNewItems(&editor, newPopup ? &newEditor : nullptr);
            app.UpdateRecentFileMenu(&editor);
        }
    }
    RefreshPanel();
    texts[kCtlDriverVersion] = DriverVersionText();
    Changed();
}

void CWriterMainDlg::OnLockUpload() {
    lockUpload = lockUpload ? 0 : 0xFF;
    UpdateMenuState();
    Changed();
}

void CWriterMainDlg::OnBuzzer(int command) {
    if (block && block->writerType == 1) {
        plat::MessageBox("Buzzer functions are only for InkpressPro Firmware V010D or later version!", "Error",
                         plat::MB_OK);
        return;
    }
    previousBuzzer = buzzer;
    buzzer = command == kCmdBuzzerAlert ? 0 : 3 - (command - kCmdBuzzerGreat);
    UpdateMenuState();
    Changed();
}

void CWriterMainDlg::OnVddDetection(int command) {
    previousVddDetection = vddDetection;
    vddDetection = command == kCmdVddOn ? 1 : 0;
    UpdateMenuState();
    Changed();
}

bool CWriterMainDlg::OnSecurityMode(bool on) {
    securityMode = on;
    Show(kCtlSecurityMode, on);
    UpdateMenuState();
    Changed();
    if (!block || !link.funOperate || link.Run(seq::Op::VersionEx) != 0) return false;
    // The SC firmware is the security mode's.
    const bool securityFirmware = block->writerType == 1;
    if (securityFirmware == on) return false;
    plat::MessageBox(app.TranslateText(on ? "The current FW not apply for security mode, please turn off security mode or "
                                            "update the corresponding FW!"
                                          : "The current FW not apply for non-security mode, please turn on security mode "
                                            "or update the corresponding FW!"),
                     app.TranslateText("Warning"), plat::MB_OK | plat::MB_ICONWARNING);
    return true;
}

void CWriterMainDlg::OnMovedFunctionKey() {
    messages.push_back("This function has been moved to the background, please use \"Shift + Ctrl + Alt + T\"!");
    Changed();
}

bool CWriterMainDlg::OnPollKey() { return !autoConnect && link.funOperate && TryStartPoll(); }

// ---- the status timer ----

void CWriterMainDlg::StopStatusTimer() {
    pollsStopped_ = true;
    // A poll that runs is waited for, however long the writer takes to answer it: the operation
    // never talks to the writer beside it.
    // The poll's sequencer sends its texts to this thread's window and waits for them to be taken:
    // a remote command that runs on the window's thread takes them while it waits.
    while (pollRunning_) {
        plat::PumpMessages(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CWriterMainDlg::StartStatusTimer() { pollsStopped_ = false; }

bool CWriterMainDlg::OnResetCounters() {
    if (plat::MessageBox(app.TranslateText(LoadString(41)), app.TranslateText("Warning"),
                         plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
        return false;
    app.UpdateCounters(2, false);
    return true;
}

bool CWriterMainDlg::IsMainDialog() const { return app.mainDialog == this; }

int CWriterMainDlg::StartWork(std::function<int()> worker) { return runner.StartWork(std::move(worker)); }

int CWriterMainDlg::SendWriterLcdData(int mode, int value) { return runner.SendWriterLcdData(mode, value); }

int CWriterMainDlg::DownloadProcessSettings() { return runner.DownloadProcessSettings(); }

bool CWriterMainDlg::StatusTimerWanted() const {
    const int mode = block ? block->runMode : 0;
    return (mode == 0 || mode == 1) && autoConnect && link.funOperate;
}

bool CWriterMainDlg::TryStartPoll() {
    // No poll while an operation talks to the writer.
    if (pollsStopped_) return false;
    bool expected = false;
    if (!pollRunning_.compare_exchange_strong(expected, true)) return false;
    // The last poll's thread has ended its work; it is joined before the next one starts.
    if (pollThread_.joinable()) pollThread_.join();
    pollThread_ = std::thread([this] { PollWriter(); });
    return true;
}

void CWriterMainDlg::PollWriter() {
    // Runs on the poll's own thread: it talks to the writer and notes what the window shows, which
    // ApplyPoll takes over on the window's thread.
    PollOutcome out;
    if (block && link.funOperate) {
        link.Run(seq::Op::WriterStatus);
        if (block->writerState == 1) {
            out.reset = true;
            block->firmwareVersion = 0;
            block->writerModel = 9;
            link.Run(seq::Op::Disconnect);
            const int status = connectionStatus;
            block->showStatus = status == 0 ? 1 : 0;
            const int model = link.Run(seq::Op::Connect);
            block->showStatus = 1;
            const int check = model == 1 || model == 3 || model == 5 ? CheckWriterFirmware(model) : 0;
            if (check == 2 || check == 3) {
                out.status = check == 2 ? 3 : 5;
                if (out.status != status) {
                    if (check == 2) app.SendStatusById(1, " (SID-02)", true, app.mainWindow);
                    else app.SendStatusById(153, "", true, app.mainWindow);
                }
                out.changed = out.status != status;
                link.Run(seq::Op::Disconnect);
            } else if (link.Run(seq::Op::WriterStatus), block->writerState == 0) {
                app.SendStatusById(31, "", true, app.mainWindow);
                out.status = 0;
                link.Run(seq::Op::VersionEx);
                // The writer information: its firmware word and whether it is the trim-LDO variant.
                uint8_t info[8] = {};
                const programming::DataArea kept = block->generalBuffer;
                block->generalBuffer = {info, 8};
                const bool infoRead = link.Run(seq::Op::DeviceInfo) == 0;
                block->generalBuffer = kept;
                const int32_t w = infoRead ? (info[2] | info[3] << 8) : block->firmwareVersion;
                const bool trimLdo = infoRead && info[3] == 3;
                out.writerCode = uint32_t(w);
                out.scWriter = block->writerType == 1;
                const std::string writerName = WriterName(trimLdo, model);
                const char* name = writerName.c_str();
                out.label = block->minimumVersion
                                ? plat::StrPrintf("F/W: %s %04X_%02X", name, unsigned(w), block->minimumVersion)
                                : plat::StrPrintf("F/W: %s %04X", name, unsigned(w));
                const int corrected = ClassifyWriter(model, block->firmwareVersion);
                block->writerModel = corrected;
                out.initialised = corrected == 0 || corrected == 1 || corrected == 5 ||
                                  (corrected == 3 && block->writerPurpose == 256);
                if (out.initialised && (corrected == 3 || corrected == 5)) {
                    // The writer's identification bytes: the last 20 of its information block.
                    std::vector<uint8_t> block15(312, 0);
                    const programming::DataArea kept15 = block->writerInformation;
                    block->writerInformation = {block15.data(), 312};
                    if (link.Run(seq::Upload(seq::Data::WriterInformation)) == 0)
                        std::copy(block15.begin() + 292, block15.end(), out.serial.begin());
                    block->writerInformation = kept15;
                }
                if (!out.initialised)
                    out.unsupported = app.TranslateText(model == 6 ? LoadString(32874) : LoadString(141));
                out.changed = true;
            } else {
                out.status = model == 0 ? 2 : model == 1 || model == 3 || model == 5 ? 4 : 1;
                const char* suffix = out.status == 2 ? " (SID-01)" : out.status == 4 ? " (SID-02)" : "";
                // A repeated failure stays silent.
                if (out.status != status) app.SendStatusById(1, suffix, true, app.mainWindow);
                out.changed = out.status != status;
                link.Run(seq::Op::Disconnect);
            }
        } else if (block->writerState == 3) {
            block->writerModel = 9;
            out.reset = true;
            out.changed = true;
        }
    }
    {
        std::lock_guard lock(pollMutex_);
        pending_ = out;
        pollPending_ = true;
    }
    // Told while still marked running, so that nobody destroys this object or the window meanwhile.
    if (pollDone) pollDone();
    pollRunning_ = false;
}

void CWriterMainDlg::ApplyPoll() {
    PollOutcome out;
    {
        std::lock_guard lock(pollMutex_);
        if (!pollPending_) return;
        out = pending_;
        pollPending_ = false;
    }
    if (out.reset) {
        processState = 0;
        texts[kCtlFirmwareLabel] = "";
        writerInitialised = writerInitialising = 0;
    }
    if (out.status >= 0) {
        if (out.status == 1) firmwareAccepted = 0;
        connectionStatus = out.status;
    }
    if (!out.label.empty()) texts[kCtlFirmwareLabel] = out.label;
    if (out.writerCode) {
        writerCode = out.writerCode;
        scWriter = out.scWriter;
    }
    if (out.initialised) {
        writerInitialised = 1;
        firmwareAccepted = FirmwareAccepted() ? 1 : 0;
        writerSerial = out.serial;
        messages.push_back("Initial Writer OK !");
    }
    if (!out.unsupported.empty()) messages.push_back(out.unsupported);
    if (out.changed) UpdateMenuState();
    Changed();
}

int CWriterMainDlg::CheckWriterFirmware(int model) {
    // The writer's information block tells whether its firmware is one the programmer can talk
    // to: a writer that gives none is not reached (2), one without the mark of a valid block, or a
    // module writer with another firmware, runs firmware that is not valid here (3).
    uint8_t info[8] = {};
    const programming::DataArea kept = block->generalBuffer;
    block->generalBuffer = {info, 8};
    const int r = link.Run(seq::Op::DeviceInfo);
    block->generalBuffer = kept;
    if (r) return 2;
    if (info[4] != '=' || info[5] != 0xC2) return 3;
    if (model == 5 && uint32_t(info[2] | info[3] << 8) != FirmwareCodeByPrefix("Gangpress8-8_")) return 3;
    return 0;
}

uint32_t CWriterMainDlg::ExpectedFirmware() const {
    const drvtable::DriverBody* b = body();
    return ExpectedFirmwareCode(b ? b->deviceCode : 0, b != nullptr, scWriter, writerCode);
}

bool CWriterMainDlg::FirmwareAccepted() const {
    // The table tells the Pro and module writers' firmware; the older models are taken as the
    // poll identified them. Security Mode runs a firmware of its own: there the chip's usual
    // firmware is the wrong one.
    const int model = block ? block->writerModel : 9;
    if (model == 3) return (writerCode == ExpectedFirmware()) != securityMode;
    if (model == 5) return (writerCode == FirmwareCodeByPrefix("Gangpress8-8_")) != securityMode;
    return model == 0 || model == 1;
}

bool CWriterMainDlg::EnsureWriterFirmware(bool skipCompare) {
    const int model = block ? block->writerModel : 9;
    // Only the Pro and module writers' firmware is in the table.
    if (model != 3 && model != 5) return true;
    if (model == 5) {
        if (writerCode != FirmwareCodeByPrefix("Gangpress8-8_")) {
            app.ShowMessageById(153, "Error", true);
            return false;
        }
        return true;
    }
    const uint32_t expected = ExpectedFirmware();
    const std::string folder = plat::JoinPath(app.programFolder(), "WriterFW");
    if (!skipCompare) {
        if (!FirmwareUpdateNeeded(folder, writerCode, writerVersion, expected, false)) return true;
        plat::MessageBox(app.TranslateText("Update Firmware to proceed"), app.TranslateText("Warning!!!"),
                         plat::MB_OK | plat::MB_ICONWARNING);
    }
    const FirmwareFileFound f = FindFirmwareFile(folder, expected, false);
    if (f.result == 0)
        plat::MessageBox(app.TranslateText("This IC is not supported now by the current software version!"),
                         app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (f.result == 2)
        plat::MessageBox(app.TranslateText("ERR_0040: No F/W File found in directory \"WriterFW\""),
                         app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (!firmwareUpdateDialog)
        plat::MessageBox(app.TranslateText(LoadString(153)), app.TranslateText("Error"), plat::MB_OK | plat::MB_ICONERROR);
    else if (firmwareUpdateDialog()) {
        // Called on the window's thread, before the download's worker starts. The writer runs
        // the chip's usual firmware now, which is not the security mode's.
        if (securityMode) {
            securityMode = false;
            Show(kCtlSecurityMode, false);
            UpdateMenuState();
            Changed();
        }
        return true;
    }
    return false;
}

bool CWriterMainDlg::OnCountdownTick() {
    if (countdown > 0) {
        --countdown;
        return true;
    }
    countdownRunning = false;
    return false;
}

void CWriterSession::OnStatusMessage(uint32_t code, const std::string& text) {
    switch (code) {
    case 256:
        // A writer's text may carry the failing address, which shows as its area and offset.
        messages.push_back(DecodeStatusText(text));
        break;
    case 257:
        messages.push_back(text);
        break;
    case 272:
        // The range's low and high end as two 32-bit integers; the bar starts at 0.
        if (text.size() < 8) return;
        progressRange = std::max(1, int32_t(plat::U32At(text, 4)));
        break;
    case 273:
        if (text.size() < 4) return;
        progressPosition = int32_t(plat::U32At(text, 0));
        break;
    default:
        return;
    }
    Changed();
}

}  // namespace burnstation
