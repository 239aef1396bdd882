#include "ddfmaker/app.h"

#include "chipdata/drvtext.h"
#include "ddfmaker/lookup.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace ddfmaker {

DeviceImageApp::DeviceImageApp(std::string folder, std::string host)
    : moduleFolder(std::move(folder)), hostFolder(std::move(host)) {
    noCountFilePresent = plat::FindNoCase(moduleFolder, "SOCKRA_NO_COUNT.DEC").has_value();
    // In a module the box is the loading program's own (its window, its log), else ours.
    show = [](const std::string& text) {
        static const char kCaption[] = "ddfmaker";
        if (plat::HostMessageFn host = plat::HostMessageEntry())
            host(text.data(), text.size(), kCaption, sizeof kCaption - 1, plat::MB_OK);
        else
            plat::MessageBox(text, kCaption);
    };
}

void DeviceImageApp::showError(int code, std::string_view name) {
    lastCode = code;
    if (messagesOn && show) show(errorText(code, name));
}

void DeviceImageApp::dump() const {
    if (!show) return;
    for (const std::string& box : builder.dumpImages()) show(box);
}

int DeviceImageApp::initialAreaInfo(std::string_view chip, int areaFlags, int showMessages, int multiIc,
                                    std::string_view deviceName) {
    messagesOn = builder.messagesOn = showMessages;
    builder.resetBuilder();
    // What the last chip's trims reported does not belong to this one.
    reports = TrimReports();
    trimType = 0;
    Description d = loadDescription(moduleFolder, chip);
    if (d.code != kSuccess) {
        showError(d.code, chip);
        return 0;
    }
    descriptionVersion = d.versionCode;
    toleranceAdjust[0] = d.toleranceAdjust[0];
    toleranceAdjust[1] = d.toleranceAdjust[1];
    if (!d.body2.empty()) builder.addSecondImage();
    int code = readBody(d.body, d.ini, areaFlags, 0, multiIc, deviceName);
    if (code == kSuccess && !d.body2.empty()) code = readBody(d.body2, d.ini, areaFlags, 1, multiIc, {});
    if (code != kSuccess) {
        showError(code, chip);
        return 0;
    }
    lastCode = kSuccess;
    if (showMessages) dump();
    return 1;
}

int DeviceImageApp::getAreaData(const BuildOptions& options, AreaBlocks* blocks) {
    *blocks = AreaBlocks();
    messagesOn = builder.messagesOn = options.showMessages;
    bool twoImages = builder.hasImage(1);
    std::string name = builder.getHolderText(3, 0);
    std::vector<uint16_t> words;
    if (options.words) words.assign(options.words, options.words + std::max(options.optionBytes, 0) / 2);
    OptionWords w = options.words ? &words : nullptr;
    for (int image = 0; image <= (twoImages ? 1 : 0); ++image) {
        int code = buildImage(w, uint16_t(options.optionBytes), options.funcMapSwitch, options.flashLimit,
                              options.trimArgument, options.package, image);
        if (code != kSuccess) {
            showError(code, name);
            return 0;
        }
    }
    std::vector<uint8_t> kept;
    bool converted = options.convertToDip && convertPackageToDip(options.package, &kept) == kSuccess;
    builder.updateChecksums();
    AreaBlocks made;
    bool ok = builder.ignoreMapBlock(&made.ignoreMap) && builder.rcBlock(&made.rcData);
    if (ok) {
        made.asic = builder.asic.blockBytes();
        updateSipWorkFile();
    }
    if (converted) restorePackagePins(options.package, kept);
    if (!ok) {
        showError(kBufferNotEnough, name);
        return 0;
    }
    lastCode = kSuccess;
    if (messagesOn) dump();
    *blocks = std::move(made);
    return 1;
}

int DeviceImageApp::convertPackageToDip(int package, std::vector<uint8_t>* kept) {
    std::string driver = findNewestDriver(moduleFolder, chipdata::kDriverMcu);
    if (driver.empty()) return 0;
    chipdata::DriverWorkCopy copy;
    plat::IniFile ini;
    if (!copy.Decode(driver) || !ini.Load(copy.path())) return kLoadDriverFailed;
    std::string prefix = plat::StrPrintf("%d_", package + 1);
    std::vector<uint8_t> id;
    uint32_t socket = 0;
    if (builder.asic.getBytes(prefix, "SocketID", &id))
        socket = id.size() == 1 ? id[0] : uint32_t(id[0] | id[1] << 8);
    std::string text = ini.GetString("ConvertToDIP", plat::StrPrintf("0x%08x", socket), {}, 2000);
    copy.Remove();
    if (plat::Trim(text).empty() || package < 0 || package >= builder.asic.packageCount) return 0;
    builder.asic.setFlagBit(package, 0x04, true);
    std::vector<uint8_t> pins;
    builder.asic.getBytes(prefix, "NewPinDef", &pins);
    *kept = pins;
    std::array<uint8_t, 48> map = parseConvertToDipList(text);
    for (size_t i = 0; i + 1 < pins.size(); i += 2) {
        uint8_t low = pins[i];
        if ((low == 0 && pins[i + 1] == 0) || low <= 63) continue;
        // The map has 48 pins; a word naming a pin beyond it keeps its number.
        uint8_t pin = low & 0x3F;
        if (pin >= map.size()) continue;
        uint8_t m = map[pin];
        pins[i] = uint8_t((m < 28 ? m - configShift : m + configShift) | 0x40);
    }
    builder.asic.setBytes(prefix, "NewPinDef", pins.data(), int(pins.size()));
    return kSuccess;
}

