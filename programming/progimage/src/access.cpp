#include "progimage/access.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "parse.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/userdir.h"
#include "progimage/bodydb.h"
#include "progimage/body.h"
#include "progimage/cfgtext.h"

namespace progimage {

namespace {

std::string Cut(std::string text, size_t chars) {
    if (text.size() > chars) text.resize(chars);
    return text;
}

std::string Narrow(const std::array<char16_t, kNameChars>& wide) {
    std::string narrow;
    for (char16_t c : wide) {
        if (!c) break;
        narrow.push_back(c < 0x100 ? char(c) : '?');
    }
    return narrow;
}

bool FileThere(const std::string& path) { return !path.empty() && plat::FileExists(path); }

}  // namespace

std::string WorkFolder() {
    std::string appData = plat::AppDataDir();
    if (appData.empty()) return {};
    std::string folder = appData + "/Dunmere";
    if (!plat::MakeDirectories(folder, 0700)) return {};
    return folder;
}

std::string ToolFolder() {
    static const int anchor = 0;
    return plat::ModuleDirOf(&anchor);
}

uint32_t DecodeChipFile(const std::string& source, const std::string& destination) {
    plat::Module codec;
    if (!codec.Load("cfgcodec.dll")) return kCodecMissing;
    using Decode = int (*)(const char16_t*, const char16_t*);
    auto decode = codec.Symbol<Decode>("DecodeCfgW");
    if (!decode) return kCodecEntryMissing;
    return decode(plat::Utf8ToUtf16(source).c_str(), plat::Utf8ToUtf16(destination).c_str()) ? kCodecFailed : 0;
}

uint32_t DecodeChipFileToTemp(const std::string& source, std::string& destination) {
    if (!destination.empty()) return DecodeChipFile(source, destination);
    std::string folder = WorkFolder();
    std::string made = folder.empty() ? std::string() : plat::CreateTempFileName("~QX", folder);
    if (made.empty()) return kCodecFailed;
    uint32_t code = DecodeChipFile(source, made);
    // A failed decoding leaves nothing behind, so no caller can lose a work file.
    if (code) {
        std::error_code ec;
        std::filesystem::remove(made, ec);
        return code;
    }
    destination = Cut(made, 999);
    return 0;
}

int FindNewestVersionedFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                            std::string& fileName, uint32_t& major, uint32_t& minor) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    bool found = false;
    std::string best;
    uint32_t bestMajor = 0, bestMinor = 0;
    std::string head = prefix + "_";
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() < head.size() + suffix.size() || strncasecmp(name.c_str(), head.c_str(), head.size()) != 0 ||
            strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) != 0)
            continue;
        std::string rest;
        ToOemText(plat::Utf8ToUtf16(name.substr(prefix.size())), rest);
        std::optional<detail::Match> m = detail::Search(rest, "([0-9a-f]+)_*([0-9a-f]*)([_A-Z]*)");
        if (!m) continue;
        uint32_t ma = ParseNumber((*m)[1] + "H"), mi = (*m)[2].empty() ? 0 : ParseNumber((*m)[2] + "H");
        if (!found || ma > bestMajor || (ma == bestMajor && mi > bestMinor)) {
            found = true;
            best = name;
            bestMajor = ma;
            bestMinor = mi;
        }
    }
    if (!found) return 0;
    fileName = Cut(best, 259);
    major = bestMajor;
    minor = bestMinor;
    return 1;
}

CBody8Handler::CBody8Handler(BodyObject& body, std::string databasePath, std::string configurationPath,
                             std::string table, int32_t checkSwitch)
    : r_(body.record),
      body_(&body),
      databasePath_(Cut(std::move(databasePath), 999)),
      configurationPath_(Cut(std::move(configurationPath), 999)),
      table_(Cut(std::move(table), 259)),
      checkSwitch_(checkSwitch) {}

std::string CBody8Handler::BodyName() const {
    std::string name;
    for (char16_t c : r_.head.name) {
        if (!c) break;
        name.push_back(char(c));
    }
    return name;
}

