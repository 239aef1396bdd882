// The engine's programming run against the virtual adapter, with the bundled driver and the
// suite's own image builder and IC manager from the tool folder: what lands in the chip, the texts
// of the run, the program image kept as loaded after a failure, the EEPROM jobs, and the
// extended-ROM and voice rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "enginefixture.h"
#include "platform/fs.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace icptest;
using EngineTest = EngineFixture;

TEST_F(EngineTest, TheRunProgramsTheChipAndTellsItsSteps) {
    const std::vector<uint8_t> program = Pattern(300, 5);
    // Option words with their high bytes clear, as the first adapter dialect reads them back.
    std::vector<uint8_t> option(16, 0);
    for (size_t i = 0; i < 16; i += 2) option[i] = uint8_t(0x41 + i);
    struct Case {
        uint32_t operations;
        uint8_t firmwareKind;
        const char* last;
    } cases[] = {
        {0x0BF, 0, "Download OK and IC is locked!"},
        {0x0FF, 1, "Download OK and IC is locked!"},
        {0x09F, 2, "Download all OK!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operations);
        texts_.clear();
        Prepare(c.operations, c.firmwareKind);
        ASSERT_TRUE(engine_.Load(File(program, option)));
        engine_.ChooseVoltage();
        ASSERT_EQ(engine_.Run(), 1) << ::testing::PrintToString(texts_);
        for (size_t w = 0; w < 0x4000; ++w)
            ASSERT_EQ(adapter_->CodeWord(uint32_t(w)),
                      2 * w + 1 < program.size() ? uint16_t(program[2 * w] | program[2 * w + 1] << 8) : 0)
                << w;
        for (uint32_t w = 0; w < 8; ++w)
            EXPECT_EQ(adapter_->OptionWord(w), uint16_t(option[2 * w] | option[2 * w + 1] << 8)) << w;
        const std::vector<std::string> steps{"Erasing Program", "Downloading Option", "Downloading Program", c.last};
        EXPECT_EQ(texts_, steps);
        EXPECT_EQ(engine_.programReadBack.size(), 0x8000u);
        EXPECT_TRUE(std::equal(program.begin(), program.end(), engine_.programReadBack.begin()));
    }
    EXPECT_TRUE(adapter_->Violations().empty()) << adapter_->Violations().front();
}

// A run that fails after the program step leaves the image as it was loaded: the next run
// extends it again from the start and programs it.
TEST_F(EngineTest, AFailureAfterTheProgramStepLeavesTheImageAsLoaded) {
    const std::vector<uint8_t> program = Pattern(64, 9), option(16, 0);
    State().romExtEnd = 0x4FFF;
    State().jump = 0x2800;
    Prepare(0x09D, 1);
    ASSERT_TRUE(engine_.Load(File(program, option)));
    // Data the adapter cannot hold: the data step fails.
    engine_.job.data = AreaImage{0xF000, std::vector<uint8_t>(0x4000, 0x11)};
    EXPECT_EQ(engine_.Run(), 0);
    ASSERT_TRUE(engine_.job.program.has_value());
    EXPECT_EQ(engine_.job.program->bytes.size(), 0x8000u) << "the extended image was kept";
    EXPECT_EQ(adapter_->CodeWord(0x4000), 0x2800u);

    engine_.job.data.reset();
    texts_.clear();
    EXPECT_EQ(engine_.Run(), 1) << ::testing::PrintToString(texts_);
    EXPECT_FALSE(Said("error: Rom Size mismatch(ROMEXT)"));
    EXPECT_EQ(engine_.job.program->bytes.size(), 0x8000u);
    EXPECT_EQ(adapter_->CodeWord(0x4000), 0x2800u);
    EXPECT_EQ(adapter_->CodeWord(0), uint16_t(program[0] | program[1] << 8));
}

TEST_F(EngineTest, FaultsEndTheRunWithTheirTextsWithoutAHang) {
    const std::vector<uint8_t> program = Pattern(128, 1), option(16, 0);
    struct Case {
        virt::Fault fault;
        const char* text;
    } cases[] = {
        {virt::Fault::Timeout, "error: Command Timeout"},
        {virt::Fault::Disconnect, "error: Tapbridge is Disconnected"},
        // Busy for ever: the wait's time-out (200 ms here) ends it.
        {virt::Fault::Busy, "error: Adapter busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        texts_.clear();
        Prepare(0x0BF, 1);
        ASSERT_TRUE(engine_.Load(File(program, option)));
        adapter_->InjectFault(c.fault, -1);
        adapter_->ClearRecords();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine_.Run(), 0);
        adapter_->InjectFault(virt::Fault::None, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(Said(c.text)) << ::testing::PrintToString(texts_);
        EXPECT_FALSE(Said("Download all OK!"));
    }
}

TEST_F(EngineTest, LoadAndEepromJobsTellWhatIsMissing) {
    // A file without a head names no chip.
    EXPECT_FALSE(engine_.Load(dir_.Write("nohead.OTP", Data(0, Pattern(8, 0)))));
    EXPECT_TRUE(Said("error: Get body info failed"));
    EXPECT_FALSE(engine_.Load(dir_.path() + "/missing.OTP"));
    EXPECT_TRUE(Said("error: Unable to open MTP file"));
    // A tool folder without a driver file.
    State().folder = dir_.path();
    EXPECT_FALSE(engine_.Load(File(Pattern(8, 0), std::vector<uint8_t>(16, 0))));
    EXPECT_TRUE(Said("error: Unable to find drv file"));
    State().folder = bltest::BinDir();
    EXPECT_FALSE(engine_.SetUpEeprom("QX99Z99", dir_.Write("demo.OPT", "")));
    EXPECT_TRUE(Said("error: Failed to get MCU information from drv file"));
    EXPECT_FALSE(engine_.SetUpEeprom("QX48R30", dir_.Write("demo.OPT", "")));
    EXPECT_TRUE(Said("error: Failed to get option from opt file"));
}

// A brand module beside the engine: each entry it has is asked, those it lacks leave their
// values; its driver suffix names the driver files the engine looks for and the message that
// misses one.
TEST_F(EngineTest, TheBrandModuleBesideTheEngineNamesItsDriverFiles) {
    const std::string full = std::string(BL_TEST_DIR) + "/icpengine_brand_full";
    const BrandNames& b = Brand(full);
    EXPECT_TRUE(b.loaded);
    EXPECT_EQ(&Brand(full), &b) << "read once";
    const std::pair<std::string, std::string> texts[] = {
        {b.company, "Northwind"}, {b.prefix, "NW"}, {b.webAddress, "www.northwind.example"},
        {b.postalAddress, "1 Harbour Road"}, {b.supportLanguage, "English"}, {b.projectSuffix, "nwp"},
        {b.projectSuffix2, "nwq"}, {b.windowClassName, "NorthwindFrame"}, {b.xtpSuffix, "NXT"},
        {b.dataSuffix, "NDT"}, {b.cfgSuffix, "NCF"}, {b.driverSuffix, "XDR"}, {b.mcuInfoSuffix, "NEN"}};
    for (const auto& [got, want] : texts) EXPECT_EQ(got, want);
    EXPECT_EQ((std::vector<int>{b.availableDevice, b.needPinforge, b.customAboutDlg, b.needIcpButton,
                                b.applicationLook}),
              (std::vector<int>{6, 1, 1, 0, 216}));
    ASSERT_NE(b.removeMenuCustomer, nullptr);
    EXPECT_EQ(b.removeMenuCustomer(nullptr), 1);
    EXPECT_NE(b.showAboutDlg, nullptr);

    // A module with only a few entries; a driver suffix that is no file name is not taken.
    const BrandNames sparse = ReadBrand(std::string(BL_TEST_DIR) + "/icpengine_brand_sparse");
    EXPECT_TRUE(sparse.loaded);
    EXPECT_EQ((std::vector<std::string>{sparse.company, sparse.prefix, sparse.cfgSuffix, sparse.driverSuffix,
                                        sparse.mcuInfoSuffix}),
              (std::vector<std::string>{"", "", "CFG", "DRV", "ENC"}));
    EXPECT_EQ(sparse.needIcpButton, 1);
    EXPECT_EQ(sparse.applicationLook, 213);
    EXPECT_EQ(sparse.removeMenuCustomer, nullptr);
    // No module: the suite's own names.
    const BrandNames none = ReadBrand(dir_.path());
    EXPECT_FALSE(none.loaded);
    EXPECT_EQ((std::vector<std::string>{none.company, none.prefix, none.cfgSuffix, none.driverSuffix,
                                        none.mcuInfoSuffix}),
              (std::vector<std::string>{"Varnel", "QX", "CFG", "DRV", "ENC"}));

    // The engine of that brand reads its own driver files, and says so when there is none (its
    // other modules found in the tool folder).
    const std::string bin = bltest::BinDir();
    bltest::ScopedEnv tools("QXBIN", bin.c_str());
    Outside branded{full};
    Engine engine{branded};
    const std::optional<std::string> driver = plat::ReadFileBytes(bltest::BinDir() + "/DriverMCU_2026_1.drv");
    ASSERT_TRUE(driver);
    bltest::TempDir own, plain;
    own.Write("DriverMCU_2026_1.XDR", *driver);
    plain.Write("DriverMCU_2026_1.drv", *driver);
    const std::string file = File(Pattern(8, 0), std::vector<uint8_t>(16, 0));
    State().folder = own.path();
    EXPECT_TRUE(engine.Load(file)) << ::testing::PrintToString(texts_);
    State().folder = plain.path();
    texts_.clear();
    EXPECT_FALSE(engine.Load(file));
    EXPECT_EQ(texts_, std::vector<std::string>{"error: Unable to find XDR file"});
    State().folder = bltest::BinDir();
}

TEST_F(EngineTest, EepromDataGoesInAndComesBack) {
    // An option file: the header record, then the 'P' record with its option bytes.
    const std::string opt = dir_.Write("demo.OPT", Rec('H', "QX48R30") +
                                                       Rec('P', std::string("\0\0\0\0\x10\0", 6) + std::string(16, '\0')));
    const std::vector<uint8_t> data = Pattern(40, 0x60);
    Prepare(0x01A, 1, true);
    ASSERT_TRUE(engine_.SetUpEeprom("QX48R30", opt)) << ::testing::PrintToString(texts_);
    ASSERT_EQ(engine_.DownloadEeprom(data.data(), data.size()), 1) << ::testing::PrintToString(texts_);
    EXPECT_TRUE(Said("Erasing Data"));
    std::vector<uint8_t> back(data.size());
    Engine reader(outside_);
    reader.machine.SetHandle(handle_);
    reader.args = engine_.args;
    ASSERT_TRUE(reader.SetUpEeprom("QX48R30", opt));
    ASSERT_EQ(reader.UploadEeprom(back.data(), back.size()), 1);
    EXPECT_EQ(back, data);
    reader.machine.SetHandle(nullptr);
}

// The voice steps over the bulk pipes: the whole image the first time; once the header names the
// voice files as they are, only its first 4096 bytes are rewritten, and a byte changed beyond
// them no longer verifies.
TEST_F(EngineTest, VoiceGoesOverTheBulkPipesAndAnUnchangedProjectRewritesItsHead) {
    State().vendorId = hw::kMakerVendorId;
    State().productId = hw::kAdapterProductId;
    const std::string cod = dir_.Write("Voice Files/a.COD", std::string(40, '\x05'));
    dir_.Write("demo.ini", "[Function4 WAV File Setting]\nNumber=1\nFile1_Name=a.wav\n");
    std::vector<uint8_t> voice = Pattern(6000, 0x21);
    const uint32_t sum = VoiceFilesSum({cod}), limit = 1;
    for (int i = 0; i < 4; ++i) {
        voice[16 + i] = uint8_t(limit >> (8 * i));
        voice[56 + i] = uint8_t(sum >> (8 * i));
    }
    Prepare(kOpVoice, 2);
    const std::string image = File(Pattern(64, 1), std::vector<uint8_t>(16, 0));
    const std::string pnd = dir_ / "demo.pnd";
    ASSERT_EQ(std::rename(image.c_str(), pnd.c_str()), 0);
    ASSERT_TRUE(engine_.Load(pnd));
    engine_.job.voice = AreaImage{0, voice};
    ASSERT_EQ(engine_.Run(), 1) << ::testing::PrintToString(texts_);
    EXPECT_TRUE(Said("Erasing Voice data") && Said("DownLoading Voice data") && Said("Download all OK!"));
    const std::vector<uint8_t> kept = adapter_->AreaBytes(87);
    ASSERT_GE(kept.size(), voice.size());
    EXPECT_TRUE(std::equal(voice.begin(), voice.end(), kept.begin()));

    texts_.clear();
    engine_.job.voice->bytes[5000] ^= 0x40;
    EXPECT_EQ(engine_.Run(), 0);
    char expected[96];
    std::snprintf(expected, sizeof expected, "error: Verify Voice error: 1388H correct=%04X,read=%04X\r\n",
                  unsigned(voice[5000] ^ 0x40), unsigned(voice[5000]));
    EXPECT_TRUE(Said(expected)) << ::testing::PrintToString(texts_);
    EXPECT_TRUE(adapter_->Violations().empty()) << adapter_->Violations().front();
}

TEST(EngineRules, ExtendedRomCopiesAndTheJumpWord) {
    const std::vector<uint8_t> image = Pattern(0x1000, 3);
    auto word = [](const std::vector<uint8_t>& b, size_t i) { return uint16_t(b[2 * i] | b[2 * i + 1] << 8); };
    struct Case {
        const char* what;
        std::vector<CopySection> sections;
        bool jump;
    } cases[] = {
        {"no sections", {}, true},
        {"words 0-3 to 900H", {{0, 0, 3, 0x900}}, true},
        {"a copy over word 800H", {{0, 0, 4, 0x7FE}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> p = image;
        ASSERT_TRUE(ExtendProgram(&p, 0x0FFF, c.sections, 0x2800, nullptr));
        ASSERT_EQ(p.size(), 0x2000u);
        EXPECT_EQ(word(p, 0x800) == 0x2800, c.jump);
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0xE00, p.begin()));
        for (const CopySection& s : c.sections)
            EXPECT_EQ(word(p, size_t(s.destination)), word(image, size_t(s.first)));
        EXPECT_EQ(word(p, 0xFFF), 0u);
    }
    // Sections from the option words are left out when they could not be read.
    std::vector<uint8_t> p = image;
    ASSERT_TRUE(ExtendProgram(&p, 0x0FFF, {{1, 0, 1, 0x900}}, 0x2800, nullptr));
    EXPECT_EQ(word(p, 0x900), 0u);
    // An image that already reaches the end is refused.
    std::vector<uint8_t> full(0x2000, 1);
    EXPECT_FALSE(ExtendProgram(&full, 0x0FFF, {}, 0x2800, nullptr));
    EXPECT_EQ(full.size(), 0x2000u);
}

TEST(EngineRules, VoiceSegmentsCompareLengthAndFileSum) {
    std::vector<uint8_t> voice(8192, 0xFF);
    std::fill(voice.begin(), voice.begin() + 100, 0x11);
    std::fill(voice.begin() + 4200, voice.begin() + 4210, 0x22);
    const std::vector<Segment> all = VoiceSegments(voice, voice.size());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].offset, 0u);
    EXPECT_EQ(all[0].length, 128u);
    EXPECT_EQ(all[1].offset, 4160u);
    EXPECT_EQ(all[1].length, 64u);
    // An unchanged voice project rewrites only its first 4096 bytes.
    EXPECT_EQ(VoiceSegments(voice, 4096).size(), 1u);
    EXPECT_TRUE(VoiceSegments(std::vector<uint8_t>(64, 0xFF), 64).empty());
    // The compared part ends with the first blank chunk from 4096 on.
    EXPECT_EQ(VoiceCompareLength(voice), 4096u + 64u);
    std::vector<uint8_t> written(8192, 0x33);
    EXPECT_EQ(VoiceCompareLength(written), 8192u);

    bltest::TempDir dir;
    const std::string shortFile = dir.Write("a.COD", std::string(20, '\x01'));
    EXPECT_EQ(VoiceFilesSum({shortFile}), 0u) << "a first file shorter than 32 bytes";
    const std::string file = dir.Write("b.COD", std::string(40, '\x02'));
    EXPECT_EQ(VoiceFilesSum({file, dir.path() + "/none.COD"}), 40u * 2 + 16u * 2);
}

} // namespace
