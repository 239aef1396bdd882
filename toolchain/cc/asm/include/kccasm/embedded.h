// kcc2's embedded assembler: the compiler assembles its own assembly text in its process, with
// mnemox's assembler in the compiler's dialect (case-sensitive labels, 30 local labels, the
// compiler's operator levels and texts, no warnings) and the compiler's debug pragmas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mnemox/assembler.h"
#include "platform/window.h"

namespace kccasm {

// One assembly: the files the driver hands over.
struct AssemblyJob {
    std::string source;    // the assembly text the code generator wrote
    std::string object;
    std::string listing;   // "" for none
    std::string base;      // the temporaries are "<base>_asm.tmp" and "<base>_asm.tbn" ...
    std::string tmpFile;   // ... unless these name them
    std::string tbnFile;
    std::string chipFile;  // the chip format file
    std::string chipName;
    bool debug = false;    // /Z: the debug records
    plat::Hwnd window = 0; // receiver of the kind-4 progress messages; 0 none
};

struct AssemblyResult {
    uint32_t errors = 0;
    bool fatal = false;  // a fatal error ended it (its message was written); errors is then 1
};

// Assembles the job; every text line (error lines, messages, fatal messages) goes to out. The
// object is left only when there were no errors; the temporaries never stay.
AssemblyResult Assemble(const AssemblyJob& job, const std::function<void(std::string_view)>& out);

// The driver's phase: the job from the run settings, the lines appended to the error log (standard
// output without one), then the summary line with the front end's warning count. A fatal error
// takes the compiler's abort. With a listing, the C source lines are merged into it afterwards.
// Returns the error count.
int32_t RunAssemblerPhase();

// The assembler with the compiler's "#pragma debug" forms (debug.cpp).
class EmbeddedAsm : public mnemox::Asm {
public:
    using mnemox::Asm::Asm;
    bool DebugPragma() override;
    // Scope bounds are line-entry numbers, fixed by the first line entry in a code section after
    // a scope line, and by section declarations.
    void LineEntryWritten() override;
    uint32_t LastScopeMark() const override { return lineEntries_; }
    void SectionDeclared(std::string_view name) override;

private:
    void Scope(uint16_t id, uint16_t parent);
    // The symbol entry of a C variable at sym's location; false when sym is not defined.
    bool Variable(size_t symAt, size_t nameAt, uint32_t type, uint16_t scope);
    void StructRecord(uint32_t type, bool isUnion, std::string_view name);
    void TypeRecord(const mnemox::RecordBuilder& b);

    uint32_t lineEntries_ = 0;
    int32_t currentScope_ = -1;  // index in the scope list
    bool scopePending_ = false;
};

} // namespace kccasm
