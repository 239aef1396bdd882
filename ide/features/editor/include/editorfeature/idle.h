// The idle work of the UI thread: the source intelligence engine's results are shown and its
// parse requests posted only after 150 ms and 350 ms of quiet input (timer events do not count).
#pragma once

#include <cstdint>
#include <functional>

#include "shellapp/ideprofile.h"

namespace shellapp {

// What the idle steps ask of the source intelligence engine's client; the defaults answer as
// when no engine is bound.
struct IntelliClient {
    std::function<bool()> bound = [] { return false; };
    // Reads and, with take, clears the new-results flag (under the client's lock).
    std::function<bool(bool take)> newResults = [](bool) { return false; };
    std::function<bool()> workQueued = [] { return false; };
    std::function<void()> postParseRequest = [] {};
    std::function<void()> refreshActiveSource = [] {};
    std::function<void()> recheckDocuments = [] {};
};

class IdleSchedule {
public:
    explicit IdleSchedule(IntelliClient client = {}) : client_(std::move(client)) {}

    // Every message the UI thread takes from its queue; timer messages leave the stamps alone.
    void OnMessage(bool isTimer, uint32_t nowMs) {
        if (isTimer) return;
        last150_ = last350_ = nowMs;
    }
    // One idle pass; true when more idle time is wanted.
    bool OnIdle(uint32_t nowMs, const EditorSettings& editor);

    bool m_bRecheckDocuments = false;

private:
    IntelliClient client_;
    uint32_t last150_ = 0;
    uint32_t last350_ = 0;
};

} // namespace shellapp
