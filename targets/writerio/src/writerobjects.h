// The objects behind lptwriter's and otpport's exports.
#pragma once

#include <cstdint>

#include "writerio/writerio.h"
#include "writerlink.h"

namespace writerio {

class LptPort : public hw::WriterPortLpt {
public:
    explicit LptPort(WriterDriver& driver) : driver_(driver) {}
    int32_t Reset() override;
    int32_t SetSignals(uint8_t a, uint8_t b, uint8_t c) override;
    uint8_t ReadAnalog(uint8_t a, uint8_t b) override;
    int32_t SetAnalog(uint8_t a, uint8_t b, uint8_t c) override;
    int32_t IsWriterPresent(uint8_t a, uint8_t b) override;
    int32_t Connect(int32_t kind) override;
    int32_t Probe() override;
    int32_t SetSpeed(int32_t speed) override;
    int32_t BeginConfig() override;
    int32_t EndConfig() override;
    int32_t WriteData(uint16_t address, uint8_t value) override;
    uint8_t ReadData(uint16_t address) override;

private:
    WriterDriver& driver_;
    int32_t best_ = 0;
};

class UsbPort : public hw::WriterPortUsb {
public:
    int32_t Idle() override;
    int32_t IsConnected() override;
    int32_t ReadVersion(uint8_t* first, uint8_t* second) override;
    uint8_t ReadConfigByte() override;
    int32_t Command1055(const uint8_t* record7) override;
    int32_t Command1056() override;
    int32_t Command1057() override;
    int32_t WriteWords(uint32_t address, const uint8_t* data, int32_t bytes) override;
    int32_t ReadWords(uint32_t address, uint16_t* words, int32_t count) override;
    int32_t ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) override;
    int64_t Command1061(const uint8_t* record9) override;
    int32_t Command1059() override;
    int32_t Command105A() override;
    uint8_t Command105B(uint8_t first, uint8_t second, int32_t timeoutMs) override;
    int32_t Command105C(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) override;
    int32_t Command105D(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) override;
    int32_t Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) override;
    int32_t Command105F(uint32_t address, const uint8_t* data, int32_t bytes, int32_t timeoutMs) override;
    int32_t Command1060(uint32_t address, int32_t count, uint8_t* buffer, int32_t timeoutMs) override;
    int32_t Command1094(uint8_t value) override;
    int32_t Command1090() override;
    int32_t Command1091() override;
    int64_t Command1092(uint16_t address, const uint8_t* data, uint16_t length) override;
    int32_t Command1093(uint16_t address, uint16_t length, uint8_t* buffer) override;
};

// otpport's object: its transport is the kind it was connected with; the best link speed found
// is the library's (*best).
class OtpMachine : public hw::WriterMachine {
public:
    OtpMachine(WriterDriver& driver, int32_t* kind, int32_t* best) : driver_(driver), kind_(kind), best_(best) {}
    int32_t Probe() override;
    int32_t Connect(int32_t kind) override;
    int32_t ReadIoType(int32_t board) override;
    int32_t ReadIoVersion(int32_t board) override;
    int32_t ReadCoreType() override;
    int32_t ReadTraceType() override;
    int32_t WriteResourceOption(int32_t length, const uint8_t* data) override;
    int32_t WriteData(uint16_t address, uint8_t value) override;
    uint8_t ReadData(uint16_t address) override;
    int32_t WriteIoOption(int32_t board, int32_t length, const uint8_t* data) override;
    int32_t PowerOnReset() override;
    int32_t SoftwareReset() override;
    int32_t Command1056() override;
    int32_t Command1057() override;
    int32_t WriteWords(uint32_t address, const uint16_t* words, int32_t count) override;
    int32_t Command1055(const uint8_t* record7) override;
    int32_t ReadVersion(uint8_t* first, uint8_t* second) override;
    int32_t ReadWords(uint32_t address, uint16_t* words, int32_t count) override;
    int32_t ReadState(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d) override;
    int32_t Command1059() override;
    int32_t Command105A() override;
    int32_t Command1061(const uint8_t* record9) override;
    uint8_t Command105B(uint8_t first, uint8_t second) override;
    int32_t Command105C(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) override;
    int32_t Command105D(uint32_t address, const uint16_t* words, int32_t count, int32_t timeoutMs) override;
    int32_t Command105E(uint32_t address, int32_t count, uint16_t* words, int32_t timeoutMs) override;
    int32_t Command105F(uint8_t bank, uint16_t address, const uint16_t* words, int32_t count,
                        int32_t timeoutMs) override;
    int32_t Command1060(uint16_t address, uint8_t count, uint8_t* buffer, int32_t timeoutMs) override;

    // The flat exports' byte accesses, by the process's kind.
    int32_t ReadSystem(uint16_t address);
    int32_t WriteSystem(uint16_t address, uint8_t value);
    int32_t BeginConfigMode();
    int32_t EndConfigMode();

private:
    bool OnAdaptor() const { return *kind_ == 2; }
    WriterDriver& driver_;
    int32_t* kind_;
    int32_t* best_;
};

// The commands both objects send the same way.
int32_t ReadVersionCommand(uint8_t* first, uint8_t* second);
int32_t ReadWordsCommand(uint32_t address, uint16_t* words, int32_t count);
int32_t ReadStateCommand(uint8_t* a, uint16_t* b, uint16_t* c, uint32_t* d);
int32_t ReadConnected();

} // namespace writerio
