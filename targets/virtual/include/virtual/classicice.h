// A software model of the classic ICE: it answers the FTDI adaptor's packets and the kernel
// driver's requests byte for byte, keeps the ICE's program, data, trace and system spaces, and
// runs the simulator core behind them. It checks every packet strictly (command byte, length,
// shape, limits, the pause after a long command, one packet per transaction) and records what
// it received, so that tests see the exact wire traffic; faults can be injected.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links.h"
#include "simcore/chip.h"
#include "virtual/dataeeprom.h"

namespace simcore {
class Core;
}

namespace virt {

enum class Fault {
    None,
    Disconnect,   // the device is not there: opening it fails
    Timeout,      // the packet is taken but no reply comes
    BadChecksum,  // the reply arrives corrupted (its marker does not match)
    Busy,         // the device refuses the packet
};
// "disconnect", "timeout", "checksum", "busy"; nullopt for any other text.
std::optional<Fault> ParseFault(const std::string& text);

// A worn cell: the bits of `mask` of the byte at `address` of a space read as 0.
struct WornCell {
    int space = 0;
    uint32_t address = 0;
    uint8_t mask = 0;
};
// "space:address:mask" items (numbers in C notation) separated by commas, as QXVICE_WORN and
// QXVUICE_WORN give them; nullopt (with the bad item in *bad) when one does not read.
std::optional<std::vector<WornCell>> ParseWornCells(const std::string& text, std::string* bad = nullptr);

// An injected fault and how many transactions it still hits (a negative count: every one).
struct FaultPlan {
    Fault fault = Fault::None;
    int count = 0;
    void Inject(Fault f, int n) { fault = f, count = n; }
    // The fault of the transaction that starts now.
    Fault Take() {
        if (fault == Fault::None || count == 0) return Fault::None;
        const Fault f = fault;
        if (count > 0 && --count == 0) fault = Fault::None;
        return f;
    }
};

// Runs a virtual device's chip on a thread of its own in slices, taking the device's lock for each
// slice so that requests get in between.
class ChipRunner {
public:
    ~ChipRunner() { Stop(); }
    bool running() const { return running_; }
    // Starts a run unless one is going; the caller does not hold `lock`.
    void Start(simcore::Core* core, std::mutex& lock);
    // Called with `lock` held: the run thread takes it between slices.
    void Halt(std::mutex& lock);
    // Ends the run thread for good; the caller holds no lock.
    void Stop() {
        stop_ = true;
        if (runner_.joinable()) runner_.join();
    }

private:
    std::thread runner_;
    std::atomic<bool> stop_{false}, running_{false};
};

struct Packet {
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point at;
};

struct DriverCall {
    uint32_t code;
    std::vector<uint8_t> in;
};

class ClassicIce {
public:
    // Without a chip the ICE keeps its spaces but runs nothing.
    explicit ClassicIce(std::optional<simcore::ChipModel> chip = std::nullopt);
    ~ClassicIce();
    ClassicIce(const ClassicIce&) = delete;
    ClassicIce& operator=(const ClassicIce&) = delete;

    // One adaptor transaction's link; nullptr when disconnected.
    std::unique_ptr<plat::ByteLink> OpenAdaptor();
    // The kernel driver's device.
    std::unique_ptr<plat::DriverLink> OpenDriver();

    // The fault for the next `count` transactions (negative: until cleared).
    void InjectFault(Fault fault, int count = -1);
    // Also reads QXVICE_FAULT at each transaction when set (for a normal run).
    void FollowEnvironment(bool on) { followEnvironment_ = on; }

    std::vector<Packet> Packets();
    std::vector<DriverCall> DriverCalls();
    void ClearRecords();
    // What the strict checks found, one line each.
    std::vector<std::string> Violations();

