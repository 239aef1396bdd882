// The programmer's Intel-HEX files: the reader into a buffer (first byte: bits 0-3 the buffer
// size as a power of two, bits 4-5 the base, bits 6-7 the limit; the rest is the file), then the
// export writer over what was read, which must read back unchanged.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "burnstation/hexfile.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const uint32_t kBases[] = {0, 0x100, 0x1FFF0, 0xFFFF0000u};
    const size_t bufferSize = size_t(1) << (data[0] & 0x0F);
    const uint32_t base = kBases[(data[0] >> 4) & 3];
    const uint32_t kLimits[] = {0xFFFFFFFFu, 0xFF, 0x10000, base + uint32_t(bufferSize)};
    const uint32_t limit = kLimits[data[0] >> 6];
    const std::string path = fuzz::WriteScratch("input.hex", fuzz::Bytes(data + 1, size - 1));
    std::vector<uint8_t> buffer(bufferSize, 0xFF);
    uint32_t maxEnd = 0;
    burnstation::ReadHexFile(path, buffer.data(), buffer.size(), &maxEnd, base, limit);

    FILE* f = std::tmpfile();
    if (!f) return 0;
    burnstation::WriteHexData(f, base, buffer.data(), uint32_t(buffer.size()));
    burnstation::WriteHexEnd(f);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += char(c);
    std::fclose(f);
    std::vector<uint8_t> back(bufferSize, 0);
    uint32_t backEnd = 0;
    if (!burnstation::ReadHexText(text, back.data(), back.size(), &backEnd, base, 0xFFFFFFFFu) ||
        back != buffer || backEnd != bufferSize)
        std::abort();
    return 0;
}
