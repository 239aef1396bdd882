/*
 * Turns raw target bytes into the text of a watch value, and works out what a typed watch
 * expression refers to. Numeric type ids tie the parts together: DefaultDisplayFormat maps them to
 * formats, the symbol lookup uses that mapping to reject what is not a variable, and the pointer
 * helpers convert between a pointer id and the id it points at. For the text, ChooseDisplayFormat
 * settles the format and FormatValueBytes renders the bytes. ClassifyWatchText strips suffix and
 * index before it looks up the symbol. The address checks and byte readers work through the
 * callbacks, memory and debug info held in WatchContext.
 */
#include "debugger/watchformat.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

#include "debugger/linearmap.h"
#include "platform/text.h"

namespace debugger {

namespace {

// The result is cut at 63 characters. Integers and the exponent forms used here stay well below
// that; a 64-digit binary value would not, which is why WF_BINARY builds its string by hand.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

} // namespace

// WF_INVALID has a second use: FindVariableSymbol takes it to mean that the symbol is no variable,
// so moving an id into or out of that group also changes which names can be watched. Ids outside
// the table give WF_NONE.
DisplayFormat DefaultDisplayFormat(int id) {
    switch (id) {
    case 0: case 1: case 3: return WF_INVALID;
    case 2: return WF_BIT;
    case 4: case 5: case 6: case 12: return WF_USHORT;
    case 7: return WF_CHAR;
    case 8: return WF_UCHAR;
    case 9: return WF_INT;
    case 10: return WF_UINT;
    case 11: return WF_SHORT;
    case 13: case 255: return WF_LONG;
    case 14: case 254: return WF_ULONG;
    case 15: case 28: return WF_FLOAT;
    case 16: case 29: case 31: return WF_DOUBLE;
    default: return id >= 17 && id <= 27 ? WF_LONG_HEX : WF_NONE;
    }
}

// The first rule that applies wins: an explicit format, then preferHex, then displayHexValue, and
// last the default of the type. WF_AUTO is the one explicit value that lets the later rules
// decide.
DisplayFormat ChooseDisplayFormat(DisplayFormat explicitFormat, int typeId, bool preferHex, int displayHexValue) {
    if (explicitFormat != WF_AUTO) return explicitFormat;
    if (preferHex) return WF_HEX;
    switch (displayHexValue) {
    case 1: return WF_HEX;
    case 2: return WF_BINARY;
    default: return DefaultDisplayFormat(typeId);
    }
}

// Takes the bytes lowest first and treats missing ones as zero, so a short span is never read past
// its end. The size argument, not the length of the span, picks the width. Sizes a format cannot
// show mostly give kBadFormatText.
std::string FormatValueBytes(DisplayFormat format, std::span<const uint8_t> bytes, int size, int typeId,
                             int crossToolVendor) {
    auto byteAt = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    uint64_t value = 0;
    // Bytes 34 12 become 0x1234. The widening cast must come before the shift, because shifts of
    // up to 56 bits do not fit in an int.
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(byteAt(i)) << (8 * i);
    const uint32_t low32 = static_cast<uint32_t>(value);
    // The character as C writes it: a byte that draws no sign of its own (a control code, a byte
    // past ASCII) as its escape, so that the pane never shows a box in its place.
    auto character = [](uint8_t c) -> std::string {
        switch (c) {
        // A zero byte yields no character, so between the quotes it shows as 0 ''.
        case 0: return std::string();
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\'': return "\\'";
        case '\\': return "\\\\";
        default: break;
        }
        if (c < 0x20 || c >= 0x7F) return Printf("\\x%02x", static_cast<unsigned>(c));
        return std::string(1, static_cast<char>(c));
    };
    auto signedText = [&]() -> std::string {
        switch (size) {
        // The cast to int8_t brings out the sign: byte 0xFF prints as -1 here and as 255 in
        // unsignedText.
        case 1: return Printf("%d", static_cast<int8_t>(byteAt(0)));
        case 2: return Printf("%d", static_cast<int16_t>(value));
        case 3: case 4: return Printf("%d", static_cast<int32_t>(low32));
        case 8: return Printf("%" PRId64, static_cast<int64_t>(value));
        default: return kBadFormatText;
        }
    };
    auto unsignedText = [&]() -> std::string {
        switch (size) {
        case 1: return Printf("%u", static_cast<unsigned>(byteAt(0)));
        case 2: return Printf("%u", static_cast<unsigned>(static_cast<uint16_t>(value)));
        case 3: case 4: return Printf("%u", low32);
        case 8: return Printf("%" PRIu64, value);
        default: return kBadFormatText;
        }
    };
    switch (format) {
    // The whole first byte is printed, so a bit variable must already have been reduced to 0 or 1
    // by the caller.
    case WF_BIT: return Printf("%d", static_cast<int>(byteAt(0)));
    case WF_CHAR:
        // With a vendor set, the number is followed by the character: byte 0x41 gives 65 'A'. Byte
        // 0xE9 gives -23 here but 233 under WF_UCHAR, with the same escape after both.
        if (crossToolVendor != 0) return Printf("%d '", static_cast<int8_t>(byteAt(0))) + character(byteAt(0)) + "'";
        return signedText();
    case WF_INT: case WF_SHORT: case WF_LONG: return signedText();
    case WF_UINT: case WF_USHORT: case WF_ULONG: return unsignedText();
    case WF_OCT: case WF_LONG_OCT:
        switch (size) {
        case 1: return Printf("0%o", static_cast<unsigned>(byteAt(0)));
        case 2: return Printf("0%o", static_cast<unsigned>(static_cast<uint16_t>(value)));
        case 3: case 4: return Printf("0%o", low32);
        case 8: return Printf("0%" PRIo64, value);
        default: return kBadFormatText;
        }
    case WF_HEX: case WF_LONG_HEX:
        // Pointer ids 17 to 27 print as four hex digits whatever size says, so this test has to
        // precede the switch on size.
        if (typeId >= 17 && typeId <= 27) return Printf("0x%04x", static_cast<unsigned>(static_cast<uint16_t>(value)));
        switch (size) {
        case 1: return Printf("0x%02x", static_cast<unsigned>(byteAt(0)));
        case 2: return Printf("0x%04x", static_cast<unsigned>(static_cast<uint16_t>(value)));
        case 3: return Printf("0x%06x", low32 & 0xFFFFFFu);
        case 4: return Printf("0x%08x", low32);
        case 8: return Printf("0x%016" PRIx64, value);
        default: return Printf("%u", low32);
        }
    case WF_FLOAT: case WF_DOUBLE: case WF_EXP: {
        // A float format on an integer type is refused rather than reading the integer's bits as a
        // floating-point number.
        if (typeId != 15 && typeId != 16 && typeId != 28 && typeId != 29 && typeId != 31) return kBadFormatText;
        double d = 0;
        switch (size) {
        // A three-byte float holds the upper 24 bits of an IEEE single, so the lost low byte is
        // put back as zero. Bytes 00 80 3F give 0x3F8000, shifted to 0x3F800000, which is 1.0.
        case 3: d = std::bit_cast<float>(static_cast<uint32_t>(low32 << 8)); break;
        case 4: d = std::bit_cast<float>(low32); break;
        case 8: d = std::bit_cast<double>(value); break;
        default: return kBadFormatText;
        }
        return Printf(format == WF_EXP ? "%e" : "%.7g", d);
    }
    case WF_UCHAR:
        if (crossToolVendor != 0) return Printf("%d '", static_cast<int>(byteAt(0))) + character(byteAt(0)) + "'";
        return unsignedText();
    case WF_BINARY: {
        // The bound keeps the shift below 64. Size 1 with value 5 gives 0b00000101, leading zeros
        // included; size 0 gives just the prefix.
        if (size < 0 || size > 8) return kBadFormatText;
        std::string s = "0b";
        for (int bit = size * 8 - 1; bit >= 0; --bit) s += (value >> bit) & 1 ? '1' : '0';
        return s;
    }
    default: return kBadFormatText;
    }
}

// The match is exact and case-sensitive. An unknown or empty suffix gives WF_INVALID, which stays
// distinct from the WF_AUTO that SplitFormatSuffix returns when there is no comma.
DisplayFormat FormatOfSuffix(std::string_view s) {
    struct Entry {
        std::string_view suffix;
        DisplayFormat format;
    };
    static constexpr Entry kTable[] = {
        {"c", WF_CHAR},      {"i", WF_SHORT},     {"u", WF_USHORT},    {"o", WF_OCT},       {"x", WF_HEX},
        {"X", WF_HEX},       {"li", WF_LONG},     {"lu", WF_ULONG},    {"lo", WF_LONG_OCT}, {"lx", WF_LONG_HEX},
        {"lX", WF_LONG_HEX}, {"f", WF_FLOAT},     {"e", WF_EXP},
    };
    for (const Entry& e : kTable)
        if (e.suffix == s) return e.format;
    return WF_INVALID;
}

// Splits at the first comma: "a,x" leaves "a" and returns WF_HEX, while "a,b,x" leaves "a" and
// returns WF_INVALID because "b,x" is no suffix. The text is shortened even when the suffix is
// unknown.
DisplayFormat SplitFormatSuffix(std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return WF_AUTO;
    // The lookup must come before the erase, since the view points into text.
    const DisplayFormat f = FormatOfSuffix(std::string_view(text).substr(comma + 1));
    text.erase(comma);
    return f;
}

// Splits off the last bracket pair only: "a[2][13]" gives name "a[2]" and index 13. On failure
// name is untouched; index becomes 0 without an opening bracket, -1 without a closing one, and
// otherwise keeps its value.
bool SplitTrailingIndex(std::string_view text, std::string& name, int& index) {
    const size_t open = text.rfind('[');
    if (open == std::string_view::npos) {
        index = 0;
        return false;
    }
    const size_t close = text.rfind(']');
    if (close == std::string_view::npos) {
        index = -1;
        return false;
    }
    if (close < open || close + 1 != text.size()) return false;
    int64_t n = 0;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        // Testing after each digit keeps n small enough that the next multiplication cannot
        // overflow, and makes the later cast to int exact.
        if (n > 0x7FFFFFFF) return false;
    }
    name = std::string(text.substr(0, open));
    index = static_cast<int>(n);
    return true;
}

