/*
 * Loads a chip's configuration text into a CChipInfo and answers questions about its registers,
 * RAM banks and ROM range. LoadCfg finds and decodes the stored file, then LoadCfgText cuts the
 * text into lines with CfgText and fills the members section by section. CfgText is a forward
 * cursor shared by the reader methods, so each search depends on a Rewind, a Seek or the place
 * where the last read stopped. A missing required section ends the load, while problems such as an
 * absent ROM line become status bits. The file extension, the register layout table and
 * TheChipInfo are shared by the whole process.
 */
#include "chipinfo/chipinfo.h"
#include "chipinfo/eepromport.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace chipinfo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view s, size_t p) {
    while (p < s.size() && IsBlank(s[p])) ++p;
    return p;
}

// Prefix test after leading blanks, so "REG" also matches a line that starts with "REGISTER".
// ReadKey gets no values from such a line, as it needs a comma right after the key, but with an
// empty format the prefix alone counts as a hit.
bool StartsWithNoCase(std::string_view line, std::string_view key) {
    size_t i = SkipBlanks(line, 0);
    return line.size() - i >= key.size() && plat::IEquals(line.substr(i, key.size()), key);
}

// A run of hexadecimal digits at p: its value and the position after it; false when there is none.
bool HexRun(std::string_view s, size_t& p, uint32_t* value) {
    size_t start = p;
    // 64 bits wide so that going past 32 bits is noticed: FFFFFFFF fits and one more digit fails.
    // On that failure *value is left alone.
    uint64_t v = 0;
    for (int d; p < s.size() && (d = plat::HexDigitValue(s[p])) >= 0;) {
        v = v * 16 + static_cast<uint32_t>(d);
        if (v > 0xFFFFFFFFu) return false;
        ++p;
    }
    *value = static_cast<uint32_t>(v);
    return p > start;
}

// A decimal fraction ("2.2", "5") filling the whole text after trimming.
bool ParseFraction(std::string_view s, double* out) {
    s = plat::TrimView(s);
    if (s.empty()) return false;
    // from_chars would also accept a minus sign, an exponent or words such as inf, so anything but
    // digits and points is refused first.
    for (char c : s)
        if (!(c >= '0' && c <= '9') && c != '.') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    // The whole text must be used up, so "1.2.3" is refused here, while LeadingFraction takes it
    // as 1.2.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A decimal fraction at the start of the text (after blanks), as a C run-time reads one.
bool LeadingFraction(std::string_view s, double* out) {
    size_t p = SkipBlanks(s, 0), e = p;
    while (e < s.size() && ((s[e] >= '0' && s[e] <= '9') || s[e] == '.')) ++e;
    if (e == p) return false;
    auto r = std::from_chars(s.data() + p, s.data() + e, *out);
    return r.ec == std::errc() && r.ptr > s.data() + p;
}

// Keeps empty parts and returns at least one part, even for empty text, so callers may read the
// first without a check. The parts are views into s and stay valid only as long as its text does.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// The three chips of one family that need the special handling the debugger gives them.
constexpr const char* kSpecialFamily[] = {"QX48C12", "QX48C14", "QX48C16"};

std::string& ExtensionStore() {
    static std::string ext = "CFG";
    return ext;
}

// Decodes a chip file into memory through a temporary plain file, which goes at once.
std::optional<std::string> DecodeChipFile(const std::string& stored) {
    plat::TempFile tmp;
    if (!tmp.CreateGuid("cfg")) return std::nullopt;
    if (chipdata::DecodeCfgFile(stored.c_str(), tmp.path().c_str()) != chipdata::CFG_OK) return std::nullopt;
    return plat::ReadFileBytes(tmp.path());
}

// The bit names of a register: "0=C,1=AC,..."; false for an empty or malformed list.
bool ParseBitNames(std::string_view text, std::array<std::optional<std::string>, 8>& bits) {
    if (plat::TrimView(text).empty()) return false;
    for (std::string_view item : Split(text, ',')) {
        item = plat::TrimView(item);
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view index = plat::TrimView(item.substr(0, eq));
        if (index.size() != 1 || index[0] < '0' || index[0] > '7') return false;
        auto& slot = bits[static_cast<size_t>(index[0] - '0')];
        if (slot) return false;
        slot = std::string(plat::TrimView(item.substr(eq + 1)));
    }
    return true;
}

} // namespace

// --- CfgText ---

CfgText::CfgText(std::string_view bytes) {
    // Text mode: CR LF reads as LF.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text.push_back(bytes[i]);
    size_t p = 0;
    while (p < text.size()) {
        // A piece holds at most 255 characters including its line feed.
        size_t nl = text.find('\n', p);
        size_t len = nl == std::string::npos ? text.size() - p : nl - p + 1;
        // The rest of a longer line goes on as a line of its own: 300 characters and a line feed
        // give pieces of 255 and 46.
        if (len > kLineMax) len = kLineMax;
        std::string piece = text.substr(p, len);
        p += len;
        if (!piece.empty() && piece.back() == '\n') piece.pop_back();
        lines_.push_back(std::move(piece));
    }
}

const std::string* CfgText::Next() { return pos_ < lines_.size() ? &lines_[pos_++] : nullptr; }

bool CfgText::IsSectionLine(std::string_view line, std::string* name) {
    std::optional<std::string_view> section = chipcfg::SectionName(line);
    if (!section) return false;
    if (name) *name = std::string(*section);
    return true;
}

