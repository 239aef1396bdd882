#include "drvtable/drvtable.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chipdata/drvtext.h"
#include "drvbody/bodyline.h"
#include "drvbody/trimrc.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/userdir.h"

namespace drvtable {

using chipdata::CutFirstToken;
using chipdata::CutNumber;
using chipdata::ParseIniCount;
using chipdata::ParseIniNumber;
using drvbody::BodyField;

namespace {

constexpr size_t kLine = 2000, kLong = 4000;

std::string Clip(std::string text, size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

std::string Hex8(uint32_t v, bool decimalDigits) {
    char key[32];
    std::snprintf(key, sizeof key, decimalDigits ? "0x%08u" : "0x%08x", v);
    return key;
}

// A package line "<any>,<name>,<code>[,...]"; convertible when [ConvertToDIP] marks the code.
std::unique_ptr<PinConfig> ReadPinConfig(const plat::IniFile& work, std::string line, bool decimalKey) {
    auto pin = std::make_unique<PinConfig>();
    CutFirstToken(line, ',');
    pin->name = CutFirstToken(line, ',');
    uint32_t code = CutNumber(line);
    pin->convertibleToDip = !work.GetString("ConvertToDIP", Hex8(code, decimalKey), "", kLine).empty();
    return pin;
}

} // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

uint32_t BodyKindOf(uint32_t field2) {
    switch (field2 & 0xFF) {
    case 0: case 12: case 14: return 1;
    case 1: return 2;
    case 2: return 3;
    case 5: return 5;
    case 6: return 4;
    case 7: return 7;
    case 8: case 9: case 10: return 6;
    default: return 0;
    }
}

void ParseTrimRc(std::string value, DriverBody* b) {
    const drvbody::TrimRcOption o = drvbody::ReadTrimRcOption(value);
    std::copy(std::begin(o.values), std::end(o.values), b->trimValues);
    b->trimP = o.word;
    b->trimQ = o.mask;
    b->trimText = Clip(o.itemsText, 99);
}

void BitRun(uint32_t value, uint32_t* width, uint32_t* position) { chipdata::MaskBitRun(value, width, position); }

bool IsBodyGroupA(const DriverBody* b) {
    if (!b) return false;
    switch (b->bodyClass) {
    case 19: case 20: case 28: case 30: case 31: case 32: return true;
    default: return false;
    }
}
bool IsBodyGroupB(const DriverBody* b) { return b && b->bodyClass >= 22 && b->bodyClass <= 26; }
bool IsBodyGroupC(const DriverBody* b) { return b && b->bodyClass >= 15 && b->bodyClass <= 18; }

CDriverTable::CDriverTable(std::string programFolder, std::string mapFolder) : folder_(std::move(programFolder)) {
    if (mapFolder.empty()) {
        std::string base = plat::AppDataDir();
        if (!base.empty()) mapFolder = plat::JoinPath(base, "Varnel/Corvane");
    }
    if (!mapFolder.empty()) {
        plat::MakeDirectories(mapFolder, 0700);
        mapPath_ = plat::JoinPath(mapFolder, "MCUMap.ini");
    }
}

std::string CDriverTable::Caption() const {
    char text[96];
    if (tag_.empty())
        std::snprintf(text, sizeof text, "DRV: %08u-%04u ", major_, minor_);
    else
        std::snprintf(text, sizeof text, "DRV: %08u-%04u_%.40s ", major_, minor_, tag_.c_str());
    return text;
}

std::string CDriverTable::LoadMessage() const {
    if (unsupported_) return kMsgOutdated;
    if (entries_.empty()) return kMsgLoadFailed;
    return {};
}

void CDriverTable::ReadVersion(const plat::IniFile& work) {
    std::string code = work.GetString("Version", "VersionCode", "", kLong);
    if (plat::IEquals(code, "X")) code = "0xff";
    versionCode_ = ParseIniNumber(code);
}

void CDriverTable::AddChipEntry(const std::string& line) {
    if (line.empty()) return;
    const drvbody::BodyLine body(line);
    ChipEntry e;
    e.name = Clip(body.Name(), 15);
    e.kind = BodyKindOf(body.Number(BodyField::Type));
    e.idWord1 = static_cast<uint16_t>(body.Number(BodyField::IdWord1));
    e.idWord2 = static_cast<uint16_t>(body.Number(BodyField::IdWord2));
    e.romWords = body.Number(BodyField::RomWords);
    e.optionWords = body.Number(BodyField::OptionWords);
    e.eepromSize = body.Number(BodyField::EepromSize);
    e.extraSize = body.Number(BodyField::ExtraSize);
    e.bodyClass = static_cast<uint8_t>(body.Number(BodyField::ProgrammingIndex));
    e.propertyFlags = body.Number(BodyField::PropertyFlags);
    if (e.propertyFlags & 4) return;
    entries_.emplace(e.name, std::move(e));
}

bool CDriverTable::ReadPinConfigs(const plat::IniFile& work, bool fillNow) {
    std::string count = work.GetString("PinConfigTable", "count", "", kLine);
    if (count.empty()) return false;
    uint32_t n = ParseIniCount(count);
    pins_.clear();
    if (!fillNow) {
        pins_.resize(n);
        return true;
    }
    for (uint32_t i = 1; i <= n; ++i) {
        std::string line = work.GetString("PinConfigTable", "config" + std::to_string(i), "", kLine);
        if (line.empty()) {
            pins_.clear();
            ldoPins_.clear();
            return false;
        }
        pins_.push_back(ReadPinConfig(work, line, false));
    }
    return true;
}

void CDriverTable::ReadLdoPinConfigs(const plat::IniFile& work) {
    ldoPins_.clear();
    uint32_t n = ParseIniCount(work.GetString("LDOPinConfigTable", "count", "", kLine));
    for (uint32_t i = 1; i <= n; ++i) {
        std::string line = work.GetString("LDOPinConfigTable", "config" + std::to_string(i), "", kLine);
        if (line.empty()) continue;
        // The LDO table's keys carry the code's decimal digits behind "0x".
        ldoPins_.push_back(ReadPinConfig(work, line, true));
    }
}

void CDriverTable::ReadSpeeds(const plat::IniFile& work) {
    uint16_t count = static_cast<uint16_t>(ParseIniNumber(work.GetString("ProgSpeed", "Count", "", kLine)));
    for (uint32_t i = 0; i < count; ++i) {
        std::string line = work.GetString("ProgSpeed", std::to_string(i), "", kLine);
        if (line.empty()) continue;
        ProgSpeedEntry s;
        s.name = Clip(CutFirstToken(line, ','), 49);
        s.step = static_cast<uint8_t>(ParseIniNumber(CutFirstToken(line, ';')));
        s.speed = static_cast<uint16_t>(ParseIniNumber(line));
        speeds_.push_back(std::move(s));
        useDefaultSpeed_ = false;
    }
}

void CDriverTable::ReadChangeable(ChipEntry& entry, const std::string& value) {
    std::string rest = value;
    uint32_t n = CutNumber(rest);
    entry.alternatives.clear();
    for (uint32_t i = 0; i < n && !rest.empty(); ++i) {
        std::string name = CutFirstToken(rest, ',');
        const ChipEntry* other = FindEntry(name);
        if (other && other->romWords == entry.romWords && other->optionWords == entry.optionWords &&
            other->eepromSize == entry.eepromSize && other->extraSize == entry.extraSize)
            entry.alternatives.push_back(name);
    }
}

std::string CDriverTable::MapKeyOf(const std::string& chip) const {
    if (mapPath_.empty()) return {};
    return plat::ini::GetString(mapPath_, "Body", chip, "", kLine);
}

bool CDriverTable::Load(const std::string& chip) {
    loaded_ = LoadOnce(chip);
    return loaded_;
}

bool CDriverTable::LoadOnce(const std::string& chip) {
    requested_ = chip;
    engineering_ = unsupported_ = false;
    chipdata::DriverName name;
    mcuDriver_ = chipdata::FindDriverFile(folder_, chipdata::kDriverMcu, &name);
    if (mcuDriver_.empty()) return false;
    major_ = name.major;
    minor_ = name.minor;
    tag_ = name.tag;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(mcuDriver_)) return false;
        plat::IniFile work;
        work.Load(copy.path());
        copy.Remove();

