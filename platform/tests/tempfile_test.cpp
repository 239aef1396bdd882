#include "platform/tempfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/fs.h"
#include "platform/paths.h"
#include "testing/tempdir.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& p) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

// Matches a name against a pattern: 'h' a lower-case hex digit, 'H' an upper-case one, '?' any
// character, anything else itself.
bool HasForm(std::string_view name, std::string_view pattern) {
    if (name.size() != pattern.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i], p = pattern[i];
        bool ok = p == '?' || (p == 'h' && std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c)) ||
                  (p == 'H' && std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)) || p == c;
        if (!ok) return false;
    }
    return true;
}

// TMPDIR and XDG_RUNTIME_DIR point into a fresh folder for each test and are restored after.
class TempEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto* v : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            const char* s = std::getenv(v);
            saved_.push_back(s ? std::optional<std::string>(s) : std::nullopt);
        }
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override {
        const char* names[] = {"TMPDIR", "XDG_RUNTIME_DIR"};
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
            else ::unsetenv(names[i]);
        }
    }
    std::string PrivateName() const { return dir_ / ("benchline-" + std::to_string(::geteuid())); }

    bltest::TempDir dir_;
    std::vector<std::optional<std::string>> saved_;
};

} // namespace

TEST_F(TempEnv, TempDirectoryFollowsTmpdir) {
    EXPECT_EQ(TempDirectory(), dir_.path());
    ::setenv("TMPDIR", (dir_.path() + "//").c_str(), 1);
    EXPECT_EQ(TempDirectory(), dir_.path());
    for (auto bad : {"", "relative/dir", "/no/such/folder/here"}) {
        ::setenv("TMPDIR", bad, 1);
        EXPECT_EQ(TempDirectory(), "/tmp") << bad;
    }
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TempDirectory(), "/tmp");
}

TEST_F(TempEnv, UniqueUnderParallelCreation) {
    constexpr int kThreads = 8, kEach = 40;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(CreateTempFile("~res", ".out"));
                made[t].push_back(CreateGuidTempFile("tmp"));
                made[t].push_back(CreateTempFileName("~cfg"));
                made[t].push_back(CreateTempDirectory("bld"));
            }
        });
    }
    for (auto& th : threads) th.join();

    const char* forms[] = {"~res??????.out", "tmp00hh00hh00hh00hh00hh00hh00hh00hh.tmp", "~cfHHHH.tmp",
                           "bld??????"};
    std::set<std::string> names;
    for (auto& list : made) {
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string& p = list[i];
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(fs::path(p).parent_path(), dir_.path());
            std::string name = fs::path(p).filename();
            EXPECT_TRUE(HasForm(name, forms[i % 4])) << name;
            names.insert(p);
        }
    }
    EXPECT_EQ(names.size(), size_t{kThreads * kEach * 4});
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir_.path()), {})), names.size());
    for (auto& p : names) {
        if (fs::path(p).filename().string().rfind("bld", 0) == 0) EXPECT_EQ(ModeOf(p), 0700u);
        else EXPECT_EQ(ModeOf(p), 0600u) << p;
    }
}

TEST_F(TempEnv, GeneratedNamesRefuseBadParts) {
    bltest::TempDir other;
    EXPECT_EQ(fs::path(CreateTempFile("", "", other.path())).parent_path(), other.path());
    EXPECT_EQ(fs::path(CreateTempFileName("", other.path())).filename().string().size(), 8u);
    EXPECT_EQ(fs::path(CreateTempFileName("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\x85\xB8", other.path()))
                  .filename().string().size(),
              9u + 8u) << "three whole characters of the prefix";
    for (auto bad : {"a/b", "..", "x\\y", "../up"}) {
        EXPECT_EQ(CreateTempFile(bad), "") << bad;
        EXPECT_EQ(CreateTempFile("ok", bad), "") << bad;
        EXPECT_EQ(CreateGuidTempFile(bad), "") << bad;
        EXPECT_EQ(CreateTempFileName(bad), "") << bad;
        EXPECT_EQ(CreateTempDirectory(bad), "") << bad;
    }
    // Only the folder `other` (made under TMPDIR) is there: no bad name left a file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 1);
    EXPECT_EQ(CreateTempFile("x", "", dir_ / "missing"), "");
}

TEST_F(TempEnv, TempFileRemovedAfterUse) {
    std::string kept, gone, moved;
    {
        TempFile a;
        ASSERT_TRUE(a.Create("~cfg", ".ini"));
        gone = a.path();
        EXPECT_TRUE(FileExists(gone));

        TempFile b;
        ASSERT_TRUE(b.CreateGuid("hex"));
        kept = b.Release();
        EXPECT_TRUE(b.empty());

        TempFile c;
        ASSERT_TRUE(c.Create("m"));
        moved = c.path();
        TempFile d(std::move(c));
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(d.path(), moved);

        TempFile e(CreateTempFileName("tmp"));
        ::unlink(e.path().c_str());  // the user of the file removed it already
        TempFile f;
        ASSERT_TRUE(f.Create("r"));
        std::string first = f.path();
        ASSERT_TRUE(f.Create("r"));
        EXPECT_FALSE(FileExists(first)) << "a second Create gives up the first file";
    }
    EXPECT_FALSE(FileExists(gone));
    EXPECT_FALSE(FileExists(moved));
    EXPECT_TRUE(FileExists(kept));
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir_.path())) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<std::string>{kept});
}

