// Find in files over one file's text: the matching lines under each option, the whole-word test,
// and the types text split into patterns matched against the text's first line.
#include "grepper/grepper.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte: match case (bit 0), whole word (bit 1), the search text's length (bits 2-7).
    const uint8_t head = data[0];
    std::string_view rest = fuzz::Bytes(data + 1, size - 1);
    const size_t n = std::min<size_t>(head >> 2, rest.size());
    grepper::SearchRequest r;
    r.text = std::string(rest.substr(0, n));
    r.matchCase = head & 1;
    r.wholeWord = head & 2;
    std::string_view text = rest.substr(n);
    grepper::MatchingLines(text, r);
    grepper::IsWholeWordAt(text, r.text);
    std::string_view first = text.substr(0, text.find('\n'));
    for (const std::string& p : grepper::SplitPatterns(r.text)) grepper::MatchesPattern(first, p);
    return 0;
}
