// The frame's in-circuit programming and the adapter's name as the user sees it.
#pragma once

#include <string>

namespace shellapp {

class CIcpProgramming;
class CMainFrame;

// The frame's programming, once its window was made; null before.
CIcpProgramming* IcpOf(CMainFrame* frame);
// The name of the adapter the frame works with, as the user sees it.
std::string FrameAdapterName(CMainFrame* frame);

} // namespace shellapp
