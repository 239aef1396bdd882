// mnemoxg, the C-debug build of the assembler: the assembler of mnemox with the C compilers'
// number rule, names of up to 255 characters that are always case-sensitive, its own options and
// texts, the built-in macros fcall and tabrd, and the debug lines (#line and the C-debug pragmas)
// that become the object file's C debug records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mnemox/assembler.h"

namespace mnemoxg {

using mnemox::NumberValue;

// The C compilers' numbers: a last letter b, d, h or o picks the radix (b and d are hexadecimal
// digits after a leading 0x), otherwise 0x, 0b and a leading 0 do; decimal else. A character that
// is not a digit of the radix counts as 0 and sets nonDigit.
NumberValue ConvertNumber(std::string_view text);


// A C type number as the records carry it: the low byte, then the high byte with bit 7 set when
// it is not 0.
void AppendTypeRef(std::string& out, uint16_t type);

class CdebugAsm : public mnemox::Asm {
public:
    CdebugAsm(toolchan::ToolChannel& channel, mnemox::AsmEnvironment env,
              plat::LangId lang = plat::GetUiLanguage());

    // ---- driver and reading (cdebug.cpp) ----
    void SetupTables() override;
    bool VariantOption(std::string_view s, size_t& i, size_t start) override;
    bool FindChipFile(std::string& path) const override;
    void BeforeFirstStatement() override;
    NumberValue Number(std::string_view text) override { return ConvertNumber(text); }

    // ---- debug lines and records (pragmas.cpp) ----
    bool HashLine() override;
    bool DebugPragma() override;
    void SectionDeclared(std::string_view written) override;
    void ProcedureOpened(std::string_view name) override;
    void CloseDebugRecords(std::string& out) override;
    void BeginDebugRecords() override;
    void WriteBlockRecords() override;
    void DebugSymbol(std::string_view name, uint32_t offset, uint16_t type) override;
    void LineEntry() override;
    void ProcedureEnded() override;

    // A C block announced by "#pragma debug scope".
    struct CBlock {
        uint16_t number = 0;
        uint16_t parent = 0;
        uint16_t startLine = 0;  // line indexes; 0 while not known
        uint16_t endLine = 0;
        bool startPending = false;
        bool endPending = false;
        std::vector<uint16_t> variables;
    };
    std::vector<CBlock> cblocks;
    size_t currentBlock = SIZE_MAX;
    bool scopeSeen = false;       // a scope pragma since the last resolution of pending marks
    uint16_t lineIndex = 0;       // line entries made so far
    uint16_t absCount = 0;        // C variables at absolute addresses
    bool linesWritten = false;    // a line group with entries was written
    mnemox::RecordBuilder absSymbols, absRanges;
    // "#pragma object fpasgn" pairs (pointer, function), the newest first.
    std::vector<std::pair<std::string, std::string>> asgnPairs;

private:
    // Pragmas; the cursor stands on the item after the pragma word.
    void Variable();
    void ArrayPragma();
    void PointerPragma();
    void StructPragma(uint8_t pointerKind);
    void MemberList(bool isUnion);
    void Scope();
    void Translator();
    void ObjectPragma();
    void ApplyPointerAssignments(std::string_view section);

    // Items of a pragma line.
    const mnemox::Token& T(size_t i) const { return toks[i < toks.size() ? i : toks.size() - 1]; }
    bool AtEnd() const { return T(cur).kind == mnemox::kTokEol; }
    uint32_t NumberItem();                         // the token's value, 0 when it is no number
    std::string_view NameItem(bool unquote);       // an identifier or a double-quoted string
    const mnemox::NameEntry* SymbolItem();         // a defined symbol, else message 10 (null)
    // "[ expression ]": false when the expression cannot be evaluated (its message is set).
    bool Bracketed(uint32_t& value);
    void Leftover();                               // message 10 for an item after a complete form

    // Where a named C object of a pragma stands: "[address] name size", or "symbol name".
    struct Placed {
        const mnemox::NameEntry* symbol = nullptr;  // null for the address form
        bool absolute = false;                      // the address form
        uint32_t address = 0;
        std::string_view name;
        uint32_t size = 0;
    };
    // False when the line ended in a fault (its message is set).
    bool Placement(bool absoluteForm, bool unquoteAtSymbol, Placed& p);
    void SymbolVariable(const Placed& p, uint16_t type, uint16_t block);  // a variable of the block
    void AbsoluteObject(const Placed& p, uint16_t type);
    void AddToBlock(uint16_t block);
    void OpenAbsRecords();
    void AbsEntry(std::string_view name, uint32_t address, uint16_t type, uint32_t rangeAddress, uint32_t size);
    void SymbolEntry(std::string_view name, uint32_t offset, uint16_t type);
    void BeginSymbolRecords();  // the records of a variable at a symbol
    void WriteCType(uint16_t type, uint8_t kind, std::string_view name, const std::string& rest);
};

// What makes the assembler of a mnemoxg run (for mnemox::AsmMain and AsmProgram).
mnemox::AsmFactory CdebugFactory();

} // namespace mnemoxg
