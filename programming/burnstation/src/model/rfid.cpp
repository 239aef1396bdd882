#include "burnstation/rfid.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "burnstation/records.h"
#include "burnstation/uiservices.h"
#include "platform/crc16.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "progrecords/records.h"
#include "records/cfgcodec.h"

namespace burnstation {

namespace {

uint64_t Number(const std::string& text) {
    const std::string t = plat::ToUpperAscii(plat::Trim(text));
    const bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    return std::strtoull(t.c_str(), nullptr, hex ? 16 : 10);
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        out.push_back(plat::Trim(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        if (comma == std::string::npos) return out;
        at = comma + 1;
    }
}

uint64_t Mask(uint32_t width) { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

// The packed fields of an IC in their order: values masked to their widths.
std::vector<std::pair<uint64_t, uint32_t>> PackedFields(const RfidChipDef& chip) {
    std::vector<std::pair<uint64_t, uint32_t>> fields;
    for (int i = 0; i < 4; ++i)
        if (const RfidOptionDef* o = chip.Find(kRfidKeys[i])) {
            const uint32_t w = std::min<uint32_t>(o->width, 64);
            fields.emplace_back(o->value & Mask(w), w);
        }
    return fields;
}

std::optional<std::string> Decoded(const std::string& path) {
    std::optional<std::string> bytes = plat::ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    std::string plain;
    if (chipdata::DecodeCfgBytes(*bytes, &plain) != chipdata::CFG_OK) return std::nullopt;
    return plain;
}

}  // namespace

const RfidOptionDef* RfidChipDef::Find(const std::string& key) const {
    auto it = options.find(key);
    return it == options.end() ? nullptr : &it->second;
}

bool ParseRfidChipDef(const plat::IniFile& file, RfidChipDef* chip) {
    RfidChipDef c;
    c.name = plat::Trim(file.GetString("BODY", "Name"));
    for (const char* key : kRfidKeys) {
        const std::string value = file.GetString("OPTION", key);
        if (plat::Trim(value).empty()) continue;
        const std::vector<std::string> f = Split(value);
        RfidOptionDef o;
        o.key = key;
        o.editable = uint32_t(Number(f[0]));
        const std::string kind = f.size() > 1 ? plat::ToUpperAscii(f[1]) : std::string();
        if (kind.find("OPT_SEL") != std::string::npos) o.kind = 0;
        else if (kind.find("TYPE_IN") != std::string::npos) o.kind = 1;
        else return false;
        o.width = f.size() > 2 ? uint32_t(Number(f[2])) : 0;
        o.label = f.size() > 3 ? f[3] : std::string();
        if (o.kind == 0)
            for (size_t i = 0; i < o.width; ++i) {
                const size_t at = 4 + 2 * i;
                if (at >= f.size()) break;
                o.choices.emplace_back(Number(f[at]), at + 1 < f.size() ? f[at + 1] : std::string());
            }
        c.options[key] = std::move(o);
    }
    c.checksumWidth = uint32_t(Number(file.GetString("CODECHK", "CHKSUM")));
    *chip = std::move(c);
    return true;
}

bool ApplyRfidIdCodes(const plat::IniFile& codes, RfidChipDef* chip) {
    for (auto& [key, o] : chip->options) {
        const std::optional<std::string> v = codes.Find(chip->name, key);
        const bool given = v && !plat::Trim(*v).empty();
        if (o.editable ? given : !given) return false;
        if (!o.editable) o.value = std::strtoull(plat::Trim(*v).c_str(), nullptr, 16);
    }
    return true;
}

int LoadRfidFolder(const std::string& folder, const std::function<bool(const std::string&)>& known,
                   std::map<std::string, RfidChipDef>* chips) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && plat::IEquals(std::string_view(n).substr(n.size() - 4), ".CFG")) names.push_back(n);
        }
        closedir(d);
    }
    if (names.empty()) return 57;
    std::sort(names.begin(), names.end());
    std::map<std::string, RfidChipDef> read;
    for (const std::string& n : names) {
        std::optional<std::string> plain = Decoded(plat::JoinPath(folder, n));
        if (!plain) return 59;
        plat::IniFile file;
        file.Parse(*plain);
        RfidChipDef chip;
        if (!ParseRfidChipDef(file, &chip) || !known(chip.name)) return 59;
        read.emplace(chip.name, std::move(chip));  // the first of a name stays
    }
    const std::optional<std::string> idc = plat::FindNoCase(folder, "IDCodeFile.idc");
    if (!idc || !plat::FileExists(*idc)) return 58;
    std::optional<std::string> plain = Decoded(*idc);
    if (!plain) return 61;
    plat::IniFile codes;
    codes.Parse(*plain);
    for (auto& [name, chip] : read)
        if (!ApplyRfidIdCodes(codes, &chip)) return 61;
    *chips = std::move(read);
    return 0;
}

uint64_t RfidChecksum(const std::string& name, const std::vector<std::pair<uint64_t, uint32_t>>& f) {
    if (plat::IEquals(name, "QX6740")) {
        if (f.size() != 2) return ~uint64_t(0);
        return plat::Crc16Bits(plat::Crc16Bits(0, f[0].first, f[0].second), f[1].first, f[1].second);
    }
    if (plat::IEquals(name, "QX672A")) {
        if (f.size() != 4) return ~uint64_t(0);
        uint16_t crc = 0;
        for (int i = 0; i < 3; ++i) crc = plat::Crc16Bits(crc, f[size_t(i)].first & 0xFF, 8);
        return plat::Crc16Bits(crc, f[3].first & Mask(56), 56);
    }
    if (plat::IEquals(name, "QX672B")) {
        if (f.size() != 2) return ~uint64_t(0);
        const uint64_t f1 = f[0].first, f2 = f[1].first;
        return ((f1 * 16 + ((f2 >> 16) & 0xF)) + (f1 >> 4) + (f2 >> 8) + f2) & 0xFF;
    }
    return 0;
}

