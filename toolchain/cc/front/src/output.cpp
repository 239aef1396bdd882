// The compiler's formatter, and the emitted-name set and pending-local list of the back end.
#include "kcc/output.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kcc/list.h"
#include "kcc/string.h"
#include "kcc/types.h"

namespace kcc {
namespace {

// Formats compiler text to a stream or a string, and keeps two records for storage output: the
// names already emitted and the locals still waiting for storage. The number writers and
// FormatCore pass their bytes to Put, which chooses the destination; the string and interned forms
// run FormatCore into a buffer. The streams, the local list and the name set are shared state that
// outlasts a call, so SetOutputStreams and ResetOutputLists must renew them between runs. The emit
// functions read the list without emptying it and leave the writing to optional target hooks.
FILE* g_out = nullptr;
FILE* g_err = nullptr;

// The stream wins when both destinations are given, and with neither the text is dropped. An empty
// view returns first, so its data pointer is not used.
void Put(std::string_view s, FILE* stream, std::string* buffer) {
    if (s.empty()) return;
    if (stream != nullptr)
        std::fwrite(s.data(), 1, s.size(), stream);
    else if (buffer != nullptr)
        buffer->append(s);
}

// A list that ends in an empty node, to which the next entry is written before a new empty node
// is appended.
struct LocalNode {
    // Null marks the empty node at the end, so a null symbol cannot be an entry.
    CcSymbol* symbol;
    LocalNode* next;
};
// Stays null until the first local is added, which is why the walks below test the node as well as
// its symbol.
LocalNode* g_locals = nullptr;

// The names by content, in copies of their own on the heap, so the set survives arena resets. A
// file writes the storage of every cell and local, and each is asked for many times: a hashed
// set, not a list.
std::unordered_set<std::string>& EmittedNames() {
    static std::unordered_set<std::string> names;
    return names;
}

} // namespace

// Gives the bytes to step over for the character at the front: 0 only for an empty view, otherwise
// at least 1 and no more than the view holds. UTF-8 is tried first, so C3 A9 gives 2 and E2 82 AC
// gives 3.
size_t LeadSequenceLength(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    size_t need = 0;
    // C0, C1 and F5 to FF cannot start a UTF-8 character; they leave need at 0 and fall through to
    // the double-byte rule.
    if (c >= 0xC2 && c <= 0xDF)
        need = 1;
    else if (c >= 0xE0 && c <= 0xEF)
        need = 2;
    else if (c >= 0xF0 && c <= 0xF4)
        need = 3;
    // The whole sequence must be present before its continuation bytes are read. One that is cut
    // short or malformed is treated as a double-byte character instead.
    if (need > 0 && s.size() > need) {
        bool ok = true;
        for (size_t i = 1; i <= need; i++)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ok = false;
        if (ok) return need + 1;
    }
    // A legacy double-byte character: the lead byte and the byte after it.
    if (s.size() < 2 || s[1] == '\n' || s[1] == '\0') return 1;
    return 2;
}

void WriteText(std::string_view text, FILE* stream, std::string* buffer) { Put(text, stream, buffer); }

// Digits are filled in from the end of the buffer backwards, since division yields the lowest
// first. The loop body runs once even for 0, which therefore prints "0". A base outside 2 to 16
// falls back to decimal.
void WriteUnsigned(uint32_t value, uint32_t base, FILE* stream, std::string* buffer) {
    if (base < 2 || base > 16) base = 10;
    char buf[33];  // 32 bits in octal take 11 digits; binary would take 32
    char* p = buf + sizeof buf;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    Put(std::string_view(p, static_cast<size_t>(buf + sizeof buf - p)), stream, buffer);
}

void WriteSigned(int32_t value, FILE* stream, std::string* buffer) {
    if (value < 0) {
        Put("-", stream, buffer);
        // Negating in unsigned arithmetic keeps the lowest value defined: -2147483648 becomes
        // 2147483648, which has no int32_t form.
        WriteUnsigned(0u - static_cast<uint32_t>(value), 10, stream, buffer);
    } else {
        WriteUnsigned(static_cast<uint32_t>(value), 10, stream, buffer);
    }
}

// The streams are only borrowed: nothing here closes them, so whoever opened them must replace the
// pointers once they are closed.
void SetOutputStreams(FILE* out, FILE* err) {
    g_out = out;
    g_err = err;
}
FILE* OutStream() { return g_out; }
FILE* ErrStream() { return g_err; }

// Copies plain runs unchanged and lets each conversion take its arguments from left to right. With
// a null format, or with no destination, nothing is written.
void FormatCore(FILE* stream, std::string* buffer, const char* format, FmtArgs args) {
    if (format == nullptr || (stream == nullptr && buffer == nullptr)) return;
    size_t next = 0;
    // The next argument of the kind a conversion needs; null when none is left (the conversion
    // then prints nothing).
    auto take = [&](FmtArg::Kind kind) -> const FmtArg* {
        if (next >= args.size()) return nullptr;
        const FmtArg* a = &args[next];
        bool fits = a->kind() == kind || (kind == FmtArg::Kind::Pointer && a->kind() == FmtArg::Kind::Text) ||
                    (kind == FmtArg::Kind::Double && a->kind() == FmtArg::Kind::Int);
        // The position moves on even when the kind does not fit, so a mismatched argument silences
        // its own conversion without shifting the later ones.
        next++;
        return fits ? a : nullptr;
    };
    const char* p = format;
    const char* const end = format + std::strlen(format);
    while (*p != '\0') {
        const char* run = p;
        while (*p != '\0' && *p != '%') {
            // Stepping by whole characters keeps a trail byte that equals '%' from being read as
            // the start of a conversion. The step is at least 1 here, so the loop advances.
            size_t n = LeadSequenceLength(std::string_view(p, static_cast<size_t>(end - p)));
            p += n;
        }
        Put(std::string_view(run, static_cast<size_t>(p - run)), stream, buffer);
        if (*p == '\0') break;
        char c = p[1];
        // A lone '%' at the end of the format prints nothing.
        if (c == '\0') {
            p++;
            break;
        }
        p += 2;
        switch (c) {
        case 'd':
        case 'D':
            // Only the low 32 bits count: an argument of 0xFFFFFFFF prints -1 here and 4294967295
            // under 'u'.
            if (const FmtArg* a = take(FmtArg::Kind::Int))
                WriteSigned(static_cast<int32_t>(static_cast<uint32_t>(a->intValue())), stream, buffer);
            break;
        case 'u':
        case 'U':
            if (const FmtArg* a = take(FmtArg::Kind::Int))
                WriteUnsigned(static_cast<uint32_t>(a->intValue()), 10, stream, buffer);
            break;
        case 'o':
            if (const FmtArg* a = take(FmtArg::Kind::Int))
                WriteUnsigned(static_cast<uint32_t>(a->intValue()), 8, stream, buffer);
            break;
        case 'x':
        // Both spellings give lower-case digits, because WriteUnsigned has a single digit table.
        case 'X':
            if (const FmtArg* a = take(FmtArg::Kind::Int))
                WriteUnsigned(static_cast<uint32_t>(a->intValue()), 16, stream, buffer);
            break;
        case 'p':
            if (const FmtArg* a = take(FmtArg::Kind::Pointer)) {
                const void* v = a->kind() == FmtArg::Kind::Text ? a->text() : a->pointer();
                if (v == nullptr) {
                    Put("0", stream, buffer);
                } else {
                    Put("0x", stream, buffer);
                    uintptr_t u = reinterpret_cast<uintptr_t>(v);
                    // Two hexadecimal digits for each byte of the address, enough for its largest
                    // value.
                    char buf[2 * sizeof u];
                    char* q = buf + sizeof buf;
                    do {
                        *--q = "0123456789abcdef"[u % 16];
                        u /= 16;
                    } while (u != 0);
                    Put(std::string_view(q, static_cast<size_t>(buf + sizeof buf - q)), stream, buffer);
                }
            }
            break;
        case 'c':
            if (const FmtArg* a = take(FmtArg::Kind::Int)) {
                char ch = static_cast<char>(a->intValue());
                Put(std::string_view(&ch, 1), stream, buffer);
            }
            break;
        case 's':
            if (const FmtArg* a = take(FmtArg::Kind::Text)) {
                if (a->text() != nullptr) {
                    // A length of SIZE_MAX means that the text came without one and must end in a
                    // null byte.
                    size_t n = a->textLength() != SIZE_MAX ? a->textLength() : std::strlen(a->text());
                    Put(std::string_view(a->text(), n), stream, buffer);
                }
            }
            break;
        case 'S': {
            const FmtArg* a = take(FmtArg::Kind::Text);
            // Both arguments are taken before either is tested, so the following conversions stay
            // in step when one is unusable. Without a known text length, the count must not exceed
            // the bytes the caller supplies.
            const FmtArg* len = take(FmtArg::Kind::Int);
            if (a != nullptr && len != nullptr && a->text() != nullptr && len->intValue() > 0) {
                size_t n = static_cast<size_t>(len->intValue());
                // A text that came with its length never gives more than it holds.
                if (a->textLength() != SIZE_MAX && n > a->textLength()) n = a->textLength();
                Put(std::string_view(a->text(), n), stream, buffer);
            }
            break;
        }
        case 'I':
            if (const FmtArg* a = take(FmtArg::Kind::Int)) {
                int64_t n = a->intValue();
                // Writes that many spaces; zero or a negative count writes none.
                if (n > 0) Put(std::string(static_cast<size_t>(n), ' '), stream, buffer);
            }
            break;
        case 'k':
            if (const FmtArg* a = take(FmtArg::Kind::Int)) Put(TokenName(static_cast<int>(a->intValue())), stream, buffer);
            break;
        case 't':
            // Any argument left is consumed here whatever its kind, and one that is not a type, or
            // is a null type, prints "void". With no argument left nothing is printed.
            if (next < args.size()) {
                const FmtArg& a = args[next++];
                const CcType* type = a.kind() == FmtArg::Kind::Type ? static_cast<const CcType*>(a.pointer()) : nullptr;
                if (type == nullptr)
                    Put("void", stream, buffer);
                else
                    Put(TypeText(type), stream, buffer);
            }
            break;
        case 'w':
            if (const FmtArg* a = take(FmtArg::Kind::Pos)) {
                const CcSourcePos* pos = a->pos();
                // Without a file name the line number stands alone, with no leading space.
                if (pos->file != nullptr && pos->file[0] != '\0') {
                    Put(pos->file, stream, buffer);
                    Put(" ", stream, buffer);
                }
                WriteSigned(static_cast<int32_t>(pos->line), stream, buffer);
            }
            break;
        case 'e':
        case 'f':
        case 'g':
            if (const FmtArg* a = take(FmtArg::Kind::Double)) {
                double v = a->kind() == FmtArg::Kind::Int ? static_cast<double>(a->intValue()) : a->doubleValue();
                char fmt[3] = {'%', c, '\0'};
                // Room for the longest 'f' result: a sign, 309 digits, the point and six decimals
                // make 317 characters.
                char buf[512];
                int n = std::snprintf(buf, sizeof buf, fmt, v);
                if (n > 0) Put(std::string_view(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1), stream, buffer);
            }
            break;
        default:
            // The character after '%' is printed as it stands and takes no argument, so "%%" gives
            // one percent sign.
            Put(std::string_view(&p[-1], 1), stream, buffer);
            break;
        }
    }
}

std::string FormatToString(const char* format, FmtArgs args) {
    std::string s;
    FormatCore(nullptr, &s, format, args);
    return s;
}

const char* FormatInternedArgs(const char* format, FmtArgs args) {
    std::string s = FormatToString(format, args);
    constexpr size_t kBuffer = 1024;
    if (s.size() > kBuffer - 1) {
        // The cut starts at 1023 bytes and moves back while the first dropped byte is a UTF-8
        // continuation. A three-byte character starting at offset 1022 is thus dropped whole,
        // leaving 1022 bytes.
        size_t cut = kBuffer - 1;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut--;
        s.resize(cut);
    }
    return InternCounted(s.data(), s.size());
}

// ---- emitted names and pending locals ----

bool IsNameEmitted(const char* name) { return name != nullptr && EmittedNames().count(name) != 0; }

// True only for the call that adds the name, so a caller can test and mark in one step; a null
// name is not recorded and gives false.
bool MarkNameEmitted(const char* name) { return name != nullptr && EmittedNames().insert(name).second; }

// Keeps the order of addition and does not look for duplicates. The list owns its nodes but not
// the symbols, which must stay alive until the list is cleared or last read.
void AddPendingLocal(CcSymbol* symbol) {
    if (g_locals == nullptr) g_locals = new LocalNode{nullptr, nullptr};
    LocalNode* last = g_locals;
    while (last->symbol != nullptr) last = last->next;
    last->symbol = symbol;
    last->next = new LocalNode{nullptr, nullptr};
}

int32_t PendingLocalCount() {
    int32_t n = 0;
    for (LocalNode* l = g_locals; l != nullptr && l->symbol != nullptr; l = l->next) n++;
    return n;
}

std::vector<CcSymbol*> PendingLocals() {
    std::vector<CcSymbol*> out;
    for (LocalNode* l = g_locals; l != nullptr && l->symbol != nullptr; l = l->next) out.push_back(l->symbol);
    return out;
}

// Does nothing without a target or its writing hook. The two tests are optional hooks: a missing
// one skips no symbol. Entries stay listed afterwards, so a repeated call relies on storageWritten
// to pass over those already done.
void EmitPendingLocals() {
    if (Target() == nullptr) return;
    const CcTargetInterface::PendingLocals& h = Target()->pendingLocals;
    if (h.writeVariableStorage == nullptr) return;
    for (LocalNode* l = g_locals; l != nullptr && l->symbol != nullptr; l = l->next) {
        if (h.storageWritten != nullptr && h.storageWritten(l->symbol)) continue;
        if (h.hasFixedAddress != nullptr && h.hasFixedAddress(l->symbol)) continue;
        h.writeVariableStorage(l->symbol, false);
    }
}

void EmitPendingVectorLocals() {
    if (Target() == nullptr) return;
    const CcTargetInterface::PendingLocals& h = Target()->pendingLocals;
    // Unlike the storage tests, inVectorFunction is required: without it, or when it answers
    // false, no local is written.
    if (h.writeVectorLocalStorage == nullptr || h.inVectorFunction == nullptr || !h.inVectorFunction()) return;
    for (LocalNode* l = g_locals; l != nullptr && l->symbol != nullptr; l = l->next) {
        if (h.storageWritten != nullptr && h.storageWritten(l->symbol)) continue;
        h.writeVectorLocalStorage(l->symbol);
    }
}

void ClearPendingLocals() {
    while (g_locals != nullptr) {
        // The link is read before its node is freed. The empty end node goes too, and the list
        // returns to null.
        LocalNode* n = g_locals->next;
        delete g_locals;
        g_locals = n;
    }
}

// CompilerMain calls this at the start of a run, so names and locals of an earlier one do not
// suppress or add storage. The output streams are left as they are.
void ResetOutputLists() {
    ClearPendingLocals();
    EmittedNames().clear();
}

} // namespace kcc
