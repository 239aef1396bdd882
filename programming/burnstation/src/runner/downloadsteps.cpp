// The download's settings for the writer: what the device image builder is told before the image
// is made and after it (property flags, HASRC, clock width, function map, boot loader, clock
// divider), the 3 V test, the LDO trim record, the security block and the reports of the voltages
// the writer will use.
#include <algorithm>
#include <cstdlib>

#include "burnstation/lotwise.h"
#include "burnstation/mainwnd.h"
#include "burnstation/runsettings.h"
#include "chipdata/drvtext.h"
#include "ddfmaker/exports.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void SetOptionBits(uint8_t* option, uint32_t optionBytes, int word, int firstBit, int width, uint32_t value,
                   int shift) {
    if (!option || word < 0 || uint32_t(2 * word + 1) >= optionBytes || width <= 0 || firstBit < 0 ||
        firstBit + width > 16)
        return;
    const uint32_t mask = ((1u << width) - 1) << firstBit;
    uint16_t w = U16(option + 2 * word);
    w = uint16_t((w & ~mask) | (((value >> shift) << firstBit) & mask));
    option[2 * word] = uint8_t(w);
    option[2 * word + 1] = uint8_t(w >> 8);
}

void WriteIdentificationCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b,
                             const std::string& code) {
    const uint32_t words = optionBytes / 2;
    const uint8_t c = b.bodyClass;
    auto ch = [&](size_t i) { return i < code.size() ? uint8_t(code[i]) : uint8_t(0); };
    auto set = [&](int word, int first, int width, uint32_t value, int shift) {
        SetOptionBits(option, optionBytes, word, first, width, value, shift);
    };
    if ((c >= 15 && c <= 18) || c == 21) return;
    if (drvtable::IsBodyGroupA(&b) || c == 29) {
        if (words < 128) return;
        set(59, 0, 8, ch(0), 0);
        if (b.romWidth == 16) {
            set(59, 8, 8, ch(1), 0);
        } else {
            set(59, 8, 6, ch(1) & 0x3F, 0);
            set(60, 12, 2, ch(1), 6);
        }
        set(60, 0, 8, ch(2), 0);
        return;
    }
    if (drvtable::IsBodyGroupB(&b)) {
        if (words < 128) return;
        for (int i = 0; i < 3; ++i) set(9 + i, 0, 8, ch(size_t(i)), 0);
        set(8, 4, 2, 0, 0);
        return;
    }
    if (words <= 63) return;
    // 8 bits a character, first character and highest bit first, 6 bits a word.
    uint32_t stream = 0;
    for (size_t i = 0; i < 3; ++i) stream = stream << 8 | ch(i);
    for (int i = 0; i < 4; ++i) set(26 + i, 8, 6, stream >> (18 - 6 * i), 0);
}

namespace {

enum class CodeGroup { kGeneral, kGroupA, kGroupB, kClass21, kGroupC };

CodeGroup GroupOf(const drvtable::DriverBody& b) {
    const uint8_t c = b.bodyClass;
    if (c >= 15 && c <= 18) return CodeGroup::kGroupC;
    if (drvtable::IsBodyGroupA(&b) || c == 29) return CodeGroup::kGroupA;
    if (drvtable::IsBodyGroupB(&b)) return CodeGroup::kGroupB;
    if (c == 21) return CodeGroup::kClass21;
    return CodeGroup::kGeneral;
}

void WriteCodes(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b, const int* scope,
                const uint16_t* verify, const uint16_t* second) {
    auto set = [&](int word, int first, int width, uint32_t value, int shift) {
        SetOptionBits(option, optionBytes, word, first, width, value, shift);
    };
    switch (GroupOf(b)) {
    case CodeGroup::kGeneral:
        if (scope) set(20, 10, 2, uint32_t(*scope), 0);
        if (second) {
            set(23, 8, 4, *second, 12);
            set(24, 8, 6, *second, 6);
            set(25, 8, 6, *second, 0);
        }
        if (verify) {
            set(20, 8, 2, *verify, 14);
            set(21, 8, 6, *verify, 8);
            set(22, 8, 6, *verify, 2);
            set(23, 12, 2, *verify, 0);
        }
        break;
    case CodeGroup::kGroupB:
        if (scope) set(8, 2, 2, uint32_t(*scope), 0);
        if (verify) {
            set(12, 0, 8, *verify, 0);
            set(13, 0, 8, *verify, 8);
        }
        if (second) {
            set(14, 0, 8, *second, 0);
            set(15, 0, 8, *second, 8);
        }
        break;
    case CodeGroup::kClass21:
        if (verify) {
            set(27, 0, 8, *verify, 0);
            set(28, 0, 8, *verify, 8);
        }
        break;
    case CodeGroup::kGroupA:
        if (optionBytes < 256) break;
        if (scope) set(56, 2, 2, uint32_t(*scope), 0);
        if (verify) {
            if (b.romWidth == 16) {
                set(57, 0, 16, *verify, 0);
            } else {
                set(57, 0, 14, *verify, 0);
                set(59, 14, 2, *verify, 14);
            }
        }
        if (second) {
            set(58, 0, 8, *second, 0);
            set(58, 8, 8, *second, 8);
        }
        break;
    case CodeGroup::kGroupC:
        break;
    }
}

}  // namespace

void WriteVerifyCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b, int scope,
                     uint16_t verify, uint16_t second) {
    WriteCodes(option, optionBytes, b, &scope, &verify, &second);
}

bool WriteProtectionCodes(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& b,
                          ProtectionCodes& codes) {
    if (codes.idEnabled && codes.idCode.size() > 3) {
        codes.idCode.clear();
        return false;
    }
    if (!codes.idEnabled) WriteIdentificationCode(option, optionBytes, b, "");
    else if (codes.applyId) WriteIdentificationCode(option, optionBytes, b, codes.idCode);
    if (GroupOf(b) == CodeGroup::kGeneral) {
        SetOptionBits(option, optionBytes, 20, 13, 1, codes.idEnabled ? 1 : 0, 0);
        SetOptionBits(option, optionBytes, 20, 12, 1, 0, 0);
    }
    WriteCodes(option, optionBytes, b, &codes.scope, codes.applyVerify ? &codes.verify : nullptr,
               codes.applySecond ? &codes.second : nullptr);
    return true;
}

std::string FirmwareIdentificationCode(int32_t firmware) {
    const uint32_t low = uint32_t(firmware) & 0xFFF;
    return {char(low >> 8), char((low >> 4) & 0xF), char(low & 0xF)};
}

void CWriterMainDlg::WriteDownloadIdentificationCode() {
    const drvtable::DriverBody* b = body();
    if (!b || (b->bodyClass >= 15 && b->bodyClass <= 18) || b->bodyClass == 21 || b->bodyClass == 27) return;
    const std::string code = idCodeEnabled ? idCode.substr(0, 3) : FirmwareIdentificationCode(block->firmwareVersion);
    WriteIdentificationCode(image.area(Area::Option), image.areaSize(Area::Option), *b, code);
}

bool CWriterMainDlg::ApplyProtectionCodes(bool applyId, bool applyVerify, bool applySecond, bool buildAfterwards,
                                          bool skipDownload) {
    if (block && block->runMode != 0 && block->runMode != 1) return true;
    ProtectionCodes codes;
    codes.idEnabled = idCodeEnabled != 0;
    codes.idCode = idCode;
    codes.scope = 3;
    codes.applyId = applyId;
    // The codes as the checksum display shows them ("1A2BH").
    codes.applyVerify = applyVerify;
    codes.applySecond = applySecond;
    if (applyVerify) codes.verify = uint16_t(chipdata::ParseIniNumber(texts[kCtlChecksum]));
    if (applySecond) codes.second = uint16_t(chipdata::ParseIniNumber(texts[kCtlVerifyCode]));
    const drvtable::DriverBody* b = body();
    const uint32_t bytes = image.areaSize(Area::Option);
    // The general places lie in words 20-29: a shorter option image has its own options there.
    const bool fits = b && (GroupOf(*b) != CodeGroup::kGeneral || bytes / 2 > 63);
    if (codes.idEnabled && codes.idCode.size() > 3) {
        idCode.clear();
        idCodeLength = 0;
        app.ShowMessage("Error Identification Code!", {}, "Warning", false);
        return false;
    }
    if (fits && WriteProtectionCodes(image.area(Area::Option), bytes, *b, codes)) RefreshChecksums();
    if (!buildAfterwards || !b) return true;
    if (BuildDownloadImage() != 0) return false;
    // The writer takes the image with the codes at once; without one on line nothing is sent.
    if (skipDownload || !writerInitialised || connectionStatus != 0) return true;
    return StartDownload() != 0;
}

