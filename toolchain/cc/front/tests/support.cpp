/*
 * Runs the compiler's front end on a text with its output and messages captured in temporary
 * files. Setting up a FrontEnd clears input, lexer and counters, points both output streams at its
 * captures and only then feeds in the text; tearing it down undoes this and empties the string
 * pool. All of that state belongs to the process, so two FrontEnd objects must not overlap.
 */
#include "support.h"

#include <cstdlib>

#include "kcc/error.h"
#include "kcc/input.h"
#include "kcc/lex.h"
#include "kcc/list.h"
#include "kcc/output.h"
#include "kcc/string.h"

namespace kcctest {

Capture::Capture() : f_(std::tmpfile()) {}
Capture::~Capture() {
    if (f_ != nullptr) std::fclose(f_);
}

std::string Capture::Text() const {
    std::string s;
    if (f_ == nullptr) return s;
    std::fflush(f_);
    long here = std::ftell(f_);
    std::rewind(f_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f_)) > 0) s.append(buf, n);
    // C wants a positioning call between reading and writing one stream; this one also returns to
    // where writing had stopped.
    std::fseek(f_, here, SEEK_SET);
    return s;
}

FrontEnd::FrontEnd(const std::string& text, const std::function<void()>& before) {
    kcc::ResetInput();
    kcc::ResetLexer();
    kcc::SetErrorCount(0);
    kcc::SetWarningCount(0);
    kcc::SetOutputStreams(out_.file(), err_.file());
    if (before) before();
    // bench/cc/compare gathers the texts the tests compile here into its set of sources.
    if (const char* keep = std::getenv("KCC_KEEP_TEXTS")) {
        std::string path = std::string(keep) + "/" + std::to_string(std::hash<std::string>{}(text)) + ".c";
        if (FILE* k = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), k);
            std::fclose(k);
        }
    }
    FILE* in = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
    kcc::InitInput(in);
    std::fclose(in);
}

kcc::CcTargetInterface TargetMetrics() {
    kcc::CcTargetInterface t;
    t.charMetric = {1, 1, 0};
    t.shortMetric = {2, 1, 0};
    t.intMetric = {2, 1, 0};
    t.longMetric = {4, 1, 0};
    t.floatMetric = {4, 1, 0};
    t.doubleMetric = {4, 1, 0};
    t.longDoubleMetric = {4, 1, 0};
    t.pointerMetric = {2, 1, 0};
    t.structMetric = {0, 1, 0};
    t.flags = kcc::kTargetLittleEndian | kcc::kTargetStructArgs | kcc::kTargetLeftToRight;
    return t;
}

FrontEnd::~FrontEnd() {
    // Has to precede the end of this body, after which the captures close the files that the
    // compiler writes to.
    kcc::SetOutputStreams(nullptr, nullptr);
    kcc::ResetInput();
    kcc::ResetLexer();
    kcc::Deallocate(kcc::kPermArena);
    kcc::ResetStringPool();
}

} // namespace kcctest
