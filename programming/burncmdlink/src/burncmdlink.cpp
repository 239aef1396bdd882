/*
 * Sends eight-byte commands to the adapter and turns its status into a result, with a block
 * transfer on top that moves data by HID report or bulk pipe. One process-wide Module holds the
 * handles, the dialect and the pipes. A handle has to be lent through SetWriterHandle or found by
 * ConnectToWriter before commands can reach an adapter, and EnumWinUSBDev must have opened the
 * pipes before a bulk transfer. Most calls pass the current handle to the shared wire functions
 * together with the poll deadline; transfers also publish progress for a second thread.
 */
#include "programming/burncmdlink.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/iceport.h"
#include "links.h"
#include "programming/writerwire.h"

namespace burncmdlink {

namespace {

using hidlink::HidHandle;
using writerwire::FwComplete;
using writerwire::FwStart;
using writerwire::PollStatus;
using writerwire::Sum16;

// The slots and `unslotted` own their handles. `current` owns nothing: it is a copy of one of
// those or a handle lent by the caller, so closing it directly could close a handle twice or take
// it from the caller.
struct Module {
    HidHandle slots[kMaxWriters] = {};
    HidHandle current = nullptr;
    // A handle ConnectToWriter opened without a slot: closed with the slots.
    HidHandle unslotted = nullptr;
    // Number of slots the last search filled, and the bound SelectWriter checks against. Neither
    // it nor `index` is reset by a disconnect.
    int count = 0;
    int index = 0;
    // Column of the code table in CodeOf, so it must stay within 0 to 2; SetFWType sees to that.
    uint8_t fwType = 0;
    uint16_t vendorId = hw::kMakerVendorId;
    uint32_t pollDeadlineMs = 100000;
    std::unique_ptr<plat::BulkLink> bulk;
    // Set while EnumWinUSBDev runs, so that a second search turns back instead of replacing the
    // pipes under the first.
    std::atomic<bool> searching{false};
};

Module& M() {
    static Module m;
    return m;
}

// Atomic because another thread may read it during a transfer. It holds the bytes moved, or -1
// after a block that could not be moved.
std::atomic<int> gProgress{0};

// The bulk pipes' budgets: a block out gets five tries of 500 ms, a block in three of 2000 ms.
constexpr int kBulkWriteTries = 5, kBulkWriteMs = 500, kBulkReadTries = 3, kBulkReadMs = 2000;

// Without open pipes it fails at once. A stuck pipe costs up to 5 * 500 ms = 2.5 s per call, and
// Transfer repeats a full block ten times, so one such block can take about 25 s before it is
// given up.
bool BulkWrite(const uint8_t* data, size_t size) {
    plat::BulkLink* bulk = M().bulk.get();
    for (int i = 0; bulk && i < kBulkWriteTries; ++i)
        if (bulk->Write(data, size, kBulkWriteMs)) return true;
    return false;
}

// Gives up after 3 * 2000 ms = 6 s for a block. Transfer does not repeat a block coming in, so
// these are all the tries it gets.
bool BulkRead(uint8_t* data, size_t size) {
    plat::BulkLink* bulk = M().bulk.get();
    for (int i = 0; bulk && i < kBulkReadTries; ++i) {
        if (bulk->Read(data, size, kBulkReadMs)) return true;
        std::fputs("TouchDevice::ReadEP2 timeout\n", stderr);
    }
    return false;
}

int Poll(HidHandle h, uint8_t kind, uint32_t sum) { return PollStatus(h, kind, sum, M().pollDeadlineMs); }

int Command(HidHandle h, const uint8_t cmd[8], int attempts) {
    return writerwire::SendCommand(h, cmd, attempts, M().pollDeadlineMs);
}

// The one path behind the four transfer calls: command, data blocks, then a poll for the data
// status. `download` chooses the direction and `bulk` only how the blocks travel; the command and
// the polls use the HID handle either way.
int Transfer(bool download, bool bulk, uint8_t type, uint32_t length, uint8_t* data, uint32_t address,
             uint32_t base, uint32_t report) {
    HidHandle h = M().current;
    // Refused before anything is sent. A null pointer is accepted with length 0, and a longer
    // length would be cut to 16 bits in the command.
    if ((!data && length) || length > kMaxTransfer) return kNoAnswer;
    // Length and address go low byte first: length 0x0123 becomes 23 01 and address 0x08001000
    // becomes 00 10 00 08.
    uint8_t cmd[8] = {CodeOf(download ? Op::Download : Op::Upload), type, uint8_t(length), uint8_t(length >> 8),
                      uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24)};
    // Progress is reset after this check, so a refused command leaves the value of the transfer
    // before it.
    if (int r = Command(h, cmd, 10)) return r;
    gProgress = 0;
    for (uint32_t done = 0; done < length;) {
        // A length of 130 gives blocks of 64, 64 and 2; length 0 skips the loop and goes straight
        // to the status poll.
        const size_t n = std::min<uint32_t>(64, length - done);
        // A full block going out is tried ten times, the remainder and every block coming in once.
        const int tries = download && n == 64 ? 10 : 1;
        bool ok = false;
        for (int i = 0; i < tries && !ok; ++i) {
            if (download)
                ok = bulk ? BulkWrite(data + done, n) : hidlink::QX_WriteUSB(h, data + done, n);
            else
                ok = bulk ? BulkRead(data + done, n) : hidlink::QX_ReadUSB(h, data + done, n);
        }
        if (!ok) {
            // Tells a watching thread that the transfer broke off, even when `report` is 0.
            gProgress = -1;
            return kNoAnswer;
        }
        done += uint32_t(n);
        // With a base of 65535, the first block of the next part shows 65599, so the count runs on
        // over a split transfer. With `report` 0 it stays at 0.
        if (report) gProgress = int(base + done);
    }
    // Taken over the caller's buffer after the loop: the bytes sent for a download, the bytes
    // received for an upload. Empty data has the sum 0 and its pointer, which may be null, is not
    // read.
    const uint32_t sum = length ? Sum16(data, length) : 0;
    writerwire::Sleep(30);
    return Poll(h, 2, sum);
}

// A command of one byte code and up to seven operands, polled; refused at once without a handle
// where the caller asks so.
int Simple(std::initializer_list<uint8_t> bytes, int attempts, bool needHandle) {
    HidHandle h = M().current;
    if (needHandle && !h) return kNoAnswer;
    uint8_t cmd[8] = {};
    // The rest of the array is already zero, so operands left out go to the adapter as zeros.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 8), cmd);
    return Command(h, cmd, attempts);
}

int Get(uint8_t sub, uint8_t b2, uint8_t b3, uint8_t* buffer64) {
    return writerwire::Get(M().current, sub, b2, b3, buffer64, M().pollDeadlineMs);
}

// Goes through all slots and not just `count` of them, because ConnectToWriter has set the count
// to 0 before it calls this. A lent handle is forgotten here but stays open for its owner.
void CloseOwned() {
    Module& m = M();
    writerwire::CloseSlots(m.slots, kMaxWriters);
    if (m.unslotted) hidlink::CloseHandle(m.unslotted);
    m.unslotted = nullptr;
    m.current = nullptr;
}

// One hexadecimal field of an interface identifier.
bool HexField(std::string field, unsigned digits, uint32_t* out) {
    // Takes off the blanks, then either the prefix or the suffix, not both: " 0x1F " and "1Fh"
    // read as 0x1F, while "0x1Fh" fails at the h. A bare "0x" or "h" keeps its letter and fails
    // too.
    size_t a = field.find_first_not_of(" \t"), b = field.find_last_not_of(" \t");
    if (a == std::string::npos) return false;
    field = field.substr(a, b - a + 1);
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
        field.erase(0, 2);
    else if (field.size() > 1 && (field.back() == 'h' || field.back() == 'H'))
        field.pop_back();
    // The width is checked after the prefix or suffix is gone. Callers pass at most 8 digits, so
    // the value fits its 32 bits.
    if (field.empty() || field.size() > digits) return false;
    uint32_t v = 0;
    for (char c : field) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = v << 4 | uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
    }
    *out = v;
    return true;
}

} // namespace

