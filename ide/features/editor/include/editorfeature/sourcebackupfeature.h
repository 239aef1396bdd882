// The source backup in the IDE: the one backup state, its pass every minute over the open sources,
// the restore offered when a project opens after the IDE did not end normally, and the copies
// deleted when it ends normally.
#pragma once

#include <QPointer>
#include <QTimer>

#include "editor/sourcebackup.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class SourceViewHost;

// The backup of one window's sources: the copies and their index, and the timer of the pass every
// minute (made when the window is set up).
struct SourceBackupState {
    editor::CSourceBackup copies;
    QPointer<QTimer> timer;
};

void RegisterSourceBackup(idecore::CommandRegistry& r, SourceViewHost* f);
// After a project was opened: the copies of an earlier run offered back, then backup started.
void SourceBackupProjectOpened(SourceViewHost* f);
// The project is closed: no more passes; the copies stay.
void SourceBackupProjectClosed(SourceViewHost* f);
// The IDE ends normally: no copy and no index is left.
void SourceBackupNormalEnd(SourceViewHost* f);
// One pass over the open sources now.
void SourceBackupPass(SourceViewHost* f);

} // namespace shellapp
