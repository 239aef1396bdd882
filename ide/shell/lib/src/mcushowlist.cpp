// The chip display list and the voice chip tables.
#include "shelllib/mcushowlist.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chipcfg/lines.h"
#include "chipinfo/bodylist.h"
#include "records/cfgcodec.h"
#include "platform/archive.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/tempfile.h"
#include "platform/text.h"

namespace shell {

namespace {

constexpr uint32_t kListVersion = 2;
constexpr uint32_t kEntryVersion = 3;

int64_t FileTime(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return 0;
    auto s = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(t).time_since_epoch());
    return s.count();
}

// Case-insensitive order of two names.
bool SortsBefore(const std::string& a, const std::string& b) {
    return plat::ToLowerAscii(a) < plat::ToLowerAscii(b);
}

std::string StripComment(std::string line) {
    size_t semi = line.find(';');
    if (semi != std::string::npos) line.resize(semi);
    return plat::Trim(line);
}

// The fields after the first of a list joined by `separator`: "A/B/C" gives B and C.
std::vector<std::string> FieldsAfterFirst(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t at = text.find(separator);
    while (at != std::string::npos) {
        size_t next = text.find(separator, at + 1);
        out.push_back(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return out;
}

} // namespace

std::string CMCUShowInfo::GetOwnName(const std::string& displayName) {
    return displayName.substr(0, displayName.find('/'));
}

std::vector<std::string> CMCUShowInfo::GetAlternatives(const std::string& displayName) {
    return FieldsAfterFirst(displayName, '/');
}

CMCUShowList& McuShowList() {
    static CMCUShowList list;
    return list;
}

void CMCUShowList::Clear() {
    m_list.clear();
    m_bInvalid = false;
}

std::vector<std::pair<std::string, int64_t>> CMCUShowList::ChipFiles() const {
    std::vector<std::pair<std::string, int64_t>> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_strFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (!plat::IEquals(plat::ExtensionOf(name), "." + m_strSuffix)) continue;
        out.emplace_back(plat::StemOf(name), FileTime(it->path().string()));
    }
    return out;
}

std::string ReadChipConvertLine(const std::string& chipFile, CMCUShowInfo& entry) {
    std::string temp = plat::CreateGuidTempFile("cfg");
    if (temp.empty()) return {};
    if (chipdata::DecodeCfgFile(chipFile.c_str(), temp.c_str()) != chipdata::CFG_OK) {
        std::remove(temp.c_str());
        return {};
    }
    std::string text = plat::ReadFileBytes(temp).value_or("");
    std::remove(temp.c_str());
    const std::vector<std::string_view> lines = chipcfg::ReadConfigLines(text);
    std::string convert;
    for (std::string_view line : lines) {
        std::string l = StripComment(std::string(line));
        if (l.find("CONVERT") != std::string::npos) {
            convert = l;
            break;
        }
    }
    // A chip for one-time programming only says so in its [PROGRAM] section.
    if (std::optional<chipcfg::SectionRange> program = chipcfg::FindSection(lines, "PROGRAM")) {
        for (size_t i = program->begin; i < program->end; ++i)
            if (plat::ToUpperAscii(StripComment(std::string(lines[i]))).find("OTPONLY") != std::string::npos)
                entry.m_bNotOtpOnly = 0;
    }
    return convert;
}

void CMCUShowList::ReadConvertTargets(CMCUShowInfo& entry) {
    auto file = plat::FindNoCase(m_strFolder, entry.m_strChipName + "." + m_strSuffix);
    std::string line = file ? ReadChipConvertLine(*file, entry) : std::string();
    if (line.empty()) return;
    entry.m_listAlternatives.clear();
    std::vector<std::string> items = FieldsAfterFirst(line, ',');
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        std::string item = plat::Trim(*it);
        if (plat::IEquals(item, "MAJOR")) {
            entry.m_bMajor = 1;
            continue;
        }
        item = plat::ToUpperAscii(item);
        if (item.empty() || !plat::IsPlainFileName(item)) continue;
        auto file = plat::FindNoCase(m_strFolder, item + "." + m_strSuffix);
        if (!file || !plat::FileExists(*file)) continue;
        entry.m_listAlternatives.insert(entry.m_listAlternatives.begin(), item);
        entry.m_listAltRecords.emplace_back(item, FileTime(*file));
    }
}

void CMCUShowList::ScanFolder(const McuListHost& host) {
    for (const auto& [name, time] : ChipFiles()) {
        if (host.progress) host.progress(plat::StrPrintf("Parsing %s", (name + "." + m_strSuffix).c_str()));
        auto entry = std::make_unique<CMCUShowInfo>();
        entry->m_strChipName = name;
        entry->m_tFileTime = time;
        ReadConvertTargets(*entry);
        m_list.push_back(std::move(entry));
    }
    PairConvertibleChips(host);
}

