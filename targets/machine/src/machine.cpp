// The operations CMachine provides itself: each is a short read-modify-write sequence over the
// target's own register operations.
#include "machine/machine.h"

#include <chrono>
#include <thread>

#include "machine/ocdcontrol.h"

namespace hw {
namespace {

// Replaces the 2-bit field at bit `shift` of value with the low two bits of field.
int32_t WithField2(int32_t value, int shift, int32_t field) {
    // Clearing the field before setting it lets a smaller value replace a larger one: value
    // 0xFFF0, shift 2, field 2 gives 0xFFF8, with the neighbouring bits untouched.
    return (value & ~(3 << shift)) | ((field & 3) << shift);
}

int32_t WithBit(int32_t value, int bit, bool on) {
    return on ? value | (1 << bit) : value & ~(1 << bit);
}

} // namespace

CMachine::~CMachine() = default;

int32_t CMachine::IsIceAlive() {
    // Both registers are read before either is compared, so the target sees the same two accesses
    // whatever the core type turns out to be.
    int32_t core = ReadCoreType();
    int32_t trace = ReadTraceType();
    return core == kLiveCoreType && trace == kLiveTraceType ? 1 : 0;
}

// On a write the pointers are inputs and are dereferenced; on a read they are filled by
// GetBreakpoint, which leaves them alone when n is outside 0 to 3.
void CMachine::AccessBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write) {
    if (write)
        SetBreakpoint(n, *enabled, *condition, reg);
    else
        GetBreakpoint(n, enabled, condition, reg);
}

void CMachine::AccessTraceTrigger(int32_t n, int32_t* condition, char* reg, int32_t write) {
    if (write)
        SetTraceTrigger(n, *condition, reg);
    else
        GetTraceTrigger(n, condition, reg);
}

void CMachine::AccessTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg, int32_t write) {
    if (write)
        SetTraceQualify(n, *enabled, *condition, reg);
    else
        GetTraceQualify(n, enabled, condition, reg);
}

void CMachine::AccessTraceModeHigh(int32_t* value, int32_t write) {
    if (write)
        SetTraceModeHigh(*value);
    else
        GetTraceModeHigh(value);
}

void CMachine::AccessTraceModeLow(int32_t* value, int32_t write) {
    if (write)
        SetTraceModeLow(*value);
    else
        GetTraceModeLow(value);
}

void CMachine::GetBreakpoint(int32_t n, int32_t* enabled, int32_t* condition, char* reg) {
    ReadBreakRegister(n, reg);
    // The break register has been read by now, but the condition and enable fields exist for
    // breaks 0 to 3 only; for another n both outputs keep the caller's values.
    if (n < 0 || n > 3) return;
    int32_t control = ReadBreakControl();
    *condition = (control >> (2 * n)) & 3;
    int32_t status = ReadBreakStatus();
    *enabled = (status >> n) & 1;
}

int32_t CMachine::GetTraceTrigger(int32_t n, int32_t* condition, char* reg) {
    int32_t r = ReadTraceBreakRegister(n, reg);
    int32_t control = ReadTraceControl() & 0xFFFF;
    if (n >= 0 && n <= 1) *condition = (control >> (2 * n)) & 3;
    return r;
}

int32_t CMachine::SetTraceTrigger(int32_t n, int32_t condition, const char* reg) {
    int32_t control = ReadTraceControl() & 0xFFFF;
    // Triggers 0 and 1 own bits 0 to 3 of the trace control word. For another n the word is
    // written back as it was read, and the register write still follows.
    if (n >= 0 && n <= 1) control = WithField2(control, 2 * n, condition);
    WriteTraceControl(control);
    return WriteTraceBreakRegister(n, reg);
}

void CMachine::GetTraceQualify(int32_t n, int32_t* enabled, int32_t* condition, char* reg) {
    ReadTraceQualifyRegister(n, reg);
    // The qualifier conditions start above the two trigger fields: qualifier 0 has bits 4 and 5,
    // qualifier 5 has bits 14 and 15, the top of the 16-bit word.
    int32_t control = ReadTraceControl() & 0xFFFF;
    int32_t flags = ReadTraceQSetFlag();
    if (n < 0 || n > 5) return;
    *condition = (control >> (4 + 2 * n)) & 3;
    *enabled = (flags >> n) & 1;
}

// Enable flag, condition and register are written in that order. The flags and the control word
// are shared by the other qualifiers, so each is read first and only the bits of n change.
void CMachine::SetTraceQualify(int32_t n, int32_t enabled, int32_t condition, const char* reg) {
    int32_t flags = ReadTraceQSetFlag();
    if (n >= 0 && n <= 5) flags = WithBit(flags, n, enabled != 0);
    WriteTraceQSetFlag(flags);
    int32_t control = ReadTraceControl() & 0xFFFF;
    if (n >= 0 && n <= 5) control = WithField2(control, 4 + 2 * n, condition);
    WriteTraceControl(control);
    WriteTraceQualifyRegister(n, reg);
}

void CMachine::GetTraceModeHigh(int32_t* value) { *value = (ReadTraceMode() >> 4) & 3; }

void CMachine::SetTraceModeHigh(int32_t value) {
    // Only bits 4 and 5 change: mode 0xC8 with value 2 becomes 0xE8. Bit 3 belongs to neither this
    // field nor the low one.
    WriteTraceMode((ReadTraceMode() & ~0x30) | ((value & 3) << 4));
}

void CMachine::GetTraceModeLow(int32_t* value) { *value = ReadTraceMode() & 7; }

void CMachine::SetTraceModeLow(int32_t value) { WriteTraceMode((ReadTraceMode() & ~7) | (value & 7)); }

int32_t CMachine::GetOptionWord() {
    char b[9] = {};
    ReadResourceOption(9, b);
    // The word is stored low byte first. The casts matter where char is signed: a low byte of 0x80
    // or more would otherwise extend its sign over the high byte.
    return static_cast<uint8_t>(b[7]) | (static_cast<uint8_t>(b[8]) << 8);
}

int32_t CMachine::GetStackLevels() {
    char b[10] = {};
    ReadResourceOption(10, b);
    return (static_cast<uint8_t>(b[9]) & 0x0F) + 1;
}

void CMachine::SetStackLevels(int32_t levels) {
    char b[10] = {};
    // The write below covers all ten bytes, so the block is read first to carry the other nine
    // over unchanged.
    ReadResourceOption(10, b);
    b[9] = static_cast<char>((static_cast<uint8_t>(b[9]) & 0xE0) | ((levels - 1) & 0x1F));
    WriteResourceOption(10, b);
}

int32_t SetAddressPointer(CMachine& target, uint16_t value, const std::function<void(int)>& sleep) {
    OcdRequestRecord request;
    request.sub = 2;
    request.word = value;
    request.value = 0x80;
    const int32_t result = target.Control(kControlOcdRequest, &request);
    // Each reading that is not ready is followed by a sleep, the tenth included, so the wait is at
    // most about 100 ms. A failed reading gives 0 and counts as not ready.
    for (int i = 0; i < 10; ++i) {
        DebugRegisterRecord status{kOcdStatusRegister, kOcdStatusBits};
        if (static_cast<uint32_t>(target.Control(kControlReadDebugRegister, &status)) & kOcdReadyBit) break;
        if (sleep)
            sleep(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return result;
}

std::optional<uint16_t> OcdsAddressPointer(uint8_t index) {
    if (index == 0x1E) return 4;
    for (uint8_t i : {0x13, 0x14, 0x1B, 0x1C, 0x20})
        if (index == i) return 2;
    return std::nullopt;
}

} // namespace hw
