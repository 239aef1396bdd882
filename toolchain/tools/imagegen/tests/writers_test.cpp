// The generator's parameters, inputs and writers, driven in-process with a chip database of the
// tests' own; every record file is read back with the record classes.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "fixtures.h"
#include "imagegen.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/paths.h"
#include "progrecords/records.h"
#include "testing/bytes.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using namespace fixture;

// The high half, 0x0123, is what a record file's identity record carries: it appears there as the
// bytes 23 01, ahead of the information structure.
constexpr uint32_t kChip = 0x01230000;
// The length is given because the bytes contain zeros; built from the literal alone the string
// would stop after its first byte, 01.
const std::string kInfoStruct("\x01\x00\x11\x80\x00\x00\xFF\x3F\x05\x00", 10);

// Neither reader checks its range: the pointer is formed from the offset as it stands, so a caller
// needs at + 2 bytes in the string here and at + 4 in Dword. Tests that index into a file rely on
// the sizes they asserted before.
uint16_t Word(std::string_view s, size_t at) {
    return plat::GetU16LE(reinterpret_cast<const unsigned char*>(s.data() + at));
}
uint32_t Dword(std::string_view s, size_t at) {
    return plat::GetU32LE(reinterpret_cast<const unsigned char*>(s.data() + at));
}

// ---- parameters ----

TEST(ImagegenParams, ToolVersionAndCommandLine) {
    // The first number goes to the low byte, the second to the top four bits and the third to bits
    // 8 to 11, so 8.3.4 packs as 3, 4, 08. Numbers that are absent count as zero, and the third
    // case shows that commas, spaces and letters separate as well as dots.
    EXPECT_EQ(imagegen::PackToolVersion("8.3.4"), 0x3408);
    EXPECT_EQ(imagegen::PackToolVersion("8"), 0x0008);
    EXPECT_EQ(imagegen::PackToolVersion("1, 2 b3"), 0x2301);

    plat::Hwnd h = 0;
    std::string f;
    // The window handle is read as hexadecimal without a prefix, the key matches in lower case
    // too, and a quoted file name may contain a space.
    EXPECT_TRUE(imagegen::ParseCommandLine("/hide=00ab00cd @\"a b.par\"", &h, &f));
    EXPECT_EQ(h, 0x00ab00cdu);
    EXPECT_EQ(f, "a b.par");
    // With two quoted names the second one wins. The handle also has to fall back to 0 here, since
    // h still holds 0x00ab00cd from the call before.
    EXPECT_TRUE(imagegen::ParseCommandLine("@\"x\" \"y.par\"", &h, &f));
    EXPECT_EQ(f, "y.par");
    EXPECT_EQ(h, 0u);
    // The refused lines lack, in turn, the @ sign, the quotes, the @ sign after a handle, the
    // space between handle and name, a non-empty name, and everything.
    for (const char* bad : {"\"a.par\"", "@a.par", "/HIDE=12 \"a.par\"", "/HIDE=12@\"a.par\"", "@\"\"", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(imagegen::ParseCommandLine(bad, &h, &f));
    }
}

TEST(ImagegenParams, ParameterFile) {
    bltest::TempDir dir;
    std::string h2a = dir.Write("h2a.ini", "[Agent]\nID=1A\nVer=0203\n");
    // Each key uses a form the reader has to cope with: decimal and 0x numbers mixed, blanks after
    // the equals sign, several quoted names in one value, and an H2AFile value that is the
    // unquoted path of a second ini file.
    std::string good = "[QCodGen]\nToolName=Benchline\nToolVer=8.3.4\nToolInfo=ignored\n"
                       "InputFile=\"p.tsk\" \"p.opt\" \"v.voc\" \"a.mem/b.ext\"\n"
                       "OutputCOD=\"p.cod\"\nOutputOTP=0x00001234 \"p.otp\"\nOutputPND=0x00005678 \"p.pnd\"\n"
                       "UserData=3 1 2 0x33\nH2AFile=" +
                       h2a +
                       "\nBootloader= 1 0x0200 5\n"
                       "BootloaderID= 0 0x1234 0x5678 0 0xFF01 0x21\nCDBFile=0x10 \"c.cdb\"\n"
                       "PartialLockInfoTo=7 65537\nIdCode=\"ABC\"\nEmulatedISPProject=2\n";
    imagegen::Params p;
    ASSERT_TRUE(imagegen::ReadParameters(good, &p));
    EXPECT_EQ(p.toolVersion, 0x3408);
    EXPECT_EQ(p.taskFile, "p.tsk");
    EXPECT_EQ(p.thirdInput, "v.voc");
    EXPECT_EQ(p.fourthInput, "a.mem/b.ext");
    EXPECT_EQ(p.outCod, "p.cod");
    EXPECT_EQ(p.chipId, 0x5678u); // the last of the program outputs gives the chip id
    // The first number of UserData is the count, so 3 announces the bytes 1, 2 and 0x33 and is not
    // stored itself.
    EXPECT_EQ(p.userData, (std::vector<uint8_t>{1, 2, 0x33}));
    // The agent's ID and Ver come from the second ini file and are hexadecimal without a prefix:
    // 1A gives 0x1A, and 0203 gives 0x0203.
    EXPECT_EQ(p.agentId, 0x1A);
    EXPECT_EQ(p.agentVersion, 0x0203);
    EXPECT_TRUE(p.bootloader);
    EXPECT_EQ(p.bootloaderWords, 0x200);
    EXPECT_EQ(p.bootloaderOption, 5);
    EXPECT_EQ(p.idMode, 0);
    EXPECT_EQ(p.productId, 0x5678);
    EXPECT_EQ(p.usagePage, 0xFF01);
    EXPECT_EQ(p.cdbWords, 16);
    EXPECT_EQ(p.cdbFile, "c.cdb");
    EXPECT_TRUE(p.partialLock);
    // 65537 is one more than 16 bits can hold plus one, so this value would come back as 1 if the
    // field were narrowed to a word.
    EXPECT_EQ(p.partialLock2, 65537u);
    EXPECT_EQ(p.idCode, "ABC");
    EXPECT_EQ(p.emulatedIsp, 2);

    // A minimal file: section and keys in lower case, an empty third name and no optional keys.
    // What follows pins the defaults, which the writers depend on; emulatedIsp is -1 when its key
    // is absent, because 0 could be a real value.
    imagegen::Params d;
    ASSERT_TRUE(
        imagegen::ReadParameters("[qcodgen]\ntoolname=x\ntoolver=1\ninputfile=\"t\" \"o\" \"\"\n", &d));
    EXPECT_EQ(d.usagePage, 0xFF00);
    EXPECT_EQ(d.usage, 0x20);
    EXPECT_EQ(d.idMode, 1);
    EXPECT_EQ(d.emulatedIsp, -1);
    EXPECT_FALSE(d.bootloader);
    EXPECT_EQ(d.thirdInput, "");

    // This is acceptable by itself, as the last check of the test shows, so a refusal in the loop
    // below is due to the line appended to it.
    const std::string base = "[QCodGen]\nToolName=x\nToolVer=1.0.0\nInputFile=\"t\" \"o\"\n";
    // The entries that begin with a bracket are whole files, each lacking a required key or name;
    // the others are single lines to be added to base. Those lines give an output, bootloader, id
    // code or CDB key whose name is missing, empty or unquoted.
    const char* bad[] = {
        "[QCodGen]\nToolVer=1\nInputFile=\"t\" \"o\"\n",
        "[QCodGen]\nToolName=x\nInputFile=\"t\" \"o\"\n",
        "[QCodGen]\nToolName=x\nToolVer=1\nInputFile=\"t\"\n",
        "[QCodGen]\nToolName=x\nToolVer=1\nInputFile=\"\" \"o\"\n",
        "OutputCOD=\"\"\n",
        "OutputCV=cv\n",
        "OutputOTP=0x1234\n",
        "OutputMTP=0x1234 \"\"\n",
        "UserBCL=\"\"\n",
        "IdCode=\"\"\n",
        "CDBFile=0x10\n",
    };
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        imagegen::Params q;
        std::string text = b[0] == '[' ? std::string(b) : base + b;
        EXPECT_FALSE(imagegen::ReadParameters(text, &q));
    }
    imagegen::Params q;
    // The name is quoted and otherwise well formed, so its 300 characters are the reason for the
    // refusal.
    EXPECT_FALSE(imagegen::ReadParameters(base + "OutputCOD=\"" + std::string(300, 'a') + "\"\n", &q));
    EXPECT_TRUE(imagegen::ReadParameters(base + "OutputCOD=\n", &q)); // an empty value is no key
    EXPECT_EQ(q.outCod, "");
}

