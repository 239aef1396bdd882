// The manager's entries: CreateDAV, which the IDE calls to open it, DoPeripheral, by which the
// simulator engine steps it, and its window "VPMCLASS", through which iceport asks for a rebind.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "periph/document.h"
#include "periph/managerwindow.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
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

// Qt's libraries cannot be unloaded cleanly: once this module has brought them in, they stay.
const bool kQtKept = [] {
    void* core = ::dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (core) ::dlclose(core);
    return core != nullptr;
}();

// An address inside this module, by which it finds its own folder (the engine lies beside it).
void Anchor() {}

// The window channel's registry in this module is never destroyed (a window may go from an exit
// routine): once loaded, the module stays mapped, so that the registry is not left behind it.
const bool kSelfKept = [] {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void*>(&Anchor), &info) || !info.dli_fname) return false;
    void* self = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (self) ::dlclose(self);
    return self != nullptr;
}();

// The window placement: "periphhub.ini" in the user's settings folder, written when the window
// goes (a tool folder of an installation is no place a user can write, nor one of his own). A
// placement an earlier version kept beside the module is read while the user's file holds none.
constexpr const char* kPlacementName = "periphhub.ini";
std::string UserPlacementFile() {
    const std::string dir = plat::AppDataDir();
    return dir.empty() ? std::string() : plat::JoinPath(dir, kPlacementName);
}

// The frame the window system puts around a window: the host's own windows show it; without one
// shown, none is known.
QMargins FrameMargins() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull())
            return w->windowHandle()->frameMargins();
    return {};
}

// A placement kept from a larger screen, or from a window dragged partly off it, still opens the
// window whole on this one, its title bar and close button within reach.
QRect OnScreen(QRect r) {
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return r;
    const QMargins frame = FrameMargins();
    const QRect free = screen->availableGeometry() - frame;
    r.setSize(r.size().boundedTo(free.size()));
    r.moveLeft(std::clamp(r.left(), free.left(), free.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), free.top(), free.bottom() + 1 - r.height()));
    return r;
}

void ReadPlacement(periph::ManagerWindow& w, const std::string& moduleDir) {
    std::string file = UserPlacementFile();
    if (file.empty() || plat::ini::GetInt(file, "Window", "flags", -1) == -1) file = plat::JoinPath(moduleDir, kPlacementName);
    if (plat::ini::GetInt(file, "Window", "flags", -1) == -1) return;
    int left = plat::ini::GetInt(file, "Window", "NormalLeft", 0);
    int top = plat::ini::GetInt(file, "Window", "NormalTop", 0);
    int right = plat::ini::GetInt(file, "Window", "NormalRight", 0);
    int bottom = plat::ini::GetInt(file, "Window", "NormalBottom", 0);
    if (right > left && bottom > top) w.setGeometry(OnScreen(QRect(left, top, right - left, bottom - top)));
    if (plat::ini::GetInt(file, "Window", "showCmd", 1) == 3) w.setWindowState(Qt::WindowMaximized);
}

void WritePlacement(periph::ManagerWindow& w) {
    const std::string file = UserPlacementFile();
    if (file.empty()) return;
    QRect r = w.normalGeometry();
    auto put = [&](const char* key, int v) { plat::ini::WriteString(file, "Window", key, std::to_string(v).c_str()); };
    put("flags", 0);
    put("showCmd", w.isMaximized() ? 3 : w.isMinimized() ? 2 : 1);
    put("MinX", -1);
    put("MinY", -1);
    put("MaxX", -1);
    put("MaxY", -1);
    put("NormalLeft", r.left());
    put("NormalTop", r.top());
    put("NormalRight", r.left() + r.width());
    put("NormalBottom", r.top() + r.height());
}

