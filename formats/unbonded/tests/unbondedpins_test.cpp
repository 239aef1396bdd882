// The list routines of the unbonded-pin tables.
#include <gtest/gtest.h>

#include <set>

#include "unbonded/unbondedpins.h"

using namespace unbonded;

namespace {

TEST(UnbondedPins, SplitCommaList) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {" PA0 , PA1,,PA2 ,", {"PA0", "PA1", "PA2"}},
        {"  PB3\t", {"PB3"}},
        {" \t ", {}},
        {"", {}},
        {",,,", {}},
        {"a b,c", {"a b", "c"}},
    };
    for (const Case& c : cases) {
        // Starts with an old item, so each case also shows that the split empties the list first.
        std::vector<std::string> out{"left over"};
        SplitCommaListToArray(c.text, out);
        EXPECT_EQ(out, c.items) << '"' << c.text << '"';
    }
}

TEST(UnbondedPins, LeadingNumbersAndTheirOrder) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12abc", 12}, {"PA12", 0}, {"", 0}, {"007", 7}, {"3", 3}, {"99999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingNumber(c.text), c.value) << c.text;

    std::string a = "10x", b = "9";
    // Compared as numbers, 10 is above 9, though as text "10x" would come first.
    EXPECT_GT(CompareByLeadingNumber(&a, &b), 0);
    EXPECT_LT(CompareByLeadingNumber(&b, &a), 0);
    std::vector<std::string> names{"PA10", "3", "PA2", "1"};
    SortByLeadingNumber(names);
    EXPECT_EQ(names[2], "1");
    EXPECT_EQ(names[3], "3");
    // PA10 and PA2 have no leading digits and both count as 0, so this check takes them in either
    // order and asks only that they precede 1 and 3.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2), (std::set<std::string>{"PA10", "PA2"}));
}

TEST(UnbondedPins, TheMapIsEmptiedWithItsLists) {
    UnbondedPinTables& t = GetUnbondedPinTables();
    EXPECT_EQ(&t, &GetUnbondedPinTables()) << "one set of tables per process";
    SplitCommaListToArray("a,b", t.pinMap["PA0"]);
    // Indexing alone adds PA1 with an empty list, so the map holds one filled and one empty entry
    // when it is cleared.
    t.pinMap["PA1"];
    DeleteMapOfObjects();
    EXPECT_TRUE(t.pinMap.empty());
}

} // namespace
