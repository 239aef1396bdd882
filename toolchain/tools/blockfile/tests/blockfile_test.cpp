// blockfile: the BOT file from option records and a binary image, its command line, and the built
// program's messages and exit codes.
#include "blockfile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/record.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/bytes.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

// A record is its type, a two-byte length with the low byte first, the payload and a closing sum
// byte. The length counts the payload and the sum. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
std::string Rec(uint8_t type, std::string_view payload) {
    std::string out;
    EXPECT_TRUE(chipdata::AppendRecord(out, type, payload));
    return out;
}

// A 0x60 record: socket, id, version, six unused bytes, the count, the data.
std::string Ev(uint8_t socket, std::string_view data) {
    // The fixed part is 1 + 2 + 6 + 2 = 11 bytes, so the count stands at payload offset 9 and the
    // data at 11, where BuildBot reads them.
    std::string p;
    p += static_cast<char>(socket);
    p += std::string("\x11\x22", 2);
    p += std::string(6, '\x7E');
    p += static_cast<char>(data.size() & 0xFF);
    p += static_cast<char>(data.size() >> 8);
    p += data;
    return Rec(0x60, p);
}

const std::string kHeader = Rec(0x48, "QCONFIG");
// The second payload byte, 1, makes this a chip comment. The length 10 is given because the
// payload starts with a zero byte, which would otherwise end the string at once.
const std::string kChip = Rec(0x88, std::string("\0\x01\x07QX48C10", 10));

// The pattern repeats every 256 bytes, so a test that must tell the image's tail from its head
// needs a size that is not a multiple of 256. With 3000 the tail starts at 1976, whose byte is
// 0x0B, while the image starts with 0x03.
std::string Binary(size_t n) {
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 7 + 3);
    return b;
}

std::string LastRecordPayload(const std::string& bot) {
    // The BINARY record is the last 1028 bytes.
    EXPECT_GE(bot.size(), 1028u);
    // 1028 is 3 bytes of type and length, 1024 of payload and 1 of sum, so the payload starts 1025
    // from the end. On a shorter string the subtraction wraps and substr throws; callers therefore
    // assert that BuildBot succeeded first.
    return bot.substr(bot.size() - 1025, 1024);
}

TEST(BlockFile, LayoutAndSockets) {
    std::string bin = Binary(3000);
    std::string tail = bin.substr(3000 - 1024);
    std::string bot;
    // The first 0x88 record has 2 as its second payload byte and must be passed over. The chip
    // comment is given twice but may appear only once in the result, since BuildBot stops at the
    // first.
    ASSERT_EQ(
        blockfile::BuildBot(kHeader + Rec(0x88, std::string("\0\x02\x01\x00", 4)) + kChip + kChip, bin, &bot),
        blockfile::kOk);
    // The literal is split because B is a hex digit: written in one piece, the escape would take
    // it in as well.
    const std::string name = Rec(0x4E, "\x07"
                                       "BOT.EXE");
    const std::string version = Rec(0x88, std::string("\0\0\x11", 3) + "QBOT Version 1.30");
    // The lengths include the sum byte: 1 + 7 + 1 = 9 for the name, and 3 + 17 + 1 = 21, or 0x15,
    // for the version.
    EXPECT_EQ(bltest::Hex(name.substr(0, 3)), "4E 09 00");
    EXPECT_EQ(bltest::Hex(version.substr(0, 3)), "88 15 00");
    EXPECT_EQ(bot, name + version + kChip + Rec(0x64, tail));

    // No chip comment: nothing copied.
    ASSERT_EQ(blockfile::BuildBot(kHeader, bin, &bot), blockfile::kOk);
    EXPECT_EQ(bot, name + version + Rec(0x64, tail));

    // Socket 0 takes 32 bytes at 512 and gets bit 7 at 525; sockets 1-4 take 128 each.
    std::string data40(40, '\x01');
    // Both strings are longer than their places, so BuildBot has to cut them: 40 bytes to 32 and
    // 200 to 128.
    std::string data200(200, '\x02');
    ASSERT_EQ(blockfile::BuildBot(kHeader + Ev(0, data40) + Ev(3, data200) + Ev(1, "ab"), bin, &bot),
              blockfile::kOk);
    std::string block = LastRecordPayload(bot);
    std::string expect = tail;
    expect.replace(512, 32, std::string(32, '\x01'));
    // Offset 525 is 512 + 13, inside the bytes just replaced, so the expected value is the data
    // byte 0x01 with bit 7 added. This must follow the replacement, which would wipe the bit out.
    expect[525] = static_cast<char>(0x81);
    expect.replace(256, 128, std::string(128, '\x02'));
    // Only two bytes are given for socket 1, so the other 126 of its place keep what the binary
    // image had there.
    expect.replace(0, 2, "ab");
    EXPECT_EQ(bltest::Hex(block), bltest::Hex(expect));

    // The USB ICE's EV chips (bit 7 of the socket set) are passed over, wherever they stand.
    ASSERT_EQ(blockfile::BuildBot(kHeader + Ev(0x80, data200) + Ev(0, data40) + Ev(3, data200) + Ev(0x81, "zz") +
                                      Ev(1, "ab"),
                                  bin, &bot),
              blockfile::kOk);
    // The block must equal the one before: a skipped record neither writes its data nor ends the
    // loop, so the records for sockets 3 and 1 still take effect.
    EXPECT_EQ(bltest::Hex(LastRecordPayload(bot)), bltest::Hex(expect));
}