// ---- the writers ----

class Writers : public ::testing::Test {
protected:
    // Run is built from params_ and db_ before either is filled, and tests go on changing both
    // afterwards. That works because Run sees the fixture's own objects and not a snapshot, so
    // both must stay declared ahead of run_ and outlive it.
    Writers()
        : channel_(0, toolchan::kCodeProgramFileGenerator,
                   toolchan::NoReceiverPolicyOf(toolchan::Tool::ProgramFileGenerator)),
          qxcfg_("QXCFG", nullptr) {
        // Collects what the generator sends while it runs, so that a test can compare the sent
        // text with the message left in run_->error.
        channel_.SetDebugOutput([this](std::string_view s) { sent_ += s; });
        run_ = std::make_unique<imagegen::Run>(params_, db_, channel_);
        // The generator looks for its companions under this folder: option modules beside it,
        // PROGSPEC.ini, and bootloader files in Misc. Tests place such files by writing to
        // "bin/...".
        run_->ownDir = dir_ / "bin";
        plat::MakeDirectories(run_->ownDir);
        // The numbers are the word address of the program, its size in bytes, the word address of
        // the options and their size in bytes. The default option record has exactly 4 bytes to
        // agree with the last one.
        db_.Add(kChip, "QX48C10", 0, 2048, 0x8000, 4, kInfoStruct);
        params_.chipId = kChip;
        params_.toolVersion = 0x3408;
        // The chip configuration: no option module for this chip.
        Cfg("QX48C10", "[PROGRAM]\n ; a comment\n\tOTPNODLL\n");
        // Points the generator at the folder that Cfg writes to. env_ is declared after qxcfg_ and
        // so is destroyed before it, which unwinds the two scopes on the same variable in reverse
        // order.
        env_ = std::make_unique<bltest::ScopedEnv>("QXCFG", (dir_ / "cfg").c_str());
    }

    // The writers refuse a configuration that is not encoded, so plain text has to pass through
    // the encoder here. A test that wants the refusal writes the file directly instead.
    void Cfg(const std::string& chip, const std::string& plain) {
        dir_.Write("cfg/" + chip + ".CFG", chipdata::EncodeCfgBytes(plain));
    }

    // The default length equals the chip's ROM size, so the code fills the program area without
    // padding.
    std::string Code(size_t n = 2048) { return Pattern(n, 7); }
    // Builds an option file whose parts fit together: the code lies at COD offset 0x100 for 2048
    // bytes, so it ends at 0x900, where the options start. extra comes last, and since a later
    // record replaces an earlier one of its kind, it can also override the defaults. body must
    // name the same chip as the task file. The default of opt views a temporary that lasts until
    // the end of the calling expression, so opt must not be kept.
    std::string Option(std::string extra = "", std::string_view opt = std::string("\x01\x05\x00\x00", 4),
                       const std::string& body = "QX48C10") {
        return Header() + BodyName(body) + CfgVersion(0x0102) + OpnVersion(0x0304) + Binary(0x100, 2048) +
               Options(0x900, opt) + extra;
    }
    std::string Write(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes); }

    bltest::TempDir dir_;
    fixture::FakeChipDb db_;
    imagegen::Params params_;
    toolchan::ToolChannel channel_;
    std::unique_ptr<imagegen::Run> run_;
    std::string sent_;
    bltest::ScopedEnv qxcfg_;
    std::unique_ptr<bltest::ScopedEnv> env_;
};

