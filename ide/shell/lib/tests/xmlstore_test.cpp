// The hash list, the map of lists and the XML settings store.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "platform/msgbox.h"
#include "shelllib/hashlist.h"
#include "shelllib/myxml.h"
#include "testing/tempdir.h"

using namespace shell;

namespace {

// Walking yields every entry in the order added, duplicates and unnamed ones included, while Find
// and Lookup go by name. Find returns a pointer to the value, Lookup a list of the positions that
// share the name.
TEST(HashList, OrderFirstAddedLookupAndUnnamedEntries) {
    CHashList<int> list;
    list.Add("a", 1);
    list.Add("", 2);
    list.Add("b", 3);
    list.Add("a", 4);
    std::vector<int> walk;
    for (const auto& n : list) walk.push_back(n.value);
    EXPECT_EQ(walk, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(list.Find("a"), nullptr);
    EXPECT_EQ(*list.Find("a"), 1) << "the first added under the name";
    const auto* as = list.Lookup("a");
    ASSERT_NE(as, nullptr);
    ASSERT_EQ(as->size(), 2u);
    EXPECT_EQ((*as)[1]->value, 4);
    EXPECT_EQ(list.Lookup(""), nullptr) << "an entry without a name is found by walking only";
    EXPECT_EQ(list.Find("A"), nullptr) << "names are compared exactly";
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Find("a"), nullptr);
    EXPECT_EQ(list.Lookup("a"), nullptr) << "no position list is left behind";
}

// AddIndexFirst changes the order within the key's position list, not the order of the walk: 3 is
// found before 1 under key 7, yet is walked last. Code that relies on Find can thus be given an
// overriding entry without moving the older ones.
TEST(MapList, AddIndexFirstIsMetFirstByLookupButLastByWalk) {
    CMapList<uint16_t, int> map;
    map.Add(7, 1);
    map.Add(9, 2);
    map.AddIndexFirst(7, 3);
    ASSERT_NE(map.Find(7), nullptr);
    EXPECT_EQ(*map.Find(7), 3);
    const auto* sevens = map.Lookup(7);
    ASSERT_EQ(sevens->size(), 2u);
    EXPECT_EQ((*sevens)[1]->value, 1);
    std::vector<int> walk;
    for (const auto& n : map) walk.push_back(n.value);
    EXPECT_EQ(walk, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(map.Find(8), nullptr);
}

class XmlStore : public ::testing::Test {
protected:
    // Each call writes the same s.xml, so a test that needs two files at once has to name the
    // second itself.
    std::string Write(const std::string& text) { return dir_.Write("s.xml", text); }
    bltest::TempDir dir_;
    CmyXml xml_;
};

TEST_F(XmlStore, PathsNamesValuesAndDuplicateTags) {
    ASSERT_TRUE(xml_.Load(Write("<?xml version=\"1.0\"?><!-- c --><Root a=\"1\">"
                                "<Build><Page Id=\"first\">text one</Page><Page Id=\"second\"/></Build>"
                                "<Mixed>before<Child/>after</Mixed></Root>")));
    _XMLNODE* root = xml_.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml_.TopLevel().GetCount(), 1u) << "the comment and the declaration are no elements";
    EXPECT_EQ(CmyXml::GetNodeName(root), "Root");
    EXPECT_EQ(root->parent, nullptr);
    // Paths start below the given node, so "Root" is not part of them. Both slashes separate, and
    // empty parts from leading, doubled or trailing ones are skipped. With two Page elements the
    // first is taken.
    for (const char* path : {"Build/Page", "/Build//Page/", "Build\\Page", "\\Build/Page"}) {
        _XMLNODE* page = CmyXml::FindNodePath(root, path);
        ASSERT_NE(page, nullptr) << path;
        EXPECT_EQ(CmyXml::GetNodeAttr(page, "Id"), "first") << path;
        EXPECT_EQ(page->value, "text one");
        EXPECT_EQ(page->parent->parent, root);
    }
    EXPECT_EQ(CmyXml::FindNodePath(root, ""), root);
    EXPECT_EQ(CmyXml::FindNodePath(root, "build/Page"), nullptr) << "tags are compared exactly";
    EXPECT_EQ(CmyXml::FindNodePath(root, "Build/Missing"), nullptr);
    EXPECT_EQ(CmyXml::GetNodeAttr(CmyXml::FindNodePath(root, "Build/Page"), "id"), "") << "attribute names exactly";

    _XMLNODE* build = CmyXml::FindNodePath(root, "Build");
    // FindNodePath stops at the first Page, so the second is reached by walking the children,
    // which keep document order.
    std::vector<std::string> ids;
    for (const auto& c : build->children) ids.push_back(CmyXml::GetNodeAttr(c.value, "Id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(build->value, "") << "an element with child elements has no value";
    // Text on either side of a child element is dropped as well, not joined into a value.
    EXPECT_EQ(CmyXml::FindNodePath(root, "Mixed")->value, "");
}

// A 0x or 0b prefix or a final h or b, in either case, chooses the base; digits are then read up
// to the first that does not fit. "12ab" therefore counts as binary, stops at the 2 and gives 1.
// An empty attribute gives the default like an absent one, but one of blanks gives 0. "0xFFFFFFFF"
// fills all 32 bits and comes back as -1.
TEST_F(XmlStore, AttributeNumbers) {
    struct Case {
        const char* attribute;  // null: absent
        int32_t expected;
    } cases[] = {
        {"0x1F", 31}, {"1Fh", 31}, {"1FH", 31}, {"0X1f", 31}, {"0b101", 5}, {"101b", 5}, {"101B", 5},
        {" 42 ", 42}, {"\t42\r\n", 42}, {"12xy", 12}, {"12ab", 1} /* a final b: binary */, {"0xFFFFFFFF", -1}, {"", -7}, {"   ", 0}, {nullptr, -7},
    };
    for (const Case& c : cases) {
        std::string attr = c.attribute ? std::string(" v=\"") + c.attribute + "\"" : "";
        ASSERT_TRUE(xml_.Load(Write("<R" + attr + "/>")));
        EXPECT_EQ(CmyXml::GetNodeAttrInt(xml_.Root(), "v", -7), c.expected) << (c.attribute ? c.attribute : "absent");
    }
}

TEST_F(XmlStore, FailedLoadsLeaveTheStoreEmptyWithoutAMessage) {
    // The recorder has to exist before the first load, so that the count at the end covers every
    // load in the test.
    plat::MessageRecorder messages;
    ASSERT_TRUE(xml_.Load(Write("<A/>")));
    EXPECT_FALSE(xml_.Load(dir_ / "missing.xml"));
    EXPECT_EQ(xml_.Root(), nullptr);
    // A good load comes first again, so that the malformed file has a tree to clear; otherwise the
    // null root could be left from the missing file.
    ASSERT_TRUE(xml_.Load(Write("<A/>")));
    EXPECT_FALSE(xml_.Load(Write("<A><B></A>")));
    EXPECT_EQ(xml_.Root(), nullptr);
    // The path still names the file although its tree is gone, so a set path does not mean that a
    // document is loaded.
    EXPECT_EQ(xml_.Path(), dir_ / "s.xml");
    ASSERT_TRUE(xml_.Load(Write("<First/>")));
    ASSERT_TRUE(xml_.Load(dir_.Write("t.xml", "<Second/>")));
    EXPECT_EQ(CmyXml::GetNodeName(xml_.Root()), "Second") << "a second load replaces the first tree";
    EXPECT_EQ(messages.count(), 0u);
}

// A document written with every feature the store copies comes back element for element.
TEST_F(XmlStore, RoundTripOfAWrittenDocument) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("QXIDE");
    root.append_attribute("Version") = "3";
    for (int i = 0; i < 3; ++i) {
        pugi::xml_node group = root.append_child(i == 1 ? "Other" : "Group");
        group.append_attribute("Index") = i;
        group.append_attribute("Name") = ("g" + std::to_string(i)).c_str();
        // The groups get one, two and three items, six in all, which the element count at the end
        // relies on.
        for (int j = 0; j <= i; ++j) {
            pugi::xml_node item = group.append_child("Item");
            item.append_attribute("Value") = j * 16;
            // The & and < must be escaped on saving and turned back on loading, so the comparison
            // covers entities too.
            item.text() = ("t&<" + std::to_string(j) + ">").c_str();
        }
    }
    pugi::xml_node deep = root;
    // The nesting is 2000 deep to show that loading copes with depth as well as breadth.
    for (int d = 0; d < 2000; ++d) deep = deep.append_child("D");
    deep.text() = "bottom";
    const std::string path = dir_ / "round.xml";
    ASSERT_TRUE(doc.save_file(path.c_str()));

    ASSERT_TRUE(xml_.Load(path));
    // Walks both trees side by side.
    std::vector<std::pair<pugi::xml_node, const _XMLNODE*>> todo{{root, xml_.Root()}};
    size_t elements = 0;
    // An explicit stack replaces recursion, so the deep chain costs no call depth here. Elements
    // are visited last pushed first, which does not matter because each pair is compared on its
    // own.
    while (!todo.empty()) {
        auto [e, n] = todo.back();
        todo.pop_back();
        ++elements;
        ASSERT_EQ(n->name, e.name());
        auto a = n->attributes.begin();
        for (pugi::xml_attribute attr : e.attributes()) {
            // This must be an ASSERT: going on would dereference the end iterator. The check after
            // the loop catches the opposite case, attributes the store has too many of.
            ASSERT_NE(a, n->attributes.end());
            EXPECT_EQ(a->name, attr.name());
            EXPECT_EQ(a->value, attr.value());
            ++a;
        }
        EXPECT_EQ(a, n->attributes.end());
        auto c = n->children.begin();
        for (pugi::xml_node child : e.children()) {
            // Text is a node of its own in pugixml but a value in the store, so counting it as a
            // child would put the two walks out of step.
            if (child.type() != pugi::node_element) continue;
            ASSERT_NE(c, n->children.end());
            EXPECT_EQ(c->name, child.name());
            EXPECT_EQ(c->value->parent, n);
            todo.emplace_back(child, c->value);
            ++c;
        }
        EXPECT_EQ(c, n->children.end());
        // The value is compared where the element is empty or starts with text. One that starts
        // with a child element is left out, since text() in pugixml looks at direct text children
        // and such an element has no value in the store.
        if (!e.first_child().type() || e.first_child().type() == pugi::node_pcdata) {
            EXPECT_EQ(n->value, e.text().get()) << n->name;
        }
    }
    // One root, three groups, six items and 2000 nested elements; a smaller count would mean that
    // the walk missed a branch.
    EXPECT_EQ(elements, 1u + 3u + 6u + 2000u);
    // The default of -1 differs from the stored 0, so a missing attribute could not pass for the
    // right answer.
    EXPECT_EQ(CmyXml::GetNodeAttrInt(CmyXml::FindNodePath(xml_.Root(), "Group/Item"), "Value", -1), 0);
    EXPECT_EQ(CmyXml::FindNodePath(xml_.Root(), "Other/Item")->value, "t&<0>");
}

} // namespace
