#include <algorithm>
#include <cstring>

#include "chipdata/drvtext.h"
#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace ddfmaker {
namespace {

struct EntrySpec {
    const char* name;
    int length;
};
constexpr EntrySpec kHeader[] = {
    {"ASICSize", 2}, {"PackageNum", 1}, {"SelectedPackOffset", 2}, {"Reserved", 11}, {"CheckSum", 2},
};
constexpr EntrySpec kPackage[] = {
    {"ASICFlag", 1},   {"SocketID", 2}, {"SocketLifeCount", 4}, {"PackageName", 16},
    {"OldPinDef", 98}, {"NewPinDef", 98}, {"IOCSel", 4},        {"SPIOC", 4},
    {"DPOC", 2},       {"FreqDivider", 2}, {"Reserved", 25},
};
constexpr int kPackageEntries = int(std::size(kPackage));

AsicEntry makeEntry(std::string name, int length) {
    AsicEntry e;
    e.length = length;
    e.name = std::move(name);
    e.data.assign(size_t(length), 0);
    return e;
}

std::vector<std::string> splitTokens(std::string_view line) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        tokens.push_back(plat::Trim(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return tokens;
}

}  // namespace

void AsicBlock::create() {
    *this = AsicBlock();
    for (const EntrySpec& e : kHeader) header.push_back(makeEntry(e.name, e.length));
}

void AsicBlock::createPackageEntries(int count) {
    packages.clear();
    for (int p = 1; p <= count; ++p)
        for (const EntrySpec& e : kPackage) packages.push_back(makeEntry(plat::StrPrintf("%d_%s", p, e.name), e.length));
    packageCount = count;
    recordLength = kPackageRecordLength;
}

AsicEntry* AsicBlock::find(std::string_view prefix, std::string_view name) {
    std::string full = std::string(prefix) + std::string(name);
    for (AsicEntry& e : prefix.empty() ? header : packages)
        if (plat::IEquals(e.name, full)) return &e;
    return nullptr;
}

int AsicBlock::setBytes(std::string_view prefix, std::string_view name, const uint8_t* bytes, int count) {
    AsicEntry* e = find(prefix, name);
    if (!e) return 0;
    std::fill(e->data.begin(), e->data.end(), 0);
    int n = std::clamp(count, 0, e->length);
    if (n) std::memcpy(e->data.data(), bytes, size_t(n));
    return 1;
}

int AsicBlock::setValue(std::string_view prefix, std::string_view name, uint32_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return setBytes(prefix, name, b, 4);
}

bool AsicBlock::getBytes(std::string_view prefix, std::string_view name, std::vector<uint8_t>* bytes) const {
    const AsicEntry* e = const_cast<AsicBlock*>(this)->find(prefix, name);
    if (!e) return false;
    *bytes = e->data;
    return true;
}

int AsicBlock::selectedPackOffset(int index) const {
    return index >= 0 && index < packageCount ? kAsicHeaderLength + index * kPackageRecordLength
                                                   : kAsicHeaderLength;
}

void AsicBlock::setSelectedPackOffset(int index) { setValue("", "SelectedPackOffset", uint32_t(selectedPackOffset(index))); }

void AsicBlock::setFlagBit(int package, uint8_t mask, bool set) {
    if (package < 0 || package >= packageCount) return;
    std::string prefix = plat::StrPrintf("%d_", package + 1);
    std::vector<uint8_t> flag;
    if (!getBytes(prefix, "ASICFlag", &flag)) return;
    flag[0] = set ? uint8_t(flag[0] | mask) : uint8_t(flag[0] & ~mask);
    setBytes(prefix, "ASICFlag", flag.data(), 1);
}

void AsicBlock::updateChecksum() {
    uint32_t sum = 0;
    if (packageCount > 0) {
        for (size_t i = 0; i < 4 && i < header.size(); ++i)
            for (uint8_t b : header[i].data) sum += b;
        for (const AsicEntry& e : packages)
            for (uint8_t b : e.data) sum += b;
        sum = 0u - sum;
    }
    setValue("", "CheckSum", sum & 0xFFFF);
}

std::vector<uint8_t> AsicBlock::blockBytes() const {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < 4 && i < header.size(); ++i)
        out.insert(out.end(), header[i].data.begin(), header[i].data.end());
    for (const AsicEntry& e : packages) out.insert(out.end(), e.data.begin(), e.data.end());
    if (header.size() == 5) out.insert(out.end(), header[4].data.begin(), header[4].data.end());
    return out;
}

