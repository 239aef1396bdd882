// The HTML tag accessors: only the first attribute counts, an empty list and a list without an
// array read as empty, and the results are copies.
#include <gtest/gtest.h>

#include "controls/litehtml.h"

namespace {

using namespace controls;

CLiteHTMLAttributes List(std::vector<CLiteHTMLElemAttr> attrs) {
    CLiteHTMLAttributes list;
    list.attributes.emplace();
    for (auto& a : attrs) list.attributes->push_back(std::make_unique<CLiteHTMLElemAttr>(a));
    return list;
}

TEST(LiteHtml, FirstAttributeOfTheList) {
    struct Case {
        const char* what;
        CLiteHTMLAttributes list;
        const char* name;
        const char* value;
    };
    Case cases[] = {
        {"no array", CLiteHTMLAttributes{}, "", ""},
        {"an empty array", List({}), "", ""},
        {"two attributes", List({{"href", "a.htm"}, {"class", "x"}}), "href", "a.htm"},
        {"an empty value", List({{"selected", ""}, {"id", "y"}}), "selected", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLiteHTMLElemAttr first = c.list.FirstAttribute();
        EXPECT_EQ(first.name, c.name);
        EXPECT_EQ(first.value, c.value);
        EXPECT_EQ(c.list.FirstAttributeName(), c.name);
        EXPECT_EQ(c.list.FirstAttributeValue(), c.value);
    }
}

TEST(LiteHtml, ResultsAreCopies) {
    CLiteHTMLTag tag;
    tag.name = "TaBle";
    tag.attributes = std::make_unique<CLiteHTMLAttributes>(List({{"ID", "v1"}}));
    std::string name = tag.TagName();
    EXPECT_EQ(name, "TaBle");
    name += "x";
    CLiteHTMLElemAttr first = tag.attributes->FirstAttribute();
    first.value = "changed";
    EXPECT_EQ(tag.TagName(), "TaBle");
    EXPECT_EQ(tag.attributes->FirstAttributeValue(), "v1");
}

} // namespace
