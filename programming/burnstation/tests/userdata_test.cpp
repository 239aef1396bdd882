// User-specified data: the section the writer takes, its reading back, the page's checks, the
// preload files, and the expressions in N with their keypad and step picker.
#include <gtest/gtest.h>

#include "burnstation/app.h"
#include "burnstation/expression.h"
#include "burnstation/userdata.h"
#include "burnstation/userdatadlg.h"
#include "platform/settings.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"

namespace {

using namespace burnstation;

// The sum wraps at 256. A 16-byte header or descriptor is valid when it comes to 0, its last byte
// being chosen to make it so.
uint8_t ByteSum(const uint8_t* p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint8_t(s + p[i]);
    return s;
}

// Gives each field its own seed (0, 100, 200) and offset (0, 0x10, 0x20), so that a mix-up between
// descriptors shows. No field carries values, so a section built from them is header, descriptors
// and checksum only.
std::array<UserDataField, 3> ThreePlusOne() {
    std::array<UserDataField, 3> f;
    for (size_t i = 0; i < 3; ++i) {
        f[i].present = true;
        f[i].source = UserDataField::kExpression;
        f[i].expression = "N+1";
        f[i].lengthBytes = 4;
        f[i].seed = uint32_t(100 * i);
        f[i].offset = uint32_t(0x10 * i);
    }
    return f;
}

TEST(UserData, TheSectionItsSumsAndItsReading) {
    UserDataSettings s;
    FillUserDataSettings(ThreePlusOne(), &s);
    std::vector<uint8_t> section = BuildUserDataSection(s, false);
    // 16 bytes of header, three descriptors of 16 and a two-byte checksum: 66, the length the
    // header repeats in bytes 8 and 9, low byte first.
    ASSERT_EQ(section.size(), 16u + 48u + 2u);
    EXPECT_EQ(section[0], kUserDataTag);
    EXPECT_EQ(section[1], 3);
    EXPECT_EQ(section[8] | section[9] << 8, 66);
    // Steps through the header at 0 and the descriptors at 16, 32 and 48; each must sum to 0 by
    // itself.
    for (size_t at = 0; at < 64; at += 16) EXPECT_EQ(ByteSum(&section[at], 16), 0) << at;
    EXPECT_EQ(section[16 + 16 + 8], 100) << "the second field's seed";
    uint16_t sum = 0;
    // The last two bytes hold the negated 16-bit sum of everything before them, low byte first, so
    // adding them back wraps to 0.
    for (size_t i = 0; i + 2 < section.size(); ++i) sum = uint16_t(sum + section[i]);
    EXPECT_EQ(uint16_t(sum + (section[64] | section[65] << 8)), 0);

    // Preloaded values keep their low bytes; reading the section gives the record back.
    std::array<UserDataField, 3> f{};
    f[0].present = true;
    // Three values of two bytes give the 6 data bytes in the size below. They are stored low byte
    // first, so 0x0102 reads back as 2, 1.
    f[0].values = {0x0102, 0x0304, 0x0506};
    f[0].lengthBytes = 2;
    f[1].present = true;
    f[1].source = UserDataField::kSum;
    f[1].sumStart = 0x10;
    f[1].sumEnd = 0x20;
    f[1].sumByWord = true;
    f[1].sumRomIndex = 1;
    FillUserDataSettings(f, &s);
    section = BuildUserDataSection(s, false);
    ASSERT_EQ(section.size(), 16u + 32u + 6u + 2u);
    // 48 is the header plus two descriptors, counted from the start of the section.
    EXPECT_EQ(section[2] | section[3] << 8, 48) << "the first field's data behind the descriptors";
    EXPECT_EQ(section[16 + 16 + 8], 0xC1) << "a sum by word of ROM 1";
    UserDataSettings back;
    ASSERT_TRUE(ReadUserDataSection(section.data(), section.size(), &back));
    EXPECT_EQ(back.values[0], (std::vector<uint8_t>{2, 1, 4, 3, 6, 5}));
    // Building again from what was read must give the same bytes, which also covers the descriptor
    // fields not compared singly.
    EXPECT_EQ(BuildUserDataSection(back, false), section);
    // A cut, a changed or an untagged section is refused and leaves nothing.
    EXPECT_FALSE(ReadUserDataSection(section.data(), section.size() - 1, &back));
    EXPECT_FALSE(back.HasSetting());
    std::vector<uint8_t> changed = section;
    // Byte 50 lies in the value data, which starts at 48. The header and descriptor sums still
    // come out right, so only the checksum of the whole section can notice the change.
    changed[50] ^= 0xFF;
    EXPECT_FALSE(ReadUserDataSection(changed.data(), changed.size(), &back));
    // Fields that say they are expressions while the section has no room for their texts.
    FillUserDataSettings(ThreePlusOne(), &s);
    // The section is forged with both kinds of checksum made right again. Otherwise it would be
    // refused for a bad sum, and the check that the texts fit in the section would never be
    // reached.
    std::vector<uint8_t> claims = BuildUserDataSection(s, false);
    for (size_t at = 16; at < 64; at += 16) {
        claims[at] = kUdExpression;
        // The old checksum byte is cleared first, because ByteSum runs over all 16 bytes and would
        // count it in the new one.
        claims[at + 15] = 0;
        claims[at + 15] = uint8_t(-ByteSum(&claims[at], 16));
    }
    uint16_t claimsSum = 0;
    for (size_t i = 0; i + 2 < claims.size(); ++i) claimsSum = uint16_t(claimsSum + claims[i]);
    claims[claims.size() - 2] = uint8_t(-claimsSum);
    // The negated sum is narrowed to 16 bits before the shift, so the high byte comes from the
    // wrapped value and not from a negative int.
    claims[claims.size() - 1] = uint8_t(uint16_t(-claimsSum) >> 8);
    EXPECT_FALSE(ReadUserDataSection(claims.data(), claims.size(), &back));
    // No field: no section.
    UserDataSettings none;
    // An empty vector, not a header that counts no fields.
    EXPECT_TRUE(BuildUserDataSection(none, false).empty());
}

TEST(UserData, TheWritersFourRecordForm) {
    // The four records share the work in turn: eight values spread as two per record, and an
    // expression whose seed and step differ so that each record makes every fourth number.
    // Starting at 10 with step 5, record 0 gives 10, 30, 50 and record 1 gives 15, 35, 55.
    std::array<UserDataField, 3> f{};
    f[0].present = true;
    f[0].values = {1, 2, 3, 4, 5, 6, 7, 8};
    f[0].lengthBytes = 1;
    f[1].present = true;
    f[1].source = UserDataField::kExpression;
    f[1].expression = "N+5";
    f[1].seed = 10;
    UserDataSettings s;
    FillUserDataSettings(f, &s);
    const std::vector<uint8_t> all = BuildUserDataSection(s, true);
    ASSERT_EQ(all.size(), 4u * 64u);
    for (uint32_t r = 0; r < 4; ++r) {
        const uint8_t* rec = &all[64 * r];
        EXPECT_EQ(rec[0], kUserDataTag);
        EXPECT_EQ(ByteSum(rec, 16), 0);
        // The data offset counts from the record's own start, not from the start of the whole
        // section.
        const uint8_t* values = rec + (rec[2] | rec[3] << 8);
        // Record 0 holds 1 and 5, record 3 holds 4 and 8.
        EXPECT_EQ(values[0], 1 + r) << "every fourth value, from the record's own";
        EXPECT_EQ(values[1], 5 + r);
        const uint8_t* second = rec + 32;
        EXPECT_EQ(second[8], 10 + 5 * r) << "the seed moved on by the record's place";
        EXPECT_EQ(second[12], 20) << "the step four times";
        EXPECT_EQ(ByteSum(second, 16), 0);
        // Each record's checksum covers the section up to it.
        const size_t end = rec[8] | rec[9] << 8;
        uint16_t sum = 0;
        for (size_t i = 0; i < 64 * r + end - 2; ++i) sum = uint16_t(sum + all[i]);
        EXPECT_EQ(uint16_t(sum + (rec[end - 2] | rec[end - 1] << 8)), 0) << r;
    }
}

TEST(UserData, ThePagesChecks) {
    UserDataLimits l;
    l.codeSize = 0x400;
    // The data area is 0x40 bytes and the field takes two, so the last start address is 0x40 - 2 =
    // 0x3E. 0x3F is the first one refused, 0x3E the last one accepted.
    l.dataSize = 0x40;
    std::array<UserDataField, 3> f{};
    f[0].present = true;
    f[0].source = UserDataField::kExpression;
    f[0].programArea = false;
    f[0].eeData = true;
    f[0].lengthBytes = 2;
    f[0].offset = 0x3F;
    const std::string problems = CheckUserDataFields(f, l, nullptr, nullptr);
    EXPECT_EQ(problems, "\n[First]\n- Value of \"Start Address\" must be between  0H ~ 3EH\n");
    f[0].offset = 0x3E;
    EXPECT_EQ(CheckUserDataFields(f, l, nullptr, nullptr), "");
    // 0x10000 is one past 65535, the largest seed this two-byte field takes.
    f[0].seed = 0x10000;
    EXPECT_EQ(CheckUserDataFields(f, l, nullptr, nullptr), "\n[First]\nValue of \"N\" must be between 0 - 65535\n");
    // Each fault is put right before the next is tried, because the problems of all fields are
    // gathered in one text and the comparison is exact.
    f[0].seed = 1;
    f[1].present = true;
    f[1].source = UserDataField::kSum;
    f[1].programArea = true;
    f[1].sumStart = 0x20;
    f[1].sumEnd = 0x10;
    f[1].offset = 0x100;
    EXPECT_EQ(CheckUserDataFields(f, l, nullptr, nullptr),
              "\n[Second]\n- End address must be larger than or equal to the start address in \"Address of Sum\"\n");
    f[2].present = true;
    f[2].lengthBytes = 4;
    // 5000 values of four bytes pass the limit on the total. The second field's reversed addresses
    // are still reported here, so the test searches for the message instead of comparing the whole
    // text.
    f[2].values.assign(5000, 1);
    EXPECT_NE(CheckUserDataFields(f, l, nullptr, nullptr)
                  .find("\n[All]\n- The total groups of preload and expression is overflow (Maximum:"),
              std::string::npos);
}

TEST(UserData, PreloadFiles) {
    // The suffix picks the base: 10 is decimal, 0Ah hexadecimal and 1010b binary, all ten. Empty
    // lines and lines of blanks add no value.
    EXPECT_EQ(ParsePreloadText("10\r\n\n 0Ah\n1010b\n\t\n"), (std::vector<uint32_t>{10, 10, 10}));
    // Nine characters are eight hexadecimal digits and the h, which is what fits in 32 bits:
    // 456789ABh is kept and the leading 123 is dropped.
    EXPECT_EQ(ParsePreloadText("123456789ABh"), (std::vector<uint32_t>{0x456789AB})) << "the last nine characters";
    bltest::TempDir dir;
    dir.Write("v.bin", std::string("\x01\x02\x03\x04\x05", 5));
    dir.Write("empty.txt", "\n\n");
    std::vector<uint32_t> values;
    ASSERT_EQ(ReadPreloadFile(dir / "v.bin", &values), PreloadResult::kOk);
    // A BIN file is read four bytes at a time, low byte first. The one byte left over becomes a
    // value of its own, 5.
    EXPECT_EQ(values, (std::vector<uint32_t>{0x04030201, 0x05}));
    EXPECT_EQ(ReadPreloadFile(dir / "empty.txt", &values), PreloadResult::kEmpty);
    EXPECT_EQ(ReadPreloadFile(dir / "none.txt", &values), PreloadResult::kCannotOpen);
    // 65536 bytes make 16384 values of four bytes, which is already too many.
    dir.Write("many.bin", std::string(4 * 16384, 'x'));
    EXPECT_EQ(ReadPreloadFile(dir / "many.bin", &values), PreloadResult::kTooLarge);

    // The export writes the values as they are and as lines, and the BIN file becomes the field's.
    UserDataSettings s;
    std::array<UserDataField, 3> f{};
    f[0].present = true;
    f[0].values = {0xA, 0x1234};
    f[0].lengthBytes = 4;
    FillUserDataSettings(f, &s);
    std::vector<std::string> saved;
    // The second argument is a prefix, to which the field's index and the extension are added. The
    // callback hears of each file in turn, BIN before TXT.
    ASSERT_TRUE(ExportPreloadValues(&s, dir / "set_", [&](const std::string& p, bool ok) {
        if (ok) saved.push_back(p);
    }));
    EXPECT_EQ(saved, (std::vector<std::string>{dir / "set_0.BIN", dir / "set_0.TXT"}));
    // The lines are as wide as the field: four bytes give eight digits and the h, so 0xA is padded
    // with zeros. The BIN file has 2 * 4 = 8 bytes for the same reason.
    EXPECT_EQ(*plat::ReadFileBytes(dir / "set_0.TXT"), "0000000Ah\n00001234h\n");
    EXPECT_EQ(plat::ReadFileBytes(dir / "set_0.BIN")->size(), 8u);
    EXPECT_EQ(s.preloadNames[0], dir / "set_0.BIN");
}

TEST(Expressions, ConversionToPostfix) {
    // Shifts are written with two characters but become one in the postfix form, and a single < in
    // the input is refused. They bind more loosely than +, so N>>1+1 shifts by 2. 4294967295 is
    // the largest number that fits; one more is an overflow, not a format error.
    const struct {
        const char* infix;
        int result;
        const char* postfix;
    } cases[] = {
        {"N+1", kExpressionOk, "N,1,+"},
        {"(N+2)*3", kExpressionOk, "N,2,+,3,*"},
        {"N<<2", kExpressionOk, "N,2,<"},
        {"N>>1+1", kExpressionOk, "N,1,1,+,>"},
        {"N*2-N/4", kExpressionOk, "N,2,*,N,4,/,-"},
        {"4294967295-N", kExpressionOk, "4294967295,N,-"},
        {"N+", kExpressionFormat, ""},
        {"", kExpressionFormat, ""},
        {"N)", kExpressionFormat, ""},
        {"(N", kExpressionFormat, ""},
        {"2N", kExpressionFormat, ""},
        {"N<2", kExpressionFormat, ""},
        {"N%2", kExpressionFormat, ""},
        {"99999999999", kExpressionOverflow, ""},
        {"4294967296+N", kExpressionOverflow, ""},
    };
    for (const auto& c : cases) {
        std::string postfix;
        EXPECT_EQ(ExpressionToPostfix(c.infix, &postfix), c.result) << c.infix;
        // The postfix is compared only on success; what a refused expression leaves in the string
        // is not fixed by this test.
        if (c.result == kExpressionOk) {
            EXPECT_EQ(postfix, c.postfix) << c.infix;
        }
    }
}

TEST(Expressions, EvaluationRecordByRecord) {
    std::vector<uint32_t> v;
    // The arguments are the seed, the number of records and the postfix text. Each result becomes
    // N for the next record: 5 gives 6, 6 gives 7, 7 gives 8.
    EXPECT_EQ(EvaluateExpressionList(5, 3, "N,1,+", &v), kExpressionOk);
    EXPECT_EQ(v, (std::vector<uint32_t>{6, 7, 8}));
    // 33 taken to five bits is 1, so every record doubles the one before.
    EXPECT_EQ(EvaluateExpressionList(1, 4, "N,33,<", &v), kExpressionOk) << "shifts use five bits";
    EXPECT_EQ(v, (std::vector<uint32_t>{2, 4, 8, 16}));
    // The arithmetic is unsigned and wraps: 0 - 1 is 0xFFFFFFFF, not an error.
    EXPECT_EQ(EvaluateExpressionList(0, 2, "N,1,-", &v), kExpressionOk);
    EXPECT_EQ(v, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFE}));
    // The mended fault: a divisor that reaches zero ends the list with an error, not a crash.
    // 100 / (N - 1) from N = 2: 100, then 1, then a division by zero.
    EXPECT_EQ(EvaluateExpressionList(2, 5, "100,N,1,-,/", &v), kExpressionOverflow);
    EXPECT_EQ(v, (std::vector<uint32_t>{100, 1}));
    EXPECT_EQ(EvaluateExpressionList(2, 1, "N,+", &v), kExpressionFormat);
}

