#include "platform/sync.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/fs.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace plat;

namespace {

// Every test uses its own runtime folder so that runs never meet.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
    bltest::TempDir dir_;
};

} // namespace

TEST_F(SyncTest, NamesMustBePlain) {
    NamedMutex m;
    for (const char* bad : {"", "..", "a/b", "a\\b"}) EXPECT_FALSE(m.Open(bad)) << bad;
    EXPECT_TRUE(m.Open("Mutex_For_ShareMemory"));
    SharedMemory s;
    EXPECT_FALSE(s.Open("../x", 16));
    EXPECT_FALSE(s.Open("ok", 0));
}

TEST_F(SyncTest, ExcludesOtherHoldersAndIsReentrant) {
    NamedMutex a("MutexToOpenDevice"), b("MutexToOpenDevice");
    ASSERT_EQ(a.Lock(0), NamedMutex::Wait::Acquired);
    ASSERT_EQ(a.Lock(0), NamedMutex::Wait::Acquired);  // same thread again
    NamedMutex::Wait other{};
    std::thread([&] { other = b.Lock(30); }).join();
    EXPECT_EQ(other, NamedMutex::Wait::Timeout);
    a.Unlock();
    std::thread([&] { other = b.Lock(0); }).join();
    EXPECT_EQ(other, NamedMutex::Wait::Timeout) << "one Unlock per Acquired";
    a.Unlock();
    std::thread([&] {
        other = b.Lock(0);
        b.Unlock();
    }).join();
    EXPECT_EQ(other, NamedMutex::Wait::Acquired);
}

// A folder's lock is the same for every spelling of its path and every runtime folder, and it
// leaves the folder as it was.
TEST_F(SyncTest, AFolderLockIsTheFoldersWhateverTheRuntimeFolder) {
    bltest::TempDir out;
    plat::MakeDirectories(out / "sub");
    NamedMutex a;
    ASSERT_TRUE(a.OpenFolder(out.path()));
    ASSERT_EQ(a.Lock(0), NamedMutex::Wait::Acquired);
    setenv("XDG_RUNTIME_DIR", (dir_ / "other").c_str(), 1);
    for (const std::string& spelling : {out.path() + "/", out.path() + "/sub/.."}) {
        NamedMutex b;
        ASSERT_TRUE(b.OpenFolder(spelling));
        NamedMutex::Wait other{};
        std::thread([&] { other = b.Lock(20); }).join();
        EXPECT_EQ(other, NamedMutex::Wait::Timeout) << spelling;
    }
    NamedMutex c;
    ASSERT_TRUE(c.OpenFolder(out / "sub"));
    NamedMutex::Wait sub{};
    std::thread([&] {
        sub = c.Lock(0);
        c.Unlock();
    }).join();
    EXPECT_EQ(sub, NamedMutex::Wait::Acquired) << "another folder has a lock of its own";
    a.Unlock();
    size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(out.path()); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1u);  // only "sub"
    EXPECT_FALSE(NamedMutex().OpenFolder(out / "missing"));
}

TEST_F(SyncTest, DeadOwnerReleasesTheLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        NamedMutex m("held");
        if (m.Lock(0) != NamedMutex::Wait::Acquired) _exit(2);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        pause();  // killed while holding the lock
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    NamedMutex m("held");
    EXPECT_EQ(m.Lock(20), NamedMutex::Wait::Timeout);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(m.Lock(2000), NamedMutex::Wait::Acquired);
    close(ready[0]);
    close(ready[1]);
}

// A block of one runtime folder is not another's: neither sees the other's bytes, and removing one
// leaves the other.
TEST_F(SyncTest, SharedMemoryIsTheRuntimeFoldersOwn) {
    const std::string name = "test-folders-" + std::to_string(getpid());
    bltest::TempDir other;
    SharedMemory a, b;
    ASSERT_TRUE(a.Open(name, 16));
    std::memcpy(a.data(), "first", 6);
    {
        bltest::ScopedEnv there("XDG_RUNTIME_DIR", other.path().c_str());
        ASSERT_TRUE(b.Open(name, 16));
        EXPECT_TRUE(b.created());
        EXPECT_EQ(static_cast<const char*>(b.data())[0], 0);
        EXPECT_TRUE(SharedMemory::Remove(name));
    }
    SharedMemory again;
    ASSERT_TRUE(again.Open(name, 16));
    EXPECT_FALSE(again.created());
    EXPECT_STREQ(static_cast<const char*>(again.data()), "first");
    EXPECT_TRUE(SharedMemory::Remove(name));
}

