// The programmer's session: the start-up of its libraries and settings, the chip chosen into the
// image, the state block and the device image builder, and the status messages it keeps.
#include "burnstation/writersession.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "burnstation/download.h"
#include "burnstation/firmware.h"
#include "burnstation/lotwise.h"
#include "burnstation/runsettings.h"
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

// Rounds up to the next multiple of 256: 0 stays 0, 1 becomes 256 and 256 stays 256.
uint32_t Align256(uint32_t v) { return (v + 255u) & ~255u; }

// The option words the builder reads. A chip without option words still gives the writer the
// 64-byte option block its image counts: the builder reads its maps over those bytes.
std::pair<const uint16_t*, int> BuilderOptions(const uint8_t* option, uint32_t bytes) {
    // Static, so that the returned pointer stays valid after the call. The second value of the
    // pair counts bytes, not words: 64 for this block.
    static const uint16_t kNoOptions[32] = {};
    if (option && bytes) return {reinterpret_cast<const uint16_t*>(option), int(bytes)};
    return {kNoOptions, int(sizeof kNoOptions)};
}

}  // namespace

// Up to 16 option words take a fixed 64 bytes, unless the body is of group C; otherwise the size
// is two bytes a word. So 8 words give 64 bytes, or 16 in group C, while 20 words give 40. No
// option words give 0.
uint32_t OptionBufferSize(const drvtable::DriverBody& b) {
    const uint32_t words = b.optionWords;
    if (!words) return 0;
    return words <= 16 && !drvtable::IsBodyGroupC(&b) ? 64u : 2u * words;
}

// True when two neighbouring bits are both set, the lower of them being any of bits 14 to 30.
// 0xC000 passes, since shifting it right by one and masking leaves 0x4000; 0x4000 alone leaves
// nothing.
bool IsSipChip(const drvtable::DriverBody& b) {
    const uint32_t w = b.idWord2;
    return ((w >> 1) & w & 0x7FFFC000u) != 0;
}

// Turns a model and firmware number into a writer class. For model 0, firmware 0x09FF gives 8,
// 0x0A00 gives 0 and 0x9000 gives 2. Models 3 and 5 depend on an exact match with the firmware
// file's code, but in opposite ways: a match makes model 3 an 8, while model 5 becomes 8 without
// one. A model not listed comes back unchanged.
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

// Table version 879 gives 1 and 880 gives 2. CreateIcBuffers writes the trim word into the option
// area only in state 1.
int32_t RcTrimStateOf(const drvtable::DriverBody& b) { return b.timeTableVersion > 879 ? 2 : 1; }

// Replaces bits 4 and 5 with 3 minus the buzzer setting and keeps the other bits. A value of 0x45
// with buzzer 1 gives 0x65; buzzer 3 clears both bits. Settings outside 0 to 3 are clamped first,
// so they cannot spill into other bits.
int32_t BodyPropertyFlagValue(int32_t value, int32_t buzzer) {
    return (value & ~0x30) | (((3 - std::clamp(buzzer, 0, 3)) & 3) << 4);
}

// The code counts from 1: the tens of (code - 1), plus 3, go into the high byte and the units into
// the low byte. Code 1 gives 0x300 and code 12 gives 0x401. Code 0 wraps to 255 and gives 0x1C05,
// which ApplyVoltageCode turns away by its upper limit.
uint16_t VoltageCodeValue(uint32_t code) {
    const uint8_t d = uint8_t(code - 1);
    return uint16_t(((d / 10 + 3) << 8) | (d % 10));
}

// Takes the text between the first PACKAGE, in any letter case, and the last dot, so "a_Package
// SOP8.hex" gives "SOP8". The result is in upper case. It is empty when the word or the dot is
// missing, or when the dot comes before the word's end.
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
    context.nextValuesFlag = 1;
    // A context already registered stays in place. The destructor likewise withdraws only this
    // session's own, so one session cannot remove another's.
    if (!app.context) app.context = &context;
}

CWriterSession::~CWriterSession() {
    // The hearer goes before anything else is torn down, so that statuses raised by the disconnect
    // below are no longer routed to this session.
    sequencerTexts_.reset();
    // The sequencer stays loaded for the process: the writer is let go, so that the next window
    // connects and identifies it afresh rather than finding a connection it never set up.
    if (link.funOperate && block) link.Run(seq::Op::Disconnect);
    if (!tempImagePath.empty()) CProgrammerApp::DeleteFileIfPresent(tempImagePath);
    image.Clear();
    secondOption_.clear();
    // The block and the driver table belong to others and can outlive this session, so neither may
    // keep pointers or a chosen chip from it.
    if (block) block->Clear();
    app.driverTable().SetCurrentBody(nullptr);
    if (app.context == &context) app.context = nullptr;
}

