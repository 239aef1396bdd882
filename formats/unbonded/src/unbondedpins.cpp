/*
 * Holds the one set of pin tables the process shares and the text helpers that go with them:
 * splitting comma lists and ordering names by the number they start with.
 */
#include "unbonded/unbondedpins.h"

#include <algorithm>
#include <climits>

#include "platform/text.h"

namespace unbonded {

UnbondedPinTables& GetUnbondedPinTables() {
    static UnbondedPinTables tables;
    return tables;
}

void SplitCommaListToArray(std::string_view text, std::vector<std::string>& out) {
    out.clear();
    size_t at = 0;
    // Also runs when at equals the size, so "a," yields a blank last piece, which is dropped.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = plat::TrimView(text.substr(at, comma - at));
        if (!piece.empty()) out.emplace_back(piece);
        at = comma + 1;
    }
}

void DeleteMapOfObjects() { GetUnbondedPinTables().pinMap.clear(); }

int ParseLeadingNumber(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // A run of digits too long for an int stays at the largest value instead of wrapping.
        value = std::min<int64_t>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

int CompareByLeadingNumber(const std::string* a, const std::string* b) {
    // Both values lie between 0 and INT_MAX, so the difference cannot overflow.
    return ParseLeadingNumber(*a) - ParseLeadingNumber(*b);
}

void SortByLeadingNumber(std::vector<std::string>& names) {
    // Names with equal numbers, such as "PA10" and "PA2" at 0, keep their order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareByLeadingNumber(&a, &b) < 0; });
}

} // namespace unbonded
