// targetflash: updates the application of a target chip through the chip's own boot code.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "app.h"
#include "bodylist.h"
#include "dialog.h"
#include "files.h"
#include "platform/display.h"
#include "msgbox_qt.h"
#include "platform/msgbox.h"
#include "platform/usage.h"

// What --help prints.
constexpr char kUsage[] =
    "usage: targetflash                                (its window)\n"
    "       targetflash -f|--file FILE -m|--mode UART|SPI|IIC [-c|--comport PORT -b|--baudrate RATE] -a|--address START\n"
    "Updates the application of a target chip through the chip's own boot code, over a serial port\n"
    "(UART: a port named without a folder is one of /dev) or the adapter's USB bridge (SPI, IIC).\n"
    "Exit status: 0 when the application was updated; 2 an invalid command line (a missing file, an\n"
    "address of 0 among them); 4 a start-up check failed; 5 no transport or no answer from the target;\n"
    "6 the update failed; 8 another targetflash runs; 9 the program file cannot be read; 10 its chip is\n"
    "in no ISP description file; 11 no body list, or the SPI or IIC bridge cannot be opened.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    // Word 0 is the program as it was started, as the command line gives it.
    std::vector<std::string> words(argv, argv + argc);
    // Window mode shows its messages in boxes on the screen; command-line mode never opens one.
    std::unique_ptr<QApplication> app;
    if (targetflash::FirstOptionWord(words) < 0 && plat::DisplayAvailable()) {
        app = std::make_unique<QApplication>(argc, argv);
        // Also from the update's worker: its boxes are shown on the window's thread.
        plat::SetGuiSink(plat::OnGuiThread([](const plat::MessageRequest& r) {
            QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
            QString message = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
            if ((r.flags & plat::MB_ICONMASK) == plat::MB_ICONINFORMATION)
                QMessageBox::information(nullptr, caption, message);
            else
                QMessageBox::critical(nullptr, caption, message);
            return plat::IDOK;
        }));
        targetflash::SetWindowRunner([] {
            // The dialog's port list and chip checks need the body list; its result is not checked.
            targetflash::LoadBodyList(targetflash::ProgramFolder());
            targetflash::CTargetflashDlg dialog;
            dialog.exec();
        });
    }
    int code = targetflash::RunApplication(words);
    plat::SetGuiSink({});
    return code;
}
