#include "chipinfo/fmcuinfo.h"

#include "chipformat/chipformat.h"
#include "chipinfo/bodylist.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "chipinfo/chipinfo.h"

namespace chipinfo {

// --- chip body list ---

std::string CFMCUInfo::ReadBodyField(std::string& text, char separator) {
    std::string t = plat::Trim(text);
    size_t at = t.find(separator);
    if (at == std::string::npos) {
        text.clear();
        return t;
    }
    text = plat::Trim(std::string_view(t).substr(at + 1));
    return plat::Trim(std::string_view(t).substr(0, at));
}

int32_t ParseHexOrDecNumber(std::string_view text) {
    return static_cast<int32_t>(plat::ParseHexIfMarked(text, plat::kKiloOnK).value);
}

bool LoadFMCUInfoIni(CFMCUInfo& list, const std::string& folder) {
    std::string dir = folder.empty() ? plat::SelfExeDir() : folder;
    std::optional<std::string> path = plat::FindNoCase(dir, kFlashBodyFile);
    const std::optional<CountedLines> lines = path ? ReadBodyLines(*path) : std::nullopt;
    if (!lines) return false;
    for (const std::string& line : lines->lines) {
        std::string value = plat::ToUpperAscii(line);
        FMCUBody b;
        b.m_sName = CFMCUInfo::ReadBodyField(value, ',');
        b.m_nValue1 = ParseHexOrDecNumber(CFMCUInfo::ReadBodyField(value, ','));
        b.m_nValue2 = ParseHexOrDecNumber(CFMCUInfo::ReadBodyField(value, ','));
        list.m_arrBodies.push_back(std::move(b));
    }
    return lines->complete;
}

// --- format file facts ---

bool CFmtFile::Load(std::string_view chip, bool* bigRom, bool* severalRam, bool* tabrdc, std::string* message) {
    std::string fileName = std::string(chip) + ".fmt";
    auto fail = [&](const char* pattern) {
        if (message) *message = plat::StrPrintf(pattern, fileName.c_str());
        return false;
    };
    std::optional<std::string> path = IsPlainChipName(chip) ? FindChipFile(fileName) : std::nullopt;
    std::optional<std::string> text = path ? plat::ReadFileBytes(*path) : std::nullopt;
    if (!text) return fail("Error:%s not found!");
    std::optional<chipformat::FormatFacts> facts = chipformat::ReadFormatFacts(*text);
    if (!facts) return fail("Error:%s format error");
    if (bigRom) *bigRom = facts->bigRom;
    if (severalRam) *severalRam = facts->severalRam;
    if (tabrdc) *tabrdc = facts->tableRead;
    return true;
}

// --- rom and ram lines ---

namespace {

bool IsHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A hexadecimal number at p, then one skipped character (its 'H') and any blanks and commas.
bool BankNumber(std::string_view s, size_t& p, uint32_t* value) {
    size_t start = p;
    uint32_t v = 0;
    while (p < s.size()) {
        char c = s[p];
        int d = IsDigit(c) ? c - '0' : IsHexLetter(c) ? (c | 0x20) - 'a' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + static_cast<uint32_t>(d);
        ++p;
    }
    if (p == start) return false;
    *value = v;
    if (p < s.size()) ++p;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == ',')) ++p;
    return true;
}

size_t SkipSeparators(std::string_view s, size_t p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == ',')) ++p;
    return p;
}

} // namespace

void CFmtFile::ParseBankLine(std::string_view line, Banks& banks) {
    if (line.size() <= 3) return;
    std::string_view s = line.substr(3);
    size_t p = SkipSeparators(s, 0);
    uint32_t start = 0, end = 0, third = 0;
    if (!BankNumber(s, p, &start) || p >= s.size() || !BankNumber(s, p, &end) || p >= s.size() ||
        !BankNumber(s, p, &third))
        return;
    CBank b{static_cast<uint16_t>(start), static_cast<uint16_t>(end), 0, static_cast<uint16_t>(third)};
    if (p < s.size() && (s[p] == 'S' || s[p] == 's')) b.special = 1;
    size_t index = b.start / 256;
    if (banks.size() <= index) banks.resize(index + 1);
    banks[index].insert(banks[index].begin(), b);
}

void CFmtFile::ParseRomLine(std::string_view line, CFmtFile& fmt) {
    if (line.size() <= 3) return;
    std::string_view s = line.substr(3);
    size_t p = SkipSeparators(s, 0);
    for (uint16_t& w : fmt.m_wRom) {
        uint32_t v = 0;
        if (p >= s.size() || !BankNumber(s, p, &v)) return;
        w = static_cast<uint16_t>(v);
    }
}

void CFmtFile::CutBankRanges(Banks& banks, uint32_t amount, const uint8_t* bankList, size_t count) {
    for (size_t k = count; k-- > 0 && amount > 0;) {
        size_t bank = bankList[k];
        if (bank >= banks.size()) continue;
        auto& list = banks[bank];
        for (size_t i = 0; i < list.size() && amount > 0;) {
            CBank& r = list[i];
            if (r.special) {
                ++i;
                continue;
            }
            uint32_t size = static_cast<uint32_t>(r.end - r.start + 1);
            if (amount < size) {
                r.end = static_cast<uint16_t>(r.end - amount);
                amount = 0;
            } else {
                amount -= size;
                list.erase(list.begin() + static_cast<ptrdiff_t>(i));
            }
        }
    }
}

void CFmtFile::WriteRamLines(const Banks& banks, std::string& out) {
    for (const auto& list : banks)
        for (const CBank& b : list)
            out += plat::StrPrintf(b.special ? "ram     0%04xH, 0%04xH, 0%04xH, Special\n" : "ram     0%04xH, 0%04xH, 0%04xH\n",
                                   b.start, b.end, b.third);
}

} // namespace chipinfo
