// A debug target that hands every operation to another one and records the breaks it is given:
// the simulator engine standing in for an emulator of another connection kind.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace bltest {

// Passes each call on to an inner hw::CMachine with the same arguments and hands back its result,
// so a caller drives the inner target as if it were talking to it directly. Four public settings
// change what the caller or the inner target sees: they replace the connection kind, hold back
// slot 0 breaks and make single stack writes fail. Two public vectors gather what SetBreakpoint
// and Control were given. A test sets the fields, lets the code under test run against the relay,
// then reads the vectors. Settings are looked up at each call, so a change takes effect from the
// next call on.
class RelayMachine : public hw::CMachine {
public:
    // Keeps only the pointer, without a null check or a call on the target, so `inner` must be a
    // live object for as long as methods are called here. The relay has no destructor that deletes
    // it; whoever supplied the target still has to dispose of it.
    explicit RelayMachine(hw::CMachine* inner) : inner_(inner) {}

    // One SetBreakpoint call, with the arguments as the caller passed them. `record` owns a copy
    // of the register bytes, so it stays valid after the caller reuses its buffer. It may hold
    // zero bytes: compare it by its full length, not as a C string.
    struct Break {
        int32_t slot, enabled, condition;
        std::string record;
    };
    // The connection kind it answers (-1: the inner target's), the SetBreakpoint calls seen, the
    // 32-bit records of the Control calls with code 2, and whether the temporary break (slot 0) is
    // kept from the inner target.
    int32_t kind = -1;
    // Grows in call order and is not cleared here, so a test interested in one phase clears it
    // first or remembers its size. Setting the same slot twice leaves two entries, the later one
    // last.
    std::vector<Break> setBreaks;
    // Appended to in call order, before the inner target handles the call; the result of that call
    // is not kept, so an entry shows what was asked, not that it succeeded.
    std::vector<uint32_t> runFlags;
    bool dropTemporaryBreak = false;
    bool failStackWrites = false;  // the stack writes fail (return 0), as on targets that cannot write it

