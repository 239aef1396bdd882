#include "shellapp/session.h"

#include "editor/bookmarks.h"
#include "shellapp/idestrings.h"

namespace shellapp {

RecentLists::RecentLists()
    : files("Recent File List", "File%d", 4, 30, "Recent File"),
      projects("Recent Project List", "Project%d", 10, 100, IdeString(IDS_RECENT_PROJECT)),
      backups("Recent Restore file List", "Backup%d", 5, 30, IdeString(IDS_RECENT_BACKUP)) {}

IdeSession::IdeSession() = default;
IdeSession::~IdeSession() = default;

namespace {

template <class T>
T& Made(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

} // namespace

IdeCommandLine& IdeSession::CommandLine() { return Made(commandLine_); }
IdeStores& IdeSession::Stores() { return Made(stores_); }
EditorSettings& IdeSession::Editor() { return Made(editor_); }
RecentLists& IdeSession::Recent() { return Made(recent_); }
editor::CBookMarkList& IdeSession::Bookmarks() { return Made(bookmarks_); }

} // namespace shellapp