    // --- the ICE's hardware, for tests ---
    void SetBoard(int board, uint8_t type, uint8_t version);
    // Plugs an I/O EV board into a slot (0-3; 3 holds the FPGA): its identity, the window bits it implements (a board
    // the EV board data does not describe keeps every bit), the loop-back connector between its
    // routed ports, and on the serial EEPROM board (4FH) a 93C56 on its port. The 42H board is two
    // boards wide: in slot 0 its second half takes slot 2 (the same identity, the window bits of
    // its slot-2 option test), and no other board fits there: false, and nothing is plugged.
    bool PlugBoard(int slot, uint8_t type, uint8_t version);
    void SetFlashProgramMemory(bool flash) { flash_ = flash; }
    uint16_t CodeWord(uint32_t address);
    uint8_t DataByte(uint32_t address);
    uint8_t ConfigByte(uint32_t address);
    bool Running() const { return runner_.running(); }
    // A worn cell: the bits of mask read as 0 (0 mends it). Spaces as the ICE's: 0 code (address
    // 2 × word + lane), 1 data, 2 trace (5 × record + byte), 3 system.
    void StickBits(int space, uint32_t address, uint8_t mask);
    int boardResets(int board) const { return boardResets_[board & 3]; }
    // The configuration image the child board (a fitted I/O board 3) last took, and how many loads
    // it finished: an image counts only when its load ran the whole handshake.
    std::vector<uint8_t> ChildImage();
    int childLoads() const { return childLoads_; }
    // The child board takes only this image (none set: any image).
    void ExpectChildImage(std::vector<uint8_t> image);
    // The voice memory of an emulator of type 0x86 (1 MB), 0x87 or 0x8A (2 MB), which reads as
    // the type byte of I/O board 3; another type is only the byte. In configuration mode 1DF0H to
    // 1DF2H are the memory's address pointer (low byte first) and 1DF3H the data port that
    // advances it on every access.
    void SetVoiceMemory(uint8_t type);
    std::vector<uint8_t> VoiceMemory();
    // The chip's data EEPROM: a serial one on its port, an internal one on its registers answering
    // while its board's emulation-enable bit is set; its cells.
    void AttachEeprom(const EepromLayout& layout);
    std::vector<uint8_t> EepromCells();
    void SetEepromCells(const std::vector<uint8_t>& cells);

    // Called by the links.
    bool TakePacket(const uint8_t* data, size_t size, std::vector<uint8_t>* reply, bool* replyExpected);
    bool DriverRequest(uint32_t code, const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, uint32_t* returned);
    Fault BeginTransaction();
    bool TransactionFaulted(Fault f) const { return transactionFault_ == f; }

private:
    void Violation(const std::string& text);
    uint8_t SysRead(uint16_t address, int index);
    uint8_t SysCell(uint16_t address, int index);
    uint16_t StackWord(uint16_t level);
    uint8_t DataCell(uint16_t address);
    uint8_t TraceRead(uint16_t index, int i);
    uint8_t Stuck(int space, uint32_t address, uint8_t value) const;
    void SysWrite(uint16_t address, uint8_t value, int index);
    uint8_t DataRead(uint16_t address);
    void DataWrite(uint16_t address, uint8_t value);
    bool ChildBoardWrite(uint16_t address, uint8_t value);
    uint8_t CodeRead(uint16_t address, int lane);
    void CodeWrite(uint16_t address, int lane, uint8_t value);
    void LaneCycle(int lane, uint16_t address, uint8_t value);
    void FlashProgramWord(uint16_t address, uint16_t word);
    uint8_t* TraceByte(uint16_t index, int i);
    void Long(uint16_t number);
    void ApplyBreaks();
    void Halt();
    void Start();
    uint16_t RawPc();
    void SetRawPc(uint16_t raw);
    void SyncCode(uint16_t address);
    void StepOne();

