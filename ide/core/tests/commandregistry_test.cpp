/*
 * Checks the registry through its public methods alone: each test fills a fresh one as several
 * features would, out of order, and compares what comes back. Order and grouping are compared
 * through lists of ids or short texts, so a failure shows the whole sequence. Conflicts and the
 * closing sequence are run from tables of cases, where a new case is one more row.
 */
#include "core/commandregistry.h"

#include <gtest/gtest.h>

namespace {

using namespace idecore;

// A menu's lines as text: command ids, submenu paths, "-" for separators.
std::string Lines(const CommandRegistry& r, const std::string& path) {
    // An item with neither command nor menu prints as "-", the form in which the registry returns
    // a separator. An unknown or empty menu gives an empty string.
    std::string out;
    for (const CommandRegistry::Item& i : r.MenuItems(path)) {
        if (!out.empty()) out += " ";
        out += i.command ? std::to_string(i.command->id) : i.menu ? i.menu->path : "-";
    }
    return out;
}

TEST(CommandRegistry, ItemsOfSeveralFeaturesInterleaveByWeightWithSeparatorsBetweenHundreds) {
    CommandRegistry r;
    r.AddMenu({"&View", 300});
    r.AddMenu({"&File", 100});
    // Commands in a menu or with a key need a handler, or the last check of this test would find
    // them in Problems().
    auto act = [] {};
    // Two features registering into the same menus, each in its own order.
    r.Add({.id = 3, .menu = "&File", .weight = 120, .handler = act});
    r.Add({.id = 9, .menu = "&File", .weight = 900, .handler = act});
    r.AddMenu({"&File/Recent", 200});
    r.Add({.id = 1, .menu = "&File", .weight = 100, .handler = act});
    r.Add({.id = 2, .menu = "&File", .weight = 110, .handler = act});
    r.Add({.id = 4, .menu = "&File", .weight = 120, .handler = act});  // equal weight: after 3, as registered
    r.Add({.id = 5, .menu = "&File/Recent", .weight = 0, .handler = act});
    // Registered with the higher weight first, so the expected order 6, 7 can come only from
    // sorting.
    r.Add({.id = 7, .menu = "", .weight = 2, .shortcut = QKeySequence("Alt+Left"), .handler = act});
    r.Add({.id = 6, .menu = "", .weight = 1, .shortcut = QKeySequence("Alt+Right"), .handler = act});
    r.Add({.id = 8, .weight = 0});  // neither menu nor key nor button: reached by its id alone

    ASSERT_EQ(r.TopMenus().size(), 2u);
    EXPECT_EQ(r.TopMenus()[0]->path, "&File");
    // The weights in order are 100, 110, 120, 120, 200 and 900. Their hundreds are 1, 1, 1, 1, 2
    // and 9, which change twice and so give two separators.
    EXPECT_EQ(Lines(r, "&File"), "1 2 3 4 - &File/Recent - 9");
    EXPECT_EQ(Lines(r, "&File/Recent"), "5");
    EXPECT_EQ(Lines(r, "&View"), "");
    ASSERT_EQ(r.Accelerators().size(), 2u);
    EXPECT_EQ(r.Accelerators()[0]->id, 6u);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(r.Problems().empty()) << r.Problems().front();
}

TEST(CommandRegistry, ToolBarButtonsRangesAndRules) {
    CommandRegistry r;
    r.AddToolBar({166, 38015, 20});
    r.AddToolBar({128, 124, 10});
    // The button weights 210 and 100 fall into different hundreds, so two buttons make three
    // items: 11, a separator, 10. No handlers are given, which Problems() would report, but this
    // test does not call it.
    r.Add({.id = 10, .toolBar = 128, .toolWeight = 210});
    r.Add({.id = 11, .toolBar = 128, .toolWeight = 100});
    r.Add({.id = 12, .rule = [](const FrameState& s) { return Enabled(!s.projectIsPlaceholder); }, .toolBar = 166});
    r.AddRange({100, 109, [](uint32_t) {}});

    EXPECT_EQ(r.ToolBars()[0]->id, 128);
    auto items = r.ToolBarItems(128);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command->id, 11u);
    EXPECT_EQ(items[1].command, nullptr);
    EXPECT_EQ(items[2].command->id, 10u);

