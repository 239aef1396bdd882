#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "records/cfgcodec.h"
#include "chipdb/chipdatabase.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using chipdata::ChipDatabase;
using chipdata::MakeOidValue;

// A database of the layouts and edge cases the library must handle.
constexpr const char kDb[] = R"(; test database
[BodyOtp]
Walk=2 0xAD-3 0x80
Short=2 0xAD-3
Empty=0
ZeroVariant=2 0xAD-0 0x80
TailVariant=3 0x80 0xAD-0 0x81
NoCount=abc 0x80
CountOnly=3
Spaced=  2	0x00AD-1   0x0081
[IdInfo]
0x00ad-1=BODYAD 0 0x4000 0x8000 0x20 0 0 MaskToOTP OTPToMask 2 OTPA OTPB
0x00ad-3=BODYAD 0x10 0x2000 0x8000 32 0x100 16 None None 1 OTPC
0x0080=B80 0 0x800 0x400 4 0 0 T D 0
0x0081=B81 0 0x800 0x400 4 0 0 T
0x0082=BODY_NAME_OF_FORTY_CHARACTERS_0123456789 1 2 3 4 5 6 TransLonger DescProc 1 CHIP_NAME_LONGER_THAN_31_CHARACTERS_X
0x0083=B83 0 0 0 0 0 0 T D 5 ONLY
[0x00AD]
InfoStructID=1
1=5 0x8010 0xFFFF 0x00AD 0x8011 0x3FFF 0x0C05 0x8012 0xFF 0x12 0x8013 0xFF 0x34 0x8014 0xFF 0x56
2=1 0x8011 0x3FFF 0x0002
3=2 0x40F0 0x3FF 0x0155 0x8011 0x3FFF 0x0003
[0x0090]
InfoStructID=1
2=1 0x8011 0x3FFF 0x0001
3=1 0x8011 0x3FFF 0x0002
[0x00D3]
InfoStructID=2
1=1 0x50 0x15 0x07 0x08
[0x00DA]
InfoStructID=1
1=1 0x40F0 0x3FF 0x0155
[0x00BB]
InfoStructID=7
[0x00BC]
InfoStructID=x
)";

// A database opened from the plain INI in a fresh folder.
struct PlainDb {
    bltest::TempDir dir;
    ChipDatabase db;
    explicit PlainDb(const char* text = kDb) {
        dir.Write("chipdb.ini", text);
        db.Open({dir.path(), "ENC", dir.path()});
    }
};

std::vector<uint32_t> Walk(ChipDatabase& db, const char* body) {
    std::vector<uint32_t> ids;
    char* c = db.GetBodyFirstOID(body);
    while (c && ids.size() < 10) ids.push_back(db.GetBodyNextOID(&c));
    return ids;
}

std::vector<std::string> Chips(ChipDatabase& db, uint32_t oidValue) {
    std::vector<std::string> names;
    char* c = db.GetOIDFirstChip(oidValue);
    char name[32];
    while (c && names.size() < 10) names.push_back(db.GetOIDNextChip(&c, name));
    return names;
}

