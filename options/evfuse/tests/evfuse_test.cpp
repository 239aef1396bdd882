// The EV option converter: the clock, the program-file reader and the option files it writes.
#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "evfuse/evfuse.h"
#include "evfuse/setfreq.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// Expected values by division: 24,000,000 / 6 is 4,000,000 and gives register 5, and 21,477,200 /
// 4 is 5,369,300 and gives register 3 with source 1. For 5,000,000 the nearest is 4,800,000, so
// only flag 2 remains. At 32,768 the crystal is exact while the dividers miss by some hertz.
TEST(EvClock, BaseClockDividerOrCrystal) {
    struct Case {
        int64_t hertz;
        uint16_t reg;
        uint8_t source, flag;
    } cases[] = {
        {4000000, 5, 0, 0},
        {8000000, 2, 0, 0},
        {5369300, 3, 1, 0},  // the second base, exactly
        {32768, 0, 0, 1},
        {5000000, 0, 0, 2},  // neither base reaches it
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        evfuse::EvClock k = evfuse::ComputeEvClock(c.hertz);
        EXPECT_EQ(k.reg, c.reg) << c.hertz;
        EXPECT_EQ(k.source, c.source) << c.hertz;
        EXPECT_EQ(k.flag, c.flag) << c.hertz;
    }
}

// Writes the low byte first, over bytes that must already exist; the string is not extended.
void Put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A program file of `chip` with the given option bytes and option texts after the header.
std::string Cod(const std::string& chip, const std::string& optionBytes, const std::string& texts) {
    // The header fills 256 bytes, so what follows it begins at offset 0x100.
    std::string b(256, '\0');
    b[0] = 'C', b[1] = 'D';
    // Overwrites as many bytes as the name has, which keeps the header's size and leaves zeros
    // behind the name. Names must stay within 14 bytes to keep clear of the directory offset at
    // 20.
    b.replace(6, chip.size(), chip);
    Put16(b, 20, 0x20);
    size_t at = 0x20;
    // Appends one directory entry of ten bytes: the kind in two, the length in four and the offset
    // in four.
    auto entry = [&](uint16_t type, uint32_t length, uint32_t offset) {
        Put16(b, at, type);
        Put32(b, at + 2, length);
        Put32(b, at + 6, offset);
        at += 10;
    };
    // The program's 0x800 bytes are not in the file that is built; ReadCod takes only their place
    // and size, so the file still reads without error.
    entry(0xB0, 0x800, 0x100);
    // Without option bytes the entry is left out altogether, which is how a case gets a file that
    // lacks them.
    if (!optionBytes.empty()) entry(0xB2, static_cast<uint32_t>(optionBytes.size()), 256);
    // The texts follow the option bytes directly: with one option byte they start at 257.
    entry(0xBA, static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(256 + optionBytes.size()));
    // The end of the directory is known only after the last entry; three entries end at 0x20 + 30
    // = 0x3E.
    Put16(b, 2, static_cast<uint32_t>(at));
    return b + optionBytes + texts;
}

TEST(CodReader, RecordsAndFaults) {
    std::string sample = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/cod/QX48C10.cod");
    evfuse::CodOptions cod;
    ASSERT_EQ(evfuse::ReadCod(sample, &cod), evfuse::CodError::None);
    EXPECT_EQ(cod.chip, "QX48C10");
    EXPECT_EQ(cod.registers.size(), 2u);
    EXPECT_EQ(cod.optionBytes.size(), 16u);

    std::string good = Cod("QXV", "\x01", "");
    std::string badMagic = good, shortDir = good, outside = good;
    badMagic[0] = 'X';
    // The second entry starts ten bytes after 0x20, and its length field two bytes further on. The
    // file has 257 bytes, so at offset 256 just one byte is left for a length of 1000.
    Put32(outside, 0x2A + 2, 1000);  // the option bytes' length runs past the end
    struct Case {
        const char* what;
        std::string bytes;
        evfuse::CodError error;
    } cases[] = {
        {"good", good, evfuse::CodError::None},
        {"short header", good.substr(0, 100), evfuse::CodError::Corrupt},
        {"magic", badMagic, evfuse::CodError::Corrupt},
        {"option bytes outside", outside, evfuse::CodError::Corrupt},
        {"no option bytes", Cod("QXV", "", ""), evfuse::CodError::CorruptCfg},
    };
    // A new CodOptions per case, since ReadCod adds to the one it is given and a leftover option
    // byte would hide the missing record.
    for (const Case& c : cases) {
        evfuse::CodOptions o;
        EXPECT_EQ(evfuse::ReadCod(c.bytes, &o), c.error) << c.what;
    }
}