TEST(Expressions, KeypadStepPickerAndViewer) {
    // A shift goes as a whole, since half of one would be an operator the conversion refuses.
    // Other characters go singly, and an empty text stays empty.
    EXPECT_EQ(ExpressionBackspace("N<<"), "N");
    EXPECT_EQ(ExpressionBackspace("N+1"), "N+");
    EXPECT_EQ(ExpressionBackspace("N+<<"), "N+");
    EXPECT_EQ(ExpressionBackspace("N>>"), "N");
    EXPECT_EQ(ExpressionBackspace(""), "");
    // 65 characters is one past the limit. The check answers with a message, and an empty answer
    // means the expression was accepted; the postfix pointer may be null when only the check is
    // wanted.
    EXPECT_EQ(CheckKeypadExpression(std::string(65, 'N'), nullptr), "Expression is too long ! 64)");
    EXPECT_EQ(CheckKeypadExpression("", nullptr), "Incorrect expression format !");
    EXPECT_EQ(CheckKeypadExpression("99999999999", nullptr), "Overflow value !");
    std::string postfix;
    EXPECT_EQ(CheckKeypadExpression("N*3", &postfix), "");
    EXPECT_EQ(postfix, "N,3,*");

    // A step may be at most 255 and carries no sign of its own, as the flag chooses between + and
    // -. Anything else gives an empty expression.
    EXPECT_EQ(StepExpression(true, "7"), "N+7");
    EXPECT_EQ(StepExpression(false, "255"), "N-255");
    EXPECT_EQ(StepExpression(true, "256"), "");
    EXPECT_EQ(StepExpression(true, "-1"), "");
    EXPECT_EQ(StepOf("N-12"), "12");

    // Only the low bytes that fit the field are shown: one byte of 0x1234 is 34h, three bytes are
    // 001234h. The last argument decides whether the line carries its number.
    EXPECT_EQ(PreloadValueLine(3, 0x1234, 1, true), "    3  :  34h");
    EXPECT_EQ(PreloadValueLine(3, 0x1234, 3, false), "  001234h");
    int start = 1, end = 12;
    // An end past the ten values is pulled back to 10. When the start lies behind the end, as with
    // 8 and 5, the start gives way.
    ClampPreloadRange(10, &start, &end);
    EXPECT_EQ(end, 10);
    start = 8;
    end = 5;
    ClampPreloadRange(10, &start, &end);
    EXPECT_EQ(start, 5);
}

}  // namespace

