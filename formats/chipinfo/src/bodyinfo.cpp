/*
 * Turns the body lines of a programming-format file into records looked up by chip name. The data
 * comes from the newest encoded driver file, decoded to a temporary copy, or from a plain
 * PROGSPEC.ini, as the file times decide. The IDE's class parses both body sections into two maps
 * and answers its getters from them; the digest's class reads the file again on each call and
 * parses only the matching line. Both go through LoadProgspecFile and ParseBodyRecord, where the
 * IniBuild argument selects the rules. The pin patterns must be built from the INI data before a
 * record is parsed, because records copy them.
 */
#include "chipinfo/bodyinfo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "drvbody/bodyline.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/toolfolders.h"
#include "records/cfgcodec.h"

namespace chipinfo {

namespace {

using drvbody::BodyField;

enum : uint32_t { kMsgDrvMissing = 115 };

constexpr plat::StringRow kRows[] = {
    {kMsgDrvMissing, "Drv file is missing, reinstall the MCU patch can solve the problem",
     "找不到 Drv 檔案，重新安裝 MCU 修補程式可以解決問題",
     "找不到 Drv 文件，重新安装 MCU 补丁可以解决问题"},
};
constexpr plat::StringTable kStrings(kRows);

// Body lines beyond this are not read: a count from the file never runs the loop for long.
constexpr int32_t kMaxBodyLines = 65536;

// Gives nothing for an empty path, a missing file or anything that is not a regular file. The
// empty path matters: it is what the driver search returns when no file fits.
std::optional<struct timespec> LastWrite(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mtim;
}

// Strictly newer, down to the nanosecond; equal times count as not newer, which lets the driver
// file win a tie in LoadProgspecFile.
bool Newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// The search resumes behind the inserted text, so a replacement that contains the searched word is
// not replaced again without end. The searched word must not be empty, as it would match at every
// position.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

std::string Decimal(uint32_t n) { return std::to_string(n); }

} // namespace

// Several field values can share one type: 2 and 3 both give 3, 9 and 12 both give 9. Values
// without a case pass through, which is how type 14 arises.
uint32_t MapBodyType(uint32_t field) {
    switch (field) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 12: return 9;
        default: return field;
    }
}

CBodyInfo::CBodyInfo(std::string toolFolder, std::string driverSuffix)
    : toolFolder_(std::move(toolFolder)), driverSuffix_(std::move(driverSuffix)) {}

// Where the driver files and PROGSPEC.ini lie: the tools' folder, as every other lookup of the
// data shipped beside the programs finds it.
std::string CBodyInfo::Folder() const {
    return toolFolder_.empty() ? plat::ToolFolder() : toolFolder_;
}

// The decoded copy of a driver file is removed as soon as it is parsed, so nothing is left to
// delete here (and a PROGSPEC.ini spelt in another case is never mistaken for a copy).
CBodyInfo::~CBodyInfo() = default;

// Destroys the records, so pointers handed out by FindBody end here, and also at each LoadAll,
// which starts with this call.
void CBodyInfo::Clear() {
    ini_.Clear();
    bodies_.clear();
    bodies2_.clear();
    patterns_ = {};
    loaded_ = false;
}

// Falls back to the standard spelling when no file is found; the path may then name nothing, which
// LastWrite reports as no time.
std::string ProgspecPathIn(const std::string& folder) {
    return plat::FindNoCase(folder, "PROGSPEC.ini").value_or(plat::JoinPath(folder, "PROGSPEC.ini"));
}

std::string FindNewestDriverFileIn(const std::string& folder, std::string_view driverSuffix) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (plat::IEndsWith(n, "." + std::string(driverSuffix))) names.push_back(n);
        }
        ::closedir(d);
    }
    // A stable order, so that of two files with the same version the same one always wins.
    std::sort(names.begin(), names.end());
    // Starting from 0.0 with a strict comparison means that a file whose version reads as 0.0,
    // such as one without digits after the first underscore, is not chosen.
    uint32_t bestMajor = 0, bestMinor = 0;
    std::string best;
    for (const std::string& n : names) {
        size_t u1 = n.find('_');
        if (u1 == std::string::npos || !plat::IEquals(std::string_view(n).substr(0, u1), "DriverMCU")) continue;
        size_t u2 = n.find('_', u1 + 1);
        std::string_view majorText = std::string_view(n).substr(u1 + 1, u2 == std::string::npos ? std::string::npos : u2 - u1 - 1);
        std::string_view minorText = u2 == std::string::npos ? std::string_view() : std::string_view(n).substr(u2 + 1);
        // Versions compare as numbers, not as text: "DriverMCU_2_10.DRV" gives 2 and 10 and beats
        // "DriverMCU_2_9.DRV". The number ends at the dot, so the suffix needs no cutting; without
        // a second underscore the minor number is 0.
        uint32_t major = ParseBodyNumber(majorText), minor = ParseBodyNumber(minorText);
        if (major > bestMajor || (major == bestMajor && minor > bestMinor)) {
            bestMajor = major;
            bestMinor = minor;
            best = n;
        }
    }
    return best.empty() ? std::string() : plat::JoinPath(folder, best);
}

