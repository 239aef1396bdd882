// The builder base: stamp records on the program file, the file-time test, the partial-lock
// numbers, and the temporary chip format files.
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

#include "buildfixture.h"
#include "builddriver/buildenv.h"
#include "platform/fs.h"

using namespace build;
using buildtest::BuildFixture;

namespace {

// Takes numbers instead of a string literal because the records hold zero bytes, at which a
// literal converted to std::string would end.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Sets both access and modification time, in whole seconds. The assertion can stand here only
// because the function returns void; on failure it leaves this helper, not the calling test.
void SetTime(const std::string& path, time_t t) {
    utimbuf u{t, t};
    ASSERT_EQ(::utime(path.c_str(), &u), 0);
}

} // namespace

class Stamps : public BuildFixture {};

// A record is 0x88, a two-byte length with the low byte first, the payload and a checksum that
// brings the sum of all its bytes to a multiple of 256. The length counts payload and checksum.
// For the marker, 0x88 + 4 + 0x11 = 0x9D, and 0x63 completes 0x100.
TEST_F(Stamps, RecordsAppendedToTheProgramFile) {
    CBuilder b(host, &p, &chip);
    EXPECT_EQ(b.ProgramFileExtension(), "OTP") << "a chip that is not OTP-only";
    EXPECT_EQ(b.StampMarker(), 1) << "no program file: nothing to stamp";
    EXPECT_FALSE(plat::FileExists(dir / "demo.OTP"));

    // The single byte P stands for the program's contents; finding it first in the result shows
    // that the records are appended in call order and nothing is overwritten.
    dir.Write("demo.OTP", "P");
    p.m_nEmulatedISPType = 1;
    ASSERT_EQ(b.StampMarker(), 1);
    ASSERT_EQ(b.StampIspType(), 1);
    ASSERT_EQ(b.StampText("AB\xC3\xA9"), 1);  // U+00E9 gives its low byte
    // Of the result 0x105 only the low byte 5 is stored, followed by a zero byte and the text.
    ASSERT_EQ(b.StampUnbondedResult(0x105, "ok"), 1);
    ASSERT_EQ(b.StampPartialLockRange("QX48C10", "none"), 1);
    EXPECT_EQ(dir.Read("demo.OTP"),
              "P" + Bytes({0x88, 4, 0, 0, 0x11, 0, 0x63}) + Bytes({0x88, 4, 0, 0, 0x1A, 1, 0x59}) +
                  Bytes({0x88, 7, 0, 0, 0x10, 3, 'A', 'B', 0xE9, 0xF2}) +
                  Bytes({0x88, 7, 0, 0, 0x1D, 5, 0, 'o', 'k', 0x75}) +
                  Bytes({0x88, 12, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5D}));
    // The text record carries its length in one byte, as the 3 before AB above, so 255 is the
    // longest text it can describe and 256 is refused.
    EXPECT_EQ(b.StampText(std::string(256, 'x')), 0) << "a text the length byte cannot count";

    // The extension follows the chip record at each call, so the same builder changes from OTP to
    // MTP and then to PND. ProgramFileExtension therefore has to be asked again once the chip has
    // changed.
    chip.m_bOtpOnly = 1;
    chip.m_nEepromKind = 0;
    EXPECT_EQ(b.ProgramFileExtension(), "MTP");
    chip.m_nFlashValue2 = 1;
    EXPECT_EQ(b.ProgramFileExtension(), "PND");
}

// The comparison is strict, so files with equal times do not count as newer. A missing second file
// makes the first one newer, and a missing first file does not. An empty first path is a case of
// its own and answers true.
TEST(BuilderHelpers, FileTimesAndNumbers) {
    bltest::TempDir dir;
    std::string in = dir.Write("in", ""), out = dir.Write("out", "");
    SetTime(in, 1000);
    SetTime(out, 1000);
    EXPECT_FALSE(IsFileNewerThan(in, out)) << "equal times";
    SetTime(in, 1001);
    EXPECT_TRUE(IsFileNewerThan(in, out));
    EXPECT_TRUE(IsFileNewerThan(in, dir / "missing"));
    EXPECT_FALSE(IsFileNewerThan(dir / "missing", out));
    EXPECT_TRUE(IsFileNewerThan("", out));

    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{"3FFh", 0x3FF}, {"  100", 100}, {"0x100", 0}, {"1F00H", 0x1F00}, {"", 0}, {"zz", 0}};
    // A trailing h in either case means hexadecimal, otherwise the digits are decimal and leading
    // blanks are skipped. 0x100 gives 0 because reading ends at the x; text without a number gives
    // 0 as well.
    for (const Case& c : cases) EXPECT_EQ(ParseNumberH(c.text), c.value) << c.text;

    // The length 3 is passed because the payload starts with a zero byte. With the checksum it
    // makes the 4 in the record.
    EXPECT_EQ(MakeStampRecord(std::string("\0\x11\0", 3)), Bytes({0x88, 4, 0, 0, 0x11, 0, 0x63}));
}