TEST(BlockFile, Failures) {
    std::string bot;
    // One byte less than the block that BuildBot cuts from the end of the image.
    EXPECT_EQ(blockfile::BuildBot(kHeader, Binary(1023), &bot), blockfile::kReadByte);
    // Sockets 0 to 4 have a place, so 5 is the first without one. In the next case 0x11 has bit 7
    // clear, so it is not passed over as a USB ICE socket but refused.
    EXPECT_EQ(blockfile::BuildBot(kHeader + Ev(5, "x"), Binary(1024), &bot), blockfile::kBadSocket);
    EXPECT_EQ(blockfile::BuildBot(kHeader + Ev(0x11, "x"), Binary(1024), &bot), blockfile::kBadSocket);
    // A record cut short by the end of the file.
    std::string cut = kHeader + Ev(1, "abcd");
    // Takes away the sum and the last data byte, while the record's length still counts them.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(blockfile::BuildBot(cut, Binary(1024), &bot), blockfile::kReadByte);
    // A count that runs past its record.
    std::string over = Ev(1, "abcd");
    // Index 12 is the 3 bytes of type and length plus payload offset 9, the low byte of the count.
    // The record holds 4 data bytes but now claims 9. Its own length is untouched, so the reader
    // still steps over it correctly, and kChip behind it supplies bytes that a missing check would
    // take as data.
    over[12] = 9;
    EXPECT_EQ(blockfile::BuildBot(kHeader + over + kChip, Binary(1024), &bot), blockfile::kOptFormat);
}

// The option file's records are taken as they stand, sums unchecked; one that is cut short or of
// length 0 fails the file wherever it stands before the chip comment, and anywhere for the sockets.
TEST(BlockFile, OptionRecordsAsTheyStand) {
    // The record is taken by value, so the caller's string keeps its right sum. Flipping one bit
    // of the last byte is enough to make the copy's sum wrong.
    auto badSum = [](std::string r) { return r.back() = static_cast<char>(r.back() ^ 1), r; };
    const std::string bin = Binary(1024);
    const std::string name = Rec(0x4E, "\x07"
                                       "BOT.EXE");
    const std::string version = Rec(0x88, std::string("\0\0\x11", 3) + "QBOT Version 1.30");
    const std::string ev = Ev(1, "ab");
    std::string block = bin;
    block.replace(0, 2, "ab");
    // BuildBot reads the option file twice. The first pass ends at the chip comment, so a bad
    // record before it fails there; one behind it, as in the cases that start with kHeader +
    // kChip, is found only by the second pass, which looks for sockets.
    struct Case {
        const char* what;
        std::string option;
        blockfile::Result result;
        std::string bot;
    } cases[] = {
        {"a chip comment whose sum is wrong is copied", kHeader + badSum(kChip), blockfile::kOk,
         name + version + badSum(kChip) + Rec(0x64, bin)},
        {"an EV record whose sum is wrong is taken", kHeader + badSum(ev), blockfile::kOk,
         name + version + Rec(0x64, block)},
        {"a record of length 0", kHeader + std::string("\x88\0\0", 3) + kChip, blockfile::kReadByte, ""},
        {"the empty type-0 record", kHeader + std::string("\0\0\0", 3) + kChip, blockfile::kReadByte, ""},
        {"two bytes at the end", kHeader + kChip + "\x60\x05", blockfile::kReadByte, ""},
        {"a record of length 0 after the EV record", kHeader + kChip + ev + std::string("\x60\0\0", 3),
         blockfile::kReadByte, ""},
        {"an empty option file", "", blockfile::kOptFormat, ""},
    };
    for (const Case& c : cases) {
        std::string bot;
        EXPECT_EQ(blockfile::BuildBot(c.option, bin, &bot), c.result) << c.what;
        // After a failure the string may already hold the name and version records, so its content
        // is compared only for kOk.
        if (c.result == blockfile::kOk) {
            EXPECT_EQ(bltest::Hex(bot), bltest::Hex(c.bot)) << c.what;
        }
    }
}