TEST_F(Writers, TaskFileFieldsAndTheirErrors) {
    imagegen::TaskImage t;
    std::string good = Task("QX48C10", Code(16));
    ASSERT_EQ(imagegen::ReadTaskImage(*run_, Write("a.tsk", good), &t), 0);
    EXPECT_EQ(t.chip, "QX48C10");
    EXPECT_EQ(t.version, "V8.8");
    EXPECT_EQ(t.codeSize, 16);
    EXPECT_EQ(t.toolName, "MNEMOX");
    // A null tool name makes a task file without that part. The same t is used again, so this also
    // shows that the flag set by the previous read is cleared.
    ASSERT_EQ(imagegen::ReadTaskImage(*run_, Write("b.tsk", Task("QX48C10", Code(16), nullptr)), &t), 0);
    EXPECT_FALSE(t.hasToolName);

    struct Case {
        std::string bytes;
        int status;
        const char* field;
    };
    std::string zero = good;
    // The code size of 16 has its nonzero part in these two bytes. Clearing them leaves a file
    // that can be read but announces no code, which has its own error 17 and is not a failed read.
    zero[12] = zero[13] = 0;
    // Each shortened copy ends before the named field is complete. Together they fix the order of
    // reading: mark, version, start address, size, chip name, code. A null field stands for the
    // message about size zero.
    const Case cases[] = {
        {"", 7, "File Mark"},
        {"QX" + good.substr(2), 7, "File Mark"},
        {good.substr(0, 5), 7, "Version"},
        {good.substr(0, 10), 7, "Start Address"},
        {good.substr(0, 14), 7, "ROM Size"},
        {good.substr(0, 20), 7, "MCU Name"},
        {good.substr(0, 40), 7, "Binary Code"},
        {zero, 17, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = Write("c.tsk", c.bytes);
        EXPECT_EQ(imagegen::ReadTaskImage(*run_, path, &t), c.status);
        // The text carries the same number as the status, and run_->error is replaced by each
        // failing call, so the loop needs no reset between cases.
        std::string want =
            c.field ? "Error(C0007) : Unable to read '" + std::string(c.field) + "' in '" + path + "'"
                    : std::string("Error(C0017) : The size of binary data is zero.");
        EXPECT_EQ(run_->error, want);
    }
    EXPECT_EQ(imagegen::ReadTaskImage(*run_, dir_ / "none.tsk", &t), 3);
    EXPECT_EQ(run_->error, "Error(C0003) : '" + (dir_ / "none.tsk") + "' open error");
}

TEST_F(Writers, OptionFileFields) {
    imagegen::OptInfo o;
    std::string bad = Option();
    bad[bad.size() - 1] ^= 1; // the last record's sum: the list ends before it, without an error
    // Binary and option records occur twice and the later ones must win: 0x200 replaces 0x100, and
    // 0x999 replaces 0x900. The size 0x10000 needs the 32-bit kind of binary record, being one
    // more than a word holds. The record of type 0x77 is passed over without ending the list.
    std::string path =
        Write("a.opt", Option(Voice(0x2000, 10) + Memory(0x4000, 6) + Extra(0x5000, 4) +
                              Misc("SysFreq=4000KHz") + Ev(0x13, 1, 2, "abc") + Binary32(0x200, 0x10000)) +
                           Options(0x999, "zz") + Rec(0x77, "unknown") + bad.substr(bad.size() - 10));
    ASSERT_EQ(imagegen::ReadOptInfo(*run_, path, &o), 0);
    EXPECT_EQ(o.bodyName, "QX48C10");
    EXPECT_EQ(o.cfgVersion, 0x0102);
    EXPECT_EQ(o.opnVersion, 0x0304);
    EXPECT_EQ(o.codOffsetBinary, 0x200u);
    EXPECT_EQ(o.binarySize, 0x10000u);
    EXPECT_EQ(o.codOffsetOption, 0x999u);
    EXPECT_EQ(o.optionBytes, "zz");
    EXPECT_EQ(o.voiceSize, 10u);
    EXPECT_EQ(o.memoryAddress, 0x4000u);
    EXPECT_EQ(o.extraSize, 4u);
    EXPECT_EQ(o.misc, "SysFreq=4000KHz");
    ASSERT_EQ(o.evItems.size(), 1u);
    // The item is stored as three bytes followed by its text, and 0x13 comes back as 0x03. The
    // literal is split because the compiler would otherwise read the letters abc as more digits of
    // the escape \x02.
    EXPECT_EQ(o.evItems[0], std::string("\x03\x01\x02"
                                        "abc"));

    // Both records are well formed here; it is their order that makes the file invalid. An empty
    // file fails in the same way, having no first record at all.
    EXPECT_EQ(imagegen::ReadOptInfo(*run_, Write("b.opt", BodyName("X") + Header()), &o), 8);
    EXPECT_EQ(run_->error, "Error(C0008) : Invalid record in '" + (dir_ / "b.opt") + "'");
    EXPECT_EQ(imagegen::ReadOptInfo(*run_, Write("c.opt", ""), &o), 8);
}

// The records are read up to the first that is cut short, of length 0 or does not sum to 0; the
// file is refused only when its first record is not the header.
TEST_F(Writers, OptionFileRecordsEndAtTheFirstThatCannotBeRead) {
    // Flips one bit of the last byte, which is the record's sum, so the data stays as it was. The
    // comma expression makes the assignment first and then returns the changed string.
    auto badSum = [](std::string r) { return r.back() = static_cast<char>(r.back() ^ 1), r; };
    auto cut = [](std::string r) { return r.substr(0, r.size() - 1); };
    const std::string name = BodyName("QX48C10");
    const std::string misc = Misc("SysFreq=External");
    // body and misc are what must have been read before the list ended. A status of 0 with both
    // empty is therefore a valid outcome: the header was good and the next record stopped the
    // reading. The two stray bytes at the end of one case are fewer than the three of type and
    // length that start a record.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* body;
        const char* misc;
    } cases[] = {
        {"a whole file", Header() + name + misc, 0, "QX48C10", "SysFreq=External"},
        {"a header whose sum is wrong", badSum(Header()) + name, 8, "", ""},
        {"a header cut short", cut(Header()), 8, "", ""},
        {"another first record", name + Header(), 8, "", ""},
        {"a record of length 0", Header() + std::string("\x88\0\0", 3) + name, 0, "", ""},
        {"the empty type-0 record too", Header() + std::string("\0\0\0", 3) + name, 0, "", ""},
        {"a wrong sum after the name", Header() + name + badSum(misc), 0, "QX48C10", ""},
        {"a record cut short after the name", Header() + name + cut(misc), 0, "QX48C10", ""},
        {"two bytes after the name", Header() + name + "\x62\x05", 0, "QX48C10", ""},
        {"records after the first wrong one", Header() + badSum(Misc("x")) + name + misc, 0, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that an empty field means the record was not read, and
        // nothing can be left from the case before.
        imagegen::OptInfo o;
        EXPECT_EQ(imagegen::ReadOptInfo(*run_, Write("e.opt", c.bytes), &o), c.status) << c.what;
        EXPECT_EQ(o.bodyName, c.body) << c.what;
        EXPECT_EQ(o.misc, c.misc) << c.what;
    }
}

TEST_F(Writers, CodLayoutAndChecksum) {
    std::string voice = Pattern(0x40, 3);
    std::string code = Code();
    std::string task = Write("p.tsk", Task("QX48C10", code));
    // No offset is given for the misc and EV records; the writer has to place them behind the
    // voice data, which ends at 0xA00 + 0x40 = 0xA40.
    std::string opt = Write("p.opt", Option(Voice(0xA00, 0x40) + Misc("SYSFREQ=External") +
                                            Ev(0, 7, 8, "EV0") + Ev(1, 9, 9, "EV1")));
    std::string third = Write("p.voc", DataFile(voice));
    params_.agentId = 0x11;
    params_.agentVersion = 0x22;
    std::string out = dir_ / "p.cod";
    ASSERT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, third), 0) << run_->error;
    std::string f = dir_.Read("p.cod");

    // The fixed head takes 32 bytes: mark, head size, tool version, ten bytes of chip name padded
    // with zeros, checksum, the configuration version, a constant word, the option file's other
    // version, and the agent's id and version.
    EXPECT_EQ(f.substr(0, 2), "CD");
    EXPECT_EQ(Word(f, 4), 0x3408);
    EXPECT_EQ(f.substr(6, 10), std::string("QX48C10\0\0\0", 10));
    EXPECT_EQ(Word(f, 18), 0x0102);
    EXPECT_EQ(Word(f, 20), 0x0020);
    EXPECT_EQ(Word(f, 22), 0x0304);
    EXPECT_EQ(Word(f, 24), 0x11);
    EXPECT_EQ(Word(f, 26), 0x22);
    // The checksum: the 16-bit sum of every byte but its own two.
    uint32_t sum = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (i != 16 && i != 17) sum += static_cast<unsigned char>(f[i]);
    EXPECT_EQ(Word(f, 16), static_cast<uint16_t>(sum));

    // In the file an entry takes 10 bytes: a word for the kind, then two double words. The struct
    // may be padded in memory, so the entries are read field by field at a step of 10 and never
    // copied over it.
    struct Entry {
        uint16_t kind;
        uint32_t size, offset;
    };
    // The options start at 0x900 and have 4 bytes.
    const uint32_t optEnd = 0x904;
    // The misc text of 16 characters directly follows the voice data.
    const uint32_t miscEnd = 0xA40 + 16;
    // From miscEnd on, each block starts where the one before it ends: 74 bytes of area code, two
    // EV items of 6, the tool name in 7 and a last block of 5. That makes 74 + 6 + 6 + 7 + 5 = 98
    // bytes, which the file size at the end of the test confirms.
    const Entry want[] = {{0xB0, 2048, 0x100},     {0xB2, 4, 0x900},        {0xBC, 0x40, 0xA00},
                          {0xBA, 16, 0xA40},       {0xBF, 74, miscEnd},     {0xB3, 6, miscEnd + 74},
                          {0xB3, 6, miscEnd + 80}, {0xC0, 7, miscEnd + 86}, {0xC1, 5, miscEnd + 93}};
    // The word at 2 is the size of head and directory together: 32 + 10 * 9 = 122 here, well below
    // the code at 0x100.
    ASSERT_EQ(Word(f, 2), 32 + 10 * std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        size_t e = 32 + 10 * i;
        EXPECT_EQ(Word(f, e), want[i].kind);
        EXPECT_EQ(Dword(f, e + 2), want[i].size);
        EXPECT_EQ(Dword(f, e + 6), want[i].offset);
    }
    EXPECT_EQ(f.substr(0x100, 2048), code);
    EXPECT_EQ(f.substr(0x900, 4), std::string("\x01\x05\x00\x00", 4)); // COD options are not converted
    // The option file leaves a gap between the options and the voice data; it must be filled with
    // zeros, as the bytes count in the checksum and the file is compared as a whole by offset.
    EXPECT_EQ(f.substr(optEnd, 0xA00 - optEnd), std::string(0xA00 - optEnd, '\0'));
    EXPECT_EQ(f.substr(0xA00, 0x40), voice);
    // The explicit length keeps the leading zero byte, and the split literal keeps the E of EV0
    // from being taken as a digit of \x08.
    EXPECT_EQ(f.substr(miscEnd + 74, 6), std::string("\x00\x07\x08"
                                                     "EV0",
                                                     6));
    EXPECT_EQ(f.substr(miscEnd + 86, 7), std::string("MNEMOX\0", 7));
    EXPECT_EQ(f.size(), miscEnd + 98u);
}