// Tests that rewrite chip files work on copies in the temporary folder, so the bundled chip folder
// stays unchanged.
class ChipFormats : public BuildFixture {
protected:
    // The base runs first, since it creates the folders and loads another chip. QXCFG has to point
    // to the copied files before LoadCfg looks for QX66X50.
    void SetUp() override {
        BuildFixture::SetUp();
        // A chip folder of its own: the chip's files and a partial-lock table beside the tools.
        chips = dir.path() + "/chips";
        std::filesystem::create_directories(chips);
        for (const char* f : {"QX66X50.cfg", "QX66X50.fmt"})
            std::filesystem::copy_file(bltest::ChipsDir() + "/" + f, chips + "/" + f);
        cfg.emplace("QXCFG", chips.c_str());
        p.m_sTargetChip = "QX66X50";
        ASSERT_EQ(chip.LoadCfg("QX66X50"), 0);
    }
    std::string chips;
    // Hides the base member of the same name. As a member of the derived class it is destroyed
    // before the base one, so the two settings of QXCFG end in the reverse of the order in which
    // they began.
    std::optional<bltest::ScopedEnv> cfg;
};

TEST_F(ChipFormats, ReducedCopyTakesTheFifoFromTheLastBanks) {
    // The FIFO order list: bank 2 is taken first, then bank 1.
    chip.m_wUsbFifoCount = 2;
    // The list is worked from its end. Of the 0xB0 bytes asked for, bank 2 gives 0xA0 and
    // disappears, and bank 1 gives the other 0x10, so its end moves from 001ffH to 001efH. Bank 0
    // is not in the list and stays whole.
    chip.m_byUsbFifoBank[0] = 1;
    chip.m_byUsbFifoBank[1] = 2;
    {
        CQBuilder b(host, &p, &chip);
        ASSERT_EQ(b.PrepareReducedFormat(0x100, 0xA0 + 0x10), 1);
        // The folder of the copy is handed over only in the environment meant for the tools. The
        // variable of the running process is left alone, so chip lookups made here still find the
        // full format.
        EXPECT_EQ(b.ToolEnv(), (ToolEnvironment{{"QXCFG", tmp + ";"}})) << "the tools find the copy";
        EXPECT_STREQ(std::getenv("QXCFG"), chips.c_str()) << "the IDE keeps its own chip folders";
        std::string copy = dir.Read(tmp + "/QX66X50.fmt");
        std::string source = dir.Read(chips + "/QX66X50.fmt");
        EXPECT_NE(copy.find("rom     0000H, 07effH, 0ffffH, 0000H\n"), std::string::npos) << copy;
        EXPECT_NE(copy.find("ram     00060H, 000ffH, 00000H\n"), std::string::npos) << copy;
        EXPECT_EQ(copy.find("00260H"), std::string::npos) << "bank 2 is gone:\n" << copy;
        EXPECT_NE(copy.find("ram     00160H, 001efH, 00000H\n"), std::string::npos) << copy;
        // Everything from %register on is copied unchanged.
        EXPECT_EQ(copy.substr(copy.find("%register")), source.substr(source.find("%register")));
        b.DropChipFormatCopy();
        EXPECT_TRUE(b.ToolEnv().empty()) << "the tools find the chip's own file again";
    }
}

