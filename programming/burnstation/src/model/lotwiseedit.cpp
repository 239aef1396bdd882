// The smart-programming editor's rules beyond the operation model: the area controls of the
// selected operation and their changes, the range setting of an area, the security fields and the
// run that sends the setting to the writer.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

#include "burnstation/app.h"
#include "burnstation/lotwise.h"
#include "burnstation/rangesetting.h"
#include "burnstation/uiservices.h"
#include "platform/le.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace burnstation {

namespace {

// The addend the writer's firmware takes off the security words again.
constexpr uint16_t kSecurityAddend = 0x5A3C;

bool EmptyList(const std::vector<uint8_t>& list) { return list.empty() || list[0] == 0; }

}  // namespace

OperationAreas* CLotwiseDlg::SelectedRecord() {
    switch (names.IndexOf(selected)) {
    case kErase: return &erase;
    case kBlankCheck: case kProgram: case kVerify: return &program;
    case kLock: return &lock;
    default: return nullptr;
    }
}

bool CLotwiseDlg::IsSelected(int index) const { return names.IndexOf(selected) == index; }

bool CLotwiseDlg::ProgramImageEmpty() const {
    for (uint32_t i = 0; context.programImage && i < context.programImageSize / 2; ++i)
        if (context.programImage[i]) return false;
    return true;
}

void CLotwiseDlg::ResetAreaControls() {
    for (AreaControl& c : areaControls) c = AreaControl{};
}

void CLotwiseDlg::SelectOperation(const std::string& name) {
    selected = name;
    const OperationAreas* r = SelectedRecord();
    working_ = r ? *r : OperationAreas{};
    RefreshAreaControls();
}

void CLotwiseDlg::RefreshAreaControls() {
    ResetAreaControls();
    const int idx = names.IndexOf(selected);
    const bool chosen = std::find(chosen_.begin(), chosen_.end(), selected) != chosen_.end();
    if (!ic_ || idx < 0 || idx == kUserData || idx == kCounter || !chosen) return;
    const bool locked = ic_->lockedByProgramming, alt = ic_->alternateData;
    const bool checkOnly = idx == kBlankCheck || idx == kVerify;
    // Code.
    AreaControl& code = areaControls[kAreaCodeIdx];
    code.enabled = Has(&programming::IcInfoRecord::codeSize) && !(alt && ic_->kind == 1 && idx == kErase) &&
                   !(idx == kLock && (locked || securityControls()));
    code.checked = working_.codeChosen != 0;
    code.mode = code.checked ? working_.codeMode : kModeNone;
    const bool codePair = code.enabled && code.checked && !checkOnly && !(idx == kLock && locked);
    code.allEnabled = codePair && !partialRange();
    code.rangeEnabled = codePair && !(idx == kLock && (ic_->lockSections.empty() || securityControls()));
    code.selectEnabled = code.rangeEnabled && code.mode == kModeRange;
    // Option: whole only.
    AreaControl& option = areaControls[kAreaOptionIdx];
    option.enabled = !partialRange() && Has(&programming::IcInfoRecord::optionSize) && idx != kLock && !(ic_->kind == 1 && alt && idx == kErase);
    option.checked = working_.optionChosen != 0;
    option.mode = option.checked ? kModeAll : kModeNone;
    option.allEnabled = option.enabled && option.checked;
    option.rangeShown = false;
    // Data.
    AreaControl& data = areaControls[kAreaDataIdx];
    data.enabled = Has(&programming::IcInfoRecord::dataSize) && !alt && !(idx == kLock && (ic_->emulatedData() || locked));
    data.checked = working_.dataChosen != 0;
    data.mode = data.checked ? working_.dataMode : kModeNone;
    data.rangeShown = ic_->emulatedData() && ic_->emulationSize && idx == kErase;
    data.allEnabled = data.enabled && data.checked && !checkOnly;
    data.rangeEnabled = data.rangeShown && data.enabled && data.checked;
    data.selectEnabled = data.rangeEnabled && data.mode == kModeRange;
    // Voice.
    AreaControl& voice = areaControls[kAreaVoiceIdx];
    voice.enabled = Has(&programming::IcInfoRecord::voiceSize) && idx != kLock && (idx != kErase || alt);
    voice.checked = working_.voiceChosen != 0;
    voice.mode = voice.checked ? working_.voiceMode : kModeNone;
    voice.allEnabled = voice.enabled && voice.checked && !checkOnly;
    voice.rangeEnabled = voice.allEnabled;
    voice.selectEnabled = voice.rangeEnabled && voice.mode == kModeRange;
}

