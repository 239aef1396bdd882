// Helpers of the front end's tests: captured streams and the front end set up on a text.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "kcc/types.h"

namespace kcctest {

// A temporary stream whose text can be read back.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    FILE* file() const { return f_; }
    std::string Text() const;

private:
    FILE* f_;
};

// Sets up the lexer on the text (as the preprocessed file), with the assembly output and the
// message stream captured and the counters at 0; restores nothing-open state afterwards.
class FrontEnd {
public:
    // before: runs after the reset and before the first line is read.
    explicit FrontEnd(const std::string& text, const std::function<void()>& before = {});
    ~FrontEnd();
    std::string Messages() const { return err_.Text(); }
    std::string Output() const { return out_.Text(); }

private:
    Capture out_;
    Capture err_;
};

// A target with the metrics and flags of the enhanced cores (char 1, short and int 2, long and the
// floating types 4, pointers 2, all aligned to 1; little-endian bit-fields, structure arguments,
// arguments left to right) and no slot filled.
kcc::CcTargetInterface TargetMetrics();

} // namespace kcctest