// Fills the context from the state block, the chosen chip and the image. Its program and option
// words are copies, whereas optionBytes, dataImage and voiceImage point straight into the image.
// It must therefore run again after each change that can move or resize an area, or those pointers
// go stale.
programming::ProgrammingContext& CWriterSession::RefreshContext() {
    context.block = block;
    context.runMode = block ? block->runMode : 0;
    context.firmwareVersion = block ? uint32_t(block->firmwareVersion) : 0;
    context.writerType = block ? block->writerModel : 0;
    // The smart-programming settings give the context their own IC record while they are open.
    const bool settingsIc = context.icRecord && (!contextIc_ || context.icRecord != &*contextIc_);
    // The session's own record is rebuilt on each call, but a record set by someone else is left
    // alone as long as a chip is chosen. Without a chip the pointer is nulled, whoever set it.
    if (const drvtable::DriverBody* b = body(); b && !settingsIc) {
        contextIc_ = IcInfoRecordOf(*b);
        context.icRecord = &*contextIc_;
    } else if (!b) {
        context.icRecord = nullptr;
    }
    // The word images as the image holds them, low byte first.
    auto words = [this](Area area, std::vector<uint16_t>& out) {
        // An absent area gives an empty vector, and an odd last byte is dropped. The bytes 34 12
        // become the word 0x1234.
        const uint8_t* p = image.area(area);
        out.resize(p ? image.areaSize(area) / 2 : 0);
        for (size_t i = 0; i < out.size(); ++i) out[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
        return out.data();
    };
    context.programImage = words(Area::Program, contextProgram_);
    // Counted from the copied words, so it is always even and may be one less than the area's
    // size.
    context.programImageSize = uint32_t(contextProgram_.size() * 2);
    context.optionWords = words(Area::Option, contextOption_);
    context.optionBytes = image.area(Area::Option);
    context.optionBytesSize = int32_t(image.areaSize(Area::Option));
    context.dataImage = image.area(Area::Data);
    context.dataImageSize = int32_t(image.areaSize(Area::Data));
    context.voiceImage = image.area(Area::Voice);
    context.voiceImageSize = int32_t(image.areaSize(Area::Voice));
    return context;
}

// Swaps the data area for the given bytes; an empty vector leaves an area of size 0. The order is
// fixed: SetArea may move the storage, so the state block and the context take their pointers only
// after the bytes are in place.
void CWriterSession::ReplaceContextDataImage(const std::vector<uint8_t>& bytes) {
    image.SetArea(Area::Data, uint32_t(bytes.size()));
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), image.area(Area::Data));
    if (block) image.ToStateBlock(*block);
    RefreshContext();
}

namespace {
// Slot i of a KeptImage belongs to entry i here. KeepImage and EndContextEdit both index by this
// order, so it has to match the slots in number as well.
constexpr Area kEditedAreas[] = {Area::Program, Area::Option, Area::Data, Area::Voice};
}  // namespace

// Copies the editable areas before an edit, so that EndContextEdit can put them back. An absent
// area leaves its slot empty.
CWriterSession::KeptImage CWriterSession::KeepImage() const {
    KeptImage kept;
    for (size_t i = 0; i < kept.size(); ++i)
        if (const uint8_t* p = image.area(kEditedAreas[i])) kept[i].assign(p, p + image.areaSize(kEditedAreas[i]));
    return kept;
}

// Closes an edit made through the context. On success only the program words need carrying back,
// since the option, data and voice bytes are edited in the image itself. On failure the kept
// copies undo those direct changes.
void CWriterSession::EndContextEdit(bool ok, const KeptImage& kept) {
    uint8_t* program = image.area(Area::Program);
    if (ok) {
        // The program words go back low byte first, as RefreshContext took them.
        const size_t words = std::min<size_t>(context.programImage ? context.programImageSize / 2 : 0,
                                              program ? image.areaSize(Area::Program) / 2 : 0);
        // The count is the smaller of the context's words and the area's, so a size changed during
        // the edit neither reads past the words nor writes past the area.
        for (size_t i = 0; i < words; ++i) plat::PutU16LE(program + 2 * i, context.programImage[i]);
    } else {
        // An area is restored only if it still has the size it was kept with; one resized
        // meanwhile stays as it is.
        for (size_t i = 0; i < kept.size(); ++i)
            if (uint8_t* p = image.area(kEditedAreas[i]); p && kept[i].size() == image.areaSize(kEditedAreas[i]))
                std::copy(kept[i].begin(), kept[i].end(), p);
    }
    // Rebuilds the word copies from the image in both cases, so that words of an abandoned edit do
    // not linger in the context.
    RefreshContext();
}

