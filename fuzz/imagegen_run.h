// The program-file generator's run state over a chip database that answers for every chip the
// same way, so that its readers and writers go as far as the input lets them.
#pragma once

#include "imagegen.h"

namespace fuzz {

imagegen::Run& TheGeneratorRun();

} // namespace fuzz
