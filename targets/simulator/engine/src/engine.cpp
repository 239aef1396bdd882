// The simulator engine module: the core served as a CMachine, and the entries the peripheral
// manager, the LCD simulator and the downloader call.
//
// The chip is the body that iceport wrote as [Sim] Body of its settings file before it asked for
// the machine. A run executes on a thread of the engine, which holds the core's lock while it
// runs and lends it for a moment to any other operation (the core polls for that, and for a stop
// request, every few thousand cycles). What a downloader process hands over (program, body
// options, clock) is also kept in the per-user folder, so that the next process that simulates
// the same body starts from it.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "machine/machine.h"
#include "machine/stopnotice.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/sync.h"
#include "platform/userdir.h"
#include "simcore/core.h"
#include "simulator/peripheral_pin.h"

namespace {

using simcore::Core;
using simcore::StopReason;

constexpr int kSlots = Core::kBreakSlots;
constexpr int kLcdBuffer = 1280;
// The first four bytes of a state file. put32 writes the low byte first, so the file begins with
// Q, S, I, M, and LoadState ignores a file that begins otherwise.
constexpr uint32_t kStateMagic = 0x4D495351;  // "QSIM"

// Takes its own address to ask for the folder of this module, not that of the host program, so the
// chips folder and periphhub.so are looked for beside the engine.
std::string EngineDir() { return plat::ModuleDirOf(reinterpret_cast<const void*>(&EngineDir)); }

// Gives an empty path when there is no per-user folder; SaveState and LoadState then do nothing,
// and the settings last only as long as the machine.
std::string StatePath(const std::string& chip) {
    std::string dir = plat::AppDataDir();
    return dir.empty() ? std::string() : plat::JoinPath(dir, "simulator-" + chip + ".state");
}

// The LCD memory of the chip a process simulates, in the engine's shared data, so that the LCD
// simulator, which loads the engine in a process of its own, sees what the program writes. The
// sequence is odd while the block is written.
struct SharedLcd {
    // Even: the block is complete; odd: a writer is inside. It grows by two with each update,
    // which is also how a reader recognises a new image.
    std::atomic<uint32_t> sequence;
    uint32_t publisher;  // process id; 0 when no process simulates a chip with LCD memory
    uint32_t size;
    uint32_t on;
    uint8_t bytes[kLcdBuffer];
};
// Two processes map the same bytes, so the layout must not shift: four 32-bit words and 1280 bytes
// make 1296, with no padding.
static_assert(sizeof(SharedLcd) == 16 + kLcdBuffer);
// An atomic that needs a lock could keep it in the memory of one process, where the other would
// not see it.
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Holds both ends of the shared block. The simulating process uses Publish and Withdraw with
// last_, size_, on_ and published_; a process without a chip uses Instruction and Operand with
// image_, seen_ and shown_. SimMachine chooses the end by whether it has a core, and calls in
// under its core lock.
class LcdShare {
public:
    ~LcdShare() { Withdraw(); }

    // The simulating process: writes the block when the LCD memory or its switch changed.
    void Publish(Core& core) {
        // A chip without LCD memory leaves here before the section is opened, so it does not
        // disturb a block that another process publishes.
        const uint32_t size = std::min<uint32_t>(core.lcdSize(), kLcdBuffer);
        if (size == 0) return;
        uint8_t now[kLcdBuffer];
        for (uint32_t i = 0; i < size; ++i) now[i] = core.ReadData(core.lcdStart() + i);
        const uint32_t on = core.lcdOn() ? 1 : 0;
        // Leaves the sequence alone when nothing changed, otherwise the reader would take each
        // call for a new image.
        if (published_ && size == size_ && on == on_ && std::memcmp(now, last_, size) == 0) return;
        SharedLcd* b = Block();
        // Returns before last_ and published_ are set, so that an image that was not written does
        // not count as published.
        if (!b) return;
        std::memcpy(last_, now, size);
        size_ = size;
        on_ = on;
        published_ = true;
        // The OR makes the number odd and keeps it odd if an earlier writer ended half way: 6 goes
        // to 7 and then 8, and a leftover 7 stays 7 and also ends at 8.
        const uint32_t seq = b->sequence.load(std::memory_order_relaxed);
        b->sequence.store(seq | 1, std::memory_order_relaxed);
        // Keeps the writes to the block from becoming visible ahead of the odd sequence; without
        // it a reader could copy half an update and find the number unchanged.
        std::atomic_thread_fence(std::memory_order_release);
        b->publisher = static_cast<uint32_t>(getpid());
        b->size = size;
        b->on = on;
        std::memcpy(b->bytes, now, size);
        // The release store pairs with the acquire load in Instruction: whoever reads this even
        // number also sees the bytes written before it.
        b->sequence.store((seq | 1) + 1, std::memory_order_release);
    }
    void Withdraw() {
        // Takes the mapping as it is and does not go through Block, which would open the section
        // just to clear it.
        SharedLcd* b = static_cast<SharedLcd*>(section_.data());
        // Clears the block only if this process was the last to write it; another simulating
        // process may have taken it over meanwhile.
        if (!published_ || !b || b->publisher != static_cast<uint32_t>(getpid())) return;
        const uint32_t seq = b->sequence.load(std::memory_order_relaxed);
        b->sequence.store(seq | 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        // The image bytes may stay: with the publisher at 0 the reader counts the display as off
        // and shows a blank one.
        b->publisher = 0;
        b->size = 0;
        b->sequence.store((seq | 1) + 1, std::memory_order_release);
        // Makes the next Publish write even if the new chip's memory happens to equal last_.
        published_ = false;
    }

    // A process that simulates nothing: 1 with a new image, 20 when nothing changed.
    int Instruction() {
        SharedLcd* b = Block();
        if (!b) return 20;
        const uint32_t before = b->sequence.load(std::memory_order_acquire);
        // An odd number means a write is going on, an equal one that this image was already
        // delivered. Both answer 20, and the caller's next poll tries again.
        if ((before & 1) || (shown_ && before == seen_)) return 20;
        // Size is read before the copy is known to be consistent, so it is limited here to keep
        // the memcpy within both buffers.
        const uint32_t size = std::min<uint32_t>(b->size, kLcdBuffer);
        const bool on = b->on != 0 && b->publisher != 0;
        uint8_t copy[kLcdBuffer] = {};
        std::memcpy(copy, b->bytes, size);
        // Keeps the copy above from being read after the second look at the sequence, which would
        // make the comparison prove nothing.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (b->sequence.load(std::memory_order_relaxed) != before) return 20;  // written meanwhile: next time
        // Clearing first blanks the bytes beyond size, and the whole image when the display is off
        // or the publisher has withdrawn.
        std::memset(image_, 0, sizeof image_);
        if (on) std::memcpy(image_, copy, size);
        seen_ = before;
        shown_ = true;
        return 1;
    }
    // Hands out the image of the last Instruction that returned 1, so the caller asks for that
    // first; before it the image is all zeros. The buffer must hold kLcdBuffer bytes.
    void Operand(char* buffer) const { std::memcpy(buffer, image_, kLcdBuffer); }
    int ComNumber() {
        SharedLcd* b = Block();
        return b && b->publisher && b->size ? 4 : 0;
    }

private:
    SharedLcd* Block() {
        // Without a runtime folder there is nobody to share with: asked once, not at every tick.
        if (!section_.data() && (unavailable_ || !section_.Open("simlcd", sizeof(SharedLcd)))) {
            // Stays set for the life of the object: after one failed open, later calls return null
            // without trying again.
            unavailable_ = true;
            return nullptr;
        }
        return static_cast<SharedLcd*>(section_.data());
    }

    plat::SharedSection section_;
    bool unavailable_ = false;
    uint8_t last_[kLcdBuffer] = {};
    uint32_t size_ = 0, on_ = 0;
    bool published_ = false;
    uint8_t image_[kLcdBuffer] = {};
    // The sequence of the image in image_. Zero is itself a possible sequence, so shown_ tells
    // whether anything has been taken yet.
    uint32_t seen_ = 0;
    bool shown_ = false;
};

// In the static TLS block: the module is unloaded at every change of mode, and a dynamic block
// freed with it trips the leak checker at exit.
__attribute__((tls_model("initial-exec"))) thread_local bool tOnRunThread = false;

// One machine per module, with its core replaced when the body changes. mu_ guards the core, and a
// run holds it nearly throughout; other threads get it through Locked. Halt must be called without
// mu_ held, because the run's thread needs that mutex to come to its end. Hence the operations
// that end a run call Halt first and Locked after it.
class SimMachine : public hw::CMachine {
public:
    SimMachine() { std::memset(resource_, 0, sizeof resource_); std::memset(ports_, 0, sizeof ports_); }
    // Destroying a std::thread that was not joined ends the process, so the run is joined before
    // the members go.
    ~SimMachine() override { Halt(); }

