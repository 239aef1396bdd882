// The text codec module as its hosts load it: the export hands out the one object, and the
// operations behind its interface keep their results, buffers and file copies.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/module.h"
#include "platform/text.h"
#include "testing/tempdir.h"
#include "text/encodeconvert.h"

using namespace text;
using namespace std::string_literals;

namespace {

// Loads the real module for each test and binds its object, so that the Codec helpers and the
// direct calls through codec_ reach the same instance.
class EncodeConvertModule : public ::testing::Test {
protected:
    void SetUp() override {
        plat::LoadOptions own;
        own.ownDir = BL_BIN_DIR;
        // A fatal failure here skips the test body, which would otherwise use a null codec_.
        ASSERT_TRUE(module_.Load("textcodec.dll", own)) << module_.error().text();
        auto get = module_.Symbol<GetEncodeConvertInsFn>(kEncodeConvertEntry);
        ASSERT_TRUE(get);
        codec_ = get();
        ASSERT_TRUE(codec_);
        EXPECT_EQ(get(), codec_) << "one object";
        EXPECT_EQ(codec_->Prepare(), 1);
        BindEncodeConvert(codec_);
    }
    // Clears the global binding while module_ is still alive, so that no later test finds a
    // pointer into a module that is gone.
    void TearDown() override { BindEncodeConvert(nullptr); }

