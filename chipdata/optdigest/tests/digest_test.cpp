// The option digest on program files: the checksum lines of the examples as imagegen writes them,
// the verify codes, the boot-loader sums and file, the reports, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

#include "records/cfgcodec.h"
#include "chipdb/chipdatabase.h"
#include "records/record.h"
#include "optdigest/digest.h"
#include "platform/fs.h"
#include "platform/handle.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/sync.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "testing/env.h"
#include "testing/fuzzcases.h"
#include "testing/records.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using bltest::Rec;
using optdigest::Digest;

// The bundled body table, which must exist beside the test programs. Tests that need another table
// edit this text and write it over the copy in the tool folder.
std::string ProgspecText() { return *plat::ReadFileBytes(bltest::BinDir() + "/PROGSPEC.ini"); }

// A digest over the bundled chip database, with its own tool folder and settings store.
class DigestTest : public ::testing::Test {
protected:
    // The database is opened and the table copied before Make, so both are there when the digest
    // is built. The table is a copy because several tests rewrite it, some after this point; the
    // bundled file stays untouched.
    void SetUp() override {
        plat::SetUiLanguage(plat::kLangEnglish);
        chipdata::ChipDatabase::OpenOptions o;
        o.folder = bltest::BinDir();
        db_.Open(o);
        tool_ = dir_ / "tool";
        dir_.Write("tool/PROGSPEC.ini", ProgspecText());
        Make();
    }

    // Both lookups go through the fixture's db_. digest_ is declared after db_ and is therefore
    // destroyed before it, so the callbacks do not outlive the database.
    void Make(optdigest::Oem oem = {}) {
        optdigest::DigestOptions o;
        o.sharedBlock = sharedBlock_;
        o.ownDir = tool_;
        o.settingsPath = dir_ / "settings.ini";
        o.oem = oem;
        o.db.queryOid = [this](uint32_t oid, const void* s, int32_t n) { return db_.QueryOID(oid, s, n); };
        o.db.getOidInfo = [this](uint32_t v, OIDINFO* info) { return db_.GetOIDINFO(v, info) != nullptr; };
        digest_ = std::make_unique<Digest>(std::move(o));
    }

    // The buffer starts full of x, so a call that leaves it alone is noticed: text and result have
    // to agree, a nonzero result with some text and 0 with an empty string. A failure comes back
    // as "(failed)", so tests can compare one string either way.
    std::string CheckSum(int sectioned, const std::string& path, const char* chip = "QX48C10") {
        char out[Digest::kCheckSumBuffer];
        std::memset(out, 'x', sizeof out);
        int r = digest_->GetCheckSum(sectioned, path.c_str(), chip, out);
        EXPECT_EQ(r != 0, out[0] != '\0') << out;
        return r ? std::string(out) : std::string("(failed)");
    }

    bltest::TempDir dir_;
    // Test programs run side by side: each has a block of its own.
    std::string sharedBlock_ = "optdigest-test-" + std::to_string(::getpid());
    std::string tool_;
    chipdata::ChipDatabase db_;
    std::unique_ptr<Digest> digest_;
    // The chip configurations come from the bundled chips folder unless a test sets QXCFG again.
    bltest::ScopedEnv qxcfg_{"QXCFG", (bltest::BinDir() + "/chips").c_str()};
};

// ---- the CRC ----

TEST(OptDigestCrc, IsTheXmodemCrc) {
    EXPECT_EQ(optdigest::Crc16(0, "123456789"), 0x31C3);
    EXPECT_EQ(optdigest::Crc16(0, "abc"), 0x9DD6);
    // One run over the whole equals stages that go on from each other.
    EXPECT_EQ(optdigest::Crc16(optdigest::Crc16(0, "1234"), "56789"), 0x31C3);
}

// ---- program files that imagegen writes from the examples ----

struct Example {
    const char* chip;
    uint32_t optionWordIgnored;  // 0xFF: none (PROGSPEC.ini [Ignore])
    uint16_t ignoreMask;
    const char* sysVolt;  // the example's supply, inside the chip's range
};

// Runs each test once for each chip, on files built once for the whole suite. work_ stays null
// when the tools are not there, and each test checks it first and skips.
class ExampleFiles : public DigestTest, public ::testing::WithParamInterface<Example> {
protected:
    static void SetUpTestSuite() {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/imagegen")) return;
        work_ = new bltest::TempDir;
        // The same three chips as in the list of parameters below: File() looks in the folder of
        // its chip, which only this loop fills.
        for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
            std::string w = *work_ / chip;
            std::string src = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/";
            for (const char* f : {"demo.asm", "demo.opt", "demo.par"})
                work_->Write(std::string(chip) + "/" + f, *plat::ReadFileBytes(src + f));
            // ASSERT_EQ in a lambda leaves only the lambda, so after a failed step the loop goes
            // on with the next; the failure is still recorded and names the tool and its output.
            auto run = [&](std::vector<std::string> argv, const std::string& raw) {
                plat::RunResult r = plat::Run(argv, bltest::ToolOptions(w, raw));
                ASSERT_EQ(r.exitCode, 0) << argv[0] << r.output << r.errorOutput;
            };
            std::string bin = bltest::BinDir() + "/";
            run({bin + "mnemox", "/chip=" + std::string(chip), "demo.asm,", "demo.obj,", "demo.lst"},
                "/chip=" + std::string(chip) + " demo.asm, demo.obj, demo.lst");
            run({bin + "binder", "/MCU=" + std::string(chip), "/MAP", "demo.obj,", "demo.tsk,", "demo.map"},
                "/MCU=" + std::string(chip) + " /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\"");
            run({bin + "imagegen", "@demo.par"}, "@\"demo.par\"");
        }
    }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
    }
    std::string File(const char* name) const { return *work_ / (std::string(GetParam().chip) + "/" + name); }

    static bltest::TempDir* work_;
};
bltest::TempDir* ExampleFiles::work_ = nullptr;

