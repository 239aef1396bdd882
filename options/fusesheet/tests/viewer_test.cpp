// The viewer's loading, watch and printer command text, over a stand-in digest; and the support
// libraries of the tool folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "fusesheet/viewer.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using fusesheet::SheetViewer;

std::string Record(uint8_t type, const std::string& payload) {
    std::string r(1, static_cast<char>(type));
    size_t n = payload.size() + 1;
    r += static_cast<char>(n & 0xFF);
    r += static_cast<char>(n >> 8);
    r += payload;
    unsigned sum = 0;
    for (unsigned char c : r) sum += c;
    r += static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
    return r;
}

// A program file whose head record carries the ids 7 and 9.
const std::string kOtp = Record(0xC0, std::string("\0\0\1\0\x10\0\0\0\0\0\x07\0\x11\0\0\0\0\0\x09\0", 20));

void SetTime(const std::string& path, time_t t) {
    utimbuf b{t, t};
    ASSERT_EQ(::utime(path.c_str(), &b), 0);
}

class Viewer : public ::testing::Test {
protected:
    Viewer() {
        bodies_.ParseBodyLine("QXSEVEN, 0, 7, 9");
        fusesheet::DigestEntries d;
        d.dumpCod = [this](const char* p) { return Answer("cod " + std::string(p)); };
        d.dumpOtp = [this](const char* p, const char* b) { return Answer("otp " + std::string(p) + " " + b); };
        d.dumpOtpMerged = [this](const char* p, const char* b) { return Answer("bcl " + std::string(p) + " " + b); };
        viewer_.emplace(bodies_, d);
    }
    const char* Answer(std::string text) {
        if (nullReport_) return nullptr;
        answer_ = text + " #" + std::to_string(++calls_);
        return answer_.c_str();
    }

    bltest::TempDir dir_;
    fusesheet::BodyLookup bodies_;
    std::optional<SheetViewer> viewer_;
    std::string answer_;
    int calls_ = 0;
    bool nullReport_ = false;
    plat::MessageRecorder messages_;
};

TEST_F(Viewer, LoadsReportsOfEachKind) {
    std::string cod = dir_.Write("a b.COD", "c"), otp = dir_.Write("p.otp", kOtp), opt = dir_.Write("p.opt", kOtp);
    struct Case {
        std::string path;
        bool merged;
        std::string report;  // "" the load fails
        std::vector<std::string> messages;
    } cases[] = {
        {cod, false, "cod " + cod + " #1", {}},
        {otp, false, "otp " + otp + " QXSEVEN #2", {}},
        {otp, true, "bcl " + otp + " QXSEVEN #3", {}},
        {cod, true, "cod " + cod + " #4", {}},  // a COD file has no merged report
        {opt, false, "", {"Unknown file type"}},
        {dir_ / "none.otp", false, "", {"Fail to open file"}},
        {"\"" + otp + "\"", false, "", {"Fail to open file"}},
        {dir_.Write("empty.otp", ""), false, "", {"The file is empty"}},
    };
    for (const Case& c : cases) {
        messages_.Clear();
        viewer_->path = c.path;
        viewer_->LoadProgramFile(c.merged);
        EXPECT_EQ(viewer_->report, c.report) << c.path;
        EXPECT_EQ(viewer_->printEnabled, !c.report.empty()) << c.path;
        EXPECT_EQ(viewer_->path, c.report.empty() ? "" : c.path) << c.path;
        EXPECT_EQ(messages_.texts(), c.messages) << c.path;
        for (const auto& m : messages_.messages()) EXPECT_EQ(m.caption, "Error");
    }
    // Failed loads keep what was loaded last.
    EXPECT_EQ(viewer_->lastLoaded, cod);

    // An empty report empties the view without a word.
    nullReport_ = true;
    messages_.Clear();
    viewer_->path = otp;
    viewer_->LoadProgramFile(false);
    EXPECT_EQ(viewer_->path, "");
    EXPECT_FALSE(viewer_->printEnabled);
    EXPECT_TRUE(messages_.texts().empty());
}