    plat::Module module_;
    CEncodeConvert* codec_ = nullptr;
    bltest::TempDir dir_;
};

TEST_F(EncodeConvertModule, OperationsKeepTheirResultsAndBuffers) {
    int type = -1, cp = -1, mark = -1;
    codec_->DetectEncoding("", 0, &type, &cp, &mark);
    EXPECT_EQ((std::tuple{type, cp, mark}), (std::tuple{kEncAnsi, 0, 0}));
    codec_->DetectEncoding("\xEF\xBB\xBFx", 4, &type, &cp, &mark);
    EXPECT_EQ((std::tuple{type, cp, mark}), (std::tuple{kEncUtf8Sig, 65001, 3}));
    EXPECT_EQ(codec_->GetCodePageOfType(7), 1201);
    EXPECT_EQ(codec_->GetCodePageOfType(42), 0);

    char16_t* wide = nullptr;
    // 99 is a marker that shows whether the call wrote to the length.
    size_t units = 99;
    EXPECT_EQ(codec_->DecodeToWide("", 0, &wide, &units), 1);
    EXPECT_EQ(wide, nullptr) << "nothing handed out for no bytes";
    EXPECT_EQ(units, 99u);
    // 61 00 62 00 63 holds two whole units; the fifth byte has no partner and is dropped.
    ASSERT_EQ(codec_->MultiByteToWide("a\0b\0c", 5, 1200, &wide, &units), 1);
    EXPECT_EQ(std::u16string(wide, units), u"ab");
    codec_->FreeWide(wide);
    // The pointer still holds the freed buffer's address, so it is reset for the null check after
    // the failing call.
    wide = nullptr;
    EXPECT_EQ(codec_->MultiByteToWide("\xFF", 1, 65001, &wide, &units), 0);
    EXPECT_EQ(wide, nullptr);

    struct Case {
        std::u16string text;
        int codePage, result;
        std::string bytes;
    } cases[] = {
        {u"caf\u00E9", 1252, 1, "caf\xE9"},
        {u"\u4F60", 1252, 0, "?"},  // no form in the code page: its default character
        {u"\u4F60", 65001, 1, "\xE4\xBD\xA0"},
        {u"ab", 1201, 1, "\0a\0b"s},
        {u"x", 12345, -1, ""},
    };
    // The result separates a full conversion (1), one with replaced characters (0) and an unknown
    // code page (-1). In the last case bytes stays null, and freeing it must do no harm.
    for (const Case& c : cases) {
        char* bytes = nullptr;
        size_t count = 0;
        EXPECT_EQ(codec_->WideToMultiByte(c.text.data(), c.text.size(), c.codePage, &bytes, &count), c.result)
            << c.codePage;
        EXPECT_EQ(bytes ? std::string(bytes, count) : std::string(), c.bytes) << c.codePage;
        codec_->FreeMultiByte(bytes);
    }

    const char* markBytes = nullptr;
    size_t markLength = 0;
    // Kind 3 is UTF-8 without a signature, so there is no mark to give; kind 6 is big-endian
    // UTF-16 with one.
    EXPECT_EQ(codec_->GetByteOrderMark(3, &markBytes, &markLength), 0);
    ASSERT_EQ(codec_->GetByteOrderMark(6, &markBytes, &markLength), 1);
    EXPECT_EQ(std::string(markBytes, markLength), "\xFE\xFF");
    codec_->FreeMultiByte(nullptr);
    codec_->FreeWide(nullptr);
}

// Runs each case through the read, detect, convert and write path and compares the copy's exact
// bytes. The cases cover what is copied unchanged, what is re-encoded and what is refused.
TEST_F(EncodeConvertModule, FileCopiesBesideTheSource) {
    enum Op { kAnsi, kUtf16, kUtf8Mark };
    struct Case {
        Op op;
        std::string bytes, copied;
        bool ok;
    } cases[] = {
        {kAnsi, "", "", true},
        {kAnsi, "caf\xE9 au lait\r\n", "caf\xE9 au lait\r\n", true},  // 8-bit text is copied as it is
        {kAnsi, "\xFF\xFEh\0\xE9\0"s, "h\xC3\xA9", true},              // else converted to the ANSI code page
        {kAnsi, "\xEF\xBB\xBF", "", true},                             // a signature alone is an empty text
        {kAnsi, "a\xC3\xA9\xE2\x82", "", false},                       // UTF-8 cut off: refused
        {kUtf16, "h\xC3\xA9", "h\0\xE9\0"s, true},
        {kUtf16, "h\0\r\0\n\0"s, "h\0\r\0\n\0"s, true},                // UTF-16LE already: copied
        {kUtf8Mark, "\xFE\xFF\0h"s, "\xEF\xBB\xBFh", true},
        {kUtf8Mark, "", "", false},                                    // nothing to convert
        {kUtf8Mark, "\xEF\xBB\xBF", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " op " + std::to_string(c.op));
        // The same file name serves all cases, so the copy left by the previous one is removed
        // first; otherwise a conversion that wrote nothing could pass on old content.
        std::string file = dir_.Write("s.c", c.bytes);
        ::unlink((file + ".tmpforparse").c_str());
        std::u16string source = plat::Utf8ToUtf16(file);
        char16_t out[kPathUnits] = {};
        int r = c.op == kAnsi    ? codec_->ConvertFileToAnsi(source.c_str(), out)
                : c.op == kUtf16 ? codec_->ConvertFileToUtf16(source.c_str(), out)
                                 : codec_->ConvertFile(source.c_str(), out, 65001, true);
        EXPECT_EQ(r, c.ok ? 1 : 0);
        // A refused source has no copy to compare.
        if (!c.ok) continue;
        EXPECT_EQ(plat::Utf16zToUtf8(out), file + ".tmpforparse");
        EXPECT_EQ(dir_.Read("s.c.tmpforparse"), c.copied);
    }
    std::string copy = "untouched";
    // The source cannot be read, so the conversion gives 0 and the string must keep its value.
    EXPECT_FALSE(CodecAnsiCopy(dir_ / "missing.c", &copy));
    EXPECT_EQ(copy, "untouched");
    // The source name has 252 bytes and the suffix adds 12, so the copy's name needs at least 264
    // units before the directory is counted. The refusal comes from the length check, before any
    // write.
    std::string deep = dir_.Write(std::string(250, 'd') + ".c", "x");
    EXPECT_FALSE(CodecAnsiCopy(deep, &copy)) << "a copy name longer than the caller's buffer";
    EXPECT_TRUE(CodecAnsiCopy(dir_.Write("t.c", "x"), &copy));
    EXPECT_EQ(copy, dir_ / "t.c.tmpforparse");
}

// Uses no fixture, so no module is loaded, and clears the binding itself rather than rely on test
// order. Each helper must then give its failure value instead of calling through a null pointer.
TEST(EncodeConvertUnbound, HelpersFailWithoutTheModule) {
    BindEncodeConvert(nullptr);
    EXPECT_FALSE(CodecDetect("abc"));
    EXPECT_FALSE(CodecToWide("abc", 0));
    // The -1 is the default status of WideResult, returned before any conversion is tried.
    EXPECT_EQ(CodecToBytes(u"abc", 0).status, -1);
    EXPECT_EQ(CodecByteOrderMark(kEncUtf8Sig), "");
    std::string copy;
    EXPECT_FALSE(CodecAnsiCopy("/nonexistent.c", &copy));
}

} // namespace
