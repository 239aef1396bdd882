#include "manager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "fwimage.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace probeflash {

namespace {

constexpr size_t kMessageChars = 2000;
constexpr int32_t kForever = -1;
// How long a stoppable wait for the lock waits between its looks at the stop.
constexpr int32_t kLockStepMs = 50;
constexpr size_t kUnit = 64;
constexpr int kReadyPolls = 50, kReconnectTries = 100;

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Holds iceport's adapter lock for a probe; released on every path.
class Held {
public:
    explicit Held(IcePort& ice) : ice_(ice), held_(ice.lock(kForever) != 0) {}
    // Waits in steps, asking `stop` between them; an empty one waits without limit.
    Held(IcePort& ice, const std::function<bool()>& stop) : ice_(ice), held_(false) {
        if (!stop) {
            held_ = ice.lock(kForever) != 0;
            return;
        }
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            if ((held_ = ice.lock(kLockStepMs) != 0)) break;
            // A refusal that comes before the step is up is no time-out: there is no lock to wait for.
            if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kLockStepMs / 2)) break;
            if (stop()) {
                stopped_ = true;
                break;
            }
        }
    }
    ~Held() { Release(); }
    bool held() const { return held_; }
    bool stopped() const { return stopped_; }
    // The result of the release; true when nothing was held.
    bool Release() {
        if (!held_) return true;
        held_ = false;
        return ice_.unlock() != 0;
    }

private:
    IcePort& ice_;
    bool held_;
    bool stopped_ = false;
};

} // namespace

// ---------------------------------------------------------------- transport

// ---- HID

bool CHidFile::Open(uint16_t vendor, uint16_t product) {
    vendor_ = vendor;
    product_ = product;
    return Reopen();
}

bool CHidFile::Reopen() {
    Close();
    borrowed_ = false;
    if (!ice_.openLinks) return false;
    // The first device of the ids whose reports carry 64 bytes; the others are let go.
    for (void* link : ice_.openLinks(vendor_, product_)) {
        uint16_t v = 0, p = 0, in = 0, out = 0;
        const bool fits = !link_ && ice_.linkInfo && ice_.linkInfo(link, &v, &p, &in, &out) && v == vendor_ &&
                          p == product_ && in == kReportLength && out == kReportLength;
        if (fits) {
            link_ = link;
            inputLength_ = in;
            outputLength_ = out;
        } else {
            ice_.closeLink(link);
        }
    }
    return link_ != nullptr;
}

bool CHidFile::Close() {
    if (!link_) return false;
    if (!borrowed_) ice_.closeLink(link_);
    link_ = nullptr;
    return true;
}

bool CHidFile::SendCommand(const uint8_t* command, size_t n) {
    if (!link_) return false;
    uint8_t report[8] = {};
    std::memcpy(report, command, std::min<size_t>(n, 8));
    if (commandPause.count() > 0) std::this_thread::sleep_for(commandPause);
    return ice_.transfer(link_, 0, report, 8) != 0;
}

bool CHidFile::ReadReply(uint8_t* buffer, size_t n) {
    if (!link_) return false;
    uint8_t report[8] = {};
    if (!ice_.transfer(link_, 1, report, 8)) return false;
    std::memcpy(buffer, report, std::min<size_t>(n, 8));
    return true;
}

bool CHidFile::WriteData(const uint8_t* data, size_t n) {
    if (!link_) return false;
    for (size_t at = 0; at < n; at += kUnit) {
        uint8_t unit[kUnit];
        const size_t part = std::min(kUnit, n - at);
        std::memcpy(unit, data + at, part);
        if (!ice_.transfer(link_, 2, unit, int32_t(part))) return false;
    }
    return true;
}

bool CHidFile::ReadData(uint8_t* data, size_t n) {
    if (!link_) return false;
    for (size_t at = 0; at < n; at += kUnit) {
        uint8_t unit[kUnit] = {};
        const size_t part = std::min(kUnit, n - at);
        if (!ice_.transfer(link_, 7, unit, int32_t(part))) return false;
        std::memcpy(data + at, unit, part);
    }
    return true;
}

// ---- the bulk interface

