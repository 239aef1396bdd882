/*
 * Compares bytes read back from a chip with the image they should match. Each comparison walks the
 * image from the start and returns the text of the first difference, or nullopt when there is
 * none. Program and initial block go word by word, data and voice byte by byte, and the index in
 * the text counts those units. Option words that differ pass through OptionWordMask on both sides,
 * so only bits the chip's rules keep can fail. AdjustOptionReadBack edits a read-back buffer in
 * place and is not called by the comparisons; nothing is shared between calls.
 */
#include "icpengine/verify.h"

#include <cstdio>

namespace icpengine {

namespace {

// Low byte first: bytes 34 12 give 0x1234. The caller keeps 2 * i inside the buffer; only the high
// byte may be missing, and it then counts as 0.
uint16_t Word(const std::vector<uint8_t>& b, size_t i) {
    return uint16_t(b[2 * i] | (2 * i + 1 < b.size() ? b[2 * i + 1] << 8 : 0));
}

// The format must take exactly three unsigned values, in the order index, expected, read. Text
// beyond 95 characters is cut off.
std::string Difference(const char* format, size_t index, unsigned expected, unsigned read) {
    char text[96];
    std::snprintf(text, sizeof text, format, unsigned(index), expected, read);
    return text;
}

// A read-back shorter than the image differs at its first missing unit, read as 0.
std::optional<std::string> CompareWords(const char* format, const std::vector<uint8_t>& expected,
                                        const std::vector<uint8_t>& read) {
    for (size_t i = 0; i < expected.size() / 2; ++i) {
        uint16_t e = Word(expected, i), r = 2 * i + 1 < read.size() ? Word(read, i) : 0;
        if (e != r) return Difference(format, i, e, r);
    }
    return std::nullopt;
}

std::optional<std::string> CompareBytes(const char* format, const std::vector<uint8_t>& expected,
                                        const std::vector<uint8_t>& read, const std::function<bool(int)>& skip) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (skip && skip(int(i))) continue;
        uint8_t r = i < read.size() ? read[i] : 0;
        if (expected[i] != r) return Difference(format, i, expected[i], r);
    }
    return std::nullopt;
}

bool ClassNineGroup(uint16_t classCode, uint8_t family) {
    return classCode == 9 || classCode == 13 || family == 30 || family == 32;
}

} // namespace

// Returns the value with its ignored bits cleared, not a mask, and 0 for a word that is left out
// altogether. The branches are tried in order, so class 10 with family 16 follows the family rule:
// words 0 to 7 and 15 count, the rest do not.
uint16_t OptionWordMask(const OptionRules& rules, size_t i, uint16_t value) {
    const uint8_t f = rules.familyCode;
    if (ClassNineGroup(rules.classCode, f)) {
        if (i >= 8 && i <= 30) return 0;
    } else if (f >= 15 && f <= 18) {
        if (i >= 8 && i != 15) return 0;
    } else if (f == 21 || rules.classCode == 10) {
        if (i >= 16 && i <= 21) return 0;
    } else if (i >= 16 && i != 31) {
        return 0;
    }
    uint16_t v = value;
    uint16_t trim = 0xFFFF, pair = 0xFFFF;
    if (const icpbody::IcpBody* b = rules.body) {
        for (const icpbody::IgnoreMask& m : b->ignore)
            if ((m.address & 0xFF) == i) {
                // Set bits in the mask are the ignored ones: 0x1234 with mask 0x00FF leaves
                // 0x1200. Only the first entry whose low address byte matches is applied.
                v &= uint16_t(~m.mask);
                break;
            }
        if (b->trimRc) {
            // The masks are joined over all entries, so a word named by any one of them loses the
            // bits of every entry: flat masks 0x000F and 0x00F0 together clear 0x00FF.
            uint16_t all6 = 0, all8 = 0;
            for (const icpbody::TrimRcEntry& e : b->trimRc->entries) {
                all6 |= e.flatMask;
                all8 |= e.fineMask;
            }
            bool found = false;
            for (const icpbody::TrimRcEntry& e : b->trimRc->entries)
                if (e.flatWord == i) {
                    trim = uint16_t(~all6);
                    found = true;
                    break;
                }
            // The flat match wins: a word named as both flat and fine loses only the flat bits.
            if (!found)
                for (const icpbody::TrimRcEntry& e : b->trimRc->entries)
                    if (e.fineWord == i) {
                        trim = uint16_t(~all8);
                        break;
                    }
        }
        if (b->conditionalCheck) {
            bool found = false;
            for (const icpbody::ConditionalCheckGroup& g : *b->conditionalCheck) {
                for (const icpbody::ConditionalCheckPair& p : g.pairs)
                    if (p.value8 == i) {
                        pair = uint16_t(~p.value16);
                        found = true;
                        break;
                    }
                if (found) break;
            }
        }
    }
    // A bit survives only if none of the three sources drops it.
    return uint16_t(v & trim & pair);
}