bool CWriterMainDlg::ConfirmIdentificationCode(bool enabled, int mode, const std::string& text) {
    idCodeEnabled = enabled ? 1 : 0;
    passwordMode = mode == 1 || mode == 2 ? mode : 0;
    if (passwordMode) {
        countdown = 20;
        countdownRunning = true;
    }
    idCode = text.substr(0, text.find_first_of(" \t\r\n"));
    idCodeLength = int32_t(idCode.size());
    RefreshChecksums();
    return ApplyProtectionCodes(true, false, false, true, false);
}

SnWrite CWriterMainDlg::WriteSnInformation(const std::string& text1, const std::string& text2, int mode,
                                           const std::string& code) {
    const std::optional<std::string> folder = browseForFolder ? browseForFolder(kSnInformationTitle) : std::nullopt;
    if (!folder || folder->empty()) return SnWrite::kFailed;
    const std::array<uint8_t, 4> serial{writerSerial[0], writerSerial[1], writerSerial[2], writerSerial[3]};
    return WriteSnInformationFile(*folder, serial,
                                  SnInformationValue(text1, text2, app.currentFile, packageName, mode, code));
}

RunSettings::RunSettings(CWriterMainDlg& w, const programming::IcInfoRecord& ic)
    : settings(w.app, context, kTemplateWriter, ic.name, ic,
               RangeFunctions{w.link.Entry<ddfmaker::exports::MakeROMRangedFormatFn>("MakeROMRangedFormat"),
                              w.link.Entry<ddfmaker::exports::ParseROMRangedFormatFn>("ParseROMRangedFormat"),
                              w.link.Entry<ddfmaker::exports::GetROMIndexFn>("GetROMIndex")}) {
    context.block = w.block;
    context.runMode = w.block->runMode;
    context.firmwareVersion = uint32_t(w.block->firmwareVersion);
    context.writerType = w.block->writerModel;
}

std::vector<uint8_t> RunSettings::Build() {
    const uint8_t* blob = settings.BuildOperationBlob();
    return blob ? std::vector<uint8_t>(blob, blob + context.operationBlockSize) : std::vector<uint8_t>{};
}

void CWriterMainDlg::PrepareAutoCommand(bool processSettings) {
    downloadAutoCommand_.clear();
    block->autoCommand = {};
    const drvtable::DriverBody* b = body();
    if (!b) return;
    RunSettings run(*this, IcInfoRecordOf(*b));
    CLotwiseDlg& settings = run.settings;
    settings.ApplyOperation("", false);
    if (b->kind != 4 && b->kind != 5) settings.ApplyOperation(kOperationNames[kBlankCheck], false);
    settings.ApplyOperation(kOperationNames[kProgram], false);
    settings.ApplyOperation(kOperationNames[kVerify], false);
    const bool noLock = plat::IEquals(b->name, "VOICE") ||
                        (processSettings && (b->kind == 4 || b->kind == 5 || plat::IEquals(b->name, "VQ58")));
    if (!noLock) settings.ApplyOperation(kOperationNames[kLock], false);
    downloadAutoCommand_ = run.Build();
    if (!downloadAutoCommand_.empty())
        block->autoCommand = {downloadAutoCommand_.data(), int32_t(downloadAutoCommand_.size())};
}

bool CWriterMainDlg::WriteParam(const std::string& text, int kind) {
    auto modify = reinterpret_cast<ddfmaker::exports::ModifyInfoFn>(link.ddfEntries["ModifyInfo"]);
    return modify && modify(text.c_str(), kind) != 0;
}

bool CWriterMainDlg::HasrcOptionPasses() {
    const drvtable::DriverBody* b = body();
    int hasrc = 0;
    if (!b || !FindParamValue("HASRC", &hasrc)) return false;
    if (hasrc == 0) return true;
    const uint8_t* o = image.area(Area::Option);
    const uint32_t n = image.areaSize(Area::Option);
    if (!o || n < 32 || 2u * b->trimP + 1 >= n) return false;
    return (U16(o + 2 * b->trimP) & b->trimQ) != 0;
}

