// The IDE's session: what the process reads once and its features read after (what the command
// line asked for, the settings stores, the editor settings, the recent lists, the bookmarks, a
// pending restart). Each member is made at its first use, when what it reads at its
// making (the environment, the UI language) is in place.
#pragma once

#include <memory>
#include <string>

#include "shellapp/cmdline.h"
#include "shellapp/ideprofile.h"
#include "shellapp/program.h"

namespace editor {
class CBookMarkList;
}

namespace plat {
class Module;
}

namespace shellapp {

struct RecentLists {
    RecentLists();
    CQRecentFileList files;
    CQRecentFileList projects;
    CQRecentBackupFileList backups;
};

class IdeSession {
public:
    IdeSession();
    ~IdeSession();
    IdeSession(const IdeSession&) = delete;
    IdeSession& operator=(const IdeSession&) = delete;

    IdeCommandLine& CommandLine();
    IdeStores& Stores();
    EditorSettings& Editor();
    RecentLists& Recent();
    // The bookmarks of every file, kept while the IDE runs.
    editor::CBookMarkList& Bookmarks();
    // Set when the main window closed to start the program anew (Restore Default Layout); main()
    // starts it once this process has ended everything else.
    bool restartPending = false;
    // The chip database the start bound (null before): the OTP chips of a chip body are read there.
    plat::Module* chipDatabase = nullptr;

private:
    // Declared in the order they are first used at start: they go in the reverse one.
    std::unique_ptr<IdeCommandLine> commandLine_;
    std::unique_ptr<IdeStores> stores_;
    std::unique_ptr<EditorSettings> editor_;
    std::unique_ptr<RecentLists> recent_;
    std::unique_ptr<editor::CBookMarkList> bookmarks_;
};

} // namespace shellapp
