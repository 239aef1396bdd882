// The project's commands: the Project menu, Options > Project Settings, the recent projects and
// backups, the workspace panes (the project tree among them), the code configuration tool and the
// project host.
#include "projectfeature/projectfeature.h"

#include <QAction>
#include <QPointer>

#include <memory>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "projectfeature/codeconfig.h"
#include "projectfeature/documentpane.h"
#include "projectfeature/projectcommands.h"
#include "projectfeature/projecthost.h"
#include "projectfeature/projectpane.h"
#include "shellapp/commands.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/idestrings.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// Closing the window: any project of the workspace may hold the changes (a clone, a second
// project), or the workspace's list itself: all are written together. The open documents are kept
// for the next start, which opens the project again.
void RegisterProjectClosing(idecore::CommandRegistry& r, const idecore::FrameServices* services) {
    // True lets the window close, false keeps it open. A workspace without unsaved changes passes
    // without a question.
    r.AddCloseQuestion(idecore::closing::kAskWorkspace, [services] {
        project::CProjectWorkspace& workspace = services->projects->Workspace();
        if (!workspace.NeedsSave()) return true;
        QWidget* window = services->window->Window();
        project::CQXIdeProject* p = services->projects->CurrentProject();
        int answer = IdeMessageBox(window, plat::FormatMessageText(IdeString(IDS_SAVE_CHANGES), {p->m_sProjectName}),
                                   plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION);
        if (answer == plat::IDCANCEL) return false;
        // No closes without saving. After Yes a successful SaveAll is enough; if it fails, the
        // user is asked again, and anything but No still closes.
        return answer != plat::IDYES || workspace.SaveAll() ||
               IdeMessageBoxId(IDS_SAVE_PROJECT_FAILED, window, plat::MB_YESNO) != plat::IDNO;
    });
    r.AddCloseStep(idecore::closing::kWorkspaceState, [services] {
        project::CQXIdeProject* p = services->projects->CurrentProject();
        if (p && !p->m_bDefault) services->projects->Workspace().SaveState();
    });
    // The path is stored only if the project is real and its file exists on disk; otherwise an
    // empty value replaces the old one, so a project that was closed or whose file is gone is not
    // remembered.
    r.AddCloseStep(idecore::closing::kStartProject, [services] {
        project::CQXIdeProject* p = services->projects->CurrentProject();
        std::string startProject = p && !p->m_bDefault && plat::FileExists(p->GetFilePath()) ? p->GetFilePath() : "";
        plat::ini::WriteString(services->session->Stores().iniPath, "project", "path", startProject.c_str(),
                               plat::IniEncoding::Utf16Le);
    });
}

} // namespace

