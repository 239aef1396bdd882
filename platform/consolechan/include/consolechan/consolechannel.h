// The channel between the IDE and the debugger console: WM_COPYDATA messages both ways on the
// window channel, requests from the console to the IDE's main window and answers from the IDE to
// the console's window. This header is the one definition of the message forms and the records
// they carry; both programs build and take apart their messages with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::console {

// The window classes by which each side finds the other.
inline constexpr const char* kConsoleWindowClass = "dbgconsole";
inline constexpr const char* kIdeWindowClass = "Oakmere";

// The low words of dwData: a request to the IDE, an answer to the console.
inline constexpr uint16_t kRequestLow = 0x0200;
inline constexpr uint16_t kAnswerLow = 0x0001;

// Request numbers n (the high word of dwData is 0x100 + n).
enum Request : uint16_t {
    kReqQuit = 0,
    kReqBreakClear = 1,
    kReqBreakEnable = 2,
    kReqBreakDisable = 3,
    kReqBreakList = 4,
    kReqBreakAdd = 5,
    kReqDumpRom = 6,
    kReqWriteRam = 7,
    kReqGo = 8,
    kReqJump = 9,
    kReqReset = 10,
    kReqPowerOnReset = 11,
    kReqStepInto = 12,
    kReqStepOut = 13,
    kReqStepOver = 14,
    kReqTraceLong = 15,
    kReqTrace = 16,
    kReqDumpRam = 17,
    kReqWaitRun = 22,
};

// Answer codes (the high word of dwData).
enum Answer : uint16_t {
    kAnsRunning = 0x0001,
    kAnsClose = 0x0100,
    kAnsBreakList = 0x0104,
    kAnsRomDump = 0x0106,
    kAnsTraceList = 0x0110,
    kAnsRamDump = 0x0111,
    kAnsProjectPath = 0x0112,
    kAnsDone = 0x0113,
    kAnsError = 0x0114,
    kAnsStepResult = 0x0115,
    kAnsRunEnded = 0x8000,
};

constexpr uint32_t RequestDwData(uint16_t n) { return ((0x100u + n) << 16) | kRequestLow; }
constexpr uint32_t AnswerDwData(uint16_t code) { return (uint32_t(code) << 16) | kAnswerLow; }
// The request number of a request's high word; nullopt below 0x100.
constexpr std::optional<uint16_t> RequestOfHighWord(uint16_t high) {
    if (high < 0x100) return std::nullopt;
    return static_cast<uint16_t>(high - 0x100);
}

// The English text of a result code (1 to 9); empty for any other code.
std::string GetConsoleResultText(int code);

// Result codes of the requests.
inline constexpr int kResultOk = 0, kResultBadStatus = 1, kResultNotEmulating = 2, kResultSourcesChanged = 3,
                     kResultStopped = 4, kResultNoPc = 5, kResultStackOverflow = 6, kResultNoDebugInfo = 7,
                     kResultNoSymbol = 8, kResultNoRegister = 9;

// Record sizes of the requests.
inline constexpr size_t kBreakSpecSize = 200;
inline constexpr size_t kDumpRequestSize = 12;
inline constexpr size_t kRamWriteSymbolSize = 1024;
inline constexpr size_t kRamWriteDataSize = 1024;
inline constexpr size_t kRamWriteSize = 4 + 4 + kRamWriteSymbolSize + 4 + kRamWriteDataSize;
static_assert(kRamWriteSize == 2060);
inline constexpr int32_t kMaxRomDumpWords = 8192;

// Request 5: the breakpoint fields "kind,location,value,value" as a zero-terminated text.
std::string EncodeBreakSpec(std::string_view fields);
// The text up to its zero (or the end of the data, at most 200 bytes).
std::string DecodeBreakSpec(std::string_view data);

// Requests 6 and 17: address (-1 the program counter, request 6 only), count, and the page
// (request 6) or bank (request 17).
struct DumpRequest {
    int32_t address = -1;
    int32_t count = 16;
    int32_t pageOrBank = 0;
};
std::string EncodeDumpRequest(const DumpRequest& r);
std::optional<DumpRequest> DecodeDumpRequest(std::string_view data);

// Request 7: bytes written at a bank and address, or at a symbol when the symbol text is not empty.
struct RamWriteRequest {
    int32_t bank = 0;
    int32_t address = 0;
    std::string symbol;
    int32_t count = 0;
    std::vector<uint8_t> data;  // at most 1024 bytes travel
};
std::string EncodeRamWrite(const RamWriteRequest& r);
// Nullopt when the record is short or its symbol text has no terminating zero; `data` holds the
// 1024 bytes of the record.
std::optional<RamWriteRequest> DecodeRamWrite(std::string_view data);

// Requests 8 and 9: one 32-bit integer (8: stop address, -1 none; 9: the address).
std::string EncodeInt32(int32_t value);
std::optional<int32_t> DecodeInt32(std::string_view data);

// Requests 15 and 16: the 16-bit line count.
std::string EncodeCount16(uint16_t count);
std::optional<uint16_t> DecodeCount16(std::string_view data);

// Request 1 to 3: 1-based breakpoint numbers, one byte each, or "*" alone for all.
std::string EncodeBreakNumbers(const std::vector<uint8_t>& numbers);
std::string EncodeAllBreaks();

// Answer 0x0106: the start address and the words.
std::string EncodeRomDump(uint16_t start, const std::vector<uint16_t>& words);
struct RomDump {
    uint16_t start = 0;
    std::vector<uint16_t> words;
};
std::optional<RomDump> DecodeRomDump(std::string_view data);

// Answer 0x0115: program counter, status register and accumulator.
struct StepResult {
    uint16_t pc = 0;
    uint8_t status = 0;
    uint8_t accumulator = 0;
};
inline constexpr size_t kStepResultSize = 4;
std::string EncodeStepResult(const StepResult& r);
std::optional<StepResult> DecodeStepResult(std::string_view data);

// A text answer (0x0104, 0x0110, 0x0112, 0x0114) with its terminating zero counted; its text back
// (up to the first zero).
std::string EncodeText(std::string_view text);
std::string DecodeText(std::string_view data);

} // namespace shell::console