// Blanks are removed first, so "* p" and "*p" classify alike. For WTK_NAME, name and index are
// left as the caller passed them.
WatchTextKind ClassifyWatchText(const WatchContext& context, std::string_view text, std::string& name, int& index) {
    std::string t;
    for (char c : text)
        if (c != ' ') t += c;
    if (t.empty()) return WTK_NAME;
    if (t[0] == '*' || t[0] == '&') {
        name = t.substr(1);
        return t[0] == '*' ? WTK_DEREF : WTK_ADDRESS_OF;
    }
    SplitFormatSuffix(t);
    std::string n;
    int i = 0;
    if (!SplitTrailingIndex(t, n, i)) return WTK_NAME;
    name = n;
    index = i;
    uint16_t address = 0;
    int type = 0, storage = 0;
    if (!FindVariableSymbol(context, context.pcSourcePath, n, context.stoppedPc, address, type, storage))
        return WTK_ELEMENT;
    // Ids below 32 and from 241 to 255 are settled without consulting the type table.
    if (type < 32 || (type >= 241 && type <= 255)) return WTK_ELEMENT;
    // context.info needs no test here, because FindVariableSymbol has already failed if it is
    // null. An id with no entry in the table still counts as a structure element.
    const Type* entry = context.info->Types().Find(static_cast<uint16_t>(type));
    if (entry && entry->members.empty()) return WTK_ELEMENT;
    return WTK_STRUCT_ELEMENT;
}

