// fuseprint, the option table printer: prints the options stored in one program file as an
// "Option Approval Sheet" and writes the same lines, with the raw option bytes, into a text copy
// beside the file ("<file>.PRN").
//
// Where nobody can choose a printer (QXMSGBOX=log, or no display) the sheet goes to a PDF file
// beside the program file instead of the printer choice, and messages go to standard error.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuseprint/sheet.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/usage.h"
#include "printpage.h"

namespace {

using DumpCodFn = char* (*)(const char*);
using DumpOtpFn = char* (*)(const char*, const char*);

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Say(const std::string& text) { plat::MessageBox(text, fuseprint::kAppTitle, plat::MB_OK); }

// QXCFG names the chip folders of the optdigest that prints; without one that exists, the chip
// data beside the program.
void SetChipFolderVariable() {
    for (const std::string& dir : plat::SplitPathList(Env("QXCFG")))
        if (plat::DirectoryExists(dir)) return;
    setenv("QXCFG", plat::BundledChipDir().c_str(), 1);
}

// The command text as the viewer writes it; from a shell, the first word is the quoted path.
std::string ArgumentText(int argc, char** argv) {
    bool fromStarter = std::getenv(plat::kRawCommandLineEnv) != nullptr;
    plat::InitCommandLine(argc, argv);
    if (fromStarter || argc < 2) return plat::CommandLineText();
    std::string text = "\"" + std::string(argv[1]) + "\"";
    for (int i = 2; i < argc; ++i) text += std::string(" ") + argv[i];
    if (argc == 2) text += " ";
    return text;
}

// Marks the dialog's window as transient for the X window that started the print.
void SetOwnerWindow(QWidget& dialog, uint32_t owner) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const auto window = static_cast<xcb_window_t>(dialog.winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(c);
}

int Run(int argc, char** argv) {
    std::string text = ArgumentText(argc, argv);
    bool interactive = plat::DisplayAvailable() && !plat::IEquals(Env("QXMSGBOX"), "log");
    if (!plat::DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (interactive)
        plat::SetGuiSink([](const plat::MessageRequest& r) {
            QMessageBox::information(nullptr, QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size())),
                                     QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size())));
            return plat::IDOK;
        });

    SetChipFolderVariable();
    plat::Module digest;
    if (!digest.Load("optdigest.dll")) {
        Say(fuseprint::kMsgLoadDigest);
        return 1;
    }
    auto dumpCod = digest.Symbol<DumpCodFn>("DumpCodOption");
    auto dumpOtp = digest.Symbol<DumpOtpFn>("DumpOtpOption");
    if (!dumpCod || !dumpOtp) {
        Say(fuseprint::kMsgNoEntry);
        return 1;
    }

    fuseprint::Arguments args;
    if (!plat::TrimView(text).empty()) {
        args = fuseprint::ParseCommandLine(text);
    } else {
        if (!interactive) return 1;
        QString file = QFileDialog::getOpenFileName(nullptr, fuseprint::kMsgSelectFile, "*.cod", "COD file (*.cod)", nullptr,
                                                    QFileDialog::ReadOnly);
        if (file.isEmpty()) return 0;
        args.path = file.toStdString();
    }

    // The digest copies the option bytes into the block only when it is there before the call.
    fuseprint::DumpBlock block;
    int status = 0;
    auto done = [&] {
        plat::SetGuiSink({});
        return status;
    };

    int kind = fuseprint::KindFlag(args.path);
    const char* report = nullptr;
    if (kind == 0) report = dumpCod(args.path.c_str());
    else if (kind == 1) report = dumpOtp(args.path.c_str(), args.body.c_str());
    else {
        Say(fuseprint::kMsgNotProgramFile);
        status = 1;
        return done();
    }
    // The digest makes no report of a missing or unreadable file, nor of an OTP kind without its
    // body name: nothing is printed, which a shell must see.
    if (!report) {
        if (!interactive)
            std::fprintf(stderr, "fuseprint: no option report of '%s'%s\n", args.path.c_str(),
                         kind == 1 && args.body.empty()
                             ? " (an OTP, MTP or PND file is named with its body: fuseprint demo.otp QX48C10)"
                             : "");
        status = 1;
        return done();
    }
    std::vector<std::string> lines = fuseprint::ReportLines(report);
    // The block is the user's, not this run's: other digest calls may fill it too, so it is read
    // at once.
    std::string dump = fuseprint::OptionDumpText(kind, block.bytes());

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fuseprint::kDocumentName);
    std::string pdf = args.path.substr(0, args.path.size() - 3) + "pdf";
    if (interactive) {
        // A machine without printers still prints to a file, named after the program file.
        if (QPrinterInfo::availablePrinters().isEmpty()) printer.setOutputFileName(QString::fromStdString(pdf));
        QPrintDialog choice(&printer);
        choice.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        choice.setPrintRange(QAbstractPrintDialog::AllPages);
        // The window that started the print owns the choice: it stays above it and goes with it.
        if (args.owner && QGuiApplication::platformName() == "xcb") {
            // Set once shown: showing a dialog without a parent widget names the program's own leader.
            QTimer::singleShot(0, &choice, [&choice, owner = *args.owner] { SetOwnerWindow(choice, owner); });
        }
        if (choice.exec() != QDialog::Accepted) return done();
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
    }

    std::string copyPath = fuseprint::TextCopyPath(args.path);
    const std::string date = fuseprint::TodayText();
    std::string copy = fuseprint::SheetText(lines, date) + dump;
    if (!plat::WriteFileAtomic(copyPath, fuseprint::StoredText(copy)))
        Say(plat::StrPrintf(fuseprint::kMsgTextCopy, copyPath.c_str()));
    if (!fuseprint::PrintOptionPage(printer, lines, date)) status = 1;
    return done();
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: fuseprint \"program file\" [body]\n"
    "The option table printer: prints the options of a program file as an \"Option Approval Sheet\" and\n"
    "writes the same lines into \"<file>.PRN\"; without a display (or with QXMSGBOX=log) the sheet goes\n"
    "to a PDF file beside the program file. An OTP, MTP or PND file is named with its body after it.\n"
    "Exit status: 0 when the sheet was printed, 1 when there was nothing to print.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    return Run(argc, argv);
}
