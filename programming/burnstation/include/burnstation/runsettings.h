// The smart-programming settings of one writer run, never shown: a model of its own over the
// window's state block (the download's, the console's operation set and the window command's),
// whose operation block becomes the writer's auto-command data.
#pragma once

#include <cstdint>
#include <vector>

#include "burnstation/lotwise.h"
#include "programming/icrecord.h"
#include "programming/stateblock.h"

namespace burnstation {

class CWriterSession;

struct RunSettings {
    RunSettings(CWriterSession& session, const programming::IcInfoRecord& ic);
    // The operation block of the model as it stands; empty when it cannot be made.
    std::vector<uint8_t> Build();

    programming::ProgrammingContext context;
    CLotwiseDlg settings;  // after the context it reads
};

}  // namespace burnstation
