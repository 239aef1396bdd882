/*
 * Carries each output line to the places that want it: the console in command-line mode, then
 * either a running search or the pane. Errors take the same path as plain text with a prefix
 * added, while replacing and clearing touch the pane alone.
 */
#include "buildfeature/outputwriter.h"

#include <QDockWidget>
#include <QString>

#include "shellapp/cmdline.h"
#include "shellapp/commands.h"
#include "shellapp/oem.h"
#include "shellapp/outputpane.h"
#include "shellapp/session.h"

namespace shellapp {

void OutputWriter::ShowPane() const {
    QDockWidget* out = services_ && services_->frame ? services_->frame->Pane(cmd::kPaneOutput) : nullptr;
    if (out && out->isHidden()) out->show();
}

void OutputWriter::AppendOutputText(const std::string& text) {
    std::string line = BrandText(text);
    if (services_ && services_->session) {
        IdeCommandLine& request = services_->session->CommandLine();
        if (request.IsCommandLineMode()) {
            request.WriteConsoleLine(line);
            // The branded line's colour decides, so plain text shown in red fails the run too.
            if (OutputLineColour(line) == kOutputRed) request.SetExitCode(kExitBuildError);
        }
    }
    ShowPane();
    // Asked after the console part, so a line the search takes has still been printed and can
    // still set the exit code.
    if (services_ && services_->find && services_->find->TakeSearchLine(line)) return;
    if (pane_) pane_->AppendLine(QString::fromStdString(line));
}

void OutputWriter::ReplaceLastOutputLine(const std::string& text) {
    ShowPane();
    if (pane_) pane_->ReplaceLastLine(QString::fromStdString(BrandText(text)));
}

// The prefix counts as an error in the build summary; text with its own "error:" marker counts
// twice.
void OutputWriter::AppendOutputError(const std::string& text) { AppendOutputText("Error: " + text); }

void OutputWriter::ClearOutput() {
    if (pane_) pane_->Clear();
}

void OutputWriter::StartReport() {
    ClearOutput();
    ShowPane();
    if (QDockWidget* out = services_ && services_->frame ? services_->frame->Pane(cmd::kPaneOutput) : nullptr) out->raise();
}

} // namespace shellapp