// Searches from the cursor to the next section line for the first line that starts with key, then
// reads comma-separated values, one for each letter of format: S is quoted text, and B, W and L
// are numbers of 8, 16 and 32 bits. Returns how many values were read before the first that did
// not fit, so "ROM, 0, 10" read with "LLW" gives 2. When given, out needs room for as many values
// as format has letters.
int CfgText::ReadKey(std::string_view key, std::string_view format, Value* out) {
    while (const std::string* line = Next()) {
        // The section line has been consumed by now, so a FindSection from here would miss that
        // section; a caller that wants it must seek or rewind first.
        if (IsSectionLine(*line)) return 0;
        if (!StartsWithNoCase(*line, key)) continue;
        std::string_view s = *line;
        size_t p = SkipBlanks(s, 0) + key.size();
        int count = 0;
        bool any = false;
        for (char letter : format) {
            if (letter == ' ') continue;
            any = true;
            p = SkipBlanks(s, p);
            if (p >= s.size() || s[p] != ',') break;
            p = SkipBlanks(s, p + 1);
            Value v;
            char c = plat::AsciiUpper(letter);
            if (c == 'S') {
                // Commas between the quotes belong to the text, which lets REG, USBFIFO and
                // EEDATANOVERIFY carry a whole list as one value.
                size_t open = s.find('\'', p);
                if (open == std::string_view::npos) break;
                size_t close = s.find('\'', open + 1);
                if (close == std::string_view::npos) break;
                v.s = std::string(s.substr(open + 1, close - open - 1));
                p = close + 1;
            } else if (c == 'B' || c == 'W' || c == 'L') {
                plat::U32Result r = plat::ParseAsmNumber(s, p);
                // A number too large for its letter ends the reading instead of being cut down:
                // 256 does not pass as B.
                uint32_t limit = c == 'B' ? 0xFFu : c == 'W' ? 0xFFFFu : 0xFFFFFFFFu;
                if (!r.ok || r.value > limit) break;
                v.n = r.value;
                p = r.end;
            } else {
                break;
            }
            if (out) out[count] = std::move(v);
            ++count;
        }
        // With an empty format there is nothing to count, so 1 reports that the key is present.
        return any ? count : 1;
    }
    return 0;
}

// Searches forward and leaves the cursor on the line after the header. Repeated calls therefore
// walk through sections of the same name, as ReadEvChips does, and after a miss the cursor is at
// the end.
bool CfgText::FindSection(std::string_view name) {
    std::string n;
    while (const std::string* line = Next())
        if (IsSectionLine(*line, &n) && plat::IEquals(n, name)) return true;
    return false;
}

// --- ICP lists ---

void ParseUseIcpLine(std::string_view line, CIcpInfo& icp) {
    icp.Clear();
    icp.m_bUseIcp = 1;
    size_t comma = line.find(',');
    if (comma == std::string_view::npos) return;
    std::vector<uint32_t> items;
    for (std::string_view item : Split(line.substr(comma + 1), ',')) {
        item = plat::TrimView(item);
        if (!item.empty()) items.push_back(plat::StrToU32(item, 16).value);
    }
    size_t i = 0;
    // Each record is a type, a number of entries, a number of values per entry, and then for each
    // entry an id and its values, all hexadecimal. "USEICP,1,2,1,A,5,B,6" gives type 1 with entry
    // A holding 5 and entry B holding 6.
    while (i + 3 <= items.size()) {
        CTypeICP type;
        type.m_nType = items[i];
        auto entries = static_cast<int32_t>(items[i + 1]);
        auto values = static_cast<int32_t>(items[i + 2]);
        i += 3;
        // A count with its top bit set turns negative here; it must be refused before the cast to
        // size_t below makes it huge.
        bool complete = values >= 0 || entries <= 0;
        for (int32_t e = 0; complete && e < entries; ++e) {
            if (i + 1 + static_cast<size_t>(values) > items.size()) {
                complete = false;
                break;
            }
            CEVICP ev;
            ev.m_nEvId = items[i++];
            ev.m_arrValues.assign(items.begin() + static_cast<ptrdiff_t>(i),
                                  items.begin() + static_cast<ptrdiff_t>(i) + values);
            i += static_cast<size_t>(values);
            type.m_arrEvIcp.push_back(std::move(ev));
        }
        if (!complete) return;  // a cut-short record is dropped and reading ends
        icp.m_arrTypes.push_back(std::move(type));
    }
}

int ReadUseIcpLine(CfgText& file, CIcpInfo& icp) {
    icp.Clear();
    while (const std::string* line = file.Next()) {
        if (CfgText::IsSectionLine(*line)) break;
        if (StartsWithNoCase(*line, "USEICP")) {
            ParseUseIcpLine(*line, icp);
            break;
        }
    }
    return 1;
}

// The first entry with this id wins, in list order. When none matches, type becomes 0 but values
// keeps what it held, so a caller must not read it as a result.
void CChipInfo::FindEvIcp(const CIcpInfo& icp, uint32_t evId, uint32_t* type, std::vector<uint32_t>* values) {
    for (const CTypeICP& t : icp.m_arrTypes)
        for (const CEVICP& e : t.m_arrEvIcp)
            if (e.m_nEvId == evId) {
                if (type) *type = t.m_nType;
                if (values) *values = e.m_arrValues;
                return;
            }
    if (type) *type = 0;
}

void CChipInfo::FindIcpType(uint32_t evId, const CIcpInfo& icp, uint32_t* type) { FindEvIcp(icp, evId, type, nullptr); }

// --- RAM map ---

void CRamMap::Insert(uint16_t bank, const RamRange& range) {
    // Creates the bank's list on first use. Ranges that do not overlap end up in ascending order,
    // which GetRamBankGaps and the MP width rule rely on.
    std::vector<RamRange>& list = (*this)[bank];
    if (list.empty() || range.end < list.front().start) {
        list.insert(list.begin(), range);
        return;
    }
    // Finds the last range that starts below the new range's end and inserts after it. With 00-0F
    // and 40-4F present, 20-2F stops at the first one and lands between them.
    size_t r = 0;
    while (r + 1 < list.size() && list[r + 1].start < range.end) ++r;
    list.insert(list.begin() + static_cast<ptrdiff_t>(r) + 1, range);
}

// --- CChipInfo ---

CChipInfo::CChipInfo() { m_nEvChipId.fill(0xFFFF); }

