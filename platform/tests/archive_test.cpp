#include "platform/archive.h"

#include <gtest/gtest.h>

#include "testing/bytes.h"

using namespace plat;

namespace {
std::string Hex(std::string_view s) { return bltest::Hex(s, ""); }
} // namespace

TEST(Archive, CountsAndStringLengthForms) {
    struct Case {
        uint32_t n;
        const char* countHex;
    } counts[] = {{0, "0000"}, {0xFFFE, "FEFF"}, {0xFFFF, "FFFFFFFF0000"}, {70000, "FFFF70110100"}};
    for (auto& c : counts) {
        ArchiveWriter w;
        w.Count(c.n);
        EXPECT_EQ(Hex(w.data()), c.countHex);
        ArchiveReader r(w.data());
        EXPECT_EQ(r.Count(), c.n);
        EXPECT_TRUE(r.eof());
    }
    // String length forms: 8-bit below 255, else 0xFF and 16 bits below 0xFFFE, else 0xFF FFFF and 32 bits.
    for (size_t n : {0u, 254u, 255u, 0xFFFDu, 0xFFFEu, 70000u}) {
        std::string text(n, 'a');
        ArchiveWriter w;
        w.String(text);
        w.StringA(text);
        const std::string& d = w.data();
        EXPECT_EQ(Hex(d.substr(0, 3)), "FFFEFF");
        size_t prefix = n < 255 ? 1 : n < 0xFFFE ? 3 : 7;
        EXPECT_EQ(d.size(), 3 + prefix + 2 * n + prefix + n) << n;
        ArchiveReader r(d);
        EXPECT_EQ(r.String(), text) << n;
        EXPECT_EQ(r.String(), text) << n;
        EXPECT_TRUE(r.ok() && r.eof());
    }
}

TEST(Archive, Utf16TextAndTimes) {
    ArchiveWriter w;
    w.String("QX48C10 晶片");
    w.Time(1700000000);
    w.Time(0x1'0000'0000LL);
    EXPECT_EQ(Hex(w.data().substr(0, 6)), "FFFEFF0A5100");
    ArchiveReader r(w.data());
    EXPECT_EQ(r.String(), "QX48C10 晶片");
    EXPECT_EQ(r.Time(), 1700000000);
    EXPECT_EQ(r.Time(), 0x1'0000'0000LL);
    EXPECT_TRUE(r.ok() && r.eof());
}

TEST(Archive, ObjectHeaders) {
    ArchiveWriter w;
    w.ObjectHeader("CSymbolicBreak", 0);
    w.U32(7);
    w.ObjectHeader("CSymbolicBreak", 0);
    w.NullObject();
    // new class: FFFF, schema, name length, name; the second object refers to class index 1
    EXPECT_EQ(Hex(w.data().substr(0, 6)), "FFFF00000E00");
    EXPECT_EQ(Hex(w.data().substr(20 + 4, 2)), "0180");
    ArchiveReader r(w.data());
    uint16_t schema = 9;
    EXPECT_EQ(r.ObjectHeader(&schema), "CSymbolicBreak");
    EXPECT_EQ(schema, 0);
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.ObjectHeader(), "CSymbolicBreak");
    EXPECT_EQ(r.ObjectHeader(), "");
    EXPECT_TRUE(r.ok() && r.eof());
}

TEST(Archive, TruncatedAndMalformedInputFailWithoutCrash) {
    ArchiveWriter w;
    w.String("hello");
    std::string d = w.data();
    for (size_t cut = 0; cut < d.size(); ++cut) {
        ArchiveReader r(std::string_view(d).substr(0, cut));
        EXPECT_EQ(r.String(), "");
        EXPECT_FALSE(r.ok()) << cut;
    }
    // A huge claimed length never allocates past the data.
    std::string huge = "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\x7F";
    ArchiveReader r(huge);
    EXPECT_EQ(r.String(), "");
    EXPECT_FALSE(r.ok());
    const std::string unknownTag("\x05\x80", 2);
    ArchiveReader unknown(unknownTag);
    EXPECT_EQ(unknown.ObjectHeader(), "");
    EXPECT_FALSE(unknown.ok());
}
