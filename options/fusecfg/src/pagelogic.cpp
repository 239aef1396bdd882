#include "fusecfg/pagelogic.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "chipcfg/lexer.h"
#include "optmodel/brand.h"
#include "optmodel/sitelist.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fusecfg {

namespace {

constexpr plat::StringRow kRows[] = {
    {5, "The approximate internal frequency is %1!s!"},
    {6, "Value out of Range(%1!s! - %2!s!)"},
    {7, "Configuration Options for %s -- %s"},
    {8, "The system voltage supply range is from 1.4 to 5.8V. \nBeyond this range, please switch to the external "
        "power."},
    {9, "Engineering version"},
    {10, "Alpha-site version"},
    {11, "Beta-site version"},
    {14, "Configuration file (.CFG) version : %d.%d %d/%d/%d"},
    {15, "All %1!s!"},
    {74, "Failed to connect server!"},
    {76, "Value can only be %1!s! or %2!s!"},
    {77, "Configuration file (.CFG) version : %d.%d (%s), %d/%d/%d"},
};
constexpr plat::StringTable kStrings(kRows);

} // namespace

std::string Str(uint32_t id) { return kStrings.Load(id); }
std::string StrFormat(uint32_t id, std::initializer_list<plat::MsgArg> args) { return kStrings.Format(id, args); }

// ---------------------------------------------------------------- adapter probes

int CheckAdapterModel(int flags, const AdapterAnswers& a, uint16_t vendor, const uint16_t (&products)[5]) {
    if (!a.productMatch || !a.firmwareVersion || !a.hardwareId) return 0;
    int model = -1;
    for (int i = 0; i < 5 && model < 0; ++i) {
        int32_t found = 0;
        if (products[i] && a.productMatch(vendor, products[i], &found) == 1) model = i;
    }
    if (model < 0) return 0;
    uint16_t version = 0;
    uint8_t id = 0;
    if (!a.firmwareVersion(&version) || version < 263 || version > 40959 || !a.hardwareId(&id)) return 0;
    struct Pair {
        int model, bit;
        uint8_t id;
    };
    static constexpr Pair kPairs[] = {{0, 0x1, 2}, {1, 0x2, 3}, {2, 0x4, 3}, {3, 0x8, 2}, {4, 0x8, 3}};
    for (const Pair& p : kPairs)
        if (p.model == model && (flags & p.bit) && p.id == id) return 1;
    return 0;
}

bool IsAdapterAttached(const AdapterAnswers& a) {
    int32_t found = 0;
    if (a.productMatch) a.productMatch(0, 0, &found);
    return found != 0;
}

// ---------------------------------------------------------------- system frequency

NearestResult NearestFrequency(int32_t f, int32_t lo, int32_t hi) {
    NearestResult r;
    int32_t b = optmodel::ComputeIceDivider(f, &r.clock);
    auto within = [&](int32_t x) { return x >= lo && x <= hi; };
    if (b > hi) {
        for (int64_t x = hi; x > lo; x -= 10) {
            int32_t g = optmodel::ComputeIceDivider(static_cast<int32_t>(x), &r.clock);
            if (within(g)) return {g, r.clock};
        }
    } else if (b < lo) {
        for (int64_t x = lo; x < hi; x += 10) {
            int32_t g = optmodel::ComputeIceDivider(static_cast<int32_t>(x), &r.clock);
            if (within(g)) return {g, r.clock};
        }
    }
    r.frequency = lo;
    return r;
}

int32_t UsbIceFrequency(int32_t a) {
    if (a <= 0) return a;
    const int64_t base = 24000000;
    int64_t n = base / a;
    if ((base % a) * 2 >= a) ++n;  // the quotient's fraction compared with one half
    return static_cast<int32_t>(base / n);
}

// ---------------------------------------------------------------- trim

int TrimFieldBits(uint16_t mask) {
    int n = 0;
    while (n < 8 && (mask >> n & 1)) ++n;
    return n;
}

void TrimRange(uint16_t mask, int* lo, int* hi) {
    int n = TrimFieldBits(mask);
    *lo = n ? -(1 << (n - 1)) : 0;
    *hi = n ? (1 << (n - 1)) - 1 : 0;
}

int DecodeTrim(uint8_t b, uint16_t mask) {
    int n = TrimFieldBits(mask);
    if (n == 0) return 0;
    b &= static_cast<uint8_t>(mask);
    if (!(b >> (n - 1) & 1)) return b;
    return static_cast<int8_t>(b | static_cast<uint8_t>(0xFF << n));
}

