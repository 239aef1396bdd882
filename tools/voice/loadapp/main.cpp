// voiceload, the voice data download tool that voicebench and mcubench start: a download window
// for an image (mode 1), the main dialog with Download and Upload (mode 0), or the file programmer
// (no arguments). Without a display a download runs at the terminal and says its steps there.
#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "loadwindows.h"
#include "platform/cmdline.h"
#include "platform/display.h"
#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/usage.h"
#include "platform/window.h"
#include "voice/transfer.h"

namespace {

int GuiMessage(const plat::MessageRequest& r) {
    const QString caption = QString::fromUtf8(r.caption.data(), static_cast<int>(r.caption.size()));
    const QString text = QString::fromUtf8(r.text.data(), static_cast<int>(r.text.size()));
    if ((r.flags & plat::MB_ICONMASK) == plat::MB_ICONWARNING) QMessageBox::warning(QApplication::activeWindow(), caption, text);
    else QMessageBox::critical(QApplication::activeWindow(), caption, text);
    return plat::IDOK;
}

// A download (mode 1) or a .PND file's programming (mode 2) at a terminal, phase after phase: the
// engine's texts and the programmer modules' own, each on its own line.
int DownloadAtTerminal(voice::TransferEngine& engine, const voice::TransferJob& job) {
    std::atomic<int> exitCode{0};
    std::atomic<bool> working{false};
    voice::TransferPhases phases = voice::TransferPhases::Of(job);
    const plat::Hwnd channel = plat::CreateChannelWindow("voiceload", "voiceload", [&](plat::Hwnd, const plat::WindowMessage& m) -> uint32_t {
        if (m.message != plat::WM_COPYDATA || m.dwData() != 0x4C8) return 0;
        const voice::ProgrammerStatus st = voice::ReadProgrammerStatus(m.wParam, m.data);
        if (st.kind == voice::ProgrammerStatus::Text && engine.ShowText() && !st.text.empty()) std::printf("%s\n", st.text.c_str());
        if (st.kind == voice::ProgrammerStatus::Failed) phases = {};
        return 0;
    });
    engine.progressWindow = channel;
    auto report = [&](const voice::TransferReport& r) {
        if (r.kind == voice::TransferReport::Text && !r.text.empty()) std::printf("%s\n", r.text.c_str());
        if (r.kind == voice::TransferReport::Cancelled) exitCode = 2;
        if (r.kind == voice::TransferReport::Result) exitCode = r.value ? 0 : 1;
        if (r.kind == voice::TransferReport::Done) working = false;
    };
    // The programmer modules' messages come to this thread's window while a phase runs.
    while (exitCode == 0) {
        working = true;
        if (!voice::StartNextPhase(phases, engine, job, 1, report)) break;
        while (working) plat::PumpMessages(20);
        engine.Wait();
    }
    engine.progressWindow = 0;
    if (channel) plat::DestroyChannelWindow(channel);
    std::fflush(stdout);
    return exitCode;
}

} // namespace

// What --help prints.
constexpr char kUsage[] =
    "usage: voiceload                                  (the file programmer)\n"
    "       voiceload BODY \"image\" MODE [OWNER CONNECTION VERIFY RANGE]\n"
    "The voice data download tool that voicebench and mcubench start: MODE 0 the main dialog with\n"
    "Download and Upload, 1 downloads a voice image, 2 programs a .PND file. Without a display a\n"
    "download runs at the terminal. Exit status: 0 done, 1 failed, 2 cancelled.\n";

int main(int argc, char** argv) {
    if (auto answered = plat::AnswerHelpOrVersion(argc, argv, kUsage)) return *answered;
    plat::InitCommandLine(argc, argv);
    // A starter's text comes as it was written; typed at a shell, the image path is quoted again.
    std::string text = plat::CommandLineText();
    if (text.find('"') == std::string::npos && argc > 2) {
        text.clear();
        for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + (i == 2 ? "\"" + std::string(argv[i]) + "\"" : std::string(argv[i]));
    }
    const bool empty = plat::Trim(text).empty();
    voice::TransferJob job = voice::ParseLoadCommandLine(text);
    const std::string toolDir = plat::SelfExeDir();
    auto fail = [](const std::string& message) {
        plat::MessageBox(message, "voiceload Error");
        return 1;
    };
    std::unique_ptr<QApplication> app;
    if (plat::DisplayAvailable()) {
        app = std::make_unique<QApplication>(argc, argv);
        plat::SetGuiSink(GuiMessage);
    }
    int result = 0;
    {
        if (!empty) {
            if (job.mode == 0 || job.mode == 1) {
                if (const std::string problem = voice::CheckBody(toolDir, job); !problem.empty()) return fail(problem);
            } else if (job.mode == 2) {
                // A range that names no part of the file would program nothing and call it done.
                if (job.range < 0 || job.range > 2) return fail("Invalid argument !");
                job.writer = 1;
            } else {
                return fail("Invalid argument !");
            }
        }
        if (job.owner && !plat::IsChannelWindow(job.owner)) job.owner = 0;
        voice::HardwareLink link;
        if (const std::string problem = link.Bind(toolDir); !problem.empty()) return fail(problem);
        voice::TransferEngine engine(link);
        engine.ideWindow = plat::FindChannelWindow("Oakmere", "");
        if (!app) {
            if (job.mode != 1 && job.mode != 2) {
                std::fputs("voiceload: a display is needed (a download, mode 1 or 2, runs at a terminal)\n", stderr);
                return 1;
            }
            return DownloadAtTerminal(engine, job);
        }
        if (job.mode == 1 || job.mode == 2) {
            voiceload::CProgressDlg d(engine, job, 1);
            d.exec();
            result = d.ExitCode();
        } else if (job.mode == 0) {
            voiceload::CVoiceloadDlg d(engine, job);
            d.exec();
            result = d.ExitCode();
        } else {
            voiceload::CFileProgrammerDlg d(engine, job);
            d.exec();
            result = d.ExitCode();
        }
        engine.Wait();
    }
    plat::SetGuiSink({});
    return result;
}
