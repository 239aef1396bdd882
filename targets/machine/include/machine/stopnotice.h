// The stop notice of a debug target that runs the program on a thread of its own (the simulator
// engine): instead of waiting for the next status poll, the debugger hears at once that a run
// ended, by a break, a Stop or the program itself.
#pragma once

#include <cstdint>

namespace hw {

// Control(kControlStopNotice, StopNoticeRecord*): from then on the target calls
// `notify(context)` each time a run ends, on its run thread, after its running bit went off; it
// answers 1. A record with a null `notify` withdraws the notice; once that call returns, no call
// of the old one is under way. A target that answers 0 gives no notice and is polled.
inline constexpr int32_t kControlStopNotice = 200;
struct StopNoticeRecord {
    void (*notify)(void* context) = nullptr;
    void* context = nullptr;
};

} // namespace hw