// The reduced copy over the forms of a format file's memory lines: every line that holds "ram" is a
// ram line and every other that holds "rom" a rom line, up to the first line after a ram line that
// holds neither; the lines before stay in front, the rest follows the new memory lines.
TEST_F(ChipFormats, ReducedCopyFindsTheMemoryLines) {
    struct Case {
        const char* what;
        const char* text;
        const char* copy;
    };
    // Each ROM end drops by the 0x100 reserved, for example 1000H to 00f00H, and the numbers are
    // written anew with fixed widths. RAM lines come out in reverse order, ROM first. A commented
    // ram line yields no output line but still starts the block, CR LF becomes LF, and without a
    // ram line the memory lines go to the end.
    const Case cases[] = {
        {"the memory lines in their place", "; x\n%microcomputer\nrom 0, 7FFFH, 0FFFFH, 0\nram 040H, 07FH, 000H\n%register\nA\n",
         "; x\n%microcomputer\nrom     0000H, 07effH, 0ffffH, 0000H\nram     00040H, 0007fH, 00000H\n%register\nA\n"},
        {"a comment that names ram is taken as one", "; ram A0H\nrom 0, 1000H, 0, 0\nram 140H, 17FH, 0, Special\n\nx\n",
         "rom     0000H, 00f00H, 00000H, 0000H\nram     00140H, 0017fH, 00000H, Special\n\nx\n"},
        {"a rom line after the ram lines", "ram 40H, 7FH, 0\nram 0C0H, 0FFH, 0\nrom 0, 2000H, 0, 0\nend\n",
         "rom     0000H, 01f00H, 00000H, 0000H\nram     000c0H, 000ffH, 00000H\nram     00040H, 0007fH, 00000H\nend\n"},
        {"lines ended by CR LF", "a\r\nrom 0, 1000H, 0, 0\r\nram 40H, 7FH, 0\r\nb\r\n",
         "a\nrom     0000H, 00f00H, 00000H, 0000H\nram     00040H, 0007fH, 00000H\nb\n"},
        {"no ram line", "a\nrom 0, 1000H, 0, 0\nb\n", "a\nb\nrom     0000H, 00f00H, 00000H, 0000H\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the format text changes between rows; the chip record loaded in SetUp stays the
        // same. A new builder is made for each row so that no copy is carried over.
        dir.Write("chips/QX66X50.fmt", c.text);
        CQBuilder b(host, &p, &chip);
        ASSERT_EQ(b.PrepareReducedFormat(0x100, 0), 1);
        EXPECT_EQ(dir.Read(tmp + "/QX66X50.fmt"), c.copy);
    }
}

TEST_F(ChipFormats, PartialLockCopy) {
    // Both the lookup and the builder search the tools folder for the ini file, so it is pointed
    // at the folder where the test writes one.
    host.tools = dir.path();
    dir.Write("PartialLockMcuInfo.ini",
              "[QX66X50_LIBA]\nROM=0100h,7000h,0;comment\nRAMBlockCount=2\nRAM0=060h,0ffh\nRAM1=160h,1ffh\n");
    p.m_bPartialLock = 1;
    p.m_strPartialLockLib = "liba";
    uint16_t first = 0, second = 0;
    // The section name is the chip, an underscore and the library, matched without regard to case.
    // The first two numbers of its ROM entry are returned, 0100h as 0x100 and 7000h as 0x7000; an
    // unknown library gives 0.
    ASSERT_EQ(GetPartialLockMemInfo(host.ToolsFolder(), "QX66X50", "LibA", &first, &second), 1);
    EXPECT_EQ(first, 0x100);
    EXPECT_EQ(second, 0x7000);
    EXPECT_EQ(GetPartialLockMemInfo(host.ToolsFolder(), "QX66X50", "other", &first, &second), 0);
    dir.Write("PartialLockMcuInfo.ini", "[QX66X50_LIBB]\nROM=0100h,7000h\nRAMBlockCount=0\n");
    ASSERT_EQ(GetPartialLockMemInfo(host.ToolsFolder(), "QX66X50", "libb", &first, &second), 1);
    // The second number is taken only when a comma follows it, so 0100h,7000h alone still succeeds
    // but leaves the second value 0.
    EXPECT_EQ(second, 0) << "no second comma";
    // Puts the LIBA section back, because the builder below looks it up by the project's library
    // name.
    dir.Write("PartialLockMcuInfo.ini",
              "[QX66X50_LIBA]\nROM=0100h,7000h,0;comment\nRAMBlockCount=2\nRAM0=060h,0ffh\nRAM1=160h,1ffh\n");
    {
        CQBuilder b(host, &p, &chip);
        ASSERT_TRUE(b.PreparePartialLockFormat());
        std::string copy = dir.Read(b.m_strTempFmt);
        // A date line lies between the fixed heading and the type line. The text is therefore
        // compared in two pieces, up to "date" and from "type" on.
        std::string head = copy.substr(0, copy.find("date"));
        EXPECT_EQ(head,
                  "Varnel QX66X50 Cross-Assembler description file\n"
                  "        generated by Varnel IDE special editor for partial lock\n\n\n"
                  "%microcomputer\nversion 100\n");
        std::string mem = copy.substr(copy.find("type"));
        std::string source = dir.Read(chips + "/QX66X50.fmt");
        // The memory lines come from the ini file as written, without the comment after the
        // semicolon, and take the place of the chip's own. From %register on the chip's text
        // follows unchanged.
        EXPECT_EQ(mem, "type    word\nrom     0100h,7000h,0\nram     060h,0ffh\nram     160h,1ffh\n\n\n" +
                           source.substr(source.find("%register")));
        EXPECT_TRUE(plat::FileExists(b.m_strTempFmt));
        b.DropChipFormatCopy();
        EXPECT_FALSE(plat::FileExists(b.m_strTempFmt)) << "the partial-lock copy goes after the build";
    }
    // A chip format without a %register line: the copy ends after the memory lines.
    dir.Write("chips/QX66X50.fmt", "%microcomputer\nrom 0000H, 7FFFH, 0FFFFH, 0000H\n");
    ASSERT_TRUE(WritePartialLockFormat("QX66X50", "0h,1h", {}, dir / "pl.fmt"));
    // The empty RAM list adds no ram lines, so the three line ends after the ROM line close the
    // file.
    std::string pl = dir.Read("pl.fmt");
    EXPECT_EQ(pl.substr(pl.find("type")), "type    word\nrom     0h,1h\n\n\n");
}
