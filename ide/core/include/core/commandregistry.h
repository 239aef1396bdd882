// The registry through which a feature of the IDE puts its commands, menus, toolbar buttons and
// panes into the main frame. A feature registers once, at start; the frame builds its menus, bars
// and panes from what was registered and routes each command to its handler. Menu items are
// ordered by weight: items whose weights differ in the hundreds have a separator between them,
// equal weights keep the order of registration.
#pragma once

#include <QKeySequence>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/framestate.h"

class QWidget;

namespace idecore {

// The rule of a command over the frame's state; nullopt leaves the command as it is.
using EnableRule = std::function<std::optional<CommandUi>(const FrameState&)>;

struct Command {
    uint32_t id = 0;
    // The menu it is an item of, levels separated by "/" ("&View/&Variable"); empty: no menu item,
    // the shortcut alone reaches it.
    std::string menu{};
    int weight = 0;
    std::string text{};
    QKeySequence shortcut{};
    // A second key for one the desktop keeps for itself (Ctrl+Alt+F7 switches the X console); the
    // menu shows it, the first still works where it arrives.
    QKeySequence desktopShortcut{};
    // A key of the platform's own (Copy, Find ...), looked up when the frame makes the command.
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    bool checkable = false;
    std::function<void()> handler{};  // none: the command does nothing of its own
    EnableRule rule{};              // none: the command keeps the state it has
    int toolBar = 0;                // the toolbar it is a button of, 0 none
    int toolWeight = 0;             // its place there, ordered and separated as menu items are
    // The status bar's prompt and, after a line feed, the button's tip ("Move to previous
    // position\nMove Back"); empty: the text serves.
    std::string prompt{};
};

// A menu: top-level ("&File") or a submenu ("&View/&Watch"), placed by weight among the items of
// its parent. Its item may carry a command id.
struct Menu {
    std::string path{};
    int weight = 0;
    uint32_t id = 0;
};

// A range of ids whose items a feature makes while the program runs (recent files, languages);
// the handler is told which one was chosen.
struct CommandRange {
    uint32_t first = 0, last = 0;
    std::function<void(uint32_t id)> handler{};
};

struct ToolBar {
    int id = 0;            // the resource id, kept in the stored layouts as "ToolBar<id>"
    uint32_t titleId = 0;  // string of its title
    int weight = 0;
};

struct Pane {
    uint32_t command = 0;   // its View command, which toggles it
    uint32_t titleId = 0;   // string of its title
    bool secondField = false;  // the title is the second field of a document string
    int controlId = 0;
    int side = 0;           // the dock area (Qt::DockWidgetArea)
    uint32_t tabOf = 0;     // the pane whose tab it becomes (its command), 0 docked on its own
    const char* name = "";  // object name, kept in the stored layouts
    int weight = 0;         // order of creation
    std::function<QWidget*(QWidget* parent)> content{};  // none: an empty view
    // Its content may wait until the pane first comes on screen or is asked for (a pane hidden
    // behind another at start that nothing reaches into before).
    bool madeWhenShown = false;
};

// A field of the status bar after the message pane, placed by weight. Its text follows the
// frame's state; a field without a rule keeps what it shows.
struct Indicator {
    uint32_t id = 0;  // the string of its widest text; the field is named "Indicator<id>"
    int weight = 0;
    std::function<std::optional<std::string>(const FrameState&)> text{};  // nullopt: unchanged
};

// A control of a toolbar (the find box), after the bar's buttons, placed by weight.
struct ToolControl {
    int toolBar = 0;
    int weight = 0;
    std::function<QWidget*(QWidget* parent)> make{};
};

// The order of the parts of a close. The questions: the target that runs, each changed source, the
// workspace's changes, the other windows of the session (each closing as its own close button
// closes it, with its own question). The steps: the workspace's state for the next start, the
// changes given up at the sources' questions, the start project, the window's layout, the debug
// console and the LCD simulator, the sources' backup copies.
namespace closing {
constexpr int kAskTarget = 100, kAskSources = 200, kAskWorkspace = 300, kAskWindows = 400;
constexpr int kWorkspaceState = 100, kDiscardSources = 200, kStartProject = 300, kLayout = 400, kDebugConsole = 500,
              kSourceBackups = 600;
} // namespace closing

class CommandRegistry {
public:
    void Add(Command command);
    void AddMenu(Menu menu);
    void AddRange(CommandRange range);
    void AddToolBar(ToolBar bar);
    void AddPane(Pane pane);
    void AddIndicator(Indicator indicator);
    void AddToolControl(ToolControl control);
    // Work a feature does once the frame's menus, bars and panes exist.
    void AddSetup(std::function<void()> setup);
    // Work a feature does again when the UI language's texts have changed.
    void AddTextsChanged(std::function<void()> retitle);
    // A feature's part of the state behind the enable rules, filled in at each look at the state;
    // and its work at each refresh of the rules, over the state.
    void AddStateFill(std::function<void(FrameState&)> fill);
    void AddRefresh(std::function<void(const FrameState&)> refresh);
    // A feature's part in closing the window: its question (false stops the close) and its step
    // once nothing stopped it; each kind runs by weight, equal weights in the order given.
    void AddCloseQuestion(int weight, std::function<bool()> ask);
    void AddCloseStep(int weight, std::function<void()> step);