// Looks first in sourcePath at the given position, then in the other files without a position, and
// stops at the first variable. The output parameters are written only on success.
bool FindVariableSymbol(const WatchContext& context, std::string_view sourcePath, std::string_view name,
                        uint16_t position, uint16_t& address, int& typeId, int& storage, int* bit) {
    CDebugInfo* info = context.info;
    if (!info || name.empty()) return false;
    auto take = [&](const SymbolRef& r) {
        // Labels and routines are no variables.
        if (DefaultDisplayFormat(r.type) == WF_INVALID) return false;
        address = r.address;
        typeId = r.type;
        storage = r.programMemory ? 1 : 0;
        // Only type 2 carries a bit number; -1 tells the caller that the variable is not a bit.
        if (bit) *bit = r.type == 2 ? r.bit : -1;
        return true;
    };
    SymbolRef ref;
    if (!sourcePath.empty() && info->FindScopeSymbolAt(name, sourcePath, position, ref) && take(ref)) return true;
    const std::vector<std::string>& files = info->FileNames();
    for (const std::string& file : files) {
        // The current file was already searched with the position. Searching it again without one
        // could return a symbol that is out of scope there.
        if (!sourcePath.empty() && plat::IEquals(file, sourcePath)) continue;
        SymbolRef other;
        if (info->FindScopeSymbolAt(name, file, std::nullopt, other) && take(other)) return true;
    }
    return false;
}

