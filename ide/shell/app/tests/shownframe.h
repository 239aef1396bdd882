// The window tests' main window: made, sized and shown as a user sees it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shellapp/mainframe.h"
#include "shelltest/mainwindow.h"

namespace shelltest {

// Null, with the test failed, when the window could not be made or shown.
inline std::unique_ptr<shellapp::CMainFrame> ShownMainFrame(shellapp::IdeSession& session, int width = 1280,
                                                            int height = 800) {
    auto frame = std::make_unique<shellapp::CMainFrame>(session);
    if (!frame->Create()) {
        ADD_FAILURE() << "the main window was not created";
        return nullptr;
    }
    if (!ShowForTest(*frame, width, height)) return nullptr;
    return frame;
}

} // namespace shelltest
