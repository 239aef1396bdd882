// CEmulator: the classic ICE (connection kinds 0-3) as a debug target. Each operation forwards to
// the classic operations, which pick the transport by the connection kind.
#pragma once

#include "machine/machine.h"

namespace iceport {

// Gives the frame one object through which a debugger drives the classic ICE, by overriding the
// CMachine interface. SetExecMode creates it in emulation mode when the current kind is neither
// the USB ICE nor on-chip debug, and hands it out as a CMachine pointer. The class is chosen at
// that moment and xconnect leaves the object alone, so a change to one of those two kinds needs
// another SetExecMode to get the matching object. The class declares no data members of its own. A
// new operation has to be added to CMachine before it can be overridden here.
class CEmulator : public hw::CMachine {
public:
    // SetExecMode, CloseIOI and the Frame destructor delete the object through a CMachine pointer.
    // The override proves that the base destructor is virtual, so this one runs as well.
    ~CEmulator() override;

    int32_t Connect(int32_t kind) override;
    // The four queries answer 1 without touching the hardware, so they tell nothing about whether
    // an ICE is connected.
    int32_t Query1() override { return 1; }
    int32_t Query2() override { return 1; }
    int32_t Query3() override { return 1; }
    int32_t Query4() override { return 1; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override;
    int32_t ReadCoreType() override;
    int32_t ReadCoreVersion() override;
    int32_t ReadTraceType() override;
    int32_t ReadTraceVersion() override;
    int32_t ReadIoType(int32_t board) override;
    int32_t ReadIoVersion(int32_t board) override;
    int32_t SoftwareReset() override;
    int32_t PowerOnReset() override;
    int32_t StartEmulation() override;
    int32_t StopEmulation() override;
    int32_t Step() override;
    int32_t StartTrace() override;
    int32_t StopTrace() override;
    int32_t ClearTraceCounter() override;
    int32_t ClearTraceRecordPoint() override;
    int32_t ReadRam(int32_t address) override;
    int32_t WriteRam(int32_t address, int32_t value) override;
    // Returns nothing, so a caller cannot learn of a failure from the call. The buffer's size is
    // not passed either; the caller has to provide room for all that count asks for.
    void UploadRam(int32_t address, int32_t count, char* buffer) override;
    int32_t DownloadRam(int32_t address, int32_t count, const char* data) override;
    int32_t ReadCode(int32_t address) override;
    int32_t WriteCode(int32_t address, int32_t word) override;
    void UploadCode(int32_t words, char* buffer) override;
    int32_t DownloadCode(int32_t words, const char* image) override;
    void ReadTraceRecord(int32_t index, char* record) override;
    int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) override;
    void WriteTraceRecord(int32_t index, const char* record) override;
    // Returns a status beside the filled structure. ProbeTarget reads the result of the classic
    // operation of this name as a yes or no, where non-zero means connected.
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override;
    int32_t ReadUcStatus() override;
    int32_t ReadExtData() override;
    int32_t WriteExtData(int32_t word) override;
    int32_t ReadStack(int32_t level) override;
    int32_t ReadAllStack(int32_t count, char* buffer) override;
    int32_t WriteStack(int32_t level, int32_t word) override;
    void WriteAllStack(int32_t count, const char* data) override;
    int32_t ReadStackPointer() override;
    int32_t WriteStackPointer(int32_t value) override;
    int32_t ReadControlPort() override;
    int32_t ReadCoreControl() override;
    int32_t WriteCoreControl(int32_t value) override;
    int32_t ReadCycleCount() override;
    int32_t WriteCycleCount(int32_t word) override;
    int32_t ReadCycleCountStatus() override;
    int32_t ReadBreakRegister(int32_t n, char* reg) override;
    int32_t WriteBreakRegister(int32_t n, const char* reg) override;
    int32_t ReadBreakControl() override;
    int32_t WriteBreakControl(int32_t value) override;
    int32_t ReadBreakStatus() override;
    int32_t WriteBreakStatus(int32_t value) override;
    // Hands back two 16-bit values through its pointers and has no result to report a failure
    // with, unlike the single-value trace reads that follow.
    void ReadTracePointers(uint16_t* count, uint16_t* pointer) override;
    int32_t ReadTraceMode() override;
    int32_t WriteTraceMode(int32_t value) override;
    int32_t ReadTraceControl() override;
    int32_t WriteTraceControl(int32_t value) override;
    int32_t ReadTraceQSetFlag() override;
    int32_t WriteTraceQSetFlag(int32_t value) override;
    int32_t ReadTraceStatus() override;
    int32_t WriteTraceStatus(int32_t value) override;
    int32_t ReadTracePointer() override;
    int32_t WriteTracePointer(int32_t value) override;
    int32_t ReadTraceLoop() override;
    int32_t WriteTraceLoop(int32_t value) override;
    int32_t ReadTraceException() override;
    int32_t ReadTraceDepth() override;
    int32_t WriteTraceDepth(int32_t value) override;
    int32_t ReadTraceCount() override;
    int32_t WriteTraceCount(int32_t value) override;
    int32_t ReadTraceBreakRegister(int32_t n, char* reg) override;
    int32_t WriteTraceBreakRegister(int32_t n, const char* reg) override;
    int32_t ReadTraceQualifyRegister(int32_t n, char* reg) override;
    int32_t WriteTraceQualifyRegister(int32_t n, const char* reg) override;
    int32_t ReadResourceOption(int32_t length, char* buffer) override;
    int32_t WriteResourceOption(int32_t length, const char* buffer) override;
    int32_t ReadIoOption(int32_t board, int32_t length, char* buffer) override;
    int32_t WriteIoOption(int32_t board, int32_t length, const char* buffer) override;
    int32_t ReadPc() override;
    int32_t WritePc(int32_t pc) override;
    int32_t ReadExecutingInstruction() override;
    int32_t WriteExecutingInstruction(int32_t word) override;
    int32_t WritePrefetchedPc(int32_t pc) override;
    int32_t GetConnectionKind() override;
    int32_t RegisterProgressCallback(int32_t id, hw::ProgressCallback callback) override;
    int32_t UnregisterProgressCallback() override;
    int32_t StandAlone(const char* image) override;
    int32_t GetRomType() override;
    int32_t EraseFlashRom() override;
    int32_t DownloadFlashRom(int32_t address, int32_t words, const char* data) override;
    int32_t DownloadSramRom(int32_t address, int32_t words, const char* data) override;
    // From here to Reserved6 the operations are inline stubs: they ignore their arguments, reach
    // no transport and return 0.
    int32_t Reserved1(int32_t) override { return 0; }
    // The voltage array is never read, so its contents and length do not matter here.
    int32_t SetVoltage(int32_t, const double*) override { return 0; }
    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4(int32_t) override { return 0; }
    // The pointed-to data is neither read nor written; a caller that expects an answer in it finds
    // it unchanged.
    int32_t Control(int32_t, void*) override { return 0; }
    int32_t Reserved5(int32_t, int32_t, int32_t) override { return 0; }
    int32_t Reserved6(int32_t, int32_t) override { return 0; }
    void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) override;

    // The one function here without override, so the compiler does not check it against CMachine
    // as it does the others.
    virtual void DoNothing();
};


} // namespace iceport
