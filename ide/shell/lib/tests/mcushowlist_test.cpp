// The chip display list over a folder of encoded chip files, with and without the option
// converter, its cache file and the rule that rebuilds it; and the voice chip tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/cfgcodec.h"
#include "platform/fs.h"
#include "shelllib/mcushowlist.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace shell;

namespace {

// Writes encoded chip files to a temporary folder, builds the display list from them and compares
// names, alternatives and reported messages. Refresh returns 1 when it built the list from the
// chip files and 0 when the cache was still current; the tests save the cache themselves between
// the two. The voice table test stands apart from the fixture and reads plain INI files.
class McuShowListTest : public ::testing::Test {
protected:
    McuShowListTest() : qxbin_("QXBIN", (std::string(BL_TEST_DIR) + "/shelllibmodules").c_str()) {}

    // A chip file: its [PROGRAM] section with the given lines.
    void Chip(const std::string& name, const std::string& program) {
        // The given lines go straight in front of the next section header, so each must end in a
        // newline; an empty string gives a chip without options.
        std::string plain = "[Version] 1.0, 4\n[BODY]\n'" + name + "',100H,800H\n[PROGRAM]\nROM, 0, 3FFH, 16\n" + program +
                            "[REG_RD_SEQ]\nREG, 0AH\n";
        dir_.Write("chips/" + name + ".cfg", chipdata::EncodeCfgBytes(plain));
    }
    // Keeps the list's own order, so comparisons also check the sorting: QXB is written before QXA
    // below but listed after it.
    std::vector<std::string> Names(const CMCUShowList& list) const {
        std::vector<std::string> out;
        for (const auto& e : list.m_list) out.push_back(e->m_strDisplayName);
        return out;
    }
    int Refresh(CMCUShowList& list) { return RefreshMcuShowList(list, dir_ / "chips", dir_ / "MCUSL7.LT", host_); }
    // Shifts the time relative to the file's present one, so the change shows without waiting for
    // the clock.
    void Touch(const std::string& name, int seconds) {
        auto p = std::filesystem::path(dir_ / ("chips/" + name + ".cfg"));
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(seconds));
    }

    bltest::TempDir dir_;
    bltest::ScopedEnv qxbin_;
    std::vector<std::string> messages_;
    // Collects each reported message, so a test can also assert that there was none.
    McuListHost host_{nullptr, [this](const std::string& m) { messages_.push_back(m); }};
};

TEST_F(McuShowListTest, PairsConvertBothWaysAndHiddenChipsDrop) {
    Chip("QXB", "CONVERT, QXA\n");
    // MAJOR sets a flag and is not taken as a chip. "qxb" matches QXB despite its case, and
    // QXMISSING drops out because it has no chip file.
    Chip("QXA", "CONVERT, MAJOR , qxb, QXMISSING\n");
    // The test converter refuses to go from a name ending in ONEWAY to another chip. QXD to
    // QXCONEWAY would convert, but a pair needs both directions, so both chips are listed alone.
    Chip("QXCONEWAY", "CONVERT, QXD\n");
    Chip("QXD", "CONVERT, QXCONEWAY\n");
    Chip("QXE", "OTPONLY\nCONVERT, QXA\n");  // OTP-only, not major, with an alternative
    Chip("QXF", "CONVERT QXA\n");             // no comma: no alternatives
    CMCUShowList list;
    ASSERT_EQ(Refresh(list), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"QXA/QXB", "QXB/QXA", "QXCONEWAY", "QXD", "QXF"}));
    const CMCUShowInfo* a = list.FindMcuListEntryByChip("qxa");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_bMajor, 1);
    EXPECT_EQ(a->m_listAlternatives, std::vector<std::string>{"QXB"});
    const CMCUShowInfo* d = list.FindMcuListEntryByChip("QXD");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->m_listAlternatives.empty());
    EXPECT_EQ(d->m_listAltRecords.size(), 1u) << "a dropped alternative keeps its record";
    EXPECT_TRUE(messages_.empty());

    EXPECT_EQ(list.GetMcuListDisplayName("QXA"), "QXA/QXB");
    EXPECT_EQ(list.GetMcuListDisplayName("QXZ"), "");
    EXPECT_EQ(list.FindMcuListEntry("QXA"), nullptr) << "the full display name is needed";
    EXPECT_EQ(list.FindMcuListEntry("qxa/qxb"), a);
    EXPECT_EQ(CMCUShowInfo::GetAlternatives("QXA/QXB/QXC"), (std::vector<std::string>{"QXB", "QXC"}));
}

