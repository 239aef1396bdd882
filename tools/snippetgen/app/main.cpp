// snippetgen, the C code generator that mcubench starts from Tools > V3 snippetgen.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

#include "mainwindow.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/usage.h"
#include "snippetgen/commandline.h"

namespace {

int GuiMessage(const plat::MessageRequest& r) {
    QMessageBox::information(QApplication::activeWindow(),
                             QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size())),
                             QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size())));
    return plat::IDOK;
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: snippetgen [arguments as mcubench gives them]\n"
    "The C code generator that mcubench starts from Tools > V3 snippetgen. Needs a display.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    if (!plat::DisplayAvailable()) {
        std::fputs("snippetgen: a display is needed (the generator is a dialog program)\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    plat::SetGuiSink(GuiMessage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    {
        // The program ends when its dialog closes.
        snippetgen::CSnippetgenDlg dialog(args, snippetgen::StartupLanguage(plat::SystemLanguage()));
        dialog.exec();
    }
    plat::SetGuiSink({});
    return 0;
}