bool CWriterMainDlg::Allow3V() {
    const drvtable::DriverBody* b = body();
    if (!b || !block) return false;
    const int model = block->writerModel;
    const bool writer = model == 5 || (block->firmwareVersion & 0xFFF) >= 0x10F;
    // ReadDeviceVoltages also keeps the voltages the reports write back.
    return (b->powerFlags & 0x0F) != 0 && ReadDeviceVoltages() == 1 && HasrcOptionPasses() && writer;
}

int CWriterMainDlg::SpeedStepValue() const {
    const auto& speeds = app.driverTable().speeds();
    if (speedIndex < 0 || size_t(speedIndex) >= speeds.size() || speeds[size_t(speedIndex)].step != 1) return 0;
    return speeds[size_t(speedIndex)].speed;
}

void CWriterMainDlg::ShiftClockWidth(int by) {
    int v = 0;
    if (by && FindParamValue("ClockWidth", &v)) WriteParam(plat::StrPrintf("ClockWidth=%d", v + by), 1);
}

bool CWriterMainDlg::WritePropertyFlags() {
    const drvtable::DriverBody* b = body();
    const int model = block->writerModel;
    int v = 0;
    if (FindParamValue("BodyPropertyFlag2", &v)) {
        v = sipFlag ? v | 2 : v;
        v &= ~0x60;
        if (idCodeEnabled && idCodeLength) v |= idCodeLength << 5;
        WriteParam(plat::StrPrintf("BodyPropertyFlag2=%d", v), 1);
    }
    if (FindParamValue("BodyPropertyFlag3", &v))
        WriteParam(plat::StrPrintf("BodyPropertyFlag3=%d", vddDetection ? v & ~0x80 : v | 0x80), 1);
    writeProtectStep_ = false;
    if (FindParamValue("BodyPropertyFlag", &v)) {
        v &= ~0x30;
        // The write protection of the image runs on writers that know it, in the window only and
        // for images without a voice area; a system-in-package chip never takes it.
        const bool newWriter = model == 5 || (block->firmwareVersion & 0xFFF) >= 0x10D;
        if (block->runMode != 2 && newWriter && image.areaSize(Area::Voice) == 0) {
            if (sipFlag) v &= ~0x40;
            else {
                v |= 0x40;
                writeProtectStep_ = true;
            }
        }
        WriteParam(plat::StrPrintf("BodyPropertyFlag=%d", BodyPropertyFlagValue(v, buzzer)), 1);
    }
    WriteParam(plat::StrPrintf("PROMwidth=%d", int(b->romWidth)), 1);
    return true;
}

int CWriterMainDlg::WriteBootLoaderSettings() {
    const int mode = fileComments.BootLoaderMode();
    if (mode == 0) return 1;
    const int model = block ? block->writerModel : 9;
    int flag = 0;
    FindParamValue("BodyPropertyFlag", &flag);
    const uint32_t size = mode == 1 && (model == 3 || model == 5) ? 0 : fileComments.BootLoaderBytes();
    if (!WriteParam(plat::StrPrintf("BodyPropertyFlag=%d", flag | 4), 1) ||
        !WriteParam(plat::StrPrintf("ISPBLSize=%u", unsigned(size)), 1)) {
        app.ShowMessageById(129, "Error", true);
        return 0;
    }
    return 1;
}

void CWriterMainDlg::WriteClockDivider() {
    const int model = block->writerModel;
    const int32_t f = block->firmwareVersion;
    int v = 0;
    if ((model == 3 || (model == 5 && f >= 1 && f <= 0xDFFF)) && FindParamValue("RCOUNTDIVIDER", &v))
        WriteParam("RCOUNTDIVIDER=1", 1);
}

void CWriterMainDlg::WriteSecurityModeSettings() {
    const drvtable::DriverBody* b = body();
    int size = 0, flash0 = 0;
    FindParamValue("DataSize1", &size);
    FindParamValue("DataAddrInFlash0", &flash0);
    if (auto setIni = reinterpret_cast<ddfmaker::exports::ModifyINIValueFn>(link.ddfEntries["ModifyINIValue"]))
        setIni(16, size - flash0, 0);
    WriteParam("DataAddrInFlash1=0X10000", 1);
    for (int k = 2; k <= 4; ++k) {
        const std::string key = "DataAddrInFlash" + std::to_string(k);
        int flash = 0;
        FindParamValue(key, &flash);
        WriteParam(plat::StrPrintf("%s=%d", key.c_str(), flash - flash0), 1);
    }
    WriteParam("DeviceName=" + b->name, 1);
}

