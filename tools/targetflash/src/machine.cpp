#include "machine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "bodylist.h"
#include "files.h"
#include "ispset.h"
#include "machine/iceport.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "virtual/iaptarget.h"

namespace targetflash {

namespace {

speed_t SpeedOf(uint32_t rate) {
    switch (rate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

CMachine* g_current = nullptr;

// The product id under which the adapter's bridge enumerates.
constexpr uint16_t kBridgeProduct = 0x806F;

} // namespace

// ---------------------------------------------------------------- the serial port

bool SerialPort::Fail(const char* key) {
    error_ = Text(key);
    return false;
}

bool SerialPort::Open(const std::string& device) {
    error_.clear();
    Close();
    // Not shared: another program's open of the port fails as the port's lock says.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0 && (!isatty(fd_) || ioctl(fd_, TIOCEXCL) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        error_ = TextWith("IDS_ERR_SP_OPEN", device);
        return false;
    }
    device_ = device;
    return true;
}

bool SerialPort::Close() {
    error_.clear();
    if (fd_ < 0) return true;
    ioctl(fd_, TIOCNXCL);  // the line is free for the next program at once
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) return Fail("IDS_ERR_SP_CLOSE");
    return true;
}

bool SerialPort::SetLineFormat() {
    error_.clear();
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return Fail("IDS_ERR_SP_GETSTATE");
    // Raw bytes, 8N1, no parity check, no hardware or software flow control.
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(INPCK | IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return Fail("IDS_ERR_SP_INIT");
    return true;
}

bool SerialPort::SetBaudRate(uint32_t rate) {
    error_.clear();
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return Fail("IDS_ERR_SP_GETSTATE");
    const speed_t s = SpeedOf(rate);
    if (s == B0 || cfsetispeed(&t, s) != 0 || cfsetospeed(&t, s) != 0 || tcsetattr(fd_, TCSANOW, &t) != 0)
        return Fail("IDS_ERR_SP_BAUDRATE");
    baud_ = rate;
    return true;
}

bool SerialPort::PurgeInput() {
    error_.clear();
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    return tcflush(fd_, TCIFLUSH) == 0 || Fail("IDS_ERR_SP_CLEARINBUF");
}

bool SerialPort::PurgeOutput() {
    error_.clear();
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    return tcflush(fd_, TCOFLUSH) == 0 || Fail("IDS_ERR_SP_CLEAROUTBUF");
}

bool SerialPort::Read(uint8_t* buffer, size_t length, size_t* count) {
    error_.clear();
    if (count) *count = 0;
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    size_t got = 0;
    const uint32_t retries = timeoutMs_ / 10;
    for (uint32_t tries = 0;;) {
        const ssize_t n = ::read(fd_, buffer + got, length - got);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fail("IDS_ERR_SP_READ");
        if (n > 0) got += size_t(n);
        if (got >= length || tries >= retries) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++tries;
    }
    if (count) *count = got;
    if (got < length) return Fail("IDS_ERR_SP_RTIMEOUT");
    return true;
}

bool SerialPort::Write(const uint8_t* buffer, size_t length) {
    error_.clear();
    if (fd_ < 0) return Fail("IDS_ERR_SP_INVALIDHANDLE");
    // The port's write time-out: three seconds for all of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, buffer + done, length - done);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fail("IDS_ERR_SP_WRITE");
        if (n > 0) done += size_t(n);
        if (done < length) {
            if (std::chrono::steady_clock::now() >= deadline) return Fail("IDS_ERR_SP_WTIMEOUT");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// ---------------------------------------------------------------- the transports

int CMachine::ApplyRecordTimeout() {
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    return SetTimeout(r ? r->timeOut : 0);
}

uint32_t CMachine::GetEraseDelay() const {
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    return r ? r->eraseDelay : 0;
}

uint32_t CMachine::GetProgramDelay() const {
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    return r ? r->programDelay : 0;
}

uint32_t CMachine::GetRebootDelay() const {
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    return r ? r->rebootAckDelay : 0;
}

std::string VirtualIapTerminal() {
    const char* chip = std::getenv("QXVIAP");
    if (!chip || !*chip) return "";
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    auto it = r ? r->chips.find(chip) : decltype(r->chips.end()){};
    const bool known = r && it != r->chips.end();
    return virt::IapTargetFromEnvironment(known ? uint32_t(it->second.erasePageSize) : 0,
                                          known ? uint32_t(it->second.bootloaderCodeSize) : 0, BodyProgramWords(chip));
}

int CMachine_UART::Open() {
    lastError.clear();
    if (bridgeStatus_ == 0 && Bridge()) bridgeStatus_ = Bridge()->openDeviceById(hw::kMakerVendorId, kBridgeProduct);
    // A virtual target attached for the run answers on every port.
    std::string device = portName_;
    if (!device.empty()) {
        const std::string pty = VirtualIapTerminal();
        if (!pty.empty()) device = pty;
    }
    if (!device.empty() && port_.Open(device)) {
        port_.SetLineFormat();
        port_.SetBaudRate(baud_);
        ApplyRecordTimeout();
    }
    lastError = port_.LastError();
    return 0;
}

int CMachine_UART::Close() {
    lastError.clear();
    connected = false;
    const bool closed = port_.Close();
    lastError = port_.LastError();
    bridgeStatus_ = 0;  // the bridge stays open for the next Open
    return closed ? 1 : 0;
}

int CMachine_UART::SetTargetPower(uint8_t mode, uint8_t level) {
    lastError.clear();
    if (!Bridge() || Bridge()->setBridgePower(mode, level) != 0) {
        lastError = Text("IDS_ERR_SetBridgePower");
        return 0;
    }
    return 1;
}

int CMachine_UART::Read(uint8_t* buffer, size_t length, size_t* count) {
    const bool ok = port_.Read(buffer, length, count);
    lastError = port_.LastError();
    return ok ? 1 : 0;
}

int CMachine_UART::Write(const uint8_t* buffer, size_t length) {
    const bool ok = port_.Write(buffer, length);
    lastError = port_.LastError();
    return ok ? 1 : 0;
}

namespace {
BridgeLibrary g_bridge;
bool g_bridgeBound = false;
plat::Module& BridgeModule() {
    static plat::Module m;
    return m;
}
} // namespace

bool BindBridgeLibrary(const std::string& folder) {
    if (g_bridgeBound) return true;
    plat::Module& m = BridgeModule();
    if (!m.loaded() && !m.Load(plat::JoinPath(folder, plat::ModuleFileName("TapbridgePro2BridgeDLL.dll")))) return false;
    // Its device layer keeps state to the end of the process: the library is never unloaded.
    dlopen(m.path().c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    BridgeLibrary b;
    b.openDeviceById = m.Symbol<decltype(b.openDeviceById)>("OpenDeviceById");
    b.closeDevice = m.Symbol<decltype(b.closeDevice)>("CloseDevice");
    b.brRead = m.Symbol<decltype(b.brRead)>("BRRead");
    b.brWrite = m.Symbol<decltype(b.brWrite)>("BRWrite");
    b.setPortMode = m.Symbol<decltype(b.setPortMode)>("SetPortMode");
    b.setCommunicationMode = m.Symbol<decltype(b.setCommunicationMode)>("SetCommunicationMode");
    b.iicFuncSet = m.Symbol<decltype(b.iicFuncSet)>("IICFuncSet");
    b.setIicStopWriteBit = m.Symbol<decltype(b.setIicStopWriteBit)>("SetIICStopWriteBit");
    b.spiFuncSet = m.Symbol<decltype(b.spiFuncSet)>("SPIFuncSet");
    b.setBridgePower = m.Symbol<decltype(b.setBridgePower)>("SetBridgePower");
    if (!b.openDeviceById || !b.closeDevice || !b.brRead || !b.brWrite || !b.setPortMode || !b.setCommunicationMode ||
        !b.iicFuncSet || !b.setIicStopWriteBit || !b.spiFuncSet || !b.setBridgePower)
        return false;
    g_bridge = b;
    g_bridgeBound = true;
    return true;
}

const BridgeLibrary* Bridge() { return g_bridgeBound ? &g_bridge : nullptr; }

int CMachine_Bridge::Open() {
    lastError.clear();
    const BridgeLibrary* b = Bridge();
    status_ = b ? b->openDeviceById(hw::kMakerVendorId, kBridgeProduct) : 0;
    if (status_ == 0) {
        lastError = Text("IDS_ERR_OPEN_Device");
        return 0;
    }
    const ispdesc::IspModeRecord* r = CurrentIspDescription();
    b->setCommunicationMode(mode_ == kIic ? 0 : 1);
    b->setPortMode(0);
    bool set = false;
    if (mode_ == kIic) {
        const ispdesc::IicSettings s = r ? r->iic : ispdesc::IicSettings{};
        set = b->iicFuncSet(1, int32_t(s.mode), int32_t(s.dataRate), 0, iicAddress, int32_t(s.delay)) != 0 &&
              b->setIicStopWriteBit(s.enableWrite ? 1 : 0) != 0;
    } else {
        const ispdesc::SpiSettings s = r ? r->spi : ispdesc::SpiSettings{};
        set = b->spiFuncSet(1, int32_t(s.mode), int32_t(s.dataRate), int32_t(s.order), 0, int32_t(s.delay),
                            s.enableCs ? 1 : 0) != 0;
    }
    if (!set) {
        status_ = 0;
        lastError = Text("IDS_ERR_Init_Device");
    }
    ApplyRecordTimeout();
    return status_;
}

int CMachine_Bridge::Close() {
    lastError.clear();
    if (connected && Bridge()) Bridge()->closeDevice();
    connected = false;
    status_ = 0;
    return 1;
}

int CMachine_Bridge::SetTargetPower(uint8_t mode, uint8_t level) {
    lastError.clear();
    if (!Bridge() || Bridge()->setBridgePower(mode, level) != 0) {
        lastError = Text("IDS_ERR_SetBridgePower");
        return 0;
    }
    return 1;
}

int CMachine_Bridge::Read(uint8_t* buffer, size_t length, size_t* count) {
    lastError.clear();
    if (count) *count = 0;
    const BridgeLibrary* b = Bridge();
    if (!b || length > 0xFFFF) return 0;
    // SPI answers as it is clocked: zeros go out while the answer comes in.
    if (mode_ == kSpi) {
        std::memset(buffer, 0, length);
        b->brWrite(buffer, int32_t(length));
    }
    int32_t got = 0;
    const bool ok = b->brRead(buffer, int32_t(length), &got, int32_t(timeoutMs_)) != 0;
    if (count) *count = size_t(std::max(got, 0));
    if (!ok) lastError = Text("IDS_ERR_READ");
    return ok ? 1 : 0;
}

int CMachine_Bridge::Write(const uint8_t* buffer, size_t length) {
    lastError.clear();
    const BridgeLibrary* b = Bridge();
    if (!b || length > 0xFFFF || !b->brWrite(buffer, int32_t(length))) {
        lastError = Text("IDS_ERR_WRITE");
        return 0;
    }
    if (mode_ == kSpi) {
        // What came back while these went out is of no use.
        std::vector<uint8_t> scratch(length);
        int32_t got = 0;
        b->brRead(scratch.data(), int32_t(length), &got, int32_t(timeoutMs_));
    }
    return 1;
}

CMachine_Bridge& SpiTransport() {
    static CMachine_Bridge spi(kSpi);
    return spi;
}

CMachine_Bridge& IicTransport() {
    static CMachine_Bridge iic(kIic);
    return iic;
}

CMachine_UART& UartTransport() {
    static CMachine_UART uart;
    return uart;
}

CMachine* CurrentTransport() { return g_current; }
void SetCurrentTransport(CMachine* machine) { g_current = machine; }

} // namespace targetflash
