// Checks shared by the tools' message-table tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace bltest {

// The printf conversions of a text in order, flags, width and length included ("%-12s", "%ld");
// "%%" is none.
inline std::vector<std::string> PrintfConversions(std::string_view s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        size_t j = i + 1;
        if (j < s.size() && s[j] == '%') {
            i = j;
            continue;
        }
        while (j < s.size() && std::string_view("-+ #0123456789.hl").find(s[j]) != std::string_view::npos) ++j;
        out.emplace_back(s.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

// Every text of the table below maxId has the same conversions, in the same order, in both
// Chinese tables as in English: the formatter fills them by position.
inline void ExpectTranslationsKeepConversions(const plat::StringTable& t, uint32_t maxId) {
    for (uint32_t id = 0; id < maxId; ++id) {
        if (!t.Contains(id)) continue;
        auto english = PrintfConversions(t.Find(id, plat::kLangEnglish).text);
        EXPECT_EQ(PrintfConversions(t.Find(id, plat::kLangTraditionalChinese).text), english) << id;
        EXPECT_EQ(PrintfConversions(t.Find(id, plat::kLangSimplifiedChinese).text), english) << id;
    }
}

} // namespace bltest