    // Binds the chip of [Sim] Body (nothing when it is the one already bound).
    void Bind() {
        std::string body = plat::ini::GetString(plat::JoinPath(plat::AppDataDir(), "iceport.ini"), "Sim", "Body", "");
        if (body.empty()) return;
        if (core_ && plat::IEquals(core_->chip().name, body)) return;
        std::string error;
        // The new chip is loaded before anything is stopped: if that fails, the chip bound so far
        // and its run carry on untouched.
        auto chip = simcore::LoadChip(body, plat::JoinPath(EngineDir(), "chips"), &error);
        if (!chip) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return;
        }
        // Must come before the lock below: the run's thread holds mu_ and could not finish while
        // this thread kept it.
        Halt();
        std::lock_guard<std::mutex> lk(mu_);
        // Takes the old chip's image away. The new chip may have no LCD memory, and Publish would
        // then never overwrite it.
        lcdShare_.Withdraw();
        core_ = std::make_unique<Core>(std::move(*chip));
        // The core polls pause_ while it runs; Locked and Halt raise it to make Run return.
        core_->SetStopFlag(&pause_);
        std::memset(resource_, 0, sizeof resource_);
        // Stack depth less one, in four bits: 8 levels give 7 and 16 give 15. The debugger gets it
        // through ReadResourceOption.
        resource_[9] = static_cast<char>((core_->stackDepth() - 1) & 0x0F);
        breakStatus_ = breakControl_ = 0;
        std::memset(breakRegs_, 0, sizeof breakRegs_);
        SetupPorts();
        // Comes last, because it loads the saved program and watchdog option into the core made
        // above. It expects mu_ to be held and so must not use Locked.
        LoadState();
    }

    // Ends a run before the module goes away (its thread runs the module's code).
    void Shutdown() { Halt(); }

    // --- the call-outs and entries of the module ---
    sim::PeripheralPin* Ports() { return ports_; }
    int PortCount() { return core_ ? core_->portCount() : 0; }
    uint32_t Cycles() {
        // A peripheral called from Tick may ask for the cycles in the middle of a run; the thread
        // already holds the core then, so it is read directly.
        if (tOnRunThread) return static_cast<uint32_t>(core_->cycles());
        return Locked([&] { return core_ ? static_cast<uint32_t>(core_->cycles()) : 0u; });
    }
    int LcdInstruction() {
        return Locked([&] {
            // Without a chip of its own the process shows what another one publishes; the codes
            // are the same, 1 for a new image and 20 for none.
            if (!core_) return lcdShare_.Instruction();
            if (core_->lcdSize() == 0) return 20;
            // After a reset lcdShown_ is false, so one image is delivered even if the program has
            // not touched the LCD memory since.
            if (!core_->lcdChanged && lcdShown_) return 20;
            core_->lcdChanged = false;
            lcdShown_ = true;
            return 1;
        });
    }
    void LcdOperand(int, char* buffer) {
        Locked([&] {
            if (!core_) {
                lcdShare_.Operand(buffer);
                return 0;
            }
            // Fills the full 1280 bytes whatever the size of the chip's LCD memory, so the
            // caller's buffer must be that large. A display that is off reads as zeros.
            std::memset(buffer, 0, kLcdBuffer);
            if (!core_->lcdOn()) return 0;
            for (uint32_t i = 0; i < core_->lcdSize() && i < static_cast<uint32_t>(kLcdBuffer); ++i)
                buffer[i] = static_cast<char>(core_->ReadData(core_->lcdStart() + i));
            return 0;
        });
    }
    int ComNumber() { return Locked([&] { return core_ ? (core_->lcdSize() ? 4 : 0) : lcdShare_.ComNumber(); }); }
    void BodyOption(const char* data, int length) {
        Locked([&] {
            // A negative length counts as 0 and leaves the options empty, which switches the
            // watchdog off.
            bodyOption_.assign(data, data + std::max(length, 0));
            // Bit 0 of the first option byte is the watchdog switch: 03H turns it on, 02H turns it
            // off. LoadState applies the same rule.
            if (core_) core_->SetWatchdogEnabled(!bodyOption_.empty() && (bodyOption_[0] & 1));
            SaveState();
            return 0;
        });
    }
    void SysFreq(float kHz) {
        Locked([&] {
            // Zero, negative and NaN values are stored as 0, for which FreqKHz answers its default
            // of 4000 kHz. The length of the tick in cycles is worked out from it when a run
            // starts.
            sysFreqKHz_ = kHz > 0 ? kHz : 0;
            SaveState();
            return 0;
        });
    }

