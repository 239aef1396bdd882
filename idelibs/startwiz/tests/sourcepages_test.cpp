// The file-type and deployment pages' rules: when C is offered, the main source's name, and the
// chip an imported option file was made for.
#include <gtest/gtest.h>

#include "records/record.h"
#include "platform/fs.h"
#include "startwiz/sourcepages.h"
#include "testing/tempdir.h"

using namespace startwiz;

namespace {

// Builds the bytes of an option file from a header record, an optional chip record and a closing
// record. The caller passes the header with its leading length byte.
std::string OptionFile(std::string_view header, std::string_view chip, bool chipRecord = true) {
    std::string out;
    chipdata::AppendRecord(out, 0x48, header);
    // The explicit length 3 is needed because the first byte is zero; without it the string would
    // end before it began.
    if (chipRecord) chipdata::AppendRecord(out, 0x88, std::string("\x00\x01\x07", 3) + std::string(chip));
    chipdata::AppendRecord(out, 0x8A, std::string_view("\x00", 1));
    return out;
}

TEST(SourcePages, CBlockedAndNames) {
    std::set<std::string> disabled{"QXNOC"};
    // With a first argument of 1 the second one decides. With 0 the disabled set and the last
    // argument decide: 12 and 13 block C, and the set is matched by exact case.
    EXPECT_TRUE(IsCLanguageBlocked(1, 0, disabled, "QX1", 16));
    EXPECT_FALSE(IsCLanguageBlocked(1, 1, disabled, "QX1", 16));
    EXPECT_TRUE(IsCLanguageBlocked(0, 0, disabled, "QXNOC", 16));
    EXPECT_TRUE(IsCLanguageBlocked(0, 0, disabled, "QX1", 13));
    EXPECT_TRUE(IsCLanguageBlocked(0, 0, disabled, "QX1", 12));
    EXPECT_FALSE(IsCLanguageBlocked(0, 0, disabled, "qxnoc", 14));
    EXPECT_EQ(CompleteSourceName("main.", 1), "main.c");
    // Only a lower-case ".c" counts as the extension, so one is added here, whereas a lone
    // trailing dot is completed.
    EXPECT_EQ(CompleteSourceName("main.C", 1), "main.C.c");
    EXPECT_EQ(CompleteSourceName("main.asm", 2), "main.asm");
    EXPECT_EQ(CompleteSourceName("", 2), "");
    EXPECT_EQ(SourceTitleOf("a.b.c"), "a.b");
    EXPECT_EQ(SourceTitleOf("main"), "main");

    bltest::TempDir dir;
    dir.Write("QXIDE.xml", "<QXIDE><DisableC><M Name=\"QXA\"/><M Name=\"QXB\"/></DisableC></QXIDE>");
    EXPECT_EQ(LoadDisableCList(dir / "QXIDE.xml"), (std::set<std::string>{"QXA", "QXB"}));
    EXPECT_TRUE(LoadDisableCList(dir / "none.xml").empty());
}

// The header is matched without regard to case. The chip name ends at a zero byte or at the 0x81
// byte, and a missing chip record is no error but gives an empty name. The last case keeps 14
// bytes, although the record contents alone take 8 + 10 + 1.
TEST(SourcePages, OptionFileChip) {
    struct Case {
        std::string bytes;
        int code;
        const char* chip;
    } cases[] = {
        {OptionFile(std::string("\x07QCONFIG", 8), std::string("QX48C10\0junk", 12)), 0, "QX48C10"},
        {OptionFile(std::string("\x07qconfig", 8), "QX48\x81R30"), 0, "QX48"},
        {OptionFile(std::string("\x07QCONFIG", 8), "", false), 0, ""},
        {OptionFile(std::string("\x07QCONFIX", 8), "QX48C10"), kNotAnOptionFile, ""},
        {OptionFile(std::string("\x07QCONF", 6), "QX48C10"), kNotAnOptionFile, ""},
        {OptionFile(std::string("\x07QCONFIG", 8), "QX48C10").substr(0, 14), kNotAnOptionFile, ""},
    };
    for (const Case& c : cases) {
        // The old value shows that the name is overwritten even when reading fails.
        std::string chip = "stale";
        EXPECT_EQ(ReadOptionBytesChip(c.bytes, chip), c.code) << c.chip;
        EXPECT_EQ(chip, c.chip);
    }
    bltest::TempDir dir;
    std::string chip = "stale";
    EXPECT_EQ(ReadOptionFileChip(dir / "none.opt", chip), kOptionFileMissing);
    EXPECT_EQ(chip, "");
    auto example = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt");
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(example);
    EXPECT_EQ(ReadOptionBytesChip(*example, chip), 0);
    EXPECT_EQ(chip, "QX48C10") << "the option editor's own file";

    // Either name around the slash may match, here B against b1 without regard to case. A shorter
    // name such as QX48 does not match QX48C10, and an empty one matches nothing.
    EXPECT_TRUE(OptionFileMatches("A/B", "b1"));
    EXPECT_TRUE(OptionFileMatches("QX48C10", "qx48c10"));
    EXPECT_FALSE(OptionFileMatches("QX48C10", "QX48"));
    EXPECT_FALSE(OptionFileMatches("QX48C10", ""));
}

} // namespace
