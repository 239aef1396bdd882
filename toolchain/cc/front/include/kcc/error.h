// Messages and error reporting of the compiler: the message table, the front end's error and
// warning reports with their counters and the error limit, the parser's syntax-error lines, and
// the fatal path that ends a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kcc/output.h"
#include "platform/strings.h"

namespace kcc {

// Every text by id, in the three interface languages (the platform picks the user's).
const plat::StringTable& MessageTable();

// Text buffers of fixed size: a longer text is cut to size - 1 bytes.
inline constexpr size_t kErrorTextSize = 512;
inline constexpr size_t kWarningTextSize = 256;
inline constexpr size_t kPieceTextSize = 256;
// The text of an id, cut to bufferSize - 1 bytes (never inside a UTF-8 sequence); "" for an id
// the table lacks.
std::string LoadMessageText(uint32_t id, size_t bufferSize = kPieceTextSize);

// The front end's counters. The error count starts at the preprocessor's count.
inline constexpr int32_t kErrorLimit = 200;
int32_t ErrorCount();
void SetErrorCount(int32_t count);
int32_t WarningCount();
void SetWarningCount(int32_t count);

// "Error(C%d) %w : " and the text formatted with the arguments, to the message stream. The
// error past the limit prints code 2050 with text 257 in its place and ends the run.
void ReportError(int code, const char* text, FmtArgs args);
// "Warning(W%d) %w: " and the text; warnings have no limit.
void ReportWarning(int code, const char* text, FmtArgs args);

void ErrorByIdArgs(int code, uint32_t id, FmtArgs args);
void WarningByIdArgs(int code, uint32_t id, FmtArgs args);

template <typename... A>
void ErrorById(int code, uint32_t id, const A&... a) {
    auto args = MakeFmtArgs(a...);
    ErrorByIdArgs(code, id, args);
}
template <typename... A>
void WarningById(int code, uint32_t id, const A&... a) {
    auto args = MakeFmtArgs(a...);
    WarningByIdArgs(code, id, args);
}

// The syntax-error reporting of the parser. A stop set is a zero-terminated string of token
// kinds (bytes, kind 128 as 0x80).
void Expect(int tok);
void Test(int tok, const char* stopSet);
void SkipTo(int tok, const char* stopSet);
void PrintToken();

// How a run ends early. Thrown by the fatal paths and caught by the driver, which does what
// the abort needs (forward the error log, send the end message, remove the preprocessed file)
// and returns exitCode.
struct RunAbort {
    int exitCode = 1;
    bool sendEnd = true;  // false: the process ends at once (out of memory, a read error)
};

// "\tfatal name=%s\n", error 6006 (text 1007), then the fatal exit.
[[noreturn]] void FatalInternal(const char* name);
// Closes the front end's three streams and takes the driver's abort.
[[noreturn]] void FatalExit();
// The driver's abort (status 1, exit code 1).
[[noreturn]] void AbortRun();

// The nesting the compiler takes: operands of an expression (parentheses, casts, prefix
// operators), statements inside statements, the height of one statement's tree.
inline constexpr int kMaxExpressionNesting = 2000;
inline constexpr int kMaxStatementNesting = 1000;
inline constexpr int kMaxTreeHeight = 1000;

// One level of a recursive parse (an operand, a statement, an initialiser brace) while it lives.
// A level beyond the limit reports error 6015 ("nesting too deep") and ends the compilation,
// before the recursion can use up the stack.
class NestingLevel {
public:
    NestingLevel(int& depth, int limit);
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& depth_;
};

} // namespace kcc
