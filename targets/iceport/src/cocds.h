// COCDSEmulator: the on-chip debug target (connection kind 5), a chip with on-chip debug support
// reached through the debug adapter. It keeps CEmulator's order and appends its own operations
// after DoNothing: the adapter primitives and the flash, option and EEPROM programming steps that
// its overrides, its Control codes and the EEPROM editors use.
#pragma once

#include <cstdint>

#include "emulator.h"

namespace iceport {

class COCDSEmulator : public CEmulator {
public:
    ~COCDSEmulator() override;

    int32_t Connect(int32_t kind) override;
    int32_t Query1() override { return 0; }
    int32_t Query2() override { return 0; }
    int32_t Query3() override { return 0; }
    int32_t Query4() override { return 0; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override;
    int32_t ReadCoreType() override { return 0; }
    int32_t ReadCoreVersion() override { return 0; }
    int32_t ReadTraceType() override { return 0; }
    int32_t ReadTraceVersion() override { return 0; }
    int32_t ReadIoType(int32_t) override { return 0; }
    int32_t ReadIoVersion(int32_t) override { return 0; }
    int32_t SoftwareReset() override;
    int32_t PowerOnReset() override;
    int32_t StartEmulation() override;
    int32_t StopEmulation() override;
    int32_t Step() override;
    int32_t StartTrace() override { return 0; }
    int32_t StopTrace() override { return 0; }
    int32_t ClearTraceCounter() override { return 0; }
    int32_t ClearTraceRecordPoint() override { return 0; }
    int32_t ReadRam(int32_t address) override;
    int32_t WriteRam(int32_t address, int32_t value) override;
    void UploadRam(int32_t address, int32_t count, char* buffer) override;
    int32_t DownloadRam(int32_t address, int32_t count, const char* data) override;
    int32_t ReadCode(int32_t address) override;
    int32_t WriteCode(int32_t address, int32_t word) override;
    void UploadCode(int32_t words, char* buffer) override;
    int32_t DownloadCode(int32_t words, const char* image) override;
    void ReadTraceRecord(int32_t, char*) override {}
    int32_t ReadTraceRecords(int32_t, int32_t, char*) override { return 0; }
    void WriteTraceRecord(int32_t, const char*) override {}
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override;
    int32_t ReadUcStatus() override;
    int32_t ReadExtData() override { return 0; }
    int32_t WriteExtData(int32_t) override { return 0; }
    int32_t ReadStack(int32_t level) override;
    int32_t ReadAllStack(int32_t count, char* buffer) override;
    int32_t WriteStack(int32_t level, int32_t word) override;
    void WriteAllStack(int32_t, const char*) override {}
    int32_t ReadStackPointer() override;
    int32_t WriteStackPointer(int32_t) override { return 0; }
    int32_t ReadControlPort() override { return 0; }
    int32_t ReadCoreControl() override { return 0; }
    int32_t WriteCoreControl(int32_t) override { return 0; }
    int32_t ReadCycleCount() override;
    int32_t WriteCycleCount(int32_t word) override;
    int32_t ReadCycleCountStatus() override { return 0; }
    int32_t ReadBreakRegister(int32_t, char*) override { return 0; }
    int32_t WriteBreakRegister(int32_t, const char*) override { return 0; }
    int32_t ReadBreakControl() override { return 0; }
    int32_t WriteBreakControl(int32_t) override { return 0; }
    int32_t ReadBreakStatus() override { return 0; }
    int32_t WriteBreakStatus(int32_t value) override;
    void ReadTracePointers(uint16_t* count, uint16_t* pointer) override;
    int32_t ReadTraceMode() override { return 0; }
    int32_t WriteTraceMode(int32_t) override { return 0; }
    int32_t ReadTraceControl() override { return 0; }
    int32_t WriteTraceControl(int32_t) override { return 0; }
    int32_t ReadTraceQSetFlag() override { return 0; }
    int32_t WriteTraceQSetFlag(int32_t) override { return 0; }
    int32_t ReadTraceStatus() override { return 0; }
    int32_t WriteTraceStatus(int32_t) override { return 0; }
    int32_t ReadTracePointer() override { return 0; }
    int32_t WriteTracePointer(int32_t) override { return 0; }
    int32_t ReadTraceLoop() override { return 0; }
    int32_t WriteTraceLoop(int32_t) override { return 0; }
    int32_t ReadTraceException() override { return 0; }
    int32_t ReadTraceDepth() override { return 0; }
    int32_t WriteTraceDepth(int32_t) override { return 0; }
    int32_t ReadTraceCount() override { return 0; }
    int32_t WriteTraceCount(int32_t) override { return 0; }
    int32_t ReadTraceBreakRegister(int32_t, char*) override { return 0; }
    int32_t WriteTraceBreakRegister(int32_t, const char*) override { return 0; }
    int32_t ReadTraceQualifyRegister(int32_t, char*) override { return 0; }
    int32_t WriteTraceQualifyRegister(int32_t, const char*) override { return 0; }
    int32_t ReadResourceOption(int32_t length, char* buffer) override;
    int32_t WriteResourceOption(int32_t length, const char* buffer) override;
    int32_t ReadIoOption(int32_t, int32_t, char*) override { return 0; }
    int32_t WriteIoOption(int32_t, int32_t, const char*) override { return 0; }
    int32_t ReadPc() override;
    int32_t WritePc(int32_t pc) override;
    int32_t ReadExecutingInstruction() override;
    int32_t WriteExecutingInstruction(int32_t word) override;
    int32_t WritePrefetchedPc(int32_t) override { return 0; }
    int32_t StandAlone(const char*) override { return 0; }
    int32_t GetRomType() override { return 0; }
    int32_t EraseFlashRom() override;
    int32_t DownloadFlashRom(int32_t kind, int32_t length, const char* data) override;
    int32_t DownloadSramRom(int32_t address, int32_t bytes, const char* data) override;
    int32_t Reserved1(int32_t) override { return 0; }
    int32_t SetVoltage(int32_t channel, const double* volts) override;
    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4(int32_t) override { return 0; }
    int32_t Control(int32_t code, void* record) override;
    int32_t Reserved5(int32_t, int32_t, int32_t) override { return 0; }
    int32_t Reserved6(int32_t, int32_t) override { return 0; }
    void AccessBreakpoint(int32_t, int32_t*, int32_t*, char*, int32_t) override {}
    void AccessTraceTrigger(int32_t, int32_t*, char*, int32_t) override {}
    void AccessTraceQualify(int32_t, int32_t*, int32_t*, char*, int32_t) override {}
    void AccessTraceModeHigh(int32_t*, int32_t) override {}
    void AccessTraceModeLow(int32_t*, int32_t) override {}
    void GetBreakpoint(int32_t, int32_t*, int32_t*, char*) override {}
    void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) override;
    int32_t GetTraceTrigger(int32_t, int32_t*, char*) override { return 0; }
    int32_t SetTraceTrigger(int32_t, int32_t, const char*) override { return 0; }
    void GetTraceQualify(int32_t, int32_t*, int32_t*, char*) override {}
    void SetTraceQualify(int32_t, int32_t, int32_t, const char*) override {}
    void GetTraceModeHigh(int32_t*) override {}
    void SetTraceModeHigh(int32_t) override {}
    void GetTraceModeLow(int32_t*) override {}
    void SetTraceModeLow(int32_t) override {}
    int32_t GetOptionWord() override { return 0; }
    int32_t GetStackLevels() override { return 0; }
    void SetStackLevels(int32_t) override {}

