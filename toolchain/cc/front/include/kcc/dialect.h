// The dialect of C the front end reads: kcc2's, or that of the version-1 compilers (kcc1a, and
// kcc1c with its ROM banks). The driver sets it from the back-end table before the source is read.
#pragma once

namespace kcc {

struct CcDialect {
    // The version-1 compilers' reading of the address clause: an '@' is refused in a file-scope
    // initialiser and anywhere inside a function; a jump to a function's exit label is a jump to
    // any other label.
    bool version1AddressClause = false;
    // kcc1c's reading of the rombank pragma: the chip has its ROM limit divided by 8191 banks, and
    // the pragma's line is written even when its bank is out of range.
    bool version1RomBanks = false;
    // The version-1 compilers know only their own pragma words; the one-ROM-bank build refuses
    // rombank (its line is still written) and ignores the bank-0 mode words.
    bool version1Pragmas = false;
    // The version-1 compilers leave a call through a function pointer to their back ends, which
    // refuse it; kcc2 calls through its dispatch section, and a function's value is its stub.
    bool version1FunctionPointers = false;
    // kcc1a reads a[i - k] as the address of a[i] less k.
    bool version1IndexBack = false;
    // kcc1a's one-bank build: a global initialised without a plain const lives in RAM and is set
    // by the start-up code, and tables are written without a ROM bank line.
    bool version1OneBank = false;
    // The version-1 debug records: short and int are written as char (codes 7 and 8), long as two
    // bytes (11 and 12); only an unsigned bit-field gets a mask; a structure without members is
    // reported with the type error text.
    bool version1DebugCodes = false;
    // The version-1 compilers initialise with integer constants only: a floating, pointer or bit
    // initial value is an error that ends the compilation; a scalar constant has its ROM table as
    // well as its folded value.
    bool version1IntegerInit = false;
    // The version-1 expression checks: an assignment to const storage names the variable when its
    // address is the target (error 2044), else it is error 2045 alone; sizeof is an unsigned long;
    // a signed constant converted to an unsigned type overflows only outside long's range; a call
    // of a function that returns a structure is error 6001.
    bool version1Expressions = false;
    // The version-1 back ends compare only operands of the compare's own signedness: a signed
    // operand of an unsigned byte compare is converted to it. kcc2 keeps it a signed byte, and
    // decides by its sign when it is negative.
    bool version1UnsignedCompares = false;
    // The version-1 declaration steps: a file-scope object whose size is still unknown is refused
    // at the end of the file, where its storage is defined, so a structure may be completed after
    // the declaration and an extern one is never refused; a const anywhere in a global's type (a
    // pointer to const too) makes it a ROM constant, which must be initialised.
    bool version1Declarations = false;
};

// The run's dialect (kcc2's until set).
const CcDialect& Dialect();
void SetDialect(const CcDialect& dialect);

} // namespace kcc
