// The chip configuration text as the option digest reads it: numbers, value lines, range names,
// the VERIFY list and conditions.
#include <gtest/gtest.h>

#include "records/cfgcodec.h"
#include "optdigest/digest.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

using optdigest::Digest;

// Each test writes an encoded configuration into a folder of its own and reads it with a fresh
// Digest. The digest is declared after the folder, so it goes first when the test ends.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetUiLanguage(plat::kLangEnglish); }

    // Reads a configuration whose BODY section is `items` after a standard head.
    bool Read(const std::string& items, const std::string& more = {}) {
        // The head gives values that the first test checks: version 1.2 is stored as 0x0201, and
        // 100H and 800H are the code offset and size.
        std::string text = "[Version] 1.2, 4\n[BODY]\n'QX48C10',100H,800H\n'option',0,0\n; voice line\n" + items + more;
        std::string path = dir_.Write("QX48C10.cfg", chipdata::EncodeCfgBytes(text));
        digest_ = std::make_unique<Digest>(optdigest::DigestOptions{dir_.path(), {}, {}, {}});
        return digest_->ReadChipConfiguration(path);
    }
    const optdigest::ChipOptionModel& model() { return digest_->model(); }

    bltest::TempDir dir_;
    std::unique_ptr<Digest> digest_;
    plat::MessageRecorder messages_;
};

// The suffix of a number sets its base: byte 10B is 2, mask 10H is 16, value 10O is 8. The line
// cut short by its semicolon and the blank line do not count among the three values of WDT. The
// name PA%0 with mask 0FH covers bits 0 to 3 and becomes PA0-3.
TEST_F(ConfigTest, ReadsTheBodyItemsAndValues) {
    ASSERT_TRUE(Read("'WDT',10B,10H,NON_IO_ITEM,3\n"
                     "10O,{W8},'eight'\n"
                     "5;,'not counted'\n"
                     "\n"
                     "10,'ten', 'WDT' = 1 ; comment\n"
                     "1,'one'\n"
                     "'PA%0',1,0FH,IO_ITEM,2\n0,'out'\n1,'in'\n"));
    EXPECT_EQ(model().name, "QX48C10");
    EXPECT_EQ(model().codeOffset, 0x100u);
    EXPECT_EQ(model().codeSize, 0x800u);
    EXPECT_EQ(model().version, 0x0201);
    EXPECT_EQ(model().versionType, 4u);
    EXPECT_TRUE(model().noOptionModule);  // no module beside the file
    ASSERT_EQ(model().items.size(), 2u);
    const auto& wdt = model().items[0];
    EXPECT_EQ(wdt.byteIndex, 2u);
    EXPECT_EQ(wdt.mask, 16);
    ASSERT_EQ(wdt.values.size(), 3u);
    EXPECT_EQ(wdt.values[0].value, 8);
    EXPECT_EQ(wdt.values[0].shortText, "W8");
    EXPECT_EQ(wdt.values[1].value, 10);
    EXPECT_EQ(wdt.values[1].condition, "'WDT' = 1");
    EXPECT_EQ(wdt.values[2].text, "one");
    EXPECT_EQ(model().items[1].name, "PA0-3");
    EXPECT_TRUE(messages_.texts().empty());
}

// Each body breaks the syntax in one place, and a single message for the whole section is
// expected.
TEST_F(ConfigTest, MalformedBodiesFailWithTheBodyMessage) {
    for (const char* items : {"'A',0x10,1,NON_IO_ITEM,1\n0,'x'\n",  // the x is left over
                              "'A',0,1,INTERNAL_ITEM,1\n0,'no braces'\n",
                              "'A',0,1,NON_IO_ITEM,2\n0,'x'\n",     // the text ends inside the values
                              "'A',0,1,NON_IO_ITEM,1\n0,'x',\n"}) {  // a comma and no condition
        SCOPED_TRACE(items);
        messages_.Clear();
        EXPECT_FALSE(Read(items));
        EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Fail to process 'Body' section."});
    }
}

// The first file is encoded but has no [Version] section; the second has one but is written as
// plain text, without the encoding.
TEST_F(ConfigTest, VersionAndCodecFailuresHaveTheirMessages) {
    std::string path = dir_.Write("X.cfg", chipdata::EncodeCfgBytes("[BODY]\n'X',0,0\n'option',0,0\n"));
    Digest d(optdigest::DigestOptions{dir_.path(), {}, {}, {}});
    EXPECT_FALSE(d.ReadChipConfiguration(path));
    ASSERT_EQ(messages_.count(), 1u);
    EXPECT_EQ(messages_.texts()[0].rfind("Unable to get version from '", 0), 0u);
    EXPECT_NE(messages_.texts()[0].find("'. Possible old .CFG format"), std::string::npos);
    messages_.Clear();
    EXPECT_FALSE(d.ReadChipConfiguration(dir_.Write("plain.cfg", "[Version] 1.0, 4\n")));
    EXPECT_EQ(messages_.texts(), std::vector<std::string>{"Invalid CFG file"});
}