// Clears part of the members; others, such as the stack depth and the ROM range, keep the values
// of an earlier load when the new text lacks them. m_bUseBootLoader must stay as it is, because
// LoadCfgText combines the caller's choice with what the file offers.
void CChipInfo::Reset() {
    for (auto& code : m_pEvOptionCode) code.clear();
    m_nEvOptionCodeLen.fill(0);
    m_wBootLoaderInfo = m_wBootLoaderSize = 0;
    m_bBootOptionValid = 0;
    m_wLcdBank = m_wLcdParam = 0;
    m_nCdrom = 0;
    m_bSpecialFamily = 0;
    m_bHasOcdsShiftBit = 0;
    m_nEmulatedEeprom = 0;
    m_nEepromWord2 = 0;
    m_bNoSleepWarning = m_bNoRamMonitor = 0;
    m_nFlashValue1 = m_nFlashValue2 = 0;
    m_bHasSetVolume = 0;
    m_nRegisterLayout = 1;
    m_nLdoSelection = -1;
    m_nTapbridgeFw = m_nTapbridgePro2Fw = -1;
    m_sGccCompiler.clear();
    m_sGccAssembler.clear();
    m_dLdoVoltage.fill(0);
    m_pNoVerifyMap.clear();
    m_Icp.Clear();
}

int32_t CChipInfo::LoadCfg(std::string_view name) {
    Reset();
    m_sMcuName = std::string(name);
    // Set before any step can fail, so an unusable name, a missing file and a failed decode all
    // report the same status.
    m_nLoadStatus = CFGLOAD_NOT_FOUND;
    // The name becomes part of a file name: a separator or ".." would reach another folder.
    if (!IsPlainChipName(name)) return m_nLoadStatus;
    std::optional<std::string> path = FindChipFile(std::string(name) + "." + ChipFileExtension());
    if (!path) return m_nLoadStatus;
    std::optional<std::string> text = DecodeChipFile(*path);
    if (!text) return m_nLoadStatus;
    return LoadCfgText(name, *text);
}

std::optional<uint16_t> CChipInfo::ReadStackDepth(CfgText& f) {
    CfgText::Value v;
    if (f.ReadKey("STACK", "W", &v) != 1) return std::nullopt;
    return static_cast<uint16_t>(v.n);
}

std::optional<uint16_t> CChipInfo::StackDepthOf(std::string_view plainText) {
    CfgText f(plainText);
    if (!f.FindSection("PROGRAM")) return std::nullopt;
    return ReadStackDepth(f);
}