namespace {

using namespace burnstation;

TEST(UserData, TheCommandLineForm) {
    bltest::TempDir dir;
    dir.Write("s.txt", "1\n2\n3\n");
    std::array<UserDataField, 3> f;
    std::string why;
    // Each field reads packing, offset in hexadecimal, length, empty check and source, then what
    // the source needs. Source 0 takes a file name, 1 an expression and a seed, 2 a sum. An
    // expression of 0 stands for N+1. The dash inside N-5 belongs to the expression and must not
    // split it. The 1 and 3 passed in are the ROM numbers for program and data.
    ASSERT_TRUE(ParseUserDataCommand("program=1-1F-2-1-1-N-5-100, 2-20-1-0-1-0-7, 0-30-4-0-0-" + (dir / "s.txt"), 1, 3, &f,
                                     &why))
        << why;
    EXPECT_EQ(f[0].packing, kPackBinaryWord);
    EXPECT_EQ(f[0].offset, 0x1Fu);
    EXPECT_EQ(f[0].lengthBytes, 2);
    EXPECT_TRUE(f[0].checkEmpty);
    EXPECT_EQ(f[0].expression, "N-5");
    EXPECT_EQ(f[0].seed, 100u);
    EXPECT_EQ(f[0].romIndex, 1);
    EXPECT_EQ(f[1].packing, kPackBcdByte);
    EXPECT_EQ(f[1].expression, "N+1");
    EXPECT_EQ(f[2].values, (std::vector<uint32_t>{1, 2, 3}));
    // A preload file's name may hold dashes and blanks: it is the rest of its field.
    dir.Write("lot-3 a/s-2.txt", "7\n");
    std::array<UserDataField, 3> dashed;
    // The blanks around the name are trimmed while those inside it are kept.
    ASSERT_TRUE(ParseUserDataCommand("data=0-0-1-0-0- " + (dir / "lot-3 a/s-2.txt") + " ", 1, 3, &dashed, &why)) << why;
    EXPECT_EQ(dashed[0].preloadName, dir / "lot-3 a/s-2.txt");
    EXPECT_EQ(dashed[0].values, (std::vector<uint32_t>{7}));
    UserDataSettings s;
    FillUserDataSettings(f, &s);
    EXPECT_EQ(s.descriptors[0][0], kUdMinusStep);
    EXPECT_EQ(s.descriptors[0][12], 5);
    // f still holds three fields from the first command. One field is given here, so the second
    // must be switched off again and not carried over. Sum addresses are hexadecimal, like the
    // offset.
    ASSERT_TRUE(ParseUserDataCommand("data=3-0-2-0-2-1-1-10-2F", 1, 3, &f, &why)) << why;
    EXPECT_EQ(f[0].source, UserDataField::kSum);
    EXPECT_EQ(f[0].sumEnd, 0x2Fu);
    EXPECT_EQ(f[0].romIndex, 3);
    EXPECT_FALSE(f[1].present);
    // In turn: an unknown area, a length of 9, an expression that is not a plain step, an unknown
    // source, too few parts, a file that is not there, a blank file name, and four fields where
    // three fit.
    const char* refused[] = {"eeprom=1-0-1-0-1-0-1", "data=1-0-9-0-1-0-1", "data=1-0-1-0-1-N*2-1", "data=1-0-1-0-3-0",
                             "data=1-0-1", "data=1-0-1-0-0-missing.bin", "data=1-0-1-0-0- ", "data=1-0-1-0-1-0-1,1-0-1-0-1-0-1,1-0-1-0-1-0-1,1-0-1-0-1-0-1"};
    for (const char* t : refused) EXPECT_FALSE(ParseUserDataCommand(t, 1, 3, &f, &why)) << t;
}

}  // namespace

