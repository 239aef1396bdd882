/*
 * Collects what the IDE's features register, such as commands, menus, tool bars and panes, and
 * hands it back in the order in which a window can build itself. The Add methods file entries
 * without checking them. The list readers select what fits, sort it stably by weight and return
 * pointers into the registry's own lists, so equal weights keep the order of registration.
 * FillState, Refresh, Rule, IndicatorText and Close call back into the features at run time.
 * Problems() checks the entries against each other, so it belongs after the last feature has
 * registered.
 */
#include "core/commandregistry.h"

#include <algorithm>
#include <map>
#include <set>

namespace idecore {

namespace {

// The path up to its last slash: "&File/Recent" gives "&File", and "&File" gives an empty string,
// which the callers read as a top-level menu.
std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Entries by weight, equal weights in the order given; a separator (an empty item) between two
// whose weights differ in the hundreds.
template <typename T>
std::vector<T> WithSeparators(std::vector<std::pair<int, T>> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Integer division makes the group: 120 and 199 both give 1 and stay together, while 199
        // and 200 give 1 and 2 and get a separator. As it goes in only between two entries, no
        // list starts or ends with one and two never meet. The value-initialized T is what readers
        // recognise as the separator, so a real entry must not be empty.
        if (i > 0 && entries[i].first / 100 != entries[i - 1].first / 100) out.push_back(T{});
        out.push_back(entries[i].second);
    }
    return out;
}

} // namespace

void CommandRegistry::Add(Command command) { commands_.push_back(std::move(command)); }
void CommandRegistry::AddMenu(Menu menu) { menus_.push_back(std::move(menu)); }
void CommandRegistry::AddRange(CommandRange range) { ranges_.push_back(std::move(range)); }
void CommandRegistry::AddToolBar(ToolBar bar) { bars_.push_back(bar); }
void CommandRegistry::AddPane(Pane pane) { panes_.push_back(std::move(pane)); }
void CommandRegistry::AddIndicator(Indicator indicator) { indicators_.push_back(std::move(indicator)); }
void CommandRegistry::AddToolControl(ToolControl control) { controls_.push_back(std::move(control)); }
void CommandRegistry::AddSetup(std::function<void()> setup) { setups_.push_back(std::move(setup)); }

void CommandRegistry::AddTextsChanged(std::function<void()> retitle) { textsChanged_.push_back(std::move(retitle)); }
void CommandRegistry::AddStateFill(std::function<void(FrameState&)> fill) { stateFills_.push_back(std::move(fill)); }
void CommandRegistry::AddRefresh(std::function<void(const FrameState&)> refresh) { refreshes_.push_back(std::move(refresh)); }

// Keeps the list sorted as it grows, so Close() can simply walk it. upper_bound finds the place
// behind equal weights: with 100, 200 and 300 present, another 200 goes between 200 and 300, after
// the one registered earlier.
void CommandRegistry::AddCloseQuestion(int weight, std::function<bool()> ask) {
    auto at = std::upper_bound(closeQuestions_.begin(), closeQuestions_.end(), weight,
                               [](int w, const auto& q) { return w < q.first; });
    closeQuestions_.insert(at, {weight, std::move(ask)});
}

// Sorted on insertion like the questions, but in a list of its own: a step's weight orders it
// among steps and says nothing about its place relative to a question.
void CommandRegistry::AddCloseStep(int weight, std::function<void()> step) {
    auto at = std::upper_bound(closeSteps_.begin(), closeSteps_.end(), weight,
                               [](int w, const auto& q) { return w < q.first; });
    closeSteps_.insert(at, {weight, std::move(step)});
}

void CommandRegistry::FillState(FrameState& s) const {
    for (const auto& fill : stateFills_) fill(s);
}

void CommandRegistry::Refresh(const FrameState& s) const {
    for (const auto& refresh : refreshes_) refresh(s);
}

// Runs in two passes, so that no step has taken effect when a question is refused. The first
// refusal ends the call, and questions of higher weight are then not asked. With no questions
// registered the steps run at once and the result is true.
bool CommandRegistry::Close() const {
    for (const auto& [weight, ask] : closeQuestions_)
        if (!ask()) return false;
    for (const auto& [weight, step] : closeSteps_) step();
    return true;
}