int32_t CChipInfo::LoadCfgText(std::string_view name, std::string_view plainText) {
    Reset();
    m_sMcuName = std::string(name);
    CfgText f(plainText);
    CfgText::Value v[8];
    auto fail = [&] { return m_nLoadStatus = CFGLOAD_BAD_FILE; };

    // Version: the section line itself carries "major.minor[, kind]".
    size_t versionLine = 0;
    {
        bool found = false;
        std::string n;
        // Scans by index because the line number is needed again: the version stands on the
        // section's header line, and the boot loader search starts on the line after.
        for (size_t i = 0; i < f.lines().size() && !found; ++i)
            if (CfgText::IsSectionLine(f.lines()[i], &n) && plat::IEquals(n, "Version")) {
                versionLine = i;
                found = true;
            }
        if (!found) return fail();
        std::string_view line = f.lines()[versionLine];
        size_t p = SkipBlanks(line, line.find(']') + 1);
        size_t e = p;
        while (e < line.size() && !IsBlank(line[e]) && line[e] != ',') ++e;
        std::string_view token = line.substr(p, e - p);
        size_t dot = token.find('.');
        if (token.empty() || token.size() > 9 || dot == std::string_view::npos || dot == 0 || dot + 1 == token.size())
            return fail();
        uint32_t major = 0, minor = 0;
        for (size_t i = 0; i < token.size(); ++i) {
            if (i == dot) continue;
            if (token[i] < '0' || token[i] > '9') return fail();
            uint32_t& part = i < dot ? major : minor;
            part = part * 10 + static_cast<uint32_t>(token[i] - '0');
        }
        // The minor part takes the low byte, so version 1.10 is stored as 266.
        m_wCfgVersion = static_cast<uint16_t>(major * 256 + minor);
        m_nVersionKind = 2;
        p = SkipBlanks(line, e);
        if (p < line.size() && line[p] == ',') {
            std::string_view rest = line.substr(p + 1);
            plat::U32Result r = plat::StrToU32(rest, 0);
            // A result of 0 counts only if the last character read is a 0, which tells a written 0
            // from text that holds no number.
            if (!(r.value != 0 || (r.end > 0 && rest[r.end - 1] == '0'))) return fail();
            m_nVersionKind = static_cast<int32_t>(r.value);
        }
    }

    // Boot loader, from the line after [Version].
    {
        f.Seek(versionLine + 1);
        int result = 0;
        if (f.FindSection("BOOTLOADER")) {
            int n = f.ReadKey("Info", "WW", v);
            if (n >= 1) m_wBootLoaderInfo = static_cast<uint16_t>(v[0].n);
            if (n >= 2) m_wBootLoaderSize = static_cast<uint16_t>(v[1].n);
            if (n == 2 && m_wBootLoaderSize > 0) {
                m_sBootLoaderMcuName = std::string(name) + "_BL";
                n = f.ReadKey("Option", "WWW", v);
                if (n >= 1) m_wBootOptionAddr = static_cast<uint16_t>(v[0].n);
                if (n >= 2) m_wBootOptionClear = static_cast<uint16_t>(v[1].n);
                if (n >= 3) m_wBootOptionSet = static_cast<uint16_t>(v[2].n);
                m_bBootOptionValid = n == 3;
                m_listBootLoaderLibs.clear();
                while (f.ReadKey("LIB", "S", v) == 1) m_listBootLoaderLibs.push_back(v[0].s);
                result = 1;
            }
        }
        // Keeps the boot loader on only if the caller had asked for it before the load and the
        // file describes one; a load cannot switch it on.
        m_bUseBootLoader &= result;
    }

    // [BODY]: whether the chip offers an on-chip-debug selection.
    f.Rewind();
    if (!f.FindSection("BODY")) return fail();
    {
        int hit = f.ReadKey("'OCDS or IO Selection'", "");
        if (!hit) hit = f.ReadKey("'Signature for Benchline'", "");
        if (!hit) {
            f.Rewind();
            hit = f.ReadKey("'Signature for Benchline'", "");
            if (!hit) hit = f.ReadKey("'OCDS or IO Selection'", "");
        }
        m_bOcdsSelectable = hit ? 1 : 0;
    }

    // System voltage: the line after 'SysVolt' in [MISC], e.g. "2.2V, 5.5V".
    if (!f.FindSection("MISC")) {
        m_dSysVolt = 3.3;
    } else {
        while (const std::string* line = f.Next()) {
            if (CfgText::IsSectionLine(*line)) {
                m_dSysVolt = 3.3;
                break;
            }
            if (!StartsWithNoCase(*line, "'SysVolt'")) continue;
            const std::string* range = f.Next();
            if (!range) break;  // the file ends right after the label: unchanged
            // From here a range that does not parse leaves 3.3, while a good one gives the mean of
            // its ends: "2.2V, 5.5V" becomes 3.85.
            m_dSysVolt = 3.3;
            std::string_view r = *range;
            size_t v1 = r.find_first_of("Vv");
            double lo = 0, hi = 0;
            if (v1 != std::string_view::npos && ParseFraction(r.substr(0, v1), &lo)) {
                size_t c = SkipBlanks(r, v1 + 1);
                if (c < r.size() && r[c] == ',') {
                    size_t v2 = r.find_first_of("Vv", c + 1);
                    if (v2 != std::string_view::npos && ParseFraction(r.substr(c + 1, v2 - c - 1), &hi))
                        m_dSysVolt = (lo + hi) * 0.5;
                }
            }
            break;
        }
    }

    // [PROGRAM] must follow.
    if (!f.FindSection("PROGRAM")) return fail();
    // Remembers the first line of [PROGRAM]. ReadKey moves past the lines it looks at, so the key
    // reads below seek back here, which lets the keys stand in any order.
    const size_t P = f.Tell();
    int32_t status = CFGLOAD_OK;
    m_sOptionEditor = "FUSECFG.EXE";

    f.Seek(P);
    m_RamMap.clear();
    m_nMaxBank = 0;
    for (;;) {
        int n = f.ReadKey("BANK", "WWWS", v);
        if (n < 3) break;
        // The optional fourth value is a text, and a non-empty one marks the range as special,
        // which FindFlaggedRamRange looks for.
        RamRange r{static_cast<uint16_t>(v[1].n), static_cast<uint16_t>(v[2].n), n == 4 && !v[3].s.empty()};
        m_RamMap.Insert(static_cast<uint16_t>(v[0].n), r);
        m_nMaxBank = std::max(m_nMaxBank, v[0].n);
    }

    f.Seek(P);
    {
        int n = f.ReadKey("ROM", "LLW", v);
        if (n >= 1) m_nRomStart = v[0].n;
        if (n >= 2) m_nRomEnd = v[1].n;
        if (n >= 3) m_wRomWidth = static_cast<uint16_t>(v[2].n);
        if (n != 3) status |= CFGLOAD_NO_ROM;
        // Both ends belong to the ROM, so 0 to 1FFFh is 2000h long.
        m_nRomSize = m_nRomEnd - m_nRomStart + 1;
    }

    f.Seek(P);
    if (std::optional<uint16_t> depth = ReadStackDepth(f)) m_wStackDepth = *depth;
    else status |= CFGLOAD_NO_STACK;

    f.Seek(P);
    // Asks for the key first and its value second, so a chip without the line is fine and a line
    // without a usable number sets a status bit.
    if (f.ReadKey("CDROM", "")) {
        f.Seek(P);
        if (f.ReadKey("CDROM", "L", v) == 1) m_nCdrom = v[0].n;
        else status |= CFGLOAD_BAD_CDROM;
    }

    f.Seek(P);
    ReadUseIcpLine(f, m_Icp);

    f.Seek(P);
    m_bNoSleepWarning = f.ReadKey("NSLPCWRN", "") ? 1 : 0;
    f.Seek(P);
    m_bNoRamMonitor = f.ReadKey("NORAMMONITOR", "") ? 1 : 0;

    m_listRegisters.clear();
    f.Seek(P);
    for (;;) {
        int n = f.ReadKey("REG", "SWS", v);
        if (n < 2) break;
        ChipRegister r;
        r.name = v[0].s;
        r.address = static_cast<uint16_t>(v[1].n);
        // A register without a bit list is kept with no bit names, but one malformed list empties
        // the whole register list and ends the reading.
        if (n == 3 && !ParseBitNames(v[2].s, r.bits)) {
            status = CFGLOAD_BAD_REGBITS;
            m_listRegisters.clear();
            break;
        }
        m_listRegisters.push_back(std::move(r));
    }

    f.Seek(P);
    if (f.ReadKey("MP_WIDTH", "B", v) == 1) {
        m_byMpWidth = static_cast<uint8_t>(v[0].n);
    } else {
        // Seven bits reach up to 7Fh, so they suffice when the last range of bank 0 ends below
        // 80h.
        auto bank0 = m_RamMap.find(0);
        // Without bank 0 the pointer is taken as 8 bits wide.
        m_byMpWidth = (bank0 != m_RamMap.end() && !bank0->second.empty() && bank0->second.back().end < 0x80) ? 7 : 8;
    }

    f.Seek(P);
    m_byCpuSysClk = f.ReadKey("CPU_SYS_CLK", "B", v) == 1 ? static_cast<uint8_t>(v[0].n) : 4;

    f.Seek(P);
    if (f.ReadKey("EMULATED_EEPROM", "L", v) == 1) m_nEmulatedEeprom = v[0].n;

    f.Rewind();
    {
        int n = f.FindSection("BODY") ? f.ReadKey("'voice'", "LL", v) : 0;
        m_bHasVoice = n == 2;
        if (n == 2) m_nVoiceValue = v[1].n;
    }
    f.Rewind();
    {
        int n = f.FindSection("PROGRAM") ? f.ReadKey("LCD", "WW", v) : 0;
        if (n >= 1) m_wLcdBank = static_cast<uint16_t>(v[0].n);
        if (n >= 2) m_wLcdParam = static_cast<uint16_t>(v[1].n);
        m_bHasLcd = n == 2;
    }

    // Must come after EMULATED_EEPROM, which can override the kind, and before ReadNoVerifyMap,
    // which needs the size read here.
    ReadEeprom(f);

    f.Rewind();
    if (f.FindSection("PROGRAM")) {
        int n = f.ReadKey("MXICFLASH", "LL", v);
        if (n >= 1) m_nFlashValue1 = v[0].n;
        if (n >= 2) m_nFlashValue2 = v[1].n;
    }
    f.Rewind();
    {
        int n = f.FindSection("PROGRAM") ? f.ReadKey("FPGA", "SW", v) : 0;
        if (n >= 1) m_szFpgaName = v[0].s.substr(0, 259);
        if (n >= 2) m_wFpgaValue = static_cast<uint16_t>(v[1].n);
        m_bHasFpga = n == 2;
        if (n != 2) m_szFpgaName.clear();
    }
    f.Rewind();
    {
        int n = f.FindSection("BODY") ? f.ReadKey("'remote'", "LL", v) : 0;
        m_bHasRemote = n == 2;
        if (n == 2) m_nRemoteValue = v[1].n;
    }
    f.Rewind();
    m_bOtpOnly = f.FindSection("PROGRAM") && f.ReadKey("OTPOnly", "") ? 1 : 0;
    f.Rewind();
    m_bOtpNoDll = f.FindSection("PROGRAM") && f.ReadKey("OTPNODLL", "") ? 1 : 0;
    f.Rewind();
    // The second search goes on from the first, so [RegInit] counts only when it stands somewhere
    // after [PAD].
    m_bPadRegInit = f.FindSection("PAD") && f.FindSection("RegInit") ? 1 : 0;

    // Conversion chips: "CONVERT, A, B, ..." lines of [PROGRAM], names in upper case.
    m_listConvertNames.clear();
    f.Rewind();
    if (f.FindSection("PROGRAM")) {
        while (const std::string* line = f.Next()) {
            if (CfgText::IsSectionLine(*line)) break;
            std::string_view s = *line;
            s = s.substr(0, s.find(';'));
            // The tokens below are views into upper, so it must outlive them. A line "convert,
            // major, ab12 ; x" yields just AB12, and an empty item ends the names of its line.
            std::string upper = plat::ToUpperAscii(plat::TrimView(s));
            std::vector<std::string_view> tokens = Split(upper, ',');
            if (plat::TrimView(tokens[0]) != "CONVERT") continue;
            for (size_t i = 1; i < tokens.size(); ++i) {
                std::string_view t = plat::TrimView(tokens[i]);
                if (t.empty()) break;
                if (t != "MAJOR") m_listConvertNames.emplace_back(t);
            }
        }
    }

    f.Rewind();
    m_bLongInstr = f.FindSection("PROGRAM") && f.ReadKey("LONGINSTR", "") ? 1 : 0;

    ReadEvChips(f);

    f.Rewind();
    {
        int n = f.FindSection("OCDSShiftBit") ? f.ReadKey("Value", "BBBBBB", v) : 0;
        m_bHasOcdsShiftBit = n == 6;
        for (int i = 0; i < n && i < 6; ++i) m_byOcdsShiftBit[static_cast<size_t>(i)] = static_cast<uint8_t>(v[i].n);
    }

    m_mapRegReadOnly.clear();
    m_bHasRegReadOnly = 0;
    f.Rewind();
    if (f.FindSection("RegReadOnly")) {
        m_bHasRegReadOnly = 1;
        while (f.ReadKey("REG", "W", v) == 1) {
            auto a = static_cast<uint16_t>(v[0].n);
            // Each address maps to itself, so the map serves as a set and repeats fall together,
            // while the read sequence below keeps order and repeats.
            m_mapRegReadOnly[a] = a;
        }
    }

    m_arrRegReadSeq.clear();
    f.Rewind();
    if (f.FindSection("REG_RD_SEQ"))
        while (f.ReadKey("REG", "W", v) == 1) m_arrRegReadSeq.push_back({static_cast<uint16_t>(v[0].n)});

    ReadLdoTable(f);

    m_wUsbFifoCount = 0;
    f.Rewind();
    if (f.FindSection("USBFIFO") && f.ReadKey("BANK", "S", v) == 1) {
        for (std::string_view item : Split(v[0].s, ',')) {
            item = plat::TrimView(item);
            if (item.empty()) continue;
            if (m_wUsbFifoCount >= m_byUsbFifoBank.size()) break;  // the table holds 256 banks
            m_byUsbFifoBank[m_wUsbFifoCount++] = static_cast<uint8_t>(plat::StrToU32(item, 10).value);
        }
    }

    f.Rewind();
    if (f.FindSection("ToolsParams")) {
        size_t s = f.Tell();
        if (f.ReadKey("GccCompiler", "S", v) == 1) m_sGccCompiler = v[0].s;
        f.Seek(s);
        if (f.ReadKey("GccAssembler", "S", v) == 1) m_sGccAssembler = v[0].s;
    }

    // AddRegisterLayout must have run before the load to have an effect here; without an entry for
    // the chip the result is 1.
    m_nRegisterLayout = FindRegisterLayout(name);
    m_bSpecialFamily = 0;
    for (const char* n : kSpecialFamily)
        if (plat::IEquals(name, n)) m_bSpecialFamily = 1;

    // ReadNoVerifyMap adds its bits to the member, so the status goes out before the call and
    // comes back after it. Dropping either assignment would lose bits.
    m_nLoadStatus = status;
    ReadNoVerifyMap(f);
    status = m_nLoadStatus;

    f.Rewind();
    if (f.FindSection("Tapbridge")) {
        size_t s = f.Tell();
        if (f.ReadKey("TapbridgeFW", "L", v) == 1) m_nTapbridgeFw = static_cast<int32_t>(v[0].n);
        f.Seek(s);
        if (f.ReadKey("TapbridgePro2FW", "L", v) == 1) m_nTapbridgePro2Fw = static_cast<int32_t>(v[0].n);
    }

    f.Rewind();
    m_bHasSetVolume = f.FindSection("Voice") && f.ReadKey("SetVolume", "") ? 1 : 0;

    return m_nLoadStatus = status;
}