    // The command of an id; null when none is registered.
    const Command* Find(uint32_t id) const;
    const CommandRange* FindRange(uint32_t id) const;

    // One line of a menu, a bar or the accelerators: a command, a submenu, or a separator (both
    // null).
    struct Item {
        const Command* command = nullptr;
        const Menu* menu = nullptr;
    };
    // The top-level menus by weight; the items of a menu path with their separators; the commands
    // without a menu; the buttons of a bar (commands only, with separators); the bars and panes by
    // weight.
    std::vector<const Menu*> TopMenus() const;
    std::vector<Item> MenuItems(const std::string& path) const;
    std::vector<const Command*> Accelerators() const;
    std::vector<Item> ToolBarItems(int bar) const;
    std::vector<const ToolBar*> ToolBars() const;
    std::vector<const Pane*> Panes() const;
    // The status bar's fields and a bar's controls, by weight.
    std::vector<const Indicator*> Indicators() const;
    std::vector<const ToolControl*> ToolControls(int bar) const;
    const std::deque<Command>& Commands() const { return commands_; }
    const std::vector<std::function<void()>>& Setups() const { return setups_; }
    const std::vector<std::function<void()>>& TextsChanged() const { return textsChanged_; }
    // The features' parts of the state filled into s, in the order registered; their refreshes run.
    void FillState(FrameState& s) const;
    void Refresh(const FrameState& s) const;
    // Every question asked until one says no (false: no step has run); then every step, true.
    bool Close() const;

    // The rule of a command over the state; nullopt when it has none.
    std::optional<CommandUi> Rule(uint32_t id, const FrameState& s) const;
    // The text of a status bar field over the state; nullopt when it has no rule.
    std::optional<std::string> IndicatorText(uint32_t id, const FrameState& s) const;

    // What does not fit together: a second registration of an id, an item in a menu nobody
    // registered, a pane tabbed onto a pane made after it, a second status bar field of an id, a
    // control on a bar nobody registered, a menu item, key or button that does nothing (neither a
    // handler nor a pane to toggle). Empty when all is well.
    std::vector<std::string> Problems() const;

private:
    // Deques: what the frame was handed stays where it is when more is registered.
    std::deque<Command> commands_;
    std::deque<Menu> menus_;
    std::deque<CommandRange> ranges_;
    std::deque<ToolBar> bars_;
    std::deque<Pane> panes_;
    std::deque<Indicator> indicators_;
    std::deque<ToolControl> controls_;
    std::vector<std::function<void()>> setups_;
    std::vector<std::function<void()>> textsChanged_;
    std::vector<std::function<void(FrameState&)>> stateFills_;
    std::vector<std::function<void(const FrameState&)>> refreshes_;
    std::vector<std::pair<int, std::function<bool()>>> closeQuestions_;
    std::vector<std::pair<int, std::function<void()>>> closeSteps_;
};

} // namespace idecore