void SetVendorId(uint16_t vendorId) { M().vendorId = vendorId; }
void SetPollDeadlineMs(uint32_t ms) { M().pollDeadlineMs = ms; }

void SetFWType(uint8_t type) { M().fwType = type == 0 || type == 2 ? type : 1; }
uint8_t FWType() { return M().fwType; }

// Rows follow the order of the enum Op and columns the dialect, so a new operation needs its row
// at the same position. Erase in dialect 2, for example, is 0x26.
uint8_t CodeOf(Op op) {
    static constexpr uint8_t kCodes[][3] = {
        {0x01, 0x15, 0x24},  // download
        {0x02, 0x16, 0x25},  // upload
        {0x03, 0x17, 0x26},  // area and whole erase
        {0x11, 0x18, 0x18},  // adapter status
        {0x04, 0x19, 0x28},  // lock
        {0x18, 0x1A, 0x1A},  // temperature calibration
        {0x00, 0x22, 0x27},  // voice id
    };
    return kCodes[static_cast<int>(op)][M().fwType];
}

// Handles found by an earlier search stay in their slots and are still closed by a disconnect.
// While the lent handle is set, ConnectToWriter returns without searching.
void SetWriterHandle(HidHandle handle) { M().current = handle; }

// Searches the product ids in a fixed order and stops at the first that opens, so the result tells
// which group answered: 96 or 97 for the families with slots, 98 for a single adapter, 254 for
// none.
int ConnectToWriter() {
    Module& m = M();
    m.count = 0;
    // A handle already current, lent or found earlier, is kept and no search is made. The count is
    // 0 by now, so SelectWriter refuses any number; call DisConnectWriter first to search afresh.
    if (m.current) return 0;
    CloseOwned();
    struct Family {
        uint16_t productId;
        bool more;  // further devices of the id fill the slots after the first
        int result;
    } families[] = {{0x800E, true, 96}, {0x8030, false, 96}, {0x8031, false, 96}, {0x8013, true, 97}};
    for (const Family& f : families) {
        HidHandle h = nullptr;
        if (!hidlink::QX_FindHidFirstDevice(m.vendorId, f.productId, &h) || !h) continue;
        m.slots[0] = m.current = h;
        m.index = 0;
        m.count = 1;
        // The call for the next device takes no id and continues the search begun above, so no
        // other search may come between them. Eight slots are the limit.
        while (f.more && m.count < kMaxWriters) {
            HidHandle next = nullptr;
            if (!hidlink::QX_FindHidNextDevice(&next) || !next) break;
            m.slots[m.count++] = next;
        }
        return f.result;
    }
    // The single adapters become current without a slot. The first that opens is taken: opening
    // the others too would only leave their handles behind.
    for (uint16_t id : {0x800C, 0x800D, 0x8014, 0x8016, 0x8019, 0x8032, 0x8033}) {
        HidHandle h = nullptr;
        if (!hidlink::QX_FindHidFirstDevice(m.vendorId, id, &h) || !h) continue;
        // The count stays 0 for such an adapter: it works as the current one, yet GetCurrentWriter
        // gives 0 and SelectWriter has nothing to choose from.
        m.current = m.unslotted = h;
        return 98;
    }
    return kNoAnswer;
}