// Null for an unknown id. If an id was registered twice, the first registration answers;
// Problems() reports such pairs.
const Command* CommandRegistry::Find(uint32_t id) const {
    for (const Command& c : commands_)
        if (c.id == id) return &c;
    return nullptr;
}

// Both ends belong to the range: 100 to 109 takes 109 but not 110. A range whose first exceeds its
// last matches nothing.
const CommandRange* CommandRegistry::FindRange(uint32_t id) const {
    for (const CommandRange& r : ranges_)
        if (id >= r.first && id <= r.last) return &r;
    return nullptr;
}

std::vector<const Menu*> CommandRegistry::TopMenus() const {
    std::vector<std::pair<int, const Menu*>> top;
    for (const Menu& m : menus_)
        if (ParentOf(m.path).empty()) top.emplace_back(m.weight, &m);
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Menu*> out;
    for (auto& [w, m] : top) out.push_back(m);
    return out;
}

std::vector<CommandRegistry::Item> CommandRegistry::MenuItems(const std::string& path) const {
    // Commands and submenus mix in one order: by weight, then as registered, commands first.
    std::vector<std::pair<int, Item>> entries;
    // An exact match on the path, so the commands of a submenu are not listed with those of its
    // parent.
    for (const Command& c : commands_)
        if (c.menu == path) entries.push_back({c.weight, Item{&c, nullptr}});
    // The test for an empty parent keeps top-level menus out of the result when path itself is
    // empty, as their parent would then equal it.
    for (const Menu& m : menus_)
        if (!ParentOf(m.path).empty() && ParentOf(m.path) == path) entries.push_back({m.weight, Item{nullptr, &m}});
    return WithSeparators(std::move(entries));
}

// The keys of commands that appear in no menu, given either as a shortcut or as a standard key. A
// command that has both a menu and a key is left out here.
std::vector<const Command*> CommandRegistry::Accelerators() const {
    std::vector<std::pair<int, const Command*>> keys;
    for (const Command& c : commands_)
        if (c.menu.empty() && (!c.shortcut.isEmpty() || c.standardKey != QKeySequence::UnknownKey)) keys.emplace_back(c.weight, &c);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Command*> out;
    for (auto& [w, c] : keys) out.push_back(c);
    return out;
}

std::vector<CommandRegistry::Item> CommandRegistry::ToolBarItems(int bar) const {
    std::vector<std::pair<int, Item>> entries;
    // Bar 0 stands for "on no tool bar", so asking for it gives an empty list instead of every
    // command without a button. Buttons are ordered by toolWeight, which is independent of the
    // command's weight in its menu.
    for (const Command& c : commands_)
        if (bar != 0 && c.toolBar == bar) entries.push_back({c.toolWeight, Item{&c, nullptr}});
    return WithSeparators(std::move(entries));
}

std::vector<const ToolBar*> CommandRegistry::ToolBars() const {
    std::vector<const ToolBar*> out;
    for (const ToolBar& b : bars_) out.push_back(&b);
    std::stable_sort(out.begin(), out.end(), [](const ToolBar* a, const ToolBar* b) { return a->weight < b->weight; });
    return out;
}

std::vector<const Pane*> CommandRegistry::Panes() const {
    std::vector<const Pane*> out;
    for (const Pane& p : panes_) out.push_back(&p);
    std::stable_sort(out.begin(), out.end(), [](const Pane* a, const Pane* b) { return a->weight < b->weight; });
    return out;
}

std::vector<const Indicator*> CommandRegistry::Indicators() const {
    std::vector<const Indicator*> out;
    for (const Indicator& i : indicators_) out.push_back(&i);
    std::stable_sort(out.begin(), out.end(), [](const Indicator* a, const Indicator* b) { return a->weight < b->weight; });
    return out;
}

std::vector<const ToolControl*> CommandRegistry::ToolControls(int bar) const {
    std::vector<const ToolControl*> out;
    for (const ToolControl& c : controls_)
        if (c.toolBar == bar) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [](const ToolControl* a, const ToolControl* b) { return a->weight < b->weight; });
    return out;
}

