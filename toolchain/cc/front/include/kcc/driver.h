// The compiler driver: kcc2's command line and response file, the chip format file, the phase
// files, the tool progress channel, the error log and the exit code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chipformat/chipformat.h"
#include "kcc/dialect.h"
#include "platform/window.h"

namespace kcc {

struct CcTargetInterface;

// The settings and derived file names of one run, read by every phase.
struct RunSettings {
    plat::Hwnd window = 0;     // receiver of the progress messages; 0 none
    std::string errorLog;      // "" none
    bool keepLog = false;      // /D
    bool ownLog = false;       // no /ERRLOG=: the log is a temporary file of the run
    std::string definitions;   // the -D words without "-D", joined by one blank
    bool noBanner = false;     // /NOLOGO
    bool debugInfo = false;    // /Z
    std::string chip;          // /CHIP=
    std::string asmText;       // /ASM=, else the base in "%s_asm_.c"
    std::string source;        // first file word
    std::string object;        // second file word
    std::string listing;       // third file word
    int32_t fileWords = 0;
    std::string badOption;     // the first word that begins with '-' and is no option; "" none
    std::string base;          // the source name without its extension, folder kept
    std::string preprocessed;  // the base in "%s_cpp.c" (or the unique name the run made)
    bool preprocessedMade = false;  // this run created the preprocessed file
    std::string programFolder; // with its trailing separator
    std::string formatFolder;  // with its trailing separator
    std::string formatFile;    // the chip format file every later step reads
    int32_t romLast = 0;       // ROM last address
    int32_t ramStart = 0;      // RAM start
    int32_t interruptMax = 0;  // highest interrupt vector address
    int32_t tableHigh = 0x1F;  // the table pointer's high byte (TBHP), where TABRDC finds its page
    int32_t programBank = -1;  // the chip's program-bank register (PBP) where [04H] does not choose the bank
};
RunSettings& Settings();
void ResetSettings();

// ---- command line ----

// The window handle after "/hide=" (any case), read as hexadecimal digits; the rest of the text
// is returned in *rest. No "/hide=": nullopt and *rest the whole text.
std::optional<plat::Hwnd> ReadHideArgument(std::string_view text, std::string_view* rest);

enum class CommandLineResult { Ok, NoBatchName, BatchOpenError };
// Fills Settings() from the command text. A response-file failure names the file in *name.
CommandLineResult ParseCommandLine(std::string_view text, std::string* batchName = nullptr);
// What the driver prints, before anything is deleted, for a command line it refuses: a word that
// begins with '-' and is no option (text 2018), or an output that is the source or has a C
// source's extension (text 2019); "" when the command line is taken.
std::string RefusedCommandText();
void TakeCommandWord(std::string_view word);
// The base name: the source up to its last '.', or the whole name when it has none or a
// separator follows it.
std::string BaseNameOf(std::string_view source);

// ---- chip format file ----

using ChipValues = chipformat::MemoryLimits;
// Scans the text of a chip format file; false when the scan fails.
bool ScanChipFormat(std::string_view text, ChipValues* values);
// Finds the chip format file (current folder, QXCFG folders, the program folder) and sets the
// format folder and file of Settings().
void FindChipFormatFile();
// 1 when the chip format file opens and its scan succeeds (the values land in Settings()).
int CheckChipFormatFile();

// ---- the tool progress channel (tool code 0x0100) ----

void SendToolMessage(uint16_t kind, uint16_t value);
void SendToolText(std::string_view line);
void SendStartMessage();
void SendValueMessage();
void SendEndMessage(uint16_t status);
// Sends the error log line by line (pieces of 511 bytes) and removes it unless keep log is set.
void ForwardErrorLog();
inline constexpr size_t kForwardPiece = 511;

// ---- phase files ----

// Creates the preprocessed file "<base>_cpp.c" for this run. A file of that name that this run
// did not make is never overwritten: the run then uses "<base>_cpp-XXXXXX.c". Returns the open
// stream (null on failure, with the tried name in Settings().preprocessed).
FILE* CreatePreprocessedFile();
// Removes the preprocessed file when this run made it.
void RemovePreprocessedFile();

// A phase file beside the source that must not replace a user's file: "<base><suffix>" when no
// such file exists, else "<base>-XXXXXX<suffix>"; created empty and exclusively. "" on failure.
std::string CreatePhaseFile(const std::string& base, const std::string& suffix);

// ---- back ends ----

// A back end the driver can bind: its name, whether it compiles for the chip of the run (asked
// once the chip format file is read; null: every chip) and its target interface.
struct CcBackEnd {
    const char* name = nullptr;
    bool (*takesChip)(const RunSettings& settings) = nullptr;
    const CcTargetInterface& (*target)() = nullptr;
    CcDialect dialect;  // the C its compiler reads
};
// The first back end of the table that takes the run's chip, or null.
const CcBackEnd* PickBackEnd(std::span<const CcBackEnd> backEnds, const RunSettings& settings);
// kcc2's table of back ends (backends.cpp, linked into the programs that run the compiler).
std::span<const CcBackEnd> Kcc2BackEnds();

// ---- the run ----

// The embedded assembler phase, when it is linked in: returns its error count. Without it the
// run ends after the front end.
using AssemblerPhase = int32_t (*)();
void SetAssemblerPhase(AssemblerPhase phase);

// 2 for a chip format file error (also when no back end of the table takes the chip), otherwise
// the error count of the first phase that failed, 0 on success. The back end picked is bound as
// the run's target before the source is read.
int32_t RunCompilation(std::string_view commandText, std::span<const CcBackEnd> backEnds);
// The whole program: command text without the program name, the program-name word and the back
// ends it can bind. Returns the exit code.
int Kcc2Main(std::string_view commandText, std::string_view programWord, std::span<const CcBackEnd> backEnds);
// The exit code for a result of RunCompilation: 0 stays 0, 2 is a chip file error, an error
// count is clamped to 1..255 and never gives 2.
int ExitCodeFor(int32_t result, bool chipFileError);

// The driver's message buffer size and the embedded assembler's text slots (ids 2 to 80).
inline constexpr size_t kMessageBufferSize = 256;
inline constexpr size_t kAsmTextSlot = 128;
const std::string& AssemblerText(uint32_t id);
void LoadAssemblerTexts();

// The banner written to the error log unless /NOLOGO: kcc2's first line unless the program set
// its own (the version-1 compilers name themselves), then the tool chain's line.
extern const char* const kBannerLines[2];
void SetBannerFirstLine(const char* line);

// The seed of the pseudo-random numbers in file-scope static names: the process id, or the
// decimal value of KCC2_SEED when it is set (so that tests get reproducible names).
inline constexpr const char* kSeedEnv = "KCC2_SEED";
uint32_t StaticNameSeed();
void SeedStaticNames(uint32_t seed);
// The next number of the generator (0 to 32767).
int32_t NextStaticNameNumber();

} // namespace kcc
