// The code configuration tool's results on the IDE's side: the identity, switches and clock options
// of the exchange file stored into a project.
#pragma once

#include <optional>
#include <string>

#include "project/project.h"
#include "shellapp/receiver.h"
#include "shelllib/codeconfig.h"

class QWidget;

namespace shellapp {

// Stores the identity, appends the tool's switches (withFlags), sets the clock options through
// the option editor library and deletes the exchange file: 1, or 0 when the identity is missing
// or the clock options fail. A missing exchange file gives 1.
int ApplyPinforgeToolFlags(project::CQXIdeProject& project, const std::string& exchangeFile, bool withFlags,
                           QWidget* owner);

// A request handed over at start-up as an exchange file: its Console section as a request and
// the action asked for (281 create a project, 282 update the current one); nullopt when a value
// is missing.
struct PinforgeNotify {
    ProjectRequest request;
    int32_t action = 0;
};
std::optional<PinforgeNotify> ReadPinforgeNotify(const std::string& exchangeFile);

} // namespace shellapp
