#include "programming/writerwire.h"

#include <algorithm>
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

int Query(HidHandle h, uint8_t sub, uint8_t ack[8]) {
    const uint8_t cmd[8] = {0x00, sub};
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    std::memset(ack, 0, 8);
    return hidlink::QX_GetUSBAck(h, 8, ack) ? kOk : kNoAnswer;
}

int Exchange(HidHandle h, const uint8_t cmd[8], int attempts, uint8_t ack[8]) {
    if (!Send(h, cmd, attempts)) return kNoAnswer;
    return ReadAck(h, ack, attempts) ? kOk : kNoAnswer;
}

int Get(HidHandle h, uint8_t sub, uint8_t b2, uint8_t b3, uint8_t* buffer64, uint32_t deadlineMs) {
    if (!buffer64) return kNoAnswer;
    const uint8_t cmd[8] = {0x96, sub, b2, b3};
    if (int r = SendCommand(h, cmd, 10, deadlineMs)) return r;
    bool read = false;
    for (int i = 0; i < 10 && !read; ++i) read = hidlink::QX_ReadUSB(h, buffer64, 64);
    if (!read) return kNoAnswer;
    Sleep(30);
    return PollStatus(h, 2, Sum16(buffer64, 64), deadlineMs);
}

int CheckDevice(HidHandle h, uint16_t* deviceType, uint32_t deadlineMs) {
    const uint8_t cmd[8] = {0x83};
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    uint8_t b[2] = {};
    if (!hidlink::QX_ReadUSB(h, b, 2)) return kNoAnswer;
    if (deviceType) *deviceType = uint16_t(b[0] | b[1] << 8);
    return PollStatus(h, 2, uint32_t(b[0]) + b[1], deadlineMs);
}

int WriteIC(HidHandle h, uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64,
            uint32_t deadlineMs) {
    if (!block64) return kNoAnswer;
    uint8_t cmd[8] = {0x14, dataType};
    Put24(cmd + 2, offset);
    cmd[5] = uint8_t(size);
    cmd[6] = uint8_t(size >> 8);
    cmd[7] = icData;
    if (int r = SendCommand(h, cmd, 10, deadlineMs)) return r;
    if (!hidlink::QX_WriteUSB(h, block64, 64)) return kNoAnswer;
    return PollStatus(h, 1, 0, deadlineMs);
}

bool RamCommand(uint16_t address, uint8_t count, const uint8_t* data, uint8_t cmd[8]) {
    if (count < 1 || count > 4 || !data || address > 0x1FF) return false;
    std::memset(cmd, 0, 8);
    cmd[0] = 0x15;
    cmd[1] = 2;
    cmd[2] = uint8_t(address);
    cmd[3] = uint8_t(count | (address >> 8 & 1) << 7);
    std::memcpy(cmd + 4, data, count);
    return true;
}

uint8_t RamCountByte(uint16_t address, uint8_t count) { return uint8_t((count & 0x7F) | (address >> 8 & 1) << 7); }

uint32_t GetDeviceInfo(HidHandle h, uint8_t info[8]) {
    if (!h || !info) return kNoAnswer;
    const uint8_t cmd[8] = {0x31};
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    uint8_t ack[8] = {};
    if (!hidlink::QX_GetUSBAck(h, 8, ack) || ack[0] != 0xCE) return kNoAnswer;
    std::memcpy(info, ack + 1, 7);
    info[7] = 0;
    return kOk;
}

uint32_t WriteFW(HidHandle h, uint32_t address, uint32_t length, const uint8_t* data) {
    if (!h || (!data && length) || length > 0xFFFF) return kNoAnswer;
    const uint8_t cmd[8] = {0x33, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    if (FwStart(h, cmd)) return kNoAnswer;
    for (uint32_t done = 0; done < length; done += 64) {
        uint8_t block[64] = {};
        std::memcpy(block, data + done, std::min<uint32_t>(64, length - done));
        if (!hidlink::QX_WriteUSB(h, block, 64)) return kNoAnswer;
    }
    return uint32_t(FwComplete(h));
}

uint32_t ReadFW(HidHandle h, uint32_t address, uint32_t length, uint8_t* data) {
    if (!h || (!data && length) || length > 0xFFFF) return kNoAnswer;
    const uint8_t cmd[8] = {0x34, uint8_t(address), uint8_t(address >> 8), uint8_t(length), uint8_t(length >> 8)};
    if (FwStart(h, cmd)) return kNoAnswer;
    for (uint32_t done = 0; done < length; done += 64) {
        uint8_t block[64] = {};
        if (!hidlink::QX_ReadUSB(h, block, 64)) return kNoAnswer;
        std::memcpy(data + done, block, std::min<uint32_t>(64, length - done));
    }
    return uint32_t(FwComplete(h));
}

uint32_t WriteSignature(HidHandle h, uint32_t first, uint32_t second) {
    if (!h) return kNoAnswer;
    const uint8_t cmd[8] = {0x35, uint8_t(first), uint8_t(second)};
    if (FwStart(h, cmd)) return kNoAnswer;
    return uint32_t(FwComplete(h));
}

void CloseSlots(HidHandle* slots, int count) {
    for (int i = 0; i < count; ++i) {
        HidHandle h = slots[i];
        if (!h) continue;
        for (int j = i; j < count; ++j)
            if (slots[j] == h) slots[j] = nullptr;
        hidlink::CloseHandle(h);
    }
}

} // namespace writerwire
