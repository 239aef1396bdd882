/*
 * Carries out the ICE's commands over one of two links: the adaptor, which takes packets through
 * AdaptorExchange, and the driver, which takes requests through DriverRequest. Kind() is asked
 * again at each operation. Byte, unit and array access to the code, data, trace and system spaces
 * is the base; registers, stepping, board options, downloads, flash work and the self tests are
 * built on it. Option accesses through data space belong between BeginConfig and EndConfig, and
 * flash has to be erased before it is programmed. The shared state is the bindings in Bound() and
 * the registered progress callback.
 */
#include "classic.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ini.h"
#include "platform/msgbox.h"
#include "transport.h"

namespace iceport::classic {

namespace {

constexpr char kCaption[] = "ICEPORT";
// These limits count units, not bytes: words for code, records for trace. 32766 words are 65532
// bytes and 32765 words 65530, so a piece of code stays just under 64 KB.
constexpr int32_t kReadCodePiece = 32766, kReadTracePiece = 13106, kWriteCodePiece = 32765;
// Both are in words, so an adaptor piece holds 4096 bytes and a driver piece 4000.
constexpr int32_t kFlashPieceAdaptor = 2048, kFlashPieceDriver = 2000;
constexpr int kEraseTimeoutMs = 3000;

hw::ProgressCallback gProgress = nullptr;
int32_t gProgressId = 0;

int32_t Progress(int32_t kind, int32_t position, int32_t data) {
    // Without a registered callback the answer is 0, which WriteArray may hand on as its own
    // result.
    return gProgress ? gProgress(gProgressId, kind, position, data) : 0;
}

bool OnAdaptor() { return Kind() == hw::kKindFtdi; }

uint8_t Lo(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(uint32_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

// Low byte first: 0x1234 goes out as 34 12. Put32 keeps the same order, so 0x12345678 becomes 78
// 56 34 12.
void Put16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(Lo(v));
    b->push_back(Hi(v));
}
void Put32(std::vector<uint8_t>* b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A request the adaptor has no form for: said whole, as the adaptor's users know it.
void Internal(const char* text) { plat::MessageBox(text, kCaption); }

// A request with a reply on the adaptor: the memory reads answer 0x80 + their command byte, the
// status requests (0x20-0x2F) 0xA0 + theirs.
int32_t Ask(uint16_t code, const std::vector<uint8_t>& packet, size_t n, uint8_t* dest) {
    uint8_t low = static_cast<uint8_t>(code & 0xFF);
    // Code 0x1021 has the low byte 0x21 and expects the marker 0xC1; code 0x1003 expects 0x83. The
    // high byte of the code plays no part.
    uint8_t marker = static_cast<uint8_t>(low >= 0x20 && low < 0x30 ? 0xA0 + low : 0x80 + low);
    return AdaptorExchange(code, packet, marker, dest, n, kReplyTimeoutMs);
}
int32_t Send(uint16_t code, const std::vector<uint8_t>& packet) { return AdaptorExchange(code, packet); }

int32_t DriverReadByte(int space, uint16_t address, int index) {
    std::vector<uint8_t> in;
    Put16(&in, static_cast<uint32_t>(space));
    Put16(&in, address);
    Put16(&in, static_cast<uint32_t>(index));
    uint8_t answer = 0;
    // A failed request reads as 0, so the caller cannot tell it from a stored zero.
    if (!DriverRequest(kDrvReadByte, in, &answer)) return 0;
    return answer;
}

int32_t DriverWriteByte(int space, uint16_t address, uint8_t value, int index) {
    std::vector<uint8_t> in;
    Put16(&in, static_cast<uint32_t>(space));
    Put16(&in, address);
    Put16(&in, value);
    Put16(&in, static_cast<uint32_t>(index));
    return DriverRequest(kDrvWriteByte, in) ? 1 : 0;
}

// The lane primitives of the flash command cycles on the driver.
void DriverLaneWrite(int lane, uint16_t address, uint8_t value) {
    // Lane and address are set anew for each write, because a flash command sequence jumps between
    // addresses. The data request comes last, when both are in place.
    DriverRequest(kDrvSetControl, {0, static_cast<uint8_t>(lane), 0});
    std::vector<uint8_t> a;
    Put32(&a, address);
    DriverRequest(kDrvSetAddress, a);
    DriverRequest(kDrvSetData, {value, 0, 0, 0});
}

void LaneWrite(int lane, uint16_t address, uint8_t value) {
    // On the adaptor the lane is part of the command: 0x11 writes lane 0 and 0x12 lane 1.
    if (OnAdaptor())
        Send(static_cast<uint16_t>(0x11 + lane), ListPacket(static_cast<uint16_t>(0x11 + lane), address, {value}));
    else
        DriverLaneWrite(lane, address, value);
}

uint8_t ReadNibble() {
    uint8_t answer = 0;
    if (!DriverRequest(kDrvReadNibble, {0, 0, 0, 0}, &answer)) plat::DebugOutput("VxD read nibble error!");
    return answer;
}

// The lane's byte at an address (the flash status while erasing).
uint8_t LaneRead(int lane, uint16_t address) {
    if (OnAdaptor()) {
        uint8_t b = 0;
        Ask(static_cast<uint16_t>(0x1001 + lane), ListPacket(static_cast<uint16_t>(0x1001 + lane), address, {}), 1, &b);
        return b;
    }
    std::vector<uint8_t> a;
    Put32(&a, address);
    DriverRequest(kDrvSetAddress, a);
    // The driver delivers the byte in two halves. The last control byte picks the half, 0 for the
    // low nibble and 1 for the high one, and the masks drop whatever else the port returns.
    // Nibbles 5 and 0xA make 0xA5.
    DriverRequest(kDrvSetControl, {0, static_cast<uint8_t>(lane), 0});
    uint8_t low = ReadNibble() & 0x0F;
    DriverRequest(kDrvSetControl, {0, static_cast<uint8_t>(lane), 1});
    uint8_t high = ReadNibble() & 0x0F;
    return static_cast<uint8_t>(low | (high << 4));
}

void FlashReset(int lane) {
    // The writes of 0xAA to 0x5555 and 0x55 to 0x2AAA unlock the flash chip's command register;
    // the third write is the command, here 0xF0 for reset. Another write to the lane in between
    // would break the sequence.
    LaneWrite(lane, 0x5555, 0xAA);
    LaneWrite(lane, 0x2AAA, 0x55);
    LaneWrite(lane, 0x5555, 0xF0);
}
void FlashResetBoth() {
    FlashReset(0);
    FlashReset(1);
}

void ChipErase(int lane) {
    // Chip erase takes two unlocked commands in a row, 0x80 to prepare and 0x10 to start, hence
    // six writes in this fixed order. The function returns while the chip is still erasing.
    for (auto [a, d] : {std::pair<uint16_t, uint8_t>{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA},
                        {0x2AAA, 0x55}, {0x5555, 0x10}})
        LaneWrite(lane, a, d);
}

bool EraseAndWait(int lane, int timeoutMs) {
    ChipErase(lane);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // An erased byte reads 0xFF, while a chip still busy answers with its status. The read
        // comes before the deadline check, so even a timeout of 0 polls once.
        if (LaneRead(lane, 0x5555) == 0xFF) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int32_t ProgramFlash(int32_t address, int32_t words, const uint8_t* data) {
    int32_t piece = OnAdaptor() ? kFlashPieceAdaptor : kFlashPieceDriver;
    // Positions count words while data counts bytes, hence the factor 2. On the driver 5000 words
    // go out in pieces of 2000, 2000 and 1000. Programming can only clear bits, so the range must
    // have been erased before.
    for (int32_t done = 0; done < words; done += piece) {
        int32_t n = std::min(piece, words - done);
        int32_t at = address + done;
        if (OnAdaptor()) {
            Send(0x17, BlockPacket(0x17, static_cast<uint16_t>(at), data + 2 * done, 2 * static_cast<size_t>(n)));
        } else {
            std::vector<uint8_t> in;
            Put16(&in, static_cast<uint32_t>(at));
            Put32(&in, static_cast<uint32_t>(n));
            in.insert(in.end(), data + 2 * done, data + 2 * (done + n));
            DriverRequest(kDrvProgramFlashBlock, in);
        }
        Progress(0, at, 0);
    }
    // The closing report names the last word: 5000 words from address 0 end at 4999. The max keeps
    // an empty transfer from reporting the address before the start.
    Progress(0, address + std::max(words, 1) - 1, 0);
    return 1;
}

// The driver's auto-increment download: the ICE advances the address after each high byte.
void AutoIncrementDownload(int space, int32_t address, int32_t words, const uint8_t* data) {
    if (OnAdaptor()) {
        Internal("Internal Error(USB) : _autoIncDL");
        return;
    }
    // The mode is on only while the words go out. The address is sent once, before the loop, so
    // each word needs its low and its high byte in this order; a missing or extra high byte would
    // shift every word after it.
    WriteSys8(kSysAutoIncrement, 2);
    std::vector<uint8_t> a;
    Put32(&a, static_cast<uint32_t>(address));
    DriverRequest(kDrvSetAddress, a);
    for (int32_t i = 0; i < words; ++i) {
        uint8_t low = data[2 * i], high = data[2 * i + 1];
        // Every 2000 words the callback gets two reports, kind 0 with the low byte and kind 1 with
        // the high byte, each made before that byte is sent.
        if (i % 2000 == 0) Progress(0, i, low);
        DriverRequest(kDrvSetControl, {static_cast<uint8_t>(space), 0, 0});
        DriverRequest(kDrvSetData, {low, 0, 0, 0});
        if (i % 2000 == 0) Progress(1, i, high);
        DriverRequest(kDrvSetControl, {static_cast<uint8_t>(space), 1, 0});
        DriverRequest(kDrvSetData, {high, 0, 0, 0});
    }
    Progress(0, words, 0);
    WriteSys8(kSysAutoIncrement, 0);
}

int32_t SramDownload(int space, int32_t address, const uint8_t* data, int32_t words) {
    if (OnAdaptor()) {
        // The adaptor path ignores the space argument: command 0x13 is the one WriteArray uses for
        // code.
        for (int32_t done = 0; done < words; done += kWriteCodePiece) {
            int32_t n = std::min(kWriteCodePiece, words - done);
            Send(0x13, BlockPacket(0x13, static_cast<uint16_t>(address + done), data + 2 * done, 2 * static_cast<size_t>(n)));
            Progress(0, address + done + n, 0);
        }
        Progress(0, words, 0);
        return 1;
    }
    const std::string ini = Bound().settingsFile ? Bound().settingsFile() : std::string();
    // Without a settings file the defaults are auto 1 and level -1, which send the whole image as
    // one driver request with the auto-increment flag set.
    int32_t autoInc = ini.empty() ? 1 : plat::ini::GetInt(ini, "Download", "auto", 1);
    if (autoInc && Bound().closeLcdSimulator) Bound().closeLcdSimulator();
    int32_t level = ini.empty() ? -1 : plat::ini::GetInt(ini, "Download", "level", -1);
    // Level 0 sends the image word by word instead of in blocks, and the auto setting picks which
    // of the two loops does it.
    if (level == 0) {
        if (autoInc)
            AutoIncrementDownload(space, address, words, data);
        else
            WriteArray(space, static_cast<uint16_t>(address), data, words, 2);
        return 1;
    }
    // A positive level counts thousands of words per request, so level 3 sends 3000 at a time. The
    // max keeps the piece above zero when there is nothing to send.
    int32_t piece = level < 0 ? std::max(words, 1) : level * 1000;
    for (int32_t done = 0; done < words; done += piece) {
        int32_t n = std::min(piece, words - done);
        std::vector<uint8_t> in;
        Put16(&in, autoInc ? 1 : 0);
        Put16(&in, static_cast<uint32_t>(space));
        Put16(&in, static_cast<uint32_t>(address + done));
        Put32(&in, static_cast<uint32_t>(n));
        in.insert(in.end(), data + 2 * done, data + 2 * (done + n));
        DriverRequest(kDrvWriteSramBlock, in);
        Progress(0, address + done, 0);
    }
    Progress(0, words, 0);
    return 1;
}

bool SramProbe() {
    // Tells RAM from flash by writing to code word 0: plain writes change RAM, while flash ignores
    // them without its command sequence. Callers should know that this is no passive query, since
    // it touches code memory each time GetRomType is called.
    uint8_t first[2] = {};
    ReadUnit(kCode, 0, first, 2);
    const int32_t saved = first[0] | (first[1] << 8);
    // The two patterns are complements, so each of the 16 bits has to hold both a 0 and a 1. A
    // pattern gets a second attempt before it counts as failed.
    for (int32_t pattern : {0x5555, 0xAAAA}) {
        bool ok = false;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            uint8_t w[2] = {Lo(pattern), Hi(pattern)};
            WriteUnit(kCode, 0, w, 2);
            uint8_t r[2] = {};
            ReadUnit(kCode, 0, r, 2);
            ok = (r[0] | (r[1] << 8)) == pattern;
        }
        if (!ok) return false;
    }
    // Both patterns held, so this is RAM and the word that was there goes back.
    uint8_t w[2] = {Lo(static_cast<uint32_t>(saved)), Hi(static_cast<uint32_t>(saved))};
    WriteUnit(kCode, 0, w, 2);
    return true;
}

} // namespace

Bindings& Bound() {
    // Created at the first call and shared by all callers. Its functions may be unset, so each use
    // here tests the member before calling it.
    static Bindings b;
    return b;
}

// Until a kind function is bound, commands take the adaptor path.
int32_t Kind() { return Bound().kind ? Bound().kind() : hw::kKindFtdi; }

int32_t ReadByte(int space, uint16_t address, int index) {
    if (!OnAdaptor()) return DriverReadByte(space, address, index);
    uint8_t b[256] = {};
    switch (space) {
    case kCode:
        // For code the index picks the byte lane through the command, 0x1001 or 0x1002.
        if (!Ask(static_cast<uint16_t>(0x1001 + index), ListPacket(static_cast<uint16_t>(0x1001 + index), address, {}),
                 1, b))
            return 0;
        return b[0];
    case kData:
        return Ask(0x1004, ListPacket(0x1004, address, {}), 1, b) ? b[0] : 0;
    case kSystem:
        if (index < 0 || index > 254) return 0;
        // The reply starts at byte 0 of the register, so index + 1 bytes are fetched and the last
        // one is used: index 3 asks for 4 bytes and returns b[3]. The count travels in one byte,
        // which makes 254 the largest index.
        return Ask(0x1008, ListPacket(0x1008, address, {static_cast<uint8_t>(index + 1)}), index + 1, b) ? b[index] : 0;
    default:
        Internal("Internal Error(USB) : ReadByte:Trace Space!");
        return 0;
    }
}

int32_t WriteByte(int space, uint16_t address, uint8_t value, int index) {
    if (!OnAdaptor()) return DriverWriteByte(space, address, value, index);
    switch (space) {
    case kCode:
        return Send(static_cast<uint16_t>(0x11 + index), ListPacket(static_cast<uint16_t>(0x11 + index), address, {value}));
    case kData:
        return Send(0x18, ListPacket(0x18, address, {value}));
    case kSystem:
        // System-space packets name the unit size, here 1, ahead of the data.
        return Send(0x1C, ListPacket(0x1C, address, {1, value}));
    default:
        Internal("Internal Error(USB) : WriteByte:Trace Space!");
        return 0;
    }
}

int32_t ReadUnit(int space, uint16_t address, uint8_t* buffer, int n) {
    // An empty read succeeds without any traffic.
    if (n <= 0) return 1;
    if (!OnAdaptor()) {
        // The bytes of a unit share one address and differ by index. A byte whose request fails is
        // stored as 0, and the result is still 1.
        for (int i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(DriverReadByte(space, address, i));
        return 1;
    }
    // The table is indexed by the space number, so its order must follow the space constants:
    // code, data, trace, system. The range check below guards the index.
    static const uint16_t kCodes[4] = {0x1000, 0x1004, 0x1006, 0x1008};
    if (space < 0 || space > 3) return 0;
    uint16_t code = kCodes[space];
    std::vector<uint8_t> p = space == kSystem ? ListPacket(code, address, {static_cast<uint8_t>(n)})
                                              : ListPacket(code, address, {});
    return Ask(code, p, static_cast<size_t>(n), buffer);
}

int32_t WriteUnit(int space, uint16_t address, const uint8_t* data, int n) {
    if (!OnAdaptor()) {
        int32_t ok = 1;
        // A failed byte does not stop the loop; the remaining bytes are still written, and one
        // failure turns the result to 0.
        for (int i = 0; i < n; ++i) ok &= DriverWriteByte(space, address, data[i], i);
        return ok;
    }
    static const uint16_t kCodes[4] = {0x10, 0x18, 0x1A, 0x1C};
    if (space < 0 || space > 3) return 0;
    // Only system space passes a unit size on; for the others -1 stands in its place.
    return Send(kCodes[space], BlockPacket(kCodes[space], address, data, static_cast<size_t>(n), space == kSystem ? n : -1));
}

int32_t ReadArray(int space, uint16_t address, uint8_t* buffer, int32_t count, int unit) {
    if (space < 0 || space > 3) return space;
    if (count <= 0) return 1;
    if (!OnAdaptor()) {
        // Addresses count units, so the address moves by 1 while the buffer moves by unit bytes.
        for (int32_t i = 0; i < count; ++i)
            ReadUnit(space, static_cast<uint16_t>(address + i), buffer + static_cast<size_t>(i) * unit, unit);
        return 1;
    }
    // Splits a long read into requests the adaptor can answer. 40000 code words become 32766 at
    // the start address and 7234 at the address 32766 further on. All pieces are asked for even if
    // one fails, and a single failure makes the result 0.
    auto pieces = [&](uint16_t code, int32_t largest) {
        int32_t ok = 1;
        for (int32_t done = 0; done < count; done += largest) {
            int32_t n = std::min(largest, count - done);
            ok &= Ask(code, ListPacket(code, static_cast<uint16_t>(address + done), {Lo(n), Hi(n)}),
                      static_cast<size_t>(n) * unit, buffer + static_cast<size_t>(done) * unit);
        }
        return ok;
    };
    switch (space) {
    case kCode:
        return pieces(0x1003, kReadCodePiece);
    case kData:
        // Data goes in one request, and its count is sent as two bytes, so a count above 65535
        // cannot be expressed here. The system case below has the same bound.
        return Ask(0x1005, ListPacket(0x1005, address, {Lo(count), Hi(count)}), static_cast<size_t>(count) * unit, buffer);
    case kTrace:
        return pieces(0x1007, kReadTracePiece);
    default:
        return Ask(0x1009, ListPacket(0x1009, address, {static_cast<uint8_t>(unit), Lo(count), Hi(count)}),
                   static_cast<size_t>(count) * unit, buffer);
    }
}

int32_t WriteArray(int space, uint16_t address, const uint8_t* data, int32_t count, int unit) {
    if (space < 0 || space > 3) return space;
    if (!OnAdaptor()) {
        int32_t result = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Progress is reported before units 0, 1000, 2000 and so on, and once more at the end.
            // The callback's answer does not stop the loop.
            if (i % 1000 == 0) result = Progress(0, i, 0);
            WriteUnit(space, static_cast<uint16_t>(address + i), data + static_cast<size_t>(i) * unit, unit);
        }
        if (count > 0) result = Progress(0, count, 0);
        // On this path the result is the last answer of the progress callback, or 0 without one;
        // the adaptor path returns whether the packets went through.
        return gProgress ? result : 0;
    }
    // The max keeps a negative count from turning into a huge unsigned size.
    size_t bytes = static_cast<size_t>(std::max(count, 0)) * unit;
    switch (space) {
    case kCode: {
        int32_t ok = 1;
        for (int32_t done = 0; done < count; done += kWriteCodePiece) {
            int32_t n = std::min(kWriteCodePiece, count - done);
            ok &= Send(0x13, BlockPacket(0x13, static_cast<uint16_t>(address + done), data + static_cast<size_t>(done) * unit,
                                         static_cast<size_t>(n) * unit));
        }
        return ok;
    }
    case kData:
        return Send(0x19, BlockPacket(0x19, address, data, bytes));
    case kTrace:
        return Send(0x1B, BlockPacket(0x1B, address, data, bytes));
    default:
        return Send(0x1E, BlockPacket(0x1E, address, data, bytes, unit));
    }
}

int32_t LongCommand(uint16_t number) {
    // On the adaptor the command number rides in the packet's address field.
    if (OnAdaptor()) return Send(0x1D, ListPacket(0x1D, number, {1}));
    std::vector<uint8_t> in;
    Put32(&in, number);
    if (DriverRequest(kDrvLongCommand, in)) return 1;
    plat::DebugOutput("VxD long command error!");
    return 0;
}

int32_t SetConnectionSpeed(int32_t speed) {
    if (OnAdaptor()) {
        Internal("Internal Error(USB) : SetConnectionSpeed");
        return 0;
    }
    return DriverRequest(kDrvSetLinkSpeed, {static_cast<uint8_t>(speed)}) ? 1 : 0;
}

namespace {

// One image transfer in blocks of at most `piece` bytes, each a record of address, length and value
// (32-bit each) with the block's bytes after it (a download) or room for them (an upload). A
// bytes-returned value of 1 is the driver ending the transfer.
int32_t ImageBlocks(uint32_t function, size_t piece, const uint8_t* download, uint8_t* upload, int32_t length,
                    uint32_t address, uint32_t value, int pauseMs) {
    // A missing buffer is accepted only for an empty transfer, which then returns 1 without a
    // request.
    if (length < 0 || (length > 0 && !download && !upload)) return 0;
    const size_t total = static_cast<size_t>(length);
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(piece, total - done);
        std::vector<uint8_t> in;
        Put32(&in, address + static_cast<uint32_t>(done));
        Put32(&in, static_cast<uint32_t>(n));
        Put32(&in, value);
        uint32_t returned = 0;
        bool ok = false;
        if (download) {
            in.insert(in.end(), download + done, download + done + n);
            ok = DriverRequest(function, in, nullptr, &returned);
        } else {
            // An upload request is as long as a download one, 12 bytes of header plus n bytes of
            // room, and the answer goes straight into the caller's buffer at the block's offset.
            in.resize(in.size() + n);
            ok = DriverRequest(function, in, nullptr, &returned, upload + done, n);
        }
        if (!ok) return 0;
        done += n;
        if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        // An early end counts as success only after the last block. With 5000 bytes in blocks of
        // 2048, 2048 and 904, an end after the second block returns 0 and one after the third
        // returns 1.
        if (returned == 1) return done == total ? 1 : 0;
    }
    return 1;
}

} // namespace

int32_t FlashImageDownload(const uint8_t* data, int32_t length, uint32_t address, uint32_t value, int32_t variant) {
    if (OnAdaptor()) {
        Internal("Internal Error(USB) : VxD_FLASH_Download");
        return 0;
    }
    // The older request takes 256 bytes at a time, and the flash its time after each.
    if (variant == 0) return ImageBlocks(kDrvFlashImageBlockNt, 256, data, nullptr, length, address, value, 15);
    return ImageBlocks(kDrvFlashImageBlock, 2048, data, nullptr, length, address, value, 0);
}

int32_t VromImageDownload(const uint8_t* data, int32_t length, uint32_t address, uint32_t value) {
    if (OnAdaptor()) {
        Internal("Internal Error(USB) : VxD_VROM_Download");
        return 0;
    }
    return ImageBlocks(kDrvVromImageBlock, 2048, data, nullptr, length, address, value, 0);
}

int32_t ImageUpload(uint8_t* buffer, int32_t length, uint32_t address, uint32_t value) {
    if (OnAdaptor()) {
        Internal("Internal Error(USB) : VxD_Upload");
        return 0;
    }
    return ImageBlocks(kDrvUploadBlock, 2048, nullptr, buffer, length, address, value, 0);
}

int32_t ReadSys8(uint16_t address) { return ReadByte(kSystem, address, 0); }
int32_t WriteSys8(uint16_t address, int32_t value) { return WriteByte(kSystem, address, static_cast<uint8_t>(value), 0); }
int32_t ReadSys16(uint16_t address) {
    uint8_t b[2] = {};
    ReadUnit(kSystem, address, b, 2);
    return b[0] | (b[1] << 8);
}
int32_t WriteSys16(uint16_t address, int32_t value) {
    uint8_t b[2] = {Lo(static_cast<uint32_t>(value)), Hi(static_cast<uint32_t>(value))};
    return WriteUnit(kSystem, address, b, 2);
}

int32_t ReadPc() {
    if (OnAdaptor()) {
        uint8_t b[2] = {};
        if (!Ask(0x1021, ShortPacket(0x1021), 2, b)) return 0;
        return b[0] | (b[1] << 8);
    }
    // The program counter lies in two places: its low byte at data address 6, its high byte in a
    // system register. For 0x1234 these hold 0x34 and 0x12. Jump writes the same two places.
    return (ReadSys8(kSysPcHigh) << 8) | ReadByte(kData, 6, 0);
}

int32_t Jump(int32_t pc) {
    WriteByte(kData, 6, Lo(static_cast<uint32_t>(pc)), 0);
    return WriteSys8(kSysPcHigh, Hi(static_cast<uint32_t>(pc)));
}

int32_t WritePrefetchedPc(int32_t pc) { return WriteSys16(kSysPrefetchedPc, pc); }

int32_t EmuStart() { return WriteSys8(kSysEmuStart, 0xFF); }
int32_t EmuStop() { return LongCommand(kStopEmulation); }

int32_t Step() {
    if (OnAdaptor()) {
        uint8_t b[2] = {};
        // The adaptor steps and answers with the new program counter in one exchange; the driver
        // path needs a separate read after the step command.
        if (!Ask(0x1022, ShortPacket(0x1022), 2, b)) return 0;
        return b[0] | (b[1] << 8);
    }
    LongCommand(kOneStep);
    return ReadPc();
}

namespace {
int32_t ResetWith(uint16_t command) {
    // Emulation is stopped before the boards are touched, and the reset command itself comes last,
    // after every board has had its turn.
    EmuStop();
    for (int32_t board = 0; board < 4; ++board) {
        int32_t type = ReadIoType(board), version = ReadIoVersion(board);
        // A 'C' board of version 2 or later is passed over, and a bound reset hook can pass over
        // others by answering 0 for their type.
        if (type == 'C' && version >= 2) continue;
        if (Bound().resetHook && Bound().resetHook(type) == 0) continue;
        // Reading type and version above has closed configuration mode again, so the write to
        // offset 0x0F needs a bracket of its own.
        BeginConfig();
        WriteByte(kData, static_cast<uint16_t>(BoardBase(board) + 0x0F), 1, 0);
        EndConfig();
    }
    return LongCommand(command);
}
} // namespace

int32_t SwReset() { return ResetWith(kSoftwareReset); }
int32_t PowerOnReset() { return ResetWith(kPowerOnReset); }

int32_t BeginConfig() {
    if (OnAdaptor()) return Send(0x31, ShortPacket(0x31));
    // Bit 2 of the core control register is the configuration switch on the driver path: a value
    // of 1 becomes 5 here, and EndConfig turns 5 back into 1. The brackets do not nest. One
    // EndConfig closes the mode however often it was opened, so a function that brackets itself,
    // such as ReadIoType, must not be called inside an open bracket.
    return WriteSys8(kSysCoreControl, (ReadSys8(kSysCoreControl) & 7) | 4);
}

int32_t EndConfig() {
    if (OnAdaptor()) return Send(0x32, ShortPacket(0x32));
    return WriteSys8(kSysCoreControl, (ReadSys8(kSysCoreControl) & 7) & 0xFB);
}

int32_t ReadIoType(int32_t board) {
    BeginConfig();
    WriteByte(kData, 0xFFFF, 0xFF, 0);
    int32_t t = ReadByte(kData, BoardBase(board), 0);
    EndConfig();
    // The values 0x1F, 0x9F and 0xFF are not taken as board types and become 0.
    return t == 0x1F || t == 0x9F || t == 0xFF ? 0 : t;
}

int32_t ReadIoVersion(int32_t board) {
    BeginConfig();
    WriteByte(kData, 0xFFFF, 0xFF, 0);
    int32_t v = ReadByte(kData, static_cast<uint16_t>(BoardBase(board) + 1), 0);
    EndConfig();
    // The same filter as for the type, except that 0xFF is passed on as a version.
    return v == 0x1F || v == 0x9F ? 0 : v;
}

int32_t ReadIoOption(int32_t board, int32_t length, uint8_t* buffer) {
    BeginConfig();
    int32_t r = ReadArray(kData, BoardBase(board), buffer, length, 1);
    EndConfig();
    return r;
}

int32_t WriteIoOption(int32_t board, int32_t length, const uint8_t* record) {
    // Read before BeginConfig, because ReadIoType closes configuration mode when it is done.
    int32_t type = ReadIoType(board);
    uint16_t b = BoardBase(board);
    BeginConfig();
    // Offset 2 is cleared first and gets its value from the record near the end, with the first
    // five bytes, once the larger areas are filled.
    WriteByte(kData, static_cast<uint16_t>(b + 2), 0, 0);
    if (length > 144) {
        // Offset 0x0D selects what appears from offset 0x10 on. Bank 0 takes record bytes 16 to
        // 127; bank 1 takes the bytes from 144 on, and bytes 128 to 132 go to the base while bank
        // 1 is selected. Bytes 133 to 143 are not sent. A record of 160 bytes thus puts 16 bytes
        // into bank 1. Bank 0 is selected again before the common offsets below are written.
        WriteByte(kData, static_cast<uint16_t>(b + 0x0D), 0, 0);
        WriteArray(kData, static_cast<uint16_t>(b + 0x10), record + 16, 112, 1);
        WriteByte(kData, static_cast<uint16_t>(b + 0x0D), 1, 0);
        WriteArray(kData, static_cast<uint16_t>(b + 0x10), record + 144, length - 144, 1);
        WriteArray(kData, b, record + 128, 5, 1);
        WriteByte(kData, static_cast<uint16_t>(b + 0x0D), 0, 0);
    } else if (length > 16) {
        WriteArray(kData, static_cast<uint16_t>(b + 0x10), record + 16, length - 16, 1);
    }
    // Covers offsets 6 to 14 at most. A length of 10 writes 4 bytes and a length of 14 writes 8;
    // from 15 on it stays at 9, which leaves out offset 0x0F, the one ResetWith writes to.
    if (length > 6) WriteArray(kData, static_cast<uint16_t>(b + 6), record + 6, length <= 14 ? length - 6 : 9, 1);
    if (length > 0) WriteArray(kData, b, record, std::min(length, 5), 1);
    // Offset 5 is written on its own: it gets the record's value only for a 'B' board in position
    // 2, and 0 otherwise.
    WriteByte(kData, static_cast<uint16_t>(b + 5), board == 2 && type == 'B' && length > 5 ? record[5] : 0, 0);
    return EndConfig();
}

int32_t ReadRscOption(int32_t length, uint8_t* buffer) {
    // The clamp keeps the length within the 32 bytes of the resource options; a negative length
    // becomes 0.
    length = std::clamp(length, 0, 32);
    if (OnAdaptor()) return AdaptorExchange(0x1023, ListPacket(0x1023, static_cast<uint16_t>(length), {}), 0xC3, buffer,
                                            static_cast<size_t>(length));
    BeginConfig();
    int32_t r = ReadArray(kData, kResourceOptions, buffer, length, 1);
    EndConfig();
    return r;
}

int32_t WriteRscOption(int32_t length, const uint8_t* block) {
    length = std::clamp(length, 0, 32);
    if (OnAdaptor()) {
        // The zeroed copy lets a block shorter than two bytes still fill the address field: a
        // single byte 0x12 gives the address 0x0012 and an empty body.
        uint8_t b[32] = {};
        std::memcpy(b, block, static_cast<size_t>(length));
        // The block's first two bytes travel in the address field.
        return Send(0x33, BlockPacket(0x33, static_cast<uint16_t>(b[0] | (b[1] << 8)), b + 2,
                                      static_cast<size_t>(std::max(length - 2, 0))));
    }
    BeginConfig();
    int32_t r = WriteArray(kData, kResourceOptions, block, length, 1);
    EndConfig();
    return r;
}

int32_t ReadIdVersion(hw::IceIdVersion* out) {
    std::memset(out, 0, sizeof *out);
    if (OnAdaptor())
        return AdaptorExchange(0x1024, ShortPacket(0x1024), 0xC4, reinterpret_cast<uint8_t*>(out), sizeof *out);
    out->coreType = static_cast<uint8_t>(ReadSys8(kSysCoreType));
    out->coreVersion = static_cast<uint8_t>(ReadSys8(kSysCoreVersion));
    out->traceType = static_cast<uint8_t>(ReadSys8(kSysTraceType));
    out->traceVersion = static_cast<uint8_t>(ReadSys8(kSysTraceVersion));
    for (int b = 0; b < 4; ++b) {
        out->ioBoard[b].type = static_cast<uint8_t>(ReadIoType(b));
        out->ioBoard[b].version = static_cast<uint8_t>(ReadIoVersion(b));
    }
    return 1;
}

bool Alive() {
    if (OnAdaptor()) {
        hw::IceConnectStatus s{};
        return ReadConnectStatus(&s) != 0;
    }
    return ReadSys8(kSysCoreType) == hw::kLiveCoreType && ReadSys8(kSysTraceType) == hw::kLiveTraceType;
}

int32_t ReadConnectStatus(hw::IceConnectStatus* out) {
    if (OnAdaptor()) {
        // The reply has to carry the two live type codes to count. One retry is made, and the
        // record is cleared before each attempt so that nothing from the first can pass the check
        // of the second.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::memset(out, 0, sizeof *out);
            int32_t r = AdaptorExchange(0x1020, ShortPacket(0x1020), 0xC0, reinterpret_cast<uint8_t*>(out), sizeof *out);
            if (r && out->coreType == hw::kLiveCoreType && out->traceType == hw::kLiveTraceType) return 1;
        }
        return 0;
    }
    out->coreType = static_cast<uint8_t>(ReadSys8(kSysCoreType));
    out->coreVersion = static_cast<uint8_t>(ReadSys8(kSysCoreVersion));
    out->ucStatus = static_cast<uint8_t>(ReadSys8(kSysUcStatus));
    out->traceType = static_cast<uint8_t>(ReadSys8(kSysTraceType));
    out->traceVersion = static_cast<uint8_t>(ReadSys8(kSysTraceVersion));
    out->controlPort = static_cast<uint8_t>(ReadSys8(kSysControlPort));
    out->traceStatus = static_cast<uint8_t>(ReadSys8(kSysTraceStatus));
    // All fields are filled in even when the type codes do not match, so the caller has to go by
    // the result.
    return out->coreType == hw::kLiveCoreType && out->traceType == hw::kLiveTraceType ? 1 : 0;
}

int32_t ReadRam(int32_t address) { return ReadByte(kData, static_cast<uint16_t>(address), 0); }
int32_t ModifyRam(int32_t address, int32_t value) {
    return WriteByte(kData, static_cast<uint16_t>(address), static_cast<uint8_t>(value), 0);
}

int32_t ReadStack(int32_t level) {
    uint8_t b[2] = {};
    // A stack level is one system-space address holding a two-byte word, so the level is added
    // without a factor.
    ReadUnit(kSystem, static_cast<uint16_t>(kSysStack + level), b, 2);
    return b[0] | (b[1] << 8);
}
int32_t WriteStack(int32_t level, int32_t word) { return WriteSys16(static_cast<uint16_t>(kSysStack + level), word); }

int32_t ReadTraceBuffer(int32_t index, int32_t count, uint8_t* buffer) {
    return ReadArray(kTrace, static_cast<uint16_t>(index), buffer, count, hw::kTraceRecordSize);
}
int32_t WriteTraceBuffer(int32_t index, int32_t count, const uint8_t* data) {
    return WriteArray(kTrace, static_cast<uint16_t>(index), data, count, hw::kTraceRecordSize);
}

int32_t ReadRegister10(uint16_t address, char* reg) {
    return ReadUnit(kSystem, address, reinterpret_cast<uint8_t*>(reg), hw::kBreakRegisterSize);
}
int32_t WriteRegister10(uint16_t address, const char* reg) {
    return WriteUnit(kSystem, address, reinterpret_cast<const uint8_t*>(reg), hw::kBreakRegisterSize);
}

int32_t SetBreakpointCommand(int32_t n, int32_t condition, int32_t enabled, const char* reg) {
    // The body is the enable byte followed by the register image. The condition and the number
    // share the address field: condition 0x81 for breakpoint 2 gives 0x8102.
    std::vector<uint8_t> data = {static_cast<uint8_t>(enabled)};
    data.insert(data.end(), reg, reg + hw::kBreakRegisterSize);
    return Send(0x30, BlockPacket(0x30, static_cast<uint16_t>(((condition & 0xFF) << 8) | (n & 0xFF)), data.data(),
                                  data.size()));
}

// 0 stands for RAM and 1 for flash.
int32_t GetRomType() { return SramProbe() ? 0 : 1; }

int32_t ReadCode(int32_t address) {
    // Flash chips left in a command state (an identifier read, an erase poll) answer that state
    // instead of the word until they are reset.
    if (GetRomType() == 1) FlashResetBoth();
    uint8_t b[2] = {};
    ReadUnit(kCode, static_cast<uint16_t>(address), b, 2);
    return b[0] | (b[1] << 8);
}

int32_t WriteCode(int32_t address, int32_t word) {
    uint16_t a = static_cast<uint16_t>(address);
    uint8_t lo = Lo(static_cast<uint32_t>(word)), hi = Hi(static_cast<uint32_t>(word));
    if (GetRomType() == 0) {
        // RAM takes the word as a plain two-byte unit.
        uint8_t b[2] = {lo, hi};
        return WriteUnit(kCode, a, b, 2);
    }
    // Flash needs the link's program-word command instead. It does not erase, and programming
    // cannot turn a 0 bit back into a 1, so the word must be blank beforehand.
    if (OnAdaptor()) return Send(0x14, ListPacket(0x14, a, {lo, hi}));
    std::vector<uint8_t> in;
    Put16(&in, a);
    Put16(&in, static_cast<uint32_t>(word));
    return DriverRequest(kDrvWriteProgramWord, in) ? 1 : 0;
}

void UpLoad(int32_t words, uint8_t* buffer) {
    if (GetRomType() == 1) FlashResetBoth();
    ReadArray(kCode, 0, buffer, words, 2);
}

int32_t DownLoad(int32_t words, const uint8_t* image) {
    EmuStop();
    if (GetRomType() == 0) {
        SramDownload(kCode, 0, image, words);
        return 1;
    }
    // A word spans both lanes, so both chips have to be blank before programming. They are erased
    // one after the other, each with its own 3000 ms limit.
    if (!EraseAndWait(0, kEraseTimeoutMs) || !EraseAndWait(1, kEraseTimeoutMs)) return 0;
    int32_t r = ProgramFlash(0, words, image);
    // Ends with the chips reset, so that later reads return the stored words.
    FlashResetBoth();
    return r;
}

int32_t StandAlone(const uint8_t* image) {
    if (GetRomType() == 0) {
        // 512 words from 0xFE00 fill the top of the 64K-word space, since 0xFE00 + 512 is 0x10000.
        // The flash case below does not erase, so that area must still be blank.
        SramDownload(kCode, 0xFE00, image, 512);
        return 1;
    }
    return ProgramFlash(0xFE00, 512, image);
}

int32_t EraseFlashRom() {
    // If lane 0 times out, lane 1 is not erased at all. The reset of both lanes follows in either
    // case.
    bool ok = EraseAndWait(0, kEraseTimeoutMs) && EraseAndWait(1, kEraseTimeoutMs);
    FlashResetBoth();
    return ok ? 1 : 0;
}

int32_t DownloadFlashRom(int32_t address, int32_t words, const uint8_t* data) { return ProgramFlash(address, words, data); }

int32_t DownloadSramRom(int32_t address, int32_t words, const uint8_t* data) {
    SramDownload(kCode, address, data, words);
    return 1;
}

int32_t TestRom() { return WriteCode(1023, 0x3456); }

int32_t WriteSerialData(int32_t address, int32_t length, const uint8_t* data) {
    if (!OnAdaptor()) {
        // The address does not advance: every byte goes to the same data address, in order. The
        // adaptor path keeps this, giving each piece the same address.
        for (int32_t i = 0; i < length; ++i) WriteByte(kData, static_cast<uint16_t>(address), data[i], 0);
        return 1;
    }
    int32_t ok = 1;
    // 100000 bytes go out as 65530 and then 34470.
    for (int32_t done = 0; done < length; done += 65530) {
        int32_t n = std::min(65530, length - done);
        ok &= Send(0x34, BlockPacket(0x34, static_cast<uint16_t>(address), data + done, static_cast<size_t>(n)));
    }
    return ok;
}

int32_t ReadSerialData(int32_t address, int32_t length, uint8_t* buffer) {
    if (!OnAdaptor()) {
        for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(ReadByte(kData, static_cast<uint16_t>(address), 0));
        return 1;
    }
    int32_t ok = 1;
    // A read fits 65532 bytes into a piece, two more than a write. Each piece names the same
    // address again, as the bytes come from one place.
    for (int32_t done = 0; done < length; done += 0xFFFC) {
        int32_t n = std::min(0xFFFC, length - done);
        ok &= AdaptorExchange(0x1025, ListPacket(0x1025, static_cast<uint16_t>(address), {Lo(n), Hi(n)}), 0xC5,
                              buffer + done, static_cast<size_t>(n));
    }
    return ok;
}

int32_t ReadCableVersion(char* version) {
    uint8_t b[2] = {};
    int32_t r = AdaptorExchange(0x1050, ShortPacket(0x1050), 0xD0, b, 2);
    // The version is the second byte of the reply; a failed exchange gives 0.
    if (version) *version = r ? static_cast<char>(b[1]) : 0;
    return r;
}

int32_t EepromInit(const uint8_t* block, int32_t length) {
    uint8_t head[2] = {};
    // As with the resource options, the first two bytes travel in the address field. A shorter
    // block is filled up with zeros, and the body is then empty.
    std::memcpy(head, block, static_cast<size_t>(std::clamp(length, 0, 2)));
    return Send(0x44, BlockPacket(0x44, static_cast<uint16_t>(head[0] | (head[1] << 8)), block + 2,
                                  static_cast<size_t>(std::max(length - 2, 0))));
}

int32_t EepromWrite(int32_t address, int32_t kind, const uint8_t* data, int32_t length, uint8_t* status) {
    // Longer data is refused rather than split, so the caller has to divide it. The limit is 65529
    // bytes here and 65532 in EepromRead.
    if (length < 0 || length > 0xFFFF - 6) return 0;
    std::vector<uint8_t> body = {static_cast<uint8_t>(kind)};
    body.insert(body.end(), data, data + length);
    uint8_t s = 0;
    int32_t r = AdaptorExchange(0x1045, BlockPacket(0x1045, static_cast<uint16_t>(address), body.data(), body.size()),
                                0xC5, &s, 1, kEepromReplyTimeoutMs);
    // The result says whether the exchange worked, while the status byte carries the answer to the
    // write itself. The status is left untouched when the exchange fails.
    if (r && status) *status = s;
    return r;
}

int32_t EepromRead(int32_t address, int32_t kind, uint8_t* buffer, int32_t length, uint8_t* status) {
    if (length < 0 || length > 0xFFFF - 3) return 0;
    const uint8_t body[3] = {Lo(static_cast<uint32_t>(length)), Hi(static_cast<uint32_t>(length)), static_cast<uint8_t>(kind)};
    // The reply holds the data and then one status byte, hence the extra byte. It is collected
    // aside, so the caller's buffer does not change when the exchange fails.
    std::vector<uint8_t> reply(static_cast<size_t>(length) + 1);
    int32_t r = AdaptorExchange(0x1046, BlockPacket(0x1046, static_cast<uint16_t>(address), body, 3), 0xC6, reply.data(),
                                reply.size(), kEepromReplyTimeoutMs);
    if (r) {
        std::memcpy(buffer, reply.data(), static_cast<size_t>(length));
        if (status) *status = reply[static_cast<size_t>(length)];
    }
    return r;
}

int32_t ConfigBeforeTest(int32_t flag) {
    EmuStop();
    BeginConfig();
    static const uint8_t kOptions[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC3, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x18};
    WriteArray(kData, kResourceOptions, kOptions, 14, 1);
    // With a nonzero flag configuration mode is closed again. With 0 it stays open, so the caller
    // can go on writing options and owes the EndConfig.
    if (flag) {
        WriteByte(kData, 0x1F6D, 0x98, 0);
        EndConfig();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 1;
}

int32_t ResetIoOption() {
    ConfigBeforeTest(0);
    static const uint8_t kZeros[128] = {};
    // Relies on configuration mode left open by ConfigBeforeTest(0), and clears boards 0 to 2.
    for (uint16_t base : {BoardBase(0), BoardBase(1), BoardBase(2)}) WriteArray(kData, base, kZeros, 128, 1);
    EndConfig();
    return 0;
}

namespace {

// Writes `bytes` over count units and reads them back into a cleared buffer: the first byte
// position that differs, or -1.
int64_t WriteAndCompare(int space, uint16_t address, int32_t count, int unit, const std::vector<uint8_t>& bytes,
                        bool flash) {
    if (space == kCode && flash) {
        // Testing flash erases both chips completely, not just the tested range, so their contents
        // are lost. The reset after programming makes the read below return data again.
        EraseAndWait(0, kEraseTimeoutMs);
        EraseAndWait(1, kEraseTimeoutMs);
        ProgramFlash(address, count, bytes.data());
        FlashResetBoth();
    } else {
        WriteArray(space, address, bytes.data(), count, unit);
    }
    // The cleared buffer keeps the written pattern from being there before the read has brought it
    // in.
    std::vector<uint8_t> back(bytes.size(), 0);
    ReadArray(space, address, back.data(), count, unit);
    auto diff = std::mismatch(bytes.begin(), bytes.end(), back.begin());
    return diff.first == bytes.end() ? -1 : diff.first - bytes.begin();
}

// Writes a value to a register and reads it back under a mask, for each value.
bool RegisterHolds(uint16_t address, bool wide, int32_t mask, std::initializer_list<int32_t> values) {
    // The mask limits the comparison to the bits the register is expected to hold: under 0x37 a
    // written 0x25 also matches a read 0xA5. The old value is not put back, so the last test value
    // remains.
    for (int32_t v : values) {
        wide ? WriteSys16(address, v) : WriteSys8(address, v);
        int32_t back = wide ? ReadSys16(address) : ReadSys8(address);
        if ((back & mask) != (v & mask)) return false;
    }
    return true;
}

} // namespace

int32_t MemoryTest(int space, int32_t address, int32_t count, int32_t unit) {
    // The reset comes even before the size check, and its board loop closes configuration mode, so
    // the test runs outside that mode.
    PowerOnReset();
    if (count <= 0 || unit <= 0) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * static_cast<size_t>(unit));
    // Adding i >> 8 shifts the pattern by one for each block of 256 bytes: byte 0 is 0 and byte
    // 256 is 1. Plain counting would repeat in each block and hide a mix-up of the higher address
    // lines.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i >> 8) + i);
    const bool flash = space == kCode && GetRomType() == 1;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass writes the complement, so each bit is tested with both values.
        if (pass) for (uint8_t& b : bytes) b = static_cast<uint8_t>(~b);
        int64_t p = WriteAndCompare(space, static_cast<uint16_t>(address), count, unit, bytes, flash);
        // The result tells which byte of a unit failed, counted from 1: with two-byte units a
        // difference at position 5 gives 5 % 2 + 1 = 2, the high byte. 0 means passed.
        if (p >= 0) return static_cast<int32_t>(p % unit) + 1;
    }
    return 0;
}

