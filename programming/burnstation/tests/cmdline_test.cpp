// What the console commands read from their text: switch values, writer numbers, operation
// ranges with the chip's rules, the partial-lock map, ROM writes and the checksum report line.
#include "burnstation/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace burnstation {
namespace {

// Sizes are in the units an area is addressed in, so a code size of 0x400 allows addresses 0 to
// 3FFh. Tests set further fields, such as the lock words, themselves.
programming::IcInfoRecord Chip(uint32_t kind, uint32_t code, uint32_t option, uint32_t data, uint32_t voice) {
    programming::IcInfoRecord ic;
    ic.name = "QX48C10";
    ic.kind = kind;
    ic.codeSize = code;
    ic.optionSize = option;
    ic.dataSize = data;
    ic.voiceSize = voice;
    return ic;
}

TEST(CommandText, SwitchValuesRunToTheNextSlashAndKeepTheirCase) {
    const struct {
        const char* text;
        const char* name;
        const char* value;
        const char* rest;
    } cases[] = {
        {"/F Demo.mtp /M qx48c10", "/f", "Demo.mtp", "/M qx48c10"},
        // Paths are words: folders, a quoted blank, a root file whose name reads like a switch.
        {"/f /home/me/fw/a.otp /w 1", "/f", "/home/me/fw/a.otp", "/w 1"},
        {"/f ../fw/a.otp", "/F", "../fw/a.otp", ""},
        {"/f \"/home/me/my fw/a.otp\" /w 1", "/f", "/home/me/my fw/a.otp", "/w 1"},
        {"/w 1 /f \"/home/me/my fw/a.otp\"", "/w", "1", "/f \"/home/me/my fw/a.otp\""},
        {"/f /b.otp /m QX48C10", "/f", "/b.otp", "/m QX48C10"},
        {"/f /bin/a.otp /K SOP8-ICP 3V", "/K", "SOP8-ICP 3V", "/f /bin/a.otp"},
        {"/w1 /f a.otp", "/W", "1", "/f a.otp"},
        {"/M qx48c10 /F a b.mtp", "/F", "a b.mtp", "/M qx48c10"},
        {"  /k DIP16 3V  ", "/K", "DIP16 3V", ""},
        {"/b 1", "/K", "", "/b 1"},
        {"/F", "/F", "", ""},
    };
    // One switch and its value are taken out of the text and the rest is returned, so a command
    // can take its switches in any order. The rest keeps its quotes, or a path with a blank would
    // fall apart when the next switch is taken.
    for (const auto& c : cases) {
        const SwitchValue v = TakeSwitchValue(c.text, c.name);
        EXPECT_EQ(v.value, c.value) << c.text;
        EXPECT_EQ(v.rest, c.rest) << c.text;
    }
    // A quoted path is one value even with two names in it; two words are two names.
    EXPECT_EQ(TakeSwitchValue("/f \"a b.mtp\" /w 1", "/f").words, std::vector<std::string>{"a b.mtp"});
    // As one value this is "a.mtp b.mtp", which could also be a single name with a blank; only the
    // word list tells the two apart.
    EXPECT_EQ(TakeSwitchValue("/F a.mtp b.mtp", "/f").words, (std::vector<std::string>{"a.mtp", "b.mtp"}));
    for (auto [in, out] : {std::pair{0, 1}, {1, 0}, {2, 2}, {3, 3}}) EXPECT_EQ(MapBuzzerSwitch(in), out);
}

TEST(CommandText, WriterNumbersCountFromOneUpToTheWritersOnLine) {
    // A missing switch and 0 both choose writer 1, but the choice is still checked against the
    // count: with no writer on line even 1 is refused. The 20-digit number doesn't fit in 64 bits
    // and must still fail as out of range, not wrap round to a valid writer.
    const struct {
        const char* text;
        int online;
        int number;  // 0: refused
        const char* rest;
        const char* message;
    } cases[] = {
        {"/f a.mtp", 2, 1, "/f a.mtp", ""},
        {"/f a.mtp /w 0", 2, 1, "/f a.mtp", ""},
        {"/f a.mtp /W 2", 2, 2, "/f a.mtp", ""},
        {"/f /work/fw/a.mtp /w 2", 2, 2, "/f /work/fw/a.mtp", ""},
        {"/f \"/work/my fw/a.mtp\" /w1", 2, 1, "/f \"/work/my fw/a.mtp\"", ""},
        {"/f /work/w/a.mtp", 2, 1, "/f /work/w/a.mtp", ""},
        {"/w 3", 2, 0, "", "Invalid writer number ! (On-Line Writer Numbers: 1~2)"},
        {"/w x", 2, 0, "", "Invalid writer number !"},
        {"/w 99999999999999999999", 2, 0, "", "Invalid writer number ! (On-Line Writer Numbers: 1~2)"},
        {"", 0, 0, "", "Invalid writer number ! (On-Line Writer Numbers: 1~0)"},
    };
    for (const auto& c : cases) {
        std::string text = c.text, message;
        int n = 0;
        EXPECT_EQ(ParseWriterNumber(&text, c.online, &n, &message), c.number != 0) << c.text;
        if (c.number) {
            EXPECT_EQ(n, c.number) << c.text;
            EXPECT_EQ(text, c.rest) << c.text;
        }
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST(CommandText, OperationRangesFollowTheChipsRules) {
    // The kind decides what may be erased: kind 3 only whole pages of 256 words, kind 1 nothing,
    // except that voiceOtp, with a voice area and alternateData set, can erase its voice area
    // alone.
    programming::IcInfoRecord flash = Chip(2, 0x400, 8, 0x40, 0), page = Chip(3, 0x400, 8, 0, 0),
                              voiceOtp = Chip(1, 0x400, 8, 0, 0x20000), otp = Chip(1, 0x400, 8, 0, 0);
    voiceOtp.alternateData = true;
    // Range ends are inclusive: 0-FFh is 256 words, four units of 40h, and 0-1FFh is two pages.
    // Hexadecimal needs a trailing h or a leading 0x, so "0-FF" is refused, while "16-255" is read
    // as decimal and fails only at the page rule. For voice, 0-FFFFh is one full block of 10000h
    // bytes.
    const struct {
        const programming::IcInfoRecord* ic;
        int operation;
        const char* text;
        uint32_t unit;
        const char* message;  // "": taken
        const char* left;
    } cases[] = {
        {&flash, kCmdProgram, "/p Program=0-FFh", 0x40, "", ""},
        {&flash, kCmdProgram, "/p Program=10h-FFh", 0x40,
         "The specified Program ROM start address or range must be the multiple of 40h words", ""},
        {&flash, kCmdProgram, "/p Option=0-3", 0, "Option ROM doesn't support partial programming !", ""},
        {&flash, kCmdProgram, "/p Data=0-3", 0, "Data ROM doesn't support partial programming !", ""},
        {&flash, kCmdProgram, "/p Voice", 0, "The MCU type in writer has no Voice ROM ! (MCU:QX48C10)", ""},
        {&flash, kCmdProgram, "/p Program=0-400h", 0, "Specified range is invalid ! (it must between 0h ~ 3FFh)", ""},
        {&flash, kCmdProgram, "/p Program=20h-10h", 0, "Specified range is invalid ! (it must between 0h ~ 3FFh)", ""},
        {&flash, kCmdProgram, "/p Program=-10", 0, "Invalid range definition !", ""},
        {&flash, kCmdProgram, "/p Program=0-FF", 0, "Invalid range definition !", ""},
        {&flash, kCmdProgram, "/p Program=0-", 0, "Invalid range definition !", ""},
        {&flash, kCmdProgram, "/p Flash", 0, "Error ROM type !", ""},
        {&flash, kCmdProgram, "/p Program,Option /w 2", 0, "", "/w 2"},
        {&flash, kCmdVerify, "/w 2 /v", 0, "", "/w 2"},
        {&flash, kCmdLock, "/l Option", 0, "Option ROM can't be locked !", ""},
        {&page, kCmdErase, "/e Program=0-1FFh", 0, "", ""},
        {&page, kCmdErase, "/e Program=0x0-0xFF", 0, "", ""},
        {&page, kCmdErase, "/e Program=16-255", 0,
         "This MCU can only support page erase (start address and range must be the multiple of 256 words) !", ""},
        {&otp, kCmdErase, "/e", 0, "This MCU can't support Erase !", "/e"},
        {&voiceOtp, kCmdErase, "/e Program", 0, "This MCU only support Voice ROM erase !", ""},
        {&voiceOtp, kCmdErase, "/e Voice=0-FFFFh", 0, "", ""},
        {&voiceOtp, kCmdErase, "/e Voice=0-FFFh", 0,
         "The specified Voice ROM start address or range must be the multiple of 10000h bytes", ""},
        {nullptr, kCmdProgram, "/p", 0, "Please download file firstly!", "/p"},
    };
    for (const auto& c : cases) {
        std::string text = c.text, message;
        OperationRange r;
        EXPECT_EQ(ParseOperationRange(c.ic, c.operation, &text, &r, c.unit, &message), *c.message == 0) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        // The remaining text is compared only for rows whose range is taken.
        if (!*c.message) {
            EXPECT_EQ(text, c.left) << c.text;
        }
    }
    // No switch: the whole chip, the text untouched; the areas a whole-chip run takes.
    std::string text = "/w 2";
    OperationRange r;
    std::string message;
    ASSERT_TRUE(ParseOperationRange(&flash, kCmdErase, &text, &r, 0, &message));
    EXPECT_TRUE(r.wholeChip);
    EXPECT_EQ(text, "/w 2");
    // Without a switch the parser reports wholeChip, and SelectWholeAreas then marks the areas
    // this operation may touch, in the order program, option, data, voice. The end is the last
    // address, 0x400 - 1.
    SelectWholeAreas(flash, kCmdLock, &r);
    EXPECT_TRUE(r.areas[0].selected && r.areas[2].selected);
    EXPECT_FALSE(r.areas[1].selected) << "the option area is never locked";
    EXPECT_EQ(r.areas[0].end, 0x3FFu);
    OperationRange v;
    SelectWholeAreas(voiceOtp, kCmdErase, &v);
    EXPECT_FALSE(v.areas[0].selected);
    EXPECT_TRUE(v.areas[3].selected);
}

TEST(CommandText, ALockRangeMustCoverWholeLockSections) {
    programming::IcInfoRecord ic = Chip(2, 0x2000, 8, 0x40, 0);
    ic.codeLockWord = 3;
    ic.codeLockMask = 0x81;
    ic.dataLockWord = 40;  // beyond the map: nothing
    ic.dataLockMask = 0x01;
    // A section is an option word, a bit in it, and the first and last page of 256 words. So {1,
    // 1, 4, 7} covers 400h-7FFh and sets 0x02 in map byte 2, and {17, 2, 8, 0x1F} covers
    // 800h-1FFFh and sets 0x04 in byte 34.
    ic.lockSections = {{1, 0, 0, 3}, {1, 1, 4, 7}, {17, 2, 8, 0x1F}};
    // A whole program area uses the chip's code lock word, not the sections: word 3 is map byte 6,
    // which gets 0x81. A partial range must end on section borders, and the message offers the
    // range widened to them: 4FFh lies in pages 4 to 7, so 0-4FFh becomes 0h-7FFh.
    const struct {
        const char* text;
        const char* message;
        std::vector<std::pair<size_t, uint8_t>> bits;
    } cases[] = {
        {"Program", "", {{6, 0x81}}},
        {"Program=0-3FFh", "", {{2, 0x01}}},
        {"Program=400h-1FFFh", "", {{2, 0x02}, {34, 0x04}}},
        {"Program=100h-3FFh", "Valid partial lock range for specified range is 0h-3FFh", {}},
        {"Program=0-4FFh", "Valid partial lock range for specified range is 0h-7FFh", {}},
        {"Data", "", {}},
    };
    for (const auto& c : cases) {
        OperationRange r;
        std::string message;
        ASSERT_TRUE(ParseRangeList(&ic, c.text, &r, &message)) << c.text << message;
        std::array<uint8_t, 64> map{};
        EXPECT_EQ(BuildPartialLockMap(ic, r, &map, &message), *c.message == 0) << c.text;
        if (*c.message) {
            EXPECT_EQ(message, c.message);
            continue;
        }
        // Comparing the whole map also catches bits set outside the listed bytes.
        std::array<uint8_t, 64> want{};
        for (auto [at, bits] : c.bits) want[at] = bits;
        EXPECT_EQ(map, want) << c.text;
    }
}

TEST(CommandText, RomWritesAreLittleEndianFromTheLastDigits) {
    const programming::IcInfoRecord ic = Chip(2, 0x400, 8, 0x40, 0), noData = Chip(2, 0x400, 8, 0, 0);
    // Sixteen words are 64 hexadecimal digits, so 65 is one too many. The string must outlive the
    // table below, which keeps only a pointer to its characters.
    const std::string tooLong = "/p program=0:" + std::string(65, '1') + "h";
    // Digits are paired from the right, so ABCh gives BC, then 0A. The program value is filled
    // with zeros to 8 bytes, four words, in step with the rule that its address is a multiple of
    // 4; the data value isn't filled. Start 400h is itself outside, whereas 3Ch is inside the data
    // area and its 7 bytes run to 42h, past 3Fh, so the message differs.
    const struct {
        const programming::IcInfoRecord* ic;
        const char* text;
        const char* message;
        int area;
        uint32_t address;
        std::vector<uint8_t> bytes;
        const char* rest;
    } cases[] = {
        {&ic, "/p program=4:1234h", "", 0, 4, {0x34, 0x12, 0, 0, 0, 0, 0, 0}, ""},
        {&ic, "/p Data=0x10:ABCh /x", "", 2, 0x10, {0xBC, 0x0A}, "/x"},
        {&ic, "/p program=2:1234h", "The start address must be the multiple of 4 !", 0, 0, {}, ""},
        {&ic, "/p option=0:12h", "Error ROM type or specified ROM type is not supported !", 0, 0, {}, ""},
        {&noData, "/p data=0:12h", "The MCU type in writer has no Data ROM !", 0, 0, {}, ""},
        {&ic, "/p program=4:1234", "The specified value must be hexadecimal !", 0, 0, {}, ""},
        {&ic, "/p program=4:12g4h", "The specified value must be hexadecimal !", 0, 0, {}, ""},
        {&ic, "/p program=4:", "The specified start address or the value is error !", 0, 0, {}, ""},
        {&ic, "/p program=400h:1h", "The specified range is invalid (it must between 0h ~ 3FFh)", 0, 0, {}, ""},
        {&ic, "/p data=3Ch:11223344556677h", "The specified data is out of ROM range", 0, 0, {}, ""},
        {&ic, tooLong.c_str(),
         "The specified value must be less than 16-words length !", 0, 0, {}, ""},
    };
    for (const auto& c : cases) {
        RomWrite w;
        std::string message;
        EXPECT_EQ(ParseRomWrite(c.ic, c.text, &w, &message), *c.message == 0) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        if (*c.message) continue;
        EXPECT_EQ(w.area, c.area);
        EXPECT_EQ(w.address, c.address);
        EXPECT_EQ(w.bytes, c.bytes) << c.text;
        EXPECT_EQ(w.rest, c.rest);
    }
}

TEST(CommandText, TheChecksumReportLineByBodyClass) {
    std::vector<uint8_t> option(64, 0);
    // The position is a byte offset, so word n goes to 2 * n.
    auto put = [&](size_t at, unsigned w) {
        option[at] = uint8_t(w);
        option[at + 1] = uint8_t(w >> 8);
    };
    EXPECT_EQ(ChecksumReportLine(20, option), "This function of this IC is not supported in the command line ye");
    option[2] = 0x34, option[4] = 0x12, option[6] = 0x07;
    EXPECT_EQ(ChecksumReportLine(16, option), "Type=3;Checksum=1234H;VerifyCode=N/A\r\n");
    option.assign(64, 0);
    // Checksum 0xFFFF and verify code 0xFFFF: no checksum.
    put(40, 0x0300), put(42, 0x3F00), put(44, 0x3F00), put(46, 0x3F00), put(48, 0x3F00), put(50, 0x3F00);
    EXPECT_EQ(ChecksumReportLine(1, option), "no checksum");
    // Type 1, checksum 8001H, verify code 1001H, no identity.
    option.assign(64, 0);
    // Bits 8 to 13 of words 20 to 25 are joined from the top into 4 bits of type, 16 of checksum
    // and 16 of verify code. Word 20 holds 000110: type 1, then checksum bits 10. Word 23 holds
    // 010001: 01 ends the checksum, 0001 starts the verify code, and word 25 ends that with
    // 000001. The result is 8001H and 1001H.
    put(40, 0x0600), put(46, 0x1100), put(50, 0x0100);
    EXPECT_EQ(ChecksumReportLine(1, option), "Type=1;Checksum=8001H;VerifyCode=1001H\r\n");
    // An identity of three characters "ABC" (0x414243 in four 6-bit fields).
    put(52, 0x1000), put(54, 0x1400), put(56, 0x0900), put(58, 0x0300);
    // Words 26 to 29 hold 0x10, 0x14, 0x09 and 0x03, again in bits 8 to 13. The checksum words are
    // still in place, so only the end of the line changes.
    EXPECT_EQ(ChecksumReportLine(1, option), "Type=1;Checksum=8001H;VerifyCode=1001H;Identify=ABC\r\n");
    // Small bytes are a firmware number.
    put(52, 0x0000), put(54, 0x1000), put(56, 0x0800), put(58, 0x0300);
    // The fields 0x00, 0x10, 0x08 and 0x03 join to 0x010203, whose bytes 1, 2 and 3 are printed as
    // digits.
    EXPECT_EQ(ChecksumReportLine(1, option), "Type=1;Checksum=8001H;VerifyCode=1001H;FW=FW: 123\r\n");
}

TEST(CommandText, WindowCommandWordsByType) {
    // The type decides how the words are read. Type 1 takes an address and up to three numbers,
    // type 3 two numbers, type 4 three, type 5 an address alone and type 2 nothing. For types 1, 4
    // and 5 what is left is the file name, inner blanks included, so it needs no quotes; type 3
    // drops its extra word. Numbers not given stay 0. 140737488355328 is 2 to the power of 47, so
    // the address needs 64 bits.
    const struct {
        int type;
        const char* text;
        uint64_t address;
        std::array<uint32_t, 3> numbers;
        const char* file;
    } cases[] = {
        {1, "140737488355328 0x40 3 8 /tmp/a b.mtp", 140737488355328ull, {0x40, 3, 8}, "/tmp/a b.mtp"},
        {1, "7FFF00001000h 64 2", 0x7FFF00001000ull, {64, 2, 0}, ""},
        {3, "12 1 extra", 0, {12, 1, 0}, ""},
        {4, "6 8 1  voice.mtp ", 0, {6, 8, 1}, "voice.mtp"},
        {5, "0x10 p.mtp", 0x10, {0, 0, 0}, "p.mtp"},
        {2, "anything", 0, {0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        const WindowCommandText w = ReadWindowCommandText(c.type, c.text);
        EXPECT_EQ(w.address, c.address) << c.text;
        EXPECT_EQ((std::array<uint32_t, 3>{w.numbers[0], w.numbers[1], w.numbers[2]}), c.numbers) << c.text;
        EXPECT_EQ(w.file, c.file) << c.text;
    }
}

}  // namespace
}  // namespace burnstation