bool CWinusbFile::Open(uint16_t vendor, uint16_t product) {
    Close();
    vendor_ = vendor;
    product_ = product;
    link_ = ice_.openBulk ? ice_.openBulk(vendor, product) : nullptr;
    return link_ != nullptr;
}

bool CWinusbFile::Close() {
    if (!link_) return false;
    ice_.closeLink(link_);
    link_ = nullptr;
    return true;
}

bool CWinusbFile::SendCommand(const uint8_t* command, size_t n) {
    if (!link_ || !ice_.control) return false;
    uint8_t c[8] = {};
    n = std::min<size_t>(n, 8);
    std::memcpy(c, command, n);
    return ice_.control(link_, 0x40, 0x01, 0, 0, c, int32_t(n)) != 0;
}

bool CWinusbFile::ReadReply(uint8_t* buffer, size_t n) {
    if (!link_ || !ice_.control) return false;
    uint8_t r[8] = {};
    n = std::min<size_t>(n, 8);
    if (!ice_.control(link_, 0xC0, 0x02, 0, 0, r, int32_t(n))) return false;
    std::memcpy(buffer, r, n);
    return true;
}

bool CWinusbFile::WriteData(const uint8_t* data, size_t n) {
    if (!link_ || n > size_t(INT32_MAX)) return false;
    std::vector<uint8_t> block(data, data + n);
    return ice_.transfer(link_, 2, block.data(), int32_t(n)) != 0;
}

bool CWinusbFile::ReadData(uint8_t* data, size_t n) {
    if (!link_ || n > size_t(INT32_MAX)) return false;
    return ice_.transfer(link_, 3, data, int32_t(n)) != 0;
}

bool CFWIAP::ConnectByIds(uint16_t vendor, uint16_t product) {
    file_ = std::make_unique<CHidFile>(ice_);
    if (file_->Open(vendor, product)) return true;
    file_ = std::make_unique<CWinusbFile>(ice_);
    if (file_->Open(vendor, product)) return true;
    file_.reset();
    return false;
}

void CFWIAP::AttachHandle(void* handle) {
    file_.reset();
    if (handle) file_ = std::make_unique<CHidFile>(ice_, handle);
}

bool CFWIAP::GetDeviceInfo(uint16_t* a, uint16_t* b, uint16_t* signature, uint8_t* last) {
    if (!file_) return false;
    const uint8_t command[8] = {0x31};
    uint8_t r[8] = {};
    if (!file_->SendCommand(command, 8) || !file_->ReadReply(r, 8)) return false;
    if (a) *a = uint16_t(r[1] | r[2] << 8);
    if (b) *b = uint16_t(r[3] | r[4] << 8);
    if (signature) *signature = uint16_t(r[5] | r[6] << 8);
    if (last) *last = r[7];
    return true;
}

bool CFWIAP::WaitReady() {
    for (int i = 0; i < kReadyPolls; ++i) {
        uint8_t r[8] = {};
        if (!file_->ReadReply(r, 8)) return false;
        if (r[0] == 0) return true;
        if (pollPause.count() > 0) std::this_thread::sleep_for(pollPause);
    }
    return false;
}

// Sends the command (up to `tries` times until the transport takes it) and checks the reply's
// acknowledge.
bool CFWIAP::Exchange(const uint8_t* command, uint8_t ack, int tries) {
    if (!file_) return false;
    bool sent = false;
    for (int i = 0; i < tries && !sent; ++i) sent = file_->SendCommand(command, 8);
    uint8_t r[8] = {};
    return sent && file_->ReadReply(r, 8) && r[0] == ack;
}

bool CFWIAP::EraseFWPage(uint8_t page) {
    const uint8_t command[8] = {0x32, page};
    return Exchange(command, 0xCD, 8) && WaitReady();
}

bool CFWIAP::EraseFWRange(uint8_t first, uint8_t last) {
    const uint8_t command[8] = {0x36, first, last};
    return Exchange(command, 0xC9, 8) && WaitReady();
}

