// What the programmer's console commands read from their text. The text is read as words, so a
// path with folders is one value and a quoted one may hold blanks; switches are found without
// regard to case, but the text keeps its case: file names on this system tell cases apart.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "burnstation/cmdline.h"
#include "chipdata/drvtext.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

using programming::IcInfoRecord;

size_t FindNoCase(const std::string& text, const std::string& what, size_t from = 0) {
    return plat::ToLowerAscii(text).find(plat::ToLowerAscii(what), from);
}

std::string Trimmed(const std::string& s) { return plat::Trim(s); }

uint32_t AreaSize(const IcInfoRecord& ic, int area) {
    switch (area) {
    case 0: return ic.codeSize;
    case 1: return ic.optionSize;
    case 2: return ic.dataSize;
    default: return ic.voiceSize;
    }
}

bool Fail(std::string* message, std::string text) {
    if (message) *message = std::move(text);
    return false;
}

// The chip's voice memory can be erased (an external flash in the voice area's place).
bool VoiceErasable(const IcInfoRecord& ic) { return ic.alternateData; }

// A number as the driver files write them: decimal, or hexadecimal with "0X" before or "H" after
// it. Anything else would read as 0, so it is refused.
bool IsRangeNumber(const std::string& text) {
    std::string t = plat::ToUpperAscii(Trimmed(text));
    const bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    if (!hex) return !t.empty() && IsDecimalText(t);
    if (t.rfind("0X", 0) == 0) t.erase(0, 2);
    if (!t.empty() && t.back() == 'H') t.pop_back();
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::vector<CommandWord> SplitCommandWords(const std::string& text) {
    std::vector<CommandWord> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        CommandWord w;
        w.quoted = text[i] == '"';
        bool inQuotes = false;
        for (; i < text.size() && (inQuotes || (text[i] != ' ' && text[i] != '\t')); ++i) {
            if (text[i] == '"') inQuotes = !inQuotes;
            else w.text += text[i];
        }
        words.push_back(std::move(w));
    }
    return words;
}

bool IsSwitchWord(const CommandWord& word, char letter) {
    const std::string& t = word.text;
    if (word.quoted || t.size() < 2 || t[0] != '/') return false;
    const char c = char(std::tolower(static_cast<unsigned char>(t[1])));
    if (letter ? c != std::tolower(static_cast<unsigned char>(letter)) : std::strchr(kSwitchLetters, c) == nullptr)
        return false;
    // A value written onto its switch ("/w1", "/pProgram=0-FFh") holds no "/" and no ".": such a
    // word is a path ("/bin/a.otp", "/b.otp"), not a switch.
    return t.size() == 2 || t.find_first_of("/.", 2) == std::string::npos;
}

std::string JoinCommandWords(const std::vector<CommandWord>& words) {
    std::string out;
    for (const CommandWord& w : words) {
        if (!out.empty()) out += ' ';
        const bool quote = w.quoted || w.text.find_first_of(" \t") != std::string::npos;
        out += quote ? "\"" + w.text + "\"" : w.text;
    }
    return out;
}

SwitchValue TakeSwitchValue(const std::string& text, const std::string& name) {
    std::vector<CommandWord> words = SplitCommandWords(text);
    SwitchValue out;
    if (name.size() != 2 || name[0] != '/') {
        out.rest = JoinCommandWords(words);
        return out;
    }
    std::vector<CommandWord> rest;
    size_t i = 0;
    while (i < words.size() && !IsSwitchWord(words[i], name[1])) rest.push_back(words[i++]);
    if (i < words.size()) {
        out.found = true;
        if (words[i].text.size() > 2) out.words.push_back(words[i].text.substr(2));
        for (++i; i < words.size() && !IsSwitchWord(words[i], 0); ++i) out.words.push_back(words[i].text);
        for (; i < words.size(); ++i) rest.push_back(words[i]);
    }
    for (const std::string& w : out.words) out.value += (out.value.empty() ? "" : " ") + w;
    out.rest = JoinCommandWords(rest);
    return out;
}

bool HasSwitch(const std::string& text, char letter) {
    for (const CommandWord& w : SplitCommandWords(text))
        if (IsSwitchWord(w, letter)) return true;
    return false;
}

int MapBuzzerSwitch(int value) {
    switch (value) {
    case 0: return 1;
    case 1: return 0;
    default: return value;
    }
}

bool IsDecimalText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseWriterNumber(std::string* text, int online, int* number, std::string* message) {
    const SwitchValue w = TakeSwitchValue(*text, "/w");
    const std::string& numberText = w.value;
    if (w.found) *text = w.rest;
    if (!IsDecimalText(numberText)) return Fail(message, "Invalid writer number !");
    // Long digit strings are no writer either: they saturate far above any count on line.
    const unsigned long long n = numberText.size() > 9 ? 999999999ull : std::stoull("0" + numberText);
    *number = n == 0 ? 1 : int(n);
    if (*number > online)
        return Fail(message, plat::StrPrintf("Invalid writer number ! (On-Line Writer Numbers: 1~%d)", online));
    return true;
}

