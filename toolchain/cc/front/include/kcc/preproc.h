// The preprocessor: the first phase of a run. It reads the source named in Settings(), handles
// the control lines, expands macros and writes the preprocessed file, keeping the source's layout
// and inserting "#line" markers where the numbering would go wrong. "#pragma", "#asm", "#endasm"
// and "#line" lines are passed on to the compiler.
#pragma once

#include <cstdint>
#include <string>

namespace kcc {

// Runs the phase on Settings() (error log, source, chip, definitions; QXINCLUDE from the
// environment) and returns its error count. Without an error log that opens for appending it
// returns 1 at once.
int32_t PreprocessFile();

// The texts of __DATE__ ("Aug 27 2014") and __TIME__ ("hh:mm:ss"); empty: the clock's.
void SetPreprocessorClock(const std::string& date, const std::string& time);

// Limits.
inline constexpr int kMaxIfDepth = 31;
inline constexpr int kMaxIncludeDepth = 10;
inline constexpr int kIncludeSlots = 32;
inline constexpr int kMaxMacroArgs = 31;
inline constexpr int kMaxHidesetNames = 30;
inline constexpr size_t kMaxIncludeName = 255;
inline constexpr size_t kMaxStringizedArg = 500;

} // namespace kcc
