// CUEmulator: the USB ICE (connection kind 4) as a debug target. It maps the CMachine operations
// onto the USB ICE's commands and spaces, and answers constants or does nothing for the trace,
// break-register and I/O-board operations this ICE does not have.
#pragma once

#include "emulator.h"

namespace iceport {

class CUEmulator : public CEmulator {
public:
    ~CUEmulator() override;

    int32_t ReadIdVersion(hw::IceIdVersion* out) override;
    int32_t ReadCoreType() override;
    int32_t ReadCoreVersion() override;
    int32_t ReadTraceType() override { return hw::kLiveTraceType; }
    int32_t ReadTraceVersion() override { return 1; }
    int32_t ReadIoType(int32_t board) override;
    int32_t ReadIoVersion(int32_t board) override;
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
    void ReadTraceRecord(int32_t index, char* record) override;
    int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) override;
    void WriteTraceRecord(int32_t index, const char* record) override;
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override;
    int32_t ReadUcStatus() override;
    int32_t ReadExtData() override { return 0; }
    int32_t WriteExtData(int32_t) override { return 0; }
    int32_t ReadStack(int32_t level) override;
    int32_t ReadAllStack(int32_t count, char* buffer) override;
    // The USB ICE's stack cannot be written: nothing is sent.
    int32_t WriteStack(int32_t, int32_t) override { return 0; }
    void WriteAllStack(int32_t, const char*) override {}
    int32_t ReadStackPointer() override;
    int32_t WriteStackPointer(int32_t value) override;
    int32_t ReadControlPort() override;
    int32_t ReadCoreControl() override { return 0; }
    int32_t WriteCoreControl(int32_t) override { return 0; }
    int32_t ReadCycleCount() override;
    int32_t WriteCycleCount(int32_t) override { return 0; }
    int32_t ReadCycleCountStatus() override;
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
    int32_t ReadTraceStatus() override;
    int32_t WriteTraceStatus(int32_t) override { return 0; }
    int32_t ReadTracePointer() override;
    int32_t WriteTracePointer(int32_t) override { return 0; }
    int32_t ReadTraceLoop() override { return 0; }
    int32_t WriteTraceLoop(int32_t) override { return 0; }
    int32_t ReadTraceException() override { return 0; }
    int32_t ReadTraceDepth() override { return 0; }
    int32_t WriteTraceDepth(int32_t) override { return 0; }
    int32_t ReadTraceCount() override { return 8192; }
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
    int32_t WriteExecutingInstruction(int32_t) override { return 1; }
    int32_t WritePrefetchedPc(int32_t) override { return 0; }
    int32_t StandAlone(const char*) override { return 0; }
    int32_t GetRomType() override { return 0; }
    int32_t EraseFlashRom() override { return 1; }
    int32_t DownloadFlashRom(int32_t address, int32_t words, const char* data) override;
    int32_t DownloadSramRom(int32_t address, int32_t words, const char* data) override;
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
    int32_t GetOptionWord() override;
    int32_t GetStackLevels() override;
    void SetStackLevels(int32_t levels) override;
};

} // namespace iceport
