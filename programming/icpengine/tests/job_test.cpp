// The engine's job read from files: the programming file's records routed by the chip's body, the
// initial block, the option file's 'P' record, and the parameter blocks with their checks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "records/cfgcodec.h"
#include "records/record.h"
#include "icpengine/job.h"
#include "testing/tempdir.h"

namespace {

using namespace icpengine;

const char* kDriver =
    "[Version]\nVersionCode=13\n[Body]\ncount=1\n"
    "body1=QXJ1,0,0x30,0x31,0,0x40,0x8000,8,0x9000,16,0xA000,32,0,0,0,0,0,0,0,,21,15,1\n"
    "[Programming]\n21=1,2,16\n"
    "[TimeTable]\n1=0,0,0,0,0,0,0,0,0,0,0,0,13,14,0,0,0,0,0,0,0,22,5.0,0,0,0,0x0C\n"
    "[Ignore]\nQXJ1_1K=5,10,2A\n";

std::string Rec(uint8_t type, std::string payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

std::string Data(uint32_t address, std::string bytes) {
    std::string p{char(address), char(address >> 8), char(address >> 16), char(address >> 24)};
    return Rec(0x65, p + bytes);
}

std::string Head(uint16_t type, uint16_t id) {
    std::string p{char(type), char(type >> 8), 1, 0, 17, 0, 0, 0, char(0xFF), char(0xFF), char(id), char(id >> 8)};
    return Rec(0xC0, p);
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("drv/DriverMCU_1_1.drv", chipdata::EncodeCfgBytes(kDriver));
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(bltest::EntryCount(tmp_.path()), 0u) << "a work copy was left behind";
        ::unsetenv("TMPDIR");
    }
    std::string Load(const std::string& bytes, Job* job, const char* name = "demo.MTP") {
        return LoadProgrammingFile(dir_.Write(name, bytes), dir_ / "drv", false, job);
    }
    bltest::TempDir dir_, tmp_;
};

TEST_F(JobTest, RecordsAreRoutedIntoTheAreasOfTheChip) {
    std::string file = Data(0, "\x01\x02") + Head(0x30, 0x31) + Data(0, std::string("\x01\x02\x03\x04", 4)) +
                       Data(0x10, "\x09\x09") + Data(0x3F, "\x07\x07\x07\x07") + Data(0x8000, "\xAA") +
                       Data(0xA000, "\x01") + Data(0xA001, "\x02\x03") + Data(0x7000000, "\x05") +
                       Rec(0x88, std::string("\x00\x12\x71", 3));
    Job job;
    ASSERT_EQ(Load(file, &job), "");
    ASSERT_NE(job.body, nullptr);
    EXPECT_EQ(job.body->name, "QXJ1");
    EXPECT_TRUE(job.pageFlag);  // chip type 15 and a page parameter above 15
    ASSERT_TRUE(job.program.has_value());
    ASSERT_EQ(job.program->bytes.size(), 0x80u);  // padded to the program size
    EXPECT_EQ(job.program->bytes[3], 4);
    EXPECT_EQ(job.program->bytes[0x20], 9);
    EXPECT_EQ(job.program->bytes[0x7F], 7);  // what runs past the image is dropped
    ASSERT_TRUE(job.option.has_value());
    EXPECT_EQ(job.option->bytes.size(), 16u);
    EXPECT_EQ(job.option->bytes[0], 0xAA);
    ASSERT_TRUE(job.data.has_value());  // no data record: the data size in 0xFF bytes
    EXPECT_EQ(job.data->address, 0x9000u);
    EXPECT_EQ(job.data->bytes, std::vector<uint8_t>(16, 0xFF));
    ASSERT_TRUE(job.voice.has_value());
    EXPECT_EQ(job.voice->bytes.size(), 32u);
    EXPECT_EQ(job.voice->bytes[0], 1);
    EXPECT_EQ(job.voice->bytes[1], 0xFF);
    EXPECT_EQ(job.voice->bytes[2], 2);
    ASSERT_TRUE(job.initial.has_value());
    EXPECT_EQ(job.initial->words, 1024);
    const uint8_t* h = job.initial->header;
    EXPECT_EQ(h[2] | h[3] << 8, 2048);
    EXPECT_EQ(h[4], 0x10);  // the [Ignore] entry of the 1K key
    EXPECT_EQ(h[6], 0x2A);
    EXPECT_EQ(h[8], 113);
    EXPECT_EQ(h[9], 0x5A);
    EXPECT_EQ(job.initial->unitData[62], 113);
    EXPECT_EQ(FileKindOf(job.imagePath), 2);
}

TEST_F(JobTest, FilesThatCannotBeProgrammedSayWhy) {
    std::string good = Head(0x30, 0x31) + Data(0, "\x01\x02");
    std::string wrongSum = good;
    wrongSum.back() = char(wrongSum.back() ^ 1);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"unknown chip", Head(0x30, 0x32) + Data(0, "\x01"), "Get body info failed"},
        {"no head", Data(0, "\x01\x02"), "Get body info failed"},
        {"cut", good.substr(0, good.size() - 2), "Unable to open MTP file"},
        {"wrong sum", wrongSum, "Unable to open MTP file"},
        // The programmer's own refusals: a record of a kind it does not know, a data record too
        // short for its address.
        {"unknown record", good + Rec(0x42, "\x01\x02"), "Invalid file format"},
        {"unknown record first", Rec(0x42, "\x01") + good, "Invalid file format"},
        {"short data record", Head(0x30, 0x31) + Rec(0x65, "\x01\x02") + Data(0, "\x01\x02"), "Invalid file format"},
    };
    for (const Case& c : cases) {
        Job job;
        EXPECT_EQ(Load(c.bytes, &job), c.error) << c.what;
        EXPECT_EQ(job.body, nullptr) << c.what;
    }
    // Cut at a record's end after the head: nothing to program, and the file is named.
    for (const std::string& cut : {Head(0x30, 0x31), Head(0x30, 0x31) + Rec(0x88, std::string("\x00\x12\x71", 3))}) {
        Job job;
        EXPECT_EQ(Load(cut, &job, "cut.MTP"), "The file '" + (dir_ / "cut.MTP") + "' holds no programming data!");
        EXPECT_EQ(job.body, nullptr);
    }
    Job job;
    EXPECT_EQ(LoadProgrammingFile(dir_ / "missing.MTP", dir_ / "drv", false, &job), "Unable to open MTP file");
    EXPECT_EQ(LoadProgrammingFile(dir_.Write("a.MTP", good), dir_.path(), false, &job), "Unable to find drv file");
    // A brand's driver files carry its own suffix: only those are looked for.
    dir_.Write("brand/DriverMCU_1_1.XDR", chipdata::EncodeCfgBytes(kDriver));
    EXPECT_EQ(LoadProgrammingFile(dir_ / "a.MTP", dir_ / "brand", false, &job, "XDR"), "");
    EXPECT_NE(job.body, nullptr);
    EXPECT_EQ(LoadProgrammingFile(dir_ / "a.MTP", dir_ / "brand", false, &job), "Unable to find drv file");
    EXPECT_EQ(LoadProgrammingFile(dir_ / "a.MTP", dir_ / "drv", false, &job, "XDR"), "Unable to find drv file");
}

