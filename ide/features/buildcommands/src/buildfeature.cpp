// The Build menu, the Build toolbar and the Output pane in the frame.
#include "buildfeature/buildcommands.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/outputpane.h"

namespace shellapp {

namespace {

// The text from the last dot on is compared without regard to case, so "/p/demo.asm" gives ".asm"
// and matches ".ASM". These are the four extensions OnBuildCompile has a job for; one added only
// here would enable the command, yet run no tool and just write the summary line.
bool IsCompilableSource(const std::string& path) {
    size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "/p/v1.2/makefile" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot);
    for (const char* e : {".C", ".ASM", ".AS", ".CD"})
        if (plat::IEquals(ext, e)) return true;
    return false;
}

// A project can be built: a real one, no tool running, the target not busy.
std::optional<idecore::CommandUi> Buildable(const idecore::FrameState& s) {
    return idecore::Enabled(!s.projectIsPlaceholder && !idecore::ToolsRunning(s) && !idecore::IsTargetBusy(s));
}

} // namespace

// With null commands the registration still works, since the lambdas only store the pointer; it is
// followed once a handler or the pane's content runs.
void RegisterBuildFeature(idecore::CommandRegistry& r, BuildCommands* f) {
    using namespace cmd;
    // The four build commands below join this toolbar by its id, 166.
    r.AddToolBar({166, 38015, 20});
    r.AddPane({.command = kPaneOutput, .titleId = 157, .controlId = 157, .side = Qt::BottomDockWidgetArea,
               .name = "Output", .weight = 200, .content = [f](QWidget* parent) {
                   auto* pane = new OutputPane(parent);
                   // A double click on a message line opens its file at its line and marks the line.
                   pane->onLineDoubleClicked = [f, pane](int line) {
                       // The lines are read at the click, not when the pane is made, and the index
                       // is checked against them before use.
                       QStringList lines = pane->Lines();
                       if (line < 0 || line >= lines.size()) return;
                       f->Services().documents->OpenOutputLocation(lines[line].toStdString(),
                                                                   [pane, line] { pane->MarkLine(line); });
                   };
                   // Until this runs the writer has no pane and drops the pane's share of each
                   // line.
                   f->AttachOutput(pane);
                   return pane;
               }});
    // The id is the pane's own, the one OutputWriter looks the dock up by.
    r.Add({.id = kPaneOutput, .menu = "&View", .weight = 130, .text = "O&utput", .shortcut = QKeySequence("Ctrl+Shift+U"),
           .checkable = true});
    r.Add({.id = kCompile, .menu = "&Build", .weight = 100, .text = "&Assembler/Compiler", .shortcut = QKeySequence("Ctrl+F8"),
           .handler = [f] { f->OnBuildCompile(); }, .rule = [](const idecore::FrameState& s) {
               // Buildable's result is dereferenced unchecked, so it must go on returning a value
               // for every state.
               return std::optional(idecore::Enabled(s.activeSourcePath && IsCompilableSource(s.activeDocumentPath) &&
                                                     Buildable(s)->enabled));
           },
           .toolBar = 166, .toolWeight = 100});
    r.Add({.id = kBuild, .menu = "&Build", .weight = 110, .text = "&Build", .shortcut = QKeySequence("Shift+F8"),
           .handler = [f] { f->OnBuildBuild(); }, .rule = Buildable, .toolBar = 166, .toolWeight = 110});
    r.Add({.id = kRebuildAll, .menu = "&Build", .weight = 120, .text = "&Rebuild All", .shortcut = QKeySequence("Alt+F8"),
           .handler = [f] { f->OnBuildRebuildAll(); }, .rule = Buildable, .toolBar = 166, .toolWeight = 120});
    r.Add({.id = kClean, .menu = "&Build", .weight = 130, .text = "&Clear", .handler = [f] { f->OnBuildClear(); },
           .rule = Buildable, .toolBar = 166, .toolWeight = 130});
}

} // namespace shellapp
