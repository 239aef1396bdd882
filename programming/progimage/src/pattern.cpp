// The one place that compiles and runs the value patterns.
// GCC 12 reports a false "may be used uninitialized" inside its own regex compiler at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "parse.h"

namespace progimage::detail {

std::optional<Match> Search(const std::string& text, const char* pattern) {
    try {
        std::regex re(pattern, std::regex::ECMAScript | std::regex::icase);
        std::smatch found;
        if (!std::regex_search(text, found, re)) return std::nullopt;
        Match match;
        for (size_t i = 0; i < found.size(); ++i) match.captures.push_back(found[i].str());
        match.suffix = found.suffix().str();
        return match;
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

}  // namespace progimage::detail
