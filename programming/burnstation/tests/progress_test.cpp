// The "Live Update" copy: the chunks it reads, what it keeps, and that a cut stream, a failing
// read or write and a cancel leave no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "burnstation/progress.h"
#include "platform/fs.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i * 7 + 3);
    return s;
}

// A target in memory that can be told to fail its n-th write.
struct MemoryTarget : CopyTarget {
    std::string bytes;
    std::vector<size_t> writes;
    int failAt = -1;
    bool committed = false, aborted = false;
    bool Write(std::string_view b) override {
        if (int(writes.size()) == failAt) return false;
        writes.push_back(b.size());
        bytes.append(b);
        return true;
    }
    bool Commit() override { return committed = true; }
    void Abort() override { aborted = true; }
};

TEST(WriterUpdateCopy, CopiesInChunksOfTenThousandAndShowsTheShare) {
    const std::string data = Pattern(25000);
    MemoryTarget target;
    CUpdateDlg copy = CUpdateDlg::OverBytes(data, &target);
    std::vector<std::pair<int, std::string>> shown;
    EXPECT_EQ(copy.Run([&] { shown.emplace_back(copy.position, copy.sizeText); }), CUpdateDlg::kOk);
    EXPECT_EQ(target.writes, (std::vector<size_t>{10000, 10000, 5000}));
    EXPECT_EQ(target.bytes, data);
    EXPECT_TRUE(target.committed);
    EXPECT_FALSE(target.aborted);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(40, std::string("0.01MB/0.02MB")));
    EXPECT_EQ(shown[2].first, 100);
}

TEST(WriterUpdateCopy, AFileBelowOneHundredBytesAndAnEmptyOne) {
    struct Case {
        size_t size;
        int position;
    };
    for (const Case c : {Case{40, 100}, Case{0, 0}}) {
        const std::string data = Pattern(c.size);
        MemoryTarget target;
        CUpdateDlg copy = CUpdateDlg::OverBytes(data, &target);
        EXPECT_EQ(copy.Run(), CUpdateDlg::kOk) << c.size;
        EXPECT_EQ(copy.position, c.position) << c.size;
        EXPECT_EQ(target.bytes, data);
    }
}

TEST(WriterUpdateCopy, ACancelStopsAfterTheChunkAndKeepsNothing) {
    const std::string data = Pattern(35000);
    MemoryTarget target;
    CUpdateDlg copy = CUpdateDlg::OverBytes(data, &target);
    EXPECT_EQ(copy.Run([&] { copy.cancel = true; }), CUpdateDlg::kCancel);
    EXPECT_EQ(target.writes, std::vector<size_t>{10000});
    EXPECT_TRUE(target.aborted);
    EXPECT_FALSE(target.committed);
}

TEST(WriterUpdateCopy, ACutStreamAFailedReadOrWriteKeepsNoFile) {
    const bltest::TempDir dir;
    const std::string data = Pattern(25000);
    struct Case {
        const char* what;
        uint64_t total;
        bool readFails;
        int failWrite;  // the write that fails, -1 none
        const char* says;
    };
    for (const Case& c : {Case{"cut", 30000, false, -1, "ended after 25000 of 30000 bytes"},
                          Case{"read", 25000, true, -1, "could not be read"},
                          Case{"write", 25000, false, 1, "could not be written"}}) {
        // Over a real file, so that what stays on disk is what a user finds.
        const std::string path = dir / (std::string(c.what) + ".DRV");
        FileCopyTarget file;
        ASSERT_TRUE(file.Open(path));
        struct FailingWrite : CopyTarget {
            CopyTarget& inner;
            int failAt, n = 0;
            FailingWrite(CopyTarget& t, int at) : inner(t), failAt(at) {}
            bool Write(std::string_view b) override { return n++ != failAt && inner.Write(b); }
            bool Commit() override { return inner.Commit(); }
            void Abort() override { inner.Abort(); }
        } target(file, c.failWrite);
        CUpdateDlg copy;
        auto bytes = BytesSource(data);
        int reads = 0;
        copy.source = [&](char* into, size_t n) -> long { return c.readFails && ++reads == 2 ? -1 : bytes(into, n); };
        copy.destination = &target;
        copy.totalSize = c.total;
        EXPECT_EQ(copy.Run(), CUpdateDlg::kFailed) << c.what;
        EXPECT_NE(copy.error.find(c.says), std::string::npos) << c.what << ": " << copy.error;
        EXPECT_NE(copy.error.find("nothing was kept"), std::string::npos) << c.what;
        EXPECT_FALSE(plat::FileExists(path)) << c.what;
    }
    // Nothing half-written stays beside the files either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