void CWriterMainDlg::BuildLdoRecord() {
    ldoRecord_.clear();
    block->ldoCalibration = nullptr;
    const int model = block->writerModel;
    std::string text;
    if (!(model == 5 || (block->firmwareVersion & 0xFFF) >= 0x10D) || !app.driverTable().ReadTrimLdo(&text)) return;
    // Length, twice the R-code, the entry's first ten numbers as words, the first 22 option bytes
    // and the complement of the sum before it.
    ldoRecord_.assign(kLdoRecordSize, 0);
    ldoRecord_[0] = uint8_t(kLdoRecordSize);
    const uint32_t r = uint32_t(2 * ldoRCode);
    ldoRecord_[1] = uint8_t(r);
    ldoRecord_[2] = uint8_t(r >> 8);
    size_t at = 3;
    for (size_t from = 0; from <= text.size() && at < 23;) {
        const size_t comma = std::min(text.find(',', from), text.size());
        const unsigned long v = std::strtoul(plat::Trim(std::string_view(text).substr(from, comma - from)).c_str(), nullptr, 0);
        ldoRecord_[at++] = uint8_t(v);
        ldoRecord_[at++] = uint8_t(v >> 8);
        from = comma + 1;
    }
    if (const uint8_t* o = image.area(Area::Option))
        std::copy_n(o, std::min<size_t>(22, image.areaSize(Area::Option)), ldoRecord_.begin() + 23);
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < kLdoRecordSize; ++i) sum += ldoRecord_[i];
    ldoRecord_[kLdoRecordSize - 2] = uint8_t(-sum);
    ldoRecord_[kLdoRecordSize - 1] = uint8_t(-sum >> 8);
    block->ldoCalibration = ldoRecord_.data();
}

void CWriterMainDlg::WriteFunctionMap() {
    int v = 0;
    if (!icLockDetection && FindParamValue("FuncMap", &v)) WriteParam(plat::StrPrintf("FuncMap=%d", v | 0x10), 1);
}

int CWriterMainDlg::SendSecurityBlock(int send) {
    // The window keeps no security settings: a block asked for is not sent, and the cleared one
    // is all 0xFF.
    if (send) return 1;
    securityBlock_.assign(34, 0xFF);
    const programming::DataArea kept = block->generalBuffer;
    block->generalBuffer = {securityBlock_.data(), 34};
    const int r = link.Run(seq::Download(seq::Data::Encrypt));
    block->generalBuffer = kept;
    if (r == 0) return 1;
    Post([this] { app.ShowMessageById(195, "Error", true); });
    return 0;
}

void CWriterMainDlg::ReportDownloadVoltages() {
    using namespace ddfmaker::exports;
    const drvtable::DriverBody* b = body();
    auto info = reinterpret_cast<GetParamInfoFn>(link.ddfEntries["GetParamInfo"]);
    if (!b || !info) return;
    // The programming voltage: the last "ProgramVDD" the builder lists.
    int index = -1;
    bool found = false;
    int volts = 0, tenths = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        char name[100] = {};
        int value = 0;
        const int before = index;
        if (!info(name, int(sizeof name), &value, &index, 1) || index == before) break;
        if (!plat::IEquals(name, "ProgramVDD")) continue;
        found = true;
        volts = (value >> 8) & 0xFF;
        tenths = value & 0xFF;
        if (b->timeTableKey == 22) volts = 1, tenths = 5;
    }
    if (found)
        StatusText(plat::StrPrintf(SameConversions("Writer will use %d.%dV voltage to Programming").c_str(), volts, tenths),
                   false);
    auto rcData = reinterpret_cast<GetDdfRCDataFn>(link.ddfEntries["GetDdfRCData"]);
    auto trimType = reinterpret_cast<GetTrimTypeFn>(link.ddfEntries["GetTrimType"]);
    if (!rcData || !trimType) return;
    uint16_t voltage = 0;
    uint8_t mask = 0;
    if (!rcData(3, &voltage, 2)) return;
    trimType(&mask);
    const struct {
        uint8_t bit;
        const char* entry;
        const char* name;
    } trims[] = {{1, "GetIRCMessage", "(HIRC)"}, {4, "GetMIRCMessage", "(MIRC)"}, {2, "GetLIRCMessage", "(LIRC)"}};
    const std::string format = SameConversions("Writer will use %sV voltage to trim %s %s");
    for (const auto& t : trims) {
        auto message = reinterpret_cast<GetIRCMessageFn>(link.ddfEntries[t.entry]);
        uint8_t m = 0;
        float frequency = 0;
        int mhz = 0;
        if (!(mask & t.bit) || !message || !message(&m, &frequency, &mhz)) continue;
        const std::string v = plat::StrPrintf("%d.%d", voltage >> 8, voltage & 0xFF);
        const std::string f = plat::StrPrintf(mhz == 1 ? "%.4fMHz" : "%.4fKHz", double(frequency));
        StatusText(plat::StrPrintf(format.c_str(), v.c_str(), f.c_str(), t.name), false);
    }
}