uint8_t EncodeTrim(int value, uint16_t mask) {
    int n = TrimFieldBits(mask);
    int8_t v = static_cast<int8_t>(value);
    if (v >= 0) return static_cast<uint8_t>(v & mask & 0xFF);
    if (n == 0) return 0;
    int half = 1 << (n - 1);
    return static_cast<uint8_t>((v & (half - 1)) | half);
}

uint16_t WriteTrimField(uint16_t word, int value, uint16_t mask) {
    return static_cast<uint16_t>(EncodeTrim(value, mask) | (word & ~mask));
}

const std::vector<InstructionRow>& InstructionTable() {
    static const std::vector<InstructionRow> rows = {
        {0x0F00, "MOV\tA,\t0%XH", 1},  {0x0080, "MOV\t%s,\tA", 2},   {0x0700, "MOV\tA,\t%s", 2},
        {0x1300, "ADC\tA,\t%s", 2},    {0x1380, "ADCM\tA,\t%s", 2},  {0x0B00, "ADD\tA,\t0%XH", 1},
        {0x0300, "ADD\tA,\t%s", 2},    {0x0380, "ADDM\tA,\t%s", 2},  {0x0E00, "AND\tA,\t0%XH", 1},
        {0x0600, "AND\tA,\t%s", 2},    {0x0680, "ANDM\tA,\t%s", 2},  {0x2000, "CALL\t0%XH", 3},
        {0x1F00, "CLR\t%s", 2},        {0x3400, "CLR\t%s", 4},       {0x0001, "CLR\tWDT", 0},
        {0x0005, "CLR\tWDT2", 0},      {0x0180, "CPL\t%s", 2},       {0x0100, "CPLA\t%s", 2},
        {0x1E80, "DAA\t%s", 2},        {0x1580, "DEC\t%s", 2},       {0x1500, "DECA\t%s", 2},
        {0x0002, "HALT", 0},           {0x1480, "INC\t%s", 2},       {0x1400, "INCA\t%s", 2},
        {0x2800, "JMP\t0%XH", 3},      {0x0000, "NOP", 0},           {0x0500, "OR\tA,\t%s", 2},
        {0x0D00, "OR\tA,\t0%XH", 1},   {0x0580, "ORM\tA,\t%s", 2},   {0x0003, "RET", 0},
        {0x0900, "RET\tA,\t0%XH", 1},  {0x0004, "RETI", 0},          {0x1880, "RL\t%s", 2},
        {0x1800, "RLA\t%s", 2},        {0x1A80, "RLC\t%s", 2},       {0x1A00, "RLCA\t%s", 2},
        {0x1980, "RR\t%s", 2},         {0x1900, "RRA\t%s", 2},       {0x1B80, "RRC\t%s", 2},
        {0x1B00, "RRCA\t%s", 2},       {0x1200, "SBC\tA,\t%s", 2},   {0x1280, "SBCM\tA,\t%s", 2},
        {0x1780, "SDZ\t%s", 2},        {0x1700, "SDZA\t%s", 2},      {0x1F80, "SET\t%s", 2},
        {0x3000, "SET\t%s", 4},        {0x1680, "SIZ\t%s", 2},       {0x1600, "SIZA\t%s", 2},
        {0x3800, "SNZ\t%s", 4},        {0x0200, "SUB\tA,\t%s", 2},   {0x0200, "SUBM\tA,\t%s", 2},
        {0x0A00, "SUB\tA,\t0%XH", 1},  {0x1180, "SWAP\t%s", 2},      {0x1100, "SWAPA\t%s", 2},
        {0x1080, "SZ\t%s", 2},         {0x1000, "SZA\t%s", 2},       {0x3C00, "SZ\t%s", 4},
        {0x1D00, "TABRDC\t%s", 2},     {0x1D80, "TABRDL\t%s", 2},    {0x0C00, "XOR\tA,\t0%XH", 1},
        {0x0400, "XOR\tA,\t%s", 2},    {0x0480, "XORM\tA,\t%s", 2},  {0, "", 0},
    };
    return rows;
}

uint16_t EncodeInstruction(uint32_t t, uint32_t m) {
    const std::vector<InstructionRow>& rows = InstructionTable();
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].opcode != t) continue;
        uint32_t w = 0;
        switch (rows[i].kind) {
        case 0: w = t; break;
        case 1: w = t | (m & 0xFF); break;
        case 2: w = t | (m & 0x7F) | ((m & 0x80) << 7); break;
        case 3: w = t | (m & 0x7FF) | (((m >> 11) << 14) & 0x7FFFF); break;
        default: w = 0; break;
        }
        return static_cast<uint16_t>(w);
    }
    return 0;
}