    // --- CMachine ---
    int32_t Connect(int32_t) override { return 1; }
    int32_t Query1() override { return 1; }
    int32_t Query2() override { return 1; }
    int32_t Query3() override { return 1; }
    int32_t Query4() override { return 1; }
    int32_t ReadIdVersion(hw::IceIdVersion* out) override {
        std::memset(out, 0, sizeof *out);
        out->coreType = hw::kLiveCoreType;
        out->coreVersion = 1;
        out->traceType = hw::kLiveTraceType;
        out->traceVersion = 1;
        return 1;
    }
    int32_t ReadCoreType() override { return hw::kLiveCoreType; }
    int32_t ReadCoreVersion() override { return 1; }
    int32_t ReadTraceType() override { return hw::kLiveTraceType; }
    int32_t ReadTraceVersion() override { return 1; }
    int32_t ReadIoType(int32_t) override { return 0; }
    int32_t ReadIoVersion(int32_t) override { return 0; }
    int32_t SoftwareReset() override {
        Halt();
        return Locked([&] { return core_ ? (core_->SoftwareReset(), ResetDebugState(), 1) : 0; });
    }
    int32_t PowerOnReset() override {
        Halt();
        return Locked([&] { return core_ ? (core_->PowerOnReset(), ResetDebugState(), 1) : 0; });
    }
    int32_t StartEmulation() override {
        if (!core_) return 0;
        // Also needed when the last run ended by itself: its thread is still joinable, and
        // assigning a new thread over it would end the process.
        Halt();
        std::lock_guard<std::mutex> g(threadMu_);
        stop_ = false;
        // Set before the thread exists, so that a caller who polls ReadControlPort right after
        // this call already sees a run. The end shows there too, or through the stop notice.
        running_ = true;
        runner_ = std::thread([this] { RunThread(); });
        return 1;
    }
    int32_t StopEmulation() override {
        Halt();
        return 1;
    }
    int32_t Step() override {
        Halt();
        return Locked([&] {
            if (!core_) return 0;
            // Runs on the caller's thread; Halt has made sure that no run competes for the core.
            lastStop_ = StepOnce();
            Report(lastStop_);
            return RawPc();
        });
    }
    int32_t StartTrace() override { return SetTrace(true); }
    int32_t StopTrace() override { return SetTrace(false); }
    int32_t ClearTraceCounter() override { return Locked([&] { return core_ ? (core_->SetTraceCount(0), 1) : 0; }); }
    int32_t ClearTraceRecordPoint() override {
        return Locked([&] {
            if (!core_) return 0;
            core_->SetTracePointer(0);
            core_->SetTraceWrapped(false);
            return 1;
        });
    }
    int32_t ReadRam(int32_t address) override {
        // Addresses are cut to 16 bits, so 10005H reads the same byte as 0005H.
        return Locked([&] { return core_ ? core_->ReadData(address & 0xFFFF) : 0; });
    }
    int32_t WriteRam(int32_t address, int32_t value) override {
        return Locked([&] { return core_ && core_->WriteData(address & 0xFFFF, static_cast<uint8_t>(value)) ? 1 : 0; });
    }
    void UploadRam(int32_t address, int32_t count, char* buffer) override {
        Locked([&] {
            // The address wraps from FFFFH to 0000H within a block. Without a chip the buffer is
            // filled with zeros, so the caller does not get stale bytes.
            for (int32_t i = 0; i < count; ++i)
                buffer[i] = static_cast<char>(core_ ? core_->ReadData((address + i) & 0xFFFF) : 0);
            return 0;
        });
    }
    int32_t DownloadRam(int32_t address, int32_t count, const char* data) override {
        Locked([&] {
            for (int32_t i = 0; core_ && i < count; ++i)
                core_->WriteData((address + i) & 0xFFFF, static_cast<uint8_t>(data[i]));
            return 0;
        });
        return 1;
    }
    int32_t ReadCode(int32_t address) override {
        return Locked([&] { return core_ ? core_->ReadCode(address & 0xFFFF) : 0; });
    }
    int32_t WriteCode(int32_t address, int32_t word) override {
        return Locked([&] { return core_ && core_->WriteCode(address & 0xFFFF, static_cast<uint16_t>(word)) ? 1 : 0; });
    }
    void UploadCode(int32_t words, char* buffer) override {
        Locked([&] {
            for (int32_t i = 0; i < words; ++i) {
                uint16_t w = core_ ? core_->ReadCode(i) : 0;
                // Program words travel low byte first: 1234H becomes 34H, 12H. The buffer must
                // hold two bytes for each word, starting with address 0.
                buffer[2 * i] = static_cast<char>(w & 0xFF);
                buffer[2 * i + 1] = static_cast<char>(w >> 8);
            }
            return 0;
        });
    }
    int32_t DownloadCode(int32_t words, const char* image) override {
        Halt();
        int32_t ok = Locked([&] {
            // An image larger than the chip's program memory is refused as a whole, before the old
            // program is touched.
            if (!core_ || words < 0 || static_cast<uint32_t>(words) > core_->chip().romWords) return 0;
            std::vector<uint16_t> w(words);
            for (int32_t i = 0; i < words; ++i)
                w[i] = static_cast<uint16_t>(static_cast<uint8_t>(image[2 * i]) | (static_cast<uint8_t>(image[2 * i + 1]) << 8));
            // Keeps a copy because SaveState writes the whole file each time, also when only the
            // options or the frequency change.
            code_ = w;
            core_->LoadProgram(w);
            SaveState();
            return 1;
        });
        if (ok && progress_) {
            // Progress is reported after the lock is released, so the callback may call the
            // machine. For 2500 words it gets 0, 1000 and 2000, and then the closing call with
            // 2499.
            for (int32_t i = 0; i < words; i += 1000) progress_(progressId_, 0, i, 0);
            progress_(progressId_, 1, words > 0 ? words - 1 : 0, 0);
        }
        return ok;
    }
    void ReadTraceRecord(int32_t index, char* record) override { ReadTraceRecords(index, 1, record); }
    int32_t ReadTraceRecords(int32_t index, int32_t count, char* buffer) override {
        return Locked([&] {
            if (!core_) return 0;
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(buffer + i * hw::kTraceRecordSize, core_->TraceRecord(index + i), hw::kTraceRecordSize);
            return 1;
        });
    }
    void WriteTraceRecord(int32_t index, const char* record) override {
        Locked([&] {
            if (core_) std::memcpy(core_->TraceRecord(index), record, hw::kTraceRecordSize);
            return 0;
        });
    }
    int32_t ReadConnectStatus(hw::IceConnectStatus* out) override {
        out->coreType = hw::kLiveCoreType;
        out->coreVersion = 1;
        // This and the trace status each take the core lock for themselves, so during a run the
        // fields are read at slightly different moments.
        out->ucStatus = static_cast<uint8_t>(ReadUcStatus());
        out->traceType = hw::kLiveTraceType;
        out->traceVersion = 1;
        out->controlPort = static_cast<uint8_t>(ReadControlPort());
        out->traceStatus = static_cast<uint8_t>(ReadTraceStatus() & 1);
        return 1;
    }
    // Bit 6, as the ICE's controller reports it: the stack overflowed since the last reset.
    int32_t ReadUcStatus() override { return Locked([&] { return core_ && core_->stackOverflowed() ? 0x40 : 0; }); }
    int32_t ReadExtData() override { return extData_; }
    int32_t WriteExtData(int32_t word) override {
        extData_ = word & 0xFFFF;
        return 1;
    }
    int32_t ReadStack(int32_t level) override { return Locked([&] { return core_ ? core_->StackEntry(level) : 0; }); }
    int32_t ReadAllStack(int32_t count, char* buffer) override {
        return Locked([&] {
            // Levels beyond the chip's stack depth come out as 0. The return value is the number
            // of entries in use, not the number copied.
            for (int32_t i = 0; i < count; ++i) {
                uint16_t v = core_ && static_cast<uint32_t>(i) < core_->stackDepth() ? core_->StackEntry(i) : 0;
                buffer[2 * i] = static_cast<char>(v & 0xFF);
                buffer[2 * i + 1] = static_cast<char>(v >> 8);
            }
            return core_ ? static_cast<int32_t>(core_->stackCount()) : 0;
        });
    }
    int32_t WriteStack(int32_t level, int32_t word) override {
        return Locked([&] { return core_ ? (core_->SetStackEntry(level, static_cast<uint16_t>(word)), 1) : 0; });
    }
    void WriteAllStack(int32_t count, const char* data) override {
        Locked([&] {
            for (int32_t i = 0; core_ && i < count && static_cast<uint32_t>(i) < core_->stackDepth(); ++i)
                core_->SetStackEntry(i, static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) |
                                                              (static_cast<uint8_t>(data[2 * i + 1]) << 8)));
            return 0;
        });
    }
    int32_t ReadStackPointer() override { return Locked([&] { return core_ ? static_cast<int32_t>(core_->stackCount()) : 0; }); }
    int32_t WriteStackPointer(int32_t value) override {
        return Locked([&] { return core_ ? (core_->SetStackCount(value & 0xFF), 1) : 0; });
    }
    // Bit 2: running; bit 3: the trace is on.
    int32_t ReadControlPort() override {
        // Reads only atomics, so that a debugger that polls this port does not interrupt the run
        // as an operation through Locked would.
        int32_t v = running_ ? 0x04 : 0;
        if (traceOnMirror_) v |= 0x08;
        return v;
    }
    int32_t ReadCoreControl() override { return coreControl_; }
    int32_t WriteCoreControl(int32_t value) override {
        coreControl_ = value;
        return 1;
    }
    int32_t ReadCycleCount() override {
        // The core's own count is never changed for this register; cycleBase_ is where the
        // debugger's count stands at 0, and the low 16 bits of the distance are shown.
        return Locked([&] { return core_ ? static_cast<int32_t>((core_->cycles() - cycleBase_) & 0xFFFF) : 0; });
    }
    int32_t WriteCycleCount(int32_t word) override {
        // With the core at 1000, writing 200 puts the base at 800, and the next read gives 200.
        // With the core at 50 the base wraps below zero, and the unsigned difference is still 200.
        return Locked([&] { return core_ ? (cycleBase_ = core_->cycles() - (word & 0xFFFF), 1) : 0; });
    }
    int32_t ReadCycleCountStatus() override {
        // Turns 1 when the count passes 65535 and stays so until a reset or a write to the count
        // moves the base.
        return Locked([&] { return core_ && core_->cycles() - cycleBase_ > 0xFFFF ? 1 : 0; });
    }
    int32_t ReadBreakRegister(int32_t n, char* reg) override {
        if (n < 0 || n >= kSlots) return 0;
        std::lock_guard<std::mutex> g(regMu_);
        std::memcpy(reg, breakRegs_[n], hw::kBreakRegisterSize);
        return 1;
    }
    int32_t WriteBreakRegister(int32_t n, const char* reg) override {
        if (n < 0 || n >= kSlots) return 0;
        {
            // The inner block releases regMu_ before ApplyBreaks, which locks it again; a
            // std::mutex cannot be taken twice by one thread.
            std::lock_guard<std::mutex> g(regMu_);
            std::memcpy(breakRegs_[n], reg, hw::kBreakRegisterSize);
        }
        ApplyBreaks();
        return 1;
    }
    int32_t ReadBreakControl() override { return breakControl_; }
    int32_t WriteBreakControl(int32_t value) override {
        breakControl_ = value & 0xFF;
        ApplyBreaks();
        return 1;
    }
    int32_t ReadBreakStatus() override { return breakStatus_; }
    int32_t WriteBreakStatus(int32_t value) override {
        breakStatus_ = value & 0xFF;
        ApplyBreaks();
        return 1;
    }
    void ReadTracePointers(uint16_t* count, uint16_t* pointer) override {
        Locked([&] {
            *count = core_ ? static_cast<uint16_t>(core_->traceCount()) : 0;
            *pointer = core_ ? static_cast<uint16_t>(core_->tracePointer()) : 0;
            return 0;
        });
    }
    int32_t ReadTraceMode() override { return traceMode_; }
    int32_t WriteTraceMode(int32_t v) override { traceMode_ = v; return 1; }
    int32_t ReadTraceControl() override { return traceControl_; }
    int32_t WriteTraceControl(int32_t v) override { traceControl_ = v & 0xFFFF; return 1; }
    int32_t ReadTraceQSetFlag() override { return qsetFlag_; }
    int32_t WriteTraceQSetFlag(int32_t v) override { qsetFlag_ = v; return 1; }
    int32_t ReadTraceStatus() override { return Locked([&] { return core_ && core_->traceWrapped() ? 1 : 0; }); }
    int32_t WriteTraceStatus(int32_t v) override {
        return Locked([&] { return core_ ? (core_->SetTraceWrapped(v & 1), 1) : 0; });
    }
    int32_t ReadTracePointer() override { return Locked([&] { return core_ ? static_cast<int32_t>(core_->tracePointer()) : 0; }); }
    int32_t WriteTracePointer(int32_t v) override {
        return Locked([&] { return core_ ? (core_->SetTracePointer(v & 0xFFFF), 1) : 0; });
    }
    int32_t ReadTraceLoop() override { return traceLoop_; }
    int32_t WriteTraceLoop(int32_t v) override { traceLoop_ = v; return 1; }
    int32_t ReadTraceException() override { return 0; }
    int32_t ReadTraceDepth() override { return traceDepth_; }
    // The buffer holds (depth + 1) * 2048 records.
    int32_t WriteTraceDepth(int32_t v) override {
        traceDepth_ = v & 0xFF;
        // The starting value 3 stands for 8192 records, and 0 for the smallest buffer of 2048.
        return Locked([&] { return core_ ? (core_->SetTraceDepth((traceDepth_ + 1) * 2048u), 1) : 0; });
    }
    int32_t ReadTraceCount() override { return traceCountSetting_; }
    int32_t WriteTraceCount(int32_t v) override { traceCountSetting_ = v & 0xFFFF; return 1; }
    int32_t ReadTraceBreakRegister(int32_t n, char* reg) override { return CopyReg(trigRegs_, 2, n, reg, false); }
    int32_t WriteTraceBreakRegister(int32_t n, const char* reg) override {
        // The cast only fits the shared helper: with write set, CopyReg reads from this buffer and
        // does not change it.
        return CopyReg(trigRegs_, 2, n, const_cast<char*>(reg), true);
    }
    int32_t ReadTraceQualifyRegister(int32_t n, char* reg) override { return CopyReg(qualRegs_, 6, n, reg, false); }
    int32_t WriteTraceQualifyRegister(int32_t n, const char* reg) override {
        return CopyReg(qualRegs_, 6, n, const_cast<char*>(reg), true);
    }
    int32_t ReadResourceOption(int32_t length, char* buffer) override {
        // The length may be 0 to 128; anything else is refused before bytes are copied.
        if (length < 0 || length > static_cast<int32_t>(sizeof resource_)) return 0;
        std::memcpy(buffer, resource_, length);
        return 1;
    }
    int32_t WriteResourceOption(int32_t length, const char* buffer) override {
        if (length < 0 || length > static_cast<int32_t>(sizeof resource_)) return 0;
        std::memcpy(resource_, buffer, length);
        return 1;
    }
    int32_t ReadIoOption(int32_t, int32_t length, char* buffer) override {
        if (length > 0) std::memset(buffer, 0, length);
        return 1;
    }
    int32_t WriteIoOption(int32_t, int32_t, const char*) override { return 1; }
    // The counter runs one ahead of the address where the target stands and counts in its low 13
    // bits, as the debugger expects of every target.
    int32_t ReadPc() override { return Locked([&] { return core_ ? RawPc() : 0; }); }
    int32_t WritePc(int32_t pc) override {
        Halt();
        return Locked([&] { return core_ ? (core_->SetPc(FromRaw(pc & 0xFFFF)), 1) : 0; });
    }
    int32_t ReadExecutingInstruction() override {
        // While a written instruction is waiting it hides the word at PC, so the debugger reads
        // back what will execute first.
        return Locked([&] { return core_ ? (override_ >= 0 ? override_ : core_->ReadCode(core_->pc())) : 0; });
    }
    int32_t WriteExecutingInstruction(int32_t word) override {
        // Only noted here; the next Step or the start of a run executes it through StepOnce. A
        // reset drops it.
        return Locked([&] { return core_ ? (override_ = word & 0xFFFF, 1) : 0; });
    }
    // The plain address of the instruction that executes next: after a WritePc of address + 1 it
    // sets what that counter cannot name (the last word of a bank reads as the bank's first).
    int32_t WritePrefetchedPc(int32_t pc) override {
        Halt();
        return Locked([&] { return core_ ? (core_->SetPc(static_cast<uint32_t>(pc) & 0xFFFF), 1) : 0; });
    }
    int32_t GetConnectionKind() override { return 0; }
    int32_t RegisterProgressCallback(int32_t id, hw::ProgressCallback cb) override {
        progressId_ = id & 0xFFFF;
        progress_ = cb;
        return 1;
    }
    int32_t UnregisterProgressCallback() override {
        progress_ = nullptr;
        return 0;
    }
    int32_t StandAlone(const char*) override { return 0; }
    int32_t GetRomType() override { return 0; }
    int32_t EraseFlashRom() override { return 1; }
    int32_t DownloadFlashRom(int32_t address, int32_t words, const char* data) override {
        return DownloadSramRom(address, words, data);
    }
    int32_t DownloadSramRom(int32_t address, int32_t words, const char* data) override {
        return Locked([&] {
            if (!core_) return 0;
            // Stops at the first word the core refuses; the words before it stay written.
            for (int32_t i = 0; i < words; ++i)
                if (!core_->WriteCode(address + i, static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) |
                                                                        (static_cast<uint8_t>(data[2 * i + 1]) << 8))))
                    return 0;
            return 1;
        });
    }
    int32_t Reserved1(int32_t) override { return 0; }
    int32_t SetVoltage(int32_t, const double*) override { return 0; }
    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4(int32_t) override { return 0; }
    int32_t Control(int32_t code, void* data) override {
        // The stop notice is the only request known here; other codes, and a missing record,
        // return 0.
        if (code != hw::kControlStopNotice || !data) return 0;
        const auto* r = static_cast<const hw::StopNoticeRecord*>(data);
        // The run's thread holds this mutex while it calls the notice. Once Control returns, the
        // old callback is therefore no longer running and its context may go away.
        std::lock_guard<std::mutex> g(noticeMu_);
        // The record is copied, so the caller need not keep it. One without a callback switches
        // the notice off.
        notice_ = r->notify ? *r : hw::StopNoticeRecord{};
        return 1;
    }
    int32_t Reserved5(int32_t, int32_t, int32_t) override { return 0; }
    int32_t Reserved6(int32_t, int32_t) override { return 0; }
    void SetBreakpoint(int32_t n, int32_t enabled, int32_t condition, const char* reg) override {
        if (n < 0 || n >= kSlots) return;
        // Kinds 4-6 (data with a value) are kinds 1-3: the value test is in the record's masks.
        int32_t kind = condition > 3 ? condition - 3 : condition & 3;
        // The control register has two bits each for slots 0 to 3 only; the kinds of the higher
        // slots are kept here alone, and ApplyBreaks takes them from here.
        kinds_[n] = kind;
        // Replaces just this slot's two bits: for slot 2 and kind 3 the mask is 30H and the bits
        // set are 30H.
        if (n <= 3) breakControl_ = (breakControl_ & ~(3 << 2 * n)) | (kind << 2 * n);
        breakStatus_ = enabled ? breakStatus_ | (1 << n) : breakStatus_ & ~(1 << n);
        // Comes last because it ends in ApplyBreaks, which hands the kind, the enable bit and the
        // record to the core together.
        WriteBreakRegister(n, reg);
    }

    StopReason lastStop() const { return lastStop_; }

