// The linker's instruction table and the encoder of the instructions it generates (the const-data
// read routine, page jumps, bank-switch edits). The encodings come from the chip format file of
// the link's chip, never from built-in knowledge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binder {

// A fix-up method (operand field description) of an object module.
struct FixupBitField {
    uint8_t wordIndex = 0;
    uint8_t source = 0;
    uint8_t dest = 0;
    uint16_t mask = 0;
};

struct FixupMethod {
    uint8_t id = 0;
    uint8_t methodClass = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    std::vector<FixupBitField> fields;
};

// Mnemonic numbers 0-50.
enum Mnemonic : int32_t {
    kIcNon = 0, kTabrdc = 1, kTabrdl = 2, kSwapa = 3, kRrca = 4, kAddm = 5, kAndm = 6, kAdcm = 7, kRlca = 8,
    kSubm = 9, kReti = 10, kXorm = 11, kCpla = 12, kSwap = 13, kSbcm = 14, kHalt = 15, kSiza = 16, kSdza = 17,
    kDeca = 18, kInca = 19, kNop = 20, kClr = 21, kRet = 22, kCpl = 23, kSub = 24, kAdd = 25, kXor = 26,
    kOrm = 27, kAnd = 28, kMov = 29, kSza = 30, kSbc = 31, kAdc = 32, kInc = 33, kDec = 34, kSiz = 35,
    kSdz = 36, kRla = 37, kRra = 38, kRlc = 39, kRrc = 40, kDaa = 41, kSet = 42, kJmp = 43, kCall = 44,
    kSnz = 45, kOr = 46, kRr = 47, kRl = 48, kSz = 49, kTabrd = 50,
};
inline constexpr int32_t kMnemonicCount = 51;

// Operand kinds: the accumulator, operand fields 1 to 4 of the chip format file, the wdt forms.
enum OperandKind : int32_t {
    kOpNone = 0, kOpA = 1, kOpField1 = 2, kOpField2 = 3, kOpField3 = 4, kOpField4 = 5,
    kOpWdt = 6, kOpWdt1 = 7, kOpWdt2 = 8,
};

struct InstructionEntry {
    uint16_t mask = 0;  // 1 where the opcode bit is fixed
    uint16_t bits = 0;  // the opcode (the finished code word once encoded)
    int32_t mnemonic = 0;
    int32_t kind1 = 0;
    int32_t kind2 = 0;
};

// The instructions the code analysis compares code words with (their fixed bits).
struct StandardPatterns {
    InstructionEntry call;           // CALL, operand field 3
    InstructionEntry clrBankPointer; // CLR of the bank-pointer register (RAM 4, or 11)
    InstructionEntry movBankPointer; // MOV of A to that register
    InstructionEntry movAImmediate;  // MOV A with an immediate (field 2)
    InstructionEntry movARam;        // MOV A from RAM (field 1)
    InstructionEntry setBit;         // SET of a bit (field 4)
    InstructionEntry jmp;            // JMP, operand field 3
    InstructionEntry nop;
    InstructionEntry tabrdc;         // TABRDC of RAM address 5
    InstructionEntry ret;
    InstructionEntry addmA;          // ADDM A to RAM address 6
};

class InstructionTable {
public:
    // Reads the chip format file. False when it cannot be opened; a file read before is replaced.
    // Lines are taken up to 127 characters. Leading blanks and ';' comments are passed over.
    bool Load(const std::string& path);
    // Reads the table from text (for Load and for tests).
    void LoadText(std::string_view text);
    void Clear();

    void Add(const InstructionEntry& e) { entries_.push_back(e); }
    // Exact match of all three; the entry read last wins.
    const InstructionEntry* Find(int32_t mnemonic, int32_t kind1, int32_t kind2) const;
    // The entry with its fixed bits holding the finished code word; all zero when none matches.
    // A value of 0 leaves the fixed bits unchanged. `methods` are the reference module's.
    InstructionEntry Encode(int32_t mnemonic, int32_t kind1, int32_t kind2, uint32_t value,
                            const std::vector<FixupMethod>& methods) const;
    InstructionEntry Encode(int32_t mnemonic, int32_t kind1 = 0, int32_t kind2 = 0, uint32_t value = 0) const {
        return Encode(mnemonic, kind1, kind2, value, {});
    }

    // Computed once right after the table is read (no fix-up methods are known then, and the
    // bank pointer is RAM 4); the reference-module check computes them again with the reference
    // module's methods and the extended-operand flag.
    void ComputeStandardPatterns(const std::vector<FixupMethod>& methods, bool extendedOperands);
    const StandardPatterns& patterns() const { return patterns_; }

    // Number of 1 bits of the ROM code word mask; 0 until a file with a "rom" line is read.
    int width() const { return width_; }
    size_t size() const { return entries_.size(); }
    const std::vector<InstructionEntry>& entries() const { return entries_; }

    // The mnemonic that is a prefix of the text (case ignored), in table order; 0 when none.
    // *length receives the matched name's length.
    static int32_t MnemonicNumber(std::string_view text, size_t* length = nullptr);
    // The operand kind that is a prefix of the text, tried as "a", "wdt1", "wdt2", "wdt", "&1" to
    // "&4"; `current` when none matches.
    static int32_t OperandKindOf(std::string_view text, int32_t current = kOpNone);
    static std::string MnemonicName(int32_t mnemonic);
    static std::string OperandKindName(int32_t kind);

private:
    std::vector<InstructionEntry> entries_;
    StandardPatterns patterns_;
    int width_ = 0;
};

// The chip format file "<chip>.fmt" along the folders of QXCFG (any letter case); nullopt when
// none holds it or the chip name is not a plain name.
std::optional<std::string> FindChipFormatFile(std::string_view chip);
// The same for the chip's file with another extension (".cfg", the configuration file).
std::optional<std::string> FindChipFile(std::string_view chip, std::string_view extension);

} // namespace binder