// An address above 0x3FFF counts only if it is linear, and is checked as its banked equivalent. A
// callback that is not set simply accepts nothing.
bool IsValidRamAddress(const WatchContext& context, uint16_t address) {
    uint16_t a = address;
    if (a > 0x3FFF) {
        if (!CLinearAddrMap::IsLinear(a)) return false;
        a = CLinearAddrMap::ToBanked(a);
    }
    // The high byte is the first argument and the low byte the second: 0x01A0 is asked as 1 and
    // 0xA0.
    if (context.isRamCell && context.isRamCell(static_cast<uint16_t>(a >> 8), static_cast<uint8_t>(a & 0xFF))) return true;
    return context.isRegister && context.isRegister(a);
}

// With a bank map, an address with bit 15 set is translated to a word address before the range
// test. Both romFirst and romLast are inside the range.
bool IsValidRomAddress(const WatchContext& context, uint16_t address) {
    uint16_t a = address;
    if (context.info && context.info->HasBankMap() && (a & 0x8000)) {
        uint16_t word = 0;
        if (!context.info->BankTranslate(a, word)) return false;
        a = word;
    }
    return a >= context.romFirst && a <= context.romLast;
}

bool ReadRomConstantBytes(const WatchContext& context, uint8_t* buffer, uint16_t address, int count) {
    if (!context.memory || count < 0) return false;
    if (count == 0) return true;
    CDebugInfo* info = context.info;
    if (info && info->HasBankMap() && (address & 0x8000)) {
        uint16_t word = 0;
        if (!info->BankTranslate(address, word)) return false;
        // Banked constants are packed two to a word, low byte first, so an odd address starts in
        // the high half. Three bytes from an odd address need two words: the high byte of the
        // first, then both bytes of the second.
        const bool high = address & 1;
        const int words = count / 2 + ((count % 2 != 0 || high) ? 1 : 0);
        std::vector<uint16_t> data(static_cast<size_t>(words));
        if (!context.memory->ReadRomRange(words, word, data.data())) return false;
        for (int k = 0; k < count; ++k) {
            const int at = k + (high ? 1 : 0);
            const uint16_t w = data[static_cast<size_t>(at / 2)];
            buffer[k] = static_cast<uint8_t>(at % 2 ? w >> 8 : w & 0xFF);
        }
        return true;
    }
    // One byte per program word: the low byte of each word after the table's first.
    const uint32_t first = static_cast<uint32_t>(address) + 1;
    // Address 0xFFFF would give 0x10000, which the cast would wrap to 0, so it is refused before
    // the range test.
    if (first > 0xFFFF || !IsValidRomAddress(context, static_cast<uint16_t>(first))) return false;
    for (int k = 0; k < count; ++k) {
        const uint32_t w = first + static_cast<uint32_t>(k);
        uint32_t from = w;
        // At the start of a 256-word page the map is asked about the word before it, for example
        // 0x01FF when w is 0x0200. A hit redirects this one byte; the next is again counted from
        // first.
        if (info && (w & 0xFF) == 0) {
            const auto& mapA = info->WordMapA();
            if (auto it = mapA.find(static_cast<uint16_t>(w - 1)); it != mapA.end()) from = it->second;
        }
        buffer[k] = static_cast<uint8_t>(context.memory->GetRomWord(from) & 0xFF);
    }
    return true;
}

bool ReadVariableBytes(const WatchContext& context, uint8_t* buffer, uint16_t address, int count) {
    if (count < 0) return false;
    // The callback takes precedence over memory, and its failure is final: there is no second
    // attempt through context.memory.
    if (context.readRam) return context.readRam(address, count, buffer);
    if (!context.memory) return false;
    return context.memory->ReadRamBlock(address, count, buffer);
}

namespace {
// The basic types that pointer types 17..27 point at, in order.
constexpr int kPointeeBasics[] = {2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
} // namespace

// The position in the table is the offset from 17, so 2 gives 17 and 9 gives 20. A basic type
// without a pointer id gives -1.
int PointerTypeId(int basicId) {
    for (int i = 0; i < 11; ++i)
        if (kPointeeBasics[i] == basicId) return 17 + i;
    return -1;
}

// Not an exact inverse of PointerTypeId: 26 and 28 both give 15, and 27 and 29 both give 16. The
// ranges from 32 to 240 and from 256 up give -1, while a remaining id such as 9 comes back
// unchanged.
int PointeeTypeId(int id) {
    if (id >= 17 && id <= 27) return kPointeeBasics[id - 17];
    if (id == 28) return 15;
    if (id == 29) return 16;
    if ((id >= 32 && id <= 240) || (id >= 256 && id <= 32767)) return -1;
    return id;
}

} // namespace debugger
