// debugbench: what the IDE adds to the debug target's own calls, on the simulator.
//
//   debugbench [--runs=N] [--rounds=K] SOURCE_DIR
//
// The main window builds a C program for the QX66X50 whose main function counts K rounds of 1,000
// in two loops before it reaches its mark line (K = 275 puts the mark about ten million
// instructions from the reset). Two measures, each beside the bare CMachine calls that do the same
// work in the same process:
//   - Step: one Step Into from the loop's line, from the command to the refreshed panes, against
//     the machine steps from the same address to the same stop;
//   - Go: Reset, then Go to a break on the mark line, from the command to the current-line mark,
//     against PowerOnReset, the break, StartEmulation and polling the running bit.
// Prints the medians and their ratios (the IDE's overhead) and whether they meet their targets
// (Go within 1.5 times the bare run plus 50 ms, Step within 16 ms); exits 1 when a run fails.
#include <QApplication>
#include <QElapsedTimer>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "builddriver/vendor.h"
#include "debugger/runcontrol.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "platform/paths.h"
#include "platform/tempfile.h"
#include "project/projecthost.h"
#include "shellapp/commands.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/ideprofile.h"
#include "buildfeature/buildcommands.h"
#include "shellapp/featureset.h"
#include "shellapp/mainframe.h"
#include "shellapp/outputpane.h"
#include "shellapp/session.h"
#include "editorfeature/sourceview.h"
#include "editorfeature/sourcewindows.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace shellapp;

constexpr uint32_t kGo = 32799, kStepInto = 32800, kReset = 32814, kToggleBreak = 32810;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

class ToolFolderHost : public project::ProjectHost {
public:
    explicit ToolFolderHost(std::string dir) : dir_(std::move(dir)) {}
    std::string ToolsFolder() override { return dir_; }

private:
    std::string dir_;
};

std::string Program(int rounds) {
    return plat::StrPrintf(R"(unsigned char PC @ 0x16;
unsigned char PCC @ 0x17;
unsigned int outer, inner;

void main(void)
{
    PCC = 0;
    for (outer = 0; outer < %d; outer++) {
        for (inner = 0; inner < 1000; inner++)
            PC = inner;
    }
    PC = 0xAA;
    for (;;)
        PC = 0x55;
}
)",
                           rounds);
}

// The line (from 1) that holds `text`.
int LineOf(const std::string& source, const std::string& text) {
    int n = 1;
    size_t at = source.find(text);
    for (size_t i = 0; i < at && at != std::string::npos; ++i) n += source[i] == '\n';
    return at == std::string::npos ? 0 : n;
}