namespace {

using namespace burnstation;

// The user-data window's fields without the window: a record read into the fields and filled again
// on OK is the same record; the fields go in order; a source chosen resets what belongs to it; an
// expression that divides by zero for a record keeps the window open and says where.
class UserDataWindowModel : public ::testing::Test {
protected:
    // The fields in these tests use ROM 1 for the program area, matching programRom here. words16
    // is what makes the word packings available.
    UserDataIc Ic() const {
        UserDataIc ic;
        ic.limits.codeSize = 0x1000;
        ic.limits.dataSize = 0x100;
        ic.programRom = 1;
        ic.dataRom = 3;
        ic.words16 = true;
        return ic;
    }
    bltest::TempDir dir_;
    CProgrammerApp app_{dir_.path(), plat::Settings(dir_ / "registry.ini")};
};

TEST_F(UserDataWindowModel, ARecordComesBackAsItWasFilled) {
    // Called on the spot, so preload is a finished field, while expression below stays a function
    // that makes one for each case.
    auto preload = [] {
        UserDataField f;
        f.present = true;
        f.romIndex = 1;
        f.offset = 0x20;
        f.lengthBytes = 3;
        f.packing = kPackBcdWord;
        f.values = {0x123456, 0x654321};
        f.preloadName = "/work/serial numbers.txt";
        return f;
    }();
    auto expression = [](const char* e, uint32_t seed, std::vector<uint32_t> values) {
        UserDataField f;
        f.present = true;
        f.source = UserDataField::kExpression;
        f.romIndex = 1;
        f.expression = e;
        f.seed = seed;
        f.lengthBytes = 2;
        f.values = std::move(values);
        return f;
    };
    UserDataField sum;
    sum.present = true;
    sum.source = UserDataField::kSum;
    sum.eeData = true;
    sum.programArea = false;
    sum.sumRomIndex = 1;
    sum.sumByWord = true;
    sum.sumEnd = 0xFF;
    struct Case {
        const char* what;
        std::array<UserDataField, 3> fields;
    };
    // The given values must be what the expressions yield, as OK fills the record anew. N+5 from 1
    // gives 6, 11, and (N+2)*3 from 1 gives 9, 33, 105, each result being the next N.
    Case cases[] = {
        {"a preloaded field of three bytes", {preload, {}, {}}},
        {"N-1 and a sum into EEData", {expression("N-1", 9, {}), sum, {}}},
        {"a step and a keypad expression with their values",
         {expression("N+5", 1, {6, 11}), expression("(N+2)*3", 1, {9, 33, 105}), preload}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDataSettings record;
        FillUserDataSettings(c.fields, &record);
        // A copy is needed because the dialog works on record itself and Accept writes into it;
        // comparing record with itself would prove nothing.
        const UserDataSettings before = record;
        CUserDataDlg d(app_, record, Ic());
        std::string problems;
        ASSERT_TRUE(d.Accept(&problems)) << problems;
        EXPECT_EQ(record.header, before.header);
        EXPECT_EQ(record.descriptors, before.descriptors);
        EXPECT_EQ(record.values, before.values);
        EXPECT_EQ(record.preloadNames, before.preloadNames);
    }
}

// With the programmer's debug switch on, OK lists the record it filled in "Debug Dialog".
TEST_F(UserDataWindowModel, TheDebugSwitchListsTheRecordOnOk) {
    UserDataField f;
    f.present = true;
    f.romIndex = 1;
    f.offset = 0x20;
    f.lengthBytes = 2;
    f.values = {0x1234, 0x5678};
    f.preloadName = "/work/serials.txt";
    UserDataSettings record;
    FillUserDataSettings({f, {}, {}}, &record);
    for (bool debug : {false, true}) {
        CUserDataDlg d(app_, record, Ic());
        d.debug = debug;
        // A fresh recorder for each round, so the counts below belong to one Accept alone.
        plat::MessageRecorder box;
        std::string problems;
        ASSERT_TRUE(d.Accept(&problems)) << problems;
        if (!debug) {
            EXPECT_EQ(box.count(), 0u);
            continue;
        }
        ASSERT_EQ(box.count(), 1u);
        const plat::MessageRecorder::Message m = box.messages()[0];
        EXPECT_EQ(m.caption, "Debug Dialog");
        // rfind from position 0 matches only at the very start of the text. The second byte, 01,
        // fits the one field present.
        EXPECT_EQ(m.text.rfind("Header: C5 01 ", 0), 0u) << m.text;
        // Two values of two bytes make a length of 4, listed low byte first as they are sent:
        // 0x1234 as 34 12.
        EXPECT_NE(m.text.find("1->lens: 4\nData to transfer 34 12 78 56 \n"), std::string::npos) << m.text;
        EXPECT_NE(m.text.find("Preload file: /work/serials.txt\n"), std::string::npos) << m.text;
    }
}

TEST_F(UserDataWindowModel, FieldsInOrderAndEachSourceItsOwn) {
    UserDataSettings record;
    CUserDataDlg d(app_, record, Ic());
    // Even from an empty record the page opens with the first field on.
    EXPECT_TRUE(d.fields[0].present);
    EXPECT_FALSE(d.CanSetPresent(2, true)) << "Third needs Second";
    d.SetPresent(1, true);
    d.SetPresent(2, true);
    EXPECT_FALSE(d.CanSetPresent(1, false)) << "Second stays while Third is on";
    EXPECT_EQ(d.AreaChoices(), (std::vector<std::string>{"Program", "EEData"}));
    EXPECT_EQ(d.PackingChoices(0).size(), 4u);
    d.fields[0].packing = kPackBcdWord;
    // Area 1 is EEData. The word packing is no longer offered there, so the choice drops to its
    // byte form but stays BCD.
    d.SetArea(0, 1);
    EXPECT_EQ(d.PackingChoices(0).size(), 2u) << "no word packing in EEData";
    EXPECT_EQ(d.fields[0].packing, kPackBcdByte);
    // Choosing the expression source fills in a usable default, N+1 from 1. The number of records
    // can be entered only once the expression is something other than that.
    d.SetSource(1, UserDataField::kExpression);
    EXPECT_EQ(d.fields[1].expression, "N+1");
    EXPECT_EQ(d.seedText[1], "1");
    EXPECT_FALSE(d.RecordEnabled(1));
    d.SetExpression(1, "N-7");
    EXPECT_TRUE(d.RecordEnabled(1));
    // Going back to a preload file clears the expression and the seed, so nothing from the other
    // source stays behind.
    d.SetSource(1, UserDataField::kPreloadFile);
    EXPECT_EQ(d.fields[1].expression, "");
    EXPECT_EQ(d.seedText[1], "");

    // A text preload file: "10", "0Ah" and "1010b" are three tens; an empty one is refused.
    const std::string text = dir_.Write("values.txt", "10\n0Ah\n\n1010b\n");
    // An empty answer means the file was taken.
    EXPECT_EQ(d.OpenPreload(2, text), "");
    EXPECT_EQ(d.fields[2].values, (std::vector<uint32_t>{10, 10, 10}));
    EXPECT_EQ(d.OpenPreload(2, dir_.Write("empty.txt", "")), "Opened file is empty");
    EXPECT_EQ(d.fields[2].values.size(), 3u) << "the field is left as it was";
}

TEST_F(UserDataWindowModel, AnExpressionThatDividesByZeroIsRefused) {
    UserDataSettings record;
    CUserDataDlg d(app_, record, Ic());
    d.SetSource(0, UserDataField::kExpression);
    d.SetExpression(0, "100/(N-1)");
    d.fields[0].lengthBytes = 2;
    d.seedText[0] = "2";
    // An expression of this kind needs both a seed and a number of records; with the second
    // missing it is refused before any evaluation.
    d.recordText[0] = "";
    std::string problems;
    EXPECT_FALSE(d.Accept(&problems));
    EXPECT_EQ(problems, "\n[First]\n- No seed value or group number\n");
    d.recordText[0] = "5";
    // Records are counted from 1: N = 2 gives 100, N = 100 gives 1, and N = 1 makes the divisor 0
    // in the third. Accept reports the same text under the field's heading and writes nothing.
    EXPECT_EQ(d.Evaluate(0), "The expression divides by zero at record 3");
    EXPECT_FALSE(d.Accept(&problems));
    EXPECT_EQ(problems, "\n[First]\nThe expression divides by zero at record 3\n");
    EXPECT_FALSE(record.HasSetting()) << "the record is left as it was";
    // Two records stop short of the zero divisor, so the same expression is now accepted. The
    // values take two bytes each, low byte first.
    d.recordText[0] = "2";
    ASSERT_TRUE(d.Accept(&problems)) << problems;
    EXPECT_EQ(record.values[0], (std::vector<uint8_t>{100, 0, 1, 0})) << "100 / (2 - 1), then 100 / (100 - 1)";
}

}  // namespace
