#include "voice/chipdesc.h"

#include <cstdlib>
#include <functional>

#include "chipinfo/bodylist.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace voice {

uint32_t ReadNumber(std::string_view text) {
    const std::string t = plat::ToUpperAscii(plat::Trim(text));
    const int base = t.find("0X") != std::string::npos ? 16 : 10;
    const unsigned long long v = std::strtoull(t.c_str(), nullptr, base);
    // A 32-bit conversion saturates where a wider one would wrap.
    if (!t.empty() && t[0] != '-' && v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

std::string NextField(std::string& rest, std::string_view delimiter) {
    rest = plat::Trim(rest);
    const size_t at = rest.find(delimiter);
    std::string field;
    if (at == std::string::npos) {
        field = rest;
        rest.clear();
    } else {
        field = plat::Trim(rest.substr(0, at));
        rest = plat::Trim(rest.substr(at + delimiter.size()));
    }
    return field;
}

std::string EntryHeadName(std::string_view entry) {
    const size_t slash = entry.find('/');
    return plat::Trim(slash == std::string_view::npos ? entry : entry.substr(0, slash));
}

const VoiceCompressTable* VoiceCompression::GetTable(int i) const {
    return i >= 0 && i < int(m_arrTables.size()) ? m_arrTables[size_t(i)] : nullptr;
}

uint16_t VoiceCompressionGroup::GetId(int i) const {
    return i >= 0 && i < Count() ? members[size_t(i)]->m_wId : 0;
}
std::string VoiceCompressionGroup::GetName(int i) const {
    return i >= 0 && i < Count() ? members[size_t(i)]->m_strName : std::string();
}
uint16_t VoiceCompressionGroup::FindIdByName(std::string_view name) const {
    for (const VoiceCompression* c : members)
        if (plat::IEquals(c->m_strName, name)) return c->m_wId;
    return 0;
}
std::string VoiceCompressionGroup::FindNameById(uint16_t id) const {
    const VoiceCompression* c = FindById(id);
    return c ? c->m_strName : std::string();
}
const VoiceCompression* VoiceCompressionGroup::FindById(uint16_t id) const {
    for (const VoiceCompression* c : members)
        if (c->m_wId == id) return c;
    return nullptr;
}

uint32_t VoiceBody::GetDefaultFreq() const {
    if (!m_pFreqList) return 0;
    if (m_pFreqList->m_bSelectable) return m_pFreqList->At(0);
    return m_pFreqList->m_dwFixed;
}
uint32_t VoiceBody::GetDefaultFlashSize() const {
    if (m_bFixedFlash) return m_dwFlashSize;
    return m_pFlashList ? m_pFlashList->At(0) : 0;
}
uint16_t VoiceBody::GetDefaultEncodeType() const { return m_pCompressions ? m_pCompressions->GetId(0) : 0; }
std::string VoiceBody::GetLibraryName(uint16_t id) const {
    if (!m_pLibraries) return {};
    if (auto it = m_pLibraries->find(id); it != m_pLibraries->end()) return it->second;
    if (auto it = m_pLibraries->find(255); it != m_pLibraries->end()) return it->second;
    return {};
}

namespace {

constexpr size_t kValueChars = 512;

// Exists as the description's readers test it: a file or a folder, and a path below 260 characters.
bool Exists(const std::string& path) {
    return path.size() < 260 && (plat::FileExists(path) || plat::DirectoryExists(path));
}

// A numbered reference into a list of `count` items: 1 to count (0 allowed when zeroOk).
bool InRange(uint32_t n, size_t count, bool zeroOk = false) { return (zeroOk || n >= 1) && n <= count; }

uint32_t TimesK(const std::string& field) {
    uint32_t v = ReadNumber(field);
    if (plat::ToUpperAscii(field).find('K') != std::string::npos) v *= 1024;
    return v;
}

} // namespace

void CVoiceMcuInfo::Clear() {
    m_arrBodies.clear();
    m_arrGroups.clear();
    m_arrCompressions.clear();
    m_arrTables.clear();
    m_arrFlashLists.clear();
    m_arrFreqLists.clear();
    m_arrLibraries.clear();
}

bool CVoiceMcuInfo::Load() {
    const std::string file = plat::JoinPath(m_toolDir, chipinfo::kVoiceBodyFile);
    if (!plat::FileExists(file)) return false;
    Clear();
    plat::IniFile ini;
    ini.Load(file);
    auto section = [&](const char* name, const char* countKey, bool decimalCount, const char* itemKey,
                       const std::function<bool(int, std::string)>& item) {
        chipinfo::CountedLines list =
            chipinfo::ReadCountedLines(ini, name, countKey, itemKey, decimalCount ? nullptr : ReadNumber);
        for (size_t n = 0; n < list.lines.size(); ++n)
            if (!item(int(n + 1), std::move(list.lines[n]))) return false;
        return list.complete;
    };
    const std::string tableDir = plat::JoinPath(m_toolDir, "CompressTable");
    auto tables = [&](int n, std::string v) {
        auto t = std::make_unique<VoiceCompressTable>();
        t->m_nIndex = n - 1;
        t->m_strName = NextField(v);
        const std::string path = plat::JoinPath(tableDir, t->m_strName);
        auto bytes = plat::FindNoCase(tableDir, t->m_strName) ? plat::ReadFileBytes(*plat::FindNoCase(tableDir, t->m_strName))
                                                               : plat::ReadFileBytes(path);
        if (!bytes) return false;
        t->m_nLength = static_cast<int>(bytes->size());
        m_arrTables.push_back(std::move(t));
        return true;
    };
    auto compressions = [&](int, std::string v) {
        auto c = std::make_unique<VoiceCompression>();
        c->m_wId = static_cast<uint16_t>(ReadNumber(NextField(v)));
        c->m_strName = NextField(v);
        c->m_strEncoder = NextField(v);
        const uint32_t count = ReadNumber(NextField(v));
        if (count > 10) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t t = ReadNumber(NextField(v));
            if (!InRange(t, m_arrTables.size())) return false;
            c->m_arrTables.push_back(m_arrTables[t - 1].get());
        }
        m_arrCompressions.push_back(std::move(c));
        return true;
    };
    auto groups = [&](int, std::string v) {
        auto g = std::make_unique<VoiceCompressionGroup>();
        const uint32_t count = ReadNumber(NextField(v));
        if (count == 0 || count > m_arrCompressions.size()) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t c = ReadNumber(NextField(v));
            if (!InRange(c, m_arrCompressions.size())) return false;
            g->members.push_back(m_arrCompressions[c - 1].get());
        }
        m_arrGroups.push_back(std::move(g));
        return true;
    };
    auto flashes = [&](int, std::string v) {
        auto f = std::make_unique<VoiceFlashList>();
        const uint32_t count = ReadNumber(NextField(v));
        if (count == 0) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t size = ReadNumber(NextField(v)) * 1024u;
            if (size == 0) return false;
            f->sizes.push_back(size);
        }
        m_arrFlashLists.push_back(std::move(f));
        return true;
    };
    auto freqs = [&](int, std::string v) {
        auto f = std::make_unique<VoiceFreqList>();
        f->m_bSelectable = (ReadNumber(NextField(v)) & 0xFFFF) == 1;
        f->m_dwFixed = ReadNumber(NextField(v));
        const uint32_t count = ReadNumber(NextField(v));
        if (f->m_dwFixed == 0 && count == 0) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t hz = ReadNumber(NextField(v));
            if (hz == 0) return false;
            f->m_arrFreqs.push_back(hz);
        }
        m_arrFreqLists.push_back(std::move(f));
        return true;
    };
    auto libraries = [&](int, std::string v) {
        auto map = std::make_unique<VoiceLibraryMap>();
        for (;;) {
            const uint16_t id = static_cast<uint16_t>(ReadNumber(NextField(v)));
            std::string name = NextField(v);
            if (id == 0 && name.empty()) break;
            map->emplace(id, std::move(name));  // the first pair for an id wins
        }
        m_arrLibraries.push_back(std::move(map));
        return true;
    };
    const std::string hedDir = plat::JoinPath(m_toolDir, "HEDFile");
    auto bodies = [&](int n, std::string v) {
        v = plat::ToUpperAscii(v);
        auto b = std::make_unique<VoiceBody>();
        b->m_nIndex = n;
        b->m_strName = NextField(v);
        b->m_bDownload = ReadNumber(NextField(v)) == 1;
        b->m_dwPromSize = ReadNumber(NextField(v));
        b->m_dwFlashSize = TimesK(NextField(v));
        b->m_dwVromEnd = TimesK(NextField(v));
        const uint32_t flash = ReadNumber(NextField(v));
        if (!InRange(flash, m_arrFlashLists.size(), true)) return false;
        b->m_bFixedFlash = flash == 0;
        b->m_pFlashList = flash ? m_arrFlashLists[flash - 1].get() : nullptr;
        const uint32_t freq = ReadNumber(NextField(v));
        if (!InRange(freq, m_arrFreqLists.size())) return false;
        b->m_pFreqList = m_arrFreqLists[freq - 1].get();
        NextField(v);
        const uint32_t group = ReadNumber(NextField(v));
        if (!InRange(group, m_arrGroups.size())) return false;
        b->m_pCompressions = m_arrGroups[group - 1].get();
        b->m_bNoEncodeTypeChoice = ReadNumber(NextField(v)) == 1;
        const uint32_t hed = ReadNumber(NextField(v));
        b->m_strHedFile = ini.GetString("HEDFile", plat::StrPrintf("file%u", hed), "", kValueChars);
        const std::string hedPath = plat::JoinPath(hedDir, b->m_strHedFile);
        if (!Exists(hedPath) && !(b->m_strHedFile.size() && plat::FindNoCase(hedDir, b->m_strHedFile))) return false;
        const uint32_t lib = ReadNumber(NextField(v));
        if (!InRange(lib, m_arrLibraries.size())) return false;
        b->m_pLibraries = m_arrLibraries[lib - 1].get();
        m_arrBodies.push_back(std::move(b));
        return true;
    };
    auto options = [&](int, std::string v) {
        VoiceBody* previous = nullptr;
        while (!v.empty()) {
            const std::string name = NextField(v, "/");
            VoiceBody* body = const_cast<VoiceBody*>(FindBody(name));
            if (!body) return false;
            if (previous) {
                if (body->m_dwPromSize != previous->m_dwPromSize || body->m_dwFlashSize != previous->m_dwFlashSize ||
                    body->m_dwVromEnd != previous->m_dwVromEnd || body->m_pFlashList != previous->m_pFlashList)
                    return false;
                // A body named twice would close its group into a ring.
                for (const VoiceBody* p = body; p; p = p->m_pNextVariant)
                    if (p == previous) return false;
                previous->m_pNextVariant = body;
                body->m_bVariant = true;
            }
            previous = body;
        }
        return true;
    };
    return section("CompressionTable", "comptcount", false, "compt", tables) &&
           section("Compression", "compcount", false, "comp", compressions) &&
           section("CompressionGroup", "compgcount", false, "compg", groups) &&
           section("Flash", "flashcount", false, "flash", flashes) &&
           section("SysFreq", "freqcount", false, "freq", freqs) &&
           section("Library", "libcount", true, "lib", libraries) &&
           section("Body", "count", true, "body", bodies) && section("Option", "optcount", true, "opt", options);
}

const VoiceBody* CVoiceMcuInfo::FindBody(std::string_view name) const {
    for (const auto& b : m_arrBodies)
        if (plat::IEquals(b->m_strName, name)) return b.get();
    return nullptr;
}

const VoiceBody* CVoiceMcuInfo::GetBody(int i) const {
    return i >= 0 && i < GetBodyCount() ? m_arrBodies[size_t(i)].get() : nullptr;
}

int CVoiceMcuInfo::GetChoiceCount() const {
    int n = 0;
    for (const auto& b : m_arrBodies) n += b->m_bVariant ? 0 : 1;
    return n;
}

std::vector<std::string> CVoiceMcuInfo::BodyEntries() const {
    std::vector<std::string> entries;
    for (const auto& b : m_arrBodies) {
        if (b->m_bVariant) continue;
        std::string text = b->m_strName;
        for (const VoiceBody* v = b->m_pNextVariant; v; v = v->m_pNextVariant) text += "/" + v->m_strName;
        entries.push_back(std::move(text));
    }
    return entries;
}

} // namespace voice
