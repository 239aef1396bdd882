// GUI tests on a private X server (Xvfb): the server, DISPLAY and the xcb platform pointed at it
// for the test program and the programs it starts, and the QApplication on it; the application
// goes before the server does. Header only: the testing library itself does not link Qt.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/process.h"
#include "testing/xvfb.h"

namespace bltest {

class XvfbQtApp {
public:
    // Starts the server on a display from `base` on (offset by the process, so that test programs
    // running at the same time start apart) with one screen of `screen`; `name` is the program's
    // name as Qt sees it. display() is empty, and there is no application, when no server started.
    explicit XvfbQtApp(const char* name, int base, const std::string& screen = "1024x768x24") : name_(name) {
        display_ = StartXvfb(server_, base + static_cast<int>(getpid() % 300) * 2, 1, screen);
        if (display_.empty()) return;
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        argv_[0] = name_.data();
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    ~XvfbQtApp() {
        app_.reset();
        if (server_) server_->Kill();
    }
    XvfbQtApp(const XvfbQtApp&) = delete;
    XvfbQtApp& operator=(const XvfbQtApp&) = delete;

    const std::string& display() const { return display_; }

private:
    std::unique_ptr<plat::Process> server_;
    std::string display_;
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
};

} // namespace bltest
