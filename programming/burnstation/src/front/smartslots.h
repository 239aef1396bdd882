// What the smart-programming exports keep between CreateLotwise and DestroyLotwise, held by the
// module beside its application object so that all of it goes before that object when the
// module is unloaded: the settings first, then the context, then the main window of this path.
#pragma once

#include <memory>

#include "burnstation/lotwise.h"
#include "burnstation/mainwnd.h"
#include "programming/stateblock.h"

namespace burnstation {

struct SmartSlots {
    std::unique_ptr<CWriterMainDlg> mainWindow;  // made when no main window existed
    std::unique_ptr<programming::ProgrammingContext> context;
    programming::ProgrammingContext* replaced = nullptr;  // the application's before CreateLotwise
    std::unique_ptr<CLotwiseDlg> dialog;
};

// The module's application object (null when the module's start failed) and its slots.
CProgrammerApp* ModuleApplication();
SmartSlots& ModuleSmartSlots();

}  // namespace burnstation