void CMCUShowList::PairConvertibleChips(const McuListHost& host) {
    plat::Module converter;
    using CompareFn = int (*)(const char*, const char*);
    CompareFn compare = nullptr;
    if (converter.Load("fuseport.dll")) compare = converter.Symbol<CompareFn>("CompareMCUOptionSelection");
    if (!compare) {
        for (auto& e : m_list) e->m_strDisplayName = e->m_strChipName;
        if (host.message) host.message("Unable to load 'fuseport.dll'");
        return;
    }
    for (auto& e : m_list) {
        e->m_strDisplayName = e->m_strChipName;
        std::vector<std::string> kept;
        for (const std::string& alt : e->m_listAlternatives) {
            if (host.progress) host.progress(plat::StrPrintf("Loading %s", alt.c_str()));
            if (compare(e->m_strChipName.c_str(), alt.c_str()) == 1 && compare(alt.c_str(), e->m_strChipName.c_str()) == 1) {
                e->m_strDisplayName += "/" + alt;
                kept.push_back(alt);
            }
        }
        e->m_listAlternatives = kept;
    }
}

void CMCUShowList::DropHiddenChips() {
    std::erase_if(m_list, [](const std::unique_ptr<CMCUShowInfo>& e) {
        return !e->m_bNotOtpOnly && !e->m_bMajor && !plat::IEquals(e->m_strDisplayName, e->m_strChipName);
    });
}

void CMCUShowList::SortByDisplayName() {
    for (size_t i = 0; i < m_list.size(); ++i)
        for (size_t j = i + 1; j < m_list.size(); ++j)
            if (SortsBefore(m_list[j]->m_strDisplayName, m_list[i]->m_strDisplayName)) std::swap(*m_list[i], *m_list[j]);
}

int CMCUShowList::IsChipFileKnown(const std::string& name, int64_t time) const {
    for (const auto& e : m_list)
        if (plat::IEquals(CMCUShowInfo::GetOwnName(e->m_strDisplayName), name)) return e->m_tFileTime == time ? 1 : 0;
    for (const auto& e : m_list)
        for (const auto& [alt, t] : e->m_listAltRecords)
            if (plat::IEquals(alt, name)) return t == time ? 1 : 0;
    return 0;
}

int CMCUShowList::IsMcuShowListStale(const McuListHost& host) const {
    auto files = ChipFiles();
    if (files.empty()) {
        if (host.message) host.message("The system cannot find the file specified.");
        return 0;
    }
    for (const auto& [name, time] : files)
        if (!IsChipFileKnown(name, time)) return 1;
    auto exists = [&](const std::string& chip) {
        auto f = plat::FindNoCase(m_strFolder, chip + "." + m_strSuffix);
        return f && plat::FileExists(*f);
    };
    for (const auto& e : m_list) {
        if (!exists(CMCUShowInfo::GetOwnName(e->m_strDisplayName))) return 1;
        for (const std::string& alt : CMCUShowInfo::GetAlternatives(e->m_strDisplayName))
            if (!exists(alt)) return 1;
    }
    return 0;
}

int CMCUShowList::Load(const std::string& path) {
    Clear();
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return 0;
    plat::ArchiveReader ar(*bytes);
    if (ar.U32() != kListVersion) {
        m_bInvalid = true;
        return 0;
    }
    uint32_t count = ar.U32();
    for (uint32_t i = 0; i < count && ar.ok(); ++i) {
        auto e = std::make_unique<CMCUShowInfo>();
        e->m_nVersion = static_cast<int32_t>(ar.U32());
        if (e->m_nVersion != static_cast<int32_t>(kEntryVersion)) {
            m_bInvalid = true;
            break;
        }
        e->m_bNotOtpOnly = ar.I32();
        uint32_t alternatives = ar.Count();
        for (uint32_t k = 0; k < alternatives && ar.ok(); ++k) e->m_listAlternatives.push_back(ar.String());
        e->m_strChipName = ar.String();
        e->m_strDisplayName = ar.String();
        e->m_tFileTime = ar.Time();
        uint32_t records = ar.U32();
        for (uint32_t k = 0; k < records && ar.ok(); ++k) {
            std::string name = ar.String();
            e->m_listAltRecords.emplace_back(name, static_cast<int64_t>(ar.U32()));
        }
        e->m_bMajor = ar.I32();
        if (ar.ok()) m_list.push_back(std::move(e));
    }
    if (!ar.ok()) m_bInvalid = true;
    if (m_bInvalid) m_list.clear();
    return m_bInvalid ? 0 : 1;
}

