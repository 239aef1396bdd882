// The application object.
#include "archivistapp.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archivist/command.h"
#include "archivist/dialogmodel.h"
#include "archivist/messages.h"
#include "archivistdlg.h"
#include "platform/cmdline.h"
#include "platform/msgbox.h"

namespace archivist {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Whether the dialog can be shown: the display that the chosen platform plugin (or, with none
// chosen, either kind) connects to is named, or a plugin that needs none (offscreen, vnc, ...)
// was chosen. Without this, Qt ends the program with an abort.
bool DisplayAvailable() {
    const bool x11 = !Env("DISPLAY").empty(), wayland = !Env("WAYLAND_DISPLAY").empty();
    const std::string platforms = Env("QT_QPA_PLATFORM");
    if (platforms.empty()) return x11 || wayland;
    std::string_view rest = platforms;
    while (!rest.empty()) {  // "name:options;fallback"
        size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (x11) return true;
        } else if (name.starts_with("wayland")) {
            if (wayland) return true;
        } else if (!name.empty()) {
            return true;
        }
    }
    return false;
}

} // namespace

int CArchivistApp::Run(int argc, char** argv) {
    std::string text = plat::CommandLineText();
    if (IsCommandMode(text)) return RunCommandLine(text);
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "archivist: no display is available for the dialog (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); give it a command line to run without one\n");
        return 1;
    }
    return RunDialog(argc, argv);
}

int CArchivistApp::RunDialog(int argc, char** argv) {
    QApplication app(argc, argv);
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        QMessageBox box(QMessageBox::Information, QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size())),
                        QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size())), QMessageBox::Ok);
        box.exec();
        return plat::IDOK;
    });
    DialogModel model([](const std::string& message) { plat::MessageBox(message, "archivist"); });
    int status;
    {
        CArchivistDlg dialog(model);
        dialog.exec();
        status = ProcessExitCode(model.session().exitCode());
    }
    plat::SetGuiSink({});
    return status;
}

} // namespace archivist
