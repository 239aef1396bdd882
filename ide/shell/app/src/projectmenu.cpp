// The project menu's own dialogs: Open Project, the project's file list (Add Files to Project),
// Save to V6 Project and Delete Project.
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/idestrings.h"
#include "shellapp/mainframe.h"
#include "shellapp/oem.h"
#include "shellapp/projectsetup.h"
#include "projectfeature/sourcelistdialog.h"
#include "editorfeature/sourceview.h"
#include "shelllib/chipattrs.h"

namespace shellapp {

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text. Otherwise replacing "*.asm" with "*.asm;*.cd"
    // would find its own result again and never end.
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

// "Text|pattern|Text|pattern||" as the file dialog takes it: "Text (pattern)" lines.
QString QtFilter(const std::string& mfc) {
    // "Source (*.c)|*.c;*.h||" becomes "Source (*.c *.h)": the old bracket is cut from the title,
    // the patterns are separated by spaces and put in a new one. An empty title ends the list, and
    // a title without a pattern is dropped.
    QStringList out;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < mfc.size()) {
        size_t bar = mfc.find('|', at);
        if (bar == std::string::npos) bar = mfc.size();
        parts.push_back(mfc.substr(at, bar - at));
        at = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string patterns = parts[i + 1];
        ReplaceAll(patterns, ";", " ");
        size_t open = parts[i].find(" (");
        std::string title = open == std::string::npos ? parts[i] : parts[i].substr(0, open);
        out << QString::fromStdString(title + " (" + patterns + ")");
    }
    return out.join(";;");
}

} // namespace

// With extension "abc", "Project (*.pjtx)|*.pjtx|All|*.*||" becomes "Project (*.abc)|*.abc||". The
// cut keeps the seven characters of "*.pjtx|" and closes the list with a second bar, so the
// entries behind it disappear. An empty extension leaves the filter as it is.
std::string ApplyBrandProjectFilter(const std::string& filter, const std::string& brandExtension) {
    if (brandExtension.empty()) return filter;
    std::string out = filter;
    size_t cut = out.find("*.pjtx|");
    if (cut != std::string::npos) out = out.substr(0, cut + 7) + "|";
    ReplaceAll(out, "pjtx", brandExtension);
    return out;
}

std::string EditProjectFilter(bool chipWithoutC, bool hasCdRom) {
    std::string filter = IdeString(IDS_SOURCES_FILTER);
    // C sources are removed before CD files are added: in the other order ";*.c" would also match
    // the start of ";*.cd" and leave "*.asmd".
    if (chipWithoutC) ReplaceAll(filter, ";*.c", "");
    if (hasCdRom) ReplaceAll(filter, "*.asm", "*.asm;*.cd");
    return filter;
}

void CMainFrame::OnOpenProject() {
    std::string filter =
        ApplyBrandProjectFilter(IdeString(IDS_PROJECT_FILTER), OwnBrand() ? std::string() : Brand().m_strPrjSuffix);
    std::string title = IdeString(IDS_OPEN_PROJECT_TITLE).substr(0, 64);
    QString file = QFileDialog::getOpenFileName(this, QString::fromStdString(title), {}, QtFilter(filter));
    if (!file.isEmpty()) OpenProject(file.toStdString());
}

bool CMainFrame::AddFilesToProject(const std::vector<std::string>& files) {
    project::CQXIdeProject* p = GetCurrentProject();
    if (!p || p->m_bDefault) return false;
    bool changed = false;
    // AddSourceFile stands before the ||, so it is called for each file even after one has changed
    // the list.
    for (const std::string& f : files) changed = p->AddSourceFile(f) != 0 || changed;
    p->UpdateStartupFile();
    p->m_bModified = 1;
    // A build is needed only when the list really changed, while the project is marked modified in
    // either case.
    if (changed) m_bRebuildNeeded = 1;
    m_bProjectChanged = 1;
    RefreshProjectTree();
    UpdateCommandUi();
    return changed;
}

void CMainFrame::OnEditProject() {
    project::CQXIdeProject* p = GetCurrentProject();
    // The chip has to be loaded before the filter is made, since chip_.m_nCdrom decides whether CD
    // files are offered.
    if (!p || p->m_bDefault || !LoadBuildChip()) return;
    std::string filter = EditProjectFilter(shell::ToolChainChips().IsCDisabled(p->m_sTargetChip) != 0, chip_.m_nCdrom != 0);
    project::CSourceListEditor editor(p->m_listOfSources);
    CEditProjectDialog dialog(
        editor, [&editor](const std::vector<std::string>& files) { editor.AddFiles(files); },
        QString::fromStdString(IdeString(IDS_PROJECT_EDIT_TITLE)), QString::fromStdString(p->m_sProjectDirectory),
        QtFilter(filter), this);
    dialog.setObjectName("EditProjectDialog");
    // Cancel leaves before editor.Accept(), whose result names the files taken out.
    if (dialog.exec() != QDialog::Accepted) return;
    // The files taken out of the list close in the editor.
    for (const std::string& removed : editor.Accept())
        for (QMdiSubWindow* w : mdi_->subWindowList())
            if (auto* v = dynamic_cast<SourceView*>(w->widget()); v && plat::IEquals(v->Path(), removed)) w->close();
    p->UpdateStartupFile();
    p->m_bModified = 1;
    m_bRebuildNeeded = 1;
    m_bProjectChanged = 1;
    RefreshProjectTree();
    UpdateCommandUi();
}

void CMainFrame::OnSaveV6Project() {
    // The placeholder has no project to save, so the command does nothing for it.
    if (project::CQXIdeProject* p = GetCurrentProject(); p && !p->m_bDefault) p->SaveBinaryCopy();
}

} // namespace shellapp
