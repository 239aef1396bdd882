#include "iap.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "files.h"
#include "ispset.h"

namespace targetflash {

namespace {

constexpr uint8_t kLead = 0x05, kEnd = 0x0D, kAnswerLead = 0x02, kSoh = 0x01, kBridgeLead = 0xA5;
constexpr uint8_t kAck = 0x06, kReady = 'C', kEot = 0x04;
constexpr size_t kFrame = 9, kAnswer = 6, kBlock = 64;

void Sleep(uint32_t ms) {
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A step's own message with the transport's message in it.
bool FailWith(CMachine& m, const char* key) {
    m.lastError = TextWith(key, m.lastError);
    return false;
}

bool Fail(CMachine& m, const char* key) {
    m.lastError = Text(key);
    return false;
}

bool WriteFrame(CMachine& m, char letter, const uint8_t params[5]) {
    BuildCommandFrame(m.buffer, letter, params);
    return m.Write(m.buffer, kFrame) != 0;
}

bool ReadBytes(CMachine& m, size_t n) {
    size_t got = 0;
    return m.Read(m.buffer, n, &got) != 0;
}

const uint8_t kZero[5] = {};

// The 'e' and 'w' frames: a start and a count; `key` names a failed write.
bool SendStartCount(CMachine& m, char letter, uint32_t start, uint32_t count, const char* key) {
    m.lastError.clear();
    uint8_t p[5];
    StartCountParams(p, start, count);
    return WriteFrame(m, letter, p) || FailWith(m, key);
}

const ispdesc::IspModeRecord* Record() { return CurrentIspDescription(); }

} // namespace

void BuildCommandFrame(uint8_t* frame, char letter, const uint8_t params[5]) {
    frame[0] = kLead;
    frame[1] = uint8_t(letter);
    std::memcpy(frame + 2, params, 5);
    unsigned sum = 0;
    for (int i = 1; i <= 6; ++i) sum += frame[i];
    frame[7] = uint8_t(sum);
    frame[8] = kEnd;
}

void StartCountParams(uint8_t* p, uint32_t start, uint32_t count) {
    p[0] = uint8_t(start);
    p[1] = uint8_t(start >> 8);
    p[2] = uint8_t(count);
    p[3] = uint8_t(count >> 8);
    p[4] = uint8_t(count >> 16);
}

void BuildUartBlock(uint8_t* block, uint32_t n, const uint8_t* data) {
    block[0] = kSoh;
    block[1] = uint8_t(n);
    block[2] = uint8_t(~n);
    std::memcpy(block + 3, data, kBlock);
    unsigned sum = 0;
    for (int i = 1; i <= 66; ++i) sum += block[i];
    block[67] = uint8_t(sum);
}

void BuildBridgeBlock(uint8_t* block, const uint8_t* data) {
    block[0] = kBridgeLead;
    std::memcpy(block + 1, data, kBlock);
    unsigned sum = 0;
    for (size_t i = 0; i < kBlock; ++i) sum += data[i];
    block[65] = uint8_t(sum);
}

std::string AnswerFault(const uint8_t* a) {
    if (a[0] != kAnswerLead) return "IDS_ERR4";
    // A failure status is told before the frame's end and sum are looked at.
    if (a[1] == 'F') return "IDS_ERR5";
    if (a[1] == 'E') return "IDS_ERR6";
    if (a[5] != kEnd) return "IDS_ERR7";
    if (uint8_t(a[1] + a[2] + a[3]) != a[4]) return "IDS_ERR8";
    return "";
}

bool IapCheckAnswer(CMachine& m) {
    const std::string fault = AnswerFault(m.buffer);
    if (fault.empty()) return true;
    m.lastError = Text(fault);
    return false;
}

bool IapConnect(CMachine& m) {
    m.lastError.clear();
    if (m.IsClosed()) return false;
    m.connected = false;
    if (!WriteFrame(m, 'i', kZero) || !ReadBytes(m, kAnswer)) return false;
    if (IapCheckAnswer(m) && (m.buffer[1] == 'O' || m.buffer[1] == '0')) {
        m.connected = true;
        return true;
    }
    return Fail(m, "IDS_ERR27");
}

bool IapReboot(CMachine& m) {
    m.lastError.clear();
    if (!WriteFrame(m, 'r', kZero)) return FailWith(m, "IDS_ERR26");
    Sleep(m.GetRebootDelay());
    if (!ReadBytes(m, kAnswer)) return FailWith(m, "IDS_ERR32");
    return IapCheckAnswer(m) || Fail(m, "IDS_ERR27");
}

bool IapSendErase(CMachine& m, uint32_t start, uint32_t pages) { return SendStartCount(m, 'e', start, pages, "IDS_ERR11"); }

bool IapReadEraseAnswer(CMachine& m) {
    if (!ReadBytes(m, kAnswer)) return FailWith(m, "IDS_ERR12");
    return IapCheckAnswer(m) || Fail(m, "IDS_ERR13");
}

bool IapSendWrite(CMachine& m, uint32_t start, uint32_t units) { return SendStartCount(m, 'w', start, units, "IDS_ERR15"); }

bool IapReadWriteAnswer(CMachine& m) {
    if (m.GetMode() == kUart) {
        uint8_t b = 0;
        if (!IapReadUartAck(m, &b)) return false;
        return b == kReady || Fail(m, "IDS_ERR20");
    }
    if (m.GetMode() == kIic || m.GetMode() == kSpi) return IapReadBridgeAnswer(m);
    return false;
}

bool IapSendUartBlock(CMachine& m, uint32_t n, const uint8_t* data) {
    BuildUartBlock(m.buffer, n, data);
    return m.Write(m.buffer, 68) || FailWith(m, "IDS_ERR18");
}

bool IapSendBridgeBlock(CMachine& m, const uint8_t* data) {
    BuildBridgeBlock(m.buffer, data);
    return m.Write(m.buffer, 66) || FailWith(m, "IDS_ERR18");
}

bool IapReadUartAck(CMachine& m, uint8_t* out) {
    if (!ReadBytes(m, 1)) return FailWith(m, "IDS_ERR16");
    *out = m.buffer[0];
    if (*out == kAck || *out == kReady) return true;
    // Anything else begins a status report: eight more bytes, an answer frame in the last six.
    size_t got = 0;
    if (!m.Read(m.buffer, 8, &got)) return FailWith(m, "IDS_ERR16");
    std::memmove(m.buffer, m.buffer + 2, kAnswer);
    const std::string fault = AnswerFault(m.buffer);
    if (fault.empty()) return true;
    m.lastError = TextWith("IDS_ERR36", Text(fault));
    return false;
}

bool IapReadBridgeAnswer(CMachine& m) {
    if (!ReadBytes(m, kAnswer)) return FailWith(m, "IDS_ERR16");
    return IapCheckAnswer(m) || Fail(m, "IDS_ERR39");
}

bool IapSendEndOfTransfer(CMachine& m) {
    const uint8_t eot = kEot;
    if (!m.Write(&eot, 1)) return FailWith(m, "IDS_ERR19");
    if (!ReadBytes(m, 7)) return FailWith(m, "IDS_ERR23");
    if (m.buffer[0] != kAck) {
        m.lastError.clear();
        return FailWith(m, "IDS_ERR23");
    }
    std::memmove(m.buffer, m.buffer + 1, kAnswer);
    const std::string fault = AnswerFault(m.buffer);
    if (fault.empty()) return true;
    m.lastError = TextWith("IDS_ERR34", Text(fault));
    return false;
}

bool IapFinish(CMachine& m) {
    m.lastError.clear();
    const ispdesc::IspModeRecord* r = Record();
    const uint16_t signature = r ? r->signature : 0, version = r ? r->fwVersion : 0;
    const uint8_t p[5] = {uint8_t(signature), uint8_t(signature >> 8), uint8_t(version), uint8_t(version >> 8),
                          r ? r->bootloaderVersion : uint8_t(0)};
    if (!WriteFrame(m, 's', p)) return FailWith(m, "IDS_ERR29");
    if (!ReadBytes(m, kAnswer)) return FailWith(m, "IDS_ERR33");
    return IapCheckAnswer(m) || Fail(m, "IDS_ERR30");
}

bool IapSendSpan(CMachine& m, const uint8_t* data, size_t length, const std::function<void()>& accepted) {
    const bool uart = m.GetMode() == kUart;
    const size_t blocks = (length + kBlock - 1) / kBlock;
    for (size_t k = 1, repeats = 0; k <= blocks;) {
        uint8_t block[kBlock];
        const size_t at = (k - 1) * kBlock, part = std::min(kBlock, length - at);
        std::memset(block, 0xFF, kBlock);
        std::memcpy(block, data + at, part);
        if (!(uart ? IapSendUartBlock(m, uint32_t(k), block) : IapSendBridgeBlock(m, block))) return false;
        Sleep(m.GetProgramDelay());
        if (uart) {
            uint8_t reply = 0;
            if (!IapReadUartAck(m, &reply)) return false;
            if (reply != kAck) {
                // Asked for again: the same block with the same number.
                if (++repeats > size_t(kBlockRepeats)) return Fail(m, "IDS_ERR_BLOCKREPEATS");
                continue;
            }
        } else if (!IapReadBridgeAnswer(m)) {
            return false;
        }
        repeats = 0;
        ++k;
        if (accepted) accepted();
    }
    return !uart || IapSendEndOfTransfer(m);
}

} // namespace targetflash