// Fills the registry with the feature's menus, commands, panes and closing steps. services may be
// null: the parts that would use it at once or at each refresh are then left out, while the
// commands are still registered. The handlers keep copies of the pointers in parts, so the objects
// behind them must live as long as the registry can call them.
void RegisterProjectFeature(idecore::CommandRegistry& r, const idecore::FrameServices* services,
                            const ProjectFeature& parts) {
    RegisterProjectHost(r, services);
    if (services) {
        RegisterProjectClosing(r, services);
        // The current project's part of the state.
        r.AddStateFill([services](idecore::FrameState& s) {
            // Without a current project the state counts as having the placeholder, which grays
            // the commands that need a real one.
            if (project::CQXIdeProject* p = services->projects->CurrentProject()) {
                s.projectIsPlaceholder = p->m_bDefault != 0;
                s.projectName = p->m_sProjectName;
                s.projectPartialLock = p->m_bPartialLock != 0;
            } else {
                s.projectIsPlaceholder = true;
            }
        });
    }
    using namespace cmd;
    using idecore::Enabled;
    using idecore::FrameState;
    // These three rules are shared by the commands below: a real project, a real project with an
    // idle target, and an idle target alone.
    auto real = [](const FrameState& s) { return std::optional(Enabled(!s.projectIsPlaceholder)); };
    auto realAndIdle = [](const FrameState& s) {
        // The running and stepping flags count only while the monitor is connected; without a
        // connection the target is idle whatever they hold.
        const bool runningOrStepping = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep);
        return std::optional(Enabled(!s.projectIsPlaceholder && !runningOrStepping));
    };
    auto idle = [](const FrameState& s) {
        return std::optional(Enabled(!(s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep))));
    };

    r.AddMenu({"&File/Recent Project", 200});
    r.AddMenu({"&File/Recent Backup Files", 210});
    // The command id gives the list position: kRecentProjectFirst is entry 0. The path is copied
    // out of the list, so it stays valid for the message and while the entry is removed. An entry
    // whose file is gone is reported, dropped, and the menus are rebuilt.
    r.AddRange({kRecentProjectFirst, kRecentProjectLast, [services](uint32_t id) {
                    int index = static_cast<int>(id - kRecentProjectFirst);
                    std::string path = services->session->Recent().projects[index];
                    if (plat::FileExists(path)) {
                        services->projects->OpenProject(path);
                    } else {
                        IdeMessageBoxId(IDS_FILE_NOT_FOUND, services->window->Window(),
                                        plat::MB_OK | plat::MB_ICONINFORMATION, {path});
                        services->session->Recent().projects.Remove(index);
                        services->window->RebuildRecentMenus();
                    }
                }});
    // The recent projects wait while the target is connected and runs or is being debugged.
    if (services)
        r.AddRefresh([services](const FrameState& s) {
            // Unlike the rules above, this one looks at the debug mode and not at automatic
            // stepping, so a connected target halted in the debugger also grays the recent
            // projects.
            const bool targetInUse = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bDebugMode);
            const CQRecentFileList& recent = services->session->Recent().projects;
            // With no entries, or an empty first one, the whole range is disabled.
            const bool listed = !recent.m_arrNames.empty() && !recent[0].empty();
            for (uint32_t id = kRecentProjectFirst; id <= kRecentProjectLast; ++id)
                if (QAction* a = services->window->Action(id)) a->setEnabled(listed && !targetInUse);
        });
    r.AddRange({kRecentBackupFirst, kRecentBackupLast, [services, commands = parts.commands](uint32_t id) {
                    int index = static_cast<int>(id - kRecentBackupFirst);
                    std::string path = services->session->Recent().backups[index];
                    // The missing file is handled here with a message, because OnRestoreProject
                    // returns silently when its file does not exist.
                    if (!plat::FileExists(path)) {
                        IdeMessageBoxId(IDS_FILE_NOT_FOUND, services->window->Window(),
                                        plat::MB_OK | plat::MB_ICONINFORMATION, {path});
                        services->session->Recent().backups.Remove(index);
                        services->window->RebuildRecentMenus();
                        return;
                    }
                    commands->RestoreFromRecentBackup(index);
                }});

    // New and Open need no real project, since they are the way out of the placeholder; they only
    // wait for the target to be idle.
    r.Add({.id = kNewProject, .menu = "&Project", .weight = 100, .text = "&New Project...",
           .handler = [c = parts.commands] { c->NewProjectWithWizard(); }, .rule = idle});
    r.Add({.id = kOpenProject, .menu = "&Project", .weight = 110, .text = "&Open Project...",
           .handler = [c = parts.commands] { c->OnOpenProject(); }, .rule = idle});
    // Saving does not disturb the target, so it is also offered while the program runs.
    r.Add({.id = kSaveProject, .menu = "&Project", .weight = 120, .text = "&Save Project",
           .handler = [c = parts.commands] { c->OnSaveProject(); }, .rule = real});
    r.Add({.id = kCloseProject, .menu = "&Project", .weight = 130, .text = "&Close Project",
           .handler = [c = parts.commands] { c->CloseProject(); }, .rule = realAndIdle});
    r.Add({.id = kEditProject, .menu = "&Project", .weight = 140, .text = "&Add Files to Project...",
           .handler = [c = parts.commands] { c->OnEditProject(); }, .rule = [](const FrameState& s) {
               // Besides the running target, a pending build script also blocks adding files.
               const bool runningOrStepping = s.monitor.m_bConnected && (s.monitor.m_bRunning || s.m_bAutoStep);
               return std::optional(Enabled(!s.projectIsPlaceholder && !s.m_bWaitBuildScript && !runningOrStepping));
           }});
    // Clone and Delete take the project selected in the Work Space (its menu and Delete key come
    // here too), the current project when none is selected.
    auto workSpace = std::make_shared<QPointer<CProjectPane>>();
    auto chosenProject = [services, workSpace] {
        project::CQXIdeProject* p = *workSpace ? (*workSpace)->SelectedProject() : nullptr;
        return p ? p : services->projects->CurrentProject();
    };
    r.Add({.id = kCloneProject, .menu = "&Project", .weight = 150, .text = "C&lone Project",
           .handler = [chosenProject, c = parts.commands] { c->OnCloneProject(chosenProject()); },
           .rule = real});
    r.Add({.id = kDeleteProject, .menu = "&Project", .weight = 160, .text = "&Delete Project",
           .handler = [services, chosenProject] { services->projectSetup->OnDeleteProject(chosenProject()); },
           // The workspace's last project is never deleted: the menu grays it as the Work Space does.
           .rule = [services](const FrameState& s) {
               // With one project the list size is 1 and the command is gray; without services it
               // is gray as well.
               const bool more = services && services->projects->Workspace().m_listProjects.size() > 1;
               return std::optional(Enabled(!s.projectIsPlaceholder && more));
           }});
    r.Add({.id = kBackup, .menu = "&Project", .weight = 300, .text = "&Backup...",
           .handler = [c = parts.commands] { c->OnBackupProject(); }, .rule = realAndIdle});
    // Called without a path, so it restores the current project; the entries of the recent backups
    // pass theirs.
    r.Add({.id = kRestore, .menu = "&Project", .weight = 310, .text = "&Restore...",
           .handler = [c = parts.commands] { c->OnRestoreProject(); }, .rule = realAndIdle});
    r.Add({.id = kSaveToV6Project, .menu = "&Project", .weight = 320, .text = IdeString(IDS_SAVE_V6_PLAIN),
           .handler = [c = parts.commands] { c->OnSaveV6Project(); }, .rule = [](const FrameState& s) {
               // The menu text follows the project: for "Lamp" the name "LAMP.PRJ" is put into the
               // text. With only the placeholder the plain text is shown and the command is
               // disabled.
               const bool isReal = !s.projectIsPlaceholder;
               idecore::CommandUi ui = Enabled(isReal);
               std::string file = plat::ToUpperAscii(s.projectName + ".prj");
               ui.text = isReal ? plat::StrPrintf(IdeString(IDS_SAVE_V6).c_str(), file.c_str()) : IdeString(IDS_SAVE_V6_PLAIN);
               return std::optional(ui);
           }});

    // No rule is given, so the project state does not gray it here. The new-project wizard runs
    // this same command to show the settings of the project it has just made.
    r.Add({.id = kProjectSettings, .menu = "&Options", .weight = 100, .text = "&Project Settings...",
           .handler = [services] { services->projectSetup->EditProjectSettings(0); }});

    // The project tree and the Documents pane show their texts in the new language.
    if (services) r.AddTextsChanged([services] { services->projects->RefreshProjectTree(); });
    // The content function runs when the pane is built. It stores the pane in the shared holder
    // before calling treeMade, so Clone and Delete already see the selection by then.
    r.AddPane({.command = kPaneWorkspace, .titleId = 155, .controlId = 133, .side = Qt::LeftDockWidgetArea,
               .name = "WorkSpace", .weight = 110,
               .content = [services, workSpace, made = parts.treeMade](QWidget* parent) {
                   auto* pane = new CProjectPane(services, parent);
                   *workSpace = pane;
                   if (made) made(pane);
                   return pane;
               }});
    // Placed as a tab of the workspace pane, whose command id it refers to.
    r.AddPane({.command = kPaneDocuments, .titleId = 13, .controlId = 13, .side = Qt::LeftDockWidgetArea,
               .tabOf = kPaneWorkspace, .name = "Documents", .weight = 120,
               .content = [services, made = parts.documentsMade](QWidget* parent) {
                   auto* pane = new CDocumentWnd(services, parent);
                   if (made) made(pane);
                   return pane;
               }});
    // These use the same ids as the two panes above, which ties each menu entry to its pane; the
    // check mark can then show whether the pane is open.
    r.Add({.id = kPaneWorkspace, .menu = "&View", .weight = 100, .text = "&Workspace",
           .shortcut = QKeySequence("Ctrl+Shift+E"), .checkable = true});
    r.Add({.id = kPaneDocuments, .menu = "&View", .weight = 120, .text = "&Documents", .checkable = true});

    RegisterCodeConfigCommand(r, parts.codeConfig);
}

} // namespace shellapp