void CLotwiseDlg::StoreWorking() {
    if (OperationAreas* r = SelectedRecord()) {
        const int32_t on = r->on;
        *r = working_;
        r->on = on;
    }
    changed = true;
    autoAllowed = false;
    RefreshAreaControls();
}

void CLotwiseDlg::OnAreaCheck(int area, bool on) {
    if (area < 0 || area > kAreaVoiceIdx || !areaControls[size_t(area)].enabled || !SelectedRecord()) return;
    int32_t* chosenFlag[] = {&working_.codeChosen, &working_.optionChosen, &working_.dataChosen, &working_.voiceChosen};
    int32_t* modes[] = {&working_.codeMode, &working_.optionMode, &working_.dataMode, &working_.voiceMode};
    std::vector<uint8_t>* lists[] = {&working_.codeRanges, &working_.optionRanges, &working_.dataRanges,
                                     &working_.voiceRanges};
    *chosenFlag[area] = on ? 1 : 0;
    if (on) {
        *modes[area] = area == kAreaCodeIdx && partialRange() ? kModeRange : kModeAll;
        if (*modes[area] == kModeAll) lists[area]->clear();
    }
    StoreWorking();
}

void CLotwiseDlg::OnAreaMode(int area, int32_t mode) {
    if (area < 0 || area > kAreaVoiceIdx || !SelectedRecord()) return;
    const AreaControl& c = areaControls[size_t(area)];
    if (!c.enabled || !c.checked || (mode == kModeAll && !c.allEnabled) || (mode == kModeRange && !c.rangeEnabled))
        return;
    int32_t* modes[] = {&working_.codeMode, &working_.optionMode, &working_.dataMode, &working_.voiceMode};
    std::vector<uint8_t>* lists[] = {&working_.codeRanges, &working_.optionRanges, &working_.dataRanges,
                                     &working_.voiceRanges};
    if (mode == kModeRange && IsSelected(kProgram)) {
        const int32_t modesNow[] = {program.codeMode, program.optionMode, program.dataMode, program.voiceMode};
        if (modesNow[area] == kModeRange) return;
        // Without a confirmation there is no partial programming.
        if (!confirmPartial || !confirmPartial()) mode = kModeAll;
    }
    *modes[area] = mode;
    if (mode == kModeAll) lists[area]->clear();
    StoreWorking();
}