int32_t RangeTest(int space, int32_t address, int32_t length, int32_t pattern) {
    if (length <= 0) return 1;
    // Unlike MemoryTest, this does no reset and returns 1 for success. An open configuration mode
    // stays open, which TestUcResourceOption needs.
    std::vector<uint8_t> bytes(static_cast<size_t>(length), static_cast<uint8_t>(pattern));
    WriteArray(space, static_cast<uint16_t>(address), bytes.data(), length, 1);
    std::vector<uint8_t> back(bytes.size(), 0);
    ReadArray(space, static_cast<uint16_t>(address), back.data(), length, 1);
    return back == bytes ? 1 : 0;
}

int32_t MaskCompare(int32_t value, const uint8_t* buffer, int32_t length, int32_t mask) {
    const uint16_t n = static_cast<uint16_t>(length);
    for (uint16_t i = 0; i < n; ++i)
        if ((value & mask) != (buffer[i] & mask)) return 0;
    return 1;
}

int32_t MaskTest(int space, int32_t address, int32_t count, int32_t pattern, int32_t unit) {
    if (count <= 0 || unit <= 0) return 1;
    const size_t size = static_cast<size_t>(count) * static_cast<size_t>(unit);
    for (int32_t mask : {0x55, 0xAA}) {
        // The pattern is split into its even and its odd bits: 0xFF is tested as 0x55 and then
        // 0xAA, 0x0F as 5 and then 0x0A.
        const uint8_t value = static_cast<uint8_t>(pattern & mask);
        std::vector<uint8_t> bytes(size, value), back(size, 0);
        WriteArray(space, static_cast<uint16_t>(address), bytes.data(), count, unit);
        ReadArray(space, static_cast<uint16_t>(address), back.data(), count, unit);
        if (!MaskCompare(value, back.data(), static_cast<int32_t>(size), 0xFF)) return 0;
    }
    return 1;
}

