#include "programming/writerwire.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace writerwire {

using Clock = std::chrono::steady_clock;

uint32_t Sum16(const uint8_t* data, size_t size) {
    uint32_t s = 0;
    for (size_t i = 0; i < size; ++i) s += data[i];
    return s & 0xFFFF;
}

void Put24(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Send(HidHandle h, const uint8_t cmd[8], int attempts) {
    for (int i = 0; i < attempts; ++i)
        if (hidlink::QX_SetUSBCmd(h, 8, cmd)) return true;
    return false;
}

bool ReadAck(HidHandle h, uint8_t ack[8], int attempts) {
    for (int i = 0; i < attempts; ++i) {
        std::memset(ack, 0, 8);
        if (hidlink::QX_GetUSBAck(h, 8, ack)) return true;
    }
    return false;
}

int PollStatus(HidHandle h, uint8_t kind, uint32_t expectedSum, uint32_t deadlineMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    while (true) {
        const uint8_t cmd[8] = {0x00, kind};
        if (!Send(h, cmd, 10)) return kNoAnswer;
        uint8_t ack[8];
        if (!ReadAck(h, ack, 10)) return kNoAnswer;
        const uint8_t s = ack[0];
        bool busy = s == 0xFF || (kind == 1 && s == 0x01);
        if (!busy) {
            if (kind == 1 && (s == 0x40 || s == 0x41)) return kOk;
            if (kind == 2 && s == 0x41)
                return (expectedSum & 0xFFFF) == uint32_t(ack[1] | ack[2] << 8) ? kOk : kDataCheckFailed;
            return s;
        }
        if (Clock::now() >= deadline) return kNoAnswer;
    }
}

int SendCommand(HidHandle h, const uint8_t cmd[8], int attempts, uint32_t deadlineMs) {
    if (!Send(h, cmd, attempts)) return kNoAnswer;
    return PollStatus(h, 1, 0, deadlineMs);
}

int FwStart(HidHandle h, const uint8_t cmd[8]) {
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    uint8_t ack[8] = {};
    if (!hidlink::QX_GetUSBAck(h, 8, ack)) return kNoAnswer;
    return ack[0] == uint8_t(~cmd[0]) ? kOk : kNoAnswer;
}

int FwComplete(HidHandle h) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(2000);
    while (Clock::now() < deadline) {
        uint8_t ack[8] = {};
        if (!hidlink::QX_GetUSBAck(h, 8, ack)) return kNoAnswer;
        if (ack[0] == 0x00) return kOk;
        if (ack[0] != 0xFF) return ack[0];
    }
    return kNoAnswer;
}

} // namespace writerwire
