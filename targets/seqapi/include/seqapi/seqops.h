// The sequencer's operations by name and their calls with named arguments. The numbers are those
// of the module's FunOperate export, which other processes and C callers use as they stand; a
// caller in C++ names the operation and its operands and leaves the numbers to this header.
#pragma once

namespace burnseq {

enum class Op : int {
    Erase = 0,
    BlankCheck = 1,
    Program = 2,
    Verify = 3,
    Lock = 4,
    Read = 5,
    Download = 7,
    Upload = 8,
    Auto = 9,
    CheckDevice = 10,
    Connect = 12,
    Disconnect = 13,
    Version = 16,
    VersionEx = 17,
    ResetTarget = 18,
    WriterStatus = 19,
    SelectWriter = 20,
    WriterCount = 21,
    CurrentWriter = 22,
    WriteIc = 23,
    TestMachine = 24,
    RcCalibration = 25,
    AdjustWriter = 26,
    ResetWriter = 27,
    LdoCalibration = 28,
    SetPower = 30,
    TemperatureCalibration = 32,
    DeviceInfo = 50,
    EraseFirmware = 51,
    WriteFirmware = 52,
    ReadFirmware = 53,
    EraseSignaturePage = 54,
    WriteSignature = 55,
    RubAway = 57,
};

// The data kinds of Op::Download and Op::Upload.
enum class Data : int {
    File = 0,
    Program = 1,
    LockMap = 2,
    Flash = 3,
    DeviceDescription = 4,
    AutoCommand = 5,
    UserData = 6,
    Statistic = 7,
    FileInformation = 8,
    CurrentUserData = 12,
    SmartAdapter = 14,
    WriterInformation = 15,
    RcCalibration = 16,
    Checksum = 17,
    WriterConfiguration = 21,
    Encrypt = 23,
    CloneRom = 24,
    // A system-in-package slave's blocks.
    SlaveFile = 25,
    SlaveDeviceDescription = 26,
    SlaveRcCalibration = 27,
    SlaveAreaData = 28,
    SlaveAutoCommand = 29,
    AreaData = 32,
    Lcd = 33,
    LdoCalibration = 35,
    TemperatureCalibration = 40,
    Complete = 0xF0,            // upload: only the closing text
    CommandsAndUserData = 0xFD, // download: the auto command and user data, no driver
    ProgramAndFlash = 0xFE,     // upload: the program, and the flash data unless the flag is set
    DriverAndFile = 0xFF,       // download: every block of the driver and the file
};

// The area of an area operation that stands for the whole chip.
inline constexpr int kWholeChip = 0xFF;

// One call: the operation and FunOperate's five operands by what they mean for most operations:
// the area (a data type, kWholeChip for all of it) or data kind, an offset and size in it, the
// transfer's flag and its part. The operations that use them otherwise have a maker below.
struct Call {
    Op op;
    int area = kWholeChip;
    int offset = 0;
    int size = 0;
    int flag = 0;
    int part = 0;
};

// The operation on the whole chip, or one without operands.
constexpr Call Whole(Op op) {
    return {op};
}
constexpr Call Part(Op op, int area, int offset, int size) {
    return {op, area, offset, size};
}
constexpr Call Download(Data kind, int flag = 0, int part = 0) {
    return {Op::Download, int(kind), 0, 0, flag, part};
}
constexpr Call Upload(Data kind, int flag = 0, int part = 0) {
    return {Op::Upload, int(kind), 0, 0, flag, part};
}
constexpr Call SelectWriter(int number) {
    return {Op::SelectWriter, 0, number};
}
constexpr Call TestMachine(int writer, bool start) {
    return {Op::TestMachine, 0, 0, 0, writer, start ? 1 : 0};
}
// Writes the program data's first 64 bytes at the offset of the data type; lock: "Lock IC".
constexpr Call WriteIc(int type, int offset, bool lock) {
    return {Op::WriteIc, type, offset, 0, lock ? 1 : 0};
}
// The writer's reset of the target, its three operands passed to the writer as they stand.
constexpr Call ResetTarget(int first, int second, int third) {
    return {Op::ResetTarget, 0, first, second, third};
}
// The writer's power: the writer's number, the power type and its value.
constexpr Call SetPower(int writer, int type, int value) {
    return {Op::SetPower, 0, writer, type, value};
}

// The module's FunOperate export, and a call through it (0xFFFF, an unknown operation, without one).
using FunOperateFn = int (*)(int op, int a, int b, int c, int d, int e);
inline int Run(FunOperateFn fn, const Call& c) {
    return fn ? fn(int(c.op), c.area, c.offset, c.size, c.flag, c.part) : 0xFFFF;
}

// The module's SetStatusListener export takes one: what a status window would get as message
// 0x4C8 (its code, and its bytes valid only during the call), for a caller in the same process.
using StatusListenerFn = void (*)(void* context, uint32_t code, const char* bytes, uint32_t size);

} // namespace burnseq
