// fusesheet, the option table viewer: shows the options stored in a program file as the option
// digest reports them, offers a reload when the file changes and hands printing to fuseprint.
// The whole command line is the path of the file to show.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fusesheet/bodyid.h"
#include "fusesheet/viewer.h"
#include "fusesheetdlg.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/usage.h"

namespace {

// The text after the program name as the starter wrote it; from a shell, the words joined again,
// so that a path with blanks needs no quotes.
std::string PathText(int argc, char** argv) {
    bool fromStarter = std::getenv(plat::kRawCommandLineEnv) != nullptr;
    plat::InitCommandLine(argc, argv);
    if (fromStarter) return plat::CommandLineText();
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    return text;
}

// fuseprint reads its command text with its quotes, as the viewer writes it.
void StartPrinter(const std::string& printer, const std::string& parameters) {
    setenv(plat::kRawCommandLineEnv, parameters.c_str(), 1);
    plat::StartDetached(plat::CommandTextArgv(printer, parameters));
    unsetenv(plat::kRawCommandLineEnv);
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: fusesheet \"program file\"\n"
    "The option table viewer: shows the options stored in a program file as the option digest reports\n"
    "them and hands printing to fuseprint. The whole command line is the path. Needs a display.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    std::string text = PathText(argc, argv);
    if (!plat::DisplayAvailable()) {
        std::fprintf(stderr, "fusesheet: no display is available for its window (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
        QString message = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
        if ((r.flags & plat::MB_TYPEMASK) == plat::MB_OKCANCEL)
            return QMessageBox::question(nullptr, caption, message, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                       ? plat::IDOK
                       : plat::IDCANCEL;
        QMessageBox::information(nullptr, caption, message);
        return plat::IDOK;
    });
    int status = 0;
    {
        const std::string toolDir = plat::SelfExeDir();
        fusesheet::BodyLookup bodies;
        plat::Module digest;
        fusesheet::DigestEntries entries;
        std::string printer;
        int code = 0;
        if (!bodies.LoadBodyTable(toolDir)) {
            plat::MessageBox(fusesheet::MessageText(bodies.messageCode()), "Error", plat::MB_OK);
            status = 1;
        } else if (!fusesheet::LoadSupportLibraries(toolDir, digest, &entries, &printer, &code)) {
            plat::MessageBox(fusesheet::MessageText(code), "Error", plat::MB_OK);
            status = 1;
        } else {
            fusesheet::SheetViewer viewer(bodies, entries);
            fusesheet::CFusesheetDlg dlg(viewer, [&](const std::string& p) { StartPrinter(printer, p); });
            dlg.show();
            dlg.OpenCommandLineFile(text);
            dlg.exec();
        }
    }
    plat::SetGuiSink({});
    return status;
}
