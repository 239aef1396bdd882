// Watch expressions (what the user types into a watch pane, a RAM-monitor variable or a value
// tip): the evaluator's scanner, parser and builders over a debug file with variables of every
// kind, in each dialect and each evaluation mode, then the value formats and the watch-text split.
#include <array>

#include "debugger/watchexpr.h"
#include "support.h"

namespace {

// One record of the suite's record form: type, 16-bit length (payload and checksum), payload,
// checksum.
std::string Record(uint8_t type, const std::string& payload) {
    std::string r(1, static_cast<char>(type));
    // The length counts the checksum byte too, and goes out low byte first.
    const size_t n = payload.size() + 1;
    r += static_cast<char>(n & 0xFF);
    r += static_cast<char>(n >> 8);
    r += payload;
    uint8_t sum = 0;
    // The sum covers type, length and payload, and its negation makes the whole record add up to 0
    // modulo 256. For type 0x7A with payload 44, 4, 0, 41 the length is 5, the sum 216 and the
    // checksum 40.
    for (unsigned char c : r) sum = static_cast<uint8_t>(sum + c);
    r += static_cast<char>(-sum);
    return r;
}

// The length prefix is one byte, so a name may hold at most 255 bytes. This also limits the source
// path, which DebugFile passes through here.
std::string Name(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// Low byte first: 0x2F3 becomes F3 02.
std::string Word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }
std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }

// Variables of the basic types, an array, structures with bit fields, a union, pointers (one
// to constant data) and a bit; the source is an assembly file (no scopes).
std::string DebugFile(const std::string& source) {
    std::string syms = Byte(1) + Byte(0);
    struct Var {
        const char* name;
        uint16_t address;
        uint8_t type;
    };
    // Types 40 to 44 are the numbers that open the 0x7A records below, so a change to one has to
    // be made in both places. The name pair appears here as a variable and again inside record 41,
    // which makes one word mean two things.
    const Var vars[] = {{"c", 0x40, 7},    {"uc", 0x41, 8},   {"i", 0x42, 11},  {"u", 0x44, 12},  {"l", 0x46, 13},
                        {"ul", 0x4A, 14},  {"f", 0x4E, 15},   {"d", 0x52, 31},  {"g", 0x5A, 28},  {"b", 0x2F3, 2},
                        {"arr", 0x60, 40}, {"s", 0x70, 41},   {"ps", 0x80, 44}, {"un", 0x88, 42}, {"bf", 0x90, 43},
                        {"ip", 0x94, 22},  {"rp", 0x96, 19},  {"ll", 0x98, 255}, {"pair", 0x9C, 11}, {"_main", 0x10, 1},
                        {"@crom", 0x200, 1}};
    for (const Var& v : vars) syms += Name(v.name) + Word(v.address) + Byte(v.type);
    // The explicit length 4 keeps the closing zero byte, which a plain C string would drop.
    std::string file = Record(0x4A, Name("m")) + std::string("\xCB\x55\x55\x00", 4) + Record(0x70, Name(source));
    file += Record(0x78, syms);
    file += Record(0x7A, Byte(40) + Byte(1) + Name("") + Word(4) + Byte(11));
    // The member next has type 44, whose record comes later and refers back to 41. The loader thus
    // meets a forward reference, and the types form a cycle.
    file += Record(0x7A, Byte(41) + Byte(2) + Name("pair") + Byte(0) + Name("x") + Byte(11) + Byte(0) + Name("y") +
                             Byte(40) + Byte(0) + Name("next") + Byte(44));
    file += Record(0x7A, Byte(42) + Byte(3) + Name("word") + Byte(0) + Name("lo") + Byte(8) + Byte(0) + Name("all") +
                             Byte(12) + Byte(21) + Name("bits") + Byte(0) + Byte(3) + Byte(8));
    file += Record(0x7A, Byte(43) + Byte(2) + Name("flags") + Byte(21) + Name("a") + Byte(1) + Byte(3) + Byte(8) +
                             Byte(21) + Name("m") + Byte(0) + Byte(4) + Byte(7) + Byte(5) + Name("k") + Word(0x0F0) +
                             Byte(12) + Byte(21) + Name("w") + Byte(0) + Byte(70) + Byte(14));
    file += Record(0x7A, Byte(44) + Byte(4) + Name("") + Byte(41));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (fuzz::QuietOutput(), true);
    (void)quiet;
    static debugger::CDebugInfo info;
    static debugger::TargetMemory memory;
    static std::string source;
    // Runs once per process and fills the three statics above, which must therefore be declared
    // first. They outlive each call, so the pointers put into the context stay valid.
    static bool loaded = [] {
        source = fuzz::ScratchDir() + "/main.asm";
        fuzz::WriteScratch("main.asm", "");
        info.Load(fuzz::WriteScratch("watch.dbg", DebugFile(source)));
        memory.Create(nullptr, 3, 0x400, 4);
        uint8_t* ram = memory.Ram().GetData();
        // The factor is odd, so any 256 neighbouring bytes all differ and a read at a wrong offset
        // shows. Offset 0x40 holds 451 modulo 256, which is 0xC3, and 0x41 holds 0xCA.
        for (int a = 0; a < memory.Ram().SizeInBytes(); ++a) ram[a] = static_cast<uint8_t>(a * 7 + 3);
        // The largest product, 0x3FF * 13 = 13299, still fits in 16 bits. The bound goes with
        // romLast below, the last valid index.
        for (int w = 0; w < 0x400; ++w) memory.Rom().SetWord(w, static_cast<uint16_t>(w * 13));
        return true;
    }();
    (void)loaded;
    const std::string text(fuzz::Bytes(data, size));
    debugger::WatchContext context;
    context.info = &info;
    context.memory = &memory;
    context.pcSourcePath = source;
    context.romLast = 0x3FF;
    // The end is exclusive: one byte at 0x2FF passes, two bytes there do not. The sum is computed
    // as int, so an address near 0xFFFF cannot wrap round to a low one.
    context.isMappedRamRange = [](int size, uint16_t address) { return address + size <= 0x300; };
    debugger::CWatchEvaluator eval(context);
    for (int kind : {0, 2, 3}) {
        for (debugger::EvalMode mode :
             {debugger::EvalMode_Watch, debugger::EvalMode_Monitoring, debugger::EvalMode_CollectRanges}) {
            context.crossToolVendor = kind;
            eval.SetMode(mode);
            // A text refused in one mode may be accepted in another, so the loop goes on; the
            // result is read only after a success.
            if (!eval.EvaluateExpression(text)) continue;
            const debugger::ExprValue& r = eval.Result();
            std::array<uint8_t, 8> bytes{};
            // Lays the value out low byte first, as 0x1234 gives 34 12 and then zeros.
            for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(r.value >> (8 * i));
            const int id = debugger::BaseTypeId(r.type, &info.Types());
            // All ten formats are tried whether or not they suit the type, so a one-byte variable
            // is also formatted as a float.
            for (debugger::DisplayFormat f : {debugger::WF_BIT, debugger::WF_CHAR, debugger::WF_INT, debugger::WF_UINT,
                                              debugger::WF_OCT, debugger::WF_HEX, debugger::WF_FLOAT, debugger::WF_EXP,
                                              debugger::WF_UCHAR, debugger::WF_BINARY})
                debugger::FormatValueBytes(f, bytes, static_cast<int>(info.Types().SizeOf(static_cast<uint16_t>(id))),
                                           id, kind);
        }
    }
    // These two splitters run even when every evaluation failed. They work on the raw text, with
    // rest as a separate copy because text is const.
    std::string name, rest = text;
    int index = 0;
    debugger::ClassifyWatchText(context, text, name, index);
    debugger::SplitFormatSuffix(rest);
    return 0;
}
