// The codec over files written by an independent converter: each encoding detected and decoded to
// the UTF-8 original's text, then encoded back to the same bytes; the detector's rules on small
// buffers; the charset names; undecodable bytes refused.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/text.h"
#include "text/textcodec.h"

using namespace text;

namespace {

std::string Fixture(const std::string& name) {
    auto bytes = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/ide/text/tests/data/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

TEST(TextCodec, FilesDetectedAndConvertedBothWays) {
    struct Case {
        const char* file;
        const char* original;  // the same text in UTF-8
        int kind, codePage;
        size_t signature;
    } cases[] = {
        {"mixed.utf8", "mixed.utf8", kEncUtf8, 65001, 0},
        {"mixed.utf8sig", "mixed.utf8", kEncUtf8Sig, 65001, 3},
        {"mixed.utf16le", "mixed.utf8", kEncUtf16Le, 1200, 0},
        {"mixed.utf16lesig", "mixed.utf8", kEncUtf16LeSig, 1200, 2},
        {"mixed.utf16be", "mixed.utf8", kEncUtf16Be, 1201, 0},
        {"mixed.utf16besig", "mixed.utf8", kEncUtf16BeSig, 1201, 2},
        {"tw.cp950", "tw.utf8", kEncAnsi, 950, 0},
        {"cn.cp936", "cn.utf8", kEncAnsi, 936, 0},
        {"fr.cp1252", "fr.utf8", kEncAnsi, 1252, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = Fixture(c.file);
        Detection d = DetectEncoding(bytes);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.codePage, c.codePage);
        EXPECT_EQ(d.signatureLength, c.signature);
        auto wide = DecodeToWide(bytes);
        ASSERT_TRUE(wide);
        EXPECT_EQ(plat::Utf16ToUtf8(*wide), Fixture(c.original));
        WideResult back = WideToMultiByte(*wide, d.codePage);
        EXPECT_EQ(back.status, 1);
        EXPECT_EQ(GetPreamble(d.kind) + back.bytes, bytes);
    }
}

TEST(TextCodec, DetectionOfSmallBuffers) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        int kind, codePage;
        size_t signature;
    } cases[] = {
        {"", kEncAnsi, 0, 0},
        {"plain ascii\r\n", kEncAnsi, 0, 0},
        {"\xFF\xFE", kEncUtf16LeSig, 1200, 2},
        {"\xFF\xFE\xC3", kEncUtf16LeSig, 1200, 2},    // the signature decides whatever follows
        {"\xFE\xFF\x00", kEncUtf16BeSig, 1201, 2},
        {"\xEF\xBB\xBF", kEncUtf8Sig, 65001, 3},
        {"\xEF\xBB", kEncUtf8, 65001, 0},             // too short for the signature: a cut-off sequence
        {"a\xC3\xA9 b\xE2\x82", kEncUtf8, 65001, 0},  // ends inside a sequence after a complete one
        {"abc\xE2", kEncAnsi, 0, 0},                  // its only non-ASCII byte is a final lead byte
        {"A\0\r\0\n\0"s, kEncUtf16Le, 1200, 0},       // line ends as 16-bit units
        {"\0A\0\r\0\n"s, kEncUtf16Be, 1201, 0},
        {"A\0B\0C\0D\0"s, kEncUtf16Le, 1200, 0},      // no line end: the zero bytes' sides
        {"\0A\0B\0C\0D"s, kEncUtf16Be, 1201, 0},
        {"\n\0\0\nAB"s, kEncBytesWithZeros, 0, 0},    // both line-end orders: the zero-ratio test fails too
        {"ascii\0text"s, kEncBytesWithZeros, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Detection d = DetectEncoding(c.bytes);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.codePage, c.codePage);
        EXPECT_EQ(d.signatureLength, c.signature);
    }
}

TEST(TextCodec, CharsetNamesAndCodePages) {
    struct Case {
        const char* name;
        int codePage;
    } cases[] = {{"UTF-8", 65001}, {"BIG5", 950},         {"GB18030", 936},   {"gbk", 936},
                 {"WINDOWS-1252", 1252}, {"iso-8859-1", 28591}, {"L1", 28591}, {"Latin-9", 28605},
                 {"IBM866", 866}, {"KOI8_R", 20866},    {"EUC-JP", -1},     {"", -1},
                 {"windows", -1}, {"big5 csBig5", -1}};
    for (const Case& c : cases) EXPECT_EQ(LookupCharsetCodePage(c.name), c.codePage) << c.name;

    const int kinds[][2] = {{0, 0}, {1, 0}, {2, 65001}, {3, 65001}, {4, 1200}, {5, 1200}, {6, 1201}, {7, 1201}, {8, 0}};
    for (const auto& k : kinds) EXPECT_EQ(GetCodePage(k[0]), k[1]) << k[0];
    EXPECT_EQ(GetPreamble(kEncUtf16BeSig), "\xFE\xFF");
    EXPECT_EQ(GetPreamble(kEncUtf8), "");
}

TEST(TextCodec, ConversionResults) {
    using namespace std::string_literals;
    // A character the code page lacks gives the default character and status 0; 65001 is exact.
    WideResult r = WideToMultiByte(u"a\u4F60", 1252);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.bytes, "a?");
    EXPECT_EQ(WideToMultiByte(u"a\u4F60", 65001).status, 1);
    r = WideToMultiByte(u"\u4F60", 936);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.bytes, "\xC4\xE3");
    EXPECT_EQ(WideToMultiByte(u"", 0).status, -1);
    EXPECT_EQ(WideToMultiByte(u"x", 12345).status, -1) << "a code page nobody knows";
    // Units from bytes: an odd trailing byte is dropped.
    EXPECT_EQ(MultiByteToWide("a\0b\0c"s, 1200).value(), u"ab");
    EXPECT_EQ(MultiByteToWide(std::string("\0a", 2), 1201).value(), u"a");
    // Bytes that do not decode are refused rather than shown with stand-ins.
    for (auto [bytes, cp] : {std::pair<std::string, int>{"\xFF", 0}, {"\xC0\xAF", 65001}, {"\x81\x8D\x90", 1252},
                             {"ab\xA1", 950}})
        EXPECT_FALSE(MultiByteToWide(bytes, cp)) << testing::PrintToString(bytes) << " in " << cp;
    EXPECT_EQ(DecodeToWide("").value(), u"");
    EXPECT_FALSE(DecodeToWide("a\xC3\xA9\xE2\x82"));
}

} // namespace
