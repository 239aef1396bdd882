// The voice chip descriptions: the bundled file, and description files written here with the
// counts, references, lists, library maps and body groups that decide whether they load.
#include <gtest/gtest.h>

#include <string>

#include "testing/tempdir.h"
#include "voice/chipdesc.h"

namespace {

// Loads voice chip descriptions through CVoiceMcuInfo and checks both the verdict of Load and the
// bodies, lists and tables it leaves behind. The bundled description comes first, then the text
// helpers ReadNumber and NextField, then small descriptions written for one case each. For these
// the fixture writes VMCUInfo.INI to a temporary directory, points info_ at it and loads. Several
// cases in a test go through the same info_, so a load must also drop what the load before it had
// read.
TEST(VoiceChipDesc, TheBundledBodies) {
    voice::CVoiceMcuInfo info(bltest::BinDir());
    ASSERT_TRUE(info.Load());
    // The lower-case name finds the body that BodyEntries lists as QX48R30: the lookup ignores
    // case.
    const voice::VoiceBody* b = info.FindBody("qx48r30");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->m_bDownload);
    EXPECT_FALSE(b->m_bFixedFlash);
    EXPECT_EQ(b->GetDefaultFlashSize(), 65536u);
    EXPECT_EQ(b->GetDefaultFreq(), 4000000u);
    EXPECT_EQ(b->m_pCompressions->GetName(0), "PCM");
    EXPECT_EQ(b->GetDefaultEncodeType(), 1);
    EXPECT_EQ(b->m_pCompressions->FindById(1)->m_strEncoder, "PCMPACK.DLL");
    EXPECT_EQ(b->GetHedFile(), "QX48R30.HED");
    EXPECT_EQ(b->GetLibraryName(1), "");
    EXPECT_EQ(info.BodyEntries(), std::vector<std::string>{"QX48R30"});
}

TEST(VoiceChipDesc, NumbersAndFields) {
    struct Case {
        const char* text;
        // Reading stops at the first character that is no digit of the base, so "64K" is 64, not
        // 65536, and "1f" without 0x is 1. "A0x10" is read as hexadecimal up to the x, which gives
        // 0xA0. A value too large for 32 bits stops at 0xFFFFFFFF.
        uint32_t value;
    } cases[] = {{"12", 12}, {" 0x1f ", 31}, {"64K", 64}, {"", 0}, {"1f", 1}, {"A0x10", 0xA0}, {"99999999999", 0xFFFFFFFF}};
    for (const Case& c : cases) EXPECT_EQ(voice::ReadNumber(c.text), c.value) << c.text;
    // NextField takes the field off the front of rest and trims it. An empty field between two
    // commas and an exhausted string both give "", so the result alone does not tell them apart.
    std::string rest = " a , b,, c ";
    EXPECT_EQ(voice::NextField(rest), "a");
    EXPECT_EQ(voice::NextField(rest), "b");
    EXPECT_EQ(voice::NextField(rest), "");
    EXPECT_EQ(voice::NextField(rest), "c");
    EXPECT_EQ(voice::NextField(rest), "");
}

class DescFile : public ::testing::Test {
protected:
    bool Load(const std::string& text) {
        dir_.Write("VMCUInfo.INI", text);
        info_.SetToolDir(dir_.path());
        return info_.Load();
    }
    // The sections a body line needs: one of each, and the template file.
    std::string Base(const std::string& extra = "") {
        // The template must be on disk before Load, as a body that refers to it needs the file.
        // NONE.HED is listed but not written: that alone does no harm, and the load fails once a
        // body picks file 2.
        dir_.Write("HEDFile/T.HED", "#define X 1\r\n");
        return "[Compression]\ncompcount=2\ncomp1=1,PCM,PCMPACK.DLL,0\ncomp2=7,Other,OTHER.DLL,0\n"
               "[CompressionGroup]\ncompgcount=1\ncompg1=2,1,2\n[Flash]\nflashcount=1\nflash1=2,128,256\n"
               "[SysFreq]\nfreqcount=2\nfreq1=1,0,2,4000000,8000000\nfreq2=0,3999999,0\n"
               "[Library]\nlibcount=1\nlib1=1,one.lib,255,any.lib,1,again.lib\n[HEDFile]\nfile1=T.HED\nfile2=NONE.HED\n" +
               extra;
    }
    bltest::TempDir dir_;
    voice::CVoiceMcuInfo info_;
};

