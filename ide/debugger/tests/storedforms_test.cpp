// The stored forms of the debugger's records as projects carry them.
#include <gtest/gtest.h>

#include "debugger/breakmodel.h"
#include "debugger/simoption.h"
#include "debugger/watchlist.h"
#include "platform/msgbox.h"

using namespace debugger;

// Writes the debugger's records to their stored form and reads them back: breakpoints and watch
// lists go through pugixml nodes, simulator options through a binary archive. ExchangeXml serves
// both directions, with 0 as its second argument to write and 1 to read. Breakpoint paths go out
// relative to the workspace file and are joined to the folder of the file being read, so
// /w/src/main.c read back from /moved/a.pjtx becomes /moved/src/main.c.
TEST(BreakXml, SourcePathsAreStoredRelativeToTheWorkspaceFile) {
    CBreakpoint bp;
    CSymbolicBreak b;
    b.m_location.Set(1, "/w/src/main.c", "", 12, -1);
    bp.Append(b);
    CSymbolicBreak addr;
    addr.m_location.Set(6, "300", "", 300, 310);
    bp.Append(addr);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("r");
    ASSERT_TRUE(bp.ExchangeXml(root, 0, "/w/a.pjtx"));
    pugi::xml_node loc = root.child("CBreakpoint").child("_0").child("CSymbolicBreak").child("LOCATION");
    EXPECT_STREQ(loc.attribute("m_sString1").value(), "./src/main.c");
    CBreakpoint moved;
    ASSERT_TRUE(moved.ExchangeXml(root, 1, "/moved/a.pjtx"));
    ASSERT_EQ(moved.m_list.size(), 2u);
    EXPECT_EQ(moved.m_list.front()->m_location.m_sString1, "/moved/src/main.c");
    EXPECT_EQ(moved.m_list.back()->m_location.m_sString1, "300") << "an address token stays as typed";
    EXPECT_EQ(moved.m_list.back()->m_location.m_wValue2, 310);

    // With Count gone the read fails, and the two entries that moved already held are dropped too:
    // a failed read ends with an empty list and no message.
    root.child("CBreakpoint").remove_attribute("Count");
    plat::MessageRecorder rec;
    EXPECT_FALSE(moved.ExchangeXml(root, 1, "/w/a.pjtx"));
    EXPECT_TRUE(moved.m_list.empty());
    EXPECT_EQ(rec.count(), 0u);
}

TEST(WatchXml, ListsGoToThePanesByPosition) {
    pugi::xml_document doc;
    // The first entry bears the key Watch3 yet fills Watch1, so the stored key does not decide the
    // pane.
    doc.load_string("<p><CWatchVarList Count=\"7\"><_0 Key=\"Watch3\"><_0 Count=\"1\"><_0 Value=\"x\"/></_0></_0>"
                    "<_1 Key=\"Watch1\"><_1 Count=\"1\"><_0 Value=\"y\"/></_1></_1></CWatchVarList></p>");
    plat::MessageRecorder rec;
    CWatchVarList w;
    EXPECT_FALSE(w.ExchangeXml(doc.child("p"), 1)) << "entries 2 and 3 are missing";
    EXPECT_EQ(*w.Find("Watch1"), CWatchVarList::StringList{"x"});
    EXPECT_EQ(*w.Find("Watch2"), CWatchVarList::StringList{"y"});
    EXPECT_EQ(w.m_map.size(), 4u);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"Error:Invalid pointer"});
}

TEST(SimOption, DefaultPortTables) {
    CSimOption o;
    CSimOption::LoadTimerPorts("qx49c10", o);
    ASSERT_EQ(o.m_ports.m_list.size(), 5u);
    EXPECT_EQ(o.m_ports.m_list[1].name, "INT0");
    EXPECT_EQ(o.m_ports.m_list[1].kind, 1);
    EXPECT_EQ(o.m_ports.m_list[3].mask, 0xFFFFu);
    EXPECT_EQ(o.m_ports.m_list[3].kind, 2);
    plat::ArchiveWriter ar;
    o.Store(ar);
    // That makes 88 bytes, of which 80 are the five ports at 16 bytes each.
    EXPECT_EQ(ar.data().size(), 2u + 5 * 16 + 2 + 4) << "an empty text in its wide form";
    store::ArchiveIn in(ar.data());
    CSimOption back;
    back.Load(in);
    EXPECT_EQ(back.m_ports.m_list[4].name, "PB");
    // Loading for this name also clears the five ports that o still held.
    CSimOption::LoadTimerPorts("QX00", o);
    EXPECT_TRUE(o.m_ports.m_list.empty());
}