// The sums the way a reader of the file would make them by hand: the program records, and the
// option record in a 64-byte buffer with the chip's ignored bits clear.
struct HandSums {
    uint16_t p = 0, programVerify = 0, o = 0, optionVerify = 0;
};
// Works out the expected sums apart from the digest's own reader, sharing only ByteSum and Crc16
// with it. Records are taken until NextRecord gives anything but Ok.
HandSums SumsOf(const std::string& file, const Example& e) {
    HandSums h;
    std::string image, options(64, '\0');
    size_t pos = 0;
    chipdata::RecordView v;
    while (chipdata::NextRecord(file, &pos, &v) == chipdata::RecordStatus::Ok) {
        if (v.type != 0x65) continue;
        uint32_t a = static_cast<uint8_t>(v.payload[0]) | static_cast<uint8_t>(v.payload[1]) << 8;
        std::string_view data = v.payload.substr(4);
        if (a == 0x8000)
            options.replace(0, std::min<size_t>(data.size(), 16), data.substr(0, 16));
        else
            image += data;
    }
    // For QX48R30 the word is 1 and the mask 00FFH: byte 2 becomes 0 and byte 3 stays. An index of
    // 0xFF means that the chip ignores nothing.
    if (e.optionWordIgnored != 0xFF) {
        options[e.optionWordIgnored * 2] = static_cast<char>(options[e.optionWordIgnored * 2] & ~e.ignoreMask);
        options[e.optionWordIgnored * 2 + 1] = static_cast<char>(options[e.optionWordIgnored * 2 + 1] & ~(e.ignoreMask >> 8));
    }
    h.p = optdigest::ByteSum(image);
    h.programVerify = optdigest::Crc16(0, image);
    h.o = optdigest::ByteSum(options);
    h.optionVerify = optdigest::Crc16(h.programVerify, options);
    return h;
}

// The sectioned file is checked against demo.bin, which holds the bare program, so its two values
// are those of that whole file. The record forms have two lines each, and the second adds the
// options to both values. An unknown chip name fails although the file itself is good.
TEST_P(ExampleFiles, GetCheckSumGivesTheLinesOfEachFileKind) {
    if (!work_) GTEST_SKIP() << "the assembler, linker or imagegen is not built";
    const Example& e = GetParam();
    std::string cod = *plat::ReadFileBytes(File("demo.cod"));
    std::string code = *plat::ReadFileBytes(File("demo.bin"));
    EXPECT_EQ(CheckSum(1, File("demo.cod"), e.chip),
              plat::StrPrintf("Program Checksum:[ %04XH ]    Program Verify Code:[ %04XH ]", optdigest::ByteSum(code),
                              optdigest::Crc16(0, code)));
    for (const char* kind : {"demo.otp", "demo.mtp", "demo.pnd"}) {
        SCOPED_TRACE(kind);
        HandSums h = SumsOf(*plat::ReadFileBytes(File(kind)), e);
        EXPECT_EQ(CheckSum(0, File(kind), e.chip),
                  plat::StrPrintf("Program Checksum       :[ %04XH ]    Program Verify Code       :[ %04XH ]\r\n"
                                  "Program+Option Checksum:[ %04XH ]    Program+Option Verify Code:[ %04XH ]",
                                  h.p, h.programVerify, (h.p + h.o) & 0xFFFF, h.optionVerify));
    }
    EXPECT_EQ(CheckSum(0, File("demo.otp"), "NOSUCHCHIP"), "(failed)");
}

