// The main window's channel: the window through which the tools, a second instance and the
// companion programs talk to the IDE, and the handling of what arrives on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

class QMainWindow;

namespace plat {
class ChannelQtBridge;
}

namespace shellapp {

class ReceiverHost;
struct ToolWaitState;

class FrameChannel {
public:
    // The tools' records go to the receiver; the enable rules are refreshed after each.
    FrameChannel(QMainWindow& window, ReceiverHost& receiver, ToolWaitState& wait, std::function<void()> refresh);
    ~FrameChannel();
    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    // Registers the window under the class name (the class that a second instance and the
    // companion programs look for) with the window's title, on the desktop named.
    bool Register(const std::string& className, const std::string& title, const std::string& desktop = {});
    // The window goes; nothing arrives any more.
    void Close();
    plat::Hwnd Handle() const { return hwnd_; }
    // Handles one message (also called by tests with a message in hand).
    uint32_t OnMessage(const plat::WindowMessage& msg);

private:
    QMainWindow& window_;
    ReceiverHost& receiver_;
    ToolWaitState& wait_;
    std::function<void()> refresh_;
    plat::Hwnd hwnd_ = 0;
    std::unique_ptr<plat::ChannelQtBridge> bridge_;
    uint32_t bringToFront_ = 0;
};

// The registered message by which a second instance brings the first one to the front.
uint32_t BringToFrontMessage();

} // namespace shellapp
