// The code-list walks: a function's forests to the code generator, to the printer, and the survey
// of an interrupt function's resources.
#pragma once

#include "kcc/sym.h"

namespace kcc {

void GenerateCode(CcSymbol** caller, CcSymbol** callee);
void EmitCode();
void SurveyCode();

} // namespace kcc
