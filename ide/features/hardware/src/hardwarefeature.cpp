/*
 * Registers the whole feature in one call, handing the same registry and services pointer to each
 * of its three parts.
 */
#include "hardware/hardwarefeature.h"

#include "hardware/dataeditors.h"
#include "hardware/smartprogramming.h"
#include "hardware/voicetools.h"

namespace shellapp {

void RegisterHardwareFeature(idecore::CommandRegistry& r, const idecore::FrameServices* s) {
    RegisterDataEditors(r, s);
    RegisterChipCommands(r, s);
    RegisterVoiceTools(r, s);
}

} // namespace shellapp
