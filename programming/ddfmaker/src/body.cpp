#include <algorithm>
#include <cstring>

#include "ddfmaker/app.h"
#include "drvbody/bodyline.h"
#include "ddfmaker/text.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

using drvbody::BodyField;

constexpr uint32_t kFlashStart = 0x10000;
constexpr char kCheckRomOverride[] =
    "0x3f,0x00,0x2a,0x15,0x15,0x2a,0x00,0x3f,0x38,0x07,0x2d,0x12,0x12,0x2d,0x07,0x38";

bool oneOf(uint32_t v, std::initializer_list<uint32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

struct Area {
    uint32_t chip = 0, size = 0;
    uint8_t type = 0;
    bool shifted = true;  // takes the Programming line's address shift
};

// Numeric parameters of an area's flash placement.
enum { kThirdOffset = 15, kTrimOffset = 16, kThirdSize = 17, kTrimSize = 18, kTotalSize = 19 };

std::string areaField(const char* field, int n) { return plat::StrPrintf("%s%d", field, n); }

}  // namespace

int DeviceImageApp::readBody(std::string_view bodyLine, const plat::IniFile& ini, int areaFlags, int image, int multiIc,
                             std::string_view deviceName) {
    DeviceImageBuilder& b = builder;
    const drvbody::BodyLine fields(bodyLine);
    auto text = [&](BodyField f) { return fields.Text(f); };
    auto number = [&](BodyField f) { return fields.Number(f); };
    auto line = [&](const char* section, std::string_view key) { return ini.GetString(section, key, {}, 2000); };
    auto setBit = [&](const char* field, uint32_t mask, bool on) {
        uint32_t v = b.fieldValue(field, image);
        b.setFieldValue(field, on ? (v | mask) : (v & ~mask), image);
    };

    // 1. Name, MCU type, PID, OID mask.
    std::string chip = fields.Name();
    std::string shown = deviceName.empty() ? chip : std::string(deviceName);
    uint8_t name[12] = {};
    std::memcpy(name, shown.data(), std::min<size_t>(shown.size(), sizeof name));
    b.setFieldBytes("DeviceName", name, sizeof name, image);
    b.setHolderText(3, shown, image);
    uint32_t mcu = number(BodyField::Type);
    if (!oneOf(mcu, {0, 1, 2, 5, 6, 7, 8, 9, 10, 12, 14})) return kMcuTypeNotSupported;
    b.setNumericParam(0, int32_t(mcu), image);
    b.setFieldValue("PID", number(BodyField::IdWord1), image);
    uint32_t oidMask = number(BodyField::IdWord2);

    // 2. The four areas, then the protection offsets.
    Area first, trim, second, third;
    first.chip = number(BodyField::RomAddress);
    first.size = 2 * number(BodyField::RomWords);
    trim.chip = number(BodyField::OptionAddress);
    uint32_t trimWords = number(BodyField::OptionWords);
    trim.size = 2 * trimWords;
    b.setNumericParam(6, int32_t(trim.chip), image);
    second.chip = number(BodyField::EepromAddress);
    second.size = number(BodyField::EepromSize);  // "size{...}": the group is not used
    second.shifted = false;
    third.chip = number(BodyField::ExtraAddress);
    third.size = number(BodyField::ExtraSize);
    uint32_t trimReaderAddress = trim.chip;
    if (areaFlags & 1) first.size = 0;
    if (areaFlags & 2) {
        trim.size = 0;
        trimReaderAddress = 0;
    }
    if (areaFlags & 4) second.size = 0;
    if (areaFlags & 8) third.size = 0;
    b.setFieldValue("PCP_Offset", number(BodyField::ProgramProtectOffset), image);
    b.setFieldValue("PCP_Mask", number(BodyField::ProgramProtectMask), image);
    b.setFieldValue("DCP_Offset", number(BodyField::DataProtectOffset), image);
    b.setFieldValue("DCP_Mask", number(BodyField::DataProtectMask), image);

    // 3. Partial lock.
    if (number(BodyField::PartialLock) != 0) {
        if (int code = b.compileLockMap(line("PartialLock", chip), image); code != kSuccess) return code;
    } else {
        b.setFieldBytes("LockMapData", nullptr, 0, image);
    }

    // 4. EEPROM data.
    std::string eeKey = text(BodyField::EeDataKey);
    uint32_t eeNumber = parseNumber(eeKey);
    std::string ee = line("EEData", eeKey == "0" ? std::string("1") : eeKey);
    takeToken(ee, ",");
    b.setFieldValue("EEADDClk", parseNumber(takeToken(ee, ",")), image);
    uint32_t pageBuffer = parseNumber(takeToken(ee, ","));
    b.setFieldValue("DataPagebufferSize", pageBuffer, image);

    // 5. Programming line.
    std::string romKey = text(BodyField::ProgrammingIndex);
    uint32_t rom = parseNumber(romKey);
    std::string programming = line("Programming", romKey);
    if (plat::Trim(programming).empty()) return kProgrammingIncorrect;
    b.setNumericParam(24, int32_t(rom), image);
    b.setFieldValue("PromIndx", rom, image);
    if (trim.size >= 1 && trim.size <= 63 && !oneOf(rom, {15, 16, 17, 18})) trim.size = 64;
    programming = std::string(dropComment(programming));
    b.setFieldValue("DataCLK", parseNumber(takeToken(programming, ",")), image);
    b.setFieldValue("AddrCLK", parseNumber(takeToken(programming, ",")), image);
    uint8_t shift = uint8_t(parseNumber(takeToken(programming, ",")));

    // 6. Power-on sequence (compiled at build time).
    std::string powerKey = text(BodyField::PowerOnKey);
    uint32_t powerOn = parseNumber(powerKey);
    b.setNumericParam(1, int32_t(powerOn), image);
    b.setHolderText(2, dropComment(line("Poweron", powerKey)), image);

    // 7. Timing table.
    std::string timeKey = text(BodyField::TimeTableKey);
    uint32_t timeTable = parseNumber(timeKey);
    b.setNumericParam(44, int32_t(timeTable), image);
    if (int code = b.readTimingTable(dropComment(line("Timetable", timeKey)), image); code != kSuccess) return code;

    // 8. Flags and the OID.
    uint32_t oidWidth = number(BodyField::RomWidth) & 0xFF;
    b.setFieldValue("BodyPropertyFlag", number(BodyField::PropertyFlags28), image);
    setBit("FuncMap2", 0x02, timeTable == 20);
    setBit("FuncMap2", 0x80, powerOn == 19);
    setBit("BodyPropertyFlag", 0x08, oneOf(mcu, {2, 12, 14}));
    uint32_t ldoFlags = number(BodyField::PowerFlags);
    uint32_t extended = number(BodyField::PropertyFlags);
    uint32_t oid;
    if (rom == 21)
        oid = 0xFFFF;
    else if (rom != 27 && rom != 29 && oneOf(mcu, {0, 12, 14}))
        oid = 0x3FF;
    else if (extended & 0x08)
        oid = 2047;
    else
        oid = oidWidth >= 16 ? 0xFFFF : (1u << oidWidth) - 1;  // kept to 16 bits
    b.setFieldValue("OID", oid & oidMask & 0xFFFF, image);
    uint32_t kind25 = (extended >> 4) & 3;
    b.setNumericParam(25, int32_t(kind25), image);
    b.setFieldValue("BodyPropertyFlag3", (extended & 0x08) << 1, image);
    if (kind25) setBit("FuncMap", 0x04, true);
    b.setFieldValue("BodyPropertyFlag2", ((extended >> 4) & 1) << 2 | ((ldoFlags >> 6) & 1), image);
    b.setFieldValue("ProtectionBitAddress", 0x40, image);
    b.setFieldValue("ProtectionBitMask", 1, image);

    // 9. Check and ignore lines (compiled at build time).
    b.setHolderText(0, line("ConditionalCheck", chip), image);
    b.setHolderText(1, line("Ignore", chip), image);

    // 10. Trims.
    uint32_t trimReaderSize = trimWords * 2;
    if (oneOf(mcu, {0, 12, 14})) trimReaderSize = std::max<uint32_t>(trimReaderSize, 64);
    if (int code = readHircTrim(line(image == 0 ? "Trim_RC" : "Trim_RC2", chip), trimReaderAddress, trimReaderSize, image);
        code != kSuccess)
        return code;
    if (int code = readTemperatureTrim(line("Trim_Temperature", chip)); code != kSuccess) return code;
    if (int code = readMircTrim(line("Trim_MIRC", chip), trimReaderAddress, trimReaderSize, image); code != kSuccess)
        return code;
    uint32_t trimFlags = b.getNumericParam(23, image);
    if (trimFlags & 0x04) b.setHolderText(7, line("Trim_LIRC", chip), image);
    uint32_t f = (trimFlags & 0xFF) | (b.getNumericParam(41, image) != 0 ? 0x10 : 0);
    uint8_t format[2] = {255, 0};
    if (f & 0x7F) {
        if (f & 0x03) {
            b.setHolderText(6, line("Trim_RC_High", chip), image);
            f = (f ^ 0x03) & ~0x80u;
        }
        format[0] = uint8_t(f);
    }
    b.setRcBytes("NewHIRCFormat", format, 2, image);

    // 11. Package pin tables (image 0).
    if (image == 0) {
        int code = kSuccess;
        std::string ldoPins;
        if (!plat::Trim(line("Trim_LDO", chip)).empty() && (ldoFlags & 0x10)) ldoPins = line("LDOBodyPinConfig", chip);
        std::string sip = makeTempIniName("~SIP_COM");
        if (!plat::Trim(ldoPins).empty()) {
            code = b.asic.readPinConfigTables(ldoPins, ini, multiIc != 0, true, noCountFilePresent);
        } else if (!sip.empty() && plat::FileExists(sip) && plat::ini::GetInt(sip, "SIP_COMMON", "SLAVE", 0) != 0) {
            code = b.asic.readSlavePinConfigTables(chip, hostFolder, noCountFilePresent);
        } else if (std::string pins = line("BodyPinConfig", chip); !plat::Trim(pins).empty()) {
            code = b.asic.readPinConfigTables(pins, ini, multiIc != 0, false, noCountFilePresent);
        }
        if (code != kSuccess) return code;
    }

    // 12. Option encoding table.
    std::string romTable = oneOf(rom, {19, 20, 28, 29, 30, 31, 32}) ? std::string(kCheckRomOverride)
                                                                    : line("CheckRom", "RomTable");
    if (int code = b.encodeOptionTable(romTable, image); code != kSuccess) return code;

    // 13. Version and OID offset.
    b.setFieldValue("Version", pageBuffer != 0 ? 18 : b.hasImage(1) ? 17 : 16, image);
    b.setFieldValue("OID_Offset", rom == 21 ? 30 : (rom >= 22 && rom <= 26) ? 33 : 17, image);

    // 14. Data area layout: first, second, third, trim, each on a 256-byte boundary from 0x10000.
    if (first.size) first.type = 1;
    if (second.size) {
        if (oneOf(mcu, {0, 1, 2, 12, 14}))
            second.type = second.chip == 0x40000000 ? 10 : eeNumber == 1 ? 67 : 66;
        else if (mcu >= 5 && mcu <= 10)
            second.type = uint8_t(62 + mcu);
        else
            return kMcuTypeNotSupported;
    }
    third.type = third.chip == 0xF0000000 ? 73 : 65;
    trim.type = 128;
    uint32_t offset = kFlashStart;
    int n = 0;
    for (Area* a : {&first, &second, &third, &trim}) {
        if (a->size == 0) continue;
        offset = roundUp(offset, 256);
        std::vector<int> numbers = {++n};
        if (a == &trim) numbers.push_back(0);
        for (int k : numbers) {
            b.setFieldValue(areaField("DataType", k).c_str(), a->type, image);
            b.setFieldValue(areaField("DataSize", k).c_str(), a->size, image);
            b.setFieldValue(areaField("DataAddrInFlash", k).c_str(), offset, image);
            b.setFieldValue(areaField("DataAddrInChip", k).c_str(), a->chip, image);
            if (a->shifted) b.setFieldValue(areaField("AddrShift", k).c_str(), shift, image);
        }
        if (a == &third) {
            b.setNumericParam(kThirdOffset, int32_t(offset), image);
            b.setNumericParam(kThirdSize, int32_t(a->size), image);
        }
        if (a == &trim) {
            b.setNumericParam(kTrimOffset, int32_t(offset), image);
            b.setNumericParam(kTrimSize, int32_t(a->size), image);
        }
        offset += a->size;
    }
    b.setFieldValue("DataStartAddr", kFlashStart, image);
    b.setFieldValue("DataSize", offset - 0xFFFE, image);
    b.setNumericParam(kTotalSize, int32_t(offset - 0xFFFE), image);
    return kSuccess;
}