void CWriterSession::Changed() {
    if (changed) changed();
}

void CWriterSession::StatusLine(const std::string& text) {
    messages.push_back(text);
    Changed();
}

void CWriterSession::FindWriterFiles() {
    auto names = [](const std::string& folder) {
        std::vector<std::string> out;
        // A folder that cannot be opened counts as empty, so a missing one does not stop the
        // start-up.
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d)) out.emplace_back(e->d_name);
            ::closedir(d);
        }
        // Directory entries come in no fixed order; sorting makes the list the same on each file
        // system.
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string root = app.programFolder();
    const std::vector<std::string> writerFw = names(plat::JoinPath(root, "WriterFW")), fw = names(plat::JoinPath(root, "FW")),
                                   lcd = names(plat::JoinPath(root, "LCDData"));
    firmwareFiles.clear();
    for (const char* prefix : {"InkpressPlus_", "InkpressPro_", "InkpressProTrimLDO_"})
        firmwareFiles[prefix] = NewestFirmwareFile(writerFw, prefix, ".HEX");
    for (const char* prefix : {"Tethera_Master_FW_", "Tethera_Slave_FW_"})
        firmwareFiles[prefix] = NewestFirmwareFile(fw, prefix, ".HEX");
    for (const char* prefix : {"InkpressProLCD_", "InkpressProSClcd_", "InkpressProTrimLDOLCD_"})
        firmwareFiles[prefix] = NewestFirmwareFile(lcd, prefix, ".MTP");
    const auto flash = plat::ReadFileBytes(plat::JoinPath(plat::JoinPath(root, "LCDData"), "LCDDataFlash.bin"));
    // Version 0 stands for a missing or unreadable flash file.
    lcdFlashVersion = flash ? LcdFlashVersion(*flash) : 0;
}

// The steps build on each other: the chip map comes before the libraries, and the driver table's
// speed names before the menu that lists them. The first failure ends the start with false. A
// failed bind has by then shown its message and run ExitRoutine.
bool CWriterSession::Start() {
    if (!app.LoadChipMap(1)) return false;
    FindWriterFiles();
    if (!BindProgrammingLibraries(1)) return false;
    if (!app.LoadLanguages()) return false;
    std::vector<std::string> speeds;
    for (const drvtable::ProgSpeedEntry& s : app.driverTable().speeds()) speeds.push_back(s.name);
    MenuSettings settings;
    if (!BuildMainMenu(app.configPath(), [this](const std::string& t) { return app.TranslateText(t); }, speeds,
                       speedIndex, &menu, &settings, app.settingsPath())) {
        // A product configuration without its File menu cannot run: the window does not open, and
        // the host that asked for it goes on.
        HookedMessageBox(app, "Config.ini Error!", "Error", plat::MB_OK);
        return false;
    }
    // A negative value means the settings gave none, so the present buzzer setting stays. The
    // "previous" copies are set along with the values, so both start out equal.
    if (settings.buzzer >= 0) buzzer = previousBuzzer = settings.buzzer;
    vddDetection = previousVddDetection = settings.vddDetection ? 1 : 0;
    securityMode = settings.securityMode;
    return true;
}

// Returns 1 on success and 0 on failure. The link's failure codes serve directly as message
// numbers: when ddfmaker.dll cannot be loaded, Bind answers 20 and message 20 is shown.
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
            // The code and bytes are captured by value, because the sequencer's call may be over
            // before the posted work runs.
            Post([this, code, bytes] { OnStatusMessage(code, bytes); });
        });
    else sequencerTexts_ = link.SendStatusTo(0);
    return 1;
}

void CWriterSession::ExitRoutine() {
    // The settings go to the user's settings file. Without one they go back into an existing
    // Config.ini only: a new file without its File menu key would keep the next start from opening
    // the window.
    if (app.settingsPath() != app.configPath() || plat::FileExists(app.configPath())) {
        app.WriteSetting("Setting", "Buzzer_Sound", std::to_string(buzzer));
        app.WriteSetting("Setting", "VDD Detection", vddDetection ? "On" : "Off");
        app.WriteSetting("Setting", "Security Mode", securityMode ? "On" : "Off");
    }
    app.NotifyConsole(kConsoleWindowClosed);
    if (endDialog) endDialog(kDialogCancel);
}

