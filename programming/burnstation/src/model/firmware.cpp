/*
 * Turns a chip's device code and the connected writer's own code into the firmware that writer
 * should carry, finds the matching hex file, and decides whether an update is due. The constant
 * tables answer the lookups by name, by prefix and by writer code. ExpectedFirmwareCode combines
 * those lookups into one code, FindFirmwareFile turns a code into a path and version, and
 * FirmwareUpdateNeeded compares the result with what the writer reports. Nothing is kept between
 * calls, so a folder scan sees the files present at that moment.
 */
#include "burnstation/firmware.h"

#include <dirent.h>

#include <cstdlib>
#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// Only the rows the programmer relies on by name; a chip of another device code asks for the
// generic Pro firmware of the prefix-only row.
const FirmwareEntry kFirmware[] = {
    {0xA118, 0xE501, 24, 1, "InkpressPro_"},
    {0x0207, 0xF501, 30, 1, "InkpressProSC_"},
    {0, 0x0136, 0, 0, "InkpressPro_"},
    {0, 0x000F, 0, 0, "Gangpress8-8_"},
};
// Here the hardware column holds a writer's firmware code and not a chip's device code:
// ScFirmwareCode(0xE50A) gives 0xF501.
const FirmwareEntry kScFirmware[] = {
    {0xE50A, 0xF501, 30, 1, "InkpressProSC_"},
};

}  // namespace

std::optional<uint32_t> FirmwareCodeByName(uint32_t hardware, const std::string& prefix) {
    for (const FirmwareEntry& e : kFirmware)
        if (e.plainName && e.hardware == hardware && prefix == e.prefix) return e.code;
    return std::nullopt;
}

std::vector<uint32_t> FirmwareHardwareCodes() {
    std::vector<uint32_t> out;
    for (const FirmwareEntry& e : kFirmware)
        if (e.plainName) out.push_back(e.hardware);
    return out;
}

uint32_t FirmwareCodeByPrefix(const std::string& prefix) {
    for (const FirmwareEntry& e : kFirmware)
        if (!e.plainName && prefix == e.prefix) return e.code;
    return 0;
}

// Zero means either that no row has the code or that its row carries no version, as with 0x0136;
// callers treat both as "no version".
uint8_t NewestFirmwareVersion(uint32_t code) {
    for (const FirmwareEntry& e : kFirmware)
        if (e.code == code) return e.version;
    for (const FirmwareEntry& e : kScFirmware)
        if (e.code == code) return e.version;
    return 0;
}

std::optional<uint32_t> ScFirmwareCode(uint32_t code) {
    for (const FirmwareEntry& e : kScFirmware)
        if (e.hardware == code) return e.code;
    return std::nullopt;
}

// 0xE501 has version 1 and gives "InkpressPro_E501_01", while 0x0136 has none and gives
// "InkpressPro_0136".
std::string FirmwareFileName(uint32_t code) {
    const uint8_t v = NewestFirmwareVersion(code);
    return v ? plat::StrPrintf("InkpressPro_%04X_%02X", unsigned(code), unsigned(v))
             : plat::StrPrintf("InkpressPro_%04X", unsigned(code));
}

// The first rule that matches wins. An SC writer whose code has no row falls through to the chip
// rules, and a chip without a named row ends at the prefix-only code. Device code A118H therefore
// gives E501H, and an unlisted chip gives 0136H.
uint32_t ExpectedFirmwareCode(uint32_t deviceCode, bool haveChip, bool scWriter, uint32_t writerCode) {
    if (scWriter)
        if (auto sc = ScFirmwareCode(writerCode)) return *sc;
    if (haveChip) {
        if (auto c = FirmwareCodeByName(deviceCode, "InkpressPro_")) return *c;
        if (auto c = FirmwareCodeByName(deviceCode, "InkpressProTrimLDO_")) return *c;
    }
    return FirmwareCodeByPrefix("InkpressPro_");
}

FirmwareFileFound FindFirmwareFile(const std::string& folder, uint32_t code, bool search) {
    FirmwareFileFound out;
    // The top hex digit chooses the method: C and D scan the folder, E and F take the version from
    // the table, and 0100H-01FFH leave the choice to the caller. A code outside these ranges
    // returns the result struct as constructed.
    const uint32_t top = (code >> 12) & 0xF;
    bool searchFiles;
    if (top == 0xC || top == 0xD) searchFiles = true;
    else if (top == 0xE || top == 0xF) searchFiles = false;
    else if (code >= 0x100 && code <= 0x1FF) searchFiles = search;
    else return out;
    if (searchFiles) {
        // "InkpressPro_<code>_<version>.hex": the highest version of the code.
        const std::string prefix = plat::StrPrintf("InkpressPro_%04X_", unsigned(code));
        bool found = false;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                const size_t dot = name.rfind('.'), bar = name.rfind('_');
                if (!plat::IStartsWith(name, prefix) || dot == std::string::npos || bar == std::string::npos ||
                    bar > dot || !plat::IEquals(name.substr(dot), ".hex"))
                    continue;
                const std::string digits = name.substr(bar + 1, dot - bar - 1);
                // For "InkpressPro_C123_0A.hex" the digits are "0A", so the version is 10. The
                // limit of six digits keeps the value within 24 bits.
                if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    continue;
                const uint32_t v = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
                // The flag lets a first file of version 0 be accepted. Directory order does not
                // matter, except that the first of two equal versions stays.
                if (!found || v > out.version) {
                    found = true;
                    out.version = v;
                    out.path = plat::JoinPath(folder, name);
                }
            }
            ::closedir(d);
        }
        out.result = found ? 3 : 2;
        return out;
    }
    // Path and version are filled in even when the file is missing, so a caller must look at the
    // result: 3 for present, 2 for absent.
    out.version = NewestFirmwareVersion(code);
    out.path = plat::JoinPath(folder, FirmwareFileName(code) + ".hex");
    out.result = plat::FileExists(out.path) ? 3 : 2;
    return out;
}

bool FirmwareUpdateNeeded(const std::string& folder, uint32_t writerCode, uint32_t writerVersion, uint32_t expected,
                          bool search) {
    if (writerCode != expected) return true;
    // Codes C000H-DFFFH update only towards a newer file, and a folder without one means no
    // update. For the other codes below, any difference counts, including a writer that is ahead
    // of the table.
    if (writerCode >= 0xC000 && writerCode <= 0xDFFF) {
        const FirmwareFileFound f = FindFirmwareFile(folder, writerCode, true);
        return f.result == 3 && writerVersion < f.version;
    }
    const uint32_t newest = search ? FindFirmwareFile(folder, writerCode, true).version : NewestFirmwareVersion(writerCode);
    return newest != writerVersion;
}

}  // namespace burnstation