TEST_F(SyncTest, SharedMemorySeenAcrossProcesses) {
    std::string name = "test-" + std::to_string(getpid());
    SharedMemory::Remove(name);
    SharedMemory s;
    ASSERT_TRUE(s.Open(name, 1024));
    EXPECT_TRUE(s.created());
    auto* p = static_cast<unsigned char*>(s.data());
    EXPECT_EQ(p[1023], 0);
    pid_t pid = fork();
    if (pid == 0) {
        SharedMemory c;
        if (!c.Open(name, 1024) || c.created()) _exit(2);
        std::memcpy(c.data(), "child", 6);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(p), "child");
    EXPECT_TRUE(SharedMemory::Remove(name));
}

namespace {

bool ObjectExists(const std::string& object) {
    int fd = shm_open(object.c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

bool g_sawFresh = false;
void Note(void* data, size_t, bool fresh) {
    g_sawFresh = fresh;
    if (fresh) std::memcpy(data, "init", 5);
}

} // namespace

TEST_F(SyncTest, SharedSectionLivesWhileOneUserHasIt) {
    std::string object = SharedSection::ObjectName("sec");
    ASSERT_FALSE(object.empty());
    SharedSection a, b;
    ASSERT_TRUE(a.Open("sec", 64, Note));
    EXPECT_TRUE(g_sawFresh);
    ASSERT_TRUE(b.Open("sec", 64, Note));
    EXPECT_FALSE(g_sawFresh) << "a second user finds the block laid out";
    EXPECT_STREQ(static_cast<char*>(b.data()), "init");
    std::memcpy(a.data(), "both", 5);
    EXPECT_STREQ(static_cast<char*>(b.data()), "both");
    a.Close();
    EXPECT_TRUE(ObjectExists(object));
    b.Close();
    EXPECT_FALSE(ObjectExists(object)) << "the last user removes the block";
    EXPECT_FALSE(FileExists(dir_.path() + "/benchline/sec.users"));
}

TEST_F(SyncTest, SharedSectionOfDeadUsersStartsAfresh) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        SharedSection s;
        if (!s.Open("sec", 64, Note)) _exit(2);
        std::memcpy(s.data(), "dead", 5);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        pause();  // killed while it has the block
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(ObjectExists(SharedSection::ObjectName("sec"))) << "left behind by the dead";
    SharedSection s;
    ASSERT_TRUE(s.Open("sec", 64, Note));
    EXPECT_TRUE(g_sawFresh);
    EXPECT_STREQ(static_cast<char*>(s.data()), "init");
    s.Close();
    EXPECT_FALSE(ObjectExists(SharedSection::ObjectName("sec")));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(SyncTest, SharedSectionsOfOtherRuntimeFoldersNeverMeet) {
    std::string here = SharedSection::ObjectName("sec");
    bltest::TempDir other;
    setenv("XDG_RUNTIME_DIR", other.path().c_str(), 1);
    EXPECT_NE(SharedSection::ObjectName("sec"), here);
    EXPECT_EQ(SharedSection::ObjectName("a/b"), "");
}

namespace {

// The developer's traces reach standard error only with the debug setting.
TEST(DebugOutput, OnlyWithTheDebugSetting) {
    struct Case {
        const char* value;  // nullptr: unset
        std::string err;
    } cases[] = {{nullptr, ""}, {"", ""}, {"0", ""}, {"1", "VxD connect error!\n"}, {"yes", "VxD connect error!\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        bltest::ScopedEnv debug("QXDEBUG", c.value);
        ::testing::internal::CaptureStderr();
        plat::DebugOutput("VxD connect error!");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    }
}

} // namespace
