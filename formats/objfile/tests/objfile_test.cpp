// The object module's field encodings: indexes, words, longs, names and fix-up entries, written
// and read back, and reads that run out of bytes.
#include "objfile/objfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace objfile;

TEST(ObjectFields, IndexesTakeOneOrTwoBytes) {
    struct Case {
        uint32_t v;
        std::string bytes;
    };
    for (const Case& c : {Case{0, std::string(1, '\0')}, Case{127, "\x7F"}, Case{128, "\x80\x80"},
                          Case{300, "\x81\x2C"}, Case{0x7FFF, "\xFF\xFF"}}) {
        SCOPED_TRACE(c.v);
        std::string out;
        AppendIndex(out, c.v);
        EXPECT_EQ(out, c.bytes);
        size_t pos = 0;
        uint32_t back = 0;
        ASSERT_TRUE(ReadIndex(out, pos, back));
        EXPECT_EQ(back, c.v);
        EXPECT_EQ(pos, out.size());
        // One byte short: the read fails.
        pos = 0;
        EXPECT_FALSE(ReadIndex(std::string_view(out).substr(0, out.size() - 1), pos, back));
    }
}

TEST(ObjectFields, WordsLongsAndNames) {
    std::string out;
    AppendWord(out, 0x1234);
    AppendLong(out, 0x89ABCDEF);
    EXPECT_EQ(out, std::string("\x34\x12\xEF\xCD\xAB\x89", 6));
    size_t pos = 0;
    uint16_t w = 0;
    ASSERT_TRUE(ReadWord(out, pos, w));
    EXPECT_EQ(w, 0x1234);
    pos = 5;
    EXPECT_FALSE(ReadWord(out, pos, w));
    EXPECT_EQ(pos, 5u);

    out.clear();
    AppendName(out, "ABC");
    AppendName(out, "");
    EXPECT_EQ(out, std::string("\x03" "ABC\x00", 5));
    // A name keeps its first 255 bytes, so that its length fits its byte.
    out.clear();
    AppendName(out, std::string(300, 'n'));
    EXPECT_EQ(out, "\xFF" + std::string(255, 'n'));
}

TEST(ObjectFields, FixupEntriesWithAndWithoutADisplacement) {
    struct Case {
        FixupEntry e;
        std::string bytes;
    };
    const Case cases[] = {
        {{0x0102, 3, 4, 0, 5, 0}, std::string("\x02\x01\x03\x04\x00\x05", 6)},
        // Bit 3 of the target kind: a displacement word follows; the indexes take two bytes.
        {{0x0010, 300, 1, 8, 0x7FFF, 0xBEEF}, std::string("\x10\x00\x81\x2C\x01\x08\xFF\xFF\xEF\xBE", 10)},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendFixup(out, c.e);
        EXPECT_EQ(out, c.bytes);
        EXPECT_LE(out.size(), kMaxFixupEntry);
        FixupEntry back;
        size_t pos = 0;
        ASSERT_TRUE(ReadFixup(out, pos, back));
        EXPECT_EQ(pos, out.size());
        EXPECT_EQ(back.offset, c.e.offset);
        EXPECT_EQ(back.method, c.e.method);
        EXPECT_EQ(back.extraction, c.e.extraction);
        EXPECT_EQ(back.targetKind, c.e.targetKind);
        EXPECT_EQ(back.targetIndex, c.e.targetIndex);
        EXPECT_EQ(back.displacement, c.e.displacement);
        // Cut anywhere, the entry does not read.
        for (size_t n = 0; n < out.size(); ++n) {
            pos = 0;
            EXPECT_FALSE(ReadFixup(std::string_view(out).substr(0, n), pos, back)) << n;
        }
    }
}

} // namespace