TEST_F(Writers, CodSizeRulesAndCdb) {
    std::string task = Write("p.tsk", Task("QX48C10", Code(0x2000)));
    // The added records replace the defaults of Option: the code may now take 0x2400 bytes and the
    // options move to 0x3000, so that there is room between them for the CDB data.
    std::string opt = Write("p.opt", Option(Binary(0x100, 0x2400)) + Options(0x3000, "opts"));
    std::string out = dir_ / "p.cod";
    EXPECT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, ""), 11);
    EXPECT_EQ(run_->error, "Error(C0011) : Program size mismatch: '" + opt + "'(9216), '" + task + "'(8192)");
    // With a bootloader of 512 words the sizes agree.
    params_.bootloader = true;
    // 512 words are 1024 bytes, and 8192 + 1024 is the 9216 that the option file states.
    params_.bootloaderWords = 512;
    ASSERT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, ""), 0) << run_->error;

    // A CDB of 16 words: its data follows the code and the option block moves up by 32 bytes.
    std::string cdb(32, '\0');
    // The CDB file starts with 32 bytes of its own: the chip name, which may differ in case from
    // the configured one, a 16-bit sum at 16, and the data size as eight little-endian bytes from
    // 21. The data follows at 32.
    std::memcpy(cdb.data(), "qx48c10", 7);
    uint64_t size = 32;
    for (int i = 0; i < 8; ++i)
        cdb[21 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    std::string data = Pattern(32, 9);
    cdb += data;
    // The sum is taken while bytes 16 and 17 are still zero and stored afterwards; the other order
    // would include the sum in itself.
    uint32_t s = 0;
    for (size_t i = 0; i < cdb.size(); ++i)
        s += static_cast<unsigned char>(cdb[i]);
    cdb[16] = static_cast<char>(s & 0xFF);
    cdb[17] = static_cast<char>((s >> 8) & 0xFF);
    params_.cdbWords = 16;
    params_.cdbFile = Write("p.cdb", cdb);
    ASSERT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, ""), 0) << run_->error;
    std::string f = dir_.Read("p.cod");
    // The code runs from 0x100 for 0x2000 bytes, so the CDB data begins at 0x2100.
    EXPECT_EQ(f.substr(0x2100, 32), data);
    // The second directory entry is at 32 + 10 = 42 and its offset field six bytes later, at 48.
    // It must show the moved place, 0x3000 + 32 = 0x3020, and not the one from the option file.
    EXPECT_EQ(Word(f, 42), 0xB2);
    EXPECT_EQ(Dword(f, 48), 0x3020u);
    EXPECT_EQ(f.substr(0x3020, 4), "opts");

    // The CDB checks.
    std::string wrong = cdb;
    // Byte 40 lies in the data behind the 32-byte head. The sizes still agree, so the checksum is
    // the one thing that can fail.
    wrong[40] ^= 1;
    params_.cdbFile = Write("bad.cdb", wrong);
    EXPECT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, ""), 36);
    // 17 words are 34 bytes, 0x22, against the 0x20 bytes in the file, which is intact again here.
    params_.cdbWords = 17;
    params_.cdbFile = Write("p.cdb", cdb);
    EXPECT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, ""), 45);
    EXPECT_EQ(run_->error, "Error(C0045) : CDRom size mismatch:'cfg file'(0x22), 'BCD file'(0x20)");
}