std::vector<uint16_t> TrimTestProgram(const optmodel::ProgramInfo& program) {
    // The model keeps register names without the quotes of the chip file.
    auto find = [&](std::string_view name) -> const optmodel::RegisterEntry* {
        for (const optmodel::RegisterEntry& r : program.registers)
            if (plat::IEquals(r.name, name)) return &r;
        return nullptr;
    };
    const optmodel::RegisterEntry* pacReg = find("PAC");
    const optmodel::RegisterEntry* paReg = find("PA");
    if (!pacReg && !paReg) return {};
    uint8_t pac = pacReg ? static_cast<uint8_t>(pacReg->address) : 0;
    uint8_t pa = paReg ? static_cast<uint8_t>(paReg->address) : 0;
    if (!pacReg) pac = static_cast<uint8_t>(pa + 1);
    if (!paReg) pa = static_cast<uint8_t>(pac - 1);
    return {EncodeInstruction(0x1F00, pac), EncodeInstruction(0x0180, pa), EncodeInstruction(0x2800, 1), 0};
}

// ---------------------------------------------------------------- bit page

uint32_t ParseValueText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        base = 16;
        text.remove_suffix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.back() == 'b' || text.back() == 'B')) {
        base = 2;
        text.remove_suffix(1);
    }
    uint32_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
        if (d >= base) break;
        v = v * base + d;
    }
    return v;
}

// ---------------------------------------------------------------- option dialog

std::vector<size_t> ShownEntries(const optmodel::Model& m, const ListContext& c) {
    std::vector<size_t> out;
    for (size_t i = 0; i < m.display.size(); ++i) {
        const std::string& n = m.display[i].name;
        bool inNotOpen = c.notOpen && c.notOpen->IsOptionListed(n);
        bool inOpen = c.open && c.open->IsOptionListed(n);
        bool shown = c.internalSite ? !inOpen : (!inNotOpen || inOpen);
        if (c.partialInfo) {
            bool misc = std::any_of(m.misc.begin(), m.misc.end(),
                                    [&](const optmodel::MiscItem& x) { return plat::IEquals(x.name, n); });
            if (!misc) shown = false;
        }
        if (c.connectionKind == 5 && (n == "SysFreq" || n == "ICE_Reset")) shown = false;
        if (c.connectionKind >= 0 && c.connectionKind != 4 && n == "ICE_Reset") continue;
        if (shown) out.push_back(i);
    }
    return out;
}

int32_t WarningKeyForChipId(const optmodel::Model& m, uint16_t chipId) {
    if (chipId == 0) return -1;
    for (const optmodel::EvChip& e : m.evChips)
        if (e.code.size() >= 66 && static_cast<uint16_t>(e.code[64] | e.code[65] << 8) == chipId) return e.socketHigh;
    return -1;
}

int32_t WarningKeyForIoBoard(const optmodel::Model& m, uint8_t id) {
    if (id == 0) return -1;
    for (const optmodel::EvChip& e : m.evChips)
        if (e.id == id) return e.socketHigh;
    return -1;
}

std::string VersionLine(const optmodel::Model& m, bool brandDefault, std::string_view suffix) {
    std::time_t t = static_cast<std::time_t>(m.cfgTime);
    std::tm lt {};
    localtime_r(&t, &lt);
    int year = lt.tm_year + 1900, month = lt.tm_mon + 1, day = lt.tm_mday;
    std::string line;
    if (m.releaseState == 4) {
        line = plat::StrPrintf("Configuration file (.CFG) version : %d.%d %d/%d/%d", m.versionMajor, m.versionMinor,
                               year, month, day);
    } else {
        std::string state = m.releaseState >= 1 && m.releaseState <= 3 ? Str(8 + m.releaseState) : std::string();
        line = plat::StrPrintf("Configuration file (.CFG) version : %d.%d (%s), %d/%d/%d", m.versionMajor,
                               m.versionMinor, state.c_str(), year, month, day);
    }
    return optmodel::ApplyCfgSuffix(brandDefault, suffix, line);
}

// ---------------------------------------------------------------- option report