TEST(BlockFile, CommandLine) {
    blockfile::Args a;
    // The stray word does no harm, because the three paths are searched from the end of the text
    // and whatever stands before them is not looked at.
    ASSERT_TRUE(blockfile::ParseCommandLine("/HIDE=00ab12cd junk \"a.opt\" \"b c.bin\" \"d.bot\"", &a));
    EXPECT_EQ(a.receiver, 0x00ab12cdu);
    EXPECT_EQ(a.optionFile, "a.opt");
    EXPECT_EQ(a.binaryImage, "b c.bin");
    EXPECT_EQ(a.botFile, "d.bot");
    EXPECT_FALSE(blockfile::ParseCommandLine("/HIDE=zz \"a\" \"b\" \"c\"", &a));
    EXPECT_FALSE(blockfile::ParseCommandLine("\"b\" \"c\"", &a));

    bltest::TempDir dir;
    // The second line holds a quoted string too. If it were read, it would count as the last of
    // the three and shift the paths by one; only the first line may be used.
    std::string rsp = dir.Write("bot.rsp", "\"x.opt\" \"y.bin\" \"z.bot\"\n\"ignored\"\n");
    ASSERT_TRUE(blockfile::ParseCommandLine("/HIDE=00000001 @\"" + rsp + "\"", &a));
    EXPECT_EQ(a.optionFile, "x.opt");
    EXPECT_EQ(a.botFile, "z.bot");
    // After the @ a quote is required, so the same path that worked above is refused without it.
    EXPECT_FALSE(blockfile::ParseCommandLine("@" + rsp, &a));
    EXPECT_FALSE(blockfile::ParseCommandLine("@\"" + (dir / "none.rsp") + "\"", &a));
}

// The exit code starts at -1, which no test expects, so a run that could not be started fails
// those checks too.
struct Outcome {
    int exitCode = -1;
    std::string debugOutput;
    std::vector<std::string> msgs;
};

// Runs the built program and turns each message into one string: "text ..." for a text, else the
// kind and value in decimal. The start message is "1 0", and the end message is "32768 0" after
// success or "32768 1" after failure, 32768 being 0x8000. Without a receiver the text has no
// /HIDE= and msgs stays empty.
Outcome RunTool(const std::string& args, bool receiver = true) {
    Outcome o;
    bltest::ToolSink sink;
    if (receiver && !sink.Start()) {
        ADD_FAILURE() << sink.error();
        return o;
    }
    std::string text = (receiver ? sink.HideArg() + " " : "") + args;
    std::vector<std::string> argv = plat::CommandTextArgv(bltest::BinDir() + "/blockfile", text);
    plat::RunOptions ro;
    plat::PassCommandText(ro.spawn, text);
    // Kept apart from standard output, so that debugOutput holds the error stream alone.
    ro.spawn.mergeStderr = false;
    ro.timeoutMs = 20000;
    plat::RunResult r = plat::Run(argv, ro);
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    o.exitCode = r.exitCode;
    o.debugOutput = r.errorOutput;
    if (receiver)
        for (const auto& rec : sink.Finish(300)) {
            EXPECT_EQ(toolchan::CodeOf(rec.dwData), 0x0080);
            uint16_t kind = toolchan::KindOf(rec.dwData);
            // A message without a readable value shows as 99, which matches none of the expected
            // strings.
            o.msgs.push_back(kind == toolchan::kKindText
                                 ? "text " + toolchan::TextOf(rec.bytes)
                                 : std::to_string(kind) + " " +
                                       std::to_string(toolchan::ValueOf(rec.bytes).value_or(99)));
        }
    return o;
}

std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

TEST(BlockFileTool, WritesTheBotFileAndReports) {
    bltest::TempDir dir;
    // The 20 bytes fill offsets 512 to 531 of the block. The one at 525 is 'd', 0x64, which
    // becomes 0xE4 when bit 7 is set.
    std::string opt = dir.Write("p.opt", kHeader + kChip + Ev(0, "0123456789abcdefghij"));
    std::string bin = dir.Write("p.bin", Binary(2048));
    Outcome o = RunTool(Q(opt) + " " + Q(bin) + " " + Q(dir / "p.bot"));
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs,
              (std::vector<std::string>{"1 0", "text Generating '" + (dir / "p.bot") + "'...", "32768 0"}));
    // The expected bytes come from BuildBot itself, so this test shows that the program writes
    // them to the file unchanged; the layout is checked in the tests above.
    std::string expected;
    ASSERT_EQ(blockfile::BuildBot(kHeader + kChip + Ev(0, "0123456789abcdefghij"), Binary(2048), &expected),
              blockfile::kOk);
    EXPECT_EQ(dir.Read("p.bot"), expected);
}

