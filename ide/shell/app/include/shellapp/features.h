// The features of mcubench over the frame's core. Each puts its commands, menus, toolbar buttons
// and panes into the registry itself; the frame builds its window from what they registered.
#pragma once

#include <memory>

#include "core/commandregistry.h"
#include "core/services.h"

namespace build {
class BuildHost;
}

namespace shellapp {

class CMainFrame;
class DebugHost;
struct IdeCommandLine;
class FeatureSet;
class IcpHost;

// Every feature, the frame's own commands first. The feature set may be null: then only the rules
// and the layout are of use (the handlers are never called).
void RegisterFeatures(idecore::CommandRegistry& registry, FeatureSet* features);

// The host through which the builders reach the frame; what a command-line run asked for is
// answered from the request.
std::unique_ptr<build::BuildHost> MakeFrameBuildHost(CMainFrame* frame, IdeCommandLine& request);
// The in-circuit programming's host over the frame, iceport's adapter entries, the debugger's
// target and the builders' host (the adapter's firmware check).
std::unique_ptr<IcpHost> MakeFrameIcpHost(CMainFrame* frame, build::BuildHost& builds);
// The debug session's host over the frame: its state, its indicators and its source views.
std::unique_ptr<DebugHost> MakeFrameDebugHost(CMainFrame* frame);

} // namespace shellapp
