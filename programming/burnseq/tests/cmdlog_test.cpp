// The command log: its records, the data dump, CR LF line ends, the size limit, and what it never
// writes out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "programming/burnseq.h"
#include "programming/cmdlog.h"
#include "testing/tempdir.h"
#include "virtual/usbwriter.h"

namespace {

// The log with each time line ("# Time: y/m/d h:m:s:ms" and CR LF) as "T\n", after checking its form.
std::string WithoutTimes(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        // Copies the text one character at a time, except where a time line starts. That line is
        // skipped with its CR LF and replaced by "T" and a bare LF, so every CR in the result
        // comes from the rest of the log.
        if (text.compare(at, 8, "# Time: ") == 0) {
            size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos);
            const std::string stamp = text.substr(at + 8, end - at - 8);
            EXPECT_EQ(stamp.find_first_not_of("0123456789/: "), std::string::npos) << stamp;
            out += "T\n";
            at = end + 2;
        } else {
            out += text[at++];
        }
    }
    return out;
}

TEST(CommandLog, RecordsAndDumps) {
    bltest::TempDir dir;
    burnseq::CommandLog log(dir / "UsbCmdLog.TXT");
    std::vector<uint8_t> data(20);
    // Multiples of 13 give 20 different bytes, the last being 19 * 13 = 247 = F7. With 16 bytes to
    // a row, the dump below has a full row and a second one of 4.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
    // The parameters go in with plain LF ends and must come out with CR LF.
    log.Before("DownloadToFlash", "  Data Type: 6h\n  Size: 14h\n  Sub-Data Type: 0h\n", data.data(), data.size());
    log.After("DownloadToFlash", 0x35);
    // Return codes are printed in hex without padding, 35H and 0H. The extra text of this call is
    // what adds the "Other Return Value" block, which the record before it lacks.
    log.After("CheckDevice", 0, "  Device Type: 7H\n");
    const std::string text = dir.Read("UsbCmdLog.TXT");
    const std::string shape = WithoutTimes(text);
    EXPECT_EQ(shape,
              "T\n- Command Name: DownloadToFlash\r\n- Command Parameter\r\n  Data Type: 6h\r\n  Size: 14h\r\n"
              "  Sub-Data Type: 0h\r\n  Data:\r\n  00 0D 1A 27 34 41 4E 5B 68 75 82 8F 9C A9 B6 C3 \r\n"
              "  D0 DD EA F7 \r\n\r\n"
              "T\n  DownloadToFlash Return: 35H\r\n\r\n\r\n"
              "T\n  CheckDevice Return: 0H\r\n  Other Return Value:\r\n  Device Type: 7H\r\n\r\n\r\n");
}

TEST(CommandLog, StartsAfreshAbove100MiB) {
    bltest::TempDir dir;
    const std::string path = dir / "UsbCmdLog.TXT";
    burnseq::CommandLog log(path);
    struct stat st{};
    // 0x6400000 is 100 * 1024 * 1024 bytes. The first size sits on the limit and the record is
    // appended; one byte more and the file begins again with that record alone.
    for (off_t size : {off_t(0x6400000), off_t(0x6400001)}) {
        { std::ofstream(path, std::ios::trunc); }
        // Sets the length without writing the content, so the test need not produce 100 MiB of
        // data. The stream in the block above is closed by then.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        log.Before("Auto");
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (size == 0x6400000)
            EXPECT_GT(st.st_size, size) << "exactly the limit is kept";
        else
            EXPECT_LT(st.st_size, 1000) << "above it the file starts again";
    }
    EXPECT_FALSE(burnseq::CommandLog::Dumpable(23));
    EXPECT_FALSE(burnseq::CommandLog::Dumpable(253));
    EXPECT_FALSE(burnseq::CommandLog::Dumpable(1));
    EXPECT_TRUE(burnseq::CommandLog::Dumpable(7));
}

// Through the sequencer: the status is dumped even when its read failed; secret payloads never.
TEST(CommandLog, SequencerNeverDumpsSecrets) {
    bltest::TempDir dir;
    burnseq::Log().SetPath(dir / "UsbCmdLog.TXT");
    auto writer = std::make_shared<virt::UsbWriter>(0x8007, std::array<uint8_t, 4>{0, 0, 0, 1});
    virt::AttachUsbWriters({writer});
    programming::ProgrammerStateBlock block;
    burnseq::InitModule(&block);
    ASSERT_EQ(burnseq::FunOperate(12, 0, 0, 0, 0, 0), 1);
    // Each buffer repeats a byte of its own, so a pair such as "A7 A7" in the log tells which
    // payload was dumped.
    std::vector<uint8_t> secret(8, 0xA7), program(8, 0xB8), stats(3, 0xC9);
    block.generalBuffer = {secret.data(), 8};
    block.programData = {program.data(), 8};
    block.statisticData = {stats.data(), 3};
    // Kind 23 takes its data from generalBuffer. The transfer itself succeeds, so the missing
    // bytes in the log are due to the dump being withheld and not to a failed download.
    EXPECT_EQ(burnseq::FunOperate(7, 23, 0, 0, 0, 0), 0);
    EXPECT_EQ(burnseq::FunOperate(7, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(burnseq::FunOperate(7, 7, 0, 0, 0, 0), 0);
    // With no answer from the writer, the status dump shows eight times FE, which is the result
    // 254 itself.
    writer->InjectFault(virt::Fault::Timeout);
    EXPECT_EQ(burnseq::FunOperate(19, 0, 0, 0, 0, 0), 254);
    burnseq::FunOperate(13, 0, 0, 0, 0, 0);
    // The block is a local of this test, so the module must release it before the function
    // returns.
    burnseq::InitModule(nullptr);
    virt::AttachUsbWriters({});
    const std::string text = dir.Read("UsbCmdLog.TXT");
    EXPECT_EQ(text.find("A7 A7"), std::string::npos) << "encrypt data";
    EXPECT_EQ(text.find("B8 B8"), std::string::npos) << "the programming image";
    // Shows that dumping does work in this run; without it the two checks above would also pass on
    // an empty log.
    EXPECT_NE(text.find("C9 C9 C9"), std::string::npos) << "other data is dumped";
    EXPECT_NE(text.find("  GetWriterStatus Return: FEH\r\n  Data:\r\n  FE FE FE FE FE FE FE FE \r\n"), std::string::npos);
}

} // namespace
