// targetflash's byte transports to a target's boot code: the abstract CMachine with the exchange
// buffer, the connected flag, the last-error text and the target-power bytes, and the serial
// transport on a termios port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace targetflash {

// A serial port of the system (a tty device): 8 data bits, no parity, one stop bit, no flow
// control, reads waited for in steps of 10 ms up to the read time-out.
class SerialPort {
public:
    ~SerialPort() { Close(); }
    bool Open(const std::string& device);
    bool Close();
    bool SetLineFormat();
    bool SetBaudRate(uint32_t rate);
    bool PurgeInput();
    bool PurgeOutput();
    bool Read(uint8_t* buffer, size_t length, size_t* count);
    bool Write(const uint8_t* buffer, size_t length);
    bool IsOpen() const { return fd_ >= 0; }
    void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }
    uint32_t Timeout() const { return timeoutMs_; }
    const std::string& Device() const { return device_; }
    const std::string& LastError() const { return error_; }

private:
    bool Fail(const char* key);
    int fd_ = -1;
    std::string device_, error_;
    uint32_t timeoutMs_ = 0, baud_ = 9600;
};

enum TransportMode : int { kUart = 0, kSpi = 1, kIic = 2 };

class CMachine {
public:
    static constexpr size_t kBufferSize = 100;
    virtual ~CMachine() = default;
    // UART: always 0 (IsClosed tells whether the port opened); the bridges: the device status.
    virtual int Open() = 0;
    virtual int Close() {
        connected = false;
        return 1;
    }
    virtual int SetTimeout(uint32_t ms) = 0;
    // SetTimeout with the current description's TimeOut (0 without one).
    int ApplyRecordTimeout();
    virtual int ClearBuffers() = 0;
    virtual int GetMode() const = 0;
    uint32_t GetEraseDelay() const;
    uint32_t GetProgramDelay() const;
    uint32_t GetRebootDelay() const;
    virtual int SetTargetPower(uint8_t /*mode*/, uint8_t /*level*/) { return 0; }
    virtual int IsBridgeReady() const { return 0; }
    virtual int Read(uint8_t* buffer, size_t length, size_t* count) = 0;
    virtual int Write(const uint8_t* buffer, size_t length) = 0;
    virtual int IsClosed() const = 0;

    uint8_t buffer[kBufferSize] = {};
    bool connected = false;
    std::string lastError;
    uint8_t powerMode = 0, powerLevel = 0;
};

class CMachine_UART : public CMachine {
public:
    int Open() override;
    int Close() override;
    int SetTimeout(uint32_t ms) override {
        port_.SetTimeout(ms);
        return 1;
    }
    int ClearBuffers() override { return port_.PurgeInput() && port_.PurgeOutput() ? 1 : 0; }
    int GetMode() const override { return kUart; }
    // The bridge serves the serial line only for the target's power.
    int SetTargetPower(uint8_t mode, uint8_t level) override;
    int IsBridgeReady() const override { return bridgeStatus_ == 1 ? 1 : 0; }
    int Read(uint8_t* buffer, size_t length, size_t* count) override;
    int Write(const uint8_t* buffer, size_t length) override;
    int IsClosed() const override { return port_.IsOpen() ? 0 : 1; }
    // The port the next Open opens and its rate.
    void SetPort(const std::string& device) { portName_ = device; }
    const std::string& PortName() const { return portName_; }
    void SetBaudRate(uint32_t rate) { baud_ = rate; }
    // Sets the rate on the open port at once.
    bool ApplyBaudRate() { return port_.SetBaudRate(baud_); }

private:
    SerialPort port_;
    std::string portName_;
    uint32_t baud_ = 9600;
    int bridgeStatus_ = 0;
};

// The adapter's USB bridge library, loaded once from the program folder: false when it or one of
// its functions is missing.
struct BridgeLibrary {
    int32_t (*openDeviceById)(uint16_t, uint16_t) = nullptr;
    void (*closeDevice)() = nullptr;
    int32_t (*brRead)(uint8_t*, int32_t, int32_t*, int32_t) = nullptr;
    int32_t (*brWrite)(const uint8_t*, int32_t) = nullptr;
    int32_t (*setPortMode)(int32_t) = nullptr;
    int32_t (*setCommunicationMode)(int32_t) = nullptr;
    int32_t (*iicFuncSet)(int32_t, int32_t, int32_t, int32_t, uint16_t, int32_t) = nullptr;
    int32_t (*setIicStopWriteBit)(int32_t) = nullptr;
    int32_t (*spiFuncSet)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
    int32_t (*setBridgePower)(uint8_t, uint8_t) = nullptr;
};
bool BindBridgeLibrary(const std::string& folder);
const BridgeLibrary* Bridge();  // null until bound

// The adapter's USB bridge ports (I2C, SPI) through the bridge library.
class CMachine_Bridge : public CMachine {
public:
    explicit CMachine_Bridge(int mode) : mode_(mode) {}
    int Open() override;
    int Close() override;
    int SetTimeout(uint32_t ms) override {
        timeoutMs_ = ms;
        return 1;
    }
    int ClearBuffers() override { return 1; }
    int GetMode() const override { return mode_; }
    int SetTargetPower(uint8_t mode, uint8_t level) override;
    int IsBridgeReady() const override { return status_ == 1 ? 1 : 0; }
    int Read(uint8_t* buffer, size_t length, size_t* count) override;
    int Write(const uint8_t* buffer, size_t length) override;
    int IsClosed() const override { return status_ == 0 ? 1 : 0; }
    uint16_t iicAddress = 0;

private:
    int mode_;
    int status_ = 0;
    uint32_t timeoutMs_ = 0;
};

// The transports of the program (one of each for its whole run).
CMachine_Bridge& SpiTransport();
CMachine_Bridge& IicTransport();
// The UART transport of the program (one for its whole run).
CMachine_UART& UartTransport();
// QXVIAP=<chip>: the terminal of the process's virtual target, made on first use with the chip's
// page, boot code and program memory sizes from its description and body; "" without QXVIAP.
std::string VirtualIapTerminal();
// The transport in use, or null.
CMachine* CurrentTransport();
void SetCurrentTransport(CMachine* machine);

} // namespace targetflash