int32_t TestTraceSpace() {
    ConfigBeforeTest(1);
    return MemoryTest(kTrace, 0, 8192, hw::kTraceRecordSize);
}

int32_t TestLargeCodeSpace(int32_t words) {
    ConfigBeforeTest(1);
    // Any failing byte position becomes the one code 2.
    return MemoryTest(kCode, 0, words, 2) ? 2 : 0;
}

int32_t TestCodeSpace() { return TestLargeCodeSpace(0x8000); }

int32_t TestDataSpace() {
    ConfigBeforeTest(0);
    static const uint8_t kZeros[128] = {};
    // WriteIoOption ends by closing configuration mode, so the two boards after it need a new
    // bracket.
    WriteIoOption(0, 128, kZeros);
    BeginConfig();
    WriteArray(kData, BoardBase(1), kZeros, 128, 1);
    WriteArray(kData, BoardBase(2), kZeros, 128, 1);
    EndConfig();
    hw::IceIdVersion id{};
    ReadIdVersion(&id);
    const uint8_t type = id.ioBoard[0].type, version = id.ioBoard[0].version;
    // The boards that leave the low data space to the ICE's own registers.
    const bool narrow = (type == 'd' && version <= 5) || ((type == ';' || type == '7') && version <= 1);
    // Both forms end at address 255: 64 + 192 and 32 + 224 are each 256.
    if (MemoryTest(kData, narrow ? 64 : 32, narrow ? 192 : 224, 1)) return 1;
    // Tests the upper 192 bytes of 31 further pages of 256 bytes, from 0x140-0x1FF to
    // 0x1F40-0x1FFF.
    for (int32_t a = 0x140; a <= 0x1F40; a += 0x100)
        if (MemoryTest(kData, a, 192, 1)) return 1;
    return 0;
}

