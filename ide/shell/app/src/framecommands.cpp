/*
 * Fills the command registry with the frame's own menus, toolbars, keyboard indicators and
 * commands, and switches the application's look. RegisterFrameCommands only describes the
 * commands; the handlers it stores act later through the window, menus, screen, layout and session
 * they were given. Some commands carry a rule that works out their state from FrameState, while
 * the marks of the bars, the looks and the MDI tabs are set by FrameMenus::CheckWindowCommands.
 */
#include "shellapp/framecommands.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <optional>

#include "shellapp/commands.h"
#include "shellapp/customize.h"
#include "shellapp/framemenus.h"
#include "shellapp/framescreen.h"
#include "shellapp/idestrings.h"
#include "shellapp/session.h"
#include "shellapp/visualmanager.h"
#include "shellapp/windowsdialog.h"

namespace shellapp {

void ApplyApplicationLook(QWidget& window, IdeSession& session, uint32_t id) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // When no style can be made for the id, the current style stays, but the id is still written
    // to the profile below.
    if (QStyle* s = CreateLookStyle(id)) QApplication::setStyle(s);
    session.Stores().profile.WriteInt("", "ApplicationLook", static_cast<int32_t>(id));
    window.update();
    QApplication::restoreOverrideCursor();
}

// With null parts the registry still gets the full description of the commands, but the handlers
// then hold null pointers and must not be run.
void RegisterFrameCommands(idecore::CommandRegistry& r, const FrameParts* parts) {
    using namespace cmd;
    using idecore::CommandUi;
    using idecore::Enabled;
    using idecore::FrameState;
    // The handlers run only with parts; they read them when they run.
    const FrameParts p = parts ? *parts : FrameParts{};
    QMainWindow* f = p.window;
    // The weights follow the order of the list: File gets 100, Edit 200, and so on to 900 for
    // Help.
    int weight = 100;
    for (const char* menu : {"&File", "&Edit", "&View", "&Project", "&Build", "&Options", "&Tools", "&Window", "&Help"}) {
        r.AddMenu({menu, weight});
        weight += 100;
    }
    r.AddToolBar({128, 124, 10});
    r.AddToolBar({270, 270, 40});
    // The keyboard's fields of the status bar, last.
    for (uint32_t id : {kIndCap, kIndNum, kIndScrl})
        r.AddIndicator({.id = id, .weight = 400 + static_cast<int>(id - kIndCap), .text = [id](const FrameState& s) {
                            const bool on = (s.lockKeys >> (id - kIndCap)) & 1;
                            return std::optional(on ? IdeString(id) : std::string());
                        }});

    r.Add({.id = kAppExit, .menu = "&File", .weight = 900, .text = "E&xit", .handler = [f] { f->close(); }});

    // isHidden tells whether the bar itself was hidden, whereas isVisible would also be false
    // while the whole window is not showing. Setting visible to isHidden therefore toggles the bar
    // in either case.
    r.Add({.id = kViewBuildBar, .menu = "&View", .weight = 300, .text = "Bu&ild Toolbar", .checkable = true,
           .handler = [p] { p.menus->ToolBar(166)->setVisible(p.menus->ToolBar(166)->isHidden()); }});
    r.Add({.id = kViewDebugBar, .menu = "&View", .weight = 310, .text = "De&bug Toolbar", .checkable = true,
           .handler = [p] { p.menus->ToolBar(168)->setVisible(p.menus->ToolBar(168)->isHidden()); }});
    r.Add({.id = kViewStatusBar, .menu = "&View", .weight = 320, .text = "&Status Bar", .checkable = true,
           .handler = [f] { f->statusBar()->setVisible(f->statusBar()->isHidden()); }});
    r.Add({.id = kCustomize, .menu = "&View", .weight = 330, .text = IdeString(125), .handler = [p] {
               OnCustomize({.window = p.window,
                            .current = [f = p.window] { return f->menuBar()->font(); },
                            .show = [menus = p.menus](const QFont& font) { menus->SetMenuFont(font); },
                            .profile = &p.session->Stores().profile},
                           &p.menus->Customizer());
           }});
    r.Add({.id = kViewFullScreen, .menu = "&View", .weight = 400, .text = "Full S&creen", .checkable = true,
           .handler = [p] { p.screen->ToggleFullScreen(); }, .rule = [](const FrameState& s) {
               // The mark stands in the normal window and goes in full screen.
               CommandUi ui;
               ui.checked = !s.fullScreen;
               return std::optional(ui);
           }});
    r.AddMenu({"&View/Application Loo&k", 430});
    // The names are indexed by id minus kAppLookFirst, so their order must follow the ids, and the
    // range may hold no more than these nine.
    const char* lookNames[] = {"Windows &2000",         "Office &XP",           "&Windows XP",
                               "Office 200&3",          "&Benchline",           "Office 2007 (Bl&ue Style)",
                               "Office 2007 (B&lack Style)", "Office 2007 (&Silver Style)", "Office 2007 (&Aqua Style)"};
    for (uint32_t id = kAppLookFirst; id <= kAppLookLast; ++id)
        r.Add({.id = id, .menu = "&View/Application Loo&k", .text = lookNames[id - kAppLookFirst], .checkable = true,
               .handler = [p, id] { ApplyApplicationLook(*p.window, *p.session, id); }});
    r.AddMenu({"&View/Languag&e", 440});
    r.Add({.id = kLanguageDefault, .menu = "&View/Languag&e", .text = "Default", .handler = [p] {
               if (p.menus->languageChosen) p.menus->languageChosen(0);
           }});
    // The handler passes on the offset in the range: kLanguageFirst + 2 chooses language 2. Offset
    // 0 would mean the same as Default, which is why FrameMenus::UpdateLanguageMenu numbers its
    // items from kLanguageFirst + 1.
    r.AddRange({kLanguageFirst, kLanguageLast, [p](uint32_t id) {
                    if (p.menus->languageChosen) p.menus->languageChosen(static_cast<int>(id - kLanguageFirst));
                }});

    // The rule greys the command out while no MDI child is active; Close All below follows the
    // same rule.
    r.Add({.id = kWindowClose, .menu = "&Window", .weight = 100, .text = "&Close", .handler = [p] { p.screen->CloseActive(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.activeMdiChild)); }});
    r.Add({.id = kWindowCloseAll, .menu = "&Window", .weight = 110, .text = "Close &All",
           .handler = [p] { p.screen->CloseAll(); },
           .rule = [](const FrameState& s) { return std::optional(Enabled(s.activeMdiChild)); }});
    r.Add({.id = kMdiTabs, .menu = "&Window", .weight = 120, .text = "MDI &Tabs", .checkable = true,
           .handler = [p] { p.screen->ToggleTabs(); }});
    r.Add({.id = kWindowManager, .menu = "&Window", .weight = 130, .text = IdeString(132),
           .handler = [p] { RunWindowsDialog(p.screen->MdiArea(), p.window); }});
    r.Add({.id = kRestoreDefaultLayout, .menu = "&Window", .weight = 200, .text = "&Restore Default Layout",
           .handler = [p] { p.layout->RestoreDefault(); }});
}

} // namespace shellapp