// The payload of the n-th record of a type, or "" when there is none.
std::string RecordPayload(const std::string& b, uint8_t type, int n = 0) {
    for (size_t at = 0; at + 3 <= b.size();) {
        size_t len = static_cast<uint8_t>(b[at + 1]) | static_cast<uint8_t>(b[at + 2]) << 8;
        // The length includes the checksum, hence len - 1. The count n goes down only on records
        // of the wanted type.
        if (static_cast<uint8_t>(b[at]) == type && n-- == 0) return b.substr(at + 3, len - 1);
        uint8_t sum = 0;
        // All bytes of a record, checksum included, must add up to 0 modulo 256.
        for (size_t i = at; i < at + 3 + len && i < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
        EXPECT_EQ(sum, 0) << "record at " << at;
        at += 3 + len;
    }
    return "";
}

// Runs the built module through its exported function, with a chip file in a temporary directory
// that QXCFG points to.
class Evfuse : public ::testing::Test {
protected:
    void SetUp() override {
        plat::LoadOptions opt;
        opt.ownDir = BL_BIN_DIR;
        ASSERT_TRUE(lib_.Load("evfuse.dll", opt)) << lib_.error().text();
        run_ = lib_.Symbol<int (*)(const char*, const char*)>("Evfuse");
        ASSERT_TRUE(run_);
        // The option WDT is bit 0 of the option byte and bit 2 of the register's byte 2, where
        // chip value 1 maps to 4. The register has 14 data bytes, and the last one, 0xF8, shows
        // whether the clock flags leave the upper bits alone.
        dir_.Write("chips/QXV.cfg",
                   chipdata::EncodeCfgBytes(
                       "[version] 1.0, 4\n[body]\n'QXV', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                       "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"
                       "[misc]\n'SysFreq', NON_TYPEIN_MODE, 0, 2, 'System frequency'\n'4000KHz'\n'8000KHz'\n"
                       "[ev_chip]\n'QXV core', 00H, 80H, 1, 0\n"
                       "OPTION_CODE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0F8H\n"
                       "'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n"));
        cfg_.emplace("QXCFG", (dir_ / "chips").c_str());
    }
    // Members are destroyed in reverse order: the environment setting goes first, then the
    // directory, and the module last.
    plat::Module lib_;
    int (*run_)(const char*, const char*) = nullptr;
    bltest::TempDir dir_;
    // Optional, so that SetUp can fill it once the directory exists and a test can drop it early.
    std::optional<bltest::ScopedEnv> cfg_;
};

// Option byte 1 selects 'Enable', which sets byte 2 to 4. The clock comes from the text: 4000KHz
// divides the first base by 6 and gives 5, 8000KHz divides it by 3 and gives 2.
TEST_F(Evfuse, RegistersFromTheChipOptionsAndTheClock) {
    struct Case {
        std::string texts;
        uint8_t wdtByte, reg, flagsByte;
    } cases[] = {
        {std::string("\x0fSysFreq=4000KHz"), 4, 5, 0xF8},
        {std::string("\x0fSysFreq=8000KHz"), 4, 2, 0xF8},
    };
    for (const Case& c : cases) {
        std::string cod = dir_.Write("p.cod", Cod("QXV", "\x01", c.texts));
        std::string opt = dir_ / "p.opt";
        ASSERT_EQ(run_(cod.c_str(), opt.c_str()), 1);
        std::string b = dir_.Read(opt);
        // The explicit sizes are needed because the payloads contain zero bytes, at which a plain
        // literal would end.
        EXPECT_EQ(RecordPayload(b, 0x88, 0), std::string("\0\0\x10VO-DURODU   1.00", 19));
        EXPECT_EQ(RecordPayload(b, 0x88, 1), std::string("\0\x01\x03QXV", 6));
        // Option offset 0x100 in four bytes, a count of 1 in two, then the option byte itself.
        EXPECT_EQ(RecordPayload(b, 0x50), std::string("\0\x01\0\0\x01\0\x01", 7));
        EXPECT_EQ(RecordPayload(b, 0x62), c.texts);
        std::string ev = RecordPayload(b, 0x60);
        // Eleven bytes of head and sizes come before the 14 data bytes, so data byte k is found at
        // ev[11 + k].
        ASSERT_EQ(ev.size(), 11u + 14u);
        EXPECT_EQ(ev.substr(0, 3), std::string("\0\x80\x01", 3));
        EXPECT_EQ(static_cast<uint8_t>(ev[11 + 2]), c.wdtByte);
        EXPECT_EQ(static_cast<uint8_t>(ev[11 + 11]), c.reg);
        // Stays 0xF8 only if the upper bits are kept and the clock is internal; an external clock
        // would give 0xFC.
        EXPECT_EQ(static_cast<uint8_t>(ev[11 + 13]), c.flagsByte);
    }
}

// The texts are written from the model and not copied. "pa2,PA1" matches regardless of case and
// comes out as PA1,PA2, and an empty text yields the default PA0. This chip has neither an EV
// register nor a SysFreq entry, and the conversion succeeds all the same.
TEST_F(Evfuse, EveryValueOfAMultipleChoiceEntryIsWritten) {
    dir_.Write("chips/QXM.cfg",
               chipdata::EncodeCfgBytes("[version] 1.0, 4\n[body]\n'QXM', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                                        "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"
                                        "[misc]\n'PINS', MULTIPLE_MODE, 0, 3, 'Wake-up pins'\n'PA0'\n'PA1'\n'PA2'\n"));
    struct Case {
        std::string texts, written;
    } cases[] = {
        {std::string("\x0cPINS=PA0,PA2"), std::string("\x0cPINS=PA0,PA2")},
        {std::string("\x0cPINS=pa2,PA1"), std::string("\x0cPINS=PA1,PA2")},  // in the chip's order
        {std::string("\x08PINS=PA1"), std::string("\x08PINS=PA1")},
        {"", std::string("\x08PINS=PA0")},  // none named: the chip's default
    };
    for (const Case& c : cases) {
        std::string cod = dir_.Write("m.cod", Cod("QXM", "\x01", c.texts));
        std::string opt = dir_ / "m.opt";
        ASSERT_EQ(run_(cod.c_str(), opt.c_str()), 1) << c.texts;
        EXPECT_EQ(RecordPayload(dir_.Read(opt), 0x62), c.written) << c.texts;
    }
}

TEST_F(Evfuse, NumberedPinsAreNamedByTheirBit) {
    // Pins 2 and 3 on the chip, only pin 3 in the EV register: each EV pin takes the chip pin of
    // its own bit.
    dir_.Write("chips/QXN.cfg",
               chipdata::EncodeCfgBytes("[version] 1.0, 4\n[body]\n'QXN', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                                        "'PA%0', 0, 0Ch, io_item, 2, 'p'\n0, 'In'\n1, 'Out'\n"
                                        "[ev_chip]\n'QXN core', 00H, 80H, 1, 0\n"
                                        "OPTION_CODE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                                        "'PA%0', 2, 8, io_item, 2\n0, 0\n1, 1\n"));
    // Option byte 0x08 sets pin 3 alone and gives 8 in the register. 0x04 sets pin 2, which has no
    // EV field, so the register stays 0. With 0x0C both are set and only pin 3 shows.
    struct Case {
        std::string optionByte;
        uint8_t evByte2;
    } cases[] = {{"\x08", 8}, {"\x04", 0}, {"\x0c", 8}};
    for (const Case& c : cases) {
        std::string cod = dir_.Write("n.cod", Cod("QXN", c.optionByte, ""));
        std::string opt = dir_ / "n.opt";
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(run_(cod.c_str(), opt.c_str()), 1);
        // A box here would mean that an EV pin found no chip option of its name or no pair for its
        // value.
        EXPECT_EQ(::testing::internal::GetCapturedStderr().find("MessageBox:"), std::string::npos);
        std::string ev = RecordPayload(dir_.Read(opt), 0x60);
        ASSERT_EQ(ev.size(), 11u + 14u);
        EXPECT_EQ(static_cast<uint8_t>(ev[11 + 2]), c.evByte2) << int(c.optionByte[0]);
    }
}

// The call answers 1 in each case, boxes or not. Data byte 2 tells how far the mapping got: it is
// 4 when WDT was carried as 'Enable', and 0 when it fell back to the first selection or was not
// reached.
TEST_F(Evfuse, SelectionsAndFieldsThatCannotBeCarriedAreToldAndTheFileIsWritten) {
    // Rewrites the same chip file for each case, with the case's EV fields at the end. WDT has
    // mask 3 but only the values 0 and 1, so option byte 3 matches no selection.
    auto chip = [&](const std::string& evItems) {
        dir_.Write("chips/QXW.cfg",
                   chipdata::EncodeCfgBytes(
                       "[version] 1.0, 4\n[body]\n'QXW', 0, 10h\n'option', 10h, 1\nOPTION_CODE = 0\n"
                       "'WDT', 0, 3, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"
                       "[misc]\n'SysFreq', NON_TYPEIN_MODE, 0, 2, 'System frequency'\n'4000KHz'\n'8000KHz'\n"
                       "[ev_chip]\n'QXW core', 00H, 80H, 1, 0\n"
                       "OPTION_CODE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0F8H\n" +
                       evItems));
    };
    // With 1234KHz the options are already applied when the text fails, so WDT still arrives as 4.
    // The LVR field comes before WDT and stops the mapping there, which leaves byte 2 at 0
    // although WDT is enabled. In the last case the only pair is for chip value 0, while the
    // option has 1.
    struct Case {
        const char* what;
        std::string evItems, optionBytes, texts;
        std::vector<std::string> boxes;
        uint8_t evByte2;  // data byte 2 of the EV register
    } cases[] = {
        {"all carried", "'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n", "\x01", "\x0fSysFreq=4000KHz", {}, 4},
        // Bits no selection has: the rest keeps the chip's defaults, the EV field its pair for them.
        {"option bits", "'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n", "\x03", "", {"Corrupted .COD file."}, 0},
        {"option text", "'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n", "\x01", "\x0fSysFreq=1234KHz",
         {"Corrupted .COD file."}, 4},
        {"unknown misc entries are passed over", "'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n", "\x01",
         "\x05X=1KHz", {}, 4},
        {"no target option", "'LVR', 2, 4, non_io_item, 1\n4, 1\n'WDT', 2, 4, non_io_item, 2\n0, 0\n4, 1\n",
         "\x01", "", {"Cannot find the corespondent MCU Option for EV option LVR."}, 0},
        {"no pair for the value", "'WDT', 2, 4, non_io_item, 1\n4, 0\n", "\x01", "",
         {"Could not find a match of MCU option WDT value 1 for EV Option WDT"}, 0},
    };
    for (const Case& c : cases) {
        chip(c.evItems);
        std::string cod = dir_.Write("w.cod", Cod("QXW", c.optionBytes, c.texts));
        std::string opt = dir_ / "w.opt";
        // Removes the file of the case before, which could otherwise pass for this one's output.
        std::remove(opt.c_str());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_(cod.c_str(), opt.c_str()), 1) << c.what;
        std::string err = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> boxes;
        // Collects each box's text from behind the 11 characters of the marker to the end of the
        // line, so the order of the messages is compared as well.
        for (size_t at = err.find("MessageBox:"); at != std::string::npos; at = err.find("MessageBox:", at + 1))
            boxes.push_back(err.substr(at + 11, err.find('\n', at) - at - 11));
        EXPECT_EQ(boxes, c.boxes) << c.what;
        std::string ev = RecordPayload(dir_.Read(opt), 0x60);
        ASSERT_EQ(ev.size(), 11u + 14u) << c.what;
        EXPECT_EQ(static_cast<uint8_t>(ev[11 + 2]), c.evByte2) << c.what;
    }
}

TEST(SetFreqHeadless, AProcessWithoutWidgetsTakesTheInternalClock) {
    // With QXMSGBOX not asking for the log, the false has to come from the check for a
    // QApplication.
    bltest::ScopedEnv interactive("QXMSGBOX", nullptr);
    EXPECT_FALSE(evfuse::AskExternalClock());
}

// Three stages fail in turn: a file that does not exist, one with the right first letters but
// shorter than the header, and a readable one whose chip has no chip file.
TEST_F(Evfuse, FailuresAreToldAndAnswerZero) {
    ::testing::internal::CaptureStderr();
    std::string opt = dir_ / "x.opt";
    EXPECT_EQ(run_((dir_ / "none.cod").c_str(), opt.c_str()), 0);
    EXPECT_EQ(run_(dir_.Write("a.cod", "CD").c_str(), opt.c_str()), 0);
    EXPECT_EQ(run_(dir_.Write("b.cod", Cod("QX00NONE", "\x01", "")).c_str(), opt.c_str()), 0);
    std::string all = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(all.find("MessageBox:Unable to open .COD file."), std::string::npos) << all;
    EXPECT_NE(all.find("MessageBox:Corrupted .COD file."), std::string::npos) << all;
    EXPECT_NE(all.find("MessageBox:Open CFG file error"), std::string::npos) << all;
    // All three calls were given this path, so one check covers them.
    EXPECT_FALSE(plat::FileExists(opt));
}

// Apart from its first line the chip file is usable, so the refusal rests on the reader's fault
// count and not on a failed load.
TEST_F(Evfuse, ChipFileWithAFormatErrorMakesNoOptionFile) {
    dir_.Write("chips/QXF.cfg", chipdata::EncodeCfgBytes("junk before any section\n[version] 1.0, 4\n[body]\n'QXF', 0, 10h\n"
                                                         "'option', 10h, 1\nOPTION_CODE = 0\n"
                                                         "'WDT', 0, 1, non_io_item, 2, 'w'\n0, 'Disable'\n1, 'Enable'\n"));
    std::string opt = dir_ / "f.opt";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_(dir_.Write("f.cod", Cod("QXF", "\x01", "")).c_str(), opt.c_str()), 0);
    std::string all = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(all.find("MessageBox:CFG format error"), std::string::npos) << all;
    EXPECT_FALSE(plat::FileExists(opt));
}

TEST_F(Evfuse, ProgramFileWithEvRegistersNeedsNoChipFile) {
    // Takes the chip directory away before the call, so success shows that the program file's own
    // registers were enough.
    cfg_.reset();
    std::string opt = dir_ / "s.opt";
    ASSERT_EQ(run_((std::string(BL_SOURCE_DIR) + "/fuzz/corpus/cod/QX48C10.cod").c_str(), opt.c_str()), 1);
    std::string b = dir_.Read(opt);
    EXPECT_EQ(RecordPayload(b, 0x88, 1), std::string("\0\x01\x07QX48C10", 10));
    // Both version bytes are 0 because no chip model was loaded.
    EXPECT_EQ(RecordPayload(b, 0x88, 2), std::string("\0\x02\0\0", 4));
    EXPECT_NE(RecordPayload(b, 0x60, 1), "");
    // The sample has exactly two registers. This search finds no third and so runs through the
    // whole file, checking each record's sum.
    EXPECT_EQ(RecordPayload(b, 0x60, 2), "");
}

} // namespace
