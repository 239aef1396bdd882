// idebench: cold start of the IDE to a shown main window, beside a bare Qt main window.
//
//   idebench [--runs=N] MCUBENCH
//   idebench --peer            (the bare window; used by the bench itself)
//
// Each run starts the program with a fresh settings folder and runtime folder, so nothing of an
// earlier run helps. The IDE counts as shown when its main window answers a message on the window
// channel: that needs the window made and shown and the event loop running. The peer writes a line
// once its event loop runs after show(). Prints the median and best of both and their ratio;
// exits 1 when a run fails.
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/tempfile.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int Peer(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.menuBar()->addMenu("&File");
    w.statusBar()->showMessage("ready");
    w.showMaximized();
    QTimer::singleShot(0, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QApplication::quit();
    });
    return QApplication::exec();
}

struct Folders {
    std::string root;
    Folders() : root(plat::CreateTempDirectory("idebench")) {
        plat::MakeDirectories(root + "/run", 0700);
        plat::MakeDirectories(root + "/config", 0700);
    }
    ~Folders() {
        std::string cmd = "rm -rf '" + root + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "idebench: could not remove %s\n", root.c_str());
    }
};

// One cold start of the IDE; milliseconds, or a negative value when it failed.
double RunIde(const std::string& program) {
    Folders f;
    setenv("XDG_RUNTIME_DIR", (f.root + "/run").c_str(), 1);
    plat::SpawnOptions o;
    o.env = {{"XDG_CONFIG_HOME", f.root + "/config"}, {"XDG_RUNTIME_DIR", f.root + "/run"}, {"QXMSGBOX", "log"}};
    plat::Process p;
    Clock::time_point t0 = Clock::now();
    if (!p.Start({program}, o)) return -1;
    plat::Hwnd hwnd = 0;
    while (!(hwnd = plat::FindChannelWindow("Oakmere", ""))) {
        if (!p.running() || Ms(t0, Clock::now()) > 30000) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    bool delivered = false;
    plat::SendChannelMessage(hwnd, 0, 0, 0, &delivered, 30000);  // answered from the running event loop
    double ms = Ms(t0, Clock::now());
    plat::SendChannelMessage(hwnd, plat::WM_CLOSE, 0, 0, nullptr, 10000);
    if (!p.Wait(10000)) p.Kill();
    if (p.exitCode() != 0) std::fprintf(stderr, "idebench: mcubench ended with %d\n", p.exitCode());
    return delivered && p.exitCode() == 0 ? ms : -1;
}

double RunPeer(const std::string& self) {
    plat::Process p;
    Clock::time_point t0 = Clock::now();
    if (!p.Start({self, "--peer"})) return -1;
    std::string out;
    while (out.find("shown") == std::string::npos) {
        plat::ReadResult r = p.ReadSome(plat::Process::kMaxRead, 30000);
        if (r.status != plat::ReadStatus::Data) return -1;
        out += r.data;
    }
    double ms = Ms(t0, Clock::now());
    p.Wait(10000);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--peer") return Peer(argc, argv);
    int runs = 9;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(a.c_str() + 7));
        else
            program = a;
    }
    if (program.empty()) {
        std::fprintf(stderr, "usage: idebench [--runs=N] MCUBENCH\n");
        return 2;
    }
    std::vector<double> ide, peer;
    for (int i = 0; i < runs; ++i) {
        double a = RunIde(program);
        double b = RunPeer(plat::SelfExePath());
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "idebench: run %d failed (%s)\n", i + 1, a < 0 ? "mcubench" : "peer");
            return 1;
        }
        ide.push_back(a);
        peer.push_back(b);
    }
    double mi = Median(ide), mp = Median(peer);
    std::printf("%-28s %10s %10s\n", "cold start to shown window", "median ms", "best ms");
    std::printf("%-28s %10.1f %10.1f\n", "mcubench", mi, *std::min_element(ide.begin(), ide.end()));
    std::printf("%-28s %10.1f %10.1f\n", "bare Qt main window", mp, *std::min_element(peer.begin(), peer.end()));
    // The ratio holds on any machine; the 100 ms on an idle one only (the load average is printed
    // beside it).
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("mcubench / bare window: %.2fx; target at most 3.5x: %s\n", mi / mp, mi <= 3.5 * mp ? "met" : "NOT met");
    std::printf("mcubench median %.1f ms; target under 100 ms on an idle machine (load now %.1f): %s\n", mi, load,
                mi < 100 ? "met" : "NOT met");
    return 0;
}
