// Linked into every test program. When the run names a parent folder in BL_TEST_RUNTIME_PARENT
// (ctest does), the program makes a runtime folder of its own in it, and a temporary folder inside
// that, before anything reads XDG_RUNTIME_DIR or TMPDIR: tests that run at the same time then never
// find each other's channel windows, locks or shared devices, nor the fixed-name files the tools
// keep in the private temporary folder. The programs a test starts inherit both; they go at exit.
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

void RemoveFolder() {
    // A forked child that exits leaves the folder to its parent.
    if (::getpid() != gOwner) return;
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
}

// Before the program's own static objects, which may read either variable.
[[gnu::constructor(101)]] void OwnRuntimeFolder() {
    const char* parent = std::getenv("BL_TEST_RUNTIME_PARENT");
    if (!parent || !*parent) return;
    if (std::snprintf(gFolder, sizeof gFolder, "%s/XXXXXX", parent) >= int(sizeof gFolder) || !::mkdtemp(gFolder)) {
        std::fprintf(stderr, "cannot make a runtime folder in %s: %s\n", parent, std::strerror(errno));
        std::exit(1);
    }
    char temp[sizeof gFolder + 8];
    std::snprintf(temp, sizeof temp, "%s/tmp", gFolder);
    if (::mkdir(temp, 0700) != 0) {
        std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", temp, std::strerror(errno));
        std::exit(1);
    }
    ::setenv("XDG_RUNTIME_DIR", gFolder, 1);
    ::setenv("TMPDIR", temp, 1);
    // A test program that another one starts shares its starter's folder.
    ::unsetenv("BL_TEST_RUNTIME_PARENT");
    gOwner = ::getpid();
    std::atexit(RemoveFolder);
}

} // namespace
