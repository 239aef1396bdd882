// The adapter manager: the adapter table, the last error with its message in the chosen language,
// and the probes that tell which adapter is attached and whether it waits in its bootloader. It
// reaches the adapter only through iceport: the shared connection under iceport's cross-process
// lock, or a private link that iceport opens for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "table.h"

namespace probeflash {

// What the manager uses of iceport: the lock and the shared connection, and private links on
// devices of the manager's own (HID devices, or a device's bulk interface).
struct IcePort {
    std::function<int32_t(int32_t ms)> lock;
    std::function<int32_t()> unlock;
    std::function<int32_t(uint16_t vendor, uint16_t product, void** handle, int32_t ms)> open;
    std::function<int32_t(int32_t ms)> close;
    // Every HID device with those ids that opens, in the order the system lists them.
    std::function<std::vector<void*>(uint16_t vendor, uint16_t product)> openLinks;
    std::function<void*(uint16_t vendor, uint16_t product)> openBulk;
    // A HID link's ids and report lengths; false when it has none to tell.
    std::function<bool(void* link, uint16_t* vendor, uint16_t* product, uint16_t* input, uint16_t* output)> linkInfo;
    std::function<int32_t(void* link)> closeLink;
    // op: 0 set feature, 1 get feature, 2 write data, 3 read data, 7 read data with each report
    // waited for up to 2.5 s, the calling thread's window messages handled meanwhile.
    std::function<int32_t(void* link, int32_t op, uint8_t* data, int32_t length)> transfer;
    // A control transfer on a bulk link's device.
    std::function<int32_t(void* link, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                          uint8_t* data, int32_t length)>
        control;
};

// The transport of the bootloader command set: 8-byte commands and replies, data in units of 64
// bytes. It opens a device of its own by the ids, or wraps iceport's shared handle, which it then
// borrows and never closes.
class CUsbFile {
public:
    explicit CUsbFile(IcePort& ice) : ice_(ice) {}
    virtual ~CUsbFile() = default;
    CUsbFile(const CUsbFile&) = delete;
    CUsbFile& operator=(const CUsbFile&) = delete;
    // 1 opened, 0 not found.
    virtual bool Open(uint16_t vendor, uint16_t product) = 0;
    virtual bool Reopen() = 0;
    // True when a handle was held.
    virtual bool Close() = 0;
    virtual bool ReadData(uint8_t* data, size_t n) = 0;
    virtual bool WriteData(const uint8_t* data, size_t n) = 0;
    // Up to 8 bytes each.
    virtual bool SendCommand(const uint8_t* command, size_t n) = 0;
    virtual bool ReadReply(uint8_t* buffer, size_t n) = 0;
    bool Borrowed() const { return borrowed_; }
    // The pause before each HID command; the bootloader needs it on a real adapter.
    static inline std::chrono::milliseconds commandPause{100};

protected:
    IcePort& ice_;
    uint16_t vendor_ = 0, product_ = 0;
    void* link_ = nullptr;
    bool borrowed_ = false;
};

// Over HID: commands and replies as 8-byte feature reports, data in 64-byte reports. A device is
// taken only with 65-byte input and output reports (64 bytes behind the report id).
class CHidFile : public CUsbFile {
public:
    explicit CHidFile(IcePort& ice) : CUsbFile(ice) {}
    // Wraps iceport's shared handle.
    CHidFile(IcePort& ice, void* shared) : CUsbFile(ice) {
        link_ = shared;
        borrowed_ = true;
    }
    ~CHidFile() override { CHidFile::Close(); }
    bool Open(uint16_t vendor, uint16_t product) override;
    bool Reopen() override;
    bool Close() override;
    bool ReadData(uint8_t* data, size_t n) override;
    bool WriteData(const uint8_t* data, size_t n) override;
    bool SendCommand(const uint8_t* command, size_t n) override;
    bool ReadReply(uint8_t* buffer, size_t n) override;
    static constexpr uint16_t kReportLength = 65;

private:
    uint16_t inputLength_ = 0, outputLength_ = 0;
};

// Over the bulk interface: commands and replies as vendor control requests (out 0x40/1, in
// 0xC0/2), data through the bulk pipes in one block each.
class CWinusbFile : public CUsbFile {
public:
    explicit CWinusbFile(IcePort& ice) : CUsbFile(ice) {}
    ~CWinusbFile() override { CWinusbFile::Close(); }
    bool Open(uint16_t vendor, uint16_t product) override;
    bool Reopen() override { return false; }  // the interface cannot be found again by itself
    bool Close() override;
    bool ReadData(uint8_t* data, size_t n) override;
    bool WriteData(const uint8_t* data, size_t n) override;
    bool SendCommand(const uint8_t* command, size_t n) override;
    bool ReadReply(uint8_t* buffer, size_t n) override;
};

inline constexpr uint16_t kApplicationSignature = 0xC23D;
inline constexpr uint32_t WM_FW_PROGRESS = 0x54C, WM_FW_STATUS = 0x54D;

// Where an update's progress (position, range) and status (index and its text) go; empty for none.
struct UpdateSink {
    std::function<void(uint32_t position, uint32_t range)> progress;
    std::function<void(uint32_t index, const std::string& text)> status;
};

class CFWIAP {
public:
    explicit CFWIAP(IcePort& ice) : ice_(ice) {}
    // Drops the transport (a borrowed handle stays open).
    void Drop() { file_.reset(); }
    // A transport of its own on the device with these ids: over HID, else the bulk interface;
    // false when neither opened.
    bool ConnectByIds(uint16_t vendor, uint16_t product);
    // The transport held, or null.
    CUsbFile* File() const { return file_.get(); }
    // Wraps iceport's shared handle; a null handle leaves no transport.
    void AttachHandle(void* handle);
    bool Connected() const { return file_ != nullptr; }
    // Command 0x31: the two words, the signature word and the last byte of the reply.
    bool GetDeviceInfo(uint16_t* a, uint16_t* b, uint16_t* signature, uint8_t* last);
    bool EraseFWPage(uint8_t page);
    bool EraseFWRange(uint8_t first, uint8_t last);
    // The 16-bit forms keep the low 16 bits of address and length, the 24-bit forms the low 24.
    bool WriteFW16(uint32_t address, uint32_t length, const uint8_t* data, const UpdateSink* sink);
    bool WriteFW24(uint32_t address, uint32_t length, const uint8_t* data, const UpdateSink* sink);
    bool ReadFW16(uint32_t address, uint32_t length, uint8_t* buffer);
    bool ReadFW24(uint32_t address, uint32_t length, uint8_t* buffer);
    bool WriteSignature();
    // How long the ready wait pauses between polls that are not yet ready.
    static inline std::chrono::milliseconds pollPause{10};

private:
    bool Exchange(const uint8_t* command, uint8_t ack, int tries = 1);
    bool WaitReady();
    bool Write(const uint8_t* command, uint32_t length, const uint8_t* data, const UpdateSink* sink);
    bool Read(const uint8_t* command, uint32_t length, uint8_t* buffer);

