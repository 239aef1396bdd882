// The memory images the watch and variable panes read, kept sized for the bound target and the
// build's chip, and the watch context made over them at each request.
#pragma once

#include <string>

#include "debugger/memimage.h"
#include "debugger/watchformat.h"

namespace shellapp {

class SessionContext;

class WatchMemory {
public:
    explicit WatchMemory(SessionContext& session) : session_(session) {}

    // What the watch and variable panes read: the stopped position, the memory images of the
    // bound target, the project's display of values and the chip.
    debugger::WatchContext& Watch();
    debugger::TargetMemory& Memory() { return memory_; }
    // Another debug target was put in: the images are made anew at the next request.
    void Forget() { memoryMade_ = false; }

private:
    SessionContext& session_;
    debugger::TargetMemory memory_;
    debugger::WatchContext watch_;
    hw::CMachine* memoryTarget_ = nullptr;
    std::string memoryChip_;  // the chip whose banks and program size the images were made for
    bool memoryMade_ = false;
};

} // namespace shellapp
