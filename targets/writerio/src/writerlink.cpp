#include "writerlink.h"

#include <algorithm>

#include "links.h"
#include "transport.h"

namespace writerio {

namespace {

void Put16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v & 0xFF));
    b->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutLength(std::vector<uint8_t>* p) {
    (*p)[0] = static_cast<uint8_t>(p->size() & 0xFF);
    (*p)[1] = static_cast<uint8_t>((p->size() >> 8) & 0xFF);
}

} // namespace

void WriterDriver::Open() { link_ = plat::OpenDriver(kWriterDriverName); }

void WriterDriver::Close() { link_.reset(); }

bool WriterDriver::Request(uint32_t code, const std::vector<uint8_t>& in, uint8_t* answer, uint8_t* out,
                           size_t outSize) {
    if (!link_) return false;
    uint8_t four[4] = {};
    uint32_t returned = 0;
    bool ok = out ? link_->Request(code, in.data(), in.size(), out, outSize, &returned)
                  : link_->Request(code, in.data(), in.size(), four, sizeof four, &returned);
    if (answer) *answer = out ? (outSize ? out[0] : 0) : four[0];
    return ok;
}

int32_t WriterDriver::ReadByte(int space, uint16_t address, int index) {
    std::vector<uint8_t> in;
    Put16(&in, static_cast<uint32_t>(space));
    Put16(&in, address);
    Put16(&in, static_cast<uint32_t>(index));
    uint8_t answer = 0;
    return Request(kDrvReadByte, in, &answer) ? answer : 0;
}

int32_t WriterDriver::WriteByte(int space, uint16_t address, uint8_t value, int index) {
    std::vector<uint8_t> in;
    Put16(&in, static_cast<uint32_t>(space));
    Put16(&in, address);
    Put16(&in, value);
    Put16(&in, static_cast<uint32_t>(index));
    return Request(kDrvWriteByte, in) ? 1 : 0;
}

int32_t WriterDriver::LongCommand(uint16_t number) {
    return Request(kDrvLongCommand, {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0, 0}) ? 1 : 0;
}

int32_t WriterDriver::SetSpeed(int32_t speed) { return Request(kDrvSetLinkSpeed, {static_cast<uint8_t>(speed)}) ? 1 : 0; }

int32_t WriterDriver::Connect(int32_t kind) {
    const uint32_t k = static_cast<uint32_t>(kind);
    return Request(kDrvConnect, {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
                                 static_cast<uint8_t>(k >> 24)})
               ? 1
               : 0;
}

int32_t WriterDriver::SpeedSearch(int32_t* best) {
    for (int32_t speed = 1; speed <= 10; ++speed) {
        SetSpeed(speed);
        if (ReadByte(3, 0) == 0x80 && ReadByte(3, 0xA00) == 0xA0) {
            *best = std::max(*best, speed);
            SetSpeed(*best + 2);
            return 1;
        }
    }
    return 0;
}

std::vector<uint8_t> WriterList(uint16_t code, uint32_t address, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> p(6 + bytes.size());
    p[2] = static_cast<uint8_t>(code & 0xFF);
    p[3] = static_cast<uint8_t>(address & 0xFF);
    p[4] = static_cast<uint8_t>((address >> 8) & 0xFF);
    p[5] = static_cast<uint8_t>((address >> 16) & 0xFF);
    std::copy(bytes.begin(), bytes.end(), p.begin() + 6);
    PutLength(&p);
    return p;
}

std::vector<uint8_t> WriterBlock(uint16_t code, uint32_t address, const uint8_t* data, size_t size) {
    std::vector<uint8_t> p = WriterList(code, address, {});
    if (size) p.insert(p.end(), data, data + size);
    PutLength(&p);
    return p;
}

std::vector<uint8_t> WriterBare(uint16_t code, const uint8_t* data, size_t size) {
    // Sized once: growing a three-byte vector trips a false bounds warning at -O3.
    std::vector<uint8_t> p(3 + size);
    p[2] = static_cast<uint8_t>(code & 0xFF);
    if (size) std::copy(data, data + size, p.begin() + 3);
    PutLength(&p);
    return p;
}

int32_t Exchange(uint16_t code, const std::vector<uint8_t>& packet, uint8_t marker, uint8_t* dest, size_t n,
                 int timeoutMs, const char* caption) {
    return iceport::AdaptorExchange(code, packet, marker, dest, n, timeoutMs, caption);
}

int32_t StatusCommand(uint16_t code, const std::vector<uint8_t>& packet, int timeoutMs, uint8_t* status) {
    uint8_t s = 0xFF;
    if (!Exchange(code, packet, kStatusMarker, &s, 1, timeoutMs)) return 0;
    if (status) *status = s;
    return s == 0 ? 1 : 0;
}

bool OpenAdaptorMutex() { return iceport::AdaptorMutex().is_open(); }

} // namespace writerio