bool CheckOperationSupport(const IcInfoRecord* ic, int operation, std::string* message) {
    if (!ic) return Fail(message, "Please download file firstly!");
    const uint32_t k = ic->kind;
    switch (operation) {
    case kCmdErase:
        if ((k == 1 || k == 5 || k == 6 || k == 7) && !VoiceErasable(*ic))
            return Fail(message, "This MCU can't support Erase !");
        break;
    case kCmdBlankCheck:
        if (k == 4 || k == 5) return Fail(message, "This IC can't support BlankCheck !");
        break;
    case kCmdLock:
        if (k == 4 || k == 5 || k == 6) return Fail(message, "This MCU can't support Lock !");
        break;
    default: break;
    }
    return true;
}

bool ParseRangeList(const IcInfoRecord* ic, std::string text, OperationRange* range, std::string* message) {
    if (!ic) return Fail(message, "Please download file firstly!");
    range->selected = true;
    text = Trimmed(text);
    if (text.empty()) {
        range->wholeChip = true;
        return true;
    }
    while (!text.empty()) {
        std::string item = chipdata::CutFirstToken(text, ",");
        const std::string name = chipdata::CutFirstToken(item, "=");
        int area = -1;
        for (int i = 0; i < 4; ++i)
            if (plat::IEquals(name, kRangeAreaNames[i])) area = i;
        if (area < 0) return Fail(message, "Error ROM type !");
        AreaRange& a = range->areas[size_t(area)];
        a.selected = true;
        if (item.empty()) {
            a.whole = true;
            continue;
        }
        const std::string first = chipdata::CutFirstToken(item, "-");
        if (!IsRangeNumber(first) || !IsRangeNumber(item)) return Fail(message, "Invalid range definition !");
        a.start = chipdata::ParseIniNumber(first);
        a.end = chipdata::ParseIniNumber(item);
        a.whole = false;
    }
    static const char* const kNoArea[4] = {
        "The MCU type in writer has no Program ROM !", "The MCU type in writer has no Option ROM !",
        "The MCU type in writer has no Data ROM !", "The MCU type in writer has no Voice ROM !"};
    for (int i = 0; i < 4; ++i) {
        AreaRange& a = range->areas[size_t(i)];
        if (!a.selected) continue;
        const uint32_t size = AreaSize(*ic, i);
        if (!size) return Fail(message, plat::StrPrintf("%s (MCU:%s)", kNoArea[i], ic->name.c_str()));
        if (a.whole) {
            a.start = 0;
            a.end = size - 1;
        } else if (a.end > size - 1 || a.end < a.start) {
            return Fail(message, plat::StrPrintf("Specified range is invalid ! (it must between 0h ~ %Xh)", size - 1));
        }
    }
    return true;
}

bool CheckRangeRules(const IcInfoRecord& ic, int operation, const OperationRange& range, uint32_t programUnit,
                     std::string* message) {
    const bool erase = operation == kCmdErase, lock = operation == kCmdLock;
    for (int i = 0; i < 4; ++i) {
        const AreaRange& a = range.areas[size_t(i)];
        if (!a.selected) continue;
        if (erase && ic.kind == 1 && VoiceErasable(ic) && i != 3)
            return Fail(message, "This MCU only support Voice ROM erase !");
        const uint32_t length = a.end - a.start + 1;
        // The address units apply to a range; a whole area is the chip's own extent.
        auto multiple = [&](uint32_t unit) { return a.whole || !unit || (a.start % unit == 0 && length % unit == 0); };
        switch (i) {
        case 0:
            if (lock) break;
            if (erase && (ic.kind == 3 || plat::IEquals(ic.name, "VQ116")) && !multiple(256))
                return Fail(message, "This MCU can only support page erase (start address and range must be the "
                                     "multiple of 256 words) !");
            if (!multiple(programUnit))
                return Fail(message, plat::StrPrintf("The specified Program ROM start address or range must be the "
                                                     "multiple of %Xh words",
                                                     programUnit));
            break;
        case 1:
            if (lock) return Fail(message, "Option ROM can't be locked !");
            if (!a.whole) return Fail(message, "Option ROM doesn't support partial programming !");
            break;
        case 2:
            if (!a.whole) return Fail(message, "Data ROM doesn't support partial programming !");
            break;
        default: {
            if (lock) return Fail(message, "Voice ROM can't be locked !");
            if (erase && !VoiceErasable(ic)) return Fail(message, "Voice ROM can't be erased !");
            const uint32_t unit = VoiceErasable(ic) ? 0x10000u : programUnit;
            if (!multiple(unit))
                return Fail(message, plat::StrPrintf("The specified Voice ROM start address or range must be the "
                                                     "multiple of %Xh bytes",
                                                     unit));
            break;
        }
        }
    }
    return true;
}

