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

TEST(FuseprintTool, FilesItCannotPrint) {
    bltest::TempDir dir;
    std::string bot = dir.Write("demo.bot", "x");
    plat::RunResult r = RunPrinter({bot}, dir.path());
    EXPECT_NE(r.output.find("MessageBox:Not a COD or OTP file"), std::string::npos) << r.output;
    EXPECT_FALSE(plat::FileExists(dir / "demo.PRN"));
    EXPECT_FALSE(plat::FileExists(dir / "demo.pdf"));

    // A report the digest cannot make: nothing printed, nothing written.
    std::string cod = dir.Write("bad.cod", "CD");
    r = RunPrinter({cod}, dir.path());
    EXPECT_EQ(r.outcome, plat::RunOutcome::Exited);
    EXPECT_FALSE(plat::FileExists(dir / "bad.PRN"));
    EXPECT_FALSE(plat::FileExists(dir / "bad.pdf"));
}

} // namespace