std::vector<uint8_t> PackRfidImage(const RfidChipDef& chip) {
    std::vector<std::pair<uint64_t, uint32_t>> fields = PackedFields(chip);
    const uint32_t cw = std::min<uint32_t>(chip.checksumWidth, 64);
    fields.emplace_back(RfidChecksum(chip.name, fields) & Mask(cw), cw);
    // Most significant bit first: whole 64-bit words are emitted highest byte first and the last
    // one with the bytes its bits need, which is the bit stream cut into bytes.
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    uint8_t current = 0;
    for (const auto& [value, width] : fields)
        for (uint32_t i = width; i-- > 0;) {
            current = uint8_t(current << 1 | ((value >> i) & 1));
            if (++bits % 8 == 0) {
                out.push_back(current);
                current = 0;
            }
        }
    if (bits % 8) out.push_back(uint8_t(current << (8 - bits % 8)));
    for (uint8_t& b : out) b = uint8_t(b << 4 | b >> 4);
    if (const RfidOptionDef* modal = chip.Find("Modal")) out.push_back(uint8_t(modal->value));
    return out;
}

bool UnpackRfidImage(const std::vector<uint8_t>& image, RfidChipDef* chip) {
    std::vector<std::pair<uint64_t, uint32_t>> fields = PackedFields(*chip);
    uint32_t total = std::min<uint32_t>(chip->checksumWidth, 64);
    for (const auto& f : fields) total += f.second;
    const size_t packed = (total + 7) / 8;
    if (image.size() < packed + (chip->Find("Modal") ? 1 : 0)) return false;
    size_t bit = 0;
    auto take = [&](uint32_t width) {
        uint64_t v = 0;
        for (uint32_t i = 0; i < width; ++i, ++bit) {
            const uint8_t b = uint8_t(image[bit / 8] << 4 | image[bit / 8] >> 4);
            v = v << 1 | ((b >> (7 - bit % 8)) & 1);
        }
        return v;
    };
    for (int i = 0; i < 4; ++i)
        if (auto it = chip->options.find(kRfidKeys[i]); it != chip->options.end())
            it->second.value = take(std::min<uint32_t>(it->second.width, 64));
    if (auto it = chip->options.find("Modal"); it != chip->options.end()) it->second.value = image[packed];
    return true;
}

std::vector<uint8_t> BuildRopFile(const std::string& softwareName, const RfidChipDef& chip, uint8_t countMode) {
    std::string out;
    progrec::MemoryArchive ar(&out);
    CTagRecord head;
    head.Set(std::min<size_t>(softwareName.size(), 255), softwareName.data());
    head.Serialize(ar);
    std::string name = chip.name.substr(0, 255);
    name.insert(name.begin(), char(name.size()));
    progrec::CComentRecord ic;
    ic.SetRecord(1, name.size(), name.data());
    ic.Serialize(ar);
    progrec::CComentRecord mode;
    mode.SetRecord(8, 1, &countMode);
    mode.Serialize(ar);
    std::string values;
    for (const char* key : kRfidKeys)
        if (const RfidOptionDef* o = chip.Find(key); o && o->editable) {
            plat::AppendU16LE(values, uint16_t(o->key.size()));
            values += o->key;
            plat::AppendU32LE(values, uint32_t(o->value));
            plat::AppendU32LE(values, uint32_t(o->value >> 32));
        }
    progrec::CMemRecord block;
    block.SetRecord(kTypeBlock, values.size(), values.data());
    block.Serialize(ar);
    return std::vector<uint8_t>(out.begin(), out.end());
}

bool ReadRopFile(const std::vector<uint8_t>& bytes, std::map<std::string, RfidChipDef>* chips, std::string* current,
                 uint8_t* countMode) {
    progrec::MemoryArchive ar(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    bool any = false;
    for (;;) {
        progrec::CMemRecord r;
        if (!r.Serialize(ar) || !r.TestChecksum()) break;
        const uint8_t* p = r.GetPayload();
        const size_t n = r.GetPayloadSize();
        if (r.GetType() == 0x88 && n >= 2) {
            if (p[1] == 1 && n >= 3 && size_t(p[2]) + 3 <= n) {
                const std::string name(reinterpret_cast<const char*>(p + 3), p[2]);
                for (const auto& [known, chip] : *chips)
                    if (plat::IEquals(known, name)) *current = known;
            } else if (p[1] == 8 && n >= 3) {
                *countMode = p[2];
            }
        } else if (r.GetType() == kTypeBlock && !current->empty() && chips->count(*current)) {
            RfidChipDef& chip = chips->at(*current);
            for (size_t at = 0; at + 2 <= n;) {
                const size_t len = plat::GetU16LE(p + at);
                if (at + 2 + len + 8 > n) break;
                const std::string key(reinterpret_cast<const char*>(p + at + 2), len);
                const uint64_t value = plat::GetU32LE(p + at + 2 + len) | uint64_t(plat::GetU32LE(p + at + 6 + len)) << 32;
                for (auto& [k, o] : chip.options)
                    if (o.editable && plat::IEquals(k, key)) {
                        o.value = value;
                        any = true;
                    }
                at += 2 + len + 8;
            }
        }
    }
    return any;
}

}  // namespace burnstation