// Messages of the manager in a Qt host: a dialog on the UI thread (the host program's own when it
// has one, as the IDE does); from the engine's or the window channel's thread (whose sender may be
// the UI thread, waiting) shown later, the default answer taken at once.
int ShowMessageDialog(const plat::MessageRequest& r) {
    QString text = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
    QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
    plat::HostMessageFn host = plat::HostMessageEntry();
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(
            qApp,
            [host, text = std::string(r.text), caption = std::string(r.caption), flags = r.flags] {
                if (host)
                    host(text.data(), text.size(), caption.data(), caption.size(), flags);
                else
                    QMessageBox::information(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
            },
            Qt::QueuedConnection);
        return plat::DefaultAnswer(r.flags);
    }
    if (host) return host(r.text.data(), r.text.size(), r.caption.data(), r.caption.size(), r.flags);
    QMessageBox box(QMessageBox::Information, caption, text);
    uint32_t buttons = r.flags & plat::MB_TYPEMASK;
    if (buttons == plat::MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setIcon(QMessageBox::Warning);
        int answer = box.exec();
        return answer == QMessageBox::Yes ? plat::IDYES : answer == QMessageBox::No ? plat::IDNO : plat::IDCANCEL;
    }
    box.exec();
    return plat::IDOK;
}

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
                if (m.message == plat::WM_COPYDATA && m.dwData() == kRebind) {
                    doc_.Rebind();
                    if (window_) window_->Refresh();
                }
                if (m.message == kWmCommand && (m.wParam & 0xFFFF) == kCommandMode) {
                    if (window_)
                        QMetaObject::invokeMethod(window_.get(), [w = window_.get()] { w->Run(periph::kCmdMode); },
                                                  Qt::QueuedConnection);
                    else
                        doc_.ToggleMode();
                }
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

    // In a Qt host: the frame on the host's UI thread, which closes the manager when it closes.
    void ShowFrame(std::function<void()> closed) {
        window_ = std::make_unique<periph::ManagerWindow>(doc_, std::move(closed));
        ReadPlacement(*window_, doc_.engineDir());
        window_->show();
    }
    periph::ManagerWindow* window() const { return window_.get(); }

private:
    periph::Document doc_;
    std::thread channel_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<periph::ManagerWindow> window_;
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
    if (gManager) {
        // Open already: its window comes to the front.
        if (gManager->window()) gManager->window()->BringToFront();
        return 1;
    }
    std::error_code ignored;
    auto manager = std::make_unique<Manager>();
    // The list is read from the current folder, which the IDE makes its program folder.
    std::string cwd = std::filesystem::current_path(ignored).string();
    manager->doc().LoadPlugins(plat::FindNoCase(cwd, "DAV.INI").value_or(plat::JoinPath(cwd, "DAV.INI")));
    // A layout named on the process's command line is opened in place of a new one.
    std::string layout = LayoutOnCommandLine();
    bool qt = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (qt) plat::SetGuiSink(ShowMessageDialog);
    if (layout.empty() ? !manager->doc().NewLayout() : !manager->doc().OpenLayout(layout)) return 0;
    if (!manager->OpenWindow()) return 0;
    gManager = std::move(manager);
    if (qt) {
        gManager->ShowFrame([] {
            // The window has closed: the document, its devices and the plug-ins go with it.
            std::lock_guard<std::mutex> g(gGate);
            if (!gManager) return;
            if (gManager->window()) WritePlacement(*gManager->window());
            gManager.reset();
        });
        if (!layout.empty()) gManager->window()->ShowLayoutName(layout);
        // A manager still open when the host's application object goes is closed before the
        // widgets it owns lose their application.
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine([] {
                std::lock_guard<std::mutex> g(gGate);
                gManager.reset();
            });
        }
    }
    return 1;
}

BL_EXPORT void DoPeripheral(int code, int time_us) {
    // A step that finds the manager opening or closing is skipped, never waited for: the engine
    // calls with its core held.
    std::unique_lock<std::mutex> g(gGate, std::try_to_lock);
    if (!g.owns_lock() || !gManager) return;
    if (code == kTick)
        gManager->doc().hub().Tick(time_us);
    else if (code == static_cast<int>(kRebind)) {
        gManager->doc().Rebind();
        if (gManager->window()) gManager->window()->Refresh();
    }
}