bool WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 9, rounds = 275;
    std::string sourceDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(a.c_str() + 9));
        else sourceDir = a;
    }
    if (sourceDir.empty()) {
        std::fputs("usage: debugbench [--runs=N] [--rounds=K] SOURCE_DIR\n", stderr);
        return 2;
    }
    const std::string bin = plat::DirOf(plat::SelfExeDir()) + "/bin";
    const std::string root = plat::CreateTempDirectory("debugbench");
    plat::MakeDirectories(root + "/run", 0700);
    plat::MakeDirectories(root + "/config/Benchline", 0700);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("QXBIN", bin.c_str(), 1);
    setenv("QXLIB", bin.c_str(), 1);
    setenv("QXCFG", (bin + "/chips").c_str(), 1);
    setenv("QXMSGBOX", "log", 1);
    IdeSession ide;
    auto& stores = ide.Stores();
    stores.appDataFolder = root + "/config/Benchline";
    stores.iniPath = stores.appDataFolder + "/Benchline.INI";
    plat::ini::WriteString(stores.iniPath, "connect", "mode", "SIMULATION", plat::IniEncoding::Utf16Le);
    ToolFolderHost tools(bin);

    QApplication app(argc, argv);
    build::LoadLanguageTools(tools.ToolsFolder());
    const std::string from = sourceDir + "/examples/QX66X50/c/";
    for (const char* f : {"demo.pjtx", "demo.opt"})
        if (auto bytes = plat::ReadFileBytes(from + f)) plat::WriteFileAtomic(root + "/" + f, *bytes);
    const std::string source = Program(rounds), path = root + "/demo.c";
    plat::WriteFileAtomic(path, source);

    int status = 0;
    {
        CMainFrame frame(ide);
        if (!frame.Create() || frame.Features().Projects().OpenProject(root + "/demo.pjtx") != 1) {
            std::fputs("debugbench: the project does not open\n", stderr);
            return 1;
        }
        frame.show();
        DebugSession* session = DebugSession::Of(&frame);
        debugger::CRunControl& run = session->Run();
        frame.OnCommand(cmd::kBuild);
        if (!run.m_bDebugReady || !session->Target()) {
            std::fprintf(stderr, "debugbench: the build did not enter debug mode:\n%s\n",
                         frame.Features().Build().Output()->Lines().join("\n").toStdString().c_str());
            return 1;
        }
        const int loopLine = LineOf(source, "PC = inner;"), markLine = LineOf(source, "PC = 0xAA;");
        uint16_t loopAt = 0, markAt = 0;
        if (!session->Info().GetLineAddress(path, loopLine - 1, 1, loopAt) ||
            !session->Info().GetLineAddress(path, markLine - 1, 1, markAt)) {
            std::fputs("debugbench: no line records for the loop\n", stderr);
            return 1;
        }
        auto marked = [&] {
            SourceView* v = frame.Features().Sources().ActiveSourceView();
            return v ? v->LineWithMark(editor::LineMarkCurrent) : 0;
        };

        // Step: from the loop's line to the next line, through the command and bare.
        std::vector<double> ideStep, bareStep, ideGo, bareGo, ideRun;
        for (int r = 0; r < runs && !status; ++r) {
            run.JumpToAddress(loopAt);
            // The refresh the jump posted is no part of the step.
            QApplication::processEvents(QEventLoop::AllEvents);
            const uint16_t start = run.m_wStoppedPc;
            const int before = session->Panes().refreshCount;
            auto t0 = Clock::now();
            frame.OnCommand(kStepInto);
            if (!WaitFor([&] {
                    return session->Panes().refreshCount > before &&
                           session->Panes().lastRefreshMask == debugger::kPaneAll;
                })) {
                status = 1;
                break;
            }
            auto t1 = Clock::now();
            const uint16_t end = run.m_wStoppedPc;
            hw::CMachine* m = session->Target();
            run.JumpToAddress(start);
            auto t2 = Clock::now();
            int steps = 0;
            for (uint16_t pc = start; pc != end && steps < 100000; ++steps)
                pc = debugger::NormalizeProgramCounter(static_cast<uint32_t>(m->Step()), session->Chip().RomSize());
            auto t3 = Clock::now();
            ideStep.push_back(Ms(t0, t1));
            bareStep.push_back(Ms(t2, t3));
            if (r == 0) std::printf("step: %d machine steps from %04XH to %04XH\n", steps, start, end);
        }

        // Go: to the mark line, through the commands and bare.
        frame.Features().Sources().OpenSourceAt(path, markLine);
        frame.OnCommand(kToggleBreak);
        for (int r = 0; r < runs && !status; ++r) {
            frame.OnCommand(kReset);
            auto t0 = Clock::now();
            frame.OnCommand(kGo);
            // When the engine's run ended, to tell the run's own time from the IDE's after it.
            std::optional<Clock::time_point> ended;
            if (!WaitFor([&] {
                    if (!ended && !(session->Target()->ReadControlPort() & 4)) ended = Clock::now();
                    return marked() == markLine && !run.monitor.running && !run.monitor.runStarted;
                })) {
                status = 1;
                break;
            }
            auto t1 = Clock::now();
            ideRun.push_back(Ms(t0, ended.value_or(t1)));
            hw::CMachine* m = session->Target();
            m->PowerOnReset();
            auto t2 = Clock::now();
            char record[hw::kBreakRegisterSize] = {static_cast<char>(markAt & 0xFF), static_cast<char>(0xFF),
                                                   static_cast<char>(markAt >> 8), static_cast<char>(0xFF)};
            m->SetBreakpoint(0, 1, 0, record);
            m->StartEmulation();
            while (m->ReadControlPort() & 4) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto t3 = Clock::now();
            m->WriteBreakStatus(m->ReadBreakStatus() & 0xFE);
            if (debugger::NormalizeProgramCounter(static_cast<uint32_t>(m->ReadPc()), session->Chip().RomSize()) != markAt)
                status = 1;
            ideGo.push_back(Ms(t0, t1));
            bareGo.push_back(Ms(t2, t3));
            if (r == 0)
                if (void* engine = dlopen((bin + "/simulator.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                    if (auto cycles = reinterpret_cast<unsigned (*)()>(dlsym(engine, "GetCycle")))
                        std::printf("go: the mark after %u instruction cycles\n", cycles());
                    dlclose(engine);
                }
        }
        if (status) {
            std::fputs("debugbench: a run did not stop where it should\n", stderr);
        } else {
            std::printf("step: IDE %.3f ms, bare %.3f ms, ratio %.1f\n", Median(ideStep), Median(bareStep),
                        Median(ideStep) / std::max(Median(bareStep), 1e-6));
            std::printf("go:   IDE %.1f ms, bare %.1f ms, ratio %.1f (the engine's run in the IDE %.1f ms)\n",
                        Median(ideGo), Median(bareGo), Median(ideGo) / std::max(Median(bareGo), 1e-6), Median(ideRun));
            // The IDE hears of the stop from the engine: what it adds is the window's work, not a wait.
            const double limit = 1.5 * Median(bareGo) + 50;
            std::printf("go target: IDE within 1.5 x bare + 50 ms = %.1f ms: %s\n", limit,
                        Median(ideGo) <= limit ? "met" : "NOT met");
            // A step is one frame of the screen.
            std::printf("step target: IDE within 16 ms: %s\n", Median(ideStep) <= 16 ? "met" : "NOT met");
        }
    }
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) std::fputs("debugbench: the temporary folder stays\n", stderr);
    return status;
}
