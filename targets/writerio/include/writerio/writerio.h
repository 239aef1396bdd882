// The writer I/O libraries' objects, as callers that bind lptwriter's GetIoiLpt and GetIoiUsb or
// otpport's GetMachine see them. Results are 32-bit integers, 0 meaning failure, unless said; a
// "status" command succeeds when the writer board answers status byte 0. Commands are named by
// the writer board's command code: what they do is the board's business.
#pragma once

#include <cstdint>

namespace hw {

// lptwriter's writer board on the parallel port, through the writer's kernel driver.
class WriterPortLpt {
public:
    virtual ~WriterPortLpt() = default;
    virtual int32_t Reset() = 0;
    virtual int32_t SetSignals(uint8_t a, uint8_t b, uint8_t c) = 0;
    virtual uint8_t ReadAnalog(uint8_t a, uint8_t b) = 0;
    virtual int32_t SetAnalog(uint8_t a, uint8_t b, uint8_t c) = 0;
    virtual int32_t IsWriterPresent(uint8_t a, uint8_t b) = 0;
    virtual int32_t Connect(int32_t kind) = 0;
    // Finds the link speed the board answers at: 1, or 0 when none answered.
    virtual int32_t Probe() = 0;
    virtual int32_t SetSpeed(int32_t speed) = 0;
    virtual int32_t BeginConfig() = 0;
    virtual int32_t EndConfig() = 0;
    virtual int32_t WriteData(uint16_t address, uint8_t value) = 0;
    virtual uint8_t ReadData(uint16_t address) = 0;
};

// lptwriter's writer board behind the FTDI adaptor. Block commands carry bytes.
class WriterPortUsb {
public:
    virtual ~WriterPortUsb() = default;
    virtual int32_t Idle() = 0;
    virtual int32_t IsConnected() = 0;
    virtual int32_t ReadVersion(uint8_t* first, uint8_t* second) = 0;
    // The configuration byte; 0xFF when it could not be read.
    virtual uint8_t ReadConfigByte() = 0;
    virtual int32_t Command1055(const uint8_t* record7) = 0;
    virtual int32_t Command1056() = 0;
    virtual int32_t Command1057() = 0;
    // Two bytes are one word (0x1053); any other count a block of bytes (0x1054).
    virtual int32_t WriteWords(uint32_t address, const uint8_t* data, int32_t bytes) = 0;
    // One word (0x1051) or count words (0x1052).
    virtual int32_t ReadWords(uint32_t address, uint16_t* words, int32_t count) = 0;
    virtual int32_t ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) = 0;
    // 1 on status 0; else the status byte in the upper half.
    virtual int64_t Command1061(const uint8_t* record9) = 0;
    virtual int32_t Command1059() = 0;
    virtual int32_t Command105A() = 0;
    // The byte; 255 on failure.
    virtual uint8_t Command105B(uint8_t first, uint8_t second, int32_t timeoutMs) = 0;
    virtual int32_t Command105C(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) = 0;
    virtual int32_t Command105D(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) = 0;
    virtual int32_t Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) = 0;
    virtual int32_t Command105F(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) = 0;
    virtual int32_t Command1060(uint32_t address, int32_t count, uint8_t* buffer, int32_t timeoutMs) = 0;
    virtual int32_t Command1094(uint8_t value) = 0;
    virtual int32_t Command1090() = 0;
    virtual int32_t Command1091() = 0;
    virtual int64_t Command1092(uint16_t address, const uint8_t* data, uint16_t length) = 0;
    virtual int32_t Command1093(uint16_t address, uint16_t length, uint8_t* buffer) = 0;
};

// otpport's writer board on either transport, by the kind it was connected with (2: the FTDI
// adaptor). Block commands carry words.
class WriterMachine {
public:
    virtual ~WriterMachine() = default;
    virtual int32_t Probe() = 0;
    virtual int32_t Connect(int32_t kind) = 0;
    virtual int32_t ReadIoType(int32_t board) = 0;
    virtual int32_t ReadIoVersion(int32_t board) = 0;
    virtual int32_t ReadCoreType() = 0;
    virtual int32_t ReadTraceType() = 0;
    virtual int32_t WriteResourceOption(int32_t length, const uint8_t* data) = 0;
    virtual int32_t WriteData(uint16_t address, uint8_t value) = 0;
    virtual uint8_t ReadData(uint16_t address) = 0;
    virtual int32_t WriteIoOption(int32_t board, int32_t length, const uint8_t* data) = 0;
    virtual int32_t PowerOnReset() = 0;
    virtual int32_t SoftwareReset() = 0;
    virtual int32_t Command1056() = 0;
    virtual int32_t Command1057() = 0;
    // One word (0x1053) or a block of count words (0x1054).
    virtual int32_t WriteWords(uint32_t address, const uint16_t* words, int32_t count) = 0;
    virtual int32_t Command1055(const uint8_t* record7) = 0;
    virtual int32_t ReadVersion(uint8_t* first, uint8_t* second) = 0;
    virtual int32_t ReadWords(uint32_t address, uint16_t* words, int32_t count) = 0;
    virtual int32_t ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) = 0;
    virtual int32_t Command1059() = 0;
    virtual int32_t Command105A() = 0;
    virtual int32_t Command1061(const uint8_t* record9) = 0;
    // The byte; 255 on failure.
    virtual uint8_t Command105B(uint8_t first, uint8_t second) = 0;
    virtual int32_t Command105C(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) = 0;
    virtual int32_t Command105D(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) = 0;
    virtual int32_t Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) = 0;
    virtual int32_t Command105F(uint8_t bank, uint16_t address, const uint16_t* words, int32_t count,
                                int32_t timeoutMs) = 0;
    virtual int32_t Command1060(uint16_t address, uint8_t count, uint8_t* buffer, int32_t timeoutMs) = 0;
};

using GetIoiLptFn = WriterPortLpt* (*)();
using GetIoiUsbFn = WriterPortUsb* (*)();
using GetWriterMachineFn = WriterMachine* (*)();

} // namespace hw