void SetMtime(const std::string& path, time_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

size_t FileCount(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

} // namespace

TEST(ChipDbRecords, OidInfoIsTheEightyByteRecord) {
    EXPECT_EQ(sizeof(OIDINFO), 80u);
    EXPECT_EQ(offsetof(OIDINFO, BinStart), 4u);
    EXPECT_EQ(offsetof(OIDINFO, UserSize), 24u);
    EXPECT_EQ(offsetof(OIDINFO, Body), 28u);
    EXPECT_EQ(offsetof(OIDINFO, TransProc), 60u);
    EXPECT_EQ(offsetof(OIDINFO, DescProc), 70u);
    EXPECT_EQ(sizeof(EXTRAINFO), 6u);
}

TEST(ChipDbBodyWalk, TableOfBodies) {
    PlainDb t;
    struct Case {
        const char* body;
        int32_t count;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"Walk", 2, {MakeOidValue(0xAD, 3), MakeOidValue(0x80, 0)}},
        {"walk", 2, {MakeOidValue(0xAD, 3), MakeOidValue(0x80, 0)}},  // keys ignore case
        {"Short", 2, {MakeOidValue(0xAD, 3)}},  // the walk ends where the words end
        {"Empty", 0, {}},
        {"ZeroVariant", 2, {}},                          // a variant of 0 is no ID
        {"TailVariant", 3, {MakeOidValue(0x80, 0)}},     // ...and ends the walk at that word
        {"NoCount", -1, {}},
        {"CountOnly", 3, {}},
        {"Spaced", 2, {MakeOidValue(0xAD, 1), MakeOidValue(0x81, 0)}},
        {"Missing", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(t.db.GetOIDCount(c.body), c.count);
        EXPECT_EQ(Walk(t.db, c.body), c.ids);
    }
}

TEST(ChipDbBodyWalk, CursorEndsNullAndForeignCursorsAreRefused) {
    PlainDb t;
    char* c = t.db.GetBodyFirstOID("Walk");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(t.db.GetBodyNextOID(&c), MakeOidValue(0xAD, 3));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(t.db.GetBodyNextOID(&c), MakeOidValue(0x80, 0));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(t.db.GetBodyNextOID(&c), 0u);  // a null cursor reads nothing

    char foreign[] = "0x1234";
    char* f = foreign;
    EXPECT_EQ(t.db.GetBodyNextOID(&f), 0u);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(t.db.GetBodyNextOID(nullptr), 0u);
    EXPECT_EQ(t.db.GetBodyFirstOID(nullptr), nullptr);
}

TEST(ChipDbIdentity, OtpChipsAndCounts) {
    PlainDb t;
    EXPECT_EQ(Chips(t.db, MakeOidValue(0xAD, 1)), (std::vector<std::string>{"OTPA", "OTPB"}));
    EXPECT_EQ(t.db.GetOtpCount(MakeOidValue(0xAD, 1)), 2);
    EXPECT_EQ(Chips(t.db, MakeOidValue(0xAD, 3)), (std::vector<std::string>{"OTPC"}));
    EXPECT_TRUE(Chips(t.db, MakeOidValue(0x80, 0)).empty());  // NumOfOtp 0, no name follows
    EXPECT_EQ(t.db.GetOtpCount(MakeOidValue(0x80, 0)), 0);
    EXPECT_EQ(t.db.GetOtpCount(MakeOidValue(0x81, 0)), -1);  // the line stops before NumOfOtp
    EXPECT_EQ(t.db.GetOIDFirstChip(MakeOidValue(0x81, 0)), nullptr);
    EXPECT_EQ(t.db.GetOtpCount(MakeOidValue(0x99, 0)), 0);
    EXPECT_EQ(t.db.GetOIDFirstChip(MakeOidValue(0x99, 0)), nullptr);
    // The count does not bound the walk.
    EXPECT_EQ(Chips(t.db, MakeOidValue(0x83, 0)), (std::vector<std::string>{"ONLY"}));
    // Names come back cut to 31 characters.
    EXPECT_EQ(Chips(t.db, MakeOidValue(0x82, 0)), (std::vector<std::string>{"CHIP_NAME_LONGER_THAN_31_CHARAC"}));

    char name[32] = "x";
    char* none = nullptr;
    EXPECT_STREQ(t.db.GetOIDNextChip(&none, name), "");
}

TEST(ChipDbIdentity, OidInfoFieldsAndCuts) {
    PlainDb t;
    OIDINFO info{};
    ASSERT_EQ(t.db.GetOIDINFO(MakeOidValue(0xAD, 3), &info), &info);
    EXPECT_EQ(info.OID, static_cast<int32_t>(MakeOidValue(0xAD, 3)));
    EXPECT_STREQ(info.Body, "BODYAD");
    EXPECT_EQ(info.BinStart, 0x10);
    EXPECT_EQ(info.BinSize, 0x2000);
    EXPECT_EQ(info.OptStart, 0x8000);
    EXPECT_EQ(info.OptSize, 32);
    EXPECT_EQ(info.UserStart, 0x100);
    EXPECT_EQ(info.UserSize, 16);
    EXPECT_STREQ(info.TransProc, "None");

    // A 40-character body is cut to 31 and the fields after it still read; procedure names to 9.
    ASSERT_NE(t.db.GetOIDINFO(MakeOidValue(0x82, 0), &info), nullptr);
    EXPECT_STREQ(info.Body, "BODY_NAME_OF_FORTY_CHARACTERS_0");
    EXPECT_EQ(info.BinStart, 1);
    EXPECT_EQ(info.UserSize, 6);
    EXPECT_STREQ(info.TransProc, "TransLong");
    EXPECT_STREQ(info.DescProc, "DescProc");

    // A line that stops after TransProc: null, but the fields read stay written.
    std::memset(&info, 0, sizeof info);
    EXPECT_EQ(t.db.GetOIDINFO(MakeOidValue(0x81, 0), &info), nullptr);
    EXPECT_STREQ(info.Body, "B81");
    EXPECT_EQ(info.BinSize, 0x800);
    EXPECT_STREQ(info.TransProc, "T");
    EXPECT_EQ(t.db.GetOIDINFO(MakeOidValue(0x99, 0), &info), nullptr);
    EXPECT_EQ(t.db.GetOIDINFO(MakeOidValue(0x80, 0), nullptr), nullptr);
}

TEST(ChipDbInfoStruct, SizesByLayout) {
    PlainDb t;
    struct Case {
        uint32_t oidValue;
        int32_t size;
    } cases[] = {
        {MakeOidValue(0xAD, 1), 42},  // layout 1, 5 triples
        {MakeOidValue(0xAD, 2), 10},
        {MakeOidValue(0xAD, 9), 0},   // no such variant line
        {MakeOidValue(0xAD, 0), 0},
        {MakeOidValue(0xD3, 1), 11},  // layout 2: 8 x count + 3
        {MakeOidValue(0x80, 0), 2},   // no layout
        {MakeOidValue(0xBB, 1), 0},   // layout 7
        {MakeOidValue(0xBC, 1), 0},   // layout not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oidValue);
        EXPECT_EQ(t.db.GetInfoStructSize(c.oidValue), c.size);
    }
}

TEST(ChipDbInfoStruct, BuiltBytesAndExactSize) {
    PlainDb t;
    unsigned char buf[64];
    EXPECT_EQ(t.db.GetInfoStruct(MakeOidValue(0xAD, 1), buf, 41), nullptr);
    EXPECT_EQ(t.db.GetInfoStruct(MakeOidValue(0xAD, 1), buf, 43), nullptr);
    ASSERT_EQ(t.db.GetInfoStruct(MakeOidValue(0xAD, 1), buf, 42), buf);
    const unsigned char head[] = {1, 0, 0x10, 0x80, 0, 0, 0xFF, 0xFF, 0xAD, 0, 0x11, 0x80, 0, 0, 0xFF, 0x3F, 0x05, 0x0C};
    EXPECT_EQ(std::memcmp(buf, head, sizeof head), 0);

    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(t.db.GetInfoStruct(MakeOidValue(0xD3, 1), buf, 11), buf);
    const unsigned char two[] = {2, 0, 8, 0x50, 0x15, 0x07, 0x08, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf, two, sizeof two), 0);

    ASSERT_EQ(t.db.GetInfoStruct(MakeOidValue(0x80, 0), buf, 2), buf);
    EXPECT_EQ(buf[0] | (buf[1] << 8), 0);
    EXPECT_EQ(t.db.GetInfoStruct(MakeOidValue(0x80, 0), nullptr, 2), nullptr);
}

