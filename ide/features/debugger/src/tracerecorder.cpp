/*
 * Reads the trace buffer of the connected, stopped target in time order and appends it to a ring
 * on the host side that has the same capacity. TakeTraceRecords copies the records, clears the
 * target's record point, updates the ring and only then calls onTraceTaken. ResetTrace empties the
 * recorded side and clears the target's counters itself only when no onTraceReset is set.
 */
#include "debuggerfeature/tracerecorder.h"

#include <algorithm>
#include <cstring>

#include "debugger/runcontrol.h"
#include "debuggerfeature/sessioncontext.h"

namespace shellapp {

void TraceRecorder::ResetTrace() {
    ClearRecordedTrace();
    if (onTraceReset) {
        onTraceReset();
        return;
    }
    if (hw::CMachine* m = session_.Target()) {
        m->ClearTraceCounter();
        m->ClearTraceRecordPoint();
    }
}

uint32_t TraceRecorder::TraceCapacity() {
    if (session_.Run().UsbIceEmulation()) return 16384;
    debugger::CTraces* t = session_.Traces();
    // The depth is one less than the number of 2048-record blocks: 0, or no trace settings, gives
    // 2048 records and 3 gives 8192.
    return (uint32_t(t ? t->m_byDepth : 0) + 1) * 2048;
}

TraceRecorder::TraceTake TraceRecorder::TakeTraceRecords() {
    TraceTake take;
    take.capacity = TraceCapacity();
    hw::CMachine* m = session_.Target();
    debugger::CRunControl& run = session_.Run();
    if (!m || !run.m_bInDebugMode || !run.monitor.connected || run.monitor.running) return take;
    uint16_t pointer = 0;
    m->ReadTracePointers(&take.counter, &pointer);
    recorded_.counter = take.counter;
    if (pointer == 0) return take;
    const uint32_t capacity = take.capacity;
    hw::IceConnectStatus status{};
    m->ReadConnectStatus(&status);
    take.wrapped = status.traceStatus & 1;
    // The USB ICE in emulation records the program counter alone, two bytes a record.
    const bool pcOnly = run.UsbIceEmulation();
    const size_t stride = pcOnly ? 2 : hw::kTraceRecordSize;
    std::vector<char> image(size_t(capacity) * stride);
    size_t filled = 0;
    auto read = [&](uint32_t start, uint32_t count) {
        if (count == 0 || start >= capacity) return;
        count = std::min(count, capacity - start);
        m->ReadTraceRecords(int32_t(start), int32_t(count), image.data() + filled * stride);
        filled += count;
    };
    // In a wrapped buffer the oldest record lies at the pointer. With capacity 2048 and pointer
    // 100, records 100 to 2047 are read first and 0 to 99 after them.
    if (take.wrapped) {
        read(pointer, capacity - pointer);
        read(0, pointer);
    } else {
        read(0, std::min<uint32_t>(pointer, capacity));
    }
    m->ClearTraceRecordPoint();
    take.records.resize(filled);
    for (size_t i = 0; i < filled; ++i) {
        // Cleared first, because a two-byte record fills only the start of the entry.
        take.records[i] = {};
        std::memcpy(take.records[i].data(), image.data() + i * stride, stride);
    }
    // A wrapped buffer is the whole trace; otherwise the records go on from where the last ended.
    if (recorded_.ring.size() != capacity || take.wrapped) {
        // The counter read above has to survive the emptying of the ring.
        const uint16_t counter = recorded_.counter;
        recorded_ = {};
        recorded_.ring.resize(capacity);
        recorded_.counter = counter;
    }
    for (const TraceRecord& r : take.records) {
        recorded_.ring[recorded_.next] = r;
        if (++recorded_.next == capacity) {
            recorded_.next = 0;
            recorded_.wrapped = true;
        }
    }
    if (onTraceTaken) onTraceTaken(take);
    return take;
}

} // namespace shellapp
