// burnstation.so: the programmer's exports as its hosts bind them by name. Loading it starts the
// application object, which needs a writer driver file in the program folder.
#include <QApplication>
#include <QThread>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "burnstation/app.h"
#include "burnstation/mainwindow.h"
#include "burnstation/mainwnd.h"
#include "platform/export.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "smartslots.h"

namespace {

using burnstation::CProgrammerApp;
using burnstation::CWriterMainDlg;

struct Module {
    std::unique_ptr<CProgrammerApp> app;
    burnstation::SmartSlots smart;  // goes before the application object
    ~Module() {
        smart.dialog.reset();
        smart.context.reset();
        smart.mainWindow.reset();
        if (app) app->ExitInstance();
    }
};

Module& M() {
    static Module m;
    return m;
}

bool Start() {
    Module& m = M();
    m.app = std::make_unique<CProgrammerApp>(plat::ModuleDirOf(reinterpret_cast<void*>(&Start)));
    return m.app->InitInstance();
}

// The never-shown main-window object of the console and window-command modes; null without a
// state block. It lives until the process ends and is never destroyed: its destructor would clear
// a host's block that may be gone by then.
CWriterMainDlg* Shared() {
    CProgrammerApp& app = *M().app;
    if (!app.block) return nullptr;
    if (!app.sharedDialog) {
        alignas(CWriterMainDlg) static unsigned char storage[sizeof(CWriterMainDlg)];
        app.sharedDialog = new (storage) CWriterMainDlg(app, app.block);
    }
    return app.sharedDialog;
}

}  // namespace

namespace burnstation {
CProgrammerApp* ModuleApplication() { return BlModuleReady() ? M().app.get() : nullptr; }
SmartSlots& ModuleSmartSlots() { return M().smart; }
}  // namespace burnstation

BL_MODULE_INIT(Start)

BL_EXPORT int InitModule(void* block) {
    if (!BlModuleReady()) return 0;
    M().app->block = static_cast<programming::ProgrammerStateBlock*>(block);
    return 0;
}

BL_EXPORT int SetMsgWnd(uint32_t window) {
    if (!BlModuleReady()) return 0;
    M().app->hostWindow = window;
    return 0;
}

BL_EXPORT int ModuleEntry() {
    if (!BlModuleReady()) return 0;
    CProgrammerApp& app = *M().app;
    if (!app.block) return 0;
    // A host without a Qt application of its own gets one for the window's life.
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "burnstation";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    }
    burnstation::InstallProgrammerMessageBox();
    {
        CWriterMainDlg dlg(app, app.block);
        burnstation::WriterMainWindow window(dlg);
        window.Run();
    }
    return 1;
}

// The boxes of the modules this one loads (the device image builder's among them) go to the host
// program's message routines. A host without a window of its own hands them here, so that they are
// the programmer window's boxes. One asked for on another thread (a module called beside the
// window) is shown on the window's thread while the asking thread waits for its answer; before the
// window's boxes are set up the boxes stay the line on standard error they were.
BL_EXPORT int HostedMessageBox(const char* text, size_t textSize, const char* caption, size_t captionSize,
                               uint32_t flags) {
    static thread_local bool inside = false;
    const std::string_view shown(text ? text : "", text ? textSize : 0);
    QCoreApplication* qt = QCoreApplication::instance();
    if (inside || !qt) {
        const std::string line = plat::MessageLogLine(shown) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return plat::DefaultAnswer(flags);
    }
    if (QThread::currentThread() != qt->thread()) {
        int answer = plat::DefaultAnswer(flags);
        // Taken while another box of this thread is open, it is a box of its own, not that one's
        // way back here.
        QMetaObject::invokeMethod(
            qt,
            [&] {
                const bool open = inside;
                inside = false;
                answer = HostedMessageBox(text, textSize, caption, captionSize, flags);
                inside = open;
            },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    inside = true;
    const std::string_view title(caption ? caption : "", caption ? captionSize : 0);
    const int answer = plat::MessageBox(shown, title, flags);
    inside = false;
    return answer;
}

BL_EXPORT int DosCmdLineInterface(int command, const char* text) {
    if (!BlModuleReady()) return 0;
    CWriterMainDlg* shared = Shared();
    return shared ? shared->console.Run(command, text ? text : "", {}, false) : 0;
}

BL_EXPORT int DosCmdLineInterfaceEx(int command, const char* text, const char* extra) {
    if (!BlModuleReady()) return 0;
    CWriterMainDlg* shared = Shared();
    return shared ? shared->console.Run(command, text ? text : "", extra ? extra : "", true) : 0;
}

BL_EXPORT int DosCmdConnectWriter() {
    if (!BlModuleReady()) return 0;
    CWriterMainDlg* shared = Shared();
    if (!shared || !shared->BindProgrammingLibraries(1)) return 0;
    return shared->console.InitCommandWriter() ? 1 : 0;
}

BL_EXPORT int WinAppInterface(int type, const char* text) {
    if (!BlModuleReady()) return 0;
    CWriterMainDlg* shared = Shared();
    return shared ? shared->windowCommands.Run(type, text ? text : "") : 0;
}