        ReadVersion(work);
        ReadLdoPinConfigs(work);
        ReadPinConfigs(work, chip.empty());
        uint32_t count = ParseIniCount(work.GetString("Body", "count", "", kLine));
        if (progress) progress(0);
        std::string code = work.GetString("Version", "VersionCode", "", kLong);
        if (plat::IEquals(code, "X"))
            engineering_ = true;
        else if (uint32_t v = ParseIniNumber(code); v != 12 && v != 13)
            unsupported_ = true;
        auto body = [&](uint32_t i) { return work.GetString("Body", "body" + std::to_string(i), "", kLine); };
        if (!chip.empty()) {
            bool mapped = useMap_ && !mapPath_.empty() && plat::FileExists(mapPath_);
            if (mapped) {
                std::string key = MapKeyOf(chip);
                if (!key.empty()) {
                    AddChipEntry(work.GetString("Body", key, "", kLine));
                } else {
                    useMap_ = false;
                    return LoadOnce(chip);
                }
                if (std::string def = MapKeyOf(kDefaultChip); !def.empty())
                    AddChipEntry(work.GetString("Body", def, "", kLine));
            } else if (!mapPath_.empty()) {
                std::string text = "[Body]\n";
                for (uint32_t i = 1; i <= count && !unsupported_; ++i) {
                    std::string line = body(i);
                    std::string rest = line;
                    text += CutFirstToken(rest, ',') + " = body" + std::to_string(i) + "\n";
                    if (line.find("QX00000") == std::string::npos) AddChipEntry(line);
                    if (progress) progress(static_cast<int>((i - 1) * 100ull / count));
                }
                plat::WriteFileAtomic(mapPath_, text);
                useMap_ = true;
            }
        } else {
            for (uint32_t i = 1; i <= count && !unsupported_; ++i) {
                std::string line = body(i);
                if (line.find("QX00000") == std::string::npos) AddChipEntry(line);
                if (progress) progress(static_cast<int>((i - 1) * 100ull / count));
            }
        }
        for (auto& [key, entry] : entries_)
            if (std::string v = work.GetString("DriverChangeable", key, "", kLong); !v.empty())
                ReadChangeable(entry, v);
        ReadSpeeds(work);
    }
    otherDriver_ = chipdata::FindDriverFile(folder_, chipdata::kDriverOtherChip);
    if (otherDriver_.empty()) return false;
    chipdata::DriverWorkCopy copy;
    if (!copy.Decode(otherDriver_)) return false;
    plat::IniFile work;
    work.Load(copy.path());
    copy.Remove();
    uint32_t count = ParseIniCount(work.GetString("OtherChip", "count", "", kLine));
    for (uint32_t i = 1; i <= count; ++i)
        AddChipEntry(work.GetString("OtherChip", "body" + std::to_string(i), "", kLine));
    ReadSpeeds(work);
    return !unsupported_;
}

