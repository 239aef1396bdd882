// flashfeed's command line and its three downloads against a recording target.
#include "flashfeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "records/record.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

using namespace flashfeed;

namespace {

// A payload AppendRecord refuses shows up as a failed expectation in the test that built it.
// EXPECT is used because ASSERT returns without a value and would not compile in a function that
// returns a string.
std::string Rec(uint8_t type, std::string_view payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

// A 0x60 record: socket, id, version, six unused bytes, the count, the data.
std::string Ev(uint8_t socket, uint8_t id, uint8_t version, std::string_view data) {
    // The count goes in low byte first: the 0x80-byte blocks used below give 80 00. It is taken
    // from the data, so it agrees with the payload.
    std::string p{static_cast<char>(socket), static_cast<char>(id), static_cast<char>(version)};
    p += std::string(6, '\0');
    p += static_cast<char>(data.size() & 0xFF);
    p += static_cast<char>(data.size() >> 8);
    p += data;
    return Rec(0x60, p);
}

// Each string follows its own length byte, so "x" becomes 01 78. One byte holds the length, so a
// string may have at most 255 characters.
std::string Misc(std::initializer_list<std::string> strings) {
    std::string p;
    for (const std::string& s : strings) p += static_cast<char>(s.size()) + s;
    return Rec(0x62, p);
}

// Four zero bytes, then the count and the data. The high count byte is fixed at 0, so the mask may
// have at most 255 bytes.
std::string IcOption(std::string_view bytes) {
    std::string p(4, '\0');
    p += static_cast<char>(bytes.size()), p += '\0';
    return Rec(0x50, p + std::string(bytes));
}

// Type 48H with the counted name QCONFIG opens a valid option file. The Q is no hex digit, so it
// ends the \x07 escape without a split literal.
const std::string kHeader = Rec(0x48, "\x07QCONFIG");

// Records what the downloads ask; the option memories read back what was written unless told to
// answer otherwise.
struct FakeTarget : Target {
    bool simulation = false;
    // Core id 80H, then the four I/O boards. Socket n of an option file is checked against
    // ioBoard[n - 1], so socket 1 meets id 21H and socket 4 would meet 24H.
    hw::IceIdVersion id{0x80, 1, 0xA0, 1, {{0x21, 1}, {0x22, 1}, {0x23, 1}, {0x24, 1}}};
    // While corruptRead is not empty it is read back in place of what was written, which makes the
    // downloader's comparison fail.
    std::string resource, corruptRead;
    std::map<int, std::string> io;
    std::vector<std::string> calls;
    std::string code, standAlone, bodyOption;
    // Starts at a value that no frequency gives, so a clock set to 0 can be told from one never
    // set.
    float kHz = -1;
    uint16_t realId = 0x1234;
    uint8_t realVersion = 1;
    bool realOk = true;
    hw::ProgressCallback progress = nullptr;

    bool Simulation() const override { return simulation; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override { return *out = id, 1; }
    int32_t ReadIoType(int32_t board) override { return id.ioBoard[board].type; }
    // The length comes in 16-bit words, so twice as many bytes are kept. The progress calls happen
    // only while a callback is registered; for the six-byte image in TaskFile words is 3 and they
    // pass 2 and 1.
    int32_t DownloadCode(int32_t words, const char* image) override {
        code.assign(image, 2 * static_cast<size_t>(words));
        if (progress) progress(0, 1, words - 1, 0), progress(0, 0, words / 2, 0);
        return 1;
    }
    // The answer is padded with zeros or cut to n, so the caller's buffer is filled whole whatever
    // was written before.
    int32_t ReadResourceOption(int32_t n, char* b) override {
        std::string r = corruptRead.empty() ? resource : corruptRead;
        r.resize(static_cast<size_t>(n));
        std::memcpy(b, r.data(), r.size());
        return 1;
    }
    int32_t WriteResourceOption(int32_t n, const char* b) override { return resource.assign(b, n), 1; }
    int32_t WriteIoOption(int32_t board, int32_t n, const char* b) override { return io[board].assign(b, n), 1; }
    int32_t RegisterProgressCallback(int32_t, hw::ProgressCallback cb) override { return progress = cb, 1; }
    int32_t UnregisterProgressCallback() override { return progress = nullptr, 1; }
    // Reads 1024 bytes whatever the record held, so the downloader has to refuse a shorter block
    // before it calls this.
    int32_t StandAlone(const char* image) override { return standAlone.assign(image, 1024), 1; }
    bool UsbIceConnected() override { return true; }
    void SelectOptionPage(uint16_t) override {}
    // The id and version are filled in even when realOk is false; the caller has to go by the
    // result alone.
    bool ReadRealChipIdVer(uint16_t* i, uint8_t* v) override { return *i = realId, *v = realVersion, realOk; }
    void DownloadBodyOption(const char* data, int32_t length) override { bodyOption.assign(data, length); }
    void SetSysFreq(float f) override { kHz = f; }
};

class Downloads : public ::testing::Test {
protected:
    // Set in the constructor body, when out_ exists already although it is declared after
    // channel_. The channel has receiver 0, so its lines arrive here as text.
    Downloads() { channel_.SetDebugOutput([this](std::string_view s) { out_ += s; }); }
    // Writes the bytes as p.opt and downloads that. target_, args_ and out_ live on between calls
    // of one test, so a test that compares the whole output clears out_ first, and a corruptRead
    // or realId stays in force until changed.
    int Option(const std::string& bytes, int32_t kind = 0) {
        args_.path = dir_.Write("p.opt", bytes);
        return DownloadOption(target_, args_, kind, channel_);
    }
    bltest::TempDir dir_;
    FakeTarget target_;
    Args args_;
    toolchan::ToolChannel channel_{toolchan::Tool::Downloader, 0};
    std::string out_;
};

} // namespace

TEST(CommandLine, OptionsStandInTheirFixedPlaces) {
    Args a;
    ASSERT_TRUE(ParseCommandLine("/HIDE=0001A2B3 /OID=00000000 /CHKDLL=0 /MCU=QX48C10 \"/w/demo.tsk\"", &a));
    EXPECT_EQ(a.receiver, 0x0001A2B3u);
    EXPECT_EQ(a.kindOverride, -1);
    EXPECT_EQ(a.mcu, "QX48C10");
    EXPECT_EQ(a.path, "/w/demo.tsk");

    // The same Args serves each call, so these checks also show that a parse starts from the
    // defaults: receiver held 1A2B3H after the first call and must be 0 now.
    ASSERT_TRUE(ParseCommandLine("/2 /HIDE=0001A2B3 \"a b.tsk\"", &a));
    EXPECT_EQ(a.kindOverride, 1);
    EXPECT_EQ(a.receiver, 0u) << "the kind word leaves /HIDE= off the first character";
    EXPECT_EQ(a.path, "a b.tsk");
    ASSERT_TRUE(ParseCommandLine("  -3 \"x.opt\"", &a));
    EXPECT_EQ(a.kindOverride, 2);
    ASSERT_TRUE(ParseCommandLine("/HIDE=0001A2B3 /CHKDLL=1 /MCU=QX66X50 \"x.opt\"", &a));
    EXPECT_EQ(a.chipModule, 0) << "without /OID= the next option is looked for one place further on";
    EXPECT_EQ(a.mcu, "");
    // The second space moves /CHKDLL= one character on, to the place where it is looked for when
    // /OID= is left out.
    ASSERT_TRUE(ParseCommandLine("/HIDE=0001A2B3  /CHKDLL=1 /MCU=QX66X50 \"x.opt\"", &a));
    EXPECT_EQ(a.chipModule, 1);
    EXPECT_EQ(a.mcu, "QX66X50");

    // In turn: nothing, no quotes, a single quote, a receiver and then an /OID= value shorter than
    // the eight digits accepted above, a /CHKDLL= value that is no digit, and a chip name with no
    // space before the quote.
    for (const char* bad : {"", "x.tsk", "\"x.tsk", "/HIDE=12 \"x.tsk\"", "/HIDE=0001A2B3 /OID=12 \"x.tsk\"",
                            "/HIDE=0001A2B3 /OID=00000000 /CHKDLL=x \"x.tsk\"",
                            "/HIDE=0001A2B3 /OID=00000000 /CHKDLL=0 /MCU=QX48C10\"x.tsk\""})
        EXPECT_FALSE(ParseCommandLine(bad, &a)) << bad;
}

// Codes count from 0 and the printed numbers from 1001: kFileMark is 30 and prints as 1031,
// kNoIoOption is 12 and prints as 1013. Of these four texts only the open error takes the path.
TEST(Messages, ErrorLinesCarryTheirNumber) {
    EXPECT_EQ(ErrorLine(kFileMark, "a.tsk"), "Error(D1031) : Unable to get file mark");
    EXPECT_EQ(ErrorLine(kOpenError, "a.tsk"), "Error(D1002) : 'a.tsk' open error");
    EXPECT_EQ(ErrorLine(kNoIoOption, "a.opt"), "Error(D1013) : IO EV option not found");
    EXPECT_EQ(ErrorLine(kInvalidFileType, "a.bot"), "Error(D1005) : Invalid file type");
}

TEST_F(Downloads, TaskFile) {
    std::string image = "\x01\x02\x03\x04\x05\x06";
    // The header is 32 bytes: mark (2), version (6), start address (4), size in bytes (4), chip
    // name (16). The address 20H is therefore the offset just behind the header. The explicit
    // lengths keep the zero bytes, at which a plain literal would end.
    std::string header = std::string("QL") + "1.00  " + std::string("\x20\0\0\0", 4) + std::string("\x06\0\0\0", 4) +
                         std::string("QX48C10\0\0\0\0\0\0\0\0\0", 16);
    std::string tsk = dir_.Write("a.tsk", header + image + "trailer");
    // kOk is -1, because 0 is itself a failure, kNoBinaryRecord; a test for zero or for truth
    // would misread the result.
    EXPECT_EQ(DownloadTask(target_, tsk, channel_), kOk);
    // The size field says 6, so the trailing text after the image is not sent.
    EXPECT_EQ(target_.code, image);
    EXPECT_EQ(target_.progress, nullptr) << "the callback is dropped again";
    EXPECT_EQ(out_, "Download " + tsk + " ...\nDownload " + tsk + " 66% ...\r\n");

    // Each cut falls inside one field, and the code names that field: 5 bytes end in the version
    // (2 to 7), 10 in the address (8 to 11), 14 in the size (12 to 15) and 20 in the name (16 to
    // 31). The last case has a whole header but 2 of the 6 image bytes.
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {
        {"XL" + header.substr(2) + image, kFileMark}, {header.substr(0, 5), kVersion}, {header.substr(0, 10), kStartAddress},
        {header.substr(0, 14), kRomSize},           {header.substr(0, 20), kBodyName},  {header + "\x01\x02", kBinaryData},
    };
    for (const Case& c : cases) EXPECT_EQ(DownloadTask(target_, dir_.Write("b.tsk", c.bytes), channel_), c.code);
    EXPECT_EQ(DownloadTask(target_, dir_ / "none.tsk", channel_), kOpenError);
}

TEST_F(Downloads, BotFile) {
    std::string block(1024, '\x5A');
    // The literal is split because B is a hex digit: written together, \x07B would be read as one
    // escape.
    std::string head = Rec(0x4E, "\x07" "BOT.EXE");
    // The 88H record between the header and the 64H block is passed over.
    EXPECT_EQ(DownloadBot(target_, dir_.Write("a.bot", head + Rec(0x88, "xx") + Rec(0x64, block))), kOk);
    EXPECT_EQ(target_.standAlone, block);
    EXPECT_EQ(DownloadBot(target_, dir_.Write("b.bot", Rec(0x48, "x") + Rec(0x64, block))), kInvalidFileType);
    EXPECT_EQ(DownloadBot(target_, dir_.Write("c.bot", head + Rec(0x88, "xx"))), kNoBinaryRecord);
    // Two bytes make no whole record, so this fails as an unreadable first record; the case two
    // lines up has a readable first record of the wrong type.
    EXPECT_EQ(DownloadBot(target_, dir_.Write("d.bot", "\x4E\x09")), kFirstRecord);
    EXPECT_EQ(DownloadBot(target_, dir_.Write("e.bot", head + Rec(0x64, "short"))), kInvalidFileType);
}

TEST_F(Downloads, OptionFileInEmulation) {
    std::string core = Ev(0, 0x80, 1, "\x11\x22\x33");
    // The core option is written as soon as its record is met. The missing I/O part is noticed
    // only at the end, so the download fails with the core already changed.
    EXPECT_EQ(Option(kHeader + core), kNoIoOption);
    EXPECT_EQ(target_.resource, "\x11\x22\x33");
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\n");

    out_.clear();
    // The file asks for board version 2 and the board answers 1. A version that differs is shown
    // as Read= but does not stop the download; an id that differs does, as the next case shows.
    EXPECT_EQ(Option(kHeader + core + Ev(1, 0x21, 2, "io")), kOk);
    EXPECT_EQ(target_.io[0], "io");
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\nSocket 1: ID=21,VER=02(Read=01)\n");

    out_.clear();
    target_.id.ioBoard[1] = {0x22, 1};
    EXPECT_EQ(Option(kHeader + core + Ev(2, 0x21, 1, "io")), kNotCompatible);
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\nSocket 2: ID=21(Read=22),VER=01\n");

    out_.clear();
    // There are four boards, so socket 5 is out of range. That is reported ahead of the missing
    // core option, and the line ends after the id.
    EXPECT_EQ(Option(kHeader + Ev(5, 0x31, 1, "")), kBadSocket);
    EXPECT_EQ(out_, "Socket 5: ID=31\n");
    EXPECT_EQ(Option(kHeader + Ev(0, 0x81, 1, "x")), kNotCompatible);
    EXPECT_EQ(Option(kHeader + Ev(1, 0x21, 1, "x")), kNotCompatible) << "no core option";
    // The USB ICE's own EV chip (socket 80H) is not this emulator's: passed over, no line.
    out_.clear();
    EXPECT_EQ(Option(kHeader + Ev(0x80, 0x80, 1, "usb") + core + Ev(1, 0x21, 2, "io")), kOk);
    EXPECT_EQ(target_.resource, "\x11\x22\x33");
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\nSocket 1: ID=21,VER=02(Read=01)\n");
    EXPECT_EQ(Option(kHeader + Ev(0x80, 0x80, 1, "usb")), kNotCompatible) << "no core option of its own";
    // The last byte reads back as 34H instead of 33H. The file has no I/O part either, so the code
    // also shows that the read-back is compared before that lack is reported.
    target_.corruptRead = "\x11\x22\x34";
    EXPECT_EQ(Option(kHeader + core), kResourceOption);
    // A readable first record of another type is an invalid file; a first record that cannot be
    // read has its own code.
    EXPECT_EQ(Option(Rec(0x60, "x")), kInvalidFileType);
    EXPECT_EQ(Option("\x48"), kFirstRecord);
}

// The chip behind the debug adapter: its identity starts with the adapter's firmware word, and it
// has no I/O boards; the core option goes into the chip and must read back.
TEST_F(Downloads, OptionFileOnTheChipBehindTheAdapter) {
    // The file's core id 80H does not match the 10H here, yet the download goes through and prints
    // no Read=: for this kind the two are not compared.
    target_.id = hw::IceIdVersion{0x10, 0x06, 0x10, 0x02, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}};
    const std::string core = Ev(0, 0x80, 1, "\x11\x22\x33");
    EXPECT_EQ(Option(kHeader + core + Ev(1, 0x81, 1, "io"), hw::kKindOnChipDebug), kOk);
    EXPECT_EQ(target_.resource, "\x11\x22\x33");
    EXPECT_TRUE(target_.io.empty()) << "no board is written";
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\n");
    EXPECT_EQ(Option(kHeader + core, hw::kKindOnChipDebug), kNoIoOption) << "the file still names its I/O part";
    EXPECT_EQ(Option(kHeader + Ev(1, 0x81, 1, "io"), hw::kKindOnChipDebug), kNotCompatible) << "no core option";
    target_.corruptRead = "\x11\x22\x34";
    EXPECT_EQ(Option(kHeader + core, hw::kKindOnChipDebug), kResourceOption);
}

TEST_F(Downloads, OptionFileInSimulation) {
    target_.simulation = true;
    std::string core = Ev(0, 0x80, 1, "\x11");
    // The first SysFreq= string counts, so 4000 is set and 8000 ignored. Board id 99H matches
    // nothing in the target, but in simulation it is not compared.
    EXPECT_EQ(Option(kHeader + IcOption("\x01\x02") + Misc({"Other=1", "SysFreq=4000KHz", "SysFreq=8000KHz"}) + core +
                     Ev(3, 0x99, 1, "io")),
              kOk);
    EXPECT_EQ(target_.bodyOption, "\x01\x02");
    EXPECT_EQ(target_.kHz, 4000.0f);
    EXPECT_TRUE(target_.io.empty()) << "the boards are not written in simulation";
    EXPECT_EQ(out_, "Socket 0: ID=80,VER=01\n");
    // A clock that is not a number sets 0 kHz. The clock is set even though the download then
    // fails for want of an I/O part.
    EXPECT_EQ(Option(kHeader + Misc({"SysFreq=External"}) + core), kNoIoOption);
    EXPECT_EQ(target_.kHz, 0.0f);
}

TEST_F(Downloads, OptionFileOfTheUsbIce) {
    std::string block(32, '\0');
    block[9] = 0x07;
    std::string res(0x80, '\0');
    // Offsets 40H and 41H hold the expected chip id, low byte first (1234H), and 42H its version.
    // They are compared with what ReadRealChipIdVer returns.
    res[0x40] = 0x34, res[0x41] = 0x12, res[0x42] = 2;
    std::string misc = Misc({"SysFreq=12000KHz", "SYSVOLT=5.000V", "RESB=SYSTEM"});
    EXPECT_EQ(Option(kHeader + IcOption("\xA1\xB1\xA2\xB2\xA3") + misc + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kOk);
    // The divider of 24000 kHz: 24000 / 12000 = 2.
    EXPECT_EQ(static_cast<uint8_t>(target_.resource[3]), 2);
    EXPECT_EQ(static_cast<uint8_t>(target_.resource[2]), 183);
    EXPECT_EQ(static_cast<uint8_t>(target_.resource[0x43]), 4);
    EXPECT_EQ(target_.resource.substr(0x60, 4), std::string("\xA1\xA2\xA3\0", 4)) << "every second mask byte";
    EXPECT_EQ(out_, "Real Chip ID:1234,VER=02(Read=01)\n");

    out_.clear();
    EXPECT_EQ(Option(kHeader + IcOption("\xA1") + Misc({"SysFreq=7000KHz"}) + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kOk);
    EXPECT_EQ(static_cast<uint8_t>(target_.resource[3]), 3) << "24000 / 7000 = 3.43";
    target_.realId = 0x4321;
    EXPECT_EQ(Option(kHeader + IcOption("\xA1") + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kNotCompatible);
    // Searched for, not compared whole, as out_ still holds the line of the download before.
    EXPECT_NE(out_.find("Real Chip ID:1234(Read=4321),VER=02(Read=01)\n"), std::string::npos);
    target_.realOk = false;
    EXPECT_EQ(Option(kHeader + IcOption("\xA1") + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kRealChipId);
    // realOk is still false here and in the next case, so these codes show that a missing mask or
    // EV record is found before the chip is asked for its id.
    EXPECT_EQ(Option(kHeader + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kNoIcOption);
    EXPECT_EQ(Option(kHeader + IcOption("\xA1"), hw::kKindUsbIce), kNotCompatible);
    // This file has no mask record either; the wrong socket is reported first.
    EXPECT_EQ(Option(kHeader + Ev(1, 0x80, 1, res), hw::kKindUsbIce), kBadSocket);

    // A chip made for both emulators: the USB ICE takes its own EV chip (socket 80H) and passes over
    // the classic ICE's core and boards, before or after it.
    target_.realId = 0x1234, target_.realOk = true;
    // Filled with 77H so that the check at offset 40H can tell which of the two blocks was
    // written.
    std::string classic(0x80, '\x77');
    for (const std::string& items : {Ev(0, 0x80, 1, classic) + Ev(1, 0x81, 1, "io") + Ev(0x80, 0x80, 1, res),
                                     Ev(0x80, 0x80, 1, res) + Ev(0, 0x80, 1, classic) + Ev(1, 0x81, 1, "io")}) {
        EXPECT_EQ(Option(kHeader + IcOption("\xA1") + items, hw::kKindUsbIce), kOk);
        EXPECT_EQ(target_.resource.substr(0x40, 3), "\x34\x12\x02") << "the USB ICE's block";
    }
    EXPECT_EQ(Option(kHeader + IcOption("\xA1") + Ev(0x81, 0x80, 1, res), hw::kKindUsbIce), kBadSocket)
        << "the USB ICE has no boards";
}

// With /CHKDLL= the chip's option module converts the mask record, however short it is: the
// module reads its whole mask block and writes its whole image.
TEST_F(Downloads, ChipOptionModuleConvertsAShortMaskRecord) {
    bltest::ScopedEnv bin("QXBIN", bltest::BinDir().c_str());
    std::string res(0x80, '\0');
    res[0x40] = 0x34, res[0x41] = 0x12, res[0x42] = 2;
    args_.chipModule = 1;
    args_.mcu = "optpack01";
    EXPECT_EQ(Option(kHeader + IcOption("\xA1") + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kOk);
    // An all-zero mask block: OTP option bytes 3, 4 and 5 (image bytes 6, 8 and 10) carry bits.
    EXPECT_EQ(target_.resource.substr(0x60, 6), std::string("\0\0\0\x93\x82\x10", 6));
    // With the check above this covers the 16 bytes from 60H to 6FH; image byte 6 lands at 63H, as
    // every second byte is taken.
    EXPECT_EQ(target_.resource.substr(0x66, 10), std::string(10, '\0'));

    args_.mcu = "QX48C10";  // no option module: the mask goes as it is
    EXPECT_EQ(Option(kHeader + IcOption("\xA1\xB1\xA2") + Ev(0, 0x80, 1, res), hw::kKindUsbIce), kOk);
    // Without a module the mask is not converted, but still only every second byte is taken, so
    // B1H is dropped.
    EXPECT_EQ(target_.resource.substr(0x60, 2), "\xA1\xA2");
}

TEST_F(Downloads, OptionRecordsEndAtTheFirstThatCannotBeRead) {
    // Changes one bit of the last byte, the sum, and leaves the payload intact. Both helpers take
    // a copy, so the good records can be used again.
    auto badSum = [](std::string r) { return r.back() = static_cast<char>(r.back() ^ 1), r; };
    auto cut = [](std::string r) { return r.substr(0, r.size() - 1); };
    const std::string core = Ev(0, 0x80, 1, "\x11");
    const std::string io = Ev(1, 0x21, 1, "io");
    std::string res(0x80, '\0');
    res[0x40] = 0x34, res[0x41] = 0x12, res[0x42] = 1;
    const std::string usb = Ev(0, 0x80, 1, res);
    // An unreadable record ends the reading without a code of its own; the result tells what was
    // still lacking by then. Before the core that is kNotCompatible, after it kNoIoOption, even
    // when a good I/O record follows the bad one. In the USB ICE's file a bad mask record also
    // hides the EV record behind it, and the lack of that one is reported.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t kind;
        int code;
    } cases[] = {
        {"a whole file", kHeader + core + io, 0, kOk},
        {"an empty file", "", 0, kFirstRecord},
        {"a header whose sum is wrong", badSum(kHeader) + core + io, 0, kFirstRecord},
        {"a header cut short", cut(kHeader), 0, kFirstRecord},
        {"a record of length 0 before the core", kHeader + std::string("\0\0\0", 3) + core + io, 0, kNotCompatible},
        {"a core record whose sum is wrong", kHeader + badSum(core) + io, 0, kNotCompatible},
        {"an I/O record whose sum is wrong", kHeader + core + badSum(io), 0, kNoIoOption},
        {"an I/O record cut short", kHeader + core + cut(io), 0, kNoIoOption},
        {"two bytes after the core", kHeader + core + "\x60\x01", 0, kNoIoOption},
        {"records after one that is wrong", kHeader + core + badSum(Misc({"x"})) + io, 0, kNoIoOption},
        {"the USB ICE's whole file", kHeader + IcOption("\xA1") + usb, hw::kKindUsbIce, kOk},
        {"its header cut short", cut(kHeader), hw::kKindUsbIce, kFirstRecord},
        {"its mask record's sum wrong", kHeader + badSum(IcOption("\xA1")) + usb, hw::kKindUsbIce, kNotCompatible},
        {"its EV record's sum wrong", kHeader + IcOption("\xA1") + badSum(usb), hw::kKindUsbIce, kNotCompatible},
        {"its EV record cut short", kHeader + IcOption("\xA1") + cut(usb), hw::kKindUsbIce, kNotCompatible},
    };
    for (const Case& c : cases) {
        // Emptied so that a read-back cannot match bytes left by the case before.
        target_.resource.clear();
        EXPECT_EQ(Option(c.bytes, c.kind), c.code) << c.what;
    }
}
