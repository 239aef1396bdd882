#include "records/cfgcodec.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "platform/text.h"
#include "testing/bytes.h"
#include "testing/tempdir.h"

namespace {

using CodecFn = int (*)(const char*, const char*);
using CodecFnW = int (*)(const char16_t*, const char16_t*);

// The shared library as a program loads it: by file name from the tool folder.
struct CodecModule {
    void* h = nullptr;
    CodecFn encode = nullptr, decode = nullptr;
    CodecFnW encodeW = nullptr, decodeW = nullptr;
    CodecModule() {
        h = dlopen((bltest::BinDir() + "/cfgcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) return;
        encode = reinterpret_cast<CodecFn>(dlsym(h, "EncodeCfg"));
        decode = reinterpret_cast<CodecFn>(dlsym(h, "DecodeCfg"));
        encodeW = reinterpret_cast<CodecFnW>(dlsym(h, "EncodeCfgW"));
        decodeW = reinterpret_cast<CodecFnW>(dlsym(h, "DecodeCfgW"));
    }
    ~CodecModule() {
        if (h) dlclose(h);
    }
};

} // namespace

TEST(CfgCodec, ModuleExportsAllFour) {
    CodecModule m;
    ASSERT_NE(m.h, nullptr) << dlerror();
    EXPECT_NE(m.encode, nullptr);
    EXPECT_NE(m.decode, nullptr);
    EXPECT_NE(m.encodeW, nullptr);
    EXPECT_NE(m.decodeW, nullptr);
    // Only the four entries: nothing compiled in leaks out of the module.
    EXPECT_EQ(dlsym(m.h, "_ZN8chipdata13EncodeCfgFileEPKcS1_"), nullptr);
}

TEST(CfgCodec, EmptyAndOneByteFiles) {
    CodecModule m;
    ASSERT_NE(m.encode, nullptr);
    bltest::TempDir t;
    t.Write("empty.txt", "");
    ASSERT_EQ(m.encode((t / "empty.txt").c_str(), (t / "empty.cfg").c_str()), 0);
    EXPECT_EQ(bltest::Hex(t.Read("empty.cfg")), "43 46 47 30");
    ASSERT_EQ(m.decode((t / "empty.cfg").c_str(), (t / "empty.out").c_str()), 0);
    EXPECT_EQ(t.Read("empty.out"), "");

    t.Write("one.txt", "A");
    ASSERT_EQ(m.encode((t / "one.txt").c_str(), (t / "one.cfg").c_str()), 0);
    std::string enc = t.Read("one.cfg");
    ASSERT_EQ(enc.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(enc[3]), static_cast<unsigned char>(0x30 - static_cast<unsigned char>(enc[4])));
}

TEST(CfgCodec, RoundTripsAnyBytes) {
    CodecModule m;
    ASSERT_NE(m.encode, nullptr);
    bltest::TempDir t;
    std::mt19937 rng(7);
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string samples[] = {all, std::string(5000, '\0'), "CFG0 starts like an encoded file\r\n", ""};
    for (int i = 0; i < 3; ++i) {
        std::string r(1 + rng() % 20000, 0);
        for (auto& c : r) c = static_cast<char>(rng());
        samples[3] += r;
    }
    for (auto& s : samples) {
        t.Write("in", s);
        ASSERT_EQ(m.encode((t / "in").c_str(), (t / "enc").c_str()), 0);
        std::string enc = t.Read("enc");
        ASSERT_EQ(enc.size(), s.size() + 4);
        EXPECT_EQ(enc.substr(0, 3), "CFG");
        EXPECT_EQ(chipdata::EncodeCfgBytes(s), enc) << "in-memory form agrees with the file form";
        ASSERT_EQ(m.decode((t / "enc").c_str(), (t / "out").c_str()), 0);
        EXPECT_EQ(t.Read("out"), s);
        std::string mem;
        EXPECT_EQ(chipdata::DecodeCfgBytes(enc, &mem), 0);
        EXPECT_EQ(mem, s);
    }
    // Encoding an encoded file encodes it again.
    t.Write("in", "plain");
    m.encode((t / "in").c_str(), (t / "e1").c_str());
    ASSERT_EQ(m.encode((t / "e1").c_str(), (t / "e2").c_str()), 0);
    EXPECT_EQ(t.Read("e2").size(), 13u);
}

TEST(CfgCodec, DamagedFilesGiveSeven) {
    CodecModule m;
    ASSERT_NE(m.decode, nullptr);
    bltest::TempDir t;
    std::string plain = "[Chip]\r\nName=QX48C10\r\n";
    std::string enc = chipdata::EncodeCfgBytes(plain);
    for (size_t i = 3; i < enc.size(); ++i) {  // the check byte and every data byte
        std::string bad = enc;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        t.Write("bad.cfg", bad);
        EXPECT_EQ(m.decode((t / "bad.cfg").c_str(), (t / "out").c_str()), 7) << "byte " << i;
        EXPECT_EQ(t.Read("out").size(), plain.size()) << "the decoded bytes are still written";
    }
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"wrong letters", "CFH0"}, {"too short", "CF"}, {"empty", ""},
                 {"line feed in header", "C\nG0"}, {"header without check byte", "CFG"}};
    for (auto& c : cases) {
        t.Write("bad.cfg", c.bytes);
        t.Write("out", "old");
        EXPECT_EQ(m.decode((t / "bad.cfg").c_str(), (t / "out").c_str()), 7) << c.what;
        EXPECT_EQ(t.Read("out"), "") << c.what;
    }
}

TEST(CfgCodec, FileErrors) {
    CodecModule m;
    ASSERT_NE(m.decode, nullptr);
    bltest::TempDir t;
    t.Write("in", "x");
    EXPECT_EQ(m.encode((t / "missing").c_str(), (t / "out").c_str()), 1);
    EXPECT_EQ(m.decode((t / "missing").c_str(), (t / "out").c_str()), 1);
    EXPECT_EQ(m.encode((t / "in").c_str(), (t / "no/such/dir/out").c_str()), 2);
    EXPECT_EQ(m.decode((t / "in").c_str(), t.path().c_str()), 2);  // a folder is no destination
    EXPECT_EQ(m.encode(nullptr, (t / "out").c_str()), 1);
    if (FILE* full = fopen("/dev/full", "wb")) {
        fclose(full);
        EXPECT_EQ(m.encode((t / "in").c_str(), "/dev/full"), 4);
    }
}

TEST(CfgCodec, WideForms) {
    CodecModule m;
    ASSERT_NE(m.encodeW, nullptr);
    bltest::TempDir t;
    t.Write("晶片.txt", "data");
    std::u16string in = plat::Utf8ToUtf16(t / "晶片.txt"), enc = plat::Utf8ToUtf16(t / "晶片.cfg"),
                   out = plat::Utf8ToUtf16(t / "出.txt");
    ASSERT_EQ(m.encodeW(in.c_str(), enc.c_str()), 0);
    ASSERT_EQ(m.decodeW(enc.c_str(), out.c_str()), 0);
    EXPECT_EQ(t.Read("出.txt"), "data");
    EXPECT_EQ(m.decodeW(nullptr, out.c_str()), 1);
}
