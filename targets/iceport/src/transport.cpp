#include "transport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "links.h"
#include "platform/msgbox.h"

namespace iceport {

namespace {

constexpr size_t kReplyChunk = 4096;

std::unique_ptr<plat::DriverLink>& Driver() {
    static std::unique_ptr<plat::DriverLink> driver;
    return driver;
}

void PutLength(std::vector<uint8_t>* p) {
    (*p)[0] = static_cast<uint8_t>(p->size() & 0xFF);
    (*p)[1] = static_cast<uint8_t>((p->size() >> 8) & 0xFF);
}

// Reads the reply: n + 3 bytes in chunks, the marker in byte 2 of the first.
bool ReadReply(plat::ByteLink& link, uint8_t marker, uint8_t* dest, size_t n, int timeoutMs) {
    size_t total = n + 3, done = 0;
    uint8_t chunk[kReplyChunk];
    while (done < total) {
        size_t want = std::min(kReplyChunk, total - done);
        int got = link.Read(chunk, want, timeoutMs);
        if (got < 0 || static_cast<size_t>(got) < want) return false;
        size_t from = 0;
        if (done == 0) {
            if (chunk[2] != marker) return false;
            from = 3;
        }
        if (want > from) std::memcpy(dest + (done + from - 3), chunk + from, want - from);
        done += want;
    }
    return true;
}

} // namespace

std::vector<uint8_t> ShortPacket(uint16_t code) { return {3, 0, static_cast<uint8_t>(code & 0xFF)}; }

std::vector<uint8_t> ListPacket(uint16_t code, uint16_t address, std::initializer_list<uint8_t> bytes) {
    // Sized once: growing a five-byte list trips g++ 12's bounds check at -O3.
    std::vector<uint8_t> p(5 + bytes.size());
    p[2] = static_cast<uint8_t>(code & 0xFF);
    p[3] = static_cast<uint8_t>(address & 0xFF);
    p[4] = static_cast<uint8_t>(address >> 8);
    std::copy(bytes.begin(), bytes.end(), p.begin() + 5);
    PutLength(&p);
    return p;
}

std::vector<uint8_t> BlockPacket(uint16_t code, uint16_t address, const uint8_t* data, size_t size, int extra) {
    std::vector<uint8_t> p = {0, 0, static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(address & 0xFF),
                              static_cast<uint8_t>(address >> 8)};
    if (extra >= 0) p.push_back(static_cast<uint8_t>(extra));
    if (size) p.insert(p.end(), data, data + size);
    PutLength(&p);
    return p;
}

plat::NamedMutex& AdaptorMutex() {
    static plat::NamedMutex mutex;
    static std::once_flag once;
    std::call_once(once, [] { mutex.Open("MutexToOpenDevice"); });
    return mutex;
}

int32_t AdaptorExchange(uint16_t code, const std::vector<uint8_t>& packet, uint8_t marker, uint8_t* dest, size_t n,
                        int timeoutMs, const char* caption) {
    plat::NamedLock lock(AdaptorMutex(), kDeviceWaitMs);
    if (!lock.held()) return 0;
    std::unique_ptr<plat::ByteLink> link = plat::OpenByDescription(kAdaptorDescription);
    if (!link) return 0;
    // A packet the adaptor did not take still counts as sent: the reply (or its absence) tells.
    if (!link->Write(packet.data(), packet.size())) plat::MessageBox("Unable to write to USB device!", caption);
    if (!(code & kReplyBit)) {
        // The ICE takes that long to carry out a long command before it listens again.
        if ((code & 0xFF) == 0x1D) std::this_thread::sleep_for(std::chrono::milliseconds(kLongCommandPauseMs));
        return 1;
    }
    std::vector<uint8_t> scratch;
    if (!dest) {
        scratch.resize(n);
        dest = scratch.data();
    }
    return ReadReply(*link, marker, dest, n, timeoutMs) ? 1 : 0;
}

void SetDriver(std::unique_ptr<plat::DriverLink> driver) { Driver() = std::move(driver); }

bool HaveDriver() { return Driver() != nullptr; }

bool DriverRequest(uint32_t function, const std::vector<uint8_t>& in, uint8_t* answer, uint32_t* returned, uint8_t* out,
                   size_t outSize) {
    if (!Driver()) return false;
    uint8_t four[4] = {};
    uint32_t r = 0;
    bool ok = out ? Driver()->Request(DriverCode(function), in.data(), in.size(), out, outSize, &r)
                  : Driver()->Request(DriverCode(function), in.data(), in.size(), four, sizeof four, &r);
    if (answer) *answer = out ? (outSize ? out[0] : 0) : four[0];
    if (returned) *returned = r;
    return ok;
}

bool DriverConnect(int32_t kind) {
    uint32_t k = static_cast<uint32_t>(kind);
    return DriverRequest(kDrvConnect, {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                                       static_cast<uint8_t>(k >> 16), static_cast<uint8_t>(k >> 24)});
}

} // namespace iceport
