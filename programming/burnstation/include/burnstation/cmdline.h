// What the programmer's console commands read from their text: switch values, writer numbers,
// the areas and address ranges of an operation with the rules a chip sets for them, the chip's
// partial-lock map of a lock range, the words of a ROM write and the line of a checksum report.
// Every refusal comes with the line the console prints.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programming/icrecord.h"

namespace burnstation {

// The words of a command text: blanks part them, and double quotes hold blanks inside one word
// (the quotes themselves are dropped). `quoted`: the word began with a quote, so it is a value
// even where it reads like a switch.
struct CommandWord {
    std::string text;
    bool quoted = false;
};
std::vector<CommandWord> SplitCommandWords(const std::string& text);
// The letters that make switches: "/" and one of them, alone or with its value written on.
inline constexpr const char kSwitchLetters[] = "bcefiklmprtuvw";
// Whether a word is the switch of `letter` (0: any switch), without regard to case: "/w", or
// "/w1" with the value written on (a word with a further "/" or a "." is a path, not a switch).
bool IsSwitchWord(const CommandWord& word, char letter);
// The words again as one text, quoting those that hold blanks.
std::string JoinCommandWords(const std::vector<CommandWord>& words);

// A switch's value is the words after it up to the next switch word (`words`, and `value` with
// single blanks between them); the rest is every other word of the text, in order. The switch
// is found without regard to case; value and rest keep the text's case.
struct SwitchValue {
    std::string value, rest;
    std::vector<std::string> words;
    bool found = false;
};
SwitchValue TakeSwitchValue(const std::string& text, const std::string& name);
// Whether the text holds the switch of `letter` as a word.
bool HasSwitch(const std::string& text, char letter);

// "/B" of the download: 0 alert, 1 mute, 2 and 3 as they are (the window's buzzer setting).
int MapBuzzerSwitch(int value);
// Only decimal digits (an empty text passes).
bool IsDecimalText(const std::string& text);

// The writer number after "/w" (the other words stay in `text`): 0 and none are writer 1;
// false with the message when it is no number or above the writers on line.
bool ParseWriterNumber(std::string* text, int online, int* number, std::string* message);

// The operations of the area commands, as the sequencer numbers them, and their switches.
enum CommandOperation : int { kCmdErase, kCmdBlankCheck, kCmdProgram, kCmdVerify, kCmdLock };
inline constexpr const char* kCommandSwitches[5] = {"/e", "/b", "/p", "/v", "/l"};
// The areas of a range text, in this order: Program and Option in words, Data and Voice in bytes.
inline constexpr const char* kRangeAreaNames[4] = {"Program", "Option", "Data", "Voice"};

struct AreaRange {
    bool selected = false, whole = false;
    uint32_t start = 0, end = 0;  // end inclusive
};
struct OperationRange {
    bool selected = false, wholeChip = false;
    std::array<AreaRange, 4> areas{};
};

// Without a record: "Please download file firstly!"; else whether the chip's kind allows the
// operation. The message is given whether or not the caller prints it.
bool CheckOperationSupport(const programming::IcInfoRecord* ic, int operation, std::string* message);
// "Program=0-FF,Data" and the like; an empty text is the whole chip. Each area must exist and
// each range lie inside it.
bool ParseRangeList(const programming::IcInfoRecord* ic, std::string text, OperationRange* range,
                    std::string* message);
// What the chip allows of the ranges: page erase, the program unit (0: any address), no partial
// option or data, which areas lock and erase.
bool CheckRangeRules(const programming::IcInfoRecord& ic, int operation, const OperationRange& range,
                     uint32_t programUnit, std::string* message);
// Finds the operation's switch in the command text, cuts it and its range text out and reads
// and checks the range.
bool ParseOperationRange(const programming::IcInfoRecord* ic, int operation, std::string* text,
                         OperationRange* range, uint32_t programUnit, std::string* message);
// Every area the chip has that the operation takes, each whole.
void SelectWholeAreas(const programming::IcInfoRecord& ic, int operation, OperationRange* range);
// The 64-byte partial-lock map of a lock range; the range must cover whole lock sections.
bool BuildPartialLockMap(const programming::IcInfoRecord& ic, const OperationRange& range,
                         std::array<uint8_t, 64>* map, std::string* message);

// The words a ROM write ("/p Program=<address>:<hex value>h") puts into the chip: little-endian
// bytes from the end of the digits, a program write rounded up to 8 bytes.
struct RomWrite {
    int area = 0;  // 0 program, 2 data
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    std::string rest;
};
bool ParseRomWrite(const programming::IcInfoRecord* ic, const std::string& text, RomWrite* write,
                   std::string* message);

// The words of a window command's text by type: 1 destination address, capacity, area kind, area
// mask, file; 3 operation flags, skip flags; 4 operation flags, area mask, dialog switch, file;
// 5 the host block's address, file. Numbers as the driver files write them; an address is a
// pointer of this process, as wide as one.
struct WindowCommandText {
    uint64_t address = 0;
    uint32_t numbers[3] = {};
    std::string file;
};
WindowCommandText ReadWindowCommandText(int type, const std::string& text);

// The checksum report line of a chip's option block (at least 64 bytes) by its body class.
std::string ChecksumReportLine(uint8_t bodyClass, const std::vector<uint8_t>& option);

}  // namespace burnstation