TEST_P(ExampleFiles, ReportsShowTheOptionsOfTheFile) {
    if (!work_) GTEST_SKIP() << "the assembler, linker or imagegen is not built";
    const Example& e = GetParam();
    const char* otp = digest_->DumpOtpOption(File("demo.otp").c_str(), e.chip);
    ASSERT_NE(otp, nullptr);
    std::string r = otp;
    // Compares the first three lines. With seven-character chip names the path starts at position
    // 77, so the first line break from 80 on is the one that ends the third line.
    EXPECT_EQ(r.substr(0, r.find("\r\n", 80)), "Product    Name : ____________\r\nMCU        Name : " + std::string(e.chip) +
                                                   "\r\nFile       Name : " + plat::ToUpperAscii(File("demo.otp")));
    EXPECT_NE(r.find("\r\nQX-IDE     Ver. : V0.10\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\r\nCFG        Ver. : V1.0\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\r\nOTP File Checksum:[ "), std::string::npos) << r;
    // The examples' options: watchdog off, crystal oscillator.
    EXPECT_NE(r.find("\r\nWDT" + std::string(34, ' ') + "Disable\r\nOSC" + std::string(34, ' ') + "Crystal\r\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("Identification Code" + std::string(18, ' ') + "DEMO-"), std::string::npos) << r;
    EXPECT_EQ(r.find("7 6 5 4 3 2 1 0"), std::string::npos);  // no I/O items

    // The option printer's block, which it makes before it asks, gets the first 32 option bytes.
    plat::SharedMemory block;
    // The block must exist before the second report, which then writes into it; the first report
    // ran without one.
    ASSERT_TRUE(block.Open(sharedBlock_, Digest::kSharedBlockSize));
    ASSERT_NE(digest_->DumpOtpOption(File("demo.otp").c_str(), e.chip), nullptr);
    std::string opt = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + e.chip + "/demo.opt");
    // 50 17 00 starts the option record: type 50H and length 17H, which is 23 for 6 leading bytes,
    // 16 option bytes and the checksum. The options thus begin 9 bytes in, after 3 and 6. Sixteen
    // zeros fill them up to the 32 that the block holds.
    std::string options = opt.substr(opt.find(std::string("\x50\x17\x00", 3)) + 9, 16) + std::string(16, '\0');
    const auto* b = static_cast<const unsigned char*>(block.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 6), std::string("\x20\0\0\0\0\0", 6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b) + 6, 32), options);
    block.Close();
    plat::SharedMemory::Remove(sharedBlock_);

    const char* cod = digest_->DumpCodOption(File("demo.cod").c_str());
    ASSERT_NE(cod, nullptr);
    std::string c = cod;
    EXPECT_NE(c.find("\r\nMASK File Checksum:[ "), std::string::npos) << c;
    EXPECT_NE(c.find("\r\nProgram+Option Checksum:[ "), std::string::npos) << c;
    // The text section of the misc settings.
    EXPECT_NE(c.find("\r\nSysFreq=4000KHz\r\nSYSVOLT=" + std::string(e.sysVolt) + "V\r\nRESB=SYSTEM\r\n" +
                     std::string(96, '-') + "\r\n"),
              std::string::npos)
        << c;
}

// The second and third values repeat what PROGSPEC.ini says about ignored bits, so a change there
// has to be made here too.
INSTANTIATE_TEST_SUITE_P(Bundled, ExampleFiles,
                         ::testing::Values(Example{"QX48C10", 0xFF, 0, "5.000"},
                                           Example{"QX48R30", 1, 0x00FF, "5.000"},
                                           Example{"QX66X50", 0xFF, 0, "3.300"}),
                         [](const auto& info) { return std::string(info.param.chip); });

// ---- record-form fixtures ----