namespace {

std::string Binary8(uint32_t v) {
    std::string s;
    for (int b = 7; b >= 0; --b) s += (v >> b & 1) ? '1' : '0';
    return s;
}

std::string ConditionText(const std::vector<optmodel::CondToken>& tokens) {
    namespace k = chipcfg;
    std::string s;
    for (const optmodel::CondToken& t : tokens) {
        switch (t.kind) {
        case k::kTokNumber: s += std::to_string(t.value); break;
        case k::kTokOrOr: s += " OR "; break;
        case k::kTokAnd: s += " AND "; break;
        case k::kTokIdent: case k::kTokQuoted: s += t.text; break;
        case k::kTokGt: s += ">"; break;
        case k::kTokLt: s += "<"; break;
        case k::kTokEq: s += "="; break;
        default: s += " "; break;
        }
    }
    return s;
}

} // namespace

std::vector<std::vector<std::string>> ReportPages(const optmodel::Model& m) {
    std::vector<std::vector<std::string>> pages(1, std::vector<std::string>(1));
    auto line = [&](std::string text) { pages.back().push_back(std::move(text)); };
    // [Body]: a page holds lines 1 to 80; the report goes on on the next page.
    auto bodyLine = [&](std::string text) {
        line(std::move(text));
        if (pages.back().size() == 81) pages.emplace_back(1);
    };
    const char* pad = "\t\t\t\t                    ";
    bodyLine("[Body]");
    struct Entry {
        std::string name;
        int16_t offset;
        uint16_t mask;
    };
    std::vector<Entry> sorted;
    for (const optmodel::Option& o : m.options)
        if (o.type != optmodel::kInternalItem && o.type != optmodel::kNonDisplay)
            sorted.push_back({o.name, o.offset, o.mask});
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = i + 1; j < sorted.size(); ++j)
            if (sorted[j].offset < sorted[i].offset ||
                (sorted[j].offset == sorted[i].offset && sorted[j].mask < sorted[i].mask))
                std::swap(sorted[i], sorted[j]);
    bodyLine(std::string("ADDR") + pad + "Description");
    for (const Entry& e : sorted) {
        const optmodel::Option* o = nullptr;
        for (const optmodel::Option& x : m.options)
            if (x.type != optmodel::kInternalItem && plat::IEquals(x.name, e.name)) {
                o = &x;
                break;
            }
        if (!o) continue;
        bodyLine(plat::StrPrintf(" %XH%s%s: %s", static_cast<unsigned>(static_cast<uint16_t>(o->offset)), pad,
                                 o->name.c_str(), Binary8(o->mask).c_str()));
        for (const optmodel::OptSel& s : o->selections)
            bodyLine(pad + std::string(o->name.size() + 2, ' ') +
                     plat::StrPrintf(" \t\t%s %s", Binary8(s.value).c_str(), s.description.c_str()));
    }
    if (pages.back().size() > 1) pages.emplace_back(1);

    line("[MISC]");
    std::string previous;
    for (const optmodel::MiscItem& x : m.misc) {
        if (x.mode == optmodel::kTypeinMode) {
            line(plat::StrPrintf("%s:\t default: %d%s", x.name.c_str(), x.current / 1000, x.unit.c_str()));
            for (const optmodel::MiscSel& s : x.selections)
                line(plat::StrPrintf("\t\tRange: %d%s -- %d%s", s.minimum / 1000, x.unit.c_str(), s.maximum / 1000,
                                     x.unit.c_str()) +
                     " ,if " + ConditionText(s.conditionTokens));
        } else {
            line(x.name + ":\t");
            if (x.mode == optmodel::kNonTypeinMode)
                for (const optmodel::MiscSel& s : x.selections) line("\t\t" + s.text);
        }
    }
    // The next report starts a line below the last one.
    pages.back().push_back("");

    const optmodel::ProgramInfo& p = m.program;
    line("[Program]");
    if (p.romWidth != -1 && p.romStart != -1)
        line(plat::StrPrintf("ROM:\t start: %XH\t End: %XH \tBitWidth: %d", static_cast<unsigned>(p.romStart),
                             static_cast<unsigned>(p.romEnd), p.romWidth));
    for (const optmodel::BankRange& b : p.banks)
        line(plat::StrPrintf("BANK:\t Num: %d\t Start: %XH\t End: %XH", b.number, static_cast<unsigned>(b.start),
                             static_cast<unsigned>(b.end)));
    if (p.stackDepth >= 0) line(plat::StrPrintf("STACK:\t %d", p.stackDepth));
    for (const optmodel::RegisterEntry& r : p.registers)
        line(plat::StrPrintf("REG:\t%s\t %XH\t %s", r.name.c_str(), static_cast<unsigned>(r.address),
                             r.description.c_str()));
    if (p.lcd[0] >= 0 && p.lcd[1] >= 0 && p.lcd[2] >= 0)
        line(plat::StrPrintf("LCD:\t %d\t %d\t %d\t", p.lcd[0], p.lcd[1], p.lcd[2]));
    if (!p.fpgaName.empty())
        line(plat::StrPrintf("FPGA:\t %s\t %XH", p.fpgaName.c_str(), static_cast<unsigned>(p.fpgaValue)));
    if (p.otpOnly) line("OTPONLY");
    return pages;
}