// The driver table owns the body. The pointer is null while no chip is chosen, and one fetched
// earlier must not be used after ResetIcState or after another chip is loaded.
const drvtable::DriverBody* CWriterSession::body() const {
    return app.driverTable().currentBody();
}

std::vector<std::string> CWriterSession::ChipNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : app.driverTable().entries()) names.push_back(entry.name.empty() ? name : entry.name);
    return names;
}

// Drops all that belongs to the chosen chip. The state block goes first, because its fields point
// into the image and the block buffers emptied below.
void CWriterSession::ResetIcState() {
    if (block) block->ResetChip();
    image.Clear();
    downloadImage_.clear();
    fileInfo_.clear();
    lockMap_.clear();
    // The boot-loader settings stay; the boot block split off the program goes with the image.
    FileComments kept;
    kept.bootSettings = fileComments.bootSettings;
    std::copy_n(fileComments.bootBytes, 3, kept.bootBytes);
    kept.bootHigh = fileComments.bootHigh;
    kept.bootLow = fileComments.bootLow;
    kept.bootBlock = fileComments.bootBlock;
    kept.bootKind = fileComments.bootKind;
    kept.bootSize = fileComments.bootSize;
    // Fields not copied above fall back to their defaults, so a new field of FileComments is lost
    // on a reset unless it is added to the list.
    fileComments = std::move(kept);
    secondOption_.clear();
    deviceImage_.clear();
    rcData_.clear();
    areaData_.clear();
    trimData_.clear();
    fileLoaded = 0;
    // LoadIcNow relies on this record being zero: it copies in the chip name without writing a
    // terminator.
    icRecord_.fill(0);
    app.driverTable().SetCurrentBody(nullptr);
    hex = HexViewSetup{};
}

void CWriterSession::MarkModified() {
    modified = true;
    // The star is added once; a title that already has one anywhere is left as it is.
    if (title.find('*') == std::string::npos) title += "*";
    Changed();
}

void CWriterSession::ResetView() {
    ResetIcState();
    processState = 0;
    processDownloaded = 0;
    modified = false;
    app.currentFile.clear();
    RefreshPanel();
}

// The error paths of LoadIcNow use this so that a failed choice leaves no half-loaded chip: body,
// buffers, file name and modified mark all go.
void CWriterSession::CommonErrorExit() { ResetView(); }

// Returns 1 if the chip's data fits. The program, data and option parts are laid end to end, the
// latter two starting on 256-byte boundaries. With 4096 program words and 100 data bytes, the
// program ends at 0x2000, the data at 0x2064, and 64 option bytes from 0x2100 end at 0x2140.
int CWriterSession::CheckRomFitsWriter() const {
    const drvtable::DriverBody* b = body();
    if (!b) return 0;
    const uint32_t optionWords = b->optionWords;
    uint32_t end = 2u * b->romWords;
    end = Align256(end) + b->eepromSize;
    end = Align256(end) + (optionWords <= 16 ? 64u : 2u * optionWords);
    if (uint64_t(end) + 2 > 0x1F0000u) return 0;
    // The extra area is tested on its own, against 0x200000 bytes, and not for model 0.
    if (block && block->writerModel != 0 && b->extraSize > 0x200000u) return 0;
    return 1;
}