    FrameState s;
    // The state is used as constructed, so this also relies on projectIsPlaceholder being true by
    // default.
    EXPECT_FALSE(r.Rule(12, s)->enabled);
    s.projectIsPlaceholder = false;
    EXPECT_TRUE(r.Rule(12, s)->enabled);
    // Command 10 exists without a rule and 999 does not exist at all; both must give an empty
    // optional.
    EXPECT_FALSE(r.Rule(10, s).has_value()) << "no rule: the command keeps its state";
    EXPECT_FALSE(r.Rule(999, s).has_value());
    // The range was added as 100 to 109, so these two lines pin its last id as inside and the next
    // one as outside.
    ASSERT_NE(r.FindRange(109), nullptr);
    EXPECT_EQ(r.FindRange(110), nullptr);
}

TEST(CommandRegistry, StatusFieldsAndBarControlsOfSeveralFeaturesByWeight) {
    CommandRegistry r;
    r.AddToolBar({128, 124, 10});
    r.AddIndicator({.id = 59137, .weight = 400});
    r.AddIndicator({.id = 37903, .weight = 100, .text = [](const FrameState& s) {
                        return std::optional(std::to_string(s.cursorLine));
                    }});
    // This field returns an empty string, which must arrive as a text, unlike the first field,
    // which has no function and must give no text.
    r.AddIndicator({.id = 59162, .weight = 200, .text = [](const FrameState&) { return std::optional(std::string()); }});
    r.AddToolControl({.toolBar = 128, .weight = 20});
    r.AddToolControl({.toolBar = 128, .weight = 10});

    std::vector<uint32_t> order;
    for (const Indicator* i : r.Indicators()) order.push_back(i->id);
    // Registered with weights 400, 100 and 200, so the expected ids follow the weights and not the
    // calls.
    EXPECT_EQ(order, (std::vector<uint32_t>{37903, 59162, 59137}));
    FrameState s;
    s.cursorLine = 12;
    EXPECT_EQ(r.IndicatorText(37903, s), "12");
    EXPECT_EQ(r.IndicatorText(59162, s), "");
    EXPECT_FALSE(r.IndicatorText(59137, s).has_value()) << "no rule: the field keeps its text";
    EXPECT_FALSE(r.IndicatorText(1, s).has_value());
    ASSERT_EQ(r.ToolControls(128).size(), 2u);
    EXPECT_EQ(r.ToolControls(128)[0]->weight, 10);
    EXPECT_TRUE(r.ToolControls(166).empty());
    EXPECT_TRUE(r.Problems().empty()) << r.Problems().front();
}

