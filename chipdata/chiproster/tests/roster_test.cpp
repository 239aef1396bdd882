// The user's chip list: reading with and without cleaning, the rewrite, adding a chip, the
// returned string lists and the dialog's logic.
#include <gtest/gtest.h>

#include "chiproster/roster.h"
#include "fixtures.h"
#include "platform/ini.h"
#include "testing/tempdir.h"

namespace {

using chiproster::BodyManagerModel;
using chiproster::ChipRoster;

std::string Ini(std::initializer_list<std::string> lines) {
    std::string s = "[DISPLAY]\n";
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

const std::vector<std::string> kChips = {"QX48C10", "QX48R30", "QX66X50/QX66X51"};

class RosterTest : public ::testing::Test {
protected:
    void SetUp() override { dir_.Write("MCUSL7.LT", rostertest::AvailableList(kChips)); }
    std::string IniText() const { return dir_.Read("IDE.INI"); }
    bltest::TempDir dir_;
    ChipRoster roster_{dir_.path()};
};

TEST_F(RosterTest, TheAvailableListReadsEveryRecordForm) {
    EXPECT_EQ(roster_.Available(), kChips);
    std::string bytes = rostertest::AvailableList(kChips);
    EXPECT_FALSE(chiproster::ParseAvailableList(bytes.substr(0, bytes.size() - 3)));  // cut short
    EXPECT_EQ(chiproster::ParseAvailableList(rostertest::AvailableList({})), std::vector<std::string>{});
}

TEST_F(RosterTest, CleaningDropsWhatIsNoAvailableChipAndRewritesTheList) {
    const struct {
        const char* name;
        std::string ini;
        std::vector<std::string> cleaned;
        std::string rewritten;  // "" : the file is left as it was
    } cases[] = {
        {"all available", Ini({"count=2", "MCU0=qx48r30", "MCU1=QX48C10"}), {"qx48r30", "QX48C10"}, ""},
        {"a chip no longer listed", Ini({"count=2", "MCU0=QX99", "MCU1=QX48C10"}), {"QX48C10"},
         "[DISPLAY]\ncount=1\nMCU0=QX48C10\n"},
        {"a missing entry", Ini({"count=3", "MCU0=QX48C10", "MCU2=QX48R30"}), {"QX48C10", "QX48R30"},
         "[DISPLAY]\ncount=2\nMCU0=QX48C10\nMCU1=QX48R30\n"},
        {"half of a joined name", Ini({"count=1", "MCU0=QX66X50"}), {}, "[DISPLAY]\ncount=0\n"},
        {"no count", Ini({"MCU0=QX48C10"}), {}, ""},
        {"other sections go on a rewrite", "[Other]\nx=1\n" + Ini({"count=1", "MCU0=", "x=y"}), {},
         "[DISPLAY]\ncount=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("IDE.INI", c.ini);
        EXPECT_EQ(roster_.UserList(), c.cleaned);
        EXPECT_EQ(IniText(), c.rewritten.empty() ? c.ini : c.rewritten);
    }
}

TEST_F(RosterTest, TheStoredListKeepsEveryNonEmptyValue) {
    dir_.Write("IDE.INI", Ini({"count=4", "MCU0=QX99", "MCU1=", "MCU3=QX48C10"}));
    EXPECT_EQ(roster_.StoredUserList(), (std::vector<std::string>{"QX99", "QX48C10"}));
    EXPECT_EQ(IniText(), Ini({"count=4", "MCU0=QX99", "MCU1=", "MCU3=QX48C10"}));  // not cleaned
}

TEST_F(RosterTest, AddMcuAddsAnAvailableChipOnce) {
    EXPECT_EQ(roster_.AddMcu("QX66X51"), 1);  // one half adds the joined name
    EXPECT_EQ(IniText(), "[DISPLAY]\ncount=1\nMCU0=QX66X50/QX66X51\n");
    std::string before = IniText();
    EXPECT_EQ(roster_.AddMcu("qx66x50"), 1);  // the other half: already there
    EXPECT_EQ(roster_.AddMcu("QX66X50/QX66X51"), 0);  // neither half of a listed name
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(roster_.AddMcu("QX48c10"), 1);
    EXPECT_EQ(roster_.AddMcu("QX48C10"), 1);  // differs only in case: nothing written
    EXPECT_EQ(IniText(), "[DISPLAY]\ncount=2\nMCU0=QX66X50/QX66X51\nMCU1=QX48C10\n");
    EXPECT_EQ(roster_.AddMcu("QX99"), 0);
}

TEST(Roster, WithoutTheFilesOrAFolderNothingIsThere) {
    bltest::TempDir dir;
    dir.Write("IDE.INI", Ini({"count=1", "MCU0=QX48C10"}));
    ChipRoster roster(dir.path());
    EXPECT_FALSE(roster.Available());
    EXPECT_TRUE(roster.UserList().empty());
    EXPECT_EQ(roster.AddMcu("QX48C10"), 0);
    EXPECT_EQ(roster.StoredUserList(), std::vector<std::string>{"QX48C10"});
    ChipRoster none("");
    EXPECT_FALSE(none.Available());
    EXPECT_FALSE(none.WriteUserList({"QX48C10"}));
    EXPECT_EQ(none.AddMcu("QX48C10"), 0);
}

TEST(Roster, StringListsEndWithTwoNuls) {
    char* empty = chiproster::MakeStringList({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    std::free(empty);
    char* two = chiproster::MakeStringList({"A", "BC"});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two, 6), std::string("A\0BC\0\0", 6));
    std::free(two);
}

TEST_F(RosterTest, TheDialogModelAddsOnceRemovesAndWritesInBoxOrder) {
    dir_.Write("IDE.INI", Ini({"count=2", "MCU0=QX99", "MCU1=QX48R30"}));
    BodyManagerModel m(roster_);
    m.Init();
    EXPECT_EQ(m.available(), kChips);
    EXPECT_EQ(m.userBox(), (std::vector<std::string>{"QX48R30", "QX99"}));  // sorted; QX99 still shown
    m.Add({"QX48C10", "QX48R30"});
    m.Add({"QX48C10", "QX48R30"});
    EXPECT_EQ(m.userBox(), (std::vector<std::string>{"QX48C10", "QX48R30", "QX99"}));
    m.Remove({2, 0});
    EXPECT_EQ(m.userBox(), std::vector<std::string>{"QX48R30"});
    m.Add({"QX48C10"});  // removed names can come back
    EXPECT_TRUE(m.Commit());
    EXPECT_EQ(IniText(), "[DISPLAY]\ncount=2\nMCU0=QX48C10\nMCU1=QX48R30\n");
}

} // namespace