bool CLotwiseDlg::OnSelectRanges(int area) {
    if (!ic_ || !SelectedRecord() || !runRangeSetting || area == kAreaOptionIdx) return false;
    if (!areaControls[size_t(area)].selectEnabled) return false;
    CRangeSettingDlg r(app);
    r.operation = selected;
    r.romTypeCode = ic_->romTypeCode;
    r.sectorSize1 = ic_->sectorSize1;
    r.sectorSize2 = ic_->sectorSize2;
    const bool lockMap = IsSelected(kLock);
    CodePage& page = IsSelected(kErase) ? erasePage : programPage;
    std::vector<uint8_t>* list = nullptr;
    if (area == kAreaCodeIdx) {
        r.memoryName = "PROM";
        r.memoryKind = 1;
        r.size = ic_->codeSize > reservedWords ? ic_->codeSize - reservedWords : 0;
        r.readOnly = partialRange();
        r.unitSize = codeUnit;
        r.pageIndex = page.index;
        list = &working_.codeRanges;
    } else if (area == kAreaDataIdx) {
        r.memoryName = "DROM";
        r.memoryKind = 3;
        r.size = ic_->dataSize;
        r.unitSize = dataUnit;
        list = &working_.dataRanges;
    } else {
        r.memoryName = ic_->alternateData ? "DROM" : "VROM";
        r.memoryKind = 4;
        r.size = ic_->voiceSize;
        r.use64K = ic_->voiceSize >= 0x100000;
        r.unitSize = voiceUnit;
        list = &working_.voiceRanges;
    }
    // Lock keeps a map of lock sections: shown as the sections' ranges, taken back as the sections
    // the chosen ranges cover whole.
    if (lockMap) {
        std::vector<CellRange> sections;
        for (const programming::LockSection& s : ic_->lockSections) {
            const size_t at = 2 * size_t(s.wordIndex);
            if (list->size() == kLockMapSize && at + 1 < kLockMapSize && s.bitNumber < 16 &&
                (((*list)[at] | (*list)[at + 1] << 8) >> s.bitNumber) & 1)
                sections.push_back({s.firstPage * 256, std::min(r.size ? r.size - 1 : 0, (s.lastPage + 1) * 256 - 1)});
        }
        SelectionList merged;
        for (const CellRange& c : sections) merged.Add(c.start, c.end);
        r.ranges = RangeListBytes(merged.ranges());
    } else {
        r.ranges = *list;
    }
    if (!runRangeSetting(r)) return false;
    if (lockMap) {
        std::vector<uint8_t> map(kLockMapSize, 0);
        const std::vector<CellRange> chosen = RangesOfList(r.ranges);
        for (const programming::LockSection& s : ic_->lockSections) {
            const uint64_t first = uint64_t(s.firstPage) * 256, last = (uint64_t(s.lastPage) + 1) * 256 - 1;
            const bool inside = std::any_of(chosen.begin(), chosen.end(), [&](const CellRange& c) {
                return c.start <= first && std::min<uint64_t>(last, r.size ? r.size - 1 : 0) <= c.end;
            });
            if (inside && s.wordIndex < kLockMapSize / 2 && s.bitNumber < 16) {
                map[2 * size_t(s.wordIndex)] |= uint8_t(1u << s.bitNumber);
                map[2 * size_t(s.wordIndex) + 1] |= uint8_t((1u << s.bitNumber) >> 8);
            }
        }
        *list = std::move(map);
    } else {
        *list = r.ranges;
    }
    if (area == kAreaCodeIdx) {
        codeUnit = r.unitSize;
        if (!lockMap) page = {r.pageIndex, r.pageAligned ? 1 : 0};
    } else if (area == kAreaDataIdx) {
        dataUnit = r.unitSize;
    } else {
        voiceUnit = r.unitSize;
    }
    StoreWorking();
    return true;
}

void CLotwiseDlg::OnResetAll() {
    ApplyOperation("", false);
    programmingCounter = 0;
    erasePage = programPage = CodePage{};
    BuildLists();
    selected.clear();
    working_.Clear();
    ResetAreaControls();
    changed = true;
    autoAllowed = false;
}

// ---- security fields ----

std::string CLotwiseDlg::OnRestrictTimesChanged(const std::string& text) {
    const bool digits = !text.empty() && text.size() <= 6 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned long v = digits ? std::strtoul(text.c_str(), nullptr, 10) : 0;
    if (v == 0) {
        security.restrictTimes = 10;
        security.restrictText = "10";
    } else if (v <= 130000) {
        security.restrictTimes = uint32_t(v);
        security.restrictText = text;
    } else {
        HookedMessageBox(app, app.TranslateText("Please enter an integer no more than 130000"),
                         app.TranslateText("Input Error"), plat::MB_OK | plat::MB_ICONWARNING);
    }
    changed = true;
    autoAllowed = false;
    return security.restrictText;
}

std::string CLotwiseDlg::OnFileCodeChanged(const std::string& text) {
    const bool hex = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
    if (!hex) {
        HookedMessageBox(app, app.TranslateText("Please enter a sixteen decimal number"), app.TranslateText("Input Error"),
                         plat::MB_OK | plat::MB_ICONWARNING);
        security.fileCode.clear();
    } else {
        security.fileCode = text.substr(0, 4);
    }
    changed = true;
    autoAllowed = false;
    return security.fileCode;
}