// The head of a sample chip's file: its identity, then the identification structure.
Rec HeadOf(uint16_t oid) {
    return Rec(0xC0).W(oid).W(1).D(0x8010).W(0xFFFF).W(oid).D(0x8011).W(0x3FFF).W(1);
}
Rec Head() { return HeadOf(0x0481); }  // QX48C10
// A literal passed as string_view ends at its first zero byte, so data with zeros comes from
// Bytes() or Word() or from a string built with a length.
Rec Data(uint32_t address, std::string_view bytes) { return Rec(0x65).D(address).Raw(bytes); }
// The first code byte is 0, so ReadComment chooses by the second one alone.
Rec Comment(uint8_t code, std::string_view data) { return Rec(0x88).B(0).B(code).Raw(data); }
std::string Bytes(size_t n, char c) { return std::string(n, c); }
std::string Word(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Without program records the image is empty: its sum is 0 and its verify code stays at the start
// value 0. Without an option record the option buffer is 64 zero bytes, and the second code runs
// over those.
TEST_F(DigestTest, AFileOfTheHeadRecordAloneSumsAnEmptyProgram) {
    std::string f = dir_.Write("h.otp", bltest::Records({Head()}));
    std::string zeros(64, '\0');
    EXPECT_EQ(CheckSum(0, f),
              plat::StrPrintf("Program Checksum       :[ 0000H ]    Program Verify Code       :[ 0000H ]\r\n"
                              "Program+Option Checksum:[ 0000H ]    Program+Option Verify Code:[ %04XH ]",
                              optdigest::Crc16(0, zeros)));
}

// Two bytes at 0 are one word, so the record at 1 continues the run. The one at 7 neither
// continues it nor starts at a known address and is dropped. 0xC000 is such an address, so 5 and 6
// are joined directly after 4. The zero option bytes add nothing to the sums.
TEST_F(DigestTest, ProgramRunsJoinInFileOrderAndStrayAddressesAreDropped) {
    std::string f = dir_.Write("p.otp", bltest::Records({Head(), Data(0, "\x01\x02"), Data(1, "\x03\x04"),
                                                         Data(7, "\x50\x50"), Data(0xC000, "\x05\x06"),
                                                         Data(0x8000, Bytes(16, '\0'))}));
    ASSERT_TRUE(digest_->LoadBody("QX48C10"));
    ASSERT_TRUE(digest_->ReadOtpFile(f));
    const auto& s = digest_->summary();
    EXPECT_EQ(s.programChecksum, 1 + 2 + 3 + 4 + 5 + 6);
    EXPECT_EQ(s.programVerify, optdigest::Crc16(0, "\x01\x02\x03\x04\x05\x06"));
}

// The area has 4 bytes, so the fifth, 09, does not count: 1 + 2 + 3 + 4 is 0AH, and with the
// program's 30H and no options the total is 3AH.
TEST_F(DigestTest, DataAreaSumsJoinTheThirdLine) {
    // A body of our own with a data area at word 0x4000 of 4 bytes.
    std::string spec = ProgspecText();
    const std::string line = "Body1=QX48C10,0,0x0481,0x0001,0,0x400,0x8000,8,0,0";
    ASSERT_NE(spec.find(line), std::string::npos);
    spec.replace(spec.find(line), line.size(), "Body1=QX48C10,0,0x0481,0x0001,0,0x400,0x8000,8,0x4000,4");
    dir_.Write("tool/PROGSPEC.ini", spec);
    std::string f = dir_.Write("d.otp", bltest::Records({Head(), Data(0, "\x10\x20"), Data(0x4000, "\x01\x02\x03\x04\x09")}));
    std::string zeros(64, '\0');
    uint16_t pv = optdigest::Crc16(0, "\x10\x20");
    uint16_t ov = optdigest::Crc16(pv, zeros);
    // The data code starts from the option code and is then added to it, cut to 16 bits.
    uint16_t rv = static_cast<uint16_t>(ov + optdigest::Crc16(ov, "\x01\x02\x03\x04"));
    EXPECT_EQ(CheckSum(0, f),
              plat::StrPrintf("Program Checksum            :[ 0030H ]    Program Verify Code            :[ %04XH ]\r\n"
                              "Program+Option Checksum     :[ 0030H ]    Program+Option Verify Code     :[ %04XH ]\r\n"
                              "Program+Option+Data Checksum:[ 003AH ]    Program+Option+Data Verify Code:[ %04XH ]",
                              pv, ov, rv));
    char out[256];
    ASSERT_EQ(digest_->GetCheckSum_CorvaneForTapbridge(f.c_str(), "QX48C10", out), 1);
    EXPECT_STREQ(out, "Program+Option+Data Checksum:[ 003AH ]");
}

TEST_F(DigestTest, IgnoredBitsAndLockedPagesDoNotCount) {
    // QX48R30 ignores option word 1 mask 00FFH; QX66X50 locks pages 112-127 with word 1 bit 3.
    std::string options = Bytes(16, '\0');
    // Byte 2 is the low half of word 1, all of it under the mask 00FFH, so 5AH does not count.
    options[2] = '\x5A';
    std::string r30 = dir_.Write(
        "r.otp", bltest::Records({HeadOf(0x0483), Data(0x8000, options)}));
    ASSERT_TRUE(digest_->LoadBody("QX48R30"));
    ASSERT_TRUE(digest_->ReadOtpFile(r30));
    EXPECT_EQ(digest_->summary().optionChecksum, 0);
    EXPECT_EQ(digest_->summary().optionVerify, optdigest::Crc16(0, std::string(64, '\0')));

    // 128 pages of 256 words of 2 bytes make 65536 bytes. That is more than a record's 16-bit
    // length can state, so the file below splits the image at word 0x6000, where the second record
    // follows on from the first.
    std::string image = Bytes(128 * 256 * 2, '\x01');
    options[2] = '\x08';
    std::string info(static_cast<size_t>(db_.GetInfoStructSize(0x06650001)), '\0');
    ASSERT_NE(db_.GetInfoStruct(0x06650001, info.data(), static_cast<int32_t>(info.size())), nullptr);
    std::string x50 = dir_.Write("x.otp", bltest::Records({Rec(0xC0).W(0x0665).Raw(info),
                                                           Data(0, image.substr(0, 0x6000 * 2)),
                                                           Data(0x6000, image.substr(0x6000 * 2)),
                                                           Data(0x8000, options)}));
    ASSERT_TRUE(digest_->LoadBody("QX66X50"));
    ASSERT_TRUE(digest_->ReadOtpFile(x50));
    std::string locked = image;
    // A page is 512 bytes, so page 112 starts at byte 57344 and the lock blanks the last 8192
    // bytes.
    std::fill(locked.begin() + 112 * 512, locked.end(), '\0');
    EXPECT_EQ(digest_->summary().programChecksum, optdigest::ByteSum(locked));
    EXPECT_EQ(digest_->summary().programVerify, optdigest::Crc16(0, locked));
}

// The image has 1536 bytes and the loader takes the first 1024, so 512 bytes of program remain.
// The two partial sums must give the whole again in 16 bits, and the verify code covers the
// remaining bytes moved to the front, with 1024 zeros behind them.
TEST_F(DigestTest, AMergedBootLoaderIsTakenOutOfTheProgramSum) {
    std::string image;
    for (int i = 0; i < 1536; ++i) image += static_cast<char>(i * 7);
    // Code 101: a 512-word boot loader that starts in ISP mode, merged into the program.
    std::string f = dir_.Write("m.otp", bltest::Records({Head(), Comment(0x12, std::string("\x65\x00\x00", 3) + Word(0x0105)),
                                                         Data(0, image)}));
    ASSERT_TRUE(digest_->LoadBody("QX48C10"));
    ASSERT_TRUE(digest_->ReadOtpFile(f));
    const auto& s = digest_->summary();
    EXPECT_EQ(s.bootSize, 512);
    EXPECT_EQ(s.bootKind, 1u);
    EXPECT_EQ(s.programChecksum, optdigest::ByteSum(std::string_view(image).substr(1024)));
    EXPECT_EQ(static_cast<uint16_t>(s.bootChecksum + s.programChecksum), optdigest::ByteSum(image));
    EXPECT_EQ(s.programVerify, optdigest::Crc16(0, image.substr(1024) + std::string(1024, '\0')));

    const char* r = digest_->DumpOtpOption(f.c_str(), "qx48c10");
    ASSERT_NE(r, nullptr);
    std::string text = r;
    EXPECT_NE(text.find("\r\nBootloader Ver. : V1.5\r\nNote            : Merge with Bootloader(Varnel)\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nBootloader+Program+Option Checksum:[ "), std::string::npos);
    EXPECT_NE(text.find("\r\nBoot Loader Type" + std::string(21, ' ') + "Start at ISP mode\r\nBoot Loader Size(word unit)" +
                        std::string(10, ' ') + "0.5k\r\n"),
              std::string::npos)
        << text;
}

// A boot loader named by a 0x14 comment is summed from its file in the programmer's Misc folder.
class BootLoaderFile : public DigestTest {
protected:
    // The entry's last field, trimmed, is the file prefix QXBL. The Path value names a program and
    // not a folder, so the files are looked for in Corvane/Misc, beside it. No loader file is
    // written here: each test puts its own or relies on there being none.
    void SetUp() override {
        DigestTest::SetUp();
        dir_.Write("tool/PROGSPEC.ini", ProgspecText() + "\n[ISPData]\nQX48C10=1, 2,  QXBL \n");
        plat::Settings(dir_ / "settings.ini").SetString("SOFTWARE\\Varnel Inc.\\Corvane", "Path", dir_ / "Corvane/corvane");
        // 1024 bytes are the 512 words that the 0x14 comment states; they count up from 0 and
        // start again after 255.
        for (int i = 0; i < 1024; ++i) loader_ += static_cast<char>(i);
    }
    // The 0x14 comment comes first with 512 words, so the 1024 words of code 71H (113) in the 0x12
    // comment are not taken and the loader does not count as merged. The 0x12 comment still
    // supplies the identifier.
    std::string Program(uint16_t id) {
        return dir_.Write("b.otp", bltest::Records({Head(), Comment(0x14, std::string("\x01", 1) + Word(512)),
                                                    Comment(0x12, std::string("\x71\x00\x00", 3) + Word(id)),
                                                    Data(0, Bytes(2048, '\x02'))}));
    }
    std::string loader_;
    plat::MessageRecorder messages_;
};

TEST_F(BootLoaderFile, TheIdentifierNamesTheFileAndItsIdWord) {
    // The high byte of 0x1234 picks the file; the low byte goes into word 0AEH.
    std::string bcl = bltest::Records({HeadOf(0x0481), Data(0, loader_), Data(0x8000, Bytes(16, '\0'))});
    dir_.Write("Corvane/Misc/QXBL1200.BCL", bcl);
    ASSERT_TRUE(digest_->LoadBody("QX48C10"));
    ASSERT_TRUE(digest_->ReadOtpFile(Program(0x1234))) << ::testing::PrintToString(messages_.texts());
    std::string patched = loader_;
    // Word 0AEH lies at byte 15CH. The loader has 5CH and 5DH there, the word 5D5CH; its low four
    // bits are cleared and 34H is or-ed in, which gives 5D74H.
    uint16_t w = static_cast<uint16_t>((static_cast<uint8_t>(patched[0x15C]) | static_cast<uint8_t>(patched[0x15D]) << 8));
    w = static_cast<uint16_t>((w & 0xFFF0) | 0x34);
    patched[0x15C] = static_cast<char>(w & 0xFF);
    patched[0x15D] = static_cast<char>(w >> 8);
    const auto& s = digest_->summary();
    EXPECT_EQ(s.bootId, 0x1234);
    EXPECT_EQ(s.bootSize, 512);  // from the 0x14 comment, not the 0x12 code
    EXPECT_EQ(s.bootChecksum, optdigest::ByteSum(patched));
    // Shows that the patch changes the sum; otherwise the line above would hold without it.
    EXPECT_NE(s.bootChecksum, optdigest::ByteSum(loader_));
    EXPECT_EQ(s.programChecksum, optdigest::ByteSum(Bytes(2048, '\x02')));  // nothing taken out
    EXPECT_TRUE(messages_.texts().empty());
}

// Without the installer's entry the programmer is found by its compatibility entries, each a
// value named by a program's path.
TEST_F(BootLoaderFile, TheProgrammerIsFoundByItsCompatibilityEntry) {
    plat::Settings store(dir_ / "settings.ini");
    store.DeleteKey("SOFTWARE\\Varnel Inc.\\Corvane");
    const std::string layers = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    ASSERT_TRUE(store.SetString(layers, dir_ / "Other/tool.exe", "~ RUNASADMIN"));
    // The match ignores case, so this entry counts; the one for tool.exe does not, and its folder
    // is not searched.
    ASSERT_TRUE(store.SetString(layers, dir_ / "Corvane/CORVANE.EXE", "~ RUNASADMIN"));
    // Identifiers below 0x200 name their file whole, so 0x0105 gives QXBL0105.BCL, and no
    // identifier is patched in: the sum is that of the loader as written.
    dir_.Write("Corvane/Misc/QXBL0105.BCL", bltest::Records({HeadOf(0x0481), Data(0, loader_)}));
    ASSERT_TRUE(digest_->LoadBody("QX48C10"));
    ASSERT_TRUE(digest_->ReadOtpFile(Program(0x0105))) << ::testing::PrintToString(messages_.texts());
    EXPECT_EQ(digest_->summary().bootChecksum, optdigest::ByteSum(loader_));

    // An entry of another program names no folder.
    store.DeleteValue(layers, dir_ / "Corvane/CORVANE.EXE");
    messages_.Clear();
    EXPECT_EQ(CheckSum(0, Program(0x0105)), "(failed)");
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{
                                     "Can not Calculate Bootloader checksum,install the latest version of Corvane and try again"});
}

