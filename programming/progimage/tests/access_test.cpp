/*
 * Tests the image library at three levels: single functions, loaders and image buffers called in
 * process, and the progimage-run tool started as a child process. The load and image tests share a
 * fixture that encodes one configuration text and fills a database from the same text, so a body's
 * index in the database is also the number of its bodyN key. A load turns a name or an id pair
 * into that index through the database, then reads the record and pin tables from the encoded
 * file. Image tests build on such loads. Expected values follow the literal configuration lines,
 * so changing one line there moves results in several tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "progimage/access.h"
#include "progimage/bodydb.h"
#include "progimage/body.h"
#include "progimage/checks.h"
#include "progimage/mtpbuffer.h"
#include "progrecords/records.h"
#include "records/cfgcodec.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using namespace progimage;

TEST(ProgimageChecks, CrcSumsAndSizes) {
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Over "123456789" these are the well-known check values of the CRC-16 with polynomial 0x1021
    // for the seeds 0 and 0xFFFF, which pins the bit order and the lack of a final XOR. With no
    // bytes the seed comes back unchanged.
    EXPECT_EQ(Crc16(bytes, text.size(), 0), 0x31C3);
    EXPECT_EQ(Crc16(bytes, text.size(), 0xFFFF), 0x29B1);
    EXPECT_EQ(Crc16(bytes, 0, 0x1234), 0x1234);
    const uint8_t small[] = {1, 2, 3};
    EXPECT_EQ(ByteSum16(true, small, 3), 6);
    // The false form is the two's complement of the sum in 16 bits: 0x10000 - 6 = 0xFFFA, so both
    // forms together add up to 0.
    EXPECT_EQ(ByteSum16(false, small, 3), 0xFFFA);

    // For kind 10 a small count is raised to 32 (20 gives 32), while zero stays zero and 40 passes
    // as it is. For kind 15 the value 0x10020 counts as 0x20, which is its low half.
    struct { uint8_t kind; uint32_t words, count; } counts[] = {{10, 20, 32}, {10, 0, 0}, {10, 40, 40}, {15, 0x10020, 0x20}};
    for (auto& c : counts) {
        BodyHead h;
        h.chipKind = c.kind;
        h.optionWords = c.words;
        EXPECT_EQ(OptionWordCount(h), c.count) << int(c.kind) << " " << c.words;
    }
    EXPECT_EQ(ProgramPageSize(40), 256u);
    EXPECT_EQ(ProgramPageSize(19), 32u);
    EXPECT_EQ(ProgramPageSize(17), 128u);
    EXPECT_EQ(MinProgramPageSize(11), 64u);

    BodyHead h;
    h.romWords = 1000;
    h.eepromSize = 64;
    h.optionWords = 8;
    h.chipKind = 1;
    h.extraAddress = 0xF0000000;
    AreaDescriptors d;
    BuildAreaDescriptors(h, 7, d, 0);
    // Each area has a descriptor of 11 bytes with its offset in bytes 4 to 6, low byte first. The
    // 1000 ROM words take 2000 bytes, yet area 1 begins at 2048, and area 3 at 2304 leaves area 1
    // a span of 256. Area 2 stands apart at 0x100000 and does not push area 3 along.
    auto offset = [&](int area) { return d[area * 11 + 4] | d[area * 11 + 5] << 8 | d[area * 11 + 6] << 16; };
    EXPECT_EQ(offset(0), 0);
    EXPECT_EQ(offset(1), 2048);
    EXPECT_EQ(offset(2), 0x100000);
    EXPECT_EQ(offset(3), 2304);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[11], 0x42);
    EXPECT_EQ(d[22], 0x4B);
    EXPECT_EQ(d[33], 0x80);
    // Index 34 is byte 1 of area 3 (3 * 11 + 1). The 8 option words of the head are raised to 32,
    // at two bytes each.
    EXPECT_EQ(d[34], 64);  // 32 option words
    // Byte 10 ends the descriptor of area 0 and holds the 7 passed to the call; the same byte of
    // area 1, at 11 + 10, stays 0.
    EXPECT_EQ(d[10], 7);
    EXPECT_EQ(d[21], 0);

    EXPECT_EQ(BodyKindCode(0, true, 237), 4);
    // 128 is also the kind the database reports for QXRF, whose product id is 236, and the bit
    // that the list mask 0x80 selects.
    EXPECT_EQ(BodyKindCode(3, false, 236), 128);
    EXPECT_EQ(BodyKindCode(12, false, 0x481), 1);
    EXPECT_EQ(BodyKindCode(2, true, 0), 4);
    EXPECT_EQ(BodyKindException("zk51930", 1), 256);
    std::string version;
    EXPECT_FALSE(GetFileKindVersion(0x3, version));
    EXPECT_TRUE(GetFileKindVersion(0x100, version));
    EXPECT_EQ(version, "1.0.2");
}

// A body line of 32 fields of the configuration and the body list alike.
std::string BodyLine(const std::string& name, uint32_t pid, uint32_t oid, uint32_t extra, uint32_t authority,
                     uint32_t features = 0) {
    // Fields are found by position, so both the count of 32 and the indexes below matter: a line
    // of 20 fields makes FillTable fail in a later test.
    std::vector<std::string> f(32, "0");
    f[0] = name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", pid);
    f[2] = hex;
    f[3] = std::to_string(oid);
    f[5] = "0x400";
    f[6] = "0x8000";
    f[7] = "0x20";
    f[10] = std::to_string(extra);
    f[20] = "1";
    f[22] = "1";
    f[28] = std::to_string(features);
    f[30] = std::to_string(authority);
    f[31] = "T";
    std::string line;
    // A comma is added once the line has text, so the name must not be empty: an empty field 0
    // would lose the first comma and shift the later fields down by one.
    for (auto& s : f) line += (line.empty() ? "" : ",") + s;
    return line;
}

// Gives 27 values, positions 22 to 25 counted from 0 being decimal fractions among hex numbers, so
// a reader has to cope with both forms in one line.
std::string TimeTable() {
    std::string value;
    for (int i = 0; i < 27; ++i) value += (i ? "," : "") + std::string(i >= 22 && i <= 25 ? "5.3" : "0x10");
    return value;
}

// Bodies by their availability bits: 0 open, 1 internal only, 3 by index only, 4 RF products only.
std::string Configuration() {
    // The bodyN numbers serve as indexes throughout the tests, so a further body belongs at the
    // end, with count raised to match. QXRF has no [BodyPinConfig] entry, as its pins come from a
    // driver file. Some values carry a note behind a semicolon, which the readers must drop.
    return "[Body]\ncount=6\n"
           "body1=" + BodyLine("QXT100", 0x0481, 1, 0, 0) + "\n"
           "body2=" + BodyLine("QXT200", 0x0482, 1, 0, 1, 0x10) + "\n"
           "body3=" + BodyLine("QXRF", 236, 5, 0, 0) + "\n"
           "body4=" + BodyLine("QXT400", 0x0484, 1, 0, 3) + "\n"
           "body5=" + BodyLine("QXT500", 0x0485, 1, 0, 4) + "\n"
           "body6=" + BodyLine("QXT600", 236, 6, 0, 4) + "\n"
           "[EEData]\n1=EE,1,2,3\n[Programming]\n1=4,4,0\n[TimeTable]\n1=" + TimeTable() + "\n"
           "[PowerOn]\n0=CSB_LOW\n"
           "[BodyPinConfig]\nQXT100=3,1,2,3\nQXT200=1,2\nQXT400=1,2\nQXT500=1,2\n"
           "[PinConfigTable]\nconfig1=0,ICP(Pinmate12A),0x101\nconfig2=0,PDIP20,0x20 ; the package\n"
           "config3=0,ICP(Pinmate12E),0x30\n"
           "[ConvertToDIP]\n0x00000020=PDIP20\n"
           "[ISPData]\nQXT100=3 BOOT\n"
           "[Trim_LDO]\nQXT200=0x1.2{1,2,3,4.5,6,7.8},1,2,3\n"
           "[LDOBodyPinConfig]\nQXT200=2,4,5\n[LDOPinConfigTable]\nconfig4=0,PA0/AN0,0x40\nconfig5=0,icp12,0x41\n"
           "[DPToAN]\nPA=1,2 ; pins\nICP=3\n";
}

// Each test gets its own folder with the plain list, its encoded form and a filled database. gtest
// builds a new fixture object for each test, so what one test does to the database does not reach
// the next.
class ProgimageAccess : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can count on all three
    // files being present.
    void SetUp() override {
        plain = dir.Write("chip.txt", Configuration());
        encoded = dir / "chip.cfg";
        ASSERT_EQ(chipdata::EncodeCfgFile(plain.c_str(), encoded.c_str()), 0);
        database = dir / "bodies.db";
        auto db = SQLiteDB::Open(database, "Body8", SQLiteDB::kBodies8, true);
        ASSERT_TRUE(db && db->FillTable("Body8", plain));
    }
    // No work file of any reader stays behind.
    void ExpectNoWorkFiles() {
        std::string work = WorkFolder();
        // The iterator below throws for a folder that does not exist, so WorkFolder has to name an
        // existing one. An ASSERT ends this helper and not the calling test, though the test still
        // counts as failed.
        ASSERT_FALSE(work.empty());
        for (auto& e : std::filesystem::directory_iterator(work))
            ADD_FAILURE() << "left behind: " << e.path().filename().string();
    }
    // An empty db stands for the fixture's database. A check of 0 applies the availability rules
    // and 1 lifts them. The name or index to load is set in body beforehand; a set index comes
    // before the name and the ids.
    uint32_t Load(BodyObject& body, uint16_t pid, uint16_t oid, int32_t check = 0, std::string db = {}) {
        CBody8Handler handler(body, db.empty() ? database : db, encoded, "Body8", check);
        return handler.LoadBodyFromConfiguration(pid, oid);
    }

    // This must stay ahead of config: members are initialised in the order of their declaration,
    // and config takes its path from dir. They are destroyed in reverse, so the environment
    // objects go before the folder object.
    bltest::TempDir dir;
    bltest::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().c_str()};
    bltest::ScopedEnv bin{"QXBIN", BL_BIN_DIR};
    bltest::ScopedEnv domain{"QXINTERNALDOMAIN", nullptr};
    std::string plain, encoded, database;
};

TEST_F(ProgimageAccess, AvailabilityMatrix) {
    auto db = SQLiteDB::Open(database, "Body8", SQLiteDB::kBodies8);
    ASSERT_TRUE(db);
    // The two flags are the results without and with internal access. Indexes 5 and 6 share
    // availability 4 but differ in product id: 236 passes, while 0x0485 is refused even with the
    // flag. Index 9 has no row and counts as not available.
    struct { int index; bool outside, inside; } rows[] = {
        {1, true, true}, {2, false, true}, {3, true, true}, {4, true, true}, {5, false, false}, {6, true, true}, {9, false, false},
    };
    for (auto& r : rows) {
        EXPECT_EQ(db->Available(r.index, false), r.outside) << r.index;
        EXPECT_EQ(db->Available(r.index, true), r.inside) << r.index;
    }
    std::string names;
    // Listing follows other rules than Available: QXT400 may be used but is not listed, and QXT500
    // is listed although Available refuses it. The result is the number of names, and a comma
    // follows each name, the last one too.
    EXPECT_EQ(db->ListNames(names, 0xFFFF, false), 4);
    EXPECT_EQ(names, "QXT100,QXRF,QXT500,QXT600,");
    // Cleared first, so the comparison holds whether ListNames replaces the text or appends to it.
    names.clear();
    EXPECT_EQ(db->ListNames(names, 0x80, true), 2);
    EXPECT_EQ(names, "QXRF,QXT600,");
    // The key packs the product id into the upper 16 bits and the other id into the lower ones:
    // 236 and 5 give 0x00EC0005.
    EXPECT_EQ(db->IndexByIds(236u << 16 | 5), 3);
    std::u16string name;
    EXPECT_TRUE(db->NameByIds(0x0482u << 16 | 1, name));
    EXPECT_EQ(name, u"QXT200");
    // An unknown name gives index -1 but a writer mask of 0, so the two results need different
    // tests for "not found".
    EXPECT_EQ(db->IndexByName("QXNONE"), -1);
    EXPECT_EQ(db->WritersByName("QXNONE"), 0);
    EXPECT_EQ(db->WritersByName("QXT100"), 0x1A07);
    EXPECT_EQ(db->WritersByName("QXRF"), 0x20008);
    EXPECT_EQ(db->KindByName("QXRF"), 128);

    // The 32-bit table: status 1 only with the internal flag, status 3 out of lists without it.
    std::string list32 = dir.Write("list32.txt", "[Body]\ncount=3\n"
                                   "body1=QXW1,0x100,0,0,0,0,0,0,0,0,1,0,0,0,0,1\n"
                                   "body2=QXW2,0x200,0,0,0,0,0,0,0,0,0,0,0,0,0,3\n"
                                   "body3=qx32f00000,0x300,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    auto db32 = SQLiteDB::Open(dir / "b32.db", "Body32", SQLiteDB::kBodies32, true);
    ASSERT_TRUE(db32 && db32->FillTable("Body32", list32));
    EXPECT_FALSE(db32->Available(1, false));
    EXPECT_TRUE(db32->Available(1, true));
    EXPECT_TRUE(db32->Available(2, false));
    // Here the id is looked up as the plain number, without the packing of two ids that the 8-bit
    // table uses.
    EXPECT_EQ(db32->IndexByIds(0x300), -1);  // the placeholder is skipped
    EXPECT_EQ(db32->WritersByName("QXW1"), 0x40);
    EXPECT_EQ(db32->WritersByName("QXW2"), 0x4040);
    names.clear();
    // QXW1 has status 1 and QXW2 status 3, so without the internal flag neither is listed and the
    // text stays empty.
    EXPECT_EQ(db32->ListNames(names, 0x40, false), 0);
    EXPECT_EQ(names, "");
}

TEST_F(ProgimageAccess, FillStopsAtShortLineAndReadsNumberForms) {
    std::string list = dir.Write("list.txt", "[Body]\ncount=5\n"
                                 "body1=" + BodyLine("QXA", 0x1F, 1, 0, 0) + "\n"
                                 "body2=" + BodyLine("qx00000", 0x20, 1, 0, 0) + "\n"
                                 "body3=QXC,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18\n"
                                 "body4=" + BodyLine("QXD", 0x22, 1, 0, 0) + "\n");
    auto db = SQLiteDB::Open(dir / "fill.db", "Bodies", SQLiteDB::kBodies8, true);
    ASSERT_TRUE(db);
    // body3 has 20 fields instead of 32, so the fill ends there and reports failure. QXA, stored
    // before it, can still be found, while QXD behind it was not reached. The placeholder qx00000
    // in body2 is passed over without ending the fill.
    EXPECT_FALSE(db->FillTable("Bodies", list));
    EXPECT_EQ(db->IndexByName("QXA"), 1);
    EXPECT_EQ(db->IndexByName("qx00000"), -1);
    EXPECT_EQ(db->IndexByName("QXD"), -1);
    // Three spellings of 31: with the prefix 0x, with the suffix H, and decimal. Each must lead to
    // the same key.
    for (const char* form : {"0x1F", "1FH", "31"}) {
        std::string one = dir.Write("one.txt", "[Body]\ncount=1\nbody1=QXN,0," + std::string(form) +
                                                   ",1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
        // Without a new database the row stored for the previous spelling could satisfy the
        // lookup. In the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(dir / "n.db");
        auto n = SQLiteDB::Open(dir / "n.db", "Bodies", SQLiteDB::kBodies8, true);
        ASSERT_TRUE(n && n->FillTable("Bodies", one)) << form;
        EXPECT_EQ(n->IndexByIds(31u << 16 | 1), 1) << form;
    }
}

TEST_F(ProgimageAccess, NamesFromFilesNeverBecomeSql) {
    auto db = SQLiteDB::Open(database, "Body8", SQLiteDB::kBodies8, true);
    ASSERT_TRUE(db);
    for (const char* table : {"x;DROP", "Body8; DROP TABLE Body8", "a b", "", "1abc", "\"Body8\""}) {
        EXPECT_FALSE(IsPlainTableName(table)) << table;
        EXPECT_FALSE(db->FillTable(table, plain)) << table;
        // Open succeeds even with a table name that is not plain. The refusal shows in FillTable
        // and TableCheck, while a lookup just answers as if the body were not there.
        auto other = SQLiteDB::Open(database, table, SQLiteDB::kBodies8);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->IndexByName("QXT100"), -1) << table;
        EXPECT_FALSE(other->Available(1, true)) << table;
        EXPECT_FALSE(other->TableCheck()) << table;
    }
    // The quotes are matched as part of the name, so no row fits. Were the text pasted into the
    // statement, the OR clause would be true for every row.
    EXPECT_EQ(db->IndexByName("QXT100' OR '1'='1"), -1);
    EXPECT_EQ(db->IndexByName("QXT100"), 1);
    EXPECT_TRUE(db->TableCheck());
    // A load names its table through the settings: an unknown name finds nothing.
    BodyObject body;
    body.name = {u'Q', u'X', u'T', u'1', u'0', u'0'};
    CBody8Handler handler(body, database, encoded, "x;DROP", 0);
    EXPECT_EQ(handler.LoadBodyFromConfiguration(0, 0), kNoBodyOfName);
    // A new handle still finds the last row, so the refused names left the stored table whole.
    EXPECT_EQ(SQLiteDB::Open(database, "Body8", SQLiteDB::kBodies8)->IndexByName("QXT600"), 6);
}

TEST_F(ProgimageAccess, LoadReadsTheBodyAndItsPinTables) {
    BodyObject body;
    // Assigning a short list to the fixed-size array sets the remaining elements to zero, and this
    // ends the name.
    body.name = {u'Q', u'X', u'T', u'1', u'0', u'0'};
    ASSERT_EQ(Load(body, 0, 0), 0u);
    EXPECT_EQ(body.bodyIndex, 1);
    EXPECT_EQ(body.supportedWriters, 0x1A07);
    const BodyRecord& r = body.record;
    EXPECT_EQ(r.head.productId, 0x0481u);
    EXPECT_EQ(r.eeData.text, "EE");
    ASSERT_EQ(r.pinTable.count, 3);
    EXPECT_EQ(r.pinTable[1].name, "PDIP20");
    // The note behind the semicolon and the blank before it are gone from the stored line. The dip
    // name comes from [ConvertToDIP], whose key 0x00000020 equals the row's code 0x20 as a number,
    // though not as text.
    EXPECT_EQ(r.pinTable[1].line, "0,PDIP20,0x20");
    EXPECT_EQ(r.pinTable[1].hasDip, 1);
    EXPECT_EQ(r.pinTable[1].dip, "PDIP20");
    // ICP rows but the 12E one give way to one built-in ICP row (B: no standard 12-pin row).
    ASSERT_EQ(r.connectorTable.count, 3);
    // config1, the 12A row, has dropped out; the rows that stay keep their order and the built-in
    // one goes to the end.
    EXPECT_EQ(r.connectorTable[0].name, "PDIP20");
    EXPECT_EQ(r.connectorTable[1].name, "ICP(Pinmate12E)");
    EXPECT_EQ(r.connectorTable[2].name, "ICP");
    EXPECT_EQ(r.connectorTable[2].code, 0x102);
    EXPECT_NE(r.connectorTable[2].line.find(",23,20,20,"), std::string::npos);
    ASSERT_EQ(r.defaultIcpTable.count, 1);
    EXPECT_EQ(r.defaultIcpTable[0].code, 0x102);
    EXPECT_EQ(r.ispData.size, 4096u);
    EXPECT_EQ(r.ispData.name, "BOOT");
    ExpectNoWorkFiles();

    // A body with LDO trim reads its LDO pin table, each row with the "DPToAN" text of its prefix.
    BodyObject ldo;
    ldo.name = {u'Q', u'X', u'T', u'2', u'0', u'0'};
    ASSERT_EQ(Load(ldo, 0, 0), 0u);
    // The entry "2,4,5" means two rows, config4 and config5. PA0/AN0 is cut to PA and icp12 to
    // ICP, and these keys find "1,2" and "3" in [DPToAN].
    ASSERT_EQ(ldo.record.ldoPinTable.count, 2);
    EXPECT_EQ(ldo.record.ldoPinTable[0].dpToAn, "1,2");
    EXPECT_EQ(ldo.record.ldoPinTable[1].dpToAn, "3");
    // "1,2" is a count of one followed by the id 2, so a single row is right.
    EXPECT_EQ(ldo.record.pinTable.count, 1);
    ExpectNoWorkFiles();

    // Loaded again by its index alone, the database is not asked.
    BodyObject again;
    again.bodyIndex = 1;
    EXPECT_EQ(Load(again, 0, 0, 0, dir / "missing.db"), 0u);
}

TEST_F(ProgimageAccess, FailedLoadsGiveTheirCodeAndLeaveNoWorkFile) {
    // An index of -1 is unset, and the name or the ids then select the body. A set index selects
    // it directly, and a given name or ids must agree with the record, the name regardless of
    // case. A database that is not there gives the same code as an unknown name, and index 99
    // fails because the list has no body99 key.
    struct Case {
        const char* what;
        std::u16string name;
        int32_t index;
        uint16_t pid, oid;
        int32_t check;
        bool noDatabase;
        uint32_t code;
    } cases[] = {
        {"by ids", u"", -1, 0x0481, 1, 0, false, 0},
        {"internal only", u"", -1, 0x0482, 1, 0, false, kBodyNotAllowed},
        {"check off", u"", -1, 0x0482, 1, 1, false, 0},
        {"RF products only", u"", -1, 0x0485, 1, 0, false, kBodyNotAllowed},
        {"by index only", u"", -1, 0x0484, 1, 0, false, 0},
        {"no such name", u"QXNONE", -1, 0, 0, 0, false, kNoBodyOfName},
        {"no such ids", u"", -1, 0x0499, 1, 0, false, kNoBodyOfIds},
        {"product id alone", u"", -1, 0x0481, 0, 0, false, kNoNameNorIds},
        {"no database", u"QXT100", -1, 0, 0, 0, true, kNoBodyOfName},
        {"index without key", u"QXT100", 99, 0, 0, 0, false, kNoBodyKey},
        {"ids differ", u"", 1, 0x0482, 1, 1, false, kIdsDiffer},
        {"name differs", u"QXT200", 1, 0, 0, 0, false, kNameDiffers},
        {"name in other case", u"qxt100", 1, 0, 0, 0, false, 0},
        {"RF driver missing", u"QXRF", -1, 0, 0, 0, false, kNoRfDriver},
    };
    for (const Case& c : cases) {
        BodyObject body;
        body.bodyIndex = c.index;
        // The copy does not check the length, so a name in the table has to fit the array with its
        // closing zero.
        std::copy(c.name.begin(), c.name.end(), body.name.begin());
        EXPECT_EQ(Load(body, c.pid, c.oid, c.check, c.noDatabase ? dir / "missing.db" : ""), c.code) << c.what;
        if (c.code) {
            // A failed load must leave the caller's index as it was. Otherwise a second load with
            // the same object would go by that index and no longer by the name or ids.
            EXPECT_EQ(body.bodyIndex, c.index) << c.what;
        }
        ExpectNoWorkFiles();
    }
    // A configuration the codec cannot read.
    BodyObject body;
    // With the index set, the load does not depend on the database and gets as far as the
    // configuration file, where it fails.
    body.bodyIndex = 1;
    CBody8Handler handler(body, database, dir / "absent.cfg", "Body8", 0);
    EXPECT_EQ(handler.LoadBodyFromConfiguration(0, 0), kCodecFailed);
    ExpectNoWorkFiles();
    std::string given = dir / "given.txt";
    // The path passed in is used and left unchanged, and decoding gives back the text that was
    // encoded, byte for byte.
    EXPECT_EQ(DecodeChipFileToTemp(encoded, given), 0u);
    EXPECT_EQ(given, dir / "given.txt");
    EXPECT_EQ(dir.Read("given.txt"), Configuration());
    ExpectNoWorkFiles();
}

TEST_F(ProgimageAccess, DriverFilesTheNewestAndTheRfBody) {
    // The version parts are read as hex, so 0102 is 0x102. The first part decides, which lets 0102
    // beat 0101 with FF behind it; if it is equal, the higher second part wins. Version 0 still
    // counts as found, and a further part such as _ABC does not change the version. Another
    // prefix, a name without a version or another extension does not match.
    struct { std::vector<const char*> files; const char* taken; uint32_t major, minor; } cases[] = {
        {{"RF_0102.drv", "RF_0101_FF.drv"}, "RF_0102.drv", 0x102, 0},
        {{"RF_0102_01.drv", "RF_0102_03.drv"}, "RF_0102_03.drv", 0x102, 3},
        {{"RF_0.drv"}, "RF_0.drv", 0, 0},
        {{"RF_0102_03_ABC.drv", "RF_0102_02.drv"}, "RF_0102_03_ABC.drv", 0x102, 3},
        {{"RFX_01.drv", "RF.drv", "RF_01.txt"}, nullptr, 0, 0},
    };
    int n = 0;
    for (auto& c : cases) {
        std::string folder = dir / ("d" + std::to_string(n++));
        // Write takes a path relative to the test folder, so the folder's own path and the slash
        // behind it are cut off.
        for (const char* f : c.files) dir.Write(folder.substr(dir.path().size() + 1) + "/" + f, "x");
        std::filesystem::create_directories(folder);
        std::string name;
        // Starting from 99 shows that a version of 0 was set by the call and not just left in
        // place.
        uint32_t major = 99, minor = 99;
        EXPECT_EQ(FindNewestVersionedFile(folder, "RF", ".drv", name, major, minor), c.taken ? 1 : 0);
        if (!c.taken) continue;
        EXPECT_EQ(name, c.taken);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    // An RF body takes its pin tables from the RF driver beside the configuration.
    dir.Write("RF_0001.drv", chipdata::EncodeCfgBytes("[BodyPinConfig]\nQXRF=1,7\n[PinConfigTable]\nconfig7=0,SOP8,0x8\n"));
    BodyObject body;
    body.name = {u'Q', u'X', u'R', u'F'};
    ASSERT_EQ(Load(body, 0, 0), 0u);
    // The configuration has no pin entry for QXRF, so this row can come from the driver alone. As
    // it is not an ICP row, no built-in ICP row joins the connector table, which stays at one.
    ASSERT_EQ(body.record.pinTable.count, 1);
    EXPECT_EQ(body.record.pinTable[0].name, "SOP8");
    EXPECT_EQ(body.record.connectorTable.count, 1);
    EXPECT_EQ(body.supportedWriters, 0x20008);
    ExpectNoWorkFiles();
}

TEST_F(ProgimageAccess, ShellHostLoadsAndRefuses) {
    std::string tool = std::string(BL_BIN_DIR) + "/progimage-run";
    // Exit code 1 is a refusal with its code printed, and 2 answers a name of 16 characters, which
    // the tool does not take. A body is given by name or as two ids joined by a colon, and nocheck
    // lifts the refusal of the internal-only body.
    struct { std::vector<std::string> args; int exit; const char* text; } cases[] = {
        {{"load", database, "Body8", encoded, "QXT100"}, 0, "body index: 1\nsupported writers: 0x1A07"},
        {{"load", database, "Body8", encoded, "0x0481:1"}, 0, "  PDIP20 0x20 dip PDIP20\n  ICP(Pinmate12E) 0x30"},
        {{"load", database, "Body8", encoded, "0x0482:1"}, 1, "load refused: 0x1100C"},
        {{"load", database, "Body8", encoded, "0x0482:1", "nocheck"}, 0, "name: QXT200"},
        {{"load", database, "x;DROP", encoded, "QXT100"}, 1, "load refused: 0x10001"},
        {{"load", database, "Body8", encoded, "QXNAMEOFSIXTEEN1"}, 2, ""},
        {{"crc", "123456789"}, 0, "crc: 0x31C3 0x29B1"},
    };
    for (auto& c : cases) {
        std::vector<std::string> argv{tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        plat::RunOptions options = bltest::ToolOptions(dir.path());
        plat::RunResult run = plat::Run(argv, options);
        EXPECT_EQ(run.exitCode, c.exit) << c.args.back();
        EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
        ExpectNoWorkFiles();
    }
}

// A record of the file form: type, 16-bit length (payload and checksum), payload, checksum.
std::string RecordBytes(uint8_t type, const std::string& payload) {
    std::string r(1, char(type));
    // The checksum byte counts towards the length, hence the 1. Two length bytes limit a payload
    // to 65534 bytes.
    size_t length = payload.size() + 1;
    r += char(length & 0xFF);
    r += char(length >> 8);
    r += payload;
    uint8_t sum = 0;
    for (char c : r) sum = uint8_t(sum + uint8_t(c));
    // The last byte brings the sum of the whole record to 0 modulo 256. For type 0x77 and "xyz"
    // the length is 4 and the bytes so far add up to 486, or 230 modulo 256, so the checksum is 26
    // and the record reads 77 04 00 78 79 7A 1A.
    return r + char(uint8_t(-sum));
}

TEST_F(ProgimageAccess, MtpFilesSaveLoadAndSaveAgain) {
    ImageSettings settings{database, encoded, "Body8", 0};
    MtpImage image;
    image.body.name = {u'Q', u'X', u'T', u'1', u'0', u'0'};
    // The buffer object is a temporary made anew for each call; what lasts from one step to the
    // next is kept in image. NewImage has to come first, since it loads the body and gives the
    // areas their sizes.
    ASSERT_EQ(CMTPBuffer(image, settings).NewImage(), 0u);
    ASSERT_EQ(image.areas.program.size(), 0x800u);
    for (size_t i = 0; i < image.areas.program.size(); ++i) image.areas.program[i] = uint8_t(i * 7);
    // The code 'q' stands for a first block of 2048 bytes; the checksum test uses 'e' with 1024.
    image.class18 = Class18Entry{'q', 1, 2, 0x1200, 0x34};
    std::string first = dir / "first.mtp";
    ASSERT_EQ(CMTPBuffer(image, settings).SaveImage(first), 0u);
    std::string saved = dir.Read("first.mtp");
    // Bytes 0 to 2 are the type and length of the head record, so its payload starts at byte 3.
    // The size check keeps the indexes used below in range.
    ASSERT_GT(saved.size(), 8u);
    EXPECT_EQ(uint8_t(saved[0]), 0xC0);
    // The head's value is the product id, in head format 1.
    EXPECT_EQ(uint8_t(saved[3]) | uint8_t(saved[4]) << 8, 0x0481);
    EXPECT_EQ(uint8_t(saved[5]) | uint8_t(saved[6]) << 8, 1);

    // Loaded, the 2048 bytes of the first block leave the program area and come back in front.
    MtpImage loaded;
    ASSERT_EQ(CMTPBuffer(loaded, settings).LoadImage(first), 0u);
    EXPECT_EQ(loaded.body.bodyIndex, 1);
    ASSERT_EQ(loaded.firstBlock.size(), 2048u);
    EXPECT_EQ(loaded.firstBlock[1], 7);
    // The block is as long as the whole program area of 0x800 bytes, so the area holds just its
    // zero tail. The expected value agrees: 2048 * 7 is 0x3800, whose low byte is 0.
    EXPECT_EQ(loaded.areas.program[0], uint8_t(2048 * 7));
    std::string again;
    ASSERT_EQ(CMTPBuffer(loaded, settings).BuildFile(again), 0u);
    // Compared inside EXPECT_TRUE, so a difference does not print two binary files.
    EXPECT_TRUE(again == saved);
    ExpectNoWorkFiles();

    std::string hex = dir / "first.hex";
    ASSERT_EQ(CMTPBuffer(loaded, settings).SaveHex(hex), 0u);
    std::string text = dir.Read("first.hex");
    // The last 13 characters are the end record of Intel HEX with CR and LF. For a shorter text
    // the subtraction below would wrap round and substr would throw.
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");
    EXPECT_EQ(CMTPBuffer(loaded, settings).SaveImage(dir / "no/such/folder.mtp"), kCannotCreate);
}

// A host that has the image's first block stand in front gets the checksums of the program as
// the chip holds it; without the switch they cover the program area alone.
TEST_F(ProgimageAccess, ChecksumsWithTheFirstBlockInFront) {
    ImageSettings settings{database, encoded, "Body8", 0};
    MtpImage image;
    image.body.name = {u'Q', u'X', u'T', u'1', u'0', u'0'};
    ASSERT_EQ(CMTPBuffer(image, settings).NewImage(), 0u);
    std::vector<uint8_t> program(image.areas.program.size());
    for (size_t i = 0; i < program.size(); ++i) program[i] = uint8_t(i * 7 + 1);
    image.areas.program = program;
    image.class18 = Class18Entry{'e', 1, 2, 0x1200, 0x34};  // a block of 1024 bytes
    const std::string file = dir / "block first.mtp";
    ASSERT_EQ(CMTPBuffer(image, settings).SaveImage(file), 0u);

    // Runs the tool and reads the checksum type, sum and CRC from its output. The words behind
    // "image" are commands carried out in order, so firstblock has to stand between load and
    // convert. The checks are EXPECTs because an ASSERT cannot be used in a function that returns
    // a value.
    auto sums = [&](bool inFront) {
        std::vector<std::string> argv{std::string(BL_BIN_DIR) + "/progimage-run", "image", "init", "1", "settings",
                                      database, "Body8", encoded, "load", file};
        if (inFront) argv.push_back("firstblock");
        argv.insert(argv.end(), {"convert", "show"});
        plat::RunResult run = plat::Run(argv, bltest::ToolOptions(dir.path()));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        unsigned type = 0, sum = 0, crc = 0;
        const size_t at = run.output.find("checksum type:");
        EXPECT_NE(at, std::string::npos) << run.output;
        if (at != std::string::npos) {
            EXPECT_EQ(std::sscanf(run.output.c_str() + at, "checksum type: %u\nsum: 0x%X\ncrc: 0x%X", &type, &sum, &crc), 3);
        }
        return std::array<unsigned, 3>{type, sum, crc};
    };
    const auto alone = sums(false), inFront = sums(true);
    ASSERT_EQ(alone[0], inFront[0]);
    // The loaded program area is the bytes behind the block with a zero tail; in front, the block
    // gives back the program as it was saved.
    std::vector<uint8_t> behind(program.begin() + 1024, program.end());
    behind.resize(program.size(), 0);
    // Takes the program's share out of the total and leaves what everything else adds. The
    // subtraction may wrap round, and the mask brings it back to 16 bits.
    const unsigned others = (alone[1] - ByteSum16(true, behind.data(), behind.size())) & 0xFFFF;
    // As 7 is odd, each run of 256 program bytes holds every value once and adds up to 32640. For
    // 2048 bytes, eight runs make 261120, which is 0xFC00 in 16 bits, and the four runs behind the
    // block make 0xFE00. The two sums therefore differ by 0x200 modulo 0x10000.
    EXPECT_EQ(inFront[1], (others + ByteSum16(true, program.data(), program.size())) & 0xFFFF);
    EXPECT_NE(inFront[2], alone[2]);
}

TEST_F(ProgimageAccess, MtpFilesThatDoNotLoad) {
    ImageSettings settings{database, encoded, "Body8", 0};
    MtpImage image;
    image.body.name = {u'Q', u'X', u'T', u'1', u'0', u'0'};
    ASSERT_EQ(CMTPBuffer(image, settings).NewImage(), 0u);
    std::string good;
    ASSERT_EQ(CMTPBuffer(image, settings).BuildFile(good), 0u);
    // One type byte and two length bytes precede the counted part, which includes the checksum, so
    // this is where the next record starts.
    size_t headSize = 3 + (uint8_t(good[1]) | uint8_t(good[2]) << 8);
    std::string head = good.substr(0, headSize);
    std::string bad = good;
    // The last byte of the head record is its checksum, so the payload stays intact and just the
    // sum is wrong.
    bad[headSize - 1] = char(bad[headSize - 1] + 1);
    // Payloads with zero bytes need an explicit length, or the string would end at the first one.
    // The second byte of the 0x88 payloads is the class: 0x14 is 20, and 0x12 is 18, here with a
    // chip code 'z' that is not known. An address record ahead of the head is refused although a
    // valid head follows.
    struct { const char* what; std::string bytes; uint32_t code; } cases[] = {
        {"empty", "", kEmptyFile},
        {"checksum", bad, kBadRecordChecksum},
        {"address first", RecordBytes(0x65, std::string(6, '\0')) + head, kAddressBeforeHead},
        {"no head", RecordBytes(0x88, std::string("\0\x02\x01\x00", 4)), kNoHead},
        {"class 20", head + RecordBytes(0x88, std::string("\0\x14\x01\x02\x00", 5)), kClass20File},
        {"chip code", head + RecordBytes(0x88, std::string("\0\x12zab\x00\x02", 7)), kUnknownChipCode},
        {"head only", head, 0},
        {"unknown records carried", good + RecordBytes(0x77, "xyz"), 0},
    };
    for (auto& c : cases) {
        std::string path = dir.Write("case.mtp", c.bytes);
        MtpImage loaded;
        EXPECT_EQ(CMTPBuffer(loaded, settings).LoadImage(path), c.code) << c.what;
        ExpectNoWorkFiles();
    }
    // The same object goes through a failed load and then a good one, so a failure has to leave it
    // usable.
    MtpImage loaded;
    EXPECT_EQ(CMTPBuffer(loaded, settings).LoadImage(dir / "absent.mtp"), kCannotOpen);
    // A file of a head alone: every area present and blank, the program area emptied.
    std::string path = dir.Write("head.mtp", head);
    ASSERT_EQ(CMTPBuffer(loaded, settings).LoadImage(path), 0u);
    EXPECT_TRUE(loaded.areas.program.empty());
    EXPECT_EQ(loaded.areas.option.size(), 64u);
    // Records of other kinds travel along unchanged.
    path = dir.Write("carried.mtp", good + RecordBytes(0x77, "xyz"));
    MtpImage carried;
    ASSERT_EQ(CMTPBuffer(carried, settings).LoadImage(path), 0u);
    std::string resaved;
    ASSERT_EQ(CMTPBuffer(carried, settings).BuildFile(resaved), 0u);
    EXPECT_TRUE(resaved == good + RecordBytes(0x77, "xyz"));
}

TEST_F(ProgimageAccess, ShellHostRunsTheExports) {
    std::string tool = std::string(BL_BIN_DIR) + "/progimage-run";
    std::vector<std::string> settings{"settings", database, "Body8", encoded};
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{tool, "image"};
        argv.insert(argv.end(), args.begin(), args.end());
        return plat::Run(argv, bltest::ToolOptions(dir.path()));
    };
    // Puts init and the settings in front of the commands. A row without this helper tests a
    // refusal: a wrong init value, new before init, or a second release.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> args{"init", "1"};
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    };
    // The order of the rows matters: the third writes new.mtp, which the last row and the checks
    // after the loop read. In a row the commands act on one image, and a writer or connector takes
    // effect with the update behind it. Writer 0x200 gives kind 3 and the connector table with the
    // built-in ICP row, while 0x1 gives kind 2 and the pin rows as configured. SOP8 is in neither
    // table and is refused.
    struct { std::vector<std::string> args; int exit; const char* text; } cases[] = {
        {{"init", "3"}, 1, "init refused: 0x11002"},
        {{"new", "QXT100"}, 1, "new refused: 0x11001"},
        {with({"new", "QXT100", "show", "save", dir / "new.mtp", "save", dir / "new.hex"}), 0,
         "default operation 8: 0,-1,-1,,,3,-1,-1\n"},
        {with({"new", "QXT100", "show"}), 0, "supported writers: 0x1A07\nsupply voltage: 3.3V\nprogramming voltage: 5.3V\n"},
        {with({"new", "QXT100", "show"}), 0, "\npage sizes: ErasePageSize=256,ProgramPageSize=256,EnableCheckProgramRom=255\n"},
        {with({"new", "QXT100", "save", ""}), 1, "save refused: 0x1100A"},
        {with({"new", "QXT100", "save", dir / "option.bin", "3"}), 0, "body index: 1"},
        {with({"new", "QXT100", "save", dir / "none.bin", "-1"}), 1, "save refused: 0x1102F"},
        // A file that cannot be made: the same code whatever the form.
        {with({"new", "QXT100", "save", dir / "no folder/option.bin", "3"}), 1, "save refused: 0x11026"},
        {with({"new", "QXT100", "save", dir / "no folder/option.hex"}), 1, "save refused: 0x11026"},
        {with({"new", "QXT200"}), 0, "body index: 2"},
        {with({"new", "QXNONE"}), 1, "new refused: 0x10001"},
        {with({"new", "QXT100", "writer", "0x200", "update", "convert", "show"}), 0,
         "writer kind: 3\nconnectors: PDIP20,ICP(Pinmate12E),ICP\nconnector: ICP (dip 0)\n"},
        {with({"new", "QXT100", "writer", "0x1", "update", "convert", "show"}), 0,
         "writer kind: 2\nconnectors: ICP(Pinmate12A),PDIP20,ICP(Pinmate12E)\nconnector: ICP(Pinmate12A) (dip 0)\n"},
        {with({"new", "QXT100", "writer", "0x1", "update", "connector", "PDIP20", "update", "show"}), 0,
         "connector: PDIP20 (dip 1)\n"},
        {with({"new", "QXT100", "writer", "0x1", "update", "connector", "SOP8", "update"}), 1, "update refused: 0x11009"},
        {with({"new", "QXT100", "writer", "0x8", "update", "show"}), 0, "writer kind: 2\n"},
        {{"init", "1", "release", "release"}, 1, "release refused: 0x11003"},
        // The host's text of the settings block goes with the image, new or loaded.
        {with({"text", "Lot 7", "new", "QXT100", "show"}), 0, "\ntext: Lot 7\n"},
        {with({"text", "Lot 7", "load", dir / "new.mtp", "show"}), 0, "\ntext: Lot 7\n"},
    };
    for (auto& c : cases) {
        plat::RunResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exit) << c.args.back();
        EXPECT_NE(result.output.find(c.text), std::string::npos) << result.output;
    }
    std::string image = dir.Read("new.mtp");
    ASSERT_GT(image.size(), 3u);
    EXPECT_EQ(uint8_t(image[0]), 0xC0);
    std::string hex = dir.Read("new.hex");
    ASSERT_GE(hex.size(), 13u);
    EXPECT_EQ(hex.substr(hex.size() - 13), ":00000001FF\r\n");
    // The 3 behind the file name selected the option area, 32 words of two bytes.
    EXPECT_EQ(dir.Read("option.bin").size(), 64u);
    // A refused save and a read-only file keep the file that was there.
    for (const char* name : {"keep.bin", "keep.mtp"}) {
        const std::string kept = dir.Write(name, "old");
        const bool readOnly = std::string(name) == "keep.mtp";
        if (readOnly) ::chmod(kept.c_str(), 0444);
        plat::RunResult refused = run(with({"new", "QXT100", "save", kept, "-1"}));
        EXPECT_EQ(refused.exitCode, 1) << name << refused.output;
        EXPECT_EQ(dir.Read(name), "old") << name;
        if (readOnly) ::chmod(kept.c_str(), 0644);
    }
    // A loaded file saves back byte for byte, to its own path when none is given.
    plat::RunResult again = run(with({"load", dir / "new.mtp", "save", dir / "again.mtp", "save", ""}));
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(dir.Read("again.mtp") == image);
    // The second save went to the path the image was loaded from, so new.mtp was written again and
    // must equal the bytes read before.
    EXPECT_TRUE(dir.Read("new.mtp") == image);
    ExpectNoWorkFiles();
}

TEST(ProgimagePins, ConnectorsIdListsAndPrefixes) {
    BodyRecord r;
    // Built on a record alone: the readers tested here get their text or file path as arguments
    // and need no database.
    CBody8Handler h(r);
    // The first number is the count of ids that follow. "3,5,7" promises three and has two, so the
    // result is false, yet the ids that were read stay in the list. Hex numbers are taken too, and
    // a note behind a semicolon is dropped.
    struct { const char* value; std::vector<int32_t> ids; bool ok; } lists[] = {
        {"2,5,7", {5, 7}, true}, {"3,5,7", {5, 7}, false}, {"", {}, true}, {"3,0x10,0x11,0x12 ; note", {16, 17, 18}, true},
    };
    for (auto& l : lists) {
        std::vector<int32_t> ids;
        EXPECT_EQ(h.ReadConfigIdList(ids, l.value), l.ok) << l.value;
        EXPECT_EQ(ids, l.ids) << l.value;
    }
    // The prefix is the first run of letters, with digits in front skipped, so "12ab3" gives "ab".
    // Without letters there is none. The prefix icp comes back in capitals, but ab keeps its case.
    struct { const char* name; const char* prefix; } prefixes[] = {{"PA0/AN0", "PA"}, {"icp12", "ICP"}, {"123", nullptr}, {"12ab3", "ab"}};
    for (auto& p : prefixes) {
        std::string prefix;
        EXPECT_EQ(CBody8Handler::PinNamePrefix(p.name, prefix), p.prefix != nullptr) << p.name;
        if (p.prefix) {
            EXPECT_EQ(prefix, p.prefix) << p.name;
        }
    }
    // The standard 12-pin row makes the built-in row A; a table without ICP rows stays as it is.
    bltest::TempDir dir;
    std::string file = dir.Write("pins.txt",
        "[P]\nconfig1=1,ICP(Pinmate12B),0x00000101,60000,0xFF00,29,0xFE00,27,41,39,41,43,45,37,35,33,,,,,42,40,0xFD00,31\n"
        "config2=0,PDIP20,0x20\nconfig3=0,SOP20,0x21\n");
    PinTable pins, connectors;
    ASSERT_TRUE(h.ReadPinTable(file, {1, 2}, "P", pins));
    // Works from the pin table that was just read, so ReadPinTable has to come first.
    ASSERT_TRUE(h.ReadConnectorTable(file, {1, 2}, "P", connectors, pins));
    ASSERT_EQ(connectors.count, 2);
    EXPECT_EQ(connectors[0].name, "PDIP20");
    // These numbers tell the two built-in rows apart: 23,13,20 here, and 23,20,20 in the load
    // test, whose table has no standard 12-pin row.
    EXPECT_NE(connectors[1].line.find(",23,13,20,"), std::string::npos);
    PinTable plainPins, plainConnectors;
    ASSERT_TRUE(h.ReadPinTable(file, {3, 2}, "P", plainPins));
    ASSERT_TRUE(h.ReadConnectorTable(file, {3, 2}, "P", plainConnectors, plainPins));
    ASSERT_EQ(plainConnectors.count, 2);
    // The rows follow the order of the ids asked for, 3 then 2, and not their order in the file.
    EXPECT_EQ(plainConnectors[0].name, "SOP20");
    EXPECT_EQ(plainConnectors[1].name, "PDIP20");
    PinTable incomplete;
    EXPECT_FALSE(h.ReadPinTable(file, {2, 9}, "P", incomplete));
    // There is no config9, so the read reports failure, but the count still covers both ids asked
    // for. A caller must go by the result and not by the count.
    EXPECT_EQ(incomplete.count, 2);
}

TEST(ProgimageBundled, TheChipsAreFoundThroughTheBodyDatabase) {
    // Opens the database that lies beside the tools instead of one filled by a test, so the
    // expected rows below have to change along with its content.
    auto db = SQLiteDB::Open(std::string(BL_BIN_DIR) + "/MtpBody.db", "Body8", SQLiteDB::kBodies8);
    ASSERT_TRUE(db);
    struct { const char* name; uint32_t ids; int index; } chips[] = {
        {"QX48C10", 0x0481u << 16 | 1, 1}, {"QX48R30", 0x0483u << 16 | 1, 2}, {"QX66X50", 0x0665u << 16 | 1, 3},
    };
    for (auto& c : chips) {
        // The name and the id pair must lead to the same index, since a load may start from
        // either.
        EXPECT_EQ(db->IndexByName(c.name), c.index) << c.name;
        EXPECT_EQ(db->IndexByIds(c.ids), c.index) << c.name;
        EXPECT_TRUE(db->Available(c.index, false)) << c.name;
        EXPECT_EQ(db->WritersByName(c.name), 0x1A07) << c.name;
    }
}

}  // namespace
