// The programmer's smart-programming session for its main window's chip: the window's context with
// the state block, the writer's kind and the program image, and the settings (template 1007 in
// security mode, else 1004) bound to the sequencer. No model without a chip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "burnstation/lotwise.h"
#include "burnstation/panelhost.h"

namespace burnstation {

struct SmartSession {
    // `command` runs a menu command of the main window: an interactive save hands its operation
    // file over with File Save, which stores it in the programming file.
    explicit SmartSession(SmartHost& host, std::function<void(int)> command = {});
    // The settings' IC record leaves the context with them.
    ~SmartSession();
    SmartSession(const SmartSession&) = delete;
    SmartSession& operator=(const SmartSession&) = delete;
    // The main window's context: its writer and program image, and the settings' blocks.
    programming::ProgrammingContext& context;
    std::unique_ptr<CLotwiseDlg> model;

private:
    const programming::IcInfoRecord* keptIc_ = nullptr;
};

}  // namespace burnstation