// The cases build on each other: what one removes stays removed. They run from the last step of
// the search to the first (file, folder, ISPData entry), so that each new gap is met before the
// older ones and gives its own message.
TEST_F(BootLoaderFile, EachMissingPieceHasItsMessage) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    std::vector<Case> cases = {
        {"no BCL file", [] {}, "Failed to get BCL file,please reinstall the latest version of the Corvane"},
        {"no programmer folder",
         [&] { plat::Settings(dir_ / "settings.ini").DeleteKey("SOFTWARE\\Varnel Inc.\\Corvane"); },
         "Can not Calculate Bootloader checksum,install the latest version of Corvane and try again"},
        {"no ISPData entry", [&] { dir_.Write("tool/PROGSPEC.ini", ProgspecText()); },
         "Cann't find QX48C10 in [ISPData] section in PROGSPEC.DRV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        messages_.Clear();
        EXPECT_EQ(CheckSum(0, Program(0x0105)), "(failed)");
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(BootLoaderFile, ABadRecordOrNoRecordOfTheLoaderFails) {
    // Bytes(1) gives the record a wrong checksum. The loop over the loader file tests it before it
    // looks at the address.
    std::string bad = Data(0, loader_).Bytes(1);
    dir_.Write("Corvane/Misc/QXBL0105.BCL", bad);
    EXPECT_EQ(CheckSum(0, Program(0)), "(failed)");  // identifier 0 stands for 0105H
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_EQ(messages_.texts()[0], "checksum is error in " + dir_ / "Corvane/Misc/QXBL0105.BCL");

    messages_.Clear();
    // The only data record lies at the option address and is skipped, so no loader is found. The
    // message sets the 1024 bytes of the 512 words against 0.
    dir_.Write("Corvane/Misc/QXBL0105.BCL", bltest::Records({Data(0x8000, Bytes(16, '\0'))}));
    EXPECT_EQ(CheckSum(0, Program(0)), "(failed)");
    ASSERT_EQ(messages_.texts().size(), 1u);
    EXPECT_EQ(messages_.texts()[0], "Bootloader size mismatch: " + plat::ToUpperAscii(dir_ / "b.otp") + "(1024), " +
                                        dir_ / "Corvane/Misc/QXBL0105.BCL" + "(0)");
}


// ---- option files and option modules ----

Rec OptionHeader() { return Rec(0x48).B(0).Raw("QCONFIG").B(0); }
Rec OptionBytes(std::string_view bytes) { return Rec(0x50).Raw(std::string(6, '\0')).Raw(bytes); }

// The bundled file gives Crystal. The fallback is seen in OSC turning to RC, the text of value 0,
// and each of the three files still gives a report and not null.
TEST_F(DigestTest, OptionFileReportsReadTheOptionRecords) {
    plat::MessageRecorder messages;
    std::string opt = std::string(BL_SOURCE_DIR) + "/examples/QX48C10/demo.opt";
    const char* r = digest_->DumpOptOption("QX48C10", opt.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::string(r).find("\r\nWDT" + std::string(34, ' ') + "Disable\r\nOSC" + std::string(34, ' ') + "Crystal\r\n"),
              std::string::npos)
        << r;
    // Without the header record (an empty file too) every item reads 0; without the file too,
    // each after its message.
    std::string bare = dir_.Write("bare.opt", bltest::Records({OptionBytes("\x03")}));
    std::string empty = dir_.Write("empty.opt", "");
    for (const std::string& path : {bare, empty, dir_ / "none.opt"}) {
        r = digest_->DumpOptOption("QX48C10", path.c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_NE(std::string(r).find("\r\nWDT" + std::string(34, ' ') + "Disable\r\nOSC" + std::string(34, ' ') + "RC\r\n"),
                  std::string::npos)
            << r;
    }
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"'" + bare + "' is invalid", "'" + empty + "' is invalid",
                                                          "Open '" + dir_ / "none.opt" + "' error"}));
    EXPECT_EQ(digest_->DumpOptOption("QX99", bare.c_str()), nullptr);  // no configuration
}