// Returns 1 when the writer takes the chip, and also when no chip or state block is there to test.
// On refusal the message is posted here, so the caller shows none of its own.
int CWriterSession::CheckWriterSupportsIc() {
    const drvtable::DriverBody* b = body();
    if (!b || !block) return 1;
    const int32_t firmware = block->firmwareVersion;
    const uint8_t code = b->powerOnKey, c = b->bodyClass;
    bool ok = true;
    int message = 161;
    switch (block->writerModel) {
    // From firmware 10 on nothing is refused. Firmware 1 takes a chip of kind 1 with code 9, but
    // not the same kind with code 2.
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
    // The number is copied into the call, since the local variable may be gone when the posted
    // work runs.
    Post([this, message] { app.ShowMessageById(message, "Error", true); });
    return 0;
}

// Lays out empty areas for a chip: program and option bytes are 0, data bytes take the chip's own
// blank value and voice bytes are 0xFF. File contents or identification codes can be written only
// after this, as it discards the earlier image.
void CWriterSession::CreateIcBuffers(const drvtable::DriverBody& b) {
    image.Clear();
    image.SetArea(Area::Program, 2u * b.romWords, 0);
    const uint32_t optionSize = OptionBufferSize(b);
    image.SetArea(Area::Option, optionSize, 0);
    secondOption_.assign(optionSize, 0);
    codeEditMode = b.optionWords && b.eepromAddress == 0x40000000u ? 1 : 0;
    rcTrimState = RcTrimStateOf(b);
    // A chip of an older time table starts with its RC-trim option set (Q into option word P).
    if (!TrimItemsForOptionState(b.trimText, rcTrimState == 1).empty()) secondTrim = 0;
    // The word is stored low byte first and only if both of its bytes fit: trimP 5 uses bytes 10
    // and 11, which needs an option area of at least 12 bytes.
    if (uint8_t* o = image.area(Area::Option); o && rcTrimState == 1 && 2u * b.trimP + 1 < optionSize) {
        o[2 * b.trimP] = uint8_t(b.trimQ);
        o[2 * b.trimP + 1] = uint8_t(b.trimQ >> 8);
    }
    image.SetArea(Area::Data, b.eepromSize, b.eepromBlank);
    image.SetArea(Area::Voice, b.extraSize, 0xFF);
    if (block) {
        // Comes after the last SetArea, because the state block is given the areas as they stand
        // now.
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
    // While other work runs the chip is not loaded, yet the answer is 1, so 1 alone does not prove
    // that the chip changed.
    if (busy) return 1;
    // The chip chosen starts without a boot loader (a file's own settings come with the file).
    fileComments = FileComments{};
    uploadedImage = 0;
    return LoadIcNow(chip, cont);
}

// Chooses a chip from start to finish: body, firmware, package, builder, buffers, device image,
// panel. Returns 0 on failure, 1 when done or cancelled, and 2 for the chips that other windows
// handle. Most failures reset the view through CommonErrorExit; a missing slave package returns 0
// without doing so.
int CWriterSession::LoadIcNow(const std::string& chip, bool cont) {
    continueDownload = cont ? 1 : 0;
    vq58 = plat::IEquals(chip, "VQ58") ? 1 : 0;
    app.setupDone = 0;
    // Runs before the lookup, so an unknown name also ends the previous choice.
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
    // At most 15 characters are copied, so a 20-character name is cut and the zero after it
    // survives as its end.
    const size_t n = std::min(b.name.size(), size_t(15));
    std::copy_n(b.name.begin(), n, icRecord_.begin());
    // Moving the pointer does not move the body, so the reference b stays valid. It ends when
    // CommonErrorExit clears the current body, so b must not be read after that call.
    app.driverTable().SetCurrentBody(std::move(loaded));
    if (block) block->icRecord = icRecord_.data();
    // In Security Mode only chips whose device code is in the list are accepted; an empty list
    // refuses them all.
    if (securityMode &&
        std::find(securityDeviceCodes.begin(), securityDeviceCodes.end(), b.deviceCode) == securityDeviceCodes.end()) {
        app.ShowMessageById(222, "Error", true);
        CommonErrorExit();
        return 0;
    }
    // The writer on line must run the firmware the chip asks for before its process goes there.
    if (cont && writerInitialised && connectionStatus == 0 && !EnsureWriterFirmware(false)) {
        CommonErrorExit();
        return 0;
    }

    // Must be set before SelectIcProcess, which decides by it whether a slave is prepared first.
    sipFlag = IsSipChip(b) ? 1 : 0;
    // The chosen package is stored in the body itself, while body() gives it out as const, hence
    // the cast.
    drvtable::DriverBody& current = const_cast<drvtable::DriverBody&>(*body());
    // Choosing the same chip again keeps the package picked before, unless voltagePackage is set.
    // Any other case forgets the package and marks the chip as new.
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
    // Tells the builder which chip it works for. The parameter reads and changes in SetUpLoadedIc
    // apply to that chip, so this must come before them.
    if (!SelectIcProcess(b.name, 0, {})) {
        // The slave's selection has shown its own error.
        if (!sipFlag || sipError == -1) app.ShowMessageById(129, "Error", true);
        CommonErrorExit();
        return 0;
    }
    if (!CheckRomFitsWriter()) {
        app.ShowMessageById(160, "Error", true);
        CommonErrorExit();
        return 0;
    }
    // These chips stay chosen, but no image buffers are made for them.
    if (b.kind == 6 || b.kind == 7) return 2;  // the RFID and P-Timer windows take these chips
    // Needed before the identification code, which is written into the option area made here.
    CreateIcBuffers(b);
    if ((b.bodyClass < 15 || b.bodyClass > 18) && b.bodyClass != 21 && b.bodyClass != 27)
        WriteIdentificationCode(image.area(Area::Option), image.areaSize(Area::Option), b,
                                FirmwareIdentificationCode(block ? block->firmwareVersion : 0));
    switch (SetUpLoadedIc(cont)) {
    case kSetUpDone: break;
    case kSetUpCancelled: return 1;
    case kSetUpNoSlavePackage: return 0;
    default:
        CommonErrorExit();
        return 0;
    }
    // Marks data as present for a chip with a data area, although no file has supplied any bytes
    // yet.
    image.dataRecordSeen = b.eepromSize != 0 ? 1 : 0;
    image.fileDataBytes = 0;
    app.currentFile = vq58 ? b.name + ".V58" : b.name + DefaultSaveExtension(int(b.kind), b.noDataArea != 0);
    RefreshPanel();
    // Comes last, since the sums cover the option words that the identification code and the
    // voltage bit have changed.
    RefreshChecksums();
    // The writer on line learns the chosen chip's process settings at once; without one (or for a
    // file, whose own download follows) nothing is sent, so a missing writer never resets the view.
    if (cont && writerInitialised && connectionStatus == 0 && block && block->runMode == 0)
        StartWork([this] { return DownloadProcessSettings(); });
    return 1;
}

// Points the builder at a chip and returns its answer, or 0 when the slave or the entry is
// missing. sipError starts at -1, meaning that no slave error was shown; LoadIcNow uses this to
// decide whether to show message 129.
int CWriterSession::SelectIcProcess(const std::string& chip, int areaFlags, const std::string& chipLabel) {
    sipError = -1;
    sip.ClearSlave();
    // The slave goes first because SelectSipSlave uses the same builder entry with the slave's
    // name. The call at the end then leaves the builder on the chip itself.
    const int slave = sipFlag ? SelectSipSlave(chip, areaFlags) : 1;
    sip.ClearSlave();
    if (!slave) return 0;
    auto init = reinterpret_cast<ddfmaker::exports::InitialAreaInfoFn>(link.ddfEntries["InitialAreaInfo"]);
    if (!init) return 0;
    return init(chip.c_str(), areaFlags, softwareDebug, 0, chipLabel.c_str());
}

// Walks the builder's list from index -1 until a name matches, ignoring case. *value is written
// only on a match, so callers keep what they had when the name is missing.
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
        // The list has ended when the call fails or no longer moves the index.
        if (!info(text, int(sizeof text), &v, &index, 1) || index == before) return false;
        if (plat::IEquals(text, name)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// Sets or clears one option bit, whose place depends on the body class, and on setting also gives
// the builder matching voltages. Class 24 uses word 8, bit 1, which is mask 0x02 in byte 16;
// classes not named below use word 30, bit 8.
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
    // Both bytes of the word must lie inside the option area; a smaller area is left untouched.
    if (option && applies && uint32_t(2 * word + 1) < optionSize) {
        uint16_t w = uint16_t(option[2 * word] | option[2 * word + 1] << 8);
        w = store ? uint16_t(w | 1u << bit) : uint16_t(w & ~(1u << bit));
        option[2 * word] = uint8_t(w);
        option[2 * word + 1] = uint8_t(w >> 8);
    }
    if (!store) return;
    // Only the low four bits count. Code 12 gives 0x401, which is sent in decimal as
    // ProgramVDD=1025.
    const uint16_t value = VoltageCodeValue(b->powerFlags & 0x0F);
    auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    if (value > 0x700 || !modify) return;
    modify(plat::StrPrintf("ProgramVDD=%04d", value).c_str(), 1);
    modify(plat::StrPrintf("VerifyVDD=%04d", value).c_str(), 1);
}

// Returns 1 only if both values have 5 in the high byte: 0x500 with 0x502 passes, 0x500 with 0x401
// does not. A parameter the builder lacks leaves the earlier value in use.
int CWriterSession::ReadDeviceVoltages() {
    int v = 0;
    if (FindParamValue("ProgramVDD", &v)) programVdd = uint16_t(v);
    if (FindParamValue("VerifyVDD", &v)) verifyVdd = uint16_t(v);
    return (programVdd >> 8) == 5 && (programVdd >> 8) == (verifyVdd >> 8) ? 1 : 0;
}

int CWriterSession::SetUpLoadedIc(bool cont) {
    (void)cont;
    // The voltage bit and the builder's parameters have to be in place before PrepareDeviceImage,
    // which builds the blocks from them.
    ApplyVoltageCode(lowVoltage);
    ConfigureImageBuilder();
    if (!PrepareDeviceImage(0)) {
        app.ShowMessageById(106, "Error", true);
        return kSetUpFailed;
    }
    return kSetUpDone;
}

// Adjusts the builder's parameters to the session's settings. Flags are read, changed in single
// bits and written back, so the other bits survive; a flag the builder does not have is skipped.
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
    // Bit 1 marks a system-in-package chip, so 5 becomes 7; for a plain chip the value is written
    // back unchanged.
    if (FindParamValue("BodyPropertyFlag2", &v)) write(plat::StrPrintf("BodyPropertyFlag2=%d", sipFlag ? v | 2 : v));
    if (FindParamValue("BodyPropertyFlag3", &v))
        write(plat::StrPrintf("BodyPropertyFlag3=%d", lockProtection ? v & 0x7F : v | 0x80));
    if (securityMode) {
        int size = 0, flash0 = 0, flash = 0;
        // The Security Mode addresses below are moved down by this size. With a size of 0x1000, an
        // address of 0x20000 becomes 0x1F000.
        FindParamValue("DataSize1", &size);
        FindParamValue("DataAddrInFlash0", &flash0);
        // This entry may be null even after a successful bind, so it is tested here.
        if (auto setIni = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(link.ddfEntries["ModifyINIValue"]))
            setIni(16, flash0 - size, 0);
        write("DataAddrInFlash1=0X10000");
        for (int k = 2; k <= 4; ++k) {
            const std::string key = "DataAddrInFlash" + std::to_string(k);
            // Cleared on each pass, because FindParamValue leaves it alone when the key is missing
            // and the previous key's address would be used again.
            flash = 0;
            FindParamValue(key, &flash);
            write(plat::StrPrintf("%s=%d", key.c_str(), flash - size));
        }
        write("DeviceName=VQ128");
    }
}

// Has the builder make the device, RC and area blocks for one chip and copies them into *out. On
// failure *out stays as it was. The chip itself and a slave both go through here.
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
    // A null pointer or a length of 0 or less becomes an empty block.
    auto copy = [](const uint8_t* from, int length) {
        return from && length > 0 ? std::vector<uint8_t>(from, from + length) : std::vector<uint8_t>();
    };
    out->device = copy(device, deviceLength);
    out->rc = copy(rc, rcLength);
    out->area = copy(area, areaLength);
    // The builder owns the buffers, so they are handed back to it, and only after the copies are
    // made.
    releaseArea(&device, &rc, &area);
    return true;
}

