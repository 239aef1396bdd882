#include "ddfmaker/app.h"
#include "ddfmaker/text.h"
#include "rcwriter.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

// The text up to the next "}" as a brace group, then what stands before the next comma dropped.
std::string takeGroup(std::string& rest) {
    std::string group = takeToken(rest, "}");
    takeToken(rest, ",");
    return group;
}

bool braceBeforeComma(const std::string& rest) {
    size_t brace = rest.find('{'), comma = rest.find(',');
    return brace != std::string::npos && (comma == std::string::npos || brace < comma) && comma != std::string::npos;
}

}  // namespace

DividerItem takeDividerItem(std::string& rest) {
    DividerItem d;
    if (!braceBeforeComma(rest)) {
        d.value = parseNumber(takeToken(rest, ","));
        return d;
    }
    d.value = parseNumber(takeToken(rest, "{"));
    std::string inner = takeToken(rest, "}");
    takeToken(inner, ".");
    takeToken(inner, ",");
    takeToken(inner, ",");
    d.select = parseNumber(inner);
    d.braced = true;
    std::string trimmed = plat::Trim(rest);
    if (!trimmed.empty() && trimmed.front() == ',') trimmed.erase(0, 1);
    rest = plat::Trim(trimmed);
    return d;
}

// The calibration base of the trim area for a calibration kind.
uint32_t calibrationBase(uint32_t address, uint32_t size, uint32_t kind) {
    return (kind == 1 || kind == 2 || kind == 4) ? address + size / 2 : address + address / 2;
}

int DeviceImageApp::readHircTrim(std::string_view line, uint32_t trimAddress, uint32_t trimSize, int image) {
    std::string rest = plat::Trim(line);
    if (rest.empty()) return kSuccess;
    DeviceImageBuilder& b = builder;
    RcWriter writer{b, image};
    auto rc = [&](const char* name, uint32_t v) { writer.set(name, v); };
    auto num = [&](const char* separator) { return parseNumber(takeToken(rest, separator)); };
    uint32_t flags = 0;
    uint32_t a1 = num(".");
    uint32_t oscMask = num("{");
    rc("OSCMask", oscMask);
    rc("LOSCMask", oscMask);
    b.setHolderText(4, takeGroup(rest), image);
    uint32_t a2 = num(".");
    if ((oscMask & 0xFF) != 255) flags |= 0x04;
    rc("RCFreqMask", num("{"));
    b.setHolderText(5, takeGroup(rest), image);
    uint32_t kind = num(",");
    DividerItem divider = takeDividerItem(rest);
    b.setNumericParam(2, int32_t(divider.value), image);
    if (divider.braced) rc("HIRCDividerSelectValue", divider.select);
    b.setNumericParam(3, int32_t(num(",")), image);
    num(",");
    num(",");
    for (int p = 8; p <= 11; ++p) b.setNumericParam(p, int32_t(num(",")), image);
    uint32_t vddAddress = num(".");
    rc("1_TrimVDDAddr", vddAddress);
    b.setNumericParam(12, int32_t(vddAddress), image);
    uint32_t vddMask = num(",");
    rc("1_TrimVDDMask", vddMask);
    b.setNumericParam(13, int32_t(vddMask), image);
    rc("2_TrimVDDAddr", num("."));
    if (braceBeforeComma(rest)) {
        rc("2_TrimVDDMask", num("{"));
        takeGroup(rest);
    } else {
        rc("2_TrimVDDMask", num(","));
    }
    b.setNumericParam(20, int32_t(num(",")), image);
    b.setNumericParam(21, int32_t(num(",")), image);
    b.setNumericParam(23, int32_t(num(",")), image);

    uint32_t h = calibrationBase(trimAddress, trimSize, kind);
    uint32_t modeMask = 2;
    readHircModeMask(moduleFolder, builder.getHolderText(3, 0), &modeMask);
    rc("HIRCModeAddress", trimAddress + trimSize);
    rc("LCalibrationProtectAddr", trimAddress + trimSize);
    rc("HIRCModeMask", modeMask);
    if (kind == 1 || kind == 2 || kind == 4) {
        rc("CalibrationProtectAddr", trimAddress + trimSize);
        rc("CalibrationMask", 1);
        flags |= 0x01;
    } else if (kind == 3) {
        flags |= 0x10;
    }
    rc("OSCAddr", a1 + h);
    rc("RCFreqAddr", a2 + h);
    rc("LOSCAddr", a1 + h);
    b.setNumericParam(7, int32_t(h), image);

    if (b.getNumericParam(2, image) != 1) flags |= 0x08;
    uint32_t trimFlags = b.getNumericParam(23, image);
    trimType = (trimFlags & 0x04) ? 3 : 0;
    rc("FreqDividerFlag", (trimFlags >> 3) & 1);
    rc("CalibrationFlag", flags);
    b.setNumericParam(4, 1, image);
    return kSuccess;
}

