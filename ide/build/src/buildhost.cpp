#include "build/buildhost.h"

#include <cstdio>

#include "chipinfo/chipinfo.h"
#include "project/projecthost.h"

namespace build {

chipinfo::CChipInfo& BuildHost::Chip() { return chipinfo::TheChipInfo(); }

void BuildHost::AppendOutputText(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void BuildHost::DebugOutput(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

bool BuildHost::OwnBrand() { return project::Host().OwnBrand(); }

std::string BuildHost::ToolsFolder() { return project::Host().ToolsFolder(); }

namespace {
BuildHost g_default;
BuildHost* g_host = &g_default;
} // namespace

BuildHost& Host() { return *g_host; }

BuildHost* SetHost(BuildHost* host) {
    BuildHost* old = g_host;
    g_host = host ? host : &g_default;
    return old;
}

} // namespace build