TEST_F(Writers, CodRefusesBlocksThatWouldOverwriteOthers) {
    std::string task = Write("p.tsk", Task("QX48C10", Code()));
    std::string out = dir_ / "p.cod";
    std::string third = Write("p.voc", DataFile(Pattern(0x40)));
    struct Case {
        const char* name;
        std::string option;
        const char* expect;
    };
    // The default options occupy 0x900 to 0x903, so voice data at 0x902 cuts into them while 0x904
    // just clears them. Code of 0x800 bytes at 0x100 covers 0x100 to 0x8FF. For the directory
    // case, code at 64 leaves 32 bytes behind the head, enough for three entries of 10; five would
    // end at 82.
    const Case cases[] = {
        // Voice data right after the options and no misc record: the area-code block would land on it.
        {"area code into voice", Option(Voice(0x904, 0x40)), "would overwrite the voice data block"},
        {"voice before the options end", Option(Voice(0x902, 0x40)),
         "would overwrite the option bytes block"},
        {"options inside the code",
         Header() + BodyName("QX48C10") + Binary(0x100, 2048) + Options(0x100, "x"),
         "Error(): CFG Code Offset=100h, Code Size=800h, Option Offset=100h"},
        {"code over the head", Header() + BodyName("QX48C10") + Binary(0x10, 2048) + Options(0x900, "x"),
         "would overwrite the head"},
        // Code at 64: room for three directory entries only.
        {"directory", Header() + BodyName("QX48C10") + Binary(64, 2048) + Options(0x900, "x"),
         "Error(): The COD directory of 5 entries does not fit below offset 40h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string opt = Write("p.opt", c.option);
        EXPECT_EQ(imagegen::WriteCodFile(*run_, task, opt, out, third), 11);
        EXPECT_NE(run_->error.find(c.expect), std::string::npos) << run_->error;
        // The layout must be refused before the output appears. The cases share one path, so a
        // file left by any of them would also show in the next.
        EXPECT_FALSE(plat::FileExists(out));
    }
}

// The same inputs are written twice, and the extension .CV is what asks for the patch. The 16
// bytes at 240 end exactly at 0x100, where the code starts, and lie in space that is otherwise
// zero. Of the second EV item's 20 bytes the first 16 are used. The option file names the chip in
// lower case, which must still match the task file.
TEST_F(Writers, CvPatchOfTwoEvChips) {
    std::string task = Write("p.tsk", Task("QX4835KMA", Code()));
    std::string second = Pattern(20, 40);
    std::string opt = Write("p.opt", Option(Ev(0, 1, 1, "first") + Ev(1, 2, 2, second),
                                            std::string("\x01\x05\x00\x00", 4), "qx4835kma"));
    ASSERT_EQ(imagegen::WriteCodFile(*run_, task, opt, dir_ / "p.CV", ""), 0) << run_->error;
    ASSERT_EQ(imagegen::WriteCodFile(*run_, task, opt, dir_ / "p.cod", ""), 0) << run_->error;
    std::string cv = dir_.Read("p.CV");
    std::string cod = dir_.Read("p.cod");
    EXPECT_EQ(cv.substr(240, 16), second.substr(0, 16));
    EXPECT_EQ(cod.substr(240, 16), std::string(16, '\0'));
    // The checksum does not cover the patch.
    EXPECT_EQ(Word(cv, 16), Word(cod, 16));
}

// The block has a fixed form of 2 + 32 + 32 + 4 + 4 = 74 bytes: a mark, the company name padded
// with zeros, its complement, the id and its complement. The id always has its top bit set, so 5
// is stored as 0x80000005. Without a settings file the mark is 0 and the id is the top bit alone.
TEST(ImagegenAreaCode, BlockFromTheSettings) {
    bltest::TempDir dir;
    dir.Write("Benchline.ini", "[Area Code]\nArea=3\nCompany=ACME\nID=5\n");
    std::string b = imagegen::AreaCodeBlock(dir.path());
    ASSERT_EQ(b.size(), 74u);
    EXPECT_EQ(Word(b, 0), 0xB04F);
    std::string company = "ACME" + std::string(28, '\0');
    EXPECT_EQ(b.substr(2, 32), company);
    // The complement is computed as an int, so it is narrowed to a byte before the comparison: A,
    // 0x41, gives 0xBE, and the padding gives 0xFF.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(static_cast<unsigned char>(b[34 + i]), static_cast<unsigned char>(~company[i]));
    EXPECT_EQ(Dword(b, 66), 0x80000005u);
    EXPECT_EQ(Dword(b, 70), ~0x80000005u);
    std::string none = imagegen::AreaCodeBlock("");
    EXPECT_EQ(Word(none, 0), 0);
    EXPECT_EQ(Dword(none, 66), 0x80000000u);
}

// Every record of a record file sums to 0; the 0x65 records rebuilt into a word-addressed image.
struct ReadBack {
    // Whole records in file order, from the type byte on. The three members below hold the decoded
    // forms of the same records.
    std::vector<std::string> records;
    // Addresses count words while the data is in bytes, so the next piece of a block is found at
    // half its length further on. Looking up an absent address with [] adds an empty string, which
    // then fails the comparison.
    std::map<uint32_t, std::string> bins; // address -> data
    std::vector<std::pair<int, std::string>> comments;
    std::string head;
};

// Walks the file record by record: each is read in its general form first and then copied into the
// class for its type, whose payload no longer includes the address or the comment class. Other
// types are kept just in records.
ReadBack Read(const std::string& bytes) {
    ReadBack r;
    progrec::MemoryArchive ar(bytes);
    for (;;) {
        progrec::CMemRecord m;
        if (!m.Serialize(ar)) break;
        EXPECT_EQ(m.TestChecksum(), 1);
        r.records.emplace_back(reinterpret_cast<const char*>(m.Data()), m.GetSize());
        if (m.GetType() == progrec::kTypeBin) {
            progrec::CBinRecord b;
            b.CopyFrom(m);
            r.bins[b.GetAddress()] =
                std::string(reinterpret_cast<const char*>(b.GetPayload()), b.GetPayloadSize());
        } else if (m.GetType() == progrec::kTypeComment) {
            progrec::CComentRecord c;
            c.CopyFrom(m);
            EXPECT_EQ(m.GetPayload()[0], 0);
            r.comments.emplace_back(
                c.GetClass(), std::string(reinterpret_cast<const char*>(c.GetPayload()), c.GetPayloadSize()));
        } else if (m.GetType() == progrec::kTypeHead) {
            r.head = std::string(reinterpret_cast<const char*>(m.GetPayload()), m.GetPayloadSize());
        }
    }
    // The loop ends both at the end of the file and at a record that cannot be read. This tells
    // them apart: every byte must have been used up.
    EXPECT_EQ(ar.position(), bytes.size());
    return r;
}

// Keeps the file order and duplicates, so a comparison checks the sequence of comment records as
// well as their presence.
std::vector<int> Classes(const ReadBack& r) {
    std::vector<int> v;
    for (const auto& c : r.comments)
        v.push_back(c.first);
    return v;
}

// One set of inputs goes through the three record writers, whose files must agree but for one
// comment record. The parameters set here are optional ones, so that the comments they cause are
// in the expected list too.
TEST_F(Writers, RecordFilesReadBack) {
    std::string code = Code(2000); // shorter than the ROM: the rest reads as zeros
    std::string task = Write("p.tsk", Task("QX48C10", code));
    std::string opt = Write("p.opt", Option());
    params_.agentId = 1;
    params_.idCode = "ID-7";
    params_.emulatedIsp = 3;
    params_.partialLock = true;
    params_.partialLock1 = 0x01020304;
    params_.partialLock2 = 0x00050006;
    for (const char* kind : {"otp", "mtp", "pnd"}) {
        SCOPED_TRACE(kind);
        std::string out = dir_ / (std::string("p.") + kind);
        int r = kind[0] == 'o'   ? imagegen::WriteOtpFile(*run_, task, opt, out, "")
                : kind[0] == 'm' ? imagegen::WriteMtpFile(*run_, task, opt, out, "")
                                 : imagegen::WritePndFile(*run_, task, opt, out, "", "");
        ASSERT_EQ(r, 0) << run_->error;
        ReadBack b = Read(dir_.Read(out));
        ASSERT_FALSE(b.records.empty());
        EXPECT_EQ(b.records[0][0], static_cast<char>(0xC0));
        // The bytes 23 01 are the high half of kChip in little-endian order, followed by the
        // information structure from the chip database.
        EXPECT_EQ(b.head, std::string("\x23\x01", 2) + kInfoStruct); // names the chip
        ASSERT_EQ(b.bins.count(0), 1u);
        EXPECT_EQ(b.bins[0], code + std::string(48, '\0'));
        // The option bytes after the second-level items (no fuseport here: unchanged).
        EXPECT_EQ(b.bins[0x8000], std::string("\x01\x05\x00\x00", 4));
        // The order is part of the check. Class 15 carries the partial lock values and is left out
        // of the pnd file, which is why its content is checked for the other two alone; there it
        // has index 4.
        std::vector<int> classes = kind[0] == 'p' ? std::vector<int>{9, 10, 11, 8, 16, 26, 2}
                                                  : std::vector<int>{9, 10, 11, 8, 15, 16, 26, 2};
        EXPECT_EQ(Classes(b), classes);
        EXPECT_EQ(b.comments[0].second, std::string("MNEMOX\0\0", 8));
        // The packed tool version 0x3408 with its low byte first.
        EXPECT_EQ(b.comments[2].second, std::string("\x08\x34", 2));
        if (kind[0] != 'p') {
            // After a zero byte comes 0x01020304 in little-endian order, then the second value.
            // That was set to 0x00050006 but shows as 06 00 00 00: its low word is kept and the
            // upper one written as zero.
            EXPECT_EQ(bltest::Hex(b.comments[4].second), "00 04 03 02 01 06 00 00 00");
        }
    }
}

TEST_F(Writers, ProgramDataInChunks) {
    // The size of 98314 bytes is two full chunks of 49152 and 10 bytes more, so the short last
    // chunk is covered as well.
    db_.Add(0x02000000, "BIG", 0x100, 49152 * 2 + 10, 0x8000, 0, "");
    params_.chipId = 0x02000000;
    Cfg("BIG", "");
    // Must equal the two option bytes "ab" in the option file, or the writer stops with the option
    // size error.
    db_.chips[0x02000000].info.OptSize = 2;
    std::string code = Pattern(49152 * 2 + 10, 1);
    std::string task = Write("big.tsk", Task("BIG", code));
    std::string opt = Write("big.opt", Option("", "ab", "BIG"));
    ASSERT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "big.mtp", ""), 0) << run_->error;
    ReadBack b = Read(dir_.Read("big.mtp"));
    EXPECT_TRUE(b.head.empty()); // no information structure: no 0xC0 record
    EXPECT_EQ(b.bins[0x100], code.substr(0, 49152));
    // A chunk of 49152 bytes is 0x6000 words, so the addresses go 0x100, 0x6100, 0xC100.
    EXPECT_EQ(b.bins[0x6100], code.substr(49152, 49152));
    EXPECT_EQ(b.bins[0xC100], code.substr(98304));
}