void CLotwiseDlg::OnPasswordChanged(const std::string& password, const std::string& confirm) {
    security.password = password;
    security.confirm = confirm;
    bool ok = password.size() >= 6;
    if (ok && password.size() == 6) {
        bool same = true, rising = true;
        for (size_t i = 1; i < password.size(); ++i) {
            same = same && password[i] == password[0];
            rising = rising && uint8_t(password[i]) == uint8_t(password[i - 1]) + 1;
        }
        ok = !same && !rising;
    }
    security.passwordOk = ok;
    security.confirmOk = ok && confirm == password;
    changed = true;
    autoAllowed = false;
}

uint16_t SecurityWord(uint16_t value) { return uint16_t(uint16_t(-value) - kSecurityAddend); }

// ---- the run that sends the setting ----

bool CLotwiseDlg::PrepareSend() {
    if (!ic_) return false;
    auto error = [&](int id) {
        app.ShowMessageById(id, app.TranslateText("Error"), true);
        return false;
    };
    // The writer's firmware must know what the user data asks for.
    if (userData) {
        size_t fields = 0, values = 0, kind2 = 0;
        bool minusOne = false, eeData = false, step = false;
        for (size_t i = 0; i < kUserDataFields; ++i) {
            const auto& d = userDataSettings.descriptors[i];
            if (!d[0]) continue;
            ++fields;
            values += userDataSettings.values[i].size();
            kind2 += d[0] == kUdExpression ? 1 : 0;
            minusOne = minusOne || d[0] == kUdMinusOne;
            eeData = eeData || d[1] == 2;
            step = step || d[0] == kUdPlusStep || d[0] == kUdMinusStep;
        }
        if (context.writerType == 0 && context.firmwareVersion < 26629) {
            if (ic_->kind == 4 || ic_->kind == 5) return error(142);
            if (minusOne || 16 + 16 * fields + values + 64 * kind2 + 2 > 4096) return error(143);
        }
        if (context.writerType != 5 && context.firmwareVersion <= 268) {
            if (eeData) return error(205);
            if (step) return error(206);
        }
    }
    // A range chosen for Program without any range.
    if (programOp || blankCheck || verify) {
        const std::pair<const char*, bool> empty[] = {
            {"PROGRAM", program.codeChosen && program.codeMode == kModeRange && EmptyList(program.codeRanges)},
            {"OPTION", program.optionChosen && program.optionMode == kModeRange && EmptyList(program.optionRanges)},
            {"DATA", program.dataChosen && program.dataMode == kModeRange && EmptyList(program.dataRanges)},
            {"VOICE", program.voiceChosen && program.voiceMode == kModeRange && EmptyList(program.voiceRanges)},
        };
        for (const auto& [name, isEmpty] : empty)
            if (isEmpty) {
                std::string text = app.TranslateText("IDS_PARTIAL_IS_NULL");
                const size_t at = text.find("%s");
                statusText = at == std::string::npos ? text + " " + name : text.replace(at, 2, name);
                return false;
            }
    }
    // Code outside the ranges Program writes would be left out of the IC.
    if (programOp && program.codeChosen && program.codeMode == kModeRange && context.programImage) {
        const std::vector<CellRange> ranges = RangesOfList(program.codeRanges);
        bool outside = false;
        for (uint32_t w = 0; w < context.programImageSize / 2 && !outside; ++w) {
            if (!context.programImage[w]) continue;
            outside = std::none_of(ranges.begin(), ranges.end(),
                                   [&](const CellRange& r) { return w >= r.start && w <= r.end; });
        }
        if (outside && HookedMessageBox(app, app.TranslateText(LoadString(215)), app.TranslateText("Warning"),
                                        plat::MB_OKCANCEL | plat::MB_DEFBUTTON2) != plat::IDOK)
            return false;
    }
    if (securityControls()) {
        if (!security.passwordOk || !security.confirmOk) {
            app.ShowMessage("Please set the password!", 0, app.TranslateText("Error"), true);
            return false;
        }
        if (security.fileCode.size() < 4) {
            app.ShowMessage("FileCode must be 4 characters", 0, app.TranslateText("Error"), true);
            return false;
        }
        if (security.passwordMode && !security.mainPassword.empty() && security.mainPassword.size() < 3) {
            app.ShowMessage("Password length small than three in password mode!", 0, app.TranslateText("Error"), true);
            return false;
        }
    }
    ResetAreaControls();
    // What is sent must be something, and the lock must be meant.
    if (!erase.on && !blankCheck && !programOp && !verify && !lock.on && !userData) {
        app.ShowMessageById(34, app.TranslateText("Warning"), true);
        return false;
    }
    if (userData && !userDataSettings.HasSetting()) {
        app.ShowMessageById(109, app.TranslateText("Warning"), true);
        return false;
    }
    if (lock.on) {
        const char* question = nullptr;
        if (ProgramImageEmpty()) question = "Detected that PROM is empty, confirm lock operation?";
        else if (!verify || !program.codeChosen) question = "No verify action detected, confirm lock operation?";
        if (question && (!confirmLock || !confirmLock(question))) return false;
    }
    if (securityControls() && !lock.on && !security.allowWithoutLock) {
        HookedMessageBox(app,
                         app.TranslateText("In order to protect your interests, security programming will "
                                           "automatically set Lock IC!"),
                         app.TranslateText("Prompt"), plat::MB_OK | plat::MB_ICONINFORMATION);
        ApplyOperation(kOperationNames[kLock], false);
        lock.codeChosen = Has(&programming::IcInfoRecord::codeSize) ? 1 : 0;
        lock.codeMode = kModeAll;
        lock.codeRanges.clear();
        BuildLists();
    }
    selected.clear();
    working_.Clear();
    writing = 0;
    if (!BuildOperationBlob()) return false;
    if (userData) BuildUserDataSection(true);
    else context.SetUserDataSection(nullptr, 0);
    return true;
}

