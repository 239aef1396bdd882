// voicebench, the voice ROM editor that mcubench starts from Tools > Voice ROM Editor.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

#include "benchwindow.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/usage.h"

namespace {

// Only a Yes/No request gets a real answer, and whatever closes that box other than Yes counts as
// IDNO. Every other type is shown as a plain notice and answers IDOK. The sizes are passed on
// explicitly, so neither text needs a terminating zero.
int GuiMessage(const plat::MessageRequest& r) {
    const QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
    const QString text = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
    if ((r.flags & plat::MB_TYPEMASK) == plat::MB_YESNO)
        return QMessageBox::warning(QApplication::activeWindow(), caption, text, QMessageBox::Yes | QMessageBox::No) ==
                       QMessageBox::Yes
                   ? plat::IDYES
                   : plat::IDNO;
    QMessageBox::information(QApplication::activeWindow(), caption, text);
    return plat::IDOK;
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: voicebench [/c<body>=<n> <kHz> \"project\" <n>]\n"
    "The voice ROM editor that mcubench starts from Tools > Voice ROM Editor. Needs a display.\n";

int main(int argc, char** argv) {
    // Answered before anything touches the display, so --help also works on a machine without one.
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    // Must come before the QApplication, whose construction ends the process when no display can
    // be reached.
    if (!plat::DisplayAvailable()) {
        std::fputs("voicebench: a display is needed (the voice ROM editor is a dialog program)\n", stderr);
        return 1;
    }
    // A starter's text comes as it was written; typed at a shell, the project path is quoted again.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string text = plat::CommandLineText();
    // No quote anywhere means that a shell took them, so the text is rebuilt from the separate
    // arguments.
    if (text.find('"') == std::string::npos) text = voice::BenchShellText(args);
    QApplication app(argc, argv);
    // Set before the dialog exists, so that messages raised while it is constructed already appear
    // as boxes.
    plat::SetGuiSink(GuiMessage);
    int result = 0;
    {
        // The inner block destroys the dialog while the sink and the QApplication still exist.
        voicebench::CVoicebenchDlg dialog(plat::SelfExeDir(), voice::ParseBenchCommandLine(text));
        if (dialog.Started()) {
            dialog.show();
            dialog.RefreshState();
            dialog.PlaceWindows();
            dialog.exec();
        } else {
            result = 1;
        }
    }
    plat::SetGuiSink({});
    return result;
}