// The meaning of m_wEedp depends on the port kind: a serial port uses the first word alone,
// otherwise the four words are address, data, control and high address. Call it after a load that
// has set them.
EepromPort GetEepromPort(const CChipInfo& chip) {
    EepromPort p;
    p.serial = chip.m_byEepromPortKind != 0;
    if (p.serial) {
        p.port = chip.m_wEedp[0];
    } else {
        p.address = chip.m_wEedp[0];
        p.data = chip.m_wEedp[1];
        p.control = chip.m_wEedp[2];
        p.addressHigh = chip.m_wEedp[3];
    }
    p.board = chip.m_wEedpEv[0];
    p.optionOffset = chip.m_wEedpEv[1];
    p.bitNumber = chip.m_wEedpEv[2];
    p.start = chip.m_nEepromWord2;
    p.mtpType = chip.m_wEepromWord3;
    return p;
}

void CChipInfo::ReadEeprom(CfgText& f) {
    CfgText::Value v[4];
    m_nEepromSize = m_nEepromWord2 = 0;
    m_wEepromWord3 = 0;
    int32_t kind = -1;
    f.Rewind();
    if (f.FindSection("PROGRAM")) {
        size_t s = f.Tell();
        v[3].n = 0xFFFF;
        int n = f.ReadKey("EEDATA", "WWWW", v);
        auto store = [&](int count) {
            if (count >= 1) m_nEepromSize = v[0].n;
            if (count >= 2) m_nEepromWord2 = v[1].n;
            if (count >= 3) m_wEepromWord3 = static_cast<uint16_t>(v[2].n);
        };
        store(n);
        if (n == 4) {
            kind = v[3].n == 1 ? 1 : v[3].n == 0 ? 0 : -1;
        } else {
            // A second value above FFFFh stops the 16-bit form after one value, so the line is
            // read again with a 32-bit second field. Three values then mean kind 0; with fewer the
            // kind stays -1.
            f.Seek(s);
            n = f.ReadKey("EEDATA", "WLW", v);
            store(n);
            if (n == 3) {
                kind = 0;
            } else {
                m_wEepromWord3 = 0;
                kind = -1;
            }
        }
    }
    m_nEepromKind = kind;

    if (kind == 0) {
        f.Rewind();
        if (!f.FindSection("PROGRAM")) {
            m_wEedp = {320, 0, 0, 0};
            m_byEepromPortKind = 1;
        } else {
            size_t s = f.Tell();
            if (f.ReadKey("EEDPEV", "WWW", v) == 3)
                m_wEedpEv = {static_cast<uint16_t>(v[0].n), static_cast<uint16_t>(v[1].n), static_cast<uint16_t>(v[2].n)};
            else
                m_wEedpEv = {0, 19, 1};
            // "EEDP" also matches an "EEDPEV" line, which then gives no values.
            f.Seek(s);
            int n = f.ReadKey("EEDP", "WWWW", v);
            // Forms are tried from four words down: three words leave the high address 0, then
            // EEDS gives a serial port, and 320 is used when nothing fits. Each try seeks back
            // because the one before consumed the lines.
            if (n == 4) {
                for (size_t i = 0; i < 4; ++i) m_wEedp[i] = static_cast<uint16_t>(v[i].n);
                m_byEepromPortKind = 0;
            } else {
                f.Seek(s);
                if (f.ReadKey("EEDP", "WWW", v) == 3) {
                    m_wEedp = {static_cast<uint16_t>(v[0].n), static_cast<uint16_t>(v[1].n), static_cast<uint16_t>(v[2].n), 0};
                    m_byEepromPortKind = 0;
                } else {
                    f.Seek(s);
                    if (f.ReadKey("EEDS", "W", v) == 1) {
                        m_wEedp = {static_cast<uint16_t>(v[0].n), 0, 0, 0};
                    } else {
                        m_wEedp = {320, 0, 0, 0};
                    }
                    m_byEepromPortKind = 1;
                }
            }
        }
    }
    // Comes last, so an emulated EEPROM changes the kind without causing port words to be read for
    // it.
    if (m_nEmulatedEeprom != 0) m_nEepromKind = 0;
}