bool CWriterSession::BuildCurrentDeviceBlocks(DeviceBlocks* made) {
    using namespace ddfmaker::exports;
    auto modify = reinterpret_cast<ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    const drvtable::DriverBody* b = body();
    if (!b || !block) return false;
    // FuncMap is read afresh for each setting, so the second change keeps the first: 63 becomes 47
    // without lock detection, then 43 without the ID check.
    int funcMap = 0;
    if (!icLockDetection && modify && FindParamValue("FuncMap", &funcMap))
        modify(plat::StrPrintf("FuncMap=%d", funcMap & ~0x10).c_str(), 1);
    // Check ID closed: the writer does not check the chip's ID.
    if (!checkIdSetting && modify && FindParamValue("FuncMap", &funcMap))
        modify(plat::StrPrintf("FuncMap=%d", funcMap & ~0x04).c_str(), 1);
    // LDO-trim chips keep their package choice in a field of its own, as LoadIcNow stores it.
    const int package = int(b->ldoTrim ? b->selectedLdoPackage : b->selectedPackage);
    return BuildDeviceBlocks(*b, package, image.area(Area::Option), image.areaSize(Area::Option), made);
}

// Builds the current chip's blocks, points the state block at them and fetches the trim data.
// Returns 0 when any of this fails. If the blocks cannot be built the old ones stay, but the trim
// data is dropped; if only the trim fails, the new blocks are already in place.
int CWriterSession::PrepareDeviceImage(int keepRcData) {
    using namespace ddfmaker::exports;
    auto getTrim = reinterpret_cast<GetTrimDataFn>(link.ddfEntries["GetTrimData"]);
    auto releaseTrim = reinterpret_cast<ReleaseTrimDataFn>(link.ddfEntries["ReleaseTrimData"]);
    if (!link.ddfEntries["GetAreaData"] || !link.ddfEntries["ReleaseAreaData"] || !getTrim || !releaseTrim || !body() ||
        !block)
        return 0;
    DeviceBlocks made;
    const bool ok = BuildCurrentDeviceBlocks(&made);
    // The vector takes the data first and the field then points into it, so the vector must not
    // change without the field being set again.
    auto keep = [](std::vector<uint8_t>& to, std::vector<uint8_t>&& from, programming::DataArea& field) {
        to = std::move(from);
        field = {to.empty() ? nullptr : to.data(), int32_t(to.size())};
    };
    const int model = block->writerModel;
    if (ok) {
        keep(deviceImage_, std::move(made.device), block->deviceDescription);
        // A model 0 writer gets RC data only above firmware 2566, unless the caller insists: 2566
        // gives an empty block, 2567 the full one.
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

// Builds a slave's blocks and puts them into the state block in place of the chip's own. A caller
// that still needs the chip's fields must save and restore them, as SelectSipSlave does. With
// noDownload set nothing is sent to the writer.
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
        // Blocks that are absent are passed over; the first download that fails ends the loop,
        // with the later ones unsent.
        if (!a.present()) continue;
        if (link.Run(seq::Download(kind, model == 0 ? 1 : 0))) return 0;
    }
    return 1;
}