    // The parameter hides the member `kind`: the inner target is connected with the caller's
    // value, and the override that GetConnectionKind answers with is neither used nor changed.
    int32_t Connect(int32_t kind) override { return inner_->Connect(kind); }
    // The plain forwards from here on must stay complete. If the base class gains a virtual method
    // with a body and it is not forwarded here, calls would run that base body on the relay and
    // not reach the inner target; `override` catches changed signatures, but not a missing
    // forward.
    int32_t IsIceAlive() override { return inner_->IsIceAlive(); }
    int32_t Query1() override { return inner_->Query1(); }
    int32_t Query2() override { return inner_->Query2(); }
    int32_t Query3() override { return inner_->Query3(); }
    int32_t Query4() override { return inner_->Query4(); }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override { return inner_->ReadIdVersion(out); }
    int32_t ReadCoreType() override { return inner_->ReadCoreType(); }
    int32_t ReadCoreVersion() override { return inner_->ReadCoreVersion(); }
    int32_t ReadTraceType() override { return inner_->ReadTraceType(); }
    int32_t ReadTraceVersion() override { return inner_->ReadTraceVersion(); }
    int32_t ReadIoType(int32_t board) override { return inner_->ReadIoType(board); }
    int32_t ReadIoVersion(int32_t board) override { return inner_->ReadIoVersion(board); }
    int32_t SoftwareReset() override { return inner_->SoftwareReset(); }
    int32_t PowerOnReset() override { return inner_->PowerOnReset(); }
    int32_t StartEmulation() override { return inner_->StartEmulation(); }
    int32_t StopEmulation() override { return inner_->StopEmulation(); }
    int32_t Step() override { return inner_->Step(); }
    int32_t StartTrace() override { return inner_->StartTrace(); }
    int32_t StopTrace() override { return inner_->StopTrace(); }
    int32_t ClearTraceCounter() override { return inner_->ClearTraceCounter(); }
    int32_t ClearTraceRecordPoint() override { return inner_->ClearTraceRecordPoint(); }
    int32_t ReadRam(int32_t address) override { return inner_->ReadRam(address); }
    int32_t WriteRam(int32_t address, int32_t value) override { return inner_->WriteRam(address, value); }
    // Buffers are handed through as they are, here and in the other block transfers. The relay
    // neither copies nor measures them, so the size the inner target expects is the size the
    // caller must provide.
    void UploadRam(int32_t address, int32_t count, char* buffer) override { inner_->UploadRam(address, count, buffer); }
    int32_t DownloadRam(int32_t address, int32_t count, const char* data) override { return inner_->DownloadRam(address, count, data); }
    int32_t ReadCode(int32_t address) override { return inner_->ReadCode(address); }
    int32_t WriteCode(int32_t address, int32_t word) override { return inner_->WriteCode(address, word); }
    void UploadCode(int32_t words, char* buffer) override { inner_->UploadCode(words, buffer); }
    int32_t DownloadCode(int32_t words, const char* image) override { return inner_->DownloadCode(words, image); }
    void ReadTraceRecord(int32_t index, char* record) override { inner_->ReadTraceRecord(index, record); }
    int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) override { return inner_->ReadTraceRecords(index, count, buffer); }
    void WriteTraceRecord(int32_t index, const char* record) override { inner_->WriteTraceRecord(index, record); }
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override { return inner_->ReadConnectStatus(out); }
    int32_t ReadUcStatus() override { return inner_->ReadUcStatus(); }
    int32_t ReadExtData() override { return inner_->ReadExtData(); }
    int32_t WriteExtData(int32_t word) override { return inner_->WriteExtData(word); }
    int32_t ReadStack(int32_t level) override { return inner_->ReadStack(level); }
    int32_t ReadAllStack(int32_t count, char* buffer) override { return inner_->ReadAllStack(count, buffer); }
    // With failStackWrites set the inner target is not called at all, so its stack keeps its old
    // contents and a following ReadStack still shows them. The 0 is made up here; otherwise the
    // result is the inner target's own.
    int32_t WriteStack(int32_t level, int32_t word) override {
        return failStackWrites ? 0 : inner_->WriteStack(level, word);
    }
    // Not governed by failStackWrites: it has no result through which a failure could be reported,
    // and the data goes to the inner target in either setting.
    void WriteAllStack(int32_t count, const char* data) override { inner_->WriteAllStack(count, data); }
    int32_t ReadStackPointer() override { return inner_->ReadStackPointer(); }
    // Fails in the same way as WriteStack, so one flag covers both the entries and the pointer,
    // and ReadStackPointer goes on giving the unchanged value.
    int32_t WriteStackPointer(int32_t value) override {
        return failStackWrites ? 0 : inner_->WriteStackPointer(value);
    }
    int32_t ReadControlPort() override { return inner_->ReadControlPort(); }
    int32_t ReadCoreControl() override { return inner_->ReadCoreControl(); }
    int32_t WriteCoreControl(int32_t value) override { return inner_->WriteCoreControl(value); }
    int32_t ReadCycleCount() override { return inner_->ReadCycleCount(); }
    int32_t WriteCycleCount(int32_t word) override { return inner_->WriteCycleCount(word); }
    int32_t ReadCycleCountStatus() override { return inner_->ReadCycleCountStatus(); }
    int32_t ReadBreakRegister(int32_t n, char* reg) override { return inner_->ReadBreakRegister(n, reg); }
    int32_t WriteBreakRegister(int32_t n, const char* reg) override { return inner_->WriteBreakRegister(n, reg); }
    int32_t ReadBreakControl() override { return inner_->ReadBreakControl(); }
    int32_t WriteBreakControl(int32_t value) override { return inner_->WriteBreakControl(value); }
    int32_t ReadBreakStatus() override { return inner_->ReadBreakStatus(); }
    int32_t WriteBreakStatus(int32_t value) override { return inner_->WriteBreakStatus(value); }
    void ReadTracePointers(uint16_t* count, uint16_t* pointer) override { inner_->ReadTracePointers(count, pointer); }
    int32_t ReadTraceMode() override { return inner_->ReadTraceMode(); }
    int32_t WriteTraceMode(int32_t value) override { return inner_->WriteTraceMode(value); }
    int32_t ReadTraceControl() override { return inner_->ReadTraceControl(); }
    int32_t WriteTraceControl(int32_t value) override { return inner_->WriteTraceControl(value); }
    int32_t ReadTraceQSetFlag() override { return inner_->ReadTraceQSetFlag(); }
    int32_t WriteTraceQSetFlag(int32_t value) override { return inner_->WriteTraceQSetFlag(value); }
    int32_t ReadTraceStatus() override { return inner_->ReadTraceStatus(); }
    int32_t WriteTraceStatus(int32_t value) override { return inner_->WriteTraceStatus(value); }
    int32_t ReadTracePointer() override { return inner_->ReadTracePointer(); }
    int32_t WriteTracePointer(int32_t value) override { return inner_->WriteTracePointer(value); }
    int32_t ReadTraceLoop() override { return inner_->ReadTraceLoop(); }
    int32_t WriteTraceLoop(int32_t value) override { return inner_->WriteTraceLoop(value); }
    int32_t ReadTraceException() override { return inner_->ReadTraceException(); }
    int32_t ReadTraceDepth() override { return inner_->ReadTraceDepth(); }
    int32_t WriteTraceDepth(int32_t value) override { return inner_->WriteTraceDepth(value); }
    int32_t ReadTraceCount() override { return inner_->ReadTraceCount(); }
    int32_t WriteTraceCount(int32_t value) override { return inner_->WriteTraceCount(value); }
    int32_t ReadTraceBreakRegister(int32_t n, char* reg) override { return inner_->ReadTraceBreakRegister(n, reg); }
    int32_t WriteTraceBreakRegister(int32_t n, const char* reg) override { return inner_->WriteTraceBreakRegister(n, reg); }
    int32_t ReadTraceQualifyRegister(int32_t n, char* reg) override { return inner_->ReadTraceQualifyRegister(n, reg); }
    int32_t WriteTraceQualifyRegister(int32_t n, const char* reg) override { return inner_->WriteTraceQualifyRegister(n, reg); }
    int32_t ReadResourceOption(int32_t length, char* buffer) override { return inner_->ReadResourceOption(length, buffer); }
    int32_t WriteResourceOption(int32_t length, const char* buffer) override { return inner_->WriteResourceOption(length, buffer); }
    int32_t ReadIoOption(int32_t board, int32_t length, char* buffer) override { return inner_->ReadIoOption(board, length, buffer); }
    int32_t WriteIoOption(int32_t board, int32_t length, const char* buffer) override { return inner_->WriteIoOption(board, length, buffer); }
    int32_t ReadPc() override { return inner_->ReadPc(); }
    int32_t WritePc(int32_t pc) override { return inner_->WritePc(pc); }
    int32_t ReadExecutingInstruction() override { return inner_->ReadExecutingInstruction(); }
    int32_t WriteExecutingInstruction(int32_t word) override { return inner_->WriteExecutingInstruction(word); }
    int32_t WritePrefetchedPc(int32_t pc) override { return inner_->WritePrefetchedPc(pc); }
    // Zero counts as an override, since the test is `>= 0`: kind = 0 answers 0, kind = 3 answers
    // 3, and -1 or any other negative value asks the inner target. Only the answer changes; the
    // behaviour behind it remains that of the inner target.
    int32_t GetConnectionKind() override { return kind >= 0 ? kind : inner_->GetConnectionKind(); }
    // The callback is registered with the inner target itself, so its progress calls go straight
    // to the caller and do not pass through the relay.
    int32_t RegisterProgressCallback(int32_t id, hw::ProgressCallback callback) override { return inner_->RegisterProgressCallback(id, callback); }
    int32_t UnregisterProgressCallback() override { return inner_->UnregisterProgressCallback(); }
    int32_t StandAlone(const char* image) override { return inner_->StandAlone(image); }
    int32_t GetRomType() override { return inner_->GetRomType(); }
    int32_t EraseFlashRom() override { return inner_->EraseFlashRom(); }
    int32_t DownloadFlashRom(int32_t address, int32_t words, const char* data) override { return inner_->DownloadFlashRom(address, words, data); }
    int32_t DownloadSramRom(int32_t address, int32_t words, const char* data) override { return inner_->DownloadSramRom(address, words, data); }
    int32_t Reserved1(int32_t a0) override { return inner_->Reserved1(a0); }
    int32_t SetVoltage(int32_t channel, const double* volts) override { return inner_->SetVoltage(channel, volts); }
    int32_t Reserved2() override { return inner_->Reserved2(); }
    int32_t Reserved3() override { return inner_->Reserved3(); }
    int32_t Reserved4(int32_t a0) override { return inner_->Reserved4(a0); }
    // Looks at code 2 only, and only when there is data; then `data` must point to at least four
    // readable bytes. Other codes, and code 2 with a null pointer, leave runFlags alone but are
    // still forwarded.
    int32_t Control(int32_t code, void* data) override {
        if (code == 2 && data) {
            uint32_t v;
            // Copying the bytes avoids reading through a cast pointer, as `data` carries no
            // promise of type or alignment. The value is taken before the forward, so it is the
            // caller's even if the inner target writes to the same memory.
            std::memcpy(&v, data, sizeof v);
            runFlags.push_back(v);
        }
        return inner_->Control(code, data);
    }
    int32_t Reserved5(int32_t a0, int32_t a1, int32_t a2) override { return inner_->Reserved5(a0, a1, a2); }
    int32_t Reserved6(int32_t a0, int32_t a1) override { return inner_->Reserved6(a0, a1); }
    // A break written through this call is not added to setBreaks and is not held back by
    // dropTemporaryBreak; both belong to SetBreakpoint alone.
    void AccessBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write) override { inner_->AccessBreakpoint(n, enabled, condition, reg, write); }
    void AccessTraceTrigger(int32_t n, int32_t* condition, char* reg, int32_t write) override { inner_->AccessTraceTrigger(n, condition, reg, write); }
    void AccessTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write) override { inner_->AccessTraceQualify(n, enabled, condition, reg, write); }
    void AccessTraceModeHigh(int32_t* value, int32_t write) override { inner_->AccessTraceModeHigh(value, write); }
    void AccessTraceModeLow(int32_t* value, int32_t write) override { inner_->AccessTraceModeLow(value, write); }
    void GetBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg) override { inner_->GetBreakpoint(n, enabled, condition, reg); }
    // Records first and decides afterwards, so a slot 0 break that is held back still appears in
    // setBreaks. With dropTemporaryBreak set, calls for slots 0 and 1 give two entries, but only
    // slot 1 reaches the inner target.
    void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) override {
        // The explicit length copies the whole register including zero bytes, where a plain C
        // string conversion would stop at the first one. It also means `reg` must not be null and
        // must have kBreakRegisterSize readable bytes, even when the break is then dropped.
        setBreaks.push_back({n, enabled, condition, std::string(reg, hw::kBreakRegisterSize)});
        // Returns without a sign to the caller, as the method has no result. Whatever the inner
        // target held in slot 0 before stays as it was, and a disabling call for slot 0 is held
        // back too.
        if (n == 0 && dropTemporaryBreak) return;
        inner_->SetBreakpoint(n, enabled, condition, reg);
    }
    int32_t GetTraceTrigger(int32_t n, int32_t* condition, char* reg) override { return inner_->GetTraceTrigger(n, condition, reg); }
    int32_t SetTraceTrigger(int32_t n, int32_t condition, const char* reg) override { return inner_->SetTraceTrigger(n, condition, reg); }
    void GetTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg) override { inner_->GetTraceQualify(n, enabled, condition, reg); }
    void SetTraceQualify(int32_t n, int32_t enabled, int32_t condition, const char* reg) override { inner_->SetTraceQualify(n, enabled, condition, reg); }
    void GetTraceModeHigh(int32_t* value) override { inner_->GetTraceModeHigh(value); }
    void SetTraceModeHigh(int32_t value) override { inner_->SetTraceModeHigh(value); }
    void GetTraceModeLow(int32_t* value) override { inner_->GetTraceModeLow(value); }
    void SetTraceModeLow(int32_t value) override { inner_->SetTraceModeLow(value); }
    int32_t GetOptionWord() override { return inner_->GetOptionWord(); }
    int32_t GetStackLevels() override { return inner_->GetStackLevels(); }
    void SetStackLevels(int32_t levels) override { inner_->SetStackLevels(levels); }

private:
    // Not owned. Calls the inner target makes on itself do not come back through the relay, so
    // they are neither recorded nor altered by the settings.
    hw::CMachine* inner_;
};

} // namespace bltest
