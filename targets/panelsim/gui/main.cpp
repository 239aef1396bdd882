// panelsim, the LCD panel simulator: shows the LCD panel of the chip being debugged and lights its
// patterns from the chip's LCD memory while the program runs. The command line is the start mode
// (1 emulator, 0 simulator engine), the chip name and the panel file to open.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "channel_qt.h"
#include "files.h"
#include "mainframe.h"
#include "mapfile.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/usage.h"
#include "platform/userdir.h"
#include "platform/window.h"
#include "state.h"

namespace {

// The text after the program name as the starter wrote it; from a shell, the words joined again,
// so that a path with blanks needs no quotes.
std::string CommandText(int argc, char** argv) {
    const bool fromStarter = std::getenv(plat::kRawCommandLineEnv) != nullptr;
    plat::InitCommandLine(argc, argv);
    if (fromStarter) return plat::CommandLineText();
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    return text;
}

// With QXMSGBOX=show each box's text also goes to standard error, for a program that drives this one.
void InstallMessageSink() {
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        if (const char* mode = std::getenv("QXMSGBOX"); mode && plat::IEquals(mode, "show")) {
            std::fprintf(stderr, "%s\n", plat::MessageLogLine(r.text).c_str());
            std::fflush(stderr);
        }
        const QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
        const QString text = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
        if ((r.flags & plat::MB_TYPEMASK) == plat::MB_YESNO)
            return QMessageBox::question(QApplication::activeWindow(), caption, text) == QMessageBox::Yes ? plat::IDYES
                                                                                                          : plat::IDNO;
        if ((r.flags & plat::MB_TYPEMASK) == plat::MB_YESNOCANCEL) {
            const auto answer = QMessageBox::question(QApplication::activeWindow(), caption, text,
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                      QMessageBox::Yes);
            return answer == QMessageBox::Yes ? plat::IDYES : answer == QMessageBox::No ? plat::IDNO : plat::IDCANCEL;
        }
        QMessageBox::information(QApplication::activeWindow(), caption, text);
        return plat::IDOK;
    });
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: panelsim [MODE CHIP \"panel file\"]\n"
    "The LCD panel simulator: shows the LCD panel of the chip being debugged and lights its patterns\n"
    "from the chip's LCD memory. MODE is 1 for an emulator, 0 for the simulator engine. Needs a display.\n"
    "Exit status: 0 when its window closed, 1 without a display or when the panel file cannot be opened.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    const std::string text = CommandText(argc, argv);
    if (!plat::DisplayAvailable()) {
        std::fprintf(stderr, "panelsim: no display is available for its window (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName("panelsim");
    InstallMessageSink();
    plat::ChannelQtBridge bridge;

    // One panelsim per desktop: a second start brings the first forward.
    if (plat::Hwnd running = plat::FindChannelWindow(panelsim::kFrameClass, "")) {
        plat::PostChannelMessage(running, plat::RegisterWindowMessage(panelsim::kRaiseMessage), 0, 0);
        return 0;
    }
    panelsim::SharedState& s = panelsim::Shared();
    s.m_szAppDataPath = plat::QxCommonAppDataDir();
    if (s.m_szAppDataPath.empty()) {
        plat::MessageBox("Failed to get directory of AppData", "panelsim", plat::MB_OK);
        return 1;
    }
    const panelsim::CommandLine line = panelsim::ParseCommandLine(text);
    s.commandLine = line.first;

    int status = 0;
    {
        panelsim::CMainFrame frame;
        if (!frame.Create(line.chip)) {
            std::fprintf(stderr, "panelsim: its window cannot be registered\n");
            return 1;
        }
        // A panel file named at start that cannot be opened ends panelsim (its error was shown).
        if (!line.path.empty()) {
            if (!panelsim::IsFile(line.path)) panelsim::ShowMessage("Error 0014 : Panel file not found : " + line.path);
            else if (!frame.OpenDocument(line.path, false)) return 1;
        }
        const panelsim::Placement p = panelsim::ReadPlacement(panelsim::SettingsPath());
        if (p.flags != -1 && p.normalRight > p.normalLeft && p.normalBottom > p.normalTop)
            frame.setGeometry(p.normalLeft, p.normalTop, p.normalRight - p.normalLeft, p.normalBottom - p.normalTop);
        if (p.flags != -1 && p.showCmd == 3) frame.showMaximized();
        else if (p.flags != -1 && (p.showCmd == 2 || p.showCmd == 6 || p.showCmd == 7)) frame.showMinimized();
        else frame.show();
        frame.view()->startMode = line.startMode;
        // A panel file saved while a run was under way, opened with "-S", starts it again.
        if (s.g_bLcdDocked == 0) {
            s.g_bLcdDocked = 1;
            QMetaObject::invokeMethod(&frame, [&frame] { frame.view()->StartSimulate(); }, Qt::QueuedConnection);
        }
        status = app.exec();
    }
    return status;
}