const ChipEntry* CDriverTable::FindEntry(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

CDriverTable::Found CDriverTable::Pick(const ChipEntry* entry, bool wantEntry, bool wantCurrent) const {
    Found found;
    if (!entry) return found;
    if (wantEntry)
        found.entry = entry;
    else if (wantCurrent)
        found.current = current_.get();
    else
        found.body = LoadBody(entry->name);
    return found;
}

CDriverTable::Found CDriverTable::FindChip(const std::string& name, bool wantEntry, bool wantCurrent) const {
    return Pick(FindEntry(name), wantEntry, wantCurrent);
}

CDriverTable::Found CDriverTable::FindChipById(uint16_t word1, uint16_t word2, bool wantEntry,
                                               bool wantCurrent) const {
    return Pick(FindEntryById(word1, word2), wantEntry, wantCurrent);
}

void CDriverTable::SetCurrentBody(std::unique_ptr<DriverBody> body, uint8_t* ispBlock) {
    if (body && ispBlock) {
        std::memset(ispBlock, 0, kIspBlockSize);
        std::memcpy(ispBlock + 10, body->ispText.data(), std::min<size_t>(body->ispText.size(), 49));
    }
    current_ = std::move(body);
}

uint8_t CDriverTable::FindDpToAnCode(const std::string& packageName) const {
    if (mcuDriver_.empty() || !current_) return 0;
    plat::IniFile work;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(mcuDriver_)) return 0;
        work.Load(copy.path());
    }
    std::string indexes = work.GetString("LDOBodyPinConfig", current_->name, "", kLong);
    CutFirstToken(indexes, ',');  // the count
    while (!indexes.empty()) {
        std::string line =
            work.GetString("LDOPinConfigTable", "config" + std::to_string(CutNumber(indexes)), "", kLine);
        CutFirstToken(line, ',');
        if (!plat::IEquals(CutFirstToken(line, ','), packageName)) continue;
        bool marked = false;
        while (!marked && !line.empty()) marked = plat::IEquals(CutFirstToken(line, ','), "0xFB00");
        if (!marked || line.empty()) return 0;
        uint64_t place = CutNumber(line);
        std::string base = packageName.substr(0, packageName.find('-'));
        base.erase(0, base.find_first_not_of("0123456789"));
        if (base.size() >= 3 && plat::IEquals(base.substr(0, 3), "ICP")) base = base.substr(0, base.find('('));
        std::string codes = work.GetString("DPToAN", base, "", kLong);
        std::string field;
        for (uint64_t i = 0; i <= place; ++i) {
            if (codes.empty()) return 0;
            field = CutFirstToken(codes, ',');
        }
        return static_cast<uint8_t>(ParseIniNumber(field));
    }
    return 0;
}

