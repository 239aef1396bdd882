/*
 * Builds the frame's menus and toolbars from the command registry and keeps their actions in step
 * with the program's state. Each action is stored under its command id and passes that id to the
 * run callback when triggered. CreateMenus must come before CreateToolBars and
 * CheckWindowCommands, because both look up actions it makes. The recent-file and language entries
 * are rebuilt as their lists change, and they leave the action map before they are deleted.
 * ApplyRules sets the states that come from rules, CheckWindowCommands those read from the window
 * itself and the profile.
 */
#include "shellapp/framemenus.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <optional>
#include <string_view>
#include <vector>

#include "builddriver/chipservices.h"
#include "shellapp/commandicons.h"
#include "shellapp/commands.h"
#include "shellapp/customize.h"
#include "shellapp/framestatusbar.h"
#include "shellapp/ideprofile.h"
#include "shellapp/idestrings.h"
#include "shellapp/language.h"
#include "shellapp/logfont.h"
#include "shellapp/oem.h"
#include "shellapp/program.h"
#include "shellapp/session.h"
#include "shellapp/toolbarcustom.h"

namespace shellapp {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

FrameMenus::FrameMenus(QMainWindow& window, const idecore::CommandRegistry& registry, IdeSession& session,
                       FrameStatusBar& status, std::function<void(uint32_t id)> run, std::function<void()> refresh,
                       std::function<std::string()> toolsFolder)
    : window_(window), registry_(registry), session_(session), status_(status), run_(std::move(run)),
      refresh_(std::move(refresh)), toolsFolder_(std::move(toolsFolder)) {}

FrameMenus::~FrameMenus() = default;

QWidget* FrameMenus::Window() { return &window_; }

void FrameMenus::SetTitle(const std::string& title) {
    title_ = title;
    window_.setWindowTitle(Q(title));
}

// Joins up to three parts, as in "Title for Product - path". The product is added only when the
// encoder module loads and names one, and the path only when it is not empty.
void FrameMenus::UpdateFrameTitle(const std::string& workspacePath) {
    std::string title = OwnBrand() ? IdeString(IDS_APP_TITLE) : Brand().m_strCompany + "-IDE";
    // A chip encoder module may name the product the IDE is for.
    std::string special;
    if (build::LoadEncodeDllInfo(toolsFolder_(), &special) && !special.empty()) title += " for " + special;
    if (!workspacePath.empty()) title += " - " + workspacePath;
    SetTitle(title);
}

// A later action with the same id replaces the earlier one in the map. The window is the parent,
// so an action without a menu is still deleted with the window. The id is also kept as the
// action's data, from which the code that removes entries finds their place in the map.
QAction* FrameMenus::AddCommand(QMenu* menu, uint32_t id, const QString& text, const QKeySequence& key) {
    auto* a = new QAction(text, &window_);
    a->setData(id);
    if (!key.isEmpty()) a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, &window_, [this, id] { run_(id); });
    actions_[id] = a;
    if (menu) menu->addAction(a);
    return a;
}

