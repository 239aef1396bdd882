// The main window's side of its settings dialogs: what it gives them and what it does with their
// answers.
#include <array>
#include <cstdlib>
#include <cstring>

#include "burnstation/download.h"
#include "burnstation/internalfuncs.h"
#include "burnstation/lockedsum.h"
#include "burnstation/mainwnd.h"
#include "burnstation/smallcommands.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"

namespace burnstation {

void CWriterMainDlg::FillInternalFunctions(CInternalFunctionsDlg& d) const {
    using D = CInternalFunctionsDlg;
    d.values[D::kConnect] = autoConnect ? 0 : 1;
    d.values[D::kRangeMode] = rangeByLockDef ? 1 : 0;
    d.values[D::kSoftwareMode] = softwareDebug ? 1 : 0;
    d.values[D::kIcDetect] = icDetect;
    d.values[D::kPowerDown] = powerDownBetweenOps;
    d.values[D::kProgrammingMode] = body() && body()->timeTableBit0 ? 1 : 0;
    d.values[D::kWriteProtection] = writeIcProtection == 2 || writeIcProtection == 3 ? writeIcProtection : icProtection ? 1 : 0;
    d.values[D::kPackageSelection] = packageSelectionClosed ? 1 : 0;
    d.values[D::kModifyOption] = optionEditable ? 1 : 0;
    d.values[D::kOptionRange] = fullRangeOption ? 1 : 0;
    d.values[D::kWriteIdentify] = writeIdentify ? 1 : 0;
    d.values[D::kLockDetection] = icLockDetection ? 1 : 0;
    d.values[D::kCheckId] = checkIdSetting ? 0 : 1;
    d.values[D::kLdoTrim] = ldoRCode ? 1 : 0;
    const drvtable::DriverBody* b = body();
    // The writer's trim is a choice only for a chip with a trimmed oscillator.
    d.values[D::kTrimIc] = b && !b->trimText.empty() ? (writerTrim ? 1 : 0) : -1;
    d.z500 = engineeringMode;
    d.optionCount = b ? b->optionWords : 0;
    d.accessCode = plat::ini::GetString(app.configPath(), "Setting", "Service Access Code", "");
}

namespace {

// The settings that follow the chip, by their profile keys.
struct ChipSetting {
    const char* key;
    int32_t CWriterSession::*field;
};
constexpr ChipSetting kChipSettings[] = {
    {"SWMode", &CWriterSession::softwareDebug},
    {"DetectIC", &CWriterSession::icDetect},
    {"PowerOnReset", &CWriterSession::powerDownBetweenOps},
    {"ICProtection", &CWriterSession::icProtection},
};

}  // namespace

void CWriterSession::WriteChipSettings() {
    for (const ChipSetting& s : kChipSettings)
        app.profile().WriteString("Parameter", s.key, std::to_string(this->*s.field).c_str());
}

void CWriterSession::RememberChipSettings(const std::string& chip) {
    if (!body()) return;
    const std::string last = app.profile().GetString("Parameter", "LastIC");
    if (!last.empty() && plat::IEquals(last, chip)) {
        for (const ChipSetting& s : kChipSettings) {
            // Each is an on/off switch: anything else in the profile leaves the setting as it is.
            const std::string text = app.profile().GetString("Parameter", s.key);
            char* end = nullptr;
            const long v = std::strtol(text.c_str(), &end, 10);
            if (!text.empty() && *end == '\0' && (v == 0 || v == 1)) this->*s.field = int32_t(v);
        }
        if (block) block->stepTexts = softwareDebug;
    }
    WriteChipSettings();
    app.profile().WriteString("Parameter", "LastIC", chip.c_str());
}

void CWriterMainDlg::ApplyInternalFunctions(const CInternalFunctionsDlg& d) {
    using D = CInternalFunctionsDlg;
    bool refresh = false, download = false, menus = false;
    std::array<int32_t, std::size(kChipSettings)> before{};
    for (size_t i = 0; i < before.size(); ++i) before[i] = this->*kChipSettings[i].field;
    auto announce = [&](bool on, const char* onText, const char* offText) { runner.StatusText(on ? onText : offText, true); };
    auto set = [&](int32_t& field, int32_t value, const char* onText, const char* offText) {
        if (field == value) return false;
        field = value;
        announce(value != 0, onText, offText);
        return true;
    };
    if (set(autoConnect, d.values[D::kConnect] == 0, "Auto Connect Mode", "Non-Auto Connect Mode")) {
        if (autoConnect) StartStatusTimer();
        else StopStatusTimer();
    }
    if (writeIcProtection != 2 && writeIcProtection != 3 &&
        set(icProtection, d.values[D::kWriteProtection] == 1, "Support Write IC Protection!",
            "NO Support Write IC Protection!")) {
        if (runner.ApplyIcProtection()) {
            processState = 0;
            refresh = download = true;
        }
    }
    if (set(softwareDebug, d.values[D::kSoftwareMode], "S/W Debug Mode", "S/W Release Mode") && block)
        block->stepTexts = softwareDebug;
    set(optionEditable, d.values[D::kModifyOption], "Can modify option", "Can't modify option");
    int32_t full = fullRangeOption ? 1 : 0;
    if (set(full, d.values[D::kOptionRange], "Show option : Full Range", "Show option : 00H~0FH")) {
        fullRangeOption = full != 0;
        refresh = true;
    }
    if (set(writeIdentify, d.values[D::kWriteIdentify], "Write Identify : on", "Write Identify : off")) {
        if (!writeIdentify) {
            // Off: the identification code leaves the option words.
            if (uint8_t* option = image.area(Area::Option); option && image.areaSize(Area::Option) >= 64)
                std::memset(option + 32, 0, 32);
        } else {
            // On: the code goes into them where the chip keeps it.
            runner.ApplyProtectionCodes(true);
        }
    }
    int32_t checkId = checkIdSetting ? 0 : 1;
    if (set(checkId, d.values[D::kCheckId], "Check ID: close", "Check ID : open")) {
        checkIdSetting = checkId == 0;
        processState = 0;
        refresh = download = true;
    }
    if (d.values[D::kIcDetect] != 2)
        set(icDetect, d.values[D::kIcDetect], "Close Detect IC Function", "Open Detect IC Function");
    int32_t closed = packageSelectionClosed ? 1 : 0;
    if (set(closed, d.values[D::kPackageSelection], "Close Select Package Function", "Open Select Package Function")) {
        packageSelectionClosed = closed != 0;
        menus = true;
    }
    set(rangeByLockDef, d.values[D::kRangeMode], "Partial Programming is by Partial Lock Definition",
        "Partial Programming is by Page");
    if (d.values[D::kTrimIc] != -1) set(writerTrim, d.values[D::kTrimIc], "Writer trim open", "Writer trim close");
    if (d.values[D::kPowerDown] != 2)
        set(powerDownBetweenOps, d.values[D::kPowerDown], "Enable Power On Reset between Auto Op",
            "Disable Power On Reset between Auto Op");
    set(icLockDetection, d.values[D::kLockDetection], "IC Lock Detect : on", "IC Lock Detect : off");
    // The programming mode is the chip's TimeTable flag: it goes into the device image.
    int32_t serial = body() && body()->timeTableBit0 ? 1 : 0;
    if (set(serial, d.values[D::kProgrammingMode], "Set Programming Mode to Serial", "Set Programming Mode to Parallel")) {
        if (serial) SetTimeTableFlag(*this);
        else ClearTimeTableFlag(*this);
        refresh = true;
    }
    if (engineeringMode != d.z500) {
        engineeringMode = d.z500;
        announce(engineeringMode, "Enter Z500 engineering mode!", "Leave Z500 engineering mode!");
        // Security mode keeps Read to engineering; outside it nothing would show the button again.
        if (securityMode) Show(kCtlRead, engineeringMode != 0);
        menus = true;
    }
    if (set(ldoRCode, d.values[D::kLdoTrim], "LDO Trim RCode: yes!", "LDO Trim RCode: no!")) {
        processState = 0;
        refresh = download = true;
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != this->*kChipSettings[i].field) {
            WriteChipSettings();
            break;
        }
    if (refresh) RefreshPanel();
    else if (menus) UpdateMenuState();
    if (download && firmwareAccepted) runner.StartDownload();
    Changed();
}

ParamEntries CWriterMainDlg::paramEntries() {
    ParamEntries e;
    e.getParamInfo = reinterpret_cast<ddfmaker::exports::GetParamInfoFn>(link.ddfEntries["GetParamInfo"]);
    e.modifyInfo = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    return e;
}

bool CWriterMainDlg::OnExamineDescriptions() {
    ResetView();
    auto examine = reinterpret_cast<int (*)()>(link.ddfEntries["DebugProgspecINI"]);
    return examine && examine() != 0;
}

bool CWriterMainDlg::CommandConsoleInstalled() const {
    return plat::FileExists(plat::JoinPath(app.programFolder(), plat::HostFileName("NewburncmdMode.exe")));
}

bool CWriterMainDlg::StartCommandConsole() {
    if (plat::FindChannelWindow("", app.swName() + " - Window Command Mode")) return true;
    if (!CommandConsoleInstalled()) return false;
    return plat::StartDetached({plat::JoinPath(app.programFolder(), plat::HostFileName("NewburncmdMode.exe"))});
}

void CWriterMainDlg::AfterParameterChange() {
    processState = 0;
    RefreshPanel();
    Changed();
}

void CWriterMainDlg::FillLockedChecksum(CLockedChecksumDlg& d) {
    const int scope = choices.scope;
    d.expectedFormat = scope == kScopeProgram ? 1 : scope == kScopeProgramOption ? 2 : scope == kScopeAll ? 3 : 0;
    const drvtable::DriverBody* b = body();
    d.layout = drvtable::IsBodyGroupA(b)                              ? LockedLayout::A
               : drvtable::IsBodyGroupB(b)                            ? LockedLayout::B
               : b && b->bodyClass == 21                              ? LockedLayout::C
               : (b && b->bodyClass == 29) || drvtable::IsBodyGroupC(b) ? LockedLayout::D
                                                                      : LockedLayout::E;
    programming::ProgrammingContext& c = RefreshContext();
    d.context = &c;
    d.writerType = c.writerType;
    d.firmwareVersion = c.firmwareVersion;
    d.deviceCode = b ? b->deviceCode : 0;
    // The program ROM's width the builder is told (PROMwidth) is the chip's storage cell.
    d.cell16 = !b || b->romWidth == 0 || b->romWidth >= 16;
    // The checksum block is the option part.
    d.checksumBlockLength = b ? b->optionWords : 0;
    d.layoutUpload = [this] { return LayOutUploadArea(); };
    d.takeReservedHead = [this] { TakeReservedHead(); };
    // Lock detection (bit 4 of the device image's function map, byte 92) would stop the writer at
    // the locked chip before its checksum is read.
    lockDetectionByte_ = nullptr;
    if (block && block->deviceDescription.present() && block->deviceDescription.size > 92) {
        lockDetectionByte_ = block->deviceDescription.data + 92;
        lockDetectionKept_ = *lockDetectionByte_;
    }
    d.readSettings = lockDetectionByte_;
}

int32_t CWriterMainDlg::LayOutUploadArea() {
    uploadProgramAt_ = -1;
    const drvtable::DriverBody* b = body();
    if (!b || !block) return -1;
    const int model = block->writerModel;
    const std::string file = plat::ToUpperAscii(app.currentFile);
    const bool voiceFile = file.find(".VOC") != std::string::npos || file.find(".DAT") != std::string::npos;
    const DownloadLayout l = voiceFile ? DownloadLayout{} : ComputeAreaLayout(*b, securityMode, model == 0);
    uploadImage_.assign(l.length, 0xFF);
    context.uploadArea = uploadImage_.data();
    context.uploadAreaSize = int32_t(uploadImage_.size());
    block->programData = {context.uploadArea, context.uploadAreaSize};
    // The writer's copy of the voice must not land in the chip's own voice buffer.
    uploadVoice_.clear();
    if (model != 0 && block->flashData().present()) {
        uploadVoice_.assign(size_t(block->voiceSize), 0xFF);
        block->voiceBuffer = uploadVoice_.data();
    }
    uploadProgramAt_ = l.program;
    return l.option >= 0 ? int32_t(l.option) : -1;
}

void CWriterMainDlg::TakeReservedHead() {
    const drvtable::DriverBody* b = body();
    if (!b || uploadProgramAt_ < 0 || fileComments.BootLoaderMode() != 2) return;
    const uint32_t programBytes = 2u * b->romWords;
    if (!context.uploadArea || uint64_t(uploadProgramAt_) + programBytes > uint64_t(context.uploadAreaSize)) return;
    TakeProgramHead(context.uploadArea + uploadProgramAt_, programBytes,
                    fileComments.bootBlock ? fileComments.bootSize : fileComments.ReservedTailBytes());
}

void CWriterMainDlg::AfterLockedChecksum() {
    if (block) image.ToStateBlock(*block);
    if (lockDetectionByte_ && block && block->deviceDescription.size > 92 &&
        block->deviceDescription.data + 92 == lockDetectionByte_)
        *lockDetectionByte_ = lockDetectionKept_;
    lockDetectionByte_ = nullptr;
    uploadProgramAt_ = -1;
    BuildDownloadImage();
    context.uploadArea = nullptr;
    context.uploadAreaSize = 0;
    uploadImage_.clear();
    uploadVoice_.clear();
    RefreshPanel();
}

}  // namespace burnstation
