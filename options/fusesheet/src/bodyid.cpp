#include "fusesheet/bodyid.h"

#include <dirent.h>
#include <unistd.h>

#include <sched.h>

#include "chipdata/cfgcodec.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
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

uint32_t ParseIniNumber(std::string_view text) {
    std::string t = plat::ToUpperAscii(plat::TrimView(text));
    bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    std::string_view s = t;
    if (hex && s.starts_with("0X")) s.remove_prefix(2);
    uint32_t v = 0;
    for (char c : s) {
        int d = hex ? plat::HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) break;
        v = v * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
    }
    return v;
}

std::string CutFirstToken(std::string& text, char sep) {
    text = plat::Trim(text);
    size_t at = text.find(sep);
    if (at == std::string::npos) {
        std::string head = std::move(text);
        text.clear();
        return head;
    }
    std::string head = text.substr(0, at);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.pop_back();
    std::string rest = text.substr(at + 1);
    size_t lead = rest.find_first_not_of(" \t");
    text = lead == std::string::npos ? std::string() : rest.substr(lead);
    return head;
}

std::string FindNewestDriverFile(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    uint32_t bestMajor = 0, bestMinor = 0;
    std::string best;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() < 4 || !plat::IEquals(std::string_view(name).substr(name.size() - 4), ".DRV")) continue;
        std::string rest = name;
        if (!plat::IEquals(CutFirstToken(rest, '_'), "DriverMCU")) continue;
        uint32_t major = ParseIniNumber(CutFirstToken(rest, '_'));
        uint32_t minor = ParseIniNumber(rest);
        if (major > bestMajor || (major == bestMajor && minor > bestMinor)) {
            bestMajor = major;
            bestMinor = minor;
            best = name;
        }
    }
    if (::closedir(dir) != 0) return {};
    return best.empty() ? std::string() : plat::JoinPath(folder, best);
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
    std::string list, temp;
    if (std::string drv = FindNewestDriverFile(folder); !drv.empty()) {
        temp = plat::CreateTempFile("");
        if (temp.empty() || chipdata::DecodeCfgFile(drv.c_str(), temp.c_str()) != chipdata::CFG_OK) {
            if (!temp.empty()) ::unlink(temp.c_str());
            return Fail(kMsgDecodeDrv);
        }
        list = temp;
    } else if (auto spec = plat::FindNoCase(folder, "PROGSPEC.ini"); spec && plat::FileExists(*spec)) {
        list = *spec;
    } else {
        return Fail(kMsgNoBodyList);
    }
    plat::IniFile ini;
    ini.Load(list);
    auto get = [&](const std::string& key) { return ini.GetString("Body", key, "", 2000); };
    uint32_t count = ParseIniNumber(get("count"));
    for (uint32_t i = 1; i <= count; ++i) {
        std::string value = get("body" + std::to_string(i));
        if (value.empty() || value.find("QX00000") != std::string::npos) continue;
        ParseBodyLine(value);
    }
    if (!temp.empty() && ::unlink(temp.c_str()) != 0) {
        sched_yield();
        ::unlink(temp.c_str());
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
