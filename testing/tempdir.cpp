/*
 * Gives a test a folder of its own that goes when the object does, with helpers to write and read
 * files in it.
 */
#include "testing/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bltest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/bltest.XXXXXX";
    // The call replaces the six X in place, so it needs the string's own buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken its own rights to the folder away, and the removal would then fail.
    // Errors are swallowed, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / std::string(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

// An absolute name is read as it stands. A missing file gives an empty string, just as an empty
// file does.
std::string TempDir::Read(std::string_view name) const {
    std::string n(name);
    std::ifstream f(n.size() && n[0] == '/' ? n : path_ + "/" + n, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Counts direct entries only, subfolders included; a missing folder gives 0.
size_t EntryCount(const std::string& folder) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

std::string BinDir() {
#ifdef BL_BIN_DIR
    return BL_BIN_DIR;
#else
    const char* b = std::getenv("BL_BIN_DIR");
    return b ? b : "build/bin";
#endif
}

} // namespace bltest
