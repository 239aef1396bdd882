#include "project/projecthost.h"

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace project {

std::string ProjectHost::ToolsFolder() { return plat::SelfExeDir(); }

namespace {
ProjectHost g_defaultHost;
ProjectHost* g_host = &g_defaultHost;
} // namespace

ProjectHost& Host() { return *g_host; }

ProjectHost* SetHost(ProjectHost* host) {
    ProjectHost* old = g_host;
    g_host = host ? host : &g_defaultHost;
    return old;
}

std::string InstallFolder() { return plat::DirOf(Host().ToolsFolder()); }

int IdeMessageBox(std::string_view text, uint32_t flags) { return plat::MessageBox(text, "mcubench", flags); }

std::string FileErrorText(const std::string& path, bool writing) {
    return (writing ? "An error occurred while writing '" : "An error occurred while reading '") + path + "'.";
}

} // namespace project