// An empty optional means there is no text to set, because the id is unknown, the field has no
// text function, or that function gave none. An empty string is a real answer and differs from it.
std::optional<std::string> CommandRegistry::IndicatorText(uint32_t id, const FrameState& s) const {
    for (const Indicator& i : indicators_)
        if (i.id == id) return i.text ? i.text(s) : std::nullopt;
    return std::nullopt;
}

// An unknown command and one without a rule both give an empty optional, so a caller must test the
// result before reading the state from it.
std::optional<CommandUi> CommandRegistry::Rule(uint32_t id, const FrameState& s) const {
    const Command* c = Find(id);
    if (!c || !c->rule) return std::nullopt;
    return c->rule(s);
}

// Describes each conflict in one line; an empty result means that none of these checks found
// anything. One entry can cause several lines, for example a command that is registered twice and
// also lies in a range.
std::vector<std::string> CommandRegistry::Problems() const {
    std::vector<std::string> out;
    std::set<uint32_t> ids;
    for (const Command& c : commands_) {
        if (c.id == 0) out.push_back("command without an id: " + c.text);
        else if (!ids.insert(c.id).second) out.push_back("command " + std::to_string(c.id) + " registered twice");
        if (FindRange(c.id)) out.push_back("command " + std::to_string(c.id) + " lies in a range");
    }
    for (const CommandRange& r : ranges_)
        if (r.first > r.last) out.push_back("range " + std::to_string(r.first) + " runs backwards");
    // The paths of all menus are gathered before a parent is looked up, so a submenu may be
    // registered ahead of its parent.
    std::set<std::string> paths;
    for (const Menu& m : menus_)
        if (!paths.insert(m.path).second) out.push_back("menu " + m.path + " registered twice");
    for (const Menu& m : menus_)
        if (std::string parent = ParentOf(m.path); !parent.empty() && !paths.count(parent))
            out.push_back("menu " + m.path + " has no parent menu");
    for (const Command& c : commands_)
        if (!c.menu.empty() && !paths.count(c.menu)) out.push_back("command " + std::to_string(c.id) + " in unknown menu " + c.menu);
    std::set<int> bars;
    for (const ToolBar& b : bars_) bars.insert(b.id);
    for (const Command& c : commands_)
        if (c.toolBar != 0 && !bars.count(c.toolBar))
            out.push_back("command " + std::to_string(c.id) + " on unknown toolbar " + std::to_string(c.toolBar));
    for (const ToolControl& c : controls_)
        if (!bars.count(c.toolBar)) out.push_back("a control on unknown toolbar " + std::to_string(c.toolBar));
    std::set<uint32_t> fields;
    for (const Indicator& i : indicators_)
        if (!fields.insert(i.id).second) out.push_back("status bar field " + std::to_string(i.id) + " registered twice");
    // A command without a handler is accepted when a pane names it as its command. Otherwise it is
    // reported only if a menu, a key or a button leads to it; one reached by its id alone may lack
    // both.
    std::set<uint32_t> toggles;
    for (const Pane& p : panes_) toggles.insert(p.command);
    for (const Command& c : commands_)
        if (!c.handler && !toggles.count(c.id) &&
            (!c.menu.empty() || !c.shortcut.isEmpty() || c.standardKey != QKeySequence::UnknownKey || c.toolBar != 0))
            out.push_back("command " + std::to_string(c.id) + " has neither a handler nor a pane");
    std::set<uint32_t> made;
    std::set<int> controls;
    // Walks the panes by weight, not as registered, because tabOf must name the command of a pane
    // that comes earlier in that order. A pane of weight 1 tabbed onto one of weight 2 is reported
    // even if the other was registered first.
    for (const Pane* p : Panes()) {
        if (p->tabOf != 0 && !made.count(p->tabOf))
            out.push_back(std::string("pane ") + p->name + " is tabbed onto a pane not made before it");
        if (!made.insert(p->command).second) out.push_back(std::string("pane ") + p->name + ": its command has a pane already");
        if (!controls.insert(p->controlId).second) out.push_back(std::string("pane ") + p->name + ": its control id is taken");
    }
    return out;
}

} // namespace idecore