TEST_F(Viewer, AChangedFileIsOfferedForReloadOnce) {
    std::string otp = dir_.Write("p.otp", kOtp);
    SetTime(otp, 1000);
    viewer_->path = otp;
    viewer_->LoadProgramFile(false);
    ASSERT_EQ(viewer_->report, "otp " + otp + " QXSEVEN #1");
    EXPECT_FALSE(viewer_->CheckForChange());
    EXPECT_EQ(messages_.count(), 0u);

    // Cancel keeps the old report, and that change is not asked about again.
    messages_.QueueAnswer(plat::IDCANCEL);
    SetTime(otp, 2000);
    EXPECT_FALSE(viewer_->CheckForChange());
    EXPECT_FALSE(viewer_->CheckForChange());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"The file has been modified.Do you want to reload it?"});
    EXPECT_EQ(messages_.messages()[0].caption, "Notify");
    EXPECT_EQ(viewer_->report, "otp " + otp + " QXSEVEN #1");

    // The next change asks again; OK reloads, with the plain report also after a merged one.
    viewer_->LoadProgramFile(true);
    messages_.Clear();
    SetTime(otp, 3000);
    EXPECT_TRUE(viewer_->CheckForChange());
    EXPECT_EQ(messages_.count(), 1u);
    EXPECT_EQ(viewer_->report, "otp " + otp + " QXSEVEN #3");

    // A deleted file asks nothing; neither does a file loaded before a failed load.
    messages_.Clear();
    std::string cod = dir_.Write("c.cod", "c");
    viewer_->path = dir_.Write("x.opt", "o");
    viewer_->LoadProgramFile(false);
    SetTime(otp, 4000);
    EXPECT_FALSE(viewer_->CheckForChange());
    viewer_->path = cod;
    viewer_->LoadProgramFile(false);
    std::remove(cod.c_str());
    EXPECT_FALSE(viewer_->CheckForChange());
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Unknown file type"});
}

TEST_F(Viewer, PrinterCommandText) {
    std::string cod = dir_.Write("c.cod", "c"), otp = dir_.Write("p.otp", kOtp);
    viewer_->path = otp;
    viewer_->LoadProgramFile(false);
    EXPECT_EQ(viewer_->PrintParameters(0x1A0B4), "\"" + otp + "\" QXSEVEN 1a0b4");
    viewer_->path = cod;
    viewer_->LoadProgramFile(false);
    EXPECT_EQ(viewer_->PrintParameters(0x2C), "\"" + cod + "\"  2c");  // no body name: two blanks
    std::remove(cod.c_str());
    EXPECT_EQ(viewer_->PrintParameters(0x2C), "");
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Cannot find file \"" + cod + "\""});
}

TEST(SupportLibraries, TheToolFolderHoldsThemAll) {
    bltest::ScopedEnv keep("QXCFG", "/elsewhere");
    plat::Module digest;
    fusesheet::DigestEntries entries;
    std::string printer;
    int code = 0;
    ASSERT_TRUE(fusesheet::LoadSupportLibraries(BL_BIN_DIR, digest, &entries, &printer, &code)) << code;
    EXPECT_EQ(printer, std::string(BL_BIN_DIR) + "/fuseprint");
    EXPECT_EQ(std::string(std::getenv("QXCFG")), std::string(BL_BIN_DIR) + "/chips/");
    EXPECT_TRUE(entries.dumpCod && entries.dumpOtp && entries.dumpOtpMerged);

    bltest::TempDir dir;
    auto link = [&](const char* name) {
        std::filesystem::create_symlink(std::string(BL_BIN_DIR) + "/" + name, dir / name);
    };
    auto failure = [&] {
        plat::Module m;
        int c = 0;
        EXPECT_FALSE(fusesheet::LoadSupportLibraries(dir.path(), m, &entries, &printer, &c));
        EXPECT_FALSE(m.loaded());
        return c;
    };
    EXPECT_EQ(failure(), 138);
    link("chipdb.so");
    EXPECT_EQ(failure(), 140);
    link("optdigest.so");
    EXPECT_EQ(failure(), 143);
}

} // namespace