TEST(ChipDbVariants, QueryOidMatchesTheSelector) {
    PlainDb t;
    auto entry = [](uint32_t offset, uint16_t mask, uint16_t value) {
        std::vector<unsigned char> e = {static_cast<unsigned char>(offset), static_cast<unsigned char>(offset >> 8),
                                        static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 24),
                                        static_cast<unsigned char>(mask), static_cast<unsigned char>(mask >> 8),
                                        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
        return e;
    };
    auto structOf = [](uint16_t layout, std::vector<std::vector<unsigned char>> entries) {
        std::vector<unsigned char> s = {static_cast<unsigned char>(layout), 0};
        for (auto& e : entries) s.insert(s.end(), e.begin(), e.end());
        return s;
    };
    struct Case {
        const char* what;
        uint32_t oid;
        std::vector<unsigned char> s;
        uint32_t expected;
    } cases[] = {
        {"0x8011 selects variant 2", 0xAD, structOf(1, {entry(0x8011, 0xFFFF, 0x4002)}), MakeOidValue(0xAD, 2)},
        {"0x20011 names the selector too", 0xAD, structOf(1, {entry(0x20011, 0, 0x0003)}), MakeOidValue(0xAD, 3)},
        {"any triple of a line matches", 0xAD, structOf(1, {entry(0x8011, 0, 0x0C05)}), MakeOidValue(0xAD, 1)},
        {"0x40F0 takes 10 bits", 0xAD, structOf(1, {entry(0x1234, 0, 7), entry(0x40F0, 0, 0xFD55)}), MakeOidValue(0xAD, 3)},
        {"no selector entry", 0xAD, structOf(1, {entry(0x1234, 0, 2)}), 0},
        {"layout word differs", 0xAD, structOf(2, {entry(0x8011, 0, 2)}), 0},
        {"no variant matches", 0xAD, structOf(1, {entry(0x8011, 0, 0x77)}), 0},
        {"layout 2 by 0x40F0", 0xD3, structOf(2, {entry(0x40F0, 0, 0x0155)}), MakeOidValue(0xD3, 1)},
        {"no InfoStructID: whatever is passed", 0x80, {0xEE}, MakeOidValue(0x80, 0)},
        {"layout 7", 0xBB, structOf(7, {}), 0},
        {"keys 2 and 3 without key 1", 0x90, structOf(1, {entry(0x8011, 0, 1)}), 0},
        {"high bits of the OID ignored", 0x100AD, structOf(1, {entry(0x8011, 0, 2)}), MakeOidValue(0xAD, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t.db.QueryOID(c.oid, c.s.data(), static_cast<int32_t>(c.s.size())), c.expected);
    }
    // The structure GetInfoStruct builds is matched back to its own variant.
    unsigned char built[42];
    ASSERT_NE(t.db.GetInfoStruct(MakeOidValue(0xAD, 1), built, 42), nullptr);
    EXPECT_EQ(t.db.QueryOID(0xAD, built, 42), MakeOidValue(0xAD, 1));
    EXPECT_EQ(t.db.QueryOID(0xAD, nullptr, 10), 0u);
}

TEST(ChipDbVariants, QueryOid2ByOptionWord) {
    PlainDb t;
    uint16_t w = 0x0155;
    EXPECT_EQ(t.db.QueryOID2(0xD3, &w), MakeOidValue(0xD3, 1));
    w = 0xFC02;  // only the low 10 bits count
    EXPECT_EQ(t.db.QueryOID2(0xAD, &w), MakeOidValue(0xAD, 2));
    w = 0x0081;  // selectors 128..131 name the OID themselves
    EXPECT_EQ(t.db.QueryOID2(0xAD, &w), MakeOidValue(0x81, 0));
    w = 0x0077;
    EXPECT_EQ(t.db.QueryOID2(0xAD, &w), 0u);
    EXPECT_EQ(t.db.QueryOID2(0xAD, nullptr), 0u);
}

TEST(ChipDbVariants, ExtraInfoFamilies) {
    PlainDb t;
    unsigned char ad[42];
    ASSERT_NE(t.db.GetInfoStruct(MakeOidValue(0xAD, 1), ad, 42), nullptr);
    EXTRAINFO x{};
    EXPECT_EQ(t.db.GetExtraInfoSize(MakeOidValue(0xAD, 1), ad), 6);
    ASSERT_EQ(t.db.GetExtraInfo(MakeOidValue(0xAD, 1), ad, 42, &x), &x);
    EXPECT_EQ(x.Family, 0xAD);
    EXPECT_EQ(x.ChipId, 0x0C05);  // the value of the entry after 0x8010
    EXPECT_EQ(x.SubId, 3);

    unsigned char da[10];
    ASSERT_NE(t.db.GetInfoStruct(MakeOidValue(0xDA, 1), da, 10), nullptr);
    ASSERT_EQ(t.db.GetExtraInfo(MakeOidValue(0xDA, 1), da, 10, &x), &x);
    EXPECT_EQ(x.Family, 0xDA);
    EXPECT_EQ(x.ChipId, 0x155);
    EXPECT_EQ(x.SubId, 0);

    unsigned char d3[11];
    ASSERT_NE(t.db.GetInfoStruct(MakeOidValue(0xD3, 1), d3, 11), nullptr);
    EXPECT_EQ(t.db.GetExtraInfoSize(MakeOidValue(0xD3, 1), d3), 0);
    EXPECT_EQ(t.db.GetExtraInfo(MakeOidValue(0xD3, 1), d3, 11, &x), nullptr);
    EXPECT_EQ(t.db.GetExtraInfoSize(MakeOidValue(0x80, 0), ad), 0);
    EXPECT_EQ(t.db.GetExtraInfo(MakeOidValue(0x80, 0), ad, 42, &x), nullptr);
}

TEST(ChipDbOpen, ChoiceBetweenStoredAndPlain) {
    std::string plain = kDb;
    std::string stored = plain;
    stored.replace(stored.find("Walk=2"), 6, "Walk=1");  // tells which one answered
    struct Case {
        const char* what;
        bool hasStored, hasPlain;
        time_t storedTime, plainTime;
        ChipDatabase::Source source;
        int32_t walkCount;
    } cases[] = {
        {"stored newer", true, true, 2000, 1000, ChipDatabase::Source::Stored, 1},
        {"plain newer", true, true, 1000, 2000, ChipDatabase::Source::Plain, 2},
        {"equally new", true, true, 1000, 1000, ChipDatabase::Source::Plain, 2},
        {"only stored", true, false, 1000, 0, ChipDatabase::Source::Stored, 1},
        {"only plain", false, true, 0, 1000, ChipDatabase::Source::Plain, 2},
        {"neither", false, false, 0, 0, ChipDatabase::Source::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bltest::TempDir dir, tmp;
        if (c.hasStored) {
            dir.Write("mcuinfo.ENC", chipdata::EncodeCfgBytes(stored));
            SetMtime(dir / "mcuinfo.ENC", c.storedTime);
        }
        if (c.hasPlain) {
            dir.Write("chipdb.ini", plain);
            SetMtime(dir / "chipdb.ini", c.plainTime);
        }
        ChipDatabase db;
        db.Open({dir.path(), "ENC", tmp.path()});
        EXPECT_EQ(db.source(), c.source);
        EXPECT_FALSE(db.damaged());
        EXPECT_EQ(db.reportedPath(), dir / (c.source == ChipDatabase::Source::Stored ? "mcuinfo.ENC" : "chipdb.ini"));
        EXPECT_EQ(db.GetOIDCount("Walk"), c.walkCount);
        // The decoded copy is gone as soon as it was parsed.
        EXPECT_EQ(FileCount(tmp.path()), 0u);
    }
}

TEST(ChipDbOpen, NoDatabaseFindsNothing) {
    bltest::TempDir dir;
    ChipDatabase db;
    db.Open({dir.path(), "ENC", dir.path()});
    EXPECT_EQ(db.GetBodyFirstOID("Walk"), nullptr);
    EXPECT_EQ(db.GetOIDCount("Walk"), 0);
    EXPECT_EQ(db.QueryOID(0xAD, nullptr, 0), MakeOidValue(0xAD, 0));
    EXPECT_EQ(db.GetInfoStructSize(MakeOidValue(0xAD, 1)), 2);
}

TEST(ChipDbOpen, DamagedStoredDatabaseIsReportedAndNeverQueried) {
    bltest::TempDir dir, tmp;
    std::string enc = chipdata::EncodeCfgBytes(kDb);
    enc[enc.size() / 2] ^= 0x01;  // one flipped byte: the check no longer adds up
    dir.Write("mcuinfo.ENC", enc);
    plat::MessageRecorder rec;
    ChipDatabase db;
    db.Open({dir.path(), "ENC", tmp.path()});
    EXPECT_TRUE(db.damaged());
    EXPECT_EQ(db.decodeResult(), chipdata::CFG_BAD_FILE);
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_NE(rec.texts()[0].find(dir / "mcuinfo.ENC"), std::string::npos);
    // Most of the text decoded correctly, yet nothing is answered from it.
    EXPECT_EQ(db.GetOIDCount("Walk"), 0);
    EXPECT_EQ(db.GetOIDFirstChip(MakeOidValue(0xAD, 1)), nullptr);
    EXPECT_EQ(FileCount(tmp.path()), 0u);
}

TEST(ChipDbOpen, PlainEditsTakeEffectAtOnceAndSuffixNamesTheStoredFile) {
    bltest::TempDir dir, tmp;
    dir.Write("chipdb.ini", "[BodyOtp]\nA=1 0x10\n");
    ChipDatabase db;
    db.Open({dir.path(), "XYZ", tmp.path()});
    EXPECT_EQ(db.GetOIDCount("A"), 1);
    dir.Write("chipdb.ini", "[BodyOtp]\nA=3 0x10\n");
    EXPECT_EQ(db.GetOIDCount("A"), 3);

    dir.Write("MCUINFO.xyz", chipdata::EncodeCfgBytes("[BodyOtp]\nA=7 0x10\n"));  // found without case
    SetMtime(dir / "chipdb.ini", 1000);
    db.Open({dir.path(), "XYZ", tmp.path()});
    EXPECT_EQ(db.source(), ChipDatabase::Source::Stored);
    EXPECT_EQ(db.GetOIDCount("A"), 7);
}

// The module as programs use it: loaded by name, the database chosen from its own folder.
TEST(ChipDbModule, ExportsAnswerFromTheModulesFolder) {
    bltest::TempDir own, tmp;
    bltest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    std::filesystem::copy_file(bltest::BinDir() + "/chipdb.so", own / "chipdb.so");
    own.Write("mcuinfo.ENC", chipdata::EncodeCfgBytes(kDb));

    plat::Module m;
    plat::LoadOptions opt;
    opt.ownDir = own.path();
    ASSERT_TRUE(m.Load("chipdb.dll", opt)) << m.errorText();
    auto first = m.Symbol<chipdata::GetBodyFirstOIDFn>("GetBodyFirstOID");
    auto next = m.Symbol<chipdata::GetBodyNextOIDFn>("GetBodyNextOID");
    auto info = m.Symbol<chipdata::GetOIDINFOFn>("GetOIDINFO");
    auto path = m.Symbol<chipdata::GetMcuinfoFilePathFn>("GetMcuinfoFilePath");
    auto update = m.Symbol<chipdata::UpdateINIFileFn>("UpdateINIFile");
    ASSERT_TRUE(first && next && info && path && update);
    for (const char* name : {"GetOIDCount", "GetOIDFirstChip", "GetOIDNextChip", "GetOtpCount", "GetInfoStructSize",
                             "GetInfoStruct", "QueryOID", "QueryOID2", "GetExtraInfoSize", "GetExtraInfo"})
        EXPECT_NE(m.RawSymbol(name), nullptr) << name;

    EXPECT_EQ(std::string(path()), own / "mcuinfo.ENC");
    char* c = first("Walk");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(next(&c), MakeOidValue(0xAD, 3));
    OIDINFO rec{};
    ASSERT_NE(info(MakeOidValue(0xAD, 1), &rec), nullptr);
    EXPECT_STREQ(rec.TransProc, "MaskToOTP");
    EXPECT_EQ(update("x"), 0);
    EXPECT_EQ(FileCount(tmp.path()), 0u);  // no decoded copy stays behind
}

// The bundled database of the sample chips, in the source tree.
namespace {
std::string BundledDir() { return std::string(BL_SOURCE_DIR) + "/chips/DriverMCU"; }
} // namespace

TEST(ChipDbBundled, EncodedDatabaseIsThePlainOne) {
    auto plain = plat::ReadFileBytes(BundledDir() + "/chipdb.ini");
    auto stored = plat::ReadFileBytes(BundledDir() + "/mcuinfo.ENC");
    ASSERT_TRUE(plain && stored);
    std::string decoded;
    ASSERT_EQ(chipdata::DecodeCfgBytes(*stored, &decoded), chipdata::CFG_OK);
    EXPECT_EQ(decoded, *plain) << "re-encode chips/DriverMCU/mcuinfo.ENC from chipdb.ini";
}

TEST(ChipDbBundled, SampleChipsFromEitherForm) {
    struct Chip {
        const char* body;
        uint32_t oidValue;
        int32_t binSize, optStart, optSize, infoSize;
    } chips[] = {
        {"QX48C10", MakeOidValue(0x0481, 1), 0x800, 0x8000, 0x10, 18},
        {"QX48R30", MakeOidValue(0x0483, 1), 0x8000, 0x8000, 0x10, 18},
        {"QX66X50", MakeOidValue(0x0665, 1), 0x10000, 0x8000, 0x10, 18},
    };
    for (const char* file : {"chipdb.ini", "mcuinfo.ENC"}) {
        SCOPED_TRACE(file);
        bltest::TempDir dir, tmp;
        std::filesystem::copy_file(BundledDir() + "/" + file, dir / file);
        ChipDatabase db;
        db.Open({dir.path(), "ENC", tmp.path()});
        ASSERT_FALSE(db.damaged());
        for (const Chip& c : chips) {
            SCOPED_TRACE(c.body);
            EXPECT_EQ(db.GetOIDCount(c.body), 1);
            EXPECT_EQ(Walk(db, c.body), std::vector<uint32_t>{c.oidValue});
            OIDINFO info{};
            ASSERT_NE(db.GetOIDINFO(c.oidValue, &info), nullptr);
            EXPECT_STREQ(info.Body, c.body);
            EXPECT_EQ(info.BinStart, 0);
            EXPECT_EQ(info.BinSize, c.binSize);
            EXPECT_EQ(info.OptStart, c.optStart);
            EXPECT_EQ(info.OptSize, c.optSize);
            EXPECT_STREQ(info.TransProc, "None");
            EXPECT_EQ(db.GetInfoStructSize(c.oidValue), c.infoSize);
            EXPECT_EQ(Chips(db, c.oidValue), std::vector<std::string>{c.body});
            // The program-file generator's round trip: the structure it writes names the chip again.
            std::vector<unsigned char> s(static_cast<size_t>(c.infoSize));
            ASSERT_NE(db.GetInfoStruct(c.oidValue, s.data(), c.infoSize), nullptr);
            EXPECT_EQ(db.QueryOID(chipdata::OidOf(c.oidValue), s.data(), c.infoSize), c.oidValue);
        }
        // The twelve chips with per-chip option modules.
        for (int i = 1; i <= 12; ++i) {
            std::string body = plat::StrPrintf("optpack%02d", i);
            SCOPED_TRACE(body);
            std::vector<uint32_t> ids = Walk(db, body.c_str());
            ASSERT_EQ(ids.size(), 1u);
            OIDINFO info{};
            ASSERT_NE(db.GetOIDINFO(ids[0], &info), nullptr);
            EXPECT_EQ(info.Body, body);
            EXPECT_STREQ(info.TransProc, "MaskToOTP");
            EXPECT_STREQ(info.DescProc, "OTPToMask");
            EXPECT_EQ(info.OptSize, i <= 10 ? 32 : 4);
            EXPECT_EQ(Chips(db, ids[0]), std::vector<std::string>{body});
        }
    }
}