bool CFWIAP::Write(const uint8_t* command, uint32_t length, const uint8_t* data, const UpdateSink* sink) {
    if (!Exchange(command, 0xCC)) return false;
    const auto progress = [&](uint32_t position) {
        if (sink && sink->progress) sink->progress(position, length);
    };
    const uint32_t whole = length - length % kUnit;
    for (uint32_t at = 0; at < whole; at += kUnit) {
        progress(at);
        if (!file_->WriteData(data + at, kUnit)) return false;
    }
    if (length % kUnit) {
        progress(whole);
        if (!file_->WriteData(data + whole, length % kUnit)) return false;
    }
    const bool ready = WaitReady();
    progress(length);
    return ready;
}

bool CFWIAP::Read(const uint8_t* command, uint32_t length, uint8_t* buffer) {
    if (!Exchange(command, 0xCB)) return false;
    for (uint32_t at = 0; at < length; at += kUnit)
        if (!file_->ReadData(buffer + at, std::min<size_t>(kUnit, length - at))) return false;
    uint8_t tail[8];
    file_->ReadReply(tail, 8);
    return true;
}

namespace {
void Form16(uint8_t* c, uint8_t code, uint32_t address, uint32_t length) {
    c[0] = code;
    c[1] = uint8_t(address), c[2] = uint8_t(address >> 8);
    c[3] = uint8_t(length), c[4] = uint8_t(length >> 8);
}
void Form24(uint8_t* c, uint8_t code, uint32_t address, uint32_t length) {
    c[0] = code;
    c[1] = uint8_t(address), c[2] = uint8_t(address >> 8), c[3] = uint8_t(address >> 16);
    c[4] = uint8_t(length), c[5] = uint8_t(length >> 8), c[6] = uint8_t(length >> 16);
}
} // namespace

// The data phase moves what the command's length field says, so a wider length is cut alike.
bool CFWIAP::WriteFW16(uint32_t address, uint32_t length, const uint8_t* data, const UpdateSink* sink) {
    uint8_t c[8] = {};
    Form16(c, 0x33, address, length);
    return Write(c, length & 0xFFFF, data, sink);
}

bool CFWIAP::WriteFW24(uint32_t address, uint32_t length, const uint8_t* data, const UpdateSink* sink) {
    uint8_t c[8] = {};
    Form24(c, 0x33, address, length);
    return Write(c, length & 0xFFFFFF, data, sink);
}

bool CFWIAP::ReadFW16(uint32_t address, uint32_t length, uint8_t* buffer) {
    uint8_t c[8] = {};
    Form16(c, 0x34, address, length);
    return Read(c, length & 0xFFFF, buffer);
}

bool CFWIAP::ReadFW24(uint32_t address, uint32_t length, uint8_t* buffer) {
    uint8_t c[8] = {};
    Form24(c, 0x34, address, length);
    return Read(c, length & 0xFFFFFF, buffer);
}

bool CFWIAP::WriteSignature() {
    const uint8_t command[8] = {0x35, 0x3D, 0xC2};
    return Exchange(command, 0xCA) && WaitReady();
}

// ---------------------------------------------------------------- errors and language

std::string ErrorKey(uint32_t code, uint8_t category) {
    static const char* const kFunction[] = {"",         "FUN_ERR0", "FUN_ERR8", "FUN_ERR1", "FUN_ERR2", "FUN_ERR3",
                                            "FUN_ERR4", "FUN_ERR5", "FUN_ERR6", "FUN_ERR7", "FUN_SUCESS"};
    static const char* const kUpdate[] = {"IAP_OK",         "IAP_ERR_NODEVICE", "IAP_ERR_OPENFILE",
                                          "IAP_ERR_GETINFO", "IAP_ERR_ERASESIG", "IAP_ERR_ERASE",
                                          "IAP_ERR_DOWNLOAD", "IAP_ERR_UPLOAD",  "IAP_ERR_VERIFY",
                                          "IAP_ERR_WRITESIG", "IAP_ERR_RECONNECT", "IAPERR_CANNOTFINDDEVICEININI"};
    if (category == 0 && code < std::size(kFunction)) return kFunction[code];
    if (category == 2 && (code == 0 || code == 1)) return code == 0 ? "TAPBRIDGE_ERR0" : "TAPBRIDGE_ERR1";
    if (category == 2 && code == 5) return "TAPBRIDGE_ERR2";
    if (category == 4 && code < std::size(kUpdate)) return kUpdate[code];
    return plat::StrPrintf("Error Code:%d", int32_t(code));
}