bool LoadProgspecFile(const std::string& folder, std::string_view driverSuffix, IniBuild build, UnicodeIni* ini,
                      std::string* path, std::string_view tempPrefix) {
    ini->Clear();
    path->clear();
    std::string driver = FindNewestDriverFileIn(folder, driverSuffix);
    std::string progspec = ProgspecPathIn(folder);
    auto driverTime = LastWrite(driver), progTime = LastWrite(progspec);
    bool parsed = false;
    // The driver file is taken unless PROGSPEC.ini is strictly newer. The choice is final: when
    // the driver fails to decode or parse, PROGSPEC.ini is not tried instead.
    if (driverTime && !(progTime && Newer(*progTime, *driverTime))) {
        plat::TempFile tmp;
        // The path handed back is that of the temporary copy, which no longer exists once this
        // function returns; it cannot be used to open the data again.
        if (tmp.Create(tempPrefix, ".tmp")) {
            *path = tmp.path();
            parsed = chipdata::DecodeCfgFile(driver.c_str(), tmp.path().c_str()) == chipdata::CFG_OK &&
                     LoadUnicodeIniFile(*ini, tmp.path(), build);
        }
        // The decoded copy goes as soon as it is parsed (TempFile removes it here).
    } else if (progTime) {
        *path = progspec;
        parsed = LoadUnicodeIniFile(*ini, progspec, build);
    }
    if (!parsed) ini->Clear();
    return parsed;
}

std::string CBodyInfo::ProgspecPath() const {
    return ProgspecPathIn(Folder());
}

std::string CBodyInfo::FindNewestDriverFile() const {
    return FindNewestDriverFileIn(Folder(), driverSuffix_);
}