    IcePort& ice_;
    std::unique_ptr<CUsbFile> file_;
};

struct LastError {
    uint32_t code = 0;
    uint8_t category = 0;
};

class Manager {
public:
    // Reads the table from the file; false when it is missing or names a kind above 5 (that
    // error is set first, with its message when boxes are on).
    bool Start(const std::string& iniPath, IcePort ice);

    AdapterTable& Table() { return table_; }
    IcePort& Ice() { return ice_; }

    // --- errors and language ---
    void SetLang(int32_t codePage);
    int32_t CodePage() const { return codePage_; }
    const std::string& LanguageSection() const { return section_; }
    void ShowMsg(bool on) { showMsg_ = on; }
    void SetCloseFlag(bool on) { closeFlag_ = on; }
    bool CloseFlag() const { return closeFlag_; }
    void SetError(uint32_t code, uint8_t category);
    LastError Error() const { return error_; }
    const std::string& Message() const { return message_; }
    // The text of a message key in the current language ("#n" a line feed), the key when missing.
    std::string Text(const std::string& key) const;
    // Where message boxes go (the default shows one); tests replace it.
    std::function<void(const std::string&)> box;

    // --- probing and identity ---
    // With `stop`, the lock is waited for in short steps until it is had or stop() says to give
    // up (then 0, no error set): a caller that must end in bounded time is never held by it.
    int32_t GetCurrentConnect(int32_t* index, const std::function<bool()>& stop = {});
    std::string GetCurrentConnectName();
    std::string GetCurrentConnectName2(uint16_t product, uint16_t vendor);
    int32_t ProductMatch(uint16_t vendor, uint16_t product, int32_t* present);
    int32_t ProductMatch2(uint16_t* vendorOut, uint16_t* productOut, const uint16_t* ids, size_t count);
    int32_t Is32Bit();
    int32_t GetTapbridgeType(uint16_t* state);
    int32_t IsBootloader(uint16_t product, uint16_t vendor);
    int32_t IsInBootloader();

