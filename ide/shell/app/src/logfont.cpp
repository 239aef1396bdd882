/*
 * Converts a font description between a LogFont and a fixed little-endian record: five 32-bit
 * numbers at bytes 0 to 19, eight single bytes at 20 to 27, then 32 UTF-16 units of face name.
 * Both directions must keep the same field order.
 */
#include "shellapp/logfont.h"

#include "platform/le.h"
#include "platform/text.h"

namespace shellapp {

std::optional<LogFont> ParseLogFont(std::string_view bytes) {
    // The fixed offsets below are read without further checks, so any other size is refused here.
    if (bytes.size() != kLogFontSize) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    LogFont f;
    f.height = static_cast<int32_t>(plat::GetU32LE(p));
    f.width = static_cast<int32_t>(plat::GetU32LE(p + 4));
    f.escapement = static_cast<int32_t>(plat::GetU32LE(p + 8));
    f.orientation = static_cast<int32_t>(plat::GetU32LE(p + 12));
    f.weight = static_cast<int32_t>(plat::GetU32LE(p + 16));
    f.italic = p[20];
    f.underline = p[21];
    f.strikeOut = p[22];
    f.charSet = p[23];
    f.outPrecision = p[24];
    f.clipPrecision = p[25];
    f.quality = p[26];
    f.pitchAndFamily = p[27];
    std::u16string face;
    for (size_t i = 0; i < 32; ++i) {
        char16_t u = plat::GetU16LE(p + 28 + 2 * i);
        // A name that fills all 32 units needs no terminator.
        if (u == 0) break;
        face += u;
    }
    f.face = plat::Utf16ToUtf8(face);
    return f;
}

std::string LogFontBytes(const LogFont& f) {
    std::string out;
    for (int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight})
        plat::AppendU32LE(out, static_cast<uint32_t>(v));
    for (uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality,
                      f.pitchAndFamily})
        plat::AppendU8(out, b);
    // At most 31 units are kept, so the padding leaves at least one zero at the end: a 40-unit
    // name is cut to 31, a 5-unit one gets 27 zeros. The result is 20 + 8 + 64 = 92 bytes.
    std::u16string face = plat::Utf8ToUtf16(f.face).substr(0, 31);
    face.resize(32, u'\0');
    for (char16_t u : face) plat::AppendU16LE(out, u);
    return out;
}

} // namespace shellapp