int CLotwiseDlg::RunSend() {
    programming::ProgrammerStateBlock* b = context.block;
    if (!runOperation || !b || !context.operationBlock) return 0xFFFF;
    securityValuesFailed = false;
    if (securityControls()) {
        if (securitySettleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(securitySettleMs));
        if (!sendSecurityValues ||
            !sendSecurityValues(security.restrictTimes, security.fileCode, security.password, security.mcuName)) {
            securityValuesFailed = true;
            return 0xFFFF;
        }
    }
    const programming::DataArea oldAuto = b->autoCommand, oldUser = b->userData;
    b->autoCommand = {context.operationBlock, context.operationBlockSize};
    b->userData = context.userDataSection ? programming::DataArea{context.userDataSection, context.userDataSectionSize}
                                          : programming::DataArea{};
    const int r = runOperation(burnseq::Download(burnseq::Data::CommandsAndUserData));
    b->autoCommand = oldAuto;
    b->userData = oldUser;
    nextValuesRead = -1;
    if (r == 0 && userData) nextValuesRead = ReadNextValues();
    if (securityControls()) {
        // The writer takes the protected set-up only once it has started again.
        runOperation(burnseq::Whole(burnseq::Op::ResetWriter));
        if (runNote) runNote(app.TranslateText("Initial Writer ......"));
        const int waits = r == 0 ? 2 : 1;
        if (securityResetMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(securityResetMs * waits));
    }
    return r;
}

int CLotwiseDlg::ReadNextValues() {
    programming::ProgrammerStateBlock* b = context.block;
    if (!runOperation || !b) return 0;
    std::array<uint8_t, 13> values{};
    context.nextValues = values.data();
    context.nextValuesSize = int32_t(values.size());
    context.nextValuesFlag = 0;
    const programming::DataArea old = b->currentUserData;
    b->currentUserData = {values.data(), int32_t(values.size())};
    const int r = runOperation(burnseq::Upload(burnseq::Data::CurrentUserData));
    b->currentUserData = old;
    context.nextValuesFlag = 1;
    context.nextValues = nullptr;
    context.nextValuesSize = 0;
    const uint8_t count = values[0];
    if (r != 0 || count == 0 || count > 3) return 0;
    nextValueTexts = {};
    for (size_t i = 0; i < count; ++i)
        nextValueTexts[i] = plat::StrPrintf("%08Xh", unsigned(plat::GetU32LE(&values[1 + 4 * i])));
    return 1;
}

void CLotwiseDlg::ShowNextValues() {
    if (nextValuesRead == 0) app.ShowMessageById(132, "Error", true);
    nextValuesRead = -1;
}