void DeviceImageApp::restorePackagePins(int package, const std::vector<uint8_t>& kept) {
    builder.asic.setFlagBit(package, 0x04, false);
    builder.asic.setBytes(plat::StrPrintf("%d_", package + 1), "NewPinDef", kept.data(), int(kept.size()));
}

void DeviceImageApp::updateSipWorkFile() const {
    std::string path = makeTempIniName("~SIP_COM");
    if (path.empty() || !plat::FileExists(path) || plat::ini::GetInt(path, "SIP_COMMON", "SLAVE", 0) == 0) return;
    std::string pack;
    for (int i = 0; i < builder.asic.packageCount; ++i) pack += plat::StrPrintf("0x%0x,", builder.asic.selectedPackOffset(i));
    if (!pack.empty()) pack.pop_back();
    std::vector<uint8_t> offset;
    builder.asic.getBytes("", "SelectedPackOffset", &offset);
    offset.resize(2);
    std::string asicOffset = plat::StrPrintf("0x%0x,0x%0x,0x%0x", 3, 2, offset[0] | offset[1] << 8);
    plat::ini::WriteString(path, "SIP_COMMON", "Pack", pack.c_str());
    plat::ini::WriteString(path, "SIP_COMMON", "ASIC_PACK_OFFSET", asicOffset.c_str());
}

int DeviceImageApp::checkKind(int kind, std::string* report) {
    std::string driver = findNewestDriver(moduleFolder, kind);
    if (driver.empty()) return kNoDriverFiles;
    chipdata::DriverWorkCopy copy;  // deleted on every way out
    plat::IniFile ini;
    if (!copy.Decode(driver) || !ini.Load(copy.path())) return kLoadDriverFailed;
    const char* section = kind == 0 ? "Body" : "OtherChip";
    const char* file = kind == 0 ? "PROGSPEC.INI" : "OtherChip.INI";
    std::string count = plat::Trim(ini.GetString(section, "count"));
    if (count.empty()) {
        *report += appendError(kLoadDriverFailed, file);
        return 0;
    }
    int32_t n = int32_t(parseNumber(count));
    for (int32_t i = 1; i <= n; ++i) {
        builder.resetBuilder();
        std::string line = ini.GetString(section, plat::StrPrintf("body%d", i), {}, 2000);
        if (plat::Trim(line).empty()) {
            *report += appendError(kBodyCountMismatch, plat::StrPrintf("body%d in %s", i, file));
            return 0;
        }
        std::string rest = line;
        std::string chip = takeToken(rest, ",");
        std::string second = findBodyLine(ini, "Body2", chip);
        int code = readBody(line, ini, 0, 0, 0, {});
        if (code == kSuccess && !second.empty()) {
            builder.addSecondImage();
            code = readBody(second, ini, 0, 1, 0, {});
        }
        for (int image = 0; code == kSuccess && image <= (second.empty() ? 0 : 1); ++image)
            code = buildImage(nullptr, 64, 1, 1, 0, 0, image);
        if (code != kSuccess) {
            *report += appendError(code, chip);
            return 0;
        }
    }
    return kSuccess;
}

bool DeviceImageApp::checkDescriptions(std::string* report, int codes[2]) {
    messagesOn = builder.messagesOn = 1;
    report->clear();
    int results[2] = {checkKind(0, report), checkKind(1, report)};
    if (codes) codes[0] = results[0], codes[1] = results[1];
    bool mcu = results[0] == kSuccess;
    bool other = results[1] == kSuccess;
    if (mcu && other) *report = "Check INI Success !";
    return mcu && other;
}

int DeviceImageApp::debugProgspecIni() {
    std::string report;
    checkDescriptions(&report);
    if (show) show(report);
    return 1;
}

}  // namespace ddfmaker