const ChipEntry* CDriverTable::FindEntryById(uint16_t word1, uint16_t word2) const {
    for (const auto& [key, e] : entries_)
        if (e.idWord1 == word1 && e.idWord2 == word2) return &e;
    return nullptr;
}

std::string CDriverTable::GetPinConfigName(uint32_t index, bool ldo) const {
    const auto& table = ldo ? ldoPins_ : pins_;
    if (index == 0 || index > table.size() || !table[index - 1]) return {};
    return table[index - 1]->name;
}

bool CDriverTable::GetPinConfigFlag(uint32_t index, bool ldo) const {
    const auto& table = ldo ? ldoPins_ : pins_;
    if (index == 0 || index > table.size() || !table[index - 1]) return false;
    return table[index - 1]->convertibleToDip;
}

std::unique_ptr<DriverBody> CDriverTable::ScanFor(const plat::IniFile& work, const char* section,
                                                  const std::string& name) const {
    uint32_t count = ParseIniCount(work.GetString(section, "count", "", kLine));
    for (uint32_t i = 1; i <= count; ++i) {
        std::string line = work.GetString(section, "body" + std::to_string(i), "", kLine);
        std::string rest = line;
        if (plat::IEquals(CutFirstToken(rest, ','), name)) return ParseBody(line, work);
    }
    return nullptr;
}

std::unique_ptr<DriverBody> CDriverTable::LoadBody(const std::string& name) const {
    if (name.empty() || mcuDriver_.empty()) return nullptr;
    plat::IniFile work;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(mcuDriver_)) return nullptr;
        work.Load(copy.path());
    }
    if (!requested_.empty()) {
        if (std::string key = MapKeyOf(name); !key.empty())
            if (auto b = ParseBody(work.GetString("Body", key, "", kLine), work)) return b;
    } else if (auto b = ScanFor(work, "Body", name)) {
        return b;
    }
    if (otherDriver_.empty()) return nullptr;
    plat::IniFile other;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(otherDriver_)) return nullptr;
        other.Load(copy.path());
    }
    return ScanFor(other, "OtherChip", name);
}