int parsePackageLine(std::string_view line, bool* newFb00Pin, PackageLine* out) {
    std::vector<std::string> tokens = splitTokens(line);
    tokens.resize(std::max<size_t>(tokens.size(), 4));
    *out = PackageLine();
    out->name = tokens[1];
    out->socketId = parseNumber(tokens[2]);
    out->lifeCount = parseNumber(tokens[3]);
    enum Mode { None, Ff00, Fd00, Fb00, Fe00First, Fe00 } mode = None;
    constexpr uint8_t kFe00Roles[14] = {0xC0, 0xC4, 0xC3, 0xC2, 0xC1, 0xC5, 0xC6,
                                        0xC7, 0xC8, 0xC9, 0xEA, 0xCB, 0xCE, 0xCF};
    int j = 0;
    bool afterFb00 = false;
    bool used[49] = {};
    for (size_t t = 4; t < tokens.size(); ++t) {
        if (mode == Fe00First) mode = Fe00;
        if (tokens[t].empty()) {
            if (mode == Fe00) ++j;
            continue;
        }
        uint32_t n = parseNumber(tokens[t]);
        if (n == 0xFF00 || n == 0xFD00) {
            mode = n == 0xFF00 ? Ff00 : Fd00;
            continue;
        }
        bool marker = n == 0xFE00 || n == 0xFB00;
        if (marker) {
            mode = n == 0xFE00 ? Fe00First : Fb00;
            if (mode == Fb00) afterFb00 = true;
            while (t + 1 < tokens.size() && tokens[t + 1].empty()) ++t;
            if (t + 1 >= tokens.size()) break;
            n = parseNumber(tokens[++t]);
        }
        if (n > 48) return kPinConfigTableIncorrect;
        if (mode == Fb00 && marker && !used[n]) *newFb00Pin = true;
        if (!(mode == Fe00 && j == 0)) used[n] = true;
        uint8_t high = 0;
        switch (mode) {
        case None: high = 0x00; break;
        case Ff00: high = 0x20; break;
        case Fd00: high = 0x14; break;
        case Fb00:
            if (afterFb00) {
                high = *newFb00Pin ? 0x00 : 0x24;
                afterFb00 = false;
                break;
            }
            [[fallthrough]];
        case Fe00First: high = *newFb00Pin ? 0x24 : 0x30; break;
        case Fe00:
            high = j < 14 ? kFe00Roles[j] : 0x00;
            ++j;
            break;
        }
        // NewPinDef holds 49 words: a line with more pins is refused rather than cut.
        if (int(out->words.size()) == kMaxPinWords) return kPinConfigTableIncorrect;
        out->words.push_back(uint16_t(high << 8 | 0x40 | (n & 0x3F)));
    }
    return kSuccess;
}

int AsicBlock::writePackage(int package, const PackageLine& line, bool noCountFile) {
    std::string prefix = plat::StrPrintf("%d_", package + 1);
    std::string upper = plat::ToUpperAscii(line.name);
    bool counted = upper.rfind("ICP", 0) == 0 || upper.rfind("DICE", 0) == 0 || noCountFile;
    setValue(prefix, "ASICFlag", counted ? 4 : 0);
    setValue(prefix, "SocketID", line.socketId);
    setValue(prefix, "SocketLifeCount", line.lifeCount);
    setBytes(prefix, "PackageName", reinterpret_cast<const uint8_t*>(line.name.data()), int(line.name.size()));
    std::vector<uint8_t> pins;
    for (uint16_t w : line.words) {
        pins.push_back(uint8_t(w));
        pins.push_back(uint8_t(w >> 8));
    }
    setBytes(prefix, "NewPinDef", pins.data(), int(pins.size()));
    setValue(prefix, "IOCSel", 0x04811E80);
    setValue(prefix, "SPIOC", 0x0F83E082);
    setValue(prefix, "DPOC", 0xC090);
    setValue(prefix, "FreqDivider", 0x9100);
    return kSuccess;
}

