// A changed option written by the option model reads back with the same bits in the option
// digest and in the program-file generator.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "imagegen.h"
#include "optdigest/digest.h"
#include "optmodel/model.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "testing/tempdir.h"
#include "toolchan/toolchan.h"

namespace {

// Reads the option file first, then the chip file, and settles the model last; a failed read
// returns before the chip file is tried. The writing model and the rereading one both go through
// these steps, so they are compared after the same preparation.
bool Prepare(optmodel::Model& m, const std::string& chip, const std::string& path) {
    bool read = m.ReadOptionFile(chip, path);
    if (!read || !m.LoadChipConfig(chip, std::string(BL_BIN_DIR))) return false;
    m.Settle(true);
    return true;
}

TEST(OptionFileInterop, AChangedOptionReadsBackTheSameInTheDigestAndTheGenerator) {
    plat::MessageRecorder rec;
    bltest::TempDir dir;
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        // The test overwrites the option file, so it works on a copy in the temporary directory
        // and the example in the source tree stays as it is.
        std::string path = dir.Write(std::string(chip) + ".opt",
                                     *plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/demo.opt"));
        optmodel::Model m;
        ASSERT_TRUE(Prepare(m, chip, path));
        optmodel::Option* wdt = m.FindOption("WDT");
        optmodel::Option* osc = m.FindOption("OSC");
        ASSERT_TRUE(wdt && osc);
        m.SelectAndStore(*wdt, 1);  // Enable
        m.SelectAndStore(*osc, 0);  // RC
        ASSERT_TRUE(m.WriteOptionFile(path));
        std::string bytes = dir.Read(path);

        optmodel::Model back;
        ASSERT_TRUE(Prepare(back, chip, path));
        EXPECT_EQ(back.FindOption("WDT")->current, 1);
        EXPECT_EQ(back.FindOption("OSC")->current, 0);
        // Building the file again from the reread model must give the written bytes, so a further
        // save would change nothing.
        EXPECT_EQ(back.BuildOptionFile(), bytes);

        optdigest::DigestOptions o;
        o.ownDir = BL_BIN_DIR;
        o.settingsPath = dir / "settings.ini";
        // The process id keeps the block name apart from that of another test process running at
        // the same time.
        o.sharedBlock = "opt55-interop-" + std::to_string(::getpid());
        o.db.queryOid = [](uint32_t, const void*, int32_t) { return 0u; };
        o.db.getOidInfo = [](uint32_t, OIDINFO*) { return false; };
        optdigest::Digest digest(std::move(o));
        ASSERT_NE(digest.DumpOptOption(chip, path.c_str()), nullptr);
        std::map<std::string, uint16_t> seen;
        for (const optdigest::OptionItem& item : digest.model().items) seen[item.name] = item.current;
        EXPECT_EQ(seen["WDT"], 1);
        EXPECT_EQ(seen["OSC"], 0);

        fixture::FakeChipDb db;
        imagegen::Params params;
        toolchan::ToolChannel channel(0, toolchan::kCodeProgramFileGenerator,
                                      toolchan::NoReceiverPolicyOf(toolchan::Tool::ProgramFileGenerator));
        channel.SetDebugOutput([](std::string_view) {});
        imagegen::Run run(params, db, channel);
        imagegen::OptInfo info;
        ASSERT_EQ(imagegen::ReadOptInfo(run, path, &info), 0) << run.error;
        EXPECT_EQ(info.codOffsetOption, static_cast<uint32_t>(m.optionOffset));
        // Sixteen bytes are expected for each of the three chips: 01h, then fifteen zeros.
        EXPECT_EQ(info.optionBytes, std::string("\x01", 1) + std::string(15, '\0'));
    }
    // The recorder lives across the whole loop, so a message box raised while handling one of the
    // chips, by the model or a reader, shows up here.
    EXPECT_EQ(rec.texts(), std::vector<std::string>{});
}

} // namespace