    // --- appended, in this order ---
    virtual uint16_t ReadDebugWord();
    virtual int32_t WriteDebugConfig(uint16_t word);
    virtual int32_t Reserved7(int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t SendCommand0x0B(uint8_t a, uint16_t word, uint8_t c, uint8_t d);
    virtual int32_t WriteDebugRegister(uint8_t reg, uint8_t bits, uint32_t value, uint8_t flag);
    virtual uint32_t ReadDebugRegister(uint8_t reg, uint8_t bits, int32_t* ok);
    virtual int32_t ReadMemory(void* buffer, uint8_t space, uint32_t address, int32_t bytes, int32_t inWords);
    virtual int32_t WriteMemory(const void* data, uint8_t space, uint32_t address, int32_t bytes, int32_t inWords);
    virtual int32_t ReadOptionWord(void* buffer, int32_t ignored, uint32_t address);
    virtual int32_t SendCommand0x11(uint16_t word, uint8_t sub, uint32_t value);
    virtual int32_t EraseBlock(uint8_t space, uint8_t kind, uint32_t address);
    virtual int32_t ProgramFlash(const char* data, uint16_t bytes, const uint8_t* eraseRecord);
    virtual int32_t ReadFlash(char* buffer, uint16_t bytes);
    virtual int32_t EraseRange(const uint8_t* record);
    virtual int32_t EraseAndWriteEeprom(const char* data, uint16_t bytes);
    virtual int32_t ReadEeprom(char* buffer, uint16_t bytes);
    virtual int32_t EraseAll(int32_t optionWords);
    virtual int32_t WriteVerifyEeprom(const char* data, uint16_t bytes);
    virtual int32_t ReadOptionPage(int32_t page, uint16_t bytes, char* buffer);
    virtual int32_t SelectOptionPage(uint16_t page);
    virtual void SetFillByte(uint8_t value) { fillByte_ = value; }
    virtual int32_t EnsureHalted();
    virtual int32_t CopyCachedCode(int32_t words, char* buffer);

    // Which layout of the option area ReadResourceOption and WriteResourceOption follow: 19 and 32
    // two pages (2, then 0), 30 four 32-byte pages (6, 4, 2, 0), any other the plain area.
    void SetOptionLayout(uint8_t layout) { optionLayout_ = layout; }
    uint8_t optionLayout() const { return optionLayout_; }
    uint8_t fillByte() const { return fillByte_; }
    int32_t cachedWords() const { return cachedWords_; }

private:
    // Up to three readings of the status register for the halted bit, resynchronising between.
    bool HaltCheck();
    bool WaitHalted();
    // The paged option layouts; the caller holds the lock.
    int32_t ReadPagedOption(int32_t length, char* buffer);
    int32_t WritePagedOption(int32_t length, const char* buffer);

    uint8_t optionLayout_ = 0;
    uint16_t* cachedImage_ = nullptr;
    int32_t cachedWords_ = 0;
    uint8_t fillByte_ = 0xFF;
};

// The jump instruction word to pc that the target executes to set its program counter.
inline constexpr uint16_t JumpWord(int32_t pc) {
    return uint16_t(0x2800 | (pc & 0x7FF) | ((pc & 0x1800) << 3));
}

} // namespace iceport