int32_t TestSystemSpace() {
    // The result is the number of the first check that failed, or 0. The numbers 4 and 15 are not
    // used, so callers cannot count on an unbroken range.
    ConfigBeforeTest(1);
    if (!RegisterHolds(kSysCoreControl, false, 7, {5, 2})) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!RegisterHolds(kSysPcHigh, false, 0xFF, {0x55, 0xAA})) return 2;
    if (!RegisterHolds(kSysStackPointer, false, 0x1F, {5, 0x1A})) return 3;
    if (!RegisterHolds(kSysExecInst, true, 0xFFFF, {0x5555, 0xAAAA})) return 5;
    if (MemoryTest(kSystem, kSysStack, 32, 2)) return 6;
    if (!RegisterHolds(kSysBreakControl, false, 0xFF, {0x55, 0xAA})) return 7;
    if (!RegisterHolds(kSysBreakStatus, false, 0x0F, {5, 0x0A})) return 8;
    if (!RegisterHolds(kSysTraceMode, false, 0x37, {0x25, 0x12})) return 9;
    if (!RegisterHolds(kSysTraceControl, false, 0xFF, {0x55, 0xAA})) return 10;
    if (!RegisterHolds(kSysTraceQualify, false, 0xFF, {0x55, 0xAA})) return 11;
    if (!RegisterHolds(kSysTraceQSetFlag, false, 0x3F, {0x15, 0x2A})) return 12;
    if (!RegisterHolds(kSysTraceLoop, true, 0xFFFF, {0x5555, 0xAAAA})) return 13;
    if (!RegisterHolds(kSysTraceDepth, false, 0x1F, {5, 0x1A})) return 14;
    // Each start address is tested over ten one-byte addresses, with a full power-on reset from
    // MemoryTest before each.
    for (uint16_t a : {0xB00, 0xB10, 0xB20, 0xB30, 0xB40, 0xB50, 0xA30, 0xA40})
        if (MemoryTest(kSystem, a, 10, 1)) return 16;
    for (uint16_t a : {0x100, 0x110, 0x120, 0x130})
        if (MemoryTest(kSystem, a, 10, 1)) return 17;
    return 0;
}

