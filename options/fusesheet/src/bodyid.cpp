#include "fusesheet/bodyid.h"

#include "chipdata/drvtext.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fusesheet {

const char* MessageText(int code) {
    switch (code) {
    case kMsgNoBodyList: return "Cannot find Drv file or Progspec.ini";
    case kMsgDecodeDrv: return "Fail to decode drv file";
    case kMsgParseHead: return "Fail to parse opt file";
    case kMsgOpenFile: return "Fail to open file";
    case kMsgUnknownType: return "Unknown file type";
    case kMsgEmptyFile: return "The file is empty";
    case kMsgChecksum: return "CheckSum Error";
    case kMsgNoChipDb: return "Cannot find chipdb.dll";
    case kMsgLoadDigest: return "Fail to load optdigest.dll";
    case kMsgDigestEntry: return "Fail to get function from optdigest.dll";
    case kMsgNoPrinter: return "Cannot find fuseprint.exe";
    default: return "";
    }
}

int GetProgramFileKind(std::string_view path) {
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return 0;
    std::string ext = plat::ToUpperAscii(path.substr(dot + 1));
    if (ext == "OTP") return 1;
    if (ext == "MTP" || ext == "BTP") return 2;
    if (ext == "PND") return 3;
    if (ext == "COD") return kKindCod;
    return 0;
}

std::string FindNewestDriverFile(const std::string& folder) {
    return chipdata::FindDriverFile(folder, chipdata::kDriverMcu);
}

void BodyLookup::ParseBodyLine(std::string_view line) {
    if (line.empty()) return;
    std::string text(line);
    std::string name = CutFirstToken(text, ',');
    CutFirstToken(text, ',');
    uint16_t first = static_cast<uint16_t>(ParseIniNumber(CutFirstToken(text, ',')));
    uint16_t second = static_cast<uint16_t>(ParseIniNumber(CutFirstToken(text, ',')));
    table_.emplace(name, BodyIds{first, second});
}

bool BodyLookup::LoadBodyTable(const std::string& folder) {
    std::string list;
    chipdata::DriverWorkCopy work;
    if (std::string drv = FindNewestDriverFile(folder); !drv.empty()) {
        if (!work.Decode(drv, "")) return Fail(kMsgDecodeDrv);
        list = work.path();
    } else if (auto spec = plat::FindNoCase(folder, "PROGSPEC.ini"); spec && plat::FileExists(*spec)) {
        list = *spec;
    } else {
        return Fail(kMsgNoBodyList);
    }
    plat::IniFile ini;
    ini.Load(list);
    auto get = [&](const std::string& key) { return ini.GetString("Body", key, "", 2000); };
    uint32_t count = chipdata::ParseIniCount(get("count"));
    for (uint32_t i = 1; i <= count; ++i) {
        std::string value = get("body" + std::to_string(i));
        if (value.empty() || value.find("QX00000") != std::string::npos) continue;
        ParseBodyLine(value);
    }
    return true;
}

bool BodyLookup::FindBodyName(uint16_t first, uint16_t second, std::string* name) {
    for (const auto& [body, ids] : table_)
        if (ids.first == first && ids.second == second) {
            *name = body;
            return true;
        }
    return Fail(kMsgDecodeDrv);
}

bool BodyLookup::ReadHeadIdentity(std::string_view payload, HeadIdentity* out) {
    *out = HeadIdentity{};
    if (payload.size() == 4) return Fail(kMsgParseHead);
    for (size_t at = 4; at + 8 <= payload.size(); at += 8) {
        auto* e = reinterpret_cast<const unsigned char*>(payload.data() + at);
        uint16_t value = plat::GetU16LE(e + 6);
        switch (e[0]) {
        case 16: out->first = value; break;
        case 17: out->second = value; break;
        case 20: out->third = value; break;
        default: break;
        }
    }
    return true;
}

bool BodyLookup::ReadBodyName(std::string_view file, std::string* name) {
    if (file.empty()) return Fail(kMsgEmptyFile);
    auto* b = reinterpret_cast<const unsigned char*>(file.data());
    for (size_t at = 0; at + 3 <= file.size();) {
        size_t length = plat::GetU16LE(b + at + 1);
        if (file.size() - at - 3 < length) return false;
        unsigned sum = 0;
        for (size_t i = 0; i < 3 + length; ++i) sum += b[at + i];
        if ((sum & 0xFF) != 0) return Fail(kMsgChecksum);
        if (b[at] == 0xC0) {
            HeadIdentity id;
            std::string_view payload = file.substr(at + 3, length ? length - 1 : 0);
            return ReadHeadIdentity(payload, &id) && FindBodyName(id.first, id.second, name);
        }
        at += 3 + length;
    }
    return false;
}

} // namespace fusesheet