// ---------------------------------------------------------------- document lookup

char LanguageLetter() {
    switch (plat::SystemLanguage()) {
    case plat::kLangTraditionalChinese: return 'T';
    case plat::kLangSimplifiedChinese: return 'S';
    default: return 'E';
    }
}

namespace {

std::vector<std::string> MatchingFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::stat(plat::JoinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) out.push_back(plat::ToLowerAscii(name));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::string FindDocument(std::string_view name, const std::string& docDir, char language) {
    if (name.empty()) return {};
    size_t dot = name.rfind('.');
    std::string stem(name.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    std::vector<std::string> found;
    for (const std::string& pattern : {stem + language + "*." + ext, stem + "E*." + ext, stem + "E*pdf"}) {
        found = MatchingFiles(docDir, pattern);
        if (!found.empty()) break;
    }
    if (found.empty()) return stem + "E." + ext;
    const std::string* best = &found.front();
    long bestVersion = 0;
    for (const std::string& f : found) {
        size_t at = stem.size() + 2;
        if (at >= f.size() || (f[at] != 'V' && f[at] != 'v')) continue;
        std::string rest;
        for (char c : f.substr(at + 1))
            if (c != ' ') rest += c;
        long v = 0;
        for (char c : rest) {
            if (c < '0' || c > '9') break;
            v = v * 10 + (c - '0');
        }
        if (v > bestVersion) {
            bestVersion = v;
            best = &f;
        }
    }
    return plat::ToUpperAscii(*best);
}

std::string DocumentFolder() { return plat::JoinPath(plat::DirOf(plat::SelfExeDir()), "doc"); }

std::vector<std::string> SetupNamesInListing(std::string_view listing) {
    std::vector<std::string> names;
    while (!listing.empty()) {
        size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t sp = line.find_last_of(" \t");
        std::string name(sp == std::string_view::npos ? line : line.substr(sp + 1));
        if (::fnmatch("DA-RURE*_Setup.exe", name.c_str(), 0) == 0) names.push_back(std::move(name));
    }
    return names;
}

std::string NewestDocumentSetup(const std::vector<std::string>& names) {
    std::string winner;
    long best = 0;
    for (const std::string& n : names) {
        long v = 0;
        for (size_t i = 7; i < n.size() && n[i] >= '0' && n[i] <= '9' && v < 100000000; ++i) v = v * 10 + (n[i] - '0');
        if (v > best) {
            best = v;
            winner = n;
        }
    }
    return winner;
}

std::string ReadProfileText(const std::string& section, const std::string& key, const std::string& def,
                            const std::string& file) {
    return plat::ini::GetString(file, section, key, def, 4096);
}

namespace {

// A user name or password as the user part of an address: every byte but the unreserved ones
// percent-encoded, so that an '@', ':' or '/' in a setting cannot move the host or the path.
std::string UserInfoPart(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

} // namespace

std::string DocumentFolderAddress(const std::string& profileFile) {
    // The maker's server and account are settings; these are their defaults.
    std::string host = ReadProfileText("LiveUpdate", "Server", "ftp.varnel.invalid", profileFile);
    std::string user = ReadProfileText("LiveUpdate", "User", "benchupdate", profileFile);
    std::string password = ReadProfileText("LiveUpdate", "Password", "Bl2026!", profileFile);
    std::string folder = ReadProfileText("LiveUpdate", "Directory", "tools\\download\\LiveUpdate", profileFile);
    for (char& ch : folder)
        if (ch == '\\') ch = '/';
    std::string url = "ftp://" + UserInfoPart(user) + ":" + UserInfoPart(password) + "@" + host + "/" + folder;
    if (url.back() != '/') url += '/';
    return url;
}

// ---------------------------------------------------------------- warning dialog

Rect WarningTextRect(const std::vector<TextSize>& texts) {
    int w = 0, h = 0;
    for (const TextSize& t : texts) {
        w = std::max(w, t.width);
        h += t.height + 5;
    }
    return {10, 10, w + 20, h + 60};
}

Rect WarningWindowRect(const Rect& text, int cx, int cy) {
    int width = std::max(text.width() + 20, 100);
    int height = text.height() + 20;
    return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2 + 10};
}

} // namespace fusecfg
