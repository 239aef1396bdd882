// CMachine: the one interface through which the debugger, its panes and the tools drive a debug
// target, whatever the target is (an ICE of iceport or the simulator engine). The order of the
// virtual operations is a contract between every module that implements or calls them: add
// nothing in between, change no signature.
//
// Conventions: "byte" and "word" results are unsigned 8- and 16-bit values in an int32_t;
// write operations return nonzero for done. Addresses are 16-bit. A break, trace-break or
// trace-qualify register is kBreakRegisterSize bytes, a trace record kTraceRecordSize bytes, the
// stack a sequence of 16-bit entries, the resource option block at most 32 bytes.
#pragma once

#include <cstdint>

#include "machine/icerecords.h"

namespace hw {

inline constexpr int kBreakRegisterSize = 10;
inline constexpr int kTraceRecordSize = 5;
inline constexpr int kResourceOptionMax = 32;

// Progress of long transfers: (id given at registration, kind 0 or 1, position, data byte).
using ProgressCallback = int32_t (*)(int32_t id, int32_t kind, int32_t position, int32_t data);

class CMachine {
public:
    virtual ~CMachine();

    virtual int32_t Connect(int32_t kind) = 0;
    // 1 when the target answers the core type and trace type of a live ICE.
    virtual int32_t IsIceAlive();
    virtual int32_t Query1() = 0;
    virtual int32_t Query2() = 0;
    virtual int32_t Query3() = 0;
    virtual int32_t Query4() = 0;
    virtual int32_t ReadIdVersion(IceIdVersion* out) = 0;
    virtual int32_t ReadCoreType() = 0;
    virtual int32_t ReadCoreVersion() = 0;
    virtual int32_t ReadTraceType() = 0;
    virtual int32_t ReadTraceVersion() = 0;
    virtual int32_t ReadIoType(int32_t board) = 0;
    virtual int32_t ReadIoVersion(int32_t board) = 0;
    virtual int32_t SoftwareReset() = 0;
    virtual int32_t PowerOnReset() = 0;
    virtual int32_t StartEmulation() = 0;
    virtual int32_t StopEmulation() = 0;
    // The program counter after the step.
    virtual int32_t Step() = 0;
    virtual int32_t StartTrace() = 0;
    virtual int32_t StopTrace() = 0;
    virtual int32_t ClearTraceCounter() = 0;
    virtual int32_t ClearTraceRecordPoint() = 0;
    virtual int32_t ReadRam(int32_t address) = 0;
    virtual int32_t WriteRam(int32_t address, int32_t value) = 0;
    virtual void UploadRam(int32_t address, int32_t count, char* buffer) = 0;
    virtual int32_t DownloadRam(int32_t address, int32_t count, const char* data) = 0;
    virtual int32_t ReadCode(int32_t address) = 0;
    virtual int32_t WriteCode(int32_t address, int32_t word) = 0;
    // Program words from address 0, two bytes each, low byte first.
    virtual void UploadCode(int32_t words, char* buffer) = 0;
    virtual int32_t DownloadCode(int32_t words, const char* image) = 0;
    virtual void ReadTraceRecord(int32_t index, char* record) = 0;
    virtual int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) = 0;
    virtual void WriteTraceRecord(int32_t index, const char* record) = 0;
    virtual int32_t ReadConnectStatus(IceConnectStatus* out) = 0;
    virtual int32_t ReadUcStatus() = 0;
    virtual int32_t ReadExtData() = 0;
    virtual int32_t WriteExtData(int32_t word) = 0;
    virtual int32_t ReadStack(int32_t level) = 0;
    // Fills count 16-bit entries (low byte first); returns the stack pointer.
    virtual int32_t ReadAllStack(int32_t count, char* buffer) = 0;
    virtual int32_t WriteStack(int32_t level, int32_t word) = 0;
    virtual void WriteAllStack(int32_t count, const char* data) = 0;
    virtual int32_t ReadStackPointer() = 0;
    virtual int32_t WriteStackPointer(int32_t value) = 0;
    virtual int32_t ReadControlPort() = 0;
    virtual int32_t ReadCoreControl() = 0;
    virtual int32_t WriteCoreControl(int32_t value) = 0;
    virtual int32_t ReadCycleCount() = 0;
    virtual int32_t WriteCycleCount(int32_t word) = 0;
    virtual int32_t ReadCycleCountStatus() = 0;
    virtual int32_t ReadBreakRegister(int32_t n, char* reg) = 0;
    virtual int32_t WriteBreakRegister(int32_t n, const char* reg) = 0;
    virtual int32_t ReadBreakControl() = 0;
    virtual int32_t WriteBreakControl(int32_t value) = 0;
    virtual int32_t ReadBreakStatus() = 0;
    virtual int32_t WriteBreakStatus(int32_t value) = 0;
    virtual void ReadTracePointers(uint16_t* count, uint16_t* pointer) = 0;
    virtual int32_t ReadTraceMode() = 0;
    virtual int32_t WriteTraceMode(int32_t value) = 0;
    virtual int32_t ReadTraceControl() = 0;
    virtual int32_t WriteTraceControl(int32_t value) = 0;
    virtual int32_t ReadTraceQSetFlag() = 0;
    virtual int32_t WriteTraceQSetFlag(int32_t value) = 0;
    virtual int32_t ReadTraceStatus() = 0;
    virtual int32_t WriteTraceStatus(int32_t value) = 0;
    virtual int32_t ReadTracePointer() = 0;
    virtual int32_t WriteTracePointer(int32_t value) = 0;
    virtual int32_t ReadTraceLoop() = 0;
    virtual int32_t WriteTraceLoop(int32_t value) = 0;
    virtual int32_t ReadTraceException() = 0;
    virtual int32_t ReadTraceDepth() = 0;
    virtual int32_t WriteTraceDepth(int32_t value) = 0;
    virtual int32_t ReadTraceCount() = 0;
    virtual int32_t WriteTraceCount(int32_t value) = 0;
    virtual int32_t ReadTraceBreakRegister(int32_t n, char* reg) = 0;
    virtual int32_t WriteTraceBreakRegister(int32_t n, const char* reg) = 0;
    virtual int32_t ReadTraceQualifyRegister(int32_t n, char* reg) = 0;
    virtual int32_t WriteTraceQualifyRegister(int32_t n, const char* reg) = 0;
    virtual int32_t ReadResourceOption(int32_t length, char* buffer) = 0;
    virtual int32_t WriteResourceOption(int32_t length, const char* buffer) = 0;
    virtual int32_t ReadIoOption(int32_t board, int32_t length, char* buffer) = 0;
    virtual int32_t WriteIoOption(int32_t board, int32_t length, const char* buffer) = 0;
    virtual int32_t ReadPc() = 0;
    virtual int32_t WritePc(int32_t pc) = 0;
    virtual int32_t ReadExecutingInstruction() = 0;
    virtual int32_t WriteExecutingInstruction(int32_t word) = 0;
    virtual int32_t WritePrefetchedPc(int32_t pc) = 0;
    // 0-5; the IDE switches its behaviour on 4 (USB ICE) and 5 (on-chip debug).
    virtual int32_t GetConnectionKind() = 0;
    virtual int32_t RegisterProgressCallback(int32_t id, ProgressCallback callback) = 0;
    virtual int32_t UnregisterProgressCallback() = 0;
    virtual int32_t StandAlone(const char* image) = 0;
    // 1 flash, 0 SRAM program memory.
    virtual int32_t GetRomType() = 0;
    virtual int32_t EraseFlashRom() = 0;
    virtual int32_t DownloadFlashRom(int32_t address, int32_t words, const char* data) = 0;
    virtual int32_t DownloadSramRom(int32_t address, int32_t words, const char* data) = 0;
    virtual int32_t Reserved1(int32_t) = 0;
    virtual int32_t SetVoltage(int32_t channel, const double* volts) = 0;
    virtual int32_t Reserved2() = 0;
    virtual int32_t Reserved3() = 0;
    virtual int32_t Reserved4(int32_t) = 0;
    virtual int32_t Control(int32_t code, void* data) = 0;
    virtual int32_t Reserved5(int32_t, int32_t, int32_t) = 0;
    virtual int32_t Reserved6(int32_t, int32_t) = 0;

