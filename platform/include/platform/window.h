// The window channel: windows known by a 32-bit handle, found by class or title, that receive
// messages from any process of the same user. A window registers its handle, class and title in
// the per-user runtime folder and listens on a Unix-domain socket there; a peer of another user
// is refused by its socket credentials.
//
// Each frame is u32 message, u32 wParam, u32 dwData (lParam for other messages), u32 cbData, then
// cbData bytes; a sent message is answered with a u32 result. SendMessage waits for the handler to
// return, and while it waits the sending thread still serves messages sent to its own windows.
// Messages that carry pointers stay inside the process and are never accepted from a socket.
//
// A window's socket and registration go when it is destroyed, when its process ends by exit()
// or by SIGTERM, SIGINT or SIGHUP (where those keep their default action; the process still ends
// by the signal). What a process that died otherwise left behind is stale (its pid is gone, or
// nobody listens on its socket): lookups, sends and new registrations remove it, and nothing is
// ever delivered to it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Hwnd = uint32_t;

constexpr uint32_t WM_COPYDATA = 74;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_USER = 0x0400;
// Asks a program's main window to show itself minimised, without taking the focus.
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t SC_MINIMIZE = 0xF020;
// The largest payload one message may carry; longer ones are refused by sender and receiver alike.
constexpr uint32_t kMaxCopyData = 16u << 20;

struct WindowMessage {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;     // dwData for WM_COPYDATA
    std::string_view data;   // the copy-data bytes; valid only while the handler runs
    bool posted = false;     // PostMessage: the result is not delivered
    uint32_t dwData() const { return lParam; }
};

// What a window's connection receives, taken apart: the greeting (magic "BLWC", u32 mode: 1 sent,
// 2 posted), then the frames. A frame whose cbData is above kMaxCopyData, or that carries bytes
// without being WM_COPYDATA, and a bad greeting end the connection. Bytes are appended as they
// come; a frame is taken once it is whole.
class ChannelFrameReader {
public:
    enum class Status { More, Frame, Bad };
    void Append(std::string_view bytes) { in_.append(bytes); }
    // Frame: *msg holds the next frame, its data valid until the next call.
    Status Next(WindowMessage* msg);
    bool sent() const { return mode_ == 1; }

private:
    std::string in_;
    std::string frame_;
    uint32_t mode_ = 0;  // 0 until the greeting has arrived
};

// Answers one message; the return value is SendMessage's result.
using WindowHandler = std::function<uint32_t(Hwnd self, const WindowMessage& msg)>;

// Creates a window owned by the calling thread: its messages are handled by that thread, in
// PumpMessages or while it waits in SendMessage. Returns 0 when the window cannot be made.
// `desktop` names the desktop the window belongs to (the display and whatever else its program
// counts as one; a line break in it is kept as a blank); empty: none named.
Hwnd CreateChannelWindow(std::string_view className, std::string_view title, WindowHandler handler,
                         std::string_view desktop = {});
void DestroyChannelWindow(Hwnd hwnd);

// Finds a live window by class and/or title (an empty text matches any), without regard to case.
// A `desktop` that is not empty finds only a window created for that same desktop (compared
// exactly).
Hwnd FindChannelWindow(std::string_view className, std::string_view title, std::string_view desktop = {});
// A window of the calling process (also one a loaded module made) by class, without regard to
// case; 0 when it has none.
Hwnd FindOwnChannelWindow(std::string_view className);
bool IsChannelWindow(Hwnd hwnd);

// Sends and waits for the result. A window that is gone, or one that never answers within
// timeoutMs (negative: no limit), gives 0 and *delivered = false; never a signal or a crash.
uint32_t SendChannelMessage(Hwnd hwnd, uint32_t message, uint32_t wParam, uint32_t lParam,
                            bool* delivered = nullptr, int timeoutMs = -1);
uint32_t SendCopyData(Hwnd hwnd, uint32_t wParam, uint32_t dwData, std::string_view bytes,
                      bool* delivered = nullptr, int timeoutMs = -1);
// Queues the message and returns at once; false when the window is gone.
bool PostChannelMessage(Hwnd hwnd, uint32_t message, uint32_t wParam, uint32_t lParam);

// Handles the messages waiting for the calling thread's windows; waits at most timeoutMs for the
// first one (0: only what is there). Returns the number of messages handled.
int PumpMessages(int timeoutMs);

// The file descriptors a foreign event loop watches (Qt's socket notifiers) for the calling
// thread's windows; call PumpMessages(0) on the owning thread when one becomes readable.
std::vector<int> ChannelWatchFds();
// Called whenever the set of watch descriptors of the calling thread changes.
void SetChannelWatchChanged(std::function<void()> onChange);

// The same number for the same name (without regard to case) in every process, 0xC000-0xFFFF.
uint32_t RegisterWindowMessage(std::string_view name);

} // namespace plat
