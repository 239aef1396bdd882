#include "lcd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "adapter.h"
#include "classic.h"
#include "transport.h"
#include "uif.h"

namespace iceport::lcd {

namespace {

enum : uint8_t { kCaptureEmpty = 0, kCaptureFailed = 1, kCaptured = 2 };

} // namespace

int32_t InitUsbIceCapture(uint8_t area, uint8_t bank, uint8_t first, uint8_t last) {
    if (hw::IceportShared* s = Adapter().shared) {
        s->lcdArea = area;
        s->lcdBank = bank;
        s->lcdFirst = first;
        s->lcdLast = last;
    }
    const int32_t opened = uif::SetArea(area, true);
    const int32_t placed = uif::SetAreaAddress(area, first, last, bank);
    return opened && placed ? 1 : 0;
}

int32_t DeInitUsbIceCapture() {
    hw::IceportShared* s = Adapter().shared;
    const int32_t closed = uif::SetArea(s ? s->lcdArea : 0, false);
    if (s) s->lcdArea = s->lcdBank = s->lcdFirst = s->lcdLast = 0;
    return closed;
}

int32_t ReadCapturedLcdRam(uint32_t length, uint8_t* buffer, int32_t n) {
    hw::IceportShared* s = Adapter().shared;
    const uint8_t area = s ? s->lcdArea : 0;
    const uint32_t base = s ? s->lcdFirst : 0;
    // Every entry taken counts, so an ICE that keeps answering entries of another kind cannot hold
    // the caller here for ever.
    for (uint16_t left = static_cast<uint16_t>(n); left != 0; --left) {
        uint8_t kind = 0, value = 0, index = 0;
        if (!uif::ReadAreaBuffer(area, &kind, &value, &index)) return 0;
        if (kind == kCaptureEmpty) return 1;
        if (kind == kCaptureFailed) return 0;
        if (kind == kCaptured && buffer && index >= base && index - base < length) buffer[index - base] = value;
    }
    return 1;
}

} // namespace iceport::lcd