bool CWriterMainDlg::ApplyIcProtection() {
    int v = 0;
    if (FindParamValue("FunMap1", &v) &&
        WriteParam(plat::StrPrintf("FunMap1=%d", icProtection ? v | 4 : v & ~4), 1))
        return true;
    StatusText("Modify IC Protection Failed!", false);
    return false;
}

CWriterMainDlg::ConnectMethod CWriterMainDlg::CurrentConnectMethod(bool voltageVariants) const {
    ConnectMethod m;
    m.buzzer = buzzer;
    m.vddDetection = vddDetection;
    m.lowVoltage = lowVoltage;
    m.icSetup = icSetup;
    m.prompt = promptBeforeDownload;
    m.packageName = packageName;
    m.voltageVariants = voltageVariants;
    return m;
}

void CWriterMainDlg::TakeConnectMethod(const ConnectMethod& m) {
    buzzer = std::clamp(m.buzzer, 0, 3);
    vddDetection = m.vddDetection ? 1 : 0;
    packageName = m.packageName;
    lowVoltage = m.lowVoltage;
    icSetup = m.icSetup;
    promptBeforeDownload = m.prompt;
}

bool CWriterMainDlg::RunConnectMethodDialog(bool allow3V) {
    const int32_t keptBuzzer = buzzer, keptVdd = vddDetection;
    auto once = [&](bool threeVolt) {
        ConnectMethod m = CurrentConnectMethod(allow3V);
        m.threeVolt = threeVolt;
        bool ok = false;
        PostAndWait([&] { ok = connectMethodDialog(m); });
        if (!ok) return false;
        TakeConnectMethod(m);
        const std::string config = app.configPath();
        plat::ini::WriteString(config, "Setting", "Buzzer_Sound", std::to_string(buzzer).c_str());
        plat::ini::WriteString(config, "Setting", "VDD Detection", vddDetection ? "On" : "Off");
        return true;
    };
    if (!once(false) || (request3V && allow3V && !once(true))) {
        buzzer = keptBuzzer;
        vddDetection = keptVdd;
        return false;
    }
    if (request3V && allow3V) lowVoltage = 1;
    app.setupDone = 1;
    return true;
}

bool CWriterMainDlg::TrimCheckApplies() {
    const drvtable::DriverBody* b = body();
    if (!b || !block) return false;
    const bool writer = block->writerModel == 5 || (block->firmwareVersion & 0xFFF) > 270;
    return writer && (b->powerFlags & 0x0F) != 0 && ReadDeviceVoltages();
}

bool CWriterMainDlg::OnSelectIcPackage() {
    if (icSetup && !app.setupDone) return StartDownload() != 0;
    if (!connectMethodDialog) return false;
    ConnectMethod m = CurrentConnectMethod(TrimCheckApplies());
    if (!connectMethodDialog(m)) return false;
    TakeConnectMethod(m);
    packageChosen = 1;
    app.setupDone = 1;
    // The connection was just chosen: the download does not ask it again.
    suppressPrompt = 1;
    if (StartDownload()) return true;
    suppressPrompt = 0;
    return false;
}

}  // namespace burnstation
