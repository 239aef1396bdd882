// The code configuration tool's results on the IDE's side: the identity, switches and clock options
// of the exchange file stored into a project.
#pragma once

#include <string>

#include "project/project.h"
#include "shelllib/codeconfig.h"

class QWidget;

namespace shellapp {

// Stores the identity, appends the tool's switches (withFlags), sets the clock options through
// the option editor library and deletes the exchange file: 1, or 0 when the identity is missing
// or the clock options fail. A missing exchange file gives 1.
int ApplyPinforgeToolFlags(project::CQXIdeProject& project, const std::string& exchangeFile, bool withFlags,
                           QWidget* owner);

} // namespace shellapp
