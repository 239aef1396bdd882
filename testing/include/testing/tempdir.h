// A fresh temporary folder per test, removed with its contents afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bltest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes a file below the folder (creating sub-folders) and returns its full path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Reads a file below the folder (or an absolute path); empty when missing.
    std::string Read(std::string_view name) const;

private:
    std::string path_;
};

// The number of entries of a folder, "." and ".." not counted; 0 when it cannot be read.
size_t EntryCount(const std::string& folder);

// The folder of the built deliverables.
std::string BinDir();

} // namespace bltest