bool ParseOperationRange(const IcInfoRecord* ic, int operation, std::string* text, OperationRange* range,
                         uint32_t programUnit, std::string* message) {
    *range = OperationRange{};
    if (!CheckOperationSupport(ic, operation, message)) return false;
    const SwitchValue s = TakeSwitchValue(*text, kCommandSwitches[operation]);
    if (s.found) *text = s.rest;
    return ParseRangeList(ic, s.value, range, message) && CheckRangeRules(*ic, operation, *range, programUnit, message);
}

void SelectWholeAreas(const IcInfoRecord& ic, int operation, OperationRange* range) {
    const bool erase = operation == kCmdErase, lock = operation == kCmdLock;
    const bool voiceOnly = erase && ic.kind == 1 && VoiceErasable(ic);
    for (int i = 0; i < 4; ++i) {
        const uint32_t size = AreaSize(ic, i);
        if (!size) continue;
        bool take = !voiceOnly;
        if (i == 1) take = take && !lock;
        if (i == 3) take = (erase && VoiceErasable(ic)) || (!erase && !lock);
        if (!take) continue;
        range->areas[size_t(i)] = {true, true, 0, size - 1};
    }
}

bool BuildPartialLockMap(const IcInfoRecord& ic, const OperationRange& range, std::array<uint8_t, 64>* map,
                         std::string* message) {
    map->fill(0);
    auto mark = [&](uint32_t index, uint32_t bits) {
        if (2 * index < map->size()) (*map)[2 * index] |= uint8_t(bits);
    };
    for (int i = 0; i < 4; ++i) {
        const AreaRange& a = range.areas[size_t(i)];
        if (!a.selected) continue;
        if (a.whole) {
            if (i == 0) mark(ic.codeLockWord, ic.codeLockMask);
            if (i == 2) mark(ic.dataLockWord, ic.dataLockMask);
            continue;
        }
        bool first = true;
        uint64_t coveredStart = 0, coveredEnd = 0;
        for (const programming::LockSection& s : ic.lockSections) {
            const uint64_t end = uint64_t(s.lastPage) * 256 + 255;
            if (end < a.start) continue;
            if (s.bitNumber < 8) mark(s.wordIndex, 1u << s.bitNumber);
            if (first) coveredStart = uint64_t(s.firstPage) * 256, first = false;
            if (end >= a.end) {
                coveredEnd = end;
                break;
            }
        }
        if (coveredStart != a.start || coveredEnd != a.end)
            return Fail(message, plat::StrPrintf("Valid partial lock range for specified range is %Xh-%Xh",
                                                 unsigned(coveredStart), unsigned(coveredEnd)));
    }
    return true;
}

bool ParseRomWrite(const IcInfoRecord* ic, const std::string& text, RomWrite* write, std::string* message) {
    const SwitchValue p = TakeSwitchValue(text, "/p");
    std::string t = p.value;
    const std::string name = chipdata::CutFirstToken(t, "=");
    uint32_t size = 0;
    if (plat::IEquals(name, "program")) {
        write->area = 0;
        size = ic ? ic->codeSize : 0;
        if (!size) return Fail(message, "The MCU type in writer has no Program ROM !");
    } else if (plat::IEquals(name, "data")) {
        write->area = 2;
        size = ic ? ic->dataSize : 0;
        if (!size) return Fail(message, "The MCU type in writer has no Data ROM !");
    } else {
        return Fail(message, "Error ROM type or specified ROM type is not supported !");
    }
    const std::string address = chipdata::CutFirstToken(t, ":");
    std::string value = chipdata::CutFirstToken(t, " ");
    write->rest = Trimmed(t + " " + p.rest);
    if (address.empty() || value.empty()) return Fail(message, "The specified start address or the value is error !");
    if (FindNoCase(value, "h") == std::string::npos) return Fail(message, "The specified value must be hexadecimal !");
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == 'h' || c == 'H'; }), value.end());
    if (!std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return Fail(message, "The specified value must be hexadecimal !");
    if (value.size() > 64) return Fail(message, "The specified value must be less than 16-words length !");
    write->address = chipdata::ParseIniNumber(address);
    if (write->address % 4) return Fail(message, "The start address must be the multiple of 4 !");
    if (write->address > size - 1)
        return Fail(message, plat::StrPrintf("The specified range is invalid (it must between 0h ~ %Xh)", size - 1));
    size_t n = (value.size() + 1) / 2;
    const size_t units = write->area == 2 ? n : (n + 1) / 2;
    if (uint64_t(write->address) + units > size) return Fail(message, "The specified data is out of ROM range");
    if (write->area == 0) n = (n + 7) / 8 * 8;
    write->bytes.assign(n, 0);
    // Byte 0 is the last two digits, byte 1 the two before them; a lone first digit is a byte.
    size_t end = value.size();
    for (size_t i = 0; i < n && end > 0; ++i) {
        const size_t from = end >= 2 ? end - 2 : 0;
        write->bytes[i] = uint8_t(std::stoul(value.substr(from, end - from), nullptr, 16));
        end = from;
    }
    return true;
}