// Inputs that once broke a reader (tests/fuzzcases/<reader>/): each reads to a report or a
// failure, and leaves nothing behind (the sanitizer build checks the leaks).
TEST_F(DigestTest, FoundInputsReadToAReportOrAFailure) {
    plat::MessageRecorder messages;
    const struct {
        const char* folder;
        std::function<const char*(const std::string&)> read;
    } readers[] = {
        {"optionfile", [&](const std::string& p) { return digest_->DumpOptOption("QX48C10", p.c_str()); }},
    };
    for (const auto& reader : readers) {
        for (const bltest::FuzzCase& c : bltest::FuzzCases(std::string("chipdata/optdigest/tests/fuzzcases/") + reader.folder)) {
            SCOPED_TRACE(c.name);
            if (const char* r = reader.read(c.path)) {
                EXPECT_NE(std::string(r).find("QX48C10"), std::string::npos) << r;
            }
        }
    }
}

// Option byte 0 is 05H, so under the mask 0FH bits 3 to 0 read 0 1 0 1, and the bits outside the
// mask show a dash. PB takes one bit from byte 2 and one from byte 3 for each column: bit 0 is set
// in the low byte only, value 1, N; bit 1 is clear in both, value 0, Y. Set in both bytes it would
// be 101H, X.
TEST_F(DigestTest, IoItemsGetTheirBitTables) {
    // Takes the place of the fixture's folder until the test ends, so that QXIO.cfg is found.
    bltest::ScopedEnv cfg("QXCFG", dir_.path().c_str());
    dir_.Write("QXIO.cfg", chipdata::EncodeCfgBytes("[Version] 1.0, 2\n[BODY]\n'QXIO',100H,800H\n'option',0,0\n;\n"
                                                    "'PA%0',0,0FH,IO_ITEM,2\n0,'CMOS'\n1,'Pull-high'\n"
                                                    "'Wake',1,01H,NON_IO_ITEM,2\n0,'No'\n1,'Yes'\n"
                                                    "'PB',2,0303H,IO2_ITEM,3\n0,'In'\n1,'Out'\n101H,'Both'\n"));
    std::string opt = dir_.Write("io.opt", bltest::Records({OptionHeader(), OptionBytes("\x05\x01\x01")}));
    const char* r = digest_->DumpOptOption("QXIO", opt.c_str());
    ASSERT_NE(r, nullptr);
    std::string text = r;
    EXPECT_NE(text.find("\r\nNote            : The cfg is beta version\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nWake" + std::string(33, ' ') + "Yes\r\n"), std::string::npos) << text;
    std::string dash = std::string(96, '-') + "\r\n";
    EXPECT_NE(text.find(dash + "         7 6 5 4 3 2 1 0\r\n"
                               "PA0-3    - - - - 0 1 0 1   1:Pull-high, 0:CMOS\r\n"
                               "PB       - - - - - - Y N  Y: In, N: Out, X: Both\r\n" +
                        dash),
              std::string::npos)
        << text;
}

