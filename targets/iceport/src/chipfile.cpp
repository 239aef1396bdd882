/*
 * Turns a chip file into answers about the connected ICE: its type, and the image name and value
 * stored under an FPGA id. ReadPlainChipFile decodes a stored file into plain text, and the two
 * section scanners work on such text: both split it into lines, find their header and read on
 * until a line that opens with a bracket. Numbers in both sections go through ParseChipNumber and
 * so share one syntax and the 16-bit limit. MatchIceType takes the entries in file order and
 * compares them with the boards the ICE reports. Nothing is kept between calls.
 */
#include "chipfile.h"

#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace iceport {

namespace {

// The index of the line after the section's header, or npos.
size_t FindSection(const std::vector<std::string_view>& lines, std::string_view name) {
    // The first header that matches wins. A header on the last line gives lines.size(), which the
    // callers' loops take as an empty section.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> section = chipcfg::SectionName(plat::TrimView(lines[i]));
        if (section && plat::IEquals(*section, name)) return i + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<uint16_t> ParseChipNumber(std::string_view text) {
    text = plat::TrimView(text);
    if (text.empty() || plat::HexDigitValue(text.front()) < 0) return std::nullopt;
    plat::U32Result r = plat::ParseAsmNumber(text);
    // Text left over after the number refuses the whole field. 0xFFFF still passes; 0x10000 is
    // refused here, so the cast below cannot cut a value short.
    if (!r.ok || r.end != text.size() || r.value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(r.value);
}

std::optional<IceTypeEntry> ParseIceTypeLine(std::string_view line) {
    std::vector<std::string_view> f;
    chipcfg::CutCommaFields(line, f);
    if (f.size() < 3) return std::nullopt;  // no comma after the first or the second value
    IceTypeEntry e;
    auto type = ParseChipNumber(f[0]);
    auto board3 = ParseChipNumber(f[1]);
    if (!type || !board3) return std::nullopt;
    e.type = *type;
    e.board3 = *board3;
    // Pairs while a partner follows; a last value without one is ignored.
    for (size_t i = 2; i + 1 < f.size(); i += 2) {
        // Seven fields give the pairs (2,3) and (4,5) and leave field 6 unread. Three fields give
        // no pair, and such an entry depends on board 3 alone.
        auto id = ParseChipNumber(f[i]);
        auto ver = ParseChipNumber(f[i + 1]);
        if (!id || !ver) return std::nullopt;
        e.pairs.push_back({*id, *ver});
    }
    return e;
}

std::vector<EvIdVer> EvIdVerList(const hw::IceIdVersion& id) {
    return {{id.coreType, id.coreVersion},
            {id.ioBoard[0].type, id.ioBoard[0].version},
            {id.ioBoard[1].type, id.ioBoard[1].version},
            {id.ioBoard[2].type, id.ioBoard[2].version}};
}

int32_t MatchIceType(const std::vector<IceTypeEntry>& entries, const hw::IceIdVersion& id) {
    std::vector<EvIdVer> have = EvIdVerList(id);
    for (const IceTypeEntry& e : entries) {
        if (e.board3 != 255 && e.board3 != id.ioBoard[3].type) continue;
        bool fits = true;
        // The order of EvIdVerList decides what a pair means: pair 0 is held against the core,
        // pairs 1 to 3 against I/O boards 0 to 2. Boards without a pair go unchecked, and pairs
        // past the fourth are not looked at.
        for (size_t i = 0; i < e.pairs.size() && i < have.size() && fits; ++i) {
            fits = (e.pairs[i].id == 255 || e.pairs[i].id == have[i].id) &&
                   (e.pairs[i].version == 255 || e.pairs[i].version == have[i].version);
        }
        if (fits) return e.type;
    }
    return 0;
}

IceTypeScan ScanIceTypeSection(std::string_view text) {
    IceTypeScan scan;
    std::vector<std::string_view> lines = chipcfg::ReadConfigLines(text);
    size_t i = FindSection(lines, "ICE_TYPE");
    if (i == std::string_view::npos) return scan;
    scan.found = true;
    for (; i < lines.size(); ++i) {
        std::string_view l = chipcfg::LineContent(lines[i]);
        if (l.empty()) continue;
        if (l.front() == '[') break;
        auto e = ParseIceTypeLine(l);
        if (!e) {
            // The entries read before the bad line stay in the result, so a caller has to look at
            // this flag as well as at the list.
            scan.malformed = true;
            break;
        }
        scan.entries.push_back(std::move(*e));
    }
    return scan;
}

int32_t ScanFpgaSection(std::string_view text, int32_t id, std::string* name, uint16_t* value) {
    std::vector<std::string_view> lines = chipcfg::ReadConfigLines(text);
    size_t i = FindSection(lines, "FPGA");
    if (i == std::string_view::npos) return 0;
    for (; i < lines.size(); ++i) {
        std::string_view l = chipcfg::LineContent(lines[i]);
        if (l.empty()) continue;
        if (l.front() == '[') return -2;
        // id, "name", value ; comment -- the name may hold any character but a quote.
        std::string_view raw = plat::TrimView(lines[i]);
        size_t comma = raw.find(',');
        if (comma == std::string_view::npos) continue;
        auto first = ParseChipNumber(raw.substr(0, comma));
        if (!first || *first != id) continue;
        size_t open = raw.find('"', comma + 1);
        size_t close = open == std::string_view::npos ? open : raw.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        size_t next = raw.find(',', close + 1);
        if (next == std::string_view::npos) continue;
        std::string_view rest = raw.substr(next + 1);
        // From a rest of ' 3A ; note' the cut leaves ' 3A '. Without a semicolon find gives npos
        // and substr keeps the whole rest.
        auto v = ParseChipNumber(rest.substr(0, rest.find(';')));
        if (!v) continue;
        *name = std::string(raw.substr(open + 1, close - open - 1));
        *value = *v;
        return 1;
    }
    return -2;
}

std::optional<std::string> ReadPlainChipFile(const std::string& path) {
    plat::TempFile tmp(plat::CreateGuidTempFile("cfg"));
    if (tmp.empty()) tmp = plat::TempFile(plat::CreateTempFileName("cfg"));
    if (tmp.empty()) return std::nullopt;
    if (chipdata::DecodeCfgFile(path.c_str(), tmp.path().c_str()) != chipdata::CFG_OK) return std::nullopt;
    return plat::ReadFileBytes(tmp.path());
}

bool IsCBoardWithQx46(const hw::IceIdVersion& id, std::string_view chipFile) {
    const auto* b = reinterpret_cast<const uint8_t*>(&id);
    bool cBoard = false;
    for (int i = 0; i < 12; i += 2) cBoard = cBoard || (b[i] == 'C' && b[i + 1] == 0);
    if (!cBoard) return false;
    size_t bracket = chipFile.rfind(']');
    // Only what follows the last ']' counts: '[QX46]ab' leaves 'AB' and does not match.
    std::string tail = plat::ToUpperAscii(bracket == std::string_view::npos ? chipFile : chipFile.substr(bracket + 1));
    return tail.find("QX46") != std::string::npos;
}

} // namespace iceport