TEST(BlockFileTool, ErrorsRemoveTheBotFileAndFail) {
    bltest::TempDir dir;
    std::string opt = dir.Write("p.opt", kHeader);
    std::string bin = dir.Write("p.bin", Binary(1024));
    std::string badOpt = dir.Write("bad.opt", kHeader + Ev(5, "x"));
    std::string shortBin = dir.Write("short.bin", Binary(100));
    struct Case {
        std::string opt, bin, bot;
        const char* text;
    };
    // Each case breaks one thing only. The texts follow the order of the results, as Run sends the
    // message whose id is the result plus 1.
    const Case cases[] = {
        {dir / "none.opt", bin, dir / "p.bot", "Error(T0001) : Open .OPT file error !"},
        {opt, dir / "none.bin", dir / "p.bot", "Error(T0002) : Open .BIN file error !"},
        {opt, bin, dir / "no/such/p.bot", "Error(T0003) : Create/Open .BOT file error !"},
        {opt, shortBin, dir / "p.bot", "Error(T0004) : Unable to read a byte !"},
        {badOpt, bin, dir / "p.bot", "Error(T0005) : Unable to find Expected Socket !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An older file is put back in every round, so its absence afterwards shows that the
        // failed run removed it and did not merely fail to write one.
        dir.Write("p.bot", "an old BOT file");
        Outcome o = RunTool(Q(c.opt) + " " + Q(c.bin) + " " + Q(c.bot));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.msgs, (std::vector<std::string>{"1 0", "text Generating '" + c.bot + "'...",
                                                    std::string("text ") + c.text, "32768 1"}));
        EXPECT_FALSE(plat::FileExists(c.bot));
    }
}

TEST(BlockFileTool, ABotPathThatNamesAnInputLeavesTheInputAlone) {
    // Written there, the BOT file would replace the input; removed after a failure, it would take it.
    bltest::TempDir dir;
    const std::string optBytes = kHeader + kChip + Ev(0, "0123456789abcdefghij");
    struct Case {
        const char* what;
        std::string bin;
        bool botIsOpt;
    };
    // All three give T0003, even the image of 100 bytes, which would otherwise give T0004:
    // WriteBot compares the paths before it reads or opens anything, and returns without reaching
    // the unlink.
    const Case cases[] = {
        {"the binary image", Binary(2048), false},
        {"a binary image too short", Binary(100), false},
        {"the option file", Binary(2048), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string opt = dir.Write("my dir/p.opt", optBytes);
        std::string bin = dir.Write("my dir/p.bin", c.bin);
        const std::string& bot = c.botIsOpt ? opt : bin;
        Outcome o = RunTool(Q(opt) + " " + Q(bin) + " " + Q(bot));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.msgs, (std::vector<std::string>{"1 0", "text Generating '" + bot + "'...",
                                                    "text Error(T0003) : Create/Open .BOT file error !", "32768 1"}));
        // Both inputs are compared, whichever of them the BOT path named.
        EXPECT_EQ(dir.Read("my dir/p.opt"), optBytes);
        EXPECT_EQ(dir.Read("my dir/p.bin"), c.bin);
    }
}

TEST(BlockFileTool, UnusableCommandLineSendsNothing) {
    bltest::TempDir dir;
    // Two paths are too few, so main returns before Run opens the channel. The sink is listening
    // and its handle is in the text, so an empty list means that not even the start message was
    // sent.
    Outcome o = RunTool(Q(dir / "a.opt") + " " + Q(dir / "a.bin"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.msgs.empty());
}

TEST(BlockFileTool, WithoutReceiverMessagesGoToDebugOutput) {
    bltest::TempDir dir;
    // Neither input exists, but the option file is read first, so T0001 is reported and not T0002.
    // The error stream carries the same messages in the same order, with kind and value in
    // hexadecimal and each text on a line of its own.
    Outcome o = RunTool(Q(dir / "none.opt") + " " + Q(dir / "a.bin") + " " + Q(dir / "a.bot"), false);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.debugOutput, "QCODGEN(0x0001,0x0000)\nGenerating '" + (dir / "a.bot") +
                                 "'...\nError(T0001) : Open .OPT file error !\nQCODGEN(0x8000,0x0001)\n");
}

} // namespace
