// The templates' leading marks: the emitter reads the "&" declarations (pointers and scratch cells
// a template uses) only at the start of a template, so one anywhere else would be printed as text
// and its pointer or cells left unsaved in an interrupt handler.
#include <string>

#include <gtest/gtest.h>

#include "kcc/enhanced/grammar.h"

namespace {

using namespace kcc::enhanced;

TEST(GrammarMarksTest, MarksStandOnlyAtTheStartOfATemplate) {
    for (int32_t r = 1; r <= kMaxRule; ++r) {
        if (!kRules[r].string) continue;
        const std::string t = kRules[r].templ;
        size_t at = 0;
        while (at + 1 < t.size() && t[at] == '&') at += 2;
        EXPECT_EQ(t.find('&', at), std::string::npos) << r << " " << kRules[r].string << ": " << t;
    }
}

} // namespace