    std::mutex mu_;
    std::unique_ptr<simcore::Core> core_;
    std::vector<uint16_t> code_;
    // data_: the ICE's own data memory; with a chip it answers where the chip has nothing.
    std::vector<uint8_t> data_, config_, trace_;
    uint8_t sys_[0x1000] = {};
    // The ICE's stack memory: the core's levels first, the rest the ICE's own.
    static constexpr uint16_t kStackEntries = 64;
    uint16_t bareStack_[kStackEntries] = {};
    enum : int { kSpaceCode = 0, kSpaceData = 1, kSpaceTrace = 2, kSpaceSystem = 3 };
    std::map<std::pair<int, uint32_t>, uint8_t> stuck_;
    uint8_t pcLowLatch_ = 0;
    // The ICE's program counter (16 bits), stack pointer and executing-instruction registers hold
    // what the host wrote, whatever the chip's widths, until the core moves or is reset.
    struct Held {
        std::optional<uint16_t> pc;
        bool stackPointer = false, instruction = false;
    } held_;
    uint16_t extData_ = 0, execInst_ = 0, prefetched_ = 0;
    uint64_t cycleBase_ = 0;
    bool flash_ = false;
    struct Lane {
        int step = 0;
        bool program = false;
        bool identify = false;
    } lanes_[2];
    int boardResets_[4] = {};
    // The child board's configuration port: clear (6), ready (7), arm (5), start (1), the image's
    // bytes on the data register, then 7 again; the status register's bit 0 follows the board's
    // ready line and bit 1 says it took the image.
    enum class ChildLoad { Idle, Cleared, Ready, Armed, Loading, Done, Failed } childLoad_ = ChildLoad::Idle;
    std::vector<uint8_t> childImage_, childIncoming_;
    std::optional<std::vector<uint8_t>> childExpected_;
    std::atomic<int> childLoads_{0};
    uint8_t boardId_[4][2] = {};  // type and version of I/O boards 0-3 (0xFF: none)
    // A plugged board's implemented window bits (empty: all) and the value its loop-back wire carries.
    std::vector<uint8_t> implemented_[4];
    bool secondHalf_[4] = {};  // the slot holds the second half of the board beside it (no ports of its own)
    uint8_t wire_[4] = {};
    // The serial EEPROM board's 93C56 on its port, and what the port reads; an LCD board's RAM.
    std::unique_ptr<DataEeprom> boardEeprom_;
    uint8_t boardEepromPort_ = 0x80;
    std::map<uint16_t, uint8_t> boardRam_;
    std::optional<uint8_t> LoopBack(uint16_t address, uint8_t* value, bool write);
    std::vector<uint8_t> voice_;
    uint32_t voicePointer_ = 0;
    std::vector<uint8_t> eepromInit_;  // the adaptor's EEPROM set-up block, and the EEPROM it serves
    uint8_t eeprom_[256] = {};
    std::unique_ptr<DataEeprom> dataEeprom_;
    uint16_t drvAddress = 0;  // the driver's set address, set control
    uint8_t drvSpace = 0, drvLane = 0, drvNibble = 0;

    ChipRunner runner_;

    std::vector<Packet> packets_;
    std::vector<DriverCall> calls_;
    std::vector<std::string> violations_;
    std::chrono::steady_clock::time_point quietUntil_{};
    FaultPlan faults_;
    Fault transactionFault_ = Fault::None;
    bool followEnvironment_ = false;
};

// Attaches the ICE as the FTDI adaptor "Varnel USB ICE Adaptor" and as the kernel driver
// "Kernex6" of this process (nullptr detaches both).
void AttachClassicIce(const std::shared_ptr<ClassicIce>& ice);

// A plugged board: "slot:type:version" (numbers in C notation).
struct PluggedBoard {
    int slot = 0;
    uint8_t type = 0, version = 0;
};
// Items separated by commas, as QXVICE_BOARDS gives them; nullopt (with the bad item) when one
// does not read or names a slot above 3 (slot 3 is the child board that holds the FPGA).
std::optional<std::vector<PluggedBoard>> ParsePluggedBoards(const std::string& text, std::string* bad = nullptr);

// QXVICE=<chip> attaches a classic ICE that simulates that chip (its files found along QXCFG,
// then in `chipDir`) with the chip's data EEPROM on its board; QXVICE_BOARDS plugs I/O EV boards
// into its slots (PlugBoard); QXVICE_WORN wears its cells (spaces
// as StickBits numbers them); QXVICE_FAULT then injects a fault into each transaction while it is set,
// QXVICE_CHILD_IMAGE names the file of the only image its child board takes, and QXVICE_VOICE
// gives it the voice memory of an emulator type (a number in C notation, as 0x86).
// False when the variable is not set or the chip cannot be read (said on standard error).
// Called again, the same variables keep the ICE attached as it is; changed ones, or none, let it go
// and attach the one they name. `beforeChange` runs before the attached ICE goes or another comes,
// for a host to let go of the driver link it opened.
bool AttachClassicIceFromEnvironment(const std::string& chipDir, const std::function<void()>& beforeChange = {});

} // namespace virt
