#include "manager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

namespace probeflash {

namespace {

constexpr size_t kMessageChars = 2000;
constexpr int32_t kForever = -1;
// Every HID command waits this long before it goes out: the bootloader needs the gap.
constexpr auto kCommandPause = std::chrono::milliseconds(100);

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Holds iceport's adapter lock for a probe; released on every path.
class Held {
public:
    Held(IcePort& ice) : ice_(ice), held_(ice.lock(kForever) != 0) {}
    ~Held() { Release(); }
    bool held() const { return held_; }
    // The result of the release; true when nothing was held.
    bool Release() {
        if (!held_) return true;
        held_ = false;
        return ice_.unlock() != 0;
    }

private:
    IcePort& ice_;
    bool held_;
};

} // namespace

// ---------------------------------------------------------------- transport

bool CUsbFile::Close() {
    if (!link_) return false;
    if (!borrowed_) ice_.closeLink(link_);
    link_ = nullptr;
    return true;
}

bool CUsbFile::SendCommand(const uint8_t* command, size_t n) {
    if (!link_) return false;
    uint8_t report[8] = {};
    std::memcpy(report, command, std::min<size_t>(n, 8));
    std::this_thread::sleep_for(kCommandPause);
    return ice_.transfer(link_, 0, report, 8) != 0;
}

bool CUsbFile::ReadReply(uint8_t* buffer, size_t n) {
    if (!link_) return false;
    uint8_t report[8] = {};
    if (!ice_.transfer(link_, 1, report, 8)) return false;
    std::memcpy(buffer, report, std::min<size_t>(n, 8));
    return true;
}

bool CFWIAP::ConnectByIds(uint16_t vendor, uint16_t product) {
    file_.reset();
    void* link = ice_.openLink(vendor, product);
    if (link) file_ = std::make_unique<CUsbFile>(ice_, link, false);
    return file_ != nullptr;
}

void CFWIAP::AttachHandle(void* handle) {
    file_.reset();
    if (handle) file_ = std::make_unique<CUsbFile>(ice_, handle, true);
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

int32_t Manager::GetCurrentConnect(int32_t* index) {
    if (index) *index = -2;
    message_.clear();
    Held lock(ice_);
    if (!lock.held()) {
        SetError(8, 0);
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

} // namespace probeflash