QAction* FrameMenus::Action(uint32_t id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* FrameMenus::AddRegisteredCommand(QMenu* menu, const idecore::Command& c) {
    // A standard key takes precedence over the command's own shortcut, which is used only when no
    // standard key is set.
    QAction* a = AddCommand(menu, c.id, Q(c.text),
                            c.standardKey != QKeySequence::UnknownKey ? QKeySequence(c.standardKey) : c.shortcut);
    // The desktop's key first, so that the menu shows the one that arrives.
    if (!c.desktopShortcut.isEmpty()) a->setShortcuts({c.desktopShortcut, a->shortcut()});
    if (c.checkable) a->setCheckable(true);
    if (!c.prompt.empty()) {
        // The prompt holds the status text and the tool tip, parted by a line break: "Opens a
        // file\nOpen" gives the status text "Opens a file" and the tip "Open". Without a break the
        // whole prompt serves as both.
        const size_t cut = c.prompt.find('\n');
        a->setStatusTip(Q(c.prompt.substr(0, cut)));
        a->setToolTip(Q(cut == std::string::npos ? c.prompt : c.prompt.substr(cut + 1)));
    }
    return a;
}

// The path must be spelled as it was registered, ampersands included; otherwise the result is
// null.
QMenu* FrameMenus::Menu(const std::string& path) const {
    auto it = menus_.find(path);
    return it == menus_.end() ? nullptr : it->second;
}

// Calls itself for submenus and records each menu under its full path, so that Menu can find it
// later. An item with neither a command nor a menu is a separator.
void FrameMenus::FillMenu(QMenu* menu, const std::string& path) {
    menus_[path] = menu;
    for (const idecore::CommandRegistry::Item& item : registry_.MenuItems(path)) {
        if (item.command) {
            AddRegisteredCommand(menu, *item.command);
        } else if (item.menu) {
            // Only the last part of the path is shown: "&View/Languag&e" becomes "Languag&e". For
            // a path without a slash, npos + 1 wraps to 0 and the whole path is taken.
            QMenu* sub = menu->addMenu(Q(item.menu->path.substr(item.menu->path.rfind('/') + 1)));
            if (item.menu->id) sub->menuAction()->setData(item.menu->id);
            FillMenu(sub, item.menu->path);
        } else {
            menu->addSeparator();
        }
    }
}

void FrameMenus::CreateMenus() {
    QMenuBar* bar = window_.menuBar();
    bar->setObjectName("MenuBar");
    for (const idecore::Menu* m : registry_.TopMenus()) {
        QMenu* menu = bar->addMenu(Q(m->path));
        if (m->id) menu->menuAction()->setData(m->id);
        FillMenu(menu, m->path);
    }
    // The commands no menu shows: their shortcuts act on the whole window.
    for (const idecore::Command* c : registry_.Accelerators()) window_.addAction(AddRegisteredCommand(nullptr, *c));
    // Commands that are in no menu and have no accelerator still get an action, so that toolbars
    // and rules can find them. They are not added to the window.
    for (const idecore::Command& c : registry_.Commands())
        if (!Action(c.id)) AddRegisteredCommand(nullptr, c);

    recentProjectMenu_ = Menu("&File/Recent Project");
    recentBackupMenu_ = Menu("&File/Recent Backup Files");
    recentFileMenu_ = Menu("&File/Recent File");
    languageMenu_ = Menu("&View/Languag&e");
    // An action group is exclusive by default, so checking one look clears the mark of the others.
    // Each id in the range must already have an action here.
    auto* looks = new QActionGroup(&window_);
    for (uint32_t id = cmd::kAppLookFirst; id <= cmd::kAppLookLast; ++id) looks->addAction(Action(id));
    // Connected before the general refresh below. Qt calls slots in the order of connection, so
    // the language entries are rebuilt first and are in place when the refresh runs.
    QObject::connect(languageMenu_, &QMenu::aboutToShow, &window_, [this] { UpdateLanguageMenu(); });

    // findChildren searches submenus as well, so this has to wait until the whole tree of menus is
    // built.
    for (QMenu* m : bar->findChildren<QMenu*>()) QObject::connect(m, &QMenu::aboutToShow, &window_, [this] { refresh_(); });
}

void FrameMenus::UpdateLanguageMenu() {
    const auto& langs = Languages();
    QList<QAction*> items = languageMenu_->actions();
    // Starts at 1 to keep the first entry, Default, which comes from the registry.
    for (int i = 1; i < items.size(); ++i) {
        languageMenu_->removeAction(items[i]);
        // The map entry goes before the action does, or ApplyRules would later reach a deleted
        // action.
        actions_.erase(items[i]->data().toUInt());
        items[i]->deleteLater();
    }
    QAction* def = Action(cmd::kLanguageDefault);
    def->setCheckable(true);
    def->setChecked(langs.m_nUiLanguage == 0);
    for (size_t i = 0; i < langs.m_lstLanguages.size(); ++i) {
        // Ids start one above kLanguageFirst because UI language 0 is Default: the language at
        // index 0 gets kLanguageFirst + 1 and is checked when the UI language is 1.
        uint32_t id = cmd::kLanguageFirst + static_cast<uint32_t>(i) + 1;
        QAction* a = AddCommand(languageMenu_, id, Q(langs.m_lstLanguages[i].name), {});
        a->setCheckable(true);
        a->setChecked(langs.m_nUiLanguage == static_cast<int>(i) + 1);
    }
}

void FrameMenus::CreateToolBars() {
    // The customizer gets a lookup and not the actions themselves, so it also finds those made
    // after this point.
    customizer_ = std::make_unique<ToolBarCustomizer>(window_, session_.Stores().profile,
                                                      [this](uint32_t id) { return Action(id); });
    for (const idecore::ToolBar* b : registry_.ToolBars()) {
        QToolBar* tb = window_.addToolBar(Q(IdeString(b->titleId)));
        // Qt's saveState and restoreState recognise a toolbar by its object name, so the name is
        // built from the fixed id, as in ToolBar128, and not from the title, which may be
        // translated.
        tb->setObjectName(QString("ToolBar%1").arg(b->id));
        for (const idecore::CommandRegistry::Item& item : registry_.ToolBarItems(b->id)) {
            if (!item.command)
                tb->addSeparator();
            else if (QAction* a = Action(item.command->id)) {
                a->setIcon(DeferredCommandIcon(item.command->id, a->text(), &window_));
                tb->addAction(a);
            }
        }
        for (const idecore::ToolControl* c : registry_.ToolControls(b->id)) tb->addWidget(c->make(tb));
        toolBars_[b->id] = tb;
        // The bar is handed over only after its registered items and controls are in it.
        customizer_->Adopt(tb, b->id);
    }
    // The full screen bar's one button.
    if (QAction* a = Action(cmd::kViewFullScreen)) a->setIcon(DeferredCommandIcon(cmd::kViewFullScreen, a->text(), &window_));
}

QToolBar* FrameMenus::ToolBar(int resourceId) const {
    auto it = toolBars_.find(resourceId);
    return it == toolBars_.end() ? nullptr : it->second;
}

// Empties and refills the three menus. An entry's id is the menu's first id plus its position, so
// the same id can stand for another file after a rebuild.
void FrameMenus::RebuildRecentMenus() {
    auto fill = [this](QMenu* menu, const CQRecentFileList& list, uint32_t first) {
        if (!menu) return;
        // actions() returns a copy of the list, so removing entries from the menu does not disturb
        // the loop.
        for (QAction* a : menu->actions()) {
            actions_.erase(a->data().toUInt());
            menu->removeAction(a);
            a->deleteLater();
        }
        bool enabled = true;
        std::vector<std::string> items = list.MenuTexts(CurrentFolder(), &enabled);
        for (size_t i = 0; i < items.size(); ++i) {
            QAction* a = AddCommand(menu, first + static_cast<uint32_t>(i), Q(items[i]), {});
            // One flag from MenuTexts applies to the whole list, so the entries are enabled or
            // disabled together.
            a->setEnabled(enabled);
        }
    };
    fill(recentProjectMenu_, session_.Recent().projects, cmd::kRecentProjectFirst);
    fill(recentBackupMenu_, session_.Recent().backups, cmd::kRecentBackupFirst);
    fill(recentFileMenu_, session_.Recent().files, cmd::kRecentFileFirst);
}

void FrameMenus::ApplyStoredMenuFont() {
    // The stored font when it is a whole record, else the default GUI font.
    QFont font = DefaultMenuFont();
    auto stored = session_.Stores().profile.GetBinary("EDIT\\FONT", "FontMenu");
    std::optional<LogFont> lf;
    // The record is binary and may contain zero bytes, so the view is given its length explicitly.
    if (stored) lf = ParseLogFont(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    if (lf) font = FontOfLogFont(*lf, font);
    // Sets the font of the menu bar alone; the indicators and the find box follow when
    // FitBarsToMenuFont runs.
    window_.menuBar()->setFont(font);
}

void FrameMenus::ResetMenuFont() { SetMenuFont(DefaultMenuFont()); }

void FrameMenus::SetMenuFont(const QFont& font) {
    window_.menuBar()->setFont(font);
    FitBarsToMenuFont();
}

void FrameMenus::FitBarsToMenuFont() {
    const QFont font = window_.menuBar()->font();
    // The indicators come first, so they are fitted even when there is no Standard toolbar or find
    // box and the method returns early.
    status_.FitIndicators(font);
    // The find box of the Standard toolbar is written in the menus' font, and the bar makes room for it.
    QToolBar* standard = ToolBar(128);
    auto* find = standard ? standard->findChild<QComboBox*>("FindCombo") : nullptr;
    if (!find) return;
    find->setFont(font);
    if (QLineEdit* edit = find->lineEdit()) edit->setFont(font);
    // The new font changes the size the box asks for; both calls tell the layouts to measure
    // again.
    find->updateGeometry();
    standard->updateGeometry();
}

void FrameMenus::ApplyRules(const idecore::FrameState& s) {
    for (auto& [id, action] : actions_) {
        // A command without a rule result keeps its state. With one, the enabled flag is always
        // applied, while the mark, text, visibility and prompt change only if the rule set them.
        if (auto ui = registry_.Rule(id, s)) {
            action->setEnabled(ui->enabled);
            if (ui->checked) {
                // An action shows a mark only when it is checkable, so this comes before
                // setChecked. Setting the mark emits toggled but not triggered, so applying a rule
                // does not run the command.
                action->setCheckable(true);
                action->setChecked(*ui->checked);
            }
            if (ui->text) action->setText(Q(*ui->text));
            if (ui->visible) action->setVisible(*ui->visible);
            if (ui->prompt) action->setStatusTip(Q(*ui->prompt));
        }
    }
}

// Reads the marks from the window, so they are also right when a bar was shown or hidden by other
// means than its command. A toolbar that does not exist counts as hidden.
void FrameMenus::CheckWindowCommands(bool mdiTabs) {
    if (QAction* a = Action(cmd::kViewBuildBar)) a->setChecked(ToolBar(166) && !ToolBar(166)->isHidden());
    if (QAction* a = Action(cmd::kViewDebugBar)) a->setChecked(ToolBar(168) && !ToolBar(168)->isHidden());
    if (QAction* a = Action(cmd::kViewStatusBar)) a->setChecked(!window_.statusBar()->isHidden());
    if (QAction* a = Action(cmd::kMdiTabs)) a->setChecked(mdiTabs);
    // Without a stored look, the mark goes to kAppLookOwn.
    uint32_t look = static_cast<uint32_t>(session_.Stores().profile.GetInt("", "ApplicationLook", cmd::kAppLookOwn));
    for (uint32_t id = cmd::kAppLookFirst; id <= cmd::kAppLookLast; ++id) Action(id)->setChecked(id == look);
}

} // namespace shellapp
