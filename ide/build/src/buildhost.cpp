/*
 * Answers the base host's chip, brand and tools-folder queries by forwarding to the chip record
 * and project host, independent of SetCurrentProject.
 */
#include "build/buildhost.h"

#include <cstdio>

#include "chipinfo/chipinfo.h"
#include "project/projecthost.h"

namespace build {

chipinfo::CChipInfo& BuildHost::Chip() { return chipinfo::TheChipInfo(); }

// The text is an argument, not the format, so percent signs print literally.
void BuildHost::AppendOutputText(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void BuildHost::DebugOutput(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

bool BuildHost::OwnBrand() { return project::Host().OwnBrand(); }

std::string BuildHost::ToolsFolder() { return project::Host().ToolsFolder(); }

} // namespace build