TEST_F(TempEnv, PrivateFolderIsMadeWithMode0700) {
    mode_t old = ::umask(0277);  // a umask that would take the owner's bits
    std::string dir = PrivateTempDirectory();
    ::umask(old);
    EXPECT_EQ(dir, PrivateName());
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(PrivateTempDirectory(), dir);
    for (auto bad : {"", "../x", "a/b", "a\\b", ".."}) EXPECT_EQ(PrivateTempPath(bad), "") << bad;
}

// A fixed name is this process's own: it lies in a folder of the process inside the private one,
// and a folder that an ended process left there goes when the next one is made.
TEST_F(TempEnv, FixedNamesLieInAFolderOfTheProcess) {
    const std::string dir = PrivateTempDirectory();
    ASSERT_FALSE(dir.empty());
    const std::string left = dir + "/p999999999-123", alive = dir + "/p1-123",
                      earlier = dir + "/p" + std::to_string(::getpid()) + "-1";
    ASSERT_TRUE(MakeDirectories(left, 0700));
    ASSERT_TRUE(WriteFileAtomic(left + "/spc.tmp", "old"));
    ASSERT_TRUE(MakeDirectories(alive, 0700));
    ASSERT_TRUE(MakeDirectories(earlier, 0700));
    const std::string own = ProcessTempDirectory();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(DirOf(own), dir);
    EXPECT_TRUE(FileNameOf(own).starts_with("p" + std::to_string(::getpid()) + "-")) << own;
    EXPECT_EQ(ModeOf(own), 0700u);
    EXPECT_EQ(PrivateTempPath("~SIP_COM.ini"), own + "/~SIP_COM.ini");
    EXPECT_EQ(PrivateTempPath("spc.tmp"), own + "/spc.tmp");
    EXPECT_EQ(ProcessTempDirectory(), own);
    EXPECT_FALSE(fs::exists(left)) << "an ended process's folder is removed";
    EXPECT_TRUE(fs::exists(alive)) << "a running process's folder stays";
    EXPECT_FALSE(fs::exists(earlier)) << "an earlier process of the same pid is gone";
    // Taken away under it, it is made again.
    fs::remove_all(own);
    const std::string again = ProcessTempDirectory();
    EXPECT_FALSE(again.empty());
    EXPECT_TRUE(DirectoryExists(again));
}

TEST_F(TempEnv, PrivateFolderOfWrongKindIsRefused) {
    const std::string target = dir_ / "elsewhere";
    fs::create_directory(target);
    ::chmod(target.c_str(), 0700);
    auto folderWithMode = [](const std::string& p, mode_t mode) {
        ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"mode 0755", [&](const std::string& p) { folderWithMode(p, 0755); }},
        {"mode 0750", [&](const std::string& p) { folderWithMode(p, 0750); }},
        {"mode 0500", [&](const std::string& p) { folderWithMode(p, 0500); }},
        {"mode 01700", [&](const std::string& p) { folderWithMode(p, 01700); }},
        {"a file", [](const std::string& p) { ASSERT_TRUE(WriteFileAtomic(p, "x")); }},
        {"a link to a 0700 folder",
         [&](const std::string& p) { ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = PrivateName();
        fs::remove(p);
        c.make(p);
        unsigned before = ModeOf(p);
        EXPECT_EQ(PrivateTempDirectory(), "");
        EXPECT_EQ(PrivateTempPath("spc.tmp"), "");
        EXPECT_EQ(RuntimeDirectory(), "");
        EXPECT_EQ(ModeOf(p), before) << "a refused folder is left as it was";
        fs::remove(p);
    }
}

TEST_F(TempEnv, PrivateFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a folder to another user";
    const std::string p = PrivateName();
    ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrivateTempDirectory(), "");
}

TEST_F(TempEnv, RuntimeFolder) {
    // Without XDG_RUNTIME_DIR (or with one that is unusable) the private temporary folder.
    EXPECT_EQ(RuntimeDirectory(), PrivateName());
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "missing").c_str(), 1);
    EXPECT_EQ(RuntimeDirectory(), PrivateName());

    const std::string run = dir_ / "run";
    fs::create_directory(run);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    EXPECT_EQ(RuntimeDirectory(), run + "/benchline");
    EXPECT_EQ(ModeOf(run + "/benchline"), 0700u);

    ::chmod((run + "/benchline").c_str(), 0711);
    EXPECT_EQ(RuntimeDirectory(), "") << "a wrong mode is refused, not replaced by another folder";
}