namespace {

std::vector<IgnoreMask> ParseIgnorePairs(const std::string& value) {
    std::vector<IgnoreMask> out;
    for (auto [address, mask] : chipdata::ParseIgnoreValue(value))
        out.push_back({static_cast<uint16_t>(address), static_cast<uint16_t>(mask)});
    return out;
}

void ParsePartialLock(const std::string& value, std::vector<PartialLockRange>* out) {
    for (const chipdata::LockRange& r : chipdata::ParsePartialLockValue(value))
        out->push_back({static_cast<uint8_t>(r.first), static_cast<uint16_t>(r.second), r.start, r.end});
}

void ParsePackages(std::string value, std::vector<uint32_t>* out, size_t tableSize,
                   const std::function<void(uint32_t)>& fill) {
    uint32_t n = CutNumber(value);
    if (n > 0xFFFF) n = 0xFFFF;
    out->assign(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index = CutNumber(value);
        if (fill) fill(index);
        if (index <= tableSize) (*out)[i] = index;
    }
}

} // namespace

std::unique_ptr<DriverBody> CDriverTable::ParseBody(const std::string& text, const plat::IniFile& work) const {
    if (text.empty()) return nullptr;
    const drvbody::BodyLine line(text);
    auto n = [&](BodyField f) { return line.Number(f); };
    auto b = std::make_unique<DriverBody>();
    b->name = Clip(line.Name(), 15);
    uint32_t type = n(BodyField::Type);
    if (type >= 512) return nullptr;
    b->kind = BodyKindOf(type);
    b->idWord1 = n(BodyField::IdWord1);
    b->idWord2 = n(BodyField::IdWord2);
    b->romAddress = n(BodyField::RomAddress);
    b->romWords = n(BodyField::RomWords);
    b->optionAddress = n(BodyField::OptionAddress);
    b->optionWords = n(BodyField::OptionWords);
    b->eepromAddress = n(BodyField::EepromAddress);
    b->eepromSize = n(BodyField::EepromSize);
    b->eepromBlank = static_cast<uint8_t>(line.EepromBlank().value_or(0xFF));
    b->extraAddress = n(BodyField::ExtraAddress);
    b->noDataArea = b->extraAddress == 0xF0000000u;
    b->extraSize = n(BodyField::ExtraSize);
    b->programProtectOffset = n(BodyField::ProgramProtectOffset);
    b->programProtectMask = n(BodyField::ProgramProtectMask);
    b->dataProtectOffset = n(BodyField::DataProtectOffset);
    b->dataProtectMask = n(BodyField::DataProtectMask);
    const std::string& chip = b->name;
    ParsePartialLock(work.GetString("PartialLock", chip, "", kLong), &b->partialLock);
    b->resetEntrySet = n(BodyField::ResetEntry) != 0;
    std::string eeKey = line.Text(BodyField::EeDataKey);
    if (ParseIniNumber(eeKey) == 0) eeKey = "1";
    {
        std::string ee = work.GetString("EEData", eeKey, "", kLine);
        b->eeData3 = ParseIniNumber(drvbody::Item(ee, 3)) & 0xFF;
        b->eeData4 = ParseIniNumber(drvbody::Item(ee, 4)) & 0xFF;
    }
    const std::string& classKey = line.Text(BodyField::ProgrammingIndex);
    b->bodyClass = static_cast<uint8_t>(ParseIniNumber(classKey));
    {
        std::string prog = work.GetString("Programming", classKey, "", kLong);
        for (uint16_t& p : b->programming) p = static_cast<uint16_t>(CutNumber(prog));
    }
    b->powerOnKey = static_cast<uint8_t>(n(BodyField::PowerOnKey));
    const std::string& timeKey = line.Text(BodyField::TimeTableKey);
    b->timeTableKey = ParseIniNumber(timeKey);
    {
        std::string tt = work.GetString("TimeTable", timeKey, "", kLong);
        b->timeTableBit0 = drvbody::TimeTableFlag(tt);
        b->timeTableVersion = drvbody::TimeTableVersion(tt);
    }
    b->romWidth = static_cast<uint8_t>(n(BodyField::RomWidth));
    b->word25 = static_cast<uint8_t>(n(BodyField::Word25));
    b->word26Set = n(BodyField::Word26) != 0;
    b->word27Set = n(BodyField::Word27) != 0;
    b->powerFlags = static_cast<uint8_t>(n(BodyField::PowerFlags));
    b->ldoTrim = (b->powerFlags >> 4) & 1;
    b->deviceCode = n(BodyField::DeviceCode);
    uint32_t flags = n(BodyField::PropertyFlags);
    b->flagBit3 = (flags >> 3) & 1;
    b->flagBit6 = (flags >> 6) & 1;
    b->flagBit7 = (flags >> 7) & 1;
    b->flagBits45 = static_cast<uint8_t>((flags >> 4) & 3);
    b->text = Clip(line.Text(BodyField::Text), 9);

    if (std::string ig = work.GetString("Ignore", chip, "", kLong); !ig.empty()) b->ignore = ParseIgnorePairs(ig);
    if (b->bodyClass <= 14)
        for (IgnoreMask m : {IgnoreMask{0x10, 0xFFFF}, IgnoreMask{0x11, 0xFFFF}, IgnoreMask{0x12, 0xFFFF},
                             IgnoreMask{0x13, 0xFFFF}, IgnoreMask{0x14, 0x00FF}})
            b->ignore.push_back(m);
    ParseTrimRc(work.GetString("Trim_RC", chip, "", kLine), b.get());
    if (b->ldoTrim)
        if (std::string v = work.GetString("LDOBodyPinConfig", chip, "", kLong); !v.empty())
            ParsePackages(v, &b->ldoPackages, pins_.size(), {});
    if (std::string v = work.GetString("BodyPinConfig", chip, "", kLong); !v.empty()) {
        std::function<void(uint32_t)> fill;
        if (!requested_.empty())
            fill = [&](uint32_t i) {
                if (i == 0 || i > pins_.size() || pins_[i - 1]) return;
                pins_[i - 1] = ReadPinConfig(
                    work, work.GetString("PinConfigTable", "config" + std::to_string(i), "", kLine), false);
            };
        ParsePackages(v, &b->packages, pins_.size(), fill);
    }
    if (std::string isp = work.GetString("ISPData", chip, "", kLong); !isp.empty()) {
        b->hasIspData = 1;
        b->ispFirst = static_cast<uint8_t>(ParseIniNumber(CutFirstToken(isp, ',')));
        b->ispText = Clip(plat::Trim(isp), 49);
    }
    return b;
}

