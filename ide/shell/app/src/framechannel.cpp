/*
 * Lets other processes reach the main window by messages to a separate channel window. Register
 * creates that window and routes its messages to OnMessage, which hands copied data to the
 * receiver, raises or closes the frame, or passes a monitor switch to the debug session. The
 * window's callback holds this object, so the window must be destroyed before the object goes; the
 * destructor sees to that through Close.
 */
#include "shellapp/framechannel.h"

#include <QMainWindow>

#include "channel_qt.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/receiver.h"

namespace shellapp {

uint32_t BringToFrontMessage() {
    static const uint32_t id = plat::RegisterWindowMessage("Benchline_BringToFront");
    return id;
}

FrameChannel::FrameChannel(QMainWindow& window, ReceiverHost& receiver, ToolWaitState& wait,
                           std::function<void()> refresh)
    : window_(window), receiver_(receiver), wait_(wait), refresh_(std::move(refresh)) {}

FrameChannel::~FrameChannel() { Close(); }

bool FrameChannel::Register(const std::string& className, const std::string& title, const std::string& desktop) {
    bringToFront_ = BringToFrontMessage();
    hwnd_ = plat::CreateChannelWindow(
        className, title, [this](plat::Hwnd, const plat::WindowMessage& m) { return OnMessage(m); }, desktop);
    if (!hwnd_) return false;
    bridge_ = std::make_unique<plat::ChannelQtBridge>();
    return true;
}

void FrameChannel::Close() {
    if (hwnd_) plat::DestroyChannelWindow(hwnd_);
    // Zeroing the handle lets the destructor call Close again after an explicit one.
    hwnd_ = 0;
}

uint32_t FrameChannel::OnMessage(const plat::WindowMessage& m) {
    if (m.message == plat::WM_COPYDATA) {
        uint32_t r = DispatchCopyData(receiver_, wait_, m.dwData(), m.data);
        refresh_();
        return r;
    }
    // The zero test keeps an id that was never registered from matching a message numbered 0.
    if (m.message == bringToFront_ && bringToFront_ != 0) {
        if (window_.isMinimized()) window_.showNormal();
        window_.raise();
        window_.activateWindow();
        return 1;
    }
    if (m.message == plat::WM_CLOSE) {
        window_.close();
        return 0;
    }
    // A tool that drives the emulator on its own (the self-tests, the voice download) turns the
    // ICE status monitor off meanwhile (lParam 0) and on again (1).
    if (m.message == plat::WM_USER + 4 && m.wParam == debugger::kMonitorPause) {
        if (DebugSession* session = DebugSession::Of(&window_)) session->Run().OnMonitor(debugger::kMonitorPause, m.lParam);
        return 1;
    }
    return 0;
}

} // namespace shellapp
