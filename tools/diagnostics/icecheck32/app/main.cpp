// icecheck32, the classic ICE's self-test: its dialog when a display is there, else (or with
// /TEST=) one run at the terminal, the results on standard output.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "icecheck32/diagnosis.h"
#include "icecheck32dlg.h"
#include "msgbox_qt.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/usage.h"

namespace {

// Prints a run's results on standard output and its messages on standard error, so that redirected
// output holds the results alone. Clear and Busy do nothing, as a terminal has no pane to empty
// and no buttons to disable.
class TerminalHost : public icecheck32::Host {
public:
    void Append(const std::string& text) override {
        std::string t;
        // Diagnosis ends its lines with "\r\n" for the result pane; here "Pass\r\n\r\n" goes out
        // as "Pass\n\n".
        for (char c : text)
            if (c != '\r') t += c;
        std::fputs(t.c_str(), stdout);
        // Flushed at once so that a test's heading is visible while the test runs, even when the
        // output is a pipe.
        std::fflush(stdout);
    }
    void Clear() override {}
    void Busy(bool) override {}
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Message(const std::string& text) override { std::fprintf(stderr, "icecheck32: %s\n", text.c_str()); }
};


// "/TEST=ALL" or "/TEST=<hexadecimal>": 1 resource, 2 code, 4 trace, 8 data, 10H system, 20H to
// 80H the boards of slots 0 to 2, 100H the QXG2190 code size; taken out of the line.
bool TerminalRun(std::string* line, bool* all, icecheck32::Switches* s) {
    // Without the option, the line, `all` and the switches stay as the caller set them.
    const size_t at = line->find("/TEST=");
    if (at == std::string::npos) return false;
    const size_t end = line->find_first_of(" \t", at);
    const std::string v = line->substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
    // Taken out because ParseCommandLine reads the chip name up to the line's end and would
    // otherwise make the option part of it.
    line->erase(at, end == std::string::npos ? std::string::npos : end - at);
    *all = v.empty() || v == "ALL" || v == "all";
    const unsigned long m = *all ? 0 : std::strtoul(v.c_str(), nullptr, 16);
    bool* flags[] = {&s->resource, &s->code,    &s->trace,   &s->data,     &s->system,
                     &s->slot[0],  &s->slot[1], &s->slot[2], &s->largeCode};
    // Bit i sets flags[i], so the array's order is the option's format. "/TEST=21" is 0x21, bits 0
    // and 5: resource and slot 0.
    for (size_t i = 0; i < 9; ++i) *flags[i] = (m >> i) & 1;
    return true;
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: icecheck32 [/TEST=ALL|/TEST=<hex>] [port and chip as Tools > Diagnose gives them]\n"
    "The classic ICE's self-test: its dialog when a display is there, else (or with /TEST=) one run at\n"
    "the terminal. /TEST bits: 1 resource, 2 code, 4 trace, 8 data, 10H system, 20H to 80H the boards\n"
    "of slots 0 to 2. Exit status of a run at the terminal: 0 when every test passed, 1 when a test\n"
    "failed, 2 when iceport or the ICE could not be reached; the dialog ends with 0.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
    // Stays true when there is neither /TEST= nor a display, so such a run does all tests.
    bool all = true;
    icecheck32::Switches switches;
    const bool terminal = TerminalRun(&line, &all, &switches);
    const bool gui = !terminal && plat::DisplayAvailable();
    const icecheck32::CommandLine c = icecheck32::ParseCommandLine(line);
    icecheck32::Diagnosis diagnosis;
    diagnosis.SetPort(c.port);
    diagnosis.SetChip(c.chip);
    if (!gui) {
        const std::string error = diagnosis.Bind();
        if (!error.empty()) {
            plat::MessageBox(error, "icecheck32");
            return 2;
        }
        TerminalHost host;
        diagnosis.Run(all, switches, host);
        // Asked before errors(), because a run that did not connect has counted nothing.
        if (!diagnosis.reached()) return 2;
        return diagnosis.errors() == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    // Installed before Bind's result is shown, so that its error appears in a Qt message box.
    plat::SetGuiSink(plat::ShowQtMessageBox);
    const std::string error = diagnosis.Bind();
    // The dialog still opens after this error, but Run then returns without testing.
    if (!error.empty()) plat::MessageBox(error, "icecheck32");
    {
        // The inner block destroys the dialog before the message sink is cleared; `diagnosis`,
        // which it refers to, outlives it.
        icecheck32::CIcecheck32Dlg dialog(diagnosis);
        dialog.show();
        if (error.empty()) {
            QApplication::beep();
            plat::MessageBox(icecheck32::Text("Remove all target boards from the QX-ICE before running diagnostics, then\n"
                                              "press 'RESET' first          "),
                             icecheck32::Text("Diagnosis Warning"), plat::MB_OK | plat::MB_ICONEXCLAMATION);
        }
        dialog.exec();
    }
    plat::SetGuiSink({});
    return 0;
}