// Puts the sections named EV_CHIP into the slots in file order, and gives a slot without a section
// the id FFFFh and an empty option code. Sections beyond the sixteenth are not read.
void CChipInfo::ReadEvChips(CfgText& f) {
    f.Rewind();
    for (size_t slot = 0; slot < 16; ++slot) {
        m_pEvOptionCode[slot].clear();
        m_nEvOptionCodeLen[slot] = 0;
        if (!f.FindSection("EV_CHIP")) {
            m_nEvChipId[slot] = 0xFFFF;
            continue;
        }
        const std::string* line = nullptr;
        while ((line = f.Next()) && plat::TrimView(*line).empty()) {
        }
        if (!line) {
            m_nEvChipId[slot] = 0xFFFF;
            continue;
        }
        std::vector<std::string_view> tokens = Split(*line, ',');
        uint32_t n[4] = {};
        for (size_t i = 0; i < 4; ++i)
            if (i + 1 < tokens.size()) {
                plat::U32Result r = plat::ParseAsmNumber(plat::TrimView(tokens[i + 1]));
                n[i] = r.ok ? r.value : 0;
            }
        // The numbers after the first item are bytes, high before low, and the second pair fills
        // the upper half: 12h, 34h, 56h, 78h give 56781234h.
        m_nEvChipId[slot] = ((n[0] * 256 + (n[1] & 0xFF)) & 0xFFFF) + (((n[2] * 256 + (n[3] & 0xFF)) & 0xFFFF) << 16);

        size_t resume = f.Tell();
        std::vector<uint8_t> bytes;
        while (const std::string* l = f.Next()) {
            if (CfgText::IsSectionLine(*l)) break;
            std::vector<std::string_view> t = Split(*l, ',');
            if (!plat::IStartsWith(plat::TrimView(t[0]), "OPTION_CODE")) continue;
            for (size_t i = 1; i < t.size(); ++i)
                bytes.push_back(static_cast<uint8_t>(plat::StrToU32(plat::TrimView(t[i]), 16).value));
            resume = f.Tell();
        }
        // The next search must see this section's end line again.
        f.Seek(resume);
        m_nEvOptionCodeLen[slot] = static_cast<int32_t>(bytes.size());
        m_pEvOptionCode[slot] = std::move(bytes);
    }
}