// The option file names QX48C10 and the task file QX48R30. Record and COD writers both refuse the
// pair, and neither leaves an output file.
TEST_F(Writers, ChipMismatchAndUnknownChip) {
    std::string task = Write("p.tsk", Task("QX48R30", Code()));
    std::string opt = Write("p.opt", Option());
    EXPECT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", ""), 10);
    EXPECT_EQ(run_->error, "Error(C0010) : MCU mismatch: '" + opt + "'(QX48C10), '" + task + "'(QX48R30)");
    EXPECT_EQ(imagegen::WriteCodFile(*run_, task, opt, dir_ / "p.cod", ""), 10);
    EXPECT_FALSE(plat::FileExists(dir_ / "p.otp"));
    EXPECT_FALSE(plat::FileExists(dir_ / "p.cod"));

    params_.chipId = 0x09990000;
    // The task file is written again for the right chip, so that the unknown chip id is the one
    // thing left to fail.
    task = Write("p.tsk", Task("QX48C10", Code()));
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 29);
    EXPECT_EQ(run_->error, "Error(C0029) :  Version of '/chips/mcuinfo.ENC' is too low");
}

TEST_F(Writers, OtpThroughTheOptionModule) {
    // The chip's option module, named after the chip, in the generator's folder.
    auto module = plat::ReadFileBytes(bltest::BinDir() + "/optpack01.so");
    // Stops the test here if the module was not built, since the next line uses the content.
    ASSERT_TRUE(module);
    dir_.Write("bin/QXMOD.so", *module);
    // The chip has 32 option bytes while the option file supplies 4. The module's result has the
    // chip's full size, and that is what must appear at 0x8000.
    db_.Add(0x03000000, "QXMOD", 0, 64, 0x8000, 32, "");
    params_.chipId = 0x03000000;
    Cfg("QXMOD", "[PROGRAM]\nROM, 0, 1FH, 16\n");
    std::string task = Write("m.tsk", Task("QXMOD", Code(64)));
    std::string opt =
        Write("m.opt", Option("", std::string(4, '\0'), "QXMOD")); // shorter than the module reads
    ASSERT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "m.otp", ""), 0) << run_->error;
    ReadBack b = Read(dir_.Read("m.otp"));
    std::string expect(32, '\0');
    expect[6] = static_cast<char>(0x93);
    expect[8] = static_cast<char>(0x82);
    expect[10] = 0x10;
    EXPECT_EQ(bltest::Hex(b.bins[0x8000]), bltest::Hex(expect));

    // A module without the entry; a chip configuration that is not encoded.
    dir_.Write("bin/QXMOD.so", *plat::ReadFileBytes(bltest::BinDir() + "/cfgcodec.so"));
    EXPECT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "m.otp", ""), 14);
    EXPECT_EQ(run_->error, "Error(C0014) : Unable to access transformation function 'MaskToOTP'");
    dir_.Write("cfg/QXMOD.CFG", "[PROGRAM]\n");
    // Drops what earlier calls may have sent, so the comparison below covers this one message,
    // which goes out with a line end that run_->error does not have.
    sent_.clear();
    EXPECT_NE(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "m.otp", ""), 0);
    EXPECT_EQ(run_->error, "Invalid CFG file");
    EXPECT_EQ(sent_, "Invalid CFG file\n"); // sent at once as well
}

TEST_F(Writers, TaskChipNameMustBePlainToNameAModule) {
    // Chip database, task file and option file agree on the name, so no mismatch between them can
    // be what stops the writer. The status is left open and just has to be an error.
    db_.Add(0x04000000, "../evil", 0, 64, 0x8000, 4, "");
    params_.chipId = 0x04000000;
    std::string task = Write("e.tsk", Task("../evil", Code(64)));
    std::string opt = Write("e.opt", Option("", "abcd", "../evil"));
    // The configuration name is no plain name either: the check fails before any module is named.
    EXPECT_NE(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "e.otp", ""), 0);
    EXPECT_FALSE(plat::FileExists(dir_ / "e.otp"));
}

