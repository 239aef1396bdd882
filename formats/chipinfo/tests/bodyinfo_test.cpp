/*
 * Checks the body records that CBodyInfo and the one-body reader PROGSPEC::CBodyInfo make from a
 * programming-format file. The tests write files into a temporary folder, open a reader on that
 * folder and query it. Two tests on the choice and failure of files also point TMPDIR at an empty
 * folder, so that a decoded copy left behind would be counted. The helpers supply the input: the
 * sample file of the source tree, its UTF-16 form, and tiny files whose single body name tells
 * which one was read.
 */
#include "chipinfo/bodyinfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "records/cfgcodec.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using chipinfo::BODYRECORD;
using chipinfo::CBodyInfo;

namespace {

// The temporary folder only lends its Read, which is given a full path here.
std::string Bundled() {
    bltest::TempDir t;
    return t.Read(std::string(BL_SOURCE_DIR) + "/chips/DriverMCU/PROGSPEC.ini");
}

// Writes the FF FE mark and then each code unit with its low byte first, so 'A' becomes 41 00.
std::string Utf16Le(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (char16_t c : plat::Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Sets access and modification time to a whole second, so that cases can differ by exactly one. A
// failed ASSERT leaves this helper, not the calling test.
void SetMtime(const std::string& path, time_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

size_t FileCount(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// A programming-format text whose only body tells which file was read.
std::string Named(const char* body) { return std::string("[Body]\ncount=1\nBody1=") + body + ",0\n"; }

// Odd lines on purpose: Body8 is absent although count is 9, T0 appears twice with different
// types, and one name is longer than a record keeps. Body2 and Body3 carry an EEPROM size in their
// tenth field, with and without a blank value in braces.
constexpr const char kEdges[] = R"([Body]
count=9
Body1=T12,12
Body2=T14,14,0,0,0,0,0,0,0,256{0x00}
Body3=T5,5,0,0,0,0,0,0,0,256
Body4=T0,0
Body5=T2,2
Body6=T0,9
Body7=AVeryLongBodyNameOfTwenty,1
Body9=T1,1
[Body2]
count=1
Body1=ONLY2,0
)";

} // namespace

TEST(BodyInfoBundled, EveryForm) {
    const std::string text = Bundled();
    ASSERT_FALSE(text.empty());
    // The same text in three encodings must give the same records, so one table of expected values
    // serves all three passes.
    for (const auto& [form, bytes] : {std::pair{"8-bit", text}, std::pair{"UTF-8", "\xEF\xBB\xBF" + text},
                                      std::pair{"UTF-16LE", Utf16Le(text)}}) {
        SCOPED_TRACE(form);
        bltest::TempDir tool;
        tool.Write("PROGSPEC.ini", bytes);
        CBodyInfo db(tool.path());
        ASSERT_TRUE(db.LoadAll());

        struct Chip {
            const char* name;
            uint32_t type, romSize, resetEntry;
            uint8_t programming, evProgramming;
            uint32_t progParam2, pinSteps;
        } chips[] = {
            {"QX48C10", 1, 0x400, 0, 1, 1, 4, 5},      // power-on pattern (match pattern 1)
            {"QX48R30", 3, 0x4000, 1, 2, 2, 4, 0},     // a flash body: its parameters, no pin pattern
            {"QX66X50", 9, 0x8000, 0, 3, 0x13, 5, 6},  // 1024 dummy clocks; [Programming] 19
        };
        for (const Chip& c : chips) {
            SCOPED_TRACE(c.name);
            const BODYRECORD* r = db.FindBody(c.name);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->bodyType, c.type);
            EXPECT_EQ(r->romSize, c.romSize);
            EXPECT_EQ(r->resetEntry, c.resetEntry);
            EXPECT_EQ(db.GetMcuProgrammingIndex(c.name), c.programming);
            EXPECT_EQ(db.GetMcuEvProgrammingIndex(c.name), c.evProgramming);
            EXPECT_EQ(db.GetMcuEepromBlankValue(c.name), 0xFF);
            EXPECT_EQ(r->eepromSize, 0u);
            EXPECT_EQ(r->progParam2, c.progParam2);
            // In this table type 3 stands for the chip without a pin pattern; for the others the
            // pointer is asserted before its count is read.
            const bool flash = c.type == 3;
            if (flash) {
                EXPECT_EQ(r->pinPattern, nullptr);
            } else {
                ASSERT_NE(r->pinPattern, nullptr);
                EXPECT_EQ(r->pinPattern->count, c.pinSteps);
            }
            // The return value says whether the body is listed, and the flag carries the answer.
            // Starting at -1 shows that the first call wrote to it.
            int32_t flag = -1;
            EXPECT_EQ(db.McuBodyTypeIs1Or9Or14(c.name, &flag), 1);
            EXPECT_EQ(flag, flash ? 0 : 1);
            EXPECT_EQ(db.McuBodyTypeIs2Or3(c.name, &flag), 1);
            EXPECT_EQ(flag, flash ? 1 : 0);
        }
        const BODYRECORD* c10 = db.FindBody("QX48C10");
        ASSERT_NE(c10->matchPattern, nullptr);
        EXPECT_EQ(c10->matchPattern->bits, 12u);
        EXPECT_EQ(c10->timeTableValue, 100u);
        const BODYRECORD* r30 = db.FindBody("QX48R30");
        ASSERT_NE(r30->ignoreList, nullptr);
        // The list is packed as a byte followed by a 16-bit word, low byte first: 1, then 00FFH as
        // FF 00.
        EXPECT_EQ(r30->ignoreList->bytes, (std::vector<uint8_t>{1, 0xFF, 0}));
        const BODYRECORD* x50 = db.FindBody("QX66X50");
        EXPECT_EQ(x50->progParam3, 1u);
        EXPECT_EQ(x50->param13, 64u);
        ASSERT_NE(x50->partialLock, nullptr);
        EXPECT_EQ(x50->partialLock->entries[0].pageCount, 16u);
        EXPECT_EQ(x50->partialLock->entries[0].pages[0], 112);
        EXPECT_EQ(chipinfo::IniGetInt(db.ini(), "MTPTiming", "WritePulse", 0), 2000);
        EXPECT_EQ(db.FindBody("qx48c10"), nullptr);  // names match exactly
    }
}

TEST(BodyInfoFile, ChoiceBetweenDriverFilesAndProgspec) {
    // The expected string is the name of the body in the file that should win. Driver files hold
    // their own file name as body, PROGSPEC.ini holds "PROG".
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, time_t>> drivers;
        time_t progspec;  // 0: none
        const char* expected;
    } cases[] = {
        {"PROGSPEC one second newer", {{"DriverMCU_1_0.DRV", 1000}}, 1001, "PROG"},
        {"PROGSPEC as new as the driver", {{"DriverMCU_1_0.DRV", 1000}}, 1000, "DriverMCU_1_0.DRV"},
        {"PROGSPEC older", {{"DriverMCU_1_0.DRV", 1000}}, 999, "DriverMCU_1_0.DRV"},
        {"no driver", {}, 1000, "PROG"},
        {"10_1 beats 2_10", {{"DriverMCU_2_10.DRV", 1000}, {"DriverMCU_10_1.DRV", 1000}}, 0, "DriverMCU_10_1.DRV"},
        {"prefix in lower case counts", {{"drivermcu_3_0.drv", 1000}, {"DriverMCU_2_0.DRV", 1000}}, 0, "drivermcu_3_0.drv"},
        {"version 0_0 is never chosen", {{"DriverMCU_0_0.DRV", 1000}}, 1, "PROG"},
        {"other prefix", {{"Other_5_0.DRV", 1000}}, 1, "PROG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bltest::TempDir tool, tmp;
        bltest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
        for (const auto& [name, time] : c.drivers) {
            // Driver files are written encoded, PROGSPEC.ini as plain text. The time is set after
            // the write, which would otherwise replace it with the current one.
            tool.Write(name, chipdata::EncodeCfgBytes(Named(name)));
            SetMtime(tool / name, time);
        }
        if (c.progspec) {
            tool.Write("PROGSPEC.ini", Named("PROG"));
            SetMtime(tool / "PROGSPEC.ini", c.progspec);
        }
        CBodyInfo db(tool.path());
        ASSERT_TRUE(db.LoadAll());
        // Records cut names to 15 characters, so the search text is cut too: "DriverMCU_1_0.DRV"
        // is looked up as "DriverMCU_1_0.D". The version digits survive the cut, which keeps the
        // cases apart.
        EXPECT_NE(db.FindBody(std::string(c.expected).substr(0, BODYRECORD::kMaxName)), nullptr);
        EXPECT_EQ(FileCount(tmp.path()), 0u);  // the decoded copy went after parsing
    }
}

TEST(BodyInfoFile, MissingOrDamagedFilesAreReportedOnEveryTry) {
    bltest::TempDir tool, tmp;
    bltest::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    plat::MessageRecorder rec;
    CBodyInfo none(tool.path());
    EXPECT_FALSE(none.LoadAll());
    EXPECT_EQ(none.GetMcuProgrammingIndex("QX48C10"), 0);  // a query tries again
    // One message from LoadAll and one from the query: a failed load is not remembered as done.
    ASSERT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.texts()[0], "Drv file is missing, reinstall the MCU patch can solve the problem");
    EXPECT_EQ(rec.messages()[0].flags & plat::MB_ICONMASK, plat::MB_ICONINFORMATION);

    std::string enc = chipdata::EncodeCfgBytes(Named("X"));
    // One changed bit makes the encoded file unreadable. The result is the same message as for an
    // absent file, with the extension given to the constructor in its text.
    enc[5] ^= 1;
    tool.Write("DriverMCU_1_0.QDR", enc);
    CBodyInfo damaged(tool.path(), "QDR");
    EXPECT_FALSE(damaged.LoadAll());
    EXPECT_FALSE(damaged.loaded());
    EXPECT_EQ(rec.texts().back(), "QDR file is missing, reinstall the MCU patch can solve the problem");
    EXPECT_EQ(FileCount(tmp.path()), 0u);
}

TEST(BodyInfoRecords, LineFieldsAndLists) {
    bltest::TempDir tool;
    tool.Write("PROGSPEC.ini", kEdges);
    CBodyInfo db(tool.path());
    ASSERT_TRUE(db.LoadAll());
    struct Case {
        const char* name;
        uint32_t type;
    } types[] = {{"T12", 9}, {"T14", 14}, {"T5", 5}, {"T0", 1}, {"T2", 3}};
    // The stored type is not always the number in the line: 0 becomes 1, 2 becomes 3 and 12
    // becomes 9, while 5 and 14 stay.
    for (const Case& c : types) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(db.FindBody(c.name), nullptr);
        EXPECT_EQ(db.FindBody(c.name)->bodyType, c.type);
    }
    EXPECT_EQ(db.FindBody("T14")->eepromSize, 256u);
    // The blank value comes from the braces, "256{0x00}"; T5 has the size without braces and gets
    // 0xFF.
    EXPECT_EQ(db.GetMcuEepromBlankValue("T14"), 0);
    EXPECT_EQ(db.FindBody("T5")->eepromSize, 256u);
    EXPECT_EQ(db.GetMcuEepromBlankValue("T5"), 0xFF);
    EXPECT_EQ(db.FindBody("T0")->bodyType, 1u);  // the first of two lines of a name
    EXPECT_NE(db.FindBody("AVeryLongBodyNa"), nullptr);  // names keep 15 characters
    EXPECT_NE(db.FindBody("T1"), nullptr);  // line 8 is missing, line 9 is still read