int32_t TestUcResourceOption() {
    ConfigBeforeTest(0);
    struct Range {
        uint16_t address;
        int32_t length;
        uint8_t first, second;
    };
    // Together the four ranges cover the 14 bytes from 0x1F60 to 0x1F6D. The single bytes 0x1F6D
    // and 0x1F66 stand apart because they take other patterns: 0x2A keeps bit 7 of 0x1F6D clear.
    static const Range kRanges[] = {
        {0x1F60, 6, 0x55, 0xAA}, {0x1F67, 6, 0x55, 0xAA}, {0x1F6D, 1, 0x55, 0x2A}, {0x1F66, 1, 0x0A, 0x55}};
    for (const Range& r : kRanges)
        for (uint8_t pattern : {r.first, r.second})
            if (!RangeTest(kData, r.address, r.length, pattern)) return 1;
    WriteByte(kData, 0x1F66, 5, 0);
    EndConfig();
    return 0;
}

int32_t FlashReadId(int32_t lane) {
    lane &= 1;
    LaneWrite(lane, 0x5555, 0xAA);
    LaneWrite(lane, 0x2AAA, 0x55);
    // Command 0x90 switches the chip from its data to its identifier, where address 1 holds the
    // device code.
    LaneWrite(lane, 0x5555, 0x90);
    const uint8_t id = LaneRead(lane, 1);
    LaneWrite(lane, 0x5555, 0xAA);
    LaneWrite(lane, 0x2AAA, 0x55);
    return id;
}

