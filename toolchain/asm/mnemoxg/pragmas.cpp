// The C compilers' debug lines in mnemoxg: the C-debug pragmas, "#pragma translator" and
// "#pragma object", and the C debug records they make with /z (debug symbols with C type
// numbers, absolute variables and their ranges, C type records, line entries and C blocks).
#include <cstdio>

#include "cdebug.h"
#include "platform/text.h"

namespace mnemoxg {

using namespace mnemox;

namespace {

bool Is(const Token& t, const char* word) { return t.kind == kTokWord && plat::IEquals(t.text, word); }

std::string_view Unquoted(std::string_view q) {
    if (q.empty() || q[0] != '"') return q;
    return q.size() >= 2 && q.back() == '"' ? q.substr(1, q.size() - 2) : q.substr(1);
}

// Names longer than this get message 9 (they are still written).
constexpr size_t kDebugNameLimit = 127;
constexpr uint32_t kMsgNameTooLong = 9;

} // namespace

void AppendTypeRef(std::string& out, uint16_t type) {
    out.push_back(static_cast<char>(type & 0xFF));
    if (type >> 8) out.push_back(static_cast<char>((type >> 8) | 0x80));
}

// ---- items ----

uint32_t CdebugAsm::NumberItem() {
    const Token& t = T(cur);
    uint32_t v = t.kind == kTokNumber ? t.value : 0;
    if (!AtEnd()) ++cur;
    return v;
}

std::string_view CdebugAsm::NameItem(bool unquote) {
    const Token& t = T(cur);
    if (t.kind != kTokWord && t.kind != kTokDString) return {};
    ++cur;
    return unquote ? Unquoted(t.text) : t.text;
}

const NameEntry* CdebugAsm::SymbolItem() {
    const Token& t = T(cur);
    const NameEntry* e = t.kind == kTokWord ? names.Find(t.text, false) : nullptr;
    if (!e || !(e->IsLabelKind() || e->kind == kNameConstData)) {
        SetMsgNamed(kMsgUnexpected, t.text);
        while (!AtEnd()) ++cur;
        return nullptr;
    }
    ++cur;
    return e;
}

bool CdebugAsm::Bracketed(uint32_t& value) {
    ++cur;  // past '['
    uint32_t before = msg;
    if (Evaluate(kTokRBracket) == 1 || T(cur).kind != kTokRBracket) SetMsg(kMsgExprSyntax);
    if (before == 0 && msg == kMsgUndefined) {
        // No pass 2 redoes a pragma: the name is reported here.
        msg = 0;
        std::string name = msgName;
        msgName.clear();
        SetMsgNamed(kMsgUnexpected, name);
    }
    if (msg != before) {
        while (!AtEnd()) ++cur;
        return false;
    }
    ++cur;  // past ']'
    value = static_cast<uint32_t>(er.value);
    return true;
}

// ---- records ----

void CdebugAsm::AddToBlock(uint16_t block) {
    for (CBlock& b : cblocks) {
        if (b.number == block) {
            b.variables.push_back(static_cast<uint16_t>(debugSymbols));
            return;
        }
    }
}

void CdebugAsm::OpenAbsRecords() {
    if (!absSymbols.begun()) {
        absSymbols.Begin(kRecAbsSymbols);
        absSymbols.Index(tables.SourceFileIndex(currentFile));
        absSymbols.Byte(0);
    }
    if (!absRanges.begun()) {
        absRanges.Begin(kRecAbsRanges);
        absRanges.Byte(0);
    }
}

void CdebugAsm::AbsEntry(std::string_view name, uint32_t address, uint16_t type, uint32_t rangeAddress,
                         uint32_t size) {
    OpenAbsRecords();
    if (name.size() > kDebugNameLimit) SetMsg(kMsgNameTooLong);
    absSymbols.Name(name.substr(0, kLongNameLength));
    absSymbols.Word(static_cast<uint16_t>(address));
    std::string ref;
    AppendTypeRef(ref, type);
    absSymbols.Bytes(ref);
    absRanges.Word(static_cast<uint16_t>(rangeAddress));
    absRanges.Word(static_cast<uint16_t>(size));
}

void CdebugAsm::SymbolEntry(std::string_view name, uint32_t offset, uint16_t type) {
    if (!dsym.begun()) BeginDataIfNeeded();
    if (name.size() > kDebugNameLimit) SetMsg(kMsgNameTooLong);
    dsym.Name(name.substr(0, kLongNameLength));
    dsym.Word(static_cast<uint16_t>(offset));
    std::string ref;
    AppendTypeRef(ref, type);
    dsym.Bytes(ref);
}

void CdebugAsm::DebugSymbol(std::string_view name, uint32_t offset, uint16_t type) {
    BeginDataIfNeeded();
    ++debugSymbols;
    SymbolEntry(name, offset, type);
}

void CdebugAsm::BeginSymbolRecords() {
    std::string out;
    if (lineGroup.begun()) WriteTbn(lineGroup.WriteIfFilled(out));
    if (dsym.begun()) {
        RecordBuilder::Status s = dsym.WriteIfFilled(out);
        if (s == RecordBuilder::Status::Written) anyDebugGroup = true;
        WriteTbn(s);
    }
    TbnAppend(out);
    uint16_t file = tables.SourceFileIndex(currentFile);
    // A C local of a function lives in the procedure's local data section.
    bool code = secKind == kKindCode;
    dsym.Begin(kRecDebugSymbols);
    dsym.Index(file);
    dsym.Index(code ? procSection : secIndex);
    dsym.Byte(code || secKind == kKindData ? 0 : 2);
    lineGroup.Begin(LongLineGroup() ? kRecLongLines : kRecLinnum);
    lineGroup.Index(file);
    lineGroup.Index(secIndex);
    lineGroup.Byte(secKind);
}

void CdebugAsm::WriteCType(uint16_t type, uint8_t kind, std::string_view name, const std::string& rest) {
    RecordBuilder b;
    b.Begin(kRecCType);
    std::string ref;
    AppendTypeRef(ref, type);
    b.Bytes(ref);
    b.Byte(kind);
    if (name.size() > kDebugNameLimit) SetMsg(kMsgNameTooLong);
    b.Name(name.substr(0, kLongNameLength));
    b.Bytes(rest);
    WriteRecordTo(b, false);
}

void CdebugAsm::CloseDebugRecords(std::string& out) {
    // Each holds one header byte after its file index, or none.
    auto close = [&](RecordBuilder& b, size_t head) {
        if (!b.begun()) return;
        if (b.PayloadLength() > head) WriteTbn(b.Write(out));
        else b.Clear();
    };
    if (absSymbols.begun()) {
        size_t p = 0;
        uint32_t f = 0;
        ReadIndex(absSymbols.payload(), p, f);
        close(absSymbols, p + 1);
    }
    close(absRanges, 1);
}

void CdebugAsm::BeginDebugRecords() {
    absSymbols.Clear();
    absRanges.Clear();
    OpenAbsRecords();
}

void CdebugAsm::LineEntry() {
    if (!optDebug || !lineGroup.begun()) return;
    if (stmtUnits == 0 && !(stmtKind == kKindData && secKind == kKindData && stmtSection == secIndex &&
                            secIndex != 0 && !needNewData))
        return;
    if (stmtLine == lastLineRecorded) return;
    ++lineIndex;
    AppendLinePair(stmtLine, stmtLoc);
    lastLineRecorded = stmtLine;
    linesWritten = true;
    if (stmtKind != kKindData && scopeSeen) {
        for (CBlock& b : cblocks) {
            if (b.startPending) b.startLine = lineIndex;
            if (b.endPending) b.endLine = static_cast<uint16_t>(lineIndex - 1);
            b.startPending = b.endPending = false;
        }
        scopeSeen = false;
    }
}

void CdebugAsm::ProcedureEnded() {
    if (!optDebug) return;
    for (CBlock& b : cblocks) {
        if (b.startLine == 0) b.startLine = lineIndex;
        if (b.endLine == 0) b.endLine = lineIndex;
        b.startPending = b.endPending = false;
    }
}

void CdebugAsm::WriteBlockRecords() {
    if (!optDebug) return;
    for (CBlock& b : cblocks) {
        if (b.startLine == 0) b.startLine = lineIndex;
        if (b.endLine == 0) b.endLine = lineIndex;
    }
    if (!linesWritten) return;
    auto write = [&](const CBlock& b) {
        RecordBuilder r;
        r.Begin(kRecBlock);
        r.Word(b.number);
        r.Word(b.parent);
        r.Index(b.startLine);
        r.Index(b.endLine);
        for (uint16_t v : b.variables) {
            r.Index(v);
            r.Index(v);
        }
        WriteRecordTo(r, false);
    };
    for (size_t i = 0; i < cblocks.size(); ++i) {
        if (i > 0 && cblocks[i].variables.empty()) {
            // Left out: its children hang from its parent.
            for (size_t j = i + 1; j < cblocks.size(); ++j) {
                if (cblocks[j].parent == cblocks[i].number) cblocks[j].parent = cblocks[i].parent;
            }
            continue;
        }
        write(cblocks[i]);
    }
    if (absCount != 0) {
        CBlock file;
        file.number = file.parent = 1;
        file.startLine = file.endLine = 1;
        write(file);
    }
}

void CdebugAsm::SectionDeclared(std::string_view written) {
    if (optDebug) DebugSymbol(written, 0, 1);
}

void CdebugAsm::ProcedureOpened(std::string_view name) {
    // Only a procedure's local data section keys a call list the linker takes (a section
    // statement's own index would end the link with "is not a local section").
    ApplyPointerAssignments(name);
}

// ---- the lines ----

bool CdebugAsm::HashLine() {
    // #line, #include, #define, "#pragma debug" and "#pragma rombank" are mnemox's statements
    // (the debug pragmas come back through DebugPragma).
    if (!Is(T(1), "pragma")) return false;
    if (Is(T(2), "translator")) {
        Translator();
        return true;
    }
    if (Is(T(2), "object")) {
        ObjectPragma();
        return true;
    }
    return false;
}

bool CdebugAsm::DebugPragma() {
    cur = 3;
    const Token& w = T(3);
    if (w.kind != kTokWord) return true;  // message 10 names the item
    cur = 4;
    if (plat::IEquals(w.text, "variable")) Variable();
    else if (plat::IEquals(w.text, "array")) ArrayPragma();
    else if (plat::IEquals(w.text, "pointer")) PointerPragma();
    else if (plat::IEquals(w.text, "struct") || plat::IEquals(w.text, "union")) StructPragma(0);
    else if (plat::IEquals(w.text, "pstruct")) StructPragma(7);
    else if (plat::IEquals(w.text, "punion")) StructPragma(8);
    else if (plat::IEquals(w.text, "parray")) StructPragma(6);
    else if (plat::IEquals(w.text, "struct_begin")) MemberList(false);
    else if (plat::IEquals(w.text, "union_begin")) MemberList(true);
    else if (plat::IEquals(w.text, "scope")) Scope();
    else cur = 3;
    return true;
}

void CdebugAsm::Variable() {
    uint16_t type = static_cast<uint16_t>(NumberItem());
    uint16_t block = static_cast<uint16_t>(NumberItem());
    if (T(cur).kind == kTokLBracket) {
        if (!optDebug) {
            while (!AtEnd()) ++cur;
            return;
        }
        uint32_t address = 0;
        if (!Bracketed(address)) return;
        uint32_t at = address;
        if (T(cur).kind == kTokDot) {
            ++cur;
            at = address * 8 + NumberItem();
        }
        std::string_view name = NameItem(true);
        uint32_t size = NumberItem();
        ++absCount;
        ++debugSymbols;
        AbsEntry(name, at, type, address, size);
        AddToBlock(block);
        return;
    }
    const NameEntry* sym = SymbolItem();
    if (!sym) return;
    uint32_t k = 0;
    if (T(cur).kind == kTokPlus) {
        ++cur;
        k = NumberItem() & 0xFF;
    }
    std::string_view name = NameItem(true);
    if (!optDebug) return;
    BeginSymbolRecords();
    ++debugSymbols;
    SymbolEntry(name, sym->label.offset + k, type);
    AddToBlock(block);
}

bool CdebugAsm::Placement(bool absoluteForm, bool unquoteAtSymbol, Placed& p) {
    if (absoluteForm && T(cur).kind == kTokLBracket) {
        if (!Bracketed(p.address)) return false;
        p.absolute = true;
        p.name = NameItem(false);
        p.size = NumberItem();
        return true;
    }
    p.symbol = SymbolItem();
    if (!p.symbol) return false;
    p.name = NameItem(unquoteAtSymbol);
    return true;
}

void CdebugAsm::SymbolVariable(const Placed& p, uint16_t type, uint16_t block) {
    ++debugSymbols;
    SymbolEntry(p.name, p.symbol->label.offset, type);
    AddToBlock(block);
}

void CdebugAsm::AbsoluteObject(const Placed& p, uint16_t type) {
    ++absCount;
    AbsEntry(p.name, p.address, type, p.address, p.size);
}

void CdebugAsm::ArrayPragma() {
    uint16_t type = static_cast<uint16_t>(NumberItem());
    uint16_t element = static_cast<uint16_t>(NumberItem());
    uint16_t count = static_cast<uint16_t>(NumberItem());
    uint16_t block = static_cast<uint16_t>(NumberItem());
    std::string rest;
    AppendWord(rest, count);
    AppendTypeRef(rest, element);
    Placed p;
    if (!AtEnd() && !Placement(true, true, p)) return;
    if (!optDebug) return;
    // An array at an address is no variable of a block.
    if (p.symbol) SymbolVariable(p, type, block);
    else if (p.absolute) AbsoluteObject(p, type);
    WriteCType(type, 1, p.name, rest);
}

void CdebugAsm::PointerPragma() {
    uint16_t type = static_cast<uint16_t>(NumberItem());
    uint16_t target = static_cast<uint16_t>(NumberItem());
    uint16_t block = static_cast<uint16_t>(NumberItem());
    std::string rest;
    AppendTypeRef(rest, target);
    Placed p;
    if (!AtEnd() && !Placement(false, false, p)) return;
    if (!optDebug) return;
    if (p.symbol) SymbolVariable(p, type, block);
    WriteCType(type, 4, p.name, rest);
}

void CdebugAsm::StructPragma(uint8_t pointerKind) {
    uint16_t a = static_cast<uint16_t>(NumberItem());
    uint16_t b = static_cast<uint16_t>(NumberItem());
    uint16_t block = static_cast<uint16_t>(NumberItem());
    // A structure names its type B; the pointer forms define pointer type A to B.
    uint16_t type = pointerKind ? a : b;
    std::string rest;
    AppendTypeRef(rest, b);
    Placed p;
    if (!Placement(true, true, p) || !optDebug) return;
    if (p.symbol) SymbolVariable(p, type, block);
    else AbsoluteObject(p, type);
    if (pointerKind) WriteCType(a, pointerKind, p.name, rest);
}

void CdebugAsm::MemberList(bool isUnion) {
    uint16_t type = static_cast<uint16_t>(NumberItem());
    std::string_view name = NameItem(true);
    std::string members;
    ListStatementNow();
    std::string line;
    const char* endWord = isUnion ? "union_end" : "struct_end";
    while (true) {
        if (!ReadRawLine(line)) return;  // the end of the file: the record is lost
        ListRawLine(line);
        TokenList lt;
        ScanLine(line, lt, this);
        auto at = [&](size_t i) -> const Token& { return lt[i < lt.size() ? i : lt.size() - 1]; };
        bool pragma = at(0).kind == kTokHash && Is(at(1), "pragma") && Is(at(2), "debug") && at(3).kind == kTokWord;
        if (!pragma) return;  // the line ends the list and is not assembled
        const Token& w = at(3);
        if (w.text.size() == std::char_traits<char>::length(endWord) && plat::IEquals(w.text, endWord)) {
            WriteCType(type, isUnion ? 3 : 2, name, members);
            return;
        }
        if (!plat::IEquals(w.text, "field")) {
            SetMsgNamed(kMsgUnexpected, at(1).text);
            return;
        }
        size_t i = 4;
        auto number = [&] {
            const Token& t = at(i);
            if (t.kind != kTokEol) ++i;
            return t.kind == kTokNumber ? t.value : 0u;
        };
        uint32_t kind = number();
        uint16_t memberType = static_cast<uint16_t>(number());
        std::string value;
        if (kind == 1 || kind == 6) AppendWord(value, static_cast<uint16_t>(number() & 0xFF));
        else if (kind == 5) AppendWord(value, static_cast<uint16_t>(number()));
        else if (kind == 21) {
            value.push_back(static_cast<char>(number()));
            value.push_back(static_cast<char>(number()));
        }
        const Token& n = at(i);
        std::string_view memberName;
        if (n.kind == kTokDString) memberName = Unquoted(n.text);
        else if (n.kind == kTokWord && kind != 21) memberName = n.text;
        members.push_back(static_cast<char>(kind));
        AppendName(members, memberName.substr(0, kLongNameLength));
        // The debug file carries a value only after members of kinds 1, 5 and 21 (the linker
        // reads it so): a kind-6 member's count is left out.
        if (kind != 6) members += value;
        AppendTypeRef(members, memberType);
    }
}

void CdebugAsm::Scope() {
    if (!optDebug) {
        while (!AtEnd()) ++cur;
        return;
    }
    uint16_t number = static_cast<uint16_t>(NumberItem());
    uint16_t parent = static_cast<uint16_t>(NumberItem());
    scopeSeen = true;
    auto append = [&] {
        CBlock b;
        b.number = number;
        b.parent = parent;
        b.startPending = true;
        cblocks.push_back(b);
        currentBlock = cblocks.size() - 1;
    };
    if (currentBlock == SIZE_MAX) {
        append();
        return;
    }
    CBlock& c = cblocks[currentBlock];
    auto endAbove = [&](uint16_t n) {
        for (CBlock& b : cblocks) {
            if (b.number > n && b.endLine == 0) b.endPending = true;
        }
    };
    if (number > c.number) {
        if (parent <= c.parent) endAbove(parent);
        append();
    } else if (number < c.number) {
        endAbove(number);
        currentBlock = 0;
        for (size_t i = 0; i < cblocks.size(); ++i) {
            if (cblocks[i].number == number) {
                currentBlock = i;
                break;
            }
        }
    }
}

void CdebugAsm::Translator() {
    cur = 3;
    if (!AtEnd()) ++cur;  // the item before the text is not used
    if (T(cur).kind != kTokDString) return;
    std::string text = "GCC" + std::string(Unquoted(T(cur).text));
    ++cur;
    RecordBuilder b;
    b.Begin(kRecComent);
    b.Byte(0);
    b.Byte(9);
    b.Name(text.substr(0, 255));
    WriteRecordTo(b, true);
}

void CdebugAsm::ObjectPragma() {
    cur = 3;
    bool call = Is(T(3), "fpcall");
    if (!call && !Is(T(3), "fpasgn")) return;
    std::string_view a = T(4).text, b = T(5).text;
    if (T(4).kind == kTokEol || T(5).kind == kTokEol) {
        cur = T(4).kind == kTokEol ? 4 : 5;
        SetMsg(kMsgSyntax);
        return;
    }
    cur = 6;
    // Names of const tables and compiler locals are no callees.
    auto table = [](std::string_view n) { return plat::IStartsWith(n, "CR") || plat::IStartsWith(n, "loc_"); };
    if (!call && !table(a)) {
        // A pointer assigned elsewhere: kept for the sections opened later.
        for (const auto& [pa, pb] : asgnPairs) {
            if (pa == a && pb == b) return;
        }
        asgnPairs.insert(asgnPairs.begin(), {std::string(a), std::string(b)});
        return;
    }
    if (call && table(b)) return;
    tables.CallListOf(static_cast<uint16_t>(secIndex + 1)).callees.push_back({nullptr, std::string(b)});
}

void CdebugAsm::ApplyPointerAssignments(std::string_view section) {
    for (const auto& [a, b] : asgnPairs) {
        // The section's name and A agree in their first |B| characters (as far as either reaches).
        size_t n = b.size();
        std::string_view s = section.substr(0, std::min(n, section.size()));
        std::string_view p = std::string_view(a).substr(0, std::min(n, a.size()));
        if (plat::IEquals(s, p)) tables.CallListOf(procSection).callees.push_back({nullptr, b});
    }
}

} // namespace mnemoxg