// The report for such a chip ends with the text that the module itself makes. The test calls the
// same module directly with the same option bytes and compares that text with the end of the
// report.
TEST_F(DigestTest, AChipWithAnOptionModuleGetsTheModulesText) {
    std::string spec = ProgspecText();
    spec.replace(spec.find("count=3"), 7, "count=4\nBody4=optpack01,0,0,0,0,0x1000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
    dir_.Write("tool/PROGSPEC.ini", spec);
    std::string cfg = "[Version] 1.0, 4\n[BODY]\n'optpack01',100H,2000H\n'option',0,0\n;\n'WDT',0,1,NON_IO_ITEM,1\n0,'x'\n";
    dir_.Write("tool/optpack01.cfg", chipdata::EncodeCfgBytes(cfg));
    std::string options(32, '\0');
    // With 1 and 2 from the program, this byte makes the total 0004H expected below.
    options[12] = '\x01';
    std::string otp = dir_.Write("m.otp", bltest::Records({Rec(0xC0).W(0x0101).W(0), Data(0, "\x01\x02"), Data(0x8000, options)}));

    plat::MessageRecorder messages;
    ASSERT_EQ(::symlink((bltest::BinDir() + "/optpack01.so").c_str(), (tool_ + "/optpack01.so").c_str()), 0);
    const char* r = digest_->DumpOtpOption(otp.c_str(), "optpack01");
    ASSERT_NE(r, nullptr);
    std::string text = r;
    plat::Module m;
    ASSERT_TRUE(m.Load(tool_ + "/optpack01.so"));
    std::string block = options + std::string(256 - 32, '\0');
    auto fn = m.Symbol<plat::HGLOBAL (*)(const unsigned char*)>("OTPToMask");
    plat::GlobalLockGuard lock(fn(reinterpret_cast<const unsigned char*>(block.data())));
    std::string moduleText = static_cast<const char*>(lock.data());
    ASSERT_FALSE(moduleText.empty());
    std::string checksums = "Program+Option Checksum:[ 0004H ]\r\n" + std::string(96, '-') + "\r\n";
    EXPECT_EQ(text.substr(text.size() - moduleText.size() - checksums.size()), checksums + moduleText);
    EXPECT_TRUE(messages.texts().empty());

    // A module said to be there that does not load: the report so far and the message.
    ::unlink((tool_ + "/optpack01.so").c_str());
    // The .so link is removed first, so that the only module left is this file, which exists but
    // cannot be loaded. The report stops after the checksums and is not null, and the message
    // gives the name in capitals.
    dir_.Write("tool/optpack01.DLL", "not a module");
    r = digest_->DumpOtpOption(otp.c_str(), "optpack01");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r).substr(std::string(r).size() - checksums.size()), checksums);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Error loading '" + tool_ + "/OPTPACK01.DLL'"});
}

// ---- damaged files ----