void Manager::SetLang(int32_t codePage) {
    codePage_ = codePage;
    section_ = codePage == 936 ? "Simplified Chinese" : codePage == 950 ? "Traditional Chinese" : "English";
}

std::string Manager::Text(const std::string& key) const {
    if (key.empty()) return {};
    std::string k = key;
    ReplaceAll(k, "\n", "#n");
    std::string text = plat::ini::GetString(iniPath_, section_, k, k, kMessageChars);
    ReplaceAll(text, "#n", "\n");
    return text;
}

void Manager::SetError(uint32_t code, uint8_t category) {
    error_ = {code, category};
    message_ = Text(ErrorKey(code, category));
    if (showMsg_ && !message_.empty()) {
        if (box)
            box(message_);
        else
            plat::MessageBox(message_, "probeflash", plat::MB_OK);
    }
}

bool Manager::Start(const std::string& iniPath, IcePort ice) {
    iniPath_ = iniPath;
    ice_ = std::move(ice);
    if (!plat::FileExists(iniPath)) return false;
    plat::IniFile ini;
    if (!ini.Load(iniPath)) return false;
    if (table_.Read(ini) != AdapterTable::ReadResult::Ok) {
        SetError(5, 2);
        return false;
    }
    if (const auto pid = ini.Find("IAP", "RangeErasePID")) rangeEraseBootloader = HexId(*pid);
    return true;
}

// ---------------------------------------------------------------- probing

bool Manager::OpenShared(uint16_t vendor, uint16_t product, CFWIAP& iap, int32_t ms) {
    void* handle = nullptr;
    if (!ice_.open(vendor, product, &handle, ms)) return false;
    iap.AttachHandle(handle);
    return true;
}

Manager::Answer Manager::Ask(CFWIAP& iap) {
    uint16_t signature = 0;
    if (!iap.GetDeviceInfo(nullptr, nullptr, &signature, nullptr)) return Answer::None;
    return signature == kApplicationSignature ? Answer::Application : Answer::Bootloader;
}

int32_t Manager::GetCurrentConnect(int32_t* index, const std::function<bool()>& stop) {
    if (index) *index = -2;
    message_.clear();
    Held lock(ice_, stop);
    if (!lock.held()) {
        if (!lock.stopped()) SetError(8, 0);
        return 0;
    }
    int32_t found = -2;
    const auto& apps = table_.Applications();
    for (size_t i = 0; i < apps.size(); ++i) {
        CFWIAP iap(ice_);
        if (!OpenShared(apps[i].vendor, apps[i].product, iap)) continue;
        const Answer answer = Ask(iap);
        if (answer != Answer::None) {
            found = answer == Answer::Application ? int32_t(i) : -1;
            ice_.close(kForever);
        }
        break;
    }
    if (!lock.Release()) {
        SetError(8, 0);
        return 0;
    }
    if (index) *index = found;
    return 1;
}

std::string Manager::GetCurrentConnectName() {
    int32_t index = -2;
    if (!GetCurrentConnect(&index)) return {};
    if (index == -2) return "None";
    if (index == -1) return "Bootloader";
    return table_.Applications()[size_t(index)].name;
}

std::string Manager::GetCurrentConnectName2(uint16_t product, uint16_t vendor) {
    const TapbridgeId* e = table_.Application(product, vendor);
    if (!e) return "None";
    const std::string name = e->name;  // IsBootloader leaves the table alone, but keep a copy
    return IsBootloader(product, vendor) == 1 ? "Bootloader" : name;
}

int32_t Manager::ProductMatch(uint16_t vendor, uint16_t product, int32_t* present) {
    for (const TapbridgeId& e : table_.Applications()) {
        CFWIAP iap(ice_);
        if (!iap.ConnectByIds(e.vendor, e.product)) continue;
        if (present) *present = 1;
        const Answer answer = Ask(iap);
        if (answer == Answer::None) {
            SetError(3, 4);
            return 0;
        }
        return answer == Answer::Application && e.Is(product, vendor) ? 1 : 0;
    }
    if (present) *present = 0;
    SetError(1, 0);
    return 0;
}

