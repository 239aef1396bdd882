// Linked into every test program. When the run names a parent folder in BL_TEST_RUNTIME_PARENT
// (ctest does), the program makes a runtime folder of its own there, and a temporary folder beside
// it, before anything reads XDG_RUNTIME_DIR or TMPDIR: tests that run at the same time then never
// find each other's channel windows, locks or shared devices, nor the fixed-name files the tools
// keep in the private temporary folder. The programs a test starts inherit both; they go at exit.
// The settings and desktop data folders are the program's own too, so that no test writes into the real
// user's settings (a test that needs a particular one still sets XDG_CONFIG_HOME itself).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Plain storage: the constructor below may run before the program's other static objects.
char gFolder[4096];
pid_t gOwner;

void RemoveFolders() {
    // A forked child that exits leaves the folders to its parent.
    if (::getpid() != gOwner) return;
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
    std::filesystem::remove_all(std::string(gFolder) + ".tmp", ec);
    std::filesystem::remove_all(std::string(gFolder) + ".config", ec);
    std::filesystem::remove_all(std::string(gFolder) + ".data", ec);
}

// Before the program's own static objects, which may read either variable.
[[gnu::constructor(101)]] void OwnRuntimeFolder() {
    const char* parent = std::getenv("BL_TEST_RUNTIME_PARENT");
    if (!parent || !*parent) return;
    if (std::snprintf(gFolder, sizeof gFolder, "%s/XXXXXX", parent) >= int(sizeof gFolder) ||
        !::mkdtemp(gFolder)) {
        std::fprintf(stderr, "cannot make a runtime folder in %s: %s\n", parent, std::strerror(errno));
        std::exit(1);
    }
    // Searchable by all, as the system's temporary folder is: a test that opens a folder of its own
    // to another user's process (a peer refused by its credentials) needs the way to it open.
    char temp[sizeof gFolder + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", gFolder);
    if (::mkdir(temp, 0700) != 0 || ::chmod(temp, 0711) != 0) {
        std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", temp, std::strerror(errno));
        ::rmdir(gFolder);
        std::exit(1);
    }
    char config[sizeof gFolder + 8];
    std::snprintf(config, sizeof config, "%s.config", gFolder);
    if (::mkdir(config, 0700) != 0) {
        std::fprintf(stderr, "cannot make a settings folder %s: %s\n", config, std::strerror(errno));
        ::rmdir(temp);
        ::rmdir(gFolder);
        std::exit(1);
    }
    ::setenv("XDG_RUNTIME_DIR", gFolder, 1);
    ::setenv("XDG_CONFIG_HOME", config, 1);
    // The desktop's data (the project file type an IDE start registers) goes with the test too; the
    // folder is made by whoever writes there first.
    char data[sizeof gFolder + 8];
    std::snprintf(data, sizeof data, "%s.data", gFolder);
    ::setenv("XDG_DATA_HOME", data, 1);
    ::setenv("TMPDIR", temp, 1);
    // A test program that another one starts shares its starter's folders.
    ::unsetenv("BL_TEST_RUNTIME_PARENT");
    gOwner = ::getpid();
    std::atexit(RemoveFolders);
}

} // namespace