int DisConnectWriter() {
    CloseOwned();
    return 0;
}

// Numbers run from 1 to the count. A refused number leaves both the index and the current handle
// as they were.
int SelectWriter(int number) {
    Module& m = M();
    if (number < 1 || number > m.count) return kNoAnswer;
    m.index = number - 1;
    m.current = m.slots[m.index];
    return 0;
}

int GetNumberOfWriter() { return M().count; }
int GetCurrentWriter() { return M().count == 0 ? 0 : M().index + 1; }
bool CurrentWriterPresent() { return hidlink::QX_DevicePresent(M().current); }
int GetTransProgress() { return gProgress; }

int DownloadToFlash(uint8_t t, uint32_t length, const uint8_t* data, uint32_t address, uint32_t base, uint32_t report) {
    // Dropping const is sound because Transfer only reads the buffer when its first argument is
    // true.
    return Transfer(true, false, t, length, const_cast<uint8_t*>(data), address, base, report);
}
int UploadToPC(uint8_t t, uint32_t length, uint8_t* data, uint32_t address, uint32_t base, uint32_t report) {
    return Transfer(false, false, t, length, data, address, base, report);
}
int DownloadToFlashWinUSB(uint8_t t, uint32_t length, const uint8_t* data, uint32_t address, uint32_t base,
                          uint32_t report) {
    return Transfer(true, true, t, length, const_cast<uint8_t*>(data), address, base, report);
}
int UploadToPCWinUSB(uint8_t t, uint32_t length, uint8_t* data, uint32_t address, uint32_t base, uint32_t report) {
    return Transfer(false, true, t, length, data, address, base, report);
}

