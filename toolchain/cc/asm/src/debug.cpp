// The compiler's "#pragma debug" lines: C variables, types and scopes as debug records. The
// symbol entries and line entries themselves are the assembler's; this adds what the compiler's
// pragmas name.
#include <algorithm>

#include "kccasm/embedded.h"
#include "platform/text.h"

namespace kccasm {

using mnemox::DebugBlock;
using mnemox::RecordBuilder;
using mnemox::Token;

namespace {

bool IsWord(const Token& t, const char* w) { return t.kind == mnemox::kTokWord && plat::IEquals(t.text, w); }
// Fields of these kinds carry one more number, placed between the two common ones and the name.
bool HasExtra(uint32_t fieldKind) { return fieldKind == 1 || fieldKind == 5 || fieldKind == 6; }

} // namespace

void EmbeddedAsm::TypeRecord(const RecordBuilder& b) {
    RecordBuilder copy = b;
    WriteRecordTo(copy, false);
}

// The symbol is looked up before optDebug is tested, so the answer is the same with and without
// debug records: false when the token is no word or the name is unknown or no label. The entry
// takes the C name, or the symbol's own name when no word follows it.
bool EmbeddedAsm::Variable(size_t symAt, size_t nameAt, uint32_t type, uint16_t scope) {
    const Token& sym = toks[std::min(symAt, toks.size() - 1)];
    mnemox::NameEntry* e = sym.kind == mnemox::kTokWord ? names.Find(sym.text, false) : nullptr;
    if (e == nullptr || !e->IsLabelKind()) return false;
    if (!optDebug) return true;
    const Token& n = toks[std::min(nameAt, toks.size() - 1)];
    std::string_view name = n.kind == mnemox::kTokWord ? n.text : sym.text;
    DebugSymbol(name, e->label.offset, static_cast<uint8_t>(type));
    std::vector<DebugBlock>& scopes = tables.blocks;
    if (scopes.empty()) return true;
    auto it = std::find_if(scopes.begin(), scopes.end(), [scope](const DebugBlock& b) { return b.id == scope; });
    // A scope number that is not in the list falls back to the first scope.
    if (it == scopes.end()) it = scopes.begin();
    it->items.push_back(static_cast<uint16_t>(debugSymbols));
    return true;
}

// Ids tell whether a scope line goes back or opens a new scope. An id below the current one
// returns to that scope and ends the open ones above it; the same id changes no scope. A higher id
// is a new scope, and ends its predecessors unless it is nested in the current one. With scope 2
// (parent 1) current, "scope 3 1" ends 2, while "scope 3 2" leaves it open. Ends and starts are
// only marked here; their line numbers come later.
void EmbeddedAsm::Scope(uint16_t id, uint16_t parent) {
    std::vector<DebugBlock>& scopes = tables.blocks;
    auto endAbove = [&](uint16_t limit) {
        for (DebugBlock& b : scopes) {
            // An endLine of 0 means still open, so an end that is already fixed is not moved.
            if (b.id > limit && b.endLine == 0) b.endPending = true;
        }
    };
    if (currentScope_ >= 0) {
        // This reference into the list must not be used after the push_back below, which can move
        // the blocks; currentScope_ is an index for the same reason.
        const DebugBlock& c = scopes[static_cast<size_t>(currentScope_)];
        if (c.id >= id) {
            if (c.id != id) {
                endAbove(id);
                auto it = std::find_if(scopes.begin(), scopes.end(), [id](const DebugBlock& b) { return b.id == id; });
                currentScope_ = it == scopes.end() ? 0 : static_cast<int32_t>(it - scopes.begin());
            }
            scopePending_ = true;
            return;
        }
        if (c.parent >= parent) endAbove(parent);
    }
    DebugBlock b;
    b.id = id;
    b.parent = parent;
    b.startPending = true;
    scopes.push_back(b);
    currentScope_ = static_cast<int32_t>(scopes.size() - 1);
    scopePending_ = true;
}

// Every entry counts, but marks wait for one in a code section. The ended scope and the new one
// get the same number: if the next code entry is the 12th, scope 2 ends at 12 and scope 3 starts
// at 12.
void EmbeddedAsm::LineEntryWritten() {
    ++lineEntries_;
    if (!scopePending_ || !IsCode()) return;
    for (DebugBlock& b : tables.blocks) {
        if (b.startPending) b.startLine = static_cast<uint16_t>(lineEntries_);
        if (b.endPending) b.endLine = static_cast<uint16_t>(lineEntries_);
        b.startPending = b.endPending = false;
    }
    scopePending_ = false;
}

// A section declaration closes every scope still open at the last line entry written, without
// waiting for a next one. scopePending_ may stay set; the next code entry then finds no marks and
// just clears it.
void EmbeddedAsm::SectionDeclared(std::string_view name) {
    if (!optDebug) return;
    BeginDataIfNeeded();
    DebugSymbol(name, 0, 1);
    for (DebugBlock& b : tables.blocks) {
        if (b.startPending) b.startLine = static_cast<uint16_t>(lineEntries_);
        if (b.endLine == 0) b.endLine = static_cast<uint16_t>(lineEntries_);
        b.startPending = b.endPending = false;
    }
}

// Reads the field lines that follow straight from the input and builds one record from them. The
// record is written only when the matching end line is reached, so a broken list leaves no partial
// record behind.
void EmbeddedAsm::StructRecord(uint32_t type, bool isUnion, std::string_view name) {
    RecordBuilder b;
    b.Begin(mnemox::kRecCType);
    b.Byte(static_cast<uint8_t>(type));
    b.Byte(isUnion ? 3 : 2);
    b.Name(name.substr(0, mnemox::kMaxNameLength));
    const char* endWord = isUnion ? "union_end" : "struct_end";
    // The field lines belong to this statement: they are neither listed nor processed.
    std::string line;
    // A list of its own, because DebugPragma still ends its statement by an index into toks.
    mnemox::TokenList t;
    while (true) {
        if (inputs.empty()) return;
        mnemox::InputFile& f = inputs.back();
        size_t pos = f.pos;
        uint32_t lineNo = f.line;
        if (!ReadRawLine(line)) return;  // the end of the file abandons the record
        t.clear();
        mnemox::ScanLine(line, t, nullptr);
        auto at = [&t](size_t i) -> const Token& { return t[std::min(i, t.size() - 1)]; };
        bool pragma = at(0).kind == mnemox::kTokHash && IsWord(at(1), "pragma") && IsWord(at(2), "debug");
        if (pragma && IsWord(at(3), endWord)) break;
        bool field = pragma && IsWord(at(3), "field") && at(4).kind == mnemox::kTokNumber &&
                     at(5).kind == mnemox::kTokNumber;
        size_t nameAt = 6;
        // For "field 5 3 10 x", kind 5 has the extra number at token 6, so the name moves to token
        // 7. The record then gets 5, the name x, 10 as a word, and 3 last.
        if (field && HasExtra(at(4).value)) field = at(nameAt++).kind == mnemox::kTokNumber;
        if (field) field = at(nameAt).kind == mnemox::kTokWord;
        if (!field) {
            // Any other line abandons the record and is read again as a statement of its own.
            f.pos = pos;
            f.line = lineNo;
            return;
        }
        b.Byte(static_cast<uint8_t>(at(4).value));
        b.Name(at(nameAt).text.substr(0, mnemox::kMaxNameLength));
        if (HasExtra(at(4).value)) b.Word(static_cast<uint16_t>(at(6).value));
        b.Byte(static_cast<uint8_t>(at(5).value));
    }
    TypeRecord(b);
}

// Answers false only when no word follows "debug"; a syntax error and an unknown kind also count
// as handled. An index past the end gives the last token, so optional names can be tested without
// a length check. Each handled form moves cur to that last token, which drops whatever the form
// did not read.
bool EmbeddedAsm::DebugPragma() {
    // toks: '#' "pragma" "debug" kind operands...
    auto at = [this](size_t i) -> const Token& { return toks[std::min(i, toks.size() - 1)]; };
    auto numbers = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i) {
            if (at(i).kind != mnemox::kTokNumber) return false;
        }
        return true;
    };
    auto value = [&](size_t i) { return at(i).value; };
    const Token& k = at(3);
    if (k.kind != mnemox::kTokWord) return false;
    size_t end = toks.size() - 1;
    auto done = [&] {
        cur = end;
        return true;
    };
    auto bad = [&] {
        SetMsg(mnemox::kMsgSyntax);
        return done();
    };
    if (IsWord(k, "scope")) {
        if (!numbers(4, 2)) return bad();
        if (optDebug) Scope(static_cast<uint16_t>(value(4)), static_cast<uint16_t>(value(5)));
        return done();  // further tokens are ignored
    }
    if (IsWord(k, "variable")) {
        if (!numbers(4, 2)) return bad();
        Variable(6, 7, value(4), static_cast<uint16_t>(value(5)));
        return done();
    }
    if (IsWord(k, "array")) {
        // T E N S [sym name]
        if (!numbers(4, 4)) return bad();
        uint32_t type = value(4), element = value(5), count = value(6);
        std::string_view name;
        if (at(8).kind == mnemox::kTokWord) {
            // An undefined symbol drops the type record too, without a message. Without a symbol
            // the type record is still written, with no name.
            if (!Variable(8, 9, type, static_cast<uint16_t>(value(7)))) return done();
            name = at(9).kind == mnemox::kTokWord ? at(9).text : at(8).text;
        }
        if (optDebug) {
            RecordBuilder b;
            b.Begin(mnemox::kRecCType);
            b.Byte(static_cast<uint8_t>(type));
            b.Byte(1);
            b.Name(name.substr(0, mnemox::kMaxNameLength));
            b.Word(static_cast<uint16_t>(count));
            b.Byte(static_cast<uint8_t>(element));
            TypeRecord(b);
        }
        return done();
    }
    if (IsWord(k, "struct") || IsWord(k, "union")) {
        // T1 T2 S sym name: the entry takes T2.
        if (!numbers(4, 3)) return bad();
        Variable(7, 8, value(5), static_cast<uint16_t>(value(6)));
        return done();
    }
    // The form number goes into the record's second byte, where arrays have 1, structures 2 and
    // unions 3. Unlike "struct" and "union", the symbol entry here takes the first number as its
    // type, and the second one ends the type record.
    int pointerForm = IsWord(k, "pstruct") ? 7 : IsWord(k, "punion") ? 8 : IsWord(k, "parray") ? 6 : 0;
    if (pointerForm != 0) {
        if (!numbers(4, 3)) return bad();
        if (!Variable(7, 8, value(4), static_cast<uint16_t>(value(6)))) return done();
        if (optDebug) {
            RecordBuilder b;
            b.Begin(mnemox::kRecCType);
            b.Byte(static_cast<uint8_t>(value(4)));
            b.Byte(static_cast<uint8_t>(pointerForm));
            std::string_view name = at(8).kind == mnemox::kTokWord ? at(8).text : at(7).text;
            b.Name(name.substr(0, mnemox::kMaxNameLength));
            b.Byte(static_cast<uint8_t>(value(5)));
            TypeRecord(b);
        }
        return done();
    }
    if (IsWord(k, "struct_begin") || IsWord(k, "union_begin")) {
        // The compiler names a tagless structure or union by a number of its own.
        if (!numbers(4, 1) || (at(5).kind != mnemox::kTokWord && at(5).kind != mnemox::kTokNumber)) return bad();
        StructRecord(value(4), IsWord(k, "union_begin"), at(5).text);
        return done();
    }
    // Other debug lines (field and end lines out of place, kinds of a later compiler) end as
    // statements without records.
    return done();
}

} // namespace kccasm
