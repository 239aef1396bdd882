// The compiler's own formatter: every text the front end and the back end write (assembly text
// and messages) goes through it. Besides %d %u %o %x %c %s %p %e %f %g it prints tokens (%k),
// types (%t), source positions (%w), counted strings (%S) and indentation (%I).
//
// Arguments are typed (FmtArg), so a conversion never reads an argument of another kind: one that
// finds no argument of its kind left prints nothing.
//
// The same module keeps the emitted-name set and the pending-local list of the back end.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kcc/token.h"

namespace kcc {

struct CcType;    // the type module's record
struct CcSymbol;  // the symbol module's record

class FmtArg {
public:
    enum class Kind { Int, Double, Text, Pointer, Type, Pos };

    template <typename T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    FmtArg(T v) : kind_(Kind::Int), int_(static_cast<int64_t>(v)) {}
    FmtArg(double v) : kind_(Kind::Double), double_(v) {}
    FmtArg(const char* s) : kind_(Kind::Text), text_(s) {}
    FmtArg(char* s) : kind_(Kind::Text), text_(s) {}
    FmtArg(const std::string& s) : kind_(Kind::Text), text_(s.c_str()), textLen_(s.size()) {}
    FmtArg(std::string_view s) : kind_(Kind::Text), text_(s.data()), textLen_(s.size()) {}
    FmtArg(const void* p) : kind_(Kind::Pointer), ptr_(p) {}
    FmtArg(std::nullptr_t) : kind_(Kind::Pointer), ptr_(nullptr) {}
    FmtArg(const CcType* t) : kind_(Kind::Type), ptr_(t) {}
    FmtArg(CcType* t) : kind_(Kind::Type), ptr_(t) {}
    FmtArg(const CcSourcePos& p) : kind_(Kind::Pos), pos_(&p) {}

    Kind kind() const { return kind_; }
    int64_t intValue() const { return int_; }
    double doubleValue() const { return double_; }
    const char* text() const { return text_; }
    // The text's length when it came with one; SIZE_MAX when it is zero-terminated.
    size_t textLength() const { return textLen_; }
    const void* pointer() const { return ptr_; }
    const CcSourcePos* pos() const { return pos_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double double_ = 0;
    const char* text_ = nullptr;
    size_t textLen_ = SIZE_MAX;
    const void* ptr_ = nullptr;
    const CcSourcePos* pos_ = nullptr;
};

using FmtArgs = std::span<const FmtArg>;

// The formatter: to the stream, or (stream null) appended to *buffer. A null stream and a null
// buffer format into nothing.
void FormatCore(FILE* stream, std::string* buffer, const char* format, FmtArgs args);
std::string FormatToString(const char* format, FmtArgs args);

// Writers of one item, to the stream or appended to the buffer.
void WriteText(std::string_view text, FILE* stream, std::string* buffer);
void WriteSigned(int32_t value, FILE* stream, std::string* buffer);
void WriteUnsigned(uint32_t value, uint32_t base, FILE* stream, std::string* buffer);

// The front end's streams: the assembly output (its standard output) and the message stream
// (its standard error). Null until compiler main opens them; writes to a null stream vanish.
void SetOutputStreams(FILE* out, FILE* err);
FILE* OutStream();
FILE* ErrStream();

template <typename... A>
std::array<FmtArg, sizeof...(A)> MakeFmtArgs(const A&... a) {
    return {FmtArg(a)...};
}

template <typename... A>
void OutPrint(const char* format, const A&... a) {
    auto args = MakeFmtArgs(a...);
    FormatCore(OutStream(), nullptr, format, args);
}

template <typename... A>
void FormatTo(FILE* stream, const char* format, const A&... a) {
    auto args = MakeFmtArgs(a...);
    FormatCore(stream, nullptr, format, args);
}

// Formats into a 1024-byte buffer and returns the interned result. A longer result is cut to
// 1023 bytes (never inside a UTF-8 sequence).
const char* FormatInternedArgs(const char* format, FmtArgs args);
template <typename... A>
const char* FormatInterned(const char* format, const A&... a) {
    auto args = MakeFmtArgs(a...);
    return FormatInternedArgs(format, args);
}

// The length of the character that starts at s[0] when it is a byte of 0x80 or above: a whole
// UTF-8 sequence when one stands there, else two bytes (a double-byte character of a legacy code
// page), or one when no second byte follows or the second byte is a line end. 1 for other bytes.
size_t LeadSequenceLength(std::string_view s);

// ---- names whose storage has been written, and locals whose storage is pending ----

bool IsNameEmitted(const char* name);
bool MarkNameEmitted(const char* name);  // true when added

// The locals whose storage the back end writes at the end of a function; the walks write each
// through the bound target's pending-locals service (nothing without a target).
void AddPendingLocal(CcSymbol* symbol);
void EmitPendingLocals();
void EmitPendingVectorLocals();
void ClearPendingLocals();
int32_t PendingLocalCount();
std::vector<CcSymbol*> PendingLocals();

// Empties both lists (the start of a compilation).
void ResetOutputLists();

} // namespace kcc
