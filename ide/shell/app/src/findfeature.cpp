// Find in files in the frame: its Edit command, its results pane and the find box.
#include <QComboBox>

#include "shellapp/commands.h"
#include "shellapp/features.h"
#include "shellapp/mainframe.h"

namespace shellapp {

namespace {
[[maybe_unused]] constexpr uint32_t kFindCombo = 38213;  // the find box
} // namespace

// Registering does not touch the frame: f is only captured, and dereferenced when a handler or a
// maker runs. The command's rule works from the frame state alone.
void RegisterFindFeature(idecore::CommandRegistry& r, CMainFrame* f) {
    using namespace cmd;
    using idecore::FrameState;
    r.Add({.id = kFindInFiles, .menu = "&Edit", .weight = 330, .text = "Fin&d in Files...",
           .shortcut = QKeySequence("Ctrl+Shift+F"), .handler = [f] { f->OnFindInFiles(); },
           .rule = [](const FrameState& s) {
               // A running search leaves the command enabled and checks it, because OnFindInFiles
               // cancels a search that is under way. Only running tools disable it.
               idecore::CommandUi ui = idecore::Enabled(!idecore::ToolsRunning(s));
               ui.checked = s.searching;
               return std::optional(ui);
           }});
    r.AddPane({.command = kPaneFindInFiles, .titleId = 8651, .controlId = 8651, .side = Qt::BottomDockWidgetArea,
               .tabOf = kPaneOutput, .name = "FindInFiles", .weight = 210, .content = [f](QWidget* parent) {
                   auto* pane = new OutputPane(parent);
                   // The callback is held by the pane it captures, and passes that pane on so that
                   // the line number is looked up in the right text.
                   pane->onLineDoubleClicked = [f, pane](int line) { f->JumpToSource(pane, line); };
                   return pane;
               }});
    r.Add({.id = kPaneFindInFiles, .menu = "&View", .weight = 140, .text = "&Find In Files", .checkable = true});
    // The find box of the Standard toolbar: the find history, newest first.
    r.AddToolControl({.toolBar = 128, .weight = 100, .make = [f](QWidget* parent) {
                          // Must be set before LoadFindHistory below, which returns at once while
                          // the pointer is null and would leave the box empty.
                          f->m_pFindCombo = new QComboBox(parent);
                          f->m_pFindCombo->setObjectName("FindCombo");
                          f->m_pFindCombo->setEditable(true);
                          // Pressing Enter adds nothing by itself; the entries come from
                          // LoadFindHistory and AddFindHistory, and the latter takes the box's
                          // list as the history to keep.
                          f->m_pFindCombo->setInsertPolicy(QComboBox::NoInsert);
                          f->m_pFindCombo->setMinimumContentsLength(16);
                          f->LoadFindHistory();
                          return f->m_pFindCombo;
                      }});
}

} // namespace shellapp
