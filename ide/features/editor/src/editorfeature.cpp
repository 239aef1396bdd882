#include <QPrintDialog>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

#include <memory>
#include <vector>

#include "editor/textbuffer.h"
#include "editorfeature/bookmarkpane.h"
#include "editorfeature/classview.h"
#include "editorfeature/displaysettings.h"
#include "editorfeature/documentwindows.h"
#include "editorfeature/editorcommands.h"
#include "editorfeature/editorfeature.h"
#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"
#include "editorui/dialogs.h"
#include "editorui/textviewwidget.h"
#include "platform/codepages.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "project/project.h"
#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// Insert/Remove Breakpoint is offered for a C or assembly source, not while a build runs nor while
// the program runs on a USB ICE in emulation; whether the cursor line takes a breakpoint is the
// view's to decide when the command comes.
bool BreakpointCommandAllowed(const idecore::FrameState& s, const std::string& path) {
    const std::string ext = plat::ToLowerAscii(plat::ExtensionOf(path));
    if (ext != ".c" && ext != ".asm" && ext != ".as") return false;
    if (idecore::ToolsRunning(s)) return false;
    return !(s.m_nConnectKind == 4 && s.m_nExecMode == 1 && s.monitor.m_bRunning);
}

// The tab context menu of a source window: a right click on its tab in the MDI area's tab bar.
class SourceTabMenu : public QObject {
public:
    explicit SourceTabMenu(QMdiArea* mdi) : QObject(mdi), mdi_(mdi) {
        // The area makes its tab bar when it goes tabbed (again after every switch of the mode): the
        // bar is taken once it is polished, whole.
        mdi->installEventFilter(this);
        for (QTabBar* tabs : mdi->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) tabs->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == mdi_) {
            if (e->type() == QEvent::ChildPolished)
                if (auto* tabs = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(e)->child()))
                    tabs->installEventFilter(this);
            return false;
        }
        auto* tabs = qobject_cast<QTabBar*>(watched);
        if (!tabs || e->type() != QEvent::ContextMenu) return false;
        auto* ce = static_cast<QContextMenuEvent*>(e);
        const int index = tabs->tabAt(ce->pos());
        if (index < 0) return false;
        tabs->setCurrentIndex(index);
        QMdiSubWindow* w = mdi_->activeSubWindow();
        auto* v = w ? dynamic_cast<SourceView*>(w->widget()) : nullptr;
        // Other windows keep the area's own menu of the window.
        if (!v) return false;
        Show(w, v, ce->globalPos());
        return true;
    }

private:
    void Show(QMdiSubWindow* w, SourceView* v, const QPoint& at) {
        QMenu menu(mdi_);
        menu.setObjectName("SourceEditFrame");
        QPointer<QMdiSubWindow> window(w);
        QPointer<SourceView> view(v);
        auto add = [&](const char* text, bool enabled, std::function<void()> run) {
            QAction* a = menu.addAction(QString::fromUtf8(text));
            a->setEnabled(enabled);
            QObject::connect(a, &QAction::triggered, &menu, [run = std::move(run)] { run(); });
        };
        add("Save", v->IsModified(), [view] {
            if (view) view->Save();
        });
        add("Close", true, [window] {
            if (window) window->close();
        });
        const QList<QMdiSubWindow*> all = mdi_->subWindowList();
        add("Close All But This", all.size() > 1, [this, window] {
            for (QMdiSubWindow* other : mdi_->subWindowList())
                if (other != window) other->close();
        });
        menu.addSeparator();
        const std::string path = v->Path();
        add("Open Containing Folder", !path.empty(), [path] {
            // The desktop's file manager shows the folder that holds the file.
            plat::OpenDocument(plat::DirOf(path));
        });
        menu.addSeparator();
        const bool minimized = w->isMinimized(), maximized = w->isMaximized();
        add("Minimized", !minimized, [window] {
            if (window) window->showMinimized();
        });
        add("Maximized", !maximized, [window] {
            if (window) window->showMaximized();
        });
        add("Restore", minimized || maximized, [window] {
            if (window) window->showNormal();
        });
        menu.exec(at);
    }

    QMdiArea* mdi_;
};

// The class view's own command beside its pane's: its options, filled from the view; Apply and OK
// hand them back to it.
constexpr uint32_t kClassViewSettings = 39400;