// The fifth row tells the binding apart: as A = 1 OR (B = 1 AND B = 2) it is true, while read from
// left to right it would be false. Other rows show that names and connectives ignore case, that an
// unknown name makes its comparison false even against 0, and that an unknown connective makes the
// whole condition false.
TEST_F(ConfigTest, ConditionsBindAndBeforeOr) {
    ASSERT_TRUE(Read("'A',0,1,NON_IO_ITEM,1\n0,'a'\n'B',0,2,NON_IO_ITEM,1\n0,'b'\n"));
    auto& items = digest_->model().items;
    items[0].current = 1;  // A = 1
    items[1].current = 0;  // B = 0
    const struct {
        const char* condition;
        bool result;
    } cases[] = {
        {"'A' = 1", true},
        {"'a',=,1", true},
        {"'A' != 1", false},
        {"'A' >= 1 AND 'B' < 1", true},
        {"'A' = 1 OR 'B' = 1 AND 'B' = 2", true},
        {"'A' = 0 OR 'B' = 0 and 'A' = 1", true},
        {"'A' = 0 OR 'B' = 0 AND 'A' = 0", false},
        {"'Nobody' = 0", false},
        {"'A' ?? 1", true},  // an unknown operator counts as "="
        {"'A' = 1 XOR 'B' = 0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(digest_->EvaluateCondition(c.condition), c.result) << c.condition;
}

// An entry matches its item without regard to case and hides it only when no texts follow the
// name. The list ends at the next section, so C stays visible.
TEST_F(ConfigTest, VerifyEntriesWithoutTextsHideTheirItem) {
    ASSERT_TRUE(Read("'A',0,1,NON_IO_ITEM,1\n0,'a'\n'B',0,2,NON_IO_ITEM,1\n0,'b'\n'C',0,4,NON_IO_ITEM,1\n0,'c'\n",
                     "[VERIFY]\n'a'\n'B','shown','too'\n[OTHER]\n'C'\n"));
    const auto& items = model().items;
    EXPECT_TRUE(digest_->IsItemHidden(items[0]));
    EXPECT_FALSE(digest_->IsItemHidden(items[1]));
    EXPECT_FALSE(digest_->IsItemHidden(items[2]));
    EXPECT_EQ(digest_->hiddenList()[1].texts, (std::vector<std::string>{"shown", "too"}));
}

} // namespace

namespace {

// QXCFG holds folders separated by semicolons, and one that does not exist is passed over. Without
// it the digest's own folder and the chips folder inside it are searched. File names match in any
// case.
TEST(OptDigestFiles, TheConfigurationFileIsFoundAlongQxcfgFirst) {
    bltest::TempDir dir;
    std::string onPath = dir.Write("q/qx48c10.CFG", "x");
    std::string beside = dir.Write("own/QX48C10.CFG", "x");
    std::string chips = dir.Write("own2/chips/QX48C10.cfg", "x");
    Digest own(optdigest::DigestOptions{dir / "own", {}, {}, {}});
    {
        bltest::ScopedEnv env("QXCFG", (dir / "none;" + dir / "q").c_str());
        EXPECT_EQ(own.ConfigurationPath("QX48C10"), onPath);
    }
    bltest::ScopedEnv env("QXCFG", nullptr);
    EXPECT_EQ(own.ConfigurationPath("QX48C10"), beside);
    EXPECT_EQ(Digest(optdigest::DigestOptions{dir / "own2", {}, {}, {}}).ConfigurationPath("QX48C10"), chips);
    EXPECT_EQ(own.ConfigurationPath("../q/QX48C10"), dir / "own/?");  // a chip name is a plain name
}

// Without the module the prefix is QX and messages stay as they are. With it, CFG and Drv in a
// message are replaced by the suffixes, while the all-lowercase cfg and drv stay.
TEST(OptDigestFiles, BrandkitGivesThePrefixAndSuffixes) {
    optdigest::Oem none = optdigest::LoadOem(BL_SOURCE_DIR);
    EXPECT_FALSE(none.present);
    EXPECT_EQ(none.prefix, "QX");
    EXPECT_EQ(optdigest::OemText(none, "Invalid CFG file"), "Invalid CFG file");

    optdigest::Oem oem = optdigest::LoadOem(std::string(BL_TEST_DIR) + "/optdigest_modules");
    ASSERT_TRUE(oem.present);
    EXPECT_EQ(oem.prefix, "AC");
    EXPECT_EQ(oem.cfg, "CFG");  // an empty suffix keeps the default
    EXPECT_EQ(oem.drv, "QDR");
    EXPECT_EQ(oem.enc, "ENC");  // no entry
    oem.cfg = "QCF";
    EXPECT_EQ(optdigest::OemText(oem, "The cfg is beta, Drv and drv, CFG"), "The cfg is beta, QDR and drv, QCF");  // CFG is tried first
}

} // namespace
