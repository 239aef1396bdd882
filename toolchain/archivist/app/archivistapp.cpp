// The application object.
#include "archivistapp.h"

#include <QApplication>
#include <QMessageBox>

#include "archivist/command.h"
#include "archivist/dialogmodel.h"
#include "archivist/messages.h"
#include "archivistdlg.h"
#include "platform/cmdline.h"
#include "platform/msgbox.h"

namespace archivist {

int CArchivistApp::Run(int argc, char** argv) {
    std::string text = plat::CommandLineText();
    if (IsCommandMode(text)) return RunCommandLine(text);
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