void AdjustOptionReadBack(uint16_t classCode, uint8_t family, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t>& b = *bytes;
    if (ClassNineGroup(classCode, family))
        for (size_t i = 0; i < 14 && i < b.size(); ++i) b[i] = 0;
    const bool upper = classCode == 12 || classCode == 10;
    // Clears the high byte of words 16 to 31 for classes 10 and 12, otherwise of words 0 to 14,
    // leaving word 15 whole. A word 8 read as 0x1247 becomes 0x0047 in the second case. Short
    // buffers are cleared as far as they reach.
    for (size_t w = upper ? 16 : 0; w < (upper ? 32u : 16u); ++w) {
        if (!upper && w == 15) continue;
        if (2 * w + 1 < b.size() && 2 * w + 1 < 64) b[2 * w + 1] = 0;
    }
}

std::optional<std::string> CompareProgram(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read) {
    return CompareWords("Verify Program error: %04XH correct=%04X,read=%04X\r\n", expected, read);
}

std::optional<std::string> CompareOption(const OptionRules& rules, const std::vector<uint8_t>& expected,
                                         const std::vector<uint8_t>& read) {
    const icpbody::IcpBody* b = rules.body;
    const bool timingSkip = b && b->timeTable && (b->timeTable->item27 & 8) &&
                            (rules.classCode == 9 || rules.familyCode == 30 || rules.familyCode == 32);
    for (size_t i = 0; i < expected.size() / 2; ++i) {
        uint16_t e = Word(expected, i), r = 2 * i + 1 < read.size() ? Word(read, i) : 0;
        if (e == r) continue;
        if (i == 15 && !rules.checkWord15) continue;
        if (timingSkip && i >= 40 && i <= 47) continue;
        // Masks are worked out only for words that differ. The text shows both words unmasked, so
        // it can also show differing bits that were not the cause.
        if (OptionWordMask(rules, i, e) != OptionWordMask(rules, i, r))
            return Difference("Verify Option error: %04XH correct=%04X,read=%04X\r\n", i, e, r);
    }
    return std::nullopt;
}

std::optional<std::string> CompareData(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read,
                                       const std::function<bool(int)>& skip) {
    return CompareBytes("Verify EEData error: %04XH correct=%02X,read=%02X\r\n", expected, read, skip);
}

std::optional<std::string> CompareInitialBlock(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read) {
    return CompareWords("Verify Initial Block Unit Data error: %04XH correct=%04X,read=%04X\r\n", expected, read);
}

std::optional<std::string> CompareVoice(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& read) {
    // Voice is compared by bytes though printed with four digits: 0x21 appears as 0021. The empty
    // function means no byte is skipped.
    return CompareBytes("Verify Voice error: %04XH correct=%04X,read=%04X\r\n", expected, read, {});
}

} // namespace icpengine