bool CMCUShowList::Save(const std::string& path) const {
    plat::ArchiveWriter ar;
    ar.U32(kListVersion);
    ar.U32(static_cast<uint32_t>(m_list.size()));
    for (const auto& e : m_list) {
        ar.U32(kEntryVersion);
        ar.I32(e->m_bNotOtpOnly);
        ar.Count(static_cast<uint32_t>(e->m_listAlternatives.size()));
        for (const std::string& a : e->m_listAlternatives) ar.String(a);
        ar.String(e->m_strChipName);
        ar.String(e->m_strDisplayName);
        ar.Time(e->m_tFileTime);
        ar.U32(static_cast<uint32_t>(e->m_listAltRecords.size()));
        for (const auto& [name, time] : e->m_listAltRecords) {
            ar.String(name);
            ar.U32(static_cast<uint32_t>(time));
        }
        ar.I32(e->m_bMajor);
    }
    // Rewritten only when the chip folder changed: most starts find the same list. A cache that
    // a start makes again when it cannot read it, so not synced: a first start does not wait on
    // the disk for it.
    return plat::WriteChangedFileAtomic(path, ar.data(), plat::Durability::kBuildProduct);
}

const CMCUShowInfo* CMCUShowList::FindMcuListEntry(const std::string& displayName) const {
    for (const auto& e : m_list)
        if (plat::IEquals(e->m_strDisplayName, displayName)) return e.get();
    return nullptr;
}

const CMCUShowInfo* CMCUShowList::FindMcuListEntryByChip(const std::string& chipName) const {
    for (const auto& e : m_list)
        if (plat::IEquals(e->m_strChipName, chipName)) return e.get();
    return nullptr;
}

std::string CMCUShowList::GetMcuListDisplayName(const std::string& chipName) const {
    const CMCUShowInfo* e = FindMcuListEntryByChip(chipName);
    return e ? e->m_strDisplayName : std::string();
}

int RefreshMcuShowList(CMCUShowList& list, const std::string& chipFolder, const std::string& listFile,
                       const McuListHost& host) {
    list.m_strFolder = chipFolder;
    if (list.m_strFolder.empty() || list.m_strFolder.back() != '/') list.m_strFolder += '/';
    if (list.Load(listFile) && !list.IsMcuShowListStale(host)) return 0;
    list.Clear();
    list.ScanFolder(host);
    list.DropHiddenChips();
    list.SortByDisplayName();
    return 1;
}

// ---------------------------------------------------------------- voice tables

int CMCUInVocTempl::LoadVoiceTemplateChips() {
    const char* name = "QX-VOICETEM.INI";
    std::vector<std::string> folders{"."};
    const char* voc = std::getenv("QXVOCBIN");
    for (const std::string& d : plat::SplitPathList(voc ? voc : "")) folders.push_back(d);
    m_strFile.clear();
    for (const std::string& d : folders)
        if (auto f = plat::FindNoCase(d, name); f && plat::FileExists(*f)) {
            m_strFile = *f;
            break;
        }
    if (m_strFile.empty()) return 0;
    for (int i = 0;; ++i) {
        std::string v = plat::ini::GetString(m_strFile, "TEMPLATE_INI", plat::StrPrintf("MCU%d", i), "", 260);
        if (v.empty()) break;
        v = plat::ToUpperAscii(v);
        m_map.emplace(v, v);
    }
    return 1;
}

int CMCUInVocTempl::HasVoiceTemplate(const std::string& chip) const {
    return m_map.count(plat::ToUpperAscii(chip)) ? 1 : 0;
}

std::string CMCUInVocTempl::FindVoiceTemplateBodyLine(const std::string& name) const {
    if (m_strFile.empty()) return {};
    std::ifstream in(m_strFile);
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!body) {
            body = plat::IEquals(plat::Trim(line), "[BODY]");
            continue;
        }
        if (!line.empty() && line[0] == '[') break;
        if (!line.empty() && line[0] == ';') continue;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        size_t end = line.find_first_of(" \t", start);
        if (plat::IEquals(line.substr(start, end == std::string::npos ? std::string::npos : end - start), name)) return line;
    }
    return {};
}

int LoadVMCUInfo(std::vector<VoiceMcuBody>& bodies, const std::string& programDir) {
    const auto file = plat::FindNoCase(programDir, chipinfo::kVoiceBodyFile);
    const std::optional<chipinfo::CountedLines> lines = file ? chipinfo::ReadBodyLines(*file) : std::nullopt;
    if (!lines) return 0;
    for (const std::string& v : lines->lines) {
        VoiceMcuBody b;
        std::vector<std::string> fields;
        std::stringstream ss(v);
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        if (fields.empty()) return 0;
        b.name = plat::Trim(fields[0]);
        for (size_t k = 0; k < 12 && k + 1 < fields.size(); ++k) {
            std::string f = plat::Trim(fields[k + 1]);
            uint32_t scale = 1;
            if (!f.empty() && (f.back() == 'K' || f.back() == 'k')) {
                scale = 1024;
                f.pop_back();
            }
            bool hex = plat::ToUpperAscii(f).find("0X") != std::string::npos;
            b.values[k] = static_cast<uint32_t>(std::strtoul(f.c_str(), nullptr, hex ? 16 : 10)) * scale;
        }
        bodies.push_back(b);
    }
    return lines->complete ? 1 : 0;
}

} // namespace shell
