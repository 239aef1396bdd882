// The code-list walks: a function's forests to the code generator, to the printer, and the survey
// of an interrupt function's resources.
#pragma once

#include "kcc/sym.h"

namespace kcc {

void GenerateCode(CcSymbol** caller, CcSymbol** callee);
void EmitCode();
void SurveyCode();
// Once the function's code is generated: the compiler's own cells among the pending locals (its
// temporaries and the values of ?:) that the code of one forest alone reads and writes take the
// cell of an earlier such one of their size that no reference of that forest uses.
void ShareForestCells();

} // namespace kcc