private:
    // A run picks the trace switch up when it starts (it chooses its loop by it).
    int32_t SetTrace(bool on) {
        return Locked([&] {
            if (!core_) return 0;
            core_->SetTraceOn(on);
            // A copy of the switch that ReadControlPort can read without asking for the core.
            traceOnMirror_ = on;
            return 1;
        });
    }

    // Gives an operation the core, also in the middle of a run: it announces itself, waits until
    // the run lends mu_, does its work and wakes the run. The result is stored before it is
    // returned, so f must return a value; operations without one return 0.
    template <typename F>
    std::invoke_result_t<F> Locked(F f) {
        // This thread already holds mu_ for the whole run, and waiting for it here would block
        // forever.
        if (tOnRunThread) return f();
        // Counted before the flag is raised: once the core returns, the run sees a waiter and
        // sleeps on cv_, which releases mu_. Otherwise it could go straight back to running.
        ++waiters_;
        pause_ = true;
        std::unique_lock<std::mutex> lk(mu_);
        // Only the last waiter lowers the flag, so the run stays lent until all who wait are
        // served. When a stop is under way it must stay up, or the core would not return to see
        // stop_.
        if (--waiters_ == 0 && !stop_) pause_ = false;
        auto r = f();
        // The operation may have changed something that wakes an idle chip, so the run tries again
        // after it.
        changed_ = true;
        // Publishes with or without a run, so that LCD memory written by the debugger reaches the
        // LCD simulator too.
        if (core_) lcdShare_.Publish(*core_);
        lk.unlock();
        cv_.notify_all();
        return r;
    }

    int32_t CopyReg(char (*regs)[hw::kBreakRegisterSize], int slots, int32_t n, char* reg, bool write) {
        // The slot is checked against the size of the table passed in: 2 trigger or 6 qualify
        // registers.
        if (n < 0 || n >= slots) return 0;
        std::lock_guard<std::mutex> g(regMu_);
        if (write)
            std::memcpy(regs[n], reg, hw::kBreakRegisterSize);
        else
            std::memcpy(reg, regs[n], hw::kBreakRegisterSize);
        return 1;
    }

    void ApplyBreaks() {
        // The settings are gathered under regMu_ and passed on after it is released, since Locked
        // may have to wait for a run and would keep the registers blocked meanwhile.
        simcore::BreakSpec specs[kSlots];
        {
            std::lock_guard<std::mutex> g(regMu_);
            for (int n = 0; n < kSlots; ++n) {
                const auto* r = reinterpret_cast<const uint8_t*>(breakRegs_[n]);
                simcore::BreakSpec& s = specs[n];
                s.enabled = (breakStatus_ >> n) & 1;
                // A control value of 24H gives slot 1 kind 1 and slot 2 kind 2, while slots 0 and
                // 3 get kind 0.
                s.kind = static_cast<uint8_t>(n <= 3 ? (breakControl_ >> 2 * n) & 3 : kinds_[n]);
                // Address and mask bytes alternate in the record: 34H, FFH, 12H, FFH give the
                // address 1234H with the mask FFFFH. The data value and its mask follow.
                s.address = static_cast<uint16_t>(r[0] | (r[2] << 8));
                s.addressMask = static_cast<uint16_t>(r[1] | (r[3] << 8));
                s.value = r[4];
                s.valueMask = r[5];
            }
        }
        Locked([&] {
            if (core_) core_->SetBreaks(specs, kSlots);
            return 0;
        });
    }

    void ResetDebugState() {
        // Needs a core and the lock, which the two resets provide. It drops a waiting instruction
        // and starts the cycle count from 0 again.
        override_ = -1;
        cycleBase_ = 0;
        core_->SetCycles(0);
        lcdShown_ = false;
    }

    int32_t RawPc() {
        uint32_t pc = core_->pc();
        // Only the low 13 bits count up and the bank stays: 0005H reads as 0006H, 1FFFH as 0000H
        // and 3FFFH as 2000H.
        return static_cast<int32_t>((pc & ~0x1FFFu) | ((pc + 1) & 0x1FFF));
    }
    // Undoes RawPc. Inside a bank it subtracts one, so 0006H gives 0005H; the start of a bank
    // stands for the bank's last word and needs the cases below.
    uint32_t FromRaw(uint32_t raw) {
        uint32_t rom = core_->chip().romWords;
        // In a chip with a single bank, 0 means the last word that exists: with 1000H words that
        // is 0FFFH.
        if (raw == 0 && rom <= 0x2000) return rom - 1;
        if (raw % 0x2000) return raw - 1;
        // The last bank may be only partly filled: with 3000H words, 2000H gives 2FFFH.
        if ((raw >> 13) == (rom >> 13)) return raw + (rom & 0x1FFF) - 1;
        // A full bank ends 1FFFH after its start: with 4000H words, 0 gives 1FFFH and 2000H gives
        // 3FFFH.
        return raw + 0x1FFF;
    }

    // One step; an executing instruction the debugger wrote goes first, in the place of the
    // word at PC.
    StopReason StepOnce() {
        if (override_ < 0) return core_->Step();
        uint32_t pc = core_->pc();
        // The core fetches from program memory, so the word at PC is swapped for one step and put
        // back afterwards, whatever the step's result.
        uint16_t saved = core_->ReadCode(pc);
        core_->WriteCode(pc, static_cast<uint16_t>(override_));
        // Valid for one step only; the next one takes the program's own word again.
        override_ = -1;
        StopReason r = core_->Step();
        core_->WriteCode(pc, saved);
        return r;
    }

    // The debugger output (standard error) says why a program cannot go on.
    void Report(StopReason r) {
        if (r == StopReason::BadInstruction)
            std::fprintf(stderr, "simulator: %s: stopped at %04XH, the word %04XH is no instruction of the chip\n",
                         core_->chip().name.c_str(), core_->pc(), core_->ReadCode(core_->pc()));
    }

    void SetupPorts() {
        // There are three names and three records in ports_, so a chip may have at most three
        // ports.
        static const char* kNames[3] = {"PA", "PB", "PC"};
        std::memset(ports_, 0, sizeof ports_);
        for (int p = 0; p < core_->portCount(); ++p) {
            std::snprintf(ports_[p].name, sizeof ports_[p].name, "%s", kNames[p]);
            std::snprintf(ports_[p].label, sizeof ports_[p].label, "%s", kNames[p]);
            ports_[p].usableBits = core_->PortBits(p);
            ports_[p].value = core_->PortPins(p);
        }
    }

    // Every simulated millisecond: the pins to the port records, the peripheral manager's tick,
    // the input pins back.
    void Tick() {
        // The manager sees the pins as the chip drives them now, and what it leaves in the records
        // goes back to the core after its call.
        for (int p = 0; p < core_->portCount(); ++p) ports_[p].value = core_->PortPins(p);
        // Cycles times clocks per cycle gives clocks, and 1000 over the kHz turns them into
        // microseconds: 1000 cycles of 4 clocks at 4000 kHz are 1000.
        uint64_t us = core_->cycles() * core_->chip().clocksPerCycle * 1000 / static_cast<uint64_t>(FreqKHz());
        // A manager opened during the run is found within a quarter of a simulated second.
        if (!doPeripheral_ && ++peripheralLook_ % kPeripheralLookTicks == 0) FindPeripheralManager();
        // The microseconds in 32 bits, as the cycle count: the two agree and wrap together.
        if (doPeripheral_) doPeripheral_(1000, static_cast<int>(static_cast<uint32_t>(us)));
        for (int p = 0; p < core_->portCount(); ++p) core_->DrivePins(p, ports_[p].value);
        // Every eighth simulated millisecond: the LCD simulator looks no more often than every 55 ms.
        if (++lcdLook_ % 8 == 0) lcdShare_.Publish(*core_);
    }
    // The peripheral manager is called only when the process has it loaded (the IDE keeps it
    // loaded once opened).
    void FindPeripheralManager() {
        // With RTLD_NOLOAD dlopen finds the library only if it is already in the process, but
        // still adds a reference. The dlclose gives it back, so the engine does not keep the
        // manager loaded.
        if (void* h = dlopen(plat::JoinPath(EngineDir(), "periphhub.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            doPeripheral_ = reinterpret_cast<void (*)(int, int)>(dlsym(h, "DoPeripheral"));
            dlclose(h);
        }
    }
    // Ticks between two searches, one per simulated millisecond, so that a run without a manager
    // does not ask the loader at each tick.
    static constexpr unsigned kPeripheralLookTicks = 256;

    double FreqKHz() const { return sysFreqKHz_ > 0 ? sysFreqKHz_ : 4000.0; }

    void RunThread() {
        tOnRunThread = true;
        // Held for the whole run except while cv_ waits; that wait is the moment in which other
        // threads get the core.
        std::unique_lock<std::mutex> lk(mu_);
        // The manager may have been unloaded since the last run, which would leave the old pointer
        // dangling, so it is looked up anew.
        doPeripheral_ = nullptr;
        peripheralLook_ = 0;
        FindPeripheralManager();
        // Cycles in a simulated millisecond: 4000 kHz with 4 clocks per cycle gives 1000.
        uint64_t tick = static_cast<uint64_t>(FreqKHz() / core_->chip().clocksPerCycle);
        // At a very low clock the quotient is 0, the value that switches the tick off below, so it
        // is raised to 1.
        core_->SetTick(tick ? tick : 1, [this] { Tick(); });
        traceOnMirror_ = core_->traceOn();
        bool first = true;
        StopReason r = StopReason::None;
        while (!stop_) {
            // An instruction the debugger wrote is executed once before the program goes on. If
            // that step already ends in a stop, the run is over.
            if (first && override_ >= 0) {
                r = StepOnce();
                if (r != StopReason::None) break;
            }
            first = false;
            r = core_->Run();
            // StopRequest means that someone raised pause_, Idle that the chip cannot go on by
            // itself. Any other reason, such as a bad instruction, ends the run.
            if (r == StopReason::StopRequest || r == StopReason::Idle) {
                if (stop_) break;
                // Lend the core to the operation that asked for it, or wait while nothing can
                // wake the chip.
                cv_.wait(lk, [&] { return stop_ || (waiters_ == 0 && (r != StopReason::Idle || changed_)); });
                // Cleared under mu_ after the wait, so that an idle chip that finds nothing to do
                // sleeps again until the next operation.
                changed_ = false;
                continue;
            }
            break;
        }
        // Removes the tick before the thread ends, so that a single Step later does not call the
        // peripherals from the caller's thread.
        core_->SetTick(0, nullptr);
        lcdShare_.Publish(*core_);
        for (int p = 0; p < core_->portCount(); ++p) ports_[p].value = core_->PortPins(p);
        Report(r);
        // Stored before running_ drops, so that whoever sees the run ended also finds its reason.
        lastStop_ = r;
        running_ = false;
        tOnRunThread = false;
        std::lock_guard<std::mutex> g(noticeMu_);
        // Called with mu_ and noticeMu_ still held and tOnRunThread already false. The callback
        // should only signal another thread: calling an operation that needs the core, Halt or
        // Control from here would wait for itself.
        if (notice_.notify) notice_.notify(notice_.context);
    }

    // Ends a run and waits for its thread.
    void Halt() {
        // Keeps starts and stops apart, so that two threads cannot both join the same run.
        std::lock_guard<std::mutex> g(threadMu_);
        if (!runner_.joinable()) return;
        // Set before pause_: when the core returns because of the flag, the run must already find
        // stop_, or it would carry on.
        stop_ = true;
        pause_ = true;
        // The run may be asleep on cv_ with an idle chip, where it does not poll pause_.
        cv_.notify_all();
        runner_.join();
        stop_ = false;
        // Other threads may have queued in Locked meanwhile; the flag stays up for them, and the
        // last one lowers it.
        pause_ = waiters_ > 0;
    }

    // Called with mu_ held. Writes the magic, the clock as a float, the option length and bytes,
    // then the word count and the words; LoadState reads the same order, so the two must change
    // together.
    void SaveState() {
        if (!core_) return;
        std::string path = StatePath(core_->chip().name);
        if (path.empty()) return;
        std::string b;
        auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> 8 * i) & 0xFF); };
        put32(kStateMagic);
        uint32_t f;
        float ff = static_cast<float>(sysFreqKHz_);
        // Stores the bit pattern of the float, which LoadState copies back in the same way, so the
        // clock is not rounded to whole kHz.
        std::memcpy(&f, &ff, 4);
        put32(f);
        put32(static_cast<uint32_t>(bodyOption_.size()));
        b.append(bodyOption_.begin(), bodyOption_.end());
        put32(static_cast<uint32_t>(code_.size()));
        for (uint16_t w : code_) {
            b += static_cast<char>(w & 0xFF);
            b += static_cast<char>(w >> 8);
        }
        plat::WriteFileAtomic(path, b);
    }

    void LoadState() {
        std::string path = StatePath(core_->chip().name);
        auto bytes = path.empty() ? std::nullopt : plat::ReadFileBytes(path);
        // No file is the normal case for a body simulated for the first time.
        if (!bytes) return;
        const std::string& b = *bytes;
        size_t at = 0;
        auto get32 = [&](uint32_t& v) {
            // Checks that four bytes are left before it reads, so a file cut short ends the
            // loading instead of reading past its end.
            if (at + 4 > b.size()) return false;
            v = 0;
            for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
            at += 4;
            return true;
        };
        uint32_t magic, f, n;
        // Nothing is applied until the magic, the clock and the complete options are there.
        if (!get32(magic) || magic != kStateMagic || !get32(f) || !get32(n) || at + n > b.size()) return;
        float ff;
        std::memcpy(&ff, &f, 4);
        sysFreqKHz_ = ff;
        bodyOption_.assign(b.begin() + at, b.begin() + at + n);
        at += n;
        core_->SetWatchdogEnabled(!bodyOption_.empty() && (bodyOption_[0] & 1));
        // The product is formed in 64 bits, so a huge count from a damaged file cannot wrap and
        // pass. When the program is refused, the clock and the options read above stay in force.
        if (!get32(n) || at + 2ull * n > b.size() || n > core_->chip().romWords) return;
        code_.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            code_[i] = static_cast<uint16_t>(static_cast<uint8_t>(b[at + 2 * i]) | (static_cast<uint8_t>(b[at + 2 * i + 1]) << 8));
        core_->LoadProgram(code_);
    }

    std::unique_ptr<Core> core_;
    // mu_ guards the core and what belongs to a run, threadMu_ the thread object, regMu_ the
    // break, trigger and qualify registers, noticeMu_ the stop notice.
    std::mutex mu_, threadMu_, regMu_, noticeMu_;
    hw::StopNoticeRecord notice_;
    std::condition_variable cv_;
    std::thread runner_;
    std::atomic<bool> stop_{false}, pause_{false}, running_{false}, traceOnMirror_{false};
    // Threads that want the core at the moment; while it is above 0 the run does not resume from
    // its wait.
    std::atomic<int> waiters_{0};
    bool changed_ = false;
    std::atomic<StopReason> lastStop_{StopReason::None};

    std::atomic<int32_t> breakControl_{0}, breakStatus_{0};
    // Kinds as SetBreakpoint received them; ApplyBreaks uses them for slots above 3.
    int32_t kinds_[kSlots] = {};
    char breakRegs_[kSlots][hw::kBreakRegisterSize];
    char trigRegs_[2][hw::kBreakRegisterSize] = {};
    char qualRegs_[6][hw::kBreakRegisterSize] = {};
    // Settings the debugger writes and reads back without taking the core lock; of these, only the
    // trace depth is passed on to the core.
    std::atomic<int32_t> traceMode_{0}, traceControl_{0}, qsetFlag_{0}, traceLoop_{0}, traceDepth_{3},
        traceCountSetting_{0}, coreControl_{0}, extData_{0};
    char resource_[128];
    // The instruction word waiting to be executed, or -1 for none; 0 is a valid word and cannot
    // serve as the mark.
    int32_t override_ = -1;
    uint64_t cycleBase_ = 0;
    bool lcdShown_ = false;
    LcdShare lcdShare_;
    unsigned lcdLook_ = 0;
    std::vector<uint8_t> bodyOption_;
    std::vector<uint16_t> code_;
    double sysFreqKHz_ = 0;
    hw::ProgressCallback progress_ = nullptr;
    int32_t progressId_ = 0;
    void (*doPeripheral_)(int, int) = nullptr;
    unsigned peripheralLook_ = 0;
    sim::PeripheralPin ports_[3];
};

