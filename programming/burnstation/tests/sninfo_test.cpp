// The serial-number information file: its key and line, and an owner-only file for the code it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "burnstation/sninfo.h"
#include "platform/ini.h"
#include "testing/tempdir.h"

namespace burnstation {
namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

TEST(SnInformation, KeysAndLines) {
    struct Case {
        std::array<uint8_t, 4> serial;
        const char* key;
    } keys[] = {{{1, 2, 10, 3}, "12103"}, {{0, 0, 0, 7}, "0007"}, {{255, 0, 0, 0}, "255000"}, {{0, 0, 0, 0}, ""}};
    for (const Case& c : keys) EXPECT_EQ(SnInformationKey(c.serial), c.key);
    EXPECT_EQ(SnInformationValue("Lot 4", "Smart", "C:\\work\\a.OTP", "SOP8", 2, "AB7"), "Lot 4, Smart, a.OTP, SOP8, 2, AB7");
    EXPECT_EQ(SnInformationValue("", "", "/home/u/b.MTP", "", 0, ""), ", , b.MTP, , 0, ");
}

TEST(SnInformation, TheFileIsTheOwnersOnlyAndKeepsOtherWriters) {
    bltest::TempDir dir;
    const std::string path = dir / kSnInformationFile;
    EXPECT_EQ(WriteSnInformationFile(dir.path(), {0, 0, 0, 0}, "x"), SnWrite::kNoSerial);
    EXPECT_EQ(bltest::EntryCount(dir.path()), 0u);  // no serial number: no file touched

    ASSERT_EQ(WriteSnInformationFile(dir.path(), {1, 2, 10, 3}, "a, b, a.OTP, SOP8, 1, ***"), SnWrite::kWritten);
    EXPECT_EQ(ModeOf(path), 0600u);
    ASSERT_EQ(WriteSnInformationFile(dir.path(), {0, 0, 0, 9}, "c, d, b.OTP, DIP8, 2, **"), SnWrite::kWritten);
    ASSERT_EQ(WriteSnInformationFile(dir.path(), {1, 2, 10, 3}, "e, f, c.OTP, SOP8, 1, *"), SnWrite::kWritten);
    EXPECT_EQ(plat::ini::GetString(path, "SN_INFO", "12103", ""), "e, f, c.OTP, SOP8, 1, *");
    EXPECT_EQ(plat::ini::GetString(path, "SN_INFO", "0009", ""), "c, d, b.OTP, DIP8, 2, **");
    EXPECT_EQ(ModeOf(path), 0600u);

    // A file someone left readable is narrowed as it is written.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(WriteSnInformationFile(dir.path(), {0, 0, 0, 9}, "g"), SnWrite::kWritten);
    EXPECT_EQ(ModeOf(path), 0600u);

    // A value that would break the line, or a folder that is not there: nothing written.
    const std::string before = dir.Read(kSnInformationFile);
    EXPECT_EQ(WriteSnInformationFile(dir.path(), {0, 0, 0, 9}, "h\n[X]"), SnWrite::kFailed);
    EXPECT_EQ(dir.Read(kSnInformationFile), before);
    EXPECT_EQ(WriteSnInformationFile(dir / "missing", {0, 0, 0, 9}, "h"), SnWrite::kFailed);
}

}  // namespace
}  // namespace burnstation