TEST_F(DigestTest, DamagedProgramFilesFailWithTheirMessage) {
    plat::MessageRecorder messages;
    std::string good = bltest::Records({Head(), Data(0, "\x01\x02\x03\x04")});
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        std::string message;
    };
    // Two bytes short, the last record breaks off before its end. ReadOtpFile tells this from the
    // proper end by the file position and fails, although the head record was good.
    std::string truncated = good.substr(0, good.size() - 2);
    std::string badSum = bltest::Records({Head()}) + Data(0, "\x01\x02").Bytes(3);
    const std::vector<Case> cases = {
        {"missing", "", "Open '" + dir_ / "f.otp" + "' error"},
        {"empty", std::string("\0", 0), "OTP file missing header record"},
        {"bad head sum", Head().Bytes(1), "OTP record checksum error"},
        {"no head", Data(0, "\x01\x02").Bytes(), "OTP file missing header record"},
        {"head too short for an id", Rec(0xC0).B(1).Bytes(), "OTP file missing header record"},
        {"bad record sum", badSum, "OTP record checksum error"},
        {"ends inside a record", truncated, "OTP record checksum error"},
        {"unknown chip id", bltest::Records({Rec(0xC0).W(0x7777).W(0)}), "Internal error: INVALID_OID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir_ / "f.otp").c_str());
        // Empty bytes mean no file at all, so the case of an empty file has to be known by its
        // name.
        if (c.bytes.size() || std::string(c.name) == "empty") dir_.Write("f.otp", c.bytes);
        messages.Clear();
        EXPECT_EQ(CheckSum(0, dir_ / "f.otp"), "(failed)");
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(digest_->DumpOtpOption((dir_ / "f.otp").c_str(), "QX48C10"), nullptr);
        // On failure ParseMtp must not write: size keeps the 7 it had. The null pointers are
        // allowed.
        uint32_t size = 7;
        EXPECT_EQ(digest_->ParseMtp((dir_ / "f.otp").c_str(), &size, nullptr, nullptr), 0);
        EXPECT_EQ(size, 7u);
    }
}

// Builds a sectioned file by hand: 32 bytes of head, one entry of 10 bytes, and the program at 64.
// Byte 2 is the end of the directory, 32 + 10 = 42. The entry has its kind at 0, its size at 2 and
// its offset at 6. The sum at 16 is taken while these two bytes are still 0.
std::string Cod(std::string program, bool fixSum = true) {
    std::string b(32, '\0');
    b[0] = 'C';
    b[1] = 'D';
    b[2] = 42;  // one entry
    b += std::string(10, '\0');
    b[32] = '\xB0';
    b[34] = static_cast<char>(program.size());
    b[38] = 64;
    b.resize(64, '\0');
    b += program;
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); ++i) sum += static_cast<uint8_t>(b[i]);
    if (fixSum) {
        b[16] = static_cast<char>(sum & 0xFF);
        b[17] = static_cast<char>((sum >> 8) & 0xFF);
    }
    return b;
}

TEST_F(DigestTest, DamagedSectionedFilesFailWithTheirMessage) {
    plat::MessageRecorder messages;
    std::string path = dir_ / "f.cod";
    dir_.Write("f.cod", Cod("\x01\x02\x03"));
    EXPECT_EQ(CheckSum(1, path), plat::StrPrintf("Program Checksum:[ 0006H ]    Program Verify Code:[ %04XH ]",
                                                 optdigest::Crc16(0, "\x01\x02\x03")));
    std::string offByOne = Cod("\x01\x02\x03");
    offByOne[16] = static_cast<char>(offByOne[16] + 1);
    std::string shortSection = Cod("\x01\x02\x03");
    shortSection.pop_back();
    // The dropped byte was 3, hence minus 3. The file gets past the sum and fails on the block
    // that now ends beyond it.
    shortSection[16] = static_cast<char>(shortSection[16] - 3);  // the sum still checks
    std::string noEntry = Cod("");
    // A directory that ends at 32 has no entries. The stored sum goes down by the same 10, so the
    // failure is that of a file without content.
    noEntry[2] = 32;
    noEntry[16] = static_cast<char>(noEntry[16] - 10);
    for (auto [bytes, message] : std::vector<std::pair<std::string, std::string>>{
             {offByOne, "'" + path + "' is invalid"},
             {"CD", "'" + path + "' is invalid"},
             {shortSection, "Unable to get information from '" + path + "'"},
             {noEntry, "Unable to get information from '" + path + "'"}}) {
        dir_.Write("f.cod", bytes);
        messages.Clear();
        EXPECT_EQ(CheckSum(1, path), "(failed)");
        EXPECT_EQ(messages.texts(), std::vector<std::string>{message});
        EXPECT_EQ(digest_->DumpCodOption(path.c_str()), nullptr);
    }
}

// ---- the MTP program for the target updater ----

TEST_F(DigestTest, ParseMtpKeepsTheProgramForGetMtpProgram) {
    std::string f = dir_.Write("p.mtp", bltest::Records({Head(), Data(0, "\x11\x22\x33\x44")}));
    uint32_t size = 0;
    uint16_t sum = 0;
    char name[16] = {};
    // ParseMtp is given no chip, so the name comes from the identity in the head.
    ASSERT_EQ(digest_->ParseMtp(f.c_str(), &size, &sum, name), 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(sum, 0x11 + 0x22 + 0x33 + 0x44);
    EXPECT_STREQ(name, "QX48C10");
    char program[8] = {};
    digest_->GetMtpProgram(program, 4);
    EXPECT_EQ(std::string(program, 4), "\x11\x22\x33\x44");
    // Each output may be null; the program is kept all the same.
    ASSERT_EQ(digest_->ParseMtp(f.c_str(), nullptr, nullptr, nullptr), 1);
    std::memset(program, 0, sizeof program);
    // Eight bytes are asked for and four were kept: the rest of the zeroed buffer stays untouched,
    // which the fifth byte shows.
    digest_->GetMtpProgram(program, sizeof program);  // never more than was kept
    EXPECT_EQ(std::string(program, 5), std::string("\x11\x22\x33\x44\0", 5));
}

} // namespace
