// The manager's entries: CreateDAV, which the IDE calls to open it, DoPeripheral, by which the
// simulator engine steps it, and its window "VPMCLASS", through which iceport asks for a rebind.
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "periph/document.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/paths.h"
#include "platform/userdir.h"
#include "platform/window.h"

namespace {

constexpr int kTick = 1000;
constexpr uint32_t kRebind = 2000;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kCommandMode = 32774;  // Function > Mode: Config and Running in turn

// An address inside this module, by which it finds its own folder (the engine lies beside it).
void Anchor() {}

// The open manager. Its window's messages are served on a thread of its own: iceport sends the
// rebind notice from the IDE's UI thread and waits for the answer, so a window served by that
// thread (whose loop iceport's wait does not run) would never answer.
class Manager {
public:
    Manager()
        : doc_(periph::Document::Options{plat::ModuleDirOf(reinterpret_cast<const void*>(&Anchor)),
                                         plat::JoinPath(plat::AppDataDir(), "iceport.ini")}) {}
    ~Manager() {
        stop_ = true;
        if (channel_.joinable()) channel_.join();
    }

    periph::Document& doc() { return doc_; }

    bool OpenWindow() {
        std::promise<plat::Hwnd> made;
        std::future<plat::Hwnd> window = made.get_future();
        channel_ = std::thread([this, &made] {
            plat::Hwnd self = plat::CreateChannelWindow("VPMCLASS", "", [this](plat::Hwnd, const plat::WindowMessage& m) {
                if (m.message == plat::WM_COPYDATA && m.dwData() == kRebind) doc_.Rebind();
                if (m.message == kWmCommand && (m.wParam & 0xFFFF) == kCommandMode) doc_.ToggleMode();
                return 0u;
            });
            made.set_value(self);
            if (!self) return;
            while (!stop_) plat::PumpMessages(50);
            plat::DestroyChannelWindow(self);
        });
        if (window.get()) return true;
        channel_.join();
        return false;
    }

private:
    periph::Document doc_;
    std::thread channel_;
    std::atomic<bool> stop_{false};
};

// The first argument of the process when it names a layout file (".dav").
std::string LayoutOnCommandLine() {
    std::optional<std::string> args = plat::ReadFileBytes("/proc/self/cmdline");
    if (!args) return {};
    size_t first = args->find('\0');
    if (first == std::string::npos) return {};
    std::string arg = args->substr(first + 1, args->find('\0', first + 1) - first - 1);
    return plat::IEndsWith(arg, ".dav") ? arg : std::string();
}

// Held while a step or a rebind from the engine runs, and while the manager opens or closes, so
// that the engine never steps a manager that is going away.
std::mutex gGate;
std::unique_ptr<Manager> gManager;

} // namespace

BL_EXPORT int CreateDAV() {
    std::lock_guard<std::mutex> g(gGate);
    if (gManager) return 1;
    std::error_code ignored;
    auto manager = std::make_unique<Manager>();
    // The list is read from the current folder, which the IDE makes its program folder.
    std::string cwd = std::filesystem::current_path(ignored).string();
    manager->doc().LoadPlugins(plat::FindNoCase(cwd, "DAV.INI").value_or(plat::JoinPath(cwd, "DAV.INI")));
    // A layout named on the process's command line is opened in place of a new one.
    std::string layout = LayoutOnCommandLine();
    if (layout.empty() ? !manager->doc().NewLayout() : !manager->doc().OpenLayout(layout)) return 0;
    if (!manager->OpenWindow()) return 0;
    gManager = std::move(manager);
    return 1;
}

BL_EXPORT void DoPeripheral(int code, int time_us) {
    // A step that finds the manager opening or closing is skipped, never waited for: the engine
    // calls with its core held.
    std::unique_lock<std::mutex> g(gGate, std::try_to_lock);
    if (!g.owns_lock() || !gManager) return;
    if (code == kTick)
        gManager->doc().hub().Tick(time_us);
    else if (code == static_cast<int>(kRebind))
        gManager->doc().Rebind();
}