int AsicBlock::readPinConfigTables(std::string_view packageList, const plat::IniFile& ini, bool multiIc,
                                            bool ldo, bool noCountFile) {
    std::string list = plat::Trim(packageList);
    if (list.empty()) return kBodyPinConfigIncorrect;
    uint32_t count = parseNumber(takeToken(list, ","));
    const char* multiTable = "PinConfigTableForMultiICProgram";
    if (multiIc) {
        std::string multi = ini.GetString(multiTable, "count", {}, 2000);
        if (!plat::Trim(multi).empty()) count = parseNumber(multi);
    }
    const char* table = multiIc ? multiTable : ldo ? "LDOPinConfigTable" : "PinConfigTable";
    return readPackages(count, noCountFile, [&](uint32_t p) {
        uint32_t config = multiIc ? p : parseNumber(takeToken(list, ","));
        return ini.GetString(table, plat::StrPrintf("config%u", config), {}, 2000);
    });
}

int AsicBlock::readSlavePinConfigTables(std::string_view chip, const std::string& hostFolder,
                                                 bool noCountFile) {
    std::optional<std::string> sipFolder = plat::FindNoCase(hostFolder, "SIP");
    std::optional<std::string> driver = sipFolder ? plat::FindNoCase(*sipFolder, "SIP.drv") : std::nullopt;
    if (!driver) return kBodyPinConfigIncorrect;
    chipdata::DriverWorkCopy copy;  // removed when the reading ends, whatever the result
    plat::IniFile ini;
    if (!copy.Decode(*driver, "~SIPTMP") || !ini.Load(copy.path())) return kBodyPinConfigIncorrect;
    std::string list = plat::Trim(ini.GetString("SlaveICPinConfig", chip, {}, 260));
    if (list.empty()) return kBodyPinConfigIncorrect;
    uint32_t count = parseNumber(takeToken(list, ","));
    return readPackages(count, noCountFile, [&](uint32_t) {
        uint32_t config = parseNumber(takeToken(list, ","));
        return ini.GetString("SlaveIC PinConfigTable", plat::StrPrintf("config%u", config), {}, 2000);
    });
}

int AsicBlock::readPackages(uint32_t count, bool noCountFile, const std::function<std::string(uint32_t)>& lineOf) {
    // PackageNum is one byte and ASICSize two: a larger count is no package list.
    if (count > uint32_t(kMaxPackages)) return kBodyPinConfigIncorrect;
    createPackageEntries(int(count));
    bool newFb00Pin = false;
    for (uint32_t p = 1; p <= count; ++p) {
        std::string line = lineOf(p);
        if (plat::Trim(line).empty()) return kPinConfigTableIncorrect;
        PackageLine parsed;
        if (int code = parsePackageLine(line, &newFb00Pin, &parsed); code != kSuccess) return code;
        writePackage(int(p - 1), parsed, noCountFile);
    }
    setValue("", "PackageNum", count);
    setValue("", "ASICSize", 18 + kPackageRecordLength * count);
    return kSuccess;
}

std::array<uint8_t, 48> parseConvertToDipList(std::string_view text) {
    std::array<uint8_t, 48> map{};
    std::vector<std::string> tokens = splitTokens(text);
    size_t at = 0;
    auto next = [&]() -> std::string { return at < tokens.size() ? tokens[at++] : std::string(); };
    uint32_t n = parseNumber(next());
    std::vector<uint32_t> indexes;
    while (indexes.size() < n && at < tokens.size()) {
        std::string t = next();
        if (!t.empty()) indexes.push_back(uint32_t(plat::AtoI32(t)));
    }
    for (uint32_t index : indexes) {
        std::string value = next();
        if (index >= 48) continue;
        map[index] = value.empty() ? 255 : uint8_t(plat::AtoI32(value));
    }
    return map;
}

}  // namespace ddfmaker
