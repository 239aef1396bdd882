// The source backup in the IDE: the one backup state, its pass every minute over the open sources,
// the restore offered when a project opens after the IDE did not end normally, and the copies
// deleted when it ends normally.
#pragma once

#include "editor/sourcebackup.h"

namespace idecore {
class CommandRegistry;
}

namespace shellapp {

class SourceViewHost;

editor::CSourceBackup& SourceBackup();
void RegisterSourceBackup(idecore::CommandRegistry& r, SourceViewHost* f);
// After a project was opened: the copies of an earlier run offered back, then backup started.
void SourceBackupProjectOpened(SourceViewHost* f);
// The project is closed: no more passes; the copies stay.
void SourceBackupProjectClosed();
// The IDE ends normally: no copy and no index is left.
void SourceBackupNormalEnd();
// One pass over the open sources now.
void SourceBackupPass(SourceViewHost* f);

} // namespace shellapp