// Recomputes the checksum and verify code for the chosen scope and shows them as four hex digits
// and an H, such as 0A3FH. A chip named Voice shows no verify code.
void CWriterSession::RefreshChecksums() {
    if (!block) return;
    const drvtable::DriverBody* b = body();
    const ImageView view = View();
    const ChecksumRules rules = ChecksumRules::Of(b);
    const int scope = ChosenScope();
    const uint16_t sum = Checksum(view, rules, scope), crc = VerifyCode(view, rules, scope);
    texts[kCtlChecksum] = plat::StrPrintf("%04XH", unsigned(sum));
    const bool voice = b && plat::IEquals(b->name, "Voice");
    Enable(kCtlVerifyCode, !voice);
    texts[kCtlVerifyCode] = voice ? "" : plat::StrPrintf("%04XH", unsigned(crc));
    // With the identification code on, the chip keeps the scope and the two codes shown here in
    // its option words, so that a locked chip's checksum can be read against them.
    uint8_t* option = image.area(Area::Option);
    const uint32_t optionBytes = image.areaSize(Area::Option);
    // Written after both sums are taken, as it changes option bytes. The scope is stored counting
    // from 1, with kScopeProgram as 1.
    if (idCodeEnabled && b && option && ProtectionCodesFit(*b, optionBytes))
        WriteVerifyCode(option, optionBytes, *b, scope - kScopeProgram + 1, sum, voice ? 0 : crc);
    Changed();
}