TEST(JobOptionFile, TheOptionBytesOfThePRecord) {
    auto p = [](uint16_t n, std::string bytes) {
        return Rec(0x50, std::string{0, 0, 0, 0, char(n), char(n >> 8)} + bytes);
    };
    const std::string h = Rec(0x48, "\x07QCONFIG");
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::vector<uint8_t>> bytes;
    } cases[] = {
        {"header, comment, option bytes", h + Rec(0x88, std::string("\x00\x01", 2)) + p(3, "\x01\x02\x03"),
         std::vector<uint8_t>{1, 2, 3}},
        {"count below the bytes", h + p(1, "\x01\x02"), std::vector<uint8_t>{1}},
        {"count past the record", h + p(4, "\x01\x02\x03"), std::nullopt},
        {"count of the largest", h + p(0xFFFF, "\x01"), std::nullopt},
        {"short record", h + Rec(0x50, std::string(3, '\0')), std::nullopt},
        {"no header", p(1, "\x01"), std::nullopt},
        {"no option bytes", h + Rec(0x88, std::string("\x00\x01", 2)), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadOptionBytes(c.file), c.bytes) << c.what;
}

TEST(JobBlocks, ClassCodesAndTheParameterBlocks) {
    struct Class {
        uint8_t family, chipType;
        uint16_t code;
    } classes[] = {{10, 0, 6}, {14, 0, 6}, {17, 0, 7}, {18, 0, 8}, {28, 0, 9}, {21, 0, 12}, {26, 0, 11},
                   {27, 0, 10}, {29, 0, 13}, {32, 0, 16}, {1, 6, 2}, {1, 7, 1}, {1, 11, 5}, {1, 12, 3},
                   {1, 17, 6}, {1, 9, 0}};
    for (const Class& c : classes) EXPECT_EQ(ClassCodeOf(c.family, c.chipType), c.code) << int(c.family);

    icpbody::IcpBody b;
    EXPECT_FALSE(PowerOnBlock(b, {}).has_value()) << "no timing record";
    b.programmingIndex = 21;
    b.powerOnKey = 19;
    b.programming[0] = 0x11;
    b.programming[2] = 0x33;
    b.eeData = 7;
    b.timeTable = icpbody::IcpTimeTable{1, 13, 14, 22, 0x0C, 5.0};
    auto sums = [](const std::vector<uint8_t>& block) {
        uint32_t s = 0;
        for (size_t i = 0; i + 2 < block.size(); i += 1) s += block[i];
        return (s + uint32_t(block[block.size() - 2] | block[block.size() - 1] << 8)) & 0xFFFF;
    };
    auto power = PowerOnBlock(b, {.lowVoltage = true, .buildRun = true, .externalActive = true, .options = 8});
    ASSERT_TRUE(power.has_value());
    EXPECT_EQ(*power, (std::vector<uint8_t>{16, 0, 12, 0, 0x8C, 0, 0x81, 0x01, 13, 14, 22, 0x33, 0, 0x11,
                                            (*power)[14], (*power)[15]}));
    EXPECT_EQ(sums(*power), 0u);
    b.timeTableIndex = 22;  // the 1.5 V parts
    EXPECT_EQ((*PowerOnBlock(b, {.lowVoltage = true, .options = 1}))[6], 0x82);
    auto clock = EeAddClkBlock(b, 12, 0x44);
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->size(), 10u);
    EXPECT_EQ((*clock)[2], 12);
    EXPECT_EQ((*clock)[4], 13);
    EXPECT_EQ((*clock)[5], 0x44);
    EXPECT_EQ((*clock)[7], 7);
    EXPECT_EQ(sums(*clock), 0u);

    struct Kind {
        const char* path;
        int kind;
    } kinds[] = {{"a.pnd", 4}, {"a.OTP", 1}, {"dir.x/a.Mtp", 2}, {"a.tsk", 0}, {"dir.mtp/a", 0}, {"a", 0}};
    for (const Kind& k : kinds) EXPECT_EQ(FileKindOf(k.path), k.kind) << k.path;
}

} // namespace
