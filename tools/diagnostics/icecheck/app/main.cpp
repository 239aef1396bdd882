// icecheck, the USB ICE self-test: its dialog when a display is there, else (or with /TEST=) one
// run at the terminal, the log on standard output.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "icecheck/selftest.h"
#include "icecheckdlg.h"
#include "msgbox_qt.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/usage.h"

namespace {

class TerminalHost : public icecheck::Host {
public:
    void Log(const std::string& line) override { std::printf("%s\n", line.c_str()); }
    void ClearLog() override {}
    void Pump() override { std::fflush(stdout); }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Busy(bool) override {}
};

// "/TEST=<mask>" (hexadecimal, the boxes' bits) or "/TEST=ALL": one run at the terminal. Taken out
// of the line, so that the chip is read from what is left whichever option comes first.
bool TerminalRun(std::string* line, bool* all, uint32_t* mask) {
    const size_t at = line->find("/TEST=");
    if (at == std::string::npos) return false;
    const size_t end = line->find_first_of(" \t", at);
    const std::string v = line->substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
    line->erase(at, end == std::string::npos ? std::string::npos : end - at);
    *all = v.empty() || v == "ALL" || v == "all";
    *mask = *all ? icecheck::kTestAll : uint32_t(std::strtoul(v.c_str(), nullptr, 16));
    return true;
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: icecheck [/TEST=ALL|/TEST=<hex>] [chip as Tools > Diagnose gives it]\n"
    "The USB ICE self-test: its dialog when a display is there, else (or with /TEST=) one run at the\n"
    "terminal, the log on standard output. Exit status: 0 when every test passed (or the dialog closed),\n"
    "1 when a test failed, 2 when the tests could not run (the environment, iceport, no USB ICE, or a\n"
    "start that needs mcubench).\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
    bool all = true;
    uint32_t mask = icecheck::kTestAll;
    const bool gui = !TerminalRun(&line, &all, &mask) && plat::DisplayAvailable();
    const std::string chip = icecheck::ChipOfCommandLine(line);
    std::unique_ptr<QApplication> app;
    if (gui) {
        app = std::make_unique<QApplication>(argc, argv);
        plat::SetGuiSink(plat::ShowQtMessageBox);
    }
    std::string failed;
    if (!icecheck::PrepareEnvironment(&failed)) {
        plat::MessageBox(plat::StrPrintf("Create environment variable '%s' is failed!", failed.c_str()), "icecheck");
        return 2;
    }
    icecheck::SelfTest test;
    // At the terminal the IDE may be absent: its monitor then needs no pause.
    const std::string error = test.Start(chip, gui);
    if (!error.empty()) {
        plat::MessageBox(error, "icecheck");
        plat::SetGuiSink({});
        return 2;
    }
    if (!gui) {
        TerminalHost host;
        const int errors = all ? test.Run(mask, host) : test.TestButton(mask, host);
        return errors == 0 ? 0 : errors < 0 ? 2 : 1;
    }
    int status = 0;
    {
        icecheck::CIcecheckDlg dialog(test);
        dialog.show();
        plat::MessageBox(plat::StrPrintf("Please confirm the current project's MCU(%s) can be emulated by Tracewell",
                                         chip.c_str()),
                         "icecheck", plat::MB_OK | plat::MB_ICONEXCLAMATION);
        dialog.exec();
    }
    plat::SetGuiSink({});
    return status;
}