TEST_F(Writers, VoiceAndMemoryData) {
    std::string task = Write("p.tsk", Task("QX48C10", Code()));
    // 50000 bytes is one chunk of 49152 and a rest of 848, which puts the second record 0x6000
    // words after the first.
    std::string voice = Pattern(50000, 5);
    std::string opt = Write("p.opt", Option(Voice(0x4000, 50000) + Memory(0x7000, 6)));
    // The extension decides how the third input is treated, in either case of letters: voice data
    // here, memory data for the .mem file below.
    std::string voc = Write("p.VOC", DataFile(voice));
    ASSERT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", voc), 0) << run_->error;
    std::string file = dir_.Read("p.otp");
    ReadBack b = Read(file);
    EXPECT_EQ(b.bins[0x300000], voice.substr(0, 49152));
    EXPECT_EQ(b.bins[0x306000], voice.substr(49152));
    ASSERT_EQ(b.comments.back().first, 5);
    // The class 5 comment gives the file offset of the first voice record and the length of the
    // voice data. The offset is followed into the raw file: it must hit a type byte 0x65, with the
    // address behind the three bytes of type and length.
    uint32_t at = Dword(b.comments.back().second, 0);
    EXPECT_EQ(static_cast<unsigned char>(file[at]), 0x65);
    EXPECT_EQ(Dword(file, at + 3), 0x300000u);
    EXPECT_EQ(Dword(b.comments.back().second, 4), 50000u);

    std::string mem = Write("p.mem", DataFile("memory"));
    ASSERT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", mem), 0) << run_->error;
    // The two writers put the same data in different places: the otp file uses the fixed address
    // 0x80000000, the mtp file the one from the option file's memory record.
    EXPECT_EQ(Read(dir_.Read("p.otp")).bins[0x80000000u], "memory");
    ASSERT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", mem), 0) << run_->error;
    EXPECT_EQ(Read(dir_.Read("p.mtp")).bins[0x7000], "memory");

    struct Case {
        std::string file;
        int status;
        std::string text;
    };
    // One changed data byte with the sum left alone. A file of a single byte is reported in the
    // same way, while intact files of the wrong length get errors that differ for voice and
    // memory.
    std::string badSum = DataFile(voice);
    badSum[0] ^= 1;
    const Case cases[] = {
        {Write("bad.voc", badSum), 15, "Error(C0015) : '" + (dir_ / "bad.voc") + "' checksum error"},
        {Write("short.voc", DataFile("abc")), 16,
         "Error(C0016) : The length of a voice file '" + (dir_ / "short.voc") + "' is invalid(0x3!=0xc350)."},
        {Write("one.voc", "x"), 15, "Error(C0015) : '" + (dir_ / "one.voc") + "' checksum error"},
        {dir_ / "none.voc", 3, "Error(C0003) : '" + (dir_ / "none.voc") + "' open error"},
        {Write("short.mem", DataFile("mem")), 99,
         "Error(C0099) : The length of a memory file " + (dir_ / "short.mem") + " is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", c.file), c.status);
        EXPECT_EQ(run_->error, c.text);
    }
}

// Memory data is not split into chunks as program and voice data are, so it has to fit in one
// record. With 4 address bytes and the sum byte, 65530 data bytes make 65535, the largest 16-bit
// length; the tests take one byte more and then exactly that.
TEST_F(Writers, MemoryDataOverOneRecordIsAnError) {
    std::string task = Write("p.tsk", Task("QX48C10", Code()));
    std::string opt = Write("p.opt", Option(Memory(0x7000, 65531)));
    std::string mem = Write("big.mem", DataFile(Pattern(65531)));
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", mem), 99);
    EXPECT_NE(run_->error.find("more than one record"), std::string::npos) << run_->error;
    EXPECT_FALSE(plat::FileExists(dir_ / "p.mtp"));
    opt = Write("p.opt", Option(Memory(0x7000, 65530)));
    mem = Write("big.mem", DataFile(Pattern(65530)));
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", mem), 0) << run_->error;
}

TEST_F(Writers, PndFourthInputAndSmartProgramming) {
    std::string task = Write("p.tsk", Task("QX48C10", Code()));
    std::string opt = Write("p.opt", Option(Memory(0x7000, 4) + Extra(0x9000, 3)));
    std::string mem = Write("d.mem", DataFile("MEMO"));
    std::string ext = Write("d.ext", DataFile("EXT"));
    // Two files are joined by a slash, although the paths contain slashes themselves, and the
    // reader has to find the right one. Their order is free: here .ext comes first, and the
    // extension assigns each to its record.
    ASSERT_EQ(imagegen::WritePndFile(*run_, task, opt, dir_ / "p.pnd", "", ext + "/" + mem), 0)
        << run_->error;
    ReadBack b = Read(dir_.Read("p.pnd"));
    EXPECT_EQ(b.bins[0x7000], "MEMO");
    EXPECT_EQ(b.bins[0x9000], "EXT");

    params_.smartProgram = Write("smart.bin", Pattern(5000));
    // 5000 bytes are split into class 19 comments of at most 4096 bytes, the second holding the
    // remaining 904. They stand at the end of the file, hence the count from the back, which needs
    // the size check first.
    ASSERT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", ""), 0) << run_->error;
    b = Read(dir_.Read("p.otp"));
    ASSERT_GE(b.comments.size(), 2u);
    EXPECT_EQ(b.comments[b.comments.size() - 2].first, 19);
    EXPECT_EQ(b.comments[b.comments.size() - 2].second, Pattern(5000).substr(0, 4096));
    EXPECT_EQ(b.comments.back().second, Pattern(5000).substr(4096));
    params_.smartProgram = dir_ / "none.bin";
    EXPECT_EQ(imagegen::WriteOtpFile(*run_, task, opt, dir_ / "p.otp", ""), 28);
}

// A bootloader file: the chip identity record, then the bootloader's words.
std::string Bcl(const std::string& image, uint32_t address = 0) {
    // The identity names kChip, so the file suits the fixture's chip. The image follows a 4-byte
    // word address in one record and must have exactly the configured number of words.
    std::string f = Rec(0xC0, std::string("\x23\x01", 2) + kInfoStruct);
    std::string p;
    plat::AppendU32LE(p, address);
    return f + Rec(0x65, p + image);
}

