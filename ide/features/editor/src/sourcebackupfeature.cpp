#include "editorfeature/sourcebackupfeature.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/commandregistry.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "shellapp/cmdline.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"

namespace shellapp {

namespace {

std::vector<SourceView*> Views(SourceViewHost* f) {
    std::vector<SourceView*> out;
    for (QMdiSubWindow* w : f->MdiArea()->subWindowList())
        if (auto* v = dynamic_cast<SourceView*>(w->widget())) out.push_back(v);
    return out;
}

// Offers the copies an index lists; false when there is none or the user declines.
bool Restore(SourceViewHost* f) {
    editor::CSourceBackup& b = f->Backup().copies;
    if (!b.ReadIndex()) return false;
    if (project::IdeMessageBox("Detected that Benchline did not close properly. Do you want to restore the unsaved files?",
                               plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDNO) {
        b.DeleteAll();
        return false;
    }
    bool restored = false;
    std::map<std::string, int> index = b.Index();
    for (const auto& [copy, kind] : index) {
        if (!plat::FileExists(copy)) continue;
        std::string name = b.GetDocumentName(copy, kind);
        // A document that has a file is opened from it; one whose file went comes from the copy
        // under its own name, and one never saved comes back untitled under its title.
        SourceView* v = nullptr;
        bool missing = false;
        if (kind == 1 && plat::FileExists(name)) {
            v = f->OpenSourceAt(name, 1);
        } else if (kind == 1 || kind == 0) {
            missing = kind == 1;
            v = f->OpenUntitledSource(kind == 0 ? name : name.substr(name.rfind('/') + 1));
        }
        if (!v || !v->RestoreFrom(copy)) {
            if (v && (missing || kind == 0))
                if (QWidget* w = v->parentWidget()) w->close();
            b.DiscardFile(copy);
            continue;
        }
        if (missing) v->TakeMissingPath(name);
        restored = true;
    }
    if (restored)
        if (project::CQXIdeProject* p = f->CurrentProject()) p->m_bModified = 1;
    return true;
}

// The notes of the runs that keep a backup, in the user's settings folder.
editor::BackupRunNotes RunNotes(SourceViewHost* f) {
    IdeSession* session = f->Services().session;
    return editor::BackupRunNotes(session ? session->Stores().appDataFolder : std::string());
}

} // namespace

void SourceBackupPass(SourceViewHost* f) {
    std::vector<editor::BackupDocument> docs;
    for (SourceView* v : Views(f)) docs.push_back(v->BackupDoc());
    f->Backup().copies.SaveModified(docs);
}

void SourceBackupProjectOpened(SourceViewHost* f) {
    project::CQXIdeProject* p = f->CurrentProject();
    if (!p || p->m_bDefault) return;
    SourceBackupState& backup = f->Backup();
    editor::CSourceBackup& b = backup.copies;
    b.ClearIndex();
    if (!b.EnsureFolder(p->m_sProjectDirectory)) return;
    // An index is offered only after this program crashed on this project: one left by Restore or
    // copied with the folder lists copies the user never lost.
    editor::BackupRunNotes notes = RunNotes(f);
    if (notes.CrashedOn(p->m_sProjectDirectory)) {
        Restore(f);
        notes.DropCrashed(p->m_sProjectDirectory);
    }
    // A command-line run makes no copies, so its end leaves nothing to offer: it notes no run.
    const bool commandLine = f->Services().session->CommandLine().IsCommandLineMode();
    if (!commandLine) notes.Note(p->m_sProjectDirectory);
    b.Start();
    if (backup.timer && !commandLine) backup.timer->start();
}

void SourceBackupProjectClosed(SourceViewHost* f) {
    SourceBackupState& backup = f->Backup();
    backup.copies.Stop();
    if (backup.timer) backup.timer->stop();
    RunNotes(f).Drop();
}

void SourceBackupNormalEnd(SourceViewHost* f) {
    SourceBackupProjectClosed(f);
    f->Backup().copies.DeleteAll();
}

void RegisterSourceBackup(idecore::CommandRegistry& r, SourceViewHost* f) {
    r.AddSetup([f] {
        auto* timer = new QTimer(f->MdiArea());
        timer->setInterval(60000);
        QObject::connect(timer, &QTimer::timeout, f->MdiArea(), [f] { SourceBackupPass(f); });
        f->Backup().timer = timer;
        // A crash makes one more pass after its report, so the copies hold the edits up to it.
        plat::SetCrashSavePass([](void* host) { SourceBackupPass(static_cast<SourceViewHost*>(host)); }, f);
        QObject::connect(f->MdiArea(), &QObject::destroyed, [f] {
            if (plat::CrashSaveContext() == f) plat::SetCrashSavePass(nullptr, nullptr);
        });
    });
    // An exit that got this far is a normal end: the next start offers no copy.
    r.AddCloseStep(idecore::closing::kSourceBackups, [f] { SourceBackupNormalEnd(f); });
}

} // namespace shellapp
