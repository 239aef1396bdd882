// The main window's menu bar, tool bars and title, as the features see them (the window service):
// built from what the features registered, with the actions of the commands, the recent project
// and backup lists, the language menu, the menus' font, and the enable rules applied to the
// actions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/commandregistry.h"
#include "core/services.h"

class QAction;
class QFont;
class QKeySequence;
class QMainWindow;
class QMenu;
class QString;
class QToolBar;
class QWidget;

namespace shellapp {

class FrameStatusBar;
class IdeSession;
class ToolBarCustomizer;

class FrameMenus : public idecore::WindowService {
public:
    // run is what an action does when triggered; refresh runs the enable rules again (before a
    // menu opens); toolsFolder is where the title looks for a chip encoder module.
    FrameMenus(QMainWindow& window, const idecore::CommandRegistry& registry, IdeSession& session,
               FrameStatusBar& status, std::function<void(uint32_t id)> run, std::function<void()> refresh,
               std::function<std::string()> toolsFolder);
    ~FrameMenus() override;

    // The menu bar, then the actions of the commands that no menu shows (their shortcuts act on
    // the whole window).
    void CreateMenus();
    // The bars the features registered, each with its Customize button.
    void CreateToolBars();
    // The bars as the user arranged them (ToolBarCustomizer); made by CreateToolBars.
    ToolBarCustomizer& Customizer() const { return *customizer_; }

    // The command's action (null for an unknown id), a menu by its path ("&View/Watc&h"), a tool
    // bar by its resource id.
    QAction* Action(uint32_t id) const override;
    QMenu* Menu(const std::string& path) const override;
    QToolBar* ToolBar(int resourceId) const override;
    QWidget* Window() override;
    void RunCommand(uint32_t id) override { run_(id); }

    // The File menu's lists of recent projects and backups made afresh.
    void RebuildRecentMenus() override;

    // The window's title: the product's name alone, or with the product a chip encoder module names
    // and the workspace file (none: the program alone).
    void SetTitle(const std::string& title);
    void UpdateFrameTitle(const std::string& workspacePath) override;
    const std::string& Title() const { return title_; }

    // The stored menu font (the default GUI font when none is stored whole).
    void ApplyStoredMenuFont();
    // Shows the font in the menus and re-measures what depends on it (the status bar's fields).
    void SetMenuFont(const QFont& font);
    void ResetMenuFont() override;
    void FitBarsToMenuFont();

    // The enable rules over the state applied to every action.
    void ApplyRules(const idecore::FrameState& state);
    // The checks of the tool bars, the status bar, the MDI tabs and the application look.
    void CheckWindowCommands(bool mdiTabs);

    // The language menu's choice (index 0 the program's own texts); empty: nothing happens.
    std::function<void(int index)> languageChosen;

private:
    QAction* AddCommand(QMenu* menu, uint32_t id, const QString& text, const QKeySequence& key);
    QAction* AddRegisteredCommand(QMenu* menu, const idecore::Command& command);
    void FillMenu(QMenu* menu, const std::string& path);
    void UpdateLanguageMenu();

    QMainWindow& window_;
    const idecore::CommandRegistry& registry_;
    IdeSession& session_;
    FrameStatusBar& status_;
    std::function<void(uint32_t)> run_;
    std::function<void()> refresh_;
    std::function<std::string()> toolsFolder_;
    std::string title_;
    std::map<uint32_t, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::map<int, QToolBar*> toolBars_;
    QMenu* recentProjectMenu_ = nullptr;
    QMenu* recentBackupMenu_ = nullptr;
    QMenu* recentFileMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    std::unique_ptr<ToolBarCustomizer> customizer_;
};

} // namespace shellapp
