// The rows of a watch list without a target: the names of child rows, which cells the user may
// edit, the stored texts kept in step with the rows, the question before a large array opens,
// and the variable lists that take no texts. The values a session shows are checked against the
// thermo example in the IDE's watch pane test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/watchrows.h"

using namespace debugger;
using controls::TreeNode;

namespace {

class FakeHost : public WatchListHost {
public:
    bool debugging = false;
    bool answer = false;
    std::vector<uint32_t> asked;
    std::vector<uint32_t> refreshes;
    bool InDebugMode() override { return debugging; }
    bool Connected() override { return debugging; }
    bool Running() override { return false; }
    bool RegisterAddress(std::string_view, uint16_t&) override { return false; }
    bool AskYesNo(uint32_t id) override {
        asked.push_back(id);
        return answer;
    }
    void PostRefresh(uint32_t mask) override { refreshes.push_back(mask); }
    void MarkProjectModified() override {}
    void ShowMessage(const std::string& text, uint32_t) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class WatchRows : public ::testing::Test {
protected:
    WatchRows() {
        context_.info = &info_;
        list_.InitColumns();
        list_.storeText = [this](int index, const std::string& text) {
            if (index < static_cast<int>(texts_.size()))
                texts_[static_cast<size_t>(index)] = text;
            else
                texts_.push_back(text);
            return true;
        };
        list_.removeText = [this](int index) {
            if (index >= static_cast<int>(texts_.size())) return false;
            texts_.erase(texts_.begin() + index);
            return true;
        };
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (auto& row : model_.Root().children) names.push_back(row->cells[0].text);
        return names;
    }
    TreeNode* Top(size_t i) { return model_.Root().children[i].get(); }

    CDebugInfo info_;
    WatchContext context_;
    FakeHost host_;
    controls::TreeListModel model_;
    CWatchCtrlList list_{model_, context_, host_};
    std::vector<std::string> texts_;
};

TEST(WatchRowNames, OperatorsAndElementNames) {
    struct Case {
        const char* text;
        bool hasOperator;
        const char* element3;  // FormatElementName(text, 3, decimal)
    };
    const Case cases[] = {
        {"count", false, "count[3]"},
        {"s->count", false, "s->count[3]"},  // "->" is no operator
        {"a-b", true, "(a-b)[3]"},
        {"*p", true, "(*p)[3]"},
        {"  &table", false, "  &table[3]"},  // an address-of text has none
        {"t[1]", true, "(t[1])[3]"},
        {"x.y", false, "x.y[3]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWatchCtrlList::HasOperator(c.text), c.hasOperator) << c.text;
        EXPECT_EQ(CWatchCtrlList::FormatElementName(c.text, 3, WF_AUTO), c.element3) << c.text;
    }
    EXPECT_EQ(CWatchCtrlList::FormatElementName("buf", 26, WF_HEX), "buf[0x1a]");
}

TEST_F(WatchRows, TextsOutsideASessionAreStoredAndReadAsNotFound) {
    for (const char* text : {"a", "b,x", "c", "d"}) list_.OnEndEdit(nullptr, 0, text);
    EXPECT_EQ(texts_, (std::vector<std::string>{"a", "b,x", "c", "d"}));
    EXPECT_EQ(Names(), texts_);
    EXPECT_EQ(Top(1)->cells[1].text, "Error: symbol \"b\" not found") << "the text without its suffix";
    EXPECT_FALSE(list_.OnEndEdit(nullptr, 0, "")) << "an empty new-item row adds nothing";
    EXPECT_EQ(texts_.size(), 4u);

    // Clearing the third name removes the third text; the fourth moves up.
    EXPECT_FALSE(list_.OnEndEdit(Top(2), 0, ""));
    EXPECT_EQ(texts_, (std::vector<std::string>{"a", "b,x", "d"}));
    EXPECT_EQ(Names(), texts_);
    // Renaming stores the text at the row's place.
    EXPECT_TRUE(list_.OnEndEdit(Top(0), 0, "e"));
    EXPECT_EQ(texts_[0], "e");
    // Delete takes the selected top-level rows with their texts.
    model_.SelectCell(Top(1), 0);
    list_.DeleteSelected();
    EXPECT_EQ(texts_, (std::vector<std::string>{"e", "d"}));
    EXPECT_EQ(model_.Root().children.size(), 2u);
    // Dropped text becomes a row of its own.
    EXPECT_TRUE(list_.DropText("ticks"));
    EXPECT_EQ(texts_.back(), "ticks");
    EXPECT_EQ(Names().back(), "ticks");
}

TEST_F(WatchRows, OnlyNamesOfTopRowsAndPlainValuesWithAnAddressCanBeEdited) {
    TreeNode* row = model_.InsertItem("count", nullptr);
    TreeNode* child = model_.InsertItem("member", row);
    auto set = [](TreeNode* n, const char* value, const char* address) {
        n->cells[1].text = value;
        n->cells[2].text = address;
    };
    struct Case {
        const char* name;
        const char* value;
        const char* address;
        bool editable;
    };
    const Case cases[] = {
        {"count", "12", "0x0040", true},        {"count", "{...}", "0x0040", false},
        {"count", "63 '?'", "0x0040", false},   {"count", "Error: bad format string", "0x0040", false},
        {"count", "12", "", false},             {"&count", "0x0040", "0x0040", false},
        {"", "12", "0x0040", false},
    };
    for (const Case& c : cases) {
        row->cells[0].text = c.name;
        set(row, c.value, c.address);
        EXPECT_EQ(list_.IsCellEditable(row, 1), c.editable) << c.name << " " << c.value << " " << c.address;
    }
    EXPECT_TRUE(list_.IsCellEditable(row, 0));
    EXPECT_FALSE(list_.IsCellEditable(child, 0)) << "a child's name";
    EXPECT_FALSE(list_.IsCellEditable(row, 2));
    EXPECT_TRUE(list_.IsCellEditable(nullptr, 0)) << "the new-item row";
    EXPECT_FALSE(list_.IsCellEditable(nullptr, 1));
}

TEST_F(WatchRows, AnArrayOfMoreThanAThousandElementsAsksBeforeItOpens) {
    auto arrayRow = [&](uint16_t count) {
        const int id = info_.Types().AddArrayOf(8, count);
        TreeNode* row = model_.InsertItem("buffer", nullptr);
        WatchRowType t;
        t.typeId = id;
        t.entry = info_.Types().Find(static_cast<uint16_t>(id));
        t.expression = "buffer";
        t.address = 0x40;
        row->cells[0].data = t;
        model_.InsertItem("", row);  // the placeholder
        return row;
    };
    TreeNode* large = arrayRow(1001);
    host_.answer = false;
    EXPECT_FALSE(list_.OnItemExpanding(large, true));
    EXPECT_EQ(host_.asked, std::vector<uint32_t>{kAskLargeArray});
    EXPECT_EQ(large->children.size(), 1u) << "No keeps the row closed";
    EXPECT_FALSE(WatchText(kAskLargeArray).empty());

    host_.answer = true;
    EXPECT_TRUE(list_.OnItemExpanding(large, true));
    ASSERT_EQ(large->children.size(), 1001u);
    EXPECT_EQ(large->children[1000]->cells[0].text, "buffer[1000]");
    large->expanded = true;
    // Closed, its elements go: they are read again when it opens.
    EXPECT_TRUE(list_.OnItemExpanding(large, false));
    EXPECT_EQ(large->children.size(), 1u);

    host_.asked.clear();
    TreeNode* small = arrayRow(1000);
    EXPECT_TRUE(list_.OnItemExpanding(small, true));
    EXPECT_TRUE(host_.asked.empty());
    EXPECT_EQ(small->children.size(), 1000u);
}

TEST(VariableRows, TakeNoTextsAndEditValuesOnly) {
    CDebugInfo info;
    WatchContext context;
    context.info = &info;
    FakeHost host;
    controls::TreeListModel model;
    CVariableCtrlList list(model, context, host, true);
    list.InitColumns();
    EXPECT_FALSE(model.newItemRow);
    EXPECT_FALSE(list.DropText("ticks"));
    EXPECT_FALSE(list.OnEndEdit(nullptr, 0, "ticks"));
    EXPECT_TRUE(model.Root().children.empty());
    TreeNode* row = model.InsertItem("raw", nullptr);
    row->cells[1].text = "12";
    row->cells[2].text = "0x0040";
    EXPECT_FALSE(list.IsCellEditable(row, 0));
    EXPECT_TRUE(list.IsCellEditable(row, 1));
    model.SelectCell(row, 0);
    list.DeleteSelected();
    EXPECT_EQ(model.Root().children.size(), 1u) << "Delete leaves the rows";
    // Outside a session the pane empties.
    EXPECT_FALSE(list.Refresh());
    EXPECT_TRUE(model.Root().children.empty());
}

TEST(MonitorRows, NamesBelongToThePageAndFlagsFollowTheirRows) {
    CDebugInfo info;
    WatchContext context;
    context.info = &info;
    FakeHost host;
    controls::TreeListModel model;
    CWatchCtrlListRM list(model, context, host);
    list.InitColumns();
    std::vector<std::string> texts;
    std::vector<int> removed;
    list.onTextChanged = [&](int index, const std::string& text) {
        if (index < static_cast<int>(texts.size()))
            texts[static_cast<size_t>(index)] = text;
        else
            texts.push_back(text);
    };
    list.onRowRemoved = [&](int index) {
        removed.push_back(index);
        texts.erase(texts.begin() + index);
    };
    for (const char* name : {"a", "b", "c"}) list.OnEndEdit(nullptr, 0, name);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(model.Root().children.size(), 3u);
    EXPECT_EQ(model.Root().children[0]->cells[1].text, "") << "no Value until the monitor runs";
    EXPECT_TRUE(list.DropText("d"));
    EXPECT_EQ(texts.back(), "d");
    EXPECT_EQ(model.Root().children.size(), 4u);

    // Deleting the second row takes its flag; the third's moves up.
    list.SetRowFlag(2, true);
    model.SelectCell(model.Root().children[1].get(), 0);
    list.DeleteSelected();
    EXPECT_EQ(removed, std::vector<int>{1});
    EXPECT_EQ(list.Flags(), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "c", "d"}));
    // Renaming clears the row's flag.
    EXPECT_TRUE(list.OnEndEdit(model.Root().children[1].get(), 0, "e"));
    EXPECT_EQ(list.Flags(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(texts[1], "e");
    // Clearing a name deletes the row.
    EXPECT_FALSE(list.OnEndEdit(model.Root().children[0].get(), 0, ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"e", "d"}));

    TreeNode* row = model.Root().children[0].get();
    row->cells[1].text = "12";
    row->cells[2].text = "0x0040";
    EXPECT_TRUE(list.IsCellEditable(row, 0));
    EXPECT_FALSE(list.IsCellEditable(row, 1)) << "values are not edited here";
    EXPECT_TRUE(list.IsCellEditable(nullptr, 0));
    list.SetRowValueText(0, "Error:Overload Monitor Space");
    EXPECT_EQ(row->cells[1].text, "Error:Overload Monitor Space");
    EXPECT_EQ(row->cells[2].text, "");

    // The list evaluates only while the monitor's window is open and collects or runs.
    EXPECT_TRUE(list.IsTargetRunning());
    bool open = true;
    list.monitorOpen = [&] { return open; };
    EXPECT_TRUE(list.IsTargetRunning()) << "the ordinary watch mode";
    list.Evaluator().SetMode(EvalMode_Monitoring);
    EXPECT_FALSE(list.IsTargetRunning());
    open = false;
    EXPECT_TRUE(list.IsTargetRunning());
}

} // namespace
