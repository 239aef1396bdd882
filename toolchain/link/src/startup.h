// Start-up routines and initialised-data tables of C links.
#pragma once

#include "state.h"

namespace binder {

// RAM phase, table-read mode: places the "@QCCINIT" sections bank by bank, builds the tables of
// run records and gives "@ROMDATA_BASE" their length.
void PlaceInitialisedData(LinkState& ls);
// After the ROM phase: the modules' initial-value sections follow their copy in the table.
void FinishInitialisedData(LinkState& ls);

} // namespace binder
