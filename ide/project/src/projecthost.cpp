/*
 * Supplies the default project host, the folders worked out from the running program's own
 * location, and the wording and title of message boxes.
 */
#include "project/projecthost.h"

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace project {

std::string ProjectHost::ToolsFolder() { return plat::SelfExeDir(); }

ProjectHost& DefaultHost() {
    // Built on the first call and shared by all callers after it.
    static ProjectHost host;
    return host;
}

std::string ProjectHost::InstallFolder() { return plat::DirOf(ToolsFolder()); }

int IdeMessageBox(std::string_view text, uint32_t flags) { return plat::MessageBox(text, plat::kProductName, flags); }

std::string FileErrorText(const std::string& path, bool writing) {
    return (writing ? "An error occurred while writing '" : "An error occurred while reading '") + path + "'.";
}

} // namespace project
