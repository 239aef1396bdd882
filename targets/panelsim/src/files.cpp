#include "files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/fs.h"

namespace panelsim {

namespace fs = std::filesystem;

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder + "/" + name;
}

std::string BaseName(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string FolderOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

bool SamePath(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string CopyPattern(const std::string& from, const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
        return {};
    std::error_code ec;
    const std::string to = JoinPath(folder, name);
    // The file already where it goes, under another spelling of its path: nothing to copy.
    if (fs::equivalent(from, to, ec)) return {};
    ec.clear();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? ec.message() : std::string();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    // Through a file of this write's own beside it, renamed into place.
    return plat::WriteFileAtomic(path, bytes);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A panel picture larger than this is no drawing of a real panel; refusing it keeps a damaged
// panel file from asking for gigabytes.
bool PictureSizeOk(int width, int height) { return width > 0 && height > 0 && width <= 8192 && height <= 8192; }

} // namespace panelsim

namespace panelsim {

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace panelsim