bool CBodyInfo::LoadAll() {
    Clear();
    bool parsed = LoadProgspecFile(Folder(), driverSuffix_, IniBuild::Ide, &ini_, &path_, "tmp");
    if (!parsed) {
        std::string text = kStrings.Load(kMsgDrvMissing);
        // The stored text speaks of "Drv"; with another driver suffix the word is exchanged so
        // that the message names the files really looked for.
        if (driverSuffix_ != "DRV") {
            for (const char* word : {"DRV", "Drv", "drv"}) text = ReplaceAll(text, word, driverSuffix_);
        }
        plat::MessageBox(text, "Benchline", plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }

    patterns_ = BuildBodyPatterns(ini_);
    for (int kind = 0; kind < 2; ++kind) {
        const char* section = kind == 0 ? "Body" : "Body2";
        auto& map = kind == 0 ? bodies_ : bodies2_;
        // Only the upper end needs a cap; with a missing or zero count the loop does not run.
        int32_t count = std::min(IniGetInt(ini_, section, "count", 0), kMaxBodyLines);
        for (int32_t i = 1; i <= count; ++i) {
            std::string line = IniGetString(ini_, section, plat::StrPrintf("Body%d", i), "");
            // A gap in the numbering is skipped and does not end the list, so Body3 is still read
            // when Body2 is missing.
            if (line.empty()) continue;
            std::unique_ptr<BODYRECORD> r = ParseBodyRecord(ini_, patterns_, line, IniBuild::Ide);
            // The key is copied out first because the record changes owner in the same call. It is
            // the shortened name, so two lines that differ only after the 15th byte count as one
            // body.
            std::string name = r->name;
            map.emplace(std::move(name), std::move(r));  // the first line of a name wins
        }
    }
    loaded_ = true;
    return true;
}

std::unique_ptr<BODYRECORD> ParseBodyRecord(const UnicodeIni& ini, const BODYPATTERNS& patterns, std::string_view text,
                                            IniBuild build) {
    const bool digest = build == IniBuild::Digest;
    auto r = std::make_unique<BODYRECORD>();
    // The digest's build reads its numbers hexadecimal when "0X" stands anywhere in a field.
    const drvbody::BodyLine line(text);
    const drvbody::NumberRule rule = digest ? drvbody::NumberRule::MarkedHex : drvbody::NumberRule::LeadingHex;
    auto n = [&](BodyField f) { return line.Number(f, rule); };

    // The record keeps 15 characters of a name (whole UTF-8 characters).
    r->name = line.Name();
    if (r->name.size() > BODYRECORD::kMaxName) {
        // Steps back while the first dropped byte is a UTF-8 continuation byte. With a two-byte
        // character at offsets 14 and 15 the cut moves from 15 to 14 and the whole character goes.
        size_t cut = BODYRECORD::kMaxName;
        while (cut > 0 && (static_cast<unsigned char>(r->name[cut]) & 0xC0) == 0x80) --cut;
        r->name.resize(cut);
    }
    r->bodyType = MapBodyType(n(BodyField::Type));
    r->param3 = n(BodyField::IdWord1);
    r->param4 = n(BodyField::IdWord2);
    r->param5 = n(BodyField::RomAddress);
    r->romSize = n(BodyField::RomWords);
    r->param7 = n(BodyField::OptionAddress);
    r->param8 = r->param8Copy = n(BodyField::OptionWords);
    r->param9 = n(BodyField::EepromAddress);
    r->eepromSize = n(BodyField::EepromSize);
    // Without a value in the line the blank byte is 0xFF, the erased state; the digest's build
    // does not read the field at all.
    r->eepromBlank = digest ? 0xFF : static_cast<uint8_t>(line.EepromBlank(rule).value_or(0xFF));
    r->param11 = n(BodyField::ExtraAddress);
    r->param12 = n(BodyField::ExtraSize);
    r->param13 = n(BodyField::ProgramProtectOffset);
    r->param14 = n(BodyField::ProgramProtectMask);
    r->param15 = n(BodyField::DataProtectOffset);
    r->param16 = n(BodyField::DataProtectMask);
    r->resetEntry = n(BodyField::ResetEntry) != 0 ? 1 : 0;
    r->matchPatternNo = n(BodyField::MatchPattern);
    r->eeDataNo = n(BodyField::EeDataKey);
    uint32_t programming = n(BodyField::ProgrammingIndex);
    // Only the low byte is kept: a programming number of 300 is stored as 44, while the lookup
    // below still asks for "300".
    r->programmingIndex = static_cast<uint8_t>(programming);

    uint32_t key = programming;
    if (!digest) {
        std::string ev = IniGetString(ini, "EV_ProgrammingIndex", r->name, "");
        // An EV entry replaces the key for the [Programming] lookup but leaves programmingIndex
        // alone. With 12 in the line and 40 in the EV section, the parameters come from entry 40
        // and programmingIndex stays 12.
        key = ev.empty() ? programming : ParseBodyNumber(ev);
        r->evProgrammingIndex = static_cast<uint8_t>(key);
    }

    // The optional tables below follow one rule: the pointer stays null unless the chip has an
    // entry that yields something, so users must test it first.
    PARTIALLOCKTABLE lock;
    if (ParsePartialLock(IniGetString(ini, "PartialLock", r->name, ""), &lock))
        r->partialLock = std::make_unique<PARTIALLOCKTABLE>(std::move(lock));
    if (r->matchPatternNo != 0) {
        MATCHPATTERN m;
        // The number is turned back into decimal text for the key, so a field written as 0x10
        // finds entry "16".
        if (ParseMatchPattern(IniGetString(ini, "MatchPattern", Decimal(r->matchPatternNo), ""), &m))
            r->matchPattern = std::make_unique<MATCHPATTERN>(m);
    }
    if (r->eeDataNo != 0) r->eeDataValue = ParseEeDataValue(IniGetString(ini, "EEData", Decimal(r->eeDataNo), ""));

    r->progParam1 = 4;
    // Defaults for bodies without a [Programming] entry: 0x4000 words still give 4, one word more
    // gives 5.
    r->progParam2 = r->romSize > 0x4000 ? 5 : 4;
    r->progParam3 = 0;
    if (r->bodyType == 1 || r->bodyType == 9 || (r->bodyType == 3 && !digest)) {
        // The key is the whole programming number, not only its low byte.
        std::string params = IniGetString(ini, "Programming", Decimal(key), "");
        if (!params.empty()) {
            // Each call cuts one field off the front of params, so the order of these lines is the
            // order of the fields. An entry replaces all three defaults, even when short: "7"
            // gives 7, 0, 0.
            r->progParam1 = ParseBodyNumber(TokenizeByString(params, ","));
            r->progParam2 = ParseBodyNumber(TokenizeByString(params, ","));
            r->progParam3 = ParseBodyNumber(TokenizeByString(params, ","));
            // Type 3 takes the numbers but gets no pin pattern.
            if (r->bodyType != 3) {
                const PINPATTERN* p;
                // Pattern numbers 5 and 7 have their own clock patterns and ignore resetEntry; in
                // the digest's build 7 is treated like other non-zero numbers.
                if (r->matchPatternNo == 5) p = &patterns.dummyClock1024;
                else if (r->matchPatternNo == 7 && !digest) p = &patterns.dummyClock512;
                else if (r->matchPatternNo != 0) p = r->resetEntry ? &patterns.reset : &patterns.powerOn;
                else p = r->resetEntry ? &patterns.reset : &patterns.nonReset;
                // The record needs its own copy, since the patterns of the digest's LoadBodyByName
                // are a local variable that ends before the record does.
                r->pinPattern = std::make_unique<PINPATTERN>(*p);
            }
        }
    }

    if (!digest) {
        r->param22 = n(BodyField::PowerOnKey);
        r->param23 = n(BodyField::TimeTableKey);
        // Unlike the lookups above, this one uses the field's text as written, so "0x10" is not
        // turned into "16".
        r->timeTableValue = ParseTimeTableValue(IniGetString(ini, "TimeTable", line.Text(BodyField::TimeTableKey), ""));
    }

    std::string ignore = IniGetString(ini, "Ignore", r->name, "");
    if (!ignore.empty()) r->ignoreList = std::make_unique<IGNORELIST>(ParseIgnoreList(ignore));
    CONDCHECKTABLE cond;
    if (ParseConditionalCheck(IniGetString(ini, "ConditionalCheck", r->name, ""), &cond))
        r->conditionalCheck = std::make_unique<CONDCHECKTABLE>(std::move(cond));
    TRIMRCTABLE trim;
    if (ParseTrimRc(IniGetString(ini, "Trim_RC", r->name, ""), &trim))
        r->trimRc = std::make_unique<TRIMRCTABLE>(std::move(trim));
    return r;
}

// Searches only what is already loaded, hence the EnsureLoaded call in each getter below. The
// record still belongs to the map.
const BODYRECORD* CBodyInfo::FindBody(std::string_view name, int kind) const {
    if (kind != 0 && kind != 1) return nullptr;
    const auto& map = kind == 0 ? bodies_ : bodies2_;
    auto it = map.find(std::string(name));
    return it == map.end() ? nullptr : it->second.get();
}

std::string CBodyInfo::GetIniValue(std::string_view section, std::string_view key, std::string_view def,
                                   std::string_view path) const {
    return IniGetString(ini_, section, key, def, path);
}

// An unknown chip gives 0, which callers cannot tell from a stored index of 0.
uint8_t CBodyInfo::GetMcuEvProgrammingIndex(std::string_view name) {
    EnsureLoaded();
    const BODYRECORD* r = FindBody(name);
    return r ? r->evProgrammingIndex : 0;
}

uint8_t CBodyInfo::GetMcuProgrammingIndex(std::string_view name) {
    EnsureLoaded();
    const BODYRECORD* r = FindBody(name);
    return r ? r->programmingIndex : 0;
}

// The return value says whether the chip is known and *flag carries the answer; for an unknown
// chip *flag keeps its old value, so callers must check the result first.
int CBodyInfo::McuBodyTypeIs2Or3(std::string_view name, int32_t* flag) {
    EnsureLoaded();
    const BODYRECORD* r = FindBody(name);
    if (!r) return 0;
    if (flag) *flag = (r->bodyType == 2 || r->bodyType == 3) ? 1 : 0;
    return 1;
}

int CBodyInfo::McuBodyTypeIs1Or9Or14(std::string_view name, int32_t* flag) {
    EnsureLoaded();
    const BODYRECORD* r = FindBody(name);
    if (!r) return 0;
    if (flag) *flag = (r->bodyType == 1 || r->bodyType == 9 || r->bodyType == 14) ? 1 : 0;
    return 1;
}

uint8_t CBodyInfo::GetMcuEepromBlankValue(std::string_view name) {
    EnsureLoaded();
    const BODYRECORD* r = FindBody(name);
    return r ? r->eepromBlank : 0xFF;
}

CBodyInfo& TheBodyInfo() {
    static CBodyInfo info;
    return info;
}

} // namespace chipinfo

namespace PROGSPEC {

// Null means either that no file could be read or that no line of [Body] has the name; [Body2] is
// not searched. The caller owns the record.
std::unique_ptr<chipinfo::BODYRECORD> CBodyInfo::LoadBodyByName(std::string_view name) {
    using namespace chipinfo;
    if (!LoadProgspecFile(toolFolder_, driverSuffix_, IniBuild::Digest, &ini_, &path_, "")) return nullptr;
    BODYPATTERNS patterns = BuildBodyPatterns(ini_);
    int32_t count = std::min(IniGetInt(ini_, "Body", "count", 0), kMaxBodyLines);
    for (int32_t i = 1; i <= count; ++i) {
        std::string line = IniGetString(ini_, "Body", plat::StrPrintf("Body%d", i), "");
        if (line.empty()) continue;
        // Compares the full name from the line without regard to case, before any shortening, so
        // the returned record may carry a shorter name than the one asked for.
        if (!plat::IEquals(drvbody::BodyLine(line).Name(), name)) continue;
        return ParseBodyRecord(ini_, patterns, line, IniBuild::Digest);
    }
    return nullptr;
}

} // namespace PROGSPEC