int32_t Manager::ProductMatch2(uint16_t* vendorOut, uint16_t* productOut, const uint16_t* ids, size_t count) {
    auto found = [&](uint16_t vendor, uint16_t product) {
        CFWIAP iap(ice_);
        if (!iap.ConnectByIds(vendor, product)) return false;
        if (vendorOut) *vendorOut = vendor;
        if (productOut) *productOut = product;
        return true;
    };
    if (!ids) count = 0;
    for (size_t i = 0; i < count; ++i)
        if (found(makerVendor, ids[i])) return 1;
    for (const TapbridgeId& e : table_.Applications()) {
        if (std::find(ids, ids + count, e.product) != ids + count) continue;
        if (found(e.vendor, e.product)) return 1;
    }
    if (vendorOut) *vendorOut = 0;
    if (productOut) *productOut = 0;
    return 0;
}

int32_t Manager::Is32Bit() {
    for (const TapbridgeId& e : table_.Applications()) {
        void* handle = nullptr;
        if (!ice_.open(e.vendor, e.product, &handle, unlockedOpenMs)) continue;
        return e.kind >= 1 && e.kind <= 4 ? 1 : 0;
    }
    return 0;
}

int Manager::TypeProbe() {
    const auto selected = [this](const TapbridgeId& e) {
        return e.Is(table_.SelectedProduct(), table_.SelectedVendor());
    };
    // The boot-loader ids first, then the applications': the first that opens answers.
    for (const std::vector<TapbridgeId>* list : {&table_.Bootloaders(), &table_.Applications()})
        for (const TapbridgeId& e : *list) {
            CFWIAP iap(ice_);
            if (!OpenShared(e.vendor, e.product, iap)) continue;
            const Answer answer = Ask(iap);
            if (answer == Answer::None) return 1;
            if (answer == Answer::Bootloader) return 2;
            return selected(e) ? 3 : 4;
        }
    return 0;
}

int32_t Manager::GetTapbridgeType(uint16_t* state) {
    message_.clear();
    Held lock(ice_);
    if (!lock.held()) {
        SetError(8, 0);
        return 0;
    }
    const int s = TypeProbe();
    lock.Release();
    if (state) *state = uint16_t(s);
    if (s < 2) {
        SetError(uint32_t(s), 2);
        return 0;
    }
    return 1;
}

int32_t Manager::IsBootloader(uint16_t product, uint16_t vendor) {
    message_.clear();
    Held lock(ice_);
    if (!table_.Bootloader(product, vendor)) return 0;
    CFWIAP iap(ice_);
    if (!OpenShared(vendor, product, iap)) return 0;
    const Answer answer = Ask(iap);
    if (answer == Answer::None) SetError(3, 4);
    if (closeFlag_) ice_.close(kForever);
    return answer == Answer::Bootloader ? 1 : 0;
}

int32_t Manager::IsInBootloader() {
    message_.clear();
    Held lock(ice_);
    int32_t result = 0;
    for (const TapbridgeId& e : table_.Bootloaders()) {
        CFWIAP iap(ice_);
        if (!OpenShared(e.vendor, e.product, iap)) continue;
        const Answer answer = Ask(iap);
        if (answer == Answer::None) SetError(3, 4);
        result = answer == Answer::Bootloader ? 1 : 0;
        break;
    }
    ice_.close(kForever);
    return result;
}

// ---------------------------------------------------------------- firmware update

namespace {

struct Routine {
    uint32_t first, last;
    uint8_t fill;
    uint8_t eraseFirst, eraseLast, signaturePage;
    bool wide;        // the 24-bit command forms
    bool wholeWindow; // writes the whole window whatever the image's length
};

// By adapter kind; kind 5 has none.
const Routine* RoutineOf(int32_t kind) {
    static const Routine kRoutines[] = {
        {0x1200, 0xF9FD, 0x00, 9, 124, 124, false, true},
        {0x2800, 0x1DFFF, 0xFF, 10, 119, 119, true, false},
        {0x2800, 0x1DDFF, 0xFF, 20, 238, 238, true, false},
        {0x2800, 0x3EFFF, 0xFF, 10, 251, 252, true, false},
        {0x2800, 0x3EFFF, 0xFF, 10, 251, 252, true, false},
    };
    return kind >= 0 && kind < int32_t(std::size(kRoutines)) ? &kRoutines[kind] : nullptr;
}

const char* const kStatusKeys[] = {"",
                                   "IAP_ERR_OPENFILE",
                                   "IAP_ERR_NODEVICE",
                                   "IAP_ERR_GETINFO",
                                   "IAP_ERR_ERASESIG",
                                   "IAP_PRO_ERASE",
                                   "IAP_ERR_ERASE",
                                   "IAP_PRO_DOWNLOADING",
                                   "IAP_ERR_DOWNLOAD",
                                   "IAP_ERR_UPLOAD",
                                   "IAP_ERR_VERIFY",
                                   "IAP_ERR_WRITESIG",
                                   "IAP_OK",
                                   "IAPERR_CANNOTFINDDEVICEININI"};

} // namespace