namespace {

// The next blank-separated word of a text, from `at` on.
std::string NextWord(const std::string& text, size_t* at) {
    const size_t from = text.find_first_not_of(' ', *at);
    if (from == std::string::npos) {
        *at = text.size();
        return {};
    }
    const size_t end = std::min(text.find(' ', from), text.size());
    *at = end;
    return text.substr(from, end - from);
}

// A host's buffer address: a pointer of this process, so as wide as one.
uint64_t AddressNumber(const std::string& word) {
    std::string t = plat::ToUpperAscii(plat::Trim(word));
    const bool hex = t.find("0X") != std::string::npos || t.find('H') != std::string::npos;
    if (t.rfind("0X", 0) == 0) t.erase(0, 2);
    return std::strtoull(t.c_str(), nullptr, hex ? 16 : 10);
}

}  // namespace

WindowCommandText ReadWindowCommandText(int type, const std::string& text) {
    WindowCommandText w;
    size_t at = 0;
    int count = 0;
    switch (type) {
    case 1: w.address = AddressNumber(NextWord(text, &at)); count = 3; break;
    case 3: count = 2; break;
    case 4: count = 3; break;
    case 5: w.address = AddressNumber(NextWord(text, &at)); break;
    default: return w;
    }
    for (int i = 0; i < count; ++i) w.numbers[i] = chipdata::ParseIniNumber(NextWord(text, &at));
    if (type != 3) w.file = plat::Trim(std::string_view(text).substr(std::min(at, text.size())));
    return w;
}

std::string ChecksumReportLine(uint8_t c, const std::vector<uint8_t>& option) {
    auto w = [&](size_t at) { return at + 1 < option.size() ? unsigned(plat::GetU16LE(&option[at])) : 0u; };
    auto b = [&](size_t at) { return at < option.size() ? unsigned(option[at]) : 0u; };
    if (c >= 15 && c <= 18)
        return plat::StrPrintf("Type=%d;Checksum=%04XH;VerifyCode=N/A\r\n", int(b(6) & 3), b(2) + 256 * b(4));
    if ((c >= 19 && c <= 26) || c == 28 || c == 29 || (c >= 30 && c <= 32))
        return "This function of this IC is not supported in the command line ye";
    const int type = int((w(40) >> 10) & 3);
    const unsigned checksum = ((w(40) >> 8) & 3) << 14 | ((w(42) >> 8) & 0x3F) << 8 | ((w(44) >> 8) & 0x3F) << 2 |
                              ((w(46) >> 12) & 3);
    const unsigned verify = ((w(46) >> 8) & 0xF) << 12 | ((w(48) >> 8) & 0x3F) << 6 | ((w(50) >> 8) & 0x3F);
    const unsigned identity = ((w(52) >> 8) & 0x3F) << 18 | ((w(54) >> 8) & 0x3F) << 12 | ((w(56) >> 8) & 0x3F) << 6 |
                              ((w(58) >> 8) & 0x3F);
    if (checksum == 0xFFFF && verify == 0xFFFF) return "no checksum";
    if (identity == 0) return plat::StrPrintf("Type=%d;Checksum=%04XH;VerifyCode=%04XH\r\n", type, checksum, verify);
    const signed char id[3] = {static_cast<signed char>(identity >> 16), static_cast<signed char>(identity >> 8),
                               static_cast<signed char>(identity)};
    if (id[0] < 0x30 && id[1] < 0x30 && id[2] < 0x1E) {
        const std::string fw = plat::StrPrintf("FW: %X%X%X", unsigned(uint8_t(id[0])), unsigned(uint8_t(id[1])),
                                               unsigned(uint8_t(id[2])));
        return plat::StrPrintf("Type=%d;Checksum=%04XH;VerifyCode=%04XH;FW=%s\r\n", type, checksum, verify, fw.c_str());
    }
    const std::string chars{char(id[0]), char(id[1]), char(id[2])};
    return plat::StrPrintf("Type=%d;Checksum=%04XH;VerifyCode=%04XH;Identify=%s\r\n", type, checksum, verify,
                           chars.c_str());
}

}  // namespace burnstation
