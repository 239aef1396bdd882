/*
 * Runs one search at a time from a single command that toggles between start and cancel, and
 * routes the result lines into a pane built on demand. Registration wires the command, the pane
 * and the toolbar box into the frame; the factories given there fill output_ and combo_, which
 * stay null until then. A started search reloads the box's history from the settings file, the
 * same file AddFindHistory writes to. Enter in the box does not start a file search but posts Find
 * Next to the window.
 */
#include "find/findinfiles.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include <memory>

#include "grepper/grepper.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shellapp/outputpane.h"
#include "shellapp/session.h"

namespace shellapp {

namespace {

// The selection, or the word under the caret, of a text view.
std::string WordOrSelection(QPlainTextEdit* view) {
    // textCursor() returns a copy, so selecting the word here leaves the view's visible selection
    // and caret alone.
    QTextCursor c = view->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    // A selection over several lines proposes its first line.
    QString text = c.selectedText().section(QChar::ParagraphSeparator, 0, 0);
    return text.trimmed().toStdString();
}

} // namespace

bool FindInFiles::IsSearching() const { return GREPPER_IsSearching(); }

// Each source is asked only while the text is still empty, so the order is the priority: a word in
// a focused source view wins over whatever the find box holds.
void FindInFiles::GetFindText(std::string* text) {
    text->clear();
    if (services_->documents) *text = services_->documents->FocusedSourceWord();
    if (text->empty() && output_ && output_->hasFocus()) *text = WordOrSelection(output_);
    if (text->empty() && combo_) *text = combo_->currentText().toStdString();
}

void FindInFiles::ClearFoundMark() {
    if (output_) output_->MarkLine(-1);
}

// False means no search is running and the line was not taken.
bool FindInFiles::TakeSearchLine(const std::string& line) {
    if (!IsSearching()) return false;
    // Asking the frame for the pane can build it and so set output_; this has to come before the
    // append, or the first line of a search could be lost.
    if (QDockWidget* pane = services_ && services_->frame ? services_->frame->Pane(cmd::kPaneFindInFiles) : nullptr)
        pane->show();
    if (output_) output_->AppendLine(QString::fromStdString(line));
    return true;
}

std::string FindInFiles::FindText() {
    std::string text;
    GetFindText(&text);
    return text;
}

// Refilling replaces the text being edited too: the box ends up showing the first entry, or
// nothing when the history is empty.
void FindInFiles::LoadFindHistory() {
    if (!combo_) return;
    grepper::FindHistory history;
    history.Load(session_.Stores().iniPath);
    combo_->clear();
    for (const std::string& s : history.Items()) combo_->addItem(QString::fromStdString(s));
    if (combo_->count() > 0) combo_->setCurrentIndex(0);
}

void FindInFiles::AddFindHistory(const std::string& text) {
    if (text.empty() || !combo_) return;
    // The box is the list that is kept.
    std::vector<std::string> shown;
    // The entries are copied out before the box is cleared. With gamma, beta, alpha shown, adding
    // alpha gives alpha, gamma, beta: a repeated text moves to the front and the count stays 3.
    for (int i = 0; i < combo_->count(); ++i) shown.push_back(combo_->itemText(i).toStdString());
    grepper::FindHistory box;
    box.SetItems(std::move(shown));
    box.Add(text, session_.Stores().iniPath);
    combo_->clear();
    for (const std::string& s : box.Items()) combo_->addItem(QString::fromStdString(s));
    combo_->setCurrentIndex(0);
}

void FindInFiles::OnFindInFiles() {
    idecore::FrameStateService& frame = *services_->frame;
    // The pane (and with it the results' view) made, if it was not yet.
    QDockWidget* pane = frame.Pane(cmd::kPaneFindInFiles);
    // The same command cancels while a search runs, and returns before any text is proposed or
    // source saved.
    if (GREPPER_IsSearching()) {
        GREPPER_CancelSearching();
        pane->show();
        output_->AppendLine("Canceled");
        frame.UpdateCommandUi();
        return;
    }
    std::string text;
    GetFindText(&text);
    // The search reads the files from disk: what is being edited is saved first.
    services_->documents->SaveModifiedSources();
    GREPPER_SetSearchString(text.c_str());
    project::CQXIdeProject* p = services_->projects->CurrentProject();
    // The default project counts as no project: the search then proposes the current folder and an
    // empty project name.
    std::string folder = p && !p->m_bDefault ? p->m_sProjectDirectory : CurrentFolder();
    std::string name = p && !p->m_bDefault ? p->m_sProjectName : std::string();
    // Old results are cleared only once a search has started; a zero result leaves the pane and
    // the box as they were.
    if (GREPPER_Search(frame.ChannelWindow(), session_.Stores().iniPath.c_str(), folder.c_str(), name.c_str())) {
        output_->Clear();
        pane->show();
        pane->raise();
        LoadFindHistory();
    }
    frame.UpdateCommandUi();
}

void RegisterFindFeature(idecore::CommandRegistry& r, FindInFiles* f) {
    using namespace cmd;
    using idecore::FrameState;
    // The flag is ORed in so that a search already reported by another state fill is kept.
    if (f) r.AddStateFill([f](FrameState& s) { s.searching = s.searching || f->IsSearching(); });
    // A search still running when the window closes ends with it.
    if (f) r.AddCloseStep(idecore::closing::kLayout, [] { GREPPER_CancelSearching(); });
    r.Add({.id = kFindInFiles, .menu = "&Edit", .weight = 330, .text = "Fin&d in Files...",
           .shortcut = QKeySequence("Ctrl+Shift+F"), .handler = [f] { f->OnFindInFiles(); },
           .rule = [](const FrameState& s) {
               // The command stays enabled during a search, since it is also the way to cancel,
               // and its check mark shows that one is running.
               idecore::CommandUi ui = idecore::Enabled(!idecore::ToolsRunning(s));
               ui.checked = s.searching;
               return std::optional(ui);
           }});
    r.AddPane({.command = kPaneFindInFiles, .titleId = 8651, .controlId = 8651, .side = Qt::BottomDockWidgetArea,
               .tabOf = kPaneOutput, .name = "FindInFiles", .weight = 210, .content = [f](QWidget* parent) {
                   auto* pane = new OutputPane(parent);
                   f->output_ = pane;
                   // A double click on a result line opens its file at its line.
                   pane->onLineDoubleClicked = [f, pane](int line) {
                       QStringList lines = pane->Lines();
                       if (line < 0 || line >= lines.size()) return;
                       // The mark moves only when the line led to a location that opened.
                       if (f->services_->documents->OpenOutputLocation(lines[line].toStdString()))
                           pane->MarkLine(line);
                   };
                   return pane;
               },
               .madeWhenShown = true});
    r.Add({.id = kPaneFindInFiles, .menu = "&View", .weight = 140, .text = "&Find In Files", .checkable = true});
    // The find box of the Standard toolbar: the find history, newest first.
    r.AddToolControl({.toolBar = 128, .weight = 100, .make = [f](QWidget* parent) {
                          f->combo_ = new QComboBox(parent);
                          f->combo_->setObjectName("FindCombo");
                          f->combo_->setEditable(true);
                          // Without this Qt would insert the typed text on Enter; entries are
                          // meant to come only from the history.
                          f->combo_->setInsertPolicy(QComboBox::NoInsert);
                          f->combo_->setMinimumContentsLength(16);
                          f->LoadFindHistory();
                          // Enter in the box, or an entry chosen from its list, is Find Next of
                          // the active view; posted, once, when the box's own handling is done.
                          auto pending = std::make_shared<bool>(false);
                          // One Enter can raise both returnPressed and activated; the shared flag
                          // lets the first post the command and drops the second until the timer
                          // has fired.
                          auto findNext = [f, pending] {
                              if (*pending || !f->services_ || !f->services_->window) return;
                              *pending = true;
                              // With the box as context object, the posted call is dropped if the
                              // box is destroyed first.
                              QTimer::singleShot(0, f->combo_, [f, pending] {
                                  *pending = false;
                                  f->services_->window->RunCommand(cmd::kEditRepeat);
                              });
                          };
                          QObject::connect(f->combo_->lineEdit(), &QLineEdit::returnPressed, f->combo_, findNext);
                          // activated comes from user choices only, so the setCurrentIndex calls
                          // that refill the box do not trigger Find Next.
                          QObject::connect(f->combo_, &QComboBox::activated, f->combo_, findNext);
                          return f->combo_;
                      }});
}

} // namespace shellapp
