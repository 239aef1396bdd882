/*
 * Packs and unpacks the data carried by the console messages, with each decoder reading its fields
 * in the order the encoder wrote them. Integers travel little-endian, signed ones by their 32-bit
 * pattern, so -1 is FF FF FF FF. Decoders of fixed fields return nullopt for short data, while the
 * text decoders take whatever stands before the first zero. No function keeps state between calls.
 */
#include "consolechan/consolechannel.h"

#include <algorithm>
#include <iterator>

#include "platform/le.h"

namespace shell::console {

std::string GetConsoleResultText(int code) {
    // The order must follow the result codes, since code 1 takes the first entry: kResultStopped,
    // 4, gives kTexts[3].
    static const char* const kTexts[] = {
        "Unable to execute the instruction in this status.",
        "Not in emulation status.",
        "Sources have been modified, please rebuild.",
        "Stopped by the user.",
        "Get PC failed.",
        "Stack overflow.",
        "No debug info.",
        "Unable to find the symbol!",
        "Unable to find the register!",
    };
    if (code < 1 || code > static_cast<int>(std::size(kTexts))) return {};
    return kTexts[code - 1];
}

std::string EncodeBreakSpec(std::string_view fields) {
    std::string out(kBreakSpecSize, '\0');
    // At most 199 characters are copied, so the last byte stays zero. As many bytes are replaced
    // as are put in, which keeps the size at 200.
    out.replace(0, std::min(fields.size(), kBreakSpecSize - 1), fields.substr(0, kBreakSpecSize - 1));
    return out;
}

std::string DecodeBreakSpec(std::string_view data) {
    // Cut first, so that a zero beyond the record is not looked for; without any zero the whole
    // cut text is returned.
    data = data.substr(0, kBreakSpecSize);
    return std::string(data.substr(0, data.find('\0')));
}

std::string EncodeDumpRequest(const DumpRequest& r) {
    std::string out;
    plat::AppendU32LE(out, static_cast<uint32_t>(r.address));
    plat::AppendU32LE(out, static_cast<uint32_t>(r.count));
    plat::AppendU32LE(out, static_cast<uint32_t>(r.pageOrBank));
    return out;
}

std::optional<DumpRequest> DecodeDumpRequest(std::string_view data) {
    plat::ByteReader in(data);
    DumpRequest r;
    r.address = static_cast<int32_t>(in.U32());
    r.count = static_cast<int32_t>(in.U32());
    r.pageOrBank = static_cast<int32_t>(in.U32());
    // One test covers all three reads, because a read past the end leaves the reader failed. Bytes
    // after the twelfth are ignored.
    if (!in.ok()) return std::nullopt;
    return r;
}

// The fields start at offsets 0, 4, 8, 1032 and 1036, for 2060 bytes in all. The count is written
// as given, not derived from the data's size, so the caller sets both.
std::string EncodeRamWrite(const RamWriteRequest& r) {
    std::string out;
    plat::AppendU32LE(out, static_cast<uint32_t>(r.bank));
    plat::AppendU32LE(out, static_cast<uint32_t>(r.address));
    std::string symbol(kRamWriteSymbolSize, '\0');
    symbol.replace(0, std::min(r.symbol.size(), kRamWriteSymbolSize - 1), r.symbol.substr(0, kRamWriteSymbolSize - 1));
    out += symbol;
    plat::AppendU32LE(out, static_cast<uint32_t>(r.count));
    std::string bytes(kRamWriteDataSize, '\0');
    for (size_t i = 0; i < r.data.size() && i < kRamWriteDataSize; ++i) bytes[i] = static_cast<char>(r.data[i]);
    out += bytes;
    return out;
}

std::optional<RamWriteRequest> DecodeRamWrite(std::string_view data) {
    plat::ByteReader in(data);
    RamWriteRequest r;
    r.bank = static_cast<int32_t>(in.U32());
    r.address = static_cast<int32_t>(in.U32());
    std::string_view symbol = in.Bytes(kRamWriteSymbolSize);
    r.count = static_cast<int32_t>(in.U32());
    std::string_view bytes = in.Bytes(kRamWriteDataSize);
    if (!in.ok()) return std::nullopt;
    const size_t end = symbol.find('\0');
    // Text without a zero is refused, not cut; EncodeRamWrite leaves one by copying at most 1023
    // characters.
    if (end == std::string_view::npos) return std::nullopt;
    r.symbol = std::string(symbol.substr(0, end));
    // Takes the padding too, so the count alone tells how many bytes are meant.
    r.data.assign(bytes.begin(), bytes.end());
    return r;
}

std::string EncodeInt32(int32_t value) {
    std::string out;
    plat::AppendU32LE(out, static_cast<uint32_t>(value));
    return out;
}

std::optional<int32_t> DecodeInt32(std::string_view data) {
    plat::ByteReader in(data);
    const auto v = static_cast<int32_t>(in.U32());
    if (!in.ok()) return std::nullopt;
    return v;
}

std::string EncodeCount16(uint16_t count) {
    std::string out;
    plat::AppendU16LE(out, count);
    return out;
}

std::optional<uint16_t> DecodeCount16(std::string_view data) {
    plat::ByteReader in(data);
    const uint16_t v = in.U16();
    if (!in.ok()) return std::nullopt;
    return v;
}

// Numbers travel as raw bytes, not digits, with no terminator: 1 and 12 become 01 0C.
std::string EncodeBreakNumbers(const std::vector<uint8_t>& numbers) { return std::string(numbers.begin(), numbers.end()); }

std::string EncodeAllBreaks() { return "*"; }

std::string EncodeRomDump(uint16_t start, const std::vector<uint16_t>& words) {
    std::string out;
    plat::AppendU16LE(out, start);
    for (uint16_t w : words) plat::AppendU16LE(out, w);
    return out;
}

std::optional<RomDump> DecodeRomDump(std::string_view data) {
    // An even size of at least 2 lets the loop below end exactly on a word. Six bytes give the
    // start and two words; two bytes give a start with no words.
    if (data.size() < 2 || data.size() % 2) return std::nullopt;
    plat::ByteReader in(data);
    RomDump d;
    d.start = in.U16();
    while (!in.eof()) d.words.push_back(in.U16());
    return d;
}

std::string EncodeStepResult(const StepResult& r) {
    std::string out;
    plat::AppendU16LE(out, r.pc);
    plat::AppendU8(out, r.status);
    plat::AppendU8(out, r.accumulator);
    return out;
}

std::optional<StepResult> DecodeStepResult(std::string_view data) {
    // The size must match exactly, so longer data is refused too and the reads below cannot run
    // short.
    if (data.size() != kStepResultSize) return std::nullopt;
    plat::ByteReader in(data);
    StepResult r;
    r.pc = in.U16();
    r.status = in.U8();
    r.accumulator = in.U8();
    return r;
}

std::string EncodeText(std::string_view text) {
    std::string out(text);
    // The zero becomes part of the string's size: "ok" gives three bytes, and empty text gives
    // one.
    out += '\0';
    return out;
}

std::string DecodeText(std::string_view data) { return std::string(data.substr(0, data.find('\0'))); }

} // namespace shell::console
