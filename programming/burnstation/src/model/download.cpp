#include "burnstation/download.h"

#include <algorithm>
#include <cstring>

#include "platform/strings.h"

namespace burnstation {

namespace {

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
    return before + " " + CutText(rest) + " " + after +
           plat::StrPrintf(" 000000H ~ %06XH (=%s - %s Bytes)", voiceBytes - rest - 1, SizeText(voiceBytes).c_str(),
                           CutText(rest).c_str());
}

std::vector<uint8_t> TakeProgramHead(uint8_t* program, uint32_t programBytes, uint32_t headBytes) {
    const uint32_t n = std::min(headBytes, programBytes);
    std::vector<uint8_t> head(program, program + n);
    std::memmove(program, program + n, programBytes - n);
    std::memset(program + programBytes - n, 0, n);
    return head;
}

DownloadLayout ComputeAreaLayout(const drvtable::DriverBody& body, bool securityMode, bool voiceInside) {
    DownloadLayout l;
    const uint32_t programWords = body.romWords, optionWords = body.optionWords;
    const uint32_t dataBytes = body.eepromSize, voiceBytes = body.extraSize;
    uint64_t a = 0;
    if (programWords && !securityMode) {
        l.program = 0;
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
        const uint64_t used = b + a + Pad(b + 2);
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
    l.length = uint32_t(a + 2);
    return l;
}

namespace {

void ClearOptionBits(uint8_t* option, uint32_t length, uint32_t word, uint16_t mask) {
    if (2u * word + 1 >= length) return;
    option[2 * word] &= uint8_t(~mask);
    option[2 * word + 1] &= uint8_t(~(mask >> 8));
}

uint32_t ByteSum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

// The program word width of a body (16 when not given) and its ROM type: field 13 of its line
// (the page size in words).
uint32_t WordWidth(const drvtable::DriverBody& b) { return b.romWidth ? b.romWidth : 16; }
uint32_t BlockWords(const drvtable::DriverBody& b) {
    switch (b.programProtectOffset) {
    case 16: return 64;
    case 32: return 128;
    case 64: return 256;
    default: return 32;
    }
}

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

TransformKey TransformKeyFor(uint32_t wordWidth) {
    switch (wordWidth) {
    case 14: return {0x2A5C, 0x0137};
    case 15: return {0x55A3, 0x0B61};
    default: return {0xA55A, 0x3C69};
    }
}

void TransformBlocks(uint8_t* bytes, uint32_t words, const drvtable::DriverBody& body, uint32_t limit) {
    const TransformKey key = TransformKeyFor(WordWidth(body));
    const uint32_t n = std::max<uint32_t>(1, std::min(BlockWords(body), limit));
    for (uint32_t at = 0; at < words; at += n) {
        const uint32_t count = std::min(n, words - at);
        uint8_t* block = bytes + 2 * at;
        if (std::all_of(block, block + 2 * count, [](uint8_t b) { return b == 0; })) continue;
        for (uint32_t i = 0; i < count; ++i)
            PutWord(block + 2 * i, uint16_t((key.mask ^ Word(block + 2 * i)) + key.addend));
    }
}

std::vector<uint8_t> TransformProgram(const uint8_t* program, uint32_t programBytes, const drvtable::DriverBody& body,
                                      const std::vector<uint8_t>& bootBlock) {
    const uint32_t bytes = 2u * body.romWords;
    std::vector<uint8_t> out(bytes + 2, 0);
    const uint32_t boot = std::min<uint32_t>(uint32_t(bootBlock.size()), bytes);
    std::copy_n(bootBlock.begin(), boot, out.begin());
    if (program) std::memcpy(out.data() + boot, program, std::min(programBytes, bytes - boot));
    const uint32_t words = bytes / 2;
    TransformBlocks(out.data(), words, body, words);
    // The first block goes to the end.
    const uint32_t n = std::min(BlockWords(body), words);
    std::rotate(out.begin(), out.begin() + 2 * n, out.begin() + bytes);
    PutWord(out.data() + bytes, uint16_t(-ByteSum(out.data(), bytes)));
    return out;
}

std::vector<uint8_t> UntransformProgram(const std::vector<uint8_t>& sent, const drvtable::DriverBody& body) {
    const uint32_t bytes = 2u * body.romWords;
    if (sent.size() != bytes + 2 || uint16_t(ByteSum(sent.data(), bytes) + Word(sent.data() + bytes)) != 0) return {};
    std::vector<uint8_t> out(sent.begin(), sent.begin() + bytes);
    const uint32_t words = bytes / 2;
    const uint32_t n = std::min(BlockWords(body), words);
    std::rotate(out.begin(), out.begin() + (bytes - 2 * n), out.end());
    const TransformKey key = TransformKeyFor(WordWidth(body));
    for (uint32_t at = 0; at < words; at += n) {
        const uint32_t count = std::min(n, words - at);
        uint8_t* block = out.data() + 2 * at;
        if (std::all_of(block, block + 2 * count, [](uint8_t b) { return b == 0; })) continue;
        for (uint32_t i = 0; i < count; ++i)
            PutWord(block + 2 * i, uint16_t((Word(block + 2 * i) - key.addend) ^ key.mask));
    }
    return out;
}

std::vector<uint8_t> BuildDownloadImage(const CBurnData& image, const drvtable::DriverBody& body, int writerModel,
                                        bool securityMode, DownloadLayout* layoutOut, const DownloadSettings& s) {
    DownloadLayout l = ComputeAreaLayout(body, securityMode, writerModel == 0);
    if (s.voiceFile) l = DownloadLayout{};
    std::vector<uint8_t> out(l.length, 0xFF);
    // Each part takes what the image holds of it, never more than its place.
    auto put = [&](int64_t at, uint32_t room, Area area, uint32_t skip = 0) {
        if (at < 0 || !image.area(area) || skip >= room) return;
        std::memcpy(out.data() + at + skip, image.area(area), std::min(room - skip, image.areaSize(area)));
    };
    const uint32_t programBytes = 2u * body.romWords;
    if (l.program >= 0 && s.bootBytes) {
        // The program without its boot block: the block's place first, cleared.
        std::fill_n(out.begin() + l.program, programBytes, 0);
        put(l.program, programBytes, Area::Program, s.bootBytes);
    } else {
        put(l.program, programBytes, Area::Program);
    }
    put(l.data, body.eepromSize, Area::Data);
    put(l.voice, l.voiceInImage, Area::Voice);
    put(l.option, l.optionLength, Area::Option);
    const uint32_t optionWords = body.optionWords;
    if (l.option >= 0) {
        uint8_t* option = out.data() + l.option;
        if ((writerModel == 0 || writerModel == 1) && optionWords >= 32 && option[63] == 0x1A) option[62] = option[63] = 0;
        const bool newWriter = writerModel == 5 && s.firmwareVersion >= 1 && s.firmwareVersion <= 0xDFFF;
        if ((writerModel == 1 && optionWords >= 32) ||
            (writerModel != 3 && !newWriter && optionWords >= 32 && optionWords != 64))
            for (uint32_t w = 20; w <= 29; ++w) ClearOptionBits(option, l.optionLength, w, 0x3F00);
        if (!s.writeProtection)
            for (const drvtable::IgnoreMask& m : body.ignore) ClearOptionBits(option, l.optionLength, m.address, m.mask);
        if (securityMode && (body.bodyClass == 19 || body.bodyClass == 20 || body.bodyClass == 28))
            TransformBlocks(option, l.optionLength / 2, body, optionWords);
    }
    if (l.program >= 0 && s.bootBytes && !securityMode && !s.bootBlock.empty())
        std::copy_n(s.bootBlock.begin(), std::min<size_t>({s.bootBlock.size(), s.bootBytes, programBytes}),
                    out.begin() + l.program);
    uint16_t check = uint16_t(-ByteSum(out.data(), out.size() - 2));
    if (writerModel != 0 && !securityMode && image.area(Area::Voice))
        check = uint16_t(check - ByteSum(image.area(Area::Voice), image.areaSize(Area::Voice)));
    out[out.size() - 2] = uint8_t(check);
    out[out.size() - 1] = uint8_t(check >> 8);
    if (layoutOut) *layoutOut = l;
    return out;
}

std::vector<uint8_t> BuildLockMap(const drvtable::DriverBody& body) {
    std::vector<uint8_t> map(66, 0);
    for (const drvtable::PartialLockRange& r : body.partialLock)
        if (r.first <= 32 && r.second < 8) map[2u * r.first] |= uint8_t(1u << r.second);
    PutWord(map.data() + 64, uint16_t(-ByteSum(map.data(), 64)));
    return map;
}

WriterPlace AreaOfWriterAddress(const drvtable::DriverBody& body, uint32_t address, int writerModel, bool voiceNamed,
                                bool externalFlash) {
    const uint32_t voiceBytes = body.extraSize;
    if (writerModel != 0 && voiceNamed && uint64_t(address) < uint64_t(voiceBytes) + Pad(voiceBytes))
        return {externalFlash ? "Data" : "Voice", address};
    if (address < 0x10000) return {"Unknown", 0};
    uint64_t a = address - 0x10000u;
    const uint64_t program = 2ull * body.romWords;
    if (a < program + Pad(program)) return {"Code", uint32_t(a / 2)};
    a -= program + Pad(program);
    if (a < uint64_t(body.eepromSize) + Pad(body.eepromSize)) return {"Data", uint32_t(a)};
    a -= uint64_t(body.eepromSize) + Pad(body.eepromSize);
    if (writerModel == 0) {
        if (a < uint64_t(voiceBytes) + Pad(voiceBytes)) return {"Voice", uint32_t(a)};
        a -= uint64_t(voiceBytes) + Pad(voiceBytes);
    }
    const uint32_t optionWords = body.optionWords;
    if (a < (optionWords <= 16 ? 64u : 2u * optionWords)) return {"Option", uint32_t(a / 2)};
    return {"Unknown", 0};
}

}  // namespace burnstation