// The panel's choice counts only in run modes 0 and 1, and a choice of 0 means the whole image.
// CProgrammingSession runs in mode 2, so its sums cover everything.
int CWriterSession::ChosenScope() const {
    const int mode = block ? block->runMode : 0;
    if (mode != 0 && mode != 1) return kScopeAll;
    return choices.scope ? choices.scope : kScopeAll;
}

void CWriterSession::OnStatusMessage(uint32_t code, const std::string& text) {
    // A line of the status list also reaches the window-command console when one is open (the
    // message routine sends it there and shows no box; without a host's state block it would).
    auto line = [this](const std::string& shown) {
        messages.push_back(shown);
        const int mode = block ? block->runMode : 0;
        // In other run modes the line is only kept in the list.
        if (app.block && (mode == 0 || mode == 1)) app.ShowMessage(shown, 0, "Error", false, {}, true, true);
    };
    switch (code) {
    case 256:
        // A writer's text may carry the failing address, which shows as its area and offset.
        line(DecodeStatusText(text));
        break;
    case 257:
        line(text);
        break;
    case 272:
        // The range's low and high end as two 32-bit integers; the bar starts at 0.
        if (text.size() < 8) return;
        // Only the high end, in bytes 4 to 7, is used. At least 1 is kept, so a range of 0 or
        // below cannot give the bar an empty length.
        progressRange = std::max(1, int32_t(plat::U32At(text, 4)));
        break;
    case 273:
        if (text.size() < 4) return;
        progressPosition = int32_t(plat::U32At(text, 0));
        break;
    case kStatusWriter:
        // What the writer allows (its menus and commands) follows what the poll found.
        RefreshWriterControls();
        break;
    default:
        // Unknown codes, like messages that are too short, return before Changed and so cause no
        // redraw.
        return;
    }
    Changed();
}

}  // namespace burnstation
