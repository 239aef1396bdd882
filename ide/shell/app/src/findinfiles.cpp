// Find in files: the command that starts the library's search (or cancels the running one), the
// text it proposes, and the find history of the find box.
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextCursor>

#include "grepper/grepper.h"
#include "shellapp/application.h"
#include "shellapp/mainframe.h"
#include "shellapp/sourceview.h"
#include "shellapp/commands.h"

namespace shellapp {

namespace {

// The selection, or the word under the caret, of a text view.
std::string WordOrSelection(QPlainTextEdit* view) {
    QTextCursor c = view->textCursor();
    if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
    // A selection over several lines proposes its first line.
    QString text = c.selectedText().section(QChar::ParagraphSeparator, 0, 0);
    return text.trimmed().toStdString();
}

} // namespace

bool CMainFrame::IsSearching() { return searching_ || GREPPER_IsSearching(); }

void CMainFrame::GetFindText(std::string* text) {
    text->clear();
    if (SourceView* view = ActiveSourceView(); view && view->hasFocus()) *text = view->WordOrSelection();
    if (text->empty() && findOutput_->hasFocus()) *text = WordOrSelection(findOutput_);
    if (text->empty() && m_pFindCombo) *text = m_pFindCombo->currentText().toStdString();
}

void CMainFrame::LoadFindHistory() {
    if (!m_pFindCombo) return;
    grepper::FindHistory history;
    history.Load(Stores().iniPath);
    m_pFindCombo->clear();
    for (const std::string& s : history.Items()) m_pFindCombo->addItem(QString::fromStdString(s));
    if (m_pFindCombo->count() > 0) m_pFindCombo->setCurrentIndex(0);
}

void CMainFrame::AddFindHistory(const std::string& text) {
    if (text.empty() || !m_pFindCombo) return;
    // The box is the list that is kept.
    std::vector<std::string> shown;
    for (int i = 0; i < m_pFindCombo->count(); ++i) shown.push_back(m_pFindCombo->itemText(i).toStdString());
    grepper::FindHistory box;
    box.SetItems(std::move(shown));
    box.Add(text, Stores().iniPath);
    m_pFindCombo->clear();
    for (const std::string& s : box.Items()) m_pFindCombo->addItem(QString::fromStdString(s));
    m_pFindCombo->setCurrentIndex(0);
}

void CMainFrame::OnFindInFiles() {
    if (GREPPER_IsSearching()) {
        GREPPER_CancelSearching();
        Pane(cmd::kPaneFindInFiles)->show();
        findOutput_->AppendLine("Canceled");
        UpdateCommandUi();
        return;
    }
    std::string text;
    GetFindText(&text);
    // The search reads the files from disk: what is being edited is saved first.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && v->IsModified()) v->Save();
    GREPPER_SetSearchString(text.c_str());
    project::CQXIdeProject* p = GetCurrentProject();
    std::string folder = p && !p->m_bDefault ? p->m_sProjectDirectory : CurrentFolder();
    std::string name = p && !p->m_bDefault ? p->m_sProjectName : std::string();
    if (GREPPER_Search(ChannelHandle(), Stores().iniPath.c_str(), folder.c_str(), name.c_str())) {
        findOutput_->Clear();
        Pane(cmd::kPaneFindInFiles)->show();
        Pane(cmd::kPaneFindInFiles)->raise();
        LoadFindHistory();
    }
    UpdateCommandUi();
}

} // namespace shellapp