void EditClassViewSettings(SourceWindows* f) {
    CClassView* view = f->ClassView();
    if (!view) return;
    DisplaySettings settings;
    settings.states = view->GetDisplayOptions();
    QPointer<CClassView> live(view);
    CDisplaySettingsDlg dialog(settings, f->Services().window ? f->Services().window->Window() : nullptr);
    // The view takes the states on OK only; Apply keeps them in the dialog.
    if (dialog.exec() == QDialog::Accepted && live) live->SetDisplayOptions(settings.states);
}

} // namespace

void RegisterEditorFeature(idecore::CommandRegistry& r, SourceWindows* f) {
    using namespace cmd;
    using idecore::CommandUi;
    using idecore::FrameState;
    // The long lines of the current project's sources are noted as they load.
    r.AddSetup([f] {
        editor::SetProjectSourceQuery([f](const std::string& path) {
            idecore::ProjectService* projects = f ? f->Services().projects : nullptr;
            project::CQXIdeProject* p = projects ? projects->CurrentProject() : nullptr;
            return p && p->FindSourceFile(path, nullptr, false) != 0;
        });
    });
    // A command of the active source view (or of the focused field that takes it): as the view
    // says, disabled with its own text when there is none.
    auto viewRule = [](uint32_t id, std::string text) {
        return [id, text](const FrameState& s) {
            auto it = s.viewCommands.find(id);
            if (it != s.viewCommands.end()) return std::optional(it->second);
            CommandUi ui = idecore::Enabled(false);
            ui.text = text;
            return std::optional(ui);
        };
    };
    auto toView = [f](uint32_t id) {
        return [f, id] {
            if (SourceView* v = f->ActiveSourceView()) v->RunCommand(id);
            else if (DebugViewCommands* d = f->ActiveDebugView()) d->OnEditCommand(id);
        };
    };
    r.AddSetup([f] { StartEditor(f->Services().session->Stores(), f->Settings()); });
    r.AddSetup([f] {
        if (f && f->MdiArea()) new SourceTabMenu(f->MdiArea());
    });
    // Read only: the text can no longer be changed until the command is chosen again.
    r.Add({.id = kEditReadOnly, .menu = "&Edit", .weight = 435, .text = "Read onl&y", .checkable = true,
           .handler = [f] {
               if (SourceView* v = f->ActiveSourceView()) v->ToggleReadOnly();
           },
           .rule = [f](const FrameState&) {
               SourceView* v = f ? f->ActiveSourceView() : nullptr;
               CommandUi ui = idecore::Enabled(v != nullptr);
               ui.checked = v && v->Buffer().GetReadOnly();
               return std::optional(ui);
           }});
    r.Add({.id = kFileNew, .menu = "&File", .weight = 100, .text = "&New", .standardKey = QKeySequence::New,
           .handler = [f] { f->OpenUntitledSource(); }, .toolBar = 128, .toolWeight = 100});
    r.Add({.id = kFileOpen, .menu = "&File", .weight = 110, .text = "&Open...", .standardKey = QKeySequence::Open,
           .handler = [f] { OnFileOpen(f); }, .toolBar = 128, .toolWeight = 110});
    r.Add({.id = kFileSave, .menu = "&File", .weight = 120, .text = "&Save", .standardKey = QKeySequence::Save,
           .handler = [f] {
               if (SourceView* v = f->ActiveSourceView()) v->Save();
           },
           .rule = viewRule(kFileSave, "&Save"), .toolBar = 128, .toolWeight = 120});
    r.Add({.id = kFileSaveAs, .menu = "&File", .weight = 125, .text = "Save &As...",
           .handler = [f] {
               if (SourceView* v = f->ActiveSourceView()) SaveSourceAs(f->Services().window->Window(), v);
           },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.activeSourcePath)); }});
    r.Add({.id = kSaveAll, .menu = "&File", .weight = 130, .text = "Save A&ll", .handler = [f] { f->SaveAll(false); },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.sourceDocumentOpen || !s.projectIsPlaceholder)); },
           .toolBar = 128, .toolWeight = 130});
    r.Add({.id = kFilePrint, .menu = "&File", .weight = 300, .text = "&Print...", .standardKey = QKeySequence::Print,
           .handler = toView(kFilePrint), .rule = viewRule(kFilePrint, "&Print...")});
    // Print Direct prints on the printer Print Setup chose, without asking.
    r.Add({.id = kFilePrintDirect, .menu = "&File", .weight = 301, .text = "Print &Direct",
           .handler = toView(kFilePrintDirect), .rule = viewRule(kFilePrintDirect, "Print &Direct")});
    r.Add({.id = kFilePrintPreview, .menu = "&File", .weight = 302, .text = "Print Pre&view",
           .handler = toView(kFilePrintPreview), .rule = viewRule(kFilePrintPreview, "Print Pre&view")});
    r.Add({.id = kFilePageSetup, .menu = "&File", .weight = 305, .text = "Page Set&up...",
           .handler = toView(kFilePageSetup), .rule = viewRule(kFilePageSetup, "Page Set&up...")});
    // The sources opened last; one that no longer opens (said) leaves the list.
    r.AddMenu({"&File/Recent File", 800});
    r.AddRange({kRecentFileFirst, kRecentFileLast, [f](uint32_t id) {
                    if (!f || !f->Services().session) return;
                    const idecore::FrameServices& services = f->Services();
                    CQRecentFileList& files = services.session->Recent().files;
                    const int index = static_cast<int>(id - kRecentFileFirst);
                    if (index >= files.size() || files[index].empty() || f->OpenSourceAt(files[index], 0)) return;
                    files.Remove(index);
                    if (services.window) services.window->RebuildRecentMenus();
                }});
    r.Add({.id = kPrintSetup, .menu = "&File", .weight = 310, .text = "P&rint Setup...", .handler = [f] {
               // The printer and its settings chosen here are the ones the next print starts with.
               QPrintDialog dlg(&editorui::SharedPrinter(), f->Services().window->Window());
               dlg.setObjectName("PrintSetup");
               dlg.setWindowTitle("Print Setup");
               dlg.exec();
           }});

    r.Add({.id = kEditUndo, .menu = "&Edit", .weight = 100, .text = "&Undo", .standardKey = QKeySequence::Undo,
           .handler = toView(kEditUndo), .rule = viewRule(kEditUndo, "&Undo")});
    r.Add({.id = kEditRedo, .menu = "&Edit", .weight = 110, .text = "&Redo", .shortcut = QKeySequence("Ctrl+Y"),
           .handler = toView(kEditRedo), .rule = viewRule(kEditRedo, "&Redo")});
    r.Add({.id = kEditCut, .menu = "&Edit", .weight = 200, .text = "Cu&t", .standardKey = QKeySequence::Cut,
           .handler = toView(kEditCut), .rule = viewRule(kEditCut, "Cu&t"),
           .toolBar = 128, .toolWeight = 200});
    r.Add({.id = kEditCopy, .menu = "&Edit", .weight = 210, .text = "&Copy", .standardKey = QKeySequence::Copy,
           .handler = toView(kEditCopy), .rule = viewRule(kEditCopy, "&Copy"),
           .toolBar = 128, .toolWeight = 210});
    r.Add({.id = kEditPaste, .menu = "&Edit", .weight = 220, .text = "&Paste", .standardKey = QKeySequence::Paste,
           .handler = toView(kEditPaste), .rule = viewRule(kEditPaste, "&Paste"),
           .toolBar = 128, .toolWeight = 220});
    r.Add({.id = kEditSelectAll, .menu = "&Edit", .weight = 230, .text = "Select &All", .standardKey = QKeySequence::SelectAll,
           .handler = toView(kEditSelectAll), .rule = viewRule(kEditSelectAll, "Select &All")});
    r.Add({.id = kEditFind, .menu = "&Edit", .weight = 300, .text = "&Find...", .standardKey = QKeySequence::Find,
           .handler = toView(kEditFind), .rule = viewRule(kEditFind, "&Find...")});
    r.Add({.id = kEditRepeat, .menu = "&Edit", .weight = 310, .text = "Find &Next", .shortcut = QKeySequence("F3"),
           .handler = toView(kEditRepeat), .rule = viewRule(kEditRepeat, "Find &Next")});
    r.Add({.id = kEditReplace, .menu = "&Edit", .weight = 320, .text = "R&eplace...", .shortcut = QKeySequence("Ctrl+H"),
           .handler = toView(kEditReplace), .rule = viewRule(kEditReplace, "R&eplace...")});

    r.Add({.id = kEditorSettings, .menu = "&Options", .weight = 100, .text = "&Editor Settings...",
           .handler = [f] {
               OnEditorSettings(f, [f](uint32_t hint) {
                   if (f && f->editorSettingsApplied) f->editorSettingsApplied(hint);
               });
           }});

    r.Add({.id = kGoToLine, .menu = "&Edit", .weight = 340, .text = "&Go To...", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_G),
           .handler = [f] {
               if (SourceView* v = f->ActiveSourceView()) OnGoToLine(v);
           },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.activeSourcePath)); }});
    r.Add({.id = kToggleBreakpoint, .menu = "&Edit", .weight = 430, .text = "Insert/Remove Brea&kpoint",
           .shortcut = QKeySequence(Qt::Key_F9),
           .handler = [f] {
               SourceView* v = f->ActiveSourceView();
               const idecore::FrameStateService* frame = f->Services().frame;
               if (v && frame && BreakpointCommandAllowed(frame->State(), v->Path()))
                   v->ToggleBreakpoint(v->CurrentLine() - 1);
           },
           .rule = [f](const FrameState& s) {
               SourceView* v = f ? f->ActiveSourceView() : nullptr;
               return std::optional(idecore::Enabled(v && BreakpointCommandAllowed(s, v->Path())));
           }});
    // Ctrl+D runs the navigation item of the source view's last context menu again.
    r.Add({.id = kGotoDefinitionKey, .shortcut = QKeySequence(Qt::CTRL | Qt::Key_D), .handler = [f] {
               if (SourceView* v = f->ActiveSourceView()) v->Navigate();
           }});
    r.Add({.id = kCommentSelection, .menu = "&Edit", .weight = 400, .text = "Comment/Uncomment Selection",
           .handler = toView(kCommentSelection), .rule = viewRule(kCommentSelection, "Comment/Uncomment Selection")});
    r.Add({.id = kFoldAll, .menu = "&Edit", .weight = 410, .text = "Fold all", .handler = toView(kFoldAll),
           .rule = viewRule(kFoldAll, "Fold all")});
    r.Add({.id = kUnfoldAll, .menu = "&Edit", .weight = 420, .text = "Unfold all", .handler = toView(kUnfoldAll),
           .rule = viewRule(kUnfoldAll, "Unfold all")});
    // The code page the active source's text is read in: Default is the system's (UTF-8 here),
    // then every code page the system converts; the one the text is in carries the mark.
    r.AddMenu({"&Edit/C&ode Page", 440});
    auto codePageRule = [f](int codePage) {
        return [f, codePage](const FrameState&) {
            SourceView* v = f ? f->ActiveSourceView() : nullptr;
            CommandUi ui = idecore::Enabled(v != nullptr);
            ui.checked = v && v->Buffer().GetCodePage() == codePage;
            return std::optional(ui);
        };
    };
    auto changeCodePage = [f](int codePage) {
        return [f, codePage] {
            if (SourceView* v = f->ActiveSourceView()) v->ChangeCodePage(codePage);
        };
    };
    r.Add({.id = kCodePageDefault, .menu = "&Edit/C&ode Page", .weight = 100, .text = "Default", .checkable = true,
           .handler = changeCodePage(0), .rule = codePageRule(0)});
    const std::vector<int>& codePages = plat::InstalledCodePages();
    for (size_t n = 0; n < codePages.size() && kCodePageFirst + n <= kCodePageLast; ++n)
        r.Add({.id = static_cast<uint32_t>(kCodePageFirst + n), .menu = "&Edit/C&ode Page",
               .weight = 200 + static_cast<int>(n), .text = plat::CodePageLabel(codePages[n]), .checkable = true,
               .handler = changeCodePage(codePages[n]), .rule = codePageRule(codePages[n])});
    r.AddMenu({"&Edit/&Bookmarks", 500});
    RegisterBookmarks(r, f);
    // The class view follows the project list; an opened project's documents come back as they
    // were left, then the backup copies of their edits are offered.
    if (f && f->Services().projects) {
        f->Services().projects->OnProjectsChanged([f] {
            if (CClassView* classView = f->ClassView()) classView->RefreshForActiveProject();
        });
    }
    if (f && f->Services().projectSetup) {
        f->Services().projectSetup->OnProjectShown([f](const project::CQXIdeProject* first) {
            project::CQXIdeProject* p = f->CurrentProject();
            if (p && !p->m_bDefault && !f->Services().session->CommandLine().IsCommandLineMode() && first)
                ReopenProjectDocuments(*f, *first, &p->m_bModified);
            SourceBackupProjectOpened(f);
        });
    }
    // The active window's part of the state; the debugger's colours as the state says.
    if (f) {
        r.AddStateFill([f](FrameState& s) { f->FillState(s); });
        r.AddRefresh([f](const FrameState& s) { f->SetDebugColoursShown(idecore::DebugColoursShown(s)); });
    }
    // Each changed source is asked about as closing its window would; the answers of No take
    // effect only once nothing cancels the exit.
    if (f) {
        auto discarded = std::make_shared<std::vector<QWidget*>>();
        r.AddCloseQuestion(idecore::closing::kAskSources, [f, discarded] {
            discarded->clear();
            return f->QuerySaveSources(discarded.get());
        });
        r.AddCloseStep(idecore::closing::kDiscardSources, [f, discarded] {
            f->DiscardSourceChanges(*discarded);
            discarded->clear();
        });
    }
    RegisterSourceBackup(r, f);
    // A source whose file changed outside is checked when its window becomes active, and when the
    // IDE comes back to the front.
    r.AddSetup([f] {
        auto check = [f] {
            QTimer::singleShot(0, f->MdiArea(), [f] {
                if (SourceView* v = f->ActiveSourceView()) v->CheckOutsideChange(f->Settings().autoReload != 0);
            });
        };
        QObject::connect(f->MdiArea(), &QMdiArea::subWindowActivated, f->MdiArea(), [check](QMdiSubWindow* w) {
            if (w) check();
        });
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, f->MdiArea(), [check](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) check();
        });
    });
    // The places Back and Forward go between (the class view and Go To Definition add them).
    r.Add({.id = kNavigateBack, .weight = 100, .shortcut = QKeySequence("Alt+Left"), .handler = [f] { f->NavigateBack(); },
           .rule = [](const FrameState& s) { return std::optional(idecore::Enabled(s.historySize > 0 && s.historyPos > 0)); },
           .toolBar = 128, .toolWeight = 300, .prompt = "Move to previous position\nMove Back"});
    r.Add({.id = kNavigateForward, .weight = 110, .shortcut = QKeySequence("Alt+Right"),
           .handler = [f] { f->NavigateForward(); }, .rule = [](const FrameState& s) {
               return std::optional(idecore::Enabled(s.historySize > 0 && s.historyPos >= 0 && s.historyPos < s.historySize - 1));
           },
           .toolBar = 128, .toolWeight = 310, .prompt = "Move to next position\nMove Forward"});
    r.AddPane({.command = kPaneClassView, .titleId = 156, .controlId = 134, .side = Qt::LeftDockWidgetArea,
               .tabOf = kPaneWorkspace, .name = "ClassView", .weight = 115, .content = [f](QWidget* parent) {
                   auto* pane = new CClassWnd(f, parent);
                   f->AttachClassView(pane->View());
                   return pane;
               }});
    r.Add({.id = kPaneClassView, .menu = "&View", .weight = 110, .text = "C&lass View",
           .shortcut = QKeySequence("Ctrl+Shift+C"), .checkable = true});
    // What the class view shows: its kind switches and its display and grouping options.
    r.Add({.id = kClassViewSettings, .menu = "&View", .weight = 111, .text = "Class View Settings...",
           .handler = [f] { EditClassViewSettings(f); }, .rule = [f](const FrameState&) {
               return std::optional(idecore::Enabled(f && f->ClassView()));
           }});
    if (f)
        r.AddTextsChanged([f] {
            if (CClassView* classView = f->ClassView())
                if (auto* pane = dynamic_cast<CClassWnd*>(classView->parentWidget())) pane->ReloadCaptions();
        });
    r.Add({.id = kPaneBookmark, .menu = "&View", .weight = 290, .text = "Bookmark(&M)", .checkable = true});
    r.Add({.id = kViewLineNumbers, .menu = "&View", .weight = 410, .text = "Displa&y Line Numbers", .checkable = true,
           .handler = [f] { f->ToggleLineNumbers(); }, .rule = [](const FrameState& s) {
               CommandUi ui;
               ui.checked = s.lineNumbers;
               return std::optional(ui);
           }});

    // The status bar's fields of the active source view.
    r.AddIndicator({.id = kIndLineCol, .weight = 100, .text = [](const FrameState& s) {
                        // The source and output views give their cursor; with neither, the first place.
                        return std::optional(plat::StrPrintf(IdeString(kIndLineCol).c_str(), s.cursorLine, s.cursorColumn));
                    }});
    r.AddIndicator({.id = kIndOvr, .weight = 300, .text = [](const FrameState& s) {
                        return std::optional(s.overwriteMode ? std::string("OVR") : std::string());
                    }});
}

} // namespace shellapp