// In these area commands the offset and size parameters are unnamed and not sent; they merely keep
// the signature. The command is tried once and needs no handle check here.
int Write(uint8_t t, uint32_t, uint32_t) { return Simple({0x04, t}, 1, false); }
int Verify(uint8_t t, uint32_t, uint32_t) { return Simple({0x06, t}, 1, false); }
int Read(uint8_t t, uint32_t, uint32_t) { return Simple({0x08, t}, 1, false); }
int BlankCheck(uint8_t t, uint32_t, uint32_t) { return Simple({0x0A, t}, 1, false); }
int Erase(uint8_t t, uint32_t, uint32_t) { return Simple({CodeOf(Op::Erase), t}, 1, false); }
int PageEraseVoice(uint8_t t, uint16_t first, uint16_t second) {
    // Both 16-bit values travel low byte first after the data type.
    return Simple({0x21, t, uint8_t(first), uint8_t(first >> 8), uint8_t(second), uint8_t(second >> 8)}, 1, false);
}
int WriteAll() { return Simple({0x05}, 1, false); }
int VerifyAll() { return Simple({0x07}, 1, false); }
int ReadAll() { return Simple({0x09}, 1, false); }
int BlankCheckAll() { return Simple({0x0B}, 1, false); }
int Auto() { return Simple({0x0E}, 1, false); }
int LockAll() { return Simple({0x0F}, 1, false); }
// Sends the same code as Erase with the operands left at zero, so its eight bytes equal those of
// Erase with data type 0.
int EraseAll() { return Simple({CodeOf(Op::Erase)}, 1, false); }
int RC_Calibration() { return EraseAll(); }

int GetWriterVersion(uint16_t* version) {
    uint8_t ack[8];
    if (int r = writerwire::Query(M().current, 4, ack)) return r;
    // The version arrives low byte first: 05 01 reads as 0x0105. A null pointer is allowed and
    // drops the value.
    if (version) *version = uint16_t(ack[0] | ack[1] << 8);
    return kOk;
}

int GetRomFlag(uint8_t* flags) {
    uint8_t ack[8];
    if (int r = writerwire::Query(M().current, 5, ack)) return r;
    if (flags) *flags = ack[0];
    return kOk;
}

// One exchange without a poll: the adapter's eight bytes are handed over as they are, and a busy
// byte among them still counts as success. On failure the caller's buffer is left alone.
int GetWriterStatus(uint8_t status[8]) {
    const uint8_t cmd[8] = {CodeOf(Op::Status)};
    uint8_t ack[8];
    if (int r = writerwire::Exchange(M().current, cmd, 100, ack)) return r;
    if (status) std::memcpy(status, ack, 8);
    return kOk;
}

int CheckDevice(uint16_t* deviceType) { return writerwire::CheckDevice(M().current, deviceType, M().pollDeadlineMs); }