bool CDriverTable::CheckIgnoredBits(const uint16_t* words, size_t count) const {
    if (mcuDriver_.empty() || !current_) return false;
    std::string value;
    {
        chipdata::DriverWorkCopy copy;
        if (!copy.Decode(mcuDriver_)) return false;
        value = plat::ini::GetString(copy.path(), "Ignore", current_->name, "", kLong);
    }
    for (const IgnoreMask& m : ParseIgnorePairs(value)) {
        if (m.address == 31) continue;
        uint16_t word = m.address < count ? words[m.address] : 0;
        if (word & m.mask & 0xFF) return false;
    }
    return true;
}

bool CDriverTable::GetLastIgnorePair(uint16_t* address, uint16_t* mask) const {
    if (!current_) return false;
    size_t defaults = current_->bodyClass <= 14 ? 5 : 0;
    if (current_->ignore.size() <= defaults) return false;
    size_t listed = current_->ignore.size() - defaults;
    *address = current_->ignore[listed - 1].address;
    *mask = current_->ignore[listed - 1].mask;
    return true;
}

bool CDriverTable::ReadTrimLdo(std::string* text) const {
    text->clear();
    if (mcuDriver_.empty() || !current_) return false;
    chipdata::DriverWorkCopy copy;
    if (!copy.Decode(mcuDriver_)) return false;
    *text = plat::ini::GetString(copy.path(), "Trim_LDO", current_->name, "", kLong);
    return !text->empty() && current_->ldoTrim != 0;
}

} // namespace drvtable
