// panelpaint, the panel editor: cuts the pattern bitmaps of an LCD panel out of a two-colour
// drawing and lists them in "additem.bth" in the current folder for panelsim to import. The
// command line may name the drawing to open.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "paintwindow.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: panelpaint [drawing]\n"
    "The panel editor: cuts the pattern bitmaps of an LCD panel out of a two-colour drawing and lists\n"
    "them in \"additem.bth\" in the current folder for panelsim to import. Needs a display.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (!plat::DisplayAvailable()) {
        std::fprintf(stderr, "panelpaint: no display is available for its window (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName("panelpaint");
    plat::SetGuiSink([](const plat::MessageRequest& r) {
        QMessageBox::information(QApplication::activeWindow(), QString::fromUtf8(r.caption.data(), int(r.caption.size())),
                                 QString::fromUtf8(r.text.data(), int(r.text.size())));
        return plat::IDOK;
    });
    panelpaint::CMainFrame frame;
    std::string path;
    for (int i = 1; i < argc; ++i) path += (i > 1 ? " " : "") + std::string(argv[i]);
    panelpaint::Start(frame, path);
    return app.exec();
}