int DeviceImageApp::buildImage(OptionWords words, uint16_t optionBytes, int funcMapSwitch, int flashLimit,
                               int trimArgument, int package, int image) {
    DeviceImageBuilder& b = builder;
    // 1. Data area placement, from the layout the body reader left in the numeric parameters.
    int nC = 0, nT = 0;
    for (int n = 1; n <= 4; ++n) {
        uint32_t type = b.fieldValue(areaField("DataType", n), image);
        if (!nC && (type == 65 || type == 73)) nC = n;
        if (!nT && type == 128) nT = n;
    }
    int64_t oC = b.getNumericParam(kThirdOffset, image), sC = b.getNumericParam(kThirdSize, image);
    int64_t oT = b.getNumericParam(kTrimOffset, image), D = b.getNumericParam(kTotalSize, image);
    if (!nC) sC = 0;
    int64_t thirdOffset = oC, thirdSize = sC;
    if (flashLimit) {
        int64_t sT = b.getNumericParam(kTrimSize, image);
        if (nC) {
            int64_t r = std::max<int64_t>(0, int64_t(roundUp(uint32_t(std::max<int64_t>(0, 2 * sT - 2)), 256)));
            int64_t limit = std::max<int64_t>(0, (0x200000 - oC - r) / 256 * 256);
            thirdSize = std::min(sC, limit);
        } else {
            thirdSize = 0;
            thirdOffset = 0;
        }
        oT += thirdSize - sC;
        D += thirdSize - sC;
    } else {
        thirdOffset = 0;
        oT -= sC;
    }
    if (nC) {
        b.setFieldValue(areaField("DataAddrInFlash", nC), uint32_t(thirdOffset), image);
        b.setFieldValue(areaField("DataSize", nC), uint32_t(thirdSize), image);
    }
    if (nT) {
        b.setFieldValue(areaField("DataAddrInFlash", nT), uint32_t(oT), image);
        b.setFieldValue("DataAddrInFlash0", uint32_t(oT), image);
    }
    b.setFieldValue("DataSize", uint32_t(D), image);

    // 2. Power-on commands.
    int serialMode = b.getNumericParam(1, image) == 4 ? (funcMapSwitch ? 1 : 2) : 0;
    if (int code = b.compilePowerOn(b.getHolderText(2, image), serialMode, image); code != kSuccess) return code;

    // 3. FuncMap bit 0.
    if (oneOf(b.getNumericParam(0, image), {0, 1, 2, 12, 14})) {
        uint32_t v = b.fieldValue("FuncMap", image);
        b.setFieldValue("FuncMap", funcMapSwitch ? (v | 1) : (v & ~1u), image);
    }

    // 4. Check and ignore maps.
    if (int code = b.compileConditionalCheck(b.getHolderText(0, image), words, optionBytes, image); code != kSuccess)
        return code;
    if (int code = b.compileMap(b.getHolderText(1, image), MapKind::Ignore, optionBytes, image, words); code != kSuccess)
        return code;

    // 5. Sizes.
    b.setFieldValue("DDSize", uint32_t(b.imageLength(image)), image);
    b.setFieldValue("PowerOnCmdPtr", uint32_t(b.fieldOffset("CommandSize", image)), image);

    // 6, 7. RC data.
    reports.hircTrimNeeded = int(b.getNumericParam(4, image));
    if (reports.hircTrimNeeded) {
        if (int code = buildHircData(words, optionBytes, trimArgument, image); code != kSuccess) return code;
        if (int code = buildMircData(words, optionBytes, trimArgument, image); code != kSuccess) return code;
    }
    if (reports.hircTrimNeeded == 0 || ((b.getNumericParam(41, image) & 0xFF) == 1 && reports.mircTrimPending == 0)) {
        uint8_t format[2] = {};
        b.getRcBytes("NewHIRCFormat", format, 2, image);
        if (format[0] != 255 || format[1] != 0) {
            format[0] &= uint8_t(~0x10);
            b.setRcBytes("NewHIRCFormat", format, 2, image);
        }
        reports.mircTrimPending = 0;
    }

    // 8. The selected package.
    if (image == 0) b.asic.setSelectedPackOffset(package);
    return kSuccess;
}

}  // namespace ddfmaker
