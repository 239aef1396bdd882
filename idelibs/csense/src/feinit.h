// Initializers: their expressions collected in source order with their brace depth and group,
// checked against the declared type (constness, types, braces, too many values, strings and
// bit-fields), and the size an array declared without one takes from them.
#pragma once

#include "feinternal.h"

namespace csense::fe {

struct SymbolRec;

// The '=' of a declarator starts a new initializer.
void BeginInitializer(SymbolRec* declared);
void OpenInitGroup();
void CloseInitGroup();
void AddInitItem(const SemVal& value);
void ReportEmptyInitializer(const SourceSpan& braces);
// The initializer just read against its declarator's symbol.
void CheckInitializedDeclaration(const SourceSpan& firstExpression);

} // namespace csense::fe
