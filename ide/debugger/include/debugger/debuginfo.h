// CDebugInfo: the debug information of the last build, read from the debug file the binder
// writes beside the task file: source files, line records, symbols with their scopes, types with
// their members, the protected ranges and the two address tables of the enhanced compiler.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debugger/varlist.h"
#include "shelllib/debugrecords.h"
#include "shelllib/hashlist.h"

namespace debugger {

struct DBGINFO_LINE {
    uint32_t kind = 0;
    uint16_t address = 0;
    uint16_t file = 0;
    uint32_t line = 0;  // source line - 1
    uint32_t encoded = 0;
};

struct DBGINFO_SYM {
    uint32_t scopeKind = 0;
    uint16_t address = 0;
    uint16_t file = 0;
    std::string name;
    uint32_t type = 0;
};

struct Member {
    uint8_t kind = 0;
    std::string name;
    uint16_t value = 0;  // kind 21: start flag (high byte) and width (low byte)
    uint16_t byteOffset = 0;
    uint64_t mask = 0;
    uint16_t type = 0;
};

struct Type {
    uint16_t id = 0;
    uint8_t kind = 0;
    uint16_t value = 0;
    uint16_t base = 0;
    std::string name;
    std::list<Member> members;
};

class CTypeIDTable {
public:
    bool Add(const Type& type);  // false when the id exists
    const Type* Find(uint16_t id) const;
    const Type* FindStruct(std::string_view name) const;  // kinds 2 and 3
    int FindPointerTo(uint16_t base) const;                // kind 4; -1 when none
    int AddPointerTo(uint16_t base);
    int AddArrayOf(uint16_t base, uint16_t count);
    uint32_t SizeOf(uint16_t type) const;
    // Byte offset of `member` in the structure `owner`.
    uint32_t MemberOffset(const Type& owner, const Member& member) const;
    // Size in bytes of a basic type id, by the fixed rule.
    uint32_t BasicSize(uint16_t id) const;

    void Clear() { m_types.clear(); }
    uint32_t m_nextId = 0;  // the type count: next free id
    int m_pointerSize = 2;

private:
    uint32_t MemberBits(const Member& m, bool& bitField) const;
    std::map<uint16_t, Type> m_types;
};

// Numbers as the lookups read them: "0x" or "h" hexadecimal, "0b" or "b" binary, else decimal,
// blanks trimmed at both ends, reading stops at the first character that is no digit.
uint32_t ParseNumberText(std::string_view text, uint32_t defaultValue = 0);

// The result of a name resolved at a source position.
struct SymbolRef {
    uint16_t address = 0;
    uint16_t type = 0;
    uint8_t bit = 0;
    bool programMemory = false;
};

class CDebugInfo : public shell::DebugLineIndex {
public:
    // Reads `count` bytes of data (or, with rom, program) memory at an address; the member
    // access through a pointer reads the pointer's value with it.
    using MemoryReader = std::function<bool(uint16_t address, uint8_t* buffer, int count, bool rom)>;

    CDebugInfo();
    ~CDebugInfo() override;
    CDebugInfo(const CDebugInfo&) = delete;
    CDebugInfo& operator=(const CDebugInfo&) = delete;
    // 0 success (also when the file cannot be opened), 1 bad header or missing record, 2 a
    // source path cannot be made full, 3 a first record of a wrong type, 4 the file cannot be
    // closed, 5 the scope tree cannot be built.
    int Load(const std::string& path);
    void Clear();

