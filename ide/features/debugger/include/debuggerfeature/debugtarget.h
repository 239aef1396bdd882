// The debug target as the other features see it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/services.h"

class QObject;

namespace shellapp {

// Over the window's debug session and RAM monitor; the frame's state answers the execution mode and
// connection kind before there is a session. The emulator's board type is kept in boardType.
std::unique_ptr<idecore::TargetService> MakeDebugTarget(QObject* window, idecore::FrameStateService* state,
                                                        int32_t& boardType);

} // namespace shellapp