// m_nLdoSelection stays -1 unless the header, the table lines it announces and the trim line are
// all read, so check it before using m_dLdoVoltage or m_byTrimLdoBit. Voltages read before a bad
// line stay stored.
void CChipInfo::ReadLdoTable(CfgText& f) {
    m_nLdoSelection = -1;
    f.Rewind();
    if (!f.FindSection("BODY")) return;
    const size_t R = f.Tell();
    static constexpr std::string_view kLabel = "'LDO output voltage selection'";
    const std::string* header = nullptr;
    while (const std::string* line = f.Next()) {
        if (CfgText::IsSectionLine(*line)) return;
        if (StartsWithNoCase(*line, kLabel)) {
            header = line;
            break;
        }
    }
    if (!header) return;
    std::string_view h = *header;
    size_t p = SkipBlanks(h, SkipBlanks(h, 0) + kLabel.size());
    if (p >= h.size() || h[p] != ',') return;
    p = SkipBlanks(h, p + 1);
    uint32_t selection = 0;
    if (!HexRun(h, p, &selection) || p >= h.size()) return;
    p = SkipBlanks(h, p + 1);  // the suffix letter
    if (p >= h.size() || h[p] != ',') return;
    // Passes two fields to reach the count: after the label, "10H, x, y, 4" gives selection 10h
    // and four table lines.
    for (int skip = 0; skip < 2; ++skip) {
        size_t c = h.find(',', p + 1);
        if (c == std::string_view::npos) return;
        p = c;
    }
    p = SkipBlanks(h, p + 1);
    size_t d = p;
    // The loop stops taking digits once the count is above 255, so a long run of digits cannot
    // overflow it.
    uint32_t count = 0;
    while (d < h.size() && h[d] >= '0' && h[d] <= '9' && count <= 255) count = count * 10 + static_cast<uint32_t>(h[d++] - '0');
    if (d == p) return;

    for (uint32_t i = 0; i < count; ++i) {
        const std::string* line = f.Next();
        if (!line) return;
        std::string_view s = *line;
        size_t q = SkipBlanks(s, 0);
        uint32_t index = 0;
        if (!HexRun(s, q, &index) || q >= s.size()) return;
        // For "03H, '2.8V'" the code is 3 and the number after the quote is 2.8; the V ends it.
        size_t quote = s.find('\'', q + 1);
        double volts = 0;
        // The table has a voltage for the codes 0 to 254.
        if (quote == std::string_view::npos || index > 254 || !LeadingFraction(s.substr(quote + 1), &volts)) return;
        m_dLdoVoltage[index] = volts;
    }
    f.Seek(R);
    CfgText::Value v[2];
    if (f.ReadKey("'TRIM_LDO C-code bit %0'", "BB", v) == 2) {
        m_byTrimLdoBit = static_cast<uint8_t>(v[1].n);
        m_nLdoSelection = static_cast<int32_t>(selection);
    }
}

void CChipInfo::ReadNoVerifyMap(CfgText& f) {
    m_pNoVerifyMap.clear();
    f.Rewind();
    if (!f.FindSection("PROGRAM")) {
        m_nLoadStatus |= CFGLOAD_BAD_NOVERIFY;
        return;
    }
    CfgText::Value v[1];
    if (f.ReadKey("EEDATANOVERIFY", "S", v) != 1) return;
    if (m_nEepromSize == 0) {
        m_nLoadStatus |= CFGLOAD_BAD_NOVERIFY;
        return;
    }
    // One flag byte for each unit of the EEPROM size, so the map needs the size from ReadEeprom.
    // Ranges marked before a bad one stay marked.
    m_pNoVerifyMap.assign(m_nEepromSize, 0);
    std::vector<std::string_view> items = Split(v[0].s, ',');
    auto bound = [&](std::string_view item, uint32_t* out) {
        item = plat::TrimView(item);
        size_t p = 0;
        // Hexadecimal digits and their suffix letter.
        return HexRun(item, p, out) && p < item.size() && *out < m_nEepromSize;
    };
    for (size_t i = 0; i < items.size(); i += 2) {
        uint32_t first = 0, last = 0;
        if (i + 1 >= items.size() || !bound(items[i], &first) || !bound(items[i + 1], &last) || first > last) {
            m_nLoadStatus |= CFGLOAD_BAD_NOVERIFY;
            return;
        }
        // Both bounds belong to the range, hence the + 1. The text '0H,3H,10H,1FH' sets the flags
        // 0 to 3 and 10h to 1Fh.
        std::fill(m_pNoVerifyMap.begin() + first, m_pNoVerifyMap.begin() + last + 1, uint8_t{1});
    }
}

// --- queries ---

bool CChipInfo::FindWordByName(std::string_view name, uint16_t* word) const {
    for (const ChipRegister& r : m_listRegisters)
        if (plat::IEquals(r.name, name)) {
            if (word) *word = r.address;
            return true;
        }
    return false;
}

// Null stands for a bad index, an unknown register or a bit without a name. Case must match here,
// unlike in FindWordByName. The pointer leads into the register list and goes stale when a load
// refills it.
const char* CChipInfo::FindFieldByName(std::string_view name, int index) const {
    if (index < 0 || index > 7) return nullptr;
    for (const ChipRegister& r : m_listRegisters)
        if (r.name == name) {
            const auto& bit = r.bits[static_cast<size_t>(index)];
            return bit ? bit->c_str() : nullptr;
        }
    return nullptr;
}

void CChipInfo::CopyNameListNames(std::vector<std::string>& list) const {
    list.clear();
    for (const ChipRegister& r : m_listRegisters) list.push_back(r.name);
}

std::string CChipInfo::GetRegNameByAddr(uint16_t address) const {
    for (const ChipRegister& r : m_listRegisters)
        if (r.address == address) return r.name;
    return {};
}

int32_t CChipInfo::GetSortedRamBanks(std::vector<uint16_t>& banks) const {
    banks.clear();
    for (const auto& [bank, ranges] : m_RamMap) banks.push_back(bank);
    return static_cast<int32_t>(banks.size());
}

bool CChipInfo::IsInRamBank(uint16_t bank, uint32_t address) const {
    auto it = m_RamMap.find(bank);
    if (it == m_RamMap.end()) return false;
    for (const RamRange& r : it->second)
        if (r.start <= address && address <= r.end) return true;
    return false;
}