    // The break and trace sequences below go through the object's own register operations, so a
    // target that overrides only those gets them unchanged. write != 0 sets from the pointed-to
    // values, write == 0 gets into them.
    virtual void AccessBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write);
    virtual void AccessTraceTrigger(int32_t n, int32_t* condition, char* reg, int32_t write);
    virtual void AccessTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write);
    virtual void AccessTraceModeHigh(int32_t* value, int32_t write);
    virtual void AccessTraceModeLow(int32_t* value, int32_t write);
    // Break n (0-3): its register, condition (2 bits of the break control) and enabled flag (a
    // bit of the break status); above 3 only the register.
    virtual void GetBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg);
    virtual void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) = 0;
    virtual int32_t GetTraceTrigger(int32_t n, int32_t* condition, char* reg);
    virtual int32_t SetTraceTrigger(int32_t n, int32_t condition, const char* reg);
    virtual void GetTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg);
    virtual void SetTraceQualify(int32_t n, int32_t enabled, int32_t condition, const char* reg);
    // Trace mode bits 4-5 (high) and 0-2 (low).
    virtual void GetTraceModeHigh(int32_t* value);
    virtual void SetTraceModeHigh(int32_t value);
    virtual void GetTraceModeLow(int32_t* value);
    virtual void SetTraceModeLow(int32_t value);
    // Bytes 7 and 8 of the resource option block.
    virtual int32_t GetOptionWord();
    // The hardware stack depth kept in resource option byte 9.
    virtual int32_t GetStackLevels();
    virtual void SetStackLevels(int32_t levels);
};

} // namespace hw
