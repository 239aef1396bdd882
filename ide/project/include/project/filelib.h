// The text file line cache: source files held as arrays of trimmed lines, so that the trace
// window shows the source line of every record without reading the file again. One instance for
// the program; entries stay until RemoveAll, also when the file changes on disk.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace project {

struct FILELIBENTRY {
    std::string key;                 // the path in lower case
    std::vector<std::string> lines;  // in order, spaces and tabs removed at both ends
    int uses = 0;                    // how often it was asked for; 1 after the first load
};

class CFileLib {
public:
    CFileLib();
    virtual ~CFileLib();
    CFileLib(const CFileLib&) = delete;
    CFileLib& operator=(const CFileLib&) = delete;

    // The entry of the file (owned by the cache), or null when it cannot be opened; nothing is
    // cached then, so the next call tries again. The path is compared without regard to case.
    const FILELIBENTRY* Load(const std::string& path);
    void RemoveAll();
    size_t Count() const { return map_.size(); }

private:
    std::unordered_map<std::string, std::unique_ptr<FILELIBENTRY>> map_;
};

// The program's one cache.
CFileLib& FileLib();

} // namespace project