std::string Manager::StatusText(uint32_t index) const {
    return index < std::size(kStatusKeys) ? Text(kStatusKeys[index]) : std::string();
}

void Manager::Status(const UpdateSink& sink, uint32_t index) {
    if (sink.status) sink.status(index, StatusText(index));
}

int32_t Manager::Fail(const UpdateSink& sink, uint32_t status, int32_t code) {
    Status(sink, status);
    SetError(uint32_t(code), 4);
    return code;
}

void Manager::EraseSignaturePage(CFWIAP& iap, int32_t kind) {
    const Routine* r = RoutineOf(kind);
    if (!r) {
        // Shown whatever the message-box setting: the table names a kind this manager cannot update.
        const std::string text = plat::StrPrintf("Type:%d", kind);
        if (box)
            box(text);
        else
            plat::MessageBox(text, "probeflash", plat::MB_OK);
        return;
    }
    iap.EraseFWPage(r->signaturePage);  // the reconnection tells whether it took
}

bool Manager::Reconnect(CFWIAP& iap, const std::vector<TapbridgeId>& entries) {
    for (int i = 0; i < kReconnectTries; ++i) {
        std::this_thread::sleep_for(reconnectPause);
        bool opened = false;
        for (const TapbridgeId& e : entries)
            if (OpenShared(e.vendor, e.product, iap)) {
                opened = true;
                break;
            }
        if (!opened) {
            iap.Drop();
            continue;
        }
        if (iap.GetDeviceInfo(nullptr, nullptr, nullptr, nullptr)) return true;
        std::this_thread::sleep_for(reconnectRetry);
        iap.Drop();
        ice_.close(kForever);
    }
    return false;
}

int32_t Manager::RunRoutine(CFWIAP& iap, int32_t kind, const std::string& path, const UpdateSink& sink) {
    const Routine* r = RoutineOf(kind);
    if (!r) return 1;
    const size_t size = size_t(r->last - r->first + 1);
    std::vector<uint8_t> image(size, r->fill), back(size, 0);
    size_t length = 0;
    const std::string file =
        !path.empty() && path.find_first_of("/\\") == std::string::npos ? plat::JoinPath(imageFolder, path) : path;
    if (!LoadFirmwareImageOrEncoded(file, image.data(), size, &length, r->first, r->last)) return Fail(sink, 1, 2);
    length = std::min(length, size);
    // An image with no byte in the window would leave the adapter erased and then signed as if it
    // held firmware: refused before anything is erased.
    if (length == 0) return Fail(sink, 1, 2);
    const uint32_t count = uint32_t(r->wholeWindow ? size : length);

    Status(sink, 5);
    const auto progress = [&](uint32_t position, uint32_t range) {
        if (sink.progress) sink.progress(position, range);
    };
    bool erased = true;
    const auto pageByPage = [&](uint32_t range) {
        for (uint32_t page = r->eraseFirst; page <= r->eraseLast && erased; ++page) {
            progress(page, range);
            erased = iap.EraseFWPage(uint8_t(page));
        }
    };
    if (kind == 3 || kind == 4) {
        progress(r->eraseFirst, uint32_t(r->eraseLast - r->eraseFirst));
        erased = iap.EraseFWRange(r->eraseFirst, r->eraseLast);
        progress(r->eraseLast, uint32_t(r->eraseLast - r->eraseFirst));
    } else if (kind == 0) {
        bool range = false;
        for (const TapbridgeId& e : table_.Bootloaders())
            if (OpenShared(e.vendor, e.product, iap)) {
                range = e.vendor == makerVendor && e.product == rangeEraseBootloader && rangeEraseBootloader != 0;
                break;
            }
        if (range)
            erased = iap.EraseFWRange(r->eraseFirst, r->eraseLast);
        else
            pageByPage(uint32_t(r->eraseLast - r->eraseFirst));
    } else {
        pageByPage(uint32_t(r->eraseLast - r->eraseFirst));
    }
    if (!erased) return Fail(sink, 6, 5);

    Status(sink, 7);
    const bool written = r->wide ? iap.WriteFW24(r->first, count, image.data(), &sink)
                                 : iap.WriteFW16(r->first, count, image.data(), &sink);
    if (!written) return Fail(sink, 8, 6);
    const bool read = r->wide ? iap.ReadFW24(r->first, count, back.data()) : iap.ReadFW16(r->first, count, back.data());
    if (!read) return Fail(sink, 9, 7);
    if (std::memcmp(image.data(), back.data(), count) != 0) return Fail(sink, 10, 8);
    if (!iap.WriteSignature()) return Fail(sink, 11, 9);
    return Fail(sink, 12, 0);
}