    // --- firmware update: a result code, the update error code of the last error ---
    int32_t UpdateFW2(uint16_t product, uint16_t vendor, const std::string& path, const UpdateSink& sink);
    int32_t UpdateFW(const std::string& path, const UpdateSink& sink);
    // The product id of the kind-0 bootloader that erases a range in one command (maker's vendor),
    // [IAP] RangeErasePID of the table's file; 0 for none.
    uint16_t rangeEraseBootloader = 0;
    // Where an image given by its bare file name is found (the tool folder); never the current
    // directory, which may be any project's folder.
    std::string imageFolder;
    // The waits of the reconnection after the adapter was told to restart in its bootloader.
    std::chrono::milliseconds reconnectPause{200}, reconnectRetry{1000};

    // The maker's vendor id that ProductMatch2 pairs with its listed product ids.
    uint16_t makerVendor = 0;
    // How long Is32Bit, which holds no lock, lets OpenTapbridge wait for it.
    int32_t unlockedOpenMs = 1000;

private:
    enum class Answer { None, Application, Bootloader };
    // Opens the entry through iceport's shared handle; false when it did not open.
    bool OpenShared(uint16_t vendor, uint16_t product, CFWIAP& iap, int32_t ms = -1);
    static Answer Ask(CFWIAP& iap);
    int TypeProbe();
    // The message text of a status index in the current language.
    std::string StatusText(uint32_t index) const;
    void Status(const UpdateSink& sink, uint32_t index);
    // Sets the update error `code` with its status; returns the code.
    int32_t Fail(const UpdateSink& sink, uint32_t status, int32_t code);
    // Erases the signature page of the kind (a kind without routine: a box and nothing sent).
    void EraseSignaturePage(CFWIAP& iap, int32_t kind);
    // Up to 100 tries to reach the adapter again in its bootloader, through `entries` in order.
    bool Reconnect(CFWIAP& iap, const std::vector<TapbridgeId>& entries);
    int32_t RunRoutine(CFWIAP& iap, int32_t kind, const std::string& path, const UpdateSink& sink);
    // Runs an update under the lock on a fresh link, and lets go of the adapter after it.
    int32_t UpdateSession(const std::function<int32_t(CFWIAP&)>& body);

    AdapterTable table_;
    IcePort ice_;
    std::string iniPath_;
    int32_t codePage_ = 1252;
    std::string section_ = "English";
    bool showMsg_ = true, closeFlag_ = true;
    LastError error_;
    std::string message_;
};

// The message key of an error, "" when it has none (category 0, code 0).
std::string ErrorKey(uint32_t code, uint8_t category);

} // namespace probeflash