int ZezeVeduReset(uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t cmd[8] = {0x14, a, b, c};
    // The status poll that follows decides the result, whatever the send gave.
    hidlink::QX_SetUSBCmd(M().current, 8, cmd);
    return Poll(M().current, 1, 0);
}

int TestMachine(uint8_t, uint8_t start) { return Simple({0x13, start}, 10, false); }

int WriteIC(uint8_t dataType, uint32_t offset, uint16_t size, uint8_t icData, const uint8_t* block64) {
    return writerwire::WriteIC(M().current, dataType, offset, size, icData, block64, M().pollDeadlineMs);
}

int SetPower(uint8_t, uint8_t, uint16_t value) { return Simple({0x12, uint8_t(value), uint8_t(value >> 8)}, 10, true); }
int SetTagerPower() { return Simple({0x04}, 10, true); }
int LockChip(uint8_t a, uint8_t b) { return Simple({CodeOf(Op::Lock), a, b}, 10, true); }
int SetIO(uint8_t, uint8_t value) { return Simple({0x15, 1, value}, 10, true); }
int SetI2C(uint8_t, uint8_t value) { return Simple({0x15, 3, value}, 10, true); }
int SetRAM(uint8_t, uint16_t address, uint8_t count, const uint8_t* data) {
    uint8_t cmd[8];
    // Both refusals come before anything is sent: no current handle, or arguments from which
    // RamCommand cannot build a command.
    if (!M().current || !writerwire::RamCommand(address, count, data, cmd)) return kNoAnswer;
    return Command(M().current, cmd, 10);
}
int GetPower(uint8_t, uint8_t powerType, uint8_t* buffer64) { return Get(0, powerType, 0, buffer64); }
int GetRAM(uint8_t, uint16_t address, uint8_t count, uint8_t* buffer64) {
    return Get(2, uint8_t(address), writerwire::RamCountByte(address, count), buffer64);
}
int GetIO(uint8_t, uint8_t* value) {
    // Starts as zeros because the first byte is handed to the caller even when the read fails; the
    // result has to be checked before the value is used.
    uint8_t b[64] = {};
    int r = Get(1, 0, 0, b);
    if (value) *value = b[0];
    return r;
}
int GetCheckIC(uint8_t, uint8_t* buffer64) { return Get(3, 0, 0, buffer64); }
int GetI2C(uint8_t, uint8_t* buffer64) { return Get(4, 0, 0, buffer64); }
int GetSpi(uint8_t, uint8_t* buffer64) { return Get(5, 0, 0, buffer64); }
int GetFlashID(uint8_t, uint8_t* buffer64) { return Get(6, 0, 0, buffer64); }

uint32_t Temperature_Calibration() { return uint32_t(Simple({CodeOf(Op::Temperature)}, 10, true)); }

// Kinds other than 1 and 2 share the last command, which sends zeros for the two operands that
// vary.
int PowerOnOff_Voice(int kind, int) {
    if (kind == 1) return Simple({0x20, 0x00, 0x05, 0x03}, 10, true);
    if (kind == 2) return Simple({0x20, 0x03, 0x03, 0x03}, 10, true);
    return Simple({0x20, 0x00, 0x00, 0x03}, 10, true);
}

uint32_t SetVoiceVolume() { return uint32_t(Simple({0x23}, 10, true)); }

// The buffer serves both ways: its first two bytes are the operands, and the adapter's answer then
// overwrites all eight.
int GetVoiceID(uint8_t buffer[8]) {
    HidHandle h = M().current;
    if (!buffer) return kNoAnswer;
    const uint8_t code = CodeOf(Op::VoiceId);
    const uint8_t cmd[8] = {code, buffer[0], buffer[1]};
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    // Cleared only after the operands were copied into the command. If the send fails, the
    // caller's bytes are still there.
    std::memset(buffer, 0, 8);
    if (!hidlink::QX_GetUSBAck(h, 8, buffer)) return kNoAnswer;
    // The answer must start with the complement of the command code. The cast is needed because ~
    // works on int: for code 0x22 it leaves 0xDD to compare with the byte.
    return buffer[0] == uint8_t(~code) ? kOk : kNoAnswer;
}