int32_t Manager::UpdateSession(const std::function<int32_t(CFWIAP&)>& body) {
    message_.clear();
    Held lock(ice_);
    if (!lock.held()) {
        SetError(8, 0);
        return 1;
    }
    CFWIAP iap(ice_);
    const int32_t result = body(iap);
    iap.Drop();
    ice_.close(kForever);
    return result;
}

int32_t Manager::UpdateFW2(uint16_t product, uint16_t vendor, const std::string& path, const UpdateSink& sink) {
    return UpdateSession([&](CFWIAP& iap) -> int32_t {
        const TapbridgeId* found = table_.Application(product, vendor);
        if (!found) return Fail(sink, 13, 11);
        const TapbridgeId entry = *found;
        if (!OpenShared(vendor, product, iap)) return Fail(sink, 2, 10);
        uint16_t signature = 0;
        if (!iap.GetDeviceInfo(nullptr, nullptr, &signature, nullptr)) return Fail(sink, 3, 3);
        if (signature == kApplicationSignature) {
            EraseSignaturePage(iap, entry.kind);
            iap.Drop();
            ice_.close(kForever);
            std::vector<TapbridgeId> boot;
            const auto& all = table_.Bootloaders();
            if (entry.index >= 0 && size_t(entry.index) < all.size()) boot.push_back(all[size_t(entry.index)]);
            if (!Reconnect(iap, boot)) return Fail(sink, 2, 10);
        }
        return RunRoutine(iap, entry.kind, path, sink);
    });
}

int32_t Manager::UpdateFW(const std::string& path, const UpdateSink& sink) {
    return UpdateSession([&](CFWIAP& iap) -> int32_t {
        for (const TapbridgeId& e : table_.Bootloaders()) {
            if (!OpenShared(e.vendor, e.product, iap)) continue;
            uint16_t signature = 0;
            if (!iap.GetDeviceInfo(nullptr, nullptr, &signature, nullptr)) return Fail(sink, 3, 3);
            if (signature != kApplicationSignature) return RunRoutine(iap, e.kind, path, sink);
            // The application answers under these ids: let go of them for the application's.
            iap.Drop();
            ice_.close(kForever);
            break;
        }
        const TapbridgeId* app = nullptr;
        for (const TapbridgeId& e : table_.Applications())
            if (OpenShared(e.vendor, e.product, iap)) {
                app = &e;
                break;
            }
        if (!app) return 1;
        const TapbridgeId entry = *app;
        if (entry.Is(table_.SelectedProduct(), table_.SelectedVendor())) {
            uint16_t signature = 0;
            if (!iap.GetDeviceInfo(nullptr, nullptr, &signature, nullptr)) return Fail(sink, 3, 3);
            if (signature != kApplicationSignature) return RunRoutine(iap, entry.kind, path, sink);
        }
        EraseSignaturePage(iap, entry.kind);
        iap.Drop();
        ice_.close(kForever);
        if (!Reconnect(iap, table_.Bootloaders())) return Fail(sink, 2, 10);
        return RunRoutine(iap, entry.kind, path, sink);
    });
}

} // namespace probeflash