    // 7 is no answer these queries give, so finding it again after the unlisted name proves that
    // the flag was not touched.
    int32_t flag = 7;
    EXPECT_EQ(db.McuBodyTypeIs2Or3("UNLISTED", &flag), 0);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(db.McuBodyTypeIs2Or3("T2", &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(db.McuBodyTypeIs1Or9Or14("T14", &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(db.McuBodyTypeIs1Or9Or14("T5", &flag), 1);
    EXPECT_EQ(flag, 0);
    // A body listed in [Body2] only is not found by the name queries.
    EXPECT_NE(db.FindBody("ONLY2", 1), nullptr);
    EXPECT_EQ(db.McuBodyTypeIs2Or3("ONLY2", &flag), 0);
    EXPECT_EQ(db.FindBody("ONLY2", 2), nullptr);
}

// A gap does not end the list here: Body2 is absent and Body3 is still read. ReadBodyLines, tested
// in bodylist_test.cpp, stops at the first gap instead.
TEST(BodyInfoRecords, CountSkipsMissingLines) {
    bltest::TempDir tool;
    tool.Write("PROGSPEC.ini", "[Body]\ncount=3\nBody1=A,0\nBody3=C,0\n");
    CBodyInfo db(tool.path());
    ASSERT_TRUE(db.LoadAll());
    EXPECT_NE(db.FindBody("A"), nullptr);
    EXPECT_NE(db.FindBody("C"), nullptr);
}

namespace {

// The option digest's build: one body by name (any case), the digest's number rule, 21 fields,
// [Programming] by the programming index for types 1 and 9 only, no message on failure.
TEST(DigestBodyInfo, ReadsOneBodyByNameWithTheDigestRules) {
    bltest::TempDir dir;
    // Body1 and Body3 differ in name by case alone, and [Programming] has an entry for both
    // candidate indexes, 3 and 5, so a wrong choice shows in the values.
    dir.Write("PROGSPEC.ini",
              "[Programming]\n3=7,8,9 ; the digest ends the value at ';'\n5=1,1,1\n"
              "[EV_ProgrammingIndex]\nA=5\n"
              "[Body]\ncount=3\n"
              "Body1=A,0,0,0,0, 1F0x ,0,0,0,256{0x00},0,0,0,0,0,0,0,0,7,0,3,44,55\n"
              "Body2=B,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3\n"
              "Body3=a,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5\n");
    plat::MessageRecorder messages;
    PROGSPEC::CBodyInfo db(dir.path());
    auto a = db.LoadBodyByName("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "A");  // the first line that matches
    // The field is "1F0x": read in base 16 it gives 1F0 and stops at the x.
    EXPECT_EQ(a->romSize, 0x1F0u);  // "0X" anywhere makes the field hexadecimal
    EXPECT_EQ(a->eepromSize, 256u);  // read before its brace: the blank value's "0x" is not the size's
    // The {0x00} of the line does not change the blank value in this reader, whereas CBodyInfo
    // above takes it.
    EXPECT_EQ(a->eepromBlank, 0xFF);
    EXPECT_EQ(a->programmingIndex, 3);
    EXPECT_EQ(a->evProgrammingIndex, 0);
    // Entry 3 is "7,8,9"; entry 5, which the emulator section names for A, would have given 1.
    EXPECT_EQ(a->progParam1, 7u);  // keyed by the programming index, not the emulator one
    EXPECT_EQ(a->progParam3, 9u);
    ASSERT_TRUE(a->pinPattern);  // pattern 7 counts as any other non-zero: power-on
    EXPECT_EQ(a->pinPattern->count, db.LoadBodyByName("A")->pinPattern->count);
    // The programming index 3 is the 21st field and the last one read, so the 44 behind it leaves
    // param22 at 0.
    EXPECT_EQ(a->param22, 0u);
    auto b = db.LoadBodyByName("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->bodyType, 3u);
    // B's line also ends in 3, yet entry 3 of [Programming] is not applied, or this would be 7.
    EXPECT_EQ(b->progParam1, 4u);  // type 3 keeps the defaults here
    EXPECT_FALSE(db.LoadBodyByName("C"));
    // A folder that does not exist gives an empty result, and the count below shows that no
    // message came with it.
    EXPECT_FALSE(PROGSPEC::CBodyInfo(dir / "none").LoadBodyByName("A"));
    EXPECT_EQ(messages.count(), 0u);
}

} // namespace
