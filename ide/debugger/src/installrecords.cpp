// Compiled into each program and test that links ideprojectdebug, so that its projects hold the
// debugger's records from the start.
#include "debugger/projectdebug.h"

namespace {
const bool installed = (debugger::InstallProjectRecords(), true);
}
