// The classic ICE's exports as the self-test programs and the I/O-board libraries bind them.
#include <cstdint>

#include "classic.h"
#include "lcd.h"
#include "platform/export.h"
#include "platform/module.h"

using namespace iceport::classic;

namespace {
// Changes only the pointer type: the caller's char buffer is used in place, with no copy or length
// check, so its size stays the caller's affair.
uint8_t* U(char* p) { return reinterpret_cast<uint8_t*>(p); }
// The const overload is chosen for input data, so an image or record passed by an export stays
// read-only all the way into the operation.
const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
} // namespace

// Returns from the enclosing export itself, so it has to come before any device access or use of
// the caller's pointers. The argument must be a value that reads as failure for that export: 0
// where 1 means success, but nonzero for the self tests, where 0 means passed. The macro ends
// without a semicolon and is an if with no else, so use it as a statement on its own.
#define READY(fail) \
    if (!BlModuleReady()) return fail

// Alive() looks for core type 0x80 together with trace type 0xA0, so the 0 given here for a module
// that isn't ready can't be taken for a live core.
BL_EXPORT int32_t Read_core_type() {
    READY(0);
    return ReadSys8(kSysCoreType);
}
BL_EXPORT int32_t Read_core_ver() {
    READY(0);
    return ReadSys8(kSysCoreVersion);
}
BL_EXPORT int32_t Read_trace_type() {
    READY(0);
    return ReadSys8(kSysTraceType);
}
BL_EXPORT int32_t Read_trace_ver() {
    READY(0);
    return ReadSys8(kSysTraceVersion);
}
BL_EXPORT int32_t Read_uc_status() {
    READY(0);
    return ReadSys8(kSysUcStatus);
}
BL_EXPORT int32_t Read_cor_control() {
    READY(0);
    // Keeps bits 0 to 2, so a register holding 0x1D reads as 5. Write_cor_control passes its value
    // on without this mask, so writing back what was read does not carry over the upper bits.
    return ReadSys8(kSysCoreControl) & 7;
}
BL_EXPORT int32_t Write_cor_control(int32_t v) {
    READY(0);
    return WriteSys8(kSysCoreControl, v);
}
BL_EXPORT int32_t Read_pc_high() {
    READY(0);
    return ReadSys8(kSysPcHigh);
}
BL_EXPORT int32_t Write_pc_high(int32_t v) {
    READY(0);
    return WriteSys8(kSysPcHigh, v);
}
BL_EXPORT int32_t Read_stack_pt() {
    READY(0);
    return ReadSys8(kSysStackPointer);
}
BL_EXPORT int32_t Write_stack_pt(int32_t v) {
    READY(0);
    return WriteSys8(kSysStackPointer, v);
}
// The status is a single byte at address 13, just after the 16-bit cycle count at 11. It has its
// own export because Read_cycle_count does not include it.
BL_EXPORT int32_t Read_cycle_count_status() {
    READY(0);
    return ReadSys8(kSysCycleStatus);
}
BL_EXPORT int32_t Read_brc() {
    READY(0);
    return ReadSys8(kSysBreakControl);
}
BL_EXPORT int32_t Write_brc(int32_t v) {
    READY(0);
    return WriteSys8(kSysBreakControl, v);
}
BL_EXPORT int32_t Read_brs() {
    READY(0);
    return ReadSys8(kSysBreakStatus);
}
BL_EXPORT int32_t Write_brs(int32_t v) {
    READY(0);
    return WriteSys8(kSysBreakStatus, v);
}
BL_EXPORT int32_t Read_control_port() {
    READY(0);
    return ReadSys8(kSysControlPort);
}
BL_EXPORT int32_t Read_trace_mode() {
    READY(0);
    // 0x37 keeps bits 0, 1, 2, 4 and 5 and drops 3, 6 and 7: a raw 0xFF comes back as 0x37. The
    // write export applies no mask, so a value written and read back can differ.
    return ReadSys8(kSysTraceMode) & 0x37;
}
BL_EXPORT int32_t Write_trace_mode(int32_t v) {
    READY(0);
    return WriteSys8(kSysTraceMode, v);
}
// The trigger is the 8-bit view of address 0xA11. Read_trace_control and Write_trace_control use
// the same address with 16-bit accesses, so a change to one pair has to be weighed against the
// other.
BL_EXPORT int32_t Read_trace_trigger() {
    READY(0);
    return ReadSys8(kSysTraceControl);
}
BL_EXPORT int32_t Write_trace_trigger(int32_t v) {
    READY(0);
    return WriteSys8(kSysTraceControl, v);
}
BL_EXPORT int32_t Read_trace_qualify() {
    READY(0);
    // 0xA12 is the value of kSysTraceQualify; the write below uses the same number, and the two
    // must stay equal for a read to return what was written.
    return ReadSys8(0xA12);
}
BL_EXPORT int32_t Write_trace_qualify(int32_t v) {
    READY(0);
    return WriteSys8(0xA12, v);
}
BL_EXPORT int32_t Read_trace_q_set_flag() {
    READY(0);
    // Bits 6 and 7 are dropped, so the result lies between 0 and 0x3F.
    return ReadSys8(kSysTraceQSetFlag) & 0x3F;
}
BL_EXPORT int32_t Write_trace_q_set_flag(int32_t v) {
    READY(0);
    return WriteSys8(kSysTraceQSetFlag, v);
}
BL_EXPORT int32_t Read_trace_status() {
    READY(0);
    return ReadSys8(kSysTraceStatus);
}
BL_EXPORT int32_t Write_trace_status(int32_t v) {
    READY(0);
    return WriteSys8(kSysTraceStatus, v);
}
// Depth is moved as one byte, unlike the pointer, loop, exception and count registers around it,
// which go through the 16-bit calls. A value above 0xFF does not fit this register.
BL_EXPORT int32_t Read_trace_depth() {
    READY(0);
    return ReadSys8(kSysTraceDepth);
}
BL_EXPORT int32_t Write_trace_depth(int32_t v) {
    READY(0);
    return WriteSys8(kSysTraceDepth, v);
}
BL_EXPORT int32_t Read_carry_test() {
    READY(0);
    // Only bit 0 carries the result, so the answer is 0 or 1. Address 10 lies between the
    // executed-instruction word at 8 and the cycle count at 11.
    return ReadSys8(10) & 1;
}
BL_EXPORT int32_t Write_carry_test(int32_t v) {
    READY(0);
    return WriteSys8(10, v);
}
BL_EXPORT int32_t Read_index_high() {
    READY(0);
    return ReadSys8(0xA03);
}
BL_EXPORT int32_t Read_index_low() {
    READY(0);
    return ReadSys8(0xA03);
}
// From here on the registers are 16 bits wide and go through ReadSys16 and WriteSys16. Using the
// 8-bit calls on them would lose the upper half of the value.
BL_EXPORT int32_t Read_ext_data() {
    READY(0);
    return ReadSys16(kSysExtData);
}
BL_EXPORT int32_t Write_ext_data(int32_t v) {
    READY(0);
    return WriteSys16(kSysExtData, v);
}
BL_EXPORT int32_t Read_exec_inst() {
    READY(0);
    return ReadSys16(kSysExecInst);
}
BL_EXPORT int32_t Write_exec_inst(int32_t v) {
    READY(0);
    return WriteSys16(kSysExecInst, v);
}
BL_EXPORT int32_t Read_cycle_count() {
    READY(0);
    return ReadSys16(kSysCycleCount);
}
BL_EXPORT int32_t Write_cycle_count(int32_t v) {
    READY(0);
    return WriteSys16(kSysCycleCount, v);
}
BL_EXPORT int32_t Read_trace_control() {
    READY(0);
    return ReadSys16(kSysTraceControl);
}
BL_EXPORT int32_t Write_trace_control(int32_t v) {
    READY(0);
    return WriteSys16(kSysTraceControl, v);
}
BL_EXPORT int32_t Read_trace_pt() {
    READY(0);
    return ReadSys16(kSysTracePointer);
}
BL_EXPORT int32_t Write_trace_pt(int32_t v) {
    READY(0);
    return WriteSys16(kSysTracePointer, v);
}
BL_EXPORT int32_t Read_trace_loop() {
    READY(0);
    return ReadSys16(kSysTraceLoop);
}
BL_EXPORT int32_t Write_trace_loop(int32_t v) {
    READY(0);
    return WriteSys16(kSysTraceLoop, v);
}
BL_EXPORT int32_t Read_trace_exc() {
    READY(0);
    return ReadSys16(kSysTraceException);
}
BL_EXPORT int32_t Write_trace_exc(int32_t v) {
    READY(0);
    return WriteSys16(kSysTraceException, v);
}
BL_EXPORT int32_t Read_trace_cnt() {
    READY(0);
    return ReadSys16(kSysTraceCount);
}
BL_EXPORT int32_t Write_trace_cnt(int32_t v) {
    READY(0);
    return WriteSys16(kSysTraceCount, v);
}
// Reaches any system address, including those with an export of their own, but without their
// masks: address 0xA10 gives the raw trace mode. The address is cut to 16 bits, so 0x10A00 reads
// 0xA00. A 0 may be the stored byte, no answer from the device, or a module that isn't ready.
BL_EXPORT int32_t Read_system_resource(int32_t a) {
    READY(0);
    return ReadByte(kSystem, static_cast<uint16_t>(a), 0);
}
BL_EXPORT int32_t Write_system_resource(int32_t a, int32_t v) {
    READY(0);
    // The value is cut to its low byte, so 0x1FF is written as 0xFF.
    return WriteByte(kSystem, static_cast<uint16_t>(a), static_cast<uint8_t>(v), 0);
}
// A second name for the same access; the readiness check is made in the export it calls, as it is
// for MODIFY_CORE, READ_RAM, MODIFY_RAM and Write_pc.
BL_EXPORT int32_t READ_CORE(int32_t a) { return Read_system_resource(a); }
BL_EXPORT int32_t MODIFY_CORE(int32_t a, int32_t v) { return Write_system_resource(a, v); }
BL_EXPORT int32_t Read_data_space_resource(int32_t a) {
    READY(0);
    return ReadRam(a);
}
BL_EXPORT int32_t Write_data_space_resource(int32_t a, int32_t v) {
    READY(0);
    return ModifyRam(a, v);
}
BL_EXPORT int32_t READ_RAM(int32_t a) { return Read_data_space_resource(a); }
BL_EXPORT int32_t MODIFY_RAM(int32_t a, int32_t v) { return Write_data_space_resource(a, v); }
// The space number follows the Space enum: 0 program, 1 data, 2 trace, 3 system. It is passed on
// unchecked, while the address is cut to 16 bits, so 0x10000 starts at 0.
BL_EXPORT int32_t _hreadary(int32_t space, int32_t address, char* buffer, int32_t count, int32_t unit) {
    READY(0);
    return ReadArray(space, static_cast<uint16_t>(address), U(buffer), count, unit);
}
BL_EXPORT int32_t _hwriteary(int32_t space, int32_t address, const char* data, int32_t count, int32_t unit) {
    READY(0);
    return WriteArray(space, static_cast<uint16_t>(address), U(data), count, unit);
}
BL_EXPORT int32_t Read_stack(int32_t level) {
    READY(0);
    return ReadStack(level);
}
BL_EXPORT int32_t Write_stack(int32_t level, int32_t word) {
    READY(0);
    return WriteStack(level, word);
}
BL_EXPORT int32_t Read_pc() {
    READY(0);
    return ReadPc();
}
BL_EXPORT int32_t JUMP(int32_t pc) {
    READY(0);
    return Jump(pc);
}
// Setting the program counter is the same operation as a jump, so both names give the same result.
// Write_prefetched_pc is a separate operation.
BL_EXPORT int32_t Write_pc(int32_t pc) { return JUMP(pc); }
BL_EXPORT int32_t Write_prefetched_pc(int32_t pc) {
    READY(0);
    return WritePrefetchedPc(pc);
}
BL_EXPORT int32_t EMU_START() {
    READY(0);
    return EmuStart();
}
BL_EXPORT int32_t EMU_STOP() {
    READY(0);
    return EmuStop();
}
BL_EXPORT int32_t STEP() {
    READY(0);
    return Step();
}
BL_EXPORT int32_t SW_RESET() {
    READY(0);
    return SwReset();
}
BL_EXPORT int32_t POWER_ON_RESET() {
    READY(0);
    return PowerOnReset();
}
// The trace commands have no data of their own: each writes 0xFF to its own system address, 100 to
// start, 101 to stop, 103 to clear the record point and 104 to clear the counter.
BL_EXPORT int32_t TRACE_START() {
    READY(0);
    return WriteSys8(kSysTraceStart, 0xFF);
}
BL_EXPORT int32_t TRACE_STOP() {
    READY(0);
    return WriteSys8(kSysTraceStop, 0xFF);
}
BL_EXPORT int32_t CLEAR_TRACE_RECORD_POINT() {
    READY(0);
    return WriteSys8(kSysClearRecordPoint, 0xFF);
}
BL_EXPORT int32_t CLEAR_TRACE_COUNTER() {
    READY(0);
    return WriteSys8(kSysClearTraceCounter, 0xFF);
}
BL_EXPORT int32_t READ_TRACE_BUF(int32_t index, int32_t count, char* buffer) {
    READY(0);
    return ReadTraceBuffer(index, count, U(buffer));
}
BL_EXPORT int32_t WRITE_TRACE_BUF(int32_t index, int32_t count, const char* data) {
    READY(0);
    return WriteTraceBuffer(index, count, U(data));
}
BL_EXPORT int32_t Read_break_register(int32_t n, char* reg) {
    READY(0);
    // The address is (n | 0x10) * 16, so registers lie 16 apart: n = 0 gives 0x100 and n = 3 gives
    // 0x130. n = 6 would give 0x160, which is the break control register, and n = 16 lands on
    // register 0 again because of the OR.
    return ReadRegister10(BreakRegisterAddress(n), reg);
}
BL_EXPORT int32_t Write_break_register(int32_t n, const char* reg) {
    READY(0);
    return WriteRegister10(BreakRegisterAddress(n), reg);
}
BL_EXPORT int32_t Read_trace_break_register(int32_t n, char* reg) {
    READY(0);
    // Here n is added, not ORed: (0 + 163) * 16 is 0xA30 and n = 1 gives 0xA40. n = 13 would reach
    // 0xB00, where the trace qualify registers begin.
    return ReadRegister10(TraceBreakRegisterAddress(n), reg);
}
BL_EXPORT int32_t Write_trace_break_register(int32_t n, const char* reg) {
    READY(0);
    return WriteRegister10(TraceBreakRegisterAddress(n), reg);
}
BL_EXPORT int32_t Read_trace_qualify_register(int32_t n, char* reg) {
    READY(0);
    // (n | 0xB0) * 16 puts register 0 at 0xB00 and register 2 at 0xB20. Read and write must use
    // the same address helper to stay on one register.
    return ReadRegister10(TraceQualifyRegisterAddress(n), reg);
}
BL_EXPORT int32_t Write_trace_qualify_register(int32_t n, const char* reg) {
    READY(0);
    return WriteRegister10(TraceQualifyRegisterAddress(n), reg);
}
BL_EXPORT int32_t READ_CODE(int32_t a) {
    READY(0);
    return ReadCode(a);
}
BL_EXPORT int32_t WRITE_CODE(int32_t a, int32_t w) {
    READY(0);
    return WriteCode(a, w);
}
// With no return value the macro doesn't fit, so the check is written out. When the module isn't
// ready the buffer is left as it was and the caller gets no sign of it.
BL_EXPORT void UP_LOAD(int32_t words, char* buffer) {
    if (!BlModuleReady()) return;
    UpLoad(words, U(buffer));
}
BL_EXPORT int32_t DOWN_LOAD(int32_t words, const char* image) {
    READY(0);
    return DownLoad(words, U(image));
}
// No length is passed, so the image must be as long as StandAlone expects; DOWN_LOAD takes the
// word count from its caller instead.
BL_EXPORT int32_t STAND_ALONE(const char* image) {
    READY(0);
    return StandAlone(U(image));
}
BL_EXPORT int32_t get_rom_type() {
    READY(0);
    return GetRomType();
}
BL_EXPORT int32_t erase_flash_rom() {
    READY(0);
    return EraseFlashRom();
}
BL_EXPORT int32_t download_flash_rom(int32_t address, int32_t words, const char* data) {
    READY(0);
    return DownloadFlashRom(address, words, U(data));
}
BL_EXPORT int32_t download_sram_rom(int32_t address, int32_t words, const char* data) {
    READY(0);
    return DownloadSramRom(address, words, U(data));
}
BL_EXPORT int32_t test_rom() {
    READY(0);
    return TestRom();
}
BL_EXPORT int32_t BEGIN_CONFIG() {
    READY(0);
    return BeginConfig();
}
BL_EXPORT int32_t END_CONFIG() {
    READY(0);
    return EndConfig();
}
BL_EXPORT int32_t Read_io_type(int32_t board) {
    READY(0);
    return ReadIoType(board);
}
BL_EXPORT int32_t Read_io_ver(int32_t board) {
    READY(0);
    return ReadIoVersion(board);
}
BL_EXPORT int32_t Read_io_option(int32_t board, int32_t length, char* buffer) {
    READY(0);
    return ReadIoOption(board, length, U(buffer));
}
BL_EXPORT int32_t Write_io_option(int32_t board, int32_t length, const char* record) {
    READY(0);
    return WriteIoOption(board, length, U(record));
}
BL_EXPORT int32_t Read_rsc_option(int32_t length, char* buffer) {
    READY(0);
    return ReadRscOption(length, U(buffer));
}
BL_EXPORT int32_t Write_rsc_option(int32_t length, const char* block) {
    READY(0);
    return WriteRscOption(length, U(block));
}
// On a module that isn't ready the structure is not touched, so its contents mean something only
// after a successful return. The same holds for Read_connect_status.
BL_EXPORT int32_t Read_id_ver(hw::IceIdVersion* out) {
    READY(0);
    return ReadIdVersion(out);
}
BL_EXPORT int32_t Read_connect_status(hw::IceConnectStatus* out) {
    READY(0);
    return ReadConnectStatus(out);
}
BL_EXPORT int32_t Write_serial_data(int32_t address, int32_t length, const char* data) {
    READY(0);
    return WriteSerialData(address, length, U(data));
}
BL_EXPORT int32_t Read_serial_data(int32_t address, int32_t length, char* buffer) {
    READY(0);
    return ReadSerialData(address, length, U(buffer));
}
BL_EXPORT int32_t ReadUSBICECableVersion(char* version) {
    READY(0);
    return ReadCableVersion(version);
}
// The result is a callback, so the answer for a module that isn't ready is a null pointer, and
// nothing has been registered then.
BL_EXPORT hw::ProgressCallback RegisterFrWrite(int32_t id, hw::ProgressCallback callback) {
    if (!BlModuleReady()) return nullptr;
    return RegisterProgress(id, callback);
}
BL_EXPORT int32_t UnregisterFrWrite() {
    READY(0);
    return UnregisterProgress();
}
BL_EXPORT int32_t SetConnectionSpeed(int32_t speed) {
    READY(0);
    // The full qualification is needed: the export has the same name and parameters as the
    // function that the using directive brings in, and a plain call would be ambiguous.
    return iceport::classic::SetConnectionSpeed(speed);
}
// Works on the parallel port only, so 0 can mean a failed request, an adaptor connection or a
// module that isn't ready. The casts keep the bits of address and value, so an address with the
// top bit set arrives as a large unsigned number.
BL_EXPORT int32_t VxD_FLASH_Download(const char* data, int32_t length, int32_t address, int32_t value, int32_t variant) {
    READY(0);
    return iceport::classic::FlashImageDownload(U(data), length, static_cast<uint32_t>(address),
                                                static_cast<uint32_t>(value), variant);
}
BL_EXPORT int32_t VxD_VROM_Download(const char* data, int32_t length, int32_t address, int32_t value) {
    READY(0);
    return iceport::classic::VromImageDownload(U(data), length, static_cast<uint32_t>(address), static_cast<uint32_t>(value));
}
BL_EXPORT int32_t VxD_Upload(char* buffer, int32_t length, int32_t address, int32_t value) {
    READY(0);
    return iceport::classic::ImageUpload(U(buffer), length, static_cast<uint32_t>(address),
                                         static_cast<uint32_t>(value));
}
BL_EXPORT int32_t USBICECB_EEDInit(const char* block, int32_t length) {
    READY(0);
    return EepromInit(U(block), length);
}
// When the module isn't ready, 0 is returned before status is written. A caller that looks at
// status should give it a known value first; the read below also leaves its buffer alone in that
// case.
BL_EXPORT int32_t USBICECB_EEDWrite(int32_t address, int32_t kind, const char* data, int32_t length, char* status) {
    READY(0);
    return EepromWrite(address, kind, U(data), length, U(status));
}
BL_EXPORT int32_t USBICECB_EEDRead(int32_t address, int32_t kind, char* buffer, int32_t length, char* status) {
    READY(0);
    return EepromRead(address, kind, U(buffer), length, U(status));
}
// After a call with flag 0 the ICE is still in configuration mode, and the caller has to leave it,
// for which END_CONFIG is the export.
BL_EXPORT int32_t _config_before_test(int32_t flag) {
    READY(0);
    return ConfigBeforeTest(flag);
}
BL_EXPORT int32_t _reset_io_option() {
    READY(0);
    return ResetIoOption();
}
// Zero means passed, so a module that isn't ready has to answer nonzero. That 1 comes before any
// device access, whereas a failure of the test itself leaves configuration mode entered.
BL_EXPORT int32_t Test_uc_resource_option() {
    READY(1);
    return TestUcResourceOption();
}
// A result is 1 plus the index of the differing byte: for a two-byte unit, 2 means that the second
// byte differed first. The 1 for a module that isn't ready is the same number as a mismatch in the
// first byte.
BL_EXPORT int32_t _test(int32_t space, int32_t address, int32_t count, int32_t unit) {
    READY(1);
    return MemoryTest(space, address, count, unit);
}
BL_EXPORT int32_t Test_trace_space() {
    READY(1);
    return TestTraceSpace();
}
BL_EXPORT int32_t Test_data_space() {
    READY(1);
    return TestDataSpace();
}
BL_EXPORT int32_t Test_large_code_space(int32_t words) {
    // The two program memory tests answer 2 here, while the trace, data and system tests answer 1.
    // Either way the result is nonzero, so an unready module never counts as passed.
    READY(2);
    return TestLargeCodeSpace(words);
}
BL_EXPORT int32_t Test_code_space() {
    READY(2);
    return TestCodeSpace();
}
BL_EXPORT int32_t Test_system_space() {
    READY(1);
    return TestSystemSpace();
}
// The sense turns round from here: the range and mask checks answer 1 for a match, so 0 is the
// failing answer for an unready module.
BL_EXPORT int32_t _range_test(int32_t space, int32_t address, int32_t length, int32_t pattern) {
    READY(0);
    return RangeTest(space, address, length, pattern);
}
BL_EXPORT int32_t _mask_compare(int32_t value, const char* buffer, int32_t length, int32_t mask) {
    READY(0);
    return MaskCompare(value, U(buffer), length, mask);
}
BL_EXPORT int32_t _mask_test(int32_t space, int32_t address, int32_t count, int32_t pattern, int32_t unit) {
    READY(0);
    return MaskTest(space, address, count, pattern, unit);
}
BL_EXPORT int32_t test_read_id(int32_t lane) {
    READY(0);
    return FlashReadId(lane);
}
BL_EXPORT int32_t test_write() {
    READY(0);
    return FlashTestWrite();
}
// Takes no length: the buffer must have room for the low bytes of the first 128 words, one byte
// for each word.
BL_EXPORT int32_t test_read(char* buffer) {
    READY(0);
    return FlashTestRead(U(buffer));
}
// 1 means that the lane's first bytes read blank, not that the whole lane was compared; 0 also
// covers a module that isn't ready.
BL_EXPORT int32_t test_erase(int32_t lane) {
    READY(0);
    return FlashTestErase(lane);
}

// --- the LCD simulator's reading of the LCD RAM ---
BL_EXPORT int32_t LCDInitialize(const uint8_t* configuration, uint32_t* out) {
    READY(0);
    return iceport::lcd::InitializeCapture(configuration, out);
}
BL_EXPORT int32_t LCDGetCOMNumber(uint32_t* out) {
    READY(0);
    return iceport::lcd::ReadComCount(out);
}
BL_EXPORT int32_t LCDReadBlock(uint32_t length, char* out) {
    READY(0);
    return iceport::lcd::ReadBlock(length, U(out));
}
// The pointer argument is unnamed and ignored, so whatever the caller passes has no effect on the
// result.
BL_EXPORT int32_t LCDQX95ChangingCOM(void*) {
    READY(0);
    return iceport::lcd::ChangingCom();
}
// Despite its general name, this only passes a mode to the LCD capture; setting up the capture
// with a configuration is done by LCDInitialize.
BL_EXPORT int32_t Initialize(int32_t mode) {
    READY(0);
    return iceport::lcd::SwitchMode(mode);
}
