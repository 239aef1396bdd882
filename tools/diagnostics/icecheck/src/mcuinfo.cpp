/*
 * Gathers the chip description in one pass, done by the CMcuInfo constructor that takes a chip
 * name. It finds and decodes the configuration file, reads the format file beside it, then has
 * fusecfg write an option file and reads the EV blocks out of that. The three readers work on text
 * or bytes already in memory and touch no files, so they can be used apart from the constructor. A
 * step that cannot be done without throws CMcuInfoException, whose text Start hands on as its
 * error message; a missing format file is accepted.
 */
#include "icecheck/mcuinfo.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "chipinfo/chipinfo.h"
#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "records/cfgcodec.h"

namespace icecheck {

namespace {

// A free function, because the text is needed for the runtime_error base before the exception's
// own members exist.
std::string MessageOf(int code, const std::string& chip) {
    switch (code) {
    case CMcuInfoException::kNoCfg: return plat::StrPrintf("Cannot find cfg: %s!", chip.c_str());
    case CMcuInfoException::kBadCfg: return plat::StrPrintf("Load cfg: %s failed!", chip.c_str());
    case CMcuInfoException::kNoFusecfg: return "fusecfg.dll is not found!";
    case CMcuInfoException::kLoadFusecfg: return "Load fusecfg.dll failed!";
    case CMcuInfoException::kNoEvSection:
        return plat::StrPrintf("Internal error: %s does have ev section for USB ICE", chip.c_str());
    default: return plat::StrPrintf("Unable to get %s information!", chip.c_str());
    }
}

// The chip's configuration file along QXCFG, then among the chip data that ships with the tools.
// The name comes from the command line: only a plain name forms a file name.
std::optional<std::string> FindChipConfig(const std::string& chip) {
    if (chip.empty() || !plat::IsPlainFileName(chip)) return std::nullopt;
    const std::string file = chip + ".CFG";
    std::vector<std::string> dirs;
    if (const char* list = std::getenv("QXCFG")) dirs = plat::SplitPathList(list);
    // Last in the list, so a file found along QXCFG wins over the bundled one.
    dirs.push_back(plat::BundledChipDir());
    for (const std::string& dir : dirs)
        if (auto found = plat::FindNoCase(dir, file)) return found;
    return std::nullopt;
}

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The next word up to one of `stops` (which is consumed); the rest stays in *s.
std::string_view Word(std::string_view* s, std::string_view stops) {
    *s = SkipBlanks(*s);
    // One stop character is consumed. Blanks before a word are skipped, so a run of blanks makes
    // no empty word, while two commas in a row do. With blank stops, "80H  FFH" gives "80H" and
    // leaves " FFH".
    size_t end = s->find_first_of(stops);
    std::string_view w = s->substr(0, end);
    *s = end == std::string_view::npos ? std::string_view() : s->substr(end + 1);
    while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.remove_suffix(1);
    return w;
}

std::optional<uint32_t> Hex(std::string_view w) {
    if (w.empty()) return std::nullopt;
    uint32_t v = 0;
    for (char c : w) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;  // a suffix such as "H" ends the digits
        // Checked before the shift: 0x0FFFFFFF * 16 + 15 is 0xFFFFFFFF, the largest value that
        // still fits, so a ninth significant digit is refused instead of wrapping.
        if (v > 0x0FFFFFFF) return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

} // namespace

uint16_t EVOPT::RealChipId() const {
    // Byte 65 must exist, hence more than 65 bytes. Bytes 0x34, 0x12 give 0x1234.
    return bytes.size() > 65 ? uint16_t(bytes[64] | bytes[65] << 8) : 0;
}

CMcuInfoException::CMcuInfoException(int code, const std::string& chip)
    : std::runtime_error(MessageOf(code, chip)), code_(code) {}

CMcuInfo::CMcuInfo(std::string chip, uint16_t rom0, uint16_t rom1, uint16_t rom2, CRamMap banks,
                   std::vector<RAMInfo> specials, std::vector<EVOPT> blocks)
    : chip_(std::move(chip)), rom_{rom0, rom1, rom2}, banks_(std::move(banks)), specials_(std::move(specials)),
      blocks_(std::move(blocks)) {}

uint32_t CMcuInfo::CodeWords() const {
    // Both ends count, so 0x100 to 0x1FF is 0x100 words. The sum is done in 32 bits because a full
    // range does not fit in 16. An end below the start gives 0; a chip without a ROM line keeps 0
    // and 0, which is one word.
    return rom_[1] >= rom_[0] ? uint32_t(rom_[1]) - rom_[0] + 1 : 0;
}

void ReadChipConfig(std::string_view plainText, CRamMap* banks, uint16_t rom[3]) {
    chipinfo::CfgText t(plainText);
    if (!t.FindSection("PROGRAM")) return;
    // Remembered so that the ROM search below starts at the top of the section, wherever the BANK
    // loop stopped.
    const size_t body = t.Tell();
    chipinfo::CfgText::Value v[3];
    while (t.ReadKey("BANK", "www", v) == 3) {
        RAMInfo r;
        for (int i = 0; i < 3; ++i) r.w[i] = uint16_t(v[i].n);
        (*banks)[r.w[0]] = r;
    }
    t.Seek(body);
    chipinfo::CfgText::Value romv[3];
    const int n = t.ReadKey("ROM", "www", romv);
    // Stores just the values that were read; a ROM line with two of them leaves rom[2] as the
    // caller set it.
    for (int i = 0; i < 3 && i < n; ++i) rom[i] = uint16_t(romv[i].n);
}

// Walks the text line by line, with LF or CRLF ends. For example "ram 0180H 018FH, x, Special"
// becomes bank 1, start 0x80, end 0x8F. Lines that do not fit the form are passed over without an
// error.
std::vector<RAMInfo> ReadChipFormat(std::string_view text) {
    std::vector<RAMInfo> out;
    bool inChip = false;
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = SkipBlanks(line);
        if (line.empty()) continue;
        std::string_view rest = line;
        const std::string_view first = Word(&rest, " \t,");
        if (plat::IEquals(first, "%microcomputer")) inChip = true;
        if (!inChip || !plat::IEquals(first, "ram")) continue;
        const auto start = Hex(Word(&rest, " \t"));
        const auto end = Hex(Word(&rest, ","));
        // Steps over the field between the end address and the kind.
        Word(&rest, ",");
        const std::string_view kind = Word(&rest, ",");
        if (!start || !end || !plat::IEquals(kind, "Special")) continue;
        RAMInfo r;
        // The bank comes from the start address alone; of the end address just the low byte is
        // kept.
        r.w[0] = uint16_t(*start >> 8 & 0xFF);
        r.w[1] = uint16_t(*start & 0xFF);
        r.w[2] = uint16_t(*end & 0xFF);
        r.special = 1;
        out.push_back(r);
    }
    return out;
}

std::vector<EVOPT> ReadEvOptions(std::string_view bytes, bool* ok) {
    std::vector<EVOPT> out;
    if (ok) *ok = true;
    optfile::Reader reader(bytes);
    optfile::Record r;
    while (reader.Next(&r)) {
        if (r.type != optfile::kRecClock || r.payload.empty() || !(uint8_t(r.payload[0]) & 0x80)) continue;
        // The payload's first 11 bytes are a header that ends with the length, so a shorter one
        // has no length to read. Reading goes on with the next record, but *ok stays false.
        if (r.payload.size() < 11) {
            if (ok) *ok = false;
            continue;
        }
        const size_t length = uint8_t(r.payload[9]) | size_t(uint8_t(r.payload[10])) << 8;
        // The subtraction cannot wrap, since the payload was found to hold at least 11 bytes. A
        // length of 0x44, 0x00 is 68 and needs a payload of at least 79.
        if (length > r.payload.size() - 11) {
            if (ok) *ok = false;
            continue;
        }
        EVOPT e;
        e.bytes.assign(r.payload.begin() + 11, r.payload.begin() + 11 + std::ptrdiff_t(length));
        out.push_back(std::move(e));
    }
    // A file cut inside a record is a read error, whatever blocks came before the cut.
    if (ok && reader.stop() == optfile::Stop::Short) *ok = false;
    return out;
}

CMcuInfo::CMcuInfo(const std::string& chip) : chip_(chip) {
    const std::optional<std::string> cfg = FindChipConfig(chip);
    if (!cfg) throw CMcuInfoException(CMcuInfoException::kNoCfg, chip);
    const std::optional<std::string> encoded = plat::ReadFileBytes(*cfg);
    std::string plain;
    // DecodeCfgBytes returns 0 on success. An unreadable file and one that does not decode end in
    // the same message.
    if (!encoded || chipdata::DecodeCfgBytes(*encoded, &plain) != 0)
        throw CMcuInfoException(CMcuInfoException::kBadCfg, chip);
    ReadChipConfig(plain, &banks_, rom_);

    std::string fmt = *cfg;
    // The path found ends in ".CFG" in some mix of cases, so its last four characters are the
    // suffix.
    fmt.replace(fmt.size() - 4, 4, ".fmt");
    std::optional<std::string> fmtText = plat::ReadFileBytes(fmt);
    if (!fmtText) {
        // The chip data may spell the suffix in either case.
        const size_t slash = fmt.rfind('/');
        if (auto other = plat::FindNoCase(fmt.substr(0, slash), fmt.substr(slash + 1))) fmtText = plat::ReadFileBytes(*other);
    }
    // Without a format file specials_ stays empty, and the data test then compares every byte of
    // the banks.
    if (fmtText) specials_ = ReadChipFormat(*fmtText);

    plat::ModuleError where;
    // Looked for before it is loaded, so that a missing module and one that will not load get
    // different messages.
    if (!plat::FindModule("fusecfg.dll", {}, &where)) throw CMcuInfoException(CMcuInfoException::kNoFusecfg, chip);
    plat::Module fusecfg;
    if (!fusecfg.Load("fusecfg.dll")) throw CMcuInfoException(CMcuInfoException::kLoadFusecfg, chip);
    using SaveOptionFn = void (*)(const char*, const char*, int);
    auto save = fusecfg.Symbol<SaveOptionFn>("SaveOption");
    if (!save) throw CMcuInfoException(CMcuInfoException::kOther, chip);
    // fusecfg starts from the chip's defaults only where no option file is: a new name in a folder
    // of our own.
    const std::string dir = plat::CreateTempDirectory("icecheck");
    if (dir.empty()) throw CMcuInfoException(CMcuInfoException::kNoEvSection, chip);
    const std::string path = dir + "/" + chip + ".opt";
    save(chip.c_str(), path.c_str(), 8);
    // SaveOption returns nothing, so the file it leaves is the sign that it worked. The bytes are
    // in memory before the folder is removed, and the folder is gone before the check below can
    // throw.
    const std::optional<std::string> bytes = plat::ReadFileBytes(path);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    bool ok = false;
    if (bytes) blocks_ = ReadEvOptions(*bytes, &ok);
    // One damaged block is enough to refuse the file, even when others were read. If no file was
    // written, ok is still false from its initial value.
    if (blocks_.empty() || !ok) throw CMcuInfoException(CMcuInfoException::kNoEvSection, chip);
}

} // namespace icecheck