int DeviceImageApp::readMircTrim(std::string_view line, uint32_t trimAddress, uint32_t trimSize, int image) {
    std::string rest = plat::Trim(line);
    if (rest.empty()) return kSuccess;
    DeviceImageBuilder& b = builder;
    RcWriter writer{b, image};
    auto rc = [&](const char* name, uint32_t v) { writer.set(name, v); };
    auto num = [&](const char* separator) { return parseNumber(takeToken(rest, separator)); };
    uint32_t a1 = num(".");
    rc("MIRCOSCMask", num("{"));
    b.setHolderText(9, takeGroup(rest), image);
    uint32_t a2 = num(".");
    rc("MIRCFreqMask", num("{"));
    b.setHolderText(10, takeGroup(rest), image);
    uint32_t kind = num(",");
    DividerItem divider = takeDividerItem(rest);
    b.setNumericParam(33, int32_t(divider.value), image);
    if (divider.braced) rc("MIRCDividerSelectValue", divider.select);
    for (int p = 35; p <= 38; ++p) b.setNumericParam(p, int32_t(num(",")), image);
    b.setNumericParam(39, int32_t(num(".")), image);
    b.setNumericParam(40, int32_t(num(",")), image);
    num(".");
    if (braceBeforeComma(rest)) {
        num("{");
        takeGroup(rest);
    } else {
        num(",");
    }
    rc("MIRCModeAddr", num(",") + trimAddress);
    rc("MIRCModeMask", num(","));
    uint32_t flags = num(",");
    b.setNumericParam(42, int32_t(flags), image);
    rc("M_FreqDividerFlag", flags & 1);

    uint32_t h = calibrationBase(trimAddress, trimSize, kind);
    if (kind == 1 || kind == 2 || kind == 4) {
        rc("MIRCCalibrationProtectAddr", trimAddress + trimSize);
        rc("MIRCCalibrationMask", 1);
    }
    rc("MIRCOSCAddr", a1 + h);
    rc("MIRCFreqAddr", a2 + h);
    b.setNumericParam(7, int32_t(h), image);
    b.setNumericParam(41, 1, image);
    return kSuccess;
}

int DeviceImageApp::readTemperatureTrim(std::string_view line) {
    std::string rest = plat::Trim(line);
    if (rest.empty()) return kSuccess;
    TrimDescriptor d;
    d.wordIndex = uint16_t(parseNumber(takeToken(rest, ".")));
    d.mask = uint16_t(parseNumber(takeToken(rest, "{")));
    d.expected = uint16_t(parseNumber(takeToken(rest, "}")));
    d.kind = 1;
    d.addresses = takeBraced(rest);
    d.pairs = takeBraced(rest);
    size_t start = rest.find_first_not_of(" \t,");
    d.tail = start == std::string::npos ? std::string() : rest.substr(start);
    builder.trims.push_back(std::move(d));
    return kSuccess;
}

}  // namespace ddfmaker
