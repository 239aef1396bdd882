// Expression parsing, and the tree services every tree-building module uses: identifier trees with
// the address operator of the target's memory spaces, loads and lvalues, decay, truth values,
// conversions and member access.
#pragma once

#include <cstdint>

#include "kcc/tree.h"

namespace kcc {

// ---- parsing ----

CcTree* ParseExpression(int stopToken);
CcTree* ParseExpressionRoot(int stopToken);
CcTree* ParseAssignment(int stopToken);
CcTree* ParseConditional();
CcTree* ParseBinary(int lowest);
CcTree* ParseUnary();
CcTree* ParsePostfix(CcTree* primary);
CcTree* ParsePrimary();
CcTree* CompoundAssign(int token, CcTree* target, CcTree* value);

// The current token starts a type name: a token of the type-specifier kind, or a typedef name.
bool StartsTypeName();

// Raised around the conversion of an explicit cast between two arithmetic or two pointer types.
int32_t ExplicitConversionDepth();
// p converted to ty as an explicit cast converts it: a constant out of ty's range is not warned of.
CcTree* ConvertQuietly(CcTree* p, CcType* ty);

// The parser's flags, for the start of a compilation.
void ResetExpressionState();

// The weight IdentifierTree adds to a symbol at each use (1.0 at the start of each function).
float ReferenceIncrement();
void SetReferenceIncrement(float weight);

// ---- tree services ----

CcTree* ValueOf(CcTree* t);
CcTree* TruthValue(CcTree* t);
CcTree* Decay(CcTree* t);
CcTree* IdentifierTree(CcSymbol* p);
CcTree* RvalueTree(CcTree* p);
CcTree* LvalueTree(CcTree* p);
CcTree* RetypeTree(CcTree* p, CcType* t);
CcTree* RightmostKid(CcTree* p);
bool HasCall(const CcTree* p);
CcTree* ConvertTree(CcTree* t, CcType* type);
CcType* ConversionBase(CcType* t);
CcTree* FieldTree(CcTree* p, const char* name);
const char* FunctionName(const CcTree* f);
bool IsRomFunctionTable(const CcTree* t);
// The ROM array of function pointers whose ADDRC the tree holds, or null.
const CcSymbol* RomFunctionTable(const CcTree* t);
bool NeedsExtendedAddress(const CcSymbol* p, const CcType* t);

// An address operator with a symbol: ADDRG, ADDRF, ADDRL, ADDRZ or ADDRS.
bool IsPlainAddress(int op);
// Any operator that addresses a symbol, the program-memory forms included.
bool IsSymbolAddress(int op);

} // namespace kcc