SimMachine* gMachine = nullptr;

SimMachine& Machine() {
    // Lives as long as the module; callers never delete it.
    if (!gMachine) gMachine = new SimMachine;
    return *gMachine;
}

// iceport unloads the engine at every change of mode: the machine goes with the module.
struct UnloadGuard {
    ~UnloadGuard() {
        // The run must be joined while the code of its thread is still mapped.
        if (gMachine) gMachine->Shutdown();
        delete gMachine;
        gMachine = nullptr;
    }
} gUnloadGuard;

} // namespace

extern "C" {

BL_EXPORT hw::CMachine* GetMachine() {
    // Reads the settings file again at each call, so a changed body takes effect here. The other
    // entries do not bind: a process that never asks for the machine has no core, and its LCD
    // entries read the shared block.
    Machine().Bind();
    return &Machine();
}

BL_EXPORT sim::PeripheralPin* GetPort() { return Machine().Ports(); }
BL_EXPORT int GetPortNum() { return Machine().PortCount(); }
BL_EXPORT unsigned GetCycle() { return Machine().Cycles(); }

BL_EXPORT unsigned char GetLCDSInstruction() { return static_cast<unsigned char>(Machine().LcdInstruction()); }
BL_EXPORT void GetLCDSOperand(int code, char* buffer) { Machine().LcdOperand(code, buffer); }
BL_EXPORT int GetCOMNumber() { return Machine().ComNumber(); }

BL_EXPORT int DownloadBodyOption(const char* data, int length) {
    Machine().BodyOption(data, length);
    return 1;
}
BL_EXPORT int SetSysFreq(float kHz) {
    Machine().SysFreq(kHz);
    return 1;
}

} // extern "C"