// Each row builds one conflict and names the exact line expected for it. The setups must avoid
// side effects in the other checks, since the loop below demands a single problem: the command in
// the unknown menu has a handler, for instance, so that the missing handler is not reported as
// well.
TEST(CommandRegistry, ProblemsOfFeaturesThatDoNotFitTogether) {
    struct Case {
        const char* what;
        void (*add)(CommandRegistry&);
        const char* problem;
    } cases[] = {
        {"an id twice", [](CommandRegistry& r) { r.Add({.id = 5}); r.Add({.id = 5}); }, "command 5 registered twice"},
        {"an unknown menu", [](CommandRegistry& r) { r.Add({.id = 5, .menu = "&Nowhere", .handler = [] {}}); },
         "command 5 in unknown menu &Nowhere"},
        {"a submenu without parent", [](CommandRegistry& r) { r.AddMenu({"&A/&B", 0}); }, "menu &A/&B has no parent menu"},
        {"a menu twice", [](CommandRegistry& r) { r.AddMenu({"&A", 0}); r.AddMenu({"&A", 1}); }, "menu &A registered twice"},
        {"an unknown bar", [](CommandRegistry& r) { r.Add({.id = 5, .handler = [] {}, .toolBar = 7}); },
         "command 5 on unknown toolbar 7"},
        {"an id in a range", [](CommandRegistry& r) { r.AddRange({1, 9, {}}); r.Add({.id = 5}); }, "command 5 lies in a range"},
        {"a tab onto a later pane",
         [](CommandRegistry& r) {
             // Pane 2 does exist, but its weight of 2 places it after A. This shows that the order
             // counts and not mere presence.
             r.AddPane({.command = 1, .controlId = 1, .tabOf = 2, .name = "A", .weight = 1});
             r.AddPane({.command = 2, .controlId = 2, .name = "B", .weight = 2});
         },
         "pane A is tabbed onto a pane not made before it"},
        {"a control id twice",
         [](CommandRegistry& r) {
             // The commands differ and the weights are equal, so A comes first by registration and
             // the blame falls on B.
             r.AddPane({.command = 1, .controlId = 7, .name = "A"});
             r.AddPane({.command = 2, .controlId = 7, .name = "B"});
         },
         "pane B: its control id is taken"},
        {"a field twice", [](CommandRegistry& r) { r.AddIndicator({.id = 3}); r.AddIndicator({.id = 3}); },
         "status bar field 3 registered twice"},
        {"a control on an unknown bar", [](CommandRegistry& r) { r.AddToolControl({.toolBar = 7}); },
         "a control on unknown toolbar 7"},
        {"a menu item that does nothing",
         [](CommandRegistry& r) {
             r.AddMenu({"&A", 0});
             r.Add({.id = 5, .menu = "&A"});
             // Without a handler like command 5, but the pane below names 6 as its command, so
             // only 5 may be reported.
             r.Add({.id = 6, .menu = "&A"});  // a pane's toggle
             r.AddPane({.command = 6, .controlId = 1, .name = "P"});
         },
         "command 5 has neither a handler nor a pane"},
        {"a key that does nothing", [](CommandRegistry& r) { r.Add({.id = 5, .shortcut = QKeySequence("Ctrl+K")}); },
         "command 5 has neither a handler nor a pane"},
        {"a button that does nothing",
         [](CommandRegistry& r) {
             // The bar is registered so that the button is not also reported as being on an
             // unknown one.
             r.AddToolBar({7, 1, 0});
             r.Add({.id = 5, .toolBar = 7});
         },
         "command 5 has neither a handler nor a pane"},
    };
    for (const Case& c : cases) {
        CommandRegistry r;
        c.add(r);
        std::vector<std::string> p = r.Problems();
        // An assertion and not an expectation, as p[0] is read next and the list might be empty.
        ASSERT_EQ(p.size(), 1u) << c.what;
        EXPECT_EQ(p[0], c.problem) << c.what;
    }
}

// The features' parts of a close, registered in any order, run by weight: the questions until one
// says no, and then, only when none did, the steps.
TEST(CommandRegistry, CloseAsksByWeightAndStepsRunOnlyWhenNoQuestionStopsIt) {
    // The trail records each call in order, so it shows both what ran and what did not. Zero can
    // mean "none refuses" because no question below has that weight.
    struct Case {
        const char* what;
        int refusing;  // the weight of the question that says no; 0 for none
        bool closes;
        const char* trail;
    };
    const Case cases[] = {
        {"every question agrees", 0, true, "ask100 ask200 ask300 step100 step150 step200"},
        {"the middle question refuses", 200, false, "ask100 ask200"},
        {"the first question refuses", 100, false, "ask100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandRegistry r;
        std::string trail;
        auto note = [&trail](const std::string& what) { trail += (trail.empty() ? "" : " ") + what; };
        // Registered as 300, 100, 200, so the trail proves the sorting. The weight is captured by
        // value because the loop variable is gone by the time Close() runs; the rest is captured
        // by reference and outlives that call.
        for (int w : {300, 100, 200})
            r.AddCloseQuestion(w, [&, w] {
                note("ask" + std::to_string(w));
                return w != c.refusing;
            });
        for (int w : {200, 100, 150}) r.AddCloseStep(w, [&, w] { note("step" + std::to_string(w)); });
        EXPECT_EQ(r.Close(), c.closes);
        // With 200 refusing, the first question agrees and the second stops the call, leaving
        // "ask100 ask200": no third question and no step.
        EXPECT_EQ(trail, c.trail);
    }
}

} // namespace