// A failed start is reported as 254 whatever its cause, while the status of the completed command
// is passed on.
int VerifyBLOK() {
    HidHandle h = M().current;
    if (!h) return kNoAnswer;
    const uint8_t cmd[8] = {0x17};
    if (FwStart(h, cmd)) return kNoAnswer;
    return FwComplete(h);
}

uint32_t GetHwId(uint8_t* id) {
    HidHandle h = M().current;
    if (!h || !id) return kNoAnswer;
    const uint8_t cmd[8] = {0x30};
    if (!hidlink::QX_SetUSBCmd(h, 8, cmd)) return kNoAnswer;
    uint8_t ack[8] = {};
    // 0xCF is the complement of the command code 0x30. The id is written only after this check, so
    // a failure leaves it unchanged.
    if (!hidlink::QX_GetUSBAck(h, 8, ack) || ack[0] != 0xCF) return kNoAnswer;
    *id = ack[1];
    return kOk;
}

uint32_t GetDeviceInfo(uint8_t info[8]) { return writerwire::GetDeviceInfo(M().current, info); }

uint32_t EraseFWPage(uint32_t page) {
    HidHandle h = M().current;
    if (!h) return kNoAnswer;
    // The page number travels as one byte, so the pages it can name are 0 to 255.
    const uint8_t cmd[8] = {0x32, uint8_t(page)};
    if (FwStart(h, cmd)) return kNoAnswer;
    return uint32_t(FwComplete(h));
}

uint32_t WriteFW(uint32_t address, uint32_t length, const uint8_t* data) {
    return writerwire::WriteFW(M().current, address, length, data);
}

uint32_t ReadFW(uint32_t address, uint32_t length, uint8_t* data) {
    return writerwire::ReadFW(M().current, address, length, data);
}

uint32_t WriteSignature(uint32_t first, uint32_t second) {
    return writerwire::WriteSignature(M().current, first, second);
}

bool ParseInterfaceId(const std::string& text, InterfaceId* out) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept, so a doubled or trailing dash changes the number of fields or fails
    // in HexField instead of being skipped.
    for (size_t dash; (dash = text.find('-', start)) != std::string::npos; start = dash + 1)
        fields.push_back(text.substr(start, dash - start));
    fields.push_back(text.substr(start));
    if (fields.size() != 11) return false;
    // Filled first and copied out at the end, so that text failing at a late field leaves the
    // caller's value untouched.
    InterfaceId id;
    uint32_t v = 0;
    if (!HexField(fields[0], 8, &id.data1)) return false;
    if (!HexField(fields[1], 4, &v)) return false;
    id.data2 = uint16_t(v);
    if (!HexField(fields[2], 4, &v)) return false;
    id.data3 = uint16_t(v);
    for (int i = 0; i < 8; ++i) {
        if (!HexField(fields[size_t(3 + i)], 2, &v)) return false;
        id.data4[i] = uint8_t(v);
    }
    *out = id;
    return true;
}

int EnumWinUSBDev(uint16_t vendorId, uint16_t productId, const char* interfaceId) {
    Module& m = M();
    // exchange sets the flag and gives its old value in one step, so of two callers at once just
    // one goes on. The other leaves before touching the pipes.
    if (m.searching.exchange(true)) return 0;
    // The old pipes are closed before the new search, so after a failed one no pipes are open,
    // even if some were before.
    m.bulk.reset();
    InterfaceId id;
    // The identifier names the adapter model's interface; libusb reaches the pipes by the ids.
    if (interfaceId && ParseInterfaceId(interfaceId, &id)) m.bulk = plat::OpenBulk(vendorId, productId);
    const int found = m.bulk ? 1 : 0;
    m.searching = false;
    return found;
}

// Later bulk transfers with data then give 254 and progress -1 until EnumWinUSBDev opens the pipes
// again. Transfers over HID are not affected.
void FreeWinUSBDev() { M().bulk.reset(); }

} // namespace burncmdlink
