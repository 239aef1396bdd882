// The main window's part in opening a project: the in-circuit programming follows its chip, and
// its documents come back as they were left.
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"

#include "editorfeature/sourcebackupfeature.h"
#include "editorfeature/sourcewindows.h"
#include "icpfeature/icp.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "shellapp/documentstate.h"
#include "shellapp/frameicphost.h"

namespace shellapp {

void CMainFrame::FollowOpenedProject() {
    if (CIcpProgramming* icp = IcpOf(this)) icp->UpdateIcpSupport();
}

void CMainFrame::RestoreDocuments(const project::CQXIdeProject* first) {
    project::CQXIdeProject* p = features_->Projects().CurrentProject();
    if (p && !p->m_bDefault && !session_.CommandLine().IsCommandLineMode() && first)
        ReopenProjectDocuments(this, features_->Sources(), *first);
    SourceBackupProjectOpened(&features_->Sources());
}

} // namespace shellapp
