// The in-circuit programming's host over the window, and the frame's programming.
#pragma once

#include <memory>
#include <string>

namespace shellapp {

class CIcpProgramming;
class CMainFrame;
class IcpHost;

// The host answers over the frame, iceport's adapter entries and the debugger's target.
std::unique_ptr<IcpHost> MakeFrameIcpHost(CMainFrame* frame);
// The frame's programming, once its window was made; null before.
CIcpProgramming* IcpOf(CMainFrame* frame);
// The name of the adapter the frame works with, as the user sees it.
std::string FrameAdapterName(CMainFrame* frame);

} // namespace shellapp
