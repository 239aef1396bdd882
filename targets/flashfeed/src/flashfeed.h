// flashfeed, the downloader: loads one file into the current debug target through iceport -- a
// task file into program memory, an option file into the core and I/O-board option memories (or
// the simulator's body options and clock), a BOT file into the stand-alone area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/icerecords.h"
#include "machine/machine.h"
#include "platform/window.h"
#include "toolchan/toolchan.h"

namespace flashfeed {

struct Args {
    plat::Hwnd receiver = 0;    // /HIDE=
    int32_t kindOverride = -1;  // a leading /1, /2, /3 (or -1 ...): connection kind 0, 1, 2
    uint32_t oid = 0;           // /OID= (read, not used)
    int chipModule = 0;         // /CHKDLL=: convert mask options through the chip's option module
    std::string mcu;            // /MCU=
    std::string path;           // the text between the last two double quotes
    bool inProcess = false;     // called in a process that keeps the target bound afterwards
    // In process: the receiver's messages handed over as calls (its thread waits in this one).
    toolchan::ToolChannel::LocalDelivery localDelivery;
};

// What the build hands the downloader before its downloads (the module's Set... entries). They hold
// for every later download of the process until set again.
struct BuildSettings {
    // The chip's programming index (on-chip debugging): some chips keep their options in a page of
    // the option area that it names, where the chip and the IDE's option readers look for them.
    int32_t programmingIndex = 0;
    // iceport keeps a partly locked program memory (its OCDI_PartialLockICE range): the chip's
    // options are not written again, as their erase would take the locked code with it.
    bool partialLock = false;
    // The chip's LDO trim: the selection value, the voltage of each LDO option code and the trim
    // bit. Kept for the downloads; no target here takes them.
    int32_t trimValue = -1;
    std::array<double, 255> trimVolts{};
    int32_t trimByte = 0;
    // The jump word of the extended ROM. Kept; a download here is never told an extended-ROM end,
    // so nothing is appended to an image.
    uint16_t jumpInstruction = 0;
};
BuildSettings& Settings();

// The command text in its fixed order; false when it does not parse.
bool ParseCommandLine(std::string_view text, Args* out);

// A download's status: kOk, or a code whose text is string-table entry code (shown as D<code+1001>).
inline constexpr int kOk = -1;
enum Code {
    kNoBinaryRecord = 0,
    kOpenError = 1,
    kCloseError = 2,
    kFirstRecord = 3,
    kInvalidFileType = 4,
    kDownloadFailure = 5,
    kBadSocket = 6,
    kNotCompatible = 7,
    kUnknownFileType = 9,
    kNotConnected = 10,
    kNoCoreOption = 11,
    kNoIoOption = 12,
    kResourceOption = 13,
    kNoIcOption = 14,
    kRealChipId = 15,
    kFileMark = 30,
    kVersion = 31,
    kStartAddress = 32,
    kRomSize = 33,
    kBodyName = 34,
    kMemory = 35,
    kBinaryData = 36,
    kCodeDownload = 37,
};

// What a download asks of the target: the debug-target operations it uses (as CMachine has
// them), iceport's USB ICE exports and the simulator engine's entries.
class Target {
public:
    virtual ~Target() = default;
    virtual bool Simulation() const = 0;  // the execution mode is not "Emulation"
    virtual int32_t ReadIdVersion(hw::IceIdVersion* out) = 0;
    virtual int32_t ReadIoType(int32_t board) = 0;
    virtual int32_t DownloadCode(int32_t words, const char* image) = 0;
    virtual int32_t ReadResourceOption(int32_t length, char* buffer) = 0;
    virtual int32_t WriteResourceOption(int32_t length, const char* buffer) = 0;
    virtual int32_t WriteIoOption(int32_t board, int32_t length, const char* buffer) = 0;
    virtual int32_t RegisterProgressCallback(int32_t id, hw::ProgressCallback callback) = 0;
    virtual int32_t UnregisterProgressCallback() = 0;
    virtual int32_t StandAlone(const char* image) = 0;
    virtual bool UsbIceConnected() = 0;
    // The on-chip debug target's option page (its address pointer).
    virtual void SelectOptionPage(uint16_t page) = 0;
    virtual bool ReadRealChipIdVer(uint16_t* id, uint8_t* version) = 0;
    virtual void DownloadBodyOption(const char* data, int32_t length) = 0;
    virtual void SetSysFreq(float kHz) = 0;
};

// Each returns kOk or a code; text lines go to the channel.
int DownloadTask(Target& target, const std::string& path, toolchan::ToolChannel& channel);
int DownloadBot(Target& target, const std::string& path);
int DownloadOption(Target& target, const Args& args, int32_t kind, toolchan::ToolChannel& channel);

// Entry `id` of the string table, English unless the UI language has its own text.
std::string Text(int id);
// Text 100 for a code: "Error(D%04d) : %s", the path filled in where the code's text wants it.
std::string ErrorLine(int code, const std::string& path);

// The whole run: reports, download by extension, exit code (0 done, 1 failed).
int Run(const Args& args);

} // namespace flashfeed