TEST_F(DescFile, CountsAndReferencesDecideTheLoad) {
    struct Case {
        const char* what;
        std::string extra;
        bool loads;
        int bodies;
    } cases[] = {
        {"every count missing", "", true, 0},
        {"a hexadecimal body count reads as 0", "[Body]\ncount=0x2\nbody1=X,0,0,0,0,0,1,0,1,0,1,1\n", true, 0},
        {"a body", "[Body]\ncount=1\nbody1=ab,1,0x10000,64K,0x7FFF,0,2,9,1,0,1,1,5\n", true, 1},
        {"a missing item below the count", "[Body]\ncount=2\nbody1=ab,1,0,64K,0x7FFF,0,2,9,1,0,1,1\n", false, 1},
        {"a frequency list of 0", "[Body]\ncount=1\nbody1=ab,1,0,64K,0x7FFF,0,0,9,1,0,1,1\n", false, 0},
        {"a group beyond the groups", "[Body]\ncount=1\nbody1=ab,1,0,64K,0x7FFF,0,1,9,2,0,1,1\n", false, 0},
        {"a missing template", "[Body]\ncount=1\nbody1=ab,1,0,64K,0x7FFF,0,1,9,1,0,2,1\n", false, 0},
        {"a library beyond the maps", "[Body]\ncount=1\nbody1=ab,1,0,64K,0x7FFF,0,1,9,1,0,1,2\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty description loads with no bodies. When a later body line is missing, Load
        // returns false but the body already read stays, hence a count of 1 beside a failed load.
        EXPECT_EQ(Load(c.what == std::string("every count missing") ? "" : Base(c.extra)), c.loads);
        EXPECT_EQ(info_.GetBodyCount(), c.bodies);
    }
    // The size 0x10000 gives 65536 and the end 0x7FFF gives 32767. The 0 before the frequency list
    // means no flash list, so the flash is fixed and m_pFlashList stays null. Frequency list 2
    // supplies 3999999.
    ASSERT_TRUE(Load(Base("[Body]\ncount=1\nbody1=ab,1,0x10000,64K,0x7FFF,0,2,9,1,1,1,1\n")));
    const voice::VoiceBody* b = info_.GetBody(0);
    EXPECT_EQ(b->m_strName, "AB");
    EXPECT_TRUE(b->m_bFixedFlash);
    EXPECT_EQ(b->m_pFlashList, nullptr);
    EXPECT_EQ(b->m_dwFlashSize, 65536u);
    EXPECT_EQ(b->m_dwVromEnd, 32767u);
    EXPECT_EQ(b->GetDefaultFreq(), 3999999u);
    EXPECT_TRUE(b->m_bNoEncodeTypeChoice);
    // The map holds 1, 255 and 1 again: the first match wins, so 1 gives one.lib and not
    // again.lib. 7 is not listed and falls to the entry for 255.
    EXPECT_EQ(b->GetLibraryName(1), "one.lib");
    EXPECT_EQ(b->GetLibraryName(7), "any.lib");
    EXPECT_EQ(info_.GetBody(1), nullptr);
}

TEST_F(DescFile, ListsAndTablesThatFail) {
    dir_.Write("CompressTable/a.tab", std::string(10, 'a'));
    dir_.Write("CompressTable/b.tab", std::string(7, 'b'));
    // After the table count 2 come the table numbers 2 and 1, counted from 1. So GetTable(0) is
    // b.tab with its 7 bytes and GetTable(1) is a.tab, whose m_nIndex counts from 0.
    ASSERT_TRUE(Load("[CompressionTable]\ncomptcount=0X2\ncompt1=a.tab\ncompt2=b.tab,x\n"
                     "[Compression]\ncompcount=1\ncomp1=3,ADP,ADP.DLL,2,2,1\n"));
    ASSERT_EQ(info_.m_arrCompressions.size(), 1u);
    EXPECT_EQ(info_.m_arrCompressions[0]->GetTable(0)->m_nLength, 7);
    EXPECT_EQ(info_.m_arrCompressions[0]->GetTable(1)->m_nIndex, 0);
    EXPECT_EQ(info_.m_arrCompressions[0]->GetTable(2), nullptr);
    EXPECT_FALSE(Load("[CompressionTable]\ncomptcount=1\ncompt1=missing.tab\n"));
    EXPECT_FALSE(Load("[Compression]\ncompcount=1\ncomp1=3,ADP,ADP.DLL,11\n"));
    // 4194304 times 1024 is 2^32, one more than 32 bits can hold.
    EXPECT_FALSE(Load("[Flash]\nflashcount=1\nflash1=1,4194304\n"));
    // A frequency list without entries fails, and so does one whose single entry is 0.
    EXPECT_FALSE(Load("[SysFreq]\nfreqcount=1\nfreq1=1,0,0\n"));
    EXPECT_FALSE(Load("[SysFreq]\nfreqcount=1\nfreq1=1,0,1,0\n"));
}

TEST_F(DescFile, BodyGroupsShareOneEntry) {
    // A1 and B2 differ in their frequency list alone, which does not keep them from grouping; C3
    // has another size, 0x100.
    const std::string bodies = "[Body]\ncount=3\nbody1=A1,1,0,0,0,1,1,0,1,0,1,1\nbody2=B2,1,0,0,0,1,2,0,1,0,1,1\n"
                               "body3=C3,1,0x100,0,0,1,1,0,1,0,1,1\n";
    ASSERT_TRUE(Load(Base(bodies + "[Option]\noptcount=1\nopt1=a1 / b2\n")));
    // The entry is written in upper case without the spaces around the slash. Three bodies make
    // two choices, yet B2 can still be found by its own name with its own frequency.
    EXPECT_EQ(info_.BodyEntries(), (std::vector<std::string>{"A1/B2", "C3"}));
    EXPECT_EQ(info_.GetChoiceCount(), 2);
    EXPECT_EQ(voice::EntryHeadName("A1/B2"), "A1");
    EXPECT_EQ(info_.FindBody("b2")->GetDefaultFreq(), 3999999u);
    // Bodies of other sizes, unknown names and a body named twice do not group.
    EXPECT_FALSE(Load(Base(bodies + "[Option]\noptcount=1\nopt1=A1/C3\n")));
    EXPECT_FALSE(Load(Base(bodies + "[Option]\noptcount=1\nopt1=A1/D4\n")));
    EXPECT_FALSE(Load(Base(bodies + "[Option]\noptcount=2\nopt1=A1/B2\nopt2=B2/A1\n")));
}

} // namespace