TEST_F(McuShowListTest, WithoutTheConverterDisplayNamesAreChipNames) {
    // Replaces the fixture's folder, so the converter is not found. The refresh still returns 1,
    // but the mutual pair gets no joined names.
    bltest::ScopedEnv none("QXBIN", "");
    Chip("QXA", "CONVERT, QXB\n");
    Chip("QXB", "CONVERT, QXA\n");
    CMCUShowList list;
    ASSERT_EQ(Refresh(list), 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"QXA", "QXB"}));
    EXPECT_EQ(messages_, std::vector<std::string>{"Unable to load 'fuseport.dll'"});
}

TEST_F(McuShowListTest, CacheIsKeptUntilTheChipFolderChanges) {
    Chip("QXA", "CONVERT, QXB\n");
    Chip("QXB", "CONVERT, QXA\n");
    CMCUShowList built;
    ASSERT_EQ(Refresh(built), 1);
    ASSERT_TRUE(built.Save(dir_ / "MCUSL7.LT"));

    CMCUShowList cached;
    EXPECT_EQ(Refresh(cached), 0);
    ASSERT_EQ(cached.m_list.size(), built.m_list.size());
    // Compares the entries themselves, since the two lists hold separate objects.
    for (size_t i = 0; i < built.m_list.size(); ++i) EXPECT_EQ(*cached.m_list[i], *built.m_list[i]);

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"a touched chip file", [&] { Touch("QXB", 5); }},
        {"a new chip file", [&] { Chip("QXC", ""); }},
        {"a removed alternative", [&] { std::remove((dir_ / "chips/QXA.cfg").c_str()); }},
        {"a damaged list file", [&] { dir_.Write("MCUSL7.LT", std::string("\x02\x00\x00\x00\x05\x00\x00\x00", 8)); }},
        {"another list version", [&] { dir_.Write("MCUSL7.LT", std::string(8, '\x01')); }},
    };
    // Each round needs a current cache to start from, which the Save at the end of the previous
    // round provides. Without it the first check would see a rebuild caused by the earlier change.
    for (const Change& c : changes) {
        CMCUShowList list;
        ASSERT_EQ(Refresh(list), 0) << c.what << ": the cache was current before";
        c.apply();
        CMCUShowList again;
        EXPECT_EQ(Refresh(again), 1) << c.what;
        ASSERT_TRUE(again.Save(dir_ / "MCUSL7.LT"));
    }
}

TEST(VoiceTables, TemplateChipsBodyLinesAndVoiceBodies) {
    bltest::TempDir d;
    d.Write("QX-VOICETEM.INI",
            "[TEMPLATE_INI]\nMCU0=qxv1\nMCU1=QXV2\nMCU3=QXV9\n[BODY]\n; a comment QXV1\nQXV1\t4 8 16\nqxv2 1 2\n[END]\nQXV3 0\n");
    bltest::ScopedEnv voc("QXVOCBIN", d.path().c_str());
    CMCUInVocTempl templ;
    ASSERT_EQ(templ.LoadVoiceTemplateChips(), 1);
    EXPECT_EQ(templ.HasVoiceTemplate("QxV1"), 1);
    EXPECT_EQ(templ.HasVoiceTemplate("QXV9"), 0) << "reading stops at the first missing key";
    EXPECT_EQ(templ.FindVoiceTemplateBodyLine("QXV2"), "qxv2 1 2");
    EXPECT_EQ(templ.FindVoiceTemplateBodyLine("QXV3"), "");

    // Numbers may be decimal or hex with an optional K for 1024: 2K is 2048 and 0X1K is 1 * 1024.
    // A body with fewer values, like body2, is accepted.
    d.Write("VMCUInfo.INI", "[Body]\ncount=2\nbody1=QXV1, 1, 0x10, 2K, 0X1K,5,6,7,8,9,10,11,12\nbody2=QXV2,3\n");
    std::vector<VoiceMcuBody> bodies;
    ASSERT_EQ(LoadVMCUInfo(bodies, d.path()), 1);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].name, "QXV1");
    EXPECT_EQ(bodies[0].values[0], 1u);
    EXPECT_EQ(bodies[0].values[1], 16u);
    EXPECT_EQ(bodies[0].values[2], 2048u);
    EXPECT_EQ(bodies[0].values[3], 1024u);
    EXPECT_EQ(bodies[0].values[11], 12u);
    d.Write("VMCUInfo.INI", "[Body]\ncount=3\nbody1=QXV1,1\n");
    // Emptied first, so that the size checked below counts only records from this load.
    bodies.clear();
    EXPECT_EQ(LoadVMCUInfo(bodies, d.path()), 0);
    EXPECT_EQ(bodies.size(), 1u) << "records read before the gap stay";
    bltest::TempDir empty;
    EXPECT_EQ(LoadVMCUInfo(bodies, empty.path()), 0);
}

} // namespace