namespace iceport::lcd {

namespace {

namespace c = iceport::classic;

// The LCD capture mode of this process and whether its layout is turned into rows.
struct CaptureState {
    int32_t mode = 0;
    bool converted = false;
};
CaptureState& State() {
    static CaptureState s;
    return s;
}

constexpr uint16_t kComCount = 0x1040, kBlock = 0x1041, kChangingCom = 0x1042;
enum : uint32_t { kDrvComCount = 0x0F, kDrvInitialize = 0x11, kDrvReadBlock = 0x12 };

bool OnAdaptor() { return c::Kind() == hw::kKindFtdi; }
// Bit 7 of the micro-controller status: the chip is not there to read.
bool ChipAway() { return (c::ReadSys8(c::kSysUcStatus) & 0x80) != 0; }

// The adaptor's LCD block of n bytes (header included) in `mode`.
bool ReadBlockRecord(size_t n, int32_t mode, uint8_t* dest) {
    if (!OnAdaptor()) return false;
    return AdaptorExchange(kBlock, ListPacket(kBlock, static_cast<uint16_t>(n), {static_cast<uint8_t>(mode)}), 0xA1,
                           dest, n) != 0;
}
bool Acknowledged(const uint8_t* header) { return header[0] == 0x55 && header[1] == 0xAA; }
bool CheckBlock(int32_t mode) {
    uint8_t header[8] = {};
    return ReadBlockRecord(sizeof header, mode, header) && Acknowledged(header);
}

void PutLe32(std::vector<uint8_t>* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

int32_t ReadComCount(uint32_t* out) {
    if (!OnAdaptor()) return 0;
    uint8_t b = 0;
    if (!AdaptorExchange(kComCount, ShortPacket(kComCount), 0xA0, &b, 1)) {
        if (out) *out = 0;
        return 0;
    }
    if (out) *out = b;
    return 1;
}

int32_t InitializeCapture(const uint8_t configuration[4], uint32_t* out) {
    if (!configuration) return 0;
    if (ChipAway()) {
        if (out) *out = 0;
        return 1;
    }
    if (OnAdaptor()) {
        SwitchMode(configuration[1]);
        return ReadComCount(out);
    }
    std::vector<uint8_t> in(configuration, configuration + 4);
    in[0] = static_cast<uint8_t>(c::Kind());
    uint8_t answer[4] = {};
    const bool ok = DriverRequest(kDrvInitialize, in, nullptr, nullptr, answer, sizeof answer);
    if (out) *out = static_cast<uint32_t>(answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24);
    return ok ? 1 : 0;
}

int32_t SwitchMode(int32_t mode) {
    CaptureState& st = State();
    const int32_t previous = st.mode;
    st.mode = mode;
    st.converted = false;
    const bool wasRunning = (c::ReadSys8(c::kSysControlPort) & 0x04) != 0;
    if (wasRunning) c::EmuStop();
    int32_t control = c::ReadSys8(c::kSysCoreControl) | 4;
    c::WriteSys8(c::kSysCoreControl, control);
    bool checked = false;
    switch (mode) {
    case 3:
        c::WriteByte(c::kData, 0x1DB8, static_cast<uint8_t>((c::ReadByte(c::kData, 0x1DB8, 0) & 0xFE) | 2), 0);
        c::WriteSys8(c::kSysCoreControl, control &= 0xFB);
        checked = CheckBlock(mode);
        break;
    case 9:
        c::WriteSys8(c::kSysCoreControl, control &= 0xF9);
        st.converted = true;
        if (!CheckBlock(9)) {
            c::WriteSys8(c::kSysCoreControl, control |= 2);
            st.converted = false;
        }
        checked = previous == 9 || CheckBlock(mode);
        break;
    case 12:
        c::WriteSys8(c::kSysCoreControl, control &= 0xF9);
        st.converted = true;
        checked = CheckBlock(mode);
        break;
    default:
        c::WriteByte(c::kData, 0x1D95, static_cast<uint8_t>(c::ReadByte(c::kData, 0x1D95, 0) | 0x20), 0);
        c::WriteSys8(c::kSysCoreControl, control &= 0xFB);
        checked = CheckBlock(mode);
        break;
    }
    if (wasRunning) return c::EmuStart();
    return checked ? 1 : 0;
}

int32_t ReadBlock(uint32_t length, uint8_t* out) {
    if (!out) return 0;
    if (ChipAway()) {
        std::memset(out, 0, kConverted);
        return 0x55AA;
    }
    if (length == 0) {
        out[0] = 0x55;
        out[1] = 0xAA;
        return 1;
    }
    if (!OnAdaptor()) {
        std::vector<uint8_t> in;
        PutLe32(&in, length >> 3);
        uint32_t returned = 0;
        DriverRequest(kDrvReadBlock, in, nullptr, &returned, out, 1280);
        return static_cast<int32_t>(returned);
    }
    const CaptureState& st = State();
    uint8_t record[kBlockRecord] = {};
    int segments = 0, coms = 0, layout = 0;
    if (st.converted) {
        if (!ReadBlockRecord(8, st.mode, record)) return 0;
        coms = record[2];
        segments = std::min<int>(record[3], 64);
        layout = record[4] & 0x0F;
        if (st.mode == 9) length = static_cast<uint32_t>(layout == 2 || layout == 3 ? segments : 2 * segments);
        if (st.mode == 12) length = layout == 5 ? 48 : 22;
        std::memset(record, 0, sizeof record);
    }
    length = std::min<uint32_t>(length, kBlockRecord - 8);
    const bool ok = ReadBlockRecord(length + 8, st.mode, record);
    if (!st.converted) {
        std::memcpy(out, record + 8, length);
    } else {
        if (st.mode == 9) ConvertMode9(record + 8, segments, coms, layout);
        if (st.mode == 12) ConvertMode12(record + 8, coms, layout);
        std::memcpy(out, record + 8, kConverted);
    }
    return ok ? 1 : 0;
}

int32_t ChangingCom() {
    if (OnAdaptor()) {
        uint8_t b = 0;
        return AdaptorExchange(kChangingCom, ListPacket(kChangingCom, static_cast<uint16_t>(State().mode), {}), 0xB2, &b,
                               1)
                   ? b
                   : 0xFF;
    }
    uint8_t answer = 0;
    DriverRequest(kDrvComCount, std::vector<uint8_t>(6, 0), &answer);
    return answer;
}

void ConvertMode9(uint8_t data[kConverted], int segments, int coms, int layout) {
    const int s = std::clamp(segments, 0, 64);
    const bool byteColumns = layout == 2 || layout == 3;
    uint8_t d[kConverted];
    std::memcpy(d, data, kConverted);
    bool m[16][64] = {};
    for (int seg = 0; seg < s; ++seg)
        for (int k = 0; k < (byteColumns ? 8 : 16); ++k)
            m[k][seg] = byteColumns ? (d[seg] >> k & 1) != 0 : (d[(k / 8) * s + seg] >> (k % 8) & 1) != 0;
    int firstRow = 0, rows = 8;
    if (!byteColumns && coms == 16) rows = 16;
    if (!byteColumns && coms == 8) firstRow = 8;
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < 8; ++j) {
            uint8_t b = 0;
            for (int bit = 0; bit < 8; ++bit) b = static_cast<uint8_t>(b | (m[firstRow + r][8 * j + bit] ? 1 : 0) << bit);
            data[8 * r + j] = b;
        }
}

void ConvertMode12(uint8_t data[kConverted], int coms, int layout) {
    constexpr int kEntries = 320;
    uint8_t d[kConverted];
    std::memcpy(d, data, kConverted);
    uint8_t f[kEntries];
    std::memset(f, 0x5A, sizeof f);
    const bool wide = layout == 5;
    for (int g = 0; g < (wide ? 16 : 11); ++g)
        for (int u = 0; u < (wide ? 20 : 16); ++u)
            f[20 * g + u] = static_cast<uint8_t>(d[(wide ? 3 : 2) * g + u / 8] >> (u % 8) & 1);
    // Rows past the entries deliver 0 there: the sequence is never read beyond its end.
    for (int r = 0; r < std::min(coms, 16); ++r)
        for (int j = 0; j < 8; ++j) {
            uint8_t b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int e = 20 * r + 8 * j + bit;
                b = static_cast<uint8_t>(b | (e < kEntries ? f[e] & 1 : 0) << bit);
            }
            data[8 * r + j] = b;
        }
}

} // namespace iceport::lcd
