// imagegen, the program-file generator: turns a linked task file and a project's option file into
// the COD, CV, OTP, MTP and PND programming files, as its parameter file asks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chipdb/chipdb.h"
#include "platform/strings.h"
#include "platform/window.h"
#include "toolchan/toolchan.h"

namespace imagegen {

// ---- run parameters ----

struct Params {
    plat::Hwnd receiver = 0;
    uint16_t toolVersion = 0;
    uint32_t chipId = 0;
    std::vector<uint8_t> userData; // read, not used
    std::string toolName;          // read, not used
    std::string taskFile, optionFile, thirdInput, fourthInput;
    std::string outCod, outOtp, outCv, outMtp, outPnd, outBtp;
    uint16_t agentId = 0, agentVersion = 0;
    bool bootloader = false;
    int32_t bootloaderKind = 0;
    uint16_t bootloaderWords = 0;
    uint8_t bootloaderOption = 0;
    std::string smartProgram, userBcl;
    std::string cdbFile;
    int32_t cdbWords = 0;
    int32_t idMode = 1;
    uint16_t vendorId = 0, productId = 0;
    int32_t idFourth = 0;
    uint16_t usagePage = 0xFF00, usage = 0x20;
    bool partialLock = false;
    uint32_t partialLock1 = 0, partialLock2 = 0;
    std::string idCode;
    int32_t emulatedIsp = -1;
};

// "[/HIDE=<hex> ]@"<file>"": the parameter file's name (between the last two double quotes).
bool ParseCommandLine(std::string_view text, plat::Hwnd* receiver, std::string* parameterFile);

// "major.minor.build" (any non-digits between): major | minor << 12 | build << 8.
uint16_t PackToolVersion(std::string_view text);

// Reads the section QCodGen of the parameter file's text into *p. False when a required key is
// missing or a quoted value is unusable.
bool ReadParameters(std::string_view fileBytes, Params* p);
// The text holds the section QCodGen: a parameter file, if perhaps a faulty one.
bool HasParameterSection(std::string_view fileBytes);

// ---- inputs ----

struct TaskImage {
    std::string version; // the 6-byte version text up to its first zero
    uint32_t start = 0;
    int32_t codeSize = 0;
    std::string chip; // the 16-byte chip name up to its first zero
    std::string code;
    std::string toolName; // the trailer up to its first zero; "" when there is none
    bool hasToolName = false;
};

struct OptInfo {
    std::string bodyName;
    uint16_t cfgVersion = 0, opnVersion = 0;
    uint32_t binarySize = 0, codOffsetBinary = 0;
    uint32_t codOffsetOption = 0;
    std::string optionBytes; // their count is the option size
    std::string misc;
    uint32_t codOffsetVoice = 0, voiceSize = 0;
    uint32_t memoryAddress = 0, memorySize = 0;
    uint32_t extraAddress = 0, extraSize = 0;
    std::vector<std::string> evItems; // kind (low 4 bits), byte 1, byte 2, data
};

// ---- the chip database, as the writers use it ----

class ChipDb {
public:
    virtual ~ChipDb() = default;
    virtual bool GetOidInfo(uint32_t chipId, OIDINFO* info) = 0;
    virtual int32_t GetInfoStructSize(uint32_t chipId) = 0;
    virtual bool GetInfoStruct(uint32_t chipId, void* buffer, int32_t size) = 0;
    virtual uint32_t QueryOid(uint32_t oid, const void* infoStruct, int32_t size) = 0;
    virtual std::string McuinfoFilePath() = 0;
};

// The linked chipdb library (chipdb_link.cpp, in the program only).
ChipDb& LinkedChipDb();

// ---- the run ----

struct Suffixes {
    std::string cfg = "CFG";
    std::string drv = "DRV";
    std::string db = "ENC";
    bool customised = false; // the customisation module was found
};

// What every writer shares for one run.
class Run {
public:
    Run(const Params& params, ChipDb& db, toolchan::ToolChannel& channel);

    const Params& params;
    ChipDb& db;
    toolchan::ToolChannel& channel;
    std::string ownDir;     // the generator's folder: option modules, fuseport, driver files, Misc
    std::string appDataDir; // the IDE's per-user folder; "" when not known
    Suffixes suffixes;

    // The shared error buffer: the finished message of the last failure (at most 511 bytes).
    std::string error;

    // Leaves message id (with its inserts) in the buffer and returns `status` (id by default).
    int Fail(int id, std::initializer_list<plat::MsgArg> args, int status = -1);
    // Leaves a text as it stands (the fixed texts) and returns `status`.
    int FailText(std::string text, int status);
    // A text line now.
    void Send(const std::string& text) { channel.SendText(text); }
    // The finished numbered message text (frame, number, inserts, customised suffixes).
    std::string Message(int id, std::initializer_list<plat::MsgArg> args) const;
    std::string Text(int id) const;
};

// Reading the inputs; 0 or the failing message number (left in run.error).
int ReadTaskImage(Run& run, const std::string& path, TaskImage* out);
int ReadOptInfo(Run& run, const std::string& path, OptInfo* out);

// A data file (voice, memory, extra): data bytes and a 16-bit check word (their sum). Returns 0
// and the data, or the message number (3, 15, 16 / 99 by `lengthMessage`).
enum class DataKind { Voice, Memory };
int ReadDataFile(Run& run, const std::string& path, uint32_t expectedSize, DataKind kind, bool sendOpenError,
                 std::string* data);

// The 16-bit program checksum: little-endian words, an odd last byte alone.
uint16_t ProgramChecksum(std::string_view code);

// The 74-byte area-code block from the area-code settings in the folder (Benchline.ini).
std::string AreaCodeBlock(const std::string& appDataDir);

// The CDB data (2 x words bytes) after its checks; 0 or the message number.
int ReadCdbData(Run& run, const TaskImage& task, std::string* data);

// ---- writers: 0 or the number of the message left in run.error ----

int WriteCodFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third);
int WriteOtpFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third);
int WriteMtpFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third);
int WritePndFile(Run& run, const std::string& task, const std::string& option, const std::string& out,
                 const std::string& third, const std::string& fourth);

// Helpers of the record writers, exposed for their tests.
// 1: no option module; 0: the chip may have one; -1: the check failed (message in run.error).
int CheckOtpNoDll(Run& run, const std::string& bodyName);
// Moves second-level I/O option bytes (fuseport's CheckIfIO2Item, from `moduleDir`).
void ApplyIo2Items(std::string* optionBytes, const std::string& chip, const std::string& moduleDir);
// The newest "<prefix>N.BCL" in the folder; "" when none.
std::string FindNewestBcl(const std::string& folder, std::string_view prefix);

// The whole run after the command line; returns the exit code.
int RunGenerator(const Params& params, ChipDb& db);

} // namespace imagegen
