// The trace the target recorded since it was last reset. Taking the target's new records empties
// its buffer, so every reader takes them through the recorder, which keeps them in a ring of the
// target's capacity at the places the target gave them: the Trace pane and the debug console's
// listing see the same trace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace shellapp {

class SessionContext;

class TraceRecorder {
public:
    explicit TraceRecorder(SessionContext& session) : session_(session) {}

    using TraceRecord = std::array<uint8_t, 5>;
    struct RecordedTrace {
        std::vector<TraceRecord> ring;
        uint32_t next = 0;     // the place of the next record
        bool wrapped = false;  // the ring is full: `next` is also the oldest record
        uint16_t counter = 0;  // the target's trace counter at the last take
    };
    struct TraceTake {
        std::vector<TraceRecord> records;  // new since the last take, oldest first
        uint16_t counter = 0;
        bool wrapped = false;  // the target's buffer had wrapped: these are all it held
        uint32_t capacity = 0;
    };
    // The records the target holds, taken into the ring (when it stands in debug mode) and told to
    // onTraceTaken.
    TraceTake TakeTraceRecords();
    const RecordedTrace& Recorded() const { return recorded_; }
    void ClearRecordedTrace() { recorded_ = {}; }
    uint32_t TraceCapacity();
    std::function<void(const TraceTake&)> onTraceTaken;

    // The ring emptied, and the trace pane's rows (Reset, Stop Debugging ...); without a trace
    // pane, the target's trace.
    void ResetTrace();
    std::function<void()> onTraceReset;

private:
    SessionContext& session_;
    RecordedTrace recorded_;
};

} // namespace shellapp
