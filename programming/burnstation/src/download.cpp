/*
 * Lays a chip's program, data, voice and option areas out in one image for the writer and closes
 * it with a 16-bit checksum. ComputeAreaLayout only works out offsets and lengths from the driver
 * body; BuildDownloadImage allocates from that layout, copies the areas in and sums the result.
 * Each placed area starts on a multiple of 256 bytes, and bytes that no area fills stay 0xFF.
 * Voice that does not fit is counted as a rest, which VoiceRestrictionText puts into words.
 */
#include "burnstation/download.h"

#include <algorithm>
#include <cstring>

#include "platform/strings.h"

namespace burnstation {

namespace {

// The outer remainder turns 256 into 0 for a size that is already aligned. For x = 300 the result
// is 212, and 300 + 212 = 512.
uint32_t Pad(uint64_t x) { return uint32_t((256 - x % 256) % 256); }

// The cut-off count: "%d" below 1025, kilobytes up to 1 MiB, else megabytes.
std::string CutText(uint32_t n) {
    if (n < 1025) return plat::StrPrintf("%u", n);
    if (n <= 0x100000) return n % 1024 ? plat::StrPrintf("%.2fK", n / 1024.0) : plat::StrPrintf("%uK", n / 1024);
    return n % 0x100000 ? plat::StrPrintf("%.5fM", n / 1048576.0) : plat::StrPrintf("%uM", n / 0x100000);
}

// The voice size: whole kilobytes above 1024, else bytes, up to 1 MiB; else megabytes.
std::string SizeText(uint32_t n) {
    if (n <= 0x100000) return n > 1024 && n % 1024 == 0 ? plat::StrPrintf("%uK", n / 1024) : plat::StrPrintf("%u", n);
    return n % 0x100000 ? plat::StrPrintf("%.2fM", n / 1048576.0) : plat::StrPrintf("%uM", n / 0x100000);
}

}  // namespace

std::string VoiceRestrictionText(uint32_t voiceBytes, uint32_t rest, const std::string& before,
                                 const std::string& after) {
    // The address printed is the last voice byte kept, so rest must be smaller than voiceBytes or
    // the unsigned subtraction wraps. With 0x10000 bytes and a rest of 0x4000 the text shows
    // 00BFFFH, 64K and 16K.
    return before + " " + CutText(rest) + " " + after +
           plat::StrPrintf(" 000000H ~ %06XH (=%s - %s Bytes)", voiceBytes - rest - 1, SizeText(voiceBytes).c_str(),
                           CutText(rest).c_str());
}

DownloadLayout ComputeAreaLayout(const drvtable::DriverBody& body, bool securityMode, bool voiceInside) {
    DownloadLayout l;
    const uint32_t programWords = body.fields3to9[3], optionWords = body.fields3to9[5];
    const uint32_t dataBytes = body.field10, voiceBytes = body.fields12to16[0];
    uint64_t a = 0;
    if (programWords && !securityMode) {
        l.program = 0;
        // The body counts program and option in 16-bit words, data and voice in bytes, hence the
        // doubling.
        a = 2ull * programWords;
    }
    if (dataBytes) {
        l.data = int64_t(a + Pad(a));
        a = uint64_t(l.data) + dataBytes;
    }
    if (voiceBytes && voiceInside) {
        a += Pad(a);
        l.voice = int64_t(a);
        const uint64_t b = optionWords > 16 ? 2ull * optionWords : 64;
        // Room for the option area and the two checksum bytes is set aside before voice gets any.
        // As a is aligned here, b = 64 gives Pad(66) = 190 and used = a + 254.
        const uint64_t used = b + a + Pad(b + 2);
        // Rounded down to whole 256-byte pages; when nothing is left the room is 0 and the whole
        // voice becomes voiceRest.
        const uint64_t room = used < kWriterImageRoom ? (kWriterImageRoom - used) / 256 * 256 : 0;
        l.voiceInImage = uint32_t(std::min<uint64_t>(voiceBytes, room));
        l.voiceRest = voiceBytes - l.voiceInImage;
        a += l.voiceInImage;
    }
    if (optionWords) {
        l.option = int64_t(a + Pad(a));
        l.optionLength = optionWords <= 16 && !drvtable::IsBodyGroupC(&body) ? 64u : 2u * optionWords;
        a = uint64_t(l.option) + l.optionLength;
    }
    // The last two bytes hold the checksum, so even a layout without areas has length 2.
    l.length = uint32_t(a + 2);
    return l;
}

std::vector<uint8_t> BuildDownloadImage(const CBurnData& image, const drvtable::DriverBody& body, int writerModel,
                                        bool securityMode, DownloadLayout* layoutOut) {
    const DownloadLayout l = ComputeAreaLayout(body, securityMode, writerModel == 0);
    std::vector<uint8_t> out(l.length, 0xFF);
    // Each part takes what the image holds of it, never more than its place.
    auto put = [&](int64_t at, uint32_t room, Area area) {
        // A negative offset marks an area the layout left out.
        if (at < 0 || !image.area(area)) return;
        std::memcpy(out.data() + at, image.area(area), std::min(room, image.areaSize(area)));
    };
    put(l.program, 2u * body.fields3to9[3], Area::Program);
    put(l.data, body.field10, Area::Data);
    put(l.voice, l.voiceInImage, Area::Voice);
    put(l.option, l.optionLength, Area::Option);
    const uint32_t optionWords = body.fields3to9[5];
    // Byte 63 is the high byte of option word 31; the test for 32 words keeps both bytes inside
    // the option area.
    if (l.option >= 0 && (writerModel == 0 || writerModel == 1) && optionWords >= 32 && out[size_t(l.option) + 63] == 0x1A)
        out[size_t(l.option) + 62] = out[size_t(l.option) + 63] = 0;
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < out.size(); ++i) sum += out[i];
    // Body bytes and checksum add up to 0 modulo 65536: a sum of 0x12345 gives 0xDCBB. The 0xFF
    // filling is part of the sum.
    uint16_t check = uint16_t(-sum);
    // For these models the layout keeps voice out of the image, yet its bytes still count in the
    // checksum.
    if (writerModel != 0 && !securityMode && image.area(Area::Voice)) {
        uint32_t voice = 0;
        for (uint32_t i = 0; i < image.areaSize(Area::Voice); ++i) voice += image.area(Area::Voice)[i];
        check = uint16_t(check - voice);
    }
    out[out.size() - 2] = uint8_t(check);
    out[out.size() - 1] = uint8_t(check >> 8);
    if (layoutOut) *layoutOut = l;
    return out;
}

}  // namespace burnstation