uint32_t CBody8Handler::FindBodyIndex(int32_t& index, uint16_t productId, uint16_t optionId) {
    index = -1;
    if (body_->bodyIndex != -1) {
        index = body_->bodyIndex;
        return 0;
    }
    std::string name = Narrow(body_->name);
    if (name.empty()) {
        if (productId == 0 || optionId == 0) return kNoNameNorIds;
        return FindIndexByIds(productId, optionId, index) ? 0 : kNoBodyOfIds;
    }
    return FindIndexByName(name, index) ? 0 : kNoBodyOfName;
}

bool CBody8Handler::FindIndexByName(const std::string& name, int32_t& index) {
    index = -1;
    if (!FileThere(databasePath_)) return false;
    if (auto db = SQLiteDB::Open(databasePath_, table_, SQLiteDB::kBodies8)) index = db->IndexByName(name);
    return index != -1;
}

bool CBody8Handler::FindIndexByIds(uint16_t productId, uint16_t optionId, int32_t& index) {
    index = -1;
    if (!FileThere(databasePath_)) return false;
    if (auto db = SQLiteDB::Open(databasePath_, table_, SQLiteDB::kBodies8))
        index = db->IndexByIds(uint32_t(productId) << 16 | optionId);
    return index != -1;
}

bool CBody8Handler::CheckBodyAvailable(int32_t index, int32_t checkSwitch) {
    if (checkSwitch == 1) return true;
    if (!FileThere(databasePath_)) return false;
    bool internal = IsInternalHost();
    auto db = SQLiteDB::Open(databasePath_, table_, SQLiteDB::kBodies8);
    return db && db->Available(index, internal);
}

bool CBody8Handler::GetSupportedWriters(const std::string& name, int32_t& value) {
    value = 0;
    if (!FileThere(databasePath_)) return true;
    auto db = SQLiteDB::Open(databasePath_, table_, SQLiteDB::kBodies8);
    if (!db) return false;
    value = db->WritersByName(name);
    return true;
}

uint32_t CBody8Handler::LoadBody(int32_t index, uint16_t productId, uint16_t optionId) {
    uint32_t code = ReadConfiguration(index, productId, optionId, Narrow(body_->name));
    if (code) return code;
    body_->bodyIndex = index;
    body_->name.fill(0);
    for (size_t i = 0; i < 15 && r_.head.name[i]; ++i) body_->name[i] = r_.head.name[i];
    return 0;
}

uint32_t CBody8Handler::LoadBodyFromConfiguration(uint16_t productId, uint16_t optionId) {
    int32_t index = -1;
    if (uint32_t code = FindBodyIndex(index, productId, optionId)) return code;
    if (productId && optionId && !CheckBodyAvailable(index, checkSwitch_)) return kBodyNotAllowed;
    if (uint32_t code = LoadBody(index, productId, optionId)) return code;
    int32_t writers = 0;
    if (!GetSupportedWriters(Narrow(body_->name), writers)) return kWritersUnreadable;
    body_->supportedWriters = writers;
    return 0;
}

uint32_t CBody8Handler::DecodeToTemp(const std::string& source, std::string& destination) {
    return DecodeChipFileToTemp(source, destination);
}

bool CBody8Handler::FindDriverFile(const std::string& kind, std::string& path) {
    std::string folder = std::filesystem::path(configurationPath_).parent_path().string();
    std::string name;
    uint32_t major = 0, minor = 0;
    if (!FindNewestVersionedFile(folder, kind, ".drv", name, major, minor)) {
        folder = ToolFolder() + "/Drivers";
        if (!FindNewestVersionedFile(folder, kind, ".drv", name, major, minor)) return false;
    }
    std::string made;
    if (DecodeToTemp(folder + "/" + name, made)) return false;
    path = made;
    return true;
}

bool CBody8Handler::DecodeSipDriver(std::string& path) {
    std::string made;
    if (DecodeToTemp(ToolFolder() + "/Other/Sip.drv", made)) return false;
    path = made;
    return true;
}

bool CBody8Handler::FindOtherFile(const std::string& name, std::string& path) {
    // The name comes from the configuration: it must stay a file of the Other folder.
    if (!plat::IsPlainFileName(name)) return false;
    std::string full = ToolFolder() + "/Other/" + name;
    if (!plat::FileExists(full)) return false;
    path = full;
    return true;
}

}  // namespace progimage