int32_t FlashTestWrite() {
    // After the unlock, 0xA0 opens programming, and the values 1, 2 and 3 go to addresses 0 to 2
    // of lane 0.
    for (auto [a, d] : {std::pair<uint16_t, uint8_t>{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0, 1}, {1, 2}, {2, 3}})
        LaneWrite(0, a, d);
    return 1;
}

int32_t FlashTestRead(uint8_t* buffer) {
    // Reads lane 0 alone, one byte per address, so the buffer must hold 128 bytes.
    for (uint16_t a = 0; a < 128; ++a) buffer[a] = static_cast<uint8_t>(ReadByte(kCode, a, 0));
    return 1;
}

int32_t FlashTestErase(int32_t lane) {
    lane &= 1;
    for (int pass = 0; pass < 6; ++pass) {
        ChipErase(lane);
        // No timed wait here, unlike EraseAndWait: each pass starts an erase and looks at two
        // bytes once, and after six passes the test gives up.
        if (LaneRead(lane, 0) == 0xFF && LaneRead(lane, 1) == 0xFF) return 1;
    }
    return 0;
}

hw::ProgressCallback RegisterProgress(int32_t id, hw::ProgressCallback callback) {
    // The id is cut to 16 bits, so 0x12345 comes back to the callback as 0x2345.
    gProgressId = id & 0xFFFF;
    gProgress = callback;
    return callback;
}

int32_t UnregisterProgress() {
    gProgress = nullptr;
    gProgressId = 0;
    return 0;
}

} // namespace iceport::classic
