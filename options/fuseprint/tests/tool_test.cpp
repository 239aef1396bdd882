// fuseprint as a program over a bundled chip's program file: the text copy beside the file and
// the sheet as a PDF where nobody chooses a printer.
#include <gtest/gtest.h>

#include "fuseprint/sheet.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"

namespace {

plat::RunResult RunPrinter(const std::vector<std::string>& args, const std::string& dir) {
    plat::RunOptions o;
    o.spawn.workDir = dir;
    o.spawn.env = {{"QXMSGBOX", "log"}, {"QT_QPA_PLATFORM", "offscreen"}, {"QXCFG", std::string(BL_BIN_DIR) + "/chips"}};
    o.timeoutMs = 30000;
    std::vector<std::string> argv{std::string(BL_BIN_DIR) + "/fuseprint"};
    argv.insert(argv.end(), args.begin(), args.end());
    return plat::Run(argv, o);
}

std::string WithoutDate(std::string text) {
    size_t at = text.find("Sheet\t");
    if (at != std::string::npos) text.replace(at + 6, 10, "YYYY/MM/DD");
    return text;
}

TEST(FuseprintTool, TextCopyAndPdfOfABundledChip) {
    bltest::TempDir dir;
    dir.Write("demo.cod", *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/cod/QX48C10.cod"));
    // From a shell: the path as typed is the first word (the report names the file as given).
    plat::RunResult r = RunPrinter({"demo.cod"}, dir.path());
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string expected = *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/options/fuseprint/tests/QX48C10.PRN");
    EXPECT_EQ(WithoutDate(dir.Read("demo.PRN")), expected);
    std::string pdf = dir.Read("demo.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);  // one page
}

TEST(FuseprintTool, AnOtpFileWithItsBody) {
    bltest::TempDir dir;
    dir.Write("demo.otp",
              *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/progfile/generator.otp"));
    plat::RunResult r = RunPrinter({"demo.otp", "QX48C10"}, dir.path());
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(dir.Read("demo.PRN").find("Option Approval Sheet"), std::string::npos);
    EXPECT_EQ(dir.Read("demo.pdf").substr(0, 5), "%PDF-");
}

// Nothing printed, nothing written, and a status a shell sees.
TEST(FuseprintTool, FilesItCannotPrint) {
    struct Case {
        std::string file, bytes;
        std::vector<std::string> args;
        std::string said;
    };
    const std::string otp =
        *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/fuzz/corpus/progfile/generator.otp");
    const std::vector<Case> cases = {
        {"demo.bot", "x", {"demo.bot"}, "MessageBox:Not a COD or OTP file"},
        // A report the digest cannot make.
        {"bad.cod", "CD", {"bad.cod"}, "no option report of 'bad.cod'"},
        {"", "", {"missing.cod"}, "no option report of 'missing.cod'"},
        // An OTP kind is read for its body, which the command line names.
        {"demo.otp", otp, {"demo.otp"}, "named with its body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        bltest::TempDir dir;
        if (!c.file.empty()) dir.Write(c.file, c.bytes);
        plat::RunResult r = RunPrinter(c.args, dir.path());
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output;
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        const std::string stem = c.args[0].substr(0, c.args[0].size() - 4);
        EXPECT_FALSE(plat::FileExists(dir / (stem + ".PRN")));
        EXPECT_FALSE(plat::FileExists(dir / (stem + ".pdf")));
    }
}

} // namespace
