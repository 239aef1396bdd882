// iceport's frame: what each process keeps while it has the library loaded, and the shared block
// every such process sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/iceport.h"
#include "platform/module.h"
#include "platform/sync.h"

namespace iceport {

// The kind a process connected last, by process id (pid 0: a free place), so that a tool that
// connects nothing itself works on the kind of the program that started it.
struct ProcessKind {
    int32_t pid;
    int32_t kind;
};
inline constexpr int kMaxProcessKinds = 32;

// The shared section: a guard in front of the fixed layout, so that a block that is not ours, or
// was damaged, is told from a good one and laid out afresh; behind it, the processes' kinds.
struct SharedBlock {
    uint32_t magic;
    uint32_t layoutSize;  // sizeof(hw::IceportShared)
    hw::IceportShared shared;
    ProcessKind kinds[kMaxProcessKinds];
};
inline constexpr uint32_t kSharedMagic = 0x50454349;  // "ICEP"

// Whether a block holds a usable layout: the guard, and every field within its range.
bool SharedBlockIsSound(const SharedBlock& block);
// Zero-fills the block and sets the initial values.
void LayOutSharedBlock(SharedBlock* block);

using DoEvPowerOnResetFn = int (*)(int key);
using CreateEvPorTableFn = void (*)(const char* path);

// Per process.
struct Frame {
    ~Frame();

    int platform = 1;               // 1: the NT family, the only one here
    plat::NamedMutex shareMutex;    // "Mutex_For_ShareMemory": the adapter fields
    std::string ownDir;             // iceport's own folder
    std::string settingsStem;       // "iceport": the settings file's name in the user's folder
    hw::CMachine* machine = nullptr;  // the current debug-target object
    bool machineIsOurs = false;       // made by iceport (an emulator), so deleted by it
    plat::Module simulator;
    plat::Module evboot;
    DoEvPowerOnResetFn doEvPowerOnReset = nullptr;
    CreateEvPorTableFn createEvPorTable = nullptr;
    int bestSpeed = 0;              // best parallel-port speed found so far
    uint32_t portFailsTold = 0;     // the port kinds (bits) whose failed connection was traced
    int32_t ownKind = -1;           // the kind this process connected last (xconnect); -1: none yet
    uint32_t closeLcdSim = 0;       // the registered message "CLOSE_LCD_SIM"
    plat::SharedSection section;
    hw::IceportShared* shared = nullptr;
    ProcessKind* kinds = nullptr;   // the block's table of the kinds processes connected
    std::vector<int32_t> starters;  // the ids of the processes this one was started by, nearest first
    bool startersKnown = false;
};

Frame& ThisProcess();
// The process-attach sequence; false refuses the load (its message has been shown).
bool Attach();
// The virtual ICEs the environment names now, found again by a host that connects (the module stays
// loaded for the process).
void FollowVirtualDevices();
// <the user's folder>/iceport.ini, empty when the folder is not known.
std::string SettingsFile();

inline hw::IceportShared& Shared() { return *ThisProcess().shared; }
// The connection kind of this process's transports: the one it connected itself, so that another
// process connecting its own ICE does not take this one's away; a process that connected none
// works on the kind of the program that started it (the IDE, for the LCD simulator and the
// self-test it starts), else on the kind the last process chose.
int32_t CurrentKind();
// Puts the kind this process connected in the block's table, for the programs it starts.
void PublishOwnKind(int32_t kind);
bool IsEmulation(const char* mode);

// Debugger output of the library.
void Trace(const std::string& text);

} // namespace iceport
