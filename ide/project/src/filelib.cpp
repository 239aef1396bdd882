/*
 * Keeps the trimmed lines of text files in memory, so a path is read from disk once and later
 * loads return the same entry. The map owns the entries, and the pointers handed out are valid
 * until RemoveAll or the end of the library.
 */
#include "project/filelib.h"

#include "platform/fs.h"
#include "platform/text.h"

namespace project {

CFileLib::CFileLib() { map_.reserve(1024); }

CFileLib::~CFileLib() { RemoveAll(); }

// Paths differing only in case share an entry. An unreadable file gives null and is not
// remembered, so a later call tries again.
const FILELIBENTRY* CFileLib::Load(const std::string& path) {
    std::string key = plat::ToLowerAscii(path);
    if (auto it = map_.find(key); it != map_.end()) {
        ++it->second->uses;
        return it->second.get();
    }
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return nullptr;
    auto entry = std::make_unique<FILELIBENTRY>();
    entry->key = key;
    std::string_view text = *bytes;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Text mode: a CR before the line feed belongs to the line end.
        if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        size_t last = line.find_last_not_of(" \t");
        entry->lines.emplace_back(first == std::string_view::npos ? std::string_view() : line.substr(first, last - first + 1));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    entry->uses = 1;
    // Taken before the move; the entry itself stays put when the map grows.
    const FILELIBENTRY* stored = entry.get();
    map_.emplace(std::move(key), std::move(entry));
    return stored;
}

void CFileLib::RemoveAll() { map_.clear(); }

CFileLib& FileLib() {
    static CFileLib lib;
    return lib;
}

} // namespace project