    bool GetLineAddress(std::string_view path, uint32_t line, uint32_t kind, uint16_t& address) const;
    bool GetAddressLine(uint16_t address, std::string& path, uint32_t& line) const override;
    int FindLineByAddress(uint16_t address) const override;
    bool GetMainAddress(uint16_t& address) const;
    int FindFile(std::string_view path) const;
    bool FindSymbol(int fileIndex, std::string_view name, uint32_t scopeKind, uint16_t& address, uint16_t& type) const;
    bool FindScopeSymbol(std::string_view name, std::string_view path, uint32_t line, SymbolRef& out);
    // The variable a plain name means in a source file at a program address: from the innermost
    // scope that holds the address outwards; without an address at file level only.
    bool FindScopeSymbolAt(std::string_view name, std::string_view path, std::optional<uint16_t> address,
                           SymbolRef& out);
    // Member access by "." or "->" below the symbol `ref`; `rest` starts at the operator.
    bool ResolveMember(std::string_view rest, SymbolRef& ref) const;
    void FillVariables(std::string_view path, uint32_t line);
    bool IsProtectedAddress(uint16_t address) const;
    uint16_t RomPointerToAddress(uint16_t value) const;
    // The bank translations of word map B (only with the bank map).
    bool BankTranslate(uint16_t value, uint16_t& out) const;
    bool BankTranslateBack(uint16_t value, uint16_t& out) const;

    void SetMemoryReader(MemoryReader reader) { m_reader = std::move(reader); }
    void SetPointerSize(int bytes) { m_types.m_pointerSize = bytes; }
    // Whether a source file is encoded (its lines are not shown); none by default.
    void SetEncodedFileTest(std::function<bool(const std::string&)> test) { m_isEncoded = std::move(test); }

    const std::vector<std::string>& FileNames() const { return m_files; }
    const std::vector<DBGINFO_LINE>& Lines() const { return m_lines; }
    const std::vector<DBGINFO_SYM>& Symbols() const { return m_symbols; }
    // The scope records in file order (they own the records) and the tree over them.
    const shell::DebugInfoQueue<shell::DebugScopeRecord>& ScopeRecords() const { return m_scopeRecords; }
    shell::DebugScopeNode* ScopeRoot() const { return m_scopeRoot; }
    // The innermost scope of a program address (DebugInfoFindScope); null without a tree.
    shell::DebugScopeNode* FindScopeAt(uint16_t address);
    const std::vector<uint32_t>& ProtectedRanges() const { return m_protected; }
    CTypeIDTable& Types() { return m_types; }
    VariableList& Variables() { return m_variables; }
    bool HasBankMap() const { return m_hasBankMap; }
    uint16_t CromAddress() const { return m_crom; }
    uint8_t LastBitIndex() const { return m_bitIndex; }
    const std::unordered_map<uint16_t, uint16_t>& WordMapA() const { return m_mapA; }

private:
    int ReadRecords(std::FILE* f, const std::string& folder);
    const shell::DebugScopeNode* FindScope(uint16_t file, uint32_t line) const;
    std::vector<size_t> ScopeSymbols(const shell::DebugScopeRecord& scope, uint16_t file) const;
    bool ResolveIn(const std::vector<size_t>& symbols, std::string_view name, SymbolRef& out) const;
    bool HasScopes(std::string_view path) const;
    bool FindFileSymbol(int file, std::string_view name, SymbolRef& out) const;

    std::vector<std::string> m_files;
    CTypeIDTable m_types;
    std::vector<DBGINFO_LINE> m_lines;
    // The line records by code address: the value is the record's place in m_lines (which grows
    // while it is read, so no pointer into it would hold).
    shell::CMapList<uint16_t, size_t> m_lineMap;
    std::vector<DBGINFO_SYM> m_symbols;
    shell::DebugInfoQueue<shell::DebugScopeRecord> m_scopeRecords;
    shell::DebugScopeNode* m_scopeRoot = nullptr;
    VariableList m_variables;
    std::vector<uint32_t> m_protected;
    bool m_hasBankMap = false;
    std::unordered_map<uint16_t, uint16_t> m_mapA;
    std::vector<std::pair<uint16_t, uint16_t>> m_mapB;
    uint16_t m_romPointerBase = 0x8000;
    uint16_t m_crom = 0xFFFF;
    mutable uint8_t m_bitIndex = 0;  // of the last FindSymbol answer
    MemoryReader m_reader;
    std::function<bool(const std::string&)> m_isEncoded;
};

} // namespace debugger