// Ranges include both ends, so sharing a single address is enough: 20h-2Fh and 2Fh-40h overlap.
bool CChipInfo::OverlapsRamBank(uint16_t bank, uint32_t low, uint32_t high) const {
    auto it = m_RamMap.find(bank);
    if (it == m_RamMap.end()) return false;
    for (const RamRange& r : it->second)
        if (r.start <= high && r.end >= low) return true;
    return false;
}

// bank is both output and input. A special range in whichever bank wins and overwrites it; without
// one, the incoming *bank picks the bank whose first range is returned, and a null bank gives
// false.
bool CChipInfo::FindFlaggedRamRange(uint16_t* bank, uint16_t* start, uint16_t* end) const {
    for (const auto& [b, ranges] : m_RamMap)
        for (const RamRange& r : ranges)
            if (r.special) {
                if (bank) *bank = b;
                if (start) *start = r.start;
                if (end) *end = r.end;
                return true;
            }
    auto it = bank ? m_RamMap.find(*bank) : m_RamMap.end();
    if (it == m_RamMap.end() || it->second.empty()) return false;
    if (start) *start = it->second.front().start;
    if (end) *end = it->second.front().end;
    return true;
}

int32_t CChipInfo::GetRamBankGaps(uint16_t bank, std::vector<int32_t>& gaps) const {
    gaps.clear();
    auto it = m_RamMap.find(bank);
    if (it == m_RamMap.end()) return 0;
    const auto& list = it->second;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        // A gap is stored as its first and last address: ranges 00h-0Fh and 40h-4Fh give 10h and
        // 3Fh. The result counts gaps, not stored numbers.
        gaps.push_back(list[i].end + 1);
        gaps.push_back(list[i + 1].start - 1);
    }
    return static_cast<int32_t>(gaps.size() / 2);
}

bool CChipInfo::IsSmallSingleBankChip() const { return m_RamMap.size() <= 1 && m_nRomEnd <= 8191; }

void CChipInfo::UpdateRomLimits(bool useBootLoader) {
    m_bUseBootLoader = useBootLoader ? 1 : 0;
    if (m_bUseBootLoader && m_nRomEnd - m_nRomStart > m_wBootLoaderSize) {
        // Keeps the full length before the end is cut, because the other branch restores the end
        // from it. With 0 to 1FFFh and a boot loader of 400h the end becomes 1BFFh, and a later
        // call with false gives 1FFFh again.
        m_nRomSize = m_nRomEnd - m_nRomStart + 1;
        m_nRomEnd -= m_wBootLoaderSize;
    } else {
        m_nRomEnd = m_nRomSize + m_nRomStart - 1;
    }
}

// Decodes the chip file again instead of using the loaded settings, so of the members it needs
// just m_sMcuName. A result of 0 covers both a file that cannot be read and one with no matching
// line.
int CChipInfo::ReadCfgOptionCode() const {
    if (!IsPlainChipName(m_sMcuName)) return 0;
    std::optional<std::string> path = FindChipFile(m_sMcuName + "." + ChipFileExtension());
    if (!path) return 0;
    std::optional<std::string> text = DecodeChipFile(*path);
    if (!text) return 0;
    CfgText f(*text);
    if (!f.FindSection("BODY")) return 0;
    const std::string* line = f.Next();
    while (line && plat::IStartsWith(*line, "OPTION_CODE")) line = f.Next();
    for (; line && !CfgText::IsSectionLine(*line); line = f.Next()) {
        if (line->empty() || (*line)[0] != '\'') continue;
        size_t comma = line->find(',');
        if (comma == std::string::npos) continue;
        size_t p = SkipBlanks(*line, comma + 1);
        uint32_t value = 0;
        // Odd values up to 15 count: 5H returns 1, while 4H and 11H let the search go on.
        if (HexRun(*line, p, &value) && (value & 1) && value <= 15) return 1;
    }
    return 0;
}

// --- helpers ---

const std::string& ChipFileExtension() { return ExtensionStore(); }
void SetChipFileExtension(std::string extension) {
    // The extension becomes part of a file name, so one that is empty or not a plain name is
    // ignored and the old one stays.
    if (!extension.empty() && plat::IsPlainFileName(extension)) ExtensionStore() = std::move(extension);
}

bool IsPlainChipName(std::string_view name) { return plat::IsPlainFileName(name); }

std::optional<std::string> FindChipFile(std::string_view fileName) {
    if (!plat::IsPlainFileName(fileName)) return std::nullopt;
    // The current folder comes before the folders in QXCFG, which are tried in their listed order.
    if (auto p = plat::FindNoCase(".", fileName); p && plat::FileExists(*p)) return p;
    const char* list = std::getenv("QXCFG");
    for (const std::string& dir : plat::SplitPathList(list ? list : ""))
        if (auto p = plat::FindNoCase(dir, fileName); p && plat::FileExists(*p)) return p;
    return std::nullopt;
}

// Call it before LoadCfg, which keeps the flag only if it is already set. "AB12_BL" becomes "AB12"
// with the full name kept in info; the suffix must be in upper case.
void SplitBootloaderSuffix(std::string& name, CChipInfo& info) {
    info.m_bUseBootLoader = 0;
    size_t u = name.rfind('_');
    if (u != std::string::npos && name.compare(u, std::string::npos, "_BL") == 0) {
        info.m_sBootLoaderMcuName = name;
        info.m_bUseBootLoader = 1;
        name.resize(u);
    }
}

size_t GetTempDirectory(std::string& folder) {
    folder = plat::TempDirectory();
    if (!plat::DirectoryExists(folder)) folder = plat::SelfExeDir();
    return folder.size();
}

namespace {

std::vector<std::pair<std::string, int32_t>>& RegisterLayouts() {
    static std::vector<std::pair<std::string, int32_t>> table;
    return table;
}

} // namespace

void ClearRegisterLayouts() { RegisterLayouts().clear(); }

// Adding a chip twice does not replace the first entry, and FindRegisterLayout returns that one.
void AddRegisterLayout(std::string chip, int32_t count) { RegisterLayouts().emplace_back(std::move(chip), count); }

int32_t FindRegisterLayout(std::string_view chip) {
    for (const auto& [name, count] : RegisterLayouts())
        if (plat::IEquals(name, chip)) return count;
    return 1;
}

CChipInfo& TheChipInfo() {
    static CChipInfo info;
    return info;
}

} // namespace chipinfo
