// The device image builder's trim descriptors and the trim data block the writer takes. Part 0
// holds the descriptors, one a line: "kind,word,mask,expected|addresses|pairs|tail"; part 1 the
// option words (two bytes each).
#include "ddfmaker/image.h"
#include "ddfmaker/text.h"
#include "support.h"

// Turns each text line into a trim descriptor on one fresh builder, then has that builder make the
// data block from the option words and asks it about each descriptor's kind. The descriptors must
// be in place first, since both later steps work from the same list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::Bytes(data, size);
    std::string lines(fuzz::Part(input, 0));
    std::string_view bytes = fuzz::Part(input, 1);
    std::vector<uint16_t> words;
    // Low byte first: bytes 34 12 (hex) give 0x1234, and an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(uint16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    ddfmaker::DeviceImageBuilder b;
    b.setNumericParam(6, 0x1000, 0);
    // Stops at 200 descriptors, however many lines remain.
    while (!lines.empty() && b.trims.size() < 200) {
        std::string line = ddfmaker::takeToken(lines, "\n");
        std::string head = ddfmaker::takeToken(line, "|");
        ddfmaker::TrimDescriptor d;
        // The cast keeps the low eight bits, so a parsed 257 becomes kind 1.
        d.kind = uint8_t(ddfmaker::parseNumber(ddfmaker::takeToken(head, ",")));
        d.wordIndex = uint16_t(ddfmaker::parseNumber(ddfmaker::takeToken(head, ",")));
        d.mask = uint16_t(ddfmaker::parseNumber(ddfmaker::takeToken(head, ",")));
        d.expected = uint16_t(ddfmaker::parseNumber(head));
        d.addresses = ddfmaker::takeToken(line, "|");
        d.pairs = ddfmaker::takeToken(line, "|");
        d.tail = line;
        b.trims.push_back(d);
    }
    std::vector<uint8_t> block;
    // The length is in bytes, not words: three words pass 6.
    b.buildTrimData(words.data(), int(2 * words.size()), &block);
    for (const ddfmaker::TrimDescriptor& d : b.trims) {
        int flag = 0;
        b.needTrim(d.kind, words.data(), int(2 * words.size()), &flag);
    }
    return 0;
}
