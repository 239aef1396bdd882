/*
 * Supplies default answers for a build host: text goes to stderr, and the brand and tools folder
 * come from the current project's host.
 */
#include "builddriver/buildhost.h"

#include "builddriver/vendor.h"

#include <cstdio>

#include <poll.h>

#include "chipinfo/chipinfo.h"
#include "project/project.h"
#include "project/projecthost.h"

namespace build {

chipinfo::CChipInfo& BuildHost::Chip() { return chipinfo::TheChipInfo(); }

void BuildHost::AppendOutputText(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The result of poll is not looked at, so messages are pumped after data, a timeout or an
// interrupted wait alike. A negative wakeFd is ignored by poll, which leaves a plain timed wait.
void BuildHost::WaitForMessages(int wakeFd, int timeoutMs) {
    pollfd p{wakeFd, POLLIN, 0};
    ::poll(&p, 1, timeoutMs);
    PumpMessages();
}

void BuildHost::DebugOutput(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The current project's host answers; with none, the default one.
static project::ProjectHost& ProjectHostOf(project::CQXIdeProject* p) { return p ? p->Host() : project::DefaultHost(); }

bool BuildHost::OwnBrand() { return ProjectHostOf(CurrentProject()).OwnBrand(); }

std::string BuildHost::TridentCompilerSetting() { return TridentCompilerPath(); }

std::string BuildHost::ToolsFolder() { return ProjectHostOf(CurrentProject()).ToolsFolder(); }

} // namespace build