// The bootloader takes the first 512 words and the task's code is placed behind it at byte 1024.
// PROGSPEC.ini gives the prefix ABC_, and of the two matching files number 12 must be taken,
// though 3 would sort higher as text. Their contents differ, so the values checked below cannot
// come from the wrong one.
TEST_F(Writers, MtpMergesTheMakersBootloader) {
    params_.bootloader = true;
    params_.bootloaderKind = 1;
    params_.bootloaderWords = 512;
    params_.bootloaderOption = 5;
    params_.idMode = 0;
    params_.vendorId = 0x1111;
    params_.productId = 0x2222;
    dir_.Write("bin/PROGSPEC.ini", "[ISPData]\nQX48C10=1, 2, ABC_\n[Ignore]\nQX48C10=x, 12, 3400\n");
    std::string image = Pattern(1024, 2);
    // These two bytes hold 0x0123, the high half of the chip id, inside the bootloader itself. The
    // word at 0x15C is the one that the bootloader option will change.
    image[0x116] = 0x23;
    image[0x117] = 0x01;
    image[0x15C] = 0x3F;
    image[0x15D] = 0x00;
    dir_.Write("bin/Misc/ABC_3.BCL", Bcl(Pattern(1024)));
    dir_.Write("bin/Misc/ABC_12.BCL", Bcl(image));
    std::string code = Code(512);
    std::string task = Write("p.tsk", Task("QX48C10", code));
    std::string opt = Write("p.opt", Option());
    ASSERT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 0) << run_->error;
    ReadBack b = Read(dir_.Read("p.mtp"));
    std::string merged = b.bins[0];
    ASSERT_EQ(merged.size(), 2048u);
    // The word was 0x003F in the file; its low four bits now hold the bootloader option 5.
    EXPECT_EQ(Word(merged, 0x15C), 0x0035);
    EXPECT_EQ(Word(merged, 0x112), 0x1111);
    EXPECT_EQ(Word(merged, 0x114), 0x2222);
    // The usage page was not set in this test, so its default 0xFF00 shows here with the low byte
    // first, and the default usage 0x20 after it at 0x168.
    EXPECT_EQ(static_cast<unsigned char>(merged[0x165]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(merged[0x166]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(merged[0x168]), 0x20);
    EXPECT_EQ(merged.substr(1024, 512), code);
    // Searched by class, not by index, so the check does not depend on which other comments are
    // present.
    auto c18 = std::find_if(b.comments.begin(), b.comments.end(), [](auto& c) { return c.first == 18; });
    ASSERT_NE(c18, b.comments.end());
    EXPECT_EQ(bltest::Hex(c18->second), "65 12 34 05 01");
    EXPECT_NE(std::find_if(b.comments.begin(), b.comments.end(), [](auto& c) { return c.first == 24; }),
              b.comments.end());

    // A bootloader with a stray byte beyond its words; then none at all.
    dir_.Write("bin/Misc/ABC_12.BCL", Bcl(image + "\x01"));
    // Bootloader failures return status 1 in these tests, whatever number the message text
    // carries, so the text is what tells them apart.
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 1);
    EXPECT_EQ(run_->error, "Error(C0037) : Bootloader size mismatch between cfg file and '" +
                               (dir_ / "bin/Misc/ABC_12.BCL") + "'");
    ::unlink((dir_ / "bin/Misc/ABC_12.BCL").c_str());
    ::unlink((dir_ / "bin/Misc/ABC_3.BCL").c_str());
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 1);
    EXPECT_NE(run_->error.find("Failed to get BCL file"), std::string::npos);
}

TEST_F(Writers, MtpUserBootloaderAndOptionSize) {
    params_.bootloader = true;
    // Four words are the eight bytes of "12345678", the whole of the user's bootloader.
    params_.bootloaderWords = 4;
    dir_.Write("bin/PROGSPEC.ini", "[Ignore]\nQX48C10=0, 1, 2\n");
    params_.userBcl = Write("user.bcl", Bcl("12345678"));
    std::string task = Write("p.tsk", Task("QX48C10", Code(512)));
    std::string opt = Write("p.opt", Option());
    ASSERT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 0) << run_->error;
    ReadBack b = Read(dir_.Read("p.mtp"));
    EXPECT_EQ(b.bins[0].substr(0, 8), "12345678");
    auto c21 = std::find_if(b.comments.begin(), b.comments.end(), [](auto& c) { return c.first == 21; });
    ASSERT_NE(c21, b.comments.end());
    // The bytes are added one by one, giving 0x1A4, unlike the program checksum, which adds words.
    // From byte 3 on the comment holds the path of the user's file with a closing zero.
    EXPECT_EQ(Word(c21->second, 0), 0x31 + 0x32 + 0x33 + 0x34 + 0x35 + 0x36 + 0x37 + 0x38);
    EXPECT_EQ(c21->second.substr(3), params_.userBcl + std::string(1, '\0'));

    // A bootloader of another chip.
    db_.Add(0x05000000, "OTHER", 0, 64, 0x8000, 4, std::string("\x02\x00", 2));
    // The identity is 0x0500, the high half of this chip's id, followed by its information
    // structure. The size is right, so the chip is what differs, and its name in the message has
    // to be looked up in the database.
    params_.userBcl = Write("other.bcl", Rec(0xC0, std::string("\x00\x05\x02\x00", 4)) +
                                             Rec(0x65, std::string(4, '\0') + "12345678"));
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 1);
    EXPECT_EQ(run_->error, "Error(C0010) : MCU mismatch: 'QX48C10'(CFG file), 'OTHER'(Bootloader file)");

    // With the bootloader off, the user file that still names the other chip plays no part, and
    // the option size check is reached.
    params_.bootloader = false;
    db_.chips[kChip].info.OptSize = 6;
    EXPECT_EQ(imagegen::WriteMtpFile(*run_, task, opt, dir_ / "p.mtp", ""), 27);
    EXPECT_EQ(run_->error, "Error(C0027) : Option size mismatch: '" + opt + "'(4), 'mcuinfo.enc'(6)");
}

TEST_F(Writers, SecondLevelIoItems) {
    std::string b("\x01\x05\x00\x00", 4);
    imagegen::ApplyIo2Items(&b, "QX48C10", std::string(BL_TEST_DIR) + "/imagegen_modules");
    // The 05 at index 1 moves one place back and leaves a zero behind; the other bytes stay.
    EXPECT_EQ(bltest::Hex(b), "01 00 05 00");
    std::string last("\x00\x00\x00\x07", 4); // no byte behind it to move to
    imagegen::ApplyIo2Items(&last, "QX48C10", std::string(BL_TEST_DIR) + "/imagegen_modules");
    EXPECT_EQ(bltest::Hex(last), "00 00 00 07");
    std::string none("\x01\x05", 2);
    imagegen::ApplyIo2Items(&none, "QX48C10", dir_.path()); // no fuseport: unchanged
    EXPECT_EQ(bltest::Hex(none), "01 05");
}

// The name must be the prefix, a number and the extension in either case of letters. ABC_X_40 has
// no number right after ABC_, so it counts for the longer prefix alone. Numbers are compared by
// value, so 12 beats 3. With no match the result is empty.
TEST(ImagegenBcl, NewestBootloaderFile) {
    bltest::TempDir dir;
    for (const char* n : {"ABC_3.BCL", "ABC_12.bcl", "ABC_X_40.BCL", "ABC_0.BCL", "ABD_99.BCL", "ABC_50.TXT"})
        dir.Write(n, "x");
    EXPECT_EQ(imagegen::FindNewestBcl(dir.path(), "ABC_"), "ABC_12.bcl");
    EXPECT_EQ(imagegen::FindNewestBcl(dir.path(), "ABC_X_"), "ABC_X_40.BCL");
    EXPECT_EQ(imagegen::FindNewestBcl(dir.path(), "XYZ_"), "");
}

TEST(ImagegenChecksum, ProgramWords) {
    // Little-endian words are added, and an odd last byte counts as a word with a zero high byte:
    // 0x0201 + 0x0003 = 0x0204.
    EXPECT_EQ(imagegen::ProgramChecksum(std::string("\x01\x02\x03", 3)), 0x0201 + 0x03);
    // Two words of 0xFFFF make 0x1FFFE, of which the low 16 bits are kept.
    EXPECT_EQ(imagegen::ProgramChecksum(std::string(4, '\xFF')), 0xFFFE);
}

} // namespace