void CLotwiseDlg::FinishSend(int result, double seconds) {
    if (securityValuesFailed) {
        securityValuesFailed = false;
        app.ShowMessageById(185, app.TranslateText("Error"), true);
        return;
    }
    if (context.runMode != 2 && context.runMode != 3)
        operationTime = app.TranslateText("Operation Time:") + plat::StrPrintf("%4.1lfs", seconds);
    if (result == 0) autoAllowed = true;
    if (result == 0 && userData) ShowNextValues();
    if (result == 0 && securityControls() && protectedSetUpSent) protectedSetUpSent(security.restrictText, security.mcuName);
}

bool CLotwiseDlg::PrepareAuto() {
    if (plugAndBurn) {
        app.ShowMessageById(138, app.TranslateText("Warning"), true);
        return false;
    }
    return true;
}

int CLotwiseDlg::RunAuto() {
    if (!runOperation) return 0xFFFF;
    const int r = runOperation(burnseq::Whole(burnseq::Op::Auto));
    nextValuesRead = userData ? ReadNextValues() : -1;
    return r;
}

void CLotwiseDlg::FinishAuto(int result, double seconds) {
    FinishSend(1, seconds);
    if (userData) ShowNextValues();
    if (!programOp) return;
    if (result == 0) ++app.okCount;
    else ++app.failCount;
    app.total = app.okCount + app.failCount;
}

bool CLotwiseDlg::SetWriterEnabled() const {
    if (runActive) return false;
    return securityControls() ? !writerBusy : writerConnected && !writerBusy;
}

bool CLotwiseDlg::AutoEnabled() const {
    // In security mode Auto would run without the lock the setting was sent with: only the
    // programmer's security setting that allows runs without it lets Auto go.
    return writerMode && !runActive && autoAllowed && context.writerType != 5 && writerConnected &&
           (!securityControls() || security.allowWithoutLock);
}

int CLotwiseDlg::OnSaveConfig(bool ask) {
    const size_t slash = programmingFilePath.find_last_of('/');
    if (slash == std::string::npos) return 0;
    bool yes = true;
    if (ask && !noHandOver) {
        std::string text = app.TranslateText(LoadString(216));
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, programmingFilePath.substr(slash + 1));
        yes = HookedMessageBox(app, text, app.TranslateText("Save Prompt"), plat::MB_YESNO) == plat::IDYES;
    }
    if (securityControls() && prepareSecuritySave) prepareSecuritySave();
    if (!yes) return 0;
    return SaveOperationFile(true, nullptr);
}

bool CLotwiseDlg::CanLeave() {
    if (!writerMode) return true;
    if (runActive) {
        app.ShowMessageById(131, app.TranslateText("Warning"), true);
        return false;
    }
    if (!changed) return true;
    const int answer = HookedMessageBox(app, app.TranslateText(LoadString(45)), app.TranslateText("Save Prompt"),
                                        plat::MB_YESNOCANCEL);
    if (answer == plat::IDCANCEL) return false;
    if (answer == plat::IDYES) OnSaveConfig(false);
    return true;
}

bool CLotwiseDlg::UserDataSettingEnabled() const {
    return !runActive && userDataAllowed && selected == names.Name(kUserData);
}

UserDataIc CLotwiseDlg::UserDataIcInfo() const {
    UserDataIc u;
    if (ic_) {
        u.limits.codeSize = ic_->codeSize;
        u.limits.dataSize = ic_->dataSize;
        u.limits.voiceSize = ic_->voiceSize;
        u.limits.memoryIc = ic_->kind == 4 || ic_->kind == 5;
        // The program ROM holds 16-bit words.
        u.words16 = ic_->codeSize != 0 && !u.limits.memoryIc;
    }
    u.limits.reservedWords = reservedWords;
    if (partialRange()) {
        u.limits.partialRange = true;
        u.limits.partialStart = uint32_t((*partial_)[1]);
        u.limits.partialEnd = uint32_t((*partial_)[2]);
    }
    u.programRom = uint8_t(ranges_.romIndex ? ranges_.romIndex(1) : 0);
    u.dataRom = uint8_t(ranges_.romIndex ? ranges_.romIndex(3) : 0);
    return u;
}

}  // namespace burnstation
